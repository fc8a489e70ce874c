/*
 * Converts between cp1251 bytes and Unicode through the one table of the code page's upper half,
 * lower-cases bytes through a second table built once from that mapping, and works out how a text
 * file is encoded. Decoding indexes kHigh directly, while encoding searches it (EncodeOne), so
 * ToCp1251, NameToCp1251 and TextFileToCp1251 agree on which characters cp1251 can hold.
 * Utf8CharAt is the one UTF-8 reader behind validation, detection and conversion, so all three
 * agree on what a well-formed character is.
 */
#include "platform/Cp1251.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace lq {
namespace {

// Unicode code points of the cp1251 bytes 0x80..0xFF (0x98 is unassigned).
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Lower-case table built from the Unicode mapping: a byte is lowered when its character has
// a lower-case partner that is also in the code page.
struct LowerTable {
    // Indexed by byte, giving the lowered byte; bytes without a lower-case partner map to
    // themselves.
    std::array<unsigned char, 256> map{};
    LowerTable() {
        for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
        for (int c = 'A'; c <= 'Z'; ++c) map[c] = static_cast<unsigned char>(c + 32);
        // For each high byte, Qt lowers its character and the table is searched for the result;
        // for example 0xC0 (U+0410) lowers to U+0430, found at index 0x60, so map[0xC0] becomes
        // 0xE0. A character whose lower case is outside the page keeps its own byte.
        for (int i = 0; i < 128; ++i) {
            const QChar upper(kHigh[i]);
            const char16_t lower = upper.toLower().unicode();
            if (lower == upper.unicode()) continue;
            for (int j = 0; j < 128; ++j) {
                if (kHigh[j] == lower) {
                    map[0x80 + i] = static_cast<unsigned char>(0x80 + j);
                    break;
                }
            }
        }
    }
};

// A function-local static, so the table is built on first use and once only; the language makes
// that first construction safe across threads.
const LowerTable& Lower() {
    static const LowerTable table;
    return table;
}

// Gives the byte for `u` or -1. U+FFFD is excluded so that the unassigned 0x98 slot is never
// written: a U+FFFD in the input counts as a character cp1251 lacks.
int EncodeOne(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == u && u != 0xFFFD) return 0x80 + i;
    return -1;
}

}  // namespace

QString FromCp1251(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    // Every cp1251 byte maps to exactly one character of the Basic Multilingual Plane, so the
    // output has exactly as many QChars as there are bytes, which the reserve above relies on.
    for (unsigned char c : bytes) out.append(c < 0x80 ? QChar(c) : QChar(kHigh[c - 0x80]));
    return out;
}

std::string ToCp1251(const QString& text, char replacement) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    // Converting to code points first means a character above U+FFFF (a surrogate pair in the
    // QString) yields one replacement byte, not two.
    const auto ucs4 = text.toUcs4();
    for (char32_t u : ucs4) {
        const int b = EncodeOne(u);
        out.push_back(b < 0 ? replacement : static_cast<char>(b));
    }
    return out;
}

unsigned char Cp1251ToLower(unsigned char c) { return Lower().map[c]; }

std::string Cp1251Lower(std::string_view text) {
    std::string out(text);
    Cp1251LowerInPlace(out.data(), out.size());
    return out;
}

void Cp1251LowerInPlace(char* text, size_t bytes) {
    const auto& map = Lower().map;
    // The byte is cast to unsigned char before indexing, because plain char may be signed and 0xC0
    // would then be a negative index.
    for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
}

bool HasNonAscii(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

namespace {

// The length of the well-formed UTF-8 character at s[i] (1 for ASCII) with its code point in `cp`;
// 0 when none starts there (no overlongs, no surrogates, nothing above U+10FFFF).
size_t Utf8CharAt(std::string_view s, size_t i, char32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    // 0xC0 and 0xC1 are not accepted as lead bytes, since they could only begin overlong two-byte
    // forms; 0xF5 and above could only encode values past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return 0;
    // A multi-byte character cut off by the end of the data counts as no character.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, which is below 0x800, so it is rejected as an overlong
    // form.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return len;
}

bool StartsWith(std::string_view bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < mark.size()) return false;
    size_t i = 0;
    for (unsigned char m : mark)
        if (static_cast<unsigned char>(bytes[i++]) != m) return false;
    return true;
}

bool HasUtf8Mark(std::string_view bytes) { return StartsWith(bytes, {0xEF, 0xBB, 0xBF}); }

}  // namespace

