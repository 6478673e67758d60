// REGRESSION's input: one pass over a repetition group (or all the data), or
// the matrix file, reduced to the means, deviations and correlations of every
// VariableList entry, which all regressions of the cycle share.
#include "regression/regression/regression.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/matrix/shifted_sums.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>

namespace kalv::regression {
namespace {

constexpr core::PrintMatrixOptions kCorrelationMatrixOptions = "00000100000011000000000";
// Names are formatted to this width for state.Names and the means table, and the matrix file is
// asked for row names of the same length, so both sources fit the same columns.
constexpr int kVariableNameLength = 24;
constexpr int kDisplayBase = 100000;  // display identifier of a dummy: v * 100000 + code

// A symmetric matrix is kept as one triangle with its diagonal: N = 4 needs 4 * 5 / 2 = 10
// elements. The factors are widened before they are multiplied, so the product is not formed in
// int.
std::size_t packed_size(int n) {
    return static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2;
}

// Takes 1-based i and j and returns a reference, so the same call reads or stores an element. The
// callers in this file keep j <= i, which stays within the stored triangle.
double& packed(std::vector<double>& matrix, int i, int j) {
    return matrix[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)];
}

// The sums of one pass, taken about the first accepted case's values so that
// a variable far from 0 keeps its variance.
struct PassSums {
    core::ShiftedCrossProducts products;
    // Cases left out of the sums for a missing repetition code, a missing value or a weight that
    // is not valid.
    int deleted = 0;
};

// The identifiers under which the matrices show the entries: a dummy of
// variable v for code c shows as "Vv-c".
std::vector<int> display_identifiers(const RegressionState& state) {
    std::vector<int> identifiers = state.VariableList;
    // Dummies occupy the first DummyEntryCount places of VariableList, so only these are
    // rewritten; later entries keep their plain variable numbers.
    for (int i = 1; i <= state.DummyEntryCount; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const int v = state.VariableList[k];
        const int code = state.DummyCodes[k];
        // Variable 3 with code 2 gives 300002. For a negative variable number the code is added
        // before the sign is put back: -5 with code 1 gives -500001, where adding it directly
        // would give -499999.
        identifiers[k] = v < 0 ? -(-v * kDisplayBase + code) : v * kDisplayBase + code;
    }
    return identifiers;
}

void print_square_matrix(const std::vector<double>& packed_matrix, int N, int minimum_width,
                         int decimals, std::string_view title, const std::vector<int>& identifiers) {
    const RegressionState& state = regression_state();
    // The printer takes a full square, so the triangle is unpacked into a temporary N by N copy
    // and the caller's packed matrix stays as it is.
    std::vector<double> full(static_cast<std::size_t>(N) * static_cast<std::size_t>(N));
    core::unpack_symmetric_matrix(packed_matrix, full, N);
    core::print_matrix(full, N, N, N, identifiers, identifiers, minimum_width, decimals,
                       kCorrelationMatrixOptions, title, state.Names, state.Names);
}

// Where a case's values lie in CaseValues, and the test it passes to join
// the sums: no missing value, a valid weight.
class CaseLayout {
public:
    explicit CaseLayout(const RegressionState& state)
        : locs_(core::output_locs(state.InputSet, state.DistinctCount)),
          weight_loc_(core::output_loc(state.InputSet, state.WeightVariable)),
          repetition_loc_(core::output_loc(state.InputSet, state.RepetitionVariable)),
          distinct_(static_cast<std::size_t>(state.DistinctCount)) {}

