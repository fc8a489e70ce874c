/*
 * Tests the cp1251 helpers from platform/Cp1251.h: single bytes to text and back, the lower-case
 * table, UTF-8 validity, encoding guesses, and converting whole files and names into cp1251.
 * Byte-level tests sweep all 256 values, and one of them compares the decoder with the C library's
 * iconv when that converter exists. Table-driven cases use parameterized suites. Their PrintTo
 * overloads print inputs as hex or as a label, so a failure names its bytes. No test depends on
 * another or on shared state.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <QChar>
#include <QString>

#include <array>
#include <ostream>
#include <string>

#include "platform/Cp1251.h"

namespace lq {
namespace {

// Lets bytes above 0x7F be written as plain numbers instead of string escapes. Each value is
// narrowed to char, so only 0..255 keeps its meaning.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The C library's own cp1251 converter, as an independent reference: the Unicode character of
// one byte, or 0 when the converter has none for it.
char32_t ReferenceChar(unsigned char byte) {
    // A converter is opened and closed on every call. Decoding to UTF-32LE makes one input byte
    // yield exactly one four-byte unit.
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[8] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // Failure, or any output other than a single four-byte unit (8 bytes of room minus 4 written
    // leaves 4), counts as no character.
    if (r == static_cast<size_t>(-1) || outLeft != 4) return 0;
    // The unit is assembled little-endian. For example, bytes 41 00 00 00 give 0x41, which is 'A'.
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// Each byte must decode to exactly one QChar and encode back to the same byte. The one exception
// is 0x98, which decodes to U+FFFD and therefore encodes as the default '?'.
TEST(Cp1251, EveryByteRoundTripsExceptTheUnassignedOne) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const QString text = FromCp1251(one);
        // ASSERT ends the test at the first byte that does not decode to one character, because
        // text.at(0) below relies on it.
        ASSERT_EQ(text.size(), 1) << b;
        if (b == 0x98) {
            EXPECT_EQ(text.at(0).unicode(), 0xFFFD);
            EXPECT_EQ(ToCp1251(text), "?");
        } else {
            EXPECT_EQ(ToCp1251(text), one) << "byte " << b;
        }
    }
}

TEST(Cp1251, TableAgreesWithTheCLibraryConverter) {
    // The test is skipped, not failed, when the C library has no CP1251 converter. In that case
    // ReferenceChar returns 0 even for 'A'.
    if (ReferenceChar('A') != U'A') GTEST_SKIP() << "no CP1251 converter in the C library";
    for (int b = 0; b < 256; ++b) {
        // 0x98 is left out because FromCp1251 maps it to U+FFFD, as the previous test checks.
        if (b == 0x98) continue;
        const QString text = FromCp1251(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(static_cast<char32_t>(text.at(0).unicode()), ReferenceChar(static_cast<unsigned char>(b)))
            << "byte " << b;
    }
}

TEST(Cp1251, KnownLetters) {
    EXPECT_EQ(FromCp1251(Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})), QString::fromUtf8("Привет"));
    EXPECT_EQ(FromCp1251(Bytes({0xA8, 0xB8, 0xB9, 0x88})), QString::fromUtf8("Ёё№€"));
    // Encoding mixed text shows that the dash and both curly quotes each have a single byte.
    EXPECT_EQ(ToCp1251(QString::fromUtf8("ёлка — \u201Cok\u201D")), Bytes({0xB8, 0xEB, 0xEA, 0xE0, ' ', 0x97, ' ', 0x93,
                                                                      'o', 'k', 0x94}));
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeTheReplacement) {
    // Both UTF-16 units of the pair are consumed together, so the output has one '?' rather than
    // two.
    EXPECT_EQ(ToCp1251(QString::fromUtf8("a😀b")), "a?b");  // one character, two UTF-16 units
    EXPECT_EQ(ToCp1251(QString::fromUtf8("日本")), "??");
    // The second argument replaces the default '?' for characters with no byte.
    EXPECT_EQ(ToCp1251(QString::fromUtf8("x\u00E9y"), '_'), "x_y");
    EXPECT_EQ(ToCp1251(QString(QChar(0xD800))), "?");  // a lone surrogate
    // U+FFFD itself has no byte, which is why byte 0x98 cannot round-trip.
    EXPECT_EQ(ToCp1251(QString::fromUtf8("\uFFFD")), "?");
}

// Every cp1251 letter pair: A-Z, the Russian alphabet, Ё/ё and the other Cyrillic letters.
TEST(Cp1251, LowerCaseTableHoldsEveryLetterPair) {
    // The expected table starts as the identity, so lower-case letters and non-letters map to
    // themselves.
    std::array<int, 256> expected{};
    for (int b = 0; b < 256; ++b) expected[b] = b;
    for (int b = 'A'; b <= 'Z'; ++b) expected[b] = b + 32;
    // Both A-Z and 0xC0..0xDF lower by adding 32. For example, 'A' (65) becomes 97 and 0xC0
    // becomes 0xE0.
    for (int b = 0xC0; b <= 0xDF; ++b) expected[b] = b + 32;
    const int pairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E},
                            {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
                            {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
    // Each listed pair maps an upper-case byte outside those two ranges to its lower-case byte.
    for (const auto& p : pairs) expected[p[0]] = p[1];
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(Cp1251ToLower(static_cast<unsigned char>(b)), expected[b]) << "byte " << b;
}

// The expectation is built from Qt's Unicode lower-casing: decode, lower, then encode with '\0' as
// the replacement. If the result is not a single nonzero byte, the byte must map to itself. Byte 0
// encodes to "\0" and so also expects 0.
TEST(Cp1251, LowerCaseTableAgreesWithUnicode) {
    for (int b = 0; b < 256; ++b) {
        const QString upper = FromCp1251(std::string(1, static_cast<char>(b)));
        const std::string lowered = ToCp1251(upper.toLower(), '\0');
        const int want = (lowered.size() == 1 && lowered[0] != '\0') ? static_cast<unsigned char>(lowered[0]) : b;
        EXPECT_EQ(Cp1251ToLower(static_cast<unsigned char>(b)), want) << "byte " << b;
    }
}

TEST(Cp1251, LowerOfAText) {
    // Shows that 0xA8 becomes 0xB8, while digits and the unassigned 0x98 pass through unchanged.
    EXPECT_EQ(Cp1251Lower(Bytes({'H', 'i', ' ', 0xC0, 0xA8, 0xB8, 0xE0, '1', 0x98})),
              Bytes({'h', 'i', ' ', 0xE0, 0xB8, 0xB8, 0xE0, '1', 0x98}));
    EXPECT_EQ(Cp1251Lower(""), "");
}

struct Utf8Case {
    std::string bytes;
    bool valid;
};
// Prints two upper-case hex digits per byte, each followed by a space. For example, "\xC0\x80"
// prints "C0 80 ".
void PrintHex(const std::string& bytes, std::ostream* os) {
    static const char* const kHex = "0123456789ABCDEF";
    for (unsigned char c : bytes) *os << kHex[c >> 4] << kHex[c & 15] << ' ';
}
// googletest finds PrintTo overloads by argument-dependent lookup, so case parameters are shown as
// hex instead of raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { PrintHex(c.bytes, os); }

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, Detects) { EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid); }

// The valid cases reach the highest code point and include a byte order mark. The invalid ones
// cover overlong forms, a surrogate, values past U+10FFFF, a lead byte of 0xF5, and sequences that
// are cut short or broken.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Validity,
    ::testing::Values(Utf8Case{"", true}, Utf8Case{"plain ascii", true}, Utf8Case{"Привет", true},
                      Utf8Case{"\xF0\x9F\x98\x80", true},               // U+1F600
                      Utf8Case{"\xF4\x8F\xBF\xBF", true},               // U+10FFFF
                      Utf8Case{"\xEF\xBB\xBF" "abc", true},             // byte order mark
                      Utf8Case{"\xCF\xF0\xE8", false},                  // cp1251 "При"
                      Utf8Case{"\xC0\x80", false},                      // overlong NUL
                      Utf8Case{"\xC1\xBF", false},                      // overlong
                      Utf8Case{"\xE0\x80\xAF", false},                  // overlong '/'
                      Utf8Case{"\xF0\x8F\xBF\xBF", false},              // overlong
                      Utf8Case{"\xED\xA0\x80", false},                  // surrogate U+D800
                      Utf8Case{"\xF4\x90\x80\x80", false},              // above U+10FFFF
                      Utf8Case{"\xF5\x80\x80\x80", false},
                      Utf8Case{"\x80", false},                          // lone continuation
                      Utf8Case{"ab\xD0", false},                        // cut at the end
                      Utf8Case{"\xE2\x82", false},
                      Utf8Case{"\xD0\x41", false}));                    // continuation missing

struct FileCase {
    std::string file;
    std::string cp1251;
};
void PrintTo(const FileCase& c, std::ostream* os) { PrintHex(c.file, os); }

class TextFileConversion : public ::testing::TestWithParam<FileCase> {};

TEST_P(TextFileConversion, Converts) { EXPECT_EQ(TextFileToCp1251(GetParam().file), GetParam().cp1251); }

// A single leading mark is dropped; a second mark stays. UTF-8 is converted, and cp1251 input
// passes through. Stray bytes in mostly-UTF-8 text are kept as they are: "При ok" with one stray
// byte is still converted. In the last case, one two-byte character against one stray byte tips
// the file to cp1251.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFileConversion,
    ::testing::Values(FileCase{"", ""}, FileCase{"Hello\r\nworld\n", "Hello\r\nworld\n"},
                      FileCase{"\xEF\xBB\xBFHello", "Hello"},                                   // BOM dropped
                      FileCase{"\xD0\x9F\xD1\x80\xD0\xB8 ok", Bytes({0xCF, 0xF0, 0xE8, ' ', 'o', 'k'})},
                      FileCase{"\xEF\xBB\xBF\xD1\x91", Bytes({0xB8})},                         // BOM + ё
                      FileCase{"it\xE2\x80\x99s", Bytes({'i', 't', 0x92, 's'})},                // ’ -> 0x92
                      FileCase{"a\xF0\x9F\x98\x80", "a?"},                                      // no such letter
                      FileCase{Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}),                      // already cp1251
                               Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})},
                      FileCase{Bytes({'a', 0x92, 's'}), Bytes({'a', 0x92, 's'})},
                      // A mark before cp1251 text (no valid UTF-8) goes as well.
                      FileCase{Bytes({0xEF, 0xBB, 0xBF, 0xCF, 0xF0, 0xE8}), Bytes({0xCF, 0xF0, 0xE8})},
                      FileCase{Bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 0xC4}), Bytes({0xEF, 0xBB, 0xBF, 0xC4})},
                      // UTF-8 with one stray cp1251 byte: the UTF-8 characters converted, the byte kept.
                      FileCase{"\xD0\x9F\xD1\x80\xD0\xB8 \xC4\n", Bytes({0xCF, 0xF0, 0xE8, ' ', 0xC4, '\n'})},
                      FileCase{"\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82 ok", Bytes({0xCF, 0xF0, 0xE8, ' ', 0xE2, 0x82, ' ', 'o', 'k'})},
                      // As many stray bytes as characters: cp1251, as it stands.
                      FileCase{Bytes({0xC5, 0xB8, ' ', 0xE5}), Bytes({0xC5, 0xB8, ' ', 0xE5})}));

struct EncodingCase {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
};
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.what; }

class TextEncodingDetection : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TextEncodingDetection, Detects) { EXPECT_EQ(DetectTextEncoding(GetParam().bytes), GetParam().encoding); }

// Writes each UTF-16 unit low byte first, optionally after the FF FE mark. The loop stops at the
// terminating zero unit, so no NUL is appended.
std::string Utf16Le(const char16_t* text, bool mark) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (const char16_t* c = text; *c; ++c) {
        out.push_back(static_cast<char>(*c & 0xFF));
        out.push_back(static_cast<char>(*c >> 8));
    }
    return out;
}

// Empty and pure ASCII input count as cp1251. UTF-8 needs a mark or multi-byte characters. UTF-16
// is recognised only with its mark. Text where a quarter or more of the bytes are NUL is NotText:
// "abc\0" has 1 of 4 and is NotText, "abcd\0" has 1 of 5 and stays cp1251, and the 29-byte case
// has only 2.
INSTANTIATE_TEST_SUITE_P(
    Table, TextEncodingDetection,
    ::testing::Values(
        EncodingCase{"empty", "", TextEncoding::Cp1251}, EncodingCase{"ASCII", "Hello\r\n\tworld\f\v\n", TextEncoding::Cp1251},
        EncodingCase{"ASCII after a UTF-8 mark", "\xEF\xBB\xBFHello", TextEncoding::Utf8},
        EncodingCase{"UTF-8 Cyrillic", "Привет\n", TextEncoding::Utf8},
        EncodingCase{"cp1251 Cyrillic", Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}), TextEncoding::Cp1251},
        // "Её" in cp1251 is a valid UTF-8 character, but the other letters of a cp1251 text are not.
        EncodingCase{"cp1251 with a pair that is valid UTF-8",
                     Bytes({0xC5, 0xB8, ' ', 0xE2, 0xE8, 0xE4, 0xE5, 0xEB, 0xE8}), TextEncoding::Cp1251},
        EncodingCase{"UTF-8 with one stray byte", "Привет, мир \xC4\n", TextEncoding::Utf8},
        EncodingCase{"UTF-8 with a cut character", "Привет \xE2\x82\n", TextEncoding::Utf8},
        EncodingCase{"UTF-16LE with its mark", Utf16Le(u"Hi\r\n", true), TextEncoding::Utf16},
        EncodingCase{"UTF-16BE with its mark", std::string("\xFE\xFF\0H\0i", 6), TextEncoding::Utf16},
        EncodingCase{"UTF-16LE without a mark", Utf16Le(u"Hello world\r\n", false), TextEncoding::NotText},
        EncodingCase{"UTF-16LE Cyrillic without a mark", Utf16Le(u"Привет мир\r\n", false), TextEncoding::NotText},
        EncodingCase{"a few NUL bytes", std::string("Hello\0 world again\nNext\0line\n", 29), TextEncoding::Cp1251},
        EncodingCase{"a quarter NUL bytes", std::string("abc\0", 4), TextEncoding::NotText},
        EncodingCase{"under a quarter", std::string("abcd\0", 5), TextEncoding::Cp1251}),
    [](const auto& info) {
        // Test names may hold only letters, digits and '_', so every other character becomes '_'.
        // For example, "UTF-16LE with its mark" becomes "UTF_16LE_with_its_mark".
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Cp1251, EveryChangeOfTheConversionIsListedWhereItStands) {
    std::vector<TextChange> changes;
    // "★" is not in cp1251; "\xC4" is no UTF-8 character in a file that is UTF-8 otherwise.
    const std::string text = TextFileToCp1251("\xEF\xBB\xBFДа ★\nМир \xC4 ★\xF0\x9F\x98\x80\n", &changes);
    EXPECT_EQ(text, Bytes({0xC4, 0xE0, ' ', '?', '\n', 0xCC, 0xE8, 0xF0, ' ', 0xC4, ' ', '?', '?', '\n'}));
    // Each position is the change's offset in the output, and the mark adds no entry. Counting
    // output bytes, the first '?' sits at 3, the kept stray 0xC4 at 9, and the two later '?' at 11
    // and 12.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].at, 3u);
    EXPECT_EQ(changes[0].original, "★");
    EXPECT_FALSE(changes[0].kept);
    EXPECT_EQ(changes[1].at, 9u);
    EXPECT_EQ(changes[1].original, "\xC4");
    // kept is true for a stray byte copied unchanged and false for a character replaced by '?'.
    EXPECT_TRUE(changes[1].kept);
    EXPECT_EQ(changes[2].at, 11u);
    EXPECT_EQ(changes[3].at, 12u);
    EXPECT_EQ(changes[3].original, "\xF0\x9F\x98\x80");
    // A cp1251 file changes nothing.
    changes.clear();
    // Input that is not UTF-8 is taken as cp1251 already, so it gives the same bytes back and adds
    // no changes.
    EXPECT_EQ(TextFileToCp1251(Bytes({0xCF, 0xF0, 0xE8}), &changes), Bytes({0xCF, 0xF0, 0xE8}));
    EXPECT_TRUE(changes.empty());
}

// Names: a UTF-8 name whose characters cp1251 holds is converted; every other name is cp1251.
struct NameCase {
    std::string name;
    std::string cp1251;
    const char* shown;  // UTF-8
};
void PrintTo(const NameCase& c, std::ostream* os) { PrintHex(c.name, os); }

class NameConversion : public ::testing::TestWithParam<NameCase> {};

// Converting a name twice must give the same result as converting once. Both the original name and
// its cp1251 form must display as the same UTF-8 text.
TEST_P(NameConversion, ToCp1251AndBack) {
    const NameCase& c = GetParam();
    EXPECT_EQ(NameToCp1251(c.name), c.cp1251);
    EXPECT_EQ(NameToCp1251(c.cp1251), c.cp1251) << "a converted name stays as it is";
    EXPECT_EQ(FromName(c.name).toUtf8(), QByteArray(c.shown));
    EXPECT_EQ(FromName(c.cp1251).toUtf8(), QByteArray(c.shown)) << "shown alike in either encoding";
}

// A name is converted only when it is valid UTF-8 and every character has a cp1251 byte. Otherwise
// the name is left unchanged and read as cp1251, as the last case shows with three bytes that are
// not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, NameConversion,
    ::testing::Values(NameCase{"", "", ""}, NameCase{"unit07.mp3", "unit07.mp3", "unit07.mp3"},
                      NameCase{"урок2.mp3", Bytes({0xF3, 0xF0, 0xEE, 0xEA, '2', '.', 'm', 'p', '3'}), "урок2.mp3"},
                      NameCase{"Ёж — «a»", Bytes({0xA8, 0xE6, ' ', 0x97, ' ', 0xAB, 'a', 0xBB}), "Ёж — «a»"},
                      NameCase{"日.mp3", "日.mp3", "日.mp3"},        // no cp1251 letter: kept
                      // U+FEFF is no cp1251 character, at the start as anywhere: kept and shown.
                      NameCase{"\xEF\xBB\xBFурок.mp3", "\xEF\xBB\xBFурок.mp3", "\uFEFFурок.mp3"},
                      NameCase{"café.mp3", "café.mp3", "café.mp3"},  // é is not in cp1251
                      NameCase{"\xD0\xB0\xCF", "\xD0\xB0\xCF", "Р°П"}));  // no valid UTF-8: cp1251 as it is

TEST(Cp1251, NamesInUtf8) {
    // The reverse direction turns each cp1251 letter into its two-byte UTF-8 form, leaving ASCII
    // and empty input unchanged.
    EXPECT_EQ(Cp1251ToUtf8(Bytes({0xF3, 0xF0, 0xEE, 0xEA, '2', '.', 'm', 'p', '3'})),
              "\xD1\x83\xD1\x80\xD0\xBE\xD0\xBA" "2.mp3");
    EXPECT_EQ(Cp1251ToUtf8("plain"), "plain");
    EXPECT_EQ(Cp1251ToUtf8(""), "");
}

}  // namespace
}  // namespace lq
