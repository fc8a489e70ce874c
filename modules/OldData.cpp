/*
 * Decodes the older version's data files into plain records and reads them from the program
 * folder. ReadOldData checks that the four required files exist, then reads all six through one
 * reader: the caller's, or ReadRegularFile bounded by kMaxOldDataFileBytes. It hands the bytes to
 * the decoders only when every file that exists was read in full. The binary decoders assemble
 * little-endian fields byte by byte and take only whole records, so a cut-off tail is dropped and
 * never read past. The text helpers split lines and read module and signs lines, while
 * OldDateStamp and OldInterval turn a record's stored day, time and good-answer count into day
 * numbers.
 */
#include "modules/OldData.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "modules/ModuleFiles.h"
#include "modules/ModuleFolder.h"
#include "platform/Cp1251.h"
#include "platform/RegularFile.h"

namespace lq {
namespace {

// Little-endian fields, assembled byte by byte; `at` + width must lie inside `b`.
uint32_t U32At(std::string_view b, size_t at) {
    uint32_t v = 0;
    // Built from the highest byte down, so the bytes 01 02 03 04 give 0x04030201.
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(k)]);
    return v;
}
uint16_t U16At(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
int16_t I16At(std::string_view b, size_t at) { return static_cast<int16_t>(U16At(b, at)); }
int32_t I32At(std::string_view b, size_t at) { return static_cast<int32_t>(U32At(b, at)); }
// The 32 bits are reinterpreted as an IEEE float, not converted as a number.
float F32At(std::string_view b, size_t at) { return std::bit_cast<float>(U32At(b, at)); }

// The records of a file made of an int32 count and `size`-byte records from offset 4.
size_t CountedRecords(std::string_view bytes, size_t size) {
    if (bytes.size() < 4) return 0;
    const int32_t count = I32At(bytes, 0);
    if (count <= 0) return 0;
    // The count is capped by the whole records present: a count of 10 with 4 + 3*40 + 7 bytes and
    // size 40 gives 3, and the 7 spare bytes are ignored.
    return std::min(static_cast<size_t>(count), (bytes.size() - 4) / size);
}

}  // namespace

std::vector<OldIndexRecord> ParseOldIndex(std::string_view bytes) {
    // The record count is the whole records the bytes hold, so 60 bytes give 2 records of 28 and
    // the last 4 bytes are ignored.
    std::vector<OldIndexRecord> records(bytes.size() / kOldIndexRecordSize);
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t at = i * kOldIndexRecordSize;
        OldIndexRecord& r = records[i];
        r.irange = I32At(bytes, at);
        r.position = I32At(bytes, at + 4);
        r.day = U16At(bytes, at + 8);
        r.time = U16At(bytes, at + 10);
        r.iaansw = U16At(bytes, at + 12);
        r.igansw = U16At(bytes, at + 14);
        r.module = I16At(bytes, at + 16);
        r.irng_2 = I16At(bytes, at + 18);
        r.isndbg = I32At(bytes, at + 20);
        r.isndfn = I32At(bytes, at + 24);
    }
    return records;
}

std::vector<OldImagesRecord> ParseOldImages(std::string_view bytes) {
    std::vector<OldImagesRecord> records(bytes.size() / kOldImagesRecordSize);
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t at = i * kOldImagesRecordSize;
        // Bytes 0..5 and 18..19 of each record are not read; a stored count of 9 becomes 5 and -1
        // becomes 0, so it never exceeds the five picture slots.
        records[i].count = std::clamp<int>(I16At(bytes, at + 6), 0, 5);
        for (size_t k = 0; k < 5; ++k) records[i].pictures[k] = I16At(bytes, at + 8 + 2 * k);
    }
    return records;
}

std::vector<OldWordRecord> ParseOldWords(std::string_view bytes) {
    std::vector<OldWordRecord> words(CountedRecords(bytes, kOldWordRecordSize));
    for (size_t i = 0; i < words.size(); ++i) {
        // Records start after the 4-byte count; bytes 6..7 of each record are not read, and the
        // 32-byte word field at 8 ends the 40-byte record.
        const size_t at = 4 + i * kOldWordRecordSize;
        words[i].icount = I16At(bytes, at);
        words[i].ianswr = I16At(bytes, at + 2);
        words[i].istate = I16At(bytes, at + 4);
        const std::string_view field = bytes.substr(at + 8, kOldWordBytes);
        // Without a NUL, find gives npos and min keeps all 32 bytes.
        words[i].word = std::string(field.substr(0, std::min(field.find('\0'), field.size())));
    }
    return words;
}

std::vector<OldAnswerPoint> ParseOldAnswerPoints(std::string_view bytes) {
    std::vector<OldAnswerPoint> points(CountedRecords(bytes, kOldAnswerPointSize));
    for (size_t i = 0; i < points.size(); ++i) {
        const size_t at = 4 + i * kOldAnswerPointSize;
        // Offsets 0, 4, 8 and 12; bytes 6..7 are not read.
        points[i].glrang = F32At(bytes, at);
        points[i].isentn = U16At(bytes, at + 4);
        points[i].day = F32At(bytes, at + 8);
        points[i].glansn = F32At(bytes, at + 12);
    }
    return points;
}

