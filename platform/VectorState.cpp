#include "platform/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace lq {

#if defined(__x86_64__) || defined(__i386__)
namespace {

bool HasAvx() {
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

// XGETBV with ECX = 1 (the state components in use): CPUID leaf 0xD, sub-leaf 1, EAX bit 2, and
// the operating system's XSAVE support (CPUID leaf 1, ECX bit 27).
bool HasXinuse() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27))) return false;
        if (__get_cpuid_max(0, nullptr) < 0xD) return false;
        __cpuid_count(0xD, 1, a, b, c, d);
        return (a & (1u << 2)) != 0;
    }();
    return has;
}

__attribute__((target("avx"))) void ZeroUpper() { _mm256_zeroupper(); }

}  // namespace

void ClearUpperVectorState() {
    if (HasAvx()) ZeroUpper();
}

bool UpperVectorStateInUse() {
    if (!HasXinuse()) return false;
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    // Bit 2: the upper halves of YMM0-15; bit 6: the upper halves of ZMM0-15.
    return (lo & ((1u << 2) | (1u << 6))) != 0;
}

#else

void ClearUpperVectorState() {}
bool UpperVectorStateInUse() { return false; }

#endif

}  // namespace lq
