// The correlation engine's data pass and its output: sums per variable and
// per pair of analysis variables, one repetition group after another, then the
// statistics, the stored matrices, the list of significant correlations and
// the partial correlations of each group.
#pragma once

#include "core/correlation/correlation_tables.h"

#include <span>
#include <string>
#include <vector>

namespace kalv::core {

// The work arrays of one run, sized by the module data when the run begins.
struct CorrelationWork {
    // Every sum is taken about the variable's origin, its first value of the
    // group, so that values sharing their leading digits keep their spread.
    std::vector<double> Origin;
    // Per selected variable: count, sum of weights, weighted sum of
    // deviations (then the mean), weighted sum of squared deviations (then
    // the standard deviation).
    std::vector<double> Count, WeightSum, Sum, SumOfSquares;
    // Per pair (i, j), i < j, at (j - 1)(j - 2)/2 + i - 1; with part-whole per
    // analysis variable: unweighted count, sum of weights and the five sums
    // of deviations. SumXY becomes the correlation at the end of a group.
    std::vector<double> PairCount, PairWeight, SumX, SumY, SumXX, SumYY, SumXY;
    // A pair's sums are taken about its own first case with both values,
    // here as x's and y's deviations from their variables' origins: the
    // variable's first value may come from a case the pair lacks, far from
    // the pair's values.
    std::vector<double> PairOriginX, PairOriginY;
    // What rounding took from the sums above as each run of cases joined
    // them, added back at the end of a group: per selected variable from its
    // sum of weights, sum and sum of squares, per pair from its sum of
    // weights and five sums.
    std::vector<double> CarryWeightSum, CarrySum, CarrySumOfSquares;
    std::vector<double> CarryWeight, CarryX, CarryY, CarryXX, CarryYY, CarryXY;
    std::vector<SignificantCorrelation> Significant;  // the group's significant pairs
    std::vector<RegressionEquation> Regressions;      // the group's equations, each pair both ways
    std::vector<int> WrittenCorrelations;  // matrix numbers stored by this run
    std::vector<int> WrittenCovariances;
};

// Sizes the arrays for the module data; false (AbortFlag set) when that fails.
bool allocate_correlation_work(CorrelationWork& work);

// One pass over the data: the first prints and stores each group's results,
// the second (PartWhole set) prints the part-whole correlations.
void accumulate_correlations(CorrelationWork& work);

// Partial correlations of the group whose correlations (a packed
// off-diagonal matrix of order AnalysisCount) were just stored.
void compute_partial_correlations(std::span<const double> correlations);

}  // namespace kalv::core