    // The current case's repetition code; 0 without a repetition variable.
    int repetition_code() const { return repetition_loc_ != 0 ? core::code_at(repetition_loc_) : 0; }
    // Reads the current case's distinct values and weight; false when one
    // is missing or the weight is not valid (its repetition code is tested
    // apart).
    bool read_values() {
        // One missing value rejects the whole case, even for regressions that do not use that
        // variable, because all regressions share one set of sums.
        bool missing = false;
        for (std::size_t r = 0; r < distinct_.size(); ++r) {
            distinct_[r] = core::value_at(locs_[r]);
            missing = missing || distinct_[r] == core::MissingValue;
        }
        // Returns before the weight is read, so weight() may still hold that of an earlier case.
        // The distinct values and the weight are to be used only after a true result.
        if (missing) return false;
        weight_ = weight_loc_ != 0 ? core::value_at(weight_loc_) : 1.0;
        return weight_loc_ == 0 || core::is_valid_weight(weight_, core::MissingValue, core::InvalidValue);
    }
    const std::vector<double>& distinct() const { return distinct_; }
    double weight() const { return weight_; }

private:
    std::vector<int> locs_;
    int weight_loc_;
    int repetition_loc_;
    std::vector<double> distinct_;
    double weight_ = 1.0;
};

// Reads the current group's cases. The case that ended the previous group
// is still in CaseValues and opens this one.
bool read_group(PassSums& sums, int& group_code) {
    RegressionState& state = regression_state();
    const int N = state.EntryCount();
    CaseLayout layout(state);
    std::vector<double> x(static_cast<std::size_t>(N));
    sums.products.reset(N);
    state.AcceptedCases.clear();
    // Retained cases serve for_each_accepted_case from memory. Without them it has to replay the
    // input set. The flag is set anew for each group, together with the cleared list.
    state.CasesRetained = state.PrintDurbinWatson && !state.DummyDescription;

    group_code = state.RepetitionCode;
    bool end = false;
    // Only the first group has to fetch a case. For later groups RepetitionCode was set when the
    // previous group ended, and another read here would lose the case that opens this one.
    if (group_code == kNoRepetitionCode) {
        end = core::read_next_case(state.InputSet);
        if (core::aborted()) return false;
    }
    // The case in CaseValues, if any, is the group's first.
    state.GroupFirstCase = std::max(core::delivered_case_count(state.InputSet) - 1, 0);
    // Sets the length of the group's stretch of delivered cases, rejected ones included, since a
    // replay counts positions. If the 11th delivered case opens the second group, cases_after is 1
    // and the first group gets 11 - 1 - 0 = 10 cases; the second then starts at position 10.
    const auto close_group = [&state](int cases_after) {
        state.GroupCaseCount = core::delivered_case_count(state.InputSet) - cases_after - state.GroupFirstCase;
    };
    for (; !end; end = core::read_next_case(state.InputSet)) {
        if (core::aborted()) return false;
        const int code = layout.repetition_code();
        // A missing code belongs to no group, so it neither ends the current one nor gives it its
        // code. The case is counted as deleted in the group being read, even before that group has
        // a code.
        if (code == core::kMissingCode) {
            ++sums.deleted;
            continue;
        }
        if (state.RepetitionVariable != 0) {
            // The first case with a code names the first group; cases are expected with equal
            // codes together, since a changed code ends the group at once.
            if (group_code == kNoRepetitionCode) {
                group_code = code;
            } else if (code != group_code) {
                state.RepetitionCode = code;  // this case opens the next group
                close_group(1);
                return true;
            }
        }
        // Tested after the repetition code, so that a case with a missing value can still close
        // the previous group and open the next.
        if (!layout.read_values()) {
            ++sums.deleted;
            continue;
        }
        const std::vector<double>& distinct = layout.distinct();
        // The sums run over entries, not variables: each of the N entries is derived from the
        // distinct values, and several dummies can draw on the same one.
        for (int i = 1; i <= N; ++i) x[static_cast<std::size_t>(i - 1)] = state.entry_value(i, distinct.data());
        sums.products.add(x, layout.weight());
        if (state.CasesRetained) {
            // Each retained case takes DistinctCount + 1 numbers, its distinct values and then its
            // weight. for_each_accepted_case steps through the list with the same stride.
            state.AcceptedCases.insert(state.AcceptedCases.end(), distinct.begin(), distinct.end());
            state.AcceptedCases.push_back(layout.weight());
        }
    }
    if (core::aborted()) return false;
    close_group(0);
    // Set only when the input runs out. A return at a change of code leaves it alone, as a further
    // group is waiting. Empty input also arrives here, with no accepted cases.
    state.EndOfData = true;
    return true;
}

// "Not enough data." or "No variance ...": nothing of the group is analysed.
void skip_group(std::string_view line) {
    core::print_line(line);
    regression_state().SkipAnalysis = true;
}

// Starts a new page if the first lines of the table would not fit, counting at most 10 of them:
// with 52 lines used and a page length of 60, 8 entries start a new page, as 52 + 8 reaches 60. A
// longer table asks for no more room than one of 10.
void print_means_table(int N) {
    RegressionState& state = regression_state();
    if (core::listing_state().LineCount + std::min(N, 10) >= core::session_settings().PageLength) {
        core::start_new_page();
        if (core::run_status().CancelFlag) return;
    }
    // Large values widen their columns rather than run into their neighbours.
    core::NumberColumn means(12, 4);
    // Both columns must see all values before the heading is printed, because the heading is
    // widened to match the fields below it.
    core::NumberColumn deviations(16, 4);
    for (int i = 0; i < N; ++i) {
        means.fit(state.Means[static_cast<std::size_t>(i)]);
        deviations.fit(state.Deviations[static_cast<std::size_t>(i)]);
    }
    // The inner call widens the line for the means first, so the position for the deviations is
    // moved on by the same extra width.
    core::print_line(deviations.widen(
        means.widen("0          NAME               VARIABLE         MEAN     STD. DEVIATION", 45), 51 + means.extra()));
    for (int i = 0; i < N; ++i) {
        const auto k = static_cast<std::size_t>(i);
        core::print_line(" " + core::format_text(state.Names[k], kVariableNameLength) + core::blanks(10) +
                         core::format_variable_number(state.VariableList[k], 10, true) +
                         means.field(state.Means[k]) + deviations.field(state.Deviations[k]));
    }
}

// Turns one group into means, deviations and correlations. The order matters: case counts are
// printed even for a group that is then skipped, the means table comes before the variance check
// can end the work, and the matrices come last because their divisions need every entry to vary.
void compute_from_data() {
    RegressionState& state = regression_state();
    const int N = state.EntryCount();
    PassSums sums;
    int group_code = kNoRepetitionCode;
    if (!read_group(sums, group_code)) {
        state.SkipAnalysis = true;
        return;
    }
    const core::ShiftedCrossProducts& products = sums.products;
    const int n = products.count();
    const double W = products.weight();
    core::print_case_counts(state.InputSet, state.RepetitionVariable, group_code, n, sums.deleted, W);
    state.CasesAccepted = n;
    state.SumOfWeights = W;
    // The limit of three counts cases, not weight. With a weight variable the sum of weights must
    // also exceed 1.
    if (n < 3 || (state.WeightVariable != 0 && W <= 1.0)) {
        skip_group(" Not enough data.");
        return;
    }

    // Divisor of the variances: the weights are scaled to average 1 and one case is taken off. For
    // n = 5 and W = 10 it is 10 / 5 * 4 = 8; without weights W equals n and it is n - 1.
    const double h = (W / n) * (n - 1);
    state.Means.assign(static_cast<std::size_t>(N), 0.0);
    state.Deviations.assign(static_cast<std::size_t>(N), 0.0);
    state.RootSumsOfSquares.assign(static_cast<std::size_t>(N), 0.0);
    const std::span<const double> deviation_products = products.deviation_products();
    bool no_variance = false;
    for (int i = 1; i <= N; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const double d = products.centred_product(i, i);
        state.Means[k] = products.mean(i);
        // Relative to the sum of squares about the origin: what cancellation
        // leaves is no variance.
        const double cp = deviation_products[static_cast<std::size_t>(core::get_packed_index(i, i) - 1)];
        // A constant variable equals the first case's value throughout, so its shifted products
        // and d are 0. Its deviation and root stay 0, and the loop goes on so that all means are
        // filled in for the table.
        if (d <= 0.0 || d <= kCorrelationTolerance * cp) {
            no_variance = true;
            continue;
        }
        state.Deviations[k] = std::sqrt(d / h);
        state.RootSumsOfSquares[k] = std::sqrt(d);
    }
    if (state.PrintMeans) {
        print_means_table(N);
        if (core::run_status().CancelFlag) {
            state.SkipAnalysis = true;
            return;
        }
    }
    // Delayed until the means table is out, where the entries at fault show a deviation of 0.
    // Going on would divide by their zero roots below.
    if (no_variance) {
        skip_group(" No variance for one or more variables");
        return;
    }

    const std::vector<int> identifiers = display_identifiers(state);
    const bool zero_intercept =
        std::any_of(state.Definitions.begin(), state.Definitions.end(),
                    [](const RegressionDefinitionRecord& d) { return d.ZeroIntercept; });
    // A regression through the origin needs products about 0 instead of about the means, so these
    // are built even when they are not to be printed.
    if (state.PrintCrossProducts || zero_intercept) {
        // The raw cross-products, recovered from the shifted sums.
        const std::span<const double> origin = products.origin();
        const std::span<const double> S = products.deviation_sums();
        std::vector<double> raw(deviation_products.size());
        for (int i = 1; i <= N; ++i) {
            for (int j = 1; j <= i; ++j) {
                const auto a = static_cast<std::size_t>(i - 1);
                const auto b = static_cast<std::size_t>(j - 1);
                // With x = a + x' and y = b + y', the sum of w*x*y is that of w*x'*y' plus a*Sy' +
                // b*Sx' + W*a*b. For the values 101 and 103, a = 101 and the shifted values are 0
                // and 2: 4 + 202 + 202 + 20402 = 20810, which is 101 squared plus 103 squared.
                packed(raw, i, j) = deviation_products[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)] +
                                    origin[a] * S[b] + origin[b] * S[a] + W * origin[a] * origin[b];
            }
        }
        if (state.PrintCrossProducts) {
            print_square_matrix(raw, N, 13, 6, "CROSS-PRODUCTS", identifiers);
            if (core::run_status().CancelFlag) return;
        }
        if (zero_intercept) {
            state.ZeroRootSumsOfSquares.assign(static_cast<std::size_t>(N), 0.0);
            // These roots serve as divisors just below. They are positive because a sum of squares
            // about 0 is at least the one about the mean, and entries without variance have
            // already ended the work.
            for (int i = 1; i <= N; ++i)
                state.ZeroRootSumsOfSquares[static_cast<std::size_t>(i - 1)] = std::sqrt(packed(raw, i, i));
            state.ZeroCorrelations.assign(raw.size(), 0.0);
            for (int i = 1; i <= N; ++i) {
                for (int j = 1; j <= i; ++j) {
                    packed(state.ZeroCorrelations, i, j) =
                        i == j ? 1.0
                               : packed(raw, i, j) /
                                     (state.ZeroRootSumsOfSquares[static_cast<std::size_t>(i - 1)] *
                                      state.ZeroRootSumsOfSquares[static_cast<std::size_t>(j - 1)]);
                }
            }
        }
    }

