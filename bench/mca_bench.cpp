// MCA on 1,000,000 text cases: a real dependent variable and 5 predictors of
// 10 codes (0-9) correlated at about 0.3, unweighted and weighted. The bare
// pass reads the same variables and does nothing else; each run is split
// into the data pass, the tables, the iteration at CUTOFF .005 and at 1E-10
// and the report. Best of 3; prints seconds, the ratios to the bare pass, the
// sweeps and the time per sweep, and the allocations per case. The ratios
// by processor time are the steadier on a shared machine.
#include "core/cases/case_reader.h"
#include "core/dictionary/dictionary_records.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "regression/mca/mca.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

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

// Splits the MCA command into its stages and times each against a bare read of the same variables,
// without and with a weight. bare_pass and run keep their best results in global objects while
// Google Benchmark only repeats them, and main prints the tables at the end. run clears mca_state
// and mca_work, reads the options and then goes through data pass, tables, iteration and report,
// each stage building on what the earlier ones left in that shared state.
constexpr int kCases = 1'000'000;
constexpr int kVariables = 7;  // dependent, 5 predictors, weight
constexpr int kRounds = 3;

std::string directory;

// Has no state of its own: equal input gives equal output, so the data are the same in every run.
// Callers multiply the case number by different factors to get separate streams for the shared
// code, the predictors, the noise and the weight.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return x;
}

