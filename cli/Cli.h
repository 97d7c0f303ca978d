#pragma once

#include "CliOptions.h"
#include "MeasuredRun.h"
#include "base/FormatSettings.h"
#include "conditions/ConditionsProbe.h"
#include "cores/Affinity.h"
#include "export/PrometheusFleet.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

namespace cpugauge {

class ProgressLine;

// The console companion: runs the measurements through the measuring layer and hands what it
// measured to a report: text or JSON (TextReport, JsonReport), and Prometheus's (PrometheusReport).
class Cli {
public:
    // textSettings: the user's separators for the text report (JSON always uses the C locale's).
    // coresWorker: the program that runs as each processor's worker (CoreWorker.h).
    Cli(FormatSettings textSettings, std::vector<std::filesystem::path> pluginDirs,
        ConditionsProbe probe = ConditionsProbe(),
        std::filesystem::path coresWorker = SelfExecutable());

    // Draws a progress line on terminal while long work runs (ProgressLine); without it, none.
    void ShowProgressOn(std::ostream &terminal) { progressTerminal_ = &terminal; }
    // Where the runs are kept, listed and compared; an empty path when the system does not say
    // where. Without it the runs are kept nowhere and history and compare have none.
    void KeepHistoryIn(std::filesystem::path file) { historyFile_ = std::move(file); }

    // Returns the exit status: 0, 1 when a measurement failed or the Prometheus file could not be
    // written, 4 when a Whetstone computed a wrong answer (CliOptions::Usage).
    int Run(const CliOptions &options, std::ostream &out, std::ostream &err) const;

private:
    // Each named measurement, then every core when named; what fails is said on err at once.
    MeasuredRun measure(const CliOptions &options, const FormatSettings &settings,
                        std::ostream &err) const;
    void measureCores(const CliOptions &options, ProgressLine *progress, MeasuredRun &run,
                      std::ostream &err) const;
    // The machine and the latest steps in its history, for the Prometheus file; nothing in a
    // build that keeps no history, whose fingerprint it is.
    PrometheusFleet fleetOf(const CliOptions &options,
                            const std::vector<MeasurementResult> &results) const;
    // The Whetstone on the first usable processor, or with --all on every one at once, for --for
    // seconds, or until Ctrl+C.
    void measureSustained(const CliOptions &options, const FormatSettings &settings,
                          ProgressLine *progress, MeasuredRun &run, std::ostream &err) const;
    // Each shows every slice as it ends, and gives what it threw.
    std::exception_ptr sustainedOnOne(const std::vector<int> &usable,
                                      const SustainedOptions &options,
                                      const std::function<void(const SustainedSlice &)> &show,
                                      const std::atomic<bool> &interrupt, MeasuredRun &run,
                                      std::ostream &err) const;
    std::exception_ptr sustainedOnAll(const std::vector<int> &usable,
                                      const SustainedOptions &options,
                                      const std::function<void(const SustainedSlice &)> &show,
                                      const std::atomic<bool> &interrupt, MeasuredRun &run) const;
    // Marks each Whetstone answer that the history's earlier runs disagree with.
    void checkAnswers(std::vector<MeasurementResult> &results) const;
    int runHistory(const CliOptions &options, const MeasuredRun *run, std::ostream &out,
                   std::ostream &err) const;

    std::optional<std::filesystem::path> historyFile_;
    FormatSettings textSettings_;
    std::vector<std::filesystem::path> pluginDirs_;
    ConditionsProbe probe_;
    std::ostream *progressTerminal_ = nullptr;
    std::filesystem::path coresWorker_;
};

} // namespace cpugauge
