// MATRANS: one element-wise transformation of a stored matrix (reversal of
// signs, absolute values, squares, reflection of rows and columns for the
// most positive signs, or correlations and similarities turned into
// dissimilarities), the input and output optionally printed, the result
// stored as a new matrix with its case count, title, means and deviations.
#pragma once

#include <string>
#include <vector>

namespace kalv::scaling {

struct MatransOptions {
    int input_matrix_number = 1;
    int output_matrix_number = 0;  // 0: nothing stored
    bool print_input = false;
    bool print_output = false;
    bool reverse = false;
    bool rectangular = false;
    bool write_text = false;
    bool square = false;
    bool absolute = false;
    bool maximize_positive = false;
    int case_count = -1;           // below 1: the input matrix's
    int dissimilarity_kind = 0;    // 0 none, 1 1-r/2, 2 1-ABS(r), 3 1-s, 4 SQRT(1-s)
    std::string title;             // TITLE=, trimmed; empty: derived from the input's
    std::vector<int> rows;         // empty: all
    std::vector<int> columns;      // empty: as the rows (all with the rows)

    bool operator==(const MatransOptions&) const = default;
};

MatransOptions& matrans_options();

// Applies the chosen transformation to a matrix of order n held packed (a
// lower triangle by rows, diagonal included) or to every element of a full one.
void transform_matrix_elements(const MatransOptions& options, std::vector<double>& values, int n, bool packed);

// The command entry.
void run_matrans_command();

// The options from dialog 182 or the run file, and the announcement lines.
void read_matrans_options();

}  // namespace kalv::scaling
