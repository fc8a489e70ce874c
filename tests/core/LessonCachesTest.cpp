/*
 * Checks LessonCaches, per-connection copies of what items2 and answcn statements would return:
 * item totals (row count, per-igansw counts, irng_2 sum and count), a per-module due queue kept in
 * iplace then ididnt order, and the answcn score history by date. Each test writes through the
 * fixture's Database, and at times through a second connection, rollbacks, savepoints or a second
 * thread, then compares a cached answer with a fresh statement. A cache read that returns false
 * declines to answer, which the tests accept only when rows hold values the caches do not keep,
 * such as places that are not integers or dates that are not date texts. LessonCachesTestAccess
 * reaches the caches' private parts to break invariants, and StatementTrace counts whole-table
 * reads to see when the caches refill.
 */
#include "core/LessonCaches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/BusyWait.h"
#include "core/CacheSupport.h"
#include "core/CurrentRow.h"
#include "core/Database.h"
#include "core/Invariant.h"
#include "core/SqlText.h"
#include "platform/CNumbers.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempDir.h"

namespace lq {
namespace {

class LessonCachesTest : public ::testing::Test {
protected:
    // Each test gets its own database file in a temporary directory; EXPECT rather than ASSERT, so
    // a failed open is reported without leaving the constructor early.
    LessonCachesTest() { EXPECT_TRUE(db_.Open(dir_.File("QV_01.db")).ok()); }

    // Every row lands in module 1 at place 0 with one due date; an ASSERT failing here returns
    // only from this helper, so the calling test goes on.
    void Add(int igansw, int irng2) {
        ASSERT_TRUE(db_.Exec(Sql("INSERT INTO items2 (isound, igansw, irng_2, iplace, dtansn) values(1, %i, %i, 0, "
                                 "'2024-01-01 00:00:00');",
                                 igansw, irng2))
                        .ok());
    }

    // What the statements count now, as totals.
    ItemTotals Counted() {
        // Worked out straight from items2 with no cache involved: rows with a NULL igansw stay out
        // of the per-value counts, count(irng_2) counts only non-NULL values, and total() gives
        // 0.0 on an empty table, so std::stod always has a number to read.
        ItemTotals t;
        db_.Query("SELECT igansw, count(*) FROM items2 WHERE igansw IS NOT NULL GROUP BY igansw;",
                  [&t](int, char** v, char**) { t.gansw[std::stoll(v[0])] = std::stoll(v[1]); });
        db_.Query("SELECT count(*), count(irng_2), total(irng_2) FROM items2;", [&t](int, char** v, char**) {
            t.rows = std::stoll(v[0]);
            t.irng2Values = std::stoll(v[1]);
            t.irng2Sum = static_cast<long long>(std::stod(v[2]));
        });
        return t;
    }

    void ExpectCurrent(const char* where) {
        ItemTotals t;
        // The cache must answer here; a decline ends this helper with a failure before anything is
        // compared.
        ASSERT_TRUE(Caches().ReadTotals(t)) << where;
        const ItemTotals c = Counted();
        EXPECT_EQ(t.rows, c.rows) << where;
        EXPECT_EQ(t.gansw, c.gansw) << where;
        EXPECT_EQ(t.irng2Sum, c.irng2Sum) << where;
        EXPECT_EQ(t.irng2Values, c.irng2Values) << where;
    }

    LessonCaches& Caches() {
        // Of gives null, for instance after SetEnabled(false); a reference has no null to return,
        // so the process is aborted once the failure is recorded.
        LessonCaches* caches = LessonCaches::Of(db_);
        if (!caches) {
            ADD_FAILURE() << "no caches";
            std::abort();
        }
        return *caches;
    }

