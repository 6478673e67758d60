// Silhouettes of a partition of the objects: how well each object lies in its
// cluster compared with the nearest other one, drawn as a character plot,
// with the average widths and a judgement of the whole structure.
#pragma once

#include "scaling/cluster/objects.h"

#include <string_view>
#include <vector>

namespace kalv::scaling {

// One object's silhouette.
struct Silhouette {
    int object = 0;
    int cluster = 0;
    int neighbour = 0;
    double width = 0.0;  // s(i)
};

struct Silhouettes {
    std::vector<Silhouette> objects;       // cluster by cluster, each by decreasing width
    std::vector<double> cluster_widths;    // per cluster, its average
    double overall_width = 0.0;
};

// The silhouettes of the partition into k clusters (cluster numbers 1..k per
// object, every cluster non-empty).
Silhouettes compute_silhouettes(const ObjectData& data, int k, const std::vector<int>& clusters);

// The stars drawn for a width: int(max(0, s) 50 + 1.1) - 1, at most 49.
int silhouette_stars(double width);

// The words after " indicating " for an overall width.
std::string_view silhouette_judgement(double width);

// The plot and the summary lines of the partition (2 <= k <= n-1).
void print_silhouettes(const ObjectData& data, int k, const std::vector<int>& clusters);

}  // namespace kalv::scaling
