// The pair sums of a block of cases, added by the worker threads while the
// reader fills the next block: per pair of analysis variables the sum of
// weights, the five sums of deviations and the count.
#pragma once

#include "core/correlation/correlation_pass.h"
#include "core/correlation/pair_statistics.h"
#include "core/matrix/shifted_sums.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalv::core {

// Within a part, cases in runs of this many: the rows a run reads for one
// column stay in the first-level cache while its pairs go by. Each run's
// sums start from 0 and join the totals when it ends, the variables' sums
// as the pairs', each joining's rounding carried: a total gathers the
// roundings of a run, not of every case.
inline constexpr std::size_t kCaseRun = kPairSumsRun;

// A run's sum joins its total, the addition's rounding kept in `carry`.
inline void join_run(double& total, double& carry, double run) {
    CompensatedSum sum{total, carry};
    sum.add(run);
    total = sum.sum;
    carry = sum.carry;
}

// Cases waiting for their pair sums: per case its weight, and per analysis
// variable (a row per case) its deviation from the variable's origin and
// the weighted deviation (0 when the value is missing), and a mask of all
// ones when it is present.
struct QueuedCases {
    std::size_t count = 0;
    bool complete = true;        // no value of its cases is missing
    bool products_only = false;  // only the cross-products grow from it
    std::vector<double> weights;
    std::vector<double> values;
    std::vector<double> weighted;
    std::vector<std::uint64_t> present;
};

// Position of the pair (i, j), i < j, in the pair arrays (1-based).
inline int pair_index(int i, int j) { return (j - 1) * (j - 2) / 2 + i; }

// The block's cases into the sums of the pairs (i, j), i < j, of the columns
// j = first_column .. last_column - 1 of `analysis_count` variables, a run
// of cases at a time; a pair without a case so far takes its first case with
// both values as the origin of its sums.
void add_block_pairs(const QueuedCases& cases, CorrelationWork& work, int analysis_count, int first_column,
                     int last_column);

}  // namespace kalv::core
