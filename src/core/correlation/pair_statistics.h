// A pair's correlation and the test of it, from the pair's sums of
// deviations.
#pragma once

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

// t of r with n - 2 degrees of freedom and its probability from F(1, n - 2);
// a perfect correlation gives an infinite t and p = 0.
struct Significance {
    double t = 0.0;
    double p = 0.0;
    bool tested = false;
};

Significance significance(double r, double w, double n);

}  // namespace kalv::core
