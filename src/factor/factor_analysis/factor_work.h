// The routines of FACTOR_ANALYSIS and the work storage they share: the union
// correlation matrix with its means, deviations and names, and the arrays of
// the analysis being run. Matrices are stored by columns and addressed from 1,
// as the formulas of the routines are written.
#pragma once

#include "factor/factor_analysis/factor_analysis.h"
#include "platform/dialogs/dialog.h"

#include <cstddef>
#include <optional>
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
    ColumnMatrix varimax_transformation;             // k x k, for a following oblimin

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

// ---- dialog 192 ---------------------------------------------------------------

// The general options and the analyses from dialog 192, shown once per
// analysis until DONE; false when cancelled (AbortFlag set).
bool read_factor_analysis_dialog();

// The analysis part of a showing into `spec` and its statement into
// StatementLogLine; false after marking the first field that does not read.
bool read_factor_dialog_analysis(platform::Dialog& dialog, FactorAnalysisSpec& spec);

// The callback of the rotation check boxes: each enables its group.
void handle_factor_dialog(platform::Dialog& dialog, int control, platform::DialogEvent event);

// ---- rotations and scores -----------------------------------------------------

// The labels of the factor contributions table.
std::vector<std::string> factor_contribution_labels();

// The contributions table (5 x k) of the factor matrix `loadings` (n x k),
// its percentages of the common variance given or, without one, of the sum
// of the columns' squared loadings; returns the common variance.
double fill_factor_contributions(const ColumnMatrix& loadings, int n, int k, ColumnMatrix& table,
                                 std::optional<double> common = std::nullopt);

// Multiplies each row of `a` (n x k) by 1/sqrt(h) (`divide`) or sqrt(h); a
// row whose communality is 0 stays as it is.
void scale_rows_by_communalities(ColumnMatrix& a, int n, int k, const std::vector<double>& communalities,
                                 bool divide);

// Varimax rotation of the factor matrix in `loadings` (n x factor_count),
// left rotated; its report, the VARIMAX matrix and the score coefficients.
void rotate_varimax(FactorWork& work);

// One plane rotation of columns j and l of `a` (rows 1..rows) and of `t`
// (rows 1..k) to the varimax optimum of the pair.
void rotate_varimax_pair(ColumnMatrix& a, int rows, ColumnMatrix& t, int k, int j, int l, double epsilon);

// Replaces the n x n matrix `a` by its inverse (Gauss-Jordan on the diagonal
// pivots in order).
void invert_square_matrix(ColumnMatrix& a, int n);

enum class ObliminCycle { Continue, Converged, Diverged };

// The stopping rule after cycle `cycle` (from 1): D the change of the
// criterion, N the power iterations of the cycle, K the quiet cycles in a row
// and H the previous change (both updated).
ObliminCycle judge_oblimin_cycle(int cycle, double change, int iterations, double convergence,
                                 int quiet_needed, int& quiet, double& previous_change);

// The oblimin iteration on the reference structure `v` (n x k, normalised as
// asked) from the transformation `lambda` (k x k); `cycle_limit` cycles at
// most. Prints the history; true when it converged, false when it diverged.
bool iterate_oblimin(ColumnMatrix& v, ColumnMatrix& lambda, ColumnMatrix& reference_correlations, int n,
                     int k, const FactorAnalysisSpec& spec, int cycle_limit);

// Oblimin rotation and the whole oblique solution, from `loadings` (the
// varimax solution when varimax ran).
void rotate_oblimin(FactorWork& work);

// The score coefficients of the solution `factors` (n x factor_count) and,
// when scores_first is not 0, its set of the SCORES file.
void compute_factor_score_coefficients(FactorWork& work, const ColumnMatrix& factors, int scores_first);

// The lines of one set of the SCORES file: " RECODE=", the missing-data
// statements, and per factor its NAME record and equation; `means` are the
// variables' (they size each term, for the digits it is written with).
std::vector<std::string> factor_score_set_lines(int set, std::span<const int> variables,
                                                std::span<const std::string> factor_labels,
                                                const ColumnMatrix& raw, std::span<const double> constants,
                                                std::span<const double> means, int first_score_variable);

// The SCORES file's last line and close ("KEEP" when the command went well).
void close_factor_scores_file();

// A line of the communality table: "0", the variable (R for a recode
// variable) and the input and output communalities from column 13.
std::string communality_line(int variable, double input, double output);

}  // namespace kalv::factor
