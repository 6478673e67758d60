// ANOVA's tables: per table and repetition group the code rows, the total
// row, the sums of squares with their measures and the F test.
#include "descriptive/anova/anova.h"

#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/listing/column_blocks.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/group_definitions.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::blanks;
using core::format_fixed;
using core::format_int;
using core::format_scaled_exponent;

constexpr int kNameLength = 24;
constexpr int kLabelLength = 16;
constexpr int kVariableLineLength = 50;
// A printed row's carriage control, label and code, which lead every block.
constexpr std::size_t kCodeRowKey = 21;

// Columns 30 to 39 hold the weighted N; unweighted tables leave them out.
constexpr std::size_t kWeightedColumnStart = 29;
constexpr std::size_t kWeightedColumnWidth = 10;
// Where the headings widen for their columns: between CODE and N, and where
// the mean, the deviation and the percentage of the sum fields begin.
constexpr std::size_t kHeadingCountStart = 22;
constexpr std::size_t kHeadingMeanStart = 43;
constexpr std::size_t kHeadingDeviationStart = 54;
constexpr std::size_t kHeadingSumPercentStart = 79;

constexpr std::string_view kHeading1 = "0      ?            ?     ?  WEIGHTED    ?       ?        STANDARD";
constexpr std::string_view kHeading2 =
    "       ?          CODE   N       N       %      MEAN     DEVIATION   SUM OF X      %  SUM OF SQUARES";

// The N, weighted-N, mean, deviation and sum-percentage columns of one table,
// widened for its largest values (the total row's "TOTAL " and I5 are
// "TOTAL" and I6). A code's share of a sum near 0 can run to any size.
struct TableColumns {
    core::NumberColumn n{6};
    core::NumberColumn w{static_cast<int>(kWeightedColumnWidth), 2};
    core::NumberColumn mean{11, 3};
    core::NumberColumn deviation{11, 3};
    core::NumberColumn sum_percent{6, 1};
    bool weighted = false;

    // The line without the weighted N when the table has none.
    std::string unweighted(std::string line) const {
        const std::size_t start = kWeightedColumnStart + static_cast<std::size_t>(n.extra());
        if (!weighted && line.size() > start) line.erase(start, kWeightedColumnWidth);
        return line;
    }
    std::string heading(std::string_view text) const {
        const auto counts = static_cast<std::size_t>(n.extra() + w.extra());
        std::string line = n.widen(std::string(text), kHeadingCountStart);
        line = w.widen(line, kWeightedColumnStart + static_cast<std::size_t>(n.extra()));
        line = mean.widen(line, kHeadingMeanStart + counts);
        const auto values = counts + static_cast<std::size_t>(mean.extra());
        line = deviation.widen(line, kHeadingDeviationStart + values);
        line = sum_percent.widen(line, kHeadingSumPercentStart + values + static_cast<std::size_t>(deviation.extra()));
        return unweighted(line);
    }
};

TableColumns table_columns(const AnovaResult& result, bool weighted) {
    TableColumns columns;
    columns.weighted = weighted;
    for (const AnovaCodeRow& row : result.Rows) {
        columns.n.fit(row.N);
        if (weighted) columns.w.fit(row.W);
        columns.mean.fit(row.Mean);
        columns.deviation.fit(row.Deviation);
        columns.sum_percent.fit(100.0 * row.PercentS);
    }
    if (result.NTotal > 0) {
        columns.n.fit(result.NTotal);
        if (weighted) columns.w.fit(result.WTotal);
        columns.mean.fit(result.MeanTotal);
        columns.deviation.fit(result.DeviationTotal);
    }
    return columns;
}

bool page_break_if(int lines_needed) {
    if (core::listing_state().LineCount + lines_needed >= core::session_settings().PageLength)
        core::start_new_page();
    return !core::run_status().CancelFlag;
}

