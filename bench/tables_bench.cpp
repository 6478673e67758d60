// TABLES on 1,000,000 cases laid out as in the case-reader benchmark (20
// numeric fields of 9 characters), V1 and V2 holding codes 1 to 10 so that
// all 100 cells of V1 by V2 are used: a bare pass that reads V1 and V2 in
// the layout TABLES asks for, against the whole command in-process with
// VARS=V1 STRATA=V2 STAT=CHI. Prints the best of 3 of each, their ratio and
// allocations per case.
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "core/sort/command_work_arrays.h"
#include "descriptive/tables/tables.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kalv;

using bench::allocation_count;

// As a multiple of 100, this gives each of the 100 cells of V1 by V2 exactly 10,000 cases.
constexpr int kCases = 1'000'000;
constexpr int kCodes = 10;

struct Files {
    std::string directory;
    std::string dictionary, data, run_file, listing;
};
// Filled by generate_files, which main calls first; the session setup and both passes take their
// paths from here.
Files files;

// ---- the data -------------------------------------------------------------

// The survey's values, V1 and V2 running through every pair of codes.
double value_of(int case_number, int variable) {
    // V1 steps with each case and V2 with each ten, so any 100 consecutive cases hold every pair
    // once. Case 37 gets V1 = 37 % 10 + 1 = 8 and V2 = 3 + 1 = 4.
    if (variable == 1) return static_cast<double>(case_number % kCodes + 1);
    if (variable == 2) return static_cast<double>((case_number / kCodes) % kCodes + 1);
    return bench::survey_value(case_number, variable);
}

// File names are appended to the directory with no separator, so the returned path has to end in a
// slash. The unnamed streams close at the end of their statements, so both texts are on disk
// before a pass opens them.
void generate_files() {
    files.directory = bench::make_scratch_directory("/tmp/kalv-tables-bench-XXXXXX");
    files.dictionary = files.directory + "bench.dic";
    files.data = files.directory + "bench.dat";
    files.run_file = files.directory + "bench.run";
    files.listing = files.directory + "bench.lst";
    std::ofstream(files.dictionary, std::ios::binary) << bench::survey_dictionary_text(false);
    // The second line is left empty, so the analysis stands on the third. It has to name the same
    // variables as bare_pass, or the ratio compares different work.
    std::ofstream(files.run_file, std::ios::binary) << "Benchmark\r\n\r\nVARS=V1 STRATA=V2 STAT=CHI\r\nEND\r\n";
    bench::write_survey_data(files.data, kCases, value_of);
}

// ---- the session --------------------------------------------------------------

using bench::PassResult;

void set_up_session() { bench::set_up_batch_session(files.directory, files.listing); }

void assign_input() { bench::assign_input(files.dictionary, files.data); }

// GETDIC, UPDIC and SETDIC as TABLES lays V1 and V2 out, then read_case to the end.
PassResult bare_pass() {
    assign_input();
    std::vector<int> list = {1, 2};
    int count = 2;
    int set = 0;
    // Only V1 and V2 are asked for. The loop below then gives each a 4-byte integer field: V1 at
    // position 1, V2 at position 5.
    core::getdic(set, "IN  ", "110010I", 0, count, list, 0, 0);
    for (int i = 1; i <= 2; ++i) core::updic(set, 4 * (i - 1) + 1, 4, 0, 'I', i);
    core::setdic(set);
    // One test covers all three layout calls, and it comes before the clock starts.
    if (core::aborted()) {
        std::fprintf(stderr, "GETDIC failed\n");
        std::exit(1);
    }
    PassResult result;
    // Set once the first case has been read, so the allocations of the layout and of the first
    // read stay out of the count. tables_command differs: it counts from the start of the command.
    std::size_t first = 0;
    long long checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int end = 0;;) {
        // The end flag is tested before the case is counted, so the read that meets the end adds
        // nothing to cases.
        core::read_case(set, end);
        if (end != 0) break;
        if (result.cases == 0) first = allocation_count;
        // Positions 1 and 5 are those given to updic above. The sum goes to DoNotOptimize, so the
        // compiler can't drop these reads as unused.
        checksum += core::case_values().integer_at(1) + core::case_values().integer_at(5);
        ++result.cases;
    }
    // The clock stops before end_data_pass, so the time is that of the read loop alone.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.allocations = allocation_count - first;
    benchmark::DoNotOptimize(checksum);
    core::end_data_pass(set, 3);
    // A short or long read ends the program, since a time over another number of cases would spoil
    // the ratio.
    if (core::aborted() || result.cases != kCases) {
        std::fprintf(stderr, "bare pass failed after %lld cases\n", result.cases);
        std::exit(1);
    }
    return result;
}

