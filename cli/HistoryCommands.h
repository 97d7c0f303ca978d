#pragma once

#include "CliOptions.h"
#include "base/FormatSettings.h"
#include "history/HistoryStore.h"
#include "sustained/SustainedRun.h"

#include <iosfwd>

namespace cpugauge {

// The console's side of the history: keeping a run, listing the runs, comparing the latest.
class HistoryCommands {
public:
    // settings: the user's separators, for the text and the plot; JSON takes the C locale's.
    HistoryCommands(const HistoryStore &store, const FormatSettings &settings);

    // Marks each Whetstone answer wrong where it disagrees with the earlier runs; says nothing
    // when the history cannot be read, which keeping the run then says.
    void CheckAnswers(std::vector<MeasurementResult> &results) const;
    // Keeps the results, and the sustained run as a measurement of its own ("sustained": what it
    // sustained, each slice's figure a sample); when it cannot, says why on err and leaves the
    // exit status alone.
    void Save(const std::vector<MeasurementResult> &results,
              const std::optional<SustainedResult> &sustained, std::ostream &err) const;
    // cpugauge-cli history; returns the exit status.
    int List(const CliOptions &options, std::ostream &out, std::ostream &err) const;
    // cpugauge-cli compare; returns the exit status.
    int Compare(const CliOptions &options, std::ostream &out, std::ostream &err) const;

private:
    // The runs, as much of each as parts says, or nullopt after saying on err why there are none to
    // give; whole is false, after saying why on err, when runs that the history holds could not be
    // read.
    std::optional<std::vector<StoredRun>> runs(HistoryStore::Parts parts, std::ostream &err,
                                               bool &whole) const;

    const HistoryStore &store_;
    const FormatSettings &settings_;
};

} // namespace cpugauge
