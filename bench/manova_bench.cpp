// MANOVA on 1,000,000 cases laid out as in the case-reader benchmark (20
// numeric fields of 9 characters): 5 variates V1-V5, the covariate V6 and
// three factors V18 (2 levels), V19 (3) and V20 (4), G = 24 cells, every one
// filled. The command in-process against a bare pass over the same 9
// variables with its GETDIC flags and missing-data replacement, in 3
// interleaved rounds. Prints the best of each, their ratios by the clock and
// by processor time, allocations per case and the peak memory.
#include "multivariate/manova/manova.h"
#include "command_bench.h"

#include <vector>

namespace {

using namespace kalv;

constexpr int kCases = 1'000'000;

std::vector<bench::BenchCommand> commands = {
    {"MANOVA", "MANOVA, 5 variates, 1 covariate, 24 cells",
     "VARS=V1-V5 COVARS=V6\r\nFACTOR=(V18,2)\r\nFACTOR=(V19,3)\r\nFACTOR=(V20,4)\r\nNAME='GRAND MEAN'",
     {1, 2, 3, 4, 5, 6, 18, 19, 20}, core::kReplaceMissingData, multivariate::run_manova_command, ""},
};

// The factors cycle through all 24 cells.
double value_of(int case_number, int variable) {
    if (variable == 18) return 1.0 + case_number % 2;
    if (variable == 19) return 1.0 + (case_number / 2) % 3;
    if (variable == 20) return 1.0 + (case_number / 6) % 4;
    return bench::survey_value(case_number, variable);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::run_command_bench(argc, argv, "/tmp/kalv-manova-bench-XXXXXX", commands, kCases, value_of);
}
