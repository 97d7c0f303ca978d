#include "WhetstoneMath.h"

#include <bit>
#include <cfloat>
#include <cstdint>

// Double-precision sin, cos, atan, exp and log in plain arithmetic (SSE2 on x86-64), within about
// one unit in the last place of the exact value. Each reduces its argument to a short interval,
// where a Taylor polynomial is accurate to well below half a unit in the last place, and hands
// what it does not reduce (huge, infinite, subnormal or invalid arguments) to the C library.
namespace cpugauge::WhetstoneMath {

namespace {

// pi/2 in three parts of 33, 33 and 53 bits: k times either of the first two is exact while
// |k| < 2^20, so the reduction loses nothing to rounding.
constexpr double kPiOver2Hi = 0x1.921fb544p+0;
constexpr double kPiOver2Mid = 0x1.0b4611a6p-34;
constexpr double kPiOver2Lo = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kReducibleTrig = 0x1p20 * 1.5;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPiOver2Tail = 0x1.1a62633145c07p-54;

// ln 2 in a 40-bit head, so that k * head is exact for every exponent k, and its tail.
constexpr double kLn2Hi = 0x1.62e42fefa4p-1;
constexpr double kLn2Lo = -0x1.8432a1b0e2634p-43;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

// atan(k/8) for k = 0..8.
constexpr double kAtanEighths[] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};

// 1/n! for the polynomials.
constexpr double kInvFactorial[] = {
    1.0,
    1.0,
    0.5,
    0.16666666666666666,
    0.041666666666666664,
    0.008333333333333333,
    0.001388888888888889,
    0.0001984126984126984,
    2.48015873015873e-05,
    2.7557319223985893e-06,
    2.755731922398589e-07,
    2.505210838544172e-08,
    2.08767569878681e-09,
    1.6059043836821613e-10,
    1.1470745597729725e-11,
    7.647163731819816e-13,
    4.779477332387385e-14,
    2.8114572543455206e-15,
    1.5619206968586225e-16,
};

// Nearest integer of a value well inside the int range, without a library call.
int nearest(double value)
{
    return static_cast<int>(value + (value < 0 ? -0.5 : 0.5));
}

// The reduced argument as an unevaluated sum hi + lo, |lo| within half a unit of hi's last place:
// rounding it to one double alone would cost up to half a unit in the result.
struct Reduced {
    double hi;
    double lo;
    int quadrant; // k mod 4
};

// x = k pi/2 + r with |r| <= pi/4.
Reduced reduce(double x)
{
    const int k = nearest(x * kTwoOverPi);
    const double a = x - k * kPiOver2Hi; // exact
    const double mid = k * kPiOver2Mid;  // exact
    const double lo = k * kPiOver2Lo;
    // Each subtraction keeps what it rounded off: the first whatever the sizes, the second
    // because |t| >= |lo|.
    const double t = a - mid;
    const double back = t - a;
    const double tError = (a - (t - back)) - (mid + back);
    const double hi = t - lo;
    return {hi, ((t - hi) - lo) + tError, k & 3};
}

// sin(hi + lo) for |hi| <= pi/4 (and a little beyond): r - r^3/3! + ... + r^17/17!, the low
// part entering through the derivative.
double sinKernel(const Reduced &r)
{
    const double s = r.hi * r.hi;
    double p = kInvFactorial[17];
    p = -kInvFactorial[15] + s * p;
    p = kInvFactorial[13] + s * p;
    p = -kInvFactorial[11] + s * p;
    p = kInvFactorial[9] + s * p;
    p = -kInvFactorial[7] + s * p;
    p = kInvFactorial[5] + s * p;
    p = -kInvFactorial[3] + s * p;
    return r.hi + (r.hi * s * p + r.lo * (1.0 - 0.5 * s));
}

// cos(hi + lo) for |hi| <= pi/4: 1 - r^2/2! + ... + r^18/18!, with 1 - r^2/2 split so that
// its rounding error is carried along.
double cosKernel(const Reduced &r)
{
    const double s = r.hi * r.hi;
    double p = -kInvFactorial[18];
    p = kInvFactorial[16] + s * p;
    p = -kInvFactorial[14] + s * p;
    p = kInvFactorial[12] + s * p;
    p = -kInvFactorial[10] + s * p;
    p = kInvFactorial[8] + s * p;
    p = -kInvFactorial[6] + s * p;
    p = kInvFactorial[4] + s * p;
    const double halfS = 0.5 * s;
    const double w = 1.0 - halfS;
    return w + (((1.0 - w) - halfS) + (s * s * p - r.hi * r.lo));
}

} // namespace

