// The case reader on 1,000,000 cases of 20 numeric variables: a text file of
// character fields and the same values as fixed binary reals, read plainly,
// through a 3-group filter, through a 30-instruction recode set and with
// missing-data replacement, and USTATS on the text file, against two bare
// loops over the same lines and fields: getline + strtod, and a memory-mapped
// file split with memchr and converted with std::from_chars. Every
// configuration runs once per round, rounds repeat, and the fastest pass of
// each counts, so that a busy machine slows all of them alike. Prints seconds,
// cases per second, nanoseconds per field, the ratio to each baseline,
// allocations per case and peak memory.
#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "descriptive/ustats/ustats.h"
#include "../tests/unit/support/recode_set_writer.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace kalv;

using bench::allocation_count;
using bench::kCharacterWidth;

int case_count = 1'000'000;  // the third argument can make it smaller, e.g. under valgrind
constexpr int kVariables = bench::kSurveyVariables;
constexpr int kLineLength = kVariables * kCharacterWidth;
constexpr int kBinaryRecordLength = kVariables * 8;

struct Files {
    std::string directory;
    std::string text_dictionary, text_data;
    std::string binary_dictionary, binary_data;
};
Files files;

// ---- the data -------------------------------------------------------------

void generate_files() {
    files.directory = bench::make_scratch_directory("/tmp/kalv-case-reader-bench-XXXXXX");
    files.text_dictionary = files.directory + "text.dic";
    files.text_data = files.directory + "text.dat";
    files.binary_dictionary = files.directory + "binary.dic";
    files.binary_data = files.directory + "binary.dat";
    std::ofstream(files.text_dictionary, std::ios::binary) << bench::survey_dictionary_text(false);
    std::ofstream(files.binary_dictionary, std::ios::binary) << bench::survey_dictionary_text(true);

    std::ofstream text(files.text_data, std::ios::binary);
    std::ofstream binary(files.binary_data, std::ios::binary);
    std::string header = "HDR";
    header += '\x01';
    header += '\x00';
    for (int shift = 0; shift < 32; shift += 8) header += static_cast<char>((kBinaryRecordLength >> shift) & 0xFF);
    header += ' ';
    binary << header;
    std::string line;
    std::string record;
    for (int c = 1; c <= case_count; ++c) {
        line.clear();
        record.clear();
        for (int v = 1; v <= kVariables; ++v) {
            const double value = bench::survey_value(c, v);
            bench::append_survey_field(line, v, value);
            const auto bits = std::bit_cast<std::uint64_t>(value);
            for (int i = 0; i < 8; ++i) record += static_cast<char>((bits >> (8 * i)) & 0xFF);
        }
        line += "\r\n";
        text << line;
        binary << record;
    }
}

// ---- the session --------------------------------------------------------------

void set_up_session() {
    core::set_batch_mode(true);
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    core::session_settings().DataDirectory = files.directory;
    core::open_print_file(files.directory + "bench.lst", false);
    core::listing_state().OutputUnit = core::kPrintFileUnit;
}

enum class Layout { Text, Binary };

struct Configuration {
    Layout layout = Layout::Text;
    bool filter = false;
    bool recode = false;
    bool missing_data = false;
    bool as_export = false;  // numbers as 16-character text with their decimals, as EXPORT reads them
};

// A set of 30 instructions: 28 arithmetic steps on the variables into a
// temporary, its value into R1, END.
std::vector<char> thirty_instruction_set() {
    using namespace test_support;
    core::LoadedRecodeSet set;
    for (int v = 1; v <= kVariables; ++v) set.variables.push_back(v);
    set.variables.push_back(-1);
    set.header.temporary_count = 1;
    const int opcodes[] = {core::kRecodeAdd, core::kRecodeMult, core::kRecodeSub};
    for (int i = 0; i < 28; ++i)
        set.instructions.push_back(
            instruction(opcodes[i % 3], var(i % kVariables + 1), temp(1), temp(1), i + 2));
    set.instructions.push_back(instruction(core::kRecodeAssi, none(), temp(1), rvar(kVariables + 1), 30));
    set.instructions.push_back(end_instruction());
    return serialise_recode_set(set);
}

