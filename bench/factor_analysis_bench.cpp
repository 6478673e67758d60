// FACTOR_ANALYSIS: (1) the eigen analysis of a 500 x 500 correlation matrix
// (the correlations of 2,000 generated cases of five factors): Householder
// reduction, QL and the sort, against core's Jacobi routine on the same
// matrix, with the largest difference of their roots; (2) the command from
// data on 1,000,000 cases of the case-reader benchmark's 20 numeric
// variables (one principal-components analysis of all 20), pair-wise and
// case-wise, against a bare pass of the case reader with the correlation
// engine's GETDIC flags, the analysis alone from the stored matrix, and
// CORRELATIONS on the same variables for reference.
// Each is the best of 3; prints seconds, ratios and allocations per case.
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "descriptive/correlations/correlations.h"
#include "factor/factor_analysis/factor_analysis.h"
#include "factor/factor_analysis/factor_work.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kalv;

using bench::allocation_count;

// The data pass uses kCases and kVariables; the eigen analysis has its own sizes below and reads
// no file.
constexpr int kCases = 1'000'000;
constexpr int kVariables = bench::kSurveyVariables;
constexpr int kEigenOrder = 500;
constexpr int kEigenCases = 2000;
constexpr int kFactors = 5;
constexpr int kRounds = 3;

std::string directory;
std::vector<double> correlations;  // kEigenOrder x kEigenOrder, by columns

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- the eigen analysis ---------------------------------------------------------

void generate_correlations() {
    // The fixed seed makes runs of the same build work on the same matrix, so their times and
    // roots can be compared.
    std::mt19937_64 generator(20260102);
    std::normal_distribution<double> normal;
    // Loadings are stored by variable, five in a row: factor f of variable v is at v * 5 + f.
    std::vector<double> loadings(static_cast<std::size_t>(kEigenOrder * kFactors));
    for (double& loading : loadings) loading = 0.8 * normal(generator);
    std::vector<double> x(static_cast<std::size_t>(kEigenCases) * kEigenOrder);
    std::vector<double> z(kFactors);
    for (int c = 0; c < kEigenCases; ++c) {
        // One set of factor scores per case, shared by all 500 variables; this sharing is what
        // makes the variables correlate.
        for (double& factor : z) factor = normal(generator);
        for (int v = 0; v < kEigenOrder; ++v) {
            // Starts from noise of the variable's own, then adds the weighted factors. Without the
            // noise, 500 variables built from five factors would have a matrix of rank five at
            // most.
            double value = normal(generator);
            for (int f = 0; f < kFactors; ++f)
                value += loadings[static_cast<std::size_t>(v * kFactors + f)] * z[static_cast<std::size_t>(f)];
            x[static_cast<std::size_t>(c) * kEigenOrder + static_cast<std::size_t>(v)] = value;
        }
    }
    // The means are taken out of x before any products are formed, so the sums below are sums of
    // products of deviations.
    std::vector<double> mean(kEigenOrder, 0.0);
    for (int c = 0; c < kEigenCases; ++c)
        for (int v = 0; v < kEigenOrder; ++v) mean[static_cast<std::size_t>(v)] += x[static_cast<std::size_t>(c) * kEigenOrder + static_cast<std::size_t>(v)];
    for (double& m : mean) m /= kEigenCases;
    for (int c = 0; c < kEigenCases; ++c)
        for (int v = 0; v < kEigenOrder; ++v) x[static_cast<std::size_t>(c) * kEigenOrder + static_cast<std::size_t>(v)] -= mean[static_cast<std::size_t>(v)];
    correlations.assign(static_cast<std::size_t>(kEigenOrder) * kEigenOrder, 0.0);
    // Adds each case's products to the lower triangle only, 125,250 of the 250,000 elements. The
    // sums are not divided by the number of cases, because that factor cancels when they are
    // scaled to correlations.
    for (int c = 0; c < kEigenCases; ++c) {
        const double* row = &x[static_cast<std::size_t>(c) * kEigenOrder];
        for (int j = 0; j < kEigenOrder; ++j)
            for (int i = j; i < kEigenOrder; ++i)
                correlations[static_cast<std::size_t>(j) * kEigenOrder + static_cast<std::size_t>(i)] += row[i] * row[j];
    }
    // The square roots of the diagonal are saved before scaling starts, because the scaling turns
    // the diagonal itself into ones and later columns still need the old values.
    std::vector<double> root_sums(kEigenOrder);
    for (int i = 0; i < kEigenOrder; ++i)
        root_sums[static_cast<std::size_t>(i)] =
            std::sqrt(correlations[static_cast<std::size_t>(i) * kEigenOrder + static_cast<std::size_t>(i)]);
    for (int j = 0; j < kEigenOrder; ++j)
        for (int i = j; i < kEigenOrder; ++i) {
            double& lower = correlations[static_cast<std::size_t>(j) * kEigenOrder + static_cast<std::size_t>(i)];
            // With diagonal sums 4 and 9 and a cross sum of 3, the correlation is 3 / (2 * 3) =
            // 0.5.
            lower /= root_sums[static_cast<std::size_t>(i)] * root_sums[static_cast<std::size_t>(j)];
            // Fills the upper triangle as well, since largest_residual reads whole rows. Only
            // lower elements are read in this loop, so overwriting the upper ones disturbs
            // nothing.
            correlations[static_cast<std::size_t>(i) * kEigenOrder + static_cast<std::size_t>(j)] = lower;
        }
}

