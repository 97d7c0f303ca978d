#pragma once

#include <string>
#include <vector>

namespace cpugauge {

struct Conditions;

// What must stay the same for two runs to be compared: the processor, the microcode, the kernel,
// the hypervisor, the clock governor and the processors the program may use. A source the
// system does not tell stays empty.
struct Fingerprint {
    std::string cpuVendor, cpuFamily, cpuModel, cpuStepping;
    std::string microcode;
    std::string kernel;
    std::string hypervisor;
    std::string governor;
    std::string cpusAllowed; // as a list such as "0-3,6"

    bool operator==(const Fingerprint &) const = default;

    // Why runs taken on other and on this machine are not alike, the weightiest reason first
    // ("a different processor", "the kernel changed (6.1.0-17 to 6.1.0-18)"); empty when alike.
    std::string DifferenceFrom(const Fingerprint &earlier) const;
};

// This machine now; the hypervisor and the governor come from the run's conditions.
Fingerprint ReadFingerprint(const Conditions &conditions);

// What the system itself tells of this machine: the processor, its microcode, the kernel and the
// processors allowed (FingerprintPosix.cpp, FingerprintWin.cpp).
Fingerprint MachineFingerprint();

// Processor numbers as a compact list: {0, 1, 2, 5} gives "0-2,5".
std::string CpuListText(const std::vector<int> &cpus);

} // namespace cpugauge