struct PassResult {
    long long cases = 0;
    double seconds = 0;      // wall clock
    double cpu_seconds = 0;  // this thread's processor time, user and system
    std::size_t steady_allocations = 0;  // after the first case, up to the last
    long peak_kib = 0;                   // resident memory at its highest during the pass
};

// Wall clock and the thread's processor time; on a shared machine the second
// is the steadier measure.
class Stopwatch {
public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(thread_cpu_seconds()) {}
    void stop(PassResult& result) const {
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
        result.cpu_seconds = thread_cpu_seconds() - cpu_;
    }

private:
    static double thread_cpu_seconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};

PassResult read_one_pass(const Configuration& config) {
    core::run_status() = core::RunStatus{};
    core::clear_file_assignments();
    const bool binary = config.layout == Layout::Binary;
    core::assign_file("DICTIN", binary ? files.binary_dictionary : files.text_dictionary);
    core::assign_file("DATAIN", binary ? files.binary_data : files.text_data);
    core::clear_case_filter();
    if (config.filter)
        core::compile_filter_statement("INCLUDEV1<-1000000ORV2<-1000000ORV3>-1000000",
                                       core::case_filter());
    if (config.recode) core::store_recode_set(1, thirty_instruction_set());

    std::vector<int> list;
    for (int v = 1; v <= kVariables; ++v) list.push_back(v);
    if (config.recode) list.push_back(-1);
    int count = static_cast<int>(list.size());
    int set = 0;
    core::getdic(set, "IN  ", config.as_export ? "110000O" : "110010F", 0, count, list, config.missing_data ? 1 : 0,
                 config.recode ? 1 : 0);
    if (config.as_export)
        for (int i = 1; i <= count; ++i) core::updic(set, 0, 16, -1, core::kCharacterReal, i);
    core::setdic(set);
    if (core::aborted()) {
        std::fprintf(stderr, "GETDIC failed\n");
        std::exit(1);
    }

    PassResult result;
    std::size_t first = 0;
    std::size_t last = 0;
    double checksum = 0;
    const Stopwatch stopwatch;
    for (int end = 0;;) {
        core::read_case(set, end);
        if (end != 0) break;
        if (result.cases == 0) first = allocation_count;
        last = allocation_count;
        checksum += config.as_export ? core::case_values().text(1, 16).back() : core::case_values().real(1);
        ++result.cases;
    }
    stopwatch.stop(result);
    result.steady_allocations = last - first;
    benchmark::DoNotOptimize(checksum);
    core::end_data_pass(set, 3);
    if (core::aborted() || result.cases != case_count) {
        std::fprintf(stderr, "pass failed after %lld cases\n", result.cases);
        std::exit(1);
    }
    return result;
}

// Starts the peak resident memory afresh from what is resident now.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The first baseline: the same lines through getline, the same fields through strtod.
PassResult read_strtod_baseline() {
    PassResult result;
    const Stopwatch stopwatch;
    std::ifstream in(files.text_data, std::ios::binary);
    std::string line;
    char field[kCharacterWidth + 1];
    double checksum = 0;
    while (std::getline(in, line)) {
        for (int v = 0; v < kVariables; ++v) {
            line.copy(field, kCharacterWidth, static_cast<std::size_t>(v * kCharacterWidth));
            field[kCharacterWidth] = '\0';
            checksum += std::strtod(field, nullptr);
        }
        ++result.cases;
    }
    stopwatch.stop(result);
    benchmark::DoNotOptimize(checksum);
    return result;
}

// The second baseline, the floor the reader is held to: the file mapped into
// memory, lines found with memchr, each field's leading blanks skipped and the
// rest converted by std::from_chars.
PassResult read_from_chars_baseline() {
    PassResult result;
    const Stopwatch stopwatch;
    double checksum = 0;
    {
        const bench::MappedFile file(files.text_data);
        const char* next = file.begin();
        const char* const end = file.end();
        while (next < end) {
            const char* newline = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
            const char* line_end = newline != nullptr ? newline : end;
            for (int v = 0; v < kVariables; ++v) {
                const char* p = next + v * kCharacterWidth;
                const char* field_end = p + kCharacterWidth;
                while (p < field_end && *p == ' ') ++p;
                double value = 0;
                std::from_chars(p, field_end, value);
                checksum += value;
            }
            ++result.cases;
            next = line_end + 1;
        }
    }
    stopwatch.stop(result);
    benchmark::DoNotOptimize(checksum);
    return result;
}

