#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace cpugauge {

// Windows numbers a machine's processors within groups of up to 64, each thread held to one
// group; the program numbers them across all groups, group after group, as Linux numbers them.
class ProcessorGroups {
public:
    struct Place {
        int group = 0;
        int index = 0; // within the group
    };

    // The processors active in each group, in group order.
    explicit ProcessorGroups(std::vector<int> active) : active_(std::move(active)) {}

    int Count() const;
    // Every processor's number, in order.
    std::vector<int> All() const;
    // Where the processor of that number lies; nullopt for no processor of the machine.
    std::optional<Place> Locate(int cpu) const;
    // The numbers of the mask's active processors in the group.
    std::vector<int> OfMask(int group, std::uint64_t mask) const;

private:
    int first(int group) const;

    std::vector<int> active_;
};

} // namespace cpugauge
