#pragma once

#include "history/Fingerprint.h"
#include "measure/Measurement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cpugauge {

// One measurement run as the history keeps it.
struct StoredRun {
    std::int64_t id = 0;     // given by the store
    std::int64_t timeMs = 0; // since 1970, UTC
    std::string measurement; // its row's key (MeasurementTable.h)
    double value = 0;        // the median of the samples
    std::string text;        // as shown when it was taken
    double elapsedMs = 0;
    std::vector<double> samples;
    std::vector<std::string> notes; // none for a clean run
    std::string conditionsJson;     // kept, not read back by Runs()
    std::string version;            // of the program that took it
    Fingerprint fingerprint;
    // The Whetstone's answer ("same" or "wrong"), its digest and the software that computed it;
    // all empty for the other measurements and for runs kept before answers were.
    std::string answer, digest, software;

    bool Noted() const { return !notes.empty(); }
    bool WrongAnswer() const { return answer == "wrong"; }
};

// A finished measurement, taken now on this machine, as the history keeps it.
StoredRun StoredRunOf(const MeasurementResult &result, const std::string &version);

} // namespace cpugauge
