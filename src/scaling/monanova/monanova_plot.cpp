// The fit plot of a MONANOVA group: the ratings across, the fitted values of
// the linear model ("X") and the disparities of the monotone regression
// ("0", "+" where two meet) down.
#include "scaling/monanova/monanova.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace kalv::scaling {
namespace {

constexpr int kColumns = 101;
constexpr int kRows = 55;
constexpr std::string_view kLegend = "               THE X ARE THE LINEAR MODEL              ";
constexpr std::string_view kBorderLine =
    "              *.****.****.****.****.****.****.****.****.****.****.****.****.****.****.****.****.****.****."
    "****.****.*";

// The grid cell (1-based) of a value on a scale; 0 when it falls off the
// grid or the scale has no extent.
int grid_cell(double offset, double unit, int cells) {
    if (!(unit > 0.0)) return 0;
    const double cell = std::floor(offset / unit + 1.5);
    return cell >= 1.0 && cell <= cells ? static_cast<int>(cell) : 0;
}

// A tick value in `width` columns with a blank before it: with four decimals,
// fewer when the ratings are large, and in the E-form when even the whole
// number does not fit; the ticks stay under their grid columns.
std::string tick_text(double value, int width) {
    const auto fitted = [width](const std::string& text) {
        return static_cast<int>(text.size()) < width ? core::blanks(width - static_cast<int>(text.size())) + text
                                                     : std::string();
    };
    for (int decimals = 4; decimals >= 1; --decimals)
        if (std::string text = fitted(core::format_fixed(value, 0, decimals)); !text.empty()) return text;
    if (std::fabs(value) < 1e15)
        if (std::string text = fitted(core::format_int(std::llround(value), 0)); !text.empty()) return text;
    const int decimals = std::max(width - 7 - (value < 0.0 ? 1 : 0), 0);
    return core::format_scaled_exponent(value, width, decimals);
}

// The two lines of tick values across: dots with every other value, then the rest.
std::vector<std::string> tick_lines(double left, double width, char carriage) {
    const auto tick = [&](int k) { return left + 5.0 * k * width; };
    std::string dots = std::string(1, carriage) + core::blanks(14) + ".";
    for (int k = 1; k <= 19; k += 2) dots += tick_text(tick(k), 9) + ".";
    std::string values = core::blanks(10);
    for (int k = 0; k <= 20; k += 2) values += tick_text(tick(k), 10);
    return {dots, values};
}

}  // namespace

std::vector<std::string> monotone_fit_plot_lines(std::span<const double> values,
                                                 std::span<const double> disparities,
                                                 std::span<const double> fitted) {
    const auto [vmin, vmax] = std::minmax_element(values.begin(), values.end());
    const double spread = (*vmax - *vmin) * 0.05;
    const double left = *vmin - spread;
    const double column_width = (*vmax + spread - left) / 100.0;

    double top = -HUGE_VAL;
    double bottom = HUGE_VAL;
    for (std::span<const double> series : {disparities, fitted}) {
        for (double y : series) {
            top = std::max(top, y);
            bottom = std::min(bottom, y);
        }
    }
    const double margin = (top - bottom) * 0.05;
    const double upper = top + margin;
    const double row_height = (top - bottom + 2.0 * margin) / 54.0;

    std::vector<std::string> grid(kRows, std::string(kColumns, ' '));
    for (std::size_t j = 0; j < values.size(); ++j) {
        const int c = grid_cell(values[j] - left, column_width, kColumns);
        const int r0 = grid_cell(upper - disparities[j], row_height, kRows);
        const int r1 = grid_cell(upper - fitted[j], row_height, kRows);
        if (c == 0 || r0 == 0 || r1 == 0) continue;
        char& disparity = grid[static_cast<std::size_t>(r0 - 1)][static_cast<std::size_t>(c - 1)];
        disparity = disparity == ' ' ? '0' : '+';
        grid[static_cast<std::size_t>(r1 - 1)][static_cast<std::size_t>(c - 1)] = 'X';
    }

    std::vector<std::string> lines = tick_lines(left, column_width, '0');
    lines.emplace_back(kBorderLine);
    for (int w = 1; w <= kRows; ++w) {
        const double value = upper - (w - 1) * row_height;
        const bool marked = (w - 1) % 3 == 0;
        const char border = marked ? '.' : '*';
        const char tick = marked && w % 2 == 0 ? '.' : ' ';
        lines.push_back(core::blanks(2) + kLegend[static_cast<std::size_t>(w - 1)] + core::format_fixed(value, 9, 2) +
                        " " + tick + border + grid[static_cast<std::size_t>(w - 1)] + border + tick +
                        core::format_fixed(value, 11, 2));
    }
    lines.emplace_back(kBorderLine);
    for (std::string& line : tick_lines(left, column_width, ' ')) lines.push_back(std::move(line));
    return lines;
}

void plot_monotone_fit(std::span<const double> values, std::span<const double> disparities,
                       std::span<const double> fitted) {
    const std::vector<std::string> lines = monotone_fit_plot_lines(values, disparities, fitted);
    core::start_new_page();
    if (core::run_status().CancelFlag) return;
    core::print_line("[PLOT]");
    for (const std::string& line : lines) core::print_line(line);
    core::print_line("[END]");
}

}  // namespace kalv::scaling
