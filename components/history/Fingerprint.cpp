#include "history/Fingerprint.h"

#include "conditions/Conditions.h"

namespace cpugauge {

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
    if (conditions.hypervisor && conditions.hypervisor->present)
        fingerprint.hypervisor = conditions.hypervisor->vendor.value_or("unnamed");
    if (conditions.frequency && conditions.frequency->governor)
        fingerprint.governor = *conditions.frequency->governor;
    return fingerprint;
}

std::string Fingerprint::DifferenceFrom(const Fingerprint &earlier) const
{
    const auto changed = [](const char *what, const std::string &before, const std::string &now) {
        return std::string(what) + " changed (" + (before.empty() ? "none" : before) + " to " +
               (now.empty() ? "none" : now) + ")";
    };
    if (cpuVendor != earlier.cpuVendor || cpuFamily != earlier.cpuFamily ||
        cpuModel != earlier.cpuModel || cpuStepping != earlier.cpuStepping)
        return "a different processor";
    if (hypervisor != earlier.hypervisor)
        return changed("the hypervisor", earlier.hypervisor, hypervisor);
    if (kernel != earlier.kernel)
        return changed("the kernel", earlier.kernel, kernel);
    if (microcode != earlier.microcode)
        return changed("the microcode", earlier.microcode, microcode);
    if (governor != earlier.governor)
        return changed("the clock governor", earlier.governor, governor);
    if (cpusAllowed != earlier.cpusAllowed)
        return changed("the processors allowed", earlier.cpusAllowed, cpusAllowed);
    return {};
}

} // namespace cpugauge
