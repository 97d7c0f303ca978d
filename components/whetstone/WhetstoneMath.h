#pragma once

#include <cmath>

// The standard functions the Whetstone benchmark times. It measures the machine, so where the C
// library's own are slow for reasons of the toolchain rather than the processor, it brings its
// own: mingw-w64's sin, cos, atan, exp and log are x87 code, about four times slower than glibc's
// (WhetstoneMathWin.cpp, which needs double arithmetic in SSE2 registers, as on every x86-64).
// Elsewhere these are the C library's.
#if defined(_WIN32) && defined(__SSE2_MATH__)
#define CPUGAUGE_OWN_WHETSTONE_MATH 1
#endif

namespace cpugauge::WhetstoneMath {

#if CPUGAUGE_OWN_WHETSTONE_MATH
double Sin(double x);
double Cos(double x);
double Atan(double x);
double Exp(double x);
double Log(double x);
#else
inline double Sin(double x)
{
    return std::sin(x);
}
inline double Cos(double x)
{
    return std::cos(x);
}
inline double Atan(double x)
{
    return std::atan(x);
}
inline double Exp(double x)
{
    return std::exp(x);
}
inline double Log(double x)
{
    return std::log(x);
}
#endif

// The compiler's own square root instruction on every platform.
inline double Sqrt(double x)
{
    return std::sqrt(x);
}

} // namespace cpugauge::WhetstoneMath
