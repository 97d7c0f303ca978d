/*
 * Holds the single constant table that every view, report and export reads to name and show a
 * measurement, and finds rows in it by enum value or by key. A compile-time check ties each row's
 * position to its Measurement value, which lets RowOf index the table directly. The three text
 * functions in each row decide how a figure is written in the window, in a kept run's listing and
 * among several readings.
 */
#include "measure/MeasurementTable.h"

#include "cpu/CPU32.h"
#include "speed/SpeedText.h"

#include <iterator>
#include <stdexcept>

namespace cpugauge {

namespace {

// Cuts the generation to an int and passes it to TCPU32::Text; the settings go unused.
std::string generationText(double generation, const FormatSettings &)
{
    return TCPU32::Text(static_cast<int>(generation));
}

// Readings that differ, as on a machine of two kinds of core, show as numbers.
std::string generationNumber(double generation, const FormatSettings &)
{
    // The cast truncates toward zero, so 5.7 is written "5".
    return std::to_string(static_cast<int>(generation));
}

// Fields follow MeasurementRow's order; the speed row's scale of 100 turns a kept 25000 into 250.
constexpr MeasurementRow kRows[] = {
    {Measurement::Cpu, "cpu", "CPU Type", "the processor generation", false, 1, "generation",
     JsonNumber::Integer, "cpugauge_generation_info",
     "The processor generation as cpugauge names it, in the label cpu_type.", "cpu_type",
     generationText, generationText, generationNumber},
    {Measurement::Speed, "speed", "CPU Speed ( NOT Mhz !)", "the speed index", true, 100, "raw",
     JsonNumber::WholeAsInteger, "cpugauge_speed_index",
     "A relative speed index of the processor; not a clock frequency.", nullptr, SpeedText,
     SpeedIndexText, SpeedIndexText},
    {Measurement::Whetstone, "whetstone", "Whetstones Index", "the Whetstone index", true, 1,
     "kwips", JsonNumber::Real, "cpugauge_whetstone_kwips",
     "Floating-point performance from the Whetstone benchmark, in thousands of Whetstone "
     "instructions per second.",
     nullptr, WhetstoneText, WhetstoneText, WhetstoneText},
};

// Only checks the rows that exist: reordering them breaks the build, but an enum value past the
// last row is caught only by RowOf's throw.
constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (kRows[i].measurement != static_cast<Measurement>(i))
            return false;
    return true;
}
static_assert(inEnumOrder(), "row i describes Measurement i");

} // namespace

std::span<const MeasurementRow> MeasurementTable()
{
    return kRows;
}

const MeasurementRow &RowOf(Measurement measurement)
{
    // Row i describes Measurement i, so the enum value is the index.
    const auto index = static_cast<std::size_t>(measurement);
    if (index >= std::size(kRows))
        throw std::logic_error("a measurement without its row");
    return kRows[index];
}

// Linear search over the rows, comparing the key's characters; the first match wins.
const MeasurementRow *RowOfKey(std::string_view key)
{
    for (const MeasurementRow &row : kRows)
        if (key == row.key)
            return &row;
    return nullptr;
}

} // namespace cpugauge
