/*
 * Times a fixed mix of floating-point, integer, array, call, trigonometric and exp/log/sqrt loops
 * and turns the elapsed time into a rate. Every module shares the namespace-level variables.
 * RunBenchmark must set T, T1, T2, Loop and Passes first, and SetCounts refreshes the loop counts
 * before each pass, since modules read these values and overwrite X1, J, K, L and E1. Because the
 * state is global, every TWHETSTONE instance shares one set of variables and one WhetResult.
 */
#include "Whetston.h"

#include "EZeroDivide.h"

#include <chrono>
#include <cmath>

namespace cpugauge {

namespace Whetston {
// Shared by every module and helper. Several modules start by setting these before their loops, so
// the order of modules within a pass matters.
double T, T1, T2;
double X1, X2, X3, X4, Y1;
double X, Y, Z;
double E1[5];
std::int32_t J, K, L;
std::int32_t Loop, Passes;
std::int32_t N1, N2, N3, N4, N5, N6, N7, N8, N9, N10, N11;
double StartTicks, EndTicks;
double WhetResult;
} // namespace Whetston

using namespace Whetston;

namespace {

// The time taken is the result, so every store must happen: after each assignment the variable
// is handed to an empty asm statement that claims to read and change it. This keeps the store
// and forbids folding, merging and hoisting, at a fraction of what volatile costs.
template <class V> inline void Keep(V &variable)
{
    // The "+m" operand forces the variable into memory and marks it as read and written there.
    asm volatile("" : "+m"(variable));
}

// A copy the compiler cannot prove equal to its source: keeps sin(x) and cos(x) two calls
// instead of one fused sincos.
inline double Opaque(double value)
{
    asm("" : "+m"(value));
    return value;
}

double steadyMilliseconds()
{
    using namespace std::chrono;
    // Milliseconds as a double from the monotonic clock, so a wall-clock change cannot distort a
    // run.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The tick source returns milliseconds, which RunBenchmark scales to seconds.
TWHETSTONE::TWHETSTONE(TComponent *owner) : TComponent(owner), tickSource_(steadyMilliseconds)
{
    WhetResult = 0;
}

double TWHETSTONE::Whetstones()
{
    // Each call runs the full benchmark again. The result is not cached.
    RunBenchmark();
    return WhetResult;
}

void TWHETSTONE::RunBenchmark()
{
    StartTicks = tickSource_();
    Keep(StartTicks);
    T = 0.499975;
    Keep(T);
    T1 = 0.50025;
    Keep(T1);
    T2 = 2.0;
    Keep(T2);
    Loop = 10;
    Keep(Loop);
    Passes = 80;
    Keep(Passes);

    for (std::int32_t pass = 0; pass < Passes; ++pass) {
        SetCounts();
        Module1();
        Module2();
        Module3();
        Module4();
        Module6();
        Module7();
        Module8();
        Module9();
        Module10();
        Module11();
    }

    EndTicks = tickSource_();
    Keep(EndTicks);
    // A clock too coarse for the run gives exactly zero elapsed time, and this is reported as a
    // division by zero rather than giving an infinite rate.
    const double elapsedSeconds = (EndTicks - StartTicks) * 0.001;
    if (elapsedSeconds == 0)
        throw EZeroDivide();
    // Loop and Passes give 10 × 100 × 80 = 80000. For example, a run of 0.5 s yields 160000.
    WhetResult = (Loop * 100.0 * Passes) / elapsedSeconds;
}

void TWHETSTONE::SetCounts()
{
    N1 = 0;
    Keep(N1);
    // Every count scales with Loop. With Loop = 10, N4 is 3450 and N8 is 8990 iterations per pass.
    N2 = 12 * Loop;
    Keep(N2);
    N3 = 14 * Loop;
    Keep(N3);
    N4 = 345 * Loop;
    Keep(N4);
    N5 = 0; // module 5 of the original benchmark is left out
    Keep(N5);
    N6 = 210 * Loop;
    Keep(N6);
    N7 = 32 * Loop;
    Keep(N7);
    N8 = 899 * Loop;
    Keep(N8);
    N9 = 616 * Loop;
    Keep(N9);
    N10 = 0;
    Keep(N10);
    N11 = 93 * Loop;
    Keep(N11);
}

// Simple identifiers.
void TWHETSTONE::Module1()
{
    X1 = 1.0;
    Keep(X1);
    X2 = -1.0;
    Keep(X2);
    X3 = -1.0;
    Keep(X3);
    X4 = -1.0;
    Keep(X4);
    for (std::int32_t i = 0; i < N1; ++i) {
        X1 = (X1 + X2 + X3 - X4) * T;
        Keep(X1);
        X2 = (X1 + X2 - X3 + X4) * T;
        Keep(X2);
        X3 = (X1 - X2 + X3 + X4) * T;
        Keep(X3);
        X4 = (-X1 + X2 + X3 + X4) * T;
        Keep(X4);
    }
}

// Array elements.
void TWHETSTONE::Module2()
{
    E1[1] = 1.0;
    Keep(E1[1]);
    E1[2] = -1.0;
    Keep(E1[2]);
    E1[3] = -1.0;
    Keep(E1[3]);
    E1[4] = -1.0;
    Keep(E1[4]);
    for (std::int32_t i = 0; i < N2; ++i) {
        E1[1] = (E1[1] + E1[2] + E1[3] - E1[4]) * T;
        Keep(E1[1]);
        E1[2] = (E1[1] + E1[2] - E1[3] + E1[4]) * T;
        Keep(E1[2]);
        E1[3] = (E1[1] - E1[2] + E1[3] + E1[4]) * T;
        Keep(E1[3]);
        E1[4] = (-E1[1] + E1[2] + E1[3] + E1[4]) * T;
        Keep(E1[4]);
    }
}

// Array as parameter.
void TWHETSTONE::Module3()
{
    for (std::int32_t i = 0; i < N3; ++i)
        PA(E1);
}

// Conditional jumps.
void TWHETSTONE::Module4()
{
    J = 1;
    Keep(J);
    for (std::int32_t i = 0; i < N4; ++i) {
        // Starting from 1, J goes 2, 1, 0 in the first iteration and 3, 0, 1 in the next. It
        // alternates, so the branch outcomes keep changing.
        if (J == 1)
            J = 2;
        else
            J = 3;
        Keep(J);
        if (J > 2)
            J = 0;
        else
            J = 1;
        Keep(J);
        if (J < 1)
            J = 1;
        else
            J = 0;
        Keep(J);
    }
}

// Integer arithmetic.
void TWHETSTONE::Module6()
{
    J = 1;
    Keep(J);
    K = 2;
    Keep(K);
    L = 3;
    Keep(L);
    for (std::int32_t i = 0; i < N6; ++i) {
        // With J, K, L = 1, 2, 3 the three updates give 1, 2, 3 again. The indices L-1 and K-1 are
        // therefore always 2 and 1, and E1[2] = 6 and E1[1] = 6.
        J = J * (K - J) * (L - K);
        Keep(J);
        K = L * K - (L - J) * K;
        Keep(K);
        L = (L - K) * (K + J);
        Keep(L);
        E1[L - 1] = J + K + L;
        Keep(E1[L - 1]);
        E1[K - 1] = J * K * L;
        Keep(E1[K - 1]);
    }
}

// Trigonometric functions.
void TWHETSTONE::Module7()
{
    X = 0.5;
    Keep(X);
    Y = 0.5;
    Keep(Y);
    for (std::int32_t i = 0; i < N7; ++i) {
        // Opaque keeps sin and cos as separate calls. Both updates read the current X and Y, so Y
        // uses the X just computed.
        X = T * std::atan(T2 * std::sin(X) * std::cos(Opaque(X)) /
                          (std::cos(X + Y) + std::cos(X - Y) - 1.0));
        Keep(X);
        Y = T * std::atan(T2 * std::sin(Y) * std::cos(Opaque(Y)) /
                          (std::cos(X + Y) + std::cos(X - Y) - 1.0));
        Keep(Y);
    }
}

// Procedure calls.
void TWHETSTONE::Module8()
{
    X = 1.0;
    Keep(X);
    Y = 1.0;
    Keep(Y);
    Z = 1.0;
    Keep(Z);
    for (std::int32_t i = 0; i < N8; ++i)
        P3(X, Y, Z);
}

// Array references.
void TWHETSTONE::Module9()
{
    J = 1;
    Keep(J);
    K = 2;
    Keep(K);
    L = 3;
    Keep(L);
    E1[1] = 1.0;
    Keep(E1[1]);
    E1[2] = 2.0;
    Keep(E1[2]);
    E1[3] = 3.0;
    Keep(E1[3]);
    for (std::int32_t i = 0; i < N9; ++i)
        P0();
}

// Integer arithmetic, with a count of zero in this edition.
void TWHETSTONE::Module10()
{
    J = 2;
    Keep(J);
    K = 3;
    Keep(K);
    for (std::int32_t i = 0; i < N10; ++i) {
        J = J + K;
        Keep(J);
        K = J + K;
        Keep(K);
        J = K - J;
        Keep(J);
        K = K - J - J;
        Keep(K);
    }
}

// Standard functions.
void TWHETSTONE::Module11()
{
    X = 0.75;
    Keep(X);
    for (std::int32_t i = 0; i < N11; ++i) {
        // The expression equals X to the power 1/(2·T1) ≈ 0.9995, so X stays near 0.75 instead of
        // drifting to 0 or infinity.
        X = std::sqrt(std::exp(std::log(X) / T1));
        Keep(X);
    }
}

void TWHETSTONE::PA(double (&E)[5])
{
    std::int32_t counter = 0;
    do {
        E[1] = (E[1] + E[2] + E[3] - E[4]) * T;
        Keep(E[1]);
        E[2] = (E[1] + E[2] - E[3] + E[4]) * T;
        Keep(E[2]);
        E[3] = (E[1] - E[2] + E[3] + E[4]) * T;
        Keep(E[3]);
        // Dividing E[4] by T2 = 2, rather than multiplying by T, differs from Module2.
        E[4] = (-E[1] + E[2] + E[3] + E[4]) / T2;
        Keep(E[4]);
        ++counter;
    } while (counter < 6);
}

void TWHETSTONE::P0()
{
    // Module9 has set J, K, L to 1, 2, 3, so this rotates values among E1[1..3].
    E1[J] = E1[K];
    Keep(E1[J]);
    E1[K] = E1[L];
    Keep(E1[K]);
    E1[L] = E1[J];
    Keep(E1[L]);
}

void TWHETSTONE::P3(double x, double y, double &z)
{
    X1 = x;
    Keep(X1);
    Y1 = y;
    Keep(Y1);
    X1 = T * (X1 + Y1);
    Keep(X1);
    Y1 = T * (X1 + Y1);
    Keep(Y1);
    // z is written through a reference, so Z in Module8 is updated on every call while X and Y are
    // passed by value.
    z = (X1 + Y1) / T2;
    Keep(z);
}

} // namespace cpugauge
