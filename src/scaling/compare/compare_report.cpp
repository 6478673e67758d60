// COMPARE's results: the transformation and its angles, the contraction
// factor, the translation, the best fit and the residuals, the measures of
// fit, the stored matrices and the character plots.
#include "scaling/compare/compare.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

// Runs the fit and turns its outcome into listing output, stored matrices and character plots. The
// fit replaces the problem's values with the fitted configuration, so everything after it,
// including storing and plotting, reads the result from `problem`. Matrices are held by columns
// with max_rows as the stride, even where fewer rows are shown or stored. Sizes and choices come
// from the shared CompareOptions block, which must already hold the row counts and dimensions.
// Cancel and abort are checked between stages, and either one ends the work there.
constexpr std::string_view kResultOptions = "00000101000010000000000";
constexpr std::string_view kSymbolAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Must match the length of kSymbolAlphabet; plot_symbol also relies on the letters starting at
// index 10.
constexpr int kAlphabetLength = 36;
// Each overlap entry is 8 characters long, so a full line takes 96.
constexpr int kOverlapEntriesPerLine = 12;

bool cancelled() { return core::run_status().CancelFlag; }

// Index of a 0-based row and column in storage by columns. With 5 rows, row 2 of column 1 is
// element 7. The casts come before the multiplication, so the product is not formed in int.
std::size_t cell_at(int i, int j, int rows) {
    return static_cast<std::size_t>(j) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(i);
}

// A result matrix with the target's columns.
void print_result(const std::vector<double>& values, int rows, int leading_dimension, const std::vector<int>& row_numbers,
                  const std::vector<std::string>& row_names, const Configuration& target, int m,
                  std::string_view title) {
    // `leading_dimension` is the stride between columns and may exceed `rows`, which lets a caller
    // show only the top rows of a larger matrix.
    core::print_matrix(values, rows, m, leading_dimension, row_numbers, target.column_numbers, 9, 3, kResultOptions,
                       title, row_names, target.column_names);
}

// Stores the first `rows` rows of a max_rows x m matrix as matrix `number`.
void store_matrix(std::string_view unit, int number, const std::vector<double>& values, int rows,
                  const Configuration& problem, const Configuration& target, std::string_view title) {
    const CompareOptions& options = compare_options();
    const int m = options.dimensions;
    core::MatrixContents matrix;
    // Works on a copy, because the plots still read the caller's matrix with the old stride.
    matrix.values = values;
    // Closes the gaps between columns. With max_rows 6 and 4 rows kept, the first element of the
    // second column moves from index 6 to index 4.
    change_leading_dimension(matrix.values, options.max_rows, m, rows, m);
    matrix.row_count = rows;
    matrix.column_count = m;
    // `rows` must not exceed the problem's row count. It is that count for the fitted
    // configuration and the smaller, matched count for the residuals.
    matrix.row_numbers.assign(problem.row_numbers.begin(), problem.row_numbers.begin() + rows);
    matrix.row_names.assign(problem.row_names.begin(), problem.row_names.begin() + rows);
    // T maps the problem's dimensions onto the target's, so the columns of both stored matrices
    // carry the target's labels.
    matrix.column_numbers = target.column_numbers;
    matrix.column_names = target.column_names;
    matrix.cases = problem.cases;
    matrix.title = std::string(title);
    core::write_matrix(unit, number, options.write_text ? "001" : "000", matrix);
}

// The two-character symbol of point k (from 1): problems from "00", targets from "A0".
std::string plot_symbol(int k, bool target) {
    // The second character runs through the alphabet and the first steps every 36 points. Problem
    // point 40 gives 39 / 36 = 1 and remainder 3, so "13"; target point 40 gives "B3". Targets
    // have 26 first characters and repeat after 936 points, problems after 1296. Problem symbols
    // stay below "A0" for the first 360 points.
    const int cycles = target ? kAlphabetLength - 10 : kAlphabetLength;
    const int wrapped = (k - 1) % (cycles * kAlphabetLength);
    const int f = wrapped / kAlphabetLength + (target ? 10 : 0);
    const int g = wrapped % kAlphabetLength;
    return {kSymbolAlphabet[static_cast<std::size_t>(f)], kSymbolAlphabet[static_cast<std::size_t>(g)]};
}

