/*
 * Turns a module's files into data: the file names derived from the sentence file's name, the
 * duplicate key of a name, the lines of a sentence or translation file, the stored form of a
 * sentence, and the records of the binary .pos index. ReadModuleText converts a text file to
 * cp1251 and assigns each character the conversion changed to its line, so the import can report
 * them. ParsePosFile reads the two tables of the index with little-endian helpers that never read
 * past the bytes they are given.
 */
#include "modules/ModuleFiles.h"

#include <algorithm>

#include "platform/Cp1251.h"

namespace lq {
namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Assembles four bytes, least significant first. The caller must make sure that at+4 bytes exist.
int32_t Int32At(std::string_view b, size_t at) {
    const auto u = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + k])); };
    return static_cast<int32_t>(u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24));
}

int Int16At(std::string_view b, size_t at) {
    const auto u = [&](size_t k) { return static_cast<uint16_t>(static_cast<unsigned char>(b[at + k])); };
    // Sign-extends through int16_t: the bytes FF FF give -1.
    return static_cast<int16_t>(static_cast<uint16_t>(u(0) | (u(1) << 8)));
}

}  // namespace

std::string AsciiLowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

std::optional<ModuleNames> ModuleNames::FromTextName(const std::string& name) {
    // A length of at least 5 with a dot fourth from the end leaves a stem of at least one
    // character: "a.txt" is the shortest name accepted.
    if (name.size() < 5 || name[name.size() - 4] != '.') return std::nullopt;
    if (name.find_first_of("/\\") != std::string::npos) return std::nullopt;
    const std::string_view ext = std::string_view(name).substr(name.size() - 3);
    // Rejects names such as "a.b.c", whose three last characters hold a second dot.
    if (ext.find('.') != std::string_view::npos) return std::nullopt;
    const std::string stem = name.substr(0, name.size() - 3);  // "unit07."
    ModuleNames n;
    n.text = name;
    n.sound = stem + "mp3";
    n.index = stem + "pos";
    n.translation = stem + "txr";
    return n;
}

std::string ModuleKey(std::string_view fileName) {
    // Text after a NUL byte is ignored. A name without a dot keeps all of its characters, since
    // substr up to npos takes the whole string.
    const std::string name = NameToCp1251(fileName.substr(0, fileName.find('\0')));
    return AsciiLowerText(std::string_view(name).substr(0, name.rfind('.')));
}

std::string_view TrimControls(std::string_view text) {
    // Any byte of 32 or less counts as blank; cp1251 letters above 127 are not blanks, because the
    // test is on unsigned values.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

ModuleText ReadModuleText(std::string_view fileBytes) {
    // A NUL byte would end the text wherever it is handled as a C string: it reads as a blank.
    // (In UTF-8 a zero byte is only ever U+0000, so this is safe before the conversion.)
    std::string bytes(fileBytes);
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    std::vector<TextChange> changes;
    const std::string text = TextFileToCp1251(bytes, &changes);
    ModuleText out;
    size_t nextChange = 0;
    // Line number `number` is text[from, to): it gets the changes made there (in text order).
    const auto addLine = [&](size_t from, size_t to) {
        out.lines.emplace_back(TrimControls(std::string_view(text).substr(from, to - from)));
        LineChanges line;
        line.line = out.lines.size();
        for (; nextChange < changes.size() && changes[nextChange].at < to; ++nextChange) {
            const TextChange& c = changes[nextChange];
            std::string& list = c.kept ? line.kept : line.lost;
            // An original already listed for the line is not added again.
            if (list.find(c.original) == std::string::npos) list += c.original;
        }
        if (!line.lost.empty() || !line.kept.empty()) out.changes.push_back(std::move(line));
    };
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        addLine(start, i);
        // CR LF counts as one line end; a lone CR or a lone LF also ends a line. "a\r\nb\n" gives
        // "a" and "b", and "\n\n" gives two empty lines.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) addLine(start, text.size());
    return out;
}

std::vector<std::string> SplitModuleLines(std::string_view fileBytes) { return ReadModuleText(fileBytes).lines; }

std::string NotModuleTextReason(std::string_view fileBytes) {
    switch (DetectTextEncoding(fileBytes)) {
        case TextEncoding::Utf16: return "Is UTF-16 text (only UTF-8 and code page 1251 are read)";
        case TextEncoding::NotText: return "Is not text (a quarter or more of its bytes are control codes)";
        default: return {};
    }
}

std::string StoredSentenceText(std::string_view line) {
    std::string escaped;
    escaped.reserve(line.size() + 8);
    for (char c : line) {
        // "it's  a" becomes "it#*#s a". Apostrophes are replaced before blanks are merged.
        if (c == '\'') escaped += "#*#";
        else escaped += c;
    }
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        out += escaped[i];
        // Skips only the second blank of a pair, so three blanks leave two.
        if (escaped[i] == ' ' && i + 1 < escaped.size() && escaped[i + 1] == ' ') ++i;
    }
    return out;
}

std::vector<PosRecord> ParsePosFile(std::string_view bytes) {
    std::vector<PosRecord> records;
    if (bytes.size() < 4) return records;
    const int32_t n = Int32At(bytes, 0);
    // The number of 12-byte records that fit wholly before the picture table and inside the file:
    // a 100-byte file holds (100-4)/12 = 8.
    const size_t complete = (std::min(bytes.size(), kPosPictureTable) - 4) / 12;
    // A count of zero or less, or one larger than the file or the 500-sentence limit, is cut to
    // what can be read.
    const size_t count = n <= 0 ? 0 : std::min({static_cast<size_t>(n), static_cast<size_t>(kMaxModuleSentences), complete});
    records.resize(count);
    for (size_t i = 0; i < count; ++i) {
        PosRecord& r = records[i];
        const size_t at = 4 + 12 * i;
        r.flag = Int32At(bytes, at);
        r.start = Int32At(bytes, at + 4);
        r.end = Int32At(bytes, at + 8);
        const size_t pic = kPosPictureTable + 12 * i;
        // A record whose picture record does not fit in the file keeps a count of 0 and pictures
        // of 0.
        if (pic + 12 <= bytes.size()) {
            r.pictureCount = std::clamp(Int16At(bytes, pic), 0, 5);
            for (int k = 0; k < 5; ++k) r.pictures[k] = Int16At(bytes, pic + 2 + 2 * k);
        }
    }
    return records;
}

}  // namespace lq
