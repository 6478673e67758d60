// Weighted sums over many cells, as the analysis commands accumulate them
// case by case: per cell the number of cases n, the sum of the weights W,
// and the weighted sum S and sum of squares Q of the values.
#pragma once

#include <cstddef>
#include <vector>

namespace kalv::core {

struct WeightedCellSums {
    std::vector<int> N;
    std::vector<double> W;
    std::vector<double> S;
    std::vector<double> Q;

    // Sizes and zeroes `cells` cells; false when that is more than any run
    // needs or the memory cannot be had.
    bool reset_cells(long long cells);

    void add(std::size_t cell, double weight, double value) {
        ++N[cell];
        W[cell] += weight;
        S[cell] += weight * value;
        Q[cell] += weight * value * value;
    }
};

}  // namespace kalv::core
