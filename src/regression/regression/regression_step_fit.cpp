// REGRESSION's step-wise procedure from the cases read again: the triangle,
// its column moves, and what each change does to the fit.
#include "regression/regression/regression_step_fit.h"

#include "core/matrix/fit_rounding.h"
#include "core/matrix/givens_fit.h"
#include "core/matrix/numerics.h"
#include "regression/regression/regression_case_fit.h"

#include <algorithm>
#include <cmath>

namespace kalv::regression {
namespace {

using core::DoubleDouble;

bool is_zero(const DoubleDouble& v) { return v.hi == 0.0 && v.lo == 0.0; }

// The plane rotation that takes (a, b) to (r, 0), r >= 0.
struct PlaneRotation {
    DoubleDouble c = 1.0;
    DoubleDouble s = 0.0;
    DoubleDouble r;
};

PlaneRotation plane_rotation(const DoubleDouble& a, const DoubleDouble& b) {
    if (is_zero(b)) return a.hi < 0.0 ? PlaneRotation{-1.0, 0.0, -a} : PlaneRotation{1.0, 0.0, a};
    const DoubleDouble r = core::square_root(a * a + b * b);
    return {a / r, b / r, r};
}

void rotate(const PlaneRotation& g, DoubleDouble& x, DoubleDouble& y) {
    const DoubleDouble t = x;
    x = g.c * t + g.s * y;
    y = g.c * y - g.s * t;
}

// The first `pivots` columns of a dense block (`width` columns a row) made
// upper triangular by rotations of its rows.
void triangularize(std::vector<DoubleDouble>& block, std::size_t rows, std::size_t width, std::size_t pivots) {
    const auto cell = [&](std::size_t i, std::size_t j) -> DoubleDouble& { return block[i * width + j]; };
    for (std::size_t j = 0; j < pivots && j < rows; ++j) {
        for (std::size_t i = j + 1; i < rows; ++i) {
            if (is_zero(cell(i, j))) continue;
            const PlaneRotation g = plane_rotation(cell(j, j), cell(i, j));
            for (std::size_t c = j; c < width; ++c) rotate(g, cell(j, c), cell(i, c));
            cell(i, j) = 0.0;
        }
    }
}

// The sum of squares of a column of a block (or of the triangle) over rows
// from .. to - 1.
DoubleDouble squares(const std::vector<DoubleDouble>& block, std::size_t width, std::size_t column, std::size_t from,
                     std::size_t to) {
    DoubleDouble sum;
    for (std::size_t i = from; i < to; ++i) sum += block[i * width + column] * block[i * width + column];
    return sum;
}

}  // namespace

bool StepCaseTriangle::read(const RegressionEquation& equation) {
    const RegressionState& state = regression_state();
    const bool centred = !equation.Definition->ZeroIntercept;
    const auto n = static_cast<std::size_t>(equation.n);
    first_ = centred ? 1 : 0;
    columns_ = first_ + n;
    position_.assign(n, 0);
    local_.assign(columns_, 0);
    in_ = 0;
    std::size_t next = first_;
    for (const bool in : {true, false}) {
        for (int l = 1; l <= equation.n; ++l) {
            if (l == equation.y || equation.in_equation(l) != in) continue;
            position_[static_cast<std::size_t>(l - 1)] = next;
            local_[next++] = l;
            in_ += in ? 1 : 0;
        }
    }
    position_[static_cast<std::size_t>(equation.y - 1)] = dependent();
    local_[dependent()] = equation.y;
    r_.assign(columns_ * columns_, DoubleDouble());

    std::vector<int> places(n + 1, 0);  // per local entry, then the weight
    sizes_.assign(n * n, 0.0L);
    std::vector<double> magnitudes(n);
    Row z(columns_);
    int cases = 0;
    const bool read = for_each_accepted_case([&](const double* values, double w) {
        ++cases;
        const bool weighted = w != 1.0;
        const DoubleDouble scale = weighted ? core::square_root(core::precise_decimal_value(w, places[n])) : 1.0;
        if (centred) z[0] = scale;
        for (std::size_t a = 0; a < n; ++a) {
            const double x = state.entry_value(entry_of(equation, static_cast<int>(a + 1)), values);
            magnitudes[a] = std::abs(x);
            DoubleDouble v = core::precise_decimal_value(x, places[a]);
            if (centred) v -= DoubleDouble(equation.Means[a]);
            z[position_[a]] = weighted ? v * scale : v;
        }
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b <= a; ++b)
                sizes_[a * n + b] += static_cast<long double>(w) * magnitudes[a] * magnitudes[b];
        // Rotated into the triangle row by row.
        for (std::size_t i = 0; i < columns_; ++i) {
            if (is_zero(z[i])) continue;
            const PlaneRotation g = plane_rotation(at(i, i), z[i]);
            at(i, i) = g.r;
            for (std::size_t j = i + 1; j < columns_; ++j) rotate(g, at(i, j), z[j]);
            z[i] = 0.0;
        }
    });
    if (!read || cases == 0) return false;
    roots_.assign(n, 0.0);
    for (std::size_t a = 0; a < n; ++a)
        roots_[a] = std::sqrt(static_cast<double>(squares(r_, columns_, position_[a], first_, position_[a] + 1)));
    total_ = squares(r_, columns_, dependent(), first_, columns_);
    // Each element is rotated once a case: about a unit of double-double a
    // rotation, growing as the root of their number.
    unit_ = 16.0 * core::kDoubleDoubleUnit * (std::sqrt(static_cast<double>(cases)) + static_cast<double>(columns_));
    return total_ > DoubleDouble();
}

