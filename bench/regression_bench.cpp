// REGRESSION's data pass on 1,000,000 cases of 21 numeric fields (V1 a
// linear combination of V2-V21 plus noise): a bare pass of the case reader
// with REGRESSION's GETDIC flags and missing-data replacement, against the
// whole command run in-process with DEPV=1 VARS=2-21, and step-wise with
// STEP (every predictor enters, a step each) and STEP=PROB. Prints the best
// of 3 of each, their ratio, the allocations per case and the peak memory.
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "regression/regression/regression.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>


namespace {

using namespace kalv;

using bench::allocation_count;

// Writes one data file and three run files, then times four kinds of pass over the same data under
// the benchmark library. The files come before the session is set up, since generating them also
// sets the directory that all later paths start from. Each benchmark function hands its pass to
// run_passes together with a global result, and main prints these results once the library has
// finished. Each pass assigns its input again, so none relies on the one before. The sizes here
// fix the dictionary, the record layout and the number of cases a command run must accept.
constexpr int kCases = 1'000'000;
constexpr int kVariables = 21;
constexpr int kWidth = 9;  // D fields with a decimal point

std::string directory;

// Reproducible pseudo-random predictors in [-50, 50).
double predictor(int case_number, int variable) {
    // The value depends on the case and variable numbers alone, whatever the order of the calls.
    // The unsigned products wrap around by definition, which the mixing relies on.
    std::uint64_t x = static_cast<std::uint64_t>(case_number) * 0x9E3779B97F4A7C15ull +
                      static_cast<std::uint64_t>(variable) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    // The remainder, 0 to 999,999, becomes a number with four decimals: 123456 gives 12.3456 - 50
    // = -37.6544, which the data file holds as -37.654.
    return static_cast<double>(x % 1000000) / 10000.0 - 50.0;
}

void generate_files() {
    directory = bench::make_scratch_directory("/tmp/kalv-regression-bench-XXXXXX");
    std::string dictionary = core::format_dictionary_header_record(0) + "\r\n";
    for (int v = 1; v <= kVariables; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = "Variable " + std::to_string(v);
        variable.id = "BEN";
        variable.type = 'D';
        // The fields touch: V1 fills columns 1-9, V2 10-18 and V21 181-189, so a record is 189
        // characters and the line end.
        variable.loc = (v - 1) * kWidth + 1;
        variable.width = kWidth;
        // Both codes lie far outside the data, which stay below 1,200 in size, so no field equals
        // either of them.
        variable.md1 = -99999999;
        variable.md2 = 99999999;
        dictionary += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    std::ofstream(directory + "bench.dic", std::ios::binary) << dictionary;

    std::ofstream data(directory + "bench.dat", std::ios::binary);
    // Indexed by variable number, so entry 0 stays unused.
    std::vector<double> x(kVariables + 1);
    char field[32];
    std::string line;
    for (int c = 1; c <= kCases; ++c) {
        // Number 0 belongs to no field, so this term is separate from the predictors; halved, it
        // lies in [-25, 25).
        double y = 3.0 + 0.5 * predictor(c, 0);  // noise
        for (int v = 2; v <= kVariables; ++v) {
            x[static_cast<std::size_t>(v)] = predictor(c, v);
            // The coefficients 0.2 to 2.1 add up to 23, so V1 stays between 3 - 25 - 1150 = -1172
            // and 3 + 25 + 1150 = 1178. The lowest value, -1172.000, just fills the nine columns.
            y += 0.1 * v * x[static_cast<std::size_t>(v)];
        }
        x[1] = y;
        line.clear();
        for (int v = 1; v <= kVariables; ++v) {
            // The width is only a minimum: a longer number would push every later field of the
            // record out of its columns. Larger coefficients therefore need a larger kWidth.
            std::snprintf(field, sizeof field, "%*.3f", kWidth, x[static_cast<std::size_t>(v)]);
            line += field;
        }
        line += "\r\n";
        data << line;
    }
    // The three run files differ only in their step-wise options, so the data pass has the same
    // variables in each.
    std::ofstream(directory + "bench.run", std::ios::binary)
        << "Regression bench\r\n\r\nDEPV=1 VARS=2-21\r\nEND\r\n";
    std::ofstream(directory + "step.run", std::ios::binary)
        << "Regression bench\r\n\r\nDEPV=1 VARS=2-21 STEP\r\nEND\r\n";
    std::ofstream(directory + "probabilities.run", std::ios::binary)
        << "Regression bench\r\n\r\nDEPV=1 VARS=2-21 STEP=PROB AIN=0.05 AOUT=0.10\r\nEND\r\n";
}

bench::PassResult bare_pass() {
    bench::assign_input(directory + "bench.dic", directory + "bench.dat");
    // The callback is empty because the fields are read in the layout the helper sets up.
    return bench::bare_reader_pass(kVariables, core::kReplaceMissingData, kCases, [](int) {});
}

bench::PassResult regression_command(const std::string& run_file = "bench.run") {
    bench::assign_input(directory + "bench.dic", directory + "bench.dat");
    core::session_state().CurrentCommandName = "REGRESSION";
    // Clears what the previous command run in this process left in the reader and the log.
    core::reset_statement_reader();
    core::reset_statement_log();
    core::set_statement_log_command_line("REGRESSION DICTIN=bench.dic DATAIN=bench.dat");
    core::begin_command_statement_log();
    if (!core::open_statement_unit(core::kMainRunfileUnit, directory + run_file)) {
        std::fprintf(stderr, "no run file\n");
        std::exit(1);
    }
    // Count and clock are taken after the run file is open, so the preparation enters neither. The
    // counter runs on through the whole program, hence the difference below.
    const std::size_t allocations = allocation_count;
    const auto start = std::chrono::steady_clock::now();
    regression::run_regression_command();
    bench::PassResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cases = kCases;
    result.allocations = allocation_count - allocations;
    core::close_statement_unit(core::kMainRunfileUnit);
    // A run that stopped early or left out cases would look faster than it is, so only one that
    // accepted all 1,000,000 yields a result.
    if (core::aborted() || regression::regression_state().CasesAccepted != kCases) {
        std::fprintf(stderr, "REGRESSION failed\n");
        std::exit(1);
    }
    return result;
}

// Allocations per case of a pass.
double per_case(const bench::PassResult& result) {
    // A single allocation in the whole pass gives 0.000001, the last decimal main prints, while
    // one for each case would give 1.
    return static_cast<double>(result.allocations) / static_cast<double>(kCases);
}

bench::PassResult best_bare;
bench::PassResult best_command;
bench::PassResult best_step;
bench::PassResult best_probabilities;

void BM_BarePass(benchmark::State& state) { bench::run_passes(state, best_bare, bare_pass); }
void BM_RegressionCommand(benchmark::State& state) {
    // The lambda supplies the default run file, since a function's address does not carry its
    // default arguments.
    bench::run_passes(state, best_command, [] { return regression_command(); });
}
void BM_StepCommand(benchmark::State& state) {
    bench::run_passes(state, best_step, [] { return regression_command("step.run"); });
}
void BM_StepProbabilities(benchmark::State& state) {
    bench::run_passes(state, best_probabilities, [] { return regression_command("probabilities.run"); });
}

constexpr int kRepetitions = 3;
// With manual time the library reports the seconds handed to it, not its own clock around the
// pass. The fixed count stops it from choosing the number of iterations itself.
BENCHMARK(BM_BarePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_RegressionCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_StepCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_StepProbabilities)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    std::printf("generating %d cases x %d variables ...\n", kCases, kVariables);
    generate_files();
    bench::set_up_batch_session(directory, directory + "bench.lst");
    // Takes the library's own options, such as a filter, from the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-28s %10s %14s\n", "best of 3", "seconds", "allocs/case");
    std::printf("%-28s %10.3f %14.6f\n", "bare pass", best_bare.seconds, per_case(best_bare));
    std::printf("%-28s %10.3f %14.6f\n", "REGRESSION DEPV=1 VARS=2-21", best_command.seconds,
                per_case(best_command));
    std::printf("%-28s %10.3f %14.6f\n", "STEP", best_step.seconds, per_case(best_step));
    std::printf("%-28s %10.3f %14.6f\n", "STEP=PROB AIN=0.05 AOUT=0.10", best_probabilities.seconds,
                per_case(best_probabilities));
    // The plain command only, without the step-wise runs: 0.90 s against 0.60 s would print 1.50.
    std::printf("ratio command / bare pass: %.2f\n", best_command.seconds / best_bare.seconds);
    std::printf("peak memory %ld KiB\n", bench::peak_memory_kib());
    // The listing lies in the scratch directory, so it is closed before the directory is removed.
    kalv::core::close_print_file();
    std::error_code ignored;
    // With an error code a failed removal does not throw, and the program still returns 0 after
    // printing its figures.
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
