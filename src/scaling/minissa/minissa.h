// MINISSA: smallest space analysis, the non-metric multidimensional scaling
// of one matrix of similarities or dissimilarities in the Guttman-Lingoes
// manner, optionally continued by Kruskal's stress. It can start from a given
// configuration and place additional points one at a time into it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalv::scaling {

inline constexpr double kMinissaDefaultMissingCode = 99.999;
inline constexpr int kMinissaMostDimensions = 10;

// Element (row, column) of a matrix stored by columns with this stride.
inline std::size_t minissa_at(int row, int column, int stride) {
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(row);
}

// The command's private block, kept for the session; every run sets it again.
struct MinissaOptions {
    int min_dims = 2;              // 0: chosen from the data
    int max_dims = 2;
    bool similarities = true;      // false: dissimilarities
    int kruskal = 0;               // 1: each solution continued by Kruskal's stress
    bool euclidean = true;         // false: city block
    bool global_monotonicity = true;
    bool ties_equal = true;        // exactly one of the three
    bool ties_large = false;
    bool ties_small = false;
    int data_matrix = 0;           // 0: none
    int config_matrix = 0;
    int addpts_matrix = 0;
    int missing_given = 0;         // 1 when a missing-data code was given
    double missing_code = kMinissaDefaultMissingCode;
    double tie_value = 0.0;
    bool print_distances = false;     // PRINT=DIST
    bool print_input_matrix = false;  // PRINT=M
    bool print_input_config = false;  // PRINT=CONF
    int points = 0;                   // listed variables; -1 (ALL) or 0 = all, list empty
    std::vector<int> variables;       // the VARS= list
    bool write_text = false;
    int output_matrix = 999;
    int max_tie_entries = 100;
    std::string title;                // trimmed

    bool operator==(const MinissaOptions&) const = default;
};

MinissaOptions& minissa_options();

// The shared state of one analysis, kept with the options.
struct MinissaState {
    int n = 0;                  // points (the configuration's while additional ones are placed)
    int additional_points = 0;
    int stride = 0;             // row stride of the configuration arrays, n + 1
    int pair_count = 0;         // n(n-1)/2
    int pairs_used = 0;         // non-missing pairs
    double n_real = 0.0;        // n, or n + 1 while additional points are placed
    int current_dims = 0;
    int iteration_count = 0;
    int iteration_cap = 100;
    int data_phase = 1;         // 2: some cells missing
    bool weak_phase = false;
    int inner_steps = 5;
    int sort_restart = 0;
    int tie_table_length = 0;
    double tied_mean = 0.0;     // the tied block of TIES=LARGE or SMALL
    int tied_count = 0;
    int tied_first = 0;
    int tied_last = 0;
    double best_coefficient = 1.0;
    int asked_min_dims = 0;     // min_dims after the preparation; 0 = chosen from the data
    int pass_counter = 0;       // additional points placed
    double convergence_bound = 0.000001;
    bool fresh_distance_sort = true;  // the first distance sort of a dimensionality starts anew
    int failures = 0;
    double best_t = 0.0;        // sum of d x target of the best configuration
    double best_o = 0.0;        // sum of d squared of the best configuration
    double best_local = 1.0;    // the best coefficient with local monotonicity
    double norm = 0.0;          // of the configuration before its last scaling
    int cases = 0;              // as the matrix reader returned them, for the output matrix
    double current_coefficient = 1.0;  // the fit shown first in the last report
    double scale_factor = 1.0;  // of the last rescaling for the report
    bool text_written = false;  // the MATOUT text file has been written in this run
};

MinissaState& minissa_state();

// The work areas of one run; they go with the run on every way out.
struct MinissaWork {
    std::vector<std::string> names;   // the points', then the additional points'
    std::vector<int> point_numbers;   // variable numbers of the points
    std::vector<double> input_buffer; // the matrix as read, stride n
    std::vector<double> configuration;       // stride n + 1, max_dims columns
    std::vector<double> best_configuration;
    std::vector<double> data;         // n x n
    std::vector<double> square_work;
    std::vector<double> pair_values;  // every pair, missing ones with the mean
    std::vector<double> pair_values2; // the pairs in use; pair_order indexes them
    std::vector<int> pair_order;
    std::vector<int> pair_order2;
    std::vector<int> pair_missing;
    std::vector<int> used_pairs;      // the pair behind each entry of pair_values2
    std::vector<double> column_means;
    std::vector<int> tie_blocks;
    std::vector<double> eigenvalues = std::vector<double>(12, 0.0);
    std::string matrix_title;         // of the matrix read last
    // Scratch lists: the additional points' rows in the order of the
    // configuration points, and the configuration's coordinates followed by
    // the placed points.
    std::vector<std::vector<double>> additional_rows;
    std::size_t next_additional = 0;
    std::vector<std::vector<double>> stored_points;
    // The iteration's own areas, sized at the start of a solution and used
    // by every step of it: the two points of each pair in use, the distances
    // and targets, the coordinates before a move and the matrices of a move.
    std::vector<int> pair_first;
    std::vector<int> pair_second;
    std::vector<double> distances;
    std::vector<double> targets;
    std::vector<double> old_configuration;
    std::vector<double> move_matrix;
    std::vector<double> move_matrix2;
};

