// Factor extraction: principal components (unities on the diagonal) or
// principal axes (squared multiple correlations or given estimates on the
// diagonal, optionally iterated), the number of factors, the factor matrix
// and its report, residual correlation matrices and the FMATRIX file.
#include "factor/factor_analysis/factor_work.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::factor {
namespace {

// Below this a root of the correlation matrix is rounding noise.
constexpr double kSingularRoot = 1e-10;
// Tested in addition to the smallest root, since several small roots can each pass that test and
// still multiply to almost nothing: five roots of 1e-6 alone contribute 1e-30.
constexpr double kSingularDeterminant = 1e-28;

using core::cancelled;
bool stopped() { return core::aborted() || cancelled(); }

// Roots above the bound, counted in their descending order.
int roots_above(const std::vector<double>& roots, int n, double bound) {
    // Counting stops at the first root that fails, so the roots must be in descending order, as
    // solve_tridiagonal_ql leaves them. The comparison is strict: for 2.1, 1.0 and 0.4 with bound
    // 1 the count is 1.
    int count = 0;
    while (count < n && roots[static_cast<std::size_t>(count)] > bound) ++count;
    return count;
}

// Everything the passes of one extraction keep between them.
struct ExtractionState {
    bool starting_values_pending = false;  // the starting communalities are still to be set
    bool count_pending = true;             // the number of factors is still to be determined
    // Set once the matrix has proved not to be singular; until then work.smc must not be used as a
    // start or as a lower bound.
    bool smc_available = false;
    bool start_next_pass = false;          // the next pass starts from the starting communalities
    // Per cent of variance for one unit of root, worked out again in each pass.
    double percent_scale = 0.0;
};

// The squared multiple correlations and R^-1 from the roots and vectors of
// the first pass, or the singular message.
void determinant_and_smc(FactorWork& work, ExtractionState& state) {
    // Must run while the diagonal still holds unities, since the roots and vectors are then those
    // of R itself and not of a reduced matrix.
    FactorModuleData& data = factor_module_data();
    const int n = data.spec.variable_count;
    double determinant = 1.0;
    for (int i = 0; i < n; ++i) {
        const double root = work.eigenvalues[static_cast<std::size_t>(i)];
        // A noise root counts as 1 to keep the product meaningful; the test of the last root below
        // reports such a matrix as singular anyway.
        determinant *= root <= kSingularRoot ? 1.0 : root;
    }
    // The roots are in descending order, so the last one is the smallest.
    if (work.eigenvalues[static_cast<std::size_t>(n - 1)] <= kSingularRoot ||
        std::fabs(determinant) <= kSingularDeterminant) {
        core::print_line("0***** Correlation matrix is singular; SMR's can't be used for\\"
                         "       communalities and score coefficients can't be calculated.");
        // The flag later keeps report_factors from asking for score coefficients, which need the
        // inverse.
        data.correlation_singular = true;
        return;
    }
    core::print_line("-DETERMINANT (R) = " + core::format_general(determinant, 0, 5));

    // R^-1 = V diag(1 / root) V'.
    ColumnMatrix& inverse = work.inverse;
    inverse.reshape(n, n);
    for (int j = 1; j <= n; ++j) {
        for (int i = j; i <= n; ++i) {
            // The inverse is symmetric, so only the part from the diagonal down is summed and then
            // mirrored.
            double sum = 0.0;
            for (int k = 1; k <= n; ++k)
                sum += work.vectors(i, k) * work.vectors(j, k) / work.eigenvalues[static_cast<std::size_t>(k - 1)];
            inverse(i, j) = sum;
            inverse(j, i) = sum;
        }
    }
    // The squared multiple correlation of variable i with the others. For two variables correlated
    // 0.6 the inverse's diagonal is 1 / 0.64 = 1.5625, which gives 0.36 for both.
    for (int i = 1; i <= n; ++i) work.smc[static_cast<std::size_t>(i - 1)] = 1.0 - 1.0 / inverse(i, i);
    const int row_number = 0;
    core::print_matrix(work.smc, 1, n, 1, std::span(&row_number, 1), work.analysis_variables, 11, 5,
                       "00000101100010000000000", "\\H-SQUARED MINIMUM", {}, work.analysis_names);
    state.smc_available = true;
}

// The number of factors to retain, from this pass' roots.
void set_factor_count(FactorWork& work, ExtractionState& state) {
    // KAISER and MINV decide on the first call and are then held, so an iteration keeps to one
    // number of factors. Without either, the count is taken anew in each pass from the positive
    // roots, up to max_factors.
    FactorModuleData& data = factor_module_data();
    const FactorAnalysisSpec& spec = data.spec;
    const int n = spec.variable_count;
    const int positive = roots_above(work.eigenvalues, n, 0.0);
    if (spec.kaiser_criterion) {
        if (state.count_pending) {
            core::print_line("-Kaiser's criterion used to determine the number of factors to retain.");
            // Kaiser's criterion keeps roots strictly greater than 1, and max_factors still caps
            // the result.
            data.factor_count = std::min(roots_above(work.eigenvalues, n, 1.0), spec.max_factors);
        }
    } else if (spec.min_percent_variance > 0.0) {
        if (state.count_pending) {
            core::print_line("-Enough factors retained to explain " +
                             core::format_fixed(spec.min_percent_variance, 0, 2) + " % of the variance");
            // If the percentage is never passed, all factors with positive roots are kept.
            int count = positive;
            double cumulative = 0.0;
            for (int i = 1; i <= positive; ++i) {
                // With roots 2.1, 0.6 and 0.3 and a bound of 75, the running total is 70 and then
                // 90, so two factors are kept. A total exactly equal to the bound goes on to the
                // next factor.
                cumulative += work.eigenvalues[static_cast<std::size_t>(i - 1)] * state.percent_scale;
                if (cumulative > spec.min_percent_variance) {
                    count = i;
                    break;
                }
            }
            data.factor_count = std::min(count, spec.max_factors);
        }
    } else {
        data.factor_count = std::min(positive, spec.max_factors);
    }
    // A retained factor needs a positive root, whatever the criterion.
    data.factor_count = std::min(data.factor_count, positive);
    state.count_pending = false;
}

// Sets the next pass' diagonal from the loadings; false when the iteration ends.
bool update_communalities(FactorWork& work, const ExtractionState& state) {
    // Takes each variable's sum of squared loadings as its new communality. The end of the
    // iteration reaches extract_factors through communality_max_cycles, which is set to 0 here.
    FactorModuleData& data = factor_module_data();
    FactorAnalysisSpec& spec = data.spec;
    const int n = spec.variable_count;
    ++data.communality_cycle;
    bool unconverged = false;
    for (int i = 1; i <= n; ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        double sum = 0.0;
        for (int k = 1; k <= data.factor_count; ++k) sum += work.loadings(i, k) * work.loadings(i, k);
        // Loadings of a reduced matrix can add up to more than 1, which is more than a
        // standardized variable's whole variance, so the value is cut to 1.
        double h = std::min(1.0, sum);
        // Unless HSQ was chosen, the squared multiple correlation is the lower bound. With a sum
        // of 0.30 and a correlation of 0.36 the variable gets 0.36.
        if (h < 1.0 && state.smc_available && spec.allow_zero_communality == 0) h = std::max(work.smc[at], h);
        h = std::max(0.0, h);
        // Compared with the value that stood on the diagonal in this pass, so it must come before
        // the new one is stored. One variable outside the criterion is enough to go on.
        if (std::fabs(h - work.communalities[at]) > spec.communality_convergence) unconverged = true;
        work.new_communalities[at] = h;
        work.communalities[at] = h;
    }
    // The cycle was counted above, so MAXC=25 allows 25 updates: at the 25th, 25 > 25 is false and
    // the iteration ends even if unconverged.
    if (unconverged && spec.communality_max_cycles > data.communality_cycle) return true;
    if (unconverged) {
        core::print_line("-***** Communalities did not converge in " +
                         core::format_int(spec.communality_max_cycles, 0) + " iterations.");
    } else {
        core::print_line("-Communalities converged in " + core::format_int(data.communality_cycle, 0) +
                         " iterations.");
    }
    core::print_line("0Convergence criterion for successive communality estimates = " +
                     core::format_fixed(spec.communality_convergence, 0, 5));
    // With no cycles left, extract_factors makes one more pass on the last communalities, and that
    // pass is printed and reported.
    spec.communality_max_cycles = 0;
    // Makes that pass count as a factor analysis and not as principal components, even when the
    // iteration began from unities.
    data.communalities_initialised = 1;
    return false;
}

void print_residual_matrices(FactorWork& work, double percent_scale) {
    const FactorModuleData& data = factor_module_data();
    const int n = data.spec.variable_count;
    // The vectors serve as work space here. That is possible because the loadings have already
    // been made from them.
    ColumnMatrix& residuals = work.vectors;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) residuals(i, j) = work.analysis_matrix(i, j);
    // The diagonal gets the output communalities, which report_factors has stored by now, so it
    // goes to 0 once all retained factors are out. One factor with a loading of 0.8 gives 0.64 -
    // 0.64.
    for (int i = 1; i <= n; ++i) residuals(i, i) = work.communalities[static_cast<std::size_t>(i - 1)];
    double cumulative = 0.0;
    // No more matrices than retained factors, since the loadings have no further factor columns to
    // take out.
    const int count = std::min(data.spec.residual_matrix_count, data.factor_count);
    for (int k = 1; k <= count; ++k) {
        const double root = work.eigenvalues[static_cast<std::size_t>(k - 1)];
        const double percent = root * percent_scale;
        cumulative += percent;
        // The subtraction accumulates: matrix k is what remains after the first k factors
        // together, not after factor k alone.
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) residuals(i, j) -= work.loadings(i, k) * work.loadings(j, k);
        core::print_line("-Residual correlation matrix " + core::format_int(k, 0) +
                         "\\0Associated eigenvalue = " + core::format_fixed(root, 0, 2) +
                         "\\ Percent explained variance = " + core::format_fixed(percent, 0, 2) +
                         "\\ Cumulative percent explained variance= " + core::format_fixed(cumulative, 0, 2));
        core::print_matrix(residuals.span(), n, n, n, work.analysis_variables, work.analysis_variables, 9, 5,
                           "00000101000010000000000", " ", work.analysis_names, work.analysis_names);
        if (cancelled()) return;
    }
}

