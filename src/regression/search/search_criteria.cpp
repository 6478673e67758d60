// SEARCH's split criteria: one candidate division of a group judged from the
// per-code sums alone: both children's rows, the gain by the analysis type
// and its significance.
#include "regression/search/search.h"

#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"

#include <algorithm>
#include <cmath>

namespace kalv::regression {
namespace {

constexpr double kProbabilityFloor = 0.0001;

using namespace search_slots;

// The row of a child from its sums (the group-table layout without status);
// false for a REGRESSION child without covariate variation.
bool child_row(const SearchState& state, const double* sums, std::vector<double>& row) {
    std::fill(row.begin(), row.end(), 0.0);
    const double N = sums[kN];
    const double Sw = sums[kSw];
    row[kGroupN] = N;
    row[kGroupSw] = Sw;
    const int variation = variation_slot(state);
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means: {
            const double SS = sums[kSSy];
            row[2] = sums[kMeanY];
            // The divisor is N - 1 scaled by the mean weight: N = 10 and Sw = 20 give 20 - 2 = 18,
            // and with unit weights it is 9.
            row[3] = SS / (Sw - Sw / N);
            row[variation] = SS;
            return true;
        }
        case SearchAnalysis::Regression: {
            const double SSy = sums[kSSy];
            const double SPyz = sums[kSPyz];
            const double SSz = sums[kSSz];
            if (!covariate_varies(SSz)) return false;
            const double slope = SPyz / SSz;
            row[2] = sums[kMeanY];
            row[3] = SSy / (Sw - Sw / N);
            row[4] = sums[kMeanZ];
            row[5] = SSz / (Sw - Sw / N);
            row[6] = slope;
            row[7] = sums[kMeanY] - sums[kMeanZ] * slope;
            row[8] = SSy > 0.0 ? SPyz / std::sqrt(SSy * SSz) : 0.0;
            // Squares left about the child's own line: SSy = 10, SPyz = 6 and SSz = 9 give slope
            // 2/3 and 10 - 4 = 6.
            row[variation] = SSy - slope * SPyz;
            return true;
        }
        default:
            // The K category weights sit from slot 2 in both layouts, so they copy across
            // unchanged.
            std::copy(sums + 2, sums + 2 + state.K(), row.begin() + 2);
            row[variation] = search_variation(sums);
            return true;
    }
}

// Kendall's tau of the 2 x K table of the two children.
double tau_of(const SearchState& state, const double* first, const double* second, const double* parent) {
    const int K = state.K();
    // Becomes twice the weight of the pairs whose categories differ. It is 0 when one category
    // holds everything, and tau is then taken as 0.
    double L = parent[kSw] * parent[kSw];
    for (int k = 0; k < K; ++k) L -= parent[2 + k] * parent[2 + k];
    if (L <= 0.0) return 0.0;
    // The weight of each child in the categories after k.
    double first_after = first[kSw];
    double second_after = second[kSw];
    double concordant = 0.0;
    double discordant = 0.0;
    for (int k = 0; k < K; ++k) {
        // Category k is taken off before the products, so pairs tied on the category count on
        // neither side.
        first_after -= first[2 + k];
        second_after -= second[2 + k];
        concordant += first[2 + k] * second_after;
        discordant += second[2 + k] * first_after;
    }
    // Positive when the second child lies in the later categories. Children (3,1) and (1,3) give L
    // = 64 - 32 = 32, concordant 9, discordant 1, and 2 * 8 / sqrt(2 * 32 * 4 * 4) = 0.5.
    return 2.0 * (concordant - discordant) / std::sqrt(2.0 * L * first[kSw] * second[kSw]);
}

}  // namespace

