// MANOVA's own dense matrix routines: a threshold Jacobi eigen decomposition
// with its sort and sign rule, inversion by bordering, the covariate
// adjustment of a cross-product matrix, the row orthonormalisation of the
// design basis and the inversion of its triangular factor. None reports an
// error: a numerical failure shows as infinite or undefined values.
#pragma once

#include <cstddef>
#include <vector>

namespace kalv::multivariate {

// A column-major matrix of doubles, 0-based.
class ManovaMatrix {
public:
    ManovaMatrix() = default;
    ManovaMatrix(int rows, int columns)
        : rows_(rows), columns_(columns),
          values_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0) {}

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    double& operator()(int i, int j) { return values_[index(i, j)]; }
    double operator()(int i, int j) const { return values_[index(i, j)]; }
    std::vector<double>& values() { return values_; }
    const std::vector<double>& values() const { return values_; }

private:
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(i);
    }
    int rows_ = 0;
    int columns_ = 0;
    std::vector<double> values_;
};

// The n x n identity.
ManovaMatrix identity_matrix(int n);

// Eigen decomposition of the symmetric leading n x n block of `a` (both
// triangles stored): the values in descending order, `a` replaced by the
// eigenvectors as columns, sorted and signed by sort_manova_eigen. Ends on
// every input: an all-zero or non-finite off-diagonal makes no sweep.
void compute_manova_eigen(ManovaMatrix& a, int n, std::vector<double>& values);

// Descending selection sort carrying the vector columns; then every column
// whose element of largest magnitude is negative is negated.
void sort_manova_eigen(ManovaMatrix& vectors, int n, std::vector<double>& values);

// The inverse of the leading n x n block of a positive definite matrix, both
// triangles, by bordering (no pivoting, no test of the pivots).
ManovaMatrix invert_by_bordering(const ManovaMatrix& a, int n);

// What adjust_for_covariates leaves besides the adjusted matrix.
struct CovariateAdjustment {
    ManovaMatrix coefficients;  // B = S_yx S_xx^-1, p x q
    ManovaMatrix regression;    // B S_xy, p x p
};

// Cross products of p variates followed by q covariates: the variate block
// becomes S_yy - S_yx S_xx^-1 S_xy. With q = 0 nothing changes.
CovariateAdjustment adjust_for_covariates(ManovaMatrix& s, int p, int q);

// Gram-Schmidt over the g rows of the basis: the rows become orthonormal and
// `factor` receives the lower triangular L with basis = L Q.
void orthonormalize_basis_rows(ManovaMatrix& basis, int g, ManovaMatrix& factor);

// Inverts the leading g x g lower triangular block in place.
void invert_triangular_factor(ManovaMatrix& factor, int g);

}  // namespace kalv::multivariate
