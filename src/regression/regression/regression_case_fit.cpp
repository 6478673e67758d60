// REGRESSION's fits taken again from the cases: the rotations, and one
// refinement step from the sums' coefficients.
#include "regression/regression/regression_case_fit.h"

#include "core/matrix/fit_rounding.h"
#include "core/matrix/givens_fit.h"
#include "core/matrix/numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace kalv::regression {
namespace {

// (X'WX)^-1 v by the factors L D L' of a symmetric positive definite
// matrix, in place of v.
void solve_factored(const std::vector<core::DoubleDouble>& factors, std::size_t p, std::vector<core::DoubleDouble>& v) {
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t m = 0; m < i; ++m) v[i] -= factors[i * p + m] * v[m];
    for (std::size_t i = 0; i < p; ++i) v[i] = v[i] / factors[i * p + i];
    for (std::size_t i = p; i-- > 0;)
        for (std::size_t m = i + 1; m < p; ++m) v[i] -= factors[m * p + i] * v[m];
}

// L (unit, below the diagonal) and D (on it) of a p x p matrix given by
// its lower triangle, row-major; false when a pivot is not positive.
bool factor_ldl(std::vector<core::DoubleDouble>& a, std::size_t p) {
    for (std::size_t j = 0; j < p; ++j) {
        for (std::size_t m = 0; m < j; ++m) a[j * p + j] -= a[j * p + m] * a[j * p + m] * a[m * p + m];
        if (!(a[j * p + j] > core::DoubleDouble())) return false;
        for (std::size_t i = j + 1; i < p; ++i) {
            for (std::size_t m = 0; m < j; ++m) a[i * p + j] -= a[i * p + m] * a[j * p + m] * a[m * p + m];
            a[i * p + j] = a[i * p + j] / a[j * p + j];
        }
    }
    return true;
}

// A factor of a sum of products, double-double, with its leading part's
// halves for exact products.
struct Factor {
    core::DoubleDouble value;
    core::DoubleDouble halves;

    Factor() = default;
    explicit Factor(core::DoubleDouble v) : value(v), halves(core::double_double::split(v.hi)) {}
};

// a b to double-double's digits, its low part within a unit of the high.
inline core::DoubleDouble times(const Factor& a, const Factor& b) {
    const double product = a.value.hi * b.value.hi;
    return {product, core::double_double::product_error(product, a.halves, b.halves) +
                         (a.value.hi * b.value.lo + a.value.lo * b.value.hi)};
}

// A sum of products to double-double's digits at a fraction of its
// additions' cost: each product's leading part added by an exact two-sum,
// the errors of both in a double, folded into a double-double every kBlock
// terms. Over a block the double's own rounding stays within kBlock^2 units
// of 2^-106 of the terms' size, and each fold loses a unit of 2^-104: over
// many cases less than double-double's additions, one a term, lose.
class ProductSum {
public:
    static constexpr std::size_t kBlock = 256;

    void add(const Factor& a, const Factor& b) { add(times(a, b)); }
    // Of v.lo within a few units of v.hi.
    void add(const core::DoubleDouble& v) {
        const core::DoubleDouble s = core::double_double::exact_sum(sum_, v.hi);
        sum_ = s.hi;
        error_ += s.lo + v.lo;
    }
    void fold() {
        total_ += core::double_double::exact_sum(sum_, error_);
        sum_ = 0.0;
        error_ = 0.0;
    }
    // After a fold.
    const core::DoubleDouble& total() const { return total_; }

private:
    double sum_ = 0.0;
    double error_ = 0.0;
    core::DoubleDouble total_;
};

// The predictors' part of a factor's inverse (the first predictor at
// column `first` of its `order`), packed on the swept sums' correlation scale.
std::vector<double> packed_inverse(const RegressionEquation& equation, const std::vector<int>& predictors,
                                   const std::vector<core::DoubleDouble>& inverse, std::size_t order,
                                   std::size_t first) {
    const auto n = static_cast<std::size_t>(equation.n);
    std::vector<double> packed(n * (n + 1) / 2, 0.0);
    for (std::size_t c = 0; c < predictors.size(); ++c) {
        const int l = predictors[c];
        for (std::size_t d = 0; d <= c; ++d) {
            const int m = predictors[d];
            const core::DoubleDouble scale = core::DoubleDouble(equation.q[static_cast<std::size_t>(l - 1)]) *
                                             core::DoubleDouble(equation.q[static_cast<std::size_t>(m - 1)]);
            packed[static_cast<std::size_t>(core::get_packed_index(l, m) - 1)] =
                static_cast<double>(inverse[(first + c) * order + first + d] * scale);
        }
    }
    return packed;
}

