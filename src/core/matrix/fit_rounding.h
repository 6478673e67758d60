// How far a least-squares fit taken from sums of cases can be trusted. Near a
// perfect fit 1 - R^2 from the sums has lost the digits an F-ratio divides
// by; the residuals of the cases keep them, so a command reads its cases
// again for them, but only where the sums cannot hold the printed digits.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace kalv::core {

// The roundings, relative, that a sum of `cases` terms gathers: about
// sqrt(cases) when they are added one after another; about sqrt(run) when
// they are added in runs of `run` that each start from 0 and join the total
// with the rounding of each joining carried (two-sum), the runs' own
// roundings averaging out over them.
inline double summed_roundings(double cases, double run) {
    return std::sqrt(std::clamp(cases, 0.0, run > 0.0 ? run : 0.0));
}

// The rounding 1 - R^2 from sums of `cases` cases added in runs of `run`
// may carry: each sum's roundings, magnified by the standardized
// coefficients (`magnitude`: 1 plus the sum of their sizes) of a fit of
// `variables` variables.
inline double fit_rounding(double cases, double run, int variables, double magnitude) {
    return std::numeric_limits<double>::epsilon() * (summed_roundings(cases, run) + variables) * magnitude *
           magnitude;
}

// The same of sums whose cases were added one after another.
inline double fit_rounding(double cases, int variables, double magnitude) {
    return fit_rounding(cases, cases, variables, magnitude);
}

// A figure printed from 1 - R^2: its value, the power of 1 - R^2 it goes
// with (F -1, t -1/2, a standard error 1/2) and its printed decimals.
struct FitFigure {
    double value = 0.0;
    double power = 0.0;
    int decimals = 0;
};

// Whether figures printed from 1 - R^2 = `unexplained`, carrying `rounding`,
// keep every printed digit up to the eleventh significant one, and seven at
// least. Further digits of a large figure (an F of 2E7 with five decimals)
// no sums of doubles can promise; reading the cases again for them would
// double ordinary passes.
inline bool fit_figures_hold(double rounding, double unexplained, std::initializer_list<FitFigure> figures) {
    if (!(unexplained > 0.0)) return false;
    const double relative = rounding / unexplained;
    if (!(relative < 1e-7)) return false;
    for (const FitFigure& figure : figures) {
        // A tenth of the last printed digit, or of the eleventh.
        const double allowed = std::max(0.1 * std::pow(10.0, -figure.decimals), 1e-11 * std::abs(figure.value));
        if (!(std::abs(figure.value * figure.power) * relative < allowed)) return false;
    }
    return true;
}

// The significant digits a figure held in a double shows at most: what a
// few units of its rounding leave right.
inline constexpr int kDoubleDigits = 15;

// The significant digits a figure carrying `relative` error keeps, at
// least `least` and at most a double's, whatever its leading digits.
inline int significant_digits(double relative, int least) {
    if (!(relative > 0.0)) return kDoubleDigits;
    const double digits = std::floor(-std::log10(relative));
    return static_cast<int>(std::clamp(digits, static_cast<double>(std::min(least, kDoubleDigits)),
                                       static_cast<double>(kDoubleDigits)));
}

// The significant digits of `value` + `low` (a double-double's rest, 0 for
// a double) that an error of `relative` times it leaves right, printed with
// at most `decimals` decimals: the most at which every figure within the
// error, the interval [v - e, v + e], rounds to the same printed figure, so
// that each digit printed is the figure's own; at least `least` and at most
// a double's. Its leading digits count: an F of 1214702.88881 carrying
// 2.6E-12 keeps its twelfth digit (the error is 3.2E-6), one of
// 9460137.64970 carrying 1.9E-11 its eleventh only. An error of a tenth of
// the last digit keeps it unless the figure lies that near halfway.
inline int held_digits(double value, double low, double relative, int least, int decimals) {
    const int fewest = std::min(least, kDoubleDigits);
    const double size = std::abs(value);
    if (!(relative > 0.0) || !(size > 0.0) || !std::isfinite(size)) return kDoubleDigits;
    if (!std::isfinite(relative)) return fewest;
    // size = m 10^(e - 1), 1 <= m < 10: d digits end at the unit 10^(e - d).
    const int leading = static_cast<int>(std::floor(std::log10(size))) + 1;
    const int most = std::clamp(leading + std::min(decimals, kDoubleDigits), fewest, kDoubleDigits);
    const long double error = static_cast<long double>(size) * relative;
    for (int digits = most; digits > fewest; --digits) {
        const long double unit = std::pow(10.0L, leading - digits);
        const long double centre = static_cast<long double>(value) / unit + static_cast<long double>(low) / unit;
        const long double spread = error / unit;
        if (std::floor(centre - spread + 0.5L) == std::floor(centre + spread + 0.5L)) return digits;
    }
    return fewest;
}

// The same of a double, whatever its decimals.
inline int held_digits(double value, double relative, int least) {
    return held_digits(value, 0.0, relative, least, kDoubleDigits);
}

// A residual within this many roundings of the terms it is taken from
// (|y| and each |b x|, as the data hold them) is 0.
inline constexpr double kResidualRounding = 16.0 * std::numeric_limits<double>::epsilon();

}  // namespace kalv::core