// Roots and vectors of the last iteration of each method, kept for the comparison in main; they
// need not belong to the fastest iteration, but each iteration solves the same matrix.
std::vector<double> factor_roots, factor_vectors;
std::vector<double> jacobi_roots, jacobi_vectors;

// The largest |A v - lambda v| over all roots.
double largest_residual(const std::vector<double>& roots, const std::vector<double>& vectors) {
    // Column k of vectors must belong to roots[k]. Row i of the matrix is multiplied by that
    // column and compared with root times element, and the largest single gap over all rows and
    // roots is returned. This uses correlations after the solvers have run, so they must leave it
    // unchanged. It takes 125 million multiplications, and main calls it outside the timed part.
    double largest = 0.0;
    for (int k = 0; k < kEigenOrder; ++k) {
        const double* v = &vectors[static_cast<std::size_t>(k) * kEigenOrder];
        for (int i = 0; i < kEigenOrder; ++i) {
            double product = 0.0;
            for (int j = 0; j < kEigenOrder; ++j)
                product += correlations[static_cast<std::size_t>(j) * kEigenOrder + static_cast<std::size_t>(i)] * v[j];
            largest = std::max(largest, std::fabs(product - roots[static_cast<std::size_t>(k)] * v[i]));
        }
    }
    return largest;
}
// Starts far above any real time, so the first iteration replaces it.
double best_factor_eigen = 1e300;
double best_jacobi = 1e300;

void BM_FactorEigen(benchmark::State& state) {
    for (auto _ : state) {
        // Fresh arrays for each iteration, allocated before the clock starts.
        std::vector<double> roots(kEigenOrder), work(kEigenOrder),
            vectors(static_cast<std::size_t>(kEigenOrder) * kEigenOrder);
        const auto start = std::chrono::steady_clock::now();
        // The two steps form one method and are timed together: the reduction leaves its results
        // in roots, work and vectors, and the QL step goes on from those same arrays. Swapping the
        // steps or clearing an array between them would break the result.
        factor::tridiagonalize_symmetric(kEigenOrder, kEigenOrder, correlations, roots, work, vectors);
        const int error = factor::solve_tridiagonal_ql(kEigenOrder, kEigenOrder, roots, work, vectors,
                                                       2 * kEigenOrder * kEigenOrder);
        const double seconds = seconds_since(start);
        // A nonzero return is reported as the number of the root that failed, and the program
        // ends, so no time is recorded for an unfinished solution.
        if (error != 0) {
            std::fprintf(stderr, "root %d did not converge\n", error);
            std::exit(1);
        }
        best_factor_eigen = std::min(best_factor_eigen, seconds);
        // Copied after the clock has stopped, so keeping the results costs the method nothing.
        factor_roots = roots;
        factor_vectors = vectors;
        state.SetIterationTime(seconds);
    }
}

