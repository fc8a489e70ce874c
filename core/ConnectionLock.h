#pragma once
// The connection's own mutex (serialized mode), held for a scope: statements of other threads
// wait, those of this thread run (the mutex is recursive). Lets a caller run a statement and read
// what only the last statement leaves behind (sqlite3_changes, sqlite3_get_autocommit) without
// another thread's statement in between. Does nothing on a connection without a mutex.
//
// The two threads share the connection, so a statement of one may have to wait while the other
// waits inside a statement for another program's lock. The time spent here, behind the other
// thread, counts against this thread's operation on the connection (core/BusyWait.h), so an
// operation waits once in all, whichever thread the lock holds up.
#include <sqlite3.h>

namespace lq {

class ConnectionLock {
public:
    explicit ConnectionLock(sqlite3* db);
    ~ConnectionLock() { sqlite3_mutex_leave(mutex_); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* mutex_;  // null when the library is single-threaded; the calls accept that
};

}  // namespace lq
