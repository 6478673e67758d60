// USTATS on 1,000,000 cases laid out as in the case-reader benchmark (20
// numeric fields of 9 characters): the command in-process (USTATS
// VARS=V1-V10) against a bare pass over the same variables with the
// command's GETDIC flags and missing-data option, in 3 interleaved rounds.
// Prints the best of each, their ratio by the clock and by processor time,
// and allocations per case.
#include "descriptive/ustats/ustats.h"
#include "command_bench.h"

#include <vector>

namespace {

using namespace kalv;

constexpr int kCases = 1'000'000;

// The run file holds the title, then the analysis.
std::vector<bench::BenchCommand> commands = {
    {"USTATS", "USTATS VARS=V1-V10", "VARS=V1-V10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     core::kReplaceMissingData, descriptive::run_ustats_command, ""},
};

double value_of(int case_number, int variable) { return bench::survey_value(case_number, variable); }

}  // namespace

int main(int argc, char** argv) {
    return bench::run_command_bench(argc, argv, "/tmp/kalv-ustats-bench-XXXXXX", commands, kCases, value_of);
}
