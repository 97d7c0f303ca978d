#pragma once

#include "base/Exception.h"
#include "base/FormatSettings.h"
#include "base/Statistics.h"
#include "conditions/Conditions.h"
#include "conditions/SampledFigure.h"
#include "whetstone/Answer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// The three things cpugauge measures, in the order the window shows them. Each is described by
// its row of MeasurementTable.h: its names, texts, scale and machine forms.
enum class Measurement { Cpu, Speed, Whetstone };

// KWIPS with grouped thousands and two decimals.
std::string WhetstoneText(double kwips, const FormatSettings &settings);

// One finished measurement: its figure, how it was taken and what happened meanwhile.
struct MeasurementResult {
    Measurement measurement = Measurement::Cpu;
    // The processor generation, the speed index in hundredths, or KWIPS; the median of samples.
    double value = 0;
    // The figure as the window's label shows it, in the settings it was measured with.
    std::string text;
    double elapsedMs = 0;        // of the whole measurement, every repetition included
    std::vector<double> samples; // one value per repetition
    Summary summary;             // of samples
    // What the figure is judged by: the conditions of the samples it was made of (the median's;
    // within one speed read, the fastest sample's), over what only the whole run tells.
    Conditions conditions;
    OtherSamples others;          // the samples the figure was not made of, for information
    std::optional<Answer> answer; // what the Whetstone computed; a wrong one is no figure

    bool WrongAnswer() const { return answer && answer->wrong; }
};

// Where a measurement ran, for a wrong answer's message: "processor 2", "processors 0 and 1"
// when it moved between them, "an unknown processor" when the system did not say.
std::string ProcessorText(const Conditions &conditions);

// A wrong answer as an error for the user: the message names the processor and what disagreed,
// the details the software that computed it.
Exception WrongAnswerError(const MeasurementResult &result);

// How far repeated readings scatter, as people read it: "from 47.54 to 56.37", or "both the same"
// of two readings alike and "all the same" of more.
std::string RangeText(Measurement measurement, const Summary &summary, std::size_t readings,
                      const FormatSettings &settings);

// The details behind a shown result, as short lines for people, each only where it means
// something for the measurement: first what makes it doubtful, once; how long it took; the
// conditions; how many of the samples it was not made of were disturbed; and the median and range
// of the readings so far (all of this session's, this one included) once there are several.
std::vector<std::string> DescribeResult(const MeasurementResult &result,
                                        const std::vector<double> &readingsSoFar,
                                        const FormatSettings &settings);

// The conditions as short lines for people (the processor, its clock, the competition), each
// source that the system told, except what the doubts given already say.
std::vector<std::string> DescribeConditions(const Conditions &conditions,
                                            const FormatSettings &settings,
                                            const std::vector<Note> &alreadySaid = {});

} // namespace cpugauge
