// The summary tables of the listing: per multiple's imputation and per
// synthetic implicate, the counts of every variable in a reference group
// and the reported group, then per variable their frequencies or simple
// statistics side by side and combined.
#pragma once

#include <cstdint>

namespace impute::procedure {

// The values of a cell as sums about an origin (its first value), so that
// their standard deviation keeps its digits when they share leading ones.
struct MomentSums {
    long count = 0;
    double origin = 0.0;
    double deviation_sum = 0.0;      // of value - origin
    double deviation_squares = 0.0;  // of (value - origin)^2
};
// The values of both cells, about a's origin (b's when a has none).
MomentSums merge_moment_sums(const MomentSums& a, const MomentSums& b);

// Counts and statistics per group and model variable (and frequencies per
// group and code of the code tables): group 0 the observed data, then the
// imputed and synthesized values (output_data.h numbers the groups).
struct StatisticGroups {
    int groups = 0;
    int variables = 0;
    int codes = 0;
    long* counts = nullptr;
    double* minimum = nullptr;
    double* maximum = nullptr;
    double* origin = nullptr;             // the cell's first value
    double* deviation_sum = nullptr;      // of value - origin
    double* deviation_squares = nullptr;  // of (value - origin)^2
    long* frequencies = nullptr;

    std::int64_t at(int group, int variable) const { return std::int64_t{group} * variables + variable; }
    std::int64_t code_at(int group, int code) const { return std::int64_t{group} * codes + code; }
    MomentSums moments(std::int64_t cell) const {
        return {counts[cell], origin[cell], deviation_sum[cell], deviation_squares[cell]};
    }
    // Adds a value to the cell, whose count already holds it.
    void add_number(std::int64_t cell, double value) {
        if (counts[cell] == 1) origin[cell] = value;
        const double deviation = value - origin[cell];
        deviation_sum[cell] += deviation;
        deviation_squares[cell] += deviation * deviation;
    }
};

// One table on a new page: the reported group against the reference group,
// for multiple (-1 in a synthesis-only run) and implicate (-1: the imputed values).
void print_summary_tables(const StatisticGroups& groups, int reference, int reported, int multiple, int implicate);

// Orders of two entries of the code tables: by their doubles, or by their 8
// characters as unsigned bytes; -1, 0 or 1.
int compare_double_codes(int a, int b);
int compare_string_codes(int a, int b);

}  // namespace impute::procedure
