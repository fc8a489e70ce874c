#pragma once
// The services of one run as a test or a benchmark hands them to the part it drives: the
// program's environment, the learning state, the settings, a row store, a clock that stands still
// until it is set and a scripted random source, all owned here, and `ctx` pointing at them and at
// the caller's database. A part that needs another clock, random source or settings file points
// ctx at its own.
#include <string>
#include <utility>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/CurrentRow.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "platform/DateTime.h"

namespace lq::test {

// Shows the time it is given.
class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime t = 0) : t_(t) {}
    DateTime Now() override { return t_; }
    void Set(DateTime t) { t_ = t; }
    void Advance(double days) { t_ += days; }

private:
    DateTime t_;
};

struct AppFixture {
    explicit AppFixture(Database* db = nullptr, std::string programDir = {}) {
        env.ProgramDir = std::move(programDir);
        ctx.env = &env;
        ctx.state = &state;
        ctx.settings = &settings;
        ctx.db = db;
        ctx.row = &row;
        ctx.clock = &clock;
        ctx.rng = &rng;
    }
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    ProgramEnv env;
    LearnState state;
    CommonSettings settings;
    CurrentRow row;
    FixedClock clock;
    ScriptedRandom rng;
    AppContext ctx;
};

}  // namespace lq::test
