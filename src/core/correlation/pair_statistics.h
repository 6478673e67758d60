// A pair's correlation and the test of it, from the pair's sums of
// deviations.
#pragma once

#include "core/matrix/double_double.h"
#include "core/matrix/fit_rounding.h"
#include "core/matrix/givens_fit.h"

#include <cstddef>

namespace kalv::core {

// 99 when r cannot be computed.
struct PairStatistics {
    double r = 99.0;
    double a = 0.0;  // W times the sum of w (x - mean)^2, at least 0
    double b = 0.0;  // the same of y
    bool defined = false;
};

PairStatistics pair_correlation(double w, double sx, double sy, double sxx, double syy, double sxy);

// The n of a pair's tests: its sum of weights, or its unweighted count when weighted.
inline double test_n(double w, double count, bool weighted) { return weighted ? count : w; }

// t of r with n - 2 degrees of freedom and its probability from F(1, n - 2),
// t from 1 - r^2 as `rest` gives it (the residuals keep digits that r at
// +-1 has lost); a perfect correlation (rest 0) gives an infinite t and p = 0.
struct Significance {
    double t = 0.0;
    double p = 0.0;
    bool tested = false;
};

Significance significance(double r, double rest, double w, double n);

// A pair's sums of deviations about its origins, as the pass leaves them.
struct PairSums {
    double w = 0.0;      // sum of weights
    double count = 0.0;  // cases
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
};

// What a pair's sums give: its correlation, the n of its tests, its means
// and standard deviations, and 1 - r^2.
struct PairSummary {
    PairStatistics pair;
    double w = 0.0;
    double count = 0.0;
    double n = 0.0;
    double mean_x = 0.0, mean_y = 0.0, sd_x = 0.0, sd_y = 0.0;
    double rest = 1.0;
    // Where the pair's cases gave rest (refitted): what it may carry,
    // relative, and rest past a double's digits.
    bool refitted = false;
    double rest_error = 0.0;
    DoubleDouble held_rest = 1.0;
    // Both deviations positive and r defined: the pair has a fit.
    bool fits() const { return sd_x > 0.0 && sd_y > 0.0 && pair.defined; }
};

PairSummary summarize_pair_sums(const PairSums& sums, double origin_x, double origin_y, bool weighted);

// Each variable of a pair on the other: slope and constant of x on y and
// of y on x, their standard errors of estimate, and the F-ratio on
// (1, n - 2) degrees of freedom with its probability; 99 where undefined.
// A line through two cases leaves no residual degrees of freedom: it has
// no standard errors, F or P (`tested` false). Each figure comes with the
// significant digits the sums (or the pair's cases) hold of it; F, where
// the cases gave it, with its digits past the double's.
struct PairLines {
    double b_x = 99.0, a_x = 99.0, b_y = 99.0, a_y = 99.0;
    double e_x = 0.0, e_y = 0.0, f = 0.0, p = 0.0;
    double f_low = 0.0;
    int slope_digits = kDoubleDigits, error_digits = kDoubleDigits, f_digits = kDoubleDigits;
    bool defined = false;
    bool tested = false;
};

PairLines pair_lines(const PairSummary& s);

// Whether 1 - r^2 from the sums holds the digits of the pair's t, F and
// standard errors; a pair without a fit or a test needs nothing more.
bool pair_sums_hold(const PairSummary& s);

// A near-perfect pair whose fit of y on x its cases give: the constant and
// x, and y, about the means of the sums, rotated into a triangle
// (GivensFit, in double-double: a pair's 1 - r^2 may be 1E-21), with
// the values as the decimals written give them; and the rounding the values
// leave in the residuals.
struct PairRefit {
    PairRefit(const PairSummary& s, std::size_t p, int i, int j);
    void add(double x, double y, double w);
    // The residual sum of squares and the dependent's about its mean.
    DoubleDouble residual_squares() const { return fit.residual_squares(2); }
    DoubleDouble total_squares() const { return fit.residual_squares(1); }

    std::size_t p = 0;  // the pair's place in the pair arrays
    int i = 0;          // x
    int j = 0;          // y
    double slope = 0.0, mean_x = 0.0, mean_y = 0.0;
    GivensFit fit{2};
    int places_x = 0, places_y = 0, places_w = 0;  // of the decimals, as decimal_value keeps them
    double rounding = 0.0;
};

// Sets 1 - r^2 of a pair that was to be refitted, 0 for a perfect fit:
// from its residuals, or from the sums when the cases could not be read
// again (`refitted` false).
void take_refitted_rest(PairSummary& s, const PairRefit& refit, bool refitted);

}  // namespace kalv::core
