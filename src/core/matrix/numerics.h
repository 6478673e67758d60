// Numerical routines shared by the analysis commands: packed symmetric storage,
// Jacobi eigen decomposition, the generalized symmetric eigenproblem, the sweep
// operator with symmetric inversion, general inversion, and the tail probabilities of the F,
// chi-square and normal distributions.
// Indices are 1-based as in the formulas the callers port; full matrices are
// stored by columns, element (i, j) at (j - 1) * leading dimension + i - 1 of the
// span; a packed symmetric matrix of order n holds n(n + 1)/2 elements, element
// (i, j) at get_packed_index(i, j) - 1. Failures come back as error -1 (a pivot
// not positive), 0 meaning success; nothing is printed.
#pragma once

#include <span>

namespace kalv::core {

// 1-based position of element (i, j), in either order, in a packed symmetric matrix.
constexpr int get_packed_index(int i, int j) {
    const int low = i < j ? i : j;
    const int high = i < j ? j : i;
    return low + high * (high - 1) / 2;
}

// 1-based position of (i, j): mode 0 lower triangle packed by columns of order n
// (the pair taken with i >= j), mode 1 get_packed_index, else (j - 1) * n + i.
int get_matrix_element_index(int mode, int i, int j, int n);

// Fills every element of the n x n full matrix from the packed one.
void unpack_symmetric_matrix(std::span<const double> packed, std::span<double> full, int n);

// Eigenvalues replace the packed diagonal in descending order; vector k in column k.
void compute_jacobi_eigen(std::span<double> packed, std::span<double> vectors, int n);

// As compute_jacobi_eigen on the upper triangle of a full n x n matrix, left unchanged.
void compute_symmetric_eigen(int n, std::span<const double> matrix, std::span<double> values,
                             std::span<double> vectors);

// A x = lambda B x for n x n symmetric A and positive definite B (both overwritten):
// eigenvalues descending, unit eigenvectors in the columns of vectors. Error -1, with
// nothing changed, when the smallest eigenvalue of B is at most 1e-12 times its largest
// magnitude.
void solve_generalized_eigenproblem(std::span<double> a, int n, std::span<double> b,
                                    std::span<double> vectors, std::span<double> values,
                                    int& error);

// Singular value decomposition A = U diag(values) V' of an n x n matrix by
// one-sided Jacobi rotations, at most 100 sweeps: values descending, U and V
// orthogonal (columns of U for zero values complete the basis). Returns false
// when the sweeps did not converge (the result is then the last sweep's).
bool compute_svd(std::span<const double> a, int n, std::span<double> u, std::span<double> values,
                 std::span<double> v);

// Sweeps, largest diagonal first, the variables first..last whose status equals the
// direction (+1 in, -1 out; first == last sweeps that one), negating their status.
// determinant is the product of the pivots, log_determinant its natural logarithm.
// A pivot at or below `tolerance` fails with error -1; a caller sweeping a
// correlation matrix passes its rounding level, so that a pivot left by
// cancellation counts as singular.
void sweep_packed_matrix(std::span<double> packed, int first, int last, int n,
                         std::span<int> status, int direction, double& determinant,
                         double& log_determinant, int& error, double tolerance = 0.0);
void sweep_packed_matrix(std::span<double> packed, int first, int last, int n,
                         std::span<int> status, int direction, double& determinant,
                         int& error, double tolerance = 0.0);

// Inverts the leading n x n block of a symmetric full matrix in place, from its upper
// triangle; on error -1 the matrix is left unchanged.
void invert_symmetric_matrix(std::span<double> matrix, int n, int leading_dimension,
                             double& determinant, double& log_determinant, int& error);
void invert_symmetric_matrix(std::span<double> matrix, int n, int leading_dimension,
                             double& determinant, int& error);

// Inverts the leading n x n block of a general full matrix in place, by Gauss-Jordan
// elimination with partial pivoting. Error -1, with the matrix unchanged, when a pivot
// is at most 1e-12 times the largest absolute element of the block.
void invert_general_matrix(std::span<double> matrix, int n, int leading_dimension, int& error);

// I_x(a, b) for a, b > 0; 0 for x <= 0, 1 for x >= 1.
double regularized_incomplete_beta(double a, double b, double x);

// P(F(df1, df2) > f); 1.0 when a degree of freedom is not positive or f <= 0.
double compute_f_tail_probability(int df1, int df2, double f);

// Q(a, x) = Gamma(a, x) / Gamma(a) for a > 0; 1 for x <= 0.
double regularized_upper_incomplete_gamma(double a, double x);

// P(chi-square(df) > x); 1.0 when df is not positive or x <= 0.
double compute_chi_square_tail_probability(int df, double x);

// P(|Z| > z) for a standard normal Z.
double compute_normal_two_sided_probability(double z);

}  // namespace kalv::core
