// CANCORR's analysis and report: the correlation matrix (from MATIN or the
// correlation engine), its checks, the canonical roots of
// R22^-1 R21 R11^-1 R12, the weights, structure, redundancies and tests.
#include "multivariate/cancorr/cancorr.h"

#include "core/correlation/correlation_engine.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <string>

namespace kalv::multivariate {
namespace {

// Matrix number shared by both ends of the raw-data path: request_correlations asks the engine for
// it and writes it into the options, and run_cancorr_command then reads that number from MATIN.
constexpr int kCorrelationEngineMatrix = 999;
// Rounding may carry a perfect correlation just past 1.
constexpr double kCorrelationTolerance = 1e-9;

// A dense column-major square matrix with 1-based access.
class Square {
public:
    explicit Square(int n) : n_(n), values_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0) {}
    double& operator()(int i, int j) { return values_[index(i, j)]; }
    double operator()(int i, int j) const { return values_[index(i, j)]; }
    // The numerics routines and CanonicalAnalysis work on the bare column-major vector. The
    // non-const overload also lets a finished matrix be moved out without a copy.
    std::vector<double>& values() { return values_; }
    const std::vector<double>& values() const { return values_; }

private:
    // Columns lie one after another, so with n_ = 3 the element (2, 3) is at 2 * 3 + 1 = 7.
    // Callers keep i and j within 1..n_. The casts come before the multiplication so that it is
    // done in size_t rather than int.
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(i - 1);
    }
    int n_;
    std::vector<double> values_;
};

// The p x p block of the n x n matrix from row `row` and column `column` on (0-based offsets).
Square block(const std::vector<double>& matrix, int n, int p, int row, int column) {
    // The offsets are 0-based while i and j start at 1, hence the - 1 terms. With n = 4, p = 2,
    // row 0 and column 2, result(1, 2) comes from matrix[3 * 4 + 0] = matrix[12], which is row 1,
    // column 4 of the whole matrix.
    Square result(p);
    for (int j = 1; j <= p; ++j)
        for (int i = 1; i <= p; ++i)
            result(i, j) = matrix[static_cast<std::size_t>(column + j - 1) * static_cast<std::size_t>(n) +
                                  static_cast<std::size_t>(row + i - 1)];
    return result;
}

// Plain p x p matrix product. The result is built in a new matrix, so a caller may assign it over
// one of the operands, as solve_canonical_roots does with vectors.
Square product(const Square& left, const Square& right, int p) {
    Square result(p);
    for (int j = 1; j <= p; ++j)
        for (int i = 1; i <= p; ++i) {
            double sum = 0.0;
            for (int k = 1; k <= p; ++k) sum += left(i, k) * right(k, j);
            result(i, j) = sum;
        }
    return result;
}

// X' M X.
Square congruence(const Square& m, const Square& x, int p) {
    // Forms M X first and then multiplies by X' without storing a transpose: x(k, i) reads column
    // i of X as row i of X'.
    Square mx = product(m, x, p);
    Square result(p);
    for (int j = 1; j <= p; ++j)
        for (int i = 1; i <= p; ++i) {
            double sum = 0.0;
            for (int k = 1; k <= p; ++k) sum += x(k, i) * mx(k, j);
            result(i, j) = sum;
        }
    return result;
}

// A v = lambda B v, solved again twice in the basis of its own vectors: the
// solver stops at a relative off-diagonal of about 1e-6, which leaves a
// root near 1 short of the digits Roy's root prints. False when B is singular.
bool solve_canonical_roots(const Square& a, const Square& b, int p, Square& vectors, std::vector<double>& values) {
    // The solver works on copies, because the untouched a and b are needed again for the
    // congruences of each later round.
    Square a_work = a;
    Square b_work = b;
    int error = 0;
    core::solve_generalized_eigenproblem(a_work.values(), p, b_work.values(), vectors.values(), values, error);
    if (error != 0) return false;
    // Each round expresses both matrices in the basis of the current vectors, where they are
    // already nearly diagonal, and solves that easier problem. The values left at the end come
    // from the last round.
    for (int round = 0; round < 2; ++round) {
        a_work = congruence(a, vectors, p);
        b_work = congruence(b, vectors, p);
        Square z(p);
        core::solve_generalized_eigenproblem(a_work.values(), p, b_work.values(), z.values(), values, error);
        if (error != 0) return false;
        // z holds vectors in the coordinates of the old basis. Multiplying by the old vectors on
        // the left brings them back to the original variables, so column k still belongs to
        // values[k].
        vectors = product(vectors, z, p);
    }
    return true;
}

