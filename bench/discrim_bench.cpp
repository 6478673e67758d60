// DISCRIM on 1,000,000 cases laid out as in the case-reader benchmark (20
// numeric fields of 9 characters): 10 analysis variables V1-V10 and the
// group variable V18 cycling through 4 groups. A complete analysis with its
// classification pass (the sort of 1,000,000 scores included) and a forward
// stepwise run, each against a bare pass over the same 11 variables with its
// GETDIC flags and missing-data replacement; the complete analysis reads the
// data twice, so its goal is twice the bare pass.
#include "multivariate/discrim/discrim.h"
#include "command_bench.h"

#include <vector>

namespace {

using namespace kalv;

constexpr int kCases = 1'000'000;

const std::vector<int> kVariables = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18};

std::vector<bench::BenchCommand> commands = {
    {"DISCRIM", "DISCRIM, 10 variables, 4 groups, complete", "VARS=V1-V10 GROUP=(V18=1/2/3/4)", kVariables,
     core::kReplaceMissingData, multivariate::run_discrim_command, ""},
    {"DISCRIM", "DISCRIM, 10 variables, 4 groups, forward stepwise", "VARS=V1-V10 GROUP=(V18=1/2/3/4) STEP",
     kVariables, core::kReplaceMissingData, multivariate::run_discrim_command, ""},
};

// The groups cycle; V1 and V2 shift with the group so that they separate it.
double value_of(int case_number, int variable) {
    const int group = 1 + case_number % 4;
    if (variable == 18) return group;
    const double value = bench::survey_value(case_number, variable);
    return variable <= 2 ? value + 2000.0 * group * variable : value;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::run_command_bench(argc, argv, "/tmp/kalv-discrim-bench-XXXXXX", commands, kCases, value_of);
}