// "0CONTROL VARIABLE  V2     name" in 50 columns.
std::string variable_line(std::string_view title, int set, int position) {
    const core::VariableTable& table = core::unit_set(set).variables;
    const auto index = static_cast<std::size_t>(position - 1);
    const int number = anova_state().VariableList[index];
    const std::string name = index < table.names.size() ? table.names[index] : std::string();
    std::string line = core::format_text(title, 18) + core::format_variable_number(number, 6, false) + " " +
                       core::format_text(name, kNameLength);
    return core::format_text(line, kVariableLineLength);
}

std::string measures_text(const AnovaResult& result) {
    const auto g = [](double x) { return core::format_scaled_general(x, 14, 7); };
    return "0TOTAL SUM OF SQUARES" + blanks(9) + g(result.TotalSs) + "\\ ETA" + blanks(26) + g(result.Eta) +
           "\\ ETA Squared" + blanks(18) + g(result.EtaSquared) + "\\ ETA (adjusted)" + blanks(15) +
           g(result.Epsilon) + "\\ ETA Squared (adjusted)" + blanks(7) + g(result.EpsilonSquared) +
           " (Kelley's epsilon)" + "\\ OMEGA Squared" + blanks(16) + g(result.OmegaSquared) +
           "\\ OMEGA Squared effect size" + blanks(4) + g(result.EffectSize) + "\\ Between means sum of squares " +
           g(result.BetweenSs) + "\\ Within groups sum of squares " + g(result.WithinSs);
}

std::vector<std::string> code_rows(const AnovaResult& result, int set, int control, const TableColumns& columns) {
    std::vector<std::string> lines;
    std::vector<int> codes;
    for (const AnovaCodeRow& row : result.Rows) codes.push_back(row.Code);
    int count = static_cast<int>(codes.size());
    std::vector<std::string> labels;
    if (count > 0) core::get_code_labels(set, control, count, codes, labels);
    labels.resize(result.Rows.size());
    for (std::size_t i = 0; i < result.Rows.size(); ++i) {
        const AnovaCodeRow& row = result.Rows[i];
        const std::string line = " \"" + core::format_text(labels[i], kLabelLength) + "\"" + format_int(row.Code, 4) +
                                 columns.n.field(row.N) + columns.w.field(row.W) +
                                 format_fixed(100.0 * row.PercentN, 6, 1) + columns.mean.field(row.Mean) +
                                 columns.deviation.field(row.Deviation) + format_scaled_exponent(row.S, 14, 6) +
                                 columns.sum_percent.field(100.0 * row.PercentS) +
                                 format_scaled_exponent(row.Q, 14, 6);
        lines.push_back(columns.unweighted(line));
    }
    return lines;
}

std::string total_row(const AnovaResult& result, const TableColumns& columns) {
    // The weighted N stands two columns left of the code rows' one, so an
    // unweighted table blanks all of it before the cut: a large total would
    // leave its first digits glued to the percentage.
    const std::string weighted_n = columns.weighted ? columns.w.field(result.WTotal) : blanks(10);
    const std::string line =
        "0  ?" + blanks(12) + "TOTAL" + columns.n.field(result.NTotal) + weighted_n +
        "  100 " + columns.mean.field(result.MeanTotal) + columns.deviation.field(result.DeviationTotal) +
        format_scaled_exponent(result.STotal, 14, 6) + blanks(columns.sum_percent.extra()) +
        (result.STotal == 0.0 ? "   0  " : "  100 ") + format_scaled_exponent(result.QTotal, 14, 6);
    return columns.unweighted(line);
}

// The headings, code rows and total row, in blocks of whole columns when
// the page is narrower than the table: the page edge never cuts a number.
void print_code_table(const std::vector<std::string>& lines, const TableColumns& columns) {
    std::vector<int> widths = {columns.n.width()};
    if (columns.weighted) widths.push_back(columns.w.width());
    widths.insert(widths.end(), {6, columns.mean.width(), columns.deviation.width(), 14,
                                 columns.sum_percent.width(), 14});
    core::print_in_column_blocks(lines, kCodeRowKey, core::column_ends(kCodeRowKey, widths));
}

