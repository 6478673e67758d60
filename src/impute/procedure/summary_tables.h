// The summary tables of the listing: per multiple's imputation and per
// synthetic implicate, the counts of every variable in a reference group
// and the reported group, then per variable their frequencies or simple
// statistics side by side and combined.
#pragma once

#include <cstdint>

namespace impute::procedure {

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
    double* sum = nullptr;
    double* sum_of_squares = nullptr;
    long* frequencies = nullptr;

    std::int64_t at(int group, int variable) const { return std::int64_t{group} * variables + variable; }
    std::int64_t code_at(int group, int code) const { return std::int64_t{group} * codes + code; }
};

// One table on a new page: the reported group against the reference group,
// for multiple (-1 in a synthesis-only run) and implicate (-1: the imputed values).
void print_summary_tables(const StatisticGroups& groups, int reference, int reported, int multiple, int implicate);

// Orders of two entries of the code tables: by their doubles, or by their 8
// characters as unsigned bytes; -1, 0 or 1.
int compare_double_codes(int a, int b);
int compare_string_codes(int a, int b);

}  // namespace impute::procedure
