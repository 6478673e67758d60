// Kruskal's monotone analysis of variance for one group: the starting
// coefficients, the monotone regression, stress formula 2 with its gradient,
// the step-size iteration and the printed results.
#include "scaling/monanova/monanova.h"

#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kalv::scaling {
namespace {

constexpr std::string_view kNoVariation = "No variation in the level means";

// Equal fitted values of tied ratings differ in their last bits, and their
// block mean leaves a residue; a stress that small against the spread of the
// fitted values is 0.
constexpr double kRoundingStress = 1e-12;

// One block of the monotone regression: consecutive value-order positions.
struct Block {
    // Position in value_order, not a record number; the records of a block are found through
    // value_order.
    int first = 0;
    int size = 0;
    double sum = 0.0;
    double mean() const { return sum / size; }
};

// A group without results: reported, AbortFlag for the driver to weigh.
bool refuse_group(std::string_view message) {
    core::report_error(message);
    core::set_abort_flag();
    return false;
}

}  // namespace

bool normalize_coefficients(ConjointDesign& design) {
    double q = 0.0;
    for (int k = 0; k < design.factor_count; ++k) {
        const int levels = design.factor_levels[static_cast<std::size_t>(k)];
        double mean = 0.0;
        for (int l = 1; l <= levels; ++l) mean += design.coefficient(k, l);
        // Centring shifts all fitted values by the same amount and scaling multiplies them by one
        // positive factor, so neither changes the stress, which is a ratio of spreads.
        mean /= levels;
        for (int l = 1; l <= levels; ++l) {
            double& c = design.coefficient(k, l);
            c -= mean;
            q += c * c;
        }
    }
    // All level means equal within every factor leave nothing to scale, and the division below
    // would be by 0. The coefficients are then centred but not scaled.
    if (q <= 0.0) return false;
    // Coefficients 1, 3 for one factor and 2, 2 for another become -1, 1, 0, 0, so q is 2. With 4
    // levels in total the scale is the root of 2, and the squares then add up to 4.
    const double scale = std::sqrt(design.total_levels() / q);
    for (double& c : design.coefficients) c *= scale;
    return true;
}

bool initial_coefficients(ConjointDesign& design) {
    std::fill(design.coefficients.begin(), design.coefficients.end(), 0.0);
    std::vector<int> counts(design.coefficients.size(), 0);
    const int n = design.record_count();
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < design.factor_count; ++k) {
            const int l = design.level(j, k);
            design.coefficient(k, l) += design.values[static_cast<std::size_t>(j)];
            // Uses the same place formula as coefficient(), so each count lies beside the sum it
            // will divide.
            ++counts[static_cast<std::size_t>(k * design.max_levels + l - 1)];
        }
    }
    for (int k = 0; k < design.factor_count; ++k) {
        for (int l = 1; l <= design.factor_levels[static_cast<std::size_t>(k)]; ++l) {
            const int count = counts[static_cast<std::size_t>(k * design.max_levels + l - 1)];
            // Every level declared for a factor must occur in the group, as the mean of an unused
            // level would be a division by 0.
            if (count == 0) return refuse_group("Can't have cells with 0 entries");
            design.coefficient(k, l) /= count;
        }
    }
    if (!normalize_coefficients(design)) return refuse_group(kNoVariation);
    return true;
}