void BM_JacobiEigen(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> roots(kEigenOrder), vectors(static_cast<std::size_t>(kEigenOrder) * kEigenOrder);
        const auto start = std::chrono::steady_clock::now();
        // The counterpart of the two steps above in a single call, on the same matrix and timed
        // the same way.
        core::compute_symmetric_eigen(kEigenOrder, correlations, roots, vectors);
        const double seconds = seconds_since(start);
        best_jacobi = std::min(best_jacobi, seconds);
        jacobi_roots = roots;
        jacobi_vectors = vectors;
        state.SetIterationTime(seconds);
    }
}

// ---- the data pass ------------------------------------------------------------------

void generate_files() {
    directory = bench::make_scratch_directory("/tmp/kalv-factor-bench-XXXXXX");
    std::ofstream(directory + "bench.dic", std::ios::binary) << bench::survey_dictionary_text(false);
    bench::write_survey_data(directory + "bench.dat", kCases, bench::survey_value);
    // In the three FACTOR_ANALYSIS files the title is followed by an options line. It is blank
    // here, which leaves the pair-wise default, where the next file has DEL=CASE; dropping the
    // blank line would move VARS up into its place.
    std::ofstream(directory + "pair.run", std::ios::binary) << "Pair-wise\r\n\r\nVARS=V1-V20\r\nEND\r\n";
    std::ofstream(directory + "case.run", std::ios::binary) << "Case-wise\r\nDEL=CASE\r\nVARS=V1-V20\r\nEND\r\n";
    std::ofstream(directory + "correlations.run", std::ios::binary) << "Correlations\r\nVARS=V1-V20\r\n";
    // Asks for the same 20 variables but starts from a stored matrix, so a run that stores one has
    // to come before it.
    std::ofstream(directory + "matrix.run", std::ios::binary) << "From the matrix\r\nM=999\r\nVARS=V1-V20\r\nEND\r\n";
}

void assign_input() { bench::assign_input(directory + "bench.dic", directory + "bench.dat"); }

bench::PassResult bare_pass() {
    assign_input();
    // The empty callable adds no work to the loop, so the pass stays a measure of reading alone.
    return bench::bare_reader_pass(kVariables, core::kReplaceMissingData, kCases, [](int) {});
}

// FACTOR_ANALYSIS, or with `correlations` the CORRELATIONS command itself.
bench::PassResult run_command(const std::string& run_file, bool from_data, bool correlations = false) {
    // Within this function the name correlations means the flag and hides the matrix of the same
    // name. A run from data assigns the input files anew; a run from the matrix only clears the
    // status and leaves assignments as they are.
    if (from_data) {
        assign_input();
    } else {
        core::run_status() = core::RunStatus{};
    }
    const std::string name = correlations ? "CORRELATIONS" : "FACTOR_ANALYSIS";
    core::session_state().CurrentCommandName = name;
    // Reader and log are reset before the run file is opened, so nothing from the command before
    // is carried into this one.
    core::reset_statement_reader();
    core::reset_statement_log();
    core::set_statement_log_command_line(name + " DICTIN=bench.dic DATAIN=bench.dat");
    core::begin_command_statement_log();
    if (!core::open_statement_unit(core::kMainRunfileUnit, directory + run_file)) {
        std::fprintf(stderr, "no run file\n");
        std::exit(1);
    }
    bench::PassResult result;
    // Set, not counted: the matrix run reads no cases but gets the same figure. Success is judged
    // only by aborted() below.
    result.cases = kCases;
    // The counter and the processor time are read before the clock starts and after it stops, so
    // the wall time covers little besides the command. Opening and closing the run file stay
    // outside all three measures.
    const std::size_t allocations = allocation_count;
    const double cpu = bench::thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    if (correlations) {
        descriptive::run_correlations_command();
    } else {
        factor::run_factor_analysis_command();
    }
    result.seconds = seconds_since(start);
    result.cpu_seconds = bench::thread_cpu_seconds() - cpu;
    result.allocations = allocation_count - allocations;
    // Each command opens this same unit, so it is closed before the next one starts.
    core::close_statement_unit(core::kMainRunfileUnit);
    if (core::aborted()) {
        std::fprintf(stderr, "%s failed\n", name.c_str());
        std::exit(1);
    }
    return result;
}

