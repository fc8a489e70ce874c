// Names, lines and stored texts of module files, and the progress percentage text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Progress.h"
#include "modules/ModuleFiles.h"
#include "tests/support/TempDir.h"

namespace lq {
namespace {

using ::testing::ElementsAre;

// FromTextName swaps the sentence file's three-character extension for "mp3", "pos" and "txr" and
// keeps the stem's case, so "Unit07.txt" gives "Unit07.mp3", and an upper-case "x.TXT" still gives
// lower-case "x.mp3". ModuleKey lower-cases the stem and drops only the last extension, so
// "a.b.txt" keeps its inner dot as "a.b".
TEST(ModuleNamesTest, NamesFollowFromTheSentenceFile) {
    const auto n = ModuleNames::FromTextName("Unit07.txt");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, "Unit07.txt");
    EXPECT_EQ(n->sound, "Unit07.mp3");
    EXPECT_EQ(n->index, "Unit07.pos");
    EXPECT_EQ(n->translation, "Unit07.txr");
    EXPECT_EQ(ModuleKey(n->text), "unit07");
    EXPECT_EQ(ModuleKey(ModuleNames::FromTextName("a.b.txt")->text), "a.b");
    EXPECT_EQ(ModuleNames::FromTextName("x.TXT")->sound, "x.mp3");
}

// Each name breaks one rule. An empty stem ("", ".txt"), no extension, or an extension of two or
// four characters ("unit07.tx", "unit07.text", "a..tx") is refused. A slash, a backslash or a
// parent reference is refused even before a valid ".txt".
TEST(ModuleNamesTest, OnlyStemDotThreeCharactersIsAModuleName) {
    for (const char* bad : {"", "a", ".txt", "unit07", "unit07.tx", "unit07.text", "a..tx", "dir/a.txt", "d\\a.txt",
                            "../a.txt"}) {
        EXPECT_FALSE(ModuleNames::FromTextName(bad)) << bad;
    }
}

// Only the last dot's extension goes ("a.b.mp3" gives "a.b"), a name without a dot stays whole,
// and case folding touches only A to Z, so high bytes compare byte for byte.
TEST(ModuleNamesTest, StoredNameKeyDropsTheExtensionAndAsciiCase) {
    EXPECT_EQ(ModuleKey("Unit07.MP3"), "unit07");
    EXPECT_EQ(ModuleKey("a.b.mp3"), "a.b");
    EXPECT_EQ(ModuleKey("noext"), "noext");
    // Only ASCII letters change case: cp1251 capitals stay as they are.
    EXPECT_EQ(ModuleKey("\xC0\xC1.mp3"), "\xC0\xC1");
}

// CR LF, LF and lone CR each end a line, and a final terminator adds no empty line, so "a\r\n\r\n"
// gives "a" and one empty line. Leading and trailing blanks, tabs and control bytes such as 0x1F
// are trimmed, while inner spaces stay.
TEST(ModuleLinesTest, SplitsAtCrLfLfAndLoneCr) {
    EXPECT_THAT(SplitModuleLines("a\r\nb\nc\rd"), ElementsAre("a", "b", "c", "d"));
    EXPECT_THAT(SplitModuleLines("a\r\n"), ElementsAre("a"));
    EXPECT_THAT(SplitModuleLines("a\r\n\r\n"), ElementsAre("a", ""));
    EXPECT_THAT(SplitModuleLines("\n\nx"), ElementsAre("", "", "x"));
    EXPECT_TRUE(SplitModuleLines("").empty());
    EXPECT_THAT(SplitModuleLines(" \t a b \x1f\r\n"), ElementsAre("a b"));
    // A UTF-8 byte order mark goes, the text becomes cp1251.
    EXPECT_THAT(SplitModuleLines("\xEF\xBB\xBF\xD0\x94\xD0\xB0\n"), ElementsAre("\xC4\xE0"));
    // cp1251 bytes that are no valid UTF-8 stay as they are.
    EXPECT_THAT(SplitModuleLines("\xC4\xE0\n"), ElementsAre("\xC4\xE0"));
    // The mark goes before cp1251 text too.
    EXPECT_THAT(SplitModuleLines("\xEF\xBB\xBF\xC4\xE0 First\r\nSecond\r\n"), ElementsAre("\xC4\xE0 First", "Second"));
}

// Each NUL becomes a blank instead of ending the text, so the trimming rule still applies:
// "x\0y\0" gives "x y" because its last NUL-turned-blank is trimmed, and a line of NULs alone
// becomes empty.
TEST(ModuleLinesTest, NulBytesReadAsBlanksAndLoseNothing) {
    using namespace std::string_literals;
    EXPECT_THAT(SplitModuleLines("Hello\0 world again\nx\0y\0\n"s), ElementsAre("Hello  world again", "x y"));
    EXPECT_THAT(SplitModuleLines("\0\0\r\n\0a\r\n"s), ElementsAre("", "a"));
    // In UTF-8 and in cp1251 text alike.
    EXPECT_THAT(SplitModuleLines("\xD0\x94\0\xD0\xB0\n"s), ElementsAre("\xC4 \xE0"));
    EXPECT_THAT(SplitModuleLines("\xC4\0\xE0\n"s), ElementsAre("\xC4 \xE0"));
}

TEST(ModuleLinesTest, EveryLineTheConversionChangedIsListedWithItsCharacters) {
    // Line 1 unchanged; line 2 two characters cp1251 lacks (one twice); line 3 a stray cp1251
    // byte in a UTF-8 file; line 4 empty; line 5 both.
    const ModuleText text =
        ReadModuleText("Да\r\nstar ★ and ✓ and ★\r\nbad \xC4 byte\n\n★ \xE0\xC4\xE0");
    EXPECT_THAT(text.lines, ElementsAre("\xC4\xE0", "star ? and ? and ?", "bad \xC4 byte", "", "? \xE0\xC4\xE0"));
    ASSERT_EQ(text.changes.size(), 3u);
    EXPECT_EQ(text.changes[0].line, 2u);
    EXPECT_EQ(text.changes[0].lost, "★✓");
    EXPECT_EQ(text.changes[0].kept, "");
    EXPECT_EQ(text.changes[1].line, 3u);
    EXPECT_EQ(text.changes[1].lost, "");
    EXPECT_EQ(text.changes[1].kept, "\xC4");
    EXPECT_EQ(text.changes[2].line, 5u);
    EXPECT_EQ(text.changes[2].lost, "★");
    EXPECT_EQ(text.changes[2].kept, "\xE0\xC4");
    // cp1251 text and plain UTF-8 that cp1251 holds change nothing.
    EXPECT_TRUE(ReadModuleText("\xCF\xF0\xE8\n").changes.empty());
    EXPECT_TRUE(ReadModuleText("Привет||мир\n").changes.empty());
}

// An empty result means the bytes are accepted. A UTF-16 byte order mark in either byte order has
// its own reason. Without a mark, a text whose bytes are a quarter or more control codes is
// refused: the 8-byte sample has four NULs, already half. The NUL-bearing module text from above
// and empty input both pass.
TEST(ModuleLinesTest, Utf16AndControlCodesAreNoModuleText) {
    using namespace std::string_literals;
    EXPECT_EQ(NotModuleTextReason("\xFF\xFEH\0i\0"s), "Is UTF-16 text (only UTF-8 and code page 1251 are read)");
    EXPECT_EQ(NotModuleTextReason("\xFE\xFF\0H\0i"s), "Is UTF-16 text (only UTF-8 and code page 1251 are read)");
    EXPECT_EQ(NotModuleTextReason("H\0i\0\r\0\n\0"s), "Is not text (a quarter or more of its bytes are control codes)");
    EXPECT_EQ(NotModuleTextReason("Hello\0 world again\nx\0y\0\n"s), "");
    EXPECT_EQ(NotModuleTextReason("\xC4\xE0\n"), "");
    EXPECT_EQ(NotModuleTextReason(""), "");
}

// Each apostrophe becomes "#*#" first, then one left-to-right pass turns each pair of blanks into
// one. An odd run therefore keeps two: three blanks become two, four become two, and "a  b   c"
// gives "a b  c". Text that already holds "#*#" passes unchanged.
TEST(StoredSentenceTextTest, ApostrophesFirstThenOnePassOverBlankPairs) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a  b   c", "a b  c"},
             {"a    b", "a  b"},
             {"don't", "don#*#t"},
             {"' '", "#*# #*#"},
             {"''", "#*##*#"},
             {"", ""},
             {"#*#", "#*#"},
         }) {
        EXPECT_EQ(StoredSentenceText(c.in), c.out) << c.in;
    }
}

