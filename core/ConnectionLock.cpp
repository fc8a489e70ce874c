#include "core/ConnectionLock.h"

#include <chrono>

#include "core/BusyWait.h"

namespace lq {

ConnectionLock::ConnectionLock(sqlite3* db) : mutex_(db ? sqlite3_db_mutex(db) : nullptr) {
    // Free (or already this thread's): the usual case costs nothing more.
    if (sqlite3_mutex_try(mutex_) == SQLITE_OK) return;
    const auto start = std::chrono::steady_clock::now();
    sqlite3_mutex_enter(mutex_);
    ChargeWaitBehindOtherThread(
        db, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace lq
