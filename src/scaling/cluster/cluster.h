// CLUSTER: hierarchical clustering of variables from a similarity or
// dissimilarity matrix, and clustering of objects (the rows of a matrix of
// measurements or of dissimilarities) by partitioning around medoids, fuzzy
// clustering, agglomerative nesting, divisive analysis and monothetic
// analysis. The matrix comes from MATIN or, without a matrix number, from the
// correlation engine as the correlations of the listed variables.
#pragma once

#include "descriptive/correlations/correlations.h"
#include "platform/dialogs/dialog.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::scaling {

// The methods by their codes (TYPE= words MAX ... MONO). Codes 1-6 cluster
// variables, 7-11 objects.
enum ClusterMethod : int {
    kMaximumMethod = 1,
    kCentralVectorMethod = 2,
    kAlphaMethod = 3,
    kMinimumMethod = 4,
    kCentroidMethod = 5,
    kMeanMethod = 6,
    kMedoidsMethod = 7,
    kAgglomerativeMethod = 8,
    kFuzzyMethod = 9,
    kDivisiveMethod = 10,
    kMonotheticMethod = 11,
};

// What the matrix holds.
inline constexpr int kDissimilarities = 1;
inline constexpr int kSimilarities = 2;  // for objects: measurements, objects by variables

inline constexpr int kEuclidean = 1;
inline constexpr int kCityBlock = 2;

inline constexpr double kDefaultMissingCode = 99.999;

// The command's private block, kept for the session; every run overwrites it.
struct ClusterOptions {
    int method = kMaximumMethod;
    bool clusters_variables = true;      // codes 1-6
    int matrix_elements = kSimilarities;
    int distance = kEuclidean;
    bool standardize = false;
    double missing_code = kDefaultMissingCode;
    int min_clusters = 2;
    int max_clusters = 20;
    bool square = false;
    bool absolute = false;
    bool maximize_positive = false;
    bool print_trace = false;            // P=TRAC
    bool print_input_matrix = false;     // P=MAT
    bool print_dissimilarities = false;  // P=DISS
    bool print_standardized = false;     // P=STAN
    int object_count = 0;                // n
    int column_count = 0;                // m
    int packed_size = 0;                 // n(n+1)/2
    int max_dimension = 0;               // the larger of n and m
    int label_width = 3;                 // longest trimmed row label, at least 3

    // The input and the correlation request.
    int matrix_number = 0;   // 0 raw data (999 once the correlations are stored)
    int deletion = 1;        // 1 pair-wise, 2 case-wise
    int recode_set = 0;
    int weight_variable = 0;
    std::vector<int> variables;  // V=; empty for all

    bool operator==(const ClusterOptions&) const = default;
};

ClusterOptions& cluster_options();

// The matrix as read_cluster_options leaves it.
struct ClusterInput {
    // Clustering of variables and a dissimilarity matrix of objects: packed
    // symmetric of order n; measurements: n rows by m columns, by columns.
    std::vector<double> matrix;
    std::vector<int> row_numbers;
    std::vector<int> column_numbers;
    std::vector<std::string> row_labels;     // 24 characters
    std::vector<std::string> column_labels;  // 24 characters
    std::string title;                       // trimmed; "INPUT MATRIX" when blank
    int n = 0;
    int m = 0;
};

// The command entry.
void run_cluster_command();

// Options from the run file or dialog 179, their checks, the matrix and the
// run description. AbortFlag on failure or cancel.
void read_cluster_options(ClusterInput& input);

// The checks of the options as read: the refusal's message, empty when they
// stand. Forces similarities and euclidean distances for correlations.
std::string check_cluster_options(ClusterOptions& options);

// The request for the correlations of the listed variables (every variable
// of the dictionary without VARS=) as matrix 999.
descriptive::CorrelationRequest cluster_correlation_request(const ClusterOptions& options);

// Callback of 1685 and 1351: Alpha and Central vectors only with similarities.
void toggle_similarity_methods(platform::Dialog& dialog, int control, platform::DialogEvent event);

// The TYPE= word and the listing name (trimmed) of a method code.
std::string_view cluster_method_word(int method);
std::string_view cluster_method_name(int method);

// Ends the command with "CLUSTER TYPE=<word> is not available yet".
void report_method_not_available(int method);

// The lower triangle of a full n x n matrix (by columns) as a packed one.
std::vector<double> pack_lower_triangle(std::span<const double> full, int n);

// The preparation of a matrix of variables: squares, absolute values and
// sign reversals as the options ask.
void prepare_variable_matrix(std::vector<double>& packed, int n);

// Monothetic analysis codes: 0 near 0, 1 for (0.001, 1.001], 9 (missing) else.
std::vector<int> code_binary_measurements(std::span<const double> measurements);

// The three drivers.
void cluster_variables(std::vector<double>& packed, const ClusterInput& input);
void monothetic_cluster(std::vector<int>& codes, const ClusterInput& input);
void cluster_objects(ClusterInput& input);

}  // namespace kalv::scaling
