#include "WhetstoneBarrier.h"

#include <chrono>
#include <cmath>

// Plain globals of external linkage: the compiler must assume that code elsewhere reads them, so
// the barrier makes it store every one that changed. Those of a file of their own it would be
// free to keep in registers, or drop when nothing in the file reads them.
namespace barrier_whetstone {
double T, T1, T2, X1, X2, X3, X4, Y1, X, Y, Z;
double E1[5];
int J, K, L, N1, N2, N3, N4, N6, N7, N8, N9, N10, N11;
} // namespace barrier_whetstone

using namespace barrier_whetstone;

namespace {

// Every global may have changed here: each iteration reloads what it reads and stores what the
// previous one assigned, so no statement leaves its loop.
inline void Barrier()
{
    asm volatile("" ::: "memory");
}

// A copy the compiler cannot prove equal to its source, so sin(x) and cos(x) stay two calls
// rather than one sincos.
inline double Unfused(double value)
{
    asm("" : "+m"(value));
    return value;
}

void pa(double *E)
{
    for (int j = 0; j < 6; ++j) {
        Barrier();
        E[1] = (E[1] + E[2] + E[3] - E[4]) * T;
        E[2] = (E[1] + E[2] - E[3] + E[4]) * T;
        E[3] = (E[1] - E[2] + E[3] + E[4]) * T;
        E[4] = (-E[1] + E[2] + E[3] + E[4]) / T2;
    }
}

void p3(double x, double y, double &z)
{
    X1 = x;
    Y1 = y;
    X1 = T * (X1 + Y1);
    Y1 = T * (X1 + Y1);
    z = (X1 + Y1) / T2;
}

void onePass(int loop)
{
    N1 = 0;
    N2 = 12 * loop;
    N3 = 14 * loop;
    N4 = 345 * loop;
    N6 = 210 * loop;
    N7 = 32 * loop;
    N8 = 899 * loop;
    N9 = 616 * loop;
    N10 = 0;
    N11 = 93 * loop;
    X1 = 1.0;
    X2 = -1.0;
    X3 = -1.0;
    X4 = -1.0;
    for (int i = 0; i < N1; ++i) {
        Barrier();
        X1 = (X1 + X2 + X3 - X4) * T;
        X2 = (X1 + X2 - X3 + X4) * T;
        X3 = (X1 - X2 + X3 + X4) * T;
        X4 = (-X1 + X2 + X3 + X4) * T;
    }
    E1[1] = 1.0;
    E1[2] = -1.0;
    E1[3] = -1.0;
    E1[4] = -1.0;
    for (int i = 0; i < N2; ++i) {
        Barrier();
        E1[1] = (E1[1] + E1[2] + E1[3] - E1[4]) * T;
        E1[2] = (E1[1] + E1[2] - E1[3] + E1[4]) * T;
        E1[3] = (E1[1] - E1[2] + E1[3] + E1[4]) * T;
        E1[4] = (-E1[1] + E1[2] + E1[3] + E1[4]) * T;
    }
    for (int i = 0; i < N3; ++i) {
        Barrier();
        pa(E1);
    }
    J = 1;
    for (int i = 0; i < N4; ++i) {
        Barrier();
        J = J == 1 ? 2 : 3;
        J = J > 2 ? 0 : 1;
        J = J < 1 ? 1 : 0;
    }
    J = 1;
    K = 2;
    L = 3;
    for (int i = 0; i < N6; ++i) {
        Barrier();
        J = J * (K - J) * (L - K);
        K = L * K - (L - J) * K;
        L = (L - K) * (K + J);
        E1[L - 1] = J + K + L;
        E1[K - 1] = J * K * L;
    }
    X = 0.5;
    Y = 0.5;
    for (int i = 0; i < N7; ++i) {
        Barrier();
        X = T * std::atan(T2 * std::sin(X) * std::cos(Unfused(X)) /
                          (std::cos(X + Y) + std::cos(X - Y) - 1.0));
        Y = T * std::atan(T2 * std::sin(Y) * std::cos(Unfused(Y)) /
                          (std::cos(X + Y) + std::cos(X - Y) - 1.0));
    }
    X = 1.0;
    Y = 1.0;
    Z = 1.0;
    for (int i = 0; i < N8; ++i) {
        Barrier();
        p3(X, Y, Z);
    }
    J = 1;
    K = 2;
    L = 3;
    E1[1] = 1.0;
    E1[2] = 2.0;
    E1[3] = 3.0;
    for (int i = 0; i < N9; ++i) {
        Barrier();
        E1[J] = E1[K];
        E1[K] = E1[L];
        E1[L] = E1[J];
    }
    J = 2;
    K = 3;
    for (int i = 0; i < N10; ++i) {
        Barrier();
        J = J + K;
        K = J + K;
        J = K - J;
        K = K - J - J;
    }
    X = 0.75;
    for (int i = 0; i < N11; ++i) {
        Barrier();
        X = std::sqrt(std::exp(std::log(X) / T1));
    }
}

} // namespace

double BarrierWhetstoneMilliseconds()
{
    const auto start = std::chrono::steady_clock::now();
    T = 0.499975;
    T1 = 0.50025;
    T2 = 2.0;
    for (int pass = 0; pass < 80; ++pass) {
        Barrier();
        onePass(10);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
