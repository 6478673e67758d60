// TYPE=FUZZ: for each number of clusters from MINC to MAXC the fuzzy
// memberships, their closest hard clustering and its silhouettes.
#include "scaling/cluster/fanny.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/positions.h"
#include "core/text/field_format.h"
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/partition_listing.h"
#include "scaling/cluster/silhouette.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

// The largest relative fall of the objective between two iterations that still counts as converged
// in fuzzy_cluster.
constexpr double kTolerance = 0.000001;

using core::at;

// Sum over the clusters of ef(v) / (2 esp(v)).
double objective_of(const std::vector<double>& esp, const std::vector<double>& ef) {
    // ef(v) sums u(i, v) u(j, v) d(i, j) over ordered pairs of objects, so each pair enters twice
    // and the 2 in the divisor takes that back.
    double objective = 0.0;
    for (std::size_t v = 0; v < esp.size(); ++v) objective += ef[v] / (2.0 * esp[v]);
    return objective;
}

// A cancel is only turned into the abort flag here; fuzzy_clustering tests for an abort once
// fuzzy_cluster has returned.
void print_iteration(int iteration, double objective) {
    core::print_line(core::format_int(iteration, 6) + core::format_general(objective, 24, 6));
    if (core::run_status().CancelFlag) core::set_abort_flag();
}

}  // namespace

std::vector<double> starting_memberships(int n, int k) {
    const auto rows = static_cast<std::size_t>(n);
    // One cluster holds every object at 0.9; there is no other to share 0.1.
    std::vector<double> p(rows * static_cast<std::size_t>(k), k > 1 ? 0.1 / (k - 1) : 0.0);
    // With n = 10 and k = 3 the block is 3: objects 1-3 start in cluster 1, 4-6 in cluster 2 and
    // 7-10 in cluster 3, because min() holds object 10 back from a fourth cluster. With more
    // clusters than objects the block is 0, and every object starts in cluster k rather than
    // dividing by zero.
    const int block = n / k;
    for (int i = 1; i <= n; ++i) {
        const int v = block == 0 ? k : std::min((i - 1) / block + 1, k);
        // Each object's memberships sum to 1: for k = 3 they are 0.9 + 2 * 0.05.
        p[at(v) * rows + at(i)] = 0.9;
    }
    return p;
}