DoubleDouble StepCaseTriangle::rest() const {
    return squares(r_, columns_, dependent(), equation_end(), columns_) / total_;
}

StepChangeFit StepCaseTriangle::enter(const std::vector<int>& locals) const {
    // The rows below the equation's hold what it leaves of each column:
    // the candidates' and the dependent's parts rotated apart.
    const std::size_t from = equation_end();
    const std::size_t rows = columns_ - from;
    const std::size_t m = locals.size();
    const std::size_t width = m + 1;
    std::vector<DoubleDouble> block(rows * width);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < m; ++j) block[i * width + j] = at(from + i, position(locals[j]));
        block[i * width + m] = at(from + i, dependent());
    }
    triangularize(block, rows, width, m);
    StepChangeFit fit;
    fit.change = squares(block, width, m, 0, m) / total_;
    fit.rest = squares(block, width, m, m, rows) / total_;
    for (std::size_t j = 0; j < m; ++j) {
        const double root = roots_[static_cast<std::size_t>(locals[j] - 1)];
        const double pivot = std::abs(static_cast<double>(block[j * width + j]));
        fit.smallest_root = std::min(fit.smallest_root, root > 0.0 ? pivot / root : 0.0);
    }
    return fit;
}

StepChangeFit StepCaseTriangle::remove(const std::vector<int>& locals) const {
    // The rows from the first removed column to the equation's end, without
    // the removed columns, rotated back into a triangle: what the dependent
    // keeps beyond it is what the equation loses.
    std::vector<std::size_t> removed;
    for (const int l : locals) removed.push_back(position(l));
    std::sort(removed.begin(), removed.end());
    const std::size_t from = removed.front();
    const std::size_t end = equation_end();
    std::vector<std::size_t> kept;
    for (std::size_t p = from + 1; p < end; ++p)
        if (!std::binary_search(removed.begin(), removed.end(), p)) kept.push_back(p);
    const std::size_t rows = end - from;
    const std::size_t width = kept.size() + 1;
    std::vector<DoubleDouble> block(rows * width);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < kept.size(); ++j) block[i * width + j] = at(from + i, kept[j]);
        block[i * width + kept.size()] = at(from + i, dependent());
    }
    triangularize(block, rows, width, kept.size());
    StepChangeFit fit;
    fit.change = squares(block, width, kept.size(), kept.size(), rows) / total_;
    fit.rest = rest() + fit.change;
    return fit;
}

void StepCaseTriangle::swap_columns(std::size_t at_column) {
    const std::size_t p = at_column;
    for (std::size_t i = 0; i <= p + 1; ++i) std::swap(at(i, p), at(i, p + 1));
    const PlaneRotation g = plane_rotation(at(p, p), at(p + 1, p));
    for (std::size_t j = p; j < columns_; ++j) rotate(g, at(p, j), at(p + 1, j));
    at(p + 1, p) = 0.0;
    std::swap(local_[p], local_[p + 1]);
    position_[static_cast<std::size_t>(local_[p] - 1)] = p;
    position_[static_cast<std::size_t>(local_[p + 1] - 1)] = p + 1;
}

void StepCaseTriangle::move_column(std::size_t from, std::size_t to) {
    for (; from < to; ++from) swap_columns(from);
    for (; from > to; --from) swap_columns(from - 1);
}

void StepCaseTriangle::apply(const std::vector<int>& locals, bool entering) {
    for (const int l : locals) {
        if (entering) {
            move_column(position(l), equation_end());
            ++in_;
        } else {
            move_column(position(l), equation_end() - 1);
            --in_;
        }
    }
}

