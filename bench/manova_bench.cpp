// MANOVA on 1,000,000 cases laid out as in the case-reader benchmark (20
// numeric fields of 9 characters): 5 variates V1-V5, the covariate V6 and
// three factors V18 (2 levels), V19 (3) and V20 (4), G = 24 cells, every one
// filled. The command in-process against a bare pass over the same 9
// variables with its GETDIC flags and missing-data replacement, in 3
// interleaved rounds. Prints the best of each, their ratios by the clock and
// by processor time, allocations per case and the peak memory.
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "multivariate/manova/manova.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kalv;

using bench::allocation_count;

constexpr int kCases = 1'000'000;

struct Files {
    std::string directory;
    std::string dictionary, data, listing;
};
Files files;

// One command and the bare pass it is measured against.
struct Command {
    const char* name;
    const char* statement;
    std::vector<int> variables;  // in the command's VariableList order
    int missing_data_option;
    void (*entry)();
    std::string run_file;
};

std::vector<Command> commands = {
    {"MANOVA",
     "VARS=V1-V5 COVARS=V6\r\nFACTOR=(V18,2)\r\nFACTOR=(V19,3)\r\nFACTOR=(V20,4)\r\nNAME='GRAND MEAN'",
     {1, 2, 3, 4, 5, 6, 18, 19, 20}, core::kReplaceMissingData, multivariate::run_manova_command, ""},
};

// ---- the data -------------------------------------------------------------

// The factors cycle through all 24 cells.
double value_of(int case_number, int variable) {
    if (variable == 18) return 1.0 + case_number % 2;
    if (variable == 19) return 1.0 + (case_number / 2) % 3;
    if (variable == 20) return 1.0 + (case_number / 6) % 4;
    return bench::survey_value(case_number, variable);
}

void generate_files() {
    files.directory = bench::make_scratch_directory("/tmp/kalv-manova-bench-XXXXXX");
    files.dictionary = files.directory + "bench.dic";
    files.data = files.directory + "bench.dat";
    files.listing = files.directory + "bench.lst";
    std::ofstream(files.dictionary, std::ios::binary) << bench::survey_dictionary_text(false);
    for (Command& command : commands) {
        command.run_file = files.directory + command.name + ".run";
        std::ofstream(command.run_file, std::ios::binary)
            << "Benchmark\r\n" << command.statement << "\r\nEND\r\n";
    }
    bench::write_survey_data(files.data, kCases, value_of);
}

// ---- the session --------------------------------------------------------------

using bench::PassResult;

void set_up_session() { bench::set_up_batch_session(files.directory, files.listing); }

void assign_input() { bench::assign_input(files.dictionary, files.data); }

// GETDIC with the command's flags and missing-data option, SETDIC, then
// read_case to the end.
PassResult bare_pass(const Command& command) {
    assign_input();
    std::vector<int> list = command.variables;
    int count = static_cast<int>(list.size());
    int set = 0;
    core::getdic(set, "IN  ", core::kGetdicRealsWithLabels, 0, count, list, command.missing_data_option, 0);
    core::setdic(set);
    if (core::aborted()) {
        std::fprintf(stderr, "GETDIC failed\n");
        std::exit(1);
    }
    PassResult result;
    std::size_t first = 0;
    double checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::thread_cpu_seconds();
    for (int end = 0;;) {
        core::read_case(set, end);
        if (end != 0) break;
        if (result.cases == 0) first = allocation_count;
        checksum += core::case_values().real(1) + core::case_values().real(count);
        ++result.cases;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu_seconds = bench::thread_cpu_seconds() - cpu_start;
    result.allocations = allocation_count - first;
    benchmark::DoNotOptimize(checksum);
    core::end_data_pass(set, 3);
    if (core::aborted() || result.cases != kCases) {
        std::fprintf(stderr, "bare pass failed after %lld cases\n", result.cases);
        std::exit(1);
    }
    return result;
}

// The whole command, as the statement loop runs it from a run file.
PassResult run_command(const Command& command) {
    assign_input();
    core::session_state().CurrentCommandName = command.name;
    core::reset_statement_reader();
    core::reset_statement_log();
    core::set_statement_log_command_line(std::string(command.name) + " DICTIN=bench.dic DATAIN=bench.dat");
    core::begin_command_statement_log();
    if (!core::open_statement_unit(core::kMainRunfileUnit, command.run_file)) {
        std::fprintf(stderr, "run file failed\n");
        std::exit(1);
    }
    PassResult result;
    const std::size_t first = allocation_count;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::thread_cpu_seconds();
    command.entry();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu_seconds = bench::thread_cpu_seconds() - cpu_start;
    result.allocations = allocation_count - first;
    result.cases = kCases;
    core::close_statement_unit(core::kMainRunfileUnit);
    if (core::aborted()) {
        std::fprintf(stderr, "%s failed\n", command.name);
        std::exit(1);
    }
    return result;
}

struct Best {
    PassResult bare;
    PassResult command;
};
Best best[1];

// Each round runs every pass once, bare pass and command side by side, so
// that a change in the machine's load touches both alike.
void BM_InterleavedRounds(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = 0;
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const PassResult bare = bare_pass(commands[c]);
            const PassResult command = run_command(commands[c]);
            bench::keep_best(best[c].bare, bare);
            bench::keep_best(best[c].command, command);
            seconds += bare.seconds + command.seconds;
        }
        state.SetIterationTime(seconds);
    }
}

constexpr int kRounds = 3;
BENCHMARK(BM_InterleavedRounds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void print_summary() {
    const auto per_case = [](const PassResult& r) {
        return static_cast<double>(r.allocations) / static_cast<double>(r.cases);
    };
    std::printf("\n%-44s %10s %10s %12s %14s\n", "best of 3 rounds", "seconds", "cpu", "cases/s", "allocs/case");
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const Best& b = best[c];
        const std::string bare = std::string("bare pass for ") + commands[c].name;
        const std::string command = "MANOVA, 5 variates, 1 covariate, 24 cells";
        for (const auto& [name, r] : {std::pair{&bare, &b.bare}, std::pair{&command, &b.command}})
            std::printf("%-44s %10.3f %10.3f %12.0f %14.6f\n", name->c_str(), r->seconds, r->cpu_seconds,
                        static_cast<double>(r->cases) / r->seconds, per_case(*r));
        std::printf("%s / bare pass: %.2f by the clock, %.2f by processor time (goal: at most 1.5); "
                    "allocations of the whole command: %zu\n\n",
                    commands[c].name, b.command.seconds / b.bare.seconds, b.command.cpu_seconds / b.bare.cpu_seconds,
                    b.command.allocations);
    }
    std::printf("peak memory: %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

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