// Sum of squares of column k over p, the proportion of variance a root explains.
double column_proportion(const Square& structure, int k, int p) {
    double sum = 0.0;
    for (int i = 1; i <= p; ++i) sum += structure(i, k) * structure(i, k);
    // Each standardized variable has variance 1, so p is the total variance of the partition.
    // Loadings 0.8 and 0.6 with p = 2 give (0.64 + 0.36) / 2 = 0.5.
    return sum / p;
}

// Reads the flag afresh at each call, so the report can stop between two tables.
bool cancelled() { return core::run_status().CancelFlag; }

// Prints the message and sets the abort flag, but does not leave the caller: each caller must
// return by itself afterwards.
void fail(const std::string& message) {
    core::report_error(message);
    core::set_abort_flag();
}

// The correlations of the raw data as matrix 999.
void request_correlations(CancorrOptions& options) {
    core::print_run_conditions(options.weight_variable, options.recode_set);
    options.matrix_number = kCorrelationEngineMatrix;
    core::request_correlations({.MatrixNumber = kCorrelationEngineMatrix,
                                .DeletionMode = options.deletion_mode,
                                .VariableCount = static_cast<int>(options.variables.size()),
                                .RecodeSet = options.recode_set,
                                .WeightVariable = options.weight_variable},
                               options.variables);
}

// One proportion/redundancy table and its total line.
void print_redundancies(const std::vector<double>& proportions, const std::vector<double>& redundancies,
                        const std::string& total_text) {
    // Both vectors must have the same length, one entry per root. The total is the sum of the
    // redundancies only, since these add up over the roots to the share of this partition's
    // variance explained by the other one.
    core::print_line("0          Variance\\ Factor   Proportion   Redundancy");
    double total = 0.0;
    for (std::size_t k = 0; k < proportions.size(); ++k) {
        core::print_line(core::format_int(static_cast<long long>(k) + 1, 5) +
                         core::format_fixed(proportions[k], 13, 3) + core::format_fixed(redundancies[k], 13, 3));
        total += redundancies[k];
    }
    core::print_line("0" + total_text + core::format_fixed(total, 0, 3));
}

