// LOGIT_LINEAR's pass over the data: each accepted case becomes a record of
// its outcome and model columns, its sums and cross products are gathered,
// and from them come the starting coefficients (least squares, or a vector
// from MATIN). Data in which a predictor separates the outcomes are refused.
#include "regression/logit_linear/logit_linear.h"
#include "regression/logit_linear/logit_linear_detail.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>

namespace kalv::regression {
namespace {

constexpr int kNameLength = 24;
// Starting value for the running minima and, negated, for the maxima. A plain predictor with no
// case in one outcome group keeps 1e50 and -1e50 there, which check_perfect_association then reads
// as separated.
constexpr double kFarAbove = 1e50;
// Floor for a column's deviation: a predictor that does not vary gets 1e-20, not an exact zero.
constexpr double kSmallestDeviation = 1e-20;

using detail::cancelled;

// Takes 1-based i and j, and get_packed_index counts from 1 as well, hence the shift by one.
// least_squares_start passes the pair in either order, so it relies on the index being symmetric.
double& packed(std::vector<double>& matrix, int i, int j) {
    return matrix[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)];
}

bool is_sentinel(double v) { return v == core::MissingValue || v == core::InvalidValue; }

// Whether deletion on the codes asked for takes the value out.
bool deleted_by_codes(double v, const core::MissingDataCodes& codes, bool md1, bool md2) {
    // With neither code asked for, the function falls through to false, so even the two sentinel
    // values stay in the analysis.
    if (md1 && md2) return core::is_md_missing(v, codes.md1_real, codes.md2_real);
    if (md1) return v == codes.md1_real || is_sentinel(v);
    // The sign of the second code gives its direction. A code of 9 takes out 9 and everything
    // above it; a code of -1, or 0, takes out itself and everything below.
    if (md2) return (codes.md2_real > 0 ? v >= codes.md2_real : v <= codes.md2_real) || is_sentinel(v);
    return false;
}

// Where an entry of the variable list lands among the record's values.
struct EntryLayout {
    int loc = 0;         // in CaseValues
    int column = 0;      // its first column (1-based)
    int first_code = 0;  // 0-based in CodeList; indicators only
    int code_count = 0;  // 0 for a plain predictor
};

// Sizes every work array by ColumnCount and zeroes the totals, so the column map must be complete
// before this runs. Nothing may be accumulated earlier, since it would be lost here.
void reset_work(LogitLinearState& state, LogitWork& work) {
    const auto K = static_cast<std::size_t>(state.ColumnCount);
    work.Records.reset(state.RecordLength());
    work.Names.assign(K, std::string(kNameLength, ' '));
    for (int y = 0; y < 2; ++y) {
        work.Lowest[y].assign(K, kFarAbove);
        work.Highest[y].assign(K, -kFarAbove);
        // For an indicator column Highest is a running total of case weights, not a maximum, so it
        // has to start at 0 instead of -1e50.
        for (int k = 1; k <= state.ColumnCount; ++k)
            if (state.Columns.is_indicator(k)) work.Highest[y][static_cast<std::size_t>(k - 1)] = 0.0;
    }
    work.Sums.assign(K, 0.0);
    work.Moments.assign(K, core::ShiftedMoments{});
    work.CrossProducts.reset(state.ColumnCount);
    work.Means.assign(K, 0.0);
    work.Deviations.assign(K, 0.0);
    work.Coefficients.assign(K, 0.0);
    work.InitialStep.assign(K, 0.0);
    work.CaseBuffer.assign(K, 0.0);
    state.CasesAccepted = 0;
    state.CasesDeleted = 0;
    state.SumOfWeights = 0.0;
    state.WeightedYes = 0.0;
    state.CategoryYes = 0.0;
}

// Indicator columns made from one variable all carry that variable's name; the category number
// tells them apart when they are listed.
void take_column_names(const LogitLinearState& state, LogitWork& work) {
    const std::vector<std::string>& names = core::unit_set(state.InputSet).variables.names;
    work.Names[0] = core::format_text("Constant", kNameLength);
    for (int k = 2; k <= state.ColumnCount; ++k) {
        // Entries counts from 1. An entry of 0 wraps to a huge index after the cast, fails the
        // size test below, and leaves the name blank.
        const auto entry = static_cast<std::size_t>(state.Columns.Entries[static_cast<std::size_t>(k - 1)] - 1);
        if (entry < names.size()) work.Names[static_cast<std::size_t>(k - 1)] = core::format_text(names[entry], kNameLength);
    }
}

// Lays out the variable list in the order read: the outcome first, then the predictors up to
// ListLength, then whatever was read beyond the list, such as the weight. read_cases depends on
// this order when it uses front() and back().
std::vector<EntryLayout> entry_layouts(const LogitLinearState& state) {
    const std::vector<int> locs = core::output_locs(state.InputSet, state.VariablesRead);
    std::vector<EntryLayout> layouts(static_cast<std::size_t>(state.VariablesRead));
    // Column 1 is the constant, so predictors start at 2. A plain predictor, then one with three
    // codes, then another plain one get columns 2, 3 to 5, and 6.
    int column = 2;
    for (int entry = 1; entry <= state.VariablesRead; ++entry) {
        const auto e = static_cast<std::size_t>(entry - 1);
        EntryLayout& layout = layouts[e];
        layout.loc = locs[e];
        // The outcome and the entries past the list occupy no model column and need only their
        // location.
        if (entry == 1 || entry > state.ListLength) continue;
        const CategoryPair& pair = state.Pairs[e];
        layout.column = column;
        layout.code_count = pair.Count;
        layout.first_code = pair.First - 1;
        // A plain predictor has a code count of 0 but still fills one column.
        column += std::max(pair.Count, 1);
    }
    return layouts;
}

// Reads every case of the pass into records; false on failure.
bool read_cases(LogitLinearState& state, LogitWork& work) {
    const LogitLinearOptions& options = state.Options;
    const core::VariableTable& table = core::unit_set(state.InputSet).variables;
    const std::vector<EntryLayout> layouts = entry_layouts(state);
    const int K = state.ColumnCount;
    const int length = state.RecordLength();
    // One buffer serves every case. Slot 0 holds the outcome in place of the constant, slots 1 to
    // K-1 hold columns 2 to K, and slot K holds the weight when there is one.
    std::vector<double> record(static_cast<std::size_t>(length));

    bool end = core::read_next_case(state.InputSet);
    for (; !end; end = core::read_next_case(state.InputSet)) {
        if (core::aborted()) return false;
        bool deleted = false;
        if (state.weighted()) {
            // The weight is the last entry read, so its missing-data codes are found under
            // VariablesRead and its location in the last layout.
            const core::MissingDataCodes& codes = table.codes(state.VariablesRead);
            const double weight = core::value_at(layouts.back().loc);
            deleted = !core::is_valid_weight(weight, codes.md1_real, codes.md2_real);
            record[static_cast<std::size_t>(K)] = weight;
        }
        // Stops at the first deletion, leaving the rest of the buffer with values from an earlier
        // case. That does no harm, because a deleted case is never appended or accumulated.
        for (int entry = 2; entry <= state.ListLength && !deleted; ++entry) {
            const EntryLayout& layout = layouts[static_cast<std::size_t>(entry - 1)];
            const double v = core::value_at(layout.loc);
            if (deleted_by_codes(v, table.codes(entry), options.DeletePredictorMd1, options.DeletePredictorMd2)) {
                deleted = true;
                break;
            }
            double* const x = record.data() + (layout.column - 1);
            if (layout.code_count == 0) {
                *x = v;
                continue;
            }
            const int code = core::truncated_code(v);
            // Sets the indicator whose code matches and clears the others. With codes 1, 2 and 3,
            // a value of 2 gives 0, 1, 0, while a value of 4 gives all zeros and so falls in the
            // reference category.
            for (int c = 0; c < layout.code_count; ++c)
                x[c] = state.CodeList[static_cast<std::size_t>(layout.first_code + c)] == code ? 1.0 : 0.0;
        }
        const double y = core::value_at(layouts.front().loc);
        if (!deleted)
            deleted = deleted_by_codes(y, table.codes(1), options.DeleteDependentMd1, options.DeleteDependentMd2);
        if (deleted) {
            ++state.CasesDeleted;
            continue;
        }
        ++state.CasesAccepted;
        // Only an exact 1 counts as a yes; any other value that survived deletion is a no.
        record[0] = y == 1.0 ? 1.0 : 0.0;
        work.Records.append(record);
        accumulate_logit_case(record, LogitAccumulation::AddCase);
    }
    // Catches an abort raised while the last case was handled or by the read that ended the loop,
    // which the test inside the loop does not see.
    return !core::aborted();
}

// The least-squares start from the centred cross products of the columns
// and the outcome: the slopes, and the constant at the means of the plain
// columns (the indicators at 0), with its first step, the constant less the
// outcome's mean. False when the cross products are singular.
bool least_squares_start(const LogitLinearState& state, LogitWork& work) {
    const int K = state.ColumnCount;
    const core::ShiftedCrossProducts& sums = work.CrossProducts;
    std::vector<double> centred = sums.centred_products();
    const int m = K - 1;  // the columns 2..K; the outcome is variable K
    // In packed rows the predictors' block is simply the front of the array, because the outcome
    // is the last variable. With K = 4, m is 3 and the block is the first 6 of 10 elements.
    std::vector<double> inverse(centred.begin(), centred.begin() + static_cast<std::ptrdiff_t>(m) * (m + 1) / 2);
    // With only the constant in the model there is nothing to invert, and the start becomes the
    // outcome's mean.
    if (m > 0 && !invert_leading_pivots(inverse, m)) return false;
    std::vector<double>& b = work.Coefficients;
    const std::span<const double> deviations = sums.deviation_sums();
    double step = 0.0;
    for (int i = 1; i <= m; ++i) {
        double slope = 0.0;
        // Each slope is a row of the inverse times the predictors' cross products with the
        // outcome.
        for (int j = 1; j <= m; ++j) slope += packed(inverse, i, j) * packed(centred, j, K);
        // Variable i of the cross products is model column i + 1, whose 0-based index is i again.
        const auto k = static_cast<std::size_t>(i);
        b[k] = slope;
        // Where the working parametrisation puts a column, from the fit's
        // mean: a plain column at its Means entry (population-weighted under
        // population weights, the fit's own otherwise), an indicator at 0.
        const double mean = deviations[k - 1] / sums.weight();
        // The distance from the fit's mean to the point where the constant is to hold. An
        // indicator with mean 0.3 gives -0.3, so a slope of 2 lowers the constant by 0.6. The
        // plain branch subtracts two offsets, and so relies on Moments and CrossProducts measuring
        // a column from the same origin.
        const double at = state.Columns.is_indicator(i + 1)
                              ? -(sums.origin()[k - 1] + mean)
                              : work.Moments[k].s1 / work.Moments[k].weight - mean;
        step += at * slope;
    }
    b[0] = sums.mean(K) + step;
    work.InitialStep[0] = step;
    return true;
}

// Row 1 of the initial matrix, its columns matched by the column map.
bool read_initial_coefficients(LogitLinearState& state, LogitWork& work) {
    core::MatrixContents matrix;
    matrix.row_count = 1;
    matrix.row_numbers = {1};
    matrix.column_count = state.ColumnCount;
    matrix.column_numbers = state.Columns.Variables;
    core::read_matrix_file("MATIN", state.Options.InitialMatrix, "011", matrix, false);
    // The values are usable only if the read did not abort, so this test has to come before they
    // are copied.
    if (core::aborted()) return false;
    for (int k = 0; k < state.ColumnCount; ++k)
        work.Coefficients[static_cast<std::size_t>(k)] = matrix.values[static_cast<std::size_t>(k)];
    // The title read here is the one write_coefficient_matrix later puts on MATOUT.
    state.Options.MatrixTitle = std::string(core::trim_right(matrix.title));
    return true;
}

// Divides by SumOfWeights, which run_logit_data_pass must already have set to the case count when
// there is no weight. Entry 0 ends up as the weighted share of Y = 1, which the logit start uses.
void compute_means(const LogitLinearState& state, LogitWork& work) {
    const double W = state.SumOfWeights;
    for (std::size_t k = 0; k < work.Means.size(); ++k) {
        double mean = 0.0;
        double variance = 0.0;
        if (k == 0 || state.Columns.is_indicator(static_cast<int>(k) + 1)) {
            // A proportion: its sum of squares is its sum.
            mean = work.Sums[k] / W;
            // For 0/1 values this comes to p(1 - p): a sum of 30 in a weight of 100 gives a mean
            // of 0.3 and a variance of (30 - 9) / 100 = 0.21.
            variance = (work.Sums[k] - W * mean * mean) / W;
        } else {
            mean = work.Moments[k].mean();
            variance = work.Moments[k].sum_of_squares() / W;
        }
        work.Means[k] = mean;
        // Rounding can leave a tiny negative variance, whose root would not be a number, so it is
        // raised to 0 first.
        work.Deviations[k] = std::max(std::sqrt(std::max(variance, 0.0)), kSmallestDeviation);
    }
}

// Moves the constant of a start read from MATIN to the means of the plain
// predictors (the least-squares start has it there already); the logit
// start rescales the least-squares fit of the outcome coded +1/-1.
void adjust_starting_coefficients(const LogitLinearState& state, LogitWork& work) {
    const int K = state.ColumnCount;
    std::vector<double>& b = work.Coefficients;
    const bool initial = state.Options.InitialMatrix != 0;
    for (int k = 2; k <= K; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        // The first step equals the coefficient itself, so stepping back along it during the first
        // iteration moves the slope toward 0.
        work.InitialStep[i] = b[i];
        // The likelihood centres plain predictors, so the constant has to absorb mean times slope.
        // A raw constant of 1 with slope 2 and mean 3 becomes 7. write_coefficient_matrix reverses
        // this shift.
        if (initial && !state.Columns.is_indicator(k)) b[0] += work.Means[i] * b[i];
    }
    if (initial) work.InitialStep[0] = 0.0;
    if (!state.Options.Logit || initial) return;

    // In the unweighted stage of a population-weighted run, WeightedYes is a plain count of yes
    // cases, so it is divided by the number of cases; Means[0] would be the population share
    // instead.
    const double p = state.WeightingMode == kPopulationUnweighted ? state.WeightedYes / state.CasesAccepted
                                                                  : work.Means[0];
    // The constant starts at the log odds of the overall share: p = 0.2 gives log(0.25), about
    // -1.386.
    b[0] = std::log(p / (1.0 - p));
    for (int k = 2; k <= K; ++k) b[static_cast<std::size_t>(k - 1)] /= p * (1.0 - p) * state.StartFactor;
    // Indicators are not centred, so their average contribution is taken out of the constant. This
    // must follow the rescaling above, since it uses the new slopes.
    for (int k = 2; k <= K; ++k)
        if (state.Columns.is_indicator(k)) b[0] -= work.Means[static_cast<std::size_t>(k - 1)] * b[static_cast<std::size_t>(k - 1)];
}

void print_association(const LogitLinearState& state, const LogitWork& work, int column, int category) {
    const int variable = state.Columns.Variables[static_cast<std::size_t>(column - 1)];
    core::print_line("0Computation not possible due to to perfect association of Y with CATEGORY " +
                     core::format_int(category, 0) + " OF VARIABLE " + core::format_variable_number(variable, 0, false) +
                     core::blanks(2) + "\"" + work.Names[static_cast<std::size_t>(column - 1)] + "\"");
}

// Looks for predictors that settle the outcome, for which the likelihood has no finite maximum.
// Plain columns are judged by the ranges of the two outcomes, indicators by their weight in each.
// It reports each one found and aborts only after the loop, so one run lists them all.
void check_perfect_association(const LogitLinearState& state, const LogitWork& work) {
    const LogitColumnMap& map = state.Columns;
    bool any = false;
    double yes_sum = 0.0;
    double no_sum = 0.0;
    for (int k = 1; k <= state.ColumnCount && !cancelled(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const int category = map.Categories[i];
        if (category == 0) {
            const double low1 = work.Lowest[1][i], high1 = work.Highest[1][i];
            const double low0 = work.Lowest[0][i], high0 = work.Highest[0][i];
            // Ranges that merely touch count as separated: 1 to 5 for one outcome and 5 to 9 for
            // the other is reported.
            const bool separated = high0 <= low1 || high1 <= low0;
            // A column with a single value throughout would pass the test above trivially, so it
            // is let through here.
            const bool constant = std::min(low0, low1) == std::max(high0, high1);
            if (!separated || constant) continue;
            any = true;
            print_association(state, work, k, 0);
            core::print_line("0            MIN            MAX");
            core::print_line(" Y=1" + core::format_general(low1, 15, 6) + core::format_general(high1, 15, 6));
            core::print_line(" Y=0" + core::format_general(low0, 15, 6) + core::format_general(high0, 15, 6));
            continue;
        }
        const double yes = work.Highest[1][i];
        const double no = work.Highest[0][i];
        // Category 1 opens a new variable, so the totals over its listed categories start afresh.
        if (category == 1) yes_sum = no_sum = 0.0;
        yes_sum += yes;
        no_sum += no;
        // These are sums of weights, so in weighted data the limit of 2 is measured in weight and
        // not in cases.
        if (yes + no < 2.0) {
            any = true;
            print_association(state, work, k, category);
        }
        // The next column belongs to another predictor when its category is 0 or 1. Testing for
        // the final column first keeps the look ahead within the map.
        const bool last = k == state.ColumnCount || map.Categories[i + 1] <= 1;
        // The reference category lacks an outcome when the listed ones hold all of it.
        if (last && (state.CategoryYes <= yes_sum || state.SumOfWeights - state.CategoryYes <= no_sum)) {
            any = true;
            print_association(state, work, k, category + 1);
        }
    }
    if (any) core::set_abort_flag();
}

}  // namespace

namespace detail {

bool cancelled() { return core::run_status().CancelFlag; }

bool page_for(int lines) {
    // The count must stay below the page length, not just reach it: at 53 lines of 60, asking for
    // 7 more starts a new page.
    if (core::listing_state().LineCount + lines >= core::session_settings().PageLength) {
        core::start_new_page();
        if (cancelled()) return false;
    }
    return true;
}

}  // namespace detail

// Adds one case to the running totals or, in the other mode, ignores the record and judges the
// totals already gathered. The association check therefore makes sense only after the last case
// has been added.
void accumulate_logit_case(std::span<const double> record, LogitAccumulation mode) {
    LogitLinearState& state = logit_linear_state();
    LogitWork& work = logit_work();
    if (mode == LogitAccumulation::CheckAssociation) {
        check_perfect_association(state, work);
        return;
    }

    const int K = state.ColumnCount;
    const int y = record[0] == 1.0 ? 1 : 0;
    const double case_weight = state.weighted() ? record[static_cast<std::size_t>(K)] : 1.0;
    const bool population = state.WeightingMode == kPopulationUnweighted;
    // Three weights are kept apart. A case of weight 2.5 in the unweighted stage of a population
    // run has w = 1 for the fit, but d and scale of 2.5 for the category totals and means. Under
    // ordinary weighting w and d are 2.5 and scale is 1, so the product w * scale carries the
    // weight exactly once.
    const double w = state.weighted() && !population ? case_weight : 1.0;
    const double d = state.Options.PopulationWeights ? case_weight : w;
    const double scale = population ? case_weight : 1.0;  // population sums
    if (y == 1) {
        state.WeightedYes += w;
        state.CategoryYes += d;
    }
    // Without a weight this stays 0 until run_logit_data_pass fills in the case count.
    if (state.weighted()) state.SumOfWeights += case_weight;
    // The constant column: the weight of Y = 1, and its value 1 in the
    // perfect-association check.
    if (y == 1) work.Sums[0] += w * scale;
    work.Lowest[y][0] = std::min(work.Lowest[y][0], 1.0);
    work.Highest[y][0] = std::max(work.Highest[y][0], 1.0);
    const std::size_t columns = static_cast<std::size_t>(K);
    for (std::size_t i = 1; i < columns; ++i) {
        const double value = record[i];
        if (state.Columns.Categories[i] != 0) {
            if (value == 0.0) continue;
            // Adds up the weight of this outcome in the category, the use for which reset_work
            // started Highest at 0.
            work.Highest[y][i] += d;
            work.Sums[i] += w * scale;
        } else {
            work.Lowest[y][i] = std::min(work.Lowest[y][i], value);
            work.Highest[y][i] = std::max(work.Highest[y][i], value);
            work.Moments[i].add(value, w * scale);
        }
    }
    // A start read from MATIN makes the least-squares fit unnecessary, so its cross products are
    // not gathered.
    if (state.Options.InitialMatrix == 0) {
        // The columns 2..K and the outcome as the start fits it: +1/-1 for
        // the logit, 1/0 for the linear model.
        double* x = work.CaseBuffer.data();
        // Dropping slot 0 moves columns 2 to K down to the front and leaves the last place for the
        // outcome, the position least_squares_start expects.
        std::copy(record.begin() + 1, record.begin() + K, x);
        x[columns - 1] = y == 1 ? 1.0 : (state.Options.Logit ? -1.0 : 0.0);
        work.CrossProducts.add(std::span<double>(x, columns), w);
    }
}

void run_logit_data_pass() {
    LogitLinearState& state = logit_linear_state();
    LogitWork& work = logit_work();
    // A population-weighted run fits the cases unweighted first. The mode must be set before the
    // pass, because accumulation picks its weights by it.
    if (state.Options.PopulationWeights) state.WeightingMode = kPopulationUnweighted;
    reset_work(state, work);
    take_column_names(state, work);
    if (!read_cases(state, work)) return;

    if (!detail::page_for(7)) {
        core::set_abort_flag();
        return;
    }
    // Has to come before the means and the association check, as both use the total weight.
    if (!state.weighted()) state.SumOfWeights = state.CasesAccepted;
    core::print_case_counts(state.InputSet, 0, 0, state.CasesAccepted, state.CasesDeleted, state.SumOfWeights);

    compute_means(state, work);
    if (state.Options.InitialMatrix == 0) {
        if (!least_squares_start(state, work)) {
            core::print_line("0**** Initial matrix could not be inverted");
            core::set_abort_flag();
            return;
        }
    } else if (!read_initial_coefficients(state, work)) {
        return;
    }
    // Runs before the coefficients are adjusted, so a refused data set never reaches the log odds
    // and their division by p(1 - p).
    accumulate_logit_case({}, LogitAccumulation::CheckAssociation);
    if (core::aborted()) return;
    adjust_starting_coefficients(state, work);
}

}  // namespace kalv::regression
