// The routines of FACTOR_ANALYSIS and the work storage they share: the union
// correlation matrix with its means, deviations and names, and the arrays of
// the analysis being run. Matrices are stored by columns and addressed from 1,
// as the formulas of the routines are written.
#pragma once

#include "factor/factor_analysis/factor_analysis.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kalv::factor {

class ColumnMatrix {
public:
    ColumnMatrix() = default;
    ColumnMatrix(int rows, int columns) { reshape(rows, columns); }

    // Leading dimension `rows`, every element 0.
    void reshape(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        values_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0);
    }
    double& operator()(int i, int j) { return values_[index(i, j)]; }
    double operator()(int i, int j) const { return values_[index(i, j)]; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    bool empty() const { return values_.empty(); }
    std::span<double> span() { return values_; }
    std::span<const double> span() const { return values_; }

private:
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_) +
               static_cast<std::size_t>(i - 1);
    }
    int rows_ = 0;
    int columns_ = 0;
    std::vector<double> values_;
};

// The work storage of one command. The union part has the N variables of all
// analyses; the analysis part is sized for the current analysis' n.
struct FactorWork {
    std::vector<std::string> variable_names;         // N names of 24 characters
    std::vector<double> means;                       // N
    std::vector<double> standard_deviations;         // N
    ColumnMatrix union_correlations;                 // N x N
    std::vector<int> column_numbers;                 // 1, 2, ..., N + 1
    std::vector<std::string> factor_labels;          // " FACTOR k", 24 characters, N + 1

    std::vector<int> positions;                      // each variable's place in the union, from 1
    std::vector<int> analysis_variables;             // their numbers, ascending
    std::vector<std::string> analysis_names;
    ColumnMatrix analysis_matrix;                    // the analysis correlations, kept
    ColumnMatrix inverse;                            // R^-1; empty when R is singular
    ColumnMatrix loadings;                           // n x n: R, then the factor matrix
    ColumnMatrix vectors;                            // n x (n + 1): eigenvectors, then work
    ColumnMatrix contributions;                      // 5 x n
    std::vector<double> estimates;                   // n
    std::vector<double> smc;
    std::vector<double> new_communalities;
    std::vector<double> communalities;
    std::vector<double> eigenvalues;
    std::vector<double> work_vector;

    // Sizes the analysis part for n variables.
    void prepare_analysis(int n);
};

// ---- eigen analysis ----------------------------------------------------------

// Householder reduction of the symmetric n x n matrix `a` (leading dimension
// lda, lower triangle read) to tridiagonal form: d the diagonal, e(2..n) the
// subdiagonal with e(1) = 0, z (n x n) the accumulated transformation.
void tridiagonalize_symmetric(int lda, int n, std::span<const double> a, std::span<double> d,
                              std::span<double> e, std::span<double> z);

// QL with implicit shifts on (d, e), the rotations applied to z's columns,
// then the roots sorted descending with their vectors. Returns 0, or the
// index of the root that did not converge within `limit` sweeps (nothing
// sorted then).
int solve_tridiagonal_ql(int ldz, int n, std::span<double> d, std::span<double> e,
                         std::span<double> z, int limit);

// All roots and vectors of `loadings` (n x n) into eigenvalues and vectors,
// with the roots table (and P=VECT the vectors) on a printing pass; `failed`
// after a root that did not converge, reported.
void compute_factor_eigen(FactorWork& work, bool& failed);

// ---- extraction and the analyses ---------------------------------------------

// Extraction of the current analysis, from its correlations in `loadings`;
// `skip` when the eigen analysis failed.
void extract_factors(FactorWork& work, bool& skip);

// Runs every accepted analysis on the union matrix in `work`.
void run_factor_analyses(FactorWork& work);

// A line of the communality table: "0", the variable (R for a recode
// variable) and the input and output communalities from column 13.
std::string communality_line(int variable, double input, double output);

}  // namespace kalv::factor