// t of a coefficient: over the root of the residual variance times its
// diagonal of (X'WX)^-1, to double-double's digits.
core::DoubleDouble t_ratio(const core::DoubleDouble& coefficient, const core::DoubleDouble& residual_squares,
                           const core::DoubleDouble& diagonal, const RegressionEquation& equation) {
    return coefficient / core::square_root(residual_squares / core::DoubleDouble(equation.df) * diagonal);
}

}  // namespace

std::optional<CaseFit> fit_from_cases(const RegressionEquation& equation) {
    using core::DoubleDouble;
    const RegressionState& state = regression_state();
    const std::vector<int> predictors = equation_predictors(equation);
    const bool zero = equation.Definition->ZeroIntercept;
    const int k = static_cast<int>(predictors.size());
    const auto local = [&](int c) { return predictors[static_cast<std::size_t>(c)]; };
    const auto mean = [&](int l) { return DoubleDouble(equation.Means[static_cast<std::size_t>(l - 1)]); };
    core::GivensFit centred(k + 1);
    core::GivensFit origin(zero ? k : 0);
    std::vector<DoubleDouble> row(static_cast<std::size_t>(k + 1));
    std::vector<DoubleDouble> raw(static_cast<std::size_t>(k));
    long double rounding = 0.0L;  // what the values' own rounding leaves in the residuals
    std::vector<int> places(static_cast<std::size_t>(k + 2), 0);  // per predictor, then y and the weight
    const bool read = for_each_accepted_case([&](const double* values, double w) {
        const auto value = [&](int l) { return state.entry_value(entry_of(equation, l), values); };
        const double y = value(equation.y);
        double size = std::abs(y);
        row[0] = 1.0;
        for (int c = 0; c < k; ++c) {
            const int l = local(c);
            const double x = value(l);
            size += std::abs(equation.B[static_cast<std::size_t>(l - 1)] * x);
            raw[static_cast<std::size_t>(c)] = core::precise_decimal_value(x, places[static_cast<std::size_t>(c)]);
            row[static_cast<std::size_t>(c + 1)] = raw[static_cast<std::size_t>(c)] - mean(l);
        }
        const long double level = core::kResidualRounding * size;
        rounding += w * level * level;
        const DoubleDouble weight = core::precise_decimal_value(w, places[static_cast<std::size_t>(k + 1)]);
        const DoubleDouble dependent = core::precise_decimal_value(y, places[static_cast<std::size_t>(k)]);
        centred.add(row.data(), dependent - mean(equation.y), weight);
        if (zero) origin.add(raw.data(), dependent, weight);
    });
    if (!read || equation.SSy <= 0.0) return std::nullopt;
    const core::GivensFit& fit = zero ? origin : centred;
    const int first_predictor = zero ? 0 : 1;
    std::vector<DoubleDouble> b;
    if (!fit.solve(fit.columns(), b)) return std::nullopt;
    const std::vector<DoubleDouble> inverse = fit.inverse(fit.columns());

    CaseFit result;
    const DoubleDouble rss = fit.residual_squares(fit.columns());
    const auto n = static_cast<std::size_t>(equation.n);
    const auto order = static_cast<std::size_t>(fit.columns());
    result.B.assign(n, 0.0);
    result.t.assign(n, 0.0);
    result.Inverse = packed_inverse(equation, predictors, inverse, order, static_cast<std::size_t>(first_predictor));
    DoubleDouble constant = zero ? DoubleDouble() : b[0] + mean(equation.y);
    std::vector<DoubleDouble> v(order);  // the constant as a combination of the coefficients
    if (!zero) v[0] = 1.0;
    for (int c = 0; c < k; ++c) {
        const int l = local(c);
        const auto i = static_cast<std::size_t>(first_predictor + c);
        result.B[static_cast<std::size_t>(l - 1)] = static_cast<double>(b[i]);
        result.t[static_cast<std::size_t>(l - 1)] = t_ratio(b[i], rss, inverse[i * order + i], equation);
        if (!zero) {
            constant -= b[i] * mean(l);
            v[i] = -mean(l);
        }
    }
    result.residual_squares = static_cast<double>(rss);
    result.relative_error = fit.residual_error(fit.columns());
    // t moves by half what the residual sum of squares may carry.
    result.t_digits = core::significant_digits(0.5 * result.relative_error, 1);
    result.constant = static_cast<double>(constant);
    result.constant_form = zero ? 0.0 : static_cast<double>(fit.inverse_form(fit.columns(), v));
    result.perfect = static_cast<long double>(rss.hi) <= rounding;
    // The dependent's sum of squares about its mean, from the centred rotations.
    std::vector<DoubleDouble> dependent(static_cast<std::size_t>(k + 2));
    dependent.back() = 1.0;
    const DoubleDouble syy = centred.centred_product(dependent, dependent);
    if (!(syy > DoubleDouble())) return result;
    if (!zero) {
        result.set_rest(rss / syy, equation);
        return result;
    }
    // Through the origin: R^2 is the squared correlation of y with the fitted
    // values f. With r = y - f, c its centred sum of squares and a the
    // centred cross-product of f and r: 1 - R^2 = (c syy - (a + c)^2) /
    // (syy sff), each from small terms.
    std::vector<DoubleDouble> fitted(static_cast<std::size_t>(k + 2));
    std::vector<DoubleDouble> residual(static_cast<std::size_t>(k + 2));
    for (int c = 0; c < k; ++c) {
        fitted[static_cast<std::size_t>(c + 1)] = b[static_cast<std::size_t>(c)];
        residual[static_cast<std::size_t>(c + 1)] = -b[static_cast<std::size_t>(c)];
    }
    residual.back() = 1.0;
    const DoubleDouble c = centred.centred_product(residual, residual);
    const DoubleDouble a = centred.centred_product(fitted, residual);
    const DoubleDouble sff = centred.centred_product(fitted, fitted);
    if (sff > DoubleDouble()) {
        const core::DoubleDouble rest = (c * syy - (a + c) * (a + c)) / (syy * sff);
        result.set_rest(rest > core::DoubleDouble() ? rest : core::DoubleDouble(), equation);
    }
    return result;
}