void print_identification(const Configuration& configuration, bool target) {
    // Goes over the rows as read, not the padded ones, and numbers them as the plot does, so the
    // table and the plots show the same symbols.
    for (int k = 1; k <= configuration.rows; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        core::print_line(core::blanks(4) + plot_symbol(k, target) +
                         core::format_variable_number(configuration.row_numbers[index], 8, true) + "  \"" +
                         core::format_text(configuration.row_names[index], core::kMatrixNameLength) + "\"");
    }
}

// The column identifier and name of dimension `d` (from 0) of the target.
std::string dimension_label(const Configuration& target, int d) {
    const auto index = static_cast<std::size_t>(d);
    return core::format_variable_number(target.column_numbers[index], 0, false) + " " +
           std::string(core::trim(target.column_names[index]));
}

// Points of one configuration placed into the plot's rows.
struct PlotPoint {
    // Cells to the right of the vertical axis, from -h to h; negative is left.
    int across = 0;
    // Cells above the horizontal axis, from -h to h: despite the name, a positive value lies
    // nearer the top.
    int down = 0;
    // Must be two characters, the width of a plot cell.
    std::string symbol;
};

// The frame and its rows; a point landing on an occupied cell goes to `overlaps`.
void draw_plot(const std::vector<PlotPoint>& points, const PlotFrame& frame, std::vector<std::string>& overlaps) {
    const int h = frame.half_height;
    const std::string margin(static_cast<std::size_t>(frame.margin), ' ');
    // The two corners and width - 2 dashes make the border as wide as the rows.
    const std::string border = margin + "+" + std::string(static_cast<std::size_t>(frame.width - 2), '-') + "+";
    core::print_line("0" + border);
    for (int row = 1; row <= 2 * h + 1; ++row) {
        std::string buffer(static_cast<std::size_t>(frame.width), ' ');
        buffer[0] = '|';
        const bool axis_row = row == h + 1;
        // Cells of two columns from column 2 (1-based); the vertical axis is cell h.
        for (int cell = 0; cell <= 2 * h; ++cell)
            if (axis_row || cell == h) buffer[static_cast<std::size_t>(2 * cell + 2)] = '+';
        for (const PlotPoint& point : points) {
            // Row 1 is the top, so `down` = h falls there, 0 on the axis row h + 1 and -h on row
            // 2h + 1.
            if (h + 1 - point.down != row) continue;
            // With h = 22 and width 92, `across` = 0 starts at column 45, whose second character
            // is the axis mark at 46. The extremes -22 and 22 start at 1 and 89, so a symbol
            // cannot touch the frame at 0 and 91.
            const auto column = static_cast<std::size_t>(2 * h + 2 * point.across + 1);  // 0-based
            const std::string cell = buffer.substr(column, 2);
            // A lone axis mark counts as free and is overwritten; anything else is another point's
            // symbol.
            if (cell == "  " || cell == " +") {
                buffer.replace(column, 2, point.symbol);
            } else {
                // The first point in the list keeps the cell. The entry names the point left out
                // and then the symbol that is shown.
                overlaps.push_back("  " + point.symbol + "->" + cell);
            }
        }
        buffer.back() = '|';
        core::print_line(" " + margin + buffer);
    }
    core::print_line(" " + border);
    core::print_line("[END]");
}

}  // namespace

PlotFrame compare_plot_frame(int page_width, int page_length) {
    int k = std::min(page_width, 100);
    // A 132-column page with 60 lines keeps k = 100, since 2 * 60 - 6 = 114 is larger. Then l =
    // 50, h = 22, the width is 92 and the margin is 20 clamped to 15. With 50 lines k becomes 94,
    // h = 20 and the width 84. Pages of up to 43 lines are sized by width alone.
    if (page_length > 43) k = std::min(k, 2 * page_length - 6);
    const int l = k / 2;
    PlotFrame frame;
    frame.half_height = (l - 6) / 2;
    frame.width = 4 * frame.half_height + 4;
    frame.margin = std::clamp((page_width - frame.width) / 2, 0, 15);
    return frame;
}

