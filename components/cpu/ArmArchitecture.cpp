#include "cpu/ArmArchitecture.h"

#include <algorithm>
#include <cctype>

namespace cpugauge {

namespace {

// Bits of AArch64's AT_HWCAP2 (the kernel's asm/hwcap.h).
constexpr std::uint64_t kHwcap2Sve2 = std::uint64_t{1} << 1;
constexpr std::uint64_t kHwcap2Sme = std::uint64_t{1} << 23;

// The number at the start of the first "CPU architecture" line's value: "7" and "5TEJ" on 32-bit
// kernels, "8" on 64-bit ones (whatever the processor), "AArch64" on the earliest 64-bit ones.
int cpuinfoVersion(std::string_view cpuinfo)
{
    constexpr std::string_view kKey = "CPU architecture";
    while (!cpuinfo.empty()) {
        const auto end = cpuinfo.find('\n');
        std::string_view line = cpuinfo.substr(0, end);
        cpuinfo = end == std::string_view::npos ? std::string_view() : cpuinfo.substr(end + 1);
        const auto colon = line.find(':');
        if (line.substr(0, kKey.size()) != kKey || colon == std::string_view::npos ||
            line.find_first_not_of(" \t", kKey.size()) != colon)
            continue;
        std::string_view value = line.substr(colon + 1);
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        if (value.substr(0, 7) == "AArch64")
            return 8;
        int version = 0;
        for (const char c : value) {
            if (!std::isdigit(static_cast<unsigned char>(c)) || version > 99)
                break;
            version = version * 10 + (c - '0');
        }
        return version;
    }
    return 0;
}

} // namespace

int ArmArchitectureFrom(const ArmProbe &probe)
{
    int version = cpuinfoVersion(probe.cpuinfo);
    if (probe.hwcap != 0)
        version = std::max(version, 8);
    if (probe.hwcap2 & (kHwcap2Sve2 | kHwcap2Sme))
        version = std::max(version, 9);
    return version;
}

std::string ArmArchitectureText(int version)
{
    if (version <= 0)
        return "ARM";
    return "ARMv" + std::to_string(version);
}

} // namespace cpugauge