// A fit with a constant whose predictors are far from collinear, taken from
// the cases read again at O(p) a case: the residuals of the sums'
// coefficients give Sigma r^2 and g = X'Wr; one step of
// iterative refinement, b += A^-1 g with the sums' inverse, and SSE =
// Sigma r^2 - delta'g. The step leaves the error of b times I - A^-1_sums A,
// about `contraction`; std::nullopt with `refined` false when what is left,
// with the rounding of the residuals themselves, could reach the 12th digit
// of a coefficient or t's last printed one (the rotations then, a read
// more). `extended`: the residuals in long double of the values as their
// decimals, where a double's rounding of them could reach their digits.
// Where the sums' inverse falls short of t's digits, factored_fit_from_cases.
std::optional<CaseFit> refined_fit_from_cases(const RegressionEquation& equation, double contraction,
                                              double constant_form, bool extended, bool& refined) {
    const RegressionState& state = regression_state();
    const std::vector<int> predictors = equation_predictors(equation);
    const int k = static_cast<int>(predictors.size());
    const auto at = [](const std::vector<long double>& v, int c) { return v[static_cast<std::size_t>(c)]; };
    std::vector<long double> b(static_cast<std::size_t>(k));
    std::vector<long double> means(static_cast<std::size_t>(k));
    for (int c = 0; c < k; ++c) {
        const auto l = static_cast<std::size_t>(predictors[static_cast<std::size_t>(c)] - 1);
        b[static_cast<std::size_t>(c)] = equation.B[l];
        means[static_cast<std::size_t>(c)] = equation.Means[l];
    }
    const long double mean_y = equation.Means[static_cast<std::size_t>(equation.y - 1)];
    std::vector<long double> g(static_cast<std::size_t>(k), 0.0L);
    long double squares = 0.0L;     // Sigma w r^2
    long double g0 = 0.0L;          // Sigma w r
    long double weights = 0.0L;
    long double dy_sum = 0.0L;      // Sigma w (y - mean), Sigma w (y - mean)^2
    long double dy_squares = 0.0L;
    long double rounding = 0.0L;    // what the values' own rounding leaves in the residuals
    long double residual_rounding = 0.0L;  // Sigma w e^2, e what the residual's own rounding may be
    // Real: long double with the values as their decimals near a perfect
    // fit, else double (a double's rounding well below the residuals).
    const auto pass = [&]<typename Real>(Real, long double unit) {
        std::vector<Real> x(static_cast<std::size_t>(k));
        std::vector<Real> slopes(b.begin(), b.end());
        std::vector<Real> centres(means.begin(), means.end());
        std::vector<Real> products(static_cast<std::size_t>(k), Real(0));  // Sigma w x r
        std::vector<int> places(static_cast<std::size_t>(k + 2), 0);  // per predictor, then y and the weight
        const auto as_read = [&](double v, int column) -> Real {
            if constexpr (std::is_same_v<Real, double>) return v;
            else return core::decimal_value(v, places[static_cast<std::size_t>(column)]);
        };
        const Real centre_y = static_cast<Real>(mean_y);
        const bool read = for_each_accepted_case([&](const double* values, double w) {
            const auto value = [&](int l) { return state.entry_value(entry_of(equation, l), values); };
            const double yv = value(equation.y);
            double size = std::abs(yv);
            double terms = size + std::abs(mean_y);  // all a residual is taken from
            const Real dy = as_read(yv, k) - centre_y;
            Real r = dy;
            for (int c = 0; c < k; ++c) {
                const auto i = static_cast<std::size_t>(c);
                const double xv = value(predictors[i]);
                size += std::abs(static_cast<double>(slopes[i]) * xv);
                terms += std::abs(static_cast<double>(slopes[i])) *
                         (std::abs(xv) + std::abs(static_cast<double>(means[i])));
                x[i] = as_read(xv, c) - centres[i];
                r -= slopes[i] * x[i];
            }
            const Real lw = as_read(w, k + 1);
            const Real wr = lw * r;
            for (int c = 0; c < k; ++c) products[static_cast<std::size_t>(c)] += wr * x[static_cast<std::size_t>(c)];
            squares += static_cast<long double>(wr) * r;
            g0 += wr;
            weights += lw;
            dy_sum += lw * dy;
            dy_squares += static_cast<long double>(lw * dy) * dy;
            const double level = core::kResidualRounding * size;
            rounding += w * level * level;
            const long double own = unit * terms;
            residual_rounding += w * own * own;
        });
        for (int c = 0; c < k; ++c) g[static_cast<std::size_t>(c)] = products[static_cast<std::size_t>(c)];
        return read;
    };
    const bool read = extended ? pass(0.0L, std::numeric_limits<long double>::epsilon())
                               : pass(0.0, std::numeric_limits<double>::epsilon());
    refined = true;
    if (!read || equation.SSy <= 0.0 || !(weights > 0.0L)) return std::nullopt;

    // delta = A^-1 g: the constant's part apart, the means being the cases'.
    const long double delta0 = g0 / weights;
    std::vector<long double> delta(static_cast<std::size_t>(k), 0.0L);
    long double correction = delta0 * g0;  // delta'g
    for (int c = 0; c < k; ++c) {
        const int l = predictors[static_cast<std::size_t>(c)];
        long double sum = 0.0L;
        for (int d = 0; d < k; ++d) {
            const int m = predictors[static_cast<std::size_t>(d)];
            sum += static_cast<long double>(equation.at(l, m)) /
                   (static_cast<long double>(equation.q[static_cast<std::size_t>(l - 1)]) *
                    equation.q[static_cast<std::size_t>(m - 1)]) *
                   at(g, d);
        }
        delta[static_cast<std::size_t>(c)] = sum;
        correction += sum * at(g, c);
    }
    const long double rss = squares - correction;
    const long double syy = dy_squares - dy_sum * dy_sum / weights;
    // The step leaves its own error times what the sums' inverse misses:
    // no less than the error the sums' coefficients had, standardized.
    const long double qy = equation.q[static_cast<std::size_t>(equation.y - 1)];
    long double largest_beta = 0.0L;
    long double largest_error = 0.0L;
    for (int c = 0; c < k; ++c) {
        const long double q = equation.q[static_cast<std::size_t>(predictors[static_cast<std::size_t>(c)] - 1)];
        largest_beta = std::max(largest_beta, std::abs(at(b, c) * q / qy));
        largest_error = std::max(largest_error, std::abs(at(delta, c) * q / qy));
    }
    const long double left =
        std::max<long double>(contraction, largest_beta > 0.0L ? largest_error / largest_beta : largest_error);
    // The residuals' own rounding, as in factored_fit_from_cases.
    const double error = std::sqrt(static_cast<double>(residual_rounding));
    const double relative =
        rss > 0.0L ? 2.0 * error / std::sqrt(static_cast<double>(rss)) + static_cast<double>(left * correction / rss)
                   : 1.0;
    if (!(rss > 0.0L) || !(left * correction <= 1e-13L * rss)) {
        refined = false;
        return std::nullopt;
    }
    const double deviation = std::sqrt(static_cast<double>(rss) / equation.df);
    CaseFit result;
    result.B.assign(static_cast<std::size_t>(equation.n), 0.0);
    result.t.assign(static_cast<std::size_t>(equation.n), 0.0);
    long double constant = mean_y + delta0;
    for (int c = 0; c < k; ++c) {
        const int l = predictors[static_cast<std::size_t>(c)];
        const long double coefficient = at(b, c) + at(delta, c);
        const long double sigma = std::sqrt(rss / equation.df * equation.at(l, l)) /
                                  equation.q[static_cast<std::size_t>(l - 1)];
        // t moves by what is left of the step, the residuals' rounding and
        // the digits the sums' inverse has (about `contraction`).
        const double t = static_cast<double>(coefficient / sigma);
        const double t_error = static_cast<double>(left * std::abs(at(delta, c)) / sigma) + error / deviation +
                               0.5 * std::abs(t) * (relative + contraction);
        if (!(left * std::abs(at(delta, c)) <= 1e-13L * std::max(std::abs(coefficient), sigma)) ||
            !(t_error <= kTError)) {
            refined = false;
            return std::nullopt;
        }
        result.B[static_cast<std::size_t>(l - 1)] = static_cast<double>(coefficient);
        result.t[static_cast<std::size_t>(l - 1)] = core::from_long_double(coefficient / sigma);
        constant -= coefficient * at(means, c);
    }
    result.residual_squares = static_cast<double>(rss);
    result.relative_error = relative;
    result.constant = static_cast<double>(constant);
    result.constant_form = constant_form;
    result.perfect = rss <= rounding;
    if (syy > 0.0L) result.set_rest(core::from_long_double(rss) / core::from_long_double(syy), equation);
    return result;
}

