// MCA's report: the dependent variable's summary, per predictor the
// category means, deviations, coefficients, eta and beta, then R-squared
// and the predictors ranked by beta; with one predictor the category
// statistics and a one-way analysis of variance.
#include "regression/mca/mca.h"

#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/column_blocks.h"
#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kalv::regression {
namespace {

using core::format_exponent;
using core::format_fixed;
using core::format_general;
using core::format_int;

// 1P on a G item: its exponent form has one digit before the point.
std::string g1p(double value, int width, int digits) {
    return core::format_scaled_general_exponent(value, width, digits);
}

// Pads to column `column` - 1 (Tn) and appends the text.
std::string at_column(std::string line, int column, std::string_view text) {
    // Pads a short line but also cuts a long one: for column 44 the line is brought to exactly 43
    // characters, and anything beyond is lost before the text is added.
    line.resize(static_cast<std::size_t>(column - 1), ' ');
    return line + std::string(text);
}

std::string identifier(int number) { return core::format_variable_number(number, 0, false); }

// Shared by the predictor section and the final summary, for a divisor that leaves no degrees of
// freedom.
constexpr std::string_view kDfImpossible =
    "0ADJUSTMENT FOR DF IMPOSSIBLE; SAMPLE SIZE TOO SMALL FOR NUMBER OF PREDICTORS AND CLASSES ";

// Holds two lines split at the backslash. print_predictor_heading removes the weight column from
// it by character position, so changing the spacing means changing those offsets as well.
constexpr std::string_view kClassHeading =
    "    ?    NO OF  SUM OF    ?       CLASS       DEVIATION FROM           ?              ?            "
    "STANDARD\\  CLASS  CASES  WEIGHTS   %        MEAN          GRAND MEAN       COEFFICIENT    ADJUSTED MEAN     "
    "DEVIATION";

// A class row's code, which leads every block of a folded class table.
constexpr std::size_t kClassKey = 6;

// Figures for the dependent variable over all cases, worked out once in print_mca_results and
// handed to the printing functions, so each part of the report shows the same values.
struct Totals {
    double mean = 0.0;    // M
    double squares = 0.0; // TSS
    double sd = 0.0;
};

// Standard deviation of the dependent variable within one category, with the divisor corrected for
// the number of cases, not for the weight.
double category_sd(const McaWork& work, std::size_t g) {
    const double n = work.Weights[g];
    const double c = work.Counts[g];
    // One case has no spread, and the divisor below would be zero for it; an empty category would
    // divide by zero cases.
    if (work.Counts[g] <= 1) return 0.0;
    // With weight 20 from 5 cases the divisor is 20 - 4 = 16. Without weights n equals c, and it
    // is the usual 5 - 1 = 4.
    const double q = work.Moments[g].sum_of_squares() / (n - n / c);
    // Zero, negative and undefined quotients all fail the comparison and give 0, so the square
    // root gets only positive values.
    return q > 0.0 ? std::sqrt(q) : 0.0;
}

// The adjusted eta squared, 0 (with its message) when no correction stands.
double adjusted_eta_squared(double eta2, double factor) {
    // An eta squared of 0.2 with factor 1.1 becomes 1 - 0.88 = 0.12. With 0.05 it would be 1 -
    // 1.045 = -0.045, which is reported and returned as 0, so that callers can take its root.
    const double adjusted = 1.0 - (1.0 - eta2) * factor;
    if (adjusted > 0.0) return adjusted;
    core::print_line("0 THE CORRECTION OF ETA SQUARED FOR THE NUMBER OF SUBCLASSES WAS TOO LARGE;");
    core::print_line(" VALUE OF ETA SQUARED IS " + format_fixed(adjusted, 0, 5));
    return 0.0;
}

// Field markers print as blanks: they must not hold a block's cut.
std::vector<std::string> without_markers(std::vector<std::string> lines) {
    // Each marker is replaced by one blank, so the lines keep their length and the columns stay in
    // place.
    for (std::string& line : lines) std::replace(line.begin(), line.end(), '?', ' ');
    return lines;
}

// The one-way table's columns that widen for large values: the counts (the
// total's among them), the means and the standard deviations.
struct OneWayColumns {
    // The starting widths. All values must be fitted before the heading is made, because the
    // heading, the class rows, the total and the block cuts all go by the final widths.
    core::NumberColumn counts{7};
    core::NumberColumn means{11, 3};
    core::NumberColumn deviations{11, 3};
};

// Prints the one-way table's title; returns its heading lines, widened as
// the columns are.
std::vector<std::string> print_one_way_heading(const McaState& state, const core::VariableTable& table,
                                               const OneWayColumns& columns) {
    // Variable entries count from 1 and names from 0, so the single predictor is entry 1 and name
    // 0.
    core::print_line(at_column("0CATEGORY STATISTICS FOR PREDICTOR " + identifier(table.entry(1).number), 44,
                               table.names[0]));
    // The code (6), the counts (7) and the percentage (6) make 19; the weight column adds 9.
    const std::size_t column = state.weighted() ? 28 : 19;  // where the means begin
    const auto widened = [&](const std::string& line) {
        constexpr std::size_t kCounts = 7;  // where the counts begin
        // Widened from right to left: deviations first, then means, then counts. Each position
        // refers to the heading before any widening, and a column widened earlier on the left
        // would shift those after it.
        return columns.counts.widen(
            columns.means.widen(columns.deviations.widen(line, column + 11), column), kCounts);
    };
    return without_markers(
        {widened(state.weighted()
                     ? "0    ?   NO OF  SUM OF   ?        ?       STANDARD     ?         ?       SUM OF"
                     : "0    ?   NO OF  ?        ?       STANDARD     ?         ?       SUM OF"),
         widened(state.weighted()
                     ? "  CODE   CASES  WEIGHTS   %      MEAN     DEVIATION   SUM OF Y    %     Y-SQUARE"
                     : "  CODE   CASES   %      MEAN     DEVIATION   SUM OF Y    %     Y-SQUARE")});
}

std::string one_way_total_line(const McaState& state, const Totals& totals, const OneWayColumns& columns) {
    // The total row takes its figures from the overall moments instead of adding up the rows
    // above, and both percentages are a fixed 100.0, so rounding in the rows does not show here.
    std::string line = "0TOTAL" + columns.counts.field(state.CaseTotal, 6);
    line += state.weighted() ? format_fixed(state.TotalWeight, 9, 2) : std::string(" ");
    return line + format_fixed(100.0, 6, 1) + columns.means.field(totals.mean) + columns.deviations.field(totals.sd) +
           format_exponent(state.Total.raw_sum(), 13, 5) + format_fixed(100.0, 6, 1) +
           core::format_scaled_exponent(state.Total.raw_sum_of_squares(), 14, 6);
}

// Prints the predictor's title; returns the class table's heading lines.
std::vector<std::string> print_predictor_heading(const McaState& state, const core::VariableTable& table, int p) {
    core::print_line(at_column("-PREDICTOR " + identifier(table.entry(p).number), 18,
                               table.names[static_cast<std::size_t>(p - 1)]));
    // The second line of the heading starts at position 108, so 124 is its column 16, the same
    // place as 16 in the first line. The later stretch is erased first, because erasing the
    // earlier one would move it by nine.
    std::string heading(kClassHeading);
    // Unweighted: no sum-of-weights columns.
    if (!state.weighted()) heading.erase(124, 9).erase(16, 9);
    // The word sits nine columns further left without weights, matching the nine characters erased
    // from the heading.
    return without_markers({state.weighted() ? at_column("0  ?   ?   ?   ?   ?", 50, "UNADJUSTED")
                                             : at_column("0  ?   ?   ?   ?", 41, "UNADJUSTED"),
                            heading});
}

// A class table wider than the page goes on in blocks of whole columns.
void print_class_table(const McaState& state, const std::vector<std::string>& lines, const OneWayColumns& columns) {
    // The widths after the counts and weights must match, in order, the fields that
    // print_mca_results puts into a class row. If a field changes there without its width here, a
    // folded table is cut in the wrong place.
    std::vector<int> widths = state.one_predictor()
                                  ? std::vector<int>{6, columns.means.width(), columns.deviations.width(), 13, 6, 14}
                                  : std::vector<int>{6, 17, 17, 17, 17, 16};
    // The weight goes in front first and the counts in front of that, giving counts, weight,
    // percentage. An unweighted row for several predictors is 6 + 7 + 6 + 4 * 17 + 16 = 103
    // characters with the counts at their starting width.
    if (state.weighted()) widths.insert(widths.begin(), 9);
    widths.insert(widths.begin(), columns.counts.width());
    core::print_in_column_blocks(lines, kClassKey, core::column_ends(kClassKey, widths));
}

// The one-way analysis of variance of a single predictor; AbortFlag when
// it cannot be made.
void print_one_way_analysis(const McaState& state, const Totals& totals, double between, double within, int valid) {
    const double nu = state.CaseTotal;
    const int cases = static_cast<int>(nu);
    core::print_line("-*** SUMMARY STATISTICS EXCLUDE CODES WITH LESS THAN TWO CASES");
    // valid counts the categories with at least two cases. One such category leaves no degrees of
    // freedom between groups, and the F ratio would divide by zero.
    if (valid - 1 <= 0) {
        core::print_line("0ANALYSIS NOT POSSIBLE: ONLY ONE D. F.");
        core::set_abort_flag();
        return;
    }
    // The degrees of freedom within groups must be positive too; both the F ratio and the
    // adjustment factor divide by them.
    if (cases - valid <= 0) {
        core::print_line("0ANALYSIS NOT POSSIBLE: NUMBER OF CASES EQUALS NUMBER OF CATEGORIES");
        core::set_abort_flag();
        return;
    }
    // The caller has already stopped on a total sum of squares of zero, so the division stands.
    const double eta2 = std::max(0.0, between / totals.squares);
    // Without variation within the groups there is no F test to make.
    const bool has_f = within > 0.0;
    // The mean square between over the mean square within. Between 60 with 4 categories gives 60 /
    // 3 = 20, within 200 with 44 cases gives 200 / 40 = 5, so F is 4.
    const double f = has_f ? (between / (valid - 1)) / (within / (cases - valid)) : 0.0;

    core::start_new_page();
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    core::print_line("0ONE-WAY ANALYSIS OF VARIANCE SUMMARY STATISTICS");
    // On a narrow page the value goes on a line of its own rather than past the edge.
    const std::string explained = "-ETA SQUARED (UNADJUSTED) = PROPORTION OF VARIATION EXPLAINED FOR " +
                                  format_int(valid, 0) + " CATEGORIES";
    const std::string value = " = " + format_fixed(eta2, 0, 4);
    core::print_line(static_cast<int>(explained.size() + value.size()) <= core::session_settings().PageWidth
                         ? explained + value
                         : explained + "\\ " + value);
    // With 44 cases and 4 categories the factor is 43 / 40 = 1.075; the unexplained share is
    // multiplied by it.
    const double factor = (nu - 1.0) / (nu - valid);
    core::print_line("0ADJUSTMENT FOR DEGREES OF FREEDOM:  " + format_fixed(factor, 0, 5));
    const double adjusted = adjusted_eta_squared(eta2, factor);
    const double adjusted_eta = adjusted > 0.0 ? std::sqrt(adjusted) : 0.0;
    core::print_line("0ETA (ADJUSTED)" + format_fixed(adjusted_eta, 0, 5) + "    ETA SQUARED (ADJUSTED)" +
                     format_fixed(adjusted, 0, 5) + "\\0        TOTAL SUM OF SQUARES  " + g1p(totals.squares, 0, 6) +
                     "\\ BETWEEN MEANS SUM OF SQUARES  " + g1p(between, 0, 6) +
                     "\\ WITHIN GROUPS SUM OF SQUARES  " + g1p(within, 0, 6));
    // A weighted run ends with the sums of squares and gets no F line.
    if (state.weighted()) return;
    const int df1 = valid - 1;
    const int df2 = cases - valid;
    // Built once, so the line with a result and the line saying there is none both name the same
    // degrees of freedom.
    const std::string test = "0" + core::blanks(9) + "F(" + format_int(df1, 0) + "," + format_int(df2, 0) + ")";
    if (!has_f) {
        core::print_line(test + " not possible: no variation within the groups");
        return;
    }
    core::print_line(test + " =" + g1p(f, 12, 3) + "  PROB. = " +
                     format_fixed(core::compute_f_tail_probability(df1, df2, f), 0, 2));
}

// Expects explained to be held to the total already, as the caller does, so the residual printed
// as their difference does not come out negative.
void print_summary(const McaState& state, const Totals& totals, double explained) {
    core::print_line(
        at_column("0MEAN", 27, g1p(totals.mean, 0, 7)) + "\\0STANDARD DEVIATION" + core::blanks(7) +
        g1p(totals.sd, 0, 7) + "\\0SUM OF Y" + core::blanks(17) + g1p(state.Total.raw_sum(), 0, 7) +
        "\\0SUM OF Y SQUARE" + core::blanks(10) + g1p(state.Total.raw_sum_of_squares(), 0, 7) +
        "\\0TOTAL SUM OF SQUARES     " + g1p(totals.squares, 0, 7) +
        "\\0EXPLAINED SUM OF SQUARES " + g1p(explained, 0, 7) + "\\0RESIDUAL SUM OF SQUARES  " +
        g1p(totals.squares - explained, 0, 7) + "\\0NUMBER OF CASES " +
        format_int(static_cast<long long>(state.CaseTotal), 22));
    if (state.weighted()) core::print_line(at_column("0SUM OF WEIGHTS", 27, g1p(state.TotalWeight, 0, 7)));
}

// Takes square roots of its first three arguments, so none may be negative. Eta and beta squared
// come from sums of squared terms over a positive total, and the adjusted value is at least 0 by
// the time it gets here.
void print_predictor_statistics(double eta2, double beta2, double adjusted, double unadjusted_ss,
                                double adjusted_ss) {
    core::print_line("0ETA-SQUARED" + core::blanks(17) + format_general(eta2, 15, 6) + "    BETA SQUARED" +
                     format_general(beta2, 19, 6) + "\\ ETA" + core::blanks(25) +
                     format_general(std::sqrt(eta2), 15, 6) + "    BETA" + format_general(std::sqrt(beta2), 27, 6) +
                     "\\0ETA SQUARED (ADJ)" + core::blanks(11) + format_general(adjusted, 15, 6) + "\\ ETA (ADJ)" +
                     core::blanks(19) + format_general(std::sqrt(adjusted), 15, 6) + "\\0UNADJUSTED DEVIATION SS" +
                     g1p(unadjusted_ss, 19, 6) + "\\ ADJUSTED DEVIATION SS" + g1p(adjusted_ss, 21, 6));
}

// betas is taken by value because the ranking sorts it, while the caller's vector stays in
// predictor order.
void print_final_summary(const McaState& state, const core::VariableTable& table, double explained,
                         const Totals& totals, int category_total, std::vector<double> betas) {
    const double nu = state.CaseTotal;
    const int n = state.PredictorCount;
    const double r2 = explained / totals.squares;
    // Each predictor uses up its number of classes less one. 100 cases and predictors with 4, 3
    // and 5 classes give 99 - 12 + 3 = 90, and the factor below is 99 / 90 = 1.1.
    const double d = (nu - 1.0) - category_total + n;
    core::start_new_page();
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    core::print_line(at_column("0ANALYSIS SUMMARY STATISTICS\\0DEPENDENT VARIABLE (Y) " +
                                   identifier(table.entry(state.DependentVariable).number),
                               61, table.names[static_cast<std::size_t>(state.DependentVariable - 1)]));
    core::print_line("0R-SQUARED(UNADJUSTED)" + format_fixed(r2, 8, 5) +
                     " (PROP. OF VARIATION EXPLAINED BY FITTED MODEL)");
    // Both stay at zero when no adjustment can be made or it goes too far, and the line with the
    // adjusted results is printed all the same.
    double adjusted = 0.0;
    double multiple_r = 0.0;
    if (d <= 0.0) {
        core::print_line(kDfImpossible);
    } else {
        const double factor = (nu - 1.0) / d;
        core::print_line("0ADJUSTMENT FOR DEGREES OF FREEDOM:  " + format_fixed(factor, 0, 5));
        // An R-squared of 0.3 with factor 1.1 becomes 1 - 0.7 * 1.1 = 0.23.
        adjusted = 1.0 - (1.0 - r2) * factor;
        if (adjusted > 0.0) {
            multiple_r = std::sqrt(adjusted);
        } else {
            core::print_line("0THE CORRECTION OF R-SQUARED FOR THE NUMBER OF SUBCLASSES WAS TOO LARGE;");
            // The value that went too far is shown once as computed, before it is set to zero for
            // the line that follows.
            core::print_line(" VALUE OF R-SQUARED IS" + g1p(adjusted, 15, 6));
            adjusted = 0.0;
        }
    }
    core::print_line("0MULTIPLE R (ADJUSTED): " + format_fixed(multiple_r, 0, 5) +
                     "    MULTIPLE R-SQUARED (ADJUSTED): " + format_fixed(adjusted, 0, 5) +
                     "\\-LISTING OF BETAS IN DESCENDING ORDER");
    core::print_line(at_column("0 RANK    VAR. NO.      NAME", 60, "BETA\\"));

    std::vector<std::int16_t> order(static_cast<std::size_t>(n));
    // Tags are predictor positions from 1. They move along with the betas in the sort, and so lead
    // back to the variable's name and number.
    for (int p = 0; p < n; ++p) order[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(p + 1);
    core::sort_doubles_with_tags(betas, order, true);
    int rank = 0;
    // The largest beta stands at the end after the sort, so the list is read backwards to give
    // descending order.
    for (std::size_t k = betas.size(); k-- > 0;) {
        // Betas are square roots and never negative, so once a zero turns up the remaining ones
        // are zero too and go unlisted.
        if (betas[k] == 0.0) break;
        const int p = order[k];
        std::string line = at_column(format_int(++rank, 5), 23,
                                     core::format_text(table.names[static_cast<std::size_t>(p - 1)], 24)) +
                           format_fixed(betas[k], 18, 6);
        // Written over the blanks between rank and name. The padding to column 23 makes sure these
        // five characters exist, whatever the length of the rank.
        line.replace(10, 5, core::format_variable_number(table.entry(p).number, 5, true));
        core::print_line(line);
        // Only ends the listing; unlike the earlier checks, this one does not set the abort flag.
        if (core::run_status().CancelFlag) break;
    }
}

}  // namespace

// Prints from the shared state and work area without changing them. With several predictors the
// coefficients must have been iterated first; with one they are not used, and the report goes from
// the class table straight to the analysis of variance.
void print_mca_results() {
    const McaState& state = mca_state();
    const McaWork& work = mca_work();
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    const double N = state.TotalWeight;
    Totals totals;
    totals.mean = state.Total.mean();
    totals.squares = state.Total.sum_of_squares();
    // The same corrected divisor as for a single category: 200 of weight from 50 cases gives 200 -
    // 4 = 196.
    totals.sd = std::sqrt(totals.squares / (N - N / state.CaseTotal));

    core::start_new_page();
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    core::print_line(at_column("-DEPENDENT VARIABLE (Y) " + identifier(table.entry(state.DependentVariable).number),
                               33, table.names[static_cast<std::size_t>(state.DependentVariable - 1)]));

    const std::size_t k = work.CategoryCodes.size();
    double explained = 0.0;
    double between = 0.0;
    double within = 0.0;
    // Sums of squares from the categories' distances to the grand mean, and
    // within each category about its own values: the total less the between
    // would lose the spread of categories far apart.
    if (state.one_predictor()) {
        for (std::size_t g = 0; g < k; ++g) {
            // Single-case categories are left out of both sums, in line with the count of valid
            // categories that the one-way analysis gets.
            if (work.Counts[g] <= 1) continue;
            const double deviation = mca_mean_deviation(work.Moments[g], state.Total);
            between += work.Weights[g] * deviation * deviation;
            within += work.Moments[g].sum_of_squares();
        }
    } else {
        // Each category adds weight times unadjusted deviation times coefficient: weight 10,
        // deviation 2 and coefficient 1.5 add 30. The product of the two deviations, not the
        // square of either, gives the part the fitted model explains.
        for (std::size_t g = 0; g < k; ++g)
            explained += work.Weights[g] * mca_mean_deviation(work.Moments[g], state.Total) * work.Coefficients[g];
        // Rounding, or coefficients that have not settled, can carry the sum past the total. Held
        // to it, R-squared stays at or below 1.
        explained = std::min(explained, totals.squares);
        print_summary(state, totals, explained);
    }

    const int n = state.PredictorCount;
    // The one-way table's counts, means and deviations widen their columns
    // when they are large.
    OneWayColumns columns;
    if (state.one_predictor()) {
        // The total is fitted along with the rows, since it shares their columns and its count is
        // the largest there.
        columns.counts.fit(state.CaseTotal, 6);
        columns.means.fit(totals.mean);
        columns.deviations.fit(totals.sd);
        for (std::size_t g = 0; g < k; ++g) {
            // An empty category prints no row, so it must not take part in the widths either.
            if (work.Counts[g] == 0) continue;
            columns.counts.fit(work.Counts[g]);
            columns.means.fit(work.Moments[g].mean());
            columns.deviations.fit(category_sd(work, g));
        }
    }
    std::vector<double> betas(static_cast<std::size_t>(n), 0.0);
    int category_total = 0;
    // Starts high so that the first predictor normally opens a new page: with 5 classes it reaches
    // 84, which is past a page of 60 lines.
    int estimate = 60;
    for (int p = 1; p <= n; ++p) {
        const auto up = static_cast<std::size_t>(p - 1);
        const int kp = work.CategoriesPerPredictor[up];
        std::vector<std::string> class_lines;
        if (state.one_predictor()) {
            class_lines = print_one_way_heading(state, table, columns);
        } else {
            // Counts the lines a predictor needs: its classes and 19 more. After a first predictor
            // with 5 classes the estimate is 25; one with 6 classes brings it to 50 and still fits
            // a 60-line page, and one with 4 would reach 73 and starts the next.
            estimate += kp + 19;
            if (estimate >= core::session_settings().PageLength) {
                core::start_new_page();
                if (core::run_status().CancelFlag) {
                    core::set_abort_flag();
                    return;
                }
                estimate = kp + 20;
            }
            class_lines = print_predictor_heading(state, table, p);
        }
        int valid = 0;
        double unadjusted_ss = 0.0;
        double adjusted_ss = 0.0;
        for (int c = 0; c < kp; ++c) {
            const std::size_t g = static_cast<std::size_t>(work.FirstCategory[up] + c);
            if (work.Counts[g] == 0) continue;
            // With several predictors each category that has cases uses a degree of freedom. With
            // one, single-case categories are still printed but not counted, as the analysis
            // leaves them out.
            if (work.Counts[g] > 1 || !state.one_predictor()) {
                ++valid;
                ++category_total;
            }
            const double ng = work.Weights[g];
            const double mean = work.Moments[g].mean();
            const double sum = work.Moments[g].raw_sum();
            const double percent = ng / N * 100.0;
            const double sd = category_sd(work, g);
            std::string line = format_int(work.CategoryCodes[g], 6) + columns.counts.field(work.Counts[g]);
            if (state.one_predictor()) {
                if (state.weighted()) line += format_exponent(ng, 9, 2);
                line += format_fixed(percent, 6, 1) + columns.means.field(mean) + columns.deviations.field(sd) +
                        format_exponent(sum, 13, 5) + format_fixed(sum / state.Total.raw_sum() * 100.0, 6, 1) +
                        format_exponent(work.Moments[g].raw_sum_of_squares(), 14, 6);
            } else {
                const double deviation = mca_mean_deviation(work.Moments[g], state.Total);
                const double a = work.Coefficients[g];
                // Weighted squares of the unadjusted deviations and of the coefficients; over the
                // total sum of squares they become eta squared and beta squared after the loop.
                unadjusted_ss += ng * deviation * deviation;
                adjusted_ss += ng * a * a;
                if (state.weighted()) line += format_int(static_cast<long long>(ng), 9);
                // The adjusted mean is the grand mean plus the coefficient: 50 with a coefficient
                // of -2.5 prints as 47.5.
                line += format_fixed(percent, 6, 1) + format_general(mean, 17, 7) + format_general(deviation, 17, 7) +
                        format_general(a, 17, 7) + format_general(totals.mean + a, 17, 7) + format_general(sd, 16, 7);
            }
            class_lines.push_back(line);
        }
        if (state.one_predictor() && totals.squares > 0.0)
            class_lines.push_back(one_way_total_line(state, totals, columns));
        print_class_table(state, class_lines, columns);
        if (core::run_status().CancelFlag) {
            core::set_abort_flag();
            return;
        }
        // Checked after the table, so the classes are still shown when the dependent variable does
        // not vary, but ahead of the divisions by the total that follow.
        if (totals.squares <= 0.0) {
            core::print_line("0ANALYSIS NOT POSSIBLE; TSS = 0.");
            core::set_abort_flag();
            return;
        }
        // The one-way analysis ends the report: neither eta and beta nor the ranking is printed
        // for a single predictor.
        if (state.one_predictor()) {
            print_one_way_analysis(state, totals, between, within, valid);
            return;
        }
        const double eta2 = unadjusted_ss / totals.squares;
        const double beta2 = adjusted_ss / totals.squares;
        // An adjusted sum of squares of 36 against a total of 400 gives beta squared 0.09 and a
        // beta of 0.3, kept under the predictor's position for the ranking.
        betas[up] = std::sqrt(beta2);
        const double cases = static_cast<double>(static_cast<long long>(state.CaseTotal));
        double adjusted = 0.0;
        // As many classes as cases would make the divisor of the factor zero; the message is
        // printed and the adjusted value stays 0.
        if (cases - valid == 0.0) {
            core::print_line(kDfImpossible);
        } else {
            adjusted = adjusted_eta_squared(eta2, (state.CaseTotal - 1.0) / (cases - valid));
        }
        print_predictor_statistics(eta2, beta2, adjusted, unadjusted_ss, adjusted_ss);
    }
    // Reached only with several predictors. category_total has by now added up the classes with
    // cases over all of them, which the degrees of freedom for R-squared need.
    print_final_summary(state, table, explained, totals, category_total, betas);
}

}  // namespace kalv::regression
