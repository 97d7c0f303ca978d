#pragma once

#include "CliOptions.h"
#include "base/FormatSettings.h"
#include "history/HistoryStore.h"

#include <iosfwd>

namespace cpugauge {

// The console's side of the history: keeping a run, listing the runs, comparing the latest.
class HistoryCommands {
public:
    HistoryCommands(const HistoryStore &store, const FormatSettings &settings);

    // Keeps the results, each Whetstone answer first checked against the earlier runs and marked
    // wrong where it disagrees; when it cannot, says why on err and leaves the exit status alone.
    void Save(std::vector<MeasurementResult> &results, std::ostream &err) const;
    // cpugauge-cli history; returns the exit status.
    int List(const CliOptions &options, std::ostream &out, std::ostream &err) const;
    // cpugauge-cli compare; returns the exit status.
    int Compare(const CliOptions &options, std::ostream &out, std::ostream &err) const;

private:
    // The runs, or nullopt after saying on err why there are none to give.
    std::optional<std::vector<StoredRun>> runs(std::ostream &err) const;

    const HistoryStore &store_;
    const FormatSettings &settings_;
};

} // namespace cpugauge
