// MINISSA's configuration plots: the numbered list of the points, then one
// character plot for every pair of dimensions, sized to the page.
#include "scaling/minissa/minissa.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

struct PlotSize {
    int width;      // d
    int centre;     // column of the vertical axis
    double step;    // of the y values down the rows
    std::string_view axis;
};

constexpr PlotSize kLarge = {
    108, 58, 4.0,
    "    -100  -90  -80  -70  -60  -50  -40  -30  -20  -10    0   10   20   30   40   50   60   70   80   90  100"};
constexpr PlotSize kMedium = {
    88, 48, 5.0, "    -100 -90 -80 -70 -60 -50 -40 -30 -20 -10   0  10  20  30  40  50  60  70  80  90 100 "};
constexpr PlotSize kSmall = {68, 37, 6.67, "     -10 -9 -8 -7 -6 -5 -4 -3 -2 -1 0  1  2  3  4  5  6  7  8  9 10"};

constexpr std::size_t kBlankLine = 112;

PlotSize plot_size() {
    const core::SessionSettings& settings = core::session_settings();
    if (settings.PageWidth >= 113 && settings.PageLength > 61) return kLarge;
    if (settings.PageWidth >= 98 && settings.PageLength >= 52) return kMedium;
    return kSmall;
}

std::string cut(std::string_view text, int width) {
    return std::string(text.substr(0, std::min(text.size(), static_cast<std::size_t>(width))));
}

// The integer part of a plot position, kept in range (before the
// conversion, so that no value is too large for it).
int position(double value, int low, int high) {
    if (value <= low) return low;
    if (value >= high) return high;
    return static_cast<int>(value);
}

}  // namespace

void plot_minissa_configuration(const std::vector<int>& numbers, const std::vector<double>& coordinates, int stride,
                                int points, int dims, const std::vector<std::string>& names) {
    const PlotSize size = plot_size();
    const int d = size.width;
    const int rows = (d - 6) / 2;
    const int axis_row = (d - 6) / 4 + 1;
    const double unit = 400.0 / (d - 6);
    const std::string frame = "     " + std::string(static_cast<std::size_t>(d - 5), '-');
    const std::string axis = cut(size.axis, d);

    core::start_new_page();
    if (core::run_status().CancelFlag) return;
    core::print_line("0PLOT LABEL  VARIABLE    NAME");
    for (int j = 0; j < points; ++j)
        core::print_line(core::format_int(j + 1, 6) + core::format_variable_number(numbers[static_cast<std::size_t>(j)], 12, true) +
                         "   " + names[static_cast<std::size_t>(j)]);

    const auto x = [&](int j, int dim) { return coordinates[minissa_at(j, dim, stride)]; };
    for (int h = 0; h + 1 < dims; ++h)
        for (int v = h + 1; v < dims; ++v) {
            // Each point's row and the first of its two label columns (0-based).
            std::vector<int> row(static_cast<std::size_t>(points), 0);
            std::vector<int> column(static_cast<std::size_t>(points));
            for (int j = 0; j < points; ++j) {
                // A coordinate that is not a number has no place on the plot (row 0 is none).
                if (!std::isfinite(x(j, h)) || !std::isfinite(x(j, v))) continue;
                const int xpos = position((x(j, h) * 100.0 + 100.0) / unit, 0, d);
                column[static_cast<std::size_t>(j)] = std::clamp(2 * xpos, 2, d - 7) + 4;
                row[static_cast<std::size_t>(j)] = position(rows + 1 - (x(j, v) * 100.0 + 100.0) / unit, 1, rows);
            }
            core::start_new_page();
            if (core::run_status().CancelFlag) return;
            core::print_line("0Vector " + std::to_string(v + 1) + "(row) plotted against vector " +
                             std::to_string(h + 1) + "(column)/");
            core::print_line(axis);
            core::print_line(frame);
            for (int i = 1; i <= rows; ++i) {
                std::string line(kBlankLine, ' ');
                line[static_cast<std::size_t>(d - 1)] = '|';
                line[static_cast<std::size_t>(size.centre - 1)] = '|';
                if (i == axis_row) std::fill(line.begin() + 6, line.begin() + d - 1, '-');
                for (int j = 0; j < points; ++j) {
                    if (row[static_cast<std::size_t>(j)] != i) continue;
                    // Labels of 100 and more do not fit their two columns.
                    const std::string label = j + 1 < 100 ? std::to_string(j + 1) : "**";
                    const auto at = static_cast<std::size_t>(column[static_cast<std::size_t>(j)]);
                    line[at] = label[0];
                    line[at + 1] = label.size() > 1 ? label[1] : ' ';
                }
                const double y = 100.0 - (i - 1) * size.step;
                const std::string value = core::format_int(std::lround(y), 5);
                line.replace(0, 5, value);
                line.replace(static_cast<std::size_t>(d), 4, value.substr(1));
                core::print_line(line.substr(0, static_cast<std::size_t>(d + 4)));
            }
            core::print_line(frame);
            core::print_line(axis);
        }
}

}  // namespace kalv::scaling
