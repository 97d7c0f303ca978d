#include "history/PredictionTest.h"

#include <cmath>
#include <numeric>

namespace cpugauge {

namespace {

// The continued fraction of the incomplete beta function, evaluated by Lentz's method.
double betaFraction(double a, double b, double x)
{
    constexpr double kTiny = 1e-300;
    constexpr double kEpsilon = 1e-15;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    d = 1 / (std::abs(d) < kTiny ? kTiny : d);
    double result = d;
    for (int m = 1; m <= 300; ++m) {
        const double mm = m;
        for (const double numerator :
             {mm * (b - mm) * x / ((a + 2 * mm - 1) * (a + 2 * mm)),
              -(a + mm) * (a + b + mm) * x / ((a + 2 * mm) * (a + 2 * mm + 1))}) {
            d = 1 + numerator * d;
            d = 1 / (std::abs(d) < kTiny ? kTiny : d);
            c = 1 + numerator / c;
            c = std::abs(c) < kTiny ? kTiny : c;
            result *= c * d;
        }
        if (std::abs(c * d - 1) < kEpsilon)
            break;
    }
    return result;
}

// The regularized incomplete beta function I_x(a, b).
double regularizedBeta(double a, double b, double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    // The fraction converges quickly only below this point; beyond it, use the symmetry.
    if (x < (a + 1) / (a + b + 2))
        return front * betaFraction(a, b, x) / a;
    return 1 - front * betaFraction(b, a, 1 - x) / b;
}

} // namespace

double StudentTwoSidedTail(double t, double degreesOfFreedom)
{
    if (std::isinf(t))
        return 0;
    return regularizedBeta(degreesOfFreedom / 2, 0.5,
                           degreesOfFreedom / (degreesOfFreedom + t * t));
}

double StudentTwoSidedQuantile(double tail, double degreesOfFreedom)
{
    // The tail falls as t grows: halve the bracket until it is as narrow as a double allows.
    double low = 0, high = 1;
    while (StudentTwoSidedTail(high, degreesOfFreedom) > tail)
        high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double middle = (low + high) / 2;
        (StudentTwoSidedTail(middle, degreesOfFreedom) > tail ? low : high) = middle;
    }
    return (low + high) / 2;
}

namespace {

struct Spread {
    double n, mean, deviation;
};

Spread spreadOf(const std::vector<double> &values)
{
    const double n = static_cast<double>(values.size());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0;
    for (const double value : values)
        squares += (value - mean) * (value - mean);
    return {n, mean, std::sqrt(squares / (n - 1))};
}

} // namespace

PredictionInterval PredictionIntervalOf(const std::vector<double> &earlier, double significance)
{
    const auto [n, mean, deviation] = spreadOf(earlier);
    const double half =
        StudentTwoSidedQuantile(significance, n - 1) * deviation * std::sqrt(1 + 1 / n);
    return {mean - half, mean + half};
}

PredictionResult PredictionTest(const std::vector<double> &earlier, double latest)
{
    const auto [n, mean, deviation] = spreadOf(earlier);
    PredictionResult result;
    const double distance = latest - mean;
    if (deviation == 0) {
        // Earlier runs that never varied: any difference at all is a change.
        result.t = distance == 0 ? 0 : std::copysign(INFINITY, distance);
        result.pValue = distance == 0 ? 1 : 0;
        return result;
    }
    result.t = distance / (deviation * std::sqrt(1 + 1 / n));
    result.pValue = StudentTwoSidedTail(result.t, n - 1);
    return result;
}

} // namespace cpugauge
