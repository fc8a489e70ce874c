#pragma once
// Checks of what a structure keeps by hand (the caches of the lesson tables): on in the builds
// without NDEBUG (Debug, and the sanitizer builds of scripts/test), where a broken invariant stops
// the program with what broke and where; compiled out of the others.
#include <string>

namespace lq {

// Whether LQ_CHECK_INVARIANT checks (costly checks ask this before they start).
#ifdef NDEBUG
inline constexpr bool kCheckInvariants = false;
#else
inline constexpr bool kCheckInvariants = true;
#endif

// Reports a broken invariant (standard error and the log) and aborts.
[[noreturn]] void InvariantBroken(const std::string& what, const char* file, int line);

}  // namespace lq

// `problem`: an expression giving the empty text when all is well, else what is broken. Not
// evaluated at all where the checks are off.
#ifdef NDEBUG
#define LQ_CHECK_INVARIANT(problem) ((void)0)
#else
#define LQ_CHECK_INVARIANT(problem)                                                        \
    do {                                                                                   \
        const std::string lqInvariantProblem = (problem);                                  \
        if (!lqInvariantProblem.empty()) ::lq::InvariantBroken(lqInvariantProblem, __FILE__, __LINE__); \
    } while (0)
#endif
