/*
 * Builds and compares run fingerprints. ReadFingerprint starts from what the system reports and
 * adds the hypervisor and governor from a run's conditions, and the maths library and build from
 * the program. MachineDifferenceFrom names the first reason two fingerprints belong to different
 * machines, and SameMachine is true when that reason is empty. ChangeFrom phrases the changes
 * known on both sides within one machine.
 */
#include "history/Fingerprint.h"

#include "conditions/Conditions.h"
#include "whetstone/AnswerSoftware.h"
#include "whetstone/MathLibrary.h"

namespace cpugauge {

// The numbers must be ascending. For {0, 1, 2, 5}: the run from 0 extends to 2, giving "0-2"; then
// 5 stands alone, giving "0-2,5". An empty list gives "".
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
    Fingerprint fingerprint = MachineFingerprint();
    // A hypervisor that is present but has no vendor becomes "unnamed", so it still differs from
    // the empty "none".
    if (conditions.hypervisor && conditions.hypervisor->present)
        fingerprint.hypervisor = conditions.hypervisor->vendor.value_or("unnamed");
    if (conditions.frequency && conditions.frequency->governor)
        fingerprint.governor = *conditions.frequency->governor;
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
    // The processor is checked first, so a processor change outranks every other difference; only
    // the first difference found is returned.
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
        // A part empty on either side is skipped, as is an unchanged one.
        if (before->empty() || now->empty() || *before == *now)
            continue;
        // Several changes are joined with " and " in the table's order, so the kernel comes first.
        text += (text.empty() ? "" : " and ") + std::string(what) + " changed from " + *before +
                " to " + *now;
    }
    return text;
}

} // namespace cpugauge
