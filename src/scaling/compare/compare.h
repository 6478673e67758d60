// COMPARE: the least-squares fit of a problem configuration to a target
// configuration by an orthogonal transformation (reflections allowed), an
// optional dilation and a translation; the transformation, the fitted
// configuration, the residuals, three goodness-of-fit measures, character
// plots, and the fitted configuration and residuals as matrices.
#pragma once

#include <string>
#include <vector>

namespace kalv::scaling {

// One configuration as the options name it.
struct ConfigurationSpec {
    std::string name;            // trimmed; empty: the matrix's stored title
    int matrix_number = 0;
    std::vector<int> rows;       // the row variables (points)
    std::vector<int> columns;    // the column variables (dimensions)
    std::vector<int> reflect;    // the rows to reflect
    int reflect_count = 0;       // -1 ALL, else the length of `reflect`
    bool center = true;          // ORIGIN=CENTER (false: ZERO)

    bool operator==(const ConfigurationSpec&) const = default;
};

// The command's private block, kept for the session; every run sets it again.
struct CompareOptions {
    bool contract = false;
    int rotated_matrix_number = 0;   // 0: not stored
    int residual_matrix_number = 0;  // 0: not stored
    bool write_text = false;
    int plot_dimensions = 1;         // 1: every dimension
    ConfigurationSpec problem;
    ConfigurationSpec target;
    int matched_rows = 0;            // the smaller row count
    int dimensions = 0;              // the larger column count
    int max_rows = 0;                // the larger row count

    bool operator==(const CompareOptions&) const = default;
};

CompareOptions& compare_options();

// One configuration as read: `max_rows` x `dimensions` by columns once padded.
struct Configuration {
    std::vector<double> values;
    int rows = 0;                         // as read
    int columns = 0;                      // as read
    std::vector<int> row_numbers;
    std::vector<int> column_numbers;      // padded with 0
    std::vector<std::string> row_names;   // 24 characters each
    std::vector<std::string> column_names;  // padded with blank names
    int cases = 0;
};

// The fit's sizes and choices.
struct FitShape {
    int max_rows = 0;      // leading dimension of P, G and E
    int problem_rows = 0;  // np
    int target_rows = 0;   // nt
    int matched_rows = 0;  // n
    int dimensions = 0;    // m
    bool center_problem = true;
    bool center_target = true;
    bool contract = false;
};

// What the fit leaves beside B (over P) and the restored target.
struct ConfigurationFit {
    std::vector<double> transformation;  // T, m x m: problem dimensions by target dimensions
    std::vector<double> cross_products;  // K, m x m
    std::vector<double> problem_means;
    std::vector<double> target_means;
    std::vector<double> translation;     // gamma
    std::vector<double> residuals;       // E, max_rows x m, first n rows set
    double contraction = 1.0;                // c
    double mean_square_error = 0.0;          // TR(E'E)/PQ
    double normalized_symmetric_error = 0.0;
    double root_mean_square_distance = 0.0;
};

// The command entry.
void run_compare_command();

// Options from the run file or dialog 181, then the heading. AbortFlag on
// failure or cancel.
void read_compare_options();

// The checks of the options as read, in order: PROBLEM given, its lists,
// TARGET given, its lists. The refusal's message, empty when they stand.
std::string check_compare_options(const CompareOptions& options, bool problem_given, bool target_given);

// Reads, reflects, pads and prints both configurations. AbortFlag on failure.
void read_compare_configurations(Configuration& problem, Configuration& target);

// Re-lays out a matrix stored by columns from `old_rows` rows to `new_rows` x
// `new_columns`, keeping the common block (`kept_columns` columns at most);
// every other element becomes 0.
void change_leading_dimension(std::vector<double>& matrix, int old_rows, int kept_columns, int new_rows,
                              int new_columns);

// The whole fit: P (`problem`) is replaced by B, G comes back unchanged.
// A configuration without spread over the matched rows is reported
// ("The problem configuration has zero sum of squares") with AbortFlag.
void fit_configuration(const FitShape& shape, std::vector<double>& problem, std::vector<double>& target,
                       ConfigurationFit& fit);

// K of the centred matched rows and T = UV' from its singular value
// decomposition (det T = +1 when a zero singular value leaves the choice);
// every problem row is then multiplied by T.
void compute_procrustes_rotation(const FitShape& shape, std::vector<double>& problem,
                                 const std::vector<double>& target, ConfigurationFit& fit);

// arccos of an element of T in degrees (the argument clamped to [-1, 1]).
double rotation_degrees(double element);

// The fit printed, the matrices stored and the plots drawn.
void report_configuration_fit(Configuration& problem, Configuration& target);

// The plot frame of a page: half height h (the plot has 2h + 1 rows), width
// W = 4h + 4 columns and the left margin.
struct PlotFrame {
    int half_height = 0;
    int width = 0;
    int margin = 0;
};
PlotFrame compare_plot_frame(int page_width, int page_length);

// The identification tables, the scale and one plot per pair of the first
// `plotted` dimensions of B (over `problem`) and the target.
void plot_compared_configurations(const Configuration& problem, const Configuration& target, int plotted);

}  // namespace kalv::scaling
