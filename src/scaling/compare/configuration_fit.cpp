// The orthogonal Procrustes fit of COMPARE: centring, the transformation from
// the singular value decomposition of the cross products, the dilation, the
// translation, the best fit, the residuals and the goodness-of-fit measures.
#include "scaling/compare/compare.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

// A sum of squares after centring at most this fraction of the one before
// is rounding noise: the configuration has no spread.
constexpr double kNoSpread = 1e-24;
// A singular value at most this fraction of the largest is taken as zero.
constexpr double kZeroSingularValue = 1e-12;

std::size_t at(int i, int j, int rows) {
    return static_cast<std::size_t>(j) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(i);
}

// The determinant of an m x m matrix by elimination with partial pivoting.
double determinant(std::vector<double> a, int m) {
    double result = 1.0;
    for (int k = 0; k < m; ++k) {
        int pivot = k;
        for (int i = k + 1; i < m; ++i)
            if (std::fabs(a[at(i, k, m)]) > std::fabs(a[at(pivot, k, m)])) pivot = i;
        if (a[at(pivot, k, m)] == 0.0) return 0.0;
        if (pivot != k) {
            for (int j = 0; j < m; ++j) std::swap(a[at(k, j, m)], a[at(pivot, j, m)]);
            result = -result;
        }
        result *= a[at(k, k, m)];
        for (int i = k + 1; i < m; ++i) {
            const double factor = a[at(i, k, m)] / a[at(k, k, m)];
            for (int j = k; j < m; ++j) a[at(i, j, m)] -= factor * a[at(k, j, m)];
        }
    }
    return result;
}

// Column means over the matched rows (zero without centring), subtracted
// from every row of the configuration; returns the sums of squares over the
// matched rows before and after.
void centre(const std::vector<double>& values, bool centred, int rows, int matched, int m,
            std::vector<double>& means, std::vector<double>& data, double& before, double& after) {
    means.assign(static_cast<std::size_t>(m), 0.0);
    before = 0.0;
    after = 0.0;
    for (int j = 0; j < m; ++j) {
        double sum = 0.0;
        for (int r = 0; r < matched; ++r) {
            const double x = values[at(r, j, rows)];
            sum += x;
            before += x * x;
        }
        if (centred) means[static_cast<std::size_t>(j)] = sum / matched;
    }
    data = values;
    for (int j = 0; j < m; ++j)
        for (int r = 0; r < rows; ++r) data[at(r, j, rows)] -= means[static_cast<std::size_t>(j)];
    for (int j = 0; j < m; ++j)
        for (int r = 0; r < matched; ++r) after += data[at(r, j, rows)] * data[at(r, j, rows)];
}

}  // namespace

double rotation_degrees(double element) { return std::acos(std::clamp(element, -1.0, 1.0)) * 57.2958; }

void compute_procrustes_rotation(const FitShape& shape, std::vector<double>& problem,
                                 const std::vector<double>& target, ConfigurationFit& fit) {
    const int m = shape.dimensions;
    const int ld = shape.max_rows;
    const auto mm = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    fit.cross_products.assign(mm, 0.0);
    for (int j = 0; j < m; ++j)
        for (int k = 0; k < m; ++k) {
            double sum = 0.0;
            for (int r = 0; r < shape.matched_rows; ++r) sum += problem[at(r, j, ld)] * target[at(r, k, ld)];
            fit.cross_products[at(j, k, m)] = sum;
        }

    std::vector<double> u(mm), values(static_cast<std::size_t>(m)), v(mm);
    core::compute_svd(fit.cross_products, m, u, values, v);
    const auto rotate = [&] {
        fit.transformation.assign(mm, 0.0);
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < m; ++k) {
                double sum = 0.0;
                for (int l = 0; l < m; ++l) sum += u[at(j, l, m)] * v[at(k, l, m)];
                fit.transformation[at(j, k, m)] = sum;
            }
    };
    rotate();
    // A zero singular value leaves its direction free up to the sign; the
    // choice of a proper rotation keeps the printed T deterministic.
    if (m > 0 && values.back() <= kZeroSingularValue * values.front() &&
        determinant(fit.transformation, m) < 0.0) {
        for (int i = 0; i < m; ++i) u[at(i, m - 1, m)] = -u[at(i, m - 1, m)];
        rotate();
    }

    std::vector<double> row(static_cast<std::size_t>(m));
    for (int r = 0; r < shape.problem_rows; ++r) {
        for (int k = 0; k < m; ++k) {
            double sum = 0.0;
            for (int j = 0; j < m; ++j) sum += problem[at(r, j, ld)] * fit.transformation[at(j, k, m)];
            row[static_cast<std::size_t>(k)] = sum;
        }
        for (int k = 0; k < m; ++k) problem[at(r, k, ld)] = row[static_cast<std::size_t>(k)];
    }
}

