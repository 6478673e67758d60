// DISCRIM's canonical discriminant functions: roots and their tests, raw and
// standardized coefficients, structure, communalities and centroids.
#include "multivariate/discrim/discrim_analysis.h"

#include "core/allocation_points.h"
#include "core/matrix/numerics.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kalv::multivariate {
namespace {

// X' M X for n x n matrices.
std::vector<double> congruence(const std::vector<double>& m, const std::vector<double>& x, std::size_t n) {
    // Forms M X first and then X' times it, which takes two passes of n * n * n steps instead of
    // one of n to the fourth. Element (i, j) is at j * n + i, and both arrays start at 0 because
    // the loops accumulate.
    std::vector<double> mx(n * n, 0.0);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t l = 0; l < n; ++l)
            for (std::size_t i = 0; i < n; ++i) mx[j * n + i] += m[l * n + i] * x[j * n + l];
    std::vector<double> result(n * n, 0.0);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t l = 0; l < n; ++l) result[j * n + i] += x[i * n + l] * mx[j * n + l];
    return result;
}

// A v = lambda B v. The solver stops at a relative off-diagonal of about
// 1e-6; the problem reduced to its own vectors is solved again until the
// coefficients hold about 12 digits. False when B is singular.
bool solve_refined_eigenproblem(const std::vector<double>& a, const std::vector<double>& b, int p,
                                std::vector<double>& vectors, std::vector<double>& values) {
    const auto n = static_cast<std::size_t>(p);
    // The solver gets working copies, since each refinement round needs the original A and B
    // again.
    std::vector<double> a_work = a;
    std::vector<double> b_work = b;
    int error = 0;
    core::solve_generalized_eigenproblem(a_work, p, b_work, vectors, values, error);
    if (error != 0) return false;
    for (int round = 0; round < 2; ++round) {
        // With V the current vectors, (V'AV) z = lambda (V'BV) z means that V z solves the
        // original problem with the same lambda. Projecting the original matrices each time keeps
        // the rounding of one round out of the next.
        a_work = congruence(a, vectors, n);
        b_work = congruence(b, vectors, n);
        std::vector<double> z(n * n);
        core::solve_generalized_eigenproblem(a_work, p, b_work, z, values, error);
        if (error != 0) return false;
        // V Z, the refined vectors in the original coordinates.
        std::vector<double> product(n * n, 0.0);
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t l = 0; l < n; ++l)
                for (std::size_t i = 0; i < n; ++i) product[j * n + i] += vectors[l * n + i] * z[j * n + l];
        vectors = std::move(product);
    }
    return true;
}

}  // namespace

