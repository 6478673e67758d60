#include "core/correlation/pair_blocks.h"

#include "core/positions.h"

#include <algorithm>
#include <bit>

namespace kalv::core {

namespace {

// One pair column's share of a run of cases: y's mask, the case weight and y.
struct ColumnRun {
    std::size_t count = 0;
    std::uint64_t present[kCaseRun];
    double weight[kCaseRun];
    double value[kCaseRun];
};

// Pairs of a column whose sums a run adds side by side: two keep their
// fourteen sums and their origins in registers.
constexpr int kPairLanes = 2;

// `value` where the mask is all ones, +0 where it is 0. Pair sums start at +0
// and so never hold -0: adding +0 for a missing value changes nothing.
double masked(std::uint64_t mask, double value) {
    return std::bit_cast<double>(mask & std::bit_cast<std::uint64_t>(value));
}

class BlockPairs {
public:
    BlockPairs(CorrelationWork& work, int analysis_count) : work_(work), na_(analysis_count) {}

    void add_pairs(const QueuedCases& cases, int first_column, int last_column);

private:
    void gather_column(const QueuedCases& cases, std::size_t first_case, std::size_t last_case, int j,
                       ColumnRun& column);
    void set_pair_origin(const QueuedCases& cases, const ColumnRun& column, std::size_t first_case, int i,
                         int j);
    template <int Lanes>
    void add_pair_sums(const QueuedCases& cases, const ColumnRun& column, std::size_t first_case, int first,
                       int j);
    template <int Lanes>
    void add_products(const QueuedCases& cases, std::size_t first_case, std::size_t last_case, int first,
                      int j);