void write_factor_matrix(const FactorWork& work) {
    const FactorModuleData& data = factor_module_data();
    const FactorAnalysisSpec& spec = data.spec;
    const int n = spec.variable_count;
    const int k = data.factor_count;
    core::MatrixContents matrix;
    matrix.row_count = n;
    matrix.column_count = k;
    matrix.row_numbers = work.analysis_variables;
    matrix.column_numbers.assign(work.column_numbers.begin(), work.column_numbers.begin() + k);
    matrix.row_names = work.analysis_names;
    matrix.column_names.assign(work.factor_labels.begin(), work.factor_labels.begin() + k);
    const std::span<const double> loadings = work.loadings.span();
    // Storage goes by columns, so the first n * k values are exactly the factor columns: 12 values
    // for 6 variables and 2 factors. The columns beyond them still hold parts of the correlation
    // matrix.
    matrix.values.assign(loadings.begin(), loadings.begin() + static_cast<std::ptrdiff_t>(n) * k);
    matrix.cases = data.case_count;
    matrix.title = spec.analysis_title;
    core::write_matrix("FMATRIX", spec.factor_matrix_number, spec.factor_matrix_write ? "001" : "000", matrix);
}

// The report of the final pass.
void report_factors(FactorWork& work, double percent_scale) {
    // The order matters. The input communalities are printed before the output ones replace them,
    // and work.vectors serves first for the squared loadings and then for the residuals.
    FactorModuleData& data = factor_module_data();
    const FactorAnalysisSpec& spec = data.spec;
    const int n = spec.variable_count;
    const int k = data.factor_count;

    core::print_matrix(work.loadings.span(), n, k, n, work.analysis_variables, work.column_numbers, 9, 5,
                       "00000101010010000000000", "\\FACTOR MATRIX LOADINGS: " + spec.analysis_title,
                       work.analysis_names, work.factor_labels);
    if (cancelled()) return;

    // Squared loadings, their row sums (the output communalities) in column k + 1.
    ColumnMatrix& squares = work.vectors;
    // The vectors are no longer needed once the loadings are made, so their storage is reused. The
    // total of the row sums is the common variance used in the tables below.
    double common_variance = 0.0;
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int f = 1; f <= k; ++f) {
            squares(i, f) = work.loadings(i, f) * work.loadings(i, f);
            sum += squares(i, f);
        }
        squares(i, k + 1) = sum;
        work.new_communalities[static_cast<std::size_t>(i - 1)] = sum;
        common_variance += sum;
    }

    ColumnMatrix& table = work.contributions;
    // Passes the common variance just summed, so the shares in this table refer to the same total
    // that is printed under the communalities.
    fill_factor_contributions(work.loadings, n, k, table, common_variance);
    core::print_matrix(table.span(), 5, k, 5, work.column_numbers, work.column_numbers, 9, 5,
                       "00000101110010010000000", "FACTOR CONTRIBUTIONS", factor_contribution_labels(),
                       work.factor_labels);
    if (cancelled()) return;

    core::print_line("-COMMUNALITY ESTIMATES\\0  VARIABLE   ?  FINAL INPUT    ?   OUTPUT");
    double input_sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        // The input value is what stood on the diagonal for this last pass; the output value is
        // what the retained factors reproduce.
        input_sum += work.communalities[at];
        core::print_line(communality_line(work.analysis_variables[at], work.communalities[at],
                                          work.new_communalities[at]));
        if (cancelled()) return;
    }
    // Six blanks after the label bring the sums under the columns that communality_line writes.
    core::print_line("0  SUM" + core::blanks(6) + core::format_fixed(input_sum, 15, 5) +
                     core::format_fixed(common_variance, 15, 5));
    core::print_line("0 ? ?" + core::blanks(24) + "(COMMON VARIANCE)");
    if (cancelled()) return;
    // From here on work.communalities holds the output values. The residual matrices below take
    // their diagonal from them.
    work.communalities = work.new_communalities;

    if (data.print_flags[kPrintSql]) {
        // Column k + 1 borrows the number and label of the next factor for the communalities. The
        // originals are saved here and put back below.
        const auto extra = static_cast<std::size_t>(k);
        const int number = work.column_numbers[extra];
        const std::string label = work.factor_labels[extra];
        work.column_numbers[extra] = 0;
        work.factor_labels[extra] = core::format_text("OUTPUT COMMUNALITIES", kLabelLength);
        core::print_matrix(squares.span(), n, k + 1, n, work.analysis_variables, work.column_numbers, 10, 5,
                           "00000101010010010000000", "SQUARED LOADINGS", work.analysis_names,
                           work.factor_labels);
        // A cancelled listing skips the sums but still reaches the two lines that restore the
        // borrowed column.
        if (!cancelled()) {
            std::vector<double> sums(extra + 1, 0.0);
            for (int f = 1; f <= k + 1; ++f)
                for (int i = 1; i <= n; ++i) sums[static_cast<std::size_t>(f - 1)] += squares(i, f);
            const int row_number = 0;
            core::print_matrix(sums, 1, k + 1, 1, std::span(&row_number, 1), work.column_numbers, 10, 5,
                               "00000101010010000000000", "\\SUM SQUARED LOADINGS", {}, work.factor_labels);
        }
        work.column_numbers[extra] = number;
        work.factor_labels[extra] = label;
        if (cancelled()) return;
    }

    if (spec.residual_matrix_count > 0) {
        print_residual_matrices(work, percent_scale);
        if (cancelled()) return;
    }
    // Matrix number 0 means that no factor matrix is to be written.
    if (spec.factor_matrix_number != 0) write_factor_matrix(work);
    if (!data.correlation_singular && !core::aborted())
        compute_factor_score_coefficients(work, work.loadings, spec.factor_scores_first);
}

}  // namespace