void fit_monotone_regression(std::span<const double> fitted, std::span<double> disparities,
                             std::span<const int> tie_sizes, std::span<int> value_order,
                             int regression_type) {
    const int n = static_cast<int>(value_order.size());
    const auto z_at = [&](int position) {
        return fitted[static_cast<std::size_t>(value_order[static_cast<std::size_t>(position)])];
    };
    // Kruskal's up-and-down merging of adjacent blocks whose means are out of
    // order (equal means merge too), kept as a stack so that each block is
    // merged at most once: the result is the same least-squares fit.
    std::vector<Block> blocks;
    blocks.reserve(static_cast<std::size_t>(n));
    const auto push = [&blocks](Block block) {
        // Block means rise strictly from the bottom of the stack to its top. The new block's mean
        // is taken afresh after each merge, since a merge can put it out of order with the block
        // below. Fitted values 1, 3, 2 give the blocks 1 and 2.5, where 2.5 covers two positions.
        while (!blocks.empty() && blocks.back().mean() >= block.mean()) {
            block.first = blocks.back().first;
            block.size += blocks.back().size;
            block.sum += blocks.back().sum;
            blocks.pop_back();
        }
        blocks.push_back(block);
    };
    for (int p = 0; p < n;) {
        // A tie size is read at the first position of its block, and p then jumps past the block.
        // The lower limit of 1 keeps p moving forward.
        const int tie = std::max(1, tie_sizes[static_cast<std::size_t>(p)]);
        // The entries are record numbers, so they can be sorted by the fitted values directly. In
        // ascending order the ties cause no merging among themselves. The new order stays in
        // value_order for the next pass.
        if (regression_type == kPrimaryApproach && tie > 1)
            sort_index_by_values(value_order.subspan(static_cast<std::size_t>(p), static_cast<std::size_t>(tie)),
                                 fitted);
        if (regression_type == kSecondaryApproach) {
            // Tied records start with a common mean, and merging can only enlarge the block, so
            // they end with equal disparities.
            Block block{p, tie, 0.0};
            for (int i = p; i < p + tie; ++i) block.sum += z_at(i);
            push(block);
        } else {
            for (int i = p; i < p + tie; ++i) push({i, 1, z_at(i)});
        }
        p += tie;
    }

    for (const Block& block : blocks) {
        for (int i = block.first; i < block.first + block.size; ++i) {
            // Goes back from value-order position to record number, so that disparities line up
            // with fitted in data order.
            const auto record = static_cast<std::size_t>(value_order[static_cast<std::size_t>(i)]);
            disparities[record] = block.size == 1 ? fitted[record] : block.mean();
        }
    }
}

bool compute_stress_gradient(ConjointDesign& design, StressIterationState& state, int regression_type) {
    const int n = design.record_count();
    const auto size = static_cast<std::size_t>(n);
    design.fitted.resize(size);
    design.disparities.resize(size);
    double zbar = 0.0;
    // The pointer runs through record_levels once, record by record and factor by factor, so both
    // loops must keep this nesting.
    const int* levels = design.record_levels.data();
    for (int j = 0; j < n; ++j) {
        double z = 0.0;
        for (int k = 0; k < design.factor_count; ++k) z += design.coefficient(k, *levels++);
        design.fitted[static_cast<std::size_t>(j)] = z;
        zbar += z;
    }
    zbar /= n;

    // The blocks of equal ratings stay the same from pass to pass: found once per group.
    if (design.tie_sizes.size() != size) {
        design.tie_sizes.assign(size, 1);
        const auto value_at = [&design](int position) {
            return design.values[static_cast<std::size_t>(design.value_order[static_cast<std::size_t>(position)])];
        };
        for (int p = 0; p < n;) {
            int end = p + 1;
            while (end < n && value_at(end) == value_at(p)) ++end;
            // Each position of a block gets the full block size: ratings 2, 5, 5, 7 in value order
            // give 1, 2, 2, 1.
            std::fill(design.tie_sizes.begin() + p, design.tie_sizes.begin() + end, end - p);
            p = end;
        }
    }
    // Must come after the fitted values and the tie blocks, and before the sums below, which
    // measure how far the fitted values lie from these disparities.
    fit_monotone_regression(design.fitted, design.disparities, design.tie_sizes, design.value_order,
                            regression_type);

    double s2 = 0.0;
    double t2 = 0.0;
    for (std::size_t j = 0; j < size; ++j) {
        s2 += (design.fitted[j] - design.disparities[j]) * (design.fitted[j] - design.disparities[j]);
        t2 += (design.fitted[j] - zbar) * (design.fitted[j] - zbar);
    }
    // Equal fitted values leave no spread to divide by. The spread is taken about the mean, which
    // keeps stress from favouring coefficients that merely shrink together.
    if (t2 <= 0.0) return refuse_group(kNoVariation);
    const double t_star = std::sqrt(t2);
    double s_star = std::sqrt(s2);
    if (s_star <= kRoundingStress * t_star) s_star = 0.0;
    state.stress = s_star / t_star;
    state.gradient_squared_length = 0.0;
    state.gradient_product = 0.0;
    std::fill(design.gradient.begin(), design.gradient.end(), 0.0);
    // Zero stress has no gradient to compute, because the formula divides by s_star. The gradient
    // and its sums were set to 0 above, so the caller sees length 0 and stops with zero stress.
    if (s_star <= 0.0) return true;

    std::vector<double> residual_sums(design.coefficients.size(), 0.0);
    std::vector<double> centred_sums(design.coefficients.size(), 0.0);
    levels = design.record_levels.data();
    for (int j = 0; j < n; ++j) {
        const double z = design.fitted[static_cast<std::size_t>(j)];
        const double residual = z - design.disparities[static_cast<std::size_t>(j)];
        for (int k = 0; k < design.factor_count; ++k) {
            const auto at = static_cast<std::size_t>(k * design.max_levels + *levels++ - 1);
            residual_sums[at] += residual;
            centred_sums[at] += z - zbar;
        }
    }
    for (int k = 0; k < design.factor_count; ++k) {
        for (int l = 1; l <= design.factor_levels[static_cast<std::size_t>(k)]; ++l) {
            const auto at = static_cast<std::size_t>(k * design.max_levels + l - 1);
            // The derivative of the ratio s_star / t_star with its sign turned, so adding it to
            // the coefficients lowers the stress. The first term comes from s_star, with the
            // disparities held fixed, and the second from t_star.
            const double g = -residual_sums[at] / (s_star * t_star) + s_star / (t2 * t_star) * centred_sums[at];
            design.gradient[at] = g;
            state.gradient_squared_length += g * g;
            // Collects the product with the gradient of the pass before, from which the caller
            // gets the cosine of the angle between the two directions.
            state.gradient_product += g * design.previous_gradient[at];
        }
    }
    return true;
}

