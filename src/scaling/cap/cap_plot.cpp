// CAP's configuration plot: a legend of the points, then one character plot
// for every pair of dimensions, sized to the page, in one plot block.
#include "scaling/cap/cap.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

// Draws a configuration as character plots in a carriage-control listing. plot_configuration
// prints a numbered legend, finds the largest finite coordinate, and derives from it and the page
// size one geometry and one scale that the plots of all pairs share. PlotPage turns each point's
// two coordinates into a label, a column and a row, and print_pair lays the labels over the frame
// row by row. The geometry has to come first, because the scale depends on the plot width.
constexpr std::size_t kLineLength = 266;

using core::cancelled;

// Puts text into the line from column `column` (1-based, column 1 the carriage control).
void put(std::string& line, int column, std::string_view text) {
    if (column < 1) return;
    const auto start = static_cast<std::size_t>(column - 1);
    if (start >= line.size()) return;
    line.replace(start, std::min(text.size(), line.size() - start), text.substr(0, line.size() - start));
}

void print_trimmed(const std::string& line) { core::print_line(core::trim_right(line)); }

// Returns false only if the run is cancelled after the new page starts. A block taller than a page
// still gets true, since the fresh page is not checked again.
bool page_has_room(int lines) {
    if (core::listing_state().LineCount + lines >= core::session_settings().PageLength) {
        core::start_new_page();
        if (cancelled()) return false;
    }
    return true;
}

struct PlotPoint {
    int column = 0;  // where the label starts; 0: not drawn
    int row = 0;
    std::string label;
};

class PlotPage {
public:
    PlotPage(const CapPlotGeometry& g, const CapPlotScale& s) : g_(g), s_(s) {}

    // The frame encloses width + 1 columns with the axis in the middle: margin 11 and width 88
    // give borders at 25 and 115 and the axis at 70.
    int left_border() const { return g_.left_margin + 14; }
    int right_border() const { return g_.left_margin + g_.width + 16; }
    int axis() const { return g_.left_margin + g_.half + 15; }

    // One scaled unit is one row but two columns. With width 88, sx = 3 gives p = 25 and column L
    // + 63, and sy = 3 gives row 20, three above the zero row 23.
    PlotPoint place(double x, double y, int number) const {
        PlotPoint point;
        // Not drawn unless both positions are numbers that fit.
        const double sx = x * s_.factor;
        const double sy = y * s_.factor;
        // The bound keeps llround and the casts to int in range. The point goes back with column
        // 0, which print_pair skips.
        if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > 1e9 || std::fabs(sy) > 1e9) return point;
        const int L = g_.left_margin;
        const long long across = std::llround(sx);
        long long p = across + g_.width / 4;
        // A position that rounds to 0 from above lands on the axis itself, while one from below
        // stays two columns to its left and so keeps its side.
        if (across == 0 && x >= 0.0) p = g_.width / 4 + 1;
        point.label = core::format_int(number, 0);
        // Points at or beyond the left edge are held there. A label of two or more characters
        // starts on the border column and replaces the bar.
        if (2 * p <= 0)
            point.column = L + (point.label.size() == 1 ? 15 : 14);
        else
            point.column = L + 13 + static_cast<int>(std::min<long long>(g_.width, 2 * p));
        // The bottom row keeps no points: they go one row up.
        point.row = static_cast<int>(std::clamp<long long>(g_.quarter + 1 - std::llround(sy), 1, g_.half));
        return point;
    }

    // A tick every four columns, its value ending at the tick's fourth
    // column; when a value takes four characters or more (-192), the values
    // go on every second tick (or further apart) on both sides alike, so
    // that two never run together.
    std::string tick_line() const {
        std::string line(kLineLength, ' ');
        const int L = g_.left_margin;
        const int ticks = g_.width / 8;
        const auto value = [this](long long k) { return core::format_int(k * s_.tick_step, 0); };
        std::size_t longest = 0;
        for (int k = 1; k <= ticks; ++k) longest = std::max({longest, value(-k).size(), value(k).size()});
        const int every = static_cast<int>(longest / 4) + 1;
        const auto put_ending = [&line](int last, const std::string& text) {
            put(line, last - static_cast<int>(text.size()) + 1, text);
        };
        for (int t = 0; t < ticks; ++t) {
            if ((ticks - t) % every == 0) put_ending(L + 15 + 4 * t, value(-(ticks - t)));
            if ((t + 1) % every == 0) put_ending(L + 20 + g_.width / 2 + 4 * t, value(t + 1));
        }
        put(line, L + 15 + g_.width / 2, "0");
        return line;
    }

    std::string border_line() const {
        std::string line(kLineLength, ' ');
        put(line, left_border(), "+" + std::string(static_cast<std::size_t>(right_border() - left_border() - 1), '-') + "+");
        put(line, axis(), "+");
        return line;
    }

    // Inverse of the row chosen in place: with quarter 22 and row_step 24, row 20 gives 72 and row
    // 25 gives -48.
    long long row_value(int row) const {
        return row <= g_.quarter ? static_cast<long long>(g_.quarter - row + 1) * s_.row_step
                                 : -static_cast<long long>(row - g_.quarter - 1) * s_.row_step;
    }

    // Dimension h runs across and v up the page. Points are laid down in order, so where labels
    // overlap the later one's characters remain.
    void print_pair(const std::vector<PlotPoint>& points, int h, int v) const {
        const int L = g_.left_margin;
        std::string title(kLineLength, ' ');
        title[0] = '0';
        put(title, L + g_.half + 9, "Dimension " + core::format_int(h, 0));
        print_trimmed(title);
        const std::string ticks = tick_line();
        print_trimmed(ticks);
        const std::string border = border_line();
        print_trimmed(border);
        for (int r = 1; r <= g_.half + 1 && !core::aborted(); ++r) {
            std::string row(kLineLength, ' ');
            put(row, left_border(), "|");
            put(row, right_border(), "|");
            for (const PlotPoint& point : points)
                if (point.column > 0 && point.row == r) put(row, point.column, point.label);
            if (row[static_cast<std::size_t>(axis() - 1)] == ' ') put(row, axis(), "|");
            if (r == g_.quarter + 1) {
                std::string line = border;
                put(line, L + 1, " Dimension");
                put(line, L + 13, "0+");
                put(line, right_border(), "+   0");
                // The zero row is built on the border's dashes, so only label characters are
                // carried over; copying the row's blanks and bars would erase the line.
                for (int col = left_border(); col <= right_border(); ++col) {
                    const char ch = row[static_cast<std::size_t>(col - 1)];
                    if (ch != ' ' && ch != '|') line[static_cast<std::size_t>(col - 1)] = ch;
                }
                put(line, axis(), "+");
                print_trimmed(line);
                continue;
            }
            const std::string value = core::format_int(row_value(r), 4);
            put(row, L + 10, value);
            put(row, L + g_.width + 17, value);
            if (r == g_.quarter + 2) put(row, L + 5, core::format_int(v, 2));
            print_trimmed(row);
        }
        print_trimmed(border);
        print_trimmed(ticks);
    }

