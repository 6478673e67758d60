// The distribution of the column variable alone, from a table without strata:
// the break points of NTILES= equal groups, and the Gini coefficient of
// concentration with its Lorenz curve drawn in characters. The codes are the
// values, the frequencies their weights.
#include "descriptive/tables/table_statistics.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

constexpr int kGiniMinimumCases = 10;
// The curve is sampled at 0.1 to 0.9. The 0.9 and 0.2 in compute_gini_lorenz and the tenths in
// compute_lorenz_ordinates depend on this count and must change with it.
constexpr int kDeciles = 9;
constexpr int kPlotRows = 20;
constexpr int kPlotWidth = 72;
constexpr std::size_t kAxisColumn = 16;  // x = 0; each tenth 4 positions to the right
constexpr int kTitlePageLength = 30;     // the title needs a longer page
constexpr std::string_view kScale[] = {"1D0 ", "0.9 ", "0.8 ", "0.7 ", "0.6 ",
                                       "0.5 ", "0.4 ", "0.3 ", "0.2 ", "0.1 "};

// As many characters are removed as are put in, so the rest of the line keeps its columns. Text
// running past the end makes the line longer: 12 characters at position 62 turn 72 into 74. A
// position beyond the end throws std::out_of_range.
void put(std::string& line, std::size_t position, std::string_view text) {
    line.replace(position, text.size(), text);
}

// "V5: Name", "R2: Name" for a recode variable.
std::string plot_label(int variable, const std::string& name) {
    // The number is widened before abs because the smallest int has no positive counterpart of its
    // own type.
    std::string label = (variable < 0 ? "R" : "V") + std::to_string(std::abs(static_cast<long long>(variable))) + ":";
    return label + " " + std::string(core::trim_right(name));
}

// The row of the plot an ordinate falls on, 0 for none: only a finite
// ordinate near the plot gets one.
int plot_row(double ordinate) {
    // The check comes before the cast, since converting a NaN or a huge value to int is undefined.
    if (!std::isfinite(ordinate) || ordinate < -1.0 || ordinate > 2.0) return 0;
    // The added half turns truncation into rounding: 1.0 gives 1.5 and row 1, 0.5 gives row 11,
    // 0.1 gives row 19. An ordinate of 0 gives row 21, below the last plotted row, and is not
    // drawn.
    return static_cast<int>(21.5 - 20.0 * ordinate);
}

// Each line is built in layers, and later ones overwrite earlier ones: axis, diagonal of equality,
// texts, then the curve. With no ordinates the frame and diagonal still appear.
void draw_lorenz_plot(const std::vector<double>& ordinates, double gini, const std::string& label) {
    core::start_new_page();
    if (core::run_status().CancelFlag) return;
    if (core::session_settings().PageLength > kTitlePageLength) {
        core::print_line(core::blanks(33) + "LORENZ PLOT\\");
        if (core::run_status().CancelFlag) return;
    }
    std::vector<int> rows;
    for (double y : ordinates) rows.push_back(plot_row(y));
    for (int row = 1; row <= kPlotRows; ++row) {
        std::string line(kPlotWidth, ' ');
        // Two rows make a tenth, so the odd rows carry the scale: row 1 takes entry 0 and row 19
        // takes entry 9.
        if (row % 2 == 1) {
            put(line, 12, kScale[row / 2]);
            line[kAxisColumn] = '+';
        } else {
            line[kAxisColumn] = '|';
        }
        // The diagonal moves two positions per row, matching four per tenth on the x axis. Row 3
        // stands for 0.9 and gets position 52, which is 16 + 9 * 4.
        if (row == 1)
            line[56] = '$';
        else
            line[static_cast<std::size_t>(58 - 2 * row)] = '*';
        if (row == 3) put(line, static_cast<std::size_t>(17 + (35 - (static_cast<int>(label.size()) + 2)) / 2), label);
        if (row == 9) put(line, 2, "FRACTION");
        if (row == 11) {
            put(line, 5, "OF");
            put(line, 62, "GINI = " + fixed_statistic(gini, 0, 3));
        }
        if (row == 13) put(line, 3, "WEALTH");
        // Every decile on its row, also when two share one.
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (rows[k] == row) line[kAxisColumn + 4 * (k + 1)] = '$';
        core::print_line(line);
    }
    core::print_line("              0 $---+---+---+---+---+---+---+---+---+---+-\\"
                     "                0  .1  .2  .3  .4  .5  .6  .7  .8  .9  1D0\\"
                     "                       FRACTION OF ORDERED SAMPLE");
}

}  // namespace