void generate_files() {
    directory = bench::make_scratch_directory("/tmp/kalv-mca-bench-XXXXXX");
    std::string dictionary = core::format_dictionary_header_record(0) + "\r\n";
    for (int v = 1; v <= kVariables; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = v == 1 ? "Score" : v == kVariables ? "Weight" : "Predictor " + std::to_string(v);
        variable.id = "BEN";
        variable.type = 'C';
        // V1 fills columns 1 to 8 and the others two columns each, V2 from 9 and V7 from 19. The
        // format of the data line below must match.
        variable.loc = v == 1 ? 1 : 9 + (v - 2) * 2;
        variable.width = v == 1 ? 8 : 2;
        // Far above every value written, so no case is missing; run requires all cases to be used.
        variable.md1 = 1500000000;
        variable.md2 = 1600000000;
        dictionary += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    std::ofstream(directory + "bench.dic", std::ios::binary) << dictionary;
    std::ofstream data(directory + "bench.dat", std::ios::binary);
    char line[64];
    for (std::uint64_t c = 1; c <= kCases; ++c) {
        // Each predictor takes a shared code with probability .55, so that
        // two predictors correlate at about .3.
        const int shared = static_cast<int>(mix(c * 7919ull) % 10);
        int codes[5];
        double y = 50.0;
        for (int p = 0; p < 5; ++p) {
            const std::uint64_t r = mix(c * 104729ull + static_cast<std::uint64_t>(p));
            // One draw serves twice: its remainder by 100 makes the choice, its bits from 8 up
            // give the predictor's own code. For r = 1060 the remainder is 60, so the code is 1060
            // >> 8 = 4. Two predictors both take the shared code in 0.55 x 0.55, about 0.30, of
            // the cases.
            codes[p] = r % 100 < 55 ? shared : static_cast<int>((r >> 8) % 10);
            // The effects grow from 0.5 to 2.5 per code, adding at most 67.5 to the base of 50.
            y += (p + 1) * 0.5 * codes[p];
        }
        // Noise from -10.00 to 9.99, which keeps y between 40.00 and 127.49, well within its 8
        // columns.
        y += static_cast<double>(mix(c * 31ull + 5) % 2000) / 100.0 - 10.0;
        const int weight = 1 + static_cast<int>(mix(c * 17ull + 3) % 3);
        std::snprintf(line, sizeof line, "%8.2f%2d%2d%2d%2d%2d%2d\r\n", y, codes[0], codes[1], codes[2], codes[3],
                      codes[4], weight);
        data << line;
    }
    // Both runs read the same data file; only the weighted one names V7, hence the different
    // variable counts of the two bare passes.
    std::ofstream(directory + "unweighted.run", std::ios::binary) << "MCA bench\r\nDEPV=1 VARS=V2-V6 TEST=CUTOFF\r\n";
    std::ofstream(directory + "weighted.run", std::ios::binary)
        << "MCA bench\r\nDEPV=1 VARS=V2-V6 WT=7 TEST=CUTOFF\r\n";
}

void assign_input() { bench::assign_input(directory + "bench.dic", directory + "bench.dat"); }

void open_run_file(const std::string& name) {
    bench::open_command_run_file("MCA", "MCA DICTIN=bench.dic DATAIN=bench.dat", directory + name + ".run");
}

// The best pass of a step, and the sweeps of the best when it iterates.
struct Timing {
    bench::PassResult best;
    int sweeps = 0;
    double allocations_per_case() const { return static_cast<double>(best.allocations) / kCases; }
};

template <class F>
void timed(Timing& t, F f, bool iteration = false) {
    const bench::PassResult result = bench::timed_pass(f);
    // Must come before keep_best, which may replace t.best and so change the outcome of this test.
    // The sweep count then belongs to the run whose time is kept.
    if (t.best.cases == 0 || result.seconds < t.best.seconds)
        t.sweeps = iteration ? regression::mca_state().Sweeps : 0;
    bench::keep_best(t.best, result);
}

Timing bare_unweighted, bare_weighted;

struct RunTimings {
    Timing data, tables, loose, tight, report;
};
RunTimings unweighted, weighted;

void fail(const char* what) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

void bare_pass(int count, Timing& t) {
    assign_input();
    bench::keep_best(t.best, bench::bare_reader_pass(count, 0, kCases, [](int) {}));
}

void run(const std::string& name, RunTimings& t) {
    using namespace regression;
    assign_input();
    open_run_file(name);
    // State and work data are global and would otherwise carry over from the previous run.
    mca_state() = McaState{};
    mca_work() = McaWork{};
    read_mca_options();
    if (core::aborted()) fail("options");
    timed(t.data, [] { accumulate_mca_data(); });
    if (core::aborted() || mca_work().CasesUsed != kCases) fail("data pass");
    timed(t.tables, [] { build_mca_tables(); });
    McaState& state = mca_state();
    // Set directly in the state, so one run file serves both criteria. Both iterations use the
    // tables built once above, and the report follows the one at 0.005.
    state.Criterion = 1e-10;
    timed(t.tight, [] { iterate_mca_coefficients(); }, true);
    state.Criterion = 0.005;
    timed(t.loose, [] { iterate_mca_coefficients(); }, true);
    timed(t.report, [] { print_mca_results(); });
    if (core::aborted()) fail("report");
    // Ends the input and drops the work data, so the next run does not start with this one's set
    // or tables.
    core::end_data_pass(state.UnitSet, 3);
    state.UnitSet = 0;
    mca_work() = McaWork{};
    core::close_statement_unit(core::kMainRunfileUnit);
}

void BM_BarePass(benchmark::State& s) {
    for (auto _ : s) {
        // Without the weight 6 variables are read, with it 7, so that each model is compared with
        // a pass over just its own variables.
        bare_pass(kVariables - 1, bare_unweighted);
        bare_pass(kVariables, bare_weighted);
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
    const double seconds = t.best.seconds;
    std::printf("%-30s %11.6f %8.4f %8.4f %12.6f", label, seconds, seconds / bare.best.seconds,
                t.best.cpu_seconds / bare.best.cpu_seconds, t.allocations_per_case());
    // Sweeps are 0 for steps that do not iterate, which skips the division. 0.0005 s in 10 sweeps
    // prints as 50.00 us.
    if (t.sweeps > 0) std::printf("  %3d sweeps, %8.2f us per sweep", t.sweeps, seconds / t.sweeps * 1e6);
    std::printf("\n");
}

void print_run(const char* name, const RunTimings& t, const Timing& bare) {
    std::printf("\n%s\n", name);
    // Divided by itself, so its two ratios show 1.0000 as the reference for the rows below.
    print_row("  bare pass", bare, bare);
    print_row("  data pass", t.data, bare);
    print_row("  tables", t.tables, bare);
    print_row("  iteration CUTOFF .005", t.loose, bare);
    print_row("  iteration CUTOFF 1E-10", t.tight, bare);
    print_row("  report", t.report, bare);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("generating %d cases x %d variables ...\n", kCases, kVariables);
    generate_files();
    bench::set_up_batch_session(directory, directory + "bench.lst");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-30s %11s %8s %8s %12s\n", "best of 3", "seconds", "/ bare", "cpu/bare", "allocs/case");
    print_run("unweighted", unweighted, bare_unweighted);
    print_run("weighted", weighted, bare_weighted);
    // The listing lies in the scratch directory, so it is closed before that directory is removed.
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