// Prints the weights, then structure and redundancies for each partition, then the tests. It
// relies on variables holding partition 1 followed by partition 2, split at p, and on p1 and p2
// being equal. A cancel seen after a matrix leaves the rest of the report unprinted.
void report_analysis(const CanonicalAnalysis& analysis, const CancorrOptions& options) {
    const int p = analysis.p;
    const std::vector<int> partition1(options.variables.begin(), options.variables.begin() + p);
    const std::vector<int> partition2(options.variables.begin() + p, options.variables.end());
    std::vector<int> roots(static_cast<std::size_t>(p));
    std::iota(roots.begin(), roots.end(), 1);
    const std::vector<std::string> no_labels;

    core::print_line("-CANONICAL WEIGHTS");
    core::print_matrix(analysis.weights1, p, p, p, partition1, roots, 6, 3, "00000000220010000000000",
                       "Partition 1, columnwise", no_labels, no_labels);
    if (cancelled()) return;
    core::print_matrix(analysis.weights2, p, p, p, partition2, roots, 6, 3, "00000000220010000000000",
                       "Partition 2, columnwise", no_labels, no_labels);
    if (cancelled()) return;

    core::print_matrix(analysis.structure1, p, p, p, partition1, roots, 8, 3, "00000000200010000000000",
                       "\\FACTOR STRUCTURE FOR PARTITION 1", no_labels, no_labels);
    if (cancelled()) return;
    print_redundancies(analysis.proportions1, analysis.redundancies1,
                       "Total redundancy for partition 1, given partition 2 = ");
    core::print_matrix(analysis.structure2, p, p, p, partition2, roots, 8, 3, "00000000200010000000000",
                       "\\FACTOR STRUCTURE FOR PARTITION 2", no_labels, no_labels);
    if (cancelled()) return;
    print_redundancies(analysis.proportions2, analysis.redundancies2,
                       "Total redundancy for partiton 2 set, given partiton 1 = ");

    // The overall test keeps all roots, so it uses element 0 of wilks and chi_squares with p1 * p2
    // degrees of freedom; the first row of the table below repeats it.
    const int df = options.p1 * options.p2;
    core::print_line("-MULTIVARIATE STATISTICS");
    core::print_line("0Wilks' lambda" + core::blanks(12) + core::format_general(analysis.wilks[0], 0, 8) +
                     "\\ Pillai's Trace" + core::blanks(11) + core::format_general(analysis.pillai, 0, 8) +
                     "\\ Hotelling-Lawley Trace   " + core::format_general(analysis.hotelling, 0, 8) +
                     "\\ Roy's Greatest Root" + core::blanks(6) + core::format_general(analysis.roy, 0, 8) +
                     "\\0Chi-Square " + core::format_general(analysis.chi_squares[0], 0, 3) + "  DF " +
                     core::format_int(df, 0) + "  PROB " +
                     core::format_fixed(core::compute_chi_square_tail_probability(df, analysis.chi_squares[0]), 0, 3));

    core::print_line("0Chi-Square tests with successive roots removed\\0Roots Removed   Canonical R   "
                     "R-squared  Chi-Square   DF    Wilks' Lambda  Prob");
    for (int k = 1; k <= options.p2; ++k) {
        const auto at = static_cast<std::size_t>(k - 1);
        // Removing k - 1 roots takes that many dimensions from each partition. With three
        // variables on each side the rows have 9, 4 and 1 degrees of freedom.
        const int df_k = (options.p1 - k + 1) * (options.p2 - k + 1);
        core::print_line(" " + core::format_int(k - 1, 10) + core::format_fixed(analysis.correlations[at], 15, 4) +
                         core::format_fixed(analysis.roots[at], 12, 3) +
                         core::format_fixed(analysis.chi_squares[at], 12, 2) + core::format_int(df_k, 8) + " " +
                         core::format_fixed(analysis.wilks[at], 11, 3) +
                         core::format_fixed(core::compute_chi_square_tail_probability(df_k, analysis.chi_squares[at]),
                                            11, 3));
    }
}

}  // namespace

// One instance, created at the first call, serves the whole program. It is returned by reference,
// so what one function changes in it the others see.
CancorrOptions& cancorr_options() {
    static CancorrOptions options;
    return options;
}

// Written as "every element is within the limit" so that a NaN, for which the comparison is false,
// is rejected too. An empty vector passes.
bool holds_valid_correlations(const std::vector<double>& correlations) {
    return std::all_of(correlations.begin(), correlations.end(),
                       [](double r) { return std::fabs(r) <= 1.0 + kCorrelationTolerance; });
}

