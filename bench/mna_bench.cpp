// MNA on 1,000,000 cases: a dependent variable of 5 codes and 5 predictors
// of 10 codes each (the dependent leaning on the first two), unweighted and
// weighted. The bare pass reads the same variables in MNA's layout (codes
// as 4-byte integers, the weight a 4-byte real) and does nothing else; the
// same pass in the usual layout of 8-byte reals is shown beside it, since
// the case reader converts integer fields more slowly than reals;
// each run is split into the data pass, the normal equations, the solution
// with the tables (one factorisation of Q = 46, five refined right-hand
// sides) and the classification pass. Best of 3; prints seconds by the
// clock and in processor time, their ratios to the bare pass and
// allocations per case.
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/dictionary/dictionary_records.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "regression/mna/mna.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kalv;

using bench::allocation_count;

constexpr int kCases = 1'000'000;
constexpr int kVariables = 7;  // dependent, 5 predictors, weight
constexpr int kRounds = 3;

std::string directory;

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    return x;
}

void generate_files() {
    directory = bench::make_scratch_directory("/tmp/kalv-mna-bench-XXXXXX");
    std::string dictionary = core::format_dictionary_header_record(0) + "\r\n";
    for (int v = 1; v <= kVariables; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = v == 1 ? "Choice" : v == kVariables ? "Weight" : "Predictor " + std::to_string(v);
        variable.id = "BEN";
        variable.type = 'C';
        variable.loc = (v - 1) * 3 + 1;
        variable.width = 3;
        variable.md1 = 1500000000;
        variable.md2 = 1600000000;
        dictionary += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    std::ofstream(directory + "bench.dic", std::ios::binary) << dictionary;
    std::ofstream data(directory + "bench.dat", std::ios::binary);
    char line[64];
    for (int c = 1; c <= kCases; ++c) {
        int codes[6];
        for (int v = 2; v <= 6; ++v) codes[v - 1] = 1 + static_cast<int>(mix(c * 7919ull + v) % 10);
        const int noise = static_cast<int>(mix(c * 104729ull) % 10);
        codes[0] = 1 + (codes[1] / 3 + codes[2] / 4 + noise / 4) % 5;
        const int weight = 1 + static_cast<int>(mix(c * 31ull + 5) % 3);
        std::snprintf(line, sizeof line, "%3d%3d%3d%3d%3d%3d%3d\r\n", codes[0], codes[1], codes[2], codes[3],
                      codes[4], codes[5], weight);
        data << line;
    }
    std::ofstream(directory + "unweighted.run", std::ios::binary) << "MNA bench\r\nDEPV=1 VARS=V2-V6\r\n";
    std::ofstream(directory + "weighted.run", std::ios::binary) << "MNA bench\r\nDEPV=1 VARS=V2-V6 WT=7\r\n";
}

void assign_input() { bench::assign_input(directory + "bench.dic", directory + "bench.dat"); }

void open_run_file(const std::string& name) {
    core::session_state().CurrentCommandName = "MNA";
    core::reset_statement_reader();
    core::reset_statement_log();
    core::set_statement_log_command_line("MNA DICTIN=bench.dic DATAIN=bench.dat");
    core::begin_command_statement_log();
    if (!core::open_statement_unit(core::kMainRunfileUnit, directory + name + ".run")) {
        std::fprintf(stderr, "no run file\n");
        std::exit(1);
    }
}

// The best of the rounds: the least wall-clock time and, apart, the least
// processor time (steadier on a shared machine).
struct Timing {
    double seconds = 1e300;
    double cpu_seconds = 1e300;
    double allocations_per_case = 0.0;
    void keep(double s, double cpu, std::size_t allocations) {
        cpu_seconds = std::min(cpu_seconds, cpu);
        if (s < seconds) {
            seconds = s;
            allocations_per_case = static_cast<double>(allocations) / kCases;
        }
    }
};

template <class F>
void timed(Timing& t, F f) {
    const bench::PassResult result = bench::timed_pass(f);
    t.keep(result.seconds, result.cpu_seconds, result.allocations);
}

// The bare passes in MNA's layout, and in 8-byte reals.
Timing bare_unweighted, bare_weighted, reals_unweighted, reals_weighted;

struct RunTimings {
    Timing data, equations, solve, classification;
};
RunTimings unweighted, weighted;

void fail(const char* what) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

void bare_pass(int count, bool mna_layout, Timing& t) {
    assign_input();
    const bench::PassResult result = bench::bare_reader_pass(count, 0, kCases, [&](int set) {
        if (!mna_layout) return;
        for (int position = 1; position <= count; ++position) {
            if (position == kVariables)
                core::updic(set, 0, 0, -1, 'F', position);
            else
                core::updic(set, 0, 0, 0, 'I', position);
        }
    });
    t.keep(result.seconds, result.cpu_seconds, result.allocations);
}

void run(const std::string& name, RunTimings& t) {
    using namespace regression;
    assign_input();
    open_run_file(name);
    mna_state() = MnaState{};
    mna_work() = MnaWork{};
    read_mna_options();
    if (core::aborted()) fail("options");
    timed(t.data, [] { read_mna_cases(); });
    if (core::aborted() || mna_state().CasesUsed != kCases) fail("data pass");
    list_mna_predictor_codes();
    timed(t.equations, [] { build_mna_normal_equations(); });
    timed(t.solve, [] { write_mna_coefficient_tables(); });
    if (core::aborted()) fail("solution");
    timed(t.classification, [] { classify_mna_cases(); });
    core::end_data_pass(mna_state().UnitSet, 3);
    mna_state().UnitSet = 0;
    core::close_statement_unit(core::kMainRunfileUnit);
}

void BM_BarePass(benchmark::State& s) {
    for (auto _ : s) {
        bare_pass(kVariables - 1, true, bare_unweighted);
        bare_pass(kVariables, true, bare_weighted);
        bare_pass(kVariables - 1, false, reals_unweighted);
        bare_pass(kVariables, false, reals_weighted);
    }
}
void BM_Unweighted(benchmark::State& s) {
    for (auto _ : s) run("unweighted", unweighted);
}
void BM_Weighted(benchmark::State& s) {
    for (auto _ : s) run("weighted", weighted);
}

BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_Unweighted)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_Weighted)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void print_row(const char* label, const Timing& t, const Timing& bare) {
    std::printf("%-30s %9.3f %8.2f %9.3f %8.2f %12.6f\n", label, t.seconds, t.seconds / bare.seconds, t.cpu_seconds,
                t.cpu_seconds / bare.cpu_seconds, t.allocations_per_case);
}

void print_run(const char* name, const RunTimings& t, const Timing& bare, const Timing& reals) {
    std::printf("\n%s\n", name);
    print_row("  bare pass", bare, bare);
    print_row("  bare pass, 8-byte reals", reals, bare);
    print_row("  read_mna_cases", t.data, bare);
    print_row("  normal equations", t.equations, bare);
    print_row("  solution and tables", t.solve, bare);
    print_row("  classification pass", t.classification, bare);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("generating %d cases x %d variables ...\n", kCases, kVariables);
    generate_files();
    bench::set_up_batch_session(directory, directory + "bench.lst");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-30s %9s %8s %9s %8s %12s\n", "best of 3", "seconds", "/ bare", "cpu s", "/ bare", "allocs/case");
    print_run("unweighted", unweighted, bare_unweighted, reals_unweighted);
    print_run("weighted", weighted, bare_weighted, reals_weighted);
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