// Needs ascending codes and at least as many cases as tiles. Then whole is at least 1, and the
// walk stops at a code that has cases, so dividing by its frequency is sound.
std::vector<double> compute_ntile_breaks(const DenseTable& table, int tiles) {
    const int nc = table.ColumnCount;
    const auto code = [&table](int r) {
        return static_cast<double>(table.ColumnCodes[static_cast<std::size_t>(r - 1)]);
    };
    const auto frequency = [&table](int r) { return table.at(1, r); };
    const auto cases = static_cast<std::int64_t>(whole_number(table.at(1, nc + 1)));
    std::vector<double> breaks;
    for (int i = 1; i < tiles; ++i) {
        // Whole-number arithmetic keeps the remainder exact, which the later test of fraction
        // against 0 relies on.
        const std::int64_t position = i * (cases + 1);
        const std::int64_t whole = position / tiles;
        const double fraction = static_cast<double>(position % tiles) / tiles;
        int r = 1;
        double cumulative = frequency(1);
        while (cumulative < static_cast<double>(whole) && r < nc) cumulative += frequency(++r);
        // Cases sharing a code are spread evenly from half below to half above it. With codes 1,
        // 2, 3 and frequencies 2, 2, 1 the median is case 3, the first of two at code 2: 2.5 + (0
        // - 0.5 - 1) / 2 = 1.75. If the position falls between the last case of one code and the
        // next code, the two codes are interpolated instead.
        const auto l = static_cast<double>(whole);
        double value = 0.0;
        if (l < cumulative)
            value = code(r) + 0.5 + (fraction - 0.5 + (l - cumulative)) / frequency(r);
        else if (fraction != 0.0 && r < nc)
            value = code(r) + fraction * (code(r + 1) - code(r));
        else
            value = code(r) + 0.5 - 0.5 / frequency(r);
        // Spreading can place a case outside the observed codes, such as 0.75 for the first of two
        // at code 1, so the break is held within the range.
        breaks.push_back(std::clamp(value, code(1), code(nc)));
    }
    return breaks;
}

void compute_ntiles(const DenseTable& table, int tiles, bool table_printed) {
    if (table.RowCount > 1) {
        core::print_line("0Can't have NTILES with strata.");
        return;
    }
    if (tiles < 2) {
        core::print_line("0NTILES: At least 2 tiles needed (" + core::format_int(tiles, 0) + " requested).");
        return;
    }
    const int nc = table.ColumnCount;
    // This also protects compute_ntile_breaks, which needs a whole position of at least 1.
    if (whole_number(table.at(1, nc + 1)) < tiles) {
        core::print_line("0NTILES: More breakpoints requested (" + core::format_int(tiles, 0) + ") than cases.");
        return;
    }
    const std::vector<double> breaks = compute_ntile_breaks(table, tiles);
    if (!table_printed)
        core::print_line("-MINIMUM = " + core::format_fixed(table.ColumnCodes.front(), 0, 0) + " MAXIMUM = " +
                         core::format_fixed(table.ColumnCodes.back(), 0, 0));
    const std::vector<std::string> row_label = {
        core::format_text(core::format_int(tiles, 0) + "-TILE BREAKS", kTableLabelLength)};
    const std::vector<int> row_numbers(1, 0);
    const std::vector<int> column_numbers(breaks.size(), 0);
    core::print_matrix(breaks, 1, tiles - 1, 1, row_numbers, column_numbers, 6, 1, "00000000110000000000000", " ",
                       row_label, std::vector<std::string>());
}

// Returns the curve's height at the nine inner deciles, or an empty vector if the weighted total
// is 0. For codes 1 and 2 with 5 cases each, the shares are 1/3 and 1.
std::vector<double> compute_lorenz_ordinates(const DenseTable& table) {
    const int nc = table.ColumnCount;
    std::vector<double> shares;  // L(j): the cumulative share of the total
    double sum = 0.0;
    for (int j = 1; j <= nc; ++j) {
        sum += table.ColumnCodes[static_cast<std::size_t>(j - 1)] * table.at(1, j);
        shares.push_back(sum);
    }
    if (sum == 0.0) return {};  // no total, no curve
    for (double& share : shares) share /= sum;

    const double n = table.at(1, nc + 1);
    std::vector<double> ordinates;
    // The position in the table carries over from one decile to the next, since the targets only
    // grow.
    int i = 1;
    double cumulative = table.at(1, 1);
    for (int k = 1; k <= kDeciles; ++k) {
        const double target = k * n / 10.0;
        while (target > cumulative && i < nc) cumulative += table.at(1, ++i);
        const double share = shares[static_cast<std::size_t>(i - 1)];
        const double before = i > 1 ? shares[static_cast<std::size_t>(i - 2)] : 0.0;
        double y = share;
        // The correction is negative and steps back from the end of the code's segment. With codes
        // 1 and 2 at 5 cases each, decile 3 gives 1/3 - 2 * (1/3) / 5 = 0.2.
        if (target != cumulative) y += (target - cumulative) * (share - before) / table.at(1, i);
        ordinates.push_back(y);
    }
    return ordinates;
}

void compute_gini_lorenz(const DenseTable& table, const std::string& variable_name) {
    const TablesState& state = tables_state();
    if (table.RowCount >= 2) {
        core::print_line("0GINI Coefficient not possible with strata.");
        return;
    }
    // The case count comes from the shared tables state and not from the table passed in, so the
    // state must belong to the same analysis.
    if (state.TableCaseCount < kGiniMinimumCases) {
        core::print_line("0Not enough data for GINI coefficient.");
        return;
    }
    const std::vector<double> ordinates = compute_lorenz_ordinates(table);
    double gini = kNoValue;
    if (!ordinates.empty()) {
        double sum = 0.0;
        for (double y : ordinates) sum += y;
        // This is 1 minus twice the trapezoid area 0.1 * (sum + 0.5). Perfect equality gives sum =
        // 4.5 and 0; codes 1 and 2 with 5 cases each give sum = 3.667 and 0.167.
        gini = 0.9 - 0.2 * sum;
    }
    draw_lorenz_plot(ordinates, gini, plot_label(state.CurrentAnalysis.ColumnVariable, variable_name));
}

}  // namespace kalv::descriptive
