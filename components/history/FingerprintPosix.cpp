/*
 * Fills the part of a fingerprint the system reports on POSIX: processor identity and microcode
 * from /proc/cpuinfo, the kernel release from uname, and the allowed processors from the affinity
 * mask. A source that fails leaves its field empty, which means not known.
 */
#include "history/Fingerprint.h"

#include <sched.h>
#include <sys/utsname.h>

#include <fstream>

namespace cpugauge {

namespace {

// The first processor's entry of /proc/cpuinfo: every processor of a machine has the same.
void readCpuInfo(Fingerprint &fingerprint)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    // The loop stops at the first blank line, which ends the first processor's block; an
    // unreadable file yields no lines. x86 and ARM key names map to the same fields.
    while (std::getline(in, line) && !line.empty()) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        // Spaces and tabs before the colon are trimmed, so "cpu family\t" matches.
        key.erase(key.find_last_not_of(" \t") + 1);
        const auto start = line.find_first_not_of(' ', colon + 1);
        const std::string value = start == std::string::npos ? "" : line.substr(start);
        if (key == "vendor_id" || key == "CPU implementer")
            fingerprint.cpuVendor = value;
        else if (key == "cpu family" || key == "CPU architecture")
            fingerprint.cpuFamily = value;
        else if (key == "model" || key == "CPU part")
            fingerprint.cpuModel = value;
        else if (key == "stepping" || key == "CPU revision")
            fingerprint.cpuStepping = value;
        else if (key == "microcode")
            fingerprint.microcode = value;
    }
}

std::string allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // On failure the field stays empty.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return {};
    std::vector<int> cpus;
    // Every slot up to CPU_SETSIZE is scanned, so gaps in the mask show up in the list.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return CpuListText(cpus);
}

} // namespace

Fingerprint MachineFingerprint()
{
    Fingerprint fingerprint;
    readCpuInfo(fingerprint);
    if (utsname name{}; uname(&name) == 0)
        fingerprint.kernel = name.release;
    fingerprint.cpusAllowed = allowedCpus();
    return fingerprint;
}

} // namespace cpugauge