// The labels follow the five rows that fill_factor_contributions writes, so a change of order
// there must be made here too.
std::vector<std::string> factor_contribution_labels() {
    return {core::format_text("SUM SQUARED LOADINGS", kLabelLength),
            core::format_text("% TOTAL VARIANCE", kLabelLength),
            core::format_text("% CUM. TOTAL VARIANCE", kLabelLength),
            core::format_text("% COMMON VARIANCE", kLabelLength),
            core::format_text("% CUM. COMMON VARIANCE", kLabelLength)};
}

// Fills rows 1 to 5 of a table that must already have five rows and k columns. Returns the common
// variance used for the shares: the caller's if given, else the sum over these factors. With n = 6
// and sums of squares 3.0 and 1.5, the total shares are 50 and 25 per cent and the common shares
// 66.67 and 33.33.
double fill_factor_contributions(const ColumnMatrix& loadings, int n, int k, ColumnMatrix& table,
                                 std::optional<double> common) {
    double common_variance = 0.0;
    for (int f = 1; f <= k; ++f) {
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) sum += loadings(i, f) * loadings(i, f);
        table(1, f) = sum;
        common_variance += sum;
    }
    // A given value replaces only the divisor of the common shares. The last cumulative share then
    // reaches 100 only if it equals the sum of the factors' squares.
    if (common) common_variance = *common;
    double total_cumulative = 0.0;
    double common_cumulative = 0.0;
    for (int f = 1; f <= k; ++f) {
        // Each standardized variable has variance 1, so the total variance is n.
        table(2, f) = 100.0 * table(1, f) / n;
        total_cumulative += table(2, f);
        table(3, f) = total_cumulative;
        table(4, f) = 100.0 * table(1, f) / common_variance;
        common_cumulative += table(4, f);
        table(5, f) = common_cumulative;
    }
    return common_variance;
}

