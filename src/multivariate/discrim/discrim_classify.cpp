// DISCRIM's classification: every usable case assigned to the group of the
// nearest centroid in the final model's discriminant space.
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
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

namespace kalv::multivariate {

std::vector<double> discrim_classification_matrix(std::span<const std::pair<int, int>> cases, int G) {
    const auto rows = static_cast<std::size_t>(G + 1);
    std::vector<double> matrix(rows * static_cast<std::size_t>(G + 2), 0.0);
    const auto cell = [&](int row, int column) -> double& {
        return matrix[static_cast<std::size_t>(column) * rows + static_cast<std::size_t>(row)];
    };
    for (const auto& [actual, predicted] : cases) cell(actual - 1, predicted - 1) += 1.0;
    double correct = 0.0;
    for (int g = 0; g < G; ++g) {
        double row_sum = 0.0;
        for (int c = 0; c < G; ++c) {
            row_sum += cell(g, c);
            cell(G, c) += cell(g, c);
        }
        cell(g, G) = row_sum;
        // A group with no classified case is 0 percent correct.
        cell(g, G + 1) = row_sum > 0.0 ? 100.0 * cell(g, g) / row_sum : 0.0;
        correct += cell(g, g);
    }
    const auto n = static_cast<double>(cases.size());
    cell(G, G) = n;
    cell(G, G + 1) = n > 0.0 ? 100.0 * correct / n : 0.0;
    return matrix;
}

DiscrimClassifier make_discrim_classifier(const DiscrimStatistics& statistics, const DiscrimFunctions& functions,
                                          std::span<const int> counts, bool proportional) {
    DiscrimClassifier c;
    c.p = functions.p;
    c.r = functions.r;
    c.G = statistics.G;
    const auto p = static_cast<std::size_t>(c.p);
    const auto r = static_cast<std::size_t>(c.r);
    const auto G = static_cast<std::size_t>(c.G);
    c.raw.assign(functions.raw.begin(), functions.raw.begin() + static_cast<std::ptrdiff_t>(p * r));
    c.means.assign(statistics.means.begin() + static_cast<std::ptrdiff_t>(G * p),
                   statistics.means.begin() + static_cast<std::ptrdiff_t>((G + 1) * p));
    // Centroids here, not the report's: those may be missing for lack of memory.
    c.centroids.assign(G * r, 0.0);
    for (std::size_t k = 0; k < r; ++k)
        for (std::size_t g = 0; g < G; ++g)
            for (std::size_t i = 0; i < p; ++i)
                c.centroids[k * G + g] += c.raw[k * p + i] * (statistics.means[g * p + i] - c.means[i]);
    // A function has variance 1 over all cases, so v'Tv = N - 1; with
    // v'Av = eigenvalue * v'Wv its pooled within variance is
    // (N - 1) / ((1 + eigenvalue) (N - G)).
    for (std::size_t k = 0; k < r; ++k)
        c.precision.push_back((1.0 + functions.eigenvalues[k]) * (statistics.N - statistics.G) / (statistics.N - 1.0));
    double total = 0.0;
    for (std::size_t g = 0; g < G; ++g) total += counts[g];
    for (std::size_t g = 0; g < G; ++g)
        c.log_prior.push_back(!proportional ? 0.0
                              : counts[g] > 0 ? std::log(counts[g] / total)
                                              : -std::numeric_limits<double>::infinity());
    return c;
}

int classify_discrim_case(const DiscrimClassifier& c, std::span<const double> x) {
    const auto p = static_cast<std::size_t>(c.p);
    const auto r = static_cast<std::size_t>(c.r);
    const auto G = static_cast<std::size_t>(c.G);
    // Scores about the total mean keep their digits when the values share
    // leading ones.
    std::vector<double> score(r, 0.0);
    for (std::size_t k = 0; k < r; ++k)
        for (std::size_t i = 0; i < p; ++i) score[k] += c.raw[k * p + i] * (x[i] - c.means[i]);
    int best = 1;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < G; ++g) {
        double distance = -2.0 * c.log_prior[g];
        for (std::size_t k = 0; k < r; ++k) {
            const double d = score[k] - c.centroids[k * G + g];
            distance += c.precision[k] * d * d;
        }
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<int>(g) + 1;
        }
    }
    return best;
}

void classify_cases(DiscrimModuleData& data) {
    const int G = data.GroupCount;
    std::vector<int> model_locs;
    for (int position : data.FinalModel)
        model_locs.push_back(core::output_loc(data.UnitSet, position + 1));
    const int group_loc = core::output_loc(data.UnitSet, data.GroupPosition);
    const core::GroupDefinition& definition = core::group_definition_state().Definition;

    // Weights are not used: every classified case counts once. Without
    // memory for the cases there is no table and no SCORES file, and the
    // command still ends normally.
    std::vector<std::pair<int, int>> classified;
    bool room = true;
    try {
        core::enter_allocation_point(core::AllocationPoint::DiscrimScores);
        classified.reserve(
            static_cast<std::size_t>(std::accumulate(data.LastCounts.begin(), data.LastCounts.begin() + G, 0)));
    } catch (const std::bad_alloc&) {
        room = false;
    }
    std::vector<double> x(model_locs.size());
    bool end = !room || core::read_next_case(data.UnitSet);
    while (!end && !core::aborted()) {
        const int g = core::find_value_group(core::truncated_code(core::value_at(group_loc)), definition);
        bool usable = g != 0;
        for (std::size_t l = 0; l < model_locs.size() && usable; ++l) {
            x[l] = core::value_at(model_locs[l]);
            usable = x[l] != core::MissingValue;
        }
        try {
            if (usable) classified.emplace_back(g, classify_discrim_case(data.Classifier, x));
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
    const std::vector<double> matrix = discrim_classification_matrix(classified, G);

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
