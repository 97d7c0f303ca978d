#pragma once

#include "measure/Measurement.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace cpugauge {

// What the command line asked for.
struct CliOptions {
    std::vector<Measurement> measurements; // in the order named, each once; all when none named
    bool cores = false;                    // every core, only when named; after the others
    bool json = false;
    int repeat = 1;
    std::string prometheus;   // the file to write the figures to for Prometheus; none when empty
    bool repeatGiven = false; // cores repeats CoresMeasurer::kDefaultRepeat times otherwise
    bool help = false;
    bool version = false;

    static constexpr int kMaxRepeat = 1000;

    // Throws std::invalid_argument with a message for the user on a usage error.
    static CliOptions Parse(const std::vector<std::string> &arguments);
    static const char *Usage();
};

} // namespace cpugauge
