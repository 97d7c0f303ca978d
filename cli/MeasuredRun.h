#pragma once

#include "cores/CoresResult.h"
#include "cpu/ProcessorDetails.h"
#include "measure/Measurement.h"
#include "sustained/SustainedRun.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cpugauge {

// What one run of the console measured, as its reports read it.
struct MeasuredRun {
    std::vector<Measurement> named;         // in the order of the command line, each once
    bool coresNamed = false;                // every core, after them
    std::vector<MeasurementResult> results; // of those that gave one, in the order named
    std::optional<CoresResult> cores;
    bool sustainedNamed = false; // the sustained run, last
    std::optional<SustainedResult> sustained;
    // The processors it ran on, one run on each at once, where it could be held to them.
    std::vector<int> sustainedCpus;
    int sustainedSecondsAsked = 0; // what --for asked; the run may stop sooner
    // The processor by name, for the JSON report; read after the measurements.
    std::optional<ProcessorDetails> machine;
    // The key of each that failed instead ("cores" for every core, "sustained") and the error's
    // message.
    std::vector<std::pair<std::string, std::string>> failures;

    bool WrongAnswer() const
    {
        return (cores && cores->WrongAnswer()) || (sustained && sustained->answer.wrong) ||
               std::any_of(results.begin(), results.end(),
                           [](const MeasurementResult &result) { return result.WrongAnswer(); });
    }
};

} // namespace cpugauge
