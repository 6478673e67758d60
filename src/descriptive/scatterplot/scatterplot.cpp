/*
 * Runs the command from start to finish and makes its first pass over the cases. Options are read
 * first, then one pass gathers count, moments, minimum and maximum for each variable, the table is
 * printed, and the same sums go on to the drawing step, which uses them for scales the user left
 * open. The stages share one module data object and signal failure through the abort flag, so that
 * flag is tested between them. The small functions for symbol, height and span define the grid
 * that the drawing step fills.
 */
#include "descriptive/scatterplot/scatterplot.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/column_blocks.h"
#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// Starting minimum and, negated, starting maximum. A variable without values keeps both, so its
// span comes out negative and setup_plot replaces it with 1.
constexpr double kNoMinimum = 1e38;
// The statistics table: each row's tag and count, then its numbers, then
// two blanks and the name.
constexpr std::size_t kDescribeKey = 18;
constexpr int kNameColumns = 26;

// A negative number gives an R tag and others a V tag: -5 becomes R5, 12 becomes V12.
std::string variable_tag(int number) {
    return (number < 0 ? "R" : "V") + std::to_string(std::abs(number));
}

void print_describe_table(const PlotVariableSums& sums) {
    const ScatterplotModuleData& data = scatterplot_module_data();
    const core::VariableTable& table = core::unit_set(data.PlotInputSet).variables;
    // Large values widen their column rather than run into the one before.
    core::NumberColumn mean(15, 4);
    core::NumberColumn deviation(15, 4);
    core::NumberColumn minimum(15, 4);
    core::NumberColumn maximum(15, 4);
    // The widths are settled in a pass of their own, because the heading and every row must be
    // laid out with the final ones. Variables without values are left out, or their 1e38 start
    // values would widen the columns.
    for (int i = 0; i < data.PlotVariableCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (sums.moments[k].count <= 0) continue;
        mean.fit(sums.moments[k].mean());
        deviation.fit(plot_standard_deviation(sums.moments[k]));
        minimum.fit(sums.minimum[k]);
        maximum.fit(sums.maximum[k]);
    }
    const std::string heading =
        "0VARIABLE       N           MEAN        STD. DEV.         MIN            MAX";
    // The rightmost column is widened first, so the positions 49, 33 and 18 still fit the heading
    // when their turn comes.
    std::vector<std::string> lines = {
        mean.widen(deviation.widen(minimum.widen(maximum.widen(heading, 63), 49), 33), 18), " "};
    for (int i = 0; i < data.PlotVariableCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const core::ShiftedMoments& moments = sums.moments[k];
        const int n = moments.count;
        if (n <= 0) continue;
        const std::string name =
            k < table.names.size() ? core::format_text(table.names[k], 24) : std::string();
        const std::string tag = variable_tag(table.entry(i + 1).number);
        // Seven columns of tag, two blanks and nine of count make up the 18 of kDescribeKey;
        // change them together.
        lines.push_back(core::blanks(7 - static_cast<int>(tag.size())) + tag + core::blanks(2) +
                        core::format_int(n, 9) + mean.field(moments.mean()) +
                        deviation.field(plot_standard_deviation(moments)) + minimum.field(sums.minimum[k]) +
                        maximum.field(sums.maximum[k]) + core::blanks(2) + name);
    }
    const int widths[] = {mean.width(), deviation.width(), minimum.width(), maximum.width(),
                          kNameColumns};
    const std::vector<std::size_t> ends = core::column_ends(kDescribeKey, widths);
    // The names may run past the page edge as they always have; the numbers
    // never do: a table whose numbers are wider than the page goes on in blocks.
    const auto numbers_end = static_cast<int>(ends[3]);
    if (numbers_end <= core::session_settings().PageWidth) {
        for (const std::string& line : lines) core::print_line(line);
    } else {
        core::print_in_column_blocks(lines, kDescribeKey, ends);
    }
}

}  // namespace

ScatterplotModuleData& scatterplot_module_data() {
    static ScatterplotModuleData data;
    return data;
}

// The values 2, 4 and 6 have a sum of squares of 8 about their mean, so the result is sqrt(8 / 2)
// = 2.
double plot_standard_deviation(const core::ShiftedMoments& moments) {
    if (moments.count <= 1) return 0.0;
    return std::sqrt(moments.sum_of_squares() / (moments.count - 1.0));
}

// The sum is cut down, not rounded: 0.5 gives a blank, 3.7 gives 3, 10.2 gives X, and 11 or more
// gives the asterisk. Capping at 12 before the conversion keeps a huge sum within int and within
// the string.
char plot_symbol(double weight_sum) {
    static constexpr std::string_view kSymbols = " 123456789X*";
    const double position = std::min(weight_sum + 1.0, 12.0);
    const int index = position < 1.0 ? 1 : static_cast<int>(std::trunc(position));
    return kSymbols[static_cast<std::size_t>(index - 1)];
}

int plot_height(int page_length) { return std::min(page_length - 12, 50); }

double plot_span(double minimum, double maximum) {
    const double span = maximum - minimum + 1.0;
    return span >= 2.0 ? span : (maximum - minimum) * 1.1;
}

void describe_plot_variables(PlotVariableSums& sums) {
    ScatterplotModuleData& data = scatterplot_module_data();
    const auto n = static_cast<std::size_t>(data.PlotVariableCount);
    sums.minimum.assign(n, kNoMinimum);
    sums.maximum.assign(n, -kNoMinimum);
    sums.moments.assign(n, core::ShiftedMoments{});
    data.PlotCaseCount = 0;

    const std::vector<int> locs = core::output_locs(data.PlotInputSet, data.PlotVariableCount);
    for (;;) {
        const bool end = core::read_next_case(data.PlotInputSet);
        if (core::aborted() || end) break;
        // Cases with missing values count here too, so a variable's N can be lower than this
        // total.
        ++data.PlotCaseCount;
        for (std::size_t k = 0; k < n; ++k) {
            const double x = core::value_at(locs[k]);
            if (x == core::MissingValue) continue;
            sums.moments[k].add(x, 1.0);
            sums.minimum[k] = std::min(sums.minimum[k], x);
            sums.maximum[k] = std::max(sums.maximum[k], x);
        }
    }
    if (core::aborted()) return;

    std::string line = "0" + std::to_string(data.PlotCaseCount) + " cases accepted";
    std::string field = line.substr(1, 12);
    core::insert_thousands_separators(field);
    line.replace(1, 12, field);
    core::print_line(line);
    const int page_length = core::session_settings().PageLength;
    if (core::listing_state().LineCount + 6 >= page_length) core::start_new_page();
    if (data.PlotCaseCount == 0) {
        core::set_abort_flag();
        return;
    }
    print_describe_table(sums);
}

void run_scatterplot_command() {
    ScatterplotModuleData& data = scatterplot_module_data();
    data.Plots.clear();
    read_scatterplot_options();
    // A grid needs at least two rows.
    if (!core::aborted() && plot_height(core::session_settings().PageLength) < 1) {
        core::report_error("Page length too small for a plot");
        core::set_abort_flag();
    }
    if (!core::aborted()) {
        PlotVariableSums sums;
        describe_plot_variables(sums);
        if (!core::aborted()) draw_scatterplots(sums);
    }
    // The flag is saved before the pass is closed and raised again afterwards, so the caller sees
    // the failure whatever closing does to it.
    const bool abort = core::aborted();
    core::end_data_pass(data.PlotInputSet, 3);
    if (abort) core::set_abort_flag();
    data.PlotInputSet = 0;
    data.Plots.clear();
}

}  // namespace kalv::descriptive
