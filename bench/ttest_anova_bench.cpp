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

#include <benchmark/benchmark.h>

#include <cstdio>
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

bench::BenchFiles files;
std::vector<bench::BestPasses> best;

void BM_InterleavedRounds(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(bench::run_round(files, commands, best, kCases));
}

constexpr int kRounds = 3;
BENCHMARK(BM_InterleavedRounds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

}  // namespace

int main(int argc, char** argv) {
    std::printf("generating %d cases x %d variables ...\n", kCases, bench::kSurveyVariables);
    files = bench::generate_bench_files("/tmp/kalv-ttest-anova-bench-XXXXXX", commands, kCases, value_of);
    bench::set_up_batch_session(files.directory, files.listing);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::print_bench_summary(commands, best);
    bench::remove_bench_files(files);
    return 0;
}