    // Covariances about the means; the correlations follow from them.
    std::vector<double> C = products.centred_products();
    // The divisor is W, not h, so the diagonal is not the square of the printed deviation. With n
    // = 5, W = 10 and d = 40 the covariance matrix shows 4, while the deviation is the root of 40
    // / 8 = 5.
    for (double& c : C) c /= W;
    if (state.PrintCovariances) {
        print_square_matrix(C, N, 11, 4, "COVARIANCES", identifiers);
        if (core::run_status().CancelFlag) return;
    }
    state.Correlations.assign(C.size(), 0.0);
    for (int i = 1; i <= N; ++i) {
        for (int j = 1; j <= i; ++j) {
            // W turns the covariance back into a sum of products, which the two roots of sums of
            // squares then scale. The diagonal is set to exactly 1 rather than left to rounding.
            packed(state.Correlations, i, j) =
                i == j ? 1.0
                       : W * packed(C, i, j) /
                             (state.RootSumsOfSquares[static_cast<std::size_t>(i - 1)] *
                              state.RootSumsOfSquares[static_cast<std::size_t>(j - 1)]);
        }
    }
}

// Fills the same state as the data path, so the regressions need not know the source. Means and
// deviations come from the file and the roots of the sums of squares are rebuilt from them.
void compute_from_matrix() {
    RegressionState& state = regression_state();
    const int N = state.EntryCount();
    core::MatrixContents matrix;
    matrix.row_count = N;
    matrix.row_numbers = state.VariableList;
    matrix.name_length = kVariableNameLength;
    const int result = core::read_matrix_file("MATIN", state.MatrixNumber, "N1", matrix, true);
    if (core::aborted()) return;
    std::string title(core::trim_right(matrix.title));
    core::print_line("0Using input matrix " + core::format_int(state.MatrixNumber, 0) + ", based on " +
                     core::format_int(matrix.cases, 0) + " cases  " + title);
    // Without means and deviations neither the intercept nor the sums of squares can be rebuilt,
    // so the whole run is stopped instead of one group skipped.
    if ((result & 3) != 2) {
        core::report_error("Means and standard deviations required but not present in matrix file");
        core::set_abort_flag();
        return;
    }
    state.CasesAccepted = matrix.cases;
    // The matrix path has no weights, so each case counts as 1 and the sum of weights is the
    // number of cases.
    state.SumOfWeights = matrix.cases;
    state.Names = matrix.row_names;
    if (matrix.cases < 3) {
        skip_group(" Not enough data.");
        return;
    }
    state.Means = matrix.means;
    // There are no cases behind a matrix. With this flag off, for_each_accepted_case goes on to
    // its matrix test and answers false.
    state.CasesRetained = false;
    state.AcceptedCases = {};
    state.Deviations = matrix.deviations;
    state.RootSumsOfSquares.assign(static_cast<std::size_t>(N), 0.0);
    // Undoes the divisor n - 1 of a deviation: with 5 cases and a deviation of 3 the root is 3 * 2
    // = 6, for a sum of squares of 36.
    for (std::size_t k = 0; k < state.RootSumsOfSquares.size(); ++k)
        state.RootSumsOfSquares[k] = state.Deviations[k] * std::sqrt(matrix.cases - 1.0);
    state.Correlations.assign(packed_size(N), 0.0);
    const bool lower_triangle = (result & 4) != 0;
    for (int i = 1; i <= N; ++i) {
        for (int j = 1; j <= i; ++j) {
            // The file holds either a packed triangle or the full N by N square. In the square,
            // element (3, 2) of N = 3 is at (2 - 1) * 3 + 3 - 1 = 5.
            packed(state.Correlations, i, j) =
                lower_triangle ? matrix.values[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)]
                               : matrix.values[static_cast<std::size_t>((j - 1) * N + i - 1)];
        }
    }
}

}  // namespace

