// CHANGE_RESPONSE: true change against response uncertainty in three-wave
// panels on one categorical item, from two turnover tables (wave 0 by wave 1,
// wave 0 by wave 2) and a pattern of allowed transitions read as matrices.
#pragma once

#include <string>
#include <vector>

namespace kalv::factor {

// The command's block, kept for the session.
struct ChangeResponseModuleData {
    bool print_all = false;             // PRINT=ALL: intermediate items too
    int table1_matrix = 1;              // TAB1=
    int table2_matrix = 2;              // TAB2=
    int pattern_matrix = 3;             // PAT=
    std::vector<double> time_periods;   // T=: table 1's, table 2's, further ones; the last is 1
    std::vector<double> projection_times;         // TS=
    std::vector<std::vector<int>> dichotomies;    // rows lumped into the positive category
    int category_count = 0;             // n, set once table 1 is read
};

ChangeResponseModuleData& change_response_module_data();

// The command entry.
void run_change_response_command();

// Reads the options (run file or dialog 218) and prints the heading; false
// when the command ends (AbortFlag, and CancelFlag on cancel, set).
bool read_change_response_options();

}  // namespace kalv::factor
