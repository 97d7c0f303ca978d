#include "history/Fingerprint.h"

#include "conditions/Conditions.h"
#include "whetstone/AnswerSoftware.h"
#include "whetstone/MathLibrary.h"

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
    while (std::getline(in, line) && !line.empty()) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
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
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return {};
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return CpuListText(cpus);
}

} // namespace

std::string CpuListText(const std::vector<int> &cpus)
{
    std::string text;
    for (std::size_t i = 0; i < cpus.size();) {
        std::size_t last = i;
        while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1)
            ++last;
        text += (text.empty() ? "" : ",") + std::to_string(cpus[i]);
        if (last > i)
            text += "-" + std::to_string(cpus[last]);
        i = last + 1;
    }
    return text;
}

Fingerprint ReadFingerprint(const Conditions &conditions)
{
    Fingerprint fingerprint;
    readCpuInfo(fingerprint);
    if (utsname name{}; uname(&name) == 0)
        fingerprint.kernel = name.release;
    if (conditions.hypervisor && conditions.hypervisor->present)
        fingerprint.hypervisor = conditions.hypervisor->vendor.value_or("unnamed");
    if (conditions.frequency && conditions.frequency->governor)
        fingerprint.governor = *conditions.frequency->governor;
    fingerprint.cpusAllowed = allowedCpus();
    fingerprint.mathLibrary = MathLibraryVersion();
    fingerprint.build = ProgramBuild();
    return fingerprint;
}

bool Fingerprint::SameMachine(const Fingerprint &other) const
{
    return MachineDifferenceFrom(other).empty();
}

std::string Fingerprint::MachineDifferenceFrom(const Fingerprint &earlier) const
{
    if (cpuVendor != earlier.cpuVendor || cpuFamily != earlier.cpuFamily ||
        cpuModel != earlier.cpuModel || cpuStepping != earlier.cpuStepping)
        return "a different processor";
    const auto changed = [](const char *what, const std::string &before, const std::string &now) {
        return std::string(what) + " changed (" + (before.empty() ? "none" : before) + " to " +
               (now.empty() ? "none" : now) + ")";
    };
    if (hypervisor != earlier.hypervisor)
        return changed("the hypervisor", earlier.hypervisor, hypervisor);
    if (cpusAllowed != earlier.cpusAllowed)
        return changed("the processors allowed", earlier.cpusAllowed, cpusAllowed);
    return {};
}

std::string Fingerprint::ChangeFrom(const Fingerprint &earlier) const
{
    // A part not known on one side is no change: runs kept before it was recorded have none.
    const std::pair<const char *, std::pair<const std::string *, const std::string *>> parts[] = {
        {"the kernel", {&earlier.kernel, &kernel}},
        {"the microcode", {&earlier.microcode, &microcode}},
        {"the clock governor", {&earlier.governor, &governor}},
        {"the maths library", {&earlier.mathLibrary, &mathLibrary}},
        {"the program's build", {&earlier.build, &build}},
    };
    std::string text;
    for (const auto &[what, values] : parts) {
        const auto &[before, now] = values;
        if (before->empty() || now->empty() || *before == *now)
            continue;
        text += (text.empty() ? "" : " and ") + std::string(what) + " changed from " + *before +
                " to " + *now;
    }
    return text;
}

} // namespace cpugauge
