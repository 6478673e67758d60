// Least squares by Givens rotations: each case's row is rotated into an
// upper triangle as it is read, in the square-root-free form of Gentleman
// (AS 75) as Miller's AS 274 keeps it, with the case weights. One pass, the
// triangle's (p + 1)^2 numbers, and none of the cancellation of sums of
// squares at any number of cases: near a perfect fit the residual sum of
// squares keeps its digits. Kept in double-double, so that a fit whose
// columns are nearly collinear (powers of x) still gives a double's
// coefficients, and one whose 1 - R^2 is 1E-24 a double's residual sum of
// squares.
#pragma once

#include "core/matrix/double_double.h"

#include <cstddef>
#include <vector>

namespace kalv::core {

// The value a double read from a decimal field stands for, in long double:
// the decimal of fewest places (up to 15) that gives the double back. Near a
// perfect fit the residuals are as small as the rounding of the data to
// doubles is large (1E-4 beside 1E-13 in y = 1234.5678), and only the
// decimals as written keep the fit of the data as written. A value no such
// decimal gives (a computed binary fraction) is taken as it is. `places`,
// kept per column from 0, is where the search starts, and becomes the
// places found.
long double decimal_value(double value, int& places);
// The same to about 32 digits.
DoubleDouble precise_decimal_value(double value, int& places);
// The digits of that decimal and 10 to its places, both exact doubles
// (digits / power gives the double back); false when no decimal of up to 15
// places gives it.
bool decimal_digits(double value, int& places, double& digits, double& power);
// digits / power to about 32 digits.
DoubleDouble decimal_quotient(double digits, double power);

class GivensFit {
public:
    // A fit of one dependent on `columns` columns.
    explicit GivensFit(int columns);

    int columns() const { return p_; }
    // Rotates in one case: its `columns` values, the dependent, the weight.
    void add(const DoubleDouble* row, DoubleDouble y, DoubleDouble w);

    // The coefficients of the fit on the first `k` columns (of the rows as
    // given, the later columns left out). False when a column of the k is
    // a combination of the earlier ones (no rotation ever reached it).
    bool solve(int k, std::vector<DoubleDouble>& b) const;
    // The residual sum of squares of the fit on the first `k` columns.
    DoubleDouble residual_squares(int k) const;
    // What that sum may carry, relative: each residual within a few units
    // of the values' size; 0 for a sum of 0.
    double residual_error(int k) const;
    // v' (X'WX)^-1 v over the first `k` columns (v has k entries): summed
    // from positive terms, R' z = v by forward substitution.
    DoubleDouble inverse_form(int k, const std::vector<DoubleDouble>& v) const;
    // With the constant as column 0: the weighted cross-product, about
    // their means, of two combinations of the other columns and the
    // dependent (u and v have columns() + 1 entries, the dependent's last;
    // entry 0 is not used).
    DoubleDouble centred_product(const std::vector<DoubleDouble>& u, const std::vector<DoubleDouble>& v) const;
    // The k x k inverse of X'WX over the first `k` columns, full, row-major.
    std::vector<DoubleDouble> inverse(int k) const;

private:
    DoubleDouble rbar(int i, int j) const { return rbar_[index(i, j)]; }
    std::size_t index(int i, int j) const {
        // Row i's entries for columns i+1 .. p-1, rows one after another.
        const auto row = static_cast<std::size_t>(i);
        const auto p = static_cast<std::size_t>(p_);
        return row * (2 * p - row - 1) / 2 + static_cast<std::size_t>(j - i - 1);
    }

    int p_;
    std::vector<DoubleDouble> d_;
    std::vector<DoubleDouble> rbar_;
    std::vector<DoubleDouble> thetab_;
    std::vector<DoubleDouble> row_;
    DoubleDouble sserr_;
};

}  // namespace kalv::core
