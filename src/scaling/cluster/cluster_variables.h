// Hierarchical clustering of variables (TYPE=MAX, VECT, ALPH, MIN, CENT,
// MEAN) and its cluster diagram.
#pragma once

#include <span>

namespace kalv::scaling {

// Draws the merges, one row per level from n clusters down to one, the
// variables across in their final order. junctions[k] (k = 2..n) is the
// matrix position of the last variable of the left part of the merge from k
// to k - 1 clusters; numbers and positions are the variables' numbers and
// matrix positions in the final order.
void print_cluster_diagram(std::span<const int> junctions, std::span<const int> numbers,
                           std::span<const int> positions);

}  // namespace kalv::scaling
