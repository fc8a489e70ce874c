/*
 * Reports a broken invariant as a critical message in the core log and on standard error, then
 * aborts.
 */
#include "core/Invariant.h"

#include <cstdio>
#include <cstdlib>

#include "core/Log.h"

namespace lq {

void InvariantBroken(const std::string& what, const char* file, int line) {
    qCCritical(lcCore, "Invariant broken at %s:%d: %s", file, line, what.c_str());
    std::fprintf(stderr, "Invariant broken at %s:%d: %s\n", file, line, what.c_str());
    std::abort();
}

}  // namespace lq