    test::TempDir dir_;
    Database db_;
};

// The cache tests below depend on row-by-row change reports; this checks that Database::RowHooks()
// reports them available in the linked SQLite.
TEST_F(LessonCachesTest, TheLibraryHasThePreUpdateHook) { EXPECT_TRUE(Database::RowHooks()); }

TEST_F(LessonCachesTest, FollowEveryKindOfWrite) {
    ExpectCurrent("empty");
    // Twenty rows with igansw 0 to 5 and irng_2 0 to 190, so each write below moves several counts
    // at once.
    for (int i = 0; i < 20; ++i) Add(i % 6, i * 10);
    ExpectCurrent("inserted");
    struct Write {
        const char* what;
        const char* sql;
    };
    // One write of each kind: values set to NULL leaving the counts, ids moving, a REPLACE that
    // deletes row 5 before inserting it again, a number written as text, and emptying the table.
    const Write writes[] = {
        {"update", "UPDATE items2 SET igansw=igansw+1, irng_2=900 WHERE ididnt%3=0;"},
        {"NULLs", "UPDATE items2 SET igansw=NULL, irng_2=NULL WHERE ididnt IN (2, 4);"},
        {"new ids", "UPDATE items2 SET ididnt=ididnt+100 WHERE ididnt>15;"},
        {"replace", "INSERT OR REPLACE INTO items2 (ididnt, igansw, irng_2) values(5, 9, 77);"},
        {"delete", "DELETE FROM items2 WHERE igansw=3;"},
        {"text that is a number", "UPDATE items2 SET igansw='4' WHERE ididnt=1;"},
        {"delete all", "DELETE FROM items2;"},
    };
    for (const Write& w : writes) {
        ASSERT_TRUE(db_.Exec(w.sql).ok()) << w.sql;
        ExpectCurrent(w.what);
        if (std::string(w.what) == "replace") Add(2, 3);
    }
}

// Each write leaves row 1 with a value the totals do not keep (a word, 2.5, 5000000000, a blob),
// so ReadTotals declines; putting row 1 back to 1 and 10 makes it answer again, equal to the
// statements.
TEST_F(LessonCachesTest, ValuesThatAreNotSmallIntegersLeaveItToTheStatements) {
    Add(1, 10);
    Add(2, 20);
    ExpectCurrent("integers");
    const char* odd[] = {"UPDATE items2 SET igansw='many' WHERE ididnt=1;", "UPDATE items2 SET irng_2=2.5 WHERE ididnt=1;",
                         "UPDATE items2 SET irng_2=5000000000 WHERE ididnt=1;",
                         "UPDATE items2 SET igansw=x'01' WHERE ididnt=1;"};
    for (const char* sql : odd) {
        ASSERT_TRUE(db_.Exec(sql).ok());
        ItemTotals t;
        EXPECT_FALSE(Caches().ReadTotals(t)) << sql;
        ASSERT_TRUE(db_.Exec("UPDATE items2 SET igansw=1, irng_2=10 WHERE ididnt=1;").ok());
        ExpectCurrent(sql);
    }
}

// A rolled-back update, an insert through a second connection on the same file, and switching the
// caches off and on must each leave ReadTotals agreeing; while off, Of gives null.
TEST_F(LessonCachesTest, RollbackAndAnotherConnectionAreNoticed) {
    Add(1, 10);
    ExpectCurrent("start");
    ASSERT_TRUE(db_.Exec("BEGIN; UPDATE items2 SET igansw=7; ROLLBACK;").ok());
    ExpectCurrent("rolled back");
    Database other;
    ASSERT_TRUE(other.Open(db_.Path()).ok());
    ASSERT_TRUE(other.Exec("INSERT INTO items2 (igansw, irng_2) values(3, 30);").ok());
    ExpectCurrent("another connection");
    LessonCaches::SetEnabled(db_, false);
    EXPECT_EQ(LessonCaches::Of(db_), nullptr) << "off";
    LessonCaches::SetEnabled(db_, true);
    ExpectCurrent("on again");
}

// The first due sentence of the selected modules from the kept due times against the statement.
TEST_F(LessonCachesTest, FirstDueFollowsWritesOfModulesPlacesAndDueTimes) {
    // Forty rows across modules 1 to 3, at places (i x 7) mod 13 so that many tie and fall back to
    // id order, due at noon on days 1 to 20.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(db_.Exec(Sql("INSERT INTO items2 (isound, igansw, irng_2, iplace, dtansn) values(%i, 1, 10, %i, "
                                 "'2024-01-%02d 12:00:00');",
                                 1 + i % 3, (i * 7) % 13, 1 + i % 20))
                        .ok());
    // Each check tries eight days (1, 4, ..., 22) and three exclusions, -1 excluding nothing; -1
    // is also what both sides give when nothing is due, and the -2 start shows a FirstDue that
    // never wrote id.
    auto expectSame = [this](const std::string& where) {
        for (int day = 1; day <= 22; day += 3) {
            const std::string now = Sql("2024-01-%02d 12:00:00", day);
            for (long long exclude : {-1LL, 1LL, 5LL}) {
                long long expected = -1;
                db_.Query(Sql("SELECT ididnt FROM items2 WHERE dtansn < '%q' AND ididnt != %lld AND isound IN (1, 3) "
                              "ORDER BY iplace ASC, ididnt ASC LIMIT 1;",
                              now.c_str(), exclude),
                          [&expected](int, char** v, char**) { expected = std::stoll(v[0]); });
                long long id = -2;
                ASSERT_TRUE(Caches().FirstDue(now, exclude, {1, 3}, id)) << where;
                EXPECT_EQ(id, expected) << where << " now " << now << " exclude " << exclude;
            }
        }
    };
    expectSame("inserted");
    // Negative places, rows moved between modules, a numeric due time, a non-date text due time
    // with a text module of '1', a module that is no number, deletes, and an update undone by
    // rollback.
    const char* writes[] = {
        "UPDATE items2 SET iplace=-5 WHERE ididnt=7;",
        "UPDATE items2 SET isound=2 WHERE ididnt IN (1, 4);",
        "UPDATE items2 SET dtansn='2024-01-02 00:00:00', iplace=3 WHERE ididnt%5=0;",
        "UPDATE items2 SET dtansn=45000 WHERE ididnt=9;",
        "UPDATE items2 SET dtansn='soon', isound='1' WHERE ididnt=11;",
        "UPDATE items2 SET isound='module' WHERE ididnt=13;",
        "DELETE FROM items2 WHERE ididnt IN (7, 9);",
        "BEGIN; UPDATE items2 SET iplace=-99; ROLLBACK;",
    };
    for (const char* sql : writes) {
        ASSERT_TRUE(db_.Exec(sql).ok()) << sql;
        expectSame(sql);
    }
    long long id = 0;
    // A text place makes FirstDue decline; the second connection's repair below makes it answer
    // again.
    ASSERT_TRUE(db_.Exec("UPDATE items2 SET iplace='front' WHERE ididnt=3;").ok());
    EXPECT_FALSE(Caches().FirstDue("2024-01-22 12:00:00", -1, {1, 3}, id)) << "a place not an integer";
    Database other;
    ASSERT_TRUE(other.Open(db_.Path()).ok());
    ASSERT_TRUE(other.Exec("UPDATE items2 SET iplace=2 WHERE ididnt=3;").ok());
    expectSame("another connection");
}

// A head of many rows that are not due yet: the due rows behind it are found, whatever the
// exclusion and the due time's type.
TEST_F(LessonCachesTest, FirstDueBehindALongHeadOfRowsNotDueYet) {
    // One transaction for the 10,000 inserts.
    ASSERT_TRUE(db_.Exec("BEGIN;").ok());
    for (int i = 0; i < 10000; ++i)  // 5,000 rows a module
        ASSERT_TRUE(db_.Exec(Sql("INSERT INTO items2 (isound, igansw, irng_2, iplace, dtansn) values(1, 1, 10, %i, "
                                 "'2024-02-01 00:00:00');",
                                 i))
                        .ok());
    ASSERT_TRUE(db_.Exec("COMMIT;").ok());
    long long id = -2;
    // Now is January 15 and every row is due February 1, so nothing is due and -1 comes back.
    ASSERT_TRUE(Caches().FirstDue("2024-01-15 00:00:00", -1, {1}, id));
    EXPECT_EQ(id, -1) << "nothing is due";
    // Rows 5990 and 5995, at places 5989 and 5994, become due behind 5,989 rows that are not;
    // excluding 5990 passes on to 5995.
    ASSERT_TRUE(db_.Exec("UPDATE items2 SET dtansn='2024-01-10 00:00:00' WHERE ididnt IN (5990, 5995);").ok());
    ASSERT_TRUE(Caches().FirstDue("2024-01-15 00:00:00", -1, {1}, id));
    EXPECT_EQ(id, 5990);
    ASSERT_TRUE(Caches().FirstDue("2024-01-15 00:00:00", 5990, {1}, id));
    EXPECT_EQ(id, 5995);
    // Row 3, at place 2, gets a numeric due time, which SQLite orders before any text, so it is
    // due at every text time and, earlier in the queue, is found first.
    ASSERT_TRUE(db_.Exec("UPDATE items2 SET dtansn=1.5 WHERE ididnt=3;").ok());
    ASSERT_TRUE(Caches().FirstDue("2024-01-15 00:00:00", -1, {1}, id));
    EXPECT_EQ(id, 3) << "a number is before every text";
    ASSERT_TRUE(Caches().FirstDue("2024-01-15 00:00:00", -1, {2}, id));
    EXPECT_EQ(id, -1) << "no row of that module";
}

