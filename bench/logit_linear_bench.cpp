// LOGIT_LINEAR on 1,000,000 cases of 11 numeric text fields: V1 coded 1/2
// from a logistic model of V2-V11 (V3, V5 and V7 correlated with V2). The
// bare pass reads the same variables with the command's GETDIC flags and
// does nothing else; a LOGIT and a LINEAR run at the default criterion are
// split into the data pass, one likelihood pass, the estimation (its
// iterations and passes counted) and the scoring pass, and each whole command
// is timed on its own. Best of 3; prints seconds, ratios to the bare pass and
// allocations per case.
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "regression/logit_linear/logit_linear.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kalv;

using bench::allocation_count;

// Times the LOGIT_LINEAR command and its separate stages on generated text data. Google Benchmark
// only drives the repeats: bare_pass and model_pass do their own timing and keep the best in
// global Timing objects, from which main prints its tables after the runs. model_pass times the
// whole command first and then calls the stages one by one; these pass their results on through
// logit_linear_state and logit_work, so their order is fixed.
constexpr int kCases = 1'000'000;
constexpr int kVariables = 11;
constexpr int kWidth = 9;
constexpr int kRounds = 3;

std::string directory;

// Reproducible pseudo-random values in [0, 1).
double uniform(int case_number, int stream) {
    // The value depends only on the case and the stream, not on the order of calls. Streams 2 to
    // 11 serve the predictors and 99 the outcome, so the draw that decides V1 is separate from
    // those behind the predictors.
    std::uint64_t x = static_cast<std::uint64_t>(case_number) * 0x9E3779B97F4A7C15ull +
                      static_cast<std::uint64_t>(stream) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    // Moves in steps of 0.000001, with 0.999999 as the highest value.
    return static_cast<double>(x % 1000000) / 1000000.0;
}

