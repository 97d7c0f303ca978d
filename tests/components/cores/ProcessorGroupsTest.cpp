#include "cores/ProcessorGroups.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using cpugauge::ProcessorGroups;

namespace {

struct LocateCase {
    std::vector<int> active;
    int cpu;
    std::optional<std::pair<int, int>> place; // group and index
};

// Groups need not be full: Windows balances a machine's processors across them.
TEST(ProcessorGroups, NumbersAcrossGroupsGroupAfterGroup)
{
    const LocateCase cases[] = {
        {{2}, 1, std::pair{0, 1}},
        {{2}, 2, std::nullopt},
        {{2}, -1, std::nullopt},
        {{64, 64}, 63, std::pair{0, 63}},
        {{64, 64}, 64, std::pair{1, 0}},
        {{64, 64}, 127, std::pair{1, 63}},
        {{64, 64}, 128, std::nullopt},
        {{40, 24}, 40, std::pair{1, 0}},
        {{40, 24}, 63, std::pair{1, 23}},
        {{36, 36, 8}, 72, std::pair{2, 0}},
        {{}, 0, std::nullopt},
    };
    for (const auto &c : cases) {
        const ProcessorGroups groups(c.active);
        const auto place = groups.Locate(c.cpu);
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.cpu;
        if (place) {
            EXPECT_EQ(place->group, c.place->first) << c.cpu;
            EXPECT_EQ(place->index, c.place->second) << c.cpu;
        }
    }
    EXPECT_EQ(ProcessorGroups({40, 24}).Count(), 64);
    EXPECT_EQ(ProcessorGroups({3, 2}).All(), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A mask names processors of its own group; bits beyond the group's active processors, and
// groups the machine does not have, name none.
TEST(ProcessorGroups, MasksNameTheirGroupsProcessors)
{
    const ProcessorGroups groups({40, 24});
    EXPECT_EQ(groups.OfMask(0, 0b101), (std::vector<int>{0, 2}));
    EXPECT_EQ(groups.OfMask(1, 0b101), (std::vector<int>{40, 42}));
    EXPECT_EQ(groups.OfMask(1, ~std::uint64_t(0)).size(), 24u);
    EXPECT_EQ(groups.OfMask(1, std::uint64_t(1) << 30), std::vector<int>{});
    EXPECT_EQ(groups.OfMask(0, std::uint64_t(1) << 63), std::vector<int>{});
    EXPECT_EQ(ProcessorGroups({64}).OfMask(0, std::uint64_t(1) << 63), std::vector<int>{63});
    EXPECT_EQ(groups.OfMask(2, 1), std::vector<int>{});
    EXPECT_EQ(groups.OfMask(-1, 1), std::vector<int>{});
}

} // namespace