bool IsValidUtf8(std::string_view s) {
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        const size_t len = Utf8CharAt(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
    if (StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF})) return TextEncoding::Utf16;
    const size_t controls = static_cast<size_t>(std::count_if(bytes.begin(), bytes.end(), [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return c < 0x20 && (c < '\t' || c > '\r');
    }));
    // For example, 100 bytes holding 25 such controls count as NotText. Empty input skips this
    // test and comes out as Cp1251, since it has no stray bytes, no characters and no mark.
    if (!bytes.empty() && controls * 4 >= bytes.size()) return TextEncoding::NotText;
    const bool mark = HasUtf8Mark(bytes);
    const std::string_view body = mark ? bytes.substr(3) : bytes;
    size_t characters = 0, stray = 0;
    char32_t cp;
    for (size_t i = 0; i < body.size();) {
        const size_t len = Utf8CharAt(body, i, cp);
        if (len == 0) ++stray;
        else if (len > 1) ++characters;
        // A stray byte advances the scan by one byte, so the scan can pick up again at the next
        // well-formed character.
        i += len == 0 ? 1 : len;
    }
    // Pure ASCII without a mark is reported as Cp1251; both readings give the same bytes.
    if (stray == 0) return mark || characters > 0 ? TextEncoding::Utf8 : TextEncoding::Cp1251;
    return characters > stray ? TextEncoding::Utf8 : TextEncoding::Cp1251;
}

std::string NameToCp1251(std::string_view name) {
    if (!HasNonAscii(name) || !IsValidUtf8(name)) return std::string(name);
    std::string out;
    out.reserve(name.size());
    for (char32_t u : FromUtf8(name).toUcs4()) {
        const int b = EncodeOne(u);
        if (b < 0) return std::string(name);  // not a cp1251 text: kept as it is
        out.push_back(static_cast<char>(b));
    }
    return out;
}

QString FromName(std::string_view name) { return IsValidUtf8(name) ? FromUtf8(name) : FromCp1251(name); }

QString FromUtf8(std::string_view bytes) {
    // ConvertInitialBom keeps a leading byte order mark as U+FEFF instead of dropping it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string Cp1251ToUtf8(std::string_view bytes) {
    const QByteArray utf8 = FromCp1251(bytes).toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

std::string TextFileToCp1251(std::string_view bytes, std::vector<TextChange>* changes) {
    const TextEncoding encoding = DetectTextEncoding(bytes);
    // The mark is dropped whatever the encoding, so Utf16 and NotText bytes also come back without
    // a leading EF BB BF.
    const std::string_view body = HasUtf8Mark(bytes) ? bytes.substr(3) : bytes;
    if (encoding != TextEncoding::Utf8) return std::string(body);
    std::string out;
    out.reserve(body.size());
    char32_t cp;
    for (size_t i = 0; i < body.size();) {
        const size_t len = Utf8CharAt(body, i, cp);
        if (len == 0) {  // no UTF-8 character: the byte is taken as the cp1251 one it is
            // `at` is out.size(), the offset in the converted text where this byte lands.
            if (changes) changes->push_back({out.size(), std::string(1, body[i]), true});
            out.push_back(body[i]);
            ++i;
            continue;
        }
        const int b = EncodeOne(cp);
        if (b < 0 && changes) changes->push_back({out.size(), std::string(body.substr(i, len)), false});
        // A character cp1251 lacks becomes '?', and its original UTF-8 bytes are recorded when
        // changes are collected.
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        i += len;
    }
    return out;
}

}  // namespace lq
