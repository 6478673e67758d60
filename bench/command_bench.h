// A command's whole run against a bare pass over the same variables: the
// generated survey files, the bare pass (GETDIC with the command's flags and
// missing-data option, SETDIC, read_case to the end), the command as the
// statement loop runs it from a run file, rounds that run both side by side,
// and the summary of the best of each. Included after bench_support.h.
#pragma once

#include "bench_support.h"
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kalv::bench {

// One command and the bare pass it is measured against.
struct BenchCommand {
    const char* name;
    std::string label;                // its line in the summary
    std::string statements;           // the run file after the title line, lines joined by CR LF
    std::vector<int> variables;       // in the command's VariableList order
    int missing_data_option;
    void (*entry)();
    std::string run_file;
};

struct BenchFiles {
    std::string directory;
    std::string dictionary, data, listing;
};

// The survey of `cases` cases (values by `value_of`) and one run file per command.
inline BenchFiles generate_bench_files(const std::string& pattern, std::vector<BenchCommand>& commands, int cases,
                                       double (*value_of)(int, int)) {
    BenchFiles files;
    files.directory = make_scratch_directory(pattern);
    files.dictionary = files.directory + "bench.dic";
    files.data = files.directory + "bench.dat";
    files.listing = files.directory + "bench.lst";
    std::ofstream(files.dictionary, std::ios::binary) << survey_dictionary_text(false);
    for (BenchCommand& command : commands) {
        command.run_file = files.directory + command.name + ".run";
        std::ofstream(command.run_file, std::ios::binary) << "Benchmark\r\n" << command.statements << "\r\nEND\r\n";
    }
    write_survey_data(files.data, cases, value_of);
    return files;
}

inline PassResult bare_pass(const BenchFiles& files, const BenchCommand& command, int cases) {
    assign_input(files.dictionary, files.data);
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
    const double cpu_start = thread_cpu_seconds();
    for (int end = 0;;) {
        core::read_case(set, end);
        if (end != 0) break;
        if (result.cases == 0) first = allocation_count;
        checksum += core::case_values().real(1) + core::case_values().real(count);
        ++result.cases;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu_seconds = thread_cpu_seconds() - cpu_start;
    result.allocations = allocation_count - first;
    benchmark::DoNotOptimize(checksum);
    core::end_data_pass(set, 3);
    if (core::aborted() || result.cases != cases) {
        std::fprintf(stderr, "bare pass failed after %lld cases\n", result.cases);
        std::exit(1);
    }
    return result;
}

// The whole command, as the statement loop runs it from a run file.
inline PassResult run_bench_command(const BenchFiles& files, const BenchCommand& command, int cases) {
    assign_input(files.dictionary, files.data);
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
    const double cpu_start = thread_cpu_seconds();
    command.entry();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu_seconds = thread_cpu_seconds() - cpu_start;
    result.allocations = allocation_count - first;
    result.cases = cases;
    core::close_statement_unit(core::kMainRunfileUnit);
    if (core::aborted()) {
        std::fprintf(stderr, "%s failed\n", command.name);
        std::exit(1);
    }
    return result;
}

struct BestPasses {
    PassResult bare;
    PassResult command;
};

// One round: every command's bare pass and the command side by side, so that
// a change in the machine's load touches both alike. Returns the seconds spent.
inline double run_round(const BenchFiles& files, const std::vector<BenchCommand>& commands,
                        std::vector<BestPasses>& best, int cases) {
    best.resize(commands.size());
    double seconds = 0;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const PassResult bare = bare_pass(files, commands[c], cases);
        const PassResult command = run_bench_command(files, commands[c], cases);
        keep_best(best[c].bare, bare);
        keep_best(best[c].command, command);
        seconds += bare.seconds + command.seconds;
    }
    return seconds;
}

inline void print_bench_summary(const std::vector<BenchCommand>& commands, const std::vector<BestPasses>& best) {
    const auto per_case = [](const PassResult& r) {
        return static_cast<double>(r.allocations) / static_cast<double>(r.cases);
    };
    std::printf("\n%-44s %10s %10s %12s %14s\n", "best of 3 rounds", "seconds", "cpu", "cases/s", "allocs/case");
    for (std::size_t c = 0; c < commands.size() && c < best.size(); ++c) {
        const BestPasses& b = best[c];
        const std::string bare = std::string("bare pass for ") + commands[c].name;
        for (const auto& [name, r] : {std::pair{&bare, &b.bare}, std::pair{&commands[c].label, &b.command}})
            std::printf("%-44s %10.3f %10.3f %12.0f %14.6f\n", name->c_str(), r->seconds, r->cpu_seconds,
                        static_cast<double>(r->cases) / r->seconds, per_case(*r));
        std::printf("%s / bare pass: %.2f by the clock, %.2f by processor time (goal: at most 1.5); "
                    "allocations of the whole command: %zu\n\n",
                    commands[c].name, b.command.seconds / b.bare.seconds, b.command.cpu_seconds / b.bare.cpu_seconds,
                    b.command.allocations);
    }
    std::printf("peak memory: %ld KiB\n", peak_memory_kib());
}

// The whole program: the files, 3 interleaved rounds, the summary.
inline int run_command_bench(int argc, char** argv, const std::string& pattern, std::vector<BenchCommand>& commands,
                             int cases, double (*value_of)(int, int)) {
    std::printf("generating %d cases x %d variables ...\n", cases, kSurveyVariables);
    const BenchFiles files = generate_bench_files(pattern, commands, cases, value_of);
    set_up_batch_session(files.directory, files.listing);
    std::vector<BestPasses> best;
    constexpr int kRounds = 3;
    benchmark::RegisterBenchmark("BM_InterleavedRounds",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state)
                                         state.SetIterationTime(run_round(files, commands, best, cases));
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kRounds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_bench_summary(commands, best);
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(files.directory, ignored);
    return 0;
}

}  // namespace kalv::bench
