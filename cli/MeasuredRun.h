#pragma once

#include "cores/CoresResult.h"
#include "measure/Measurement.h"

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
    // The key of each that failed instead ("cores" for every core) and the error's message.
    std::vector<std::pair<std::string, std::string>> failures;

    bool WrongAnswer() const
    {
        return (cores && cores->WrongAnswer()) ||
               std::any_of(results.begin(), results.end(),
                           [](const MeasurementResult &result) { return result.WrongAnswer(); });
    }
};

} // namespace cpugauge