// The order of the steps matters: the raw coefficients are normalised, then given their sign, and
// only then used for the centroids, the standardized coefficients and the structure, so all of
// them agree in sign. With p = 5 and G = 3 there are min(5, 2) = 2 functions.
bool compute_discrim_functions(const DiscrimStatistics& statistics, DiscrimFunctions& out) {
    const int p = statistics.p;
    const int G = statistics.G;
    const auto n = static_cast<std::size_t>(p);
    const double cases_less_one = statistics.N - 1.0;
    out = DiscrimFunctions{};
    out.p = p;
    out.r = std::min(p, G - 1);
    const auto r = static_cast<std::size_t>(out.r);

    // A and W_s scaled to the unit diagonal of W_s, so that mixed units do not
    // trip the solver's singularity rule; the vectors are scaled back.
    std::vector<double> scale(n);
    // Needs each diagonal element of W_s above 0. A diagonal of 4 gives a scale of 0.5, and 4 *
    // 0.5 * 0.5 = 1 in b.
    for (std::size_t i = 0; i < n; ++i) scale[i] = 1.0 / std::sqrt(statistics.within[i * n + i]);
    std::vector<double> a(n * n);
    std::vector<double> b(n * n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i) {
            a[j * n + i] = statistics.among[j * n + i] * scale[i] * scale[j];
            b[j * n + i] = statistics.within[j * n + i] * scale[i] * scale[j];
        }
    std::vector<double> vectors(n * n);
    std::vector<double> values(n);
    if (!solve_refined_eigenproblem(a, b, p, vectors, values)) return false;

    // Keeps the first r roots, which relies on the solver putting the largest first; A has rank at
    // most G - 1, so the others carry nothing.
    out.eigenvalues.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(r));
    double sum = 0.0;
    for (double v : out.eigenvalues) sum += v;
    // Roots 3 and 1 give canonical correlations of sqrt(3/4) = 0.866 and sqrt(1/2) = 0.707, and 75
    // and 25 percent of the trace.
    for (double v : out.eigenvalues) {
        out.canonical_r.push_back(std::sqrt(v / (1.0 + v)));
        out.percent_trace.push_back(100.0 * v / sum);
    }
    // Bartlett's multiplier for the chi-square, on the number of cases and not the weights. N =
    // 100, p = 4 and G = 3 give 99 - 3.5 = 95.5; dividing by 2.0 keeps the half.
    const double m = statistics.N - 1.0 - (p + G) / 2.0;
    // Each pass tests the roots from k on. Roots 3 and 1 give lambda 1/4/2 = 0.125 and then 0.5;
    // with p = 4 and G = 3 the degrees of freedom are 4 * 2 = 8 and then 3 * 1 = 3.
    for (std::size_t k = 0; k < r; ++k) {
        double lambda = 1.0;
        for (std::size_t j = k; j < r; ++j) lambda /= 1.0 + out.eigenvalues[j];
        out.lambda.push_back(lambda);
        out.chi_square.push_back(-m * std::log(lambda));
        const int kk = static_cast<int>(k) + 1;
        out.df.push_back((p - kk + 1) * (G - kk));
        out.probability.push_back(core::compute_chi_square_tail_probability(out.df.back(), out.chi_square.back()));
    }

    // Raw coefficients with unit variance over all cases: v' (T / (N - 1)) v = 1.
    out.raw.assign(n * r, 0.0);
    for (std::size_t k = 0; k < r; ++k) {
        // The vectors belong to the scaled variables; multiplying by the scale makes them apply to
        // the variables in their own units.
        for (std::size_t i = 0; i < n; ++i) out.raw[k * n + i] = vectors[k * n + i] * scale[i];
        double variance = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                variance += out.raw[k * n + i] * statistics.total[j * n + i] * out.raw[k * n + j];
        const double divisor = std::sqrt(variance / cases_less_one);
        for (std::size_t i = 0; i < n; ++i) out.raw[k * n + i] /= divisor;
    }

    // Centroids from the total mean; the sign puts the last group highest.
    const auto groups = static_cast<std::size_t>(G);
    out.centroids_missing = false;
    // Running out of memory here costs only the centroids; the flag records it and the other
    // results are still computed.
    try {
        core::enter_allocation_point(core::AllocationPoint::DiscrimCentroids);
        out.centroids.assign(groups * r, 0.0);
    } catch (const std::bad_alloc&) {
        out.centroids.clear();
        out.centroids_missing = true;
    }
    // Column G of the means holds the total means. The lambda reads the current raw coefficients,
    // so its result changes sign once they are flipped.
    const auto centroid = [&](std::size_t g, std::size_t k) {
        double c = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            c += out.raw[k * n + i] * (statistics.means[g * n + i] - statistics.means[groups * n + i]);
        return c;
    };
    // An eigenvector's sign is arbitrary. Only groups 1 and G are compared, so a middle group may
    // still lie above both, and a tie leaves the sign alone. The flip is made even without room
    // for the centroids, because later steps use the coefficients.
    for (std::size_t k = 0; k < r; ++k) {
        if (centroid(groups - 1, k) < centroid(0, k))
            for (std::size_t i = 0; i < n; ++i) out.raw[k * n + i] = -out.raw[k * n + i];
        if (!out.centroids_missing)
            for (std::size_t g = 0; g < groups; ++g) out.centroids[k * groups + g] = centroid(g, k);
    }

    // Raw coefficient times the variable's standard deviation over all cases: 0.5 with a deviation
    // of 4 becomes 2.
    out.standardized.resize(n * r);
    for (std::size_t k = 0; k < r; ++k)
        for (std::size_t i = 0; i < n; ++i)
            out.standardized[k * n + i] = out.raw[k * n + i] * std::sqrt(statistics.total[i * n + i] / cases_less_one);

    // Structure: the total correlations times the standardized coefficients.
    out.structure.assign(n * r, 0.0);
    out.communalities.assign(n, 0.0);
    out.trace_of_r.assign(r, 0.0);
    for (std::size_t k = 0; k < r; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            double q = 0.0;
            for (std::size_t j = 0; j < n; ++j) {
                const double correlation =
                    i == j ? 1.0
                           : statistics.total[j * n + i] /
                                 std::sqrt(statistics.total[i * n + i] * statistics.total[j * n + j]);
                q += correlation * out.standardized[k * n + j];
            }
            out.structure[k * n + i] = q;
            // The same square is summed two ways: over the functions for the variable's
            // communality, over the variables for the function's share.
            out.communalities[i] += q * q;
            out.trace_of_r[k] += q * q;
        }
        // As a percentage of the p variables: structure values 0.8 and 0.6 with p = 2 give 100 *
        // (0.64 + 0.36) / 2 = 50. The cap keeps rounding from showing more than 100.
        out.trace_of_r[k] = std::min(100.0, 100.0 * out.trace_of_r[k] / p);
    }
    return true;
}

}  // namespace kalv::multivariate
