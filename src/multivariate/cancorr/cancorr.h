// CANCORR: canonical correlations between two equal-sized sets (partitions)
// of variables, from a correlation matrix read from MATIN or computed by the
// correlation engine: canonical weights, structure correlations, proportions
// of variance and redundancies, the multivariate test statistics and
// Bartlett's chi-square tests with successive roots removed.
#pragma once

#include "platform/dialogs/dialog.h"

#include <string>
#include <vector>

namespace kalv::multivariate {

struct CancorrOptions {
    int matrix_number = 0;   // 0: correlations of the raw data
    int p1 = 0;              // variables in partition 1 and 2; equal once accepted
    int p2 = 0;
    int weight_variable = 0;
    int recode_set = 0;
    int deletion_mode = 1;   // 1 pair-wise, 2 case-wise
    std::vector<int> variables;  // partition 1, then partition 2, no separator

    bool operator==(const CancorrOptions&) const = default;
};

CancorrOptions& cancorr_options();

// The analysis of one correlation matrix. Matrices are column-major p x p,
// column k belonging to root k.
struct CanonicalAnalysis {
    int p = 0;
    std::vector<double> roots;         // lambda_k, squared canonical correlations, descending
    std::vector<double> correlations;  // r_k
    std::vector<double> weights1;      // a_k
    std::vector<double> weights2;      // b_k
    std::vector<double> structure1;    // R11 a_k
    std::vector<double> structure2;    // R22 b_k
    std::vector<double> proportions1, redundancies1;
    std::vector<double> proportions2, redundancies2;
    std::vector<double> wilks;         // Lambda_k with the first k - 1 roots removed; p + 1 values
    std::vector<double> chi_squares;   // Bartlett's chi-square of Lambda_k
    double pillai = 0.0;
    double hotelling = 0.0;
    double roy = 0.0;
};

enum class CanonicalStatus { Done, Partition1Singular, Partition2Singular };

// Analyses the n x n correlation matrix (n = 2p, column-major, partition 1
// first) of `cases` cases.
CanonicalStatus analyse_canonical_correlations(const std::vector<double>& correlations, int p, int cases,
                                               CanonicalAnalysis& analysis);

// True when every element is a correlation (magnitude at most 1 + 1e-9).
bool holds_valid_correlations(const std::vector<double>& correlations);

// The command entry.
void run_cancorr_command();

// The options from dialog 215 or the run file, checked; the heading printed.
void read_cancorr_options();

}  // namespace kalv::multivariate