bench::PassResult best_bare, best_pairwise, best_casewise, best_analysis, best_correlations;

void BM_DataPass(benchmark::State& state) {
    for (auto _ : state) {
        // Interleaved, so that a busy moment slows all alike.
        bench::keep_best(best_bare, bare_pass());
        bench::keep_best(best_pairwise, run_command("pair.run", true));
        // Has to follow the pair-wise run directly: it works from the matrix that run stored, and
        // main prints its time as a share of the pair-wise command.
        bench::keep_best(best_analysis, run_command("matrix.run", false));
        bench::keep_best(best_casewise, run_command("case.run", true));
        bench::keep_best(best_correlations, run_command("correlations.run", true, true));
        // Hands over the best pair-wise time so far, so the framework's own line speaks for one of
        // the five passes only; main prints the table of all of them.
        state.SetIterationTime(best_pairwise.seconds);
    }
}

// Manual time makes the framework report what SetIterationTime was given, leaving out the
// allocations and copies around the solvers. The fixed iteration count keeps it from choosing its
// own number of repeats.
BENCHMARK(BM_FactorEigen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_JacobiEigen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_DataPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// Allocations are divided by kCases for each row, the matrix run included. The ratio is to the
// bare pass, whose own row therefore shows 1.00.
void print_pass(const char* name, const bench::PassResult& pass) {
    std::printf("%-36s %9.3f %9.3f %14.6f %9.2f\n", name, pass.seconds, pass.cpu_seconds,
                static_cast<double>(pass.allocations) / kCases, pass.seconds / best_bare.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("generating a %d x %d correlation matrix and %d cases x %d variables ...\n", kEigenOrder,
                kEigenOrder, kCases, kVariables);
    generate_correlations();
    // Sets directory, which the session set-up on the next line needs.
    generate_files();
    bench::set_up_batch_session(directory, directory + "bench.lst");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double largest_difference = 0.0;
    // Compares the roots position by position, so both methods have to return them in the same
    // order; printing front() as the largest root further down relies on that order being
    // descending.
    for (std::size_t k = 0; k < factor_roots.size(); ++k)
        largest_difference = std::max(largest_difference, std::fabs(factor_roots[k] - jacobi_roots[k]));
    std::printf("\neigen analysis of %d x %d, best of %d    seconds\n", kEigenOrder, kEigenOrder, kRounds);
    std::printf("%-36s %9.3f\n", "Householder, QL and sort", best_factor_eigen);
    std::printf("%-36s %9.3f\n", "Jacobi (compute_symmetric_eigen)", best_jacobi);
    // A ratio below 1 means that Householder and QL took less time than Jacobi.
    std::printf("ratio %.3f; largest root %.6g, largest root difference %.3g\n", best_factor_eigen / best_jacobi,
                factor_roots.front(), largest_difference);
    // Checks each method against the matrix itself, so an error that both shared would still show
    // here, though not in the root difference.
    std::printf("largest |Av - lambda v|: Householder and QL %.3g, Jacobi %.3g\n",
                largest_residual(factor_roots, factor_vectors), largest_residual(jacobi_roots, jacobi_vectors));

    std::printf("\n%-36s %9s %9s %14s %9s\n", "best of 3", "seconds", "cpu", "allocs/case", "ratio");
    print_pass("bare read_case pass", best_bare);
    print_pass("FACTOR_ANALYSIS pair-wise", best_pairwise);
    print_pass("FACTOR_ANALYSIS case-wise", best_casewise);
    print_pass("analysis alone (M=999)", best_analysis);
    print_pass("CORRELATIONS VARS=V1-V20 (pair-wise)", best_correlations);
    std::printf("analysis alone / pair-wise command: %.4f%%\n", 100.0 * best_analysis.seconds / best_pairwise.seconds);
    // The listing is in the scratch directory, so it is closed before the removal; a removal that
    // fails is passed over through the error code.
    kalv::core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
