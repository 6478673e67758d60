// Partitioning around medoids: k representative objects chosen by a build
// and a swap phase, the clustering around them and its characteristics.
#pragma once

#include "scaling/cluster/objects.h"

#include <vector>

namespace kalv::scaling {

// A clustering around k medoids, numbered in the order of their first objects.
struct MedoidClustering {
    std::vector<int> clusters;       // per object, 1..k
    std::vector<int> medoids;        // per cluster, its medoid's object number
    std::vector<double> diameters;   // per cluster
    std::vector<double> separations;
    std::vector<double> averages;    // average and largest dissimilarity to the medoid
    std::vector<double> maxima;
    int isolated = 0;
};

// Chooses k medoids (flags 1 per object); the objective is the sum of every
// object's dissimilarity to its closest medoid. Returns the swaps made.
int find_medoids(const ObjectData& data, int k, std::vector<int>& medoid_flags, double& objective);

// A swap is made only when its cost lowers the objective by more than
// rounding: identical objects would otherwise swap back and forth forever.
bool swap_lowers_objective(double cost, double objective);

// Assigns the objects, prints the clusters, the medoids' coordinates, the
// clustering vector and the characteristics.
void print_medoid_clustering(const ObjectData& data, int k, const std::vector<int>& medoid_flags,
                             MedoidClustering& clustering);

}  // namespace kalv::scaling
