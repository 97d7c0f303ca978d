#pragma once

#include "conditions/Conditions.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// A worker runs the Whetstone on one processor in a process of its own: the benchmark keeps its
// variables at unit level, so workers running at once need their own copies, and a process's own
// processor time and run-queue wait are then the worker's alone. The program starts itself again
// with kWorkerOption and the processor; the worker pins itself, says kReady, and answers each
// kGo line with one sample line, or a kSustained line with a sustained run. It ends at the end of
// its input.
namespace cpugauge::CoreWorker {

inline constexpr std::string_view kWorkerOption = "--cores-worker";
inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kGo = "go";
// With the run's seconds and the slice's, blank-separated: a sustained run on the clock
// (SustainedRun.h), a kSlice line after each slice and kDone at its end. Nothing stops it but the
// worker's end.
inline constexpr std::string_view kSustained = "sustained ";
inline constexpr std::string_view kSlice = "slice "; // and the slice (SustainedSliceLine.h)
inline constexpr std::string_view kDone = "done";
// KWIPS, the digest of what it computed (16 hexadecimal digits) and the conditions,
// blank-separated.
inline constexpr std::string_view kSample = "sample ";
inline constexpr std::string_view kError = "error "; // the reason, and the worker ends

struct Sample {
    double kwips = 0;
    std::uint64_t answer = 0; // AnswerDigest.h
    Conditions conditions;
};

// The worker's whole life; returns its exit status.
int Run(std::string_view cpuArgument, std::FILE *in, std::FILE *out);

std::string SampleLine(const Sample &sample);
std::optional<Sample> ParseSample(std::string_view line);

} // namespace cpugauge::CoreWorker