StepCaseTriangle::Row StepCaseTriangle::coefficients() const {
    Row b(in_);
    for (std::size_t a = in_; a-- > 0;) {
        const std::size_t i = first_ + a;
        DoubleDouble sum = at(i, dependent());
        for (std::size_t m = a + 1; m < in_; ++m) sum -= at(i, first_ + m) * b[m];
        b[a] = is_zero(at(i, i)) ? DoubleDouble() : sum / at(i, i);
    }
    return b;
}

double StepCaseTriangle::perfect_rest(const std::vector<int>& locals) const {
    StepCaseTriangle after = *this;
    after.apply(locals, true);
    const Row b = after.coefficients();
    // Sum of w (|y| + sum |b x|)^2 over the cases, from the sums of w |x_a| |x_b|.
    const std::size_t n = position_.size();
    std::vector<long double> u(n, 0.0L);
    u[static_cast<std::size_t>(local_[dependent()] - 1)] = 1.0L;
    for (std::size_t a = 0; a < after.in_; ++a)
        u[static_cast<std::size_t>(after.local_[first_ + a] - 1)] = std::abs(static_cast<double>(b[a]));
    long double form = 0.0L;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t c = 0; c < n; ++c)
            form += u[a] * u[c] * sizes_[std::max(a, c) * n + std::min(a, c)];
    const long double level = static_cast<long double>(core::kResidualRounding) * core::kResidualRounding * form;
    return static_cast<double>(level / static_cast<long double>(static_cast<double>(total_)));
}

void StepCaseTriangle::sweep_into(RegressionEquation& equation) const {
    const std::size_t k = in_;
    const std::size_t s = first_;
    const std::size_t end = equation_end();
    // u = the inverse of the equation's block of the triangle.
    Row u(k * k);
    for (std::size_t j = 0; j < k; ++j) {
        u[j * k + j] = DoubleDouble(1.0) / at(s + j, s + j);
        for (std::size_t i = j; i-- > 0;) {
            DoubleDouble sum;
            for (std::size_t m = i + 1; m <= j; ++m) sum += at(s + i, s + m) * u[m * k + j];
            u[i * k + j] = -sum / at(s + i, s + i);
        }
    }
    const auto q = [&](std::size_t p) { return DoubleDouble(equation.q[static_cast<std::size_t>(local_[p] - 1)]); };
    // Both in the equation: the inverse of their cross-products.
    const auto inverse = [&](std::size_t a, std::size_t b) {
        DoubleDouble sum;
        for (std::size_t m = std::max(a, b) - s; m < k; ++m) sum += u[(a - s) * k + m] * u[(b - s) * k + m];
        return sum;
    };
    // Column b out of the equation on the predictor a in it.
    const auto coefficient = [&](std::size_t a, std::size_t b) {
        DoubleDouble sum;
        for (std::size_t m = a - s; m < k; ++m) sum += u[(a - s) * k + m] * at(s + m, b);
        return sum;
    };
    // Both out: what the equation leaves of their cross-product.
    const auto residual = [&](std::size_t a, std::size_t b) {
        DoubleDouble sum;
        for (std::size_t i = end; i <= std::min(a, b); ++i) sum += at(i, a) * at(i, b);
        return sum;
    };
    for (int la = 1; la <= equation.n; ++la) {
        const std::size_t a = position(la);
        const bool a_in = a < end;
        for (int lb = la; lb <= equation.n; ++lb) {
            const std::size_t b = position(lb);
            const bool b_in = b < end;
            DoubleDouble value;
            if (a_in && b_in) {
                value = inverse(a, b) * q(a) * q(b);
            } else if (!a_in && !b_in) {
                value = residual(a, b) / (q(a) * q(b));
            } else {
                // Stored in the row of the lower entry: + in a swept row, - in an unswept one.
                value = a_in ? coefficient(a, b) * q(a) / q(b) : -(coefficient(b, a) * q(b) / q(a));
            }
            equation.R[static_cast<std::size_t>(core::get_packed_index(la, lb) - 1)] = static_cast<double>(value);
        }
    }
    double determinant = 1.0;
    for (std::size_t j = 0; j < k; ++j) {
        const double ratio = static_cast<double>(at(s + j, s + j) / q(s + j));
        determinant *= ratio * ratio;
    }
    equation.Determinant = determinant;
    for (int l = 1; l <= equation.n; ++l) {
        if (l == equation.y) continue;
        int& flag = equation.Status[static_cast<std::size_t>(l - 1)];
        flag = position(l) < end ? -std::abs(flag) : std::abs(flag);
    }
}

}  // namespace kalv::regression
