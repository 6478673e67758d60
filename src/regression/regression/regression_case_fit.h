// REGRESSION's fits taken again from the cases, where the swept sums
// cannot hold the digits that 1 - R^2 keeps near a perfect fit.
#pragma once

#include "core/matrix/double_double.h"
#include "core/matrix/fit_rounding.h"
#include "regression/regression/regression.h"

#include <optional>
#include <vector>

namespace kalv::regression {

// The VariableList position of local entry l.
inline int entry_of(const RegressionEquation& equation, int local) {
    return equation.Definition->LocalList[static_cast<std::size_t>(local - 1)];
}

inline std::vector<int> equation_predictors(const RegressionEquation& equation) {
    std::vector<int> predictors;
    for (int l = 1; l <= equation.n; ++l)
        if (l != equation.y && equation.in_equation(l)) predictors.push_back(l);
    return predictors;
}

// A fit as its cases give it, where the swept sums have lost the digits
// that 1 - R^2 keeps near a perfect fit: the cases read again are rotated
// into a triangle (GivensFit), which gives every figure to a double's
// digits at any number of cases. The rows are the constant and the values
// about their means (the constant takes up what the means lack); through
// the origin the fit is a triangle of the values as they are, and the
// centred one gives its squared correlation with the fitted values.
struct CaseFit {
    std::vector<double> B;        // per local entry; 0 out of the equation
    std::vector<double> Inverse;  // packed n x n: swept inverse of the predictors, correlation scale
    double residual_squares = 0.0;
    double r_squared = 0.0;
    double rest = 1.0;            // 1 - r_squared, kept whole near a perfect fit
    double constant = 0.0;
    double constant_form = 0.0;   // the constant's variance over sigma^2
    double relative_error = 0.0;  // what residual_squares may carry, relative
    core::DoubleDouble f = -1.0;  // the F-ratio past a double's digits; -1 without one
    // Per local entry, t = B / SIGMA(B) past a double's digits, and the
    // significant digits of it the fit holds (its four decimals where the
    // step held them).
    std::vector<core::DoubleDouble> t;
    int t_digits = core::kDoubleDigits;
    bool perfect = false;         // every residual at the rounding level of the data

    // 1 - R^2 and what follows from it.
    void set_rest(const core::DoubleDouble& value, const RegressionEquation& equation) {
        const core::DoubleDouble explained = core::DoubleDouble(1.0) - value;
        rest = static_cast<double>(value);
        r_squared = static_cast<double>(explained);
        if (value > core::DoubleDouble() && explained > core::DoubleDouble() && equation.k > 0)
            f = explained / value * core::DoubleDouble(equation.df) / core::DoubleDouble(equation.k);
    }
};

// The t-ratio prints four decimals: what a step may leave of it.
inline constexpr double kTError = 2e-5;

// The rotations: every figure to a double's digits at any number of cases.
std::optional<CaseFit> fit_from_cases(const RegressionEquation& equation);
// One refinement step with the sums' inverse, at O(p) a case.
std::optional<CaseFit> refined_fit_from_cases(const RegressionEquation& equation, double contraction,
                                              double constant_form, bool extended, bool& refined);
// One refinement step with X'WX summed again, at O(p^2) a case.
std::optional<CaseFit> factored_fit_from_cases(const RegressionEquation& equation, bool extended, bool& refined);

}  // namespace kalv::regression
