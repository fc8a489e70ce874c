/*
 * Holds typed-answer words in a mutex-guarded vector used as a stack, and writes each one as a
 * count in wrdstt. A drain pops the newest word under the queue's lock, then writes it under the
 * connection's lock. A word that must wait is put back on top, so the remaining order is unchanged
 * for the next drain.
 */
#include "sound/AnsweredWords.h"

#include <algorithm>

#include "core/BusyWait.h"

namespace lq {

bool AnsweredWordQueue::Push(std::string word) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (words_.size() >= kCapacity) return false;
    words_.push_back(std::move(word));
    return true;
}

// PutBack ignores kCapacity, so a word that was taken is never lost. If Push filled the queue
// meanwhile, the size becomes 101.
void AnsweredWordQueue::PutBack(std::string word) {
    std::lock_guard<std::mutex> lock(mutex_);
    words_.push_back(std::move(word));
}

std::optional<std::string> AnsweredWordQueue::PopNewest() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (words_.empty()) return std::nullopt;
    std::string word = std::move(words_.back());
    words_.pop_back();
    return word;
}

size_t AnsweredWordQueue::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return words_.size();
}

SqlResult ApplyAnsweredWord(Database& db, const std::string& word, bool* deferred) {
    // Cleared first, so the caller can test it after any early return.
    if (deferred) *deferred = false;
    if (!db.IsOpen()) return {SQLITE_MISUSE, "no database connection"};
    // The check and the write together, so that no operation of the other thread begins between.
    const ConnectionLock lock = db.Lock();
    // With a null deferred, the count is written even inside a transaction.
    if (deferred && db.InTransaction()) {
        *deferred = true;
        return {};
    }
    return db.ExecCached("UPDATE wrdstt SET ianswr=ifnull(ianswr,0)+1 WHERE twordd=?;", {word});
}

int DrainAnsweredWords(AnsweredWordQueue& queue, Database& db, SqlResult* firstFailure, DrainWait wait) {
    BusyBudget budget(std::min(wait.budgetMs, db.BusyTimeout()));
    const OperationWait operation(db, budget);
    int taken = 0;
    // Each word is taken under the queue's lock and written outside it.
    while (std::optional<std::string> word = queue.PopNewest()) {
        bool deferred = false;
        const SqlResult r = ApplyAnsweredWord(db, *word, &deferred);
        // Stopping at the first held-back word keeps it and every older word queued, with it on
        // top.
        if (deferred || (wait.keepLockedOut && IsLockFailure(r))) {
            queue.PutBack(std::move(*word));
            break;
        }
        // Only the first failure is recorded, and only while the caller's result is still ok.
        if (!r.ok() && firstFailure && firstFailure->ok()) *firstFailure = r;
        ++taken;
    }
    return taken;
}

int DrainAnsweredWords(AnsweredWordQueue& queue, Database& db, SqlResult* firstFailure) {
    return DrainAnsweredWords(queue, db, firstFailure, DrainWait{db.BusyTimeout(), false});
}

}  // namespace lq
