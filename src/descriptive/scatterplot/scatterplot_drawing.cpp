#include "descriptive/scatterplot/scatterplot.h"

#include "core/allocation_points.h"
#include "core/cases/case_access.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/sort/command_work_arrays.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

constexpr int kMaxTicks = 30;
constexpr int kMaxCellsAtStart = 300;

// A plot's positions, effective scales and factors.
struct PlotSetup {
    int x = 0;  // positions in VariableList, 1-based
    int y = 0;
    int weight = 0;  // 0: unweighted
    std::array<double, 3> xscale{};
    std::array<double, 3> yscale{};
    double xspan = 0.0;
    double yspan = 0.0;
    double columns_per_unit = 0.0;
    double rows_per_unit = 0.0;
    double weight_sum = 0.0;
    int width = 0;   // the columns of the grid's lines, the Y labels' margin left out
    int margin = 0;  // columns added before the axis for long Y labels or a long first X label
};

// The Y labels' field, columns 3 to 9 of a line; a longer label widens it
// (the grid narrows) as long as the grid keeps this many columns.
constexpr int kYLabelColumns = 7;
constexpr int kLeastGridWidth = 40;

int position_of(int number) {
    const std::vector<int>& list = scatterplot_module_data().VariableList;
    const auto found = std::find(list.begin(), list.end(), number);
    return found == list.end() ? 0 : static_cast<int>(found - list.begin()) + 1;
}

long long round_half_away(double v) { return std::llround(v); }

PlotSetup setup_plot(const PlotRecord& record, const PlotVariableSums& sums, int width,
                     int height) {
    PlotSetup plot;
    plot.x = position_of(record.XVariable);
    plot.y = position_of(record.YVariable);
    plot.weight = record.PlotWeightVariable == 0 ? 0 : position_of(record.PlotWeightVariable);
    plot.xscale = record.XScale;
    plot.yscale = record.YScale;
    if (plot.xscale[0] == plot.xscale[1]) {
        plot.xscale[0] = sums.minimum[static_cast<std::size_t>(plot.x - 1)];
        plot.xscale[1] = sums.maximum[static_cast<std::size_t>(plot.x - 1)];
    }
    if (plot.yscale[0] == plot.yscale[1]) {
        plot.yscale[0] = sums.minimum[static_cast<std::size_t>(plot.y - 1)];
        plot.yscale[1] = sums.maximum[static_cast<std::size_t>(plot.y - 1)];
    }
    plot.xspan = plot_span(plot.xscale[0], plot.xscale[1]);
    plot.yspan = plot_span(plot.yscale[0], plot.yscale[1]);
    // A variable with one value has no span; one unit keeps the factors finite.
    if (plot.xspan <= 0.0) plot.xspan = 1.0;
    if (plot.yspan <= 0.0) plot.yspan = 1.0;
    plot.width = width;
    plot.columns_per_unit = (width - 15) / plot.xspan;
    plot.rows_per_unit = height / plot.yspan;
    return plot;
}

// A scale whose ticks the grid cannot show would keep the tick loops going
// for hours (or for ever, once the step stops growing): the scale is refused,
// naming its keyword. `cells` is the grid's columns or rows.
bool check_scale(std::string_view keyword, const std::array<double, 3>& scale, double span,
                 int cells) {
    const double increment = scale[2];
    if (!std::isfinite(span)) {
        core::report_error(std::string(keyword) + " range too wide for the plot");
    } else if (increment > 0.0 && (span / increment > cells || scale[0] + increment == scale[0])) {
        core::report_error(std::string(keyword) + " increment too small for the plot");
    } else {
        return true;
    }
    core::set_abort_flag();
    return false;
}

// Makes room for one more cell: capacity E becomes E + E/2, at least E + 1.
void grow_list(std::vector<core::SparseTableCell>& list) {
    const int capacity = list.front().second_code;
    const int grown = std::max(capacity + capacity / 2, capacity + 1);
    list.resize(static_cast<std::size_t>(grown) + 2);
    list.front().second_code = grown;
}