// The text file's lines alone, through read_record.
PassResult read_lines_only() {
    core::run_status() = core::RunStatus{};
    core::clear_file_assignments();
    core::assign_file("DATAIN", files.text_data);
    core::LogicalFile file;
    int record_length = 0;
    int recfm = -1;
    core::open_logical_file("DATAIN", file, record_length, recfm, core::kReadMode);
    std::string buffer(64000, ' ');
    PassResult result;
    const Stopwatch stopwatch;
    int length = 0;
    long long characters = 0;
    while (core::read_record(file, buffer, length) == 0) {
        characters += length;
        ++result.cases;
    }
    stopwatch.stop(result);
    benchmark::DoNotOptimize(characters);
    core::close_logical_file(file, "KEEP");
    return result;
}

// USTATS on the text file, all 20 variables, run as the statement loop runs
// it in batch; its listing goes to the print file.
PassResult run_ustats() {
    core::run_status() = core::RunStatus{};
    core::clear_file_assignments();
    core::clear_case_filter();
    core::assign_file("DICTIN", files.text_dictionary);
    core::assign_file("DATAIN", files.text_data);
    const std::string run_file = files.directory + "ustats.run";
    std::ofstream(run_file, std::ios::binary) << "Benchmark\r\nVARS=V1-V" << kVariables << "\r\n";
    core::session_state().CurrentCommandName = "USTATS";
    core::reset_statement_reader();
    core::reset_statement_log();
    core::set_statement_log_command_line("USTATS DICTIN=text.dic DATAIN=text.dat");
    core::begin_command_statement_log();
    if (!core::open_statement_unit(core::kMainRunfileUnit, run_file)) {
        std::fprintf(stderr, "cannot open %s\n", run_file.c_str());
        std::exit(1);
    }

    PassResult result;
    const std::size_t allocations_before = allocation_count;
    const Stopwatch stopwatch;
    descriptive::run_ustats_command();
    stopwatch.stop(result);
    result.steady_allocations = allocation_count - allocations_before;  // the whole command
    core::close_statement_unit(core::kMainRunfileUnit);
    if (core::aborted()) {
        std::fprintf(stderr, "USTATS failed\n");
        std::exit(1);
    }
    result.cases = case_count;
    return result;
}

// The fastest pass of each configuration, by name, in order of first run.
std::vector<std::string> order;
std::map<std::string, PassResult> best;

void record(const std::string& name, const PassResult& result) {
    auto [it, inserted] = best.emplace(name, result);
    if (inserted) {
        order.push_back(name);
        return;
    }
    // The fastest of each measure, the highest memory of every round.
    PassResult& kept = it->second;
    const long peak = std::max(kept.peak_kib, result.peak_kib);
    const double cpu_seconds = std::min(kept.cpu_seconds, result.cpu_seconds);
    if (result.seconds < kept.seconds) kept = result;
    kept.peak_kib = peak;
    kept.cpu_seconds = cpu_seconds;
}

constexpr const char* kStrtod = "baseline strtod";
constexpr const char* kFromChars = "baseline from_chars";
constexpr const char* kUstats = "USTATS";

struct Run {
    const char* name;
    PassResult (*pass)();
};

PassResult text_pass() { return read_one_pass({}); }
PassResult filter_pass() { return read_one_pass({Layout::Text, true, false, false}); }
PassResult recode_pass() { return read_one_pass({Layout::Text, false, true, false}); }
PassResult missing_data_pass() { return read_one_pass({Layout::Text, false, false, true}); }
PassResult binary_pass() { return read_one_pass({Layout::Binary, false, false, false}); }
PassResult export_layout_pass() { return read_one_pass({Layout::Text, false, false, false, true}); }

