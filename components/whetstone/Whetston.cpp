#include "whetstone/Whetston.h"

#include "base/EZeroDivide.h"
#include "whetstone/WhetstoneMath.h"

#include <chrono>

namespace cpugauge {

namespace Whetston {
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
using namespace WhetstoneMath;

namespace {

// The time taken is the result, so no statement may be hoisted, merged or removed. Every
// assignment is stored: an empty asm statement then claims to read the variable, so the store
// must happen and cannot merge with the next one, while the value stays in its register.
template <class V, class E> inline void Store(V &variable, E value)
{
    variable = value;
    asm volatile("" : : "m"(variable));
}

// At the top of every loop iteration any variable may have changed: each iteration reads what it
// uses afresh, so nothing is hoisted out of its loop or folded across iterations.
inline void NextIteration()
{
    asm volatile("" ::: "memory");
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
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TWHETSTONE::TWHETSTONE(TComponent *owner) : TComponent(owner), tickSource_(steadyMilliseconds)
{
    WhetResult = 0;
}

double TWHETSTONE::Whetstones()
{
    RunBenchmark();
    return WhetResult;
}

void TWHETSTONE::RunBenchmark()
{
    Store(StartTicks, tickSource_());
    Store(T, 0.499975);
    Store(T1, 0.50025);
    Store(T2, 2.0);
    Store(Loop, 10);
    Store(Passes, 80);

    for (std::int32_t pass = 0; pass < Passes; ++pass) {
        NextIteration();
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

    Store(EndTicks, tickSource_());
    // The figure comes from the readings as stored: on x87 a reading still in its register holds
    // more digits than the variable.
    NextIteration();
    const double elapsedSeconds = (EndTicks - StartTicks) * 0.001;
    if (elapsedSeconds == 0)
        throw EZeroDivide("the run measured 0 ms: the clock did not advance, it read the same at "
                          "the start and at the end");
    WhetResult = (Loop * 100.0 * Passes) / elapsedSeconds;
}

void TWHETSTONE::SetCounts()
{
    Store(N1, 0);
    Store(N2, 12 * Loop);
    Store(N3, 14 * Loop);
    Store(N4, 345 * Loop);
    Store(N5, 0); // module 5 of the original benchmark is left out
    Store(N6, 210 * Loop);
    Store(N7, 32 * Loop);
    Store(N8, 899 * Loop);
    Store(N9, 616 * Loop);
    Store(N10, 0);
    Store(N11, 93 * Loop);
}

// Simple identifiers.
void TWHETSTONE::Module1()
{
    Store(X1, 1.0);
    Store(X2, -1.0);
    Store(X3, -1.0);
    Store(X4, -1.0);
    for (std::int32_t i = 0; i < N1; ++i) {
        NextIteration();
        Store(X1, (X1 + X2 + X3 - X4) * T);
        Store(X2, (X1 + X2 - X3 + X4) * T);
        Store(X3, (X1 - X2 + X3 + X4) * T);
        Store(X4, (-X1 + X2 + X3 + X4) * T);
    }
}

// Array elements.
void TWHETSTONE::Module2()
{
    Store(E1[1], 1.0);
    Store(E1[2], -1.0);
    Store(E1[3], -1.0);
    Store(E1[4], -1.0);
    for (std::int32_t i = 0; i < N2; ++i) {
        NextIteration();
        Store(E1[1], (E1[1] + E1[2] + E1[3] - E1[4]) * T);
        Store(E1[2], (E1[1] + E1[2] - E1[3] + E1[4]) * T);
        Store(E1[3], (E1[1] - E1[2] + E1[3] + E1[4]) * T);
        Store(E1[4], (-E1[1] + E1[2] + E1[3] + E1[4]) * T);
    }
}

// Array as parameter.
void TWHETSTONE::Module3()
{
    for (std::int32_t i = 0; i < N3; ++i) {
        NextIteration();
        PA(E1);
    }
}

// Conditional jumps.
void TWHETSTONE::Module4()
{
    Store(J, 1);
    for (std::int32_t i = 0; i < N4; ++i) {
        NextIteration();
        Store(J, J == 1 ? 2 : 3);
        Store(J, J > 2 ? 0 : 1);
        Store(J, J < 1 ? 1 : 0);
    }
}

// Integer arithmetic.
void TWHETSTONE::Module6()
{
    Store(J, 1);
    Store(K, 2);
    Store(L, 3);
    for (std::int32_t i = 0; i < N6; ++i) {
        NextIteration();
        Store(J, J * (K - J) * (L - K));
        Store(K, L * K - (L - J) * K);
        Store(L, (L - K) * (K + J));
        Store(E1[L - 1], J + K + L);
        Store(E1[K - 1], J * K * L);
    }
}

// Trigonometric functions.
void TWHETSTONE::Module7()
{
    Store(X, 0.5);
    Store(Y, 0.5);
    for (std::int32_t i = 0; i < N7; ++i) {
        NextIteration();
        Store(X, T * Atan(T2 * Sin(X) * Cos(Opaque(X)) / (Cos(X + Y) + Cos(X - Y) - 1.0)));
        Store(Y, T * Atan(T2 * Sin(Y) * Cos(Opaque(Y)) / (Cos(X + Y) + Cos(X - Y) - 1.0)));
    }
}

// Procedure calls.
void TWHETSTONE::Module8()
{
    Store(X, 1.0);
    Store(Y, 1.0);
    Store(Z, 1.0);
    for (std::int32_t i = 0; i < N8; ++i) {
        NextIteration();
        P3(X, Y, Z);
    }
}

// Array references.
void TWHETSTONE::Module9()
{
    Store(J, 1);
    Store(K, 2);
    Store(L, 3);
    Store(E1[1], 1.0);
    Store(E1[2], 2.0);
    Store(E1[3], 3.0);
    for (std::int32_t i = 0; i < N9; ++i) {
        NextIteration();
        P0();
    }
}

// Integer arithmetic, with a count of zero in this edition.
void TWHETSTONE::Module10()
{
    Store(J, 2);
    Store(K, 3);
    for (std::int32_t i = 0; i < N10; ++i) {
        NextIteration();
        Store(J, J + K);
        Store(K, J + K);
        Store(J, K - J);
        Store(K, K - J - J);
    }
}

// Standard functions.
void TWHETSTONE::Module11()
{
    Store(X, 0.75);
    for (std::int32_t i = 0; i < N11; ++i) {
        NextIteration();
        Store(X, Sqrt(Exp(Log(X) / T1)));
    }
}

void TWHETSTONE::PA(double (&E)[5])
{
    std::int32_t counter = 0;
    do {
        NextIteration();
        Store(E[1], (E[1] + E[2] + E[3] - E[4]) * T);
        Store(E[2], (E[1] + E[2] - E[3] + E[4]) * T);
        Store(E[3], (E[1] - E[2] + E[3] + E[4]) * T);
        Store(E[4], (-E[1] + E[2] + E[3] + E[4]) / T2);
        ++counter;
    } while (counter < 6);
}

void TWHETSTONE::P0()
{
    Store(E1[J], E1[K]);
    Store(E1[K], E1[L]);
    Store(E1[L], E1[J]);
}

void TWHETSTONE::P3(double x, double y, double &z)
{
    Store(X1, x);
    Store(Y1, y);
    Store(X1, T * (X1 + Y1));
    Store(Y1, T * (X1 + Y1));
    Store(z, (X1 + Y1) / T2);
}

} // namespace cpugauge