void accumulate_points(std::vector<PlotSetup>& plots, int height) {
    ScatterplotModuleData& data = scatterplot_module_data();
    core::CommandWorkArrays& arrays = core::command_work_arrays();
    const auto value = [&](int position) {
        return core::value_at(core::output_loc(data.PlotInputSet, position));
    };
    for (;;) {
        const bool end = core::read_next_case(data.PlotInputSet);
        if (core::aborted() || end) return;
        for (std::size_t k = 0; k < plots.size(); ++k) {
            PlotSetup& plot = plots[k];
            const double x = value(plot.x);
            const double y = value(plot.y);
            if (x == core::MissingValue || y == core::MissingValue) continue;
            if (y > plot.yscale[1] || y < plot.yscale[0]) continue;
            if (x > plot.xscale[1] || x < plot.xscale[0]) continue;
            double w = 1.0;
            if (plot.weight != 0) {
                w = value(plot.weight);
                if (w == core::MissingValue || w <= 0.0) continue;
            }
            plot.weight_sum += w;
            const auto row = static_cast<int>(std::min<long long>(
                height + 1, round_half_away((y - plot.yscale[0]) * plot.rows_per_unit) + 1));
            const auto column = static_cast<int>(std::min<long long>(
                plot.width - 14, round_half_away((x - plot.xscale[0]) * plot.columns_per_unit) + 1));
            std::vector<core::SparseTableCell>& list = arrays.lists[k];
            if (core::accumulate_cell(list, row, column, w)) {
                grow_list(list);
                core::accumulate_cell(list, row, column, w);
            }
        }
    }
}

bool is_whole(double v) { return v == std::trunc(v); }

// The Y scale's labels and the axis marks, by row (1 the bottom).
struct YAxis {
    std::vector<std::optional<double>> labels;
    std::vector<char> axis;
};

YAxis y_axis(const PlotSetup& plot, int height, int dy) {
    const double ymin = plot.yscale[0];
    double ystep = 0.0;
    if (plot.yscale[2] > 0.0) {
        ystep = plot.yscale[2];
        while (std::trunc(height * ystep / plot.yspan) < 3.0) ystep += plot.yscale[2];
    } else {
        const double scale = std::pow(10.0, dy);
        const double s = std::round(height / (plot.yspan * scale));
        ystep = std::round(scale * plot.yspan * std::max(4.0, s) / height) / scale;
    }
    YAxis yaxis;
    yaxis.labels.resize(static_cast<std::size_t>(height + 2));
    yaxis.axis.assign(static_cast<std::size_t>(height + 2), '|');
    yaxis.axis[1] = '+';
    for (int k = 0;; ++k) {
        const double t = ymin + k * ystep;
        const double r = std::round((t - ymin) * plot.rows_per_unit);
        if (!(r >= 0.0 && r + 1 < height + 2)) break;
        const auto row = static_cast<std::size_t>(r + 1);
        auto& label = yaxis.labels[row];
        if (!label) {
            label = t;
            yaxis.axis[row] = '+';
        }
        // A step lost beside the start (a variable with no value at all) adds no row.
        if (ystep <= 0.0 || ymin + (k + 1) * ystep == t) break;
    }
    return yaxis;
}

int label_decimals(const core::VariableTable& table, int position,
                   const std::array<double, 3>& scale) {
    int d = table.entry(position).output_ndec;
    if (d == 0 && !(is_whole(scale[0]) && is_whole(scale[1]) && is_whole(scale[2]))) d = 1;
    return d;
}

