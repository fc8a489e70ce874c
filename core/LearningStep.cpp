#include "core/LearningStep.h"

#include <array>
#include <optional>
#include <string>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/BusyWait.h"
#include "core/CurrentRow.h"
#include "core/Database.h"
#include "core/Random.h"
#include "core/SentenceBoard.h"
#include "core/Settings.h"
#include "core/Transaction.h"
#include "core/WriteReports.h"
#include "platform/CNumbers.h"
#include "platform/Tick.h"

namespace lq {

// What the answer comes to, worked out inside the step's transaction while the program's state
// stays as it is: the answered sentence graded (its new schedule written), the sentence that
// follows it chosen, and the score of the rows as they now stand.
struct LearningStep::Answer {
    DateTime now = 0;
    std::string nowText;       // the same as date text
    bool writes = false;       // the transaction was begun: the step's rows are written in it
    ScheduleResult schedule;   // `found` false when nothing was written
    int current = -1;          // the pre-selected sentence, which goes on the board
    int next = -1;             // the new following sentence
    float score = 0;
};

// What the Learn page showed of the stored answers before the step.
struct LearningStep::Progress {
    float score = 0;
    float daysToTarget = -1;
    std::array<std::string, 4> debugLines;
};

namespace {

// The answered sentence as the grading takes it.
ScheduleInput AnsweredItem(const LearnState& state, const CommonSettings& settings, DateTime now,
                           const std::string& nowText) {
    ScheduleInput in;
    in.itemId = state.CurrentItemId;
    in.itemCount = state.ItemCount;
    in.inputAfterFloat = settings.InputAfterFloat;
    in.scheduleExponent = settings.ScheduleExponent;
    in.now = now;
    in.nowText = nowText;
    in.success = state.SentenceSolved && !state.AnswerShown;
    return in;
}

}  // namespace

LearningStep::LearningStep(const AppContext& ctx, SentenceBoard& board, LearningStepHooks& hooks,
                           std::function<uint32_t()> tickMs)
    : ctx_(ctx), board_(board), hooks_(hooks), tickMs_(tickMs ? std::move(tickMs) : std::function<uint32_t()>(TickCountMs)) {}

ScheduleResult LearningStep::Run() {
    const uint32_t startTick = tickMs_();
    const DateTime now = ctx_.clock->Now();
    LearnState& state = *ctx_.state;
    hooks_.ShowAnswerCount(state.RunAnswerCount + 1);
    hooks_.StopSound();

    // The whole step waits at most once for another program's lock: at its BEGIN. Once the step
    // holds the exclusive lock no other program can read or write the file until the commit, so
    // none of the step's own reads can be refused by a lock.
    const OperationWait wait(*ctx_.db);
    // The step's writes are stored together or not at all: after the first failed statement (or
    // the engine's own rollback) the later writes do not run, and nothing is committed. A
    // caller's open transaction is joined.
    Transaction transaction(*ctx_.db);
    Answer answer{now, DateText(now)};
    if (const std::optional<SqlResult> why = GradeAndChooseNext(transaction, answer))
        return KeepSentence(transaction, *why);

    // From here on the learner goes on to the following sentence, stored or not.
    const Progress before{state.Score, state.DaysToTarget, state.DebugLines};
    GoOn(answer);
    hooks_.PrepareCurrentItem();
    if (answer.writes) AppendAnswerHistoryRow(*ctx_.db, *ctx_.row, answer.score, state.ItemCount, answer.now);
    const float daysToTarget = ReadForecast(state.DaysToTarget);
    const SqlResult stored = transaction.Commit();
    if (stored.ok())
        Stored(answer, daysToTarget);
    else
        NotStored(transaction, stored, answer, before, daysToTarget);
    hooks_.ShowScoreLabels(MakeScoreLabelTexts(state.Score, state.DaysToTarget));
    ReadyForTheNewSentence(startTick);
    return stored.ok() ? answer.schedule : ScheduleResult{};
}

// Grades the answer and chooses the following sentence in the step's transaction. Nothing of the
// program's state changes here; the reason the step cannot go on, when it cannot.
std::optional<SqlResult> LearningStep::GradeAndChooseNext(Transaction& transaction, Answer& answer) {
    Database& db = *ctx_.db;
    CurrentRow& row = *ctx_.row;
    const LearnState& state = *ctx_.state;
    const SqlResult begun = transaction.BeginOrJoin(Transaction::Mode::Exclusive);
    if (!begun.ok() && IsLockFailure(begun)) return begun;
    answer.writes = begun.ok();
    if (answer.writes)
        answer.schedule = RescheduleAnsweredItem(db, row, *ctx_.rng,
                                                 AnsweredItem(state, *ctx_.settings, answer.now, answer.nowText), board_);
    answer.current = state.NextItemId;
    {
        // The learner goes on only with a following sentence that was read.
        const FailureWatch choice(db);
        answer.next = SelectNextItem(db, row, *ctx_.clock, answer.current);
        if (choice.Failed()) return choice.First();
    }
    if (transaction.Failed() && IsLockFailure(transaction.FirstFailure())) return transaction.FirstFailure();
    answer.score = ReadScore(state.Score);
    return std::nullopt;
}

// A step that is not stored and cannot go on with what it read: the sentence stays on the board
// as it was (tiles, sound, the following sentence, the score) and the learner can answer again.
ScheduleResult LearningStep::KeepSentence(Transaction& transaction, const SqlResult& why) {
    transaction.Rollback();
    hooks_.ShowAnswerCount(ctx_.state->RunAnswerCount);
    ReportAnswerKept(why);
    return {};
}

// The learner goes on, whether or not the step is stored: the step's time, the answer counted,
// the graded weights on the board, debug mode's scheduling line, the pre-selected sentence current
// with the new one following it, and the score.
void LearningStep::GoOn(const Answer& answer) {
    LearnState& state = *ctx_.state;
    const ScheduleResult& graded = answer.schedule;
    state.LastNextTime = answer.now;
    state.NowText = answer.nowText;
    ++state.RunAnswerCount;
    if (graded.found) board_.WordWeightPairs = graded.weights;
    if (ctx_.env && ctx_.env->DebugMode && graded.found && graded.success) {
        state.DebugLines[0] = state.DebugLines[1];
        state.DebugLines[1] = state.DebugLines[2];
        state.DebugLines[2] = std::to_string(graded.place) + " " + std::to_string(graded.irng_2);
    }
    state.CurrentItemId = answer.current;
    state.NextItemId = answer.next;
    state.Score = answer.score;
}

// The step is stored: its history row counts, the forecast holds, and the typed words go to the
// sound thread for the word statistics.
void LearningStep::Stored(const Answer& answer, float daysToTarget) {
    LearnState& state = *ctx_.state;
    ++state.AnswerHistoryCount;
    state.DaysToTarget = daysToTarget;
    for (const std::string& word : answer.schedule.answeredWords) hooks_.QueueAnsweredWord(word);
}

// The step is not stored: nothing of it counts, the score, the forecast and the scheduling lines
// are those of what is stored, and the learner is told.
void LearningStep::NotStored(Transaction& transaction, const SqlResult& why, const Answer& answer,
                             const Progress& before, float daysToTarget) {
    LearnState& state = *ctx_.state;
    transaction.Rollback();
    state.DebugLines = before.debugLines;
    if (answer.writes) {
        // What the step read included its own writes.
        state.Score = ReadScore(before.score);
        state.DaysToTarget = ReadForecast(before.daysToTarget);
    } else {
        state.DaysToTarget = daysToTarget;
    }
    if (IsLockFailure(why))
        ReportAnswerLost(why);
    else
        ReportAnswersNotSaved(state, why);
}

// The new sentence waits to be answered: the flags cleared, the timer to play it at its next
// tick, Next disabled, the sound buffers swapped (the new following sentence's sound is built
// next), its pictures, and in debug mode the step's duration in the caption.
void LearningStep::ReadyForTheNewSentence(uint32_t startTick) {
    LearnState& state = *ctx_.state;
    state.SentenceSolved = false;
    state.AnswerShown = false;
    hooks_.ResetLastPlayTick();
    hooks_.DisableNext();
    hooks_.SwapSoundBuffers();
    hooks_.LoadPictures();
    if (ctx_.env && ctx_.env->DebugMode) hooks_.ShowStepTime(FormatFixed(static_cast<double>(tickMs_() - startTick), 2));
}

// The score as read now; `shown` when what it reads cannot be read.
float LearningStep::ReadScore(float shown) const {
    const FailureWatch reads(*ctx_.db);
    const float score = ComputeScore(*ctx_.db, *ctx_.row, ctx_.state->ItemCount, ctx_.settings->InputAfter);
    return reads.Failed() ? shown : score;
}

// The forecast as read now; `shown` when what it reads cannot be read.
float LearningStep::ReadForecast(float shown) const {
    const FailureWatch reads(*ctx_.db);
    float days = shown;
    UpdateDaysToTarget(*ctx_.db, *ctx_.row, days);
    return reads.Failed() ? shown : days;
}

}  // namespace lq