// The sums of squares and the F test; false when printing was cancelled.
bool print_measures(const AnovaResult& result, bool weighted) {
    if (result.DfBetween <= 0) return true;
    if (!page_break_if(11)) return false;
    core::print_line(measures_text(result));
    if (result.WithinSs <= 0.0) {
        core::print_line("-F statistic not possible for this table.");
        if (weighted) core::print_line("0Significance tests are not appropriate for F with weighted data.");
    } else {
        std::string line = " F(" + format_int(result.DfBetween, 0) + "," + format_int(result.DfWithin, 0) + ")";
        line.resize(30, ' ');
        // An F of 10,000 or more widens its field to the right.
        core::NumberColumn f(8, 3);
        f.fit(result.F);
        core::print_line(line + f.field(result.F));
        if (weighted)
            core::print_line("0Significance tests are not appropriate for F with weighted data.");
        else
            core::print_line(" Probability (F)" + blanks(14) + format_fixed(result.P, 8, 3));
    }
    if (result.STotal == 0.0) core::print_line("0Sum of X for the table is zero-- no group percents calculated.");
    return true;
}

}  // namespace

AnovaResult compute_anova_table(const AnovaSums& sums, int t, int g) {
    AnovaResult result;
    // Codes with one case (or no weight) stay out of the totals.
    const auto in_totals = [](const core::ShiftedMoments& cell) { return cell.count > 1 && cell.weight > 0.0; };
    // The totals join the cells in code order, each about its own first value.
    core::ShiftedMoments total;
    for (int k = 1; k <= sums.CodeCells; ++k) {
        const core::ShiftedMoments& cell = sums.Cells[sums.at(k, t, g)];
        if (in_totals(cell)) total.merge(cell);
    }
    result.WTotal = total.weight;
    result.STotal = total.raw_sum();
    // The mean of the totals less their origin, to measure the cells' means
    // against without taking two large means apart.
    const double total_offset = total.weight != 0.0 ? total.s1 / total.weight : 0.0;
    double between = 0.0;
    double within = 0.0;
    for (int k = 1; k <= sums.CodeCells; ++k) {
        const core::ShiftedMoments& cell = sums.Cells[sums.at(k, t, g)];
        const int n = cell.count;
        if (n == 0) continue;
        AnovaCodeRow row;
        row.Code = k - 1;
        row.N = n;
        row.W = cell.weight;
        row.S = cell.raw_sum();
        row.Q = cell.raw_sum_of_squares();
        row.Mean = row.W != 0.0 ? cell.mean() : 0.0;
        if (in_totals(cell)) {
            ++result.Groups;
            const double squares = cell.sum_of_squares();
            within += squares;
            const double apart = (cell.origin - total.origin) + (cell.s1 / cell.weight - total_offset);
            between += cell.weight * apart * apart;
            row.Deviation = std::sqrt(squares / row.W * (n / (n - 1.0)));
        } else {
            ++result.ZeroDfRows;
        }
        if (n >= 2 && result.WTotal > 0.0) row.PercentN = row.W / result.WTotal;
        if (n >= 2 && result.STotal != 0.0) row.PercentS = row.S / result.STotal;
        result.Rows.push_back(row);
    }
    result.NTotal = total.count;
    if (result.NTotal == 0) return result;

    const double w = result.WTotal;
    result.QTotal = total.raw_sum_of_squares();
    result.MeanTotal = total.mean();
    result.TotalSs = total.sum_of_squares();
    result.DeviationTotal = std::sqrt(result.TotalSs / w * (result.NTotal / (result.NTotal - 1.0)));
    result.WithinSs = within;
    result.BetweenSs = between;

    if (result.TotalSs > 0.0) {
        result.EtaSquared = result.BetweenSs / result.TotalSs;
        result.Eta = std::sqrt(result.EtaSquared);
        const double cases = std::trunc(w);
        if (result.Groups < cases) {
            result.EpsilonSquared = 1.0 - (w - 1.0) / (cases - result.Groups) * (1.0 - result.EtaSquared);
            result.CorrectionTooLarge = result.EpsilonSquared <= 0.0;
            if (!result.CorrectionTooLarge) result.Epsilon = std::sqrt(result.EpsilonSquared);
        }
    } else {
        result.TotalSs = 0.0;
    }

    result.DfBetween = result.Groups - 1;
    if (result.DfBetween > 0 && result.WithinSs != 0.0) {
        result.DfWithin = result.NTotal - 1 - result.DfBetween;
        result.F = (result.BetweenSs / result.DfBetween) / (result.WithinSs / result.DfWithin);
        const double excess = result.DfBetween * (result.F - 1.0);
        result.OmegaSquared = excess / (result.NTotal + excess);
        // No real effect size below omega squared 0 (F <= 1). Omega squared
        // over 1 less it is excess / N: taken so, it keeps its digits where
        // omega squared rounds to 1.
        if (result.OmegaSquared > 0.0) result.EffectSize = std::sqrt(excess / result.NTotal);
        if (result.WithinSs > 0.0)
            result.P = core::compute_f_tail_probability(result.DfBetween, result.DfWithin, result.F);
    }
    return result;
}