// A scale label in fixed form, or in exponent form when the fixed one is
// longer than `room`; asterisks only when neither fits.
std::string scale_label(double value, int decimals, int room) {
    std::string fixed(core::trim(core::format_fixed(value, 0, decimals)));
    if (static_cast<int>(fixed.size()) <= room) return fixed;
    for (int d = std::max(room - 6, 0); d >= 0; --d) {
        std::string exponent(core::trim(core::format_scaled_exponent(value, 0, d)));
        if (static_cast<int>(exponent.size()) <= room) return exponent;
    }
    return std::string(static_cast<std::size_t>(std::max(room, 1)), '*');
}

// The columns a Y label has: its field, and the margin less the blank kept
// after the Y variable's name.
int y_label_room(const PlotSetup& plot) {
    return kYLabelColumns + plot.margin - (plot.margin > 0 ? 1 : 0);
}

// The first X label ends under the axis, in columns 2 to 12 of its line.
constexpr int kFirstXLabelColumns = 11;

// Y labels longer than their field, and a first X label longer than its
// columns, take columns from the grid (a Y label one more, to keep a blank
// after the Y variable's name) as long as the grid keeps its least width;
// a label that still does not fit shows in exponent form.
void fit_label_margin(PlotSetup& plot, const core::VariableTable& table, int page_width, int height) {
    const int dy = label_decimals(table, plot.y, plot.yscale);
    const int dx = label_decimals(table, plot.x, plot.xscale);
    std::size_t longest = 0;
    for (const std::optional<double>& label : y_axis(plot, height, dy).labels)
        if (label) longest = std::max(longest, core::trim(core::format_fixed(*label, 0, dy)).size());
    const int beyond = static_cast<int>(longest) - kYLabelColumns;
    const int first_x = static_cast<int>(core::trim(core::format_fixed(plot.xscale[0], 0, dx)).size());
    const int margin = std::min(std::max({beyond > 0 ? beyond + 1 : 0, first_x - kFirstXLabelColumns, 0}),
                                page_width - kLeastGridWidth);
    if (margin <= 0) return;
    plot.margin = margin;
    plot.width = page_width - margin;
    plot.columns_per_unit = (plot.width - 15) / plot.xspan;
}

std::string trimmed_name(const core::VariableTable& table, int position) {
    const auto k = static_cast<std::size_t>(position - 1);
    return k < table.names.size() ? core::format_text(table.names[k], 24) : std::string(24, ' ');
}

// Writes `text` into `line` so that it ends at 1-based column `last`.
void put_ending_at(std::string& line, const std::string& text, int last) {
    const int first = last - static_cast<int>(text.size()) + 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int column = first + static_cast<int>(i);
        if (column >= 1 && column <= static_cast<int>(line.size()))
            line[static_cast<std::size_t>(column - 1)] = text[i];
    }
}

void put_at(std::string& line, int column, char c) {
    if (column >= 1 && column <= static_cast<int>(line.size())) line[static_cast<std::size_t>(column - 1)] = c;
}

using Ticks = std::vector<std::pair<double, int>>;  // value and grid column

// The X ticks `step` apart, the first at the scale's minimum; each tick's
// label must end within the line.
Ticks x_ticks(const PlotSetup& plot, double step) {
    Ticks ticks = {{plot.xscale[0], 1}};
    for (int k = 1; step > 0.0 && static_cast<int>(ticks.size()) < kMaxTicks; ++k) {
        const double column = std::trunc(1.5 + plot.columns_per_unit * k * step);
        if (!(column <= plot.width - 11)) break;
        ticks.emplace_back(plot.xscale[0] + k * step, static_cast<int>(column));
    }
    return ticks;
}

std::string x_label(double value, int decimals) {
    return std::string(core::trim(core::format_fixed(value, 0, decimals)));
}

// Whether every X label after the first keeps a blank before it.
bool x_labels_apart(const Ticks& ticks, int decimals) {
    for (std::size_t k = 1; k < ticks.size(); ++k)
        if (ticks[k].second - ticks[k - 1].second <= static_cast<int>(x_label(ticks[k].first, decimals).size()))
            return false;
    return true;
}

