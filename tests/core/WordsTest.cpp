/*
 * Tests the word normaliser, the word counter, the stop words and the rebuild of the wrdstt
 * statistics table. NormalizeWord is checked against a table, against random words, and against
 * NormalizeByTheSteps, a plain reference of its steps that the WordCounter test also uses to
 * recount sentences and compare. The rebuild tests load a CoreTestDb through
 * WordStatsTest::Fixture and check the counts, the kept answers and marks, the indexes and the
 * progress calls. They also check that a rebuild that throws, kills the process or fails at one of
 * its writes leaves the old rows and indexes as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Progress.h"
#include "core/SqlText.h"
#include "core/Words.h"
#include "platform/Cp1251.h"
#include "tests/core/CoreTestDb.h"
#include "tests/support/RawConnection.h"
#include "tests/support/SqlValues.h"

namespace lq {
namespace {

using test::CoreTestDb;
using test::ItemSpec;

// ---- NormalizeWord ------------------------------------------------------------------------

TEST(NormalizeWord, Table) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\x93Hello,\x94", "Hello"},          // curly double quotes
        {"(see)", "see"},
        {"!Hey", "!Hey"},                     // '!' only ends a word
        {"3rd", "rd"},
        {"1990s", "s"},
        {"don't", "don*t"},
        {"don\x92t", "don*t"},
        {"well-known", "well*known"},
        {"dogs'", "dogs"},
        {"dogs\x92", "dogs*"},                // the right single quote is in neither end set
        {"--", ""},
        {"123", ""},
        {"\xABHi\xBB", "Hi"},                 // guillemets
        {")a", ")a"},
        {"a)", "a"},
        {"'tis", "tis"},
        {"rock'n'roll", "rock*n*roll"},
        {"-well-", "well"},
        {"\x96x\x96", "x"},                   // en dashes
        {"a.b", "a.b"},
        {"  a; ", "a;"},                      // the blank stops the trailing pass
        {"\x94x", "\x94x"},
        {"[x]", "x"},
        {"`x`", "x"},
        {"", ""},
        {"\xC4\xE0!", "\xC4\xE0"},            // Cyrillic letters stay
    };
    // Streaming the input names the failing case, since several expected forms are empty.
    for (const Case& c : cases) EXPECT_EQ(NormalizeWord(c.in), c.out) << c.in;
}

TEST(NormalizeWord, LongWordsAreNormalisedWhole) {
    // The '(' and ')' are stripped at the ends and the inner apostrophe becomes '*', giving 300
    // 'a's then "*s": no length limit cuts the word.
    const std::string word = "(" + std::string(300, 'a') + "'s)";
    EXPECT_EQ(NormalizeWord(word), std::string(300, 'a') + "*s");
}

TEST(NormalizeWord, LowerCasingCommutesAndNoApostropheSurvives) {
    // A fixed seed makes each run see the same 20000 words, so a failure can be replayed from the
    // streamed input.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 12);
    // Bias towards the bytes that matter.
    const std::string interesting = "'\x92-\x93\x94\x96\xAB\xBB.,!?()[]`\"#$&:; 0123456789AZaz\xC0\xDF\xE0\xFF\xA8\xB8";
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int n = length(gen);
        for (int k = 0; k < n; ++k)
            s.push_back(gen() % 2 ? interesting[gen() % interesting.size()] : static_cast<char>(byte(gen)));
        // Lowercasing must commute with normalising, and no apostrophe, right single quote or
        // hyphen may be left, whether at an end or inside.
        const std::string a = Cp1251Lower(NormalizeWord(s));
        ASSERT_EQ(a, NormalizeWord(Cp1251Lower(s))) << s;
        ASSERT_EQ(a.find('\''), std::string::npos) << s;
        ASSERT_EQ(a.find('\x92'), std::string::npos) << s;
        ASSERT_EQ(a.find('-'), std::string::npos) << s;
    }
}

// The normaliser's steps as they read: blank the leading marks, blank the trailing marks, turn
// the inner marks, trim blanks and control characters.
std::string NormalizeByTheSteps(std::string w) {
    // The trailing set also holds '!', ')', ';' and ']', which the leading set lacks: "!Hey" keeps
    // its '!' while "a)" loses its ')'.
    const std::string leading = "\"#$&'(,-.0123456789:?[`\x93\x96\xAB";
    const std::string trailing = "!\"#$&'(),-.0123456789:;?[]`\x93\x94\x96\xAB\xBB";
    // The pass stops at the first byte outside the set, so marks after a letter stay for the inner
    // step.
    for (size_t i = 0; i < w.size() && leading.find(w[i]) != std::string::npos; ++i) w[i] = ' ';
    // The blank is in neither set, so a trailing blank ends this pass at once and leaves the marks
    // before it.
    for (size_t i = w.size(); i > 0 && trailing.find(w[i - 1]) != std::string::npos; --i) w[i - 1] = ' ';
    // Inner marks are turned only after both end passes, so "dogs'" loses its apostrophe as a
    // trailing mark instead of ending in '*'.
    for (char& c : w)
        if (c == '\'' || c == '\x92' || c == '-') c = '*';
    while (!w.empty() && static_cast<unsigned char>(w.front()) <= 0x20) w.erase(w.begin());
    while (!w.empty() && static_cast<unsigned char>(w.back()) <= 0x20) w.pop_back();
    return w;
}

// Random words and sentences biased towards the bytes that matter.
class RandomText {
public:
    std::string Word() {
        std::string s;
        const int n = length_(gen_);
        for (int k = 0; k < n; ++k)
            s.push_back(gen_() % 2 ? kInteresting[gen_() % (sizeof kInteresting - 1)] : static_cast<char>(byte_(gen_)));
        return s;
    }
    // Words and stop words between single and double blanks, apostrophes stored as "#*#".
    std::string StoredSentence() {
        // Stop words in stored form with mixed case or a leading digit, so they only match after
        // unescaping, normalising and lowercasing; "4th" becomes "th".
        static const char* const stop[] = {"The", "I#*#m", "AT", "\xC0nd", "4th", "couldn#*#t"};
        std::string s;
        // From 0 to 7 words, so empty sentences are generated too.
        const int words = static_cast<int>(gen_() % 8);
        for (int w = 0; w < words; ++w) {
            // A double blank leaves an empty piece, which the counter must skip like any form
            // shorter than 2 bytes.
            if (w) s += gen_() % 5 ? " " : "  ";
            // Three words in four are random and escaped, one in four is a stop word.
            s += gen_() % 4 ? EscapeApostrophes(Word()) : stop[gen_() % 6];
        }
        return s;
    }

private:
    static constexpr char kInteresting[] =
        "'\x92-\x93\x94\x96\xAB\xBB.,!?()[]`\"#$&:;\t\x01 0123456789AZaz\xC0\xDF\xE0\xFF\xA8\xB8";
    // A different seed from the table test gives other words.
    std::mt19937 gen_{11};
    std::uniform_int_distribution<int> byte_{1, 255};
    std::uniform_int_distribution<int> length_{0, 12};
};

TEST(NormalizeWord, FollowsItsStepsOnRandomWords) {
    RandomText random;
    for (int i = 0; i < 50000; ++i) {
        const std::string w = random.Word();
        ASSERT_EQ(NormalizeWord(w), NormalizeByTheSteps(w)) << w;
    }
}

// The counter gives each word and count that its definition gives (each blank-separated piece
// from the right in its stored form, the short ones and the stop words left out), in the order
// of first meeting.
TEST(WordCounter, CountsAsTheWordsAreDefined) {
    RandomText random;
    WordCounter counter;
    std::vector<std::pair<std::string, int>> expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string stored = random.StoredSentence();
        counter.CountSentence(stored);
        std::string text = UnescapeApostrophes(stored);
        // Pieces are taken from the right, after the last blank, so the expected order matches the
        // counter's order of meeting.
        while (!text.empty()) {
            const size_t blank = text.rfind(' ');
            const std::string word = blank == std::string::npos ? text : text.substr(blank + 1);
            text = blank == std::string::npos ? std::string() : text.substr(0, blank);
            const std::string form = Cp1251Lower(NormalizeByTheSteps(word));
            // Forms under 2 bytes, empty ones included, and stop words are left out before
            // counting.
            if (form.size() < 2 || IsStopWord(form)) continue;
            // A linear search keeps the order of first meeting, which Counts must match exactly.
            auto it = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == form; });
            if (it == expected.end())
                expected.emplace_back(form, 1);
            else
                ++it->second;
        }
    }
    EXPECT_EQ(counter.Counts(), expected);
    // Guards against a generator that yields too few distinct words to make the comparison mean
    // anything.
    EXPECT_GT(expected.size(), 1000u);
}

TEST(StopWords, ComparedInStoredForm) {
    for (const char* w : {"am", "an", "and", "\xE0nd", "at", "ain*t", "aren*t", "couldn*t", "d*you", "didn*t", "i*m",
                          "i*ll", "i*d", "i*ve", "rd", "th", "the", "to", "wasn*t", "y*see"})
        EXPECT_TRUE(IsStopWord(w)) << w;
    // StoredWordForm turns raw text into the lowercase, '*'-marked form that IsStopWord compares
    // against.
    EXPECT_TRUE(IsStopWord(StoredWordForm("I'm")));
    EXPECT_TRUE(IsStopWord(StoredWordForm("\xC0nd")));  // Cyrillic capital A
    EXPECT_TRUE(IsStopWord(StoredWordForm("4th")));
    // IsStopWord takes the stored form as given: "The" is not lowercased for it, and "the*"
    // differs from "the".
    for (const char* w : {"a", "i", "the*", "The", "dogs", ""}) EXPECT_FALSE(IsStopWord(w)) << w;
}

// ---- Lookup and rebuild ------------------------------------------------------------------------

class WordStatsTest : public ::testing::Test {
protected:
    void AddWord(const char* word, int icount, int ianswr, int istate) {
        // '%q' doubles quotes in the word, so words holding an apostrophe insert without an SQL
        // error.
        t.Exec(Sql("INSERT INTO wrdstt (icount, ianswr, istate, twordd) values(%i, %i, %i, '%q');", icount, ianswr,
                   istate, word));
    }
    void AddSentence(const std::string& text) {
        ItemSpec s;
        s.stract = text;
        t.AddItem(s);
    }
    // icount of `word`, or -1 when it is not there.
    int CountOf(const char* word) {
        int istate = 0, icount = -1;
        // On a miss LookupWordStat leaves icount alone, so the -1 it started with is returned.
        return LookupWordStat(t.db, t.row, word, istate, icount) ? icount : -1;
    }
    bool HasIndex(const char* name) {
        return t.Count(Sql("SELECT count(*) FROM sqlite_master WHERE type='index' AND name='%q';", name)) == 1;
    }
    void Fixture() {
        // Four sentences, one of them empty, against two old rows: "station" appears again in a
        // sentence, "gone" in none.
        AddSentence("I'm at the  station.");  // stored with "#*#"
        AddSentence("Dogs dogs");
        AddSentence("\xE0nd Foo");
        AddSentence("");
        AddWord("station", 99, 7, 1);
        AddWord("gone", 3, 2, 1);
    }

    CoreTestDb t;
};

TEST_F(WordStatsTest, LookupFindsOnlyTheExactWordAndLeavesTheOutputsOtherwise) {
    AddWord("station", 4, 7, 5);
    int istate = -1, icount = -1;
    EXPECT_TRUE(LookupWordStat(t.db, t.row, "station", istate, icount));
    EXPECT_EQ(istate, 5);
    EXPECT_EQ(icount, 4);
    istate = icount = -9;
    // The match is case-sensitive and exact.
    EXPECT_FALSE(LookupWordStat(t.db, t.row, "Station", istate, icount));
    // The apostrophe is quoted in the query, so the miss is a plain false and no error.
    EXPECT_FALSE(LookupWordStat(t.db, t.row, "o'brien", istate, icount));  // quoted, no error
    EXPECT_EQ(istate, -9);
    EXPECT_EQ(icount, -9);
    EXPECT_EQ(CountWordStats(t.db, t.row), 1);
}

TEST_F(WordStatsTest, RebuildCountsEveryWordOnceItIsNormalised) {
    Fixture();
    // Sentence one gives only "station", since "i*m", "at" and "the" are stop words; sentence two
    // gives "dogs" twice; sentence three gives "foo", since "\xE0nd" is a stop word; the empty one
    // gives nothing. That makes 3 distinct words.
    EXPECT_EQ(test::ValueOrNothing(RebuildWordStatistics(t.db, 4)), std::optional<int>(3));
    EXPECT_EQ(CountOf("station"), 1);
    EXPECT_EQ(CountOf("dogs"), 2);
    EXPECT_EQ(CountOf("foo"), 1);
    for (const char* stop : {"i*m", "at", "the", "\xE0nd", ""}) EXPECT_EQ(CountOf(stop), -1) << stop;
    EXPECT_EQ(CountOf("gone"), -1);  // no sentence holds it any more
    // A surviving word keeps its answers and its mark; new words start at 0.
    EXPECT_EQ(t.Count("SELECT count(*) FROM wrdstt WHERE twordd='station' AND ianswr=7 AND istate=1;"), 1);
    EXPECT_EQ(t.Count("SELECT count(*) FROM wrdstt WHERE twordd='dogs' AND ianswr=0 AND istate=0;"), 1);
    // The rebuild leaves the indexes in place afterwards.
    EXPECT_TRUE(HasIndex("icount"));
    EXPECT_TRUE(HasIndex("ianswr"));
    EXPECT_TRUE(HasIndex("twordd"));
}

TEST_F(WordStatsTest, RebuildWithoutSentencesEmptiesTheTable) {
    AddWord("station", 99, 7, 1);
    // With no sentences, the old row is removed and the result is 0.
    EXPECT_EQ(test::ValueOrNothing(RebuildWordStatistics(t.db, 0)), std::optional<int>(0));
    EXPECT_EQ(CountWordStats(t.db, t.row), 0);
}

TEST_F(WordStatsTest, RebuildWorksWhenTheIndexesAreMissing) {
    Fixture();
    // Dropping an index first shows the rebuild creates it again, instead of expecting it to
    // exist.
    t.Exec("DROP INDEX icount;");
    EXPECT_EQ(test::ValueOrNothing(RebuildWordStatistics(t.db, 4)), std::optional<int>(3));
    EXPECT_TRUE(HasIndex("icount"));
}

class CountingProgress : public Progress {
public:
    void ShowProgress(const std::string& text, int position, int maximum) override {
        caption = text;
        last = position;
        max = maximum;
        ++shown;
        // throwAt lets a test stop the rebuild by an exception from inside a progress call.
        if (throwAt >= 0 && position == throwAt) throw std::runtime_error("stop");
    }
    void HideProgress() override { ++hidden; }
    std::string caption;
    int last = -1, max = -1, shown = 0, hidden = 0, throwAt = -1;
};

TEST_F(WordStatsTest, RebuildReportsProgressPerSentence) {
    Fixture();
    CountingProgress p;
    RebuildWordStatistics(t.db, 4, p);
    EXPECT_EQ(p.caption, "Words statistic");
    // One call per sentence; the last one reports 3 of a maximum of 4, and the bar is hidden once.
    EXPECT_EQ(p.shown, 4);
    EXPECT_EQ(p.last, 3);
    EXPECT_EQ(p.max, 4);
    EXPECT_EQ(p.hidden, 1);
}

TEST_F(WordStatsTest, AnInterruptedRebuildLeavesTheOldStatistics) {
    Fixture();
    CountingProgress p;
    p.throwAt = 2;
    EXPECT_THROW(RebuildWordStatistics(t.db, 4, p), std::runtime_error);
    // The bar is still hidden when the exception escapes.
    EXPECT_EQ(p.hidden, 1);
    // The old counts of 99 and 3 stand, and "dogs", counted before the throw, never reached the
    // table.
    EXPECT_EQ(CountOf("station"), 99);
    EXPECT_EQ(CountOf("gone"), 3);
    EXPECT_EQ(CountOf("dogs"), -1);
    EXPECT_TRUE(HasIndex("icount"));
    EXPECT_TRUE(HasIndex("ianswr"));
    EXPECT_EQ(test::ValueOrNothing(RebuildWordStatistics(t.db, 4)), std::optional<int>(3));  // the connection is usable again
}

// The process dies in the middle of the recount: after reopening the file the old counts are there.
class DieAt : public Progress {
public:
    void ShowProgress(const std::string&, int position, int) override {
        // std::_Exit skips destructors and exit handlers, so no code of the program can roll back;
        // only what the database file itself keeps decides what is there after reopening.
        if (position == 2) std::_Exit(3);
    }
    void HideProgress() override {}
};

TEST_F(WordStatsTest, AKilledRebuildLeavesTheOldStatistics) {
    // The threadsafe style runs the death test in a freshly started process of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fixture();
    const std::string path = t.db.Path();
    // Closing lets the child open the file on its own connection, and the parent reopens it
    // afterwards.
    t.db.Close();
    // Exit code 3 proves the rebuild reached sentence 2. Code 1 means the file would not open;
    // code 0 means the rebuild ran to the end without being stopped.
    EXPECT_EXIT(
        {
            Database db;
            if (!db.Open(path).ok()) std::_Exit(1);
            DieAt die;
            RebuildWordStatistics(db, 4, die);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "");
    ASSERT_TRUE(t.db.Open(path).ok());
    EXPECT_EQ(CountOf("station"), 99);
    EXPECT_EQ(CountOf("gone"), 3);
    EXPECT_TRUE(HasIndex("icount"));
    EXPECT_TRUE(HasIndex("ianswr"));
}

// ---- A rebuild that fails at one of its writes ---------------------------------------------

struct RebuildFailure {
    const char* name;
    const char* setup;    // on the connection before the rebuild
    int otherThreadAt;    // sentence at which another thread's statement ends the transaction
    const char* message;  // part of the failure handed to the caller
};

void PrintTo(const RebuildFailure& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the parameters, so each failure point starts from the same rows.
class RebuildFailing : public WordStatsTest, public ::testing::WithParamInterface<RebuildFailure> {};

class CallbackProgress : public Progress {
public:
    void ShowProgress(const std::string&, int position, int) override {
        // at stays -1 unless a case sets it, so by default call never runs.
        if (position == at && call) call();
    }
    void HideProgress() override {}
    int at = -1;
    std::function<void()> call;
};

TEST_P(RebuildFailing, KeepsTheOldStatisticsWhole) {
    const RebuildFailure& c = GetParam();
    Fixture();
    // The sound thread's word count, failing so that the engine rolls back the open transaction.
    t.Exec("CREATE TRIGGER lose BEFORE UPDATE OF ianswr ON wrdstt BEGIN SELECT RAISE(ROLLBACK, 'count lost'); END;");
    if (c.setup[0]) t.Exec(c.setup);
    std::vector<std::string> before;
    // Every column of every row, NULLs spelled out and ordered by ididnt, so any change to the old
    // statistics shows.
    auto rows = [&] {
        std::vector<std::string> out;
        t.db.Query("SELECT * FROM wrdstt ORDER BY ididnt;", [&](int n, char** v, char**) {
            std::string line;
            for (int i = 0; i < n; ++i) line += std::string(v[i] ? v[i] : "NULL") + "|";
            out.push_back(line);
        });
        return out;
    };
    before = rows();
    CallbackProgress progress;
    progress.at = c.otherThreadAt;
    progress.call = [&] {
        // join makes the other thread's statement, and the rollback it causes, finish before the
        // progress call returns to the rebuild.
        std::thread other([&] { sqlite3_exec(lq::test::RawHandle(t.db), "UPDATE wrdstt SET ianswr=ianswr+1;", nullptr, nullptr, nullptr); });
        other.join();
    };
    // The failure comes back as a result, not an exception, so the caller can show the engine's
    // message.
    const SqlValue<int> rebuilt = RebuildWordStatistics(t.db, 4, progress);
    EXPECT_FALSE(rebuilt.ok());
    EXPECT_NE(rebuilt.error.message.find(c.message), std::string::npos) << rebuilt.error.message;
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(HasIndex("icount"));
    EXPECT_TRUE(HasIndex("ianswr"));
    // Autocommit 1 means the rebuild leaves no transaction open after the failure.
    EXPECT_EQ(sqlite3_get_autocommit(lq::test::RawHandle(t.db)), 1);
}

// Each trigger fails a different write of the rebuild: resetting counts, counting a known word,
// inserting a new word, and removing gone words. With max_page_count=1 the filler insert fails
// with an error containing "full"; -1 means no other thread steps in.
INSTANTIATE_TEST_SUITE_P(
    Points, RebuildFailing,
    ::testing::Values(
        RebuildFailure{"ResetRolledBack",
                       "CREATE TRIGGER t AFTER UPDATE OF icount ON wrdstt WHEN new.icount=0 AND old.icount!=0 BEGIN "
                       "SELECT RAISE(ROLLBACK, 'rolled back'); END;",
                       -1, "rolled back"},
        RebuildFailure{"CountOfAKnownWordRolledBack",
                       "CREATE TRIGGER t AFTER UPDATE OF icount ON wrdstt WHEN new.icount=1 BEGIN SELECT "
                       "RAISE(ROLLBACK, 'rolled back'); END;",
                       -1, "rolled back"},
        RebuildFailure{"NewWordRolledBack",
                       "CREATE TRIGGER t AFTER INSERT ON wrdstt WHEN new.twordd='foo' BEGIN SELECT RAISE(ROLLBACK, "
                       "'rolled back'); END;",
                       -1, "rolled back"},
        RebuildFailure{"NewWordsCannotGrow",
                       "CREATE TABLE filler (b); CREATE TRIGGER t AFTER INSERT ON wrdstt BEGIN INSERT INTO filler "
                       "VALUES (zeroblob(65536)); END; PRAGMA max_page_count=1;",
                       -1, "full"},
        RebuildFailure{"RemovalOfGoneWordsRolledBack",
                       "CREATE TRIGGER t AFTER DELETE ON wrdstt BEGIN SELECT RAISE(ROLLBACK, 'rolled back'); END;", -1,
                       "rolled back"},
        // The read of the sentences is under way: the engine ends it with the transaction.
        RebuildFailure{"EndedByAnotherThreadWhileCounting", "", 1, "ROLLBACK"}),
    [](const ::testing::TestParamInfo<RebuildFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lq