SearchSplitJudgement evaluate_search_split(const std::vector<double>& parent, bool incremental,
                                           bool significance_always) {
    SearchState& state = search_state();
    SearchSplitRecord& record = state.CurrentSplit;
    SearchSplitJudgement judgement;
    const int K = state.K();
    const int f = record.FirstCount;
    const int n = record.Codes[0];
    // Each child joins its own codes' rows; neither is the parent less the
    // other, which would lose the child's digits to the spread between them.
    const auto join = [&state, &parent, &record, K](std::vector<double>& child, int from, int to) {
        for (int i = from; i <= to; ++i)
            search_merge_row(child.data(), state.row(parent, record.Codes[static_cast<std::size_t>(i)] - K));
    };
    // Child1Sums carries over between calls, so an incremental caller must raise f by one each
    // time without reordering the codes already joined. The join comes before every early return,
    // which keeps the sums current even when a division is rejected.
    if (!incremental || f <= 1) {
        std::fill(state.Child1Sums.begin(), state.Child1Sums.end(), 0.0);
        join(state.Child1Sums, 1, f);
    } else {
        join(state.Child1Sums, f, f);
    }
    std::vector<double>& second = state.Child2Sums;
    std::fill(second.begin(), second.end(), 0.0);
    join(second, f + 1, n);

    const double* totals = state.row(parent, 0);
    const double* first = state.Child1Sums.data();
    const double N_P = totals[kN];
    const double N1 = first[kN];
    const double N2 = N_P - N1;
    // Returning here leaves Gain and Significance of the record as they were, so the caller must
    // look at Ineligible before reading either.
    if (N1 < state.Options.MinCases || N2 < state.Options.MinCases) {
        judgement.Ineligible = true;
        return judgement;
    }
    if (!child_row(state, first, state.ChildRows[0]) || !child_row(state, second.data(), state.ChildRows[1])) {
        judgement.Ineligible = true;
        return judgement;
    }

    const int variation = variation_slot(state);
    const double V_P = state.ParentRow[static_cast<std::size_t>(variation)];
    const double V1 = state.ChildRows[0][static_cast<std::size_t>(variation)];
    const double V2 = state.ChildRows[1][static_cast<std::size_t>(variation)];
    // What the division explains: the parent's variation less what remains inside the two
    // children. TAU replaces this value further down.
    double gain = V_P - V1 - V2;
    double p = 1.0;
    // The probability, computed only for a division that passes the threshold.
    const auto probability = [&]() -> double {
        switch (state.Options.Analysis) {
            case SearchAnalysis::Means: {
                const int df = static_cast<int>(N_P - 2.0);
                // One degree of freedom for the second mean, and N - 2 for the two means fitted.
                // Cases are counted here, not weights.
                const double F = gain / ((V1 + V2) / df);
                return F > 0.0 ? core::compute_f_tail_probability(1, df, F) : 1.0;
            }
            case SearchAnalysis::Regression: {
                const int df = static_cast<int>(N_P - 4.0);
                // Two lines have four coefficients against the parent's two, hence 2 and N - 4
                // degrees of freedom.
                const double F = (gain / 2.0) / ((V1 + V2) / df);
                return F > 0.0 ? core::compute_f_tail_probability(2, df, F) : 1.0;
            }
            case SearchAnalysis::Tau: {
                const double S = totals[kSw];
                // Tau squared over its large-sample variance without ties, referred to chi-square
                // with one degree: S = 10 and tau = 0.5 give 0.25 / (50 / 810) = 4.05.
                const double z2 = gain * gain / ((4.0 * S + 10.0) / (9.0 * S * (S - 1.0)));
                return core::compute_chi_square_tail_probability(1, z2);
            }
            default: {
                // Only categories present in the parent count, since an empty one adds no degree
                // of freedom to the table of two children.
                int c = 0;
                for (int k = 0; k < K; ++k)
                    if (totals[2 + k] > 0.0) ++c;
                return core::compute_chi_square_tail_probability(c - 1, gain);
            }
        }
    };
    // The probability lambda holds gain by reference, so these adjustments must be finished before
    // it is called.
    switch (state.Options.Analysis) {
        case SearchAnalysis::Tau:
            gain = tau_of(state, first, second.data(), totals);
            break;
        case SearchAnalysis::Rank:
            gain = std::max(gain, 0.0);
            break;
        default:
            break;
    }
    record.Gain = gain;

    // The sign of tau only tells which child lies higher, so its strength is compared without it,
    // while Gain keeps the sign.
    const double size = state.Options.Analysis == SearchAnalysis::Tau ? std::abs(gain) : gain;
    judgement.BelowThreshold = size < state.Options.Threshold;
    // Gain is already stored at this point, but Significance still holds its earlier value.
    if (judgement.BelowThreshold && !significance_always) return judgement;
    p = probability();
    const double null = state.Options.NullProbability;
    if (null > 0.0 && p > null) judgement.NotSignificant = true;
    // Applied after the test against the null probability, which needs the unrounded p. With a
    // null of 0.00005, a p of 0.00001 is stored as 0.00005; with a null of 0.05 it is stored as
    // 0.0001.
    if (p < kProbabilityFloor) p = null > 0.0 && null < kProbabilityFloor ? null : kProbabilityFloor;
    record.Significance = p;
    return judgement;
}

}  // namespace kalv::regression