void print_plot(int number, const PlotRecord& record, const PlotSetup& plot,
                const std::vector<core::SparseTableCell>& list, int page_width, int height) {
    const int width = plot.width;
    const ScatterplotModuleData& data = scatterplot_module_data();
    const core::VariableTable& table = core::unit_set(data.PlotInputSet).variables;
    const int dx = label_decimals(table, plot.x, plot.xscale);
    const int dy = label_decimals(table, plot.y, plot.yscale);
    const double xmin = plot.xscale[0];

    if (plot.weight_sum <= 0.0) {
        core::start_new_page();
        core::print_line("0***** PLOT" + std::to_string(number) + " - NO POINTS");
        return;
    }

    // X label width.
    int i = 10;
    const double extent = std::pow(10.0, dx) * std::max(xmin + plot.xspan, std::abs(xmin));
    for (int k = 2; k <= 7; ++k) {
        if (extent < std::pow(10.0, k)) {
            i = k;
            break;
        }
    }
    int m = i + i / 2 + 2 + ((dx > 0 || xmin < 0.0) ? 1 : 0);

    // X step and ticks.
    const int columns = width - 14;
    double step = 0.0;
    if (plot.xscale[2] > 0.0) {
        step = plot.xscale[2];
        while (columns / m + 1 < static_cast<long long>(std::trunc(plot.xspan / step + 2.0)))
            step += plot.xscale[2];
    } else {
        // Rounded as doubles: a wide span has no long long step.
        const double c = std::round(columns / plot.xspan);
        step = std::round(plot.xspan * std::max(static_cast<double>(m), c) / columns);
    }
    // Labels that would touch: fewer ticks, each a multiple of the step apart.
    Ticks ticks = x_ticks(plot, step);
    for (int multiple = 2; !x_labels_apart(ticks, dx); ++multiple) ticks = x_ticks(plot, step * multiple);

    const YAxis yaxis = y_axis(plot, height, dy);
    const std::vector<std::optional<double>>& labels = yaxis.labels;
    const std::vector<char>& axis = yaxis.axis;
    const auto margin = static_cast<std::size_t>(plot.margin);
    // The margin goes in after column 9: the grid keeps its columns from there on.
    const auto widened = [margin](std::string line) { return line.insert(9, margin, ' '); };

    core::start_new_page();
    if (core::run_status().CancelFlag) return;
    core::print_line("[PLOT]");

    std::string title(static_cast<std::size_t>(page_width), ' ');
    core::center_text_in_field(title, record.PlotLabel, ' ');
    title.replace(0, 13, core::format_text("0PLOT " + std::to_string(number), 13));
    core::print_line(title);

    std::string vertical(static_cast<std::size_t>(height + 1), ' ');
    core::center_text_in_field(vertical, trimmed_name(table, plot.y), ' ');

    std::string top(static_cast<std::size_t>(width), ' ');
    put_at(top, 9, 'Y');
    put_at(top, 11, '+');
    for (int c = 12; c <= width - 3; ++c) put_at(top, c, '-');
    for (const auto& tick : ticks) put_at(top, tick.second + 11, '+');
    put_at(top, width - 2, '+');
    core::print_line(widened(top));

    for (int row = height + 1; row >= 1; --row) {
        std::string line(static_cast<std::size_t>(width), ' ');
        for (std::size_t c = 1; c <= static_cast<std::size_t>(list.front().first_code); ++c) {
            if (list[c].first_code == row)
                put_at(line, list[c].second_code + 11, plot_symbol(list[c].weight_sum));
        }
        const auto& label = labels[static_cast<std::size_t>(row)];
        put_at(line, width - 2, label ? '+' : '|');
        put_at(line, 11, axis[static_cast<std::size_t>(row)]);
        put_at(line, 2, vertical[static_cast<std::size_t>(height + 1 - row)]);
        line = widened(line);
        if (label) put_ending_at(line, scale_label(*label, dy, y_label_room(plot)), 9 + plot.margin);
        core::print_line(line);
    }

    std::string bottom(static_cast<std::size_t>(width), ' ');
    put_at(bottom, 2, '+');
    for (int c = 13; c <= width - 2; ++c) put_at(bottom, c, '-');
    for (const auto& tick : ticks) put_at(bottom, tick.second + 11, '+');
    put_ending_at(bottom, "+ X", width);
    core::print_line(widened(bottom));

    std::string xlabels(static_cast<std::size_t>(width) + margin, ' ');
    for (std::size_t k = 1; k < ticks.size(); ++k)
        put_ending_at(xlabels, x_label(ticks[k].first, dx), ticks[k].second + 11 + plot.margin);
    put_ending_at(xlabels, scale_label(ticks[0].first, dx, kFirstXLabelColumns + plot.margin), 12 + plot.margin);
    core::print_line(xlabels);

    std::string xtitle(trimmed_name(table, plot.x));
    if (plot.weight != 0)
        xtitle = std::string(core::trim_right(xtitle)) + ", weighted by " +
                 trimmed_name(table, plot.weight);
    std::string field(static_cast<std::size_t>(width - 10), ' ');
    core::center_text_in_field(field, xtitle, ' ');
    core::print_line("0" + std::string(9 + margin, ' ') + field);

    core::print_line("[END]");
}

}  // namespace