void generate_files() {
    directory = bench::make_scratch_directory("/tmp/kalv-logit-bench-XXXXXX");
    std::string dictionary = core::format_dictionary_header_record(0) + "\r\n";
    for (int v = 1; v <= kVariables; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = v == 1 ? "Outcome" : "Predictor " + std::to_string(v);
        variable.id = "BEN";
        variable.type = 'D';
        // Fields follow each other without gaps: V1 starts in column 1, V2 in 10 and V11 in 91.
        // The data lines below must keep the same order and width.
        variable.loc = (v - 1) * kWidth + 1;
        variable.width = kWidth;
        // Both codes lie far outside the values written (1 and 2, or 0 to 10), because model_pass
        // fails unless every case is accepted.
        variable.md1 = -99999999;
        variable.md2 = 99999999;
        dictionary += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    // The temporary stream is closed at the end of the statement, so the dictionary is complete on
    // disk.
    std::ofstream(directory + "bench.dic", std::ios::binary) << dictionary;

    std::ofstream data(directory + "bench.dat", std::ios::binary);
    // One element more than there are variables, so that x can be indexed by variable number.
    std::vector<double> x(kVariables + 1);
    char field[32];
    std::string line;
    for (int c = 1; c <= kCases; ++c) {
        double eta = -0.2;
        for (int v = 2; v <= kVariables; ++v) {
            double value = 10.0 * uniform(c, v);
            // Needs x[2], which the rising loop has already set. With x[2] = 5 the value lies
            // between 3 and 7; its mean stays at about 5, the centre used in eta.
            if (v == 3 || v == 5 || v == 7) value = 0.6 * x[2] + 4.0 * uniform(c, v);
            x[static_cast<std::size_t>(v)] = value;
            // Even variables raise eta and odd ones lower it. Centred on 5, the terms roughly
            // cancel on average, leaving eta near -0.2 and p near 0.45.
            eta += (v % 2 == 0 ? 0.02 : -0.015) * (value - 5.0);
        }
        const double p = 1.0 / (1.0 + std::exp(-eta));
        // p is the probability of code 1; the remaining cases get code 2.
        x[1] = uniform(c, 99) < p ? 1.0 : 2.0;
        line.clear();
        for (int v = 1; v <= kVariables; ++v) {
            std::snprintf(field, sizeof field, "%*.3f", kWidth, x[static_cast<std::size_t>(v)]);
            line += field;
        }
        line += "\r\n";
        data << line;
    }
    // The model name serves both as file name and as keyword in the statement; open_run_file finds
    // the file by the same name.
    for (const char* model : {"LOGIT", "LINEAR"})
        std::ofstream(directory + model + ".run", std::ios::binary)
            << "Logit-linear bench\r\nDEPV=1 VARS=V2-V11 " << model << "\r\n";
}

void assign_input() { bench::assign_input(directory + "bench.dic", directory + "bench.dat"); }

void open_run_file(const std::string& model) {
    bench::open_command_run_file("LOGIT_LINEAR", "LOGIT_LINEAR DICTIN=bench.dic DATAIN=bench.dat",
                                 directory + model + ".run");
}

struct Timing {
    double seconds = 1e300;
    double allocations_per_case = 0.0;
    void keep(double s, std::size_t allocations) {
        // The allocations go with the fastest run, so both columns of a row describe the same run.
        if (s < seconds) {
            seconds = s;
            allocations_per_case = static_cast<double>(allocations) / kCases;
        }
    }
};

// Times f, keeping the best in `t`.
template <class F>
void timed(Timing& t, F f) {
    const std::size_t allocations = allocation_count;
    const auto start = std::chrono::steady_clock::now();
    f();
    t.keep(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           allocation_count - allocations);
}

// The divisor of every ratio in the tables. The bare pass therefore has to run in the same process
// as the models; until it does, the seconds stay at 1e300.
Timing bare;

// The case reader alone, with the command's GETDIC flags.
void bare_pass() {
    assign_input();
    const bench::PassResult result = bench::bare_reader_pass(kVariables, 0, kCases, [](int) {});
    bare.keep(result.seconds, result.allocations);
}

struct ModelTimings {
    Timing data, likelihood, estimation, scoring, command;
    int iterations = 0;
    int passes = 0;
};
ModelTimings logit_timings, linear_timings;

void fail(const char* what) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

void model_pass(const std::string& model, ModelTimings& t) {
    using namespace regression;
    assign_input();
    open_run_file(model);
    timed(t.command, [] { run_logit_linear_command(); });
    // Closed so that the same run file can be opened again for the staged run below.
    core::close_statement_unit(core::kMainRunfileUnit);
    if (core::aborted()) fail("command");

    // The command has already worked through its input, so the staged run starts again with
    // assigned files, a newly opened run file and empty state.
    assign_input();
    open_run_file(model);
    logit_linear_state() = LogitLinearState{};
    logit_work() = LogitWork{};
    LogitLinearState& state = logit_linear_state();
    // Set by hand because the stages are called directly here. The check after the estimation
    // fails the run if BothConverged has been cleared.
    state.FirstAnalysis = true;
    state.BothConverged = true;
    read_logit_linear_options();
    if (core::aborted()) fail("options");
    timed(t.data, [] { run_logit_data_pass(); });
    // A short data pass would make all later timings look too good, so every generated case must
    // have been accepted.
    if (core::aborted() || state.CasesAccepted != kCases) fail("data pass");

    LogitWork& work = logit_work();
    // The sizes are taken from the state, so these vectors can only be made once the options and
    // the data pass are done.
    std::vector<double> score(static_cast<std::size_t>(state.ColumnCount));
    std::vector<double> information(static_cast<std::size_t>(state.PackedSize));
    // A copy of the coefficients as they stand before the estimation. DoNotOptimize keeps the
    // compiler from dropping the call whose result is otherwise unused.
    const std::vector<double> b = work.Coefficients;
    timed(t.likelihood, [&] { benchmark::DoNotOptimize(compute_model_likelihood(-1e35, b, score, information)); });

    const double power = state.PredictivePower;
    timed(t.estimation, [] { estimate_logit_linear_model(); });
    if (core::aborted() || !state.BothConverged) fail("estimation");
    // Iterations and passes come from the latest round, while the times are the best of all
    // rounds.
    t.iterations = state.Iterations;
    t.passes = state.LikelihoodPasses;
    benchmark::DoNotOptimize(power);
    timed(t.scoring, [] { analyze_predictive_power(); });
    // The staged run ends the data pass and closes the run file itself, leaving both free for the
    // next round.
    core::end_data_pass(state.InputSet, 3);
    core::close_statement_unit(core::kMainRunfileUnit);

}

void BM_BarePass(benchmark::State& s) {
    for (auto _ : s) bare_pass();
}
void BM_Logit(benchmark::State& s) {
    for (auto _ : s) model_pass("LOGIT", logit_timings);
}
void BM_Linear(benchmark::State& s) {
    for (auto _ : s) model_pass("LINEAR", linear_timings);
}

// Iterations fixes the number of calls, which the library would otherwise choose by running time.
// The heading in main says "best of 3" as plain text and has to follow kRounds.
BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_Logit)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_Linear)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void print_row(const char* label, const Timing& t) {
    std::printf("%-30s %9.3f %8.2f %12.6f\n", label, t.seconds, t.seconds / bare.seconds, t.allocations_per_case);
}

void print_model(const char* model, const ModelTimings& t) {
    std::printf("\n%s: %d iterations, %d likelihood passes (TRIES summed)\n", model, t.iterations, t.passes);
    print_row("  data pass", t.data);
    print_row("  one likelihood pass", t.likelihood);
    print_row("  estimation (with tables)", t.estimation);
    print_row("  scoring pass (with report)", t.scoring);
    print_row("  whole command", t.command);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("generating %d cases x %d variables ...\n", kCases, kVariables);
    generate_files();
    // The session and the files must exist before the benchmarks run, since each pass only assigns
    // and opens them.
    bench::set_up_batch_session(directory, directory + "bench.lst");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-30s %9s %8s %12s\n", "best of 3", "seconds", "/ bare", "allocs/case");
    print_row("bare pass", bare);
    print_model("LOGIT", logit_timings);
    print_model("LINEAR", linear_timings);
    core::close_print_file();
    // The error_code overload does not throw, so a failed removal cannot end the program after the
    // results are printed.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
