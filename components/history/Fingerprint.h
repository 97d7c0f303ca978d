#pragma once

#include <string>
#include <vector>

namespace cpugauge {

struct Conditions;

// Where and with what a run was taken, in two parts. The machine itself: the processor, the
// hypervisor and the processors the program may use; runs of different machines are never
// compared. What may change on the same machine: the kernel, the microcode, the clock governor,
// the C maths library and the program's build; runs are compared across such a change, and the
// change is named. A source the system does not tell stays empty, and empty is "not known".
struct Fingerprint {
    std::string cpuVendor, cpuFamily, cpuModel, cpuStepping;
    std::string microcode;
    std::string kernel;
    std::string hypervisor;
    std::string governor;
    std::string cpusAllowed; // as a list such as "0-3,6"
    std::string mathLibrary; // "glibc 2.36"
    std::string build;       // "cpugauge 1.0.0.0 GNU 12.2.0 build 3f2a9c1e04ab"

    bool operator==(const Fingerprint &) const = default;

    bool SameMachine(const Fingerprint &other) const;
    // Why this machine is not the earlier one, the weightiest reason first ("a different
    // processor", "the hypervisor changed (none to KVMKVMKVM)"); empty for the same machine.
    std::string MachineDifferenceFrom(const Fingerprint &earlier) const;
    // What changed on the same machine since earlier, known on both sides, in one phrase ("the
    // kernel changed from 6.1.0-17 to 6.1.0-18"); empty when nothing known changed.
    std::string ChangeFrom(const Fingerprint &earlier) const;
};

// This machine now; the hypervisor and the governor come from the run's conditions, the build
// and the maths library from the program itself.
Fingerprint ReadFingerprint(const Conditions &conditions);

// What the system itself tells of this machine: the processor, its microcode, the kernel and the
// processors allowed (FingerprintPosix.cpp, FingerprintWin.cpp).
Fingerprint MachineFingerprint();

// Processor numbers as a compact list: {0, 1, 2, 5} gives "0-2,5".
std::string CpuListText(const std::vector<int> &cpus);

} // namespace cpugauge