void draw_scatterplots(const PlotVariableSums& sums) {
    ScatterplotModuleData& data = scatterplot_module_data();
    const int width = core::session_settings().PageWidth;
    const int page_length = core::session_settings().PageLength;
    const int height = plot_height(page_length);

    core::CommandWorkArrays& arrays = core::command_work_arrays();
    const int start = std::min(data.PlotCaseCount, kMaxCellsAtStart);
    arrays.lists.assign(static_cast<std::size_t>(data.PlotCount) + 1, {});
    // When memory runs out, the plots whose lists could not be had are skipped.
    for (int k = 0; k < data.PlotCount; ++k) {
        auto& list = arrays.lists[static_cast<std::size_t>(k)];
        try {
            core::enter_allocation_point(core::AllocationPoint::PlotCellList);
            list.assign(static_cast<std::size_t>(start) + 1, core::SparseTableCell{});
        } catch (const std::bad_alloc&) {
            core::report_error("Insuffcient memory; last " + core::format_int(data.PlotCount - k, 3) +
                               " plots skipped");
            data.PlotCount = k;
            break;
        }
        list.front().second_code = std::max(start - 1, 0);
    }
    arrays.count = data.PlotCount + 1;

    std::vector<PlotSetup> plots;
    for (int k = 0; k < data.PlotCount; ++k) {
        const PlotRecord& record = data.Plots[static_cast<std::size_t>(k)];
        plots.push_back(setup_plot(record, sums, width, height));
        PlotSetup& plot = plots.back();
        if (!check_scale("XSCALE", plot.xscale, plot.xspan, width - 14) ||
            !check_scale("YSCALE", plot.yscale, plot.yspan, height + 1))
            return;
        fit_label_margin(plot, core::unit_set(data.PlotInputSet).variables, width, height);
        if (plot.margin > 0 && !check_scale("XSCALE", plot.xscale, plot.xspan, plot.width - 14)) return;
    }
    accumulate_points(plots, height);
    if (core::aborted()) return;

    if (core::listing_state().LineCount + 10 >= page_length) core::start_new_page();
    if (core::run_status().CancelFlag) return;
    core::print_line(
        "-      PLOT LEGEND\\0   Value   Plot Code\\0    1-9       1-9\\     > 9        *");
    for (int k = 0; k < data.PlotCount; ++k) {
        print_plot(k + 1, data.Plots[static_cast<std::size_t>(k)], plots[static_cast<std::size_t>(k)],
                   arrays.lists[static_cast<std::size_t>(k)], width, height);
        if (core::aborted() || core::run_status().CancelFlag) return;
    }
}

}  // namespace kalv::descriptive