void iterate_monotone_stress(ConjointDesign& design, MonanovaOptions& options) {
    StressIterationState& s = options.iteration;
    // The averaging weights are settings and outlive the reset; everything else in the state
    // starts anew, so one group's step sizes do not carry over to the next.
    const std::array<double, 3> weights = s.weights;
    s = StressIterationState{};
    s.weights = weights;
    std::fill(design.previous_gradient.begin(), design.previous_gradient.end(), 0.0);
    if (!initial_coefficients(design)) return;

    int small_changes = 1;
    for (int it = 0;; ++it) {
        s.previous_stress = s.stress;
        if (!compute_stress_gradient(design, s, options.regression_type)) return;
        s.previous_length = s.gradient_length;
        s.gradient_length = std::sqrt(s.gradient_squared_length);
        const bool moving = s.stress > 0.0 && s.gradient_length > 0.0;
        // The first pass has no earlier gradient or stress to compare with, so it takes fixed
        // values. The heading is printed only after a stress has been computed, so a group refused
        // before that shows none.
        if (it == 0) {
            s.stress_ratio = 1.2;
            s.cosine = 0.0;
            core::print_line("0ITERATION   STRESS");
        } else if (moving) {
            s.stress_ratio = s.previous_stress / s.stress;
            s.cosine = s.gradient_product / (s.previous_length * s.gradient_length);
        }
        // With zero stress or a zero gradient the step rules would divide by 0. One of the first
        // two stop tests then ends the loop before alpha is used.
        if (moving) {
            s.cosine_average = s.weights[0] * s.cosine + (1.0 - s.weights[0]) * s.cosine_average;
            s.absolute_cosine_average =
                s.weights[1] * std::abs(s.cosine) + (1.0 - s.weights[1]) * s.absolute_cosine_average;
            // A weighted geometric mean, which suits ratios: a fall in stress by some factor and a
            // rise by the same factor cancel out.
            s.stress_ratio_average =
                std::pow(s.stress_ratio, s.weights[2]) * std::pow(s.stress_ratio_average, 1.0 - s.weights[2]);
            if (it == 0) {
                s.alpha = 25.0 * s.stress;
                s.step_size = s.alpha * s.gradient_length;
            } else {
                const double c = std::abs(s.cosine_average);
                // Steps grow while the directions agree and shrink when they turn back: an average
                // cosine of 1 gives 4, 0 gives 1 and -1 gives 0.25.
                s.angle_factor = std::pow(4.0, s.cosine_average);
                // At |COSAV| = 1 the angle term would divide by zero; it counts as 0.
                const double angle_term =
                    1.0 - c <= 1e-12 ? 0.0 : std::pow((s.absolute_cosine_average - c) / (1.0 - c), 3);
                // With the angle term at 0, a stress that no longer falls (average ratio 1) gives
                // 1.6 / 2 = 0.8, and an average ratio of 1.2 gives about 1.14. Cosines that swing
                // between 1 and -1 push the angle term towards 1, which halves the factor.
                s.relaxation_factor =
                    1.6 / ((1.0 + std::pow(std::min(1.0, 1.0 / s.stress_ratio_average), 5)) * (1.0 + angle_term));
                // The root shortens the step only when the stress has risen: a ratio of 0.81 gives
                // 0.9, and ratios above 1 count as 1.
                s.step_size = std::sqrt(std::min(1.0, s.stress_ratio)) * s.step_size * s.angle_factor *
                              s.relaxation_factor;
                // step_size is the length of the whole move; dividing by the gradient's length
                // turns it into the multiplier for each gradient entry.
                s.alpha = s.step_size / s.gradient_length;
            }
        }
        core::print_line(core::format_int(it + 1, 7) + core::format_fixed(s.stress, 13, 6));
        s.passes = it + 1;

        const double change = std::abs(s.stress - s.previous_stress);
        const char* stop = nullptr;
        if (s.stress <= 0.0) {
            stop = "0Zero stress reached";
        } else if (s.gradient_length <= 0.0) {
            // The order of the tests decides which reason is printed, as several can hold at once.
            // A stress of 1 means that the best monotone fit is a constant, where the two gradient
            // terms cancel and no direction is left. The change test also needs an earlier pass
            // with a change of at most 1e-5.
            stop = "0Minimum achieved";
        } else if ((change <= 1e-12 && small_changes >= 2) || s.stress >= 1.0) {
            stop = "0Approximate minimum reached";
        } else if (s.stress <= options.minimum_stress) {
            // it counts from 0 and the stop comes before the move, so a limit of 50 allows 50
            // moves and 51 printed stress lines.
            stop = "0Requested stress reached";
        } else if (it >= options.max_cycles) {
            stop = "0Maximum number of iterations used";
        }
        if (stop != nullptr) {
            core::print_line(stop);
            break;
        }
        if (change <= 1e-5) ++small_changes;
        for (std::size_t i = 0; i < design.coefficients.size(); ++i) {
            // The gradient is saved before the next pass overwrites it; without this the cosine
            // would compare the wrong directions.
            design.previous_gradient[i] = design.gradient[i];
            design.coefficients[i] += s.alpha * design.gradient[i];
        }
    }
    // The moves do not keep the coefficients at their standard size, so they are normalised once
    // at the end.
    if (!normalize_coefficients(design)) {
        refuse_group(kNoVariation);
        return;
    }
    // Computed again so that the fitted values, disparities and stress belong to the normalised
    // coefficients that are printed and plotted. A failure here reaches the caller through
    // AbortFlag.
    compute_stress_gradient(design, s, options.regression_type);
}