// The text is position times 100 over maximum, rounded to two decimals, followed by "/%": 2 of 3
// gives "66.67". A zero maximum gives "0.00" instead of dividing, and nothing is clamped, so 150
// of 100 gives 150.00 and -1 of 4 gives -25.00.
TEST(ProgressTextTest, PercentInSinglePrecisionWithSlashAndPercentSign) {
    struct Case {
        int position, maximum;
        const char* text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {3, 8, "37.50/%"},
             {1, 3, "33.33/%"},
             {2, 3, "66.67/%"},
             {0, 100, "0.00/%"},
             {100, 100, "100.00/%"},
             {499, 500, "99.80/%"},
             {150, 100, "150.00/%"},
             {5, 0, "0.00/%"},
             {-1, 4, "-25.00/%"},
         }) {
        EXPECT_EQ(ProgressPercentText(c.position, c.maximum), c.text) << c.position << "/" << c.maximum;
    }
}

// The free ShowProgress and HideProgress reach a Progress only while a ScopedAppProgress holds it.
// The counter therefore keeps 7 from inside the scope, not 8 from after it, and sees exactly one
// hide.
TEST(ProgressTextTest, ReportsGoToTheInstalledProgress) {
    struct Counting final : Progress {
        void ShowProgress(const std::string&, int p, int) override { last = p; }
        void HideProgress() override { ++hides; }
        int last = -1, hides = 0;
    } counting;
    ShowProgress("x", 1, 2);  // nowhere: nothing installed
    {
        ScopedAppProgress use(&counting);
        ShowProgress("x", 7, 9);
        HideProgress();
    }
    ShowProgress("x", 8, 9);
    EXPECT_EQ(counting.last, 7);
    EXPECT_EQ(counting.hides, 1);
}

}  // namespace
}  // namespace lq