std::vector<std::string> SplitLinesAsRead(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.emplace_back(bytes.substr(start, i - start));
        // CR LF is taken as one line end, so "a\r\nb" gives "a" and "b", while "a\n\n" gives "a"
        // and "".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

OldModuleLine ParseOldModuleLine(std::string_view line) {
    static constexpr std::string_view kSelected = "*+   ";
    // A line such as "*-   xxxxxsong.wav" is kept as it is: its head differs from kSelected, so
    // isigns is 0, and the name from character 10 on is "song.wav".
    std::string full = line.empty() || line[0] != '*' ? std::string(kSelected) + std::string(line) : std::string(line);
    OldModuleLine m;
    m.isigns = full.compare(0, kSelected.size(), kSelected) == 0 ? 1 : 0;
    m.name = full.size() > 10 ? full.substr(10) : std::string();
    // The name is cut at its first NUL; when there is none, npos makes min keep the whole name.
    m.name.resize(std::min(m.name.size(), m.name.find('\0')));
    return m;
}

OldSigns ParseOldSigns(std::string_view line) {
    OldSigns s;
    if (line.size() <= 2) return s;
    // "3 abc" gives 3 and "abc"; "x abc" gives 0 and "abc".
    s.isigns = (line[0] >= '0' && line[0] <= '9') ? line[0] - '0' : 0;
    s.strind = std::string(line.substr(2));
    return s;
}

// The time counts 10-second steps, 8640 to a day, so day 10 at time 4320 gives 37980 + 10 + 0.5 =
// 37990.5.
double OldDateStamp(uint16_t day, uint16_t time) { return kOldDayZero + day + time / 8640.0; }

double OldInterval(int igansw, int irng2, int inputAfter) {
    switch (igansw) {
        case 0: return 0.0;
        case 1: return 0.5;
        case 2: return 1.0;
        case 3: return 2.0;
        case 4: return 4.0;
        default: break;
    }
    // When inputAfter is 5 or less this row never matches, and any count from 5 up, or a negative
    // one, falls to irng2 * 0.025; for example 400 gives 10 days.
    if (igansw >= 5 && igansw < inputAfter) return 8.0;
    return irng2 * 0.025;
}

std::string OldStoredWord(std::string_view word) {
    std::string w = Cp1251Lower(word);
    // The apostrophe is replaced after lower-casing, so the stored form is the one wrdstt is
    // matched on.
    std::replace(w.begin(), w.end(), '\'', '*');
    return w;
}

bool OldDataPresent(const std::string& programDir) {
    // Only these four are required; without WordsStat.dat or AnswPnt.dat the read gives empty
    // bytes and so empty vectors.
    for (const char* name : {kOldItems, kOldSoundsList, kOldItemsIndex, kOldItemsImages}) {
        if (FindModuleFile(programDir, name).empty()) return false;
    }
    return true;
}

OldDataFiles ReadOldData(const std::string& programDir, const FileReader& reader) {
    OldDataFiles files;
    if (!OldDataPresent(programDir)) return files;  // Missing
    // Every file that is there must be readable; nothing is taken from a file read in part.
    auto read = [&](const char* name) -> std::string {
        const std::string path = FindModuleFile(programDir, name);
        // After the first failure the remaining files are not opened; an absent optional file
        // reads as empty bytes.
        if (path.empty() || files.status == OldDataFiles::Status::Unreadable) return {};
        std::string reason;
        // Only ReadRegularFile fills `reason`; with a caller's reader it stays empty.
        std::optional<std::string> bytes = reader ? reader(path) : ReadRegularFile(path, kMaxOldDataFileBytes, &reason);
        if (!bytes) {
            files.status = OldDataFiles::Status::Unreadable;
            files.unreadable = path;
            files.reason = std::move(reason);
            return {};
        }
        return std::move(*bytes);
    };
    // Ok is set before the reads so that the lambda can only lower it to Unreadable.
    files.status = OldDataFiles::Status::Ok;
    const std::string modules = read(kOldSoundsList);
    const std::string items = read(kOldItems);
    const std::string index = read(kOldItemsIndex);
    const std::string images = read(kOldItemsImages);
    const std::string words = read(kOldWordsStat);
    const std::string points = read(kOldAnswerPoints);
    // An unreadable file returns the path and reason with every record list left empty.
    if (files.status != OldDataFiles::Status::Ok) return files;
    files.modules = SplitLinesAsRead(modules);
    files.items = SplitLinesAsRead(items);
    files.index = ParseOldIndex(index);
    files.images = ParseOldImages(images);
    files.words = ParseOldWords(words);
    files.points = ParseOldAnswerPoints(points);
    return files;
}

}  // namespace lq
