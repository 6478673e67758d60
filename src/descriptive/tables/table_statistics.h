// The test statistics of TABLES: what each receives, the order in which they
// run after a table is printed, and the statistics themselves. A statistic
// prints its own lines; a refusal prints one line and sets no flag.
#pragma once

#include "descriptive/tables/tables.h"

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::descriptive {

// What the statistics of one table share besides the table.
struct TableWork {
    std::vector<double> Rows;  // at least max(nr, nc); the rank sums of the strata from order 7 on
    double TieSum = 0.0;       // the sum of t^3 - t over tied column codes, from order 7 on
    long long CodeRange = 0;   // Kappa's scale: kappa_code_range
};

using TableStatistic = std::function<void(const DenseTable&, TableWork&)>;

// The routines in their order of running; tests put stand-ins in their place.
struct TableStatistics {
    TableStatistic ChiSquare;              // 1
    TableStatistic GoodnessOfFit;          // 2
    TableStatistic FisherExact;            // 3
    TableStatistic Spearman;               // 4
    TableStatistic KendallWFriedman;       // 5, for either flag
    TableStatistic KolmogorovSmirnov;      // 6
    TableStatistic RankSums;               // 7, also for Mann-Whitney, Kruskal-Wallis
    TableStatistic MannWhitney;            // 8
    TableStatistic CochranQ;               // 9
    TableStatistic KruskalWallis;          // 10
    TableStatistic Ordinal;                // 11
    TableStatistic SignWilcoxon;           // 12, for either flag
    TableStatistic Kappa;                  // 13
    TableStatistic Ntiles;                 // 13, when Kappa is not asked for
    TableStatistic Gini;                   // 14
    TableStatistic Nominal;                // 15
};

// The routines TABLES runs.
const TableStatistics& table_statistics();

// Runs the statistics the analysis asks for on the printed table, in order;
// AbortFlag after the rank sums or Kruskal-Wallis ends the sequence, and Gini
// and the nominal statistics run only without it.
void run_table_statistics(const DenseTable& table, const TablesAnalysisRecord& analysis,
                          TableWork& work, const TableStatistics& routines);

// Chi-square test of independence, Yates's correction for 2 x 2 tables, the
// likelihood ratio, Cramer's V and the contingency coefficient.
void test_chi_square(const DenseTable& table);

// Chi-square and G goodness of fit of a one-row table against the analysis's
// expected percentages.
void test_goodness_of_fit(const DenseTable& table);

// Fisher's exact test of a 2 x 2 table of at most 100 cases: the probability
// of the table, the hypergeometric tail on its side and the two-tailed sum.
void test_fisher_exact(const DenseTable& table);

// n (n - 1)/2 (n - 2)/3 ... over k factors, left to right; 1 for k = 0.
double binomial_coefficient(int n, int k);

// The sign test and Wilcoxon's signed ranks test of the differences row code
// minus column code; each printed when its flag is set.
void test_sign_and_wilcoxon(const DenseTable& table, bool sign, bool wilcoxon);

// Sorts the values by ascending magnitude; each companion moves with its value.
void sort_by_magnitude(std::vector<double>& values, std::vector<double>& companions);

// Spearman's rho of the stratum codes with the column codes, ties corrected.
void compute_spearman_rho(const DenseTable& table);

// Kendall's W and Friedman's test of the judges (rows) ranking the objects
// (columns); each printed when its flag is set.
void test_kendall_w_friedman(const DenseTable& table, bool kendall_w, bool friedman);

// The Kolmogorov-Smirnov test of the two strata's distributions over the codes.
void test_kolmogorov_smirnov(const DenseTable& table);

// The rank sums of the strata, the cases ranked by column code, and the sum
// of t^3 - t over the column totals; the rank listing when `listing` is set.
void compute_rank_sums(const DenseTable& table, bool listing, std::vector<double>& rank_sums,
                       double& tie_sum);

// Mann-Whitney U of two strata, from their rank sums.
void test_mann_whitney(const DenseTable& table, const std::vector<double>& rank_sums, double tie_sum);

// Cochran's Q from a one-row table whose codes 1 to 9 carry the successes of
// each treatment and whose other codes carry 100 times the squared case totals.
void test_cochran_q(const DenseTable& table);

// Kruskal-Wallis H of the strata, from their rank sums, with its tie-adjusted form.
void test_kruskal_wallis(const DenseTable& table, const std::vector<double>& rank_sums, double tie_sum);

// Kendall's S, tau a, b and c, gamma and Somers' D, then the agreement measures.
void compute_ordinal_statistics(const DenseTable& table);

// The measures of a 2 x 2 table (eta, phi, Yule's Q and Y, tetrachoric r,
// koppa, approval) or of a 3 x 3 table (agreement, Lijphart's index).
void compute_agreement_measures(const DenseTable& table);

// Lambda with its standard errors, Goodman and Kruskal's tau and Leik's D,
// then the agreement measures.
void compute_nominal_statistics(const DenseTable& table);

// Goodman and Kruskal's tau: A predicts the strata from the columns, B the columns from the strata.
void compute_goodman_kruskal_tau(const DenseTable& table, double& tau_a, double& tau_b);

// Leik's marginally corrected D of two nominal classifications.
void compute_leik_d(const DenseTable& table, double& d);

// The number of codes of the scale both raters share: from the smaller first
// code to the larger last one.
long long kappa_code_range(const DenseTable& table);

// Kappa of the strata (one rater) against the column codes (the other), on a
// scale of code_range codes; weighted by the analysis's KMATRIX= matrix.
void compute_kappa(const DenseTable& table, long long code_range);

// The tiles - 1 break points of the column codes, in a table without strata.
void compute_ntiles(const DenseTable& table, int tiles, bool table_printed);
std::vector<double> compute_ntile_breaks(const DenseTable& table, int tiles);

// The Gini coefficient of the column codes with the Lorenz plot.
void compute_gini_lorenz(const DenseTable& table, const std::string& variable_name);
// The Lorenz curve at the nine deciles of the cases; none without a total.
std::vector<double> compute_lorenz_ordinates(const DenseTable& table);

// ---- shared by the statistics ----

// A statistic that has no value because its divisor is 0 or less.
inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// numerator / divisor; no value when the divisor is 0 or less (or has none).
double quotient(double numerator, double divisor);

// Tail probabilities of a statistic: none for none, 0 for an infinite one.
double chi_square_probability(int df, double x);
double normal_probability(double z);

// Fw.d and Gw.d of a statistic; without a value the field is asterisks,
// "*****" at the least width.
std::string fixed_statistic(double value, int width, int decimals);
std::string general_statistic(double value, int width, int digits);

// A whole number for an integer field: truncated, within the range of long long.
long long whole_number(double value);

// The code of stratum i (1-based); a one-way table's single row has the
// code its cells were counted under.
int row_code(const DenseTable& table, int i);

// Starts a new page unless `lines` more fit on this one; false when cancelled.
bool make_room(int lines);

}  // namespace kalv::descriptive
