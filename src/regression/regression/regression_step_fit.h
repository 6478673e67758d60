// REGRESSION's step-wise procedure from the cases read again, where the
// swept sums cannot hold what a step decides or prints near a perfect fit.
// The cases are rotated into a triangle in double-double whose columns move
// as entries enter and leave; a candidate's contribution and the fit left
// after it are then sums of squares of the triangle's own entries, never a
// difference of two sums that cancel.
#pragma once

#include "core/matrix/double_double.h"
#include "regression/regression/regression.h"

#include <vector>

namespace kalv::regression {

// What entering or removing entries does to the fit, as fractions of the
// dependent's sum of squares (about its mean; about 0 without a constant).
struct StepChangeFit {
    core::DoubleDouble change;  // D: what the fit gains by entering them, or loses by removing them
    core::DoubleDouble rest;    // 1 - R^2 after the change
    // Entering: the smallest residual root of an entry on the equation (and
    // the group's entries before it), relative to its own root sum of squares.
    double smallest_root = 1.0;
};

class StepCaseTriangle {
public:
    // Reads the cycle's cases into the triangle of the regression's entries,
    // those in the equation first. False when there are no cases to read (a
    // matrix) or reading failed (AbortFlag).
    bool read(const RegressionEquation& equation);

    // 1 - R^2 of the triangle's equation.
    core::DoubleDouble rest() const;
    // Entering the local entries `locals` (all out of the equation), or
    // removing them (all in it).
    StepChangeFit enter(const std::vector<int>& locals) const;
    StepChangeFit remove(const std::vector<int>& locals) const;
    // The entries enter or leave the triangle's equation.
    void apply(const std::vector<int>& locals, bool entering);
    // 1 - R^2 at which the equation after entering `locals` fits perfectly:
    // each residual within the rounding of the terms it is taken from, as
    // the data hold them (|y| and each |b x|, as REGRESSION's fit has it).
    double perfect_rest(const std::vector<int>& locals) const;
    // The swept correlation matrix of the triangle's equation, its entries'
    // flags and the determinant of its predictors' correlations.
    void sweep_into(RegressionEquation& equation) const;
    // The rounding of the rotations, relative to the values: a fit's 1 - R^2
    // carries about 2 unit m sqrt(1 - R^2) + (unit m)^2, m being 1 plus the
    // sizes of its standardized coefficients.
    double unit() const { return unit_; }

private:
    using Row = std::vector<core::DoubleDouble>;

    core::DoubleDouble& at(std::size_t row, std::size_t column) { return r_[row * columns_ + column]; }
    const core::DoubleDouble& at(std::size_t row, std::size_t column) const { return r_[row * columns_ + column]; }
    std::size_t position(int local) const { return position_[static_cast<std::size_t>(local - 1)]; }
    std::size_t dependent() const { return columns_ - 1; }
    std::size_t equation_end() const { return first_ + in_; }
    // The columns at `at` and `at` + 1 change places, the triangle kept.
    void swap_columns(std::size_t at);
    void move_column(std::size_t from, std::size_t to);
    // The coefficients of the equation's predictors, by their positions.
    Row coefficients() const;

    std::size_t columns_ = 0;  // the constant (with one), the predictors, the dependent
    std::size_t first_ = 0;    // the first predictor's column: 1 with a constant, else 0
    std::size_t in_ = 0;       // predictors in the equation: columns first_ .. first_ + in_ - 1
    Row r_;                    // upper triangle, row by row
    std::vector<std::size_t> position_;  // per local entry, its column
    std::vector<int> local_;             // per column, its local entry (0 for the constant)
    std::vector<double> roots_;          // per local entry, its root sum of squares in the triangle
    // Per pair of local entries, the sum of w |x_a| |x_b| as the data hold
    // them: what a residual's rounding is taken from.
    std::vector<long double> sizes_;
    core::DoubleDouble total_;           // the dependent's sum of squares
    double unit_ = 0.0;
};

}  // namespace kalv::regression
