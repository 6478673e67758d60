// Packed symmetric matrices of doubles: the lower triangle by rows, element
// (i, j) with j <= i at i(i+1)/2 + j, rows and columns counted from 0. The
// Cholesky inversion, the sweep and the listing's matrix printer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace impute::numerics {

// Position of element (i, j) (either order) in a packed matrix.
inline std::int64_t packed_index(std::int64_t i, std::int64_t j) {
    return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
}
// Number of elements of a packed matrix of n columns.
inline std::int64_t packed_size(std::int64_t n) { return n * (n + 1) / 2; }

// Column flags, one per column: 1 predictor, 2 target, 0 left out,
// -1 singular (or excluded), -2 reference of a polytomous target.
using ColumnFlag = std::int16_t;

// Factors the columns with a positive flag and inverts the factor. A predictor
// column whose pivot is 1e-8 or less gets flag -1. Afterwards the predictor
// block holds L^-1 (L the Cholesky factor of the predictors' cross-products),
// each target row the least-squares coefficients of that target on the kept
// predictors and each target diagonal the square root of its residual sum of
// squares. Returns 1 (without inverting) when no predictor could be factored.
int invert_by_cholesky(double* matrix, ColumnFlag* flags, int n);
// Its two halves: the factoring (1 when no predictor was factored) ...
int cholesky_factor_packed(double* matrix, ColumnFlag* flags, int n);
// ... and the inversion of the factor (of a lower triangle: L^-1 of L, and L of L^-1).
void invert_cholesky_factor(double* matrix, ColumnFlag* flags, int n);

// Sweeps the columns i < m whose flag equals group (not 0), largest pivot
// first, over every column with a non-zero flag; a swept column's flag is
// negated, a column whose pivot is 1e-8 or less gets flag 0. Afterwards the
// entries among unswept columns hold the Schur complement
// A_UU - A_US A_SS^-1 A_SU, the swept block -A_SS^-1 and the entries between
// them A_SS^-1 A_SU. Returns 1 when a column was dropped, else 0. n < 1,
// m < 1, n < m or a group of 0: "Invert parameter error".
int sweep_column_group(double* matrix, int n, int m, ColumnFlag* flags, int group);

// Prints the packed matrix into the listing under title, in bands of
// (page width - label_width) / column_width columns: labels right-aligned,
// values "%*.*g" of width column_width and precision column_width - 8.
// lower_only prints only the elements (i, j) with j <= i.
void print_packed_matrix(const double* matrix, std::span<const std::string> labels, int n, bool lower_only,
                         int label_width, int column_width, std::string_view title);

}  // namespace impute::numerics
