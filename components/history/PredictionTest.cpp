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

PredictionResult PredictionTest(const std::vector<double> &earlier, double latest)
{
    const double n = static_cast<double>(earlier.size());
    const double mean = std::accumulate(earlier.begin(), earlier.end(), 0.0) / n;
    double squares = 0;
    for (const double value : earlier)
        squares += (value - mean) * (value - mean);
    const double deviation = std::sqrt(squares / (n - 1));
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
