// A child's sums taken as its parent's less its sibling's, so that a split
// sums only one child from its cases. The difference keeps the digits of
// the parent's sums, not the child's: a child much tighter than its parent,
// or small beside it and far from the other, would come out as rounding
// noise. So every row is taken with a bound on the error it may carry, and
// the child is summed from its cases where any bound is too wide.
#include "regression/search/search.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalv::regression {
namespace {

using namespace search_slots;

constexpr double kUnit = kSearchRounding;
constexpr double kUnknown = std::numeric_limits<double>::infinity();
// A derived child keeps at least 10 significant digits in every sum and
// mean, or is summed from its cases.
constexpr double kDerivedErrorLimit = 0x1p-33;
// A child of fewer cases is summed from them: the pass costs little more,
// and its sums are those of its own cases, rounding for rounding.
constexpr double kDerivedMinimumCases = 256.0;

// The weight, mean and sum of squares of one variable in a row, with the
// absolute error of the mean.
struct Moments {
    double W, mean, SS, mean_error;
};

// The error of a row's mean: `relative` of its spread, and the rounding of
// the mean itself.
double mean_error(double W, double mean, double SS, double relative) {
    return relative * std::sqrt(SS / W) + 2.0 * kUnit * std::abs(mean);
}

// One variable of the derived row: its mean and sum of squares about it,
// from the parent's (p) and the summed child's (c), and their errors. With
// Wp, Wc and Wd the three weights, `k` is Wc / Wd, `a` Wp / Wd, and
// `weight_error` the relative error of Wd.
struct Difference {
    double mean, SS, mean_error, SS_error;
    double apart, apart_error;  // the parent's mean less the summed child's
};

Difference subtract(const Moments& p, double p_error, const Moments& c, double c_error, double k, double a,
                    double weight_error) {
    Difference d{};
    d.apart = p.mean - c.mean;
    d.apart_error = p.mean_error + c.mean_error + kUnit * std::abs(d.apart);
    d.mean = p.mean + d.apart * k;
    d.mean_error = p.mean_error + k * d.apart_error + std::abs(d.apart) * k * (weight_error + 2.0 * kUnit) +
                   kUnit * std::abs(d.mean);
    // The parent's squares hold both children's and their spread between
    // them: Wc Wp / Wd times the squared distance of the parent's mean.
    const double between_weight = c.W * a;
    const double between = between_weight * d.apart * d.apart;
    d.SS = p.SS - c.SS - between;
    const double between_error = between_weight * (2.0 * std::abs(d.apart) + d.apart_error) * d.apart_error +
                                 between * (weight_error + 4.0 * kUnit);
    d.SS_error = p_error * p.SS + c_error * c.SS + between_error + 2.0 * kUnit * (p.SS + c.SS + between);
    return d;
}

Moments moments_y(const double* row, double relative) {
    return {row[kSw], row[kMeanY], row[kSSy], mean_error(row[kSw], row[kMeanY], row[kSSy], relative)};
}

Moments moments_z(const double* row, double relative) {
    return {row[kSw], row[kMeanZ], row[kSSz], mean_error(row[kSw], row[kMeanZ], row[kSSz], relative)};
}

// The relative error of a difference's sums and mean: of the sums against
// themselves, of the mean against the spread (the child's `spread` for a row
// of one case, whose sums are exactly 0).
double relative_error(const Difference& d, double W2, bool single, double spread) {
    if (single) return spread > 0.0 ? d.mean_error / spread : kUnknown;
    if (!(d.SS > 0.0)) return kUnknown;
    return std::max(d.SS_error / d.SS, d.mean_error / std::sqrt(d.SS / W2));
}

}  // namespace