void print_anova_table(const AnovaSums& sums, const std::vector<AnovaTable>& tables) {
    const AnovaState& state = anova_state();
    const bool weighted = state.WeightVariable != 0;
    const core::GroupDefinition& definition = core::group_definition_state().Definition;
    for (int t = 1; t <= sums.TableCount; ++t) {
        const AnovaTable& table = tables[static_cast<std::size_t>(t - 1)];
        if (!page_break_if(20)) return;
        std::string title = "-TABLE" + format_int(t, 5);
        if (state.RepetitionRunVariable != 0) title += "." + format_int(state.RunCounter, 0);
        core::print_line(title);
        core::print_line(variable_line("0CONTROL VARIABLE", state.UnitSet, table.Control));
        core::print_line(variable_line(" DEPEND. VARIABLE", state.UnitSet, table.Dependent));
        if (weighted) core::print_line(variable_line(" WEIGHT VARIABLE", state.UnitSet, state.ListLength));

        const int control = state.VariableList[static_cast<std::size_t>(table.Control - 1)];
        for (int g = 1; g <= sums.GroupCount; ++g) {
            if (state.RepetitionGroupVariable != 0) {
                const int variable = state.VariableList[static_cast<std::size_t>(state.RepetitionGroupVariable - 1)];
                const int cases = sums.GroupCases[static_cast<std::size_t>((g - 1) * sums.TableCount + t - 1)];
                core::print_repetition_count(variable, g, cases, core::get_group_label(g, definition));
            }
            const AnovaResult result = compute_anova_table(sums, t, g);
            const TableColumns columns = table_columns(result, weighted);
            std::vector<std::string> lines = {columns.heading(kHeading1), columns.heading(kHeading2)};
            const std::vector<std::string> rows = code_rows(result, state.UnitSet, control, columns);
            lines.insert(lines.end(), rows.begin(), rows.end());
            if (result.NTotal == 0) {
                print_code_table(lines, columns);
                core::print_line(result.ZeroDfRows > 0 ? "0Not enough data for further calculation."
                                                       : "0No entries made in this table");
                continue;
            }
            lines.push_back(total_row(result, columns));
            print_code_table(lines, columns);
            if (core::run_status().CancelFlag) return;
            if (result.CorrectionTooLarge)
                core::print_line("0The correction of ETA squared for the number of sub classes was too large");
            if (!print_measures(result, weighted)) return;
            if (result.ZeroDfRows > 0)
                core::print_line(
                    "-Rows with zero degrees of freedom in above table are not included in the totals or sums of "
                    "squares.");
        }
    }
}

}  // namespace kalv::descriptive
