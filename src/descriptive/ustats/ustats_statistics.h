// The statistics of USTATS: weighted power sums per variable and result
// column, the finishing formulas (also those of USTATS_GROUPED), the result
// row of each variable and the printed tables.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

namespace kalv::descriptive {

// One variable of one result column. After finish_ustats_statistics s1..s4
// hold mean, standard deviation, skewness and kurtosis.
struct UstatsVariableSums {
    double minimum = 0.0;  // both start at the first valid value
    double maximum = 0.0;
    int count = 0;         // valid values
    double weight_sum = 0.0;
    double s1 = 0.0;  // sum of w x
    double s2 = 0.0;  // sum of w x^2
    double s3 = 0.0;  // sum of w x^3
    double s4 = 0.0;  // sum of w x^4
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
inline void add_ustats_value(UstatsVariableSums& sums, double x, double w) {
    sums.minimum = sums.count == 0 ? x : std::min(sums.minimum, x);
    sums.maximum = sums.count == 0 ? x : std::max(sums.maximum, x);
    ++sums.count;
    sums.weight_sum += w;
    const double wx = w * x;
    sums.s1 += wx;
    sums.s2 += wx * x;
    sums.s3 += wx * x * x;
    sums.s4 += wx * x * x * x;
}

// Replaces the sums of every variable by mean, standard deviation, skewness
// and kurtosis; minimum and maximum of a variable without values become 0.
void finish_ustats_statistics(std::span<UstatsVariableSums> column);

// The result row of a finished variable: Weighted N first when weighted, then
// the statistics of UstatsResult.
std::vector<double> ustats_result_row(const UstatsVariableSums& finished, bool weighted);

// Prints a table for each result column with cases (`accepted` is the case
// count of an unsplit pass) and writes the ZSCORES blocks when asked.
void print_ustats_tables(UstatsAccumulators& accumulators, int accepted);

}  // namespace kalv::descriptive
