// Weighted sums over many cells, as the analysis commands accumulate them
// case by case: per cell the number of cases, the sum of the weights and the
// weighted sums of the values' deviations from the cell's first value and of
// their squares (ShiftedMoments), so that a cell's spread keeps its digits
// when the values share their leading ones. A cell's sums lie together: a
// case touches one or two cache lines per cell.
#pragma once

#include "core/matrix/shifted_sums.h"

#include <cstddef>
#include <vector>

namespace kalv::core {

struct WeightedCellSums {
    std::vector<ShiftedMoments> Cells;

    // Sizes and zeroes `cells` cells; false when that is more than any run
    // needs or the memory cannot be had.
    bool reset_cells(long long cells);

    void add(std::size_t cell, double weight, double value) { Cells[cell].add(value, weight); }
};

}  // namespace kalv::core