// The command entry.
void run_minissa_command();

// Options from the run file or dialog 188, their checks and the run
// conditions. AbortFlag on failure or cancel.
void read_minissa_options();

// The checks of the options as read: the refusal's message, empty when they
// stand. Cuts MAXD to 10 first.
std::string check_minissa_options(MinissaOptions& options);

// The run conditions under the command heading.
void print_minissa_conditions(const MinissaOptions& options);

// The data matrix, or the input configuration with the data matrix or the
// additional points, into the work areas. AbortFlag on failure.
void read_minissa_input(MinissaWork& work);

// The matrix read turned into what the iteration works on: the pairs, their
// order, ranks and tie blocks, missing cells, and the starting configuration
// with the automatic dimensionality; or, with additional points, the next
// point. AbortFlag on failure.
void prepare_minissa_data(MinissaWork& work);

// Shell sort of `index` (0-based positions into `values`) so that the values
// ascend (descend when asked); restart 0 starts from 0, 1, ..., count - 1,
// otherwise from the index as it stands.
void sort_minissa_index(int restart, int count, const std::vector<double>& values, bool descending,
                        std::vector<int>& index);
// Lets go of the areas sort_minissa_index keeps from one sort to the next.
void release_minissa_sort_areas();

// The ranks of values in the sorted order: position k (1-based) has rank k,
// a run of equal values the mean of its ranks; per value.
std::vector<double> rank_minissa_values(const std::vector<double>& values, const std::vector<int>& order);

// The m largest eigenvalues of the symmetric n x n matrix `a` (full storage),
// descending, with unit eigenvectors as columns of `vectors` (stride n), each
// turned so that its component of largest magnitude is positive (the first on
// ties). With `scale` the vectors are multiplied by the square roots of their
// eigenvalues up to the first that is not positive.
void compute_leading_eigenpairs(int n, const std::vector<double>& a, std::vector<double>& vectors,
                                std::vector<double>& values, int m, bool scale);

// The distances of the pairs in use (or of the additional point being placed
// to the configuration's points in use), each at least the convergence bound.
std::vector<double> compute_minissa_distances(const MinissaWork& work);

// Kruskal's monotone regression of values taken in this order: runs pooled to
// their mean while a value is not greater than the mean before it. The result
// is per value.
std::vector<double> fit_minissa_monotone_regression(const std::vector<double>& values, const std::vector<int>& order);

// Improves the configuration in the current dimensionality (or places the
// additional point, row n + 1); leaves the best one found in place.
void iterate_minissa_configuration(MinissaWork& work);

// Re-sorts each block of tied data values in the data order by these
// distances, so that tied values impose no order.
void untie_minissa_blocks(MinissaWork& work, const std::vector<double>& distances);

// What the command does after a reported solution.
struct MinissaNext {
    bool next = false;   // go on to the next dimensionality
    bool again = false;  // iterate again in this one (the weak phase)
};

// Measures, rotates, rescales and prints the solution of the current
// dimensionality, plots and stores it, and says what comes next.
MinissaNext report_minissa_solution(MinissaWork& work);

// Stores the n x m coordinates (stride n) as matrix `number` on MATOUT, also
// as its text file with WRITE.
void write_minissa_configuration(const MinissaWork& work, const std::vector<double>& coordinates, int number);

// The numbered list of the points and one character plot for every pair of
// dimensions of coordinates between -1 and 1 (stored by columns, `stride`).
void plot_minissa_configuration(const std::vector<int>& numbers, const std::vector<double>& coordinates, int stride,
                                int points, int dims, const std::vector<std::string>& names);

// Prints the additional point just placed and keeps it; after the last one
// plots the configuration with all of them. True while points remain.
bool report_additional_point(MinissaWork& work);

}  // namespace kalv::scaling