const Run kRuns[] = {
    {kStrtod, read_strtod_baseline},
    {kFromChars, read_from_chars_baseline},
    {"read_record lines only", read_lines_only},
    {"read_case text", text_pass},
    {"read_case text + 3-group filter", filter_pass},
    {"read_case text + 30-instr. recode", recode_pass},
    {"read_case text + missing data", missing_data_pass},
    {"read_case binary F8", binary_pass},
    {"read_case text as D16 (EXPORT)", export_layout_pass},
    {kUstats, run_ustats},
};

void print_summary(int rounds) {
    const auto baseline = [](const char* name) {
        const auto found = best.find(name);
        return found != best.end() ? found->second : PassResult{0, std::nan(""), std::nan("")};
    };
    const PassResult strtod = baseline(kStrtod);
    const PassResult from_chars = baseline(kFromChars);
    std::printf("\n%d cases x %d fields, the fastest of %d rounds (wall clock and thread CPU time)\n",
                case_count, kVariables, rounds);
    std::printf("%-34s %8s %8s %9s %11s %11s %9s %12s %10s\n", "configuration", "seconds", "cpu s",
                "ns/field", "x from_chars", "(cpu)", "x strtod", "allocs/case", "peak KiB");
    for (const std::string& name : order) {
        const PassResult& r = best[name];
        const double ns_per_field = r.seconds * 1e9 / (static_cast<double>(r.cases) * kVariables);
        const bool is_baseline = name == kStrtod || name == kFromChars;
        // USTATS counts the whole command, the reader the cases after the first.
        const double allocations =
            name == kUstats ? static_cast<double>(r.steady_allocations) / static_cast<double>(r.cases)
            : r.cases > 1   ? static_cast<double>(r.steady_allocations) / static_cast<double>(r.cases - 1)
                            : 0.0;
        std::printf("%-34s %8.3f %8.3f %9.2f %11.2f %11.2f %9.2f", name.c_str(), r.seconds, r.cpu_seconds,
                    ns_per_field, r.seconds / from_chars.seconds, r.cpu_seconds / from_chars.cpu_seconds,
                    r.seconds / strtod.seconds);
        if (is_baseline) std::printf(" %12s", "-");
        else std::printf(" %12.6f", allocations);
        std::printf(" %10ld\n", r.peak_kib);
    }
    std::printf("\npeak KiB: resident memory at its highest during the pass (the mapped file counts);\n"
                "text file %.1f MiB, binary file %.1f MiB\n",
                static_cast<double>(std::filesystem::file_size(files.text_data)) / (1024.0 * 1024.0),
                static_cast<double>(std::filesystem::file_size(files.binary_data)) / (1024.0 * 1024.0));
}

}  // namespace

// Optional arguments: the number of rounds (default 5), the name of the one
// configuration to run ("" for all), the number of cases (for profiling).
int main(int argc, char** argv) {
    long long rounds = 5;
    long long cases = case_count;
    const std::string only = argc > 2 ? argv[2] : "";
    const bool known = only.empty() || std::any_of(std::begin(kRuns), std::end(kRuns),
                                                   [&](const Run& run) { return only == run.name; });
    if (argc > 4 || (argc > 1 && (!bench::parse_count(argv[1], rounds) || rounds < 1 || rounds > 1000)) || !known ||
        (argc > 3 && (!bench::parse_count(argv[3], cases) || cases < 1 || cases > 100'000'000))) {
        std::fprintf(stderr, "usage: %s [ROUNDS [CONFIGURATION [CASES]]]\n  configurations:", argv[0]);
        for (const Run& run : kRuns) std::fprintf(stderr, " \"%s\"", run.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    case_count = static_cast<int>(cases);
    std::printf("generating %d cases x %d variables ...\n", case_count, kVariables);
    generate_files();
    set_up_session();
    for (int round = 1; round <= rounds; ++round) {
        for (const Run& run : kRuns) {
            if (!only.empty() && only != run.name) continue;
            reset_peak_memory();
            PassResult result = run.pass();
            result.peak_kib = bench::peak_memory_kib();
            record(run.name, result);
            std::printf("round %d  %-34s %8.3f s  %8.3f s cpu\n", round, run.name, result.seconds,
                        result.cpu_seconds);
            std::fflush(stdout);
        }
    }
    print_summary(static_cast<int>(rounds));
    kalv::core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(files.directory, ignored);
    return 0;
}
