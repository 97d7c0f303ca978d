#include "whetstone/MathLibrary.h"

#include <cstdint>

// glibc tells what it found usable when it started, which is what it picks its code by: no CPUID
// of our own, which a hypervisor may trap at the cost of a tenth of a millisecond. Its header
// declares C's _Bool, which only GCC takes in C++.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define CPUGAUGE_C_LIBRARY_FEATURES 1
#else
#include <cpuid.h>
#endif

namespace cpugauge {

namespace {

struct Features {
    bool avx = false, fma = false, avx2 = false, fma4 = false;
};

#if CPUGAUGE_C_LIBRARY_FEATURES
Features usable()
{
    return {CPU_FEATURE_ACTIVE(AVX), CPU_FEATURE_ACTIVE(FMA), CPU_FEATURE_ACTIVE(AVX2),
            CPU_FEATURE_ACTIVE(FMA4)};
}
#else
// Whether the system saves the AVX registers on a switch: without that, AVX and what builds on it
// cannot be used, whatever CPUID says.
bool systemKeepsAvxState()
{
    std::uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 0x6) == 0x6; // SSE and AVX state
}

Features usable()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    Features features;
    if (__get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 27)) && systemKeepsAvxState()) {
        features.avx = c & (1u << 28);
        features.fma = c & (1u << 12);
        features.avx2 = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 5));
        features.fma4 = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 16));
    }
    return features;
}
#endif

} // namespace

// glibc's x86 maths picks its code for sin, cos, atan, exp and log by these: FMA with AVX2, FMA4,
// or AVX.
std::string MathFeatures()
{
    const Features features = usable();
    std::string names;
    for (const auto &[present, name] :
         {std::pair{features.avx, "avx"}, std::pair{features.fma, "fma"},
          std::pair{features.avx2, "avx2"}, std::pair{features.fma4, "fma4"}})
        if (present)
            names += (names.empty() ? "" : " ") + std::string(name);
    return names.empty() ? "none" : names;
}

} // namespace cpugauge
