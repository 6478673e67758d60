// T-TEST and ANOVA on 1,000,000 cases laid out as in the case-reader
// benchmark (20 numeric fields of 9 characters), V20 holding codes 0 to 9:
// each command in-process (T-TEST VARS=V1-V5 GROUP=V20 G1=1 G2=2, ANOVA
// VARS=V20 DEPV=V1-V5) against a bare pass over the same variables with the
// command's GETDIC flags and missing-data option, in 3 interleaved rounds.
// Prints the best of each, their ratios by the clock and by processor time,
// and allocations per case.
#include "descriptive/anova/anova.h"
#include "descriptive/ttest/ttest.h"
#include "command_bench.h"

#include <vector>

namespace {

using namespace kalv;

constexpr int kCases = 1'000'000;
constexpr int kCodes = 10;
constexpr int kGroupVariable = 20;

// Each run file holds an empty general statement, then the analysis.
std::vector<bench::BenchCommand> commands = {
    {"T-TEST", "T-TEST VARS=V1-V5 GROUP=V20 G1=1 G2=2", "\r\nVARS=V1-V5 GROUP=V20 G1=1 G2=2",
     {1, 2, 3, 4, 5, kGroupVariable}, core::kReplaceMissingData, descriptive::run_ttest_command, ""},
    {"ANOVA", "ANOVA VARS=V20 DEPV=V1-V5", "\r\nVARS=V20 DEPV=V1-V5", {kGroupVariable, 1, 2, 3, 4, 5},
     core::kKeepMissingData, descriptive::run_anova_command, ""},
};

double value_of(int case_number, int variable) {
    if (variable == kGroupVariable) return static_cast<double>(case_number % kCodes);
    return bench::survey_value(case_number, variable);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::run_command_bench(argc, argv, "/tmp/kalv-ttest-anova-bench-XXXXXX", commands, kCases, value_of);
}
