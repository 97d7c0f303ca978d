/*
 * Builds StoredRun values for the history tests. Only the time, samples, notes, measurement and
 * kernel vary; every other field is fixed, so a test changes just the field it is about.
 */
#pragma once

#include "history/StoredRun.h"

#include <string>
#include <vector>

namespace cpugauge::test {

// A run of a measurement on a made-up machine, at second `second`.
inline StoredRun MadeRun(std::int64_t second, std::vector<double> samples,
                         std::vector<std::string> doubts = {},
                         const std::string &measurement = "whetstone",
                         const std::string &kernel = "6.1.0-17-amd64")
{
    StoredRun run;
    run.timeMs = second * 1000;
    run.measurement = measurement;
    run.samples = std::move(samples);
    // value is the sample at the middle position as given, not sorted: {6.5e6, 6.25e6, 7.125e6}
    // gives 6.25e6, and no samples give 0.
    run.value = run.samples.empty() ? 0 : run.samples[run.samples.size() / 2];
    run.text = "made";
    run.elapsedMs = 12.5;
    run.notes = std::move(doubts);
    run.conditionsJson = "{}";
    run.version = "1.0.0.0";
    run.fingerprint = {"GenuineIntel", "6",         "85",          "7",  "0x5003604",
                       kernel,         "KVMKVMKVM", "performance", "0-1"};
    return run;
}

} // namespace cpugauge::test