void plot_compared_configurations(const Configuration& problem, const Configuration& target, int plotted) {
    const CompareOptions& options = compare_options();
    const int ld = options.max_rows;
    const int m = options.dimensions;
    const core::SessionSettings& settings = core::session_settings();
    const PlotFrame frame = compare_plot_frame(settings.PageWidth, settings.PageLength);

    core::start_new_page();
    if (cancelled()) return;
    core::print_line("0CONFIGURATION PLOTS");
    core::print_line("- PLOT IDENTIFICATION TABLE:\\0     ROTATED\\0  POINT   ROW VARIABLE");
    print_identification(problem, false);
    core::print_line("0      TARGET\\0  POINT   ROW VARIABLE");
    print_identification(target, true);

    // The largest magnitude over both configurations and all dimensions, plotted or not, so that
    // every plot shares one scale. Padding is 0 and cannot raise it.
    double largest = 0.0;
    for (const std::vector<double>* values : {&problem.values, &target.values})
        for (int j = 0; j < m; ++j)
            for (int r = 0; r < ld; ++r) largest = std::max(largest, std::fabs((*values)[cell_at(r, j, ld)]));
    core::print_line("-   PLOT SCALES RANGE FROM " + std::string(core::trim(core::format_general(-largest, 0, 3))) +
                     " TO " + std::string(core::trim(core::format_general(largest, 0, 3))));

    const int h = frame.half_height;
    const auto scaled = [largest, h](double value) {
        // Truncates toward zero. With largest 2.0 and h = 22, 1.0 falls on cell 11 and -0.95 on
        // cell -10. No value exceeds `largest`, so the result stays within -h and h; when all
        // values are 0, every point goes to the centre.
        return largest > 0.0 ? static_cast<int>(value / largest * h) : 0;
    };
    const std::string margin(static_cast<std::size_t>(frame.margin), ' ');
    // Each pair is drawn once, the lower dimension across: three dimensions give (0,1), (0,2) and
    // (1,2).
    for (int i = 0; i < plotted; ++i) {
        for (int j = i + 1; j < plotted; ++j) {
            std::vector<PlotPoint> points;
            // Problem points go in first, so where a problem and a target point meet, the
            // problem's symbol is shown.
            for (int r = 0; r < problem.rows; ++r)
                points.push_back({scaled(problem.values[cell_at(r, i, ld)]), scaled(problem.values[cell_at(r, j, ld)]),
                                  plot_symbol(r + 1, false)});
            for (int r = 0; r < target.rows; ++r)
                points.push_back({scaled(target.values[cell_at(r, i, ld)]), scaled(target.values[cell_at(r, j, ld)]),
                                  plot_symbol(r + 1, true)});
            core::start_new_page();
            if (cancelled()) return;
            std::string heading = dimension_label(target, j) + " (down) " + dimension_label(target, i) + " (across)";
            // squeeze_blanks returns the new length, and the resize cuts off what is left beyond
            // it.
            heading.resize(static_cast<std::size_t>(core::squeeze_blanks(heading, ' ')));
            core::print_line("0" + margin + std::string(core::trim_right(heading)));
            core::print_line("[PLOT]");
            std::vector<std::string> overlaps;
            draw_plot(points, frame, overlaps);
            if (overlaps.empty()) continue;
            core::print_line("-POINTS THAT OVERLAP:");
            // 30 overlaps print as lines of 12, 12 and 6 entries.
            for (std::size_t first = 0; first < overlaps.size(); first += kOverlapEntriesPerLine) {
                std::string line;
                for (std::size_t e = first; e < std::min(overlaps.size(), first + kOverlapEntriesPerLine); ++e)
                    line += overlaps[e];
                core::print_line(line);
            }
        }
    }
}

