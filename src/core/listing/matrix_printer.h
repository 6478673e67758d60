// The matrix printer: a labelled matrix laid out in column blocks that fit the
// page, with title, column identifiers and labels, row labels and
// identifiers, optional totals, percentage lines and grid. Every line goes
// through print_line, so in the listing copy '`' separates fields, '?' marks
// an empty field and double quotes enclose a text field.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

// The 23-character option word, one character per option, position 1 first:
// 1-3 row, column, total percentages; 4 grid; 5 last row and column are
// totals; 6 V/R identifiers; 7 compact total (1), heading-free (2), both (3);
// 8 identifier 0 as "?"; 9 no row identifiers (1) or positions (2);
// 10 the same for columns; 11 one-row frequency layout; 12 revised totals;
// 13 "0" a separator line after every row; 14 lower triangle; 15 relaxed page
// keeping; 16 columns per group; 17 group identifier count; 18 centred V/R
// column identifiers; 19 bare row labels; 21 group identifier width;
// 22 "0" label column as wide as the longest label; 23 V/R row identifiers.
// A correlation matrix: "00000100000011000000000".
using PrintMatrixOptions = std::string_view;

// A cell that prints as an empty field (a statistic the data cannot give);
// any other value that is not finite prints as asterisks.
inline constexpr double kEmptyCell = std::bit_cast<double>(std::uint64_t{0x7ff8'0000'0000'e3e3});
inline bool is_empty_cell(double value) {
    return std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(kEmptyCell);
}

// Prints the matrix (stored by columns, element (i, j) at j * leading
// dimension + i). The labels' declared length is that of the longest element.
void print_matrix(std::span<const double> matrix, int row_count, int column_count,
                  int leading_dimension, std::span<const int> row_numbers,
                  std::span<const int> column_numbers, int minimum_width, int decimals,
                  PrintMatrixOptions options, std::string_view title,
                  std::span<const std::string> row_labels,
                  std::span<const std::string> column_labels);

// The 24-character labels of column groups (option 16); empty while no
// command has set them, and then no group label line is printed.
std::vector<std::string>& column_group_labels();

}  // namespace kalv::core
