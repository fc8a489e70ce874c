/*
 * Runs LearningStep::Run against a CoreTestDb under the AppFixture's fixed clock, settings and
 * queued random draws, then reads back the sentence's row, the answcn history and the LearnState.
 * RecordingHooks logs each hook call in order and snapshots the state and the history count at
 * PrepareCurrentItem and SwapSoundBuffers, so a test can tell what the step had written by each
 * point. Step() resets the current and next ids, the item count and the solved and shown flags
 * before each run; a shown answer takes the failure path. Typed() loads the SentenceBoard's tiles
 * and per-tile tables for the typed-word cases.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/CurrentRow.h"
#include "core/LearningStep.h"
#include "core/Random.h"
#include "core/SentenceBoard.h"
#include "core/Settings.h"
#include "tests/core/CoreTestDb.h"
#include "tests/support/AppFixture.h"
#include "tests/support/RawConnection.h"

namespace lq {
namespace {

using test::CoreTestDb;
using test::ItemSpec;

// Records what the step asked of the window and the sound thread, and when.
class RecordingHooks : public LearningStepHooks {
public:
    explicit RecordingHooks(const LearnState& state, CoreTestDb& db) : state_(state), db_(db) {}

    void ShowAnswerCount(int n) override {
        calls.push_back("ShowAnswerCount");
        answerCount = n;
    }
    void StopSound() override { calls.push_back("StopSound"); }
    void QueueAnsweredWord(const std::string& word) override {
        calls.push_back("QueueAnsweredWord");
        queued.push_back(word);
    }
    void PrepareCurrentItem() override {
        calls.push_back("PrepareCurrentItem");
        // Snapshot taken when the next item is prepared; the order test expects 0 answcn rows
        // here, so the history row must be written later in the step.
        preparedId = state_.CurrentItemId;
        historyRowsWhenPrepared = db_.Count("SELECT count(*) FROM answcn;");
        scoreWhenPrepared = state_.Score;
    }
    void ShowScoreLabels(const ScoreLabelTexts& t) override {
        calls.push_back("ShowScoreLabels");
        labels = t;
    }
    void ResetLastPlayTick() override { calls.push_back("ResetLastPlayTick"); }
    void DisableNext() override { calls.push_back("DisableNext"); }
    void SwapSoundBuffers() override {
        calls.push_back("SwapSoundBuffers");
        nextIdAtSwap = state_.NextItemId;
        solvedAtSwap = state_.SentenceSolved;
    }
    void LoadPictures() override { calls.push_back("LoadPictures"); }
    void ShowStepTime(const std::string& caption) override {
        calls.push_back("ShowStepTime");
        this->caption = caption;
    }

    std::vector<std::string> calls;
    std::vector<std::string> queued;
    int answerCount = 0;
    int preparedId = 0;
    // Starts at -1, as solvedAtSwap starts at true, so a snapshot that was never taken cannot pass
    // for the expected 0 or false.
    int historyRowsWhenPrepared = -1;
    float scoreWhenPrepared = -1;
    int nextIdAtSwap = 0;
    bool solvedAtSwap = true;
    ScoreLabelTexts labels;
    std::string caption;

private:
    const LearnState& state_;
    CoreTestDb& db_;
};

class LearningStepTest : public ::testing::Test, protected test::AppFixture {
protected:
    // Every due date expected below is an offset from this fixed 2024-03-10 12:00:00, and the
    // worked scores in the tests assume InputAfter 12.
    LearningStepTest() {
        ctx.db = &t.db;
        ctx.row = &t.row;
        clock.Set(test::At(2024, 3, 10, 12, 0, 0));
        settings.InputAfter = 12;
        settings.InputAfterFloat = 12.0f;
        module = t.AddModule(true);
    }

    int Add(ItemSpec s) {
        s.isound = module;
        return t.AddItem(s);
    }

    // `count` sentences at places 10, 20, ...; returns their ids.
    std::vector<int> AddQueue(int count, ItemSpec s = {}) {
        // `s` is a copy, so setting iplace does not reach the caller; a count of 3 gives places
        // 10, 20 and 30.
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            s.iplace = 10 * (i + 1);
            ids.push_back(Add(s));
        }
        return ids;
    }

    ScheduleResult Step(int current, bool shown = false) {
        state.CurrentItemId = current;
        state.NextItemId = current;
        // Recounted on every run because some tests empty items2 between steps.
        state.ItemCount = t.Count("SELECT count(*) FROM items2;");
        settings.ScheduleExponent = 2.0f;
        state.SentenceSolved = true;
        state.AnswerShown = shown;
        // Each tick read returns 7 more than the last (1007, 1014, ...), which is where the debug
        // caption "7.00" comes from.
        LearningStep step(ctx, board, hooks, [this] { return tick += 7; });
        return step.Run();
    }

    // Tiles from the sentence's words (tile 0 = the last word), flags/weights, counts, typed tiles.
    void Typed(std::vector<std::string> tiles, std::vector<int> pairs, std::vector<int> counts,
               std::vector<int> typedTiles) {
        // Cleared first so repeated calls do not pile up tiles; only Text is set per tile, and
        // `pairs` holds two numbers a tile, so {1, 0, 1, 3} means tile 0 flag 1 weight 0 and tile
        // 1 flag 1 weight 3.
        board.WordTiles.clear();
        for (auto& text : tiles) {
            WordTile tile;
            tile.Text = text;
            board.WordTiles.push_back(tile);
        }
        board.WordWeightPairs = std::move(pairs);
        board.WordCounts = std::move(counts);
        board.TypedWordTiles = std::move(typedTiles);
    }

    CoreTestDb t;
    SentenceBoard board;
    RecordingHooks hooks{state, t};
    uint32_t tick = 1000;
    int module = 0;
};

// ---- Without typed words -------------------------------------------------------------------

struct UntypedCase {
    const char* name;
    int irange, igansw, irng_2, iaansw;
    bool shown;
    int newRange, newGood, newTyped, newAnswers;
    const char* due;
};

TEST_F(LearningStepTest, UntypedGradingTable) {
    const UntypedCase cases[] = {
        {"new sentence solved", 0, 0, 0, 0, false, 1, 1, 10, 1, "2024-03-11 00:00:00"},
        {"level 1 solved", 1, 1, 10, 1, false, 2, 2, 10, 2, "2024-03-11 12:00:00"},
        {"level 2 solved", 2, 2, 10, 2, false, 3, 3, 10, 3, "2024-03-12 12:00:00"},
        {"level 3 solved", 3, 3, 10, 3, false, 4, 4, 10, 4, "2024-03-14 12:00:00"},
        {"level 4 solved", 4, 4, 10, 7, false, 5, 5, 10, 8, "2024-03-18 12:00:00"},
        {"level 5 stays 5", 5, 9, 10, 20, false, 5, 10, 10, 21, "2024-03-18 12:00:00"},
        {"shown at level 1", 1, 3, 10, 4, true, 0, 0, 10, 4, "2024-03-10 12:28:48"},
        {"shown at level 4", 4, 7, 383, 9, true, 2, 0, 383, 9, "2024-03-10 12:28:48"},
        {"shown at level 0", 0, 0, 0, 0, true, 0, 0, 0, 0, "2024-03-10 12:28:48"},
    };
    for (const UntypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so the sentence is alone and its expected place is always its own
        // 40 plus 1.
        t.Exec("DELETE FROM items2;");
        ItemSpec s;
        s.irange = c.irange;
        s.igansw = c.igansw;
        s.irng_2 = c.irng_2;
        s.iaansw = c.iaansw;
        s.iplace = 40;
        s.strind = "1 5 0 2 x";
        const int id = Add(s);
        Step(id, c.shown);
        const CurrentRow r = t.Item(id);
        EXPECT_EQ(r.irange, c.newRange);
        EXPECT_EQ(r.igansw, c.newGood);
        EXPECT_EQ(r.irng_2, c.newTyped);
        EXPECT_EQ(r.iaansw, c.newAnswers);
        EXPECT_EQ(r.dtansn, c.due);
        EXPECT_EQ(r.dtansw, "2024-03-10 12:00:00");
        EXPECT_EQ(r.iplace, 41);           // alone in the table: after its own place
        EXPECT_EQ(r.strind, "1 5 0 2 x");  // no typed words: the weight list is left alone
    }
    EXPECT_TRUE(hooks.queued.empty());
}

// Row a, place 100, has 5 good answers against the 1 this success gives, so the sentence goes to
// 100 - 2 = 98 and is stored as 99.
TEST_F(LearningStepTest, SuccessPlacesBeforeAnEarlierSentenceOfTheModuleWithMoreGoodAnswers) {
    ItemSpec a;
    a.igansw = 5;
    a.iplace = 100;
    Add(a);
    ItemSpec b;
    b.iplace = 50;
    const int current = Add(b);
    EXPECT_EQ(Step(current).place, 99);  // its place - 2, stored + 1
    EXPECT_EQ(t.Item(current).iplace, 99);
}

// Both earlier rows have igansw 1, what this success gives the current sentence; the one added
// later, at 200, is the nearer, so 200 - 1 = 199 is stored as 200.
TEST_F(LearningStepTest, SuccessPlacesAtTheNearestEarlierSentenceWithAsManyGoodAnswers) {
    ItemSpec a;
    a.igansw = 1;
    a.iplace = 100;
    Add(a);
    a.iplace = 200;
    Add(a);  // nearer
    ItemSpec b;
    b.iplace = 5;
    const int current = Add(b);
    EXPECT_EQ(Step(current).place, 200);  // its place - 1, stored + 1
}

// The first two reference rows come from the sentence's own module only: an earlier sentence of
// another module that would match better is passed over.
TEST_F(LearningStepTest, SuccessReferenceRowsOfTheSameModuleOnly) {
    const int other = t.AddModule(true);
    // Were the other module's rows used, the first case would give 699 and the second 400; the own
    // row at 100 gives 99 (more answers: - 2, + 1) and 100 (as many: - 1, + 1).
    struct Case {
        const char* what;
        int otherGood, otherPlace;  // the competitor, another module's, added first (smallest id)
        int ownGood, ownPlace;      // the current sentence's module, added second
        int between;                // a second competitor after the own row (0: none)
        int place;                  // stored place
    } cases[] = {
        // More good answers: the earliest such row would be the competitor.
        {"more good answers", 5, 700, 5, 100, 0, 99},
        // As many good answers: the nearest earlier row would be the competitor added in between.
        {"as many good answers", 0, 0, 1, 100, 400, 100},
    };
    auto add = [&](int isound, int igansw, int iplace) {
        ItemSpec s;
        s.isound = isound;
        s.igansw = igansw;
        s.iplace = iplace;
        return t.AddItem(s);
    };
    for (const Case& c : cases) {
        t.Exec("DELETE FROM items2;");
        add(other, c.otherGood, c.otherPlace);
        add(module, c.ownGood, c.ownPlace);
        if (c.between) add(other, c.ownGood, c.between);
        const int current = add(module, 0, 5);
        EXPECT_EQ(Step(current).place, c.place) << c.what;
        EXPECT_EQ(t.Item(current).iplace, c.place) << c.what;
    }
}

TEST_F(LearningStepTest, SuccessOtherwisePlacesAfterTheLastQueuedSentenceWithNoMoreGoodAnswers) {
    // With no earlier row of its own module, the choice spans modules: the other module's row at
    // 300, igansw 0, is the last queued one without more good answers, giving 301, while `later`
    // at 500 has 5.
    const int other = t.AddModule(true);
    ItemSpec a;
    a.isound = other;
    a.iplace = 300;
    t.AddItem(a);  // another module, igansw 0
    ItemSpec b;
    b.iplace = 10;
    const int current = Add(b);
    ItemSpec later;
    later.igansw = 5;
    later.iplace = 500;
    Add(later);  // more answers, but after the current one
    EXPECT_EQ(Step(current).place, 301);
}

TEST_F(LearningStepTest, FailurePlacesAfterTheFifthToSeventhSentenceOfTheQueue) {
    // The failure draws exactly once, and its three outcomes pick the fifth, sixth or seventh of
    // the rows at places 10 to 100: a draw of 0 would give 51 and a draw of 2 would give 71.
    const std::vector<int> ids = AddQueue(10, [] {
        ItemSpec s;
        s.irange = 1;
        s.igansw = 3;
        return s;
    }());
    rng.Push(1);  // RandomBelow(3) = 1: offset 5, the 6th row
    Step(ids[0], true);
    EXPECT_EQ(t.Item(ids[0]).iplace, 61);
    EXPECT_EQ(rng.DrawCount(), 1);
}

TEST_F(LearningStepTest, FailureWithFewerThanFiveSentencesStaysAfterItsOwnPlace) {
    // Rows at 10, 20 and 30 have no fifth, so the failed sentence at 20 stays just after its own
    // place.
    const std::vector<int> ids = AddQueue(3);
    rng.Push(0);
    Step(ids[1], true);
    EXPECT_EQ(t.Item(ids[1]).iplace, 21);
}

TEST_F(LearningStepTest, SuccessfulAnswersAreCountedOnce) {
    ItemSpec s;
    s.iaansw = 7;
    const int id = Add(s);
    Step(id);
    EXPECT_EQ(t.Item(id).iaansw, 8);
}

// ---- With typed words ----------------------------------------------------------------------

TEST_F(LearningStepTest, TypedSuccessWithAnUntypedZeroWeightGivesScoreZero) {
    // Tile 0 "station." has flag 1 weight 0 and tile 1 "The" flag 1 weight 3; only tile 1 is
    // typed. The untyped zero weight sets irng_2 to 0, so it is due 2.4 hours ahead and takes
    // position 1, after the row at 20. The typed weight goes 3 to 4, irange and igansw stay,
    // iaansw rises by one and the typed text is queued lowercased.
    ItemSpec s;
    s.irange = 5;
    s.igansw = 12;
    s.irng_2 = 300;
    s.iaansw = 4;
    const std::vector<int> ids = AddQueue(3, s);
    Typed({"station.", "The"}, {1, 0, 1, 3}, {5, 0, 5, 0}, {1});
    Step(ids[2]);
    const CurrentRow r = t.Item(ids[2]);
    EXPECT_EQ(r.irng_2, 0);
    EXPECT_EQ(r.dtansn, "2024-03-10 14:24:00");  // 0.1 day
    EXPECT_EQ(r.iplace, 21);                     // position 1, no random part
    EXPECT_EQ(r.irange, 5);
    EXPECT_EQ(r.igansw, 12);
    EXPECT_EQ(r.iaansw, 5);
    EXPECT_EQ(r.strind, "1 0 1 4 ");
    EXPECT_EQ(rng.DrawCount(), 0);
    EXPECT_EQ(hooks.queued, std::vector<std::string>{"the"});
}

TEST_F(LearningStepTest, TypedSuccessInAOneSentenceTableTakesPositionZero) {
    ItemSpec s;
    s.igansw = 12;
    s.iplace = 7;
    const int id = Add(s);
    // The only row is the sentence itself at place 7, so position 0 stores 8.
    Typed({"x"}, {1, 0}, {0, 0}, {0});
    Step(id);
    EXPECT_EQ(t.Item(id).iplace, 8);
}

TEST_F(LearningStepTest, TypedSuccessWithEveryWordWellKnownGoesToTheEndOfTheQueue) {
    ItemSpec s;
    s.igansw = 12;
    const std::vector<int> ids = AddQueue(10, s);
    // Both typed weights rise by one (99 to 100, 100 to 101) while "at", flag 0, keeps 0 0; irng_2
    // reaches 900 and the place follows the last of the ten rows. Queued texts are lowercased,
    // lose the final period and write the apostrophe as '*', in tile order.
    Typed({"Station.", "at", "Don't"}, {1, 99, 0, 0, 1, 100}, {2, 0, 0, 0, 2, 0}, {0, 2});
    Step(ids[0]);
    const CurrentRow r = t.Item(ids[0]);
    EXPECT_EQ(r.irng_2, 900);
    EXPECT_EQ(r.dtansn, "2024-04-02 00:00:00");  // 22.5 days
    EXPECT_EQ(r.iplace, 101);
    EXPECT_EQ(r.strind, "1 100 0 0 1 101 ");
    EXPECT_EQ(hooks.queued, (std::vector<std::string>{"station", "don*t"}));
}

TEST_F(LearningStepTest, TypedSuccessScoreFollowsTheWeakestWord) {
    ItemSpec s;
    s.igansw = 12;
    const std::vector<int> ids = AddQueue(10, s);
    // Only "dogs" is typed, its weight 9 raised to 10 with count 2; "cats" is untyped with weight
    // 4 and count 7.
    Typed({"dogs", "cats"}, {1, 9, 0, 4}, {2, 0, 7, 0}, {0});  // 10 x 2 after the raise
    Step(ids[0]);
    const CurrentRow r = t.Item(ids[0]);
    EXPECT_EQ(r.irng_2, 383);                    // 382.98 rounded
    EXPECT_EQ(r.dtansn, "2024-03-20 01:47:14");  // 9.5745 days
    EXPECT_EQ(r.iplace, 31);                     // 10^(382.98/900) = 2.66: the third row
}

// On failure the typed weights go 1 to 0 and 3 to 1 while both flags stay 1, and the row's
// counters are untouched; it falls due 28.8 minutes ahead, and with two rows and a draw of 0 it
// stays after its own place 10.
TEST_F(LearningStepTest, TypedFailureLowersTheTypedWeightsAndKeepsTheRest) {
    ItemSpec s;
    s.irange = 3;
    s.igansw = 14;
    s.irng_2 = 200;
    s.iaansw = 9;
    s.strind = "1 1 1 3 ";
    const std::vector<int> ids = AddQueue(2, s);
    Typed({"one", "two"}, {1, 1, 1, 3}, {4, 0, 4, 0}, {0, 1});
    rng.Push(0);
    Step(ids[0], true);
    const CurrentRow r = t.Item(ids[0]);
    EXPECT_EQ(r.strind, "1 0 1 1 ");
    EXPECT_EQ(r.irange, 3);
    EXPECT_EQ(r.igansw, 14);
    EXPECT_EQ(r.irng_2, 200);
    EXPECT_EQ(r.iaansw, 9);
    EXPECT_EQ(r.dtansn, "2024-03-10 12:28:48");
    EXPECT_EQ(r.iplace, 11);
    EXPECT_TRUE(hooks.queued.empty());
}

// Pairs cover only 50 of the 60 tiles, yet strind comes back with two numbers per tile, and typed
// tile 55's weight, at index 2 x 55 + 1 = 111, is stored as 1.
TEST_F(LearningStepTest, LongSentenceKeepsTwoNumbersForEveryTile) {
    ItemSpec s;
    s.igansw = 12;
    const int id = Add(s);
    std::vector<std::string> tiles(60, "word");
    std::vector<int> pairs(100, 0);  // what a table for 50 tiles would hold
    Typed(tiles, pairs, std::vector<int>(100, 0), {55});
    Step(id);
    std::istringstream in(t.Item(id).strind);
    std::vector<int> numbers;
    for (int v; in >> v;) numbers.push_back(v);
    ASSERT_EQ(numbers.size(), 120u);
    EXPECT_EQ(numbers[111], 1);  // tile 55's weight
}

TEST_F(LearningStepTest, ZeroInputAfterStillGivesAFinitePlaceAndScore) {
    // With InputAfter 0 in both forms only bounds are checked: a place after one of the rows at 10
    // to 50, and a state score and history glrang of exactly 0.
    settings.InputAfter = 0;
    settings.InputAfterFloat = 0.0f;
    ItemSpec s;
    s.igansw = 12;
    const std::vector<int> ids = AddQueue(5, s);
    Typed({"a", "b"}, {1, 20, 0, 0}, {20, 0, 0, 0}, {0});
    rng.Push(2);
    const ScheduleResult r = Step(ids[0]);
    EXPECT_GE(r.place, 11);
    EXPECT_LE(r.place, 51);
    EXPECT_EQ(state.Score, 0.0f);
    CurrentRow h;
    t.db.Query("SELECT * FROM answcn;", h);
    EXPECT_EQ(h.glrang, 0.0f);
}

// ---- The step around the schedule ---------------------------------------------------------

TEST_F(LearningStepTest, StepRunsInOrderAndMovesToThePreselectedSentence) {
    // Three rows due at 11:00, an hour before the clock, at places 1, 2 and 3; a is current and b
    // preselected, so after a's success b becomes current and c, the next due row, is preselected.
    env.DebugMode = true;
    state.DebugLines = {"a", "b", "c", "d"};
    ItemSpec s;
    s.dtansn = "2024-03-10 11:00:00";
    s.iplace = 1;
    const int a = Add(s);
    s.iplace = 2;
    const int b = Add(s);
    s.iplace = 3;
    const int c = Add(s);
    state.ItemCount = 3;
    state.CurrentItemId = a;
    state.NextItemId = b;
    state.SentenceSolved = true;
    state.AnswerShown = false;
    Typed({"x"}, {1, 0}, {1, 0}, {0});
    board.TypedWordTiles.clear();
    LearningStep step(ctx, board, hooks, [this] { return tick += 7; });
    step.Run();

    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"ShowAnswerCount", "StopSound", "PrepareCurrentItem",
                                                     "ShowScoreLabels", "ResetLastPlayTick", "DisableNext",
                                                     "SwapSoundBuffers", "LoadPictures", "ShowStepTime"}));
    EXPECT_EQ(state.CurrentItemId, b);
    EXPECT_EQ(hooks.preparedId, b);
    EXPECT_EQ(state.NextItemId, c);  // a is no longer due
    EXPECT_EQ(hooks.nextIdAtSwap, c);
    EXPECT_FALSE(hooks.solvedAtSwap);
    EXPECT_FALSE(state.SentenceSolved);
    EXPECT_FALSE(state.AnswerShown);
    EXPECT_EQ(hooks.answerCount, 1);
    EXPECT_EQ(state.RunAnswerCount, 1);
    EXPECT_EQ(state.NowText, "2024-03-10 12:00:00");
    EXPECT_EQ(state.LastNextTime, clock.Now());

    // Score: one good answer of 3 x 12 possible (0.926) + typed-word score 10 / 9 / 3 / 3 (0.123).
    EXPECT_NEAR(state.Score, 1.04938f, 1e-4);
    EXPECT_EQ(hooks.scoreWhenPrepared, state.Score);
    EXPECT_EQ(hooks.historyRowsWhenPrepared, 0);  // the history row comes after the layout
    EXPECT_EQ(hooks.labels.score, "1");
    EXPECT_EQ(hooks.labels.score2, "0494");
    EXPECT_EQ(hooks.labels.daysLeft, "-1.00");
    EXPECT_EQ(hooks.caption, "7.00");

    EXPECT_EQ(state.AnswerHistoryCount, 1);
    CurrentRow h;
    t.db.Query("SELECT * FROM answcn;", h);
    EXPECT_EQ(h.dtdate, "2024-03-10 12:00:00");
    EXPECT_EQ(h.isentn, 3);
    EXPECT_EQ(t.Count("SELECT count(*) FROM answcn WHERE glrang='1.04938' AND glansn='0.00000';"), 1);

    // The first line is dropped, the next two move up, a new line takes the third slot and the
    // last stays where it was.
    EXPECT_EQ(state.DebugLines, (std::array<std::string, 4>{"b", "c", "4 10", "d"}));
}

TEST_F(LearningStepTest, FailureAddsNoDebugLine) {
    env.DebugMode = true;
    const std::vector<int> ids = AddQueue(2);
    state.DebugLines = {"a", "b", "c", "d"};
    rng.Push(0);
    Step(ids[0], true);
    EXPECT_EQ(state.DebugLines, (std::array<std::string, 4>{"a", "b", "c", "d"}));
    EXPECT_EQ(hooks.caption, "7.00");
}

TEST_F(LearningStepTest, OutsideDebugModeNoLinesAndNoCaption) {
    // Without debug mode ShowStepTime is not called, so LoadPictures ends the step.
    const std::vector<int> ids = AddQueue(2);
    state.DebugLines = {"a", "b", "c", "d"};
    Step(ids[0]);
    EXPECT_EQ(state.DebugLines, (std::array<std::string, 4>{"a", "b", "c", "d"}));
    EXPECT_TRUE(hooks.caption.empty());
    EXPECT_EQ(hooks.calls.back(), "LoadPictures");
}

// The step's statements are committed together when the step ends; a transaction the caller
// holds is joined and left open, and rolling it back undoes the whole step.
TEST_F(LearningStepTest, WritesOfAStepAreCommittedTogetherOrJoinTheCallersTransaction) {
    // Without a caller's transaction the step leaves the connection in autocommit with its history
    // row and iaansw written; inside the caller's BEGIN it leaves the transaction open, and the
    // ROLLBACK removes the second step's history row and count.
    const auto ids = AddQueue(6);
    Step(ids[0]);
    EXPECT_TRUE(sqlite3_get_autocommit(lq::test::RawHandle(t.db)));
    EXPECT_EQ(t.Count("SELECT count(*) FROM answcn;"), 1);
    EXPECT_EQ(t.Item(ids[0]).iaansw, 1);

    t.Exec("BEGIN;");
    Step(ids[1]);
    EXPECT_FALSE(sqlite3_get_autocommit(lq::test::RawHandle(t.db)));
    t.Exec("ROLLBACK;");
    EXPECT_EQ(t.Count("SELECT count(*) FROM answcn;"), 1);
    EXPECT_EQ(t.Item(ids[1]).iaansw, 0);
}

}  // namespace
}  // namespace lq
