#include "core/matrix/numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalv::core {

namespace {

constexpr double kHalfLogTwoPi = 0.918938533204672741780329736406;

// ln Gamma(z) less Stirling's (z - 1/2) ln z - z + ln(2 pi)/2. Kept apart so that
// the large terms of the log-gammas cancel exactly instead of in rounding.
double stirling_remainder(double z) {
    if (z >= 10.0) {
        const double r = 1.0 / z;
        const double r2 = r * r;
        return r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260 - r2 * (1.0 / 1680 - r2 / 1188))));
    }
    return std::lgamma(z) - ((z - 0.5) * std::log(z) - z + kHalfLogTwoPi);
}

// ln(u c / s), given t = (u c - s) / s; log1p keeps it exact near u c = s.
double log_share_ratio(double u, double c, double s, double t) {
    return std::abs(t) < 0.5 ? std::log1p(t) : std::log(u) + std::log(c / s);
}

// ln(x^a y^b / B(a, b)) with y = 1 - x, accurate for degrees of freedom up to
// the 32-bit limit (a plain lgamma difference would lose six digits there).
double log_beta_power_terms(double a, double b, double x, double y) {
    const double c = a + b;
    const double d = b * x - a * y;  // c x - a, equally b - c y
    return a * log_share_ratio(x, c, a, d / a) + b * log_share_ratio(y, c, b, -d / b) +
           0.5 * std::log(a / c * b) - kHalfLogTwoPi + stirling_remainder(c) -
           stirling_remainder(a) - stirling_remainder(b);
}

// The continued fraction of I_x(a, b) without its power terms, for x below about
// (a + 1)/(a + b + 2), summed in its even part by the modified Lentz method. The
// denominators are built from lambda = a y - b x, so that none of them is a
// difference of nearly equal terms when a is large and x close to 1 (denominator
// degrees of freedom in the millions).
double beta_continued_fraction(double a, double b, double x, double y) {
    constexpr double tiny = 1e-300;
    constexpr double tolerance = 1e-15;
    const auto guard = [](double v) { return std::abs(v) < tiny ? tiny : v; };
    // The number of terms grows with the square root of the larger parameter.
    const double max_terms = std::min(1e7, 200.0 + 20.0 * std::sqrt(std::max(a, b)));

    const double lambda = a * y - b * x;
    // Partial numerators d(2m + 1) and d(2m) of the uncontracted fraction.
    const auto odd_term = [&](double m) {
        return -(a + m) * (a + b + m) * x / (a + 2.0 * m) / (a + 2.0 * m + 1.0);
    };
    const auto even_term = [&](double m) {
        return m * (b - m) * x / (a + 2.0 * m - 1.0) / (a + 2.0 * m);
    };

    double f = guard((1.0 + lambda) / (a + 1.0));  // 1 + d(1)
    double c = f;
    double d = 0.0;
    for (double m = 1.0; m <= max_terms; m += 1.0) {
        const double numerator = -odd_term(m - 1.0) * even_term(m);
        // 1 + d(2m) + d(2m + 1), the last two terms written out in lambda.
        const double denominator =
            (a * (2.0 * m + 1.0) + m * (3.0 * m + 2.0) + (a + m) * lambda + m * (a + m) * y) /
                (a + 2.0 * m) / (a + 2.0 * m + 1.0) +
            even_term(m);
        d = 1.0 / guard(denominator + numerator * d);
        c = guard(denominator + numerator / c);
        const double delta = c * d;
        f *= delta;
        if (std::abs(delta - 1.0) < tolerance) break;
    }
    return 1.0 / f;
}

// I_x(a, b) given both x and y = 1 - x, so that neither loses digits to 1 - x.
double incomplete_beta(double a, double b, double x, double y) {
    if (x <= 0.0) return 0.0;
    if (y <= 0.0) return 1.0;
    double result = 0.0;
    if (x < (a + 1.0) / (a + b + 2.0)) {
        result = std::exp(log_beta_power_terms(a, b, x, y)) * beta_continued_fraction(a, b, x, y) / a;
    } else {
        result = 1.0 - std::exp(log_beta_power_terms(b, a, y, x)) * beta_continued_fraction(b, a, y, x) / b;
    }
    return std::clamp(result, 0.0, 1.0);
}

}  // namespace

double regularized_incomplete_beta(double a, double b, double x) {
    if (!(a > 0.0) || !(b > 0.0) || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    return incomplete_beta(a, b, x, 1.0 - x);
}

double compute_f_tail_probability(int df1, int df2, double f) {
    if (df1 <= 0 || df2 <= 0 || f <= 0.0) return 1.0;
    // P(F > f) = I_x(df2/2, df1/2) with x = df2/(df2 + df1 f).
    const double ratio = static_cast<double>(df1) * f / static_cast<double>(df2);
    if (std::isinf(ratio)) return 0.0;
    const double x = 1.0 / (1.0 + ratio);
    const double y = ratio / (1.0 + ratio);
    return incomplete_beta(0.5 * df2, 0.5 * df1, x, y);
}

}  // namespace kalv::core