double derive_search_row(const double* parent, double parent_error, const double* summed, double summed_error,
                         double spread, double* derived) {
    const SearchState& state = search_state();
    const int width = state.Wa;
    const double N = parent[kN] - summed[kN];
    if (N == 0.0) {
        std::fill(derived, derived + width, 0.0);
        return 0.0;
    }
    if (summed[kN] == 0.0) {
        std::copy(parent, parent + width, derived);
        return parent_error;
    }
    if (state.categorical()) {
        // Derived only from whole weights, whose differences are exact.
        for (int s = 0; s < width; ++s) derived[s] = parent[s] - summed[s];
        return 0.0;
    }
    const double W = parent[kSw] - summed[kSw];
    if (!(W > 0.0)) return kUnknown;
    const double k = summed[kSw] / W;
    const double a = parent[kSw] / W;
    const double weight_error = parent_error * a + summed_error * k + kUnit;
    const bool single = N == 1.0;

    const Difference y = subtract(moments_y(parent, parent_error), parent_error, moments_y(summed, summed_error),
                                  summed_error, k, a, weight_error);
    std::fill(derived, derived + width, 0.0);
    derived[kN] = N;
    derived[kSw] = W;
    derived[kMeanY] = y.mean;
    derived[kSSy] = single ? 0.0 : y.SS;
    double error = std::max(weight_error, relative_error(y, W, single, spread));
    if (state.Options.Analysis != SearchAnalysis::Regression) return error;

    const Difference z = subtract(moments_z(parent, parent_error), parent_error, moments_z(summed, summed_error),
                                  summed_error, k, a, weight_error);
    derived[kMeanZ] = z.mean;
    derived[kSSz] = single ? 0.0 : z.SS;
    error = std::max(error, relative_error(z, W, single, spread));
    if (single) return error;
    // The cross products, against the root of the two sums of squares.
    const double between_weight = summed[kSw] * a;
    const double between = between_weight * y.apart * z.apart;
    const double between_error =
        between_weight * (std::abs(y.apart) * z.apart_error + std::abs(z.apart) * y.apart_error +
                          y.apart_error * z.apart_error) +
        std::abs(between) * (weight_error + 4.0 * kUnit);
    const double SP_error = parent_error * std::sqrt(parent[kSSy] * parent[kSSz]) +
                            summed_error * std::sqrt(summed[kSSy] * summed[kSSz]) + between_error +
                            2.0 * kUnit * (std::abs(parent[kSPyz]) + std::abs(summed[kSPyz]) + std::abs(between));
    derived[kSPyz] = parent[kSPyz] - summed[kSPyz] - between;
    const double scale = std::sqrt(y.SS * z.SS);
    return std::max(error, scale > 0.0 ? SP_error / scale : kUnknown);
}

SearchChildPlan plan_search_children(const SearchSplitRecord& R, double parent_error) {
    const SearchState& state = search_state();
    const std::vector<double>& parent = state.Accumulators;
    std::vector<double> totals[2] = {std::vector<double>(static_cast<std::size_t>(state.Wa), 0.0),
                                     std::vector<double>(static_cast<std::size_t>(state.Wa), 0.0)};
    for (int i = 1; i <= R.Codes[0]; ++i)
        search_merge_row(totals[i <= R.FirstCount ? 0 : 1].data(),
                         state.row(parent, R.Codes[static_cast<std::size_t>(i)] - state.K()));
    const bool first_summed = totals[0][kN] <= totals[1][kN];
    SearchChildPlan plan;
    plan.Summed = first_summed ? R.FirstChild : R.SecondChild;
    plan.Derived = first_summed ? R.SecondChild : R.FirstChild;
    const std::vector<double>& summed = totals[first_summed ? 0 : 1];
    const std::vector<double>& derived = totals[first_summed ? 1 : 0];
    if (derived[kN] < kDerivedMinimumCases) return plan;
    if (state.categorical()) {
        plan.Derive = state.WholeSums;
        return plan;
    }
    plan.Spread = std::sqrt(derived[kSSy] / derived[kSw]);
    // The summed child's error is not known yet: taken as the parent's.
    std::vector<double> row(static_cast<std::size_t>(state.Wa));
    plan.Derive = derive_search_row(state.row(parent, 0), parent_error, summed.data(), parent_error, plan.Spread,
                                    row.data()) <= kDerivedErrorLimit;
    return plan;
}

bool derive_search_child(const SearchChildPlan& plan, double parent_error) {
    SearchState& state = search_state();
    const std::vector<double>& parent = state.Accumulators;
    const std::size_t summed = static_cast<std::size_t>(plan.Summed);
    const std::size_t derived = static_cast<std::size_t>(plan.Derived);
    double error = state.SumsError[summed];
    for (int r = 1; r <= state.P() && error <= kDerivedErrorLimit; ++r)
        error = std::max(error, derive_search_row(state.row(parent, r), parent_error,
                                                  state.row(state.GroupSums[summed], r), state.SumsError[summed],
                                                  plan.Spread, state.row(state.GroupSums[derived], r)));
    state.SumsError[derived] = error;
    return error <= kDerivedErrorLimit;
}

}  // namespace kalv::regression
