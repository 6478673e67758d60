// DISCRIM's analysis of the repetition blocks: the weighted sums and cross
// products per group, the multicollinearity check on their totals, and the
// analysis of each block.
#pragma once

#include "core/matrix/shifted_sums.h"

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kalv::multivariate {

// Weighted sums of p variables in G groups, each group's taken about its
// first case, and what finish() makes of them: the means, the within and
// among groups matrices of centred cross products. Matrices are
// column-major.
struct DiscrimSums {
    int p = 0;
    int G = 0;
    std::vector<double> W;     // G + 1 sums of weights
    std::vector<int> counts;   // G + 1 accepted cases
    int deleted = 0;
    // After finish().
    std::vector<double> means;    // p x (G + 1), column G the total
    std::vector<double> squares;  // p x G, each group's sums of squares about its mean
    std::vector<double> within;   // p x p, pooled over the groups
    std::vector<double> among;    // p x p, the groups' means about the total mean

    void reset(int variables, int groups);
    // Adds a case of group g (1-based) with values x and weight w; each cross
    // product carries the weight once.
    void add(int g, std::span<const double> x, double w);
    // Fills the totals' counts and weight, the means and the matrices.
    void finish();

    double mean(int i, int g) const { return means[static_cast<std::size_t>(g * p + i)]; }
    double group_squares(int i, int g) const { return squares[static_cast<std::size_t>(g * p + i)]; }
    double within_product(int i, int j) const { return within[static_cast<std::size_t>(j * p + i)]; }
    double among_product(int i, int j) const { return among[static_cast<std::size_t>(j * p + i)]; }
    // The total matrix, within plus among.
    double total_product(int i, int j) const { return within_product(i, j) + among_product(i, j); }
    int accepted() const { return counts[static_cast<std::size_t>(G)]; }
    double total_weight() const { return W[static_cast<std::size_t>(G)]; }

private:
    std::vector<core::ShiftedCrossProducts> groups_;
    std::vector<double> case_;  // the case being added, shifted in place
};

// A pair of variables correlated above the threshold (i after j in the model).
struct CorrelatedPair {
    int i = 0;
    int j = 0;
    double r = 0.0;
    double probability = 0.0;
};

// The total correlations above `level` (strictly, lower triangle).
std::vector<CorrelatedPair> check_discrim_multicollinearity(const DiscrimSums& sums, double level);

// Prints the pairs of the check and, for a threshold of .9 or more, the warning.
void print_discrim_multicollinearity(std::span<const CorrelatedPair> pairs, std::span<const int> variables,
                                     double level);

// The statistics of one model: the variables at `model` positions of the
// sums. Matrices are p x p (or p x (G + 1)), column-major, in model order.
struct DiscrimStatistics {
    int p = 0;
    int G = 0;
    int N = 0;
    double total_weight = 0.0;
    std::vector<double> means;  // column G is the total
    std::vector<double> sds;
    std::vector<double> within;  // W_s
    std::vector<double> total;   // T
    std::vector<double> among;   // A = T - W_s
    // Univariate F per variable.
    std::vector<double> ms_among, ms_within, f, eta_squared, f_probability;
    int best = -1;  // the variable of the largest F, the first of equal ones
    int no_variance = -1;  // the variable with a group SD of 0 or not finite
    double log_lambda = 0.0;
    double lambda = 1.0;
    double rao_f = 0.0;
    int df1 = 0;
    int df2 = 0;
    double rao_probability = 1.0;

    double mean(int i, int g) const { return means[static_cast<std::size_t>(g * p + i)]; }
    double sd(int i, int g) const { return sds[static_cast<std::size_t>(g * p + i)]; }
};

enum class DiscrimStatus { Done, NoVariance, Singular };

// True when W_s, scaled to unit diagonal, is numerically singular (its
// inversion fails or its smallest eigenvalue is at most 1e-12 times its
// largest); mixed units do not trip the scaled test.
bool is_discrim_within_singular(std::span<const double> within, int p);

// Group statistics, Wilks' lambda and Rao's F of the model. Totals centre
// with the total weight; degrees of freedom stay on the number of cases.
DiscrimStatus compute_discrim_statistics(const DiscrimSums& sums, std::span<const int> model,
                                         DiscrimStatistics& out);

// The canonical discriminant functions of a model: r = min(p, G - 1) roots.
// Matrices are column-major, p x r (centroids G x r). Each function has unit
// variance over all cases and its sign puts group G's centroid at or above
// group 1's.
struct DiscrimFunctions {
    int p = 0;
    int r = 0;
    std::vector<double> eigenvalues, canonical_r, percent_trace;
    // Successive roots: k roots removed, k = 0..r-1.
    std::vector<double> lambda, chi_square, probability;
    std::vector<int> df;
    std::vector<double> raw, standardized, structure;  // p x r
    std::vector<double> communalities;                 // p
    std::vector<double> trace_of_r;                    // r
    std::vector<double> centroids;                     // G x r
    bool centroids_missing = false;                    // no memory for them: the report says so
};

// The functions of the model whose statistics are given; false when the
// eigenproblem finds W_s singular.
bool compute_discrim_functions(const DiscrimStatistics& statistics, DiscrimFunctions& out);

// The classification matrix of scored cases (score, actual group 1..G):
// ranks from the highest score down fill the blocks of the groups from the
// highest centroid (mean score) down (`block_sizes` per group, 1-based
// order; groups in ascending order of their centroids: G, G - 1, ..., 1);
// ranks after the last block go to the group of the lowest centroid.
// (G + 1) x (G + 2), column-major: predicted groups, row totals and percent
// correct; the last row holds the column totals.
std::vector<double> classify_discrim_scores(std::vector<std::pair<double, int>> scored, int G,
                                            std::span<const int> block_sizes);

// The statements of the SCORES file after its header: the raw score of the
// first function as R1000, for the model's variables (negative: recode
// variables) and their coefficients.
std::vector<std::string> discrim_score_statements(std::span<const int> variables, std::span<const double> coefficients);

// A coefficient as the SCORES file writes it: C's "%.15G", 0 below 1E-99.
std::string format_score_coefficient(double value);

struct DiscrimModuleData;

// The scoring pass over the data and the classification matrix.
void classify_cases(DiscrimModuleData& data);

// Writes the SCORES file of the final model; AbortFlag on failure.
void write_discrim_scores(const DiscrimModuleData& data);

// One line of the stepping summary.
struct DiscrimStepLine {
    double f = 0.0;
    double probability = 0.0;
    double lambda = 0.0;
    double canonical_r = 0.0;
};

// The steps of a stepwise block: the step counter, per step the signed
// position (1-based) of the variable entered (+) or removed (-), 0 for all
// variables, and the summary line of each printed model.
struct DiscrimStepping {
    int step = 0;
    std::vector<int> entries;
    std::vector<DiscrimStepLine> lines;
};

// The 24-character name of analysis variable `position` (0-based).
std::string discrim_variable_name(const DiscrimModuleData& data, int position);

// Computes and prints the model at `positions` (0-based, list order) as the
// step's printing call; the model becomes the final one. False after a
// cancelled analysis (AbortFlag) or CancelFlag.
bool report_discrim_model(DiscrimModuleData& data, const DiscrimSums& sums, std::span<const int> positions,
                          DiscrimStepping& stepping, DiscrimStatistics& statistics);

// The stepwise selection after the full model's statistics.
void run_discrim_stepwise(DiscrimModuleData& data, const DiscrimSums& sums, const DiscrimStatistics& full,
                          DiscrimStepping& stepping);

// The data pass over every repetition block, each block analysed; AbortFlag
// on failure.
void run_discrim_analysis(DiscrimModuleData& data, DiscrimSums& sums);

// The analysis of one block whose sums passed the checks.
void analyse_discrim_block(DiscrimModuleData& data, const DiscrimSums& sums);

}  // namespace kalv::multivariate
