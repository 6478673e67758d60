// Matrix files: the comma-separated text files that carry labelled matrices
// between commands and users through matrix units (MATIN, MATOUT, COVAR, ...),
// and the session copies of matrices 1-999 through which every read and write
// goes. A text file is only ever parsed into a session copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

inline constexpr int kMaxMatrixNumber = 999;
inline constexpr int kMatrixNameLength = 24;  // names in the files
inline constexpr int kMatrixTitleLength = 100;

// A labelled matrix as write_matrix takes it and read_matrix_file returns it.
// Values are a PackedSymmetricMatrix (lower triangle by rows), a
// PackedOffDiagonalMatrix (strict lower triangle by rows) or full storage by
// columns with the row count as leading dimension.
struct MatrixContents {
    int row_count = 0;                   // read: rows asked for, 0 all; out: rows read
    int column_count = 0;                // read: 0 all (set), or with rows the rows' variables
                                         // (stays 0); write: 0 for symmetric input
    std::vector<int> row_numbers;        // variable numbers, negative for recode variables;
    std::vector<int> column_numbers;     // read: the selection in, the variables read out
    std::vector<std::string> row_names;  // name_length characters each
    std::vector<std::string> column_names;
    int name_length = kMatrixNameLength;  // the caller's name field
    std::vector<double> values;
    int cases = 0;
    std::string title;          // 100 characters
    std::vector<double> means;  // symmetric matrices only; empty when absent
    std::vector<double> deviations;
};

// Reads matrix n through the unit, parsing the unit's text file first when
// MATIN is assigned or no session copy of n exists; removes the unit's
// assignment. Options (MatrixReadOptions): "N" first suppresses the "Using
// matrix" line, "2" second asks for full storage of a lower triangle, "1"
// third matches a column number requested more than once to the file's columns
// with that number in order (first to first, second to second), "F" fourth
// parses the file assigned to the unit being read even when a session copy of
// n exists. Returns
// 1, 2 with means and deviations, each +4 for a lower triangle; 1 with
// AbortFlag set after a failure.
int read_matrix_file(std::string_view unit_name, int matrix_number, std::string_view options,
                     MatrixContents& matrix, bool with_means);

// Stores the matrix as session copy n and, with "1" as third mode character,
// writes it as the unit's text file. Mode (MatrixWriteMode): "1" first drops
// the totals row and column of a rectangular matrix; second, for symmetric
// input, "1" packed symmetric, "0" or "2" packed off-diagonal with 1.0 or 0.0
// on the diagonal. A fourth "1" replaces an existing text file without the
// overwrite question (a command's second write of its own file). Failures set
// AbortFlag.
void write_matrix(std::string_view unit_name, int matrix_number, std::string_view mode,
                  const MatrixContents& matrix);

// Whether the session holds matrix n: stored by a command, or read from a
// matrix file, earlier in the session.
bool has_session_matrix(int matrix_number);

// Forgets every session copy, as at the start of a session.
void clear_session_matrices();

}  // namespace kalv::core
