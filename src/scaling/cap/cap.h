// CAP: configuration analysis. A configuration (points by dimensions) read
// from MATIN is centred, normalised, turned to principal axes, shown as
// scalar products and squared distances, translated, rotated in a plane,
// varimax-rotated and ordered, in that fixed order; it is plotted and can be
// stored as a new matrix.
#pragma once

#include <string>
#include <vector>

namespace kalv::scaling {

struct CapOptions {
    bool center = false;
    bool normalize = false;
    bool principal_axes = false;
    bool scalar_products = false;
    bool distances = false;
    bool varimax = false;
    bool order_points = false;
    bool write_output = false;
    int output_matrix_number = 999;
    bool rotate = false;
    double rotate_degrees = 0.0;
    bool translate = false;
    double translate_constant = 0.0;
    bool print_each = false;
    bool plot_each = false;
    int input_matrix_number = 0;
    int translate_dimension = 0;
    int rotate_dimensions[2] = {0, 0};

    bool operator==(const CapOptions&) const = default;
};

CapOptions& cap_options();

// n points by m dimensions with a row and a column of sums of squares:
// (n+1) x (m+1) by columns, leading dimension n+1. Element (n, k) is the
// sum of squares of dimension k, (i, m) that of point i, (n, m) the total
// (0-based).
struct CapConfiguration {
    int n = 0;
    int m = 0;
    std::vector<double> values;
    std::vector<int> row_numbers;        // n+1, the last 0
    std::vector<int> column_numbers;     // m+1, the last 0
    std::vector<std::string> row_names;  // n+1 of 24 characters, the last "Sum of Squares"
    std::vector<std::string> column_names;
    std::string title;                   // as read

    double& at(int i, int k) { return values[static_cast<std::size_t>(k) * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(i)]; }
    double at(int i, int k) const { return values[static_cast<std::size_t>(k) * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(i)]; }
    double total() const { return at(n, m); }
};

// Page geometry and scale of the configuration plot.
struct CapPlotGeometry {
    int width = 0;        // W
    int half = 0;         // K: the plot has K+1 rows
    int quarter = 0;      // M: row M+1 is the horizontal axis
    int left_margin = 0;  // L
};
CapPlotGeometry cap_plot_geometry(int page_length, int page_width);

struct CapPlotScale {
    int exponent = 1;      // e: labels are coordinates times 10^(e+1)
    int tick_step = 0;     // c
    int row_step = 0;      // J
    double factor = 0.0;   // s
};
// The scale for the largest absolute coordinate (above 0 and finite).
CapPlotScale cap_plot_scale(double largest, int width);

// The command entry.
void run_cap_command();

// The options from dialog 177 or the run file, the checks and the summary.
void read_cap_options();

// The steps on the configuration, its tables and plots, and the stored result.
void analyze_configuration(CapConfiguration& configuration);

// Sum over the n rows of x(i,j) x(i,k) for j <= k, packed by rows of the lower
// triangle (1-based position k(k-1)/2 + j); x is n x m with leading dimension n.
void compute_cross_products(const std::vector<double>& x, std::vector<double>& packed, int n, int m);

// Varimax of the n x m loadings in place (leading dimension n): the
// criterion per iteration in history (at most 51), their number in count.
void rotate_varimax(int n, int m, std::vector<double>& loadings, int& count, std::vector<double>& history);

// The table of every dimension's values in ascending order.
void print_sorted_configuration(const CapConfiguration& configuration);

// The legend and one character plot for every pair of dimensions.
void plot_configuration(const CapConfiguration& configuration);

}  // namespace kalv::scaling