// The queue keeps a module's rows in blocks that split as rows are added and go when emptied;
// each keeps its earliest due time. One due row among 2,000 that are not, added behind the
// filled rows (so that the block it lands in splits), then taken away.
TEST_F(LessonCachesTest, FirstDueThroughBlocksThatSplitAndEmpty) {
    auto add = [this](int place, const char* due) {
        return db_.Exec(Sql("INSERT INTO items2 (isound, igansw, irng_2, iplace, dtansn) values(1, 1, 10, %i, '%s');",
                            place, due))
            .ok();
    };
    const std::string now = "2024-01-15 00:00:00";
    ASSERT_TRUE(db_.Exec("BEGIN;").ok());
    // 600 rows, ids 1 to 600, none due; the FirstDue after the commit fills the queue.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(add(i, "2024-02-01 00:00:00"));
    ASSERT_TRUE(db_.Exec("COMMIT;").ok());
    long long id = -2;
    ASSERT_TRUE(Caches().FirstDue(now, -1, {1}, id));  // filled now
    EXPECT_EQ(id, -1);
    ASSERT_TRUE(db_.Exec("BEGIN;").ok());
    // 1,400 more at places 1000 to 2399, ids 601 to 2000; only i = 500 is due, id 600 + 500 + 1 =
    // 1101 at place 1500.
    for (int i = 0; i < 1400; ++i) ASSERT_TRUE(add(1000 + i, i == 500 ? "2024-01-10 00:00:00" : "2024-02-01 00:00:00"));
    ASSERT_TRUE(db_.Exec("COMMIT;").ok());
    const long long dueId = 600 + 500 + 1;
    ASSERT_TRUE(Caches().FirstDue(now, -1, {1}, id));
    EXPECT_EQ(id, dueId);
    ASSERT_TRUE(Caches().FirstDue(now, dueId, {1}, id));
    EXPECT_EQ(id, -1);
    // Everything before it deleted: its block is now the first.
    ASSERT_TRUE(db_.Exec(Sql("DELETE FROM items2 WHERE ididnt<%lld;", dueId)).ok());
    ASSERT_TRUE(Caches().FirstQueued(-1, {1}, id));
    EXPECT_EQ(id, dueId);
    ASSERT_TRUE(Caches().FirstDue(now, -1, {1}, id));
    EXPECT_EQ(id, dueId);
    // Moved past now, so nothing is due again.
    ASSERT_TRUE(db_.Exec(Sql("UPDATE items2 SET dtansn='2024-03-01 00:00:00' WHERE ididnt=%lld;", dueId)).ok());
    ASSERT_TRUE(Caches().FirstDue(now, -1, {1}, id));
    EXPECT_EQ(id, -1);
    ASSERT_TRUE(db_.Exec("DELETE FROM items2;").ok());
    ASSERT_TRUE(Caches().FirstQueued(-1, {1}, id));
    EXPECT_EQ(id, -1);
    // The expectation of 2001 rests on the table giving the next id after the old 2000 even though
    // it was emptied.
    ASSERT_TRUE(add(5, "2024-01-01 00:00:00"));
    ASSERT_TRUE(Caches().FirstDue(now, -1, {1}, id));
    EXPECT_EQ(id, 2001);
}

// The first use of either cache on a connection reads items2 once for both, and so does the
// first use after they were dropped; Fill() adds the history's one scan.
TEST_F(LessonCachesTest, OneScanOfTheSentencesFillsTheTotalsAndTheDueQueue) {
    // igansw values include a negative one, zero and values either side of 256, each row with
    // irng_2 ten times its igansw.
    for (int igansw : {-3, 0, 7, 255, 256, 300}) Add(igansw, 10 * igansw);
    // The statements that read a whole table (no WHERE, no LIMIT).
    auto scansOf = [](const test::StatementTrace& trace, const char* table) {
        int n = 0;
        for (const auto& st : trace.Statements())
            if (st.prepared.find(std::string("FROM ") + table + ";") != std::string::npos) ++n;
        return n;
    };
    auto scansOfItems = [&](const test::StatementTrace& trace) { return scansOf(trace, "items2"); };
    long long id = 0;
    ItemTotals t;
    {
        const test::StatementTrace trace(db_);
        // The first FirstDue, ReadTotals and FirstQueued on this connection together read items2
        // only once.
        ASSERT_TRUE(Caches().FirstDue("2024-06-01 00:00:00", -1, {1}, id));
        ASSERT_TRUE(Caches().ReadTotals(t));
        ASSERT_TRUE(Caches().FirstQueued(-1, {1}, id));
        EXPECT_EQ(scansOfItems(trace), 1);
    }
    EXPECT_EQ(t.rows, 6);
    ExpectCurrent("after the first fill");
    ASSERT_TRUE(db_.Exec("BEGIN; UPDATE items2 SET igansw=7; ROLLBACK;").ok());  // both dropped
    {
        const test::StatementTrace trace(db_);
        ASSERT_TRUE(Caches().ReadTotals(t));
        ASSERT_TRUE(Caches().FirstDue("2024-06-01 00:00:00", -1, {1}, id));
        EXPECT_EQ(scansOfItems(trace), 1);
    }
    ExpectCurrent("after the refill");
    // OnStale drops the caches; Fill then reads items2 once for both item caches and answcn once
    // for the history, and the three reads after it read neither table again.
    Caches().OnStale();
    {
        const test::StatementTrace trace(db_);
        EXPECT_TRUE(Caches().Fill());
        std::vector<HistoryRow> rows;
        ASSERT_TRUE(Caches().NewestHistory(0, 1, rows));
        ASSERT_TRUE(Caches().ReadTotals(t));
        ASSERT_TRUE(Caches().FirstDue("2024-06-01 00:00:00", -1, {1}, id));
        EXPECT_EQ(scansOfItems(trace), 1);
        EXPECT_EQ(scansOf(trace, "answcn"), 1);
    }
}

// Another program's lock stops a statement before it changes a row (the sound thread's word
// count, a page's read, a refused BEGIN): nothing was changed, so the caches stay, and the next
// step does not read the tables again. A statement that did change rows before failing still
// drops them.
TEST_F(LessonCachesTest, AStatementALockStoppedKeepsTheCaches) {
    for (int igansw : {0, 1, 2}) Add(igansw, 10);
    ASSERT_TRUE(db_.Exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) values(1, 0, 0, 'w');").ok());
    ItemTotals t;
    ASSERT_TRUE(Caches().ReadTotals(t));
    Database other;
    // A second connection on the same file holds an exclusive lock; the 20 ms busy timeout makes
    // each of the three statements below, a cached update, a BEGIN EXCLUSIVE and a cached read,
    // fail fast with a lock failure.
    ASSERT_TRUE(other.Open(dir_.File("QV_01.db")).ok());
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE;").ok());
    db_.SetBusyTimeout(20);
    EXPECT_TRUE(IsLockFailure(db_.ExecCached("UPDATE wrdstt SET ianswr=ianswr+1 WHERE twordd=?;", {std::string("w")})));
    EXPECT_TRUE(IsLockFailure(db_.Exec("BEGIN EXCLUSIVE;")));
    CurrentRow row;
    EXPECT_TRUE(IsLockFailure(db_.QueryCached("SELECT count(*) FROM items2;", {}, row)));
    ASSERT_TRUE(other.Exec("ROLLBACK;").ok());
    {
        const test::StatementTrace trace(db_);
        // With the lock gone, ReadTotals answers from what it kept: no statement in the trace
        // reads items2 whole.
        ASSERT_TRUE(Caches().ReadTotals(t));
        for (const auto& st : trace.Statements())
            EXPECT_EQ(st.prepared.find("FROM items2;"), std::string::npos) << "read again: " << st.prepared;
    }
    ExpectCurrent("after the locked statements");

    // A failure after the statement's first changed row: the undone rows were reported, so the
    // caches go.
    ASSERT_TRUE(db_.Exec("CREATE TRIGGER stop AFTER UPDATE ON items2 WHEN new.igansw=2 BEGIN SELECT "
                         "RAISE(ABORT, 'stopped'); END;")
                    .ok());
    ASSERT_TRUE(Caches().ReadTotals(t));
    // The trigger aborts the update once a row's new igansw would be 2, which the row holding 1
    // reaches; rows changed before that are undone, and the caches, already told of them, must
    // drop and agree again.
    EXPECT_FALSE(db_.Exec("UPDATE items2 SET igansw=igansw+1;").ok());
    ExpectCurrent("after the failed update");
}

}  // namespace