// A fit with a constant whose predictors are far from collinear but whose
// sums' inverse holds too few digits for t, taken from the cases read again
// at O(p^2) a case: the residuals of the sums' coefficients give
// Sigma w r^2 and g = X'Wr, and the pass sums X'WX again (the constant
// first, the predictors about the sums' means), both in double-double; one
// step b += (X'WX)^-1 g and SSE = Sigma w r^2 - delta'g, the standard errors
// from the same inverse. What is left is the rounding of the residuals
// themselves: std::nullopt with `refined` false when that could reach t's
// last printed digit (the rotations then, a read more); F keeps the digits
// it leaves. `extended`: the residuals in double-double of the values as
// their decimals, where a double's rounding of them could reach their digits.
std::optional<CaseFit> factored_fit_from_cases(const RegressionEquation& equation, bool extended, bool& refined) {
    using core::DoubleDouble;
    const RegressionState& state = regression_state();
    const std::vector<int> predictors = equation_predictors(equation);
    const int k = static_cast<int>(predictors.size());
    const auto p = static_cast<std::size_t>(k + 1);
    std::vector<double> b(static_cast<std::size_t>(k));
    std::vector<double> means(static_cast<std::size_t>(k));
    for (int c = 0; c < k; ++c) {
        const auto l = static_cast<std::size_t>(predictors[static_cast<std::size_t>(c)] - 1);
        b[static_cast<std::size_t>(c)] = equation.B[l];
        means[static_cast<std::size_t>(c)] = equation.Means[l];
    }
    const double mean_y = equation.Means[static_cast<std::size_t>(equation.y - 1)];
    // With r as a last column beside the constant's 1 and the predictors,
    // the lower triangle of the sums of w z z' holds X'WX, then g' and Sigma w r^2.
    std::vector<ProductSum> sums((p + 1) * (p + 2) / 2);
    ProductSum sum_dy;  // Sigma w (y - mean), Sigma w (y - mean)^2
    ProductSum sum_dy_squares;
    long double residual_rounding = 0.0L;  // Sigma w e^2, e what the residual's own rounding may be
    long double rounding = 0.0L;           // what the values' own rounding leaves in the residuals
    // Real: double-double of the values as their decimals near a perfect
    // fit, else double (a double's rounding well below the residuals).
    const auto pass = [&]<typename Real>(Real, double unit) {
        std::vector<Real> x(static_cast<std::size_t>(k));
        std::vector<Factor> z(p + 1);
        std::vector<Factor> wz(p + 1);
        z[0] = Factor(1.0);
        std::vector<Factor> slopes(b.begin(), b.end());
        std::vector<int> places(static_cast<std::size_t>(k + 2), 0);  // per predictor, then y and the weight
        const auto as_read = [&](double v, int column) -> Real {
            if constexpr (std::is_same_v<Real, double>) return v;
            else return core::precise_decimal_value(v, places[static_cast<std::size_t>(column)]);
        };
        std::size_t count = 0;
        const auto fold_all = [&] {
            for (ProductSum& sum : sums) sum.fold();
            sum_dy.fold();
            sum_dy_squares.fold();
        };
        const bool read = for_each_accepted_case([&](const double* values, double w) {
            const auto value = [&](int l) { return state.entry_value(entry_of(equation, l), values); };
            const double yv = value(equation.y);
            double size = std::abs(yv);
            double terms = size + std::abs(mean_y);  // all a residual is taken from
            const Real dy = as_read(yv, k) - Real(mean_y);
            Real r = dy;
            for (int c = 0; c < k; ++c) {
                const auto i = static_cast<std::size_t>(c);
                const double xv = value(predictors[i]);
                size += std::abs(b[i] * xv);
                terms += std::abs(b[i]) * (std::abs(xv) + std::abs(means[i]));
                x[i] = as_read(xv, c) - Real(means[i]);
                z[i + 1] = Factor(x[i]);
                if constexpr (std::is_same_v<Real, double>) r -= b[i] * x[i];
                else r -= times(slopes[i], z[i + 1]);
            }
            z[p] = Factor(r);
            const long double level = unit * terms;
            residual_rounding += w * level * level;
            const long double least = core::kResidualRounding * size;
            rounding += w * least * least;
            const Factor fdy(dy);
            // Without a weight variable every weight is 1: no products by it.
            const bool weighted = w != 1.0;
            const Factor lw = weighted ? Factor(DoubleDouble(as_read(w, k + 1))) : Factor(1.0);
            const auto weigh = [&](const Factor& f) {
                const DoubleDouble v = times(lw, f);
                return Factor(core::double_double::quick_sum(v.hi, v.lo));
            };
            if (weighted)
                for (std::size_t a = 0; a <= p; ++a) wz[a] = weigh(z[a]);
            const std::vector<Factor>& left = weighted ? wz : z;
            std::size_t next = 0;
            for (std::size_t a = 0; a <= p; ++a) {
                sums[next++].add(left[a].value);  // by the constant's 1
                for (std::size_t c = 1; c <= a; ++c) sums[next++].add(left[a], z[c]);
            }
            const Factor wdy = weighted ? weigh(fdy) : fdy;
            sum_dy.add(wdy.value);
            sum_dy_squares.add(wdy, fdy);
            if (++count % ProductSum::kBlock == 0) fold_all();
        });
        fold_all();
        return read;
    };
    const bool read = extended ? pass(DoubleDouble(), core::kDoubleDoubleUnit)
                               : pass(0.0, std::numeric_limits<double>::epsilon());
    std::vector<DoubleDouble> cross(p * p);  // X'WX, its lower triangle
    std::size_t next = 0;
    for (std::size_t a = 0; a < p; ++a)
        for (std::size_t c = 0; c <= a; ++c) cross[a * p + c] = sums[next++].total();
    std::vector<DoubleDouble> g(p);  // X'W r
    for (std::size_t c = 0; c < p; ++c) g[c] = sums[next++].total();
    const DoubleDouble squares = sums[next].total();  // Sigma w r^2
    const DoubleDouble dy_sum = sum_dy.total();
    const DoubleDouble dy_squares = sum_dy_squares.total();
    refined = true;
    if (!read || equation.SSy <= 0.0 || !(cross[0] > DoubleDouble())) return std::nullopt;

    // delta = (X'WX)^-1 g, and the inverse itself for the standard errors.
    std::vector<DoubleDouble> factors = cross;
    if (!factor_ldl(factors, p)) {
        refined = false;
        return std::nullopt;
    }
    std::vector<DoubleDouble> delta = g;
    solve_factored(factors, p, delta);
    std::vector<DoubleDouble> inverse(p * p);
    for (std::size_t j = 0; j < p; ++j) {
        std::vector<DoubleDouble> column(p);
        column[j] = 1.0;
        solve_factored(factors, p, column);
        for (std::size_t i = 0; i < p; ++i) inverse[i * p + j] = column[i];
    }
    DoubleDouble correction;  // delta'g
    for (std::size_t a = 0; a < p; ++a) correction += delta[a] * g[a];
    const DoubleDouble rss = squares - correction;
    const DoubleDouble syy = dy_squares - dy_sum * dy_sum / cross[0];
    if (!(rss > DoubleDouble())) {
        refined = false;
        return std::nullopt;
    }
    // What the residuals' rounding leaves: e in each residual moves SSE by
    // at most 2 |e| |r|, and each B by |e| sqrt(inverse) (Cauchy-Schwarz),
    // its t by |e| / sigma; the step's own cancellation a unit of Sigma r^2.
    const double residual_sse = static_cast<double>(rss);
    const double error = std::sqrt(static_cast<double>(residual_rounding));
    const double relative = 2.0 * error / std::sqrt(residual_sse) +
                            core::kDoubleDoubleUnit * 8.0 * static_cast<double>(p) * static_cast<double>(squares) /
                                residual_sse;
    const double sigma = std::sqrt(residual_sse / equation.df);
    CaseFit result;
    result.B.assign(static_cast<std::size_t>(equation.n), 0.0);
    result.t.assign(static_cast<std::size_t>(equation.n), 0.0);
    result.Inverse = packed_inverse(equation, predictors, inverse, p, 1);
    DoubleDouble constant = DoubleDouble(mean_y) + delta[0];
    std::vector<DoubleDouble> v(p);  // the constant as a combination of the coefficients
    v[0] = 1.0;
    for (int c = 0; c < k; ++c) {
        const auto i = static_cast<std::size_t>(c + 1);
        const int l = predictors[static_cast<std::size_t>(c)];
        const DoubleDouble coefficient = DoubleDouble(b[i - 1]) + delta[i];
        const double t =
            static_cast<double>(coefficient) / (sigma * std::sqrt(static_cast<double>(inverse[i * p + i])));
        if (!(error / sigma + 0.5 * std::abs(t) * relative <= kTError)) {
            refined = false;
            return std::nullopt;
        }
        result.B[static_cast<std::size_t>(l - 1)] = static_cast<double>(coefficient);
        result.t[static_cast<std::size_t>(l - 1)] = t_ratio(coefficient, rss, inverse[i * p + i], equation);
        constant -= coefficient * DoubleDouble(means[i - 1]);
        v[i] = -means[i - 1];
    }
    DoubleDouble form;  // v' (X'WX)^-1 v
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = 0; j < p; ++j) form += v[i] * inverse[i * p + j] * v[j];
    result.residual_squares = residual_sse;
    result.relative_error = relative;
    result.constant = static_cast<double>(constant);
    result.constant_form = static_cast<double>(form);
    result.perfect = static_cast<long double>(residual_sse) <= rounding;
    if (syy > DoubleDouble()) {
        result.set_rest(rss / syy, equation);
    }
    return result;
}

}  // namespace kalv::regression
