// Weighted sums over many cells, as the analysis commands accumulate them
// case by case: per cell the number of cases n, the sum of the weights W,
// and the weighted sum S and sum of squares Q of the values. A cell's four
// sums lie together, so that a case touches one cache line per cell.
#pragma once

#include <cstddef>
#include <vector>

namespace kalv::core {

struct WeightedCell {
    int N = 0;
    double W = 0.0;
    double S = 0.0;
    double Q = 0.0;
};

struct WeightedCellSums {
    std::vector<WeightedCell> Cells;

    // Sizes and zeroes `cells` cells; false when that is more than any run
    // needs or the memory cannot be had.
    bool reset_cells(long long cells);

    void add(std::size_t cell, double weight, double value) {
        WeightedCell& sums = Cells[cell];
        ++sums.N;
        sums.W += weight;
        sums.S += weight * value;
        sums.Q += weight * value * value;
    }
};

}  // namespace kalv::core