// The caches' insides, for the checks of their invariants.
class LessonCachesTestAccess {
public:
    // Due and Totals hand out the live private members, so changes made through them act on the
    // caches the connection uses.
    static DueQueue& Due(LessonCaches& c) { return c.due_; }
    static ItemTotalsCache& Totals(LessonCaches& c) { return c.items_; }
    // One inner vector per module in modules_'s own iteration order, each listing its blocks' row
    // counts front to back.
    static std::vector<std::vector<long long>> BlockSizes(const DueQueue& q) {
        std::vector<std::vector<long long>> sizes;
        for (const auto& [module, queue] : q.modules_) {
            sizes.emplace_back();
            for (const auto& block : queue) sizes.back().push_back(static_cast<long long>(block.rows.size()));
        }
        return sizes;
    }
    // Leaves an empty block in place at the front of the first module's queue.
    static void EmptyABlock(DueQueue& q) { q.modules_.begin()->second.front().rows.clear(); }
    // Adds one to the last block's kept earliest due, so it no longer matches the rows it holds.
    static void MisstateAnEarliest(DueQueue& q) { q.modules_.begin()->second.back().earliest += 1; }
    // Swaps the first two rows of the first block, breaking queue order inside a block.
    static void SwapTwoRows(DueQueue& q) {
        auto& rows = q.modules_.begin()->second.front().rows;
        std::swap(rows[0], rows[1]);
    }
    // Swaps the first module's first two blocks, breaking queue order between blocks.
    static void SwapTwoBlocks(DueQueue& q) {
        auto& queue = q.modules_.begin()->second;
        std::swap(queue[0], queue[1]);
    }
    // One row, then one igansw-3 count, more than the table holds.
    static void MiscountARow(ItemTotalsCache& t) { ++t.totals_.rows; }
    static void MiscountAGoodAnswer(ItemTotalsCache& t) { ++t.totals_.gansw[3]; }
};

