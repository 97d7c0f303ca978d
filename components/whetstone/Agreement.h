#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cpugauge {

// Which answer most of several agree on, and which of them differ from it.
struct Agreement {
    std::optional<std::uint64_t> majority; // held by more than half; none on a tie or a split
    std::vector<std::size_t> dissenters;   // the ones that differ from it; all of them without one

    bool Unanimous() const { return majority && dissenters.empty(); }
};

Agreement AgreementOf(const std::vector<std::uint64_t> &answers);

} // namespace cpugauge
