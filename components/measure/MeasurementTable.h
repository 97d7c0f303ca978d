#pragma once

#include "base/FormatSettings.h"
#include "measure/Measurement.h"

#include <span>
#include <string>
#include <string_view>

namespace cpugauge {

// How a figure is written as a JSON number.
enum class JsonNumber {
    Integer,        // cut to a whole number
    WholeAsInteger, // a whole value without a fraction (250, not 250.0), any other as it is
    Real,           // always with a fraction (2500000.0)
};

// One measurement as every view, report and export names and shows it.
struct MeasurementRow {
    Measurement measurement;
    // Its name on the command line, in the JSON report, in Prometheus's labels, and in the
    // history, whose kept runs hold it: it never changes.
    const char *key;
    const char *caption; // the window's button and the text report's label
    const char *name;    // in a sentence: "the processor generation"
    // False when it is read, not timed: no time, competition or comparison says anything of it.
    bool timed;
    // value / scale is the figure in the units people read: the speed index is kept in hundredths.
    double scale;
    const char *jsonMember; // the figure's member in the JSON report
    JsonNumber jsonNumber;
    const char *metric; // the Prometheus metric of the figure
    const char *metricHelp;
    // When set, an info metric: the figure's text is this label's value and the sample 1.
    const char *metricLabel;
    // The figure as the window's label shows it.
    std::string (*text)(double value, const FormatSettings &settings);
    // The figure alone, as a kept run is listed.
    std::string (*figureText)(double value, const FormatSettings &settings);
    // One of several readings, in a median or a range.
    std::string (*readingText)(double value, const FormatSettings &settings);
};

// Every measurement, in the order the window shows them; row i is Measurement i.
std::span<const MeasurementRow> MeasurementTable();

const MeasurementRow &RowOf(Measurement measurement);
// The row whose key this is; null when none is (a run kept by a build that knew another).
const MeasurementRow *RowOfKey(std::string_view key);

} // namespace cpugauge
