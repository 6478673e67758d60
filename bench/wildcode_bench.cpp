// WILDCODE and CONCHECK over 1,000,000 text records of 20 numeric fields,
// beside a bare pass that reads the same lines and converts the same fields
// with strtod. WILDCODE checks every field against MIN/MAX and a VALID list
// of 50 codes (the data hold no wild code); CONCHECK runs a recode set of 10
// conditions that never fire. Prints cases per second, the ratio to the bare
// pass, allocations per case and peak memory.
#include "core/listing/listing.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "datamgmt/concheck/concheck.h"
#include "datamgmt/wildcode/wildcode.h"
#include "bench_support.h"
#include "../tests/unit/support/recode_set_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kalv;
using bench::PassResult;

constexpr int kCases = 1'000'000;
constexpr int kFew = 10;
constexpr int kConditions = 10;

std::string directory;

// Codes 1 to 50, all valid.
double valid_code(int case_number, int variable) { return (case_number * 7 + variable * 3) % 50 + 1; }

void write_files(const std::string& name, int cases) {
    std::ofstream(directory + name + ".dic", std::ios::binary) << bench::survey_dictionary_text(false);
    bench::write_survey_data(directory + name + ".dat", cases, valid_code);
}

// R101..R110: R(100+k) = Vk - Vk, which is never 1.
std::vector<char> conditions_set() {
    using namespace test_support;
    core::LoadedRecodeSet set;
    for (int k = 1; k <= kConditions; ++k) set.variables.push_back(k);
    for (int k = 1; k <= kConditions; ++k) set.variables.push_back(-(100 + k));
    for (int k = 1; k <= kConditions; ++k)
        set.instructions.push_back(instruction(core::kRecodeSub, var(k), var(k), rvar(kConditions + k), k + 1));
    set.instructions.push_back(end_instruction());
    return serialise_recode_set(set);
}

PassResult wildcode_once(const std::string& name) {
    return bench::timed_pass([&] {
        bench::run_batch_command(directory, "WILDCODE", {"", "MAXE=300", "VARS=V1-V20 MIN=1 MAX=50 CODES=1-50"},
                                 {{"DICTIN", name + ".dic"}, {"DATAIN", name + ".dat"}}, datamgmt::run_wildcode_command);
    });
}

PassResult concheck_once(const std::string& name) {
    std::vector<std::string> lines = {"", "RECODE=1"};
    for (int k = 1; k <= kConditions; ++k)
        lines.push_back("TEST=R" + std::to_string(100 + k) + " VARS=V" + std::to_string(k) + " NAME='Condition " +
                        std::to_string(k) + "'");
    return bench::timed_pass([&] {
        bench::run_batch_command(directory, "CONCHECK", lines, {{"DICTIN", name + ".dic"}, {"DATAIN", name + ".dat"}},
                                 datamgmt::run_concheck_command);
    });
}

PassResult bare_pass() { return bench::strtod_pass(directory + "cases.dat"); }

std::map<std::string, PassResult> best;

void BM_BarePass(benchmark::State& state) {
    bench::run_passes(state, best["bare pass"], [] { return bare_pass(); });
}
void BM_Wildcode(benchmark::State& state) {
    bench::run_passes(state, best["WILDCODE"], [] { return wildcode_once("cases"); });
}
void BM_Concheck(benchmark::State& state) {
    bench::run_passes(state, best["CONCHECK"], [] { return concheck_once("cases"); });
}

constexpr int kRepetitions = 3;
BENCHMARK(BM_BarePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_Wildcode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_Concheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

void print_summary() {
    // What the whole file costs beyond a file of a few cases, per further case.
    const std::map<std::string, PassResult> few = {{"WILDCODE", wildcode_once("few")},
                                                   {"CONCHECK", concheck_once("few")}};
    bench::print_pass_table(best, {"bare pass", "WILDCODE", "CONCHECK"}, few, kCases, kFew);
    std::printf("\npeak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

int main(int argc, char** argv) {
    directory = bench::make_scratch_directory("/tmp/kalv-wildcode-bench-XXXXXX");
    std::printf("generating %d cases of %d fields ...\n", kCases, bench::kSurveyVariables);
    write_files("cases", kCases);
    write_files("few", kFew);
    bench::set_up_batch_session(directory, directory + "bench.lst");
    core::store_recode_set(1, conditions_set());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
