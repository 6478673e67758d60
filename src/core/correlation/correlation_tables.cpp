/*
 * Lays out the correlation tables and sends them to the listing. Each printer goes through its
 * rows twice: first the values to be shown are fitted to NumberColumn objects, then the heading
 * and the rows are built from those same columns, so fitting must be finished before any widen,
 * field or width call. The means and the significant pairs go out line by line and stop on an
 * abort; the paired, regression and part-whole tables are collected in a vector first and handed
 * to print_in_column_blocks. The columns are locals, so no width carries over from one table or
 * group to the next.
 */
#include "core/correlation/correlation_tables.h"

#include "core/listing/column_blocks.h"
#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <cmath>

namespace kalv::core {

namespace {

// The offsets passed to widen count characters of these heading texts, so a change of spacing here
// needs matching offsets in the printer that uses the text.
const std::string kMeansHeading =
    "0   Name                   Variable    Wtd. N         Mean         StdDev";
const std::string kPairedTitle = "0PAIRED STATISTICS";
const std::string kPairedHeading =
    "0     X      Y       Wtd. N     Mean X      StdDev X      Mean Y      StdDev Y    t-level        r       p(t)";
const std::string kRegressionTitle = "0REGRESSION EQUATIONS FOR RAW SCORES";
const std::string kRegressionHeading1 = "0   DEPENDENT  INDEPENDENT  REGRESSION";
const std::string kRegressionHeading2 =
    "    VARIABLE    VARIABLE    COEFFICIENT   CONSTANT TERM  STANDARD ERROR        F-RATIO    P";
const std::string kPartWholeTitle = "0PART-WHOLE CORRELATIONS";
const std::string kPartWholeHeading =
    "0     X      Y       Wtd. N     Mean X      StdDev X      t-level        r        p(t)";

// The row names that lead every block of a table too wide for the page:
// X and Y, the dependent and independent variables, X and WHOLE.
constexpr std::size_t kPairKey = 14;
// Two identifiers, each right-justified in 11 characters.
constexpr std::size_t kEquationKey = 22;
// A 7-character identifier followed by the nine characters of "    WHOLE".
constexpr std::size_t kPartWholeKey = 16;

// "Wtd. N" of a heading reads "   N  " for unweighted data.
std::string weighting_heading(std::string heading, bool weighted) {
    // Both texts have six characters, so the columns and the widening offsets stay put. The
    // heading must contain "Wtd. N": without it find returns npos and replace throws.
    if (!weighted) heading.replace(heading.find("Wtd. N"), 6, "   N  ");
    return heading;
}

// A text right-justified in a field of `width` (the A edit of a longer field).
std::string right_text(std::string_view text, int width) {
    // Only the left side is filled and the text is never cut, so callers pass texts that fit.
    return blanks(width - static_cast<int>(text.size())) + std::string(text);
}

// Drops the fraction of a sum of weights before it reaches a column without decimals: 12.7 counts
// as 12, not 13.
double whole(double weight) { return std::trunc(weight); }

const std::string kNoTestLine = " No test can be made where t and p are blank.";
const std::string kNoEquationLine = " No equation can be made where it is blank.";
const std::string kNoErrorLine = " No standard error or test can be made where they are blank.";

// Works for any row type with a `tested` flag; an empty table yields false and so gets no note
// under it.
template <typename Row>
bool any_untested(std::span<const Row> rows) {
    for (const Row& row : rows)
        if (!row.tested) return true;
    return false;
}

}  // namespace

// (A28,A7,I10,2F15.3), widened where a value needs it.
void print_variable_means(std::span<const VariableMeansRow> rows, bool weighted) {
    // A mean of 123456789012.5 takes 16 characters with three decimals, one more than this column
    // starts with.
    NumberColumn n(10), mean(15, 3), deviation(15, 3);
    // A variable without a single value has no mean and no deviation to show.
    const auto shown = [](const VariableMeansRow& row) { return row.weight > 0.0; };
    for (const VariableMeansRow& row : rows) {
        // N is fitted even for a variable without values, because its row still prints the N.
        n.fit(whole(row.weight));
        if (!shown(row)) continue;
        mean.fit(row.mean);
        deviation.fit(row.deviation);
    }
    // The calls nest so that the rightmost column is widened first, at 61, then 46, then 36. In
    // the other order, blanks put in on the left would shift the offsets still to come.
    print_line(n.widen(mean.widen(deviation.widen(weighting_heading(kMeansHeading, weighted), 61), 46), 36));
    for (const VariableMeansRow& row : rows) {
        if (aborted()) return;
        print_line(right_text("\"" + format_text(row.name, 24) + "\"", 28) +
                   format_variable_number(row.variable, 7, true) + n.field(whole(row.weight)) +
                   (shown(row) ? mean.field(row.mean) + deviation.field(row.deviation)
                               : blanks(mean.width() + deviation.width())));
    }
}

// (2A7,I11,4F13.3,F11.3,F12.4,F9.2), widened where a value needs it.
void print_paired_statistics(std::span<const PairedStatisticsRow> rows, bool weighted) {
    NumberColumn n(11), mean_x(13, 3), deviation_x(13, 3), mean_y(13, 3), deviation_y(13, 3), t(11, 3);
    for (const PairedStatisticsRow& row : rows) {
        n.fit(whole(row.weight));
        // Such a row prints blanks for its means and deviations, so they must not influence the
        // widths.
        if (row.weight <= 0.0) continue;
        mean_x.fit(row.mean_x);
        deviation_x.fit(row.deviation_x);
        mean_y.fit(row.mean_y);
        deviation_y.fit(row.deviation_y);
        if (row.tested) t.fit(row.t);
    }
    const std::string heading = weighting_heading(kPairedHeading, weighted);
    print_line(kPairedTitle);
    // The heading is the first of the lines, so it is divided into the same column blocks as the
    // rows below it.
    std::vector<std::string> lines = {
        n.widen(mean_x.widen(deviation_x.widen(mean_y.widen(deviation_y.widen(t.widen(heading, 78), 65), 52), 39), 27), 15)};
    for (const PairedStatisticsRow& row : rows)
        lines.push_back(row.x + row.y + n.field(whole(row.weight)) +
                        (row.weight > 0.0 ? mean_x.field(row.mean_x) + deviation_x.field(row.deviation_x) +
                                                mean_y.field(row.mean_y) + deviation_y.field(row.deviation_y)
                                          : blanks(mean_x.width() + deviation_x.width() + mean_y.width() +
                                                   deviation_y.width())) +
                        (row.tested ? t.field(row.t, row.t_low, row.t_digits) : blanks(t.width())) +
                        format_fixed(row.r, 12, 4) + (row.tested ? format_fixed(row.p, 9, 2) : blanks(9)));
    // Same order and widths as the fields joined above. With nothing widened, the fields after the
    // key end at 25, 38, 51, 64, 77, 88, 100 and 109; a field added to the rows needs its width
    // here too.
    const int widths[] = {n.width(), mean_x.width(), deviation_x.width(), mean_y.width(), deviation_y.width(),
                          t.width(), 12, 9};
    print_in_column_blocks(lines, kPairKey, column_ends(kPairKey, widths));
    if (any_untested(rows)) print_line(kNoTestLine);
}

// (2A11,4F16.5,F7.2) per equation, widened where a value needs it.
void print_regression_equations(std::span<const RegressionEquation> equations) {
    NumberColumn slope(16, 5), constant(16, 5), error(16, 5), f(16, 5);
    bool undefined = false, untested = false;
    for (const RegressionEquation& equation : equations) {
        undefined = undefined || !equation.defined;
        // An undefined equation counts only for its own note; its `tested` flag does not bring up
        // the one about errors and tests.
        if (!equation.defined) continue;
        slope.fit(equation.slope);
        constant.fit(equation.constant);
        untested = untested || !equation.tested;
        if (!equation.tested) continue;
        error.fit(equation.error);
        f.fit(equation.f);
    }
    const int page_length = session_settings().PageLength;
    // With a page length of 60, a table starting after 53 lines moves to a new page (53 + 7 = 60),
    // while one after 52 stays. A page length of zero or less turns the check off.
    if (page_length > 0 && listing_state().LineCount + 7 >= page_length) {
        start_new_page();
        // Leaves before the title, so a run cancelled at the page change prints nothing of this
        // table.
        if (run_status().CancelFlag) return;
    }
    // Rightmost column first, as in the other tables; 24 is the end of the second "VARIABLE" in
    // the lower heading line.
    const auto widened = [&](const std::string& line) {
        return slope.widen(constant.widen(error.widen(f.widen(line, 71), 55), 39), 24);
    };
    print_line(kRegressionTitle);
    // The first heading line heads the slope column alone: it widens after
    // "INDEPENDENT", not inside it.
    std::vector<std::string> lines = {slope.widen(kRegressionHeading1, kRegressionHeading1.find("REGRESSION") - 1),
                                      widened(kRegressionHeading2), " "};
    // An undefined equation ends after its two names. Slope and error pass 0.0 as their low part
    // because the row carries extra digits only for the constant and F.
    const auto text = [&](const RegressionEquation& equation) {
        if (!equation.defined) return right_text(equation.dependent, 11) + right_text(equation.independent, 11);
        return right_text(equation.dependent, 11) + right_text(equation.independent, 11) +
               slope.field(equation.slope, 0.0, equation.slope_digits) +
               constant.field(equation.constant, equation.constant_low, equation.constant_digits) +
               (equation.tested ? error.field(equation.error, 0.0, equation.error_digits) +
                                      f.field(equation.f, equation.f_low, equation.f_digits) +
                                      format_fixed(equation.p, 7, 2)
                                : blanks(error.width() + f.width() + 7));
    };
    // Equations come in twos, one for each direction of a pair. An odd last one would get no line,
    // and k + 1 keeps the test valid for an empty span, where size() - 1 would wrap around.
    for (std::size_t k = 0; k + 1 < equations.size(); k += 2) {
        lines.push_back(text(equations[k]));
        lines.push_back(text(equations[k + 1]));
    }
    const int widths[] = {slope.width(), constant.width(), error.width(), f.width(), 7};
    print_in_column_blocks(lines, kEquationKey, column_ends(kEquationKey, widths));
    if (undefined) print_line(kNoEquationLine);
    if (untested) print_line(kNoErrorLine);
}

// (A7,'    WHOLE',I9,3F13.3,F12.4,F8.2), widened where a value needs it.
void print_part_whole_correlations(std::span<const PartWholeRow> rows, bool weighted) {
    NumberColumn n(9), mean(13, 3), deviation(13, 3), t(13, 3);
    for (const PartWholeRow& row : rows) {
        n.fit(whole(row.weight));
        // Mean and deviation are fitted and printed for each row whatever its weight; only t and p
        // can be blank here.
        mean.fit(row.mean);
        deviation.fit(row.deviation);
        if (row.tested) t.fit(row.t);
    }
    const std::string heading = weighting_heading(kPartWholeHeading, weighted);
    print_line(kPartWholeTitle);
    std::vector<std::string> lines = {n.widen(mean.widen(deviation.widen(t.widen(heading, 52), 39), 27), 17)};
    for (const PartWholeRow& row : rows)
        lines.push_back(row.x + "    WHOLE" + n.field(whole(row.weight)) + mean.field(row.mean) +
                        deviation.field(row.deviation) +
                        (row.tested ? t.field(row.t, row.t_low, row.t_digits) : blanks(t.width())) +
                        format_fixed(row.r, 12, 4) + (row.tested ? format_fixed(row.p, 8, 2) : blanks(8)));
    const int widths[] = {n.width(), mean.width(), deviation.width(), t.width(), 12, 8};
    print_in_column_blocks(lines, kPartWholeKey, column_ends(kPartWholeKey, widths));
    if (any_untested(rows)) print_line(kNoTestLine);
}

// (2A7,3F12.3), the T column widened where a t needs it.
void print_significant_pairs(std::span<const SignificantCorrelation> pairs) {
    NumberColumn t(12, 3);
    // These rows have no `tested` flag, so t and p are printed for each pair.
    for (const SignificantCorrelation& pair : pairs) t.fit(pair.t);
    // Both heading lines widen after "Correlation" and "Coefficient".
    print_line(t.widen("0                 Correlation      T      Probability", 29) + '\\' +
               t.widen("    X      Y      Coefficient    Level       Level", 29) + '\\');
    for (const SignificantCorrelation& pair : pairs) {
        print_line(pair.x + pair.y + format_fixed(pair.r, 12, 3) + t.field(pair.t, pair.t_low, pair.t_digits) +
                   format_fixed(pair.p, 12, 3));
        // Checked after the row, so an abort raised while printing it ends the list there.
        if (aborted()) return;
    }
}

}  // namespace kalv::core
