// DISCRIM's data pass: one pass over each repetition block, accumulating the
// weighted sums and cross products per group, the checks of the block and
// the multicollinearity check on the totals.
#include "multivariate/discrim/discrim.h"
#include "multivariate/discrim/discrim_analysis.h"

#include "core/cases/case_access.h"
#include "core/cases/field_values.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/group_definitions.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalv::multivariate {

void DiscrimSums::reset(int variables, int groups) {
    p = variables;
    G = groups;
    const auto slices = static_cast<std::size_t>(G + 1);
    W.assign(slices, 0.0);
    counts.assign(slices, 0);
    deleted = 0;
    groups_.resize(static_cast<std::size_t>(G));
    for (core::ShiftedCrossProducts& group : groups_) group.reset(p);
    case_.assign(static_cast<std::size_t>(p), 0.0);
    means.clear();
    squares.clear();
    within.clear();
    among.clear();
}

void DiscrimSums::add(int g, std::span<const double> x, double w) {
    std::copy(x.begin(), x.begin() + p, case_.begin());
    groups_[static_cast<std::size_t>(g - 1)].add(case_, w);
    counts[static_cast<std::size_t>(g - 1)] += 1;
    W[static_cast<std::size_t>(g - 1)] += w;
}

// The among groups matrix is built from the groups' means about the total
// mean, each mean taken as its distance from one group's origin: with values
// far from zero the distances keep the digits two large means would lose.
void DiscrimSums::finish() {
    int n = 0;
    double total = 0.0;
    for (int g = 0; g < G; ++g) {
        n += counts[static_cast<std::size_t>(g)];
        total += W[static_cast<std::size_t>(g)];
    }
    counts[static_cast<std::size_t>(G)] = n;
    W[static_cast<std::size_t>(G)] = total;

    const auto n_vars = static_cast<std::size_t>(p);
    const auto groups = static_cast<std::size_t>(G);
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    means.assign(n_vars * (groups + 1), 0.0);
    squares.assign(n_vars * groups, 0.0);
    within.assign(n_vars * n_vars, 0.0);
    among.assign(n_vars * n_vars, 0.0);

    std::vector<double> reference(n_vars, 0.0);
    for (const core::ShiftedCrossProducts& group : groups_)
        if (group.count() > 0) {
            std::copy(group.origin().begin(), group.origin().end(), reference.begin());
            break;
        }
    // distances[g * p + i]: group g's mean less the reference.
    std::vector<double> distances(n_vars * groups, 0.0);
    std::vector<double> total_distance(n_vars, 0.0);
    for (std::size_t g = 0; g < groups; ++g) {
        const core::ShiftedCrossProducts& group = groups_[g];
        const double w = group.weight();
        double* mean = &means[g * n_vars];
        if (group.count() == 0) {
            // An empty group has neither mean nor spread.
            std::fill(mean, mean + n_vars, undefined);
            std::fill(&squares[g * n_vars], &squares[g * n_vars] + n_vars, undefined);
            std::fill(within.begin(), within.end(), undefined);
            continue;
        }
        for (std::size_t i = 0; i < n_vars; ++i) {
            const auto v = static_cast<int>(i) + 1;
            mean[i] = group.mean(v);
            distances[g * n_vars + i] = (group.origin()[i] - reference[i]) + group.deviation_sums()[i] / w;
            total_distance[i] += w * distances[g * n_vars + i];
            squares[g * n_vars + i] = group.centred_product(v, v);
            for (std::size_t j = 0; j < n_vars; ++j)
                within[j * n_vars + i] += group.centred_product(v, static_cast<int>(j) + 1);
        }
    }
    for (std::size_t i = 0; i < n_vars; ++i) {
        total_distance[i] /= total;
        means[groups * n_vars + i] = reference[i] + total_distance[i];
    }
    for (std::size_t g = 0; g < groups; ++g) {
        if (groups_[g].count() == 0) continue;
        const double w = groups_[g].weight();
        for (std::size_t j = 0; j < n_vars; ++j) {
            const double dj = distances[g * n_vars + j] - total_distance[j];
            for (std::size_t i = 0; i < n_vars; ++i)
                among[j * n_vars + i] += w * (distances[g * n_vars + i] - total_distance[i]) * dj;
        }
    }
}

std::vector<CorrelatedPair> check_discrim_multicollinearity(const DiscrimSums& sums, double level) {
    const double W = sums.total_weight();
    const int N = sums.accepted();
    std::vector<CorrelatedPair> pairs;
    for (int i = 0; i < sums.p; ++i) {
        for (int j = 0; j < i; ++j) {
            const double r = sums.total_product(i, j) /
                             (std::sqrt(sums.total_product(i, i)) * std::sqrt(sums.total_product(j, j)));
            const double r2 = r * r;
            if (!(W > 2.0 && r2 <= 1.0) || !(std::abs(r) > level)) continue;
            const double probability =
                r2 < 1.0 ? core::compute_f_tail_probability(1, N - 2, (N - 2) * r2 / (1.0 - r2)) : 0.0;
            pairs.push_back({i, j, r, probability});
        }
    }
    return pairs;
}