void report_configuration_fit(Configuration& problem, Configuration& target) {
    CompareOptions& options = compare_options();
    const int m = options.dimensions;
    const int n = options.matched_rows;
    FitShape shape;
    shape.max_rows = options.max_rows;
    shape.problem_rows = problem.rows;
    shape.target_rows = target.rows;
    shape.matched_rows = n;
    shape.dimensions = m;
    shape.center_problem = options.problem.center;
    shape.center_target = options.target.center;
    shape.contract = options.contract;
    ConfigurationFit fit;
    // From here on problem.values holds the fitted configuration, while the target has its
    // original values back.
    fit_configuration(shape, problem.values, target.values, fit);
    if (core::aborted()) return;

    core::print_matrix(fit.transformation, m, m, m, problem.column_numbers, target.column_numbers, 9, 3, kResultOptions,
                       "TRANSFORMATION MATRIX T", problem.column_names, target.column_names);
    if (cancelled()) return;
    std::vector<double> degrees = fit.transformation;
    // Each element is treated as a cosine: 1 becomes 0 degrees, 0 becomes 90 and -1 becomes 180.
    for (double& x : degrees) x = rotation_degrees(x);
    core::print_matrix(degrees, m, m, m, problem.column_numbers, target.column_numbers, 9, 3, kResultOptions,
                       "T AS DEGREES ROTATED", problem.column_names, target.column_names);
    if (cancelled()) return;

    core::print_line("-Contraction factor C = " + std::string(core::trim(core::format_fixed(fit.contraction, 0, 4))));
    // The vector is printed as a matrix of one row, with a placeholder row number 0 and a blank
    // name.
    print_result(fit.translation, 1, 1, {0}, {std::string()}, target, m, "TRANSLATION VECTOR GAMMA");
    // Every problem row is fitted, but residuals exist only for matched rows. With 6 problem and 4
    // target rows, this prints 6 rows and the residual matrix 4.
    print_result(problem.values, problem.rows, options.max_rows, problem.row_numbers, problem.row_names, target, m,
                 "BEST FIT MATRIX B(HAT)");
    print_result(fit.residuals, n, options.max_rows, problem.row_numbers, problem.row_names, target, m,
                 "RESIDUAL MATRIX E");
    // Starts a new page unless more than 13 lines are left, to keep the measures together.
    if (core::listing_state().LineCount + 13 >= core::session_settings().PageLength) core::start_new_page();
    if (cancelled()) return;

    const auto measure = [](double value) { return std::string(core::trim(core::format_general(value, 0, 5))); };
    core::print_line("-GOODNESS OF FIT MEASURES\\0TR(E'E)/PQ is " + measure(fit.mean_square_error) +
                     "\\0Normalized symmetric error is " + measure(fit.normalized_symmetric_error) +
                     "\\0Root mean square distance is " + measure(fit.root_mean_square_distance));

    if (options.rotated_matrix_number > 0) {
        store_matrix("RMATRIX", options.rotated_matrix_number, problem.values, problem.rows, problem, target,
                     "ROTATED CONFIGURATION FROM COMPARE");
        // The listing names the output matrix only after the write has gone through without an
        // abort.
        if (core::aborted()) return;
        core::print_line("-ROTATED CONFIGURATION IS OUTPUT MATRIX " + std::to_string(options.rotated_matrix_number));
    }
    if (options.residual_matrix_number > 0) {
        store_matrix("EMATRIX", options.residual_matrix_number, fit.residuals, n, problem, target,
                     "RESIDUAL MATRIX FROM COMPARE");
        if (core::aborted()) return;
        core::print_line("-ERROR RESIDUALS IS OUTPUT MATRIX " + std::to_string(options.residual_matrix_number));
    }

    // 1 stands for every dimension and is replaced in the shared block itself, so later readers of
    // the options see the real count.
    if (options.plot_dimensions == 1) options.plot_dimensions = m;
    // More dimensions than there are plot as many as there are.
    const int plotted = std::min(options.plot_dimensions, m);
    // A plot needs two dimensions, so a count of 0 or a fit in one dimension draws none.
    if (plotted > 1) plot_compared_configurations(problem, target, plotted);
}

}  // namespace kalv::scaling
