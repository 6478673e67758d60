#include "descriptive/scatterplot/scatterplot.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kalv::descriptive {
namespace {

constexpr double kNoMinimum = 1e38;

std::string variable_tag(int number) {
    return (number < 0 ? "R" : "V") + std::to_string(std::abs(number));
}

void print_describe_table(const PlotVariableSums& sums) {
    const ScatterplotModuleData& data = scatterplot_module_data();
    const core::VariableTable& table = core::unit_set(data.PlotInputSet).variables;
    core::print_line(
        "0VARIABLE       N           MEAN        STD. DEV.         MIN            MAX\\");
    for (int i = 0; i < data.PlotVariableCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const int n = sums.count[k];
        if (n <= 0) continue;
        const std::string name =
            k < table.names.size() ? core::format_text(table.names[k], 24) : std::string();
        const std::string tag = variable_tag(table.entry(i + 1).number);
        core::print_line(core::blanks(7 - static_cast<int>(tag.size())) + tag + core::blanks(2) +
                         core::format_int(n, 9) + core::format_fixed(sums.sum[k] / n, 15, 4) +
                         core::format_fixed(
                             plot_standard_deviation(n, sums.sum[k], sums.sum_of_squares[k]), 15, 4) +
                         core::format_fixed(sums.minimum[k], 15, 4) +
                         core::format_fixed(sums.maximum[k], 15, 4) + core::blanks(2) + name);
    }
}

}  // namespace

ScatterplotModuleData& scatterplot_module_data() {
    static ScatterplotModuleData data;
    return data;
}

double plot_standard_deviation(int n, double sum, double sum_of_squares) {
    if (n <= 1) return 0.0;
    const double nd = n;
    // Rounding can make the difference slightly negative for constant data.
    const double variance = (nd * sum_of_squares - sum * sum) / (nd * (nd - 1.0));
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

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
    sums.sum.assign(n, 0.0);
    sums.sum_of_squares.assign(n, 0.0);
    sums.count.assign(n, 0);
    data.PlotCaseCount = 0;

    const std::vector<int> locs = core::output_locs(data.PlotInputSet, data.PlotVariableCount);
    for (;;) {
        const bool end = core::read_next_case(data.PlotInputSet);
        if (core::aborted() || end) break;
        ++data.PlotCaseCount;
        for (std::size_t k = 0; k < n; ++k) {
            const double x = core::value_at(locs[k]);
            if (x == core::MissingValue) continue;
            ++sums.count[k];
            sums.sum[k] += x;
            sums.sum_of_squares[k] += x * x;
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
    const bool abort = core::aborted();
    core::end_data_pass(data.PlotInputSet, 3);
    if (abort) core::set_abort_flag();
    data.PlotInputSet = 0;
    data.Plots.clear();
}

}  // namespace kalv::descriptive