// The whole command, as the statement loop runs it from a run file.
PassResult tables_command() {
    assign_input();
    core::session_state().CurrentCommandName = "TABLES";
    core::reset_statement_reader();
    core::reset_statement_log();
    core::set_statement_log_command_line("TABLES DICTIN=bench.dic DATAIN=bench.dat");
    core::begin_command_statement_log();
    if (!core::open_statement_unit(core::kMainRunfileUnit, files.run_file)) {
        std::fprintf(stderr, "run file failed\n");
        std::exit(1);
    }
    PassResult result;
    // Taken before the command starts, so its fixed costs, such as reading options and printing,
    // are counted too.
    const std::size_t first = allocation_count;
    const auto start = std::chrono::steady_clock::now();
    descriptive::run_tables_command();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.allocations = allocation_count - first;
    // Set and not counted: it is only the divisor for cases per second and allocations per case.
    result.cases = kCases;
    core::close_statement_unit(core::kMainRunfileUnit);
    core::free_command_work_arrays();
    if (core::aborted()) {
        std::fprintf(stderr, "TABLES failed\n");
        std::exit(1);
    }
    return result;
}

PassResult best_bare;
PassResult best_command;

void BM_BarePass(benchmark::State& state) {
    for (auto _ : state) {
        const PassResult result = bare_pass();
        bench::keep_best(best_bare, result);
        // With UseManualTime this is the time the library reports, so the setup inside bare_pass
        // is left out of its figures as well.
        state.SetIterationTime(result.seconds);
    }
}

void BM_TablesCommand(benchmark::State& state) {
    for (auto _ : state) {
        const PassResult result = tables_command();
        bench::keep_best(best_command, result);
        state.SetIterationTime(result.seconds);
    }
}

// Used as the fixed iteration count, so each benchmark body loops three times. The words "best of
// 3" in print_summary are plain text and have to change with it.
constexpr int kRepetitions = 3;
BENCHMARK(BM_BarePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_TablesCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

void print_summary() {
    const auto per_case = [](const PassResult& r) {
        return static_cast<double>(r.allocations) / static_cast<double>(r.cases);
    };
    std::printf("\n%-40s %10s %12s %14s\n", "best of 3", "seconds", "cases/s", "allocs/case");
    std::printf("%-40s %10.3f %12.0f %14.6f\n", "bare pass (V1, V2 as 32-bit codes)", best_bare.seconds,
                static_cast<double>(best_bare.cases) / best_bare.seconds, per_case(best_bare));
    std::printf("%-40s %10.3f %12.0f %14.6f\n", "TABLES VARS=V1 STRATA=V2 STAT=CHI", best_command.seconds,
                static_cast<double>(best_command.cases) / best_command.seconds, per_case(best_command));
    // A command of 0.30 s against a bare pass of 0.20 s prints 1.50, just within the goal.
    std::printf("\ncommand / bare pass: %.2f (goal: at most 1.5)\n", best_command.seconds / best_bare.seconds);
    std::printf("allocations of the whole command: %zu (options, 100 cells, printing)\n",
                best_command.allocations);
}

}  // namespace

// The order matters: the files come first because the session needs their directory, and the
// summary follows the runs that fill best_bare and best_command. The print file is closed before
// its directory is removed, and the error code keeps a failed removal from throwing.
int main(int argc, char** argv) {
    std::printf("generating %d cases x %d variables ...\n", kCases, bench::kSurveyVariables);
    generate_files();
    set_up_session();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    kalv::core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(files.directory, ignored);
    return 0;
}
