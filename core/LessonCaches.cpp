/*
 * Answers the learning step's questions about the lesson tables from three in-memory caches of one
 * connection. Each public call takes the connection's lock, returns false when the caches are off
 * or another connection's write is noticed, fills what is missing, and then asks the cache
 * concerned. Row reports go to all three caches, and a stale notice drops all three so that the
 * next call refills them.
 */
#include "core/LessonCaches.h"

namespace lq {

LessonCaches::LessonCaches(const Database& db)
    : db_(db), enabled_(Database::RowHooks()), items_(db), due_(db), history_(db) {}

LessonCaches* LessonCaches::Of(const Database& db) {
    LessonCaches* caches = db.Listener<LessonCaches>();
    return caches && caches->enabled_ ? caches : nullptr;
}

void LessonCaches::SetEnabled(const Database& db, bool enabled) {
    const ConnectionLock lock = db.Lock();
    if (LessonCaches* caches = db.Listener<LessonCaches>()) {
        caches->enabled_ = enabled && Database::RowHooks();
        // Every switch drops all three caches, so the next use refills them from the tables
        // whichever way the switch went.
        caches->OnStale();
    }
}

void LessonCaches::OnRowChange(const RowChange& change) {
    items_.OnRowChange(change);
    due_.OnRowChange(change);
    history_.OnRowChange(change);
}

void LessonCaches::OnStale() {
    items_.Drop();
    due_.Drop();
    history_.Drop();
}

bool LessonCaches::FillItems() {
    const bool totals = !items_.Filled() && items_.BeginFill();
    const bool due = !due_.Filled() && due_.BeginFill();
    if (totals || due) {
        // The due queue's columns first, then the totals'.
        const char* columns = !totals ? "dtansn, isound, iplace, rowid"
                              : due   ? "dtansn, isound, iplace, rowid, irng_2, igansw"
                                      : "irng_2, igansw";
        // When both caches are filled, the totals' columns come after the due queue's four
        // (row[4], row[5]); when the totals are filled alone, they are row[0] and row[1].
        const int t = due ? 4 : 0;
        const SqlResult r = db_.ScanValues(columns, "items2", [&](sqlite3_value** row) {
            if (due) due_.FillRow(row[0], row[1], row[2], sqlite3_value_int64(row[3]));
            if (totals) items_.FillRow(row[t], row[t + 1]);
        });
        if (totals) items_.EndFill(r.ok());
        if (due) due_.EndFill(r.ok());
    }
    return items_.Filled() && due_.Filled();
}

bool LessonCaches::Fill() {
    const ConnectionLock lock = db_.Lock();
    if (!enabled_ || !db_.NoticeOtherWrites()) return false;
    // FillItems runs before the history is filled, so a failed history fill does not skip the
    // items2 scan, nor the reverse.
    const bool items = FillItems();
    return history_.EnsureFilled() && items;
}

bool LessonCaches::ReadTotals(ItemTotals& out) {
    const ConnectionLock lock = db_.Lock();
    if (!enabled_ || !db_.NoticeOtherWrites()) return false;
    // The fill's result is not returned; items_.Read answers on its own.
    FillItems();
    return items_.Read(out);
}

bool LessonCaches::FirstDue(const std::string& now, long long exclude, const std::vector<long long>& modules,
                            long long& id) {
    const ConnectionLock lock = db_.Lock();
    if (!enabled_ || !db_.NoticeOtherWrites()) return false;
    FillItems();
    return due_.FirstDue(now, exclude, modules, id);
}

bool LessonCaches::FirstQueued(long long exclude, const std::vector<long long>& modules, long long& id) {
    const ConnectionLock lock = db_.Lock();
    if (!enabled_ || !db_.NoticeOtherWrites()) return false;
    FillItems();
    return due_.FirstQueued(exclude, modules, id);
}

bool LessonCaches::CountHistoryBetween(const std::string* after, const std::string* upTo, int n, long long* counts) {
    const ConnectionLock lock = db_.Lock();
    return enabled_ && db_.NoticeOtherWrites() && history_.CountBetween(after, upTo, n, counts);
}

bool LessonCaches::NewestHistory(long long offset, long long count, std::vector<HistoryRow>& rows) {
    const ConnectionLock lock = db_.Lock();
    return enabled_ && db_.NoticeOtherWrites() && history_.Newest(offset, count, rows);
}

}  // namespace lq