// Solves for the partition 2 weights, derives the partition 1 weights from them, and builds
// structure, redundancies and tests on both. Needs p of at least 1 and a matrix of 2p x 2p
// elements. On either singular status it returns before touching analysis, so the caller's object
// keeps its former content.
CanonicalStatus analyse_canonical_correlations(const std::vector<double>& correlations, int p, int cases,
                                               CanonicalAnalysis& analysis) {
    const int n = 2 * p;
    const auto size = static_cast<std::size_t>(p);
    const Square r11 = block(correlations, n, p, 0, 0);
    const Square r12 = block(correlations, n, p, 0, p);
    const Square r21 = block(correlations, n, p, p, 0);
    const Square r22 = block(correlations, n, p, p, p);

    Square r11_inverse = r11;
    double determinant = 0.0;
    int error = 0;
    core::invert_symmetric_matrix(r11_inverse.values(), p, p, determinant, error);
    if (error != 0) return CanonicalStatus::Partition1Singular;

    // A = R21 R11^-1 R12; A b = lambda R22 b.
    const Square to_partition1 = product(r11_inverse, r12, p);
    // Leaving R22 on the right-hand side gives the same roots as R22^-1 A but keeps both matrices
    // of the problem symmetric. R22 therefore has no inversion of its own, and its singularity
    // shows up as a failure of the solver.
    const Square a = product(r21, to_partition1, p);
    Square vectors(p);
    std::vector<double> values(size, 0.0);
    if (!solve_canonical_roots(a, r22, p, vectors, values)) return CanonicalStatus::Partition2Singular;

    // Starts from an empty result, because the code below appends with push_back and adds to
    // pillai and hotelling; leftovers from an earlier analysis would otherwise mix in.
    analysis = CanonicalAnalysis{};
    analysis.p = p;
    analysis.roots.resize(size);
    analysis.correlations.resize(size);
    for (std::size_t k = 0; k < size; ++k) {
        // Rounding, or a pair-wise matrix that is not positive definite, can put a root just outside.
        analysis.roots[k] = std::clamp(values[k], 0.0, 1.0);
        analysis.correlations[k] = std::sqrt(analysis.roots[k]);
    }

    Square weights2 = vectors;
    // Scales each column to b' R22 b = 1, so that the canonical variate has unit variance. If
    // scale is 4 and the element of largest magnitude is -3, factor is -0.5 and that element
    // becomes 1.5.
    for (int k = 1; k <= p; ++k) {
        double scale = 0.0;
        for (int i = 1; i <= p; ++i)
            for (int j = 1; j <= p; ++j) scale += weights2(i, k) * r22(i, j) * weights2(j, k);
        // The element of largest magnitude (the first among equals) positive, for reproducible listings.
        int largest = 1;
        for (int i = 2; i <= p; ++i)
            if (std::fabs(weights2(i, k)) > std::fabs(weights2(largest, k))) largest = i;
        const double factor = (weights2(largest, k) < 0.0 ? -1.0 : 1.0) / std::sqrt(scale);
        for (int i = 1; i <= p; ++i) weights2(i, k) *= factor;
    }
    // a_k = R11^-1 R12 b_k / r_k. As b_k' A b_k equals the root, r_k squared, the division gives
    // a_k unit variance as well, with no separate normalization. The sign follows from b_k, which
    // is why weights2 must be final by now.
    Square weights1 = product(to_partition1, weights2, p);
    for (int k = 1; k <= p; ++k)
        for (int i = 1; i <= p; ++i) weights1(i, k) /= analysis.correlations[static_cast<std::size_t>(k - 1)];

    // With standardized variables and variates of unit variance, R11 a_k and R22 b_k are directly
    // the correlations of the variables with their own variate.
    const Square structure1 = product(r11, weights1, p);
    const Square structure2 = product(r22, weights2, p);
    for (int k = 1; k <= p; ++k) {
        const double root = analysis.roots[static_cast<std::size_t>(k - 1)];
        analysis.proportions1.push_back(column_proportion(structure1, k, p));
        // The share of variance the variate takes from its own partition, times the share of the
        // variate explained by the other side: a proportion of 0.5 with a root of 0.5 gives a
        // redundancy of 0.25.
        analysis.redundancies1.push_back(analysis.proportions1.back() * root);
        analysis.proportions2.push_back(column_proportion(structure2, k, p));
        analysis.redundancies2.push_back(analysis.proportions2.back() * root);
    }
    analysis.weights1 = std::move(weights1.values());
    analysis.weights2 = std::move(weights2.values());
    analysis.structure1 = structure1.values();
    analysis.structure2 = structure2.values();

    // Filled from the back, each element being the product of 1 - root over the roots from k on;
    // the extra last element is the empty product 1. Roots 0.5 and 0.2 give 0.4, 0.8, 1.
    analysis.wilks.assign(size + 1, 1.0);
    for (std::size_t k = size; k-- > 0;) analysis.wilks[k] = analysis.wilks[k + 1] * (1.0 - analysis.roots[k]);
    // Bartlett's multiplier, with n counting the variables of both partitions. For 100 cases and n
    // = 4 it is 99 - 2.5 = 96.5, so a lambda of 0.4 gives a chi-square of about 88.42.
    const double bartlett = (cases - 1) - (n + 1) / 2.0;
    // + 0.0: no negative zero when no root is left.
    for (std::size_t k = 0; k < size; ++k)
        analysis.chi_squares.push_back(-bartlett * std::log(analysis.wilks[k]) + 0.0);
    // Roots 0.5 and 0.2 give a Pillai trace of 0.7 and a Hotelling-Lawley trace of 1 + 0.25 =
    // 1.25.
    for (const double root : analysis.roots) {
        analysis.pillai += root;
        analysis.hotelling += root / (1.0 - root);
    }
    // Roy's root is printed in the form root / (1 - root), so a largest root of 0.5 gives 1.
    // Searching for the maximum makes this independent of the order of the roots.
    const double largest = *std::max_element(analysis.roots.begin(), analysis.roots.end());
    analysis.roy = largest / (1.0 - largest);
    return CanonicalStatus::Done;
}