void print_monanova_results(ConjointDesign& design, const MonanovaOptions& options) {
    core::print_line("0FINAL CONFIGURATION HAS STRESS OF " + core::format_fixed(100.0 * options.iteration.stress, 0, 1) +
                     " PERCENT.");
    core::print_line("0    FACTOR                     LEVELS   COEFFICIENTS\\");
    for (int k = 0; k < design.factor_count; ++k) {
        const core::VariableTable& table = core::unit_set(options.unit_set).variables;
        // Entry 0 is the dependent variable, hence the shift by one. A negative number is printed
        // with R and its absolute value, so -5 appears as R5 and 5 as V5.
        const int number = options.variable_list[static_cast<std::size_t>(k) + 1];
        const auto position = static_cast<std::size_t>(k) + 1;  // 0-based index of VariableList entry k + 2
        // A name table that is too short gives a blank name rather than a read past its end.
        const std::string name = position < table.names.size() ? table.names[position] : std::string();
        std::string line = std::string(number < 0 ? " R" : " V") + core::format_int(std::abs(number), 0);
        line = core::format_text(line, 7) + core::format_text(name, 24) +
               core::format_int(design.factor_levels[static_cast<std::size_t>(k)], 5) + core::blanks(3);
        for (int l = 1; l <= design.factor_levels[static_cast<std::size_t>(k)]; ++l)
            line += core::format_fixed(design.coefficient(k, l), 7, 3);
        core::print_line(line);
    }
}

}  // namespace kalv::scaling
