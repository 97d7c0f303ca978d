#include "history/Fingerprint.h"

#include <windows.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace cpugauge {

namespace {

// The processor as Linux's /proc/cpuinfo names it, so that the fields read alike on both: the
// vendor's string; family, model and stepping in decimal, their extended parts folded in.
void readProcessor(Fingerprint &fingerprint)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
        return;
    char vendor[13] = {};
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    fingerprint.cpuVendor = vendor;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return;
    unsigned family = (eax >> 8) & 0xf;
    unsigned model = (eax >> 4) & 0xf;
    if (family == 0xf)
        family += (eax >> 20) & 0xff;
    if (family >= 0x6)
        model += ((eax >> 16) & 0xf) << 4;
    fingerprint.cpuFamily = std::to_string(family);
    fingerprint.cpuModel = std::to_string(model);
    fingerprint.cpuStepping = std::to_string(eax & 0xf);
#else
    (void)fingerprint;
#endif
}

// The microcode revision Windows found at start, as its registry keeps it: Intel's in the high
// half of the value, AMD's in the low one.
std::string microcode()
{
    unsigned char bytes[8] = {};
    DWORD size = sizeof bytes;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     L"Update Revision", RRF_RT_REG_BINARY, nullptr, bytes, &size) != ERROR_SUCCESS)
        return {};
    std::uint64_t value = 0;
    for (DWORD i = size; i-- > 0;)
        value = value << 8 | bytes[i];
    const std::uint64_t revision = (value >> 32) ? (value >> 32) : value;
    if (revision == 0)
        return {};
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(revision));
    return text;
}

// Windows's own version ("10.0.19045"): the kernel's, which GetVersionEx would hide from a
// program without a manifest that names it.
std::string windowsVersion()
{
    using GetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get = ntdll ? reinterpret_cast<GetVersion>(
                                 reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!get || get(&version) != 0)
        return {};
    return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
           "." + std::to_string(version.dwBuildNumber);
}

std::string allowedCpus()
{
    DWORD_PTR processMask = 0, systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        return {};
    std::vector<int> cpus;
    for (int cpu = 0; cpu < static_cast<int>(sizeof processMask * 8); ++cpu)
        if (processMask >> cpu & 1)
            cpus.push_back(cpu);
    return CpuListText(cpus);
}

} // namespace

Fingerprint MachineFingerprint()
{
    Fingerprint fingerprint;
    readProcessor(fingerprint);
    fingerprint.microcode = microcode();
    fingerprint.kernel = windowsVersion();
    fingerprint.cpusAllowed = allowedCpus();
    return fingerprint;
}

} // namespace cpugauge
