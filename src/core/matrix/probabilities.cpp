#include "core/matrix/numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kalv::core {
namespace {

constexpr double kTolerance = 1e-15;
constexpr double kTiny = 1e-300;

// Both expansions need about as many terms as the square root of a times a
// few units; the margin keeps the limit far from ever being reached.
double term_limit(double a) { return 200.0 + 12.0 * std::sqrt(a); }

// x^a e^-x / Gamma(a), in logarithms.
double log_gamma_power_term(double a, double x) { return a * std::log(x) - x - std::lgamma(a); }

// P(a, x) by its series, for x below a + 1.
double lower_gamma_series(double a, double x) {
    double term = 1.0 / a;
    double sum = term;
    const double limit = term_limit(a);
    for (double n = 1.0; n <= limit; n += 1.0) {
        term *= x / (a + n);
        sum += term;
        if (term < sum * kTolerance) break;
    }
    return sum * std::exp(log_gamma_power_term(a, x));
}

// Q(a, x) by its continued fraction (modified Lentz), for x from a + 1 on.
double upper_gamma_fraction(double a, double x) {
    const auto guard = [](double v) { return std::abs(v) < kTiny ? kTiny : v; };
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    const double limit = term_limit(a);
    for (double i = 1.0; i <= limit; i += 1.0) {
        const double an = -i * (i - a);
        b += 2.0;
        d = 1.0 / guard(an * d + b);
        c = guard(b + an / c);
        const double delta = d * c;
        h *= delta;
        if (std::abs(delta - 1.0) < kTolerance) break;
    }
    return std::exp(log_gamma_power_term(a, x)) * h;
}

}  // namespace

double regularized_upper_incomplete_gamma(double a, double x) {
    if (!(a > 0.0) || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x <= 0.0) return 1.0;
    if (std::isinf(x)) return 0.0;
    if (x < a + 1.0) return std::max(0.0, 1.0 - lower_gamma_series(a, x));
    return std::min(1.0, upper_gamma_fraction(a, x));
}

double compute_chi_square_tail_probability(int df, double x) {
    if (df <= 0 || !(x > 0.0)) return 1.0;
    return regularized_upper_incomplete_gamma(0.5 * df, 0.5 * x);
}

double compute_normal_two_sided_probability(double z) {
    return std::erfc(std::abs(z) / std::numbers::sqrt2);
}

}  // namespace kalv::core
