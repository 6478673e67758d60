// Fuzzy clustering: every object's membership in each of k clusters, the
// coefficients of fuzziness and the closest hard clustering.
#pragma once

#include "scaling/cluster/objects.h"

#include <vector>

namespace kalv::scaling {

struct FuzzyClustering {
    std::vector<double> memberships;  // n x k by columns
    double dunn = 0.0;                // partition coefficient F
    double normalized_dunn = 0.0;     // (F k - 1) / (k - 1)
    double libert = 0.0;              // non-fuzzyness index
    int iterations = 0;
};

inline constexpr int kMaxFuzzyIterations = 500;

// The starting memberships (n x k by columns): 0.9 for consecutive blocks of
// n/k objects, the last cluster taking the rest, 0.1/(k-1) elsewhere.
std::vector<double> starting_memberships(int n, int k);

// Memberships into k clusters minimizing the objective with exponent 2,
// printing the objective of each iteration, at most `max_iterations` of them.
// AbortFlag when the user cancels.
void fuzzy_cluster(const ObjectData& data, int k, FuzzyClustering& result,
                   int max_iterations = kMaxFuzzyIterations);

// Prints the memberships, the coefficients, the closest hard clustering
// and its vector; hands back the number of non-empty clusters and each
// object's cluster in them.
void print_fuzzy_clustering(const ObjectData& data, int k, const FuzzyClustering& result,
                            int& hard_count, std::vector<int>& hard_clusters);

}  // namespace kalv::scaling