void print_discrim_multicollinearity(std::span<const CorrelatedPair> pairs, std::span<const int> variables,
                                     double level) {
    if (pairs.empty()) return;
    core::print_line("0   The following correlations were greater than " + core::format_fixed(level, 0, 3));
    core::print_line("0   X      Y      Correlation Probability\\");
    const auto identifier = [&variables](int position) {
        return " " + core::format_variable_number(variables[static_cast<std::size_t>(position)], 6, true);
    };
    for (const CorrelatedPair& pair : pairs)
        core::print_line(identifier(pair.i) + identifier(pair.j) + core::format_fixed(pair.r, 12, 3) +
                         core::format_fixed(pair.probability, 12, 3));
    if (level >= 0.9)
        core::print_line("0Derived discriminant equations are biased or unstable raw, standard\\"
                         " and factor coefficient estimates when paired correlations are .9 or greater.");
}

namespace {

// Where the case reader puts the listed variables.
struct CaseLayout {
    std::vector<int> analysis;
    int group = 0;
    int weight = 0;
    int repetition = 0;
};

// Adds the current case to the block's sums.
void accept_case(const CaseLayout& layout, const core::GroupDefinition& definition, DiscrimSums& sums,
                 std::vector<double>& x) {
    for (std::size_t i = 0; i < layout.analysis.size(); ++i) {
        x[i] = core::value_at(layout.analysis[i]);
        if (x[i] == core::MissingValue) {
            ++sums.deleted;
            return;
        }
    }
    const double group_value = core::value_at(layout.group);
    const double w = layout.weight != 0 ? core::value_at(layout.weight) : 1.0;
    if (group_value == core::MissingValue || w == core::MissingValue ||
        (layout.repetition != 0 && core::value_at(layout.repetition) == core::MissingValue)) {
        ++sums.deleted;
        return;
    }
    const int g = core::find_value_group(core::truncated_code(group_value), definition);
    if (g == 0) return;  // a code in no group is neither accepted nor deleted
    if (!(w > 0.0)) {
        ++sums.deleted;
        return;
    }
    sums.add(g, x, w);
}

// The block's checks before its analysis; false when it is not analysed.
bool block_can_be_analysed(const DiscrimModuleData& data, const DiscrimSums& sums) {
    if (data.RepetitionVariable != 0 && sums.accepted() <= 0) {
        core::print_line("0***** No valid cases.");
        return false;
    }
    for (int g = 0; g < data.GroupCount; ++g) {
        if (sums.W[static_cast<std::size_t>(g)] <= 0.0) {
            core::print_line("0No entries for " + core::format_text(data.GroupLabels[static_cast<std::size_t>(g)], 20));
            if (data.RepetitionVariable == 0) core::set_abort_flag();
            return false;
        }
    }
    return true;
}

}  // namespace

void run_discrim_analysis(DiscrimModuleData& data, DiscrimSums& sums) {
    CaseLayout layout;
    layout.analysis = core::output_locs(data.UnitSet, data.VariableCount);
    layout.group = core::output_loc(data.UnitSet, data.GroupPosition);
    layout.weight = core::output_loc(data.UnitSet, data.WeightPosition);
    layout.repetition = core::output_loc(data.UnitSet, data.RepetitionPosition);
    const core::GroupDefinition& definition = core::group_definition_state().Definition;
    std::vector<double> x(static_cast<std::size_t>(data.VariableCount));
    const std::vector<int> variables(data.VariableList.begin(), data.VariableList.begin() + data.VariableCount);

    bool end = core::read_next_case(data.UnitSet);
    if (core::aborted()) return;
    for (;;) {
        sums.reset(data.VariableCount, data.GroupCount);
        // A block starts with the case that ended the one before.
        const int code = layout.repetition != 0 && !end ? core::code_at(layout.repetition) : 0;
        while (!end) {
            if (layout.repetition != 0 && core::code_at(layout.repetition) != code) break;
            accept_case(layout, definition, sums, x);
            end = core::read_next_case(data.UnitSet);
            if (core::aborted()) return;
        }
        sums.finish();
        core::print_case_counts(data.UnitSet, data.RepetitionPosition, code, sums.accepted(), sums.deleted,
                                sums.total_weight());
        if (block_can_be_analysed(data, sums)) {
            print_discrim_multicollinearity(check_discrim_multicollinearity(sums, data.Level), variables,
                                            data.Level);
            analyse_discrim_block(data, sums);
        }
        if (end || core::aborted() || core::run_status().CancelFlag) return;
        core::print_line(" ");
    }
}

}  // namespace kalv::multivariate
