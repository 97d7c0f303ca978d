#pragma once

#include <cstdint>

// The speed plug-in's contract, shared by the plug-in and its loader: a library of this file name
// on every platform, exporting a C function of this name that takes nothing and returns the
// relative speed index in hundredths.
//
// A plug-in may also export kSampledSymbol: the same measurement, taken as the best or some other
// pick of several timed samples, telling its caller where each sample begins and ends and which
// one the index was made of, so that the caller can read what happened during that one. A loader
// that finds only Speed judges the whole call.
namespace cpugauge::SpeedPlugin {

inline constexpr const char *kFileName = "CPU.dll";
inline constexpr const char *kSymbol = "Speed";
using Function = std::uint16_t (*)();

inline constexpr const char *kSampledSymbol = "SpeedSampled";

extern "C" {
// Called with finished 0 right before the first sample is timed, and with finished n right after
// the n-th one; no sample is timed while it runs. It must not throw.
typedef void (*BetweenSamples)(void *context, int finished);
// The index as Speed gives it. between is called around the samples (it may be null); *kept
// receives the index from 0 of the sample the index was made of, or -1 when it was not made of
// one sample alone.
typedef std::uint16_t (*SampledFunction)(BetweenSamples between, void *context, int *kept);
}

} // namespace cpugauge::SpeedPlugin

// Marks a plug-in's entry points as its only exports (a Windows DLL without any marked export
// would export every symbol, the static runtime's included).
#if defined(_WIN32)
#define CPUGAUGE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define CPUGAUGE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif
