/*
 * Converts between standard normal values and probabilities with fixed rational approximations,
 * without tables or iteration. The quantile picks a central or a tail formula by the distance of p
 * from 1/2. The distribution function rescales x by the square root of 2 and goes through erf near
 * 0 and erfc farther out, so that small tails are computed directly and not as a difference from
 * 1. Both directions share the same probability limits, and there is no mutable state.
 */
#include "impute/numerics/normal_distribution.h"

#include <cmath>

namespace impute::numerics {
namespace {

constexpr double kSmallest = 2.220446049250313e-16;
constexpr double kLargest = 0.9999999999999998;
// The quantile of kSmallest: beyond it the distribution function is clamped.
constexpr double kClampedTail = 8.1263579280772;

// AS 111: the central rational function in q^2 (|q| <= 0.42) ...
constexpr double kA[] = {2.50662823884, -18.61500062529, 41.39119773534, -25.44106049637};
// The coefficients of kA and kB stand in ascending powers, with the denominator's constant 1 left
// implicit: kB[0] belongs to q^2, not to the constant term.
constexpr double kB[] = {-8.47351093090, 23.08336743743, -21.06224101826, 3.13082909833};
// ... and the tail one in r = sqrt(-ln(min(p, 1 - p))).
constexpr double kC[] = {-2.78718931138, -2.29796479134, 4.85014127135, 2.32121276858};
constexpr double kD[] = {3.54388924762, 1.63706781897};

// Cody: erf(z) for |z| < 0.46875.
constexpr double kErfP[] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                            3.20937758913846947e03, 1.85777706184603153e-1};
// In the three Cody tables the last numerator entry is the leading coefficient and the one before
// it the constant term. The denominators' leading coefficient is an implicit 1, which is why their
// loops start from the bare variable.
constexpr double kErfQ[] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                            2.84423683343917062e03};
// erfc(z) = e^-z^2 R(z) for 0.46875 <= z <= 4.
constexpr double kMidP[] = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                            2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                            2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr double kMidQ[] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                            1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                            3.43936767414372164e03, 1.23033935480374942e03};
// erfc(z) = e^-z^2 / z (1/sqrt(pi) - R(1/z^2) / z^2) for z > 4.
constexpr double kTailP[] = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                             1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double kTailQ[] = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                             6.05183413124413191e-2, 2.33520497626869185e-3};
constexpr double kOneOverSqrtPi = 5.6418958354775628695e-1;

// Evaluates a quartic in z^2 over another by Horner's rule. The factor z outside keeps the
// function odd, so negative arguments need no separate case.
double erf_central(double z) {
    const double zz = z * z;
    double numerator = kErfP[4] * zz;
    double denominator = zz;
    for (int i = 0; i < 3; ++i) {
        numerator = (numerator + kErfP[i]) * zz;
        denominator = (denominator + kErfQ[i]) * zz;
    }
    return z * (numerator + kErfP[3]) / (denominator + kErfQ[3]);
}

// e^-z^2 with z^2 split so that the rounding of the square loses no accuracy.
double exp_minus_square(double z) {
    // A multiple of 1/16 of this size has an exactly representable square. For z = 1.3, coarse is
    // 1.25 and rest is 0.05 * 2.55 = 0.1275; 1.5625 + 0.1275 gives 1.69.
    const double coarse = std::trunc(z * 16.0) / 16.0;
    const double rest = (z - coarse) * (z + coarse);
    return std::exp(-coarse * coarse) * std::exp(-rest);
}

// erfc(z) for z >= 0.46875.
double erfc_outer(double z) {
    double result;
    if (z <= 4.0) {
        double numerator = kMidP[8] * z;
        double denominator = z;
        for (int i = 0; i < 7; ++i) {
            numerator = (numerator + kMidP[i]) * z;
            denominator = (denominator + kMidQ[i]) * z;
        }
        result = (numerator + kMidP[7]) / (denominator + kMidQ[7]);
    } else {
        const double inverse_square = 1.0 / (z * z);
        double numerator = kTailP[5] * inverse_square;
        double denominator = inverse_square;
        for (int i = 0; i < 4; ++i) {
            numerator = (numerator + kTailP[i]) * inverse_square;
            denominator = (denominator + kTailQ[i]) * inverse_square;
        }
        result = inverse_square * (numerator + kTailP[4]) / (denominator + kTailQ[4]);
        result = (kOneOverSqrtPi - result) / z;
    }
    return exp_minus_square(z) * result;
}

}  // namespace

double compute_normal_quantile(double p) {
    // Without the limits, p = 0 or p = 1 would reach the logarithm of 0 in the tail branch. A NaN
    // passes both comparisons and comes out as NaN.
    if (p < kSmallest) p = kSmallest;
    if (p > kLargest) p = kLargest;
    const double q = p - 0.5;
    if (std::fabs(q) <= 0.42) {
        const double r = q * q;
        return q * (((kA[3] * r + kA[2]) * r + kA[1]) * r + kA[0]) /
               ((((kB[3] * r + kB[2]) * r + kB[1]) * r + kB[0]) * r + 1.0);
    }
    // Uses the smaller tail and restores the sign at the end. For p = 0.05, r is about 1.731 and x
    // about 1.645, so the result is -1.645.
    const double r = std::sqrt(-std::log(q < 0.0 ? p : 1.0 - p));
    const double x = (((kC[3] * r + kC[2]) * r + kC[1]) * r + kC[0]) / ((kD[1] * r + kD[0]) * r + 1.0);
    return q < 0.0 ? -x : x;
}

double compute_normal_cdf(double x) {
    if (std::fabs(x) >= kClampedTail) return x < 0.0 ? kSmallest : kLargest;
    const double z = x / std::sqrt(2.0);
    const double size = std::fabs(z);
    if (size < 0.46875) return (1.0 + erf_central(z)) / 2.0;
    // The upper tail beyond |x|; symmetry gives the other side. For x = 1 it is about 0.1587, so
    // the result is 0.8413, and for x = -1 it is returned as it stands.
    const double tail = erfc_outer(size) / 2.0;
    return x < 0.0 ? tail : 1.0 - tail;
}

}  // namespace impute::numerics
