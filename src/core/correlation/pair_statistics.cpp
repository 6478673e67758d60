#include "core/correlation/pair_statistics.h"

#include "core/matrix/fit_rounding.h"
#include "core/matrix/givens_fit.h"
#include "core/matrix/numerics.h"
#include "core/matrix/shifted_sums.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalv::core {

namespace {

// The rounding that 1 - r^2 from a pair's sums may carry.
double sums_rounding(const PairSummary& s) { return fit_rounding(s.count, 2, 1.0 + std::abs(s.pair.r)); }

}  // namespace

PairStatistics pair_correlation(double w, double sx, double sy, double sxx, double syy, double sxy) {
    PairStatistics pair;
    pair.a = w * centred_cross_product(w, sx, sx, sxx);
    pair.b = w * centred_cross_product(w, sy, sy, syy);
    pair.a = std::max(pair.a, 0.0);
    pair.b = std::max(pair.b, 0.0);
    if (w > 1.0 && pair.a * pair.b > 0.0) {
        pair.r = w * centred_cross_product(w, sx, sy, sxy) / std::sqrt(pair.a * pair.b);
        // Rounding may carry a perfect correlation just past 1.
        if (std::fabs(pair.r) > 1.0) pair.r = std::copysign(1.0, pair.r);
        pair.defined = true;
    }
    return pair;
}

Significance significance(double r, double rest, double w, double n) {
    Significance result;
    if (!(w > 2.0 && r <= 1.0)) return result;
    result.tested = true;
    const int df = static_cast<int>(std::trunc(n)) - 2;
    if (rest <= 0.0) {
        result.t = std::copysign(std::numeric_limits<double>::infinity(), r);
        return result;
    }
    if (df <= 0) {
        result.p = 1.0;
        return result;
    }
    result.t = r * std::sqrt((n - 2.0) / rest);
    result.p = compute_f_tail_probability(1, df, result.t * result.t);
    return result;
}

PairSummary summarize_pair_sums(const PairSums& sums, double origin_x, double origin_y, bool weighted) {
    PairSummary s;
    s.w = sums.w;
    s.count = sums.count;
    s.n = test_n(s.w, s.count, weighted);
    s.pair = pair_correlation(s.w, sums.sx, sums.sy, sums.sxx, sums.syy, sums.sxy);
    s.rest = 1.0 - s.pair.r * s.pair.r;
    if (s.w > 0.0) {
        s.mean_x = origin_x + sums.sx / s.w;
        s.mean_y = origin_y + sums.sy / s.w;
        const double k = s.w <= 1.0 ? 1.0 : s.w * s.w * (s.count - 1.0) / s.count;
        if (k > 0.0) {
            s.sd_x = std::sqrt(s.pair.a / k);
            s.sd_y = std::sqrt(s.pair.b / k);
        }
    }
    return s;
}

PairLines pair_lines(const PairSummary& s) {
    PairLines lines;
    lines.defined = s.fits();
    if (!lines.defined) return lines;
    const double r = s.pair.r;
    const double n = s.n;
    lines.b_x = r * s.sd_x / s.sd_y;
    lines.a_x = s.mean_x - lines.b_x * s.mean_y;
    lines.b_y = r * s.sd_y / s.sd_x;
    lines.a_y = s.mean_y - lines.b_y * s.mean_x;
    // The slopes carry the sums' rounding, the standard errors half what
    // 1 - r^2 carries besides, F all it carries.
    const double rounding = sums_rounding(s);
    const double rest_error = s.refitted ? s.rest_error : (s.rest > 0.0 ? rounding / s.rest : 0.0);
    lines.slope_digits = significant_digits(rounding, 1);
    lines.error_digits = significant_digits(0.5 * (rest_error + rounding), 1);
    lines.f_digits = significant_digits(rest_error, 1);
    const int df = static_cast<int>(std::trunc(n)) - 2;
    if (df <= 0) return lines;
    lines.tested = true;
    lines.e_x = s.sd_x * std::sqrt((n - 1.0) * s.rest / (n - 2.0));
    lines.e_y = s.sd_y * std::sqrt((n - 1.0) * s.rest / (n - 2.0));
    if (s.rest > 0.0 && s.refitted) {
        // r^2 = 1 - rest to the digits the residuals keep.
        const DoubleDouble f = (DoubleDouble(1.0) - s.held_rest) / s.held_rest * (DoubleDouble(n) - DoubleDouble(2.0));
        lines.f = f.hi;
        lines.f_low = f.lo;
        lines.p = compute_f_tail_probability(1, df, lines.f);
    } else if (s.rest > 0.0) {
        lines.f = r * r * (n - 2.0) / s.rest;
        lines.p = compute_f_tail_probability(1, df, lines.f);
    } else {
        lines.f = std::numeric_limits<double>::infinity();
    }
    return lines;
}

bool pair_sums_hold(const PairSummary& s) {
    if (!s.fits() || s.n <= 2.0) return true;
    const double r = s.pair.r;
    const double f = s.rest > 0.0 ? r * r * (s.n - 2.0) / s.rest : 0.0;
    const double error = std::max(s.sd_x, s.sd_y) * std::sqrt((s.n - 1.0) * s.rest / (s.n - 2.0));
    const double rounding = sums_rounding(s);
    // F and the standard errors print five decimals, t three.
    return fit_figures_hold(rounding, s.rest, {{f, -1.0, 5}, {std::sqrt(f), -0.5, 3}, {error, 0.5, 5}});
}

PairRefit::PairRefit(const PairSummary& s, std::size_t p, int i, int j)
    : p(p), i(i), j(j), slope(s.pair.r * s.sd_y / s.sd_x), mean_x(s.mean_x), mean_y(s.mean_y) {}

void PairRefit::add(double x, double y, double w) {
    const double level = kResidualRounding * (std::abs(y) + std::abs(slope * x));
    rounding += w * level * level;
    const DoubleDouble row[] = {1.0, precise_decimal_value(x, places_x) - DoubleDouble(mean_x)};
    fit.add(row, precise_decimal_value(y, places_y) - DoubleDouble(mean_y), precise_decimal_value(w, places_w));
}

void take_refitted_rest(PairSummary& s, const PairRefit& refit, bool refitted) {
    // A perfect fit leaves residuals at the rounding of its values, or,
    // without the cases, 1 - r^2 within the sums' rounding.
    if (!refitted) {
        if (s.rest <= sums_rounding(s)) s.rest = 0.0;
        return;
    }
    const DoubleDouble squares = refit.residual_squares();
    const DoubleDouble total = refit.total_squares();
    if (static_cast<double>(squares) <= refit.rounding || !(total > DoubleDouble())) {
        s.rest = 0.0;
        return;
    }
    s.refitted = true;
    s.held_rest = squares / total;
    s.rest = static_cast<double>(s.held_rest);
    s.rest_error = refit.fit.residual_error(2);
}

}  // namespace kalv::core
