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

// The rounding 1 - R^2 from the sums may carry: each sum of N cases about
// sqrt(N) roundings, magnified by the standardized coefficients (`magnitude`:
// 1 plus the sum of their sizes) of a fit of `variables` variables.
inline double fit_rounding(double cases, int variables, double magnitude) {
    return std::numeric_limits<double>::epsilon() * (std::sqrt(std::max(cases, 0.0)) + variables) * magnitude *
           magnitude;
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
// least `least` and at most a double's.
inline int significant_digits(double relative, int least) {
    if (!(relative > 0.0)) return kDoubleDigits;
    const double digits = std::floor(-std::log10(relative));
    return static_cast<int>(std::clamp(digits, static_cast<double>(std::min(least, kDoubleDigits)),
                                       static_cast<double>(kDoubleDigits)));
}

// A residual within this many roundings of the terms it is taken from
// (|y| and each |b x|, as the data hold them) is 0.
inline constexpr double kResidualRounding = 16.0 * std::numeric_limits<double>::epsilon();

}  // namespace kalv::core
