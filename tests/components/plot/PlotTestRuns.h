#pragma once

#include "history/StoredRun.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace cpugauge::test {

// A moment given in UTC, as milliseconds since 1970.
inline std::int64_t At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0)
{
    using namespace std::chrono;
    const sys_seconds moment =
        sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
    return duration_cast<milliseconds>(moment.time_since_epoch()).count();
}

enum class Kind { Clean, Noted, Wrong };

// A run of a measurement on a made-up machine; kernel tells one set-up of it from another.
inline StoredRun PlotRun(std::int64_t timeMs, double value, Kind kind = Kind::Clean,
                         const std::string &measurement = "whetstone",
                         const std::string &kernel = "6.1.0-17-amd64")
{
    StoredRun run;
    run.timeMs = timeMs;
    run.measurement = measurement;
    run.value = value;
    run.samples = {value};
    if (kind == Kind::Noted)
        run.notes = {"another program used the processor 40 % of the run"};
    if (kind == Kind::Wrong)
        run.answer = "wrong";
    run.fingerprint = {
        "GenuineIntel", "6",           "85",  "7",          "0x5003604",       kernel,
        "KVMKVMKVM",    "performance", "0-1", "glibc 2.36", "cpugauge 1.0.0.0"};
    return run;
}

} // namespace cpugauge::test
