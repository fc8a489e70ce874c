// Fuzz target of a module's sentence index (".pos"), as the import reads it. Checked: the
// records are min(N, 500, the whole records the file holds) of them, each read from its own
// twelve bytes, its picture record only when that is whole; picture counts stay within 0..5; and
// the import's reading of the file (at most kPosFileSize bytes: what lies beyond is never read)
// gives the same records as the whole file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "modules/ModuleFiles.h"
#include "tests/fuzz/FuzzSupport.h"

using lq::fuzz::Require;

namespace {

int32_t Int32(std::string_view b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);  // the test machines are little-endian, as the file is
    return static_cast<int32_t>(v);
}

int16_t Int16(std::string_view b, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return static_cast<int16_t>(v);
}

bool Same(const lq::PosRecord& a, const lq::PosRecord& b) {
    return a.flag == b.flag && a.start == b.start && a.end == b.end && a.pictureCount == b.pictureCount &&
           a.pictures == b.pictures;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = lq::fuzz::Bytes(data, size);
    const std::vector<lq::PosRecord> records = lq::ParsePosFile(bytes);
    if (size < 4) {
        Require(records.empty(), "records from a file without its count");
        return 0;
    }
    const int32_t n = Int32(bytes, 0);
    const size_t whole = (std::min(size, lq::kPosPictureTable) - 4) / 12;
    const size_t expected = n <= 0 ? 0 : std::min({static_cast<size_t>(n), size_t{500}, whole});
    Require(records.size() == expected, "another number of records than N, 500 and the file allow");
    for (size_t i = 0; i < records.size(); ++i) {
        const lq::PosRecord& r = records[i];
        const size_t at = 4 + 12 * i;
        Require(at + 12 <= lq::kPosPictureTable && at + 12 <= size, "a record read beyond its table or the file");
        Require(r.flag == Int32(bytes, at) && r.start == Int32(bytes, at + 4) && r.end == Int32(bytes, at + 8),
                "a record not read from its own bytes");
        Require(r.pictureCount >= 0 && r.pictureCount <= 5, "a picture count outside 0..5");
        const size_t pic = lq::kPosPictureTable + 12 * i;
        if (pic + 12 <= size) {
            Require(r.pictureCount == std::clamp<int>(Int16(bytes, pic), 0, 5), "a picture count not from its bytes");
            for (size_t k = 0; k < 5; ++k)
                Require(r.pictures[k] == Int16(bytes, pic + 2 + 2 * k), "a picture number not from its bytes");
        } else {
            Require(r.pictureCount == 0 && r.pictures == std::array<int, 5>{}, "pictures from a record cut short");
        }
    }
    // The import reads no more than kPosFileSize bytes of the file.
    const std::vector<lq::PosRecord> bounded = lq::ParsePosFile(bytes.substr(0, lq::kPosFileSize));
    Require(bounded.size() == records.size() && std::equal(bounded.begin(), bounded.end(), records.begin(), Same),
            "the bytes beyond the index's two tables change its records");
    return 0;
}
