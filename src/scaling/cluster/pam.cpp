// TYPE=PAM: for each number of clusters from MINC to MAXC the medoids, the
// clustering and its characteristics, and the silhouettes.
#include "scaling/cluster/pam.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/positions.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/partition_listing.h"
#include "scaling/cluster/silhouette.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kalv::scaling {
namespace {

// For each requested k, chooses k objects as medoids so that the sum of dissimilarities to the
// closest medoid is small, then lists the clusters they form. find_medoids builds a first set
// greedily and, above k = 1, improves it by swaps; medoid_flags, one entry per object, carries the
// set from build to swap to print_medoid_clustering. The objective is that sum and is divided by n
// only for printing. Passes over the dissimilarities run by object ranges, each adding only to its
// own objects' entries. Every k starts afresh, not from the previous medoids.
constexpr int kMedoidColumnWidth = 8;

using core::at;

std::string label_of(const ObjectData& data, int object) {
    return std::string(core::trim(data.object_labels[at(object)]));
}

std::string average_distance(double objective, int n) { return core::format_fixed(objective / n, 0, 3); }

// The build phase: k times the object that lowers the sum of closest
// dissimilarities most (the last of equal gains). Each object's gain is
// summed over its row in order, one range of objects per thread.
void build_medoids(const ObjectData& data, int k, std::vector<int>& medoid_flags, std::vector<double>& closest) {
    // medoid_flags must arrive with n zeros. On return, closest holds each object's dissimilarity
    // to its nearest chosen medoid, which find_medoids sums into the objective.
    const int n = data.n;
    // Starting above every dissimilarity makes all objects count in the first step: a gain is then
    // n * large() less the object's row sum, so the first medoid is the object with the smallest
    // sum.
    closest.assign(static_cast<std::size_t>(n), data.large());
    std::vector<double> gains(static_cast<std::size_t>(n));
    std::vector<double> row;
    for (int step = 1; step <= k; ++step) {
        std::fill(gains.begin(), gains.end(), 0.0);
        over_object_ranges(n, [&](int first, int last) {
            stream_dissimilarity_rows(
                data, first, last,
                [&](int b, const double* column) {
                    double gain = 0.0;
                    for (int j = 0; j < b; ++j) {
                        // An object now at 5 from its nearest medoid adds 3 to a candidate at
                        // distance 2 and nothing to one at distance 7, since it would not move
                        // there.
                        const double difference = closest[static_cast<std::size_t>(j)] - column[j];
                        if (difference > 0.0) gain += difference;
                    }
                    gains[at(b)] += gain;
                },
                [&](int b, const double* segment, int from, int to) {
                    // The mirrored half of the matrix: here b is the object that might move and
                    // each a in the range is the candidate. One stored element thus serves both
                    // objects of its pair.
                    const double nearest = closest[at(b)];
                    for (int a = from; a < to; ++a) {
                        const double difference = nearest - segment[a - from];
                        if (difference > 0.0) gains[at(a)] += difference;
                    }
                });
        });
        double best_gain = 0.0;
        int best = 0;
        for (int i = 1; i <= n; ++i) {
            if (medoid_flags[at(i)] != 0) continue;
            // Starting from 0 with >= also accepts a candidate that gains nothing, for example
            // when the remaining objects duplicate medoids, so the build still reaches k medoids.
            if (gains[at(i)] >= best_gain) {
                best_gain = gains[at(i)];
                best = i;
            }
        }
        // No unflagged object is left, as when k exceeds n; fewer than k medoids are then flagged.
        if (best == 0) return;
        medoid_flags[at(best)] = 1;
        copy_dissimilarity_row(data, best, row);
        // Has to follow each choice, because the next step measures its gains against the enlarged
        // set.
        for (std::size_t j = 0; j < row.size(); ++j) closest[j] = std::min(closest[j], row[j]);
    }
}

// The medoids' object numbers, ascending.
std::vector<int> medoid_list(const std::vector<int>& medoid_flags) {
    std::vector<int> medoids;
    for (std::size_t i = 0; i < medoid_flags.size(); ++i)
        if (medoid_flags[i] != 0) medoids.push_back(static_cast<int>(i) + 1);
    return medoids;
}

// What the swap phase knows of each object: its closest and second closest
// medoid's dissimilarity and the closest medoid (its place in the list).
struct Nearness {
    std::vector<double> closest;
    std::vector<double> second;
    // 0-based, so it indexes the k costs of a candidate directly.
    std::vector<int> nearest;
};

// The cost of exchanging medoid m for object h: the sum over the objects j
// of the change in their closest dissimilarity. An object closer to h than
// to its medoid gains d(h, j) - closest(j) whichever medoid goes; any other
// object changes only when its own medoid goes, to min(second(j), d(h, j)).
// (With two medoids equally close that change is 0, so the one taken as
// nearest does not matter.) costs[(h - 1) k + m] sums the terms of h's row
// in the order of j, for the objects of [first, last).
void add_swap_costs(const ObjectData& data, const Nearness& near, int k, int first, int last, double* costs) {
    const auto medoids = static_cast<std::size_t>(k);
    // With closest 4 and second 6, a candidate at d = 3 adds -1 to all k costs, since the object
    // would move to it whichever medoid goes. At d = 5 only the nearest medoid's cost changes, by
    // 5 - 4 = 1, and at d = 9 by 6 - 4 = 2.
    const auto add = [&](double* cost, double d, std::size_t j) {
        const double c = near.closest[j];
        if (d < c) {
            const double gain = d - c;
            for (std::size_t m = 0; m < medoids; ++m) cost[m] += gain;
        } else {
            cost[static_cast<std::size_t>(near.nearest[j])] += std::min(near.second[j], d) - c;
        }
    };
    stream_dissimilarity_rows(
        data, first, last,
        [&](int b, const double* column) {
            // Each object owns a block of k costs: with k = 3, object 5 uses elements 12 to 14.
            // Ranges of objects therefore never write to the same element. Blocks of current
            // medoids are filled as well, but the search in swap_medoids skips them.
            double* cost = costs + at(b) * medoids;
            for (int j = 0; j < b; ++j) add(cost, column[j], static_cast<std::size_t>(j));
        },
        [&](int b, const double* segment, int from, int to) {
            for (int a = from; a < to; ++a) add(costs + at(a) * medoids, segment[a - from], at(b));
        });
}

// The swap phase: exchanges a medoid for another object while that lowers
// the objective, the cheapest exchange first (the first object, then the
// first medoid, of equal costs). Returns the swaps made.
int swap_medoids(const ObjectData& data, std::vector<int>& medoid_flags, double& objective) {
    // Expects the flags and objective left by the build and updates both in place.
    const auto n = static_cast<std::size_t>(data.n);
    Nearness near{std::vector<double>(n), std::vector<double>(n), std::vector<int>(n)};
    std::vector<int> medoids;
    std::vector<double> costs;
    std::vector<double> row;
    for (int swaps = 0;; ++swaps) {
        // The list and the nearness data are rebuilt in every round, since one exchange can change
        // the closest or second closest medoid of any object.
        medoids = medoid_list(medoid_flags);
        const std::size_t k = medoids.size();
        std::fill(near.closest.begin(), near.closest.end(), data.large());
        std::fill(near.second.begin(), near.second.end(), data.large());
        std::fill(near.nearest.begin(), near.nearest.end(), 0);
        for (std::size_t m = 0; m < k; ++m) {
            copy_dissimilarity_row(data, medoids[m], row);
            for (std::size_t j = 0; j < n; ++j) {
                // The old closest value must move to second before it is overwritten. Rows giving
                // 5, 3 and 4 for an object leave closest 3 and second 4. On a tie the earlier
                // medoid stays nearest and second becomes equal to closest.
                if (row[j] < near.closest[j]) {
                    near.second[j] = near.closest[j];
                    near.closest[j] = row[j];
                    near.nearest[j] = static_cast<int>(m);
                } else {
                    near.second[j] = std::min(near.second[j], row[j]);
                }
            }
        }

        // add_swap_costs only adds, so the n x k costs have to return to zero each round.
        costs.assign(n * k, 0.0);
        over_object_ranges(data.n, [&](int first, int last) {
            add_swap_costs(data, near, static_cast<int>(k), first, last, costs.data());
        });
        // Any start that is not negative would do, because an exchange is accepted only at a
        // negative cost.
        double best_cost = 1.0;
        int best_medoid = 0;
        int best_object = 0;
        for (int h = 1; h <= data.n; ++h) {
            if (medoid_flags[at(h)] != 0) continue;
            for (std::size_t m = 0; m < k; ++m) {
                const double cost = costs[at(h) * k + m];
                // The strict comparison, with objects in the outer loop, keeps the first object
                // and then its first medoid among equal costs.
                if (cost < best_cost) {
                    best_cost = cost;
                    best_medoid = medoids[m];
                    best_object = h;
                }
            }
        }
        // Every accepted exchange lowers the objective by more than the tolerance, so the search
        // does not circle among equally good sets and comes to an end.
        if (best_object == 0 || !swap_lowers_objective(best_cost, objective)) return swaps;
        // The cost is the exact change of the sum apart from rounding, so the objective need not
        // be summed again.
        objective += best_cost;
        // One flag is set and one cleared, which keeps the number of medoids at k.
        medoid_flags[at(best_object)] = 1;
        medoid_flags[at(best_medoid)] = 0;
    }
}

// Prints the values as a matrix of one row, one column per cluster.
void print_characteristic(const std::vector<double>& values, std::string_view title) {
    const std::vector<int> numbers(values.size(), 0);
    core::print_matrix(values, 1, static_cast<int>(values.size()), 1, numbers, numbers, 9, 2,
                       "00000010110010100000000", title, {}, {});
}

// The lines of CLUSTERING CHARACTERISTICS; fills diameters and separations.
void print_characteristics(const ObjectData& data, int k, MedoidClustering& clustering) {
    const int n = data.n;
    // Per object: the largest dissimilarity inside its cluster and the
    // smallest to any other object.
    std::vector<double> inside(static_cast<std::size_t>(n), -1.0);
    // Starts above every dissimilarity, so the first object of another cluster replaces it.
    std::vector<double> outside(static_cast<std::size_t>(n), data.large());
    const std::vector<int>& cluster = clustering.clusters;
    over_object_ranges(n, [&](int first, int last) {
        stream_dissimilarity_rows(
            data, first, last,
            [&](int b, const double* column) {
                const int own = cluster[at(b)];
                double& in = inside[at(b)];
                double& out = outside[at(b)];
                // Stops before element b - 1, the object's zero dissimilarity to itself. Including
                // it would raise inside from -1 to 0 for an object that has no other member in its
                // cluster.
                for (int j = 0; j + 1 < b; ++j) {
                    if (cluster[static_cast<std::size_t>(j)] == own) {
                        in = std::max(in, column[j]);
                    } else {
                        out = std::min(out, column[j]);
                    }
                }
            },
            [&](int b, const double* segment, int from, int to) {
                const int other = cluster[at(b)];
                // Updates only the objects a of this range; b's own values are gathered from its
                // column by the range that holds b.
                for (int a = from; a < to; ++a) {
                    const double d = segment[a - from];
                    if (cluster[at(a)] == other) {
                        inside[at(a)] = std::max(inside[at(a)], d);
                    } else {
                        outside[at(a)] = std::min(outside[at(a)], d);
                    }
                }
            });
    });
    clustering.isolated = 0;
    for (int u = 1; u <= k; ++u) {
        std::vector<int> members;
        for (int i = 1; i <= n; ++i)
            if (clustering.clusters[at(i)] == u) members.push_back(i);
        // A singleton has diameter 0, and its member's inside value of -1 cannot change that. A
        // larger cluster starts at -1 and takes the largest value among its members.
        double diameter = members.size() > 1 ? -1.0 : 0.0;
        double separation = data.large();
        bool isolated_l = true;  // every member closer to all members than to any other object
        for (const int i : members) {
            diameter = std::max(diameter, inside[at(i)]);
            separation = std::min(separation, outside[at(i)]);
            // Each member is compared with its own nearest outsider here, a weaker demand than
            // diameter < separation, which compares the extremes of the whole cluster.
            if (!(inside[at(i)] < outside[at(i)])) isolated_l = false;
        }
        clustering.diameters[at(u)] = diameter;
        clustering.separations[at(u)] = separation;
        const std::string number = std::to_string(u);
        if (members.size() == 1) {
            const std::string label = label_of(data, members.front());
            // Separation 0 means that an object of another cluster coincides with this one, so the
            // singleton is not counted as isolated.
            if (separation == 0.0) {
                core::print_line("0Cluster " + number + " is a non-isolated singleton consisting of object " + label);
            } else {
                core::print_line("0Cluster " + number + " is an isolated singleton object " + label + ", separation " +
                                 core::format_fixed(separation, 0, 2));
                ++clustering.isolated;
            }
        } else if (isolated_l) {
            // Members with largest inside values 2, 3 and 3 and smallest outside values 2.5, 3.5
            // and 4 form an L-cluster, but the diameter 3 is not below the separation 2.5, so it
            // is not L*.
            core::print_line("0Cluster " + number + " an isolated " + (diameter < separation ? "L*" : "L") +
                             "-Cluster with diameter " + core::format_fixed(diameter, 0, 2) + " and separation " +
                             core::format_fixed(separation, 0, 2));
            ++clustering.isolated;
        }
    }
    core::print_line("0Number of isolated clusters: " + std::to_string(clustering.isolated));
}

}  // namespace