// Improves the memberships one object at a time. While it runs, result.memberships holds squares,
// and esp, ef and dss are sums derived from them that must be adjusted with every change; the
// square roots are taken only at the end, so the memberships are not usable before the function
// returns.
void fuzzy_cluster(const ObjectData& data, int k, FuzzyClustering& result, int max_iterations) {
    const int n = data.n;
    const auto rows = static_cast<std::size_t>(n);
    const auto clusters = static_cast<std::size_t>(k);
    // u(i, v) = p(i, v) squared, by columns.
    std::vector<double>& u = result.memberships;
    u = starting_memberships(n, k);
    for (double& value : u) value *= value;

    // For cluster v, esp is the sum of the squared memberships, dss(i, v) the sum of object i's
    // dissimilarities weighted by them, and ef the sum of dss(i, v) weighted once more by u(i, v).
    std::vector<double> esp(clusters, 0.0);
    std::vector<double> ef(clusters, 0.0);
    std::vector<double> dss(rows * clusters, 0.0);
    std::vector<double> row;
    for (int i = 1; i <= n; ++i) {
        copy_dissimilarity_row(data, i, row);
        for (std::size_t v = 0; v < clusters; ++v) {
            const double* uv = u.data() + v * rows;
            double sum = 0.0;
            for (std::size_t j = 0; j < rows; ++j) sum += row[j] * uv[j];  // d(i, i) is 0
            dss[v * rows + at(i)] = sum;
        }
    }
    for (std::size_t v = 0; v < clusters; ++v) {
        for (std::size_t i = 0; i < rows; ++i) {
            esp[v] += u[v * rows + i];
            ef[v] += u[v * rows + i] * dss[v * rows + i];
        }
    }
    double objective = objective_of(esp, ef);
    core::print_line("0ITERATION     OBJECTIVE FUNCTION");

    std::vector<double> dc(clusters);
    for (int iteration = 1;; ++iteration) {
        // Objects are updated in place, so a later object in the same iteration already sees the
        // new memberships of the earlier ones.
        for (int i = 1; i <= n; ++i) {
            double dcs = 0.0;
            for (std::size_t v = 0; v < clusters; ++v) {
                // This is 1 / (dss / esp - ef / (2 esp^2)), the inverse of a distance from object
                // i to cluster v: the nearer the cluster, the larger its share. All the shares of
                // an object are worked out before the loop below changes esp and ef.
                dc[v] = 2.0 * esp[v] * esp[v] / (2.0 * esp[v] * dss[v * rows + at(i)] - ef[v]);
                dcs += dc[v];
            }
            // A share can be negative. Negative ones are set to 0 below, and reen, the sum of the
            // positive ones, scales the rest back to a total of 1. Shares 0.7, 0.5 and -0.2 give
            // reen = 1.2 and memberships 0.583, 0.417 and 0.
            double reen = 1.0;
            for (std::size_t v = 0; v < clusters; ++v)
                if (dc[v] / dcs < 0.0) reen -= dc[v] / dcs;
            copy_dissimilarity_row(data, i, row);
            for (std::size_t v = 0; v < clusters; ++v) {
                const double membership = std::max(dc[v] / dcs, 0.0) / reen;
                double* uv = u.data() + v * rows;
                double* dssv = dss.data() + v * rows;
                // Only u(i, v) changes, so the sums are corrected by the difference instead of
                // being rebuilt. The old square has to be read here, before it is overwritten at
                // the end of the loop body.
                const double change = membership * membership - uv[at(i)];
                esp[v] += change;
                double ef_change = 0.0;
                for (std::size_t j = 0; j < rows; ++j) {
                    if (j == at(i)) continue;
                    const double dd = change * row[j];
                    dssv[j] += dd;
                    // The factor 2 stands for the two ordered pairs (i, j) and (j, i) in ef.
                    ef_change += 2.0 * dd * uv[j];
                }
                ef[v] += ef_change;
                uv[at(i)] = membership * membership;
            }
        }
        const double previous = objective;
        objective = objective_of(esp, ef);
        print_iteration(iteration, objective);
        result.iterations = iteration;
        // The first iteration is compared with the objective of the starting memberships. An
        // objective that rises also ends the loop, since the difference is then negative.
        if (previous / objective - 1.0 <= kTolerance) break;
        if (iteration >= max_iterations) {
            core::print_line("0Max iterations reached (" + std::to_string(max_iterations) + ")");
            break;
        }
    }
    if (core::run_status().CancelFlag) core::set_abort_flag();

    // esp already holds the column sums of the squared memberships, so their total over n is the
    // partition coefficient. It is 1 for a hard clustering and 1/k when all memberships are equal;
    // the normalized version maps that range to 0 to 1, for example F = 0.6 with k = 3 to (1.8 -
    // 1) / 2 = 0.4.
    double sum = 0.0;
    for (const double value : esp) sum += value;
    result.dunn = sum / n;
    result.normalized_dunn = (result.dunn * k - 1.0) / (k - 1);
    // Back from squares to memberships; the largest memberships gathered below rely on it.
    for (double& value : u) value = std::sqrt(value);
    double smallest = 1.0;
    double total = 0.0;
    for (std::size_t i = 0; i < rows; ++i) {
        double largest = 0.0;
        for (std::size_t v = 0; v < clusters; ++v) largest = std::max(largest, u[v * rows + i]);
        smallest = std::min(smallest, largest);
        total += largest;
    }
    // Averages the weakest and the mean of the objects' largest memberships, then rescales so that
    // 1/k becomes 0. With k = 2, a smallest of 0.6 and a mean of 0.8 the result is (0.7 * 2 - 1) /
    // 1 = 0.4.
    result.libert = ((smallest + total / n) * 0.5 * k - 1.0) / (k - 1);
    if (core::run_status().CancelFlag) core::set_abort_flag();
}