// Runs the command from options to report. Steps that can fail signal through the abort flag, so
// it is tested after each of them before their results are used.
void run_cancorr_command() {
    read_cancorr_options();
    if (core::aborted()) return;
    try {
        CancorrOptions& options = cancorr_options();
        const int p = options.p1;
        // The analysis takes a single p for both partitions, so this counts on the accepted
        // options having p1 equal to p2, which makes n equal to 2p.
        const int n = options.p1 + options.p2;
        if (options.matrix_number == 0) {
            request_correlations(options);
            if (core::aborted()) return;
        }

        core::MatrixContents matrix;
        matrix.row_count = n;
        matrix.row_numbers = options.variables;
        core::read_matrix_file("MATIN", options.matrix_number, "02", matrix, false);
        if (core::aborted()) return;
        // The case count enters Bartlett's multiplier, so the chi-square tests cannot be computed
        // without it.
        if (matrix.cases < 1) {
            fail("Number of cases (subjects) not indicated in matrix; set NCASES keyword in matrix file and re-run.");
            return;
        }
        core::print_line("0Number of variables in partition 1: " + core::format_int(options.p1, 0) +
                         "\\0Number of variables in partition 2: " + core::format_int(options.p2, 0) +
                         "\\0Number of cases: " + core::format_int(matrix.cases, 0));
        // The matrix is printed before its values are checked, so that the listing shows the
        // offending entries when the next test rejects it.
        core::print_matrix(matrix.values, n, n, n, options.variables, options.variables, 6, 3,
                           "00000100000010000000000", "CORRELATIONS", matrix.row_names, matrix.row_names);
        if (cancelled()) return;
        // The engine stores an undefined correlation as 99, a file may hold missing-data codes.
        if (!holds_valid_correlations(matrix.values)) {
            fail("Matrix contains invalid correlation or missing data");
            return;
        }

        CanonicalAnalysis analysis;
        // The status tells which partition is singular, but the message is the same for both.
        if (analyse_canonical_correlations(matrix.values, p, matrix.cases, analysis) != CanonicalStatus::Done) {
            fail("Matrix is singular");
            return;
        }
        report_analysis(analysis, options);
    } catch (const std::bad_alloc&) {
        // Memory that runs out in the request, the matrix reading, the analysis or the report ends
        // up here. Reading the options lies outside the try block.
        core::check_allocation(1);
    }
}

}  // namespace kalv::multivariate