private:
    CapPlotGeometry g_;
    CapPlotScale s_;
};

}  // namespace

// The width is a multiple of 8 so that half, quarter and the ticks come out whole. A page of 59
// lines and 132 columns gives t = 47, width 92 cut to 88, and margin 12 moved to 11.
CapPlotGeometry cap_plot_geometry(int page_length, int page_width) {
    CapPlotGeometry g;
    // On a page of ordinary length t is page_length - 12 and half at most t - 1, so the half + 8
    // lines requested for each plot fit on a fresh page.
    const int t = std::min((2 * page_length - 23) / 2, 50);
    int width = std::min(2 * t - 2, page_width - 19);
    // A short page still gets the smallest plot rather than none.
    width = std::max(width / 8 * 8, 8);
    g.width = width;
    g.half = width / 2;
    g.quarter = width / 4;
    const int margin = std::max((page_width - width - 19) / 2, 0);
    g.left_margin = margin > 2 ? margin - 1 : margin;
    return g;
}

// The largest value must be positive and finite, or one of the loops would never end. They bring
// it above 1 and to at most 10, so 1.0 becomes 10 and 10.0 stays.
CapPlotScale cap_plot_scale(double largest, int width) {
    CapPlotScale s;
    double g = largest;
    while (g <= 1.0) {
        g *= 10.0;
        ++s.exponent;
    }
    while (g > 10.0) {
        g /= 10.0;
        --s.exponent;
    }
    // The step grows until the rows above zero reach 100 * g. With g = 5 and width 88, 499 / 88 is
    // 5, so tick_step is 48, row_step 24, and 22 rows reach 528.
    s.tick_step = 8 + 8 * (static_cast<int>(100.0 * g - 1.0) / width);
    s.row_step = s.tick_step / 2;
    s.factor = std::pow(10.0, s.exponent + 1) / s.row_step;
    return s;
}

// The legend's label is the 1-based position that place also receives. Once [PLOT] is printed,
// each way out prints [END] to close the block.
void plot_configuration(const CapConfiguration& c) {
    if (core::aborted()) return;
    if (!page_has_room(c.n + 1 + 3)) return;
    core::print_line("0 Plot Label  Variable     Name");
    for (int l = 0; l < c.n; ++l)
        core::print_line(core::format_int(l + 1, 9) +
                         core::format_variable_number(c.row_numbers[static_cast<std::size_t>(l)], 11, true) + "  \"" +
                         core::format_text(c.row_names[static_cast<std::size_t>(l)], 24) + "\"");
    core::print_line("[PLOT]");
    double largest = 0.0;
    for (int k = 0; k < c.m; ++k)
        for (int i = 0; i < c.n; ++i)
            if (std::isfinite(c.at(i, k))) largest = std::max(largest, std::fabs(c.at(i, k)));
    if (largest == 0.0) {
        // The scale would never be found.
        core::print_line(" All coordinates are 0; nothing to plot");
        core::print_line("[END]");
        return;
    }
    const core::SessionSettings& settings = core::session_settings();
    const CapPlotGeometry geometry = cap_plot_geometry(settings.PageLength, settings.PageWidth);
    const PlotPage page(geometry, cap_plot_scale(largest, geometry.width));
    for (int h = 1; h < c.m; ++h)
        for (int v = h + 1; v <= c.m; ++v) {
            std::vector<PlotPoint> points;
            for (int i = 0; i < c.n; ++i)
                points.push_back(page.place(c.at(i, h - 1), c.at(i, v - 1), i + 1));
            if (!page_has_room(geometry.half + 8) || core::aborted()) {
                core::print_line("[END]");
                return;
            }
            page.print_pair(points, h, v);
        }
    core::print_line("[END]");
}

}  // namespace kalv::scaling
