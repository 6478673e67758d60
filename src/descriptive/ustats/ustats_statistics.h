// The statistics of USTATS: weighted power sums per variable and result
// column, the finishing formulas (also those of USTATS_GROUPED), the result
// row of each variable and the printed tables.
#pragma once

#include "core/matrix/shifted_sums.h"

#include <algorithm>
#include <span>
#include <vector>

namespace kalv::descriptive {

// One variable of one result column: its range and its sums about its first
// valid value, which finish_ustats_statistics turns into the statistics.
struct UstatsVariableSums {
    double minimum = 0.0;  // both start at the first valid value
    double maximum = 0.0;
    core::ShiftedPowerSums sums;  // count of valid values, sum of weights, powers of deviations
    // Sum of w x, for the mean: compensated, it keeps the digits of values
    // that share their leading digits, and for a mean near 0 it keeps more
    // than origin + deviations.
    core::CompensatedSum sum;
    // Set by finish_ustats_statistics.
    double mean = 0.0;
    double deviation = 0.0;
    double skewness = 0.0;
    double kurtosis = 0.0;

    int count() const { return sums.count; }
    double weight_sum() const { return sums.weight; }
};

using UstatsColumn = std::vector<UstatsVariableSums>;

// Column k (1-based) is columns[k - 1].
struct UstatsAccumulators {
    std::vector<UstatsColumn> columns;
};

// The statistics of a result row, in the order of its columns.
enum UstatsResult {
    kResultN,
    kResultMean,
    kResultDeviation,
    kResultSkewness,
    kResultKurtosis,
    kResultJarqueBera,
    kResultJarqueBeraP,
    kResultVariation,
    kResultMinimum,
    kResultMaximum,
    kUstatsResultCount
};

// Adds one valid value x with weight w (inline: it runs for every value of a pass).
inline void add_ustats_value(UstatsVariableSums& v, double x, double w) {
    v.minimum = v.sums.count == 0 ? x : std::min(v.minimum, x);
    v.maximum = v.sums.count == 0 ? x : std::max(v.maximum, x);
    v.sums.add(x, w);
    v.sum.add(w * x);
}

// Joins the sums of `part` (a group of the same variable, any origin) to
// `total`, as if its values had been added one by one.
void merge_ustats_sums(UstatsVariableSums& total, const UstatsVariableSums& part);

// Sets mean, standard deviation, skewness and kurtosis of every variable from
// its sums; minimum and maximum of a variable without values become 0.
void finish_ustats_statistics(std::span<UstatsVariableSums> column);

// The result row of a finished variable: Weighted N first when weighted, then
// the statistics of UstatsResult.
std::vector<double> ustats_result_row(const UstatsVariableSums& finished, bool weighted);

// Prints a table for each result column with cases (`accepted` is the case
// count of an unsplit pass) and writes the ZSCORES blocks when asked.
void print_ustats_tables(UstatsAccumulators& accumulators, int accepted);

}  // namespace kalv::descriptive
