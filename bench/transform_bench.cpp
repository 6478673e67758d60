// TRANSFORM of 1,000,000 text records of 20 numeric fields (the case-reader
// benchmark's survey: C fields with implied decimals and D fields) to
// 8-byte reals (TYPE=F) and to character integers (TYPE=C), writing real
// output files, against a bare pass that reads the same lines and converts
// the same fields with strtod. Prints cases per second, the ratio to the
// bare pass, allocations per case and peak memory.
#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "datamgmt/transform/transform.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace kalv;
using bench::PassResult;

constexpr int kCases = 1'000'000;
constexpr int kFew = 10;

std::string directory;

void write_files(const std::string& name, int cases) {
    std::ofstream(directory + name + ".dic", std::ios::binary) << bench::survey_dictionary_text(false);
    bench::write_survey_data(directory + name + ".dat", cases, bench::survey_value);
}

PassResult transform_once(const std::string& name, const std::string& type) {
    return bench::timed_pass([&] {
        bench::run_batch_command(directory, "TRANSFORM", {"", "TYPE=" + type},
                                 {{"DICTIN", name + ".dic"}, {"DATAIN", name + ".dat"}, {"DICTOUT", "out.dic"},
                                  {"DATAOUT", "out.dat"}},
                                 datamgmt::run_transform_command);
    });
}

PassResult bare_pass() { return bench::strtod_pass(directory + "cases.dat"); }

std::map<std::string, PassResult> best;

void BM_BarePass(benchmark::State& state) {
    bench::run_passes(state, best["bare pass"], [] { return bare_pass(); });
}
void BM_TransformToReals(benchmark::State& state) {
    bench::run_passes(state, best["TRANSFORM TYPE=F"], [] { return transform_once("cases", "F"); });
}
void BM_TransformToCharacters(benchmark::State& state) {
    bench::run_passes(state, best["TRANSFORM TYPE=C"], [] { return transform_once("cases", "C"); });
}

constexpr int kRepetitions = 3;
BENCHMARK(BM_BarePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_TransformToReals)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_TransformToCharacters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

void print_summary() {
    // What the whole file costs beyond a file of a few cases, per further case.
    const std::map<std::string, PassResult> few = {{"TRANSFORM TYPE=F", transform_once("few", "F")},
                                                   {"TRANSFORM TYPE=C", transform_once("few", "C")}};
    bench::print_pass_table(best, {"bare pass", "TRANSFORM TYPE=F", "TRANSFORM TYPE=C"}, few, kCases, kFew);
    std::printf("\npeak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

int main(int argc, char** argv) {
    directory = bench::make_scratch_directory("/tmp/kalv-transform-bench-XXXXXX");
    std::printf("generating %d cases of %d fields ...\n", kCases, bench::kSurveyVariables);
    write_files("cases", kCases);
    write_files("few", kFew);
    bench::set_up_batch_session(directory, directory + "bench.lst");
    core::session_settings().OverwriteFiles = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
