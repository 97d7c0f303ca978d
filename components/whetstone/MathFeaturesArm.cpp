#include "whetstone/MathLibrary.h"

#if defined(__linux__) && defined(__aarch64__)
#include <sys/auxv.h>
#endif

namespace cpugauge {

// The kernel's hardware capabilities a 64-bit ARM maths library may pick its code by: floating
// point, Advanced SIMD, SVE and SVE2.
std::string MathFeatures()
{
#if defined(__linux__) && defined(__aarch64__)
    const unsigned long hwcap = getauxval(AT_HWCAP);
    const unsigned long hwcap2 = getauxval(AT_HWCAP2);
    std::string features;
    for (const auto &[present, name] :
         {std::pair{(hwcap & (1UL << 0)) != 0, "fp"}, std::pair{(hwcap & (1UL << 1)) != 0, "asimd"},
          std::pair{(hwcap & (1UL << 22)) != 0, "sve"},
          std::pair{(hwcap2 & (1UL << 1)) != 0, "sve2"}})
        if (present)
            features += (features.empty() ? "" : " ") + std::string(name);
    return features.empty() ? "none" : features;
#else
    return "unknown";
#endif
}

} // namespace cpugauge
