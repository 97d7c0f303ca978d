#include "measure/MeasurementTable.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string_view>

using namespace cpugauge;

namespace {

// Each measurement and the name the kept histories hold for it: a changed name would leave their
// runs behind.
struct KeptName {
    Measurement measurement;
    const char *key;
};

constexpr KeptName kKeptNames[] = {
    {Measurement::Cpu, "cpu"},
    {Measurement::Speed, "speed"},
    {Measurement::Whetstone, "whetstone"},
};

} // namespace

// One row for each measurement, found by it and by its kept name; no two rows share a name, a
// caption or a metric, which the reports would mix up.
TEST(MeasurementTable, EachMeasurementHasOneRowFoundByItsKeptName)
{
    ASSERT_EQ(MeasurementTable().size(), std::size(kKeptNames));
    for (const auto &[measurement, key] : kKeptNames) {
        SCOPED_TRACE(key);
        const MeasurementRow &row = RowOf(measurement);
        EXPECT_EQ(row.measurement, measurement);
        EXPECT_STREQ(row.key, key);
        EXPECT_EQ(RowOfKey(key), &row);
        for (const MeasurementRow &other : MeasurementTable()) {
            if (&other == &row)
                continue;
            EXPECT_NE(std::string_view(other.caption), row.caption);
            EXPECT_NE(std::string_view(other.metric), row.metric);
        }
    }
    // Every core keeps no runs in the history and has no row.
    EXPECT_EQ(RowOfKey("cores"), nullptr);
    EXPECT_EQ(RowOfKey(""), nullptr);
}
