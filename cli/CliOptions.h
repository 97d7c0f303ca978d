#pragma once

#include "measure/Measurement.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cpugauge {

// What the command line asked for.
struct CliOptions {
    // Measure (and keep the runs), list the kept runs, or compare the latest with earlier ones.
    enum class Command { Measure, History, Compare };
    Command command = Command::Measure;
    // In the order named, each once; when none is named all of them, or for compare and
    // history --changes the two timed ones.
    std::vector<Measurement> measurements;
    bool cores = false; // every core, only when named; after the others
    // The Whetstone on one processor for a while (SustainedRun.h), only when named; last. For
    // history, its kept runs, only when named.
    bool sustained = false;
    int sustainedSeconds = kDefaultSustainedSeconds; // --for
    bool sustainedSecondsGiven = false;
    bool sustainedAll = false; // --all: on every processor at once, each slice their sum
    bool json = false;
    int repeat = 1;
    std::string prometheus;   // the file to write the figures to for Prometheus; none when empty
    bool repeatGiven = false; // cores repeats CoresMeasurer::kDefaultRepeat times otherwise
    bool help = false;
    bool version = false;
    bool save = true;                   // --no-save keeps the runs out of the history
    std::filesystem::path plotFile;     // history --plot
    bool changes = false;               // history --changes: the steps instead of the runs
    std::optional<double> failIfSlower; // compare --fail-if-slower, in percent

    static constexpr int kMaxRepeat = 1000;
    static constexpr int kDefaultSustainedSeconds = 60;
    static constexpr int kMinSustainedSeconds = 5;
    static constexpr int kMaxSustainedSeconds = 3600;
    // The exit status of compare when a figure is slower than --fail-if-slower allows.
    static constexpr int kSlowerStatus = 3;
    // The exit status when a Whetstone computed a wrong answer, whatever else happened.
    static constexpr int kWrongAnswerStatus = 4;
    // The exit status of compare --fail-if-slower when a figure could not be compared: a gate
    // that compared nothing has not passed.
    static constexpr int kNotComparedStatus = 5;

    // Throws std::invalid_argument with a message for the user on a usage error.
    static CliOptions Parse(const std::vector<std::string> &arguments);
    static std::string Usage();

    bool operator==(const CliOptions &) const = default;
};

} // namespace cpugauge
