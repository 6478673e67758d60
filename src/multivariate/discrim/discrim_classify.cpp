// DISCRIM's classification: every usable case scored on the first function
// of the final model, ranked, and assigned to groups by rank.
#include "multivariate/discrim/discrim.h"
#include "multivariate/discrim/discrim_analysis.h"

#include "core/allocation_points.h"
#include "core/cases/case_access.h"
#include "core/cases/field_values.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/options/group_definitions.h"

#include <algorithm>
#include <limits>
#include <new>
#include <numeric>

namespace kalv::multivariate {

std::vector<double> classify_discrim_scores(std::vector<std::pair<double, int>> scored, int G,
                                            std::span<const int> block_sizes) {
    const auto rows = static_cast<std::size_t>(G + 1);
    std::vector<double> matrix(rows * static_cast<std::size_t>(G + 2), 0.0);
    const auto cell = [&](int row, int column) -> double& {
        return matrix[static_cast<std::size_t>(column) * rows + static_cast<std::size_t>(row)];
    };
    // The blocks go to the groups in the order of their centroids on the
    // function, not of their numbers: the function's sign is arbitrary, and
    // with three groups or more the centroids may come in any order. A group
    // without a scored case comes last.
    std::vector<double> centroid(static_cast<std::size_t>(G), 0.0);
    std::vector<int> members(static_cast<std::size_t>(G), 0);
    for (const auto& [score, actual] : scored) {
        centroid[static_cast<std::size_t>(actual - 1)] += score;
        ++members[static_cast<std::size_t>(actual - 1)];
    }
    std::vector<int> order(static_cast<std::size_t>(G));  // lowest centroid first
    std::iota(order.begin(), order.end(), 1);
    const auto mean_of = [&](int g) {
        const auto k = static_cast<std::size_t>(g - 1);
        return members[k] > 0 ? centroid[k] / members[k] : -std::numeric_limits<double>::infinity();
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return mean_of(a) < mean_of(b); });

    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int rank = G - 1;  // in `order`
    long long left = block_sizes[static_cast<std::size_t>(order[static_cast<std::size_t>(rank)] - 1)];
    for (const auto& [score, actual] : scored) {
        while (rank > 0 && left <= 0) {
            --rank;
            left = block_sizes[static_cast<std::size_t>(order[static_cast<std::size_t>(rank)] - 1)];
        }
        // Ranks after the last block go to the group of the lowest centroid.
        const int predicted = order[static_cast<std::size_t>(left > 0 ? rank : 0)];
        --left;
        cell(actual - 1, predicted - 1) += 1.0;
    }
    double correct = 0.0;
    for (int g = 0; g < G; ++g) {
        double row_sum = 0.0;
        for (int c = 0; c < G; ++c) {
            row_sum += cell(g, c);
            cell(G, c) += cell(g, c);
        }
        cell(g, G) = row_sum;
        // A group with no scored case is 0 percent correct.
        cell(g, G + 1) = row_sum > 0.0 ? 100.0 * cell(g, g) / row_sum : 0.0;
        correct += cell(g, g);
    }
    const auto n = static_cast<double>(scored.size());
    cell(G, G) = n;
    cell(G, G + 1) = n > 0.0 ? 100.0 * correct / n : 0.0;
    return matrix;
}

void classify_cases(DiscrimModuleData& data) {
    const int G = data.GroupCount;
    std::vector<int> model_locs;
    for (int position : data.FinalModel)
        model_locs.push_back(core::output_loc(data.UnitSet, position + 1));
    const int group_loc = core::output_loc(data.UnitSet, data.GroupPosition);
    const core::GroupDefinition& definition = core::group_definition_state().Definition;

    // Weights are not used: every scored case counts once. Without memory
    // for the scores there is no table and no SCORES file, and the command
    // still ends normally.
    std::vector<std::pair<double, int>> scored;
    bool room = true;
    try {
        core::enter_allocation_point(core::AllocationPoint::DiscrimScores);
        scored.reserve(static_cast<std::size_t>(std::accumulate(data.LastCounts.begin(), data.LastCounts.end(), 0)));
    } catch (const std::bad_alloc&) {
        room = false;
    }
    // Scores about the first usable case's values: the ranks are the same,
    // and values that share their leading digits keep theirs.
    std::vector<double> origin;
    std::vector<double> x(model_locs.size());
    bool end = !room || core::read_next_case(data.UnitSet);
    while (!end && !core::aborted()) {
        const int g = core::find_value_group(core::truncated_code(core::value_at(group_loc)), definition);
        bool usable = g != 0;
        for (std::size_t l = 0; l < model_locs.size() && usable; ++l) {
            x[l] = core::value_at(model_locs[l]);
            usable = x[l] != core::MissingValue;
        }
        if (usable && origin.empty()) origin = x;
        double score = 0.0;
        for (std::size_t l = 0; l < model_locs.size() && usable; ++l) score += data.FirstFunction[l] * (x[l] - origin[l]);
        try {
            if (usable) scored.emplace_back(score, g);
        } catch (const std::bad_alloc&) {
            room = false;
            break;
        }
        end = core::read_next_case(data.UnitSet);
    }
    if (core::aborted()) return;
    if (!room) {
        core::report_error("Insufficient memory to compute classification matrix and scores.");
        return;
    }

    std::vector<int> block_sizes(static_cast<std::size_t>(G));
    if (data.Proportional) {
        std::copy(data.LastCounts.begin(), data.LastCounts.begin() + G, block_sizes.begin());
    } else {
        std::fill(block_sizes.begin(), block_sizes.end(), static_cast<int>(scored.size()) / G);
    }
    const std::vector<double> matrix = classify_discrim_scores(std::move(scored), G, block_sizes);

    std::vector<std::string> labels(data.GroupLabels.begin(), data.GroupLabels.begin() + G);
    labels.push_back("Totals");
    labels.push_back("Percent correct");
    std::vector<int> numbers(static_cast<std::size_t>(G + 2));
    std::iota(numbers.begin(), numbers.end(), 1);
    core::print_matrix(matrix, G + 1, G + 2, G + 1, numbers, numbers, 1, 0, "00010000110000000000000",
                       "Classification Matrix (Actual cases in row categories classified into predicted column "
                       "categories)",
                       labels, labels);
    if (core::run_status().CancelFlag) return;
    core::print_line(data.Proportional ? "0Above table based on actual group size."
                                       : "0Above table based on expected equal group size.");
    if (data.Scores) write_discrim_scores(data);
}

}  // namespace kalv::multivariate