void fit_configuration(const FitShape& shape, std::vector<double>& problem, std::vector<double>& target,
                       ConfigurationFit& fit) {
    const int m = shape.dimensions;
    const int n = shape.matched_rows;
    const int ld = shape.max_rows;
    std::vector<double> centred_problem, centred_target;
    double problem_before = 0.0, h = 0.0, target_before = 0.0, l = 0.0;
    centre(problem, shape.center_problem, ld, n, m, fit.problem_means, centred_problem, problem_before, h);
    centre(target, shape.center_target, ld, n, m, fit.target_means, centred_target, target_before, l);
    // Rows beyond each configuration's own are padding and stay zero.
    for (int j = 0; j < m; ++j) {
        for (int r = shape.problem_rows; r < ld; ++r) centred_problem[at(r, j, ld)] = 0.0;
        for (int r = shape.target_rows; r < ld; ++r) centred_target[at(r, j, ld)] = 0.0;
    }
    const auto without_spread = [](double after, double before) {
        return before == 0.0 ? after == 0.0 : after <= kNoSpread * before;
    };
    if (without_spread(h, problem_before) || without_spread(l, target_before)) {
        core::report_error(std::string("The ") + (without_spread(h, problem_before) ? "problem" : "target") +
                           " configuration has zero sum of squares");
        core::set_abort_flag();
        return;
    }

    compute_procrustes_rotation(shape, centred_problem, centred_target, fit);

    double s = 0.0;
    for (std::size_t e = 0; e < fit.transformation.size(); ++e) s += fit.transformation[e] * fit.cross_products[e];
    fit.contraction = shape.contract ? s / h : 1.0;
    const double c = fit.contraction;

    fit.translation.assign(static_cast<std::size_t>(m), 0.0);
    for (int k = 0; k < m; ++k) {
        double sum = 0.0;
        for (int j = 0; j < m; ++j) sum += fit.transformation[at(j, k, m)] * fit.problem_means[static_cast<std::size_t>(j)];
        fit.translation[static_cast<std::size_t>(k)] = fit.target_means[static_cast<std::size_t>(k)] - c * sum;
    }

    for (int k = 0; k < m; ++k)
        for (int r = 0; r < shape.problem_rows; ++r)
            problem[at(r, k, ld)] = c * centred_problem[at(r, k, ld)] + fit.target_means[static_cast<std::size_t>(k)];

    fit.residuals.assign(static_cast<std::size_t>(ld) * static_cast<std::size_t>(m), 0.0);
    double sum_of_squares = 0.0;
    for (int k = 0; k < m; ++k)
        for (int r = 0; r < n; ++r) {
            const double e = target[at(r, k, ld)] - problem[at(r, k, ld)];
            fit.residuals[at(r, k, ld)] = e;
            sum_of_squares += e * e;
        }

    const double elements = static_cast<double>(m) * static_cast<double>(n);
    fit.mean_square_error = sum_of_squares / elements;
    fit.normalized_symmetric_error = std::sqrt(h / l) * sum_of_squares / elements;
    fit.root_mean_square_distance = std::sqrt(sum_of_squares / n);
}

}  // namespace kalv::scaling
