// The case reader on 1,000,000 cases of 20 numeric variables: a text file of
// character fields and the same values as fixed binary reals, read plainly,
// through a 3-group filter, through a 30-instruction recode set and with
// missing-data replacement, against a baseline that reads the same lines and
// converts the same fields with strtod. Prints cases per second, nanoseconds
// per field, the ratio to the baseline, allocations per case and peak memory.
#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "../tests/unit/support/recode_set_writer.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <bit>
#include <chrono>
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

constexpr int kCases = 1'000'000;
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
    for (int c = 1; c <= kCases; ++c) {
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
    double seconds = 0;
    std::size_t steady_allocations = 0;  // after the first case, up to the last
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
    core::getdic(set, "IN  ", "110010F", 0, count, list, config.missing_data ? 1 : 0,
                 config.recode ? 1 : 0);
    core::setdic(set);
    if (core::aborted()) {
        std::fprintf(stderr, "GETDIC failed\n");
        std::exit(1);
    }

    PassResult result;
    std::size_t first = 0;
    std::size_t last = 0;
    double checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int end = 0;;) {
        core::read_case(set, end);
        if (end != 0) break;
        if (result.cases == 0) first = allocation_count;
        last = allocation_count;
        checksum += core::case_values().real(1);
        ++result.cases;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.steady_allocations = last - first;
    benchmark::DoNotOptimize(checksum);
    core::end_data_pass(set, 3);
    if (core::aborted() || result.cases != kCases) {
        std::fprintf(stderr, "pass failed after %lld cases\n", result.cases);
        std::exit(1);
    }
    return result;
}

// The baseline: the same lines, the same fields, strtod.
PassResult read_baseline() {
    PassResult result;
    const auto start = std::chrono::steady_clock::now();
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
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(checksum);
    return result;
}

// The fastest pass of each configuration, by name, in order of first run.
std::vector<std::string> order;
std::map<std::string, PassResult> best;

void record(const std::string& name, const PassResult& result) {
    auto [it, inserted] = best.emplace(name, result);
    if (inserted) order.push_back(name);
    else if (result.seconds < it->second.seconds) it->second = result;
}

void run_configuration(benchmark::State& state, const std::string& name, const Configuration& config) {
    for (auto _ : state) {
        const PassResult result = read_one_pass(config);
        record(name, result);
        state.SetIterationTime(result.seconds);
    }
    state.counters["cases/s"] = benchmark::Counter(static_cast<double>(kCases) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void BM_Baseline_strtod(benchmark::State& state) {
    for (auto _ : state) {
        const PassResult result = read_baseline();
        record("baseline strtod", result);
        state.SetIterationTime(result.seconds);
    }
}
void BM_Text(benchmark::State& state) { run_configuration(state, "text", {}); }
void BM_Text_Filter3(benchmark::State& state) {
    run_configuration(state, "text + 3-group filter", {Layout::Text, true, false, false});
}
void BM_Text_Recode30(benchmark::State& state) {
    run_configuration(state, "text + 30-instruction recode", {Layout::Text, false, true, false});
}
void BM_Text_MissingData(benchmark::State& state) {
    run_configuration(state, "text + missing data", {Layout::Text, false, false, true});
}
void BM_BinaryF8(benchmark::State& state) {
    run_configuration(state, "binary F8", {Layout::Binary, false, false, false});
}

constexpr int kRepetitions = 3;
BENCHMARK(BM_Baseline_strtod)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_Text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_Text_Filter3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_Text_Recode30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_Text_MissingData)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_BinaryF8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

void print_summary() {
    const auto baseline = best.find("baseline strtod");
    std::printf("\n%-32s %12s %10s %10s %14s\n", "configuration (best of 3)", "cases/s", "ns/field",
                "x baseline", "allocs/case");
    for (const std::string& name : order) {
        const PassResult& r = best[name];
        const double per_second = static_cast<double>(r.cases) / r.seconds;
        const double ns_per_field = r.seconds * 1e9 / (static_cast<double>(r.cases) * kVariables);
        const double ratio = baseline != best.end() ? r.seconds / baseline->second.seconds : 0.0;
        const double allocations =
            r.cases > 1 ? static_cast<double>(r.steady_allocations) / static_cast<double>(r.cases - 1) : 0.0;
        std::printf("%-32s %12.0f %10.2f %10.2f %14.6f\n", name.c_str(), per_second, ns_per_field, ratio,
                    name == "baseline strtod" ? 0.0 : allocations);
    }
    std::printf("\npeak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("generating %d cases x %d variables ...\n", kCases, kVariables);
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