void print_fuzzy_clustering(const ObjectData& data, int k, const FuzzyClustering& result,
                            int& hard_count, std::vector<int>& hard_clusters) {
    const int n = data.n;
    const auto rows = static_cast<std::size_t>(n);
    const std::vector<double>& p = result.memberships;

    // Each object to its largest membership (the lower cluster on ties),
    // clusters renumbered by their first objects, the empty ones after them.
    std::vector<int> closest(rows, 1);
    for (std::size_t i = 0; i < rows; ++i)
        for (int v = 2; v <= k; ++v)
            if (p[at(v) * rows + i] > p[at(closest[i]) * rows + i]) closest[i] = v;
    // With k = 4 and closest clusters 3, 1, 3 the order becomes 3, 1, 2, 4: old cluster 3 is now
    // 1, old 1 is now 2, hard_count is 2 and hard_clusters is 1, 2, 1.
    std::vector<int> new_number(static_cast<std::size_t>(k) + 1, 0);
    std::vector<int> order;  // old cluster numbers in the new order
    for (std::size_t i = 0; i < rows; ++i) {
        int& number = new_number[static_cast<std::size_t>(closest[i])];
        if (number != 0) continue;
        order.push_back(closest[i]);
        number = static_cast<int>(order.size());
    }
    // Must be taken before the empty clusters are appended to the order.
    hard_count = static_cast<int>(order.size());
    for (int v = 1; v <= k; ++v) {
        if (new_number[static_cast<std::size_t>(v)] != 0) continue;
        order.push_back(v);
        new_number[static_cast<std::size_t>(v)] = static_cast<int>(order.size());
    }
    hard_clusters.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) hard_clusters[i] = new_number[static_cast<std::size_t>(closest[i])];

    // The membership columns are printed in the new order, so that column v belongs to hard
    // cluster v.
    std::vector<double> columns(rows * static_cast<std::size_t>(k));
    for (int v = 1; v <= k; ++v)
        std::copy_n(p.begin() + static_cast<std::ptrdiff_t>(at(order[at(v)]) * rows), rows,
                    columns.begin() + static_cast<std::ptrdiff_t>(at(v) * rows));
    // One vector of zeros serves as both row and column numbers, hence the longer of the two
    // lengths.
    const std::vector<int> numbers(std::max(rows, static_cast<std::size_t>(k)), 0);
    core::print_matrix(columns, n, k, n, numbers, numbers, 7, 4, "00000000120010000000000",
                       "*** Fuzzy Clustering ***", data.object_labels, {});
    if (core::run_status().CancelFlag) return;
    core::print_line("0Non-fuzzyness index of Libert " + core::format_fixed(result.libert, 0, 2));
    core::print_line("0Partition coefficient of Dunn " + core::format_fixed(result.dunn, 0, 2));
    core::print_line(" Its normalized version " + core::format_fixed(result.normalized_dunn, 0, 2));
    if (hard_count < k) {
        core::print_line("0 For this hard clustering, only the first " + std::to_string(hard_count) +
                         " clusters are non-empty.");
        if (core::run_status().CancelFlag) return;
    }

    keep_lines_together(10);
    if (core::run_status().CancelFlag) return;
    core::print_line("0CLOSEST HARD CLUSTERING");
    core::print_line("0 Cluster    Size    Objects");
    for (int v = 1; v <= hard_count; ++v) {
        std::vector<int> members;
        for (int i = 1; i <= n; ++i)
            if (hard_clusters[at(i)] == v) members.push_back(i);
        const std::string head = " " + core::format_int(v, 5) +
                                 core::format_int(static_cast<long long>(members.size()), 9) + core::blanks(5);
        print_cluster_members(head, members, data.object_labels);
    }
    const std::vector<double> vector(hard_clusters.begin(), hard_clusters.end());
    core::print_matrix(vector, 1, n, 1, numbers, numbers, 3, 0, "00000000110010100000000",
                       "\\Clustering vector\\", {}, {});
}

void fuzzy_clustering(const ObjectData& data) {
    const ClusterOptions& options = cluster_options();
    // Tested before any clustering, because with no dissimilarities every ef and dss is 0 and so
    // is the divisor of the shares.
    if (data.max_dissimilarity == 0.0) {
        // Every membership would be 0/0.
        core::report_error("All dissimilarities are 0; fuzzy clustering is not possible");
        core::set_abort_flag();
        return;
    }
    // Both are reused for each k; every run fills them anew.
    FuzzyClustering result;
    std::vector<int> hard_clusters;
    for (int k = options.min_clusters; k <= options.max_clusters; ++k) {
        core::print_line("0Number of clusters: " + std::to_string(k));
        fuzzy_cluster(data, k, result);
        if (core::aborted()) return;
        int hard_count = 0;
        print_fuzzy_clustering(data, k, result, hard_count, hard_clusters);
        if (core::aborted()) return;
        // Silhouettes compare an object's own cluster with a neighbouring one, so they are left
        // out when there is only one non-empty cluster or when every object is alone.
        if (hard_count >= 2 && hard_count <= data.n - 1) print_silhouettes(data, hard_count, hard_clusters);
        if (core::aborted()) return;
    }
}

}  // namespace kalv::scaling