bool swap_lowers_objective(double cost, double objective) {
    // The cost must beat rounding noise: 16 * DBL_EPSILON is about 3.6e-15, so an objective of
    // 1000 needs a drop of more than about 3.6e-12. At objective 0 any negative cost passes.
    return cost < -16.0 * DBL_EPSILON * std::fabs(objective);
}

// Clears the flags, builds, then swaps; returns the number of swaps, with the final flags and sum
// in the two reference arguments.
int find_medoids(const ObjectData& data, int k, std::vector<int>& medoid_flags, double& objective) {
    medoid_flags.assign(static_cast<std::size_t>(data.n), 0);
    std::vector<double> closest;
    build_medoids(data, k, medoid_flags, closest);
    objective = 0.0;
    for (const double value : closest) objective += value;
    // For one cluster the build has already compared the row sums of all objects, so no exchange
    // can do better.
    if (k == 1) return 0;
    if (cluster_options().print_trace)
        core::print_line("0Average distance, initial build = " + average_distance(objective, data.n));
    return swap_medoids(data, medoid_flags, objective);
}

void print_medoid_clustering(const ObjectData& data, int k, const std::vector<int>& medoid_flags,
                             MedoidClustering& clustering) {
    const int n = data.n;
    const auto clusters = static_cast<std::size_t>(k);
    // The caller reuses one object for every k, so nothing from the previous k may remain in it.
    clustering = MedoidClustering{};
    clustering.clusters.assign(static_cast<std::size_t>(n), 0);
    clustering.diameters.assign(clusters, 0.0);
    clustering.separations.assign(clusters, 0.0);
    clustering.averages.assign(clusters, 0.0);
    clustering.maxima.assign(clusters, 0.0);

    // Each object to its closest medoid, the first in object order on ties.
    const std::vector<int> medoids = medoid_list(medoid_flags);
    std::vector<int> medoid_of(static_cast<std::size_t>(n), 0);
    for (int i = 1; i <= n; ++i) {
        // A medoid stays in its own cluster even when it coincides with an earlier medoid;
        // otherwise the tie rule would move it there and could leave its cluster empty.
        if (medoid_flags[at(i)] != 0) {
            medoid_of[at(i)] = i;
            continue;
        }
        double smallest = data.large();
        for (const int m : medoids) {
            if (data.d(i, m) < smallest) {
                smallest = data.d(i, m);
                medoid_of[at(i)] = m;
            }
        }
    }
    // Clusters numbered by their first objects.
    std::vector<int> number_of_medoid(static_cast<std::size_t>(n) + 1, 0);
    // If the medoids are 2 and 5 and object 1 is closest to 5, medoid 5 gets cluster 1 and medoid
    // 2 gets cluster 2. clustering.medoids follows this numbering and need not ascend.
    // number_of_medoid has n + 1 entries because it is indexed by the object number itself, with 0
    // for a medoid not yet met.
    for (int i = 1; i <= n && static_cast<int>(clustering.medoids.size()) < k; ++i) {
        const int medoid = medoid_of[at(i)];
        if (medoid == 0 || number_of_medoid[static_cast<std::size_t>(medoid)] != 0) continue;
        clustering.medoids.push_back(medoid);
        number_of_medoid[static_cast<std::size_t>(medoid)] = static_cast<int>(clustering.medoids.size());
    }
    for (int i = 1; i <= n; ++i) {
        const int medoid = medoid_of[at(i)];
        clustering.clusters[at(i)] = medoid == 0 ? 0 : number_of_medoid[static_cast<std::size_t>(medoid)];
    }

    keep_lines_together(5);
    if (core::run_status().CancelFlag) return;
    core::print_line("0 Cluster   Medoid   Size  Objects");
    for (int u = 1; u <= static_cast<int>(clustering.medoids.size()); ++u) {
        const int medoid = clustering.medoids[at(u)];
        std::vector<int> members;
        double sum = 0.0;
        double maximum = -1.0;
        for (int i = 1; i <= n; ++i) {
            if (clustering.clusters[at(i)] != u) continue;
            members.push_back(i);
            sum += data.d(i, medoid);
            maximum = std::max(maximum, data.d(i, medoid));
        }
        // The divisor is not zero, since each numbered cluster holds at least its medoid. The
        // medoid's own 0 counts in this average.
        clustering.averages[at(u)] = sum / static_cast<double>(members.size());
        clustering.maxima[at(u)] = maximum;
        const std::string head = "0" + core::format_int(u, 5) + core::blanks(4) +
                                 core::format_text(label_of(data, medoid), kMedoidColumnWidth) +
                                 core::format_int(static_cast<long long>(members.size()), 6) + core::blanks(2);
        print_cluster_members(head, members, data.object_labels);
    }

    // Only measurements have coordinates; for a given dissimilarity matrix data.measurements is
    // empty and data.x must not be called.
    if (data.from_measurements) {
        core::print_line(cluster_options().standardize ? "0COORDINATES OF MEDOIDS (STANDARDIZED MEASUREMENTS)"
                                                       : "0COORDINATES OF MEDOIDS");
        const std::vector<int> numbers(static_cast<std::size_t>(std::max(data.m, 1)), 0);
        std::vector<double> coordinates(static_cast<std::size_t>(data.m));
        for (const int medoid : clustering.medoids) {
            for (int j = 1; j <= data.m; ++j) coordinates[at(j)] = data.x(medoid, j);
            const std::string label[] = {data.object_labels[at(medoid)]};
            core::print_matrix(coordinates, 1, data.m, 1, numbers, numbers, 9, 2, "000000001100101000000000", "",
                               label, {});
            if (core::run_status().CancelFlag) return;
        }
    }

    if (k == 1) {
        // With all objects in one cluster the diameter is the largest dissimilarity of all,
        // already known, so no pass is needed. There is no other cluster to be separated from, and
        // the separation is not printed.
        clustering.diameters[0] = data.max_dissimilarity;
    } else {
        // The cluster numbers are copied to doubles for the matrix printer and shown with no
        // decimals.
        std::vector<double> vector(clustering.clusters.begin(), clustering.clusters.end());
        const std::vector<int> numbers(vector.size(), 0);
        core::print_matrix(vector, 1, n, 1, numbers, numbers, 3, 0, "000000001100101000000000",
                           "Clustering vector", {}, {});
        keep_lines_together(5);
        if (core::run_status().CancelFlag) return;
        core::print_line("0CLUSTERING CHARACTERISTICS");
        // Fills the diameters and separations, so it must run before they are printed below.
        print_characteristics(data, k, clustering);
    }
    print_characteristic(clustering.diameters, "Diameter of each cluster");
    if (k > 1) print_characteristic(clustering.separations, "Separation of each cluster");
    print_characteristic(clustering.averages, "Average distance to each medoid");
    print_characteristic(clustering.maxima, "Maximum distance to each medoid");
}

void partition_around_medoids(const ObjectData& data) {
    const ClusterOptions& options = cluster_options();
    std::vector<int> medoid_flags;
    MedoidClustering clustering;
    for (int k = options.min_clusters; k <= options.max_clusters; ++k) {
        core::start_new_page();
        if (core::run_status().CancelFlag) return;
        core::print_line("0Number of representative objects: " + std::to_string(k));
        double objective = 0.0;
        find_medoids(data, k, medoid_flags, objective);
        core::print_line("0Final average distance = " + average_distance(objective, data.n));
        print_medoid_clustering(data, k, medoid_flags, clustering);
        // Silhouettes compare an object's own cluster with the nearest other one, so at least two
        // clusters are needed; at k = n every object would be alone, and that case is left out.
        if (k >= 2 && k <= data.n - 1 && !core::aborted()) print_silhouettes(data, k, clustering.clusters);
        // An abort raised while listing this k ends the loop before the next one starts.
        if (core::aborted()) return;
    }
}

}  // namespace kalv::scaling
