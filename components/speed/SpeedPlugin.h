#pragma once

#include <cstdint>

// The speed plug-in's contract, shared by the plug-in and its loader: a library of this file name
// on every platform, exporting a C function of this name that takes nothing and returns the
// relative speed index in hundredths.
namespace cpugauge::SpeedPlugin {

inline constexpr const char *kFileName = "CPU.dll";
inline constexpr const char *kSymbol = "Speed";
using Function = std::uint16_t (*)();

} // namespace cpugauge::SpeedPlugin

// Marks a plug-in's entry point as its one export (a Windows DLL without any marked export would
// export every symbol, the static runtime's included).
#if defined(_WIN32)
#define CPUGAUGE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define CPUGAUGE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif
