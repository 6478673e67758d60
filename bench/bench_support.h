// What the benchmarks share: counting the allocations of the whole program,
// its peak memory, a scratch directory, the case-reader benchmark's survey
// of 20 numeric variables, as a dictionary and as text fields, and the batch
// session a command runs in. Included by one source file per benchmark
// program, which then owns the replaced operator new.
#pragma once

#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/os/process.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace kalv::bench {

// Allocations since the program started.
inline std::size_t allocation_count = 0;

inline void* counted_allocation(std::size_t size) {
    ++allocation_count;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// A fresh directory from a mkdtemp pattern, ending with '/'; exits on failure.
inline std::string make_scratch_directory(std::string pattern) {
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern + "/";
}

// The peak resident memory of the program so far (VmHWM), in KiB; -1 unknown.
inline long peak_memory_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// ---- the survey -------------------------------------------------------------

inline constexpr int kSurveyVariables = 20;
inline constexpr int kCharacterWidth = 9;  // C fields with 2 implied decimals, D fields with a point

// Values with two decimals, reproducible, of both signs.
inline double survey_value(int case_number, int variable) {
    const std::uint64_t mixed = static_cast<std::uint64_t>(case_number) * 2654435761u +
                                static_cast<std::uint64_t>(variable) * 40503u;
    const auto cents = static_cast<std::int64_t>(mixed % 2000000) - 1000000;  // -10000.00 .. 9999.99
    return static_cast<double>(cents) / 100.0;
}

// The dictionary: odd variables C fields, even ones D fields, or all 8-byte reals.
inline std::string survey_dictionary_text(bool binary) {
    std::string text = core::format_dictionary_header_record(0) + "\r\n";
    for (int v = 1; v <= kSurveyVariables; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = "Variable " + std::to_string(v);
        variable.id = "BEN";
        variable.md1 = -99999999;
        variable.md2 = 99999999;
        if (binary) {
            variable.type = 'F';
            variable.loc = (v - 1) * 8 + 1;
            variable.width = 8;
        } else {
            variable.type = v % 2 == 1 ? 'C' : 'D';
            variable.loc = (v - 1) * kCharacterWidth + 1;
            variable.width = kCharacterWidth;
            variable.ndec = v % 2 == 1 ? 2 : 0;
        }
        text += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    return text;
}

// Variable v's text field: the value in cents for a C field (decimals
// implied), with its point for a D field.
inline void append_survey_field(std::string& line, int variable, double value) {
    char field[32];
    if (variable % 2 == 1)
        std::snprintf(field, sizeof field, "%*lld", kCharacterWidth, static_cast<long long>(std::llround(value * 100)));
    else
        std::snprintf(field, sizeof field, "%*.2f", kCharacterWidth, value);
    line += field;
}

// Writes `cases` records of the survey's text fields, variable v of case c
// holding value_of(c, v).
inline void write_survey_data(const std::string& path, int cases, double (*value_of)(int, int)) {
    std::ofstream data(path, std::ios::binary);
    std::string line;
    for (int c = 1; c <= cases; ++c) {
        line.clear();
        for (int v = 1; v <= kSurveyVariables; ++v) append_survey_field(line, v, value_of(c, v));
        line += "\r\n";
        data << line;
    }
}

// ---- the session ----------------------------------------------------------

// A batch session on pages of 256 columns, its data directory `directory`,
// printing into `listing`.
inline void set_up_batch_session(const std::string& directory, const std::string& listing) {
    core::set_batch_mode(true);
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    core::session_settings().DataDirectory = directory;
    core::session_settings().PageWidth = 256;
    core::session_settings().PageLength = 32000;
    core::open_print_file(listing, false);
    core::listing_state().OutputUnit = core::kPrintFileUnit;
}

// The next pass's input, with the flags clear and no filter.
inline void assign_input(const std::string& dictionary, const std::string& data) {
    core::run_status() = core::RunStatus{};
    core::clear_file_assignments();
    core::clear_case_filter();
    core::assign_file("DICTIN", dictionary);
    core::assign_file("DATAIN", data);
}

// Reads the next command's statements from `run_file`, as the statement
// loop does after the command line `command_line`; exits when it cannot.
inline void open_command_run_file(const std::string& command, const std::string& command_line,
                                  const std::string& run_file) {
    core::session_state().CurrentCommandName = command;
    core::reset_statement_reader();
    core::reset_statement_log();
    core::set_statement_log_command_line(command_line);
    core::begin_command_statement_log();
    if (!core::open_statement_unit(core::kMainRunfileUnit, run_file)) {
        std::fprintf(stderr, "no run file %s\n", run_file.c_str());
        std::exit(1);
    }
}

// This thread's processor time, user and system: on a shared machine a
// steadier measure than the wall clock.
inline double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The whole process's processor time, every thread's: the measure of a
// command that runs on several threads.
inline double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What the threaded commands are told: KALV_THREADS, or every core.
inline std::string thread_setting() {
    const char* value = std::getenv("KALV_THREADS");
    return value != nullptr && *value != '\0' ? std::string("KALV_THREADS=") + value : "all cores (KALV_THREADS unset)";
}

// A whole decimal number and nothing else.
inline bool parse_count(const std::string& text, long long& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// A peer program run to its end: its exit status, the wall clock, and the
// processor time it and its children used.
struct PeerResult {
    int status = -1;
    double seconds = 0.0;
    double cpu_seconds = 0.0;
};

inline double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline PeerResult run_peer(const std::vector<std::string>& argv) {
    PeerResult result;
    const double cpu = children_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    result.status = platform::run_program_and_wait(argv);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu_seconds = children_cpu_seconds() - cpu;
    return result;
}

// Runs an R script through Rscript with `arguments` after it; the script
// writes two numbers into the file named by its last argument. False when R
// did not run or wrote no such line.
inline bool run_r_script(const std::string& path, const std::string& script, std::vector<std::string> arguments,
                         double& first, double& second) {
    std::ofstream(path) << script;
    std::filesystem::remove(arguments.back());
    arguments.insert(arguments.begin(), {"Rscript", "--vanilla", path});
    const PeerResult peer = run_peer(arguments);
    std::ifstream in(arguments.back());
    return peer.status == 0 && static_cast<bool>(in >> first >> second);
}

// One timed pass.
struct PassResult {
    long long cases = 0;
    double seconds = 0;
    double cpu_seconds = 0;
    std::size_t allocations = 0;
};

// Times one pass: wall clock, processor time and allocations.
inline PassResult timed_pass(const std::function<void()>& pass) {
    const std::size_t before = allocation_count;
    const double cpu = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    pass();
    PassResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu_seconds = thread_cpu_seconds() - cpu;
    result.allocations = allocation_count - before;
    result.cases = 1;
    return result;
}

// Prints the passes beside the bare pass: cases per second, the ratios by
// clock and processor time, and for the passes also timed on a file of
// `few_cases` cases what the whole file costs in allocations per further case.
inline void print_pass_table(const std::map<std::string, PassResult>& best, const std::vector<std::string>& names,
                             const std::map<std::string, PassResult>& few, int cases, int few_cases) {
    const PassResult& bare = best.at("bare pass");
    std::printf("\n%-20s %12s %12s %12s %14s\n", "pass (best of 3)", "cases/s", "x bare pass", "x bare, cpu",
                "allocs/case");
    for (const std::string& name : names) {
        const PassResult& r = best.at(name);
        std::printf("%-20s %12.0f %12.2f %12.2f", name.c_str(), cases / r.seconds, r.seconds / bare.seconds,
                    r.cpu_seconds / bare.cpu_seconds);
        if (const auto small = few.find(name); small != few.end())
            std::printf(" %14.6f", (static_cast<double>(r.allocations) - static_cast<double>(small->second.allocations)) /
                                       (cases - few_cases));
        std::printf("\n");
    }
}

// The baseline of the text-file commands: every line of the survey file read
// and each of its fields converted with strtod.
inline PassResult strtod_pass(const std::string& path) {
    return timed_pass([&] {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        double checksum = 0;
        while (std::getline(in, line))
            for (int f = 0; f < kSurveyVariables; ++f) checksum += std::strtod(line.c_str() + f * kCharacterWidth, nullptr);
        benchmark::DoNotOptimize(checksum);
    });
}

// Runs a data-management command as a batch run file would: `lines` after
// the command line, the units assigned to files of `directory`, the held
// outputs settled afterwards. Exits when the command fails.
inline void run_batch_command(const std::string& directory, const std::string& command,
                              const std::vector<std::string>& lines,
                              const std::vector<std::pair<std::string, std::string>>& files, void (*entry)()) {
    core::run_status() = core::RunStatus{};
    core::clear_file_assignments();
    core::session_state().CurrentCommandName = command;
    for (const auto& [unit, file] : files) core::assign_file(unit, directory + file);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    std::ofstream(directory + "job.run", std::ios::binary) << text;
    core::reset_statement_reader();
    core::open_statement_unit(core::kMainRunfileUnit, directory + "job.run");
    entry();
    core::finish_held_outputs(!core::aborted());
    core::close_statement_unit(core::kMainRunfileUnit);
    if (core::aborted()) {
        std::fprintf(stderr, "%s failed\n", command.c_str());
        std::exit(1);
    }
}

// The fastest pass by the wall clock, with the least processor time of all.
inline void keep_best(PassResult& best, const PassResult& result) {
    const double cpu = best.cases == 0 ? result.cpu_seconds : std::min(best.cpu_seconds, result.cpu_seconds);
    if (best.cases == 0 || result.seconds < best.seconds) best = result;
    best.cpu_seconds = cpu;
}

// Runs `pass` once per iteration of the benchmark, reporting its own wall
// clock and keeping the best.
template <class Pass>
void run_passes(benchmark::State& state, PassResult& best, Pass pass) {
    for (auto _ : state) {
        const PassResult result = pass();
        keep_best(best, result);
        state.SetIterationTime(result.seconds);
    }
}

// The case reader alone: GETDIC of variables 1..count as 8-byte reals,
// `lay_out` (UPDIC calls, or nothing), SETDIC, and every case read; exits
// unless `cases` were read.
template <class LayOut>
PassResult bare_reader_pass(int count, int missing_data_option, long long cases, LayOut lay_out) {
    std::vector<int> list;
    for (int v = 1; v <= count; ++v) list.push_back(v);
    int set = 0;
    PassResult result;
    const std::size_t allocations = allocation_count;
    const double cpu = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    core::getdic(set, "IN  ", core::kGetdicRealsWithLabels, 0, count, list, missing_data_option, 0);
    lay_out(set);
    core::setdic(set);
    double checksum = 0.0;
    for (int end = 0;;) {
        core::read_case(set, end);
        if (end != 0 || core::aborted()) break;
        checksum += core::case_values().real(1);
        ++result.cases;
    }
    core::end_data_pass(set, 3);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu_seconds = thread_cpu_seconds() - cpu;
    result.allocations = allocation_count - allocations;
    benchmark::DoNotOptimize(checksum);
    if (result.cases != cases) {
        std::fprintf(stderr, "bare pass read %lld cases\n", result.cases);
        std::exit(1);
    }
    return result;
}

}  // namespace kalv::bench

void* operator new(std::size_t size) { return kalv::bench::counted_allocation(size); }
void* operator new[](std::size_t size) { return kalv::bench::counted_allocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
