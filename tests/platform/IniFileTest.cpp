/*
 * Tests IniFile on text fixtures: reading through GetString, in-memory edits through SetString
 * checked with Text(), writing to disk through Save, and DefaultIniPath's choice among environment
 * variables. The reader and writer checks are tables fed to parameterized tests, and each row
 * builds its IniFile from text that FromText writes to a temporary folder. The Save tests use real
 * files in a fresh folder per test. They check that foreign bytes, permissions and symbolic links
 * survive, and that a failed or competing save leaves the old file and no leftover temporary file.
 * A failed Load makes later saves refuse until a Load succeeds.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

namespace lq {
namespace {

// Every call writes the same reader.ini in one folder, so each call overwrites the previous text.
// The returned object answers from what it loaded, so later calls don't change earlier objects.
IniFile FromText(const std::string& text) {
    // Static: the folder is made on the first call and kept for the whole run, so the file stays
    // readable while Load runs.
    static test::TempDir dir;
    const std::string path = dir.Write("reader.ini", text);
    IniFile ini(path);
    EXPECT_TRUE(ini.Load());
    return ini;
}

// A file as people and other programs leave it: comments, odd blanks, duplicates, a second
// copy of the section.
const char* const kReaderFile =
    "; comment line\n"
    "Stray=before any section\n"
    "[Other]\n"
    "Left=999\n"
    "  [ common ]  \n"
    "  left = 33 \n"
    "PlayDelay=\n"
    "Quoted = \"3000\" \n"
    "Single='x y'\n"
    "Unbalanced=\"abc\n"
    "Mixed=\"abc'\n"
    "OnlyQuotes=\"\"\n"
    "Long=1234567890\n"
    "Semi=5 ; not a comment\n"
    "Dup=first\n"
    "dup=second\n"
    ";Commented=1\n"
    "  ;Indented=1\n"
    "NoEquals\n"
    "Inner = a = b\n"
    "Tabs\t=\tt\t\n"
    "[Common]\n"
    "Late=1\n"
    "[\xC0\xC1\xC2]\n"  // cp1251 capitals
    "Key=cyr\n";

// One row of the reader table. section and key are passed exactly as written, padding and case
// included. bufferSize is the size of the caller's buffer: the result may hold at most bufferSize
// - 1 bytes, so 10 allows 9, and both 1 and 0 give an empty string.
struct ReadCase {
    const char* section;
    const char* key;
    const char* defaultValue;
    size_t bufferSize;
    const char* expected;
};
// Gives gtest a short name for a row, its section and key, instead of a byte dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << "[" << c.section << "] \"" << c.key << "\""; }

class IniReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReader, ReadsLikeTheProfileFunctions) {
    // Static: the fixture is loaded once and shared by every row. The rows only read it.
    static const IniFile ini = FromText(kReaderFile);
    const ReadCase& c = GetParam();
    EXPECT_EQ(ini.GetString(c.section, c.key, c.defaultValue, c.bufferSize), c.expected)
        << "[" << c.section << "] " << c.key;
}

// The rules the rows pin down are these. Section and key names match after trimming and regardless
// of case. A value loses its outer blanks and one matching pair of quotes, but unbalanced or mixed
// quotes stay. The first matching section and the first matching key win, and lines before any
// section, comment lines and lines without '=' are never keys. Results are cut to bufferSize - 1,
// so "1234567890" read with 10 gives "123456789". A default loses its trailing blanks only, so "
// 10  " becomes " 10".
INSTANTIATE_TEST_SUITE_P(
    Table, IniReader,
    ::testing::Values(
        ReadCase{"Common", "Left     ", "10", 10, "33"},           // padded key finds the trimmed one
        ReadCase{"COMMON", "LEFT", "10", 10, "33"},                // any case
        ReadCase{"  common ", " left", "10", 10, "33"},            // blanks around the asked names
        ReadCase{"Common", "PlayDelay", "2000", 10, ""},           // empty value, not the default
        ReadCase{"Common", "Quoted", "", 10, "3000"},              // blanks and quotes stripped
        ReadCase{"Common", "Single", "", 10, "x y"},
        ReadCase{"Common", "Unbalanced", "", 10, "\"abc"},
        ReadCase{"Common", "Mixed", "", 10, "\"abc'"},
        ReadCase{"Common", "OnlyQuotes", "d", 10, ""},
        ReadCase{"Common", "Long", "", 10, "123456789"},           // cut to the buffer less one
        ReadCase{"Common", "Long", "", 100, "1234567890"},
        ReadCase{"Common", "Long", "", 1, ""},
        ReadCase{"Common", "Long", "", 0, ""},
        ReadCase{"Common", "Semi", "", 100, "5 ; not a comment"},  // ';' after a value is the value
        ReadCase{"Common", "Dup", "", 10, "first"},                // the first key wins
        ReadCase{"Common", "Commented", "d", 10, "d"},             // comment lines are no keys
        ReadCase{"Common", "Indented", "d", 10, "d"},
        ReadCase{"Common", ";Commented", "d", 10, "d"},
        ReadCase{"Common", "NoEquals", "d", 10, "d"},
        ReadCase{"Common", "Inner", "", 10, "a = b"},              // the first '=' splits
        ReadCase{"Common", "Tabs", "", 10, "t"},
        ReadCase{"Common", "Late", "d", 10, "d"},                  // the first section wins
        ReadCase{"Common", "Stray", "d", 10, "d"},
        ReadCase{"Other", "Left", "10", 10, "999"},
        ReadCase{"Missing", "Left", "10", 10, "10"},
        ReadCase{"Common", "Nope", " 10  ", 10, " 10"},            // default: trailing blanks go, leading stay
        ReadCase{"Common", "Nope", "abcdefghijkl", 10, "abcdefghi"},
        ReadCase{"Common", "Nope", "", 10, ""},
        ReadCase{"\xE0\xE1\xE2", "key", "", 10, "cyr"}));          // cp1251 letters compare by case too

// CR LF endings are stripped from values, and a last line with no line break is still read: Top
// gives "7".
TEST(IniReaderFile, CrLfLinesAndAMissingLastLineBreak) {
    const IniFile ini = FromText("[Common]\r\nLeft = 5 \r\nTop=7");
    EXPECT_EQ(ini.GetString("Common", "Left", ""), "5");
    EXPECT_EQ(ini.GetString("Common", "Top", ""), "7");
}

// A lone CR ends a line just as CR LF does, including a CR at the very end of the text.
TEST(IniReaderFile, ALoneCrEndsALine) {
    const IniFile ini = FromText("[Common]\rLeft=5\rTop=7\r\nPlayDelay=9\r");
    EXPECT_EQ(ini.GetString("Common", "Left", ""), "5");
    EXPECT_EQ(ini.GetString("Common", "Top", ""), "7");
    EXPECT_EQ(ini.GetString("Common", "PlayDelay", ""), "9");
}

// The byte order mark is skipped when the first line is read, and it is kept in Text(). The new
// key goes after Left=5. In keyFirst, the key that stands before any section is left alone, and
// the new section is appended after it.
TEST(IniReaderFile, AByteOrderMarkIsNotPartOfTheFirstLine) {
    IniFile ini = FromText("\xEF\xBB\xBF[Common]\nLeft=5\n");
    EXPECT_EQ(ini.GetString("Common", "Left", ""), "5");
    ini.SetString("Common", "Top", "6");
    EXPECT_EQ(ini.Text(), "\xEF\xBB\xBF[Common]\nLeft=5\nTop=6\n");
    IniFile keyFirst = FromText("\xEF\xBB\xBFk=1\n");
    keyFirst.SetString("A", "k", "2");
    EXPECT_EQ(keyFirst.Text(), "\xEF\xBB\xBFk=1\n[A]\nk=2\n");
}

// A missing file loads as empty text. Every lookup then returns its default, and the leading blank
// of " 10" is kept.
TEST(IniReaderFile, MissingFileIsEmpty) {
    test::TempDir dir;
    IniFile ini(dir.File("none.ini"));
    EXPECT_TRUE(ini.Load());
    EXPECT_EQ(ini.Text(), "");
    EXPECT_EQ(ini.GetString("Common", "RcdLeft  ", " 10"), " 10");
    EXPECT_EQ(ini.GetString("Common", "PlayDelay", "2000"), "2000");
}

// A folder at the path cannot be read as a file, so Load returns false and the text stays empty.
TEST(IniReaderFile, UnreadableFileIsAnError) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("folder.ini"));
    IniFile ini(dir.File("folder.ini"));
    EXPECT_FALSE(ini.Load());
    EXPECT_EQ(ini.Text(), "");
}

// One writer case. name becomes the test's name, before is the starting text, section, key and
// value go to SetString, and after is the whole expected Text().
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};
// Failure messages show the case's name only.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IniWriter : public ::testing::TestWithParam<WriteCase> {};

// Works only in memory: SetString followed by Text(), with no Save.
TEST_P(IniWriter, ChangesOnlyTheKeyLine) {
    IniFile ini = FromText(GetParam().before);
    ini.SetString(GetParam().section, GetParam().key, GetParam().value);
    EXPECT_EQ(ini.Text(), GetParam().after);
}

// The rows pin down these rules. The first matching key in the first matching section is rewritten
// as the trimmed name, '=' and the value, and the line keeps its own ending. A new key goes after
// the section's last non-blank line, comments included. A missing section is appended at the end.
// New lines use the file's ending, LF or CR LF. After a lone CR they use CR LF. A file without a
// final line break still gets none after an appended key. CR and LF inside a value become blanks,
// so "x\r\ny" is written as "x  y".
INSTANTIATE_TEST_SUITE_P(
    Table, IniWriter,
    ::testing::Values(
        WriteCase{"NewFile", "", "Common", "Left     ", "10", "[Common]\nLeft=10\n"},
        WriteCase{"ReplaceInPlaceKeepsCrLf",
                  "; notes\r\n[Other]\r\nLeft=999\r\n\r\n[common]\r\n  left = 33 \r\nX=1\r\n", "Common", "Left     ",
                  "50", "; notes\r\n[Other]\r\nLeft=999\r\n\r\n[common]\r\nLeft=50\r\nX=1\r\n"},
        WriteCase{"OnlyTheFirstDuplicate", "[A]\nk=1\nK=2\n", "a", "k", "9", "[A]\nk=9\nK=2\n"},
        WriteCase{"FirstSectionOnly", "[A]\nx=1\n[B]\n[a]\nk=2\n", "A", "k", "3", "[A]\nx=1\nk=3\n[B]\n[a]\nk=2\n"},
        WriteCase{"AppendBeforeBlankLinesAndNextSection", "[A]\na=1\n\n[B]\nb=2\n", "A", "c", "3",
                  "[A]\na=1\nc=3\n\n[B]\nb=2\n"},
        WriteCase{"AppendAfterACommentInTheSection", "[A]\na=1\n; end of A\n\n[B]\n", "A", "c", "3",
                  "[A]\na=1\n; end of A\nc=3\n\n[B]\n"},
        WriteCase{"AppendToAnEmptySection", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
        WriteCase{"AppendWithoutFinalLineBreak", "[A]\na=1", "A", "c", "3", "[A]\na=1\nc=3"},
        WriteCase{"HeaderWithoutFinalLineBreak", "[A]", "A", "k", "v", "[A]\nk=v"},
        WriteCase{"AppendCrLf", "[A]\r\na=1\r\n", "A", "c", "3", "[A]\r\na=1\r\nc=3\r\n"},
        WriteCase{"NewSectionAtTheEnd", "[A]\na=1\n", "B", "k", "v", "[A]\na=1\n[B]\nk=v\n"},
        WriteCase{"NewSectionAfterAnUnfinishedLine", "[A]\na=1", "B", "k", "v", "[A]\na=1\n[B]\nk=v\n"},
        WriteCase{"NewSectionCrLf", "[A]\r\na=1\r\n", "B", "k", "v", "[A]\r\na=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{"KeyNameWrittenTrimmed", "[A]\n", " A ", "  Left     ", "1", "[A]\nLeft=1\n"},
        WriteCase{"CommentedKeyIsNotReplaced", "[A]\n;k=1\n", "A", "k", "2", "[A]\n;k=1\nk=2\n"},
        WriteCase{"EmptyValue", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        WriteCase{"LineBreaksInAValueCannotMakeLines", "", "A", "k", "x\r\ny", "[A]\nk=x  y\n"},
        WriteCase{"KeysBeforeAnySectionAreLeftAlone", "k=1\n", "A", "k", "2", "k=1\n[A]\nk=2\n"},
        // A stray CR is a line end of its own: never doubled, never part of a value.
        WriteCase{"ReplaceALineEndingInALoneCr", "[A]\r\nLeft=10\rTop=20\r\n", "A", "Left", "1000",
                  "[A]\r\nLeft=1000\r\nTop=20\r\n"},
        WriteCase{"ReplaceTheLastLineEndingInALoneCr", "[A]\r\nLeft=10\r", "A", "Left", "1000",
                  "[A]\r\nLeft=1000\r\n"},
        WriteCase{"AppendAfterALastLoneCr", "[A]\r\nLeft=10\r", "A", "Top", "5", "[A]\r\nLeft=10\rTop=5\r\n"},
        WriteCase{"NewSectionAfterALastLoneCr", "[A]\r\nLeft=10\r", "B", "k", "v",
                  "[A]\r\nLeft=10\r[B]\r\nk=v\r\n"},
        WriteCase{"ReplaceBeforeAStrayCr", "[A]\r\nLeft=10\r\r\nX=1\r\n", "A", "Left", "1000",
                  "[A]\r\nLeft=1000\r\n\r\nX=1\r\n"},
        WriteCase{"LoneCrFileWritesCrLf", "[A]\ra=1\r", "A", "a", "2", "[A]\ra=2\r\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(IniWriterFile, WrittenValuesReadBack) {
    IniFile ini = FromText("; keep\n[Common]\nX=1\n");
    // The values cover a sign, a decimal point, an inner blank, ';', an empty value and '='
    // characters. Each must read back unchanged.
    const char* values[] = {"0", "-2147483648", "3.0", "a b", "x;y", "", "=="};
    int n = 0;
    // Keys Key0 to Key6 are new, so each one is appended to Common in order.
    for (const char* v : values) ini.SetString("Common", "Key" + std::to_string(n++), v);
    n = 0;
    // A buffer of 100 is large enough that no value gets cut. The "d" default must never appear,
    // and that includes the empty value.
    for (const char* v : values) EXPECT_EQ(ini.GetString("Common", "Key" + std::to_string(n++), "d", 100), v);
    EXPECT_EQ(ini.GetString("Common", "X", ""), "1");
    // rfind with position 0 is a prefix test. The comment, the header and X=1 come first, and Key0
    // directly follows them.
    EXPECT_EQ(ini.Text().rfind("; keep\n[Common]\nX=1\nKey0=0\n", 0), 0u);
}

// Each test gets its own temporary folder, dir_. File permissions and the number of entries in it
// are checked after saves.
class IniSave : public ::testing::Test {
protected:
    // Returns the permission bits, including setuid, setgid and sticky (07777), or -1 when stat
    // fails.
    static int FileMode(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
    // Counts the direct entries in the test folder. The tests expect 1, the ini file alone, so any
    // temporary file left behind fails them.
    size_t EntriesInFolder() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
            (void)e;
            ++n;
        }
        return n;
    }
    test::TempDir dir_;
};

// Load on a path whose folders don't exist succeeds. Save then makes both folder levels. Reading
// the file again with a second object checks the round trip.
TEST_F(IniSave, CreatesTheFileAndItsFolder) {
    IniFile ini(dir_.File("sub/folder/Tessarin.ini"));
    ASSERT_TRUE(ini.Load());
    ini.SetString("Common", "Left     ", "10");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(test::TempDir::Read(ini.Path()), "[Common]\nLeft=10\n");
    IniFile again(ini.Path());
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetString("Common", "Left", ""), "10");
}

// The byte order mark, the CR LF endings, the blank line, the foreign section and the "odd line"
// are all kept byte for byte. The 0640 mode the test set must survive the save.
TEST_F(IniSave, KeepsEveryForeignByteAndThePermissions) {
    const std::string before = "\xEF\xBB\xBF; from elsewhere\r\n[Other]\r\nA = 1\r\n\r\n[Common]\r\nLeft=1\r\n  odd line\r\n";
    const std::string path = dir_.Write("Tessarin.ini", before);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    IniFile ini(path);
    ASSERT_TRUE(ini.Load());
    ini.SetString("Common", "Left     ", "2");
    ini.SetString("Common", "Top      ", "3");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(test::TempDir::Read(path),
              "\xEF\xBB\xBF; from elsewhere\r\n[Other]\r\nA = 1\r\n\r\n[Common]\r\nLeft=2\r\n  odd line\r\nTop=3\r\n");
    EXPECT_EQ(FileMode(path), 0640);
    EXPECT_EQ(EntriesInFolder(), 1u) << "no temporary file left behind";
}

// Saving through the link must write the target's content and leave link.ini a symbolic link, not
// replace it with a regular file.
TEST_F(IniSave, ThroughASymbolicLinkTheLinkStays) {
    const std::string real = dir_.Write("real.ini", "[A]\nk=1\n");
    const std::string link = dir_.File("link.ini");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    IniFile ini(link);
    ASSERT_TRUE(ini.Load());
    ini.SetString("A", "k", "2");
    ASSERT_TRUE(ini.Save());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::TempDir::Read(real), "[A]\nk=2\n");
}

// The file-size limit makes writing the new file fail half-way, as a full disk would.
TEST_F(IniSave, AFailedWriteLeavesTheOldFile) {
    const std::string before = "[Common]\nLeft=1\n";
    const std::string path = dir_.Write("Tessarin.ini", before);
    IniFile ini(path);
    ASSERT_TRUE(ini.Load());
    // 4000 bytes is far over the 100-byte limit set below, so writing the new file cannot finish.
    ini.SetString("Common", "Comment", std::string(4000, 'x'));

    // The old limits are kept so they can be restored right after Save, before any expectation
    // runs.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it
    // makes the write fail with an error that Save can see instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ini.Save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(test::TempDir::Read(path), before);
    EXPECT_EQ(EntriesInFolder(), 1u) << "the half-written file is removed";
    // A failed save keeps the edited text in memory, so the same Save succeeds once the limit is
    // back.
    ASSERT_TRUE(ini.Save()) << "the text is still there for a later try";
    EXPECT_NE(test::TempDir::Read(path).find(std::string(4000, 'x')), std::string::npos);
}

// A non-empty folder stands at the file's path, so moving a new file into place cannot succeed.
// The folder and its content must be untouched, and no temporary file may remain.
TEST_F(IniSave, AFailedRenameLeavesWhatWasThere) {
    const std::string path = dir_.File("Tessarin.ini");
    std::filesystem::create_directories(path + "/inside");  // a folder in the way
    IniFile ini(path);
    ini.SetString("Common", "Left", "1");
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    EXPECT_EQ(EntriesInFolder(), 1u);
}

// After a failed Load, Save refuses even once the obstacle is gone, and it creates nothing. A
// later Load of the now missing path succeeds and makes saving possible again.
TEST_F(IniSave, AFileThatCouldNotBeReadIsNeverReplaced) {
    const std::string path = dir_.File("Tessarin.ini");
    std::filesystem::create_directory(path);
    IniFile ini(path);
    ASSERT_FALSE(ini.Load());
    std::filesystem::remove(path);  // whatever was there, its content is unknown to us
    ini.SetString("Common", "Left", "1");
    EXPECT_FALSE(ini.Save());
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(ini.Load()) << "now missing: an empty file";
    ini.SetString("Common", "Left", "1");
    EXPECT_TRUE(ini.Save());
}

// A crash between writing the temporary file and its rename leaves "Tessarin.ini.tmp" behind:
// the next save takes its place, whatever it is, and leaves nothing else behind.
TEST_F(IniSave, ATemporaryFileACrashLeftIsTakenOver) {
    // A separate folder holds the file the symbolic-link case points to. Its content is checked
    // unchanged after every case.
    test::TempDir outside;
    const std::string elsewhere = outside.Write("elsewhere", "not ours\n");
    const std::string temp = dir_.File("Tessarin.ini.tmp");
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    // Each lambda leaves a different kind of Tessarin.ini.tmp and returns whether making it
    // succeeded: a partial file, a read-only (0444) file, a link to a file outside, and a named
    // pipe.
    const std::vector<Case> cases = {
        {"a half-written file", [&] { return !dir_.Write("Tessarin.ini.tmp", "[Common]\nLe").empty(); }},
        {"a read-only file",
         [&] { return !dir_.Write("Tessarin.ini.tmp", "[Old]\n").empty() && chmod(temp.c_str(), 0444) == 0; }},
        {"a link to a file elsewhere", [&] { return symlink(elsewhere.c_str(), temp.c_str()) == 0; }},
        {"a named pipe", [&] { return mkfifo(temp.c_str(), 0600) == 0; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied and made again, so each case starts with only the ini file and its
        // own leftover.
        std::filesystem::remove_all(dir_.Path());
        std::filesystem::create_directories(dir_.Path());
        const std::string path = dir_.Write("Tessarin.ini", "[Common]\nLeft=1\n");
        ASSERT_TRUE(c.make());
        IniFile ini(path);
        ASSERT_TRUE(ini.Load());
        // ++n gives each case its own value, so text left over from an earlier case cannot pass.
        ini.SetString("Common", "Left", std::to_string(++n));
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(test::TempDir::Read(path), "[Common]\nLeft=" + std::to_string(n) + "\n");
        EXPECT_EQ(EntriesInFolder(), 1u) << "the left-over file is gone";
        EXPECT_EQ(test::TempDir::Read(elsewhere), "not ours\n");
    }
}

// Another save under way (its temporary file locked) is waited for, and its file is never
// written into: it is renamed into place whole, and this save's text follows it.
TEST_F(IniSave, ASaveUnderWayIsWaitedForAndNotWrittenInto) {
    // Plays a second saver. It creates the temporary file, writes its own text, and holds an
    // exclusive flock on it. After 200 ms a thread renames the file over the ini and closes the
    // descriptor, which drops the lock.
    const std::string path = dir_.Write("Tessarin.ini", "[Common]\nLeft=1\n");
    const std::string temp = dir_.File("Tessarin.ini.tmp");
    const int other = open(temp.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(write(other, "[Common]\nLeft=2\n", 16), 16);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    std::string seenAtRename;
    std::thread otherSave([&] {
        // 200 ms of holding. The check below asks for at least 150 ms, which leaves slack for
        // timer and thread start-up.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Read just before the rename. If this Save had written into the locked file, its text
        // would show here.
        seenAtRename = test::TempDir::Read(temp);
        rename(temp.c_str(), path.c_str());
        close(other);
    });
    IniFile ini(path);
    ASSERT_TRUE(ini.Load());
    ini.SetString("Common", "Left", "3");
    const auto t0 = std::chrono::steady_clock::now();
    const bool saved = ini.Save();
    const auto waited = std::chrono::steady_clock::now() - t0;
    otherSave.join();
    EXPECT_TRUE(saved);
    // A save that didn't wait would return well before the other thread's rename.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_EQ(seenAtRename, "[Common]\nLeft=2\n") << "the other save's file was written into";
    // This save follows the other one, so its "Left=3" replaces the "Left=2" that was renamed in
    // first.
    EXPECT_EQ(test::TempDir::Read(path), "[Common]\nLeft=3\n");
    EXPECT_EQ(EntriesInFolder(), 1u);
}

// SetUp records and unsets the three variables, so each test starts with none set. TearDown puts
// back the values, or the absence, that were there before.
class DefaultIniPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : kNames) {
            const char* v = std::getenv(n);
            // nullopt marks a variable that was unset, which is not the same as one set to an
            // empty string.
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(n);
        }
    }
    void TearDown() override {
        for (const auto& [n, v] : saved_) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
    }
    static constexpr const char* kNames[] = {"LINDQUEST_INI_DIR", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The order is: the override folder if it is set and non-empty, then XDG_CONFIG_HOME if it is
// absolute, then HOME plus "/.config". The trailing slash of "/xdg/conf/" is not doubled in the
// result.
TEST_F(DefaultIniPathTest, OverrideThenXdgThenHome) {
    setenv("HOME", "/home/learner", 1);
    EXPECT_EQ(DefaultIniPath(), "/home/learner/.config/Tessarin.ini");
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
    EXPECT_EQ(DefaultIniPath(), "/home/learner/.config/Tessarin.ini");
    setenv("XDG_CONFIG_HOME", "/xdg/conf/", 1);
    EXPECT_EQ(DefaultIniPath(), "/xdg/conf/Tessarin.ini");
    setenv("LINDQUEST_INI_DIR", "/tmp/lq-ini", 1);
    EXPECT_EQ(DefaultIniPath(), "/tmp/lq-ini/Tessarin.ini");
    setenv("LINDQUEST_INI_DIR", "", 1);  // empty: as if not set
    EXPECT_EQ(DefaultIniPath(), "/xdg/conf/Tessarin.ini");
}

}  // namespace
}  // namespace lq