// Passes each accepted case of the current group to visit as its distinct values and weight. The
// pointer is good for that call only, since a replay reuses one buffer for the next case. False
// means that the cases are not available, as with matrix input.
bool for_each_accepted_case(const std::function<void(const double*, double)>& visit) {
    const RegressionState& state = regression_state();
    if (state.CasesRetained) {
        const auto stride = static_cast<std::size_t>(state.DistinctCount) + 1;
        for (std::size_t c = 0; c + stride <= state.AcceptedCases.size(); c += stride)
            visit(state.AcceptedCases.data() + c, state.AcceptedCases[c + stride - 1]);
        return true;
    }
    if (state.MatrixNumber > 0) return false;
    CaseLayout layout(state);
    // Replays the stretch that read_group measured and repeats its tests, so the same cases are
    // visited as entered the sums. Both places must reject alike, or residuals would belong to
    // other cases than the fit.
    return core::replay_cases(state.InputSet, state.GroupFirstCase, state.GroupCaseCount, [&] {
        if (layout.repetition_code() != core::kMissingCode && layout.read_values())
            visit(layout.distinct().data(), layout.weight());
    });
}

// Prepares the names, runs the data or matrix path and prints the correlations, which both paths
// leave packed in the state. A skipped group returns before the printing, without setting the
// abort flag itself.
void compute_regression_correlations() {
    RegressionState& state = regression_state();
    if (state.MatrixNumber > 0) {
        compute_from_matrix();
    } else {
        const int N = state.EntryCount();
        state.Names.assign(static_cast<std::size_t>(N), std::string(kVariableNameLength, ' '));
        const std::vector<std::string>& names = core::unit_set(state.InputSet).variables.names;
        for (int i = 0; i < N; ++i) {
            // EntryRank is 1-based and counts distinct variables, so the dummies of one variable
            // share its name. A rank beyond the input set's names leaves the name blank.
            const auto rank = static_cast<std::size_t>(state.EntryRank[static_cast<std::size_t>(i)] - 1);
            if (rank < names.size())
                state.Names[static_cast<std::size_t>(i)] = core::format_text(names[rank], kVariableNameLength);
        }
        compute_from_data();
    }
    if (core::aborted() || state.SkipAnalysis) return;
    if (state.PrintCorrelations)
        print_square_matrix(state.Correlations, state.EntryCount(), 10, 4, "CORRELATIONS",
                            display_identifiers(state));
    if (core::run_status().CancelFlag) core::set_abort_flag();
}

}  // namespace kalv::regression
