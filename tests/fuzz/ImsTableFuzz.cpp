// Fuzz target of a module's picture file (".ims"): the table of picture sizes and the pick of a
// picture's bytes, both from the bytes themselves and through ImsFile reading them from a file.
// Checked: a picture lies inside the file after the table, with a size of 1..131072 bytes, at
// the sum of the sizes before it (none of them negative); numbers outside 0..499 give none; and
// the file reader opens exactly the files that hold the table and reads each picture's bytes as
// they stand in the file, and nothing where the table gives no picture.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/Pictures.h"
#include "tests/fuzz/FuzzSupport.h"

using lq::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = lq::fuzz::WriteFile("input.ims", lq::fuzz::Bytes(data, size));
    lq::ImsFile file;
    const bool opened = file.Open(path);
    Require(opened == (size >= static_cast<size_t>(lq::kImsDataOffset)), "a picture file opened or refused against its size");
    if (!opened) {
        Require(!file.Error().empty() && !file.ReadPicture(0), "a refused picture file without a reason, or with pictures");
        return 0;
    }

    const lq::ImsTable sizes = lq::ReadImsTable(data);
    const int64_t fileSize = static_cast<int64_t>(size);
    for (const int outside : {-1, lq::kImsPictureCount, INT32_MIN, INT32_MAX})
        Require(!lq::LocateImsPicture(sizes, fileSize, outside) && !file.ReadPicture(outside), "a picture numbered outside 0..499");
    int64_t offset = lq::kImsDataOffset;
    bool damaged = false;  // a negative size before: nothing after it is trusted
    for (int number = 0; number < lq::kImsPictureCount; ++number) {
        const int32_t declared = sizes[static_cast<size_t>(number)];
        const std::optional<lq::ImsPictureSpan> span = lq::LocateImsPicture(sizes, fileSize, number);
        const bool expected = !damaged && declared >= 1 && declared <= lq::kMaxPictureBytes && offset + declared <= fileSize;
        Require(span.has_value() == expected, "a picture given or refused against the table");
        const std::optional<std::vector<char>> bytes = file.ReadPicture(number);
        Require(bytes.has_value() == expected, "the file reader and the table disagree");
        if (span) {
            Require(span->Offset == offset && span->Size == declared, "a picture elsewhere than its table says");
            Require(span->Offset >= lq::kImsDataOffset && span->Offset + span->Size <= fileSize, "a picture beyond the file");
            Require(bytes->size() == static_cast<size_t>(span->Size) &&
                        std::equal(bytes->begin(), bytes->end(), reinterpret_cast<const char*>(data) + span->Offset),
                    "a picture's bytes not those of the file");
        }
        damaged = damaged || declared < 0;
        offset += declared;
    }
    return 0;
}
