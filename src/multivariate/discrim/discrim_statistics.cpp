// DISCRIM's group statistics and Wilks' lambda of a model.
#include "multivariate/discrim/discrim.h"
#include "multivariate/discrim/discrim_analysis.h"

#include "core/matrix/numerics.h"

#include <cmath>

namespace kalv::multivariate {

// Works out, for one choice of variables, the group means and deviations, a univariate F per
// variable, Wilks' lambda and Rao's F from sums gathered beforehand. The order lets unusable
// models leave early: the check for variance comes first, then the univariate tests, then the
// singularity test, and lambda last. A caller must therefore look at the returned status before
// using lambda or Rao's F. Results are indexed by place in the model, not in the variable list.
bool is_discrim_within_singular(std::span<const double> within, int p) {
    const auto n = static_cast<std::size_t>(p);
    std::vector<double> copy(within.begin(), within.begin() + static_cast<std::ptrdiff_t>(n * n));
    double determinant = 0.0;
    double log_determinant = 0.0;
    int error = 0;
    core::invert_symmetric_matrix(copy, p, p, determinant, log_determinant, error);
    if (error != 0) return true;
    std::vector<double> scaled(n * n);
    // Scaling to correlations frees the test from the variables' units: squares of 4 and 9 with a
    // product of 3 give 3 / 6 = 0.5, hence eigenvalues 1.5 and 0.5.
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i)
            scaled[j * n + i] = within[j * n + i] / std::sqrt(within[i * n + i] * within[j * n + j]);
    std::vector<double> values(n);
    std::vector<double> vectors(n * n);
    core::compute_symmetric_eigen(p, scaled, values, vectors);
    double largest = 0.0;
    double smallest = values.empty() ? 0.0 : values.front();
    for (double v : values) {
        largest = std::max(largest, std::abs(v));
        smallest = std::min(smallest, v);
    }
    // The negated comparison also counts a NaN smallest eigenvalue as singular.
    return !(smallest > 1e-12 * largest);
}

DiscrimStatus compute_discrim_statistics(const DiscrimSums& sums, std::span<const int> model, DiscrimStatistics& out) {
    const int p = static_cast<int>(model.size());
    const int G = sums.G;
    const auto n = static_cast<std::size_t>(p);
    const auto at = [n](int i, int j) { return static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i); };
    out = DiscrimStatistics{};
    out.p = p;
    out.G = G;
    out.N = sums.accepted();
    out.total_weight = sums.total_weight();
    // Column G, one past the last group, holds the totals.
    out.means.assign(n * static_cast<std::size_t>(G + 1), 0.0);
    out.sds.assign(out.means.size(), 0.0);
    out.within.assign(n * n, 0.0);

    // Groups: within SSCP, means and standard deviations.
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < p; ++i)
            out.within[at(i, j)] = sums.within_product(model[static_cast<std::size_t>(i)], model[static_cast<std::size_t>(j)]);
    for (int g = 0; g < G; ++g) {
        const double w = sums.W[static_cast<std::size_t>(g)];
        for (int i = 0; i < p; ++i) {
            const int a = model[static_cast<std::size_t>(i)];
            out.means[at(i, g)] = sums.mean(a, g);
            out.sds[at(i, g)] = std::sqrt(sums.group_squares(a, g) / (w - 1.0));
        }
    }
    for (int i = 0; i < p && out.no_variance < 0; ++i)
        for (int g = 0; g < G; ++g) {
            const double sd = out.sds[at(i, g)];
            // A group weight of 1 divides by zero above, so a non-finite deviation is treated like
            // a zero one.
            if (sd == 0.0 || !std::isfinite(sd)) {
                out.no_variance = i;
                break;
            }
        }
    if (out.no_variance >= 0) return DiscrimStatus::NoVariance;

    // Totals, centred with the total weight.
    const double W = out.total_weight;
    out.total.assign(n * n, 0.0);
    out.among.resize(n * n);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < p; ++i) {
            const int a = model[static_cast<std::size_t>(i)];
            const int b = model[static_cast<std::size_t>(j)];
            out.among[at(i, j)] = sums.among_product(a, b);
            out.total[at(i, j)] = sums.total_product(a, b);
        }
    for (int i = 0; i < p; ++i) {
        const int a = model[static_cast<std::size_t>(i)];
        out.means[at(i, G)] = sums.mean(a, G);
        out.sds[at(i, G)] = std::sqrt(out.total[at(i, i)] / W);
    }

    // Univariate F; degrees of freedom on the number of cases.
    const double N = out.N;
    double best_f = 0.0;
    for (int k = 0; k < p; ++k) {
        const double a = out.among[at(k, k)];
        const double w = out.within[at(k, k)];
        out.ms_among.push_back(a / (G - 1));
        out.ms_within.push_back(w / (N - G));
        out.f.push_back(out.ms_among.back() / out.ms_within.back());
        out.eta_squared.push_back(a / (a + w));
        out.f_probability.push_back(core::compute_f_tail_probability(G - 1, out.N - G, out.f.back()));
        // The strict comparison keeps the earlier variable on a tie and leaves best untouched when
        // no F exceeds zero.
        if (out.f.back() > best_f) {
            best_f = out.f.back();
            out.best = k;
        }
    }

    if (is_discrim_within_singular(out.within, p)) return DiscrimStatus::Singular;

    // Wilks' lambda from log-determinants: raw-scale determinants overflow.
    std::vector<double> inverse = out.within;
    double determinant = 0.0;
    double log_within = 0.0;
    double log_total = 0.0;
    int error = 0;
    // Only the log-determinant is wanted; the inverse is scratch space, refilled with the total
    // matrix for the second call.
    core::invert_symmetric_matrix(inverse, p, p, determinant, log_within, error);
    inverse = out.total;
    core::invert_symmetric_matrix(inverse, p, p, determinant, log_total, error);
    out.log_lambda = log_within - log_total;
    out.lambda = std::exp(out.log_lambda);

    // Rao's F approximation.
    const double q = G - 1;
    const double pp = p;
    // With p = 2 and G = 3, s = sqrt(12 / 3) = 2. The fallback to 1 covers cases such as p = 1 and
    // q = 2, where the denominator is 0.
    const double s = pp * pp + q * q - 5.0 > 0.0 ? std::sqrt((pp * pp * q * q - 4.0) / (pp * pp + q * q - 5.0)) : 1.0;
    const double y = std::pow(out.lambda, 1.0 / s);
    const double m = (N - 1.0) - (pp + G) / 2.0;
    const double df1 = pp * q;
    const double df2 = m * s - pp * q / 2.0 + 1.0;
    // For that model with N = 30 and lambda = 0.25: m = 26.5, df1 = 4, df2 = 52 and y = 0.5, so F
    // = 1 * 52 / 4 = 13.
    out.rao_f = (1.0 - y) / y * (df2 / df1);
    out.df1 = static_cast<int>(df1);
    // df2 need not be whole: F uses the full value, the probability the truncated one.
    out.df2 = static_cast<int>(df2);
    out.rao_probability = core::compute_f_tail_probability(out.df1, out.df2, out.rao_f);
    return DiscrimStatus::Done;
}

}  // namespace kalv::multivariate