    CorrelationWork& work_;
    const int na_;
};

void BlockPairs::add_pairs(const QueuedCases& cases, int first_column, int last_column) {
    ColumnRun column;
    for (std::size_t first_case = 0; first_case < cases.count; first_case += kCaseRun) {
        const std::size_t last_case = std::min(first_case + kCaseRun, cases.count);
        for (int j = first_column; j < last_column; ++j) {
            int i = 1;
            if (cases.products_only) {
                for (; i + 4 <= j; i += 4) add_products<4>(cases, first_case, last_case, i, j);
                for (; i < j; ++i) add_products<1>(cases, first_case, last_case, i, j);
                continue;
            }
            gather_column(cases, first_case, last_case, j, column);
            for (; i + kPairLanes <= j; i += kPairLanes) add_pair_sums<kPairLanes>(cases, column, first_case, i, j);
            for (; i < j; ++i) add_pair_sums<1>(cases, column, first_case, i, j);
        }
    }
}

// Column j's y, the case weight and the mask of y over a run of cases, read
// once for all the column's pairs.
void BlockPairs::gather_column(const QueuedCases& cases, std::size_t first_case, std::size_t last_case,
                               int j, ColumnRun& column) {
    const auto width = static_cast<std::size_t>(na_);
    column.count = last_case - first_case;
    for (std::size_t c = 0; c < column.count; ++c) {
        const std::size_t k = (first_case + c) * width + at(j);
        column.present[c] = cases.present[k];
        column.weight[c] = cases.weights[first_case + c];
        column.value[c] = cases.values[k];
    }
}

// Pair (i, j) without a case so far takes its first case of the run with
// both values as the origin of its sums.
void BlockPairs::set_pair_origin(const QueuedCases& cases, const ColumnRun& column, std::size_t first_case,
                                 int i, int j) {
    const std::size_t p = at(pair_index(i, j));
    if (work_.PairCount[p] != 0.0) return;
    const auto width = static_cast<std::size_t>(na_);
    for (std::size_t c = 0; c < column.count; ++c) {
        const std::size_t k = (first_case + c) * width + at(i);
        if ((cases.present[k] & column.present[c]) == 0) continue;
        work_.PairOriginX[p] = cases.values[k];
        work_.PairOriginY[p] = column.value[c];
        return;
    }
}

// The pairs (first, j) .. (first + Lanes - 1, j) over a run of cases, the
// run's sums kept in registers: the same additions, in the same order, as
// adding each case of the run to each pair where both values are present (a
// missing value adds +0 instead), and then the run to the pair's totals.
template <int Lanes>
void BlockPairs::add_pair_sums(const QueuedCases& cases, const ColumnRun& column, std::size_t first_case,
                               int first, int j) {
    const std::size_t p = at(pair_index(first, j));
    double weight[Lanes] = {}, sx[Lanes] = {}, sy[Lanes] = {}, sxx[Lanes] = {}, syy[Lanes] = {}, sxy[Lanes] = {},
           count[Lanes] = {};
    double origin_x[Lanes], origin_y[Lanes];
    for (int l = 0; l < Lanes; ++l) {
        set_pair_origin(cases, column, first_case, first + l, j);
        origin_x[l] = work_.PairOriginX[p + l];
        origin_y[l] = work_.PairOriginY[p + l];
    }
    const auto width = static_cast<std::size_t>(na_);
    const std::size_t start = first_case * width + at(first);
    const std::uint64_t* x_present = cases.present.data() + start;
    const double* x_values = cases.values.data() + start;
    for (std::size_t c = 0, row = 0; c < column.count; ++c, row += width) {
        const std::uint64_t y_present = column.present[c];
        const double w = column.weight[c];
        const double y = column.value[c];
        for (int l = 0; l < Lanes; ++l) {
            const std::uint64_t both = x_present[row + l] & y_present;
            const double dx = x_values[row + l] - origin_x[l];
            const double dy = y - origin_y[l];
            const double wx = masked(both, w * dx);
            const double wy = masked(both, w * dy);
            weight[l] += masked(both, w);
            sx[l] += wx;
            sy[l] += wy;
            sxx[l] += wx * dx;
            syy[l] += wy * dy;
            sxy[l] += wx * dy;
            count[l] += masked(both, 1.0);
        }
    }
    for (int l = 0; l < Lanes; ++l) {
        join_run(work_.PairWeight[p + l], work_.CarryWeight[p + l], weight[l]);
        join_run(work_.SumX[p + l], work_.CarryX[p + l], sx[l]);
        join_run(work_.SumY[p + l], work_.CarryY[p + l], sy[l]);
        join_run(work_.SumXX[p + l], work_.CarryXX[p + l], sxx[l]);
        join_run(work_.SumYY[p + l], work_.CarryYY[p + l], syy[l]);
        join_run(work_.SumXY[p + l], work_.CarryXY[p + l], sxy[l]);
        work_.PairCount[p + l] += count[l];
    }
}

// Every value of the block is present and only the cross-products grow here.
template <int Lanes>
void BlockPairs::add_products(const QueuedCases& cases, std::size_t first_case, std::size_t last_case,
                              int first, int j) {
    const std::size_t p = at(pair_index(first, j));
    double sxy[Lanes] = {};
    const auto width = static_cast<std::size_t>(na_);
    const std::size_t start = first_case * width;
    const double* x_weighted = cases.weighted.data() + start + at(first);
    const double* y_values = cases.values.data() + start + at(j);
    for (std::size_t row = 0, end = (last_case - first_case) * width; row < end; row += width) {
        const double y = y_values[row];
        for (int l = 0; l < Lanes; ++l) sxy[l] += x_weighted[row + l] * y;
    }
    for (int l = 0; l < Lanes; ++l) join_run(work_.SumXY[p + l], work_.CarryXY[p + l], sxy[l]);
}

}  // namespace

void add_block_pairs(const QueuedCases& cases, CorrelationWork& work, int analysis_count, int first_column,
                     int last_column) {
    BlockPairs(work, analysis_count).add_pairs(cases, first_column, last_column);
}

}  // namespace kalv::core