double Sin(double x)
{
    if (std::fabs(x) < 0x1p-27) // sin x rounds to x here, and -0 stays -0
        return x;
    if (!(std::fabs(x) < kReducibleTrig))
        return std::sin(x);
    const Reduced r = reduce(x);
    switch (r.quadrant) {
    case 0:
        return sinKernel(r);
    case 1:
        return cosKernel(r);
    case 2:
        return -sinKernel(r);
    default:
        return -cosKernel(r);
    }
}

double Cos(double x)
{
    if (!(std::fabs(x) < kReducibleTrig))
        return std::cos(x);
    const Reduced r = reduce(x);
    switch (r.quadrant) {
    case 0:
        return cosKernel(r);
    case 1:
        return -sinKernel(r);
    case 2:
        return -cosKernel(r);
    default:
        return sinKernel(r);
    }
}

double Atan(double x)
{
    if (x != x)
        return x;
    const double a = std::fabs(x);
    // atan a = pi/2 - atan(1/a) above 1; then atan a = atan c + atan t with c the nearest eighth
    // and t = (a - c) / (1 + a c), |t| <= 1/16.
    const bool inverted = a > 1.0;
    const double b = inverted ? 1.0 / a : a;
    const int eighths = nearest(b * 8.0);
    const double c = eighths / 8.0;
    const double t = (b - c) / (1.0 + b * c);
    const double s = t * t;
    double p = -1.0 / 15;
    p = 1.0 / 13 + s * p;
    p = -1.0 / 11 + s * p;
    p = 1.0 / 9 + s * p;
    p = -1.0 / 7 + s * p;
    p = 1.0 / 5 + s * p;
    p = -1.0 / 3 + s * p;
    double result = kAtanEighths[eighths] + (t + t * s * p);
    if (inverted)
        result = kPiOver2 - result + kPiOver2Tail;
    return std::copysign(result, x);
}

double Exp(double x)
{
    // Beyond these the result overflows or leaves the normal range: the library knows best.
    if (!(x > -708.0 && x < 709.0))
        return std::exp(x);
    // x = k ln 2 + r with |r| <= ln2 / 2; exp x = 2^k exp r.
    const int k = nearest(x * kInvLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double p = kInvFactorial[14];
    for (int n = 13; n >= 2; --n)
        p = kInvFactorial[n] + r * p;
    const double expR = 1.0 + (r + r * r * p);
    const double twoToK = std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
    return expR * twoToK;
}

double Log(double x)
{
    if (!(x >= DBL_MIN && x <= DBL_MAX))
        return std::log(x);
    // x = 2^e (1 + f) with sqrt(1/2) <= 1 + f < sqrt(2), and f exact. With s = f / (2 + f),
    // log(1 + f) = 2 atanh s = f - (f^2/2 - s (f^2/2 + R)), R = 2s^2/3 + 2s^4/5 + ...: the exact f
    // carries the result, the rounded rest is small beside it.
    const auto bits = std::bit_cast<std::uint64_t>(x);
    int e = static_cast<int>(bits >> 52) - 1023;
    double m = std::bit_cast<double>((bits & 0x000f'ffff'ffff'ffffULL) | 0x3ff0'0000'0000'0000ULL);
    if (m > kSqrt2) {
        m *= 0.5;
        ++e;
    }
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    double r = 2.0 / 23;
    for (int n = 21; n >= 3; n -= 2)
        r = 2.0 / n + z * r;
    r *= z;
    const double halfSquare = 0.5 * f * f;
    return e * kLn2Hi - ((halfSquare - (s * (halfSquare + r) + e * kLn2Lo)) - f);
}

} // namespace cpugauge::WhetstoneMath
