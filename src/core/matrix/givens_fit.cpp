/*
 * Finds the decimals that doubles were read from and fits least squares to rows given one at a
 * time, all in double-double. add rotates each case into a unit upper triangle, with pivots in d_,
 * the rotated dependent in thetab_ and the unexplained rest in sserr_. The const methods answer
 * from that state without changing it, so cases can be added between questions. The leading k
 * columns of the triangle are the fit on the first k columns, which makes the order of the columns
 * matter. solve tests the pivots; inverse_form and inverse divide by them, so they need k pivots
 * above 0.
 */
#include "core/matrix/givens_fit.h"

#include <algorithm>
#include <cmath>

namespace kalv::core {

namespace {

// Powers of ten this small are exact doubles, so digits / power is rounded just once.
constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kMostPlaces = 15;

}  // namespace

long double decimal_value(double value, int& places) {
    double digits = 0.0;
    double power = 1.0;
    if (!decimal_digits(value, places, digits, power)) return value;
    // Both parts are whole numbers a double holds exactly, so 0.1 becomes 1 / 10 in long double
    // instead of the double nearest to it.
    return static_cast<long double>(digits) / static_cast<long double>(power);
}

// A decimal of `places` or more places (up to 15) whose double is `value`;
// `places` becomes those it has. A column's values mostly share their
// places, so that one try is the rule.
bool decimal_digits(double value, int& places, double& digits, double& power) {
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    // The search does not go back to fewer places: with places at 2, a value of 0.5 is found as 50
    // / 100, which is the same number.
    for (int k = std::max(places, 0); k <= kMostPlaces; ++k) {
        power = kPowers[k];
        const double scaled = value * power;
        // scaled grows with k, so once it leaves the exact integers no later try can succeed. The
        // negated test also stops at a NaN.
        if (!(std::abs(scaled) < kExactIntegers)) return false;
        digits = std::nearbyint(scaled);
        // The division back decides, not whether scaled is whole: 0.29 * 100 comes out just under
        // 29, yet 29 / 100 is the very double 0.29.
        if (digits / power == value) {
            places = k;
            return true;
        }
    }
    // places is left as it was, so one value without a short decimal does not move the column's
    // starting point.
    return false;
}

DoubleDouble precise_decimal_value(double value, int& places) {
    double digits = 0.0;
    double power = 1.0;
    if (!decimal_digits(value, places, digits, power) || power == 1.0) return value;
    return decimal_quotient(digits, power);
}

DoubleDouble decimal_quotient(double digits, double power) {
    // The remainder digits - q power is a double, found exactly: one more
    // quotient of it gives double-double's digits.
    const double q = digits / power;
    const double product = q * power;
    // digits and product differ by rounding only, so their difference is exact; taking off the
    // product's own error leaves digits - q * power. For 1 / 10 the double q lies a little above a
    // tenth, and the negative remainder corrects it.
    const double remainder =
        (digits - product) -
        double_double::product_error(product, double_double::split(q), double_double::split(power));
    return double_double::quick_sum(q, remainder / power);
}

GivensFit::GivensFit(int columns)
    : p_(columns > 0 ? columns : 0),
      d_(static_cast<std::size_t>(p_), DoubleDouble()),
      rbar_(static_cast<std::size_t>(p_) * static_cast<std::size_t>(p_ > 0 ? p_ - 1 : 0) / 2, DoubleDouble()),
      thetab_(static_cast<std::size_t>(p_), DoubleDouble()),
      row_(static_cast<std::size_t>(p_), DoubleDouble()) {}

// Step i turns the row's entry i to zero against row i of the triangle, and the row goes on with
// less weight. One column of ones with y of 1 and then 3, both of weight 1, ends with d_ 2,
// thetab_ 2 (the mean) and sserr_ 2.
void GivensFit::add(const DoubleDouble* row, DoubleDouble y, DoubleDouble w) {
    for (int i = 0; i < p_; ++i) row_[static_cast<std::size_t>(i)] = row[i];
    std::size_t next = 0;
    for (int i = 0; i < p_; ++i) {
        // A case that meets an empty pivot gives it all its weight (cbar is 0), so nothing is left
        // for later rows or the residual.
        if (w.hi == 0.0) return;
        const DoubleDouble xi = row_[static_cast<std::size_t>(i)];
        if (xi.hi == 0.0) {
            // next follows rbar_ in storage order and must pass row i's entries even when the
            // rotation is skipped.
            next += static_cast<std::size_t>(p_ - i - 1);
            continue;
        }
        const DoubleDouble di = d_[static_cast<std::size_t>(i)];
        const DoubleDouble dpi = di + w * xi * xi;
        const DoubleDouble cbar = di / dpi;
        const DoubleDouble sbar = w * xi / dpi;
        w = cbar * w;
        d_[static_cast<std::size_t>(i)] = dpi;
        for (int k = i + 1; k < p_; ++k, ++next) {
            const DoubleDouble xk = row_[static_cast<std::size_t>(k)];
            // The row's entry takes the old rbar_ entry, and rbar_ then takes the old xk, so
            // neither line can move ahead of the other.
            row_[static_cast<std::size_t>(k)] = xk - xi * rbar_[next];
            rbar_[next] = cbar * rbar_[next] + sbar * xk;
        }
        const DoubleDouble yk = y;
        y = yk - xi * thetab_[static_cast<std::size_t>(i)];
        thetab_[static_cast<std::size_t>(i)] = cbar * thetab_[static_cast<std::size_t>(i)] + sbar * yk;
    }
    sserr_ += w * y * y;
}

bool GivensFit::solve(int k, std::vector<DoubleDouble>& b) const {
    b.assign(static_cast<std::size_t>(k), DoubleDouble());
    for (int i = k - 1; i >= 0; --i) {
        // A pivot still at 0 ends the solution; b then has values only for the columns after i.
        if (!(d_[static_cast<std::size_t>(i)] > DoubleDouble())) return false;
        DoubleDouble value = thetab_[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < k; ++j) value -= rbar(i, j) * b[static_cast<std::size_t>(j)];
        b[static_cast<std::size_t>(i)] = value;
    }
    return true;
}

DoubleDouble GivensFit::residual_squares(int k) const {
    DoubleDouble sum = sserr_;
    // Each column left out gives back the squares it explained, so k = 0 yields the dependent's
    // whole sum of squares about 0.
    for (int l = p_ - 1; l >= k; --l)
        sum += d_[static_cast<std::size_t>(l)] * thetab_[static_cast<std::size_t>(l)] *
               thetab_[static_cast<std::size_t>(l)];
    return sum;
}

double GivensFit::residual_error(int k) const {
    const DoubleDouble squares = residual_squares(k);
    // A sum of 0 has to leave here, before it becomes the divisor below.
    if (!(squares > DoubleDouble())) return 0.0;
    // The residuals are as small beside the dependent as the root of the
    // ratio of their sums of squares.
    return kDoubleDoubleUnit * 8.0 * static_cast<double>(k) *
           std::sqrt(static_cast<double>(residual_squares(0) / squares));
}

DoubleDouble GivensFit::inverse_form(int k, const std::vector<DoubleDouble>& v) const {
    // X'WX = Rbar' D Rbar, so v' (X'WX)^-1 v = sum z_l^2 / d_l with Rbar' z = v.
    std::vector<DoubleDouble> z(static_cast<std::size_t>(k), DoubleDouble());
    DoubleDouble form;
    for (int l = 0; l < k; ++l) {
        DoubleDouble value = v[static_cast<std::size_t>(l)];
        for (int i = 0; i < l; ++i) value -= rbar(i, l) * z[static_cast<std::size_t>(i)];
        z[static_cast<std::size_t>(l)] = value;
        form += value * value / d_[static_cast<std::size_t>(l)];
    }
    return form;
}

DoubleDouble GivensFit::centred_product(const std::vector<DoubleDouble>& u, const std::vector<DoubleDouble>& v) const {
    // Rows 1.. of the triangle, the dependent's entry as a last column,
    // then the residual: the constant's row holds all that the means add.
    const auto y = static_cast<std::size_t>(p_);
    DoubleDouble sum = sserr_ * u[y] * v[y];
    for (int l = 1; l < p_; ++l) {
        const auto at = static_cast<std::size_t>(l);
        // The diagonal's implied 1 supplies u[at] itself, and thetab_ acts as the column of the
        // dependent.
        DoubleDouble ru = u[at] + thetab_[at] * u[y];
        DoubleDouble rv = v[at] + thetab_[at] * v[y];
        for (int j = l + 1; j < p_; ++j) {
            ru += rbar(l, j) * u[static_cast<std::size_t>(j)];
            rv += rbar(l, j) * v[static_cast<std::size_t>(j)];
        }
        sum += d_[at] * ru * rv;
    }
    return sum;
}

std::vector<DoubleDouble> GivensFit::inverse(int k) const {
    const auto n = static_cast<std::size_t>(k);
    // U = Rbar^-1, unit upper triangular, column by column.
    std::vector<DoubleDouble> u(n * n, DoubleDouble());
    for (int j = 0; j < k; ++j) {
        u[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(j)] = DoubleDouble(1.0);
        // Going up from the diagonal, entry i needs the entries i + 1 to j of the same column,
        // which are already there.
        for (int i = j - 1; i >= 0; --i) {
            DoubleDouble value;
            for (int m = i + 1; m <= j; ++m)
                value -= rbar(i, m) * u[static_cast<std::size_t>(m) * n + static_cast<std::size_t>(j)];
            u[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(j)] = value;
        }
    }
    // (X'WX)^-1 = U D^-1 U'.
    std::vector<DoubleDouble> result(n * n, DoubleDouble());
    for (int i = 0; i < k; ++i) {
        // The product is symmetric, so half is computed and copied across; terms with l below j
        // vanish because U is 0 left of its diagonal.
        for (int j = i; j < k; ++j) {
            DoubleDouble sum;
            for (int l = j; l < k; ++l)
                sum += u[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(l)] *
                       u[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(l)] /
                       d_[static_cast<std::size_t>(l)];
            result[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(j)] = sum;
            result[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)] = sum;
        }
    }
    return result;
}

}  // namespace kalv::core