// One call with divide true and a later one with false undo each other, provided the communalities
// are the same in both. Dividing gives rows of unit length when each communality is its row's sum
// of squares: 0.48 and 0.64 with communality 0.64 become 0.6 and 0.8.
void scale_rows_by_communalities(ColumnMatrix& a, int n, int k, const std::vector<double>& communalities,
                                 bool divide) {
    for (int i = 1; i <= n; ++i) {
        const double h = communalities[static_cast<std::size_t>(i - 1)];
        if (h <= 0.0) continue;  // nothing to scale, and no division by 0
        const double factor = divide ? 1.0 / std::sqrt(h) : std::sqrt(h);
        for (int j = 1; j <= k; ++j) a(i, j) *= factor;
    }
}

std::string communality_line(int variable, double input, double output) {
    // A recode variable reads "R12", not "V-12".
    return "0" + core::format_text("    " + core::format_variable_number(variable, 0, false), 11) +
           core::format_fixed(input, 15, 5) + core::format_fixed(output, 15, 5);
}

// Expects the correlation matrix in work.loadings and leaves the factor loadings there. skip is
// set only when the roots do not converge. A cancelled run and a result of no factors both return
// with skip false, so the caller also has to look at the run status and factor_count.
void extract_factors(FactorWork& work, bool& skip) {
    FactorModuleData& data = factor_module_data();
    FactorAnalysisSpec& spec = data.spec;
    const int n = spec.variable_count;
    skip = false;
    data.communalities_initialised = 0;
    data.communality_cycle = 0;
    data.correlation_singular = false;
    data.factor_count = 0;
    // Without a given limit, each root may take 2 * n * n iterations, which is 200 for ten
    // variables.
    if (spec.eigen_max_cycles <= 0) spec.eigen_max_cycles = 2 * n * n;
    std::fill(work.communalities.begin(), work.communalities.end(), 1.0);
    // Each pass overwrites work.loadings, so the correlation matrix is kept here to start the next
    // one from.
    work.analysis_matrix = work.loadings;
    // Emptied so that a singular matrix does not leave the inverse of an earlier analysis behind.
    work.inverse = ColumnMatrix();

    ExtractionState state;
    state.starting_values_pending = spec.communality_start != 0;
    // Unities without iteration need one pass. Estimates, or usable squared multiple correlations,
    // need a first pass on the correlation matrix itself and a second from the starting values.
    // Iteration adds a pass for each update, and the last pass makes the report.
    for (int pass = 1;; ++pass) {
        // The pass before may have put factor loadings into the leading columns and has changed
        // the diagonal, so the matrix is fetched afresh.
        if (pass > 1) work.loadings = work.analysis_matrix;
        if (state.start_next_pass) {
            state.start_next_pass = false;
            state.starting_values_pending = false;
            if (spec.communality_start == 2) {
                std::copy_n(work.estimates.begin(), n, work.communalities.begin());
                core::print_line("-COMMUNALITIES INITIALIZED TO ESTIMATES:");
                const int row_number = 0;
                core::print_matrix(work.estimates, 1, n, 1, std::span(&row_number, 1), work.analysis_variables,
                                   10, 5, "00000101000010000000000", "COMMUNALITY ESTIMATES", {},
                                   work.analysis_names);
                if (cancelled()) return;
            } else {
                std::copy_n(work.smc.begin(), n, work.communalities.begin());
                core::print_line("-COMMUNALITIES INITIALIZED TO SQUARED MULTIPLE CORRELATIONS");
            }
            data.communalities_initialised = 1;
        }
        // The diagonal is the one difference between the passes: unities at first, then the
        // starting values or the latest update.
        for (int i = 1; i <= n; ++i) work.loadings(i, i) = work.communalities[static_cast<std::size_t>(i - 1)];

        bool failed = false;
        compute_factor_eigen(work, failed);
        // Tested before failed, because a cancelled listing comes back with failed false and
        // perhaps half printed.
        if (stopped()) return;
        if (failed) {
            skip = true;
            return;
        }
        // A reduced matrix can have negative roots, hence the absolute sizes. Roots 2.4, 0.3 and
        // -0.3 sum to 3, so one unit counts for 33.33 per cent.
        double absolute_sum = 0.0;
        for (int i = 0; i < n; ++i) absolute_sum += std::fabs(work.eigenvalues[static_cast<std::size_t>(i)]);
        state.percent_scale = 100.0 / absolute_sum;

        // True only in the first pass, while the matrix is still the plain correlation matrix.
        if (data.communalities_initialised == 0 && data.communality_cycle == 0) {
            determinant_and_smc(work, state);
            if (cancelled()) return;
            // Goes round before set_factor_count, so with given estimates the number of factors is
            // decided from the matrix that has them on its diagonal.
            if (spec.communality_start == 2) {
                state.start_next_pass = true;
                continue;
            }
        }
        set_factor_count(work, state);
        // Here the factor count has already been taken from the roots with unities and is held
        // under KAISER or MINV. If the matrix was singular there are no squared multiple
        // correlations, and the extraction goes on with unities.
        if (spec.communality_start == 1 && state.smc_available && state.starting_values_pending) {
            state.start_next_pass = true;
            continue;
        }
        // Ends the analysis without a report; factor_count stays 0 for the caller to see.
        if (data.factor_count == 0) {
            core::print_line("0No factors retained");
            return;
        }

        for (int k = 1; k <= data.factor_count; ++k) {
            // set_factor_count keeps only positive roots, so the square root exists. A vector
            // element of 0.6 with root 2.25 gives a loading of 0.9, and the squares of each column
            // add up to its root.
            const double root = std::sqrt(work.eigenvalues[static_cast<std::size_t>(k - 1)]);
            for (int i = 1; i <= n; ++i) work.loadings(i, k) = work.vectors(i, k) * root;
        }
        // While cycles remain, the loadings only serve to find new communalities. The pass after
        // the last update finds 0 here and goes on to the report.
        if (spec.communality_max_cycles > 0) {
            update_communalities(work, state);
            if (cancelled()) return;
            continue;
        }
        report_factors(work, state.percent_scale);
        return;
    }
}

}  // namespace kalv::factor
