#pragma once

#include "base/Component.h"

#include <cstdint>
#include <functional>

namespace cpugauge {

// The benchmark's working storage, shared by every TWHETSTONE, under the benchmark's own names.
namespace Whetston {
extern double T, T1, T2;
extern double X1, X2, X3, X4, Y1;
extern double X, Y, Z;
extern double E1[5]; // used as E1[1]..E1[4]
extern std::int32_t J, K, L;
extern std::int32_t Loop, Passes;
extern std::int32_t N1, N2, N3, N4, N5, N6, N7, N8, N9, N10, N11;
extern double StartTicks, EndTicks; // milliseconds, with their fraction
extern double WhetResult;           // KWIPS of the last run; 0 until one ends
} // namespace Whetston

// The classic eleven-module Whetstone benchmark (Curnow and Wichmann): 80 passes of one million
// Whetstone instructions each, timed as a whole and reported in KWIPS.
class TWHETSTONE : public TComponent {
public:
    using TickSource = std::function<double()>; // a monotonic clock in milliseconds

    explicit TWHETSTONE(TComponent *owner = nullptr);

    // Runs the whole benchmark again and returns its rate. Throws EZeroDivide when no time
    // elapsed, leaving the previous result in place.
    double Whetstones();

    void SetTickSource(TickSource source) { tickSource_ = std::move(source); }

    // The modules of one pass, in their order; each also runs on its own.
    static void SetCounts();
    static void Module1();
    static void Module2();
    static void Module3();
    static void Module4();
    static void Module6();
    static void Module7();
    static void Module8();
    static void Module9();
    static void Module10();
    static void Module11();

private:
    void RunBenchmark();
    static void PA(double (&E)[5]);
    static void P0();
    static void P3(double x, double y, double &z);

    TickSource tickSource_;
};

} // namespace cpugauge