namespace {

// What the caches keep by hand is checked by their own functions (in the Debug and sanitizer
// builds after every change and fill): each breakage made here is found.
TEST_F(LessonCachesTest, BrokenInvariantsAreFound) {
    ASSERT_TRUE(db_.Exec("BEGIN;").ok());
    // 1,100 rows of module 1 with igansw 0 to 4; the FirstQueued below fills the queue into the
    // block sizes checked next.
    for (int i = 0; i < 1100; ++i) Add(i % 5, i);  // three blocks after the fill: 512, 512, 76
    ASSERT_TRUE(db_.Exec("COMMIT;").ok());
    long long id = 0;
    ASSERT_TRUE(Caches().FirstQueued(-1, {1}, id));
    DueQueue& due = LessonCachesTestAccess::Due(Caches());
    ItemTotalsCache& totals = LessonCachesTestAccess::Totals(Caches());
    ASSERT_EQ(LessonCachesTestAccess::BlockSizes(due), (std::vector<std::vector<long long>>{{512, 512, 76}}));
    // Unsound and Mismatch give an empty text when everything holds, otherwise a text naming what
    // is wrong, which `found` below is searched in.
    EXPECT_EQ(due.Unsound(), "");
    EXPECT_EQ(totals.Mismatch(), "");

    struct Breakage {
        const char* what;
        std::function<void()> make;
        const char* found;
    } breakages[] = {
        {"an empty block", [&] { LessonCachesTestAccess::EmptyABlock(due); }, "an empty block"},
        {"a wrong earliest due", [&] { LessonCachesTestAccess::MisstateAnEarliest(due); }, "earliest due"},
        {"rows out of order", [&] { LessonCachesTestAccess::SwapTwoRows(due); }, "out of queue order"},
        {"blocks out of order", [&] { LessonCachesTestAccess::SwapTwoBlocks(due); }, "out of queue order"},
        {"a row too many", [&] { LessonCachesTestAccess::MiscountARow(totals); }, "rows 1101, counted 1100"},
        {"a good answer too many", [&] { LessonCachesTestAccess::MiscountAGoodAnswer(totals); }, "igansw counts differ"},
    };
    for (const Breakage& b : breakages) {
        // Each breakage acts on freshly filled caches: OnStale drops the previous, broken ones and
        // the two reads after it refill both.
        Caches().OnStale();
        ASSERT_TRUE(Caches().FirstQueued(-1, {1}, id)) << b.what;
        ItemTotals t;
        ASSERT_TRUE(Caches().ReadTotals(t)) << b.what;
        b.make();
        // Each check reports only on its own cache, so both texts are joined and searched for the
        // expected phrase.
        const std::string found = due.Unsound() + totals.Mismatch();
        EXPECT_NE(found.find(b.found), std::string::npos) << b.what << ": " << found;
    }
}

// A queue far out of its table's order, as a learner's steps leave it (and large enough for the
// fill's radix sort): the fill puts it in queue order, equal places in id order, and the choice
// agrees with the statement.
TEST_F(LessonCachesTest, AShuffledQueueIsSortedByTheFill) {
    // 10,000 rows alternating modules 1 and 2, irng_2 falling from 10,000 to 1 as ids rise, and
    // places scattered by (i x 7919) mod 10000 x 1000 - 3,000,000, from -3,000,000 upward, with
    // every seventh row at -50 so that those tie.
    ASSERT_TRUE(db_.Exec("BEGIN;").ok());
    for (int i = 0; i < 10000; ++i)  // 5,000 rows a module
        ASSERT_TRUE(db_.Exec(Sql("INSERT INTO items2 (isound, igansw, irng_2, iplace, dtansn) values(%i, 0, %i, %i, "
                                 "'2024-02-01 00:00:00');",
                                 1 + i % 2, 10000 - i, i % 7 == 0 ? -50 : (i * 7919) % 10000 * 1000 - 3000000))
                        .ok());
    ASSERT_TRUE(db_.Exec("COMMIT;").ok());
    // Then again from a scan that meets the rows out of id order, equal places too: an index that
    // holds every column the fill reads, which the engine walks in place of the table.
    for (bool byIndex : {false, true}) {
        if (byIndex) {
            // The index leads with irng_2, which falls as ids rise, and holds every column the
            // fill reads, so the engine can scan it in place of the table; switching the caches
            // off and on makes the next read refill from that scan.
            ASSERT_TRUE(db_.Exec("CREATE INDEX byrng ON items2 (irng_2, iplace, isound, dtansn, igansw);").ok());
            LessonCaches::SetEnabled(db_, false);
            LessonCaches::SetEnabled(db_, true);
            bool ordered = true;
            long long last = -1;
            // Confirms the scan really meets rows out of id order, or the second pass would check
            // nothing new.
            db_.Query("SELECT rowid, dtansn, isound, iplace, irng_2, igansw FROM items2;", [&](int, char** v, char**) {
                ordered = ordered && std::stoll(v[0]) > last;
                last = std::stoll(v[0]);
            });
            ASSERT_FALSE(ordered) << "the scan is still in rowid order";
        }
        long long id = 0;
        // The first queued row of module 2 fills the queue and supplies the second exclusion
        // below.
        ASSERT_TRUE(Caches().FirstQueued(-1, {2}, id));
        EXPECT_EQ(LessonCachesTestAccess::Due(Caches()).Unsound(), "");
        for (long long exclude : {-1LL, id}) {
            long long expected = -1;
            db_.Query(Sql("SELECT ididnt FROM items2 WHERE isound=2 AND ididnt!=%lld ORDER BY iplace, ididnt LIMIT 1;", exclude),
                      [&expected](int, char** v, char**) { expected = std::stoll(v[0]); });
            ASSERT_TRUE(Caches().FirstQueued(exclude, {2}, id));
            EXPECT_EQ(id, expected) << byIndex << " " << exclude;
        }
    }
}

// In the builds that check, a broken invariant stops the program at the next change or read.
TEST_F(LessonCachesTest, ABrokenInvariantStopsACheckedBuild) {
    // Skipped where kCheckInvariants is false; the threadsafe style runs each death statement in a
    // fresh run of the test binary rather than a fork of this process.
    if (!kCheckInvariants) GTEST_SKIP() << "a build without the checks (NDEBUG)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int i = 0; i < 3; ++i) Add(i, i);
    long long id = 0;
    ASSERT_TRUE(Caches().FirstQueued(-1, {1}, id));
    // A misstated earliest due must end the process at the next row change, with the invariant
    // message naming the earliest due.
    EXPECT_DEATH(
        {
            LessonCachesTestAccess::MisstateAnEarliest(LessonCachesTestAccess::Due(Caches()));
            db_.Exec("UPDATE items2 SET iplace=1 WHERE ididnt=2;");
        },
        "Invariant broken.*earliest due");
    // A miscounted row total must end the process at the next ReadTotals, with the item-totals
    // message.
    EXPECT_DEATH(
        {
            LessonCachesTestAccess::MiscountARow(LessonCachesTestAccess::Totals(Caches()));
            db_.Exec("BEGIN;");
            ItemTotals t;
            Caches().ReadTotals(t);
        },
        "Invariant broken.*item totals: rows");
}

// Both answers of the due queue against the choice's statements, over random writes of modules,
// places and due times (numbers, odd texts and NULLs among them, modules moved behind the others
// in the queue, enough rows to split and empty its blocks), in random selections of the modules.
TEST_F(LessonCachesTest, FirstDueAndFirstQueuedAgreeWithTheStatementsInEverySelection) {
    // A fixed seed, so every run makes the same writes and any disagreement repeats.
    std::mt19937 gen(23);
    auto draw = [&gen](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    // One draw in twelve each gives a number, a non-date text or NULL, the rest January dates, so
    // the due comparisons meet SQLite's mixed-type ordering.
    auto dueText = [&]() -> std::string {
        switch (draw(12)) {
            case 0: return "45000";
            case 1: return "'soon'";
            case 2: return "NULL";
            default: return Sql("'2024-01-%02d %02d:00:00'", 1 + draw(28), draw(24));
        }
    };
    ASSERT_TRUE(db_.Exec("BEGIN;").ok());
    // 2,600 rows: two in three in module 1, the rest in modules 1 to 4, at places -50 to 2949.
    for (int i = 0; i < 2600; ++i)
        ASSERT_TRUE(db_.Exec(Sql("INSERT INTO items2 (isound, igansw, irng_2, iplace, dtansn) values(%i, 1, 10, %i, %s);",
                                 1 + (draw(3) == 0 ? draw(4) : 0), draw(3000) - 50, dueText().c_str()))
                        .ok());
    ASSERT_TRUE(db_.Exec("COMMIT;").ok());
    const char* dueSql = "SELECT ididnt FROM items2 WHERE dtansn < ? AND ididnt != ? AND isound IN (%s) ORDER BY "
                         "iplace ASC, ididnt ASC LIMIT 1;";
    const char* queuedSql = "SELECT ididnt FROM items2 WHERE ididnt != ? AND isound IN (%s) ORDER BY iplace ASC, "
                            "ididnt ASC LIMIT 1;";
    int told = 0;
    for (int round = 0; round < 24; ++round) {
        for (int w = 0; w < 25; ++w) {
            // Ids up to 2700 reach past the rows made, so some writes touch no row or one already
            // deleted.
            const int id = 1 + draw(2700);
            std::string sql;
            switch (draw(9)) {
                case 0: sql = Sql("UPDATE items2 SET iplace=%i WHERE ididnt=%i;", draw(3000) - 50, id); break;
                case 1: sql = Sql("UPDATE items2 SET dtansn=%s WHERE ididnt=%i;", dueText().c_str(), id); break;
                case 2: sql = Sql("UPDATE items2 SET isound=%s WHERE ididnt=%i;", draw(4) ? "2" : "'x'", id); break;
                case 3: sql = Sql("DELETE FROM items2 WHERE ididnt=%i;", id); break;
                case 4:
                    sql = Sql("INSERT INTO items2 (isound, iplace, dtansn) values(%i, %i, %s);", 1 + draw(4),
                              draw(3000) - 50, dueText().c_str());
                    break;
                case 5:  // a module moved behind the others, or back
                    // Shifting a whole module by 10,000 moves it behind or in front of all the
                    // others at once.
                    sql = Sql("UPDATE items2 SET iplace=iplace%s10000 WHERE isound=%i;", draw(2) ? "+" : "-", 1 + draw(4));
                    break;
                case 6:  // a place that is not an integer, now and then, and put right again
                    sql = w % 5 == 0 ? Sql("UPDATE items2 SET iplace=2.5 WHERE ididnt=%i;", id)
                                     : "UPDATE items2 SET iplace=7 WHERE typeof(iplace)!='integer';";
                    break;
                case 7: sql = Sql("UPDATE items2 SET dtansn=%s, iplace=%i WHERE ididnt=%i;", dueText().c_str(), draw(40), id); break;
                default: sql = Sql("UPDATE items2 SET irng_2=%i WHERE ididnt=%i;", draw(900), id); break;
            }
            ASSERT_TRUE(db_.Exec(sql).ok()) << sql;
        }
        for (int pick = 0; pick < 6; ++pick) {
            std::vector<long long> modules;
            std::string list;
            for (long long m = 1; m <= 4; ++m)
                if (draw(2)) {
                    modules.push_back(m);
                    list += (list.empty() ? "" : ", ") + std::to_string(m);
                }
            // An empty selection gives an empty modules vector and "IN (NULL)", which matches no
            // row.
            if (list.empty()) list = "NULL";
            const std::string now = Sql("2024-01-%02d 12:00:00", 1 + draw(30));
            // Rows of the selection whose iplace is not an integer; only when some exist may the
            // caches decline.
            long long unplaced = 0;
            db_.Query(Sql("SELECT count(*) FROM items2 WHERE typeof(iplace)!='integer' AND isound IN (%s);", list.c_str()),
                      [&unplaced](int, char** v, char**) { unplaced = std::stoll(v[0]); });
            for (long long exclude : {-1LL, static_cast<long long>(1 + draw(2700))}) {
                const std::string where = "round " + std::to_string(round) + " modules " + list + " now " + now +
                                          " exclude " + std::to_string(exclude);
                long long expected = -1;
                // now and exclude are bound as parameters; only the module list is written into
                // the text.
                db_.QueryCached(Sql(dueSql, list.c_str()).c_str(), {now, exclude},
                                [&expected](int, char** v, char**) { expected = std::stoll(v[0]); });
                long long id = -2;
                if (Caches().FirstDue(now, exclude, modules, id)) {
                    EXPECT_EQ(id, expected) << "due, " << where;
                    ++told;
                } else {
                    EXPECT_GT(unplaced, 0) << "due, " << where;
                }
                expected = -1;
                db_.QueryCached(Sql(queuedSql, list.c_str()).c_str(), {exclude},
                                [&expected](int, char** v, char**) { expected = std::stoll(v[0]); });
                if (Caches().FirstQueued(exclude, modules, id)) {
                    EXPECT_EQ(id, expected) << "queued, " << where;
                    ++told;
                } else {
                    EXPECT_GT(unplaced, 0) << "queued, " << where;
                }
            }
        }
    }
    // Of the 576 comparisons (24 rounds, 6 selections, 2 exclusions, 2 questions), more than 400
    // must have been answered by the caches rather than declined.
    EXPECT_GT(told, 400) << "the queue answered";
}

// The score history the totals keep against the statements of the answer windows and of the
// forecast's stretches.
class HistoryTest : public LessonCachesTest {
protected:
    // %Q quotes its text and, as in SQLite's printf, writes NULL for a null pointer, which is how
    // rows without a date or a score are made; glansn is always '1.00000'.
    void AddHistory(const char* date, const char* score) {
        ASSERT_TRUE(db_.Exec(Sql("INSERT INTO answcn (glrang, isentn, dtdate, glansn) values(%Q, 1, %Q, '1.00000');",
                                 score, date))
                        .ok());
    }

    // Windows of every hour of three days: the kept counts equal the statement's.
    void ExpectWindowsCurrent(const std::string& where) {
        // 72 windows, one starting at each hour of January 1 to 3 and ending five and a half hours
        // later: hour 0 gives (01 00:00:00, 01 05:30:00] and hour 20 gives (01 20:00:00, 02
        // 01:30:00], start excluded, end included as in the statement.
        std::vector<std::string> after, upTo;
        for (int h = 0; h < 72; ++h) {
            after.push_back(Sql("2024-01-%02d %02d:00:00", 1 + h / 24, h % 24));
            upTo.push_back(Sql("2024-01-%02d %02d:30:00", 1 + (h + 5) / 24, (h + 5) % 24));
        }
        // Filled with -1 so a slot the cache left unwritten cannot pass for a count.
        std::vector<long long> counts(after.size(), -1);
        ASSERT_TRUE(Caches().CountHistoryBetween(after.data(), upTo.data(), static_cast<int>(after.size()),
                                                      counts.data()))
            << where;
        for (size_t i = 0; i < after.size(); ++i) {
            long long expected = -1;
            db_.Query(Sql("SELECT count(*) FROM answcn WHERE dtdate>'%q' AND dtdate<='%q';", after[i].c_str(),
                          upTo[i].c_str()),
                      [&expected](int, char** v, char**) { expected = std::stoll(v[0]); });
            EXPECT_EQ(counts[i], expected) << where << " window " << i;
        }
    }

    // Every stretch of the newest-first order: the same rows as the statement, in its order.
    void ExpectNewestCurrent(const std::string& where) {
        // Offsets run from the newest row to 40, beyond the rows made, where both sides give
        // nothing.
        for (long long offset : {0LL, 1LL, 3LL, 7LL, 40LL}) {
            std::vector<HistoryRow> rows;
            ASSERT_TRUE(Caches().NewestHistory(offset, 5, rows)) << where;
            std::vector<std::string> expected;
            db_.Query(Sql("SELECT glrang, dtdate FROM answcn ORDER BY dtdate DESC LIMIT %lld, 5;", offset),
                      [&expected](int, char** v, char**) {
                          // The score as the row store reads the text.
                          const std::string score =
                              v[0] ? Sql("%.5f", static_cast<double>(static_cast<float>(CAtof(v[0])))) : "<null>";
                          expected.push_back(score + "|" + (v[1] ? v[1] : "<null>"));
                      });
            std::vector<std::string> kept;
            for (const HistoryRow& r : rows)
                kept.push_back((r.scored ? Sql("%.5f", static_cast<double>(r.score)) : std::string("<null>")) + "|" +
                               (r.dateKey >= 0 ? DateKeyText(r.dateKey) : std::string("<null>")));
            EXPECT_EQ(kept, expected) << where << " offset " << offset;
        }
    }

    void ExpectCurrent(const std::string& where) {
        ExpectWindowsCurrent(where);
        ExpectNewestCurrent(where);
    }

    void Fill() {
        for (int i = 0; i < 30; ++i) {
            // Every fifth row shares the date of the one before it.
            const int k = i % 5 == 0 && i > 0 ? i - 1 : i;
            // Dates come from k: day 1 + k / 12, hour 2 x (k mod 12), minute k; i = 5 takes k = 4
            // and shares 2024-01-01 08:04:00 with i = 4; scores run from 10.00000 to 39.00000.
            AddHistory(Sql("2024-01-%02d %02d:%02d:00", 1 + k / 12, 2 * (k % 12), k % 60).c_str(),
                       Sql("%.5f", 10.0 + i).c_str());
        }
    }
};

TEST_F(HistoryTest, DateKeysCompareAsTheTexts) {
    // A date key is the date's 14 digits read as one number, "2024-01-02 03:04:05" giving
    // 20240102030405, so keys order as the texts do.
    long long a = 0, b = 0;
    ASSERT_TRUE(DateKey("2024-01-02 03:04:05", a));
    ASSERT_TRUE(DateKey("2024-01-02 03:04:06", b));
    EXPECT_LT(a, b);
    EXPECT_EQ(DateKeyText(a), "2024-01-02 03:04:05");
    // Rejected: empty, a date alone, a trailing space, a T in place of the space, and a one-digit
    // month.
    for (const char* odd : {"", "2024-01-02", "2024-01-02 03:04:05 ", "2024-01-02T03:04:05", "2024-1-02 03:04:05x"})
        EXPECT_FALSE(DateKey(odd, a)) << odd;
    // Every byte of a date text changed to each other value: a date text only with a digit in
    // a digit's place, and then the number of its digits.
    const std::string date = "1987-06-05 04:32:19";
    // 19 places times 256 byte values: a digit place accepts any digit and yields the changed
    // digits as the key, while a separator must stay exactly what it was.
    for (size_t i = 0; i < date.size(); ++i)
        for (int c = 0; c < 256; ++c) {
            std::string text = date;
            text[i] = static_cast<char>(c);
            std::string digits;
            for (char d : text)
                if (d >= '0' && d <= '9') digits.push_back(d);
            const bool digitPlace = std::isdigit(static_cast<unsigned char>(date[i])) != 0;
            const bool isDate = digitPlace ? (c >= '0' && c <= '9') : c == date[i];
            long long key = -1;
            ASSERT_EQ(DateKey(text, key), isDate) << i << " " << c;
            if (isDate) {
                ASSERT_EQ(key, std::stoll(digits)) << text;
            }
        }
}

TEST_F(HistoryTest, FollowsInsertsDeletesUpdatesAndRollback) {
    Fill();
    ExpectCurrent("filled");
    AddHistory("2024-01-04 00:00:00", "55.00000");
    ExpectCurrent("appended");
    AddHistory("2024-01-02 00:00:00", "56.00000");
    AddHistory("2024-01-02 00:00:00", "57.00000");
    ExpectCurrent("dated earlier");
    // One row without a date and one without a score, which both history reads must carry like the
    // statements do.
    AddHistory(nullptr, "58.00000");
    AddHistory("2024-01-03 05:00:00", nullptr);
    ExpectCurrent("no date, no score");
    // Deletes, re-dating a quarter of the rows earlier, a text score of 'x', replacing row 20, and
    // a transaction that empties the table and inserts before rolling back.
    const char* writes[] = {
        "DELETE FROM answcn WHERE dtdate<'2024-01-02 00:00:00';",
        "UPDATE answcn SET dtdate='2024-01-01 05:00:00' WHERE ididnt%4=0;",
        "UPDATE answcn SET glrang='x' WHERE ididnt%3=0;",
        "INSERT OR REPLACE INTO answcn (ididnt, glrang, dtdate) values(20, '1.5', '2024-01-03 01:00:00');",
        "BEGIN; DELETE FROM answcn; INSERT INTO answcn (glrang, dtdate) values('1', '2024-01-05 00:00:00'); ROLLBACK;",
    };
    for (const char* sql : writes) {
        ASSERT_TRUE(db_.Exec(sql).ok()) << sql;
        ExpectCurrent(sql);
    }
}

TEST_F(HistoryTest, AnotherConnectionsRowsAreSeen) {
    Fill();
    ExpectCurrent("filled");
    Database other;
    ASSERT_TRUE(other.Open(db_.Path()).ok());
    ASSERT_TRUE(other.Exec("INSERT INTO answcn (glrang, dtdate) values('3.25', '2024-01-02 10:00:00');").ok());
    ExpectCurrent("another connection inserted");
    ASSERT_TRUE(other.Exec("DELETE FROM answcn WHERE ididnt<5;").ok());
    ExpectCurrent("another connection deleted");
}

TEST_F(HistoryTest, DatesThatAreNotDateTextsLeaveItToTheStatements) {
    Fill();
    ExpectCurrent("filled");
    const std::string after[] = {"2024-01-01 00:00:00"};
    const std::string upTo[] = {"2024-01-09 00:00:00"};
    long long count = 0;
    std::vector<HistoryRow> rows;
    // A number, a date without its time and a blob each make both history reads decline; deleting
    // every dtdate that is not 19 characters of text brings them back.
    for (const char* odd : {"45000", "'2024-01-02'", "x'01'"}) {
        ASSERT_TRUE(db_.Exec(Sql("INSERT INTO answcn (glrang, dtdate) values('1', %s);", odd)).ok());
        EXPECT_FALSE(Caches().CountHistoryBetween(after, upTo, 1, &count)) << odd;
        EXPECT_FALSE(Caches().NewestHistory(0, 5, rows)) << odd;
        ASSERT_TRUE(db_.Exec("DELETE FROM answcn WHERE typeof(dtdate)!='text' OR length(dtdate)!=19;").ok());
        ExpectCurrent(odd);
    }
    const std::string notADate[] = {"soon"};
    // A window start that is not a date text declines as well.
    EXPECT_FALSE(Caches().CountHistoryBetween(notADate, upTo, 1, &count));
}

// A "ROLLBACK TO" undoes rows the caches were told of, with no rollback hook: whatever way it is
// run, the caches then agree with the statements again.
class SavepointTest : public HistoryTest {
protected:
    // The first due sentence of modules 1 and 3 at one time, kept and by the statement.
    void ExpectFirstDueCurrent(const std::string& where) {
        const std::string now = "2024-01-10 12:00:00";
        long long expected = -1;
        db_.Query(Sql("SELECT ididnt FROM items2 WHERE dtansn < '%q' AND ididnt != -1 AND isound IN (1, 3) "
                      "ORDER BY iplace ASC, ididnt ASC LIMIT 1;",
                      now.c_str()),
                  [&expected](int, char** v, char**) { expected = std::stoll(v[0]); });
        long long id = -2;
        ASSERT_TRUE(Caches().FirstDue(now, -1, {1, 3}, id)) << where;
        EXPECT_EQ(id, expected) << where;
    }

    void ExpectAllCurrent(const std::string& where) {
        LessonCachesTest::ExpectCurrent(where.c_str());
        HistoryTest::ExpectCurrent(where);
        ExpectFirstDueCurrent(where);
    }

    // Rows of both tables, each read once into the caches.
    void Start() {
        // 12 items and 30 history rows, then every cache is read once so all three hold rows
        // before any change.
        for (int i = 0; i < 12; ++i) Add(i % 4, i * 5);
        Fill();
        ExpectAllCurrent("start");
    }

    // Changes of every kind to both tables, which the caches hear of row by row.
    void Change(unsigned n) {
        // For n = 7: inserts an item of module 2 with igansw 0, irng_2 7, place 7, due 2024-01-08;
        // raises igansw by 1 and irng_2 by 7 and lowers iplace by 3 where ididnt mod 5 is 2;
        // deletes item 10; inserts score '7.5' at 2024-01-03 07:00:00; deletes history row 9.
        ASSERT_TRUE(db_.Exec(Sql("INSERT INTO items2 (isound, igansw, irng_2, iplace, dtansn) values(%u, %u, %u, %u, "
                                 "'2024-01-%02u 00:00:00'); "
                                 "UPDATE items2 SET igansw=igansw+1, irng_2=irng_2+%u, iplace=iplace-%u WHERE ididnt%%5=%u; "
                                 "DELETE FROM items2 WHERE ididnt=%u; "
                                 "INSERT INTO answcn (glrang, isentn, dtdate, glansn) values('%u.5', 1, "
                                 "'2024-01-03 %02u:00:00', '1'); DELETE FROM answcn WHERE ididnt=%u;",
                                 1 + n % 3, n % 7, n % 50, n % 9, 1 + n % 20, n % 11, n % 4, n % 5, 3 + n % 17, n % 90,
                                 n % 24, 2 + n % 31))
                        .ok());
    }
};

TEST_F(SavepointTest, EveryWayOfRunningARollbackToDropsTheCaches) {
    struct Way {
        const char* what;
        std::function<SqlResult(Database&)> run;
    };
    // Each way reaches ROLLBACK TO through a different Database entry point, or hides it: inside
    // one text with its own savepoint, or spelt in full in lower case after two kinds of comment.
    const Way ways[] = {
        {"Exec", [](Database& db) { return db.Exec("ROLLBACK TO a;"); }},
        {"Exec with the savepoint and its release in the text",
         [](Database& db) { return db.Exec("SAVEPOINT b; UPDATE items2 SET igansw=5; ROLLBACK TO b; RELEASE b;"); }},
        {"ExecCached", [](Database& db) { return db.ExecCached("ROLLBACK TO a;", {}); }},
        {"QueryCached", [](Database& db) { return db.QueryCached("ROLLBACK TO SAVEPOINT a;", {}, RowCallback()); }},
        {"Query, spelt in full and after a comment",
         [](Database& db) { return db.Query("  /* undo */ -- all of it\n rollback transaction to savepoint a;", RowCallback()); }},
        {"Scan", [](Database& db) { return db.Scan("ROLLBACK TO a;", [](const ScanRow&) {}); }},
    };
    Start();
    for (const Way& w : ways) {
        // The savepoint opens a transaction; Change writes into it and the caches are read so they
        // hold the changed rows when the rollback undoes them.
        ASSERT_TRUE(db_.Exec("SAVEPOINT a;").ok()) << w.what;
        Change(7);
        ExpectAllCurrent(std::string("changed before ") + w.what);
        ASSERT_TRUE(w.run(db_).ok()) << w.what;
        ExpectAllCurrent(w.what);
        ASSERT_TRUE(db_.Exec("RELEASE a;").ok()) << w.what;
        ExpectAllCurrent(std::string("released after ") + w.what);
    }
}

// Nested savepoints, their releases and rollbacks, and whole transactions, in random order; the
// caches are read between the steps, so that each of them has something to keep.
TEST_F(SavepointTest, RandomNestingsAgreeWithTheStatements) {
    Start();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::string> open;  // the savepoints, innermost last
        std::string done;
        for (int step = 0; step < 40; ++step) {
            const unsigned n = random();
            std::string sql;
            switch (n % 6) {
                case 0:
                case 1: Change(n / 6); done += "change "; break;
                case 2:
                    open.push_back("s" + std::to_string(step));
                    sql = "SAVEPOINT " + open.back() + ";";
                    break;
                case 3:
                case 4:
                    if (open.empty()) break;
                    {
                        // Any open savepoint, not only the innermost one.
                        const size_t k = (n / 6) % open.size();
                        sql = (n % 6 == 3 ? "ROLLBACK TO " : "RELEASE ") + open[k] + ";";
                        // As in SQLite, ROLLBACK TO keeps the named savepoint and drops those
                        // inside it (k + 1 left), while RELEASE drops it as well (k left).
                        open.resize(n % 6 == 4 ? k : k + 1);
                    }
                    break;
                case 5:
                    if (open.empty()) break;
                    // Committing or rolling back ends the transaction and every savepoint with it.
                    sql = (n / 6) % 2 ? "ROLLBACK;" : "COMMIT;";
                    open.clear();
                    break;
            }
            if (!sql.empty()) {
                ASSERT_TRUE(db_.Exec(sql).ok()) << sql;
                done += sql + " ";
            }
            // The caches are read at random points, so some steps run on filled caches and some on
            // dropped ones.
            if (random() % 2) ExpectAllCurrent("seed " + std::to_string(seed) + ": " + done);
            // Stops at the first disagreement, whose message lists the steps that led to it.
            if (HasFailure()) return;
        }
        // Savepoints left open at a seed's end are committed, so the next seed starts outside a
        // transaction.
        if (!open.empty()) {
            ASSERT_TRUE(db_.Exec("COMMIT;").ok());
        }
        ExpectAllCurrent("seed " + std::to_string(seed) + " at its end: " + done);
    }
}

// The sound thread writes the word statistics on the same connection while the user-interface
// thread reads the totals and writes sentences.
TEST_F(LessonCachesTest, TwoThreadsOnOneConnection) {
    // 50 items and one wrdstt row for the second thread to count on.
    for (int i = 0; i < 50; ++i) Add(i % 5, i);
    ASSERT_TRUE(db_.Exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) values(1, 0, 0, 'w');").ok());
    std::atomic<bool> done{false};
    // Up to 300 updates of the word count, ending early once the main loop sets `done`.
    std::thread sound([&] {
        for (int i = 0; i < 300 && !done; ++i) db_.Exec("UPDATE wrdstt SET ianswr=ianswr+1 WHERE twordd='w';");
    });
    // Meanwhile 200 rounds of ReadTotals and an items2 update; every read must answer, and after
    // the join the totals must match the table.
    for (int i = 0; i < 200; ++i) {
        ItemTotals t;
        EXPECT_TRUE(Caches().ReadTotals(t));
        db_.Exec(Sql("UPDATE items2 SET igansw=%i, irng_2=%i WHERE ididnt=%i;", i % 7, i, 1 + i % 50));
    }
    done = true;
    sound.join();
    ExpectCurrent("after both threads");
}

}  // namespace
}  // namespace lq
