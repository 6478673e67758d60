// INDEX_RELIABILITY: the reliability of additive scales, from one correlation
// matrix with standard deviations computed by the correlation engine from
// DICTIN and DATAIN or read from MATIN (M=): Cronbach's alpha, corrected
// item-total correlations, sub-scale and criterion correlations, step-wise
// deletion of the weakest items and Scott's homogeneity ratio.
#pragma once

#include <string>
#include <vector>

namespace kalv::factor {

enum ReliabilityKind : int { kAlphaKind = 1, kItemKind, kCompositeKind, kCriterionKind, kStepwiseKind, kScottKind };

inline constexpr int kReliabilityNameLength = 60;

// One accepted analysis.
struct ReliabilityAnalysis {
    std::string name;         // NAME=, may be blank
    int kind = kAlphaKind;
    int criterion = 0;        // CRITERION's variable
    int minimum = 2;          // STEPWISE: at least 2, at most the item count
    std::vector<int> items;   // variable numbers; COMPOSITE: 0 between list 1 and list 2
};

// The command's block, kept for the session.
struct ReliabilityModuleData {
    int kind = kAlphaKind;            // the last kind chosen (the dialog's default)
    bool print_correlations = false;
    bool print_covariances = false;
    int matrix_number = 0;            // M=; 0 raw data, then 999
    int deletion_mode = 1;            // 1 pair-wise, 2 case-wise
    int weight_variable = 0;
    int recode_number = 0;
    std::vector<int> reverse_list;
    std::vector<ReliabilityAnalysis> analyses;  // accepted, in order
    std::vector<int> variable_list;             // raw data: the union, ascending
};

ReliabilityModuleData& reliability_module_data();

// The matrix the analyses run on: nv variables, correlations packed by rows
// of the lower triangle, and the sign of each variable (-1 reversed).
struct ReliabilityMatrix {
    std::vector<int> variables;
    std::vector<std::string> names;  // 24 characters each
    std::vector<double> correlations;
    std::vector<double> deviations;
    std::vector<int> signs;
    std::string title;
    int count() const { return static_cast<int>(variables.size()); }
};

// Covariances of k items (k x k, by columns) with their signs.
struct ItemCovariances {
    int k = 0;
    std::vector<double> s;
    std::vector<int> signs;
    double operator()(int i, int j) const { return s[static_cast<std::size_t>(j * k + i)]; }
};

// Cronbach's alpha of the k items.
double compute_alpha_coefficient(const ItemCovariances& items);

// The corrected item-total correlation of each item; false for an item
// without variance or with a rest of no variance ("Ill-conditioned matrix").
bool compute_item_total_correlations(const ItemCovariances& items, std::vector<double>& results);

// The correlation of list 1 (the first m1 items) with list 2 (the rest).
double compute_composite_correlation(const ItemCovariances& items, int m1);

// The correlation of item c (from 0) with the signed sum of the others.
double compute_criterion_correlation(const ItemCovariances& items, int c);

// Scott's homogeneity ratio.
double compute_scott_ratio(const ItemCovariances& items);

// Checks an analysis and applies its corrections (step minimum); the message
// of a refusal, or empty. `matrix` lists the matrix variables on matrix input.
std::string validate_reliability_analysis(ReliabilityAnalysis& analysis, int slash_count,
                                          const std::vector<int>* matrix);

// Adds an accepted analysis, and on raw data its variables to the union.
void accept_reliability_analysis(const ReliabilityAnalysis& analysis);

// The command entry.
void run_index_reliability_command();

// Reads the statements (or dialog 173) and delivers the matrix; AbortFlag
// set when the command ends.
void read_index_reliability_options(ReliabilityMatrix& matrix);

// Reads matrix M (999 for raw data) into `matrix`; false after a failure.
bool read_reliability_matrix(int matrix_number, ReliabilityMatrix& matrix);

// Computes and prints every accepted analysis.
void run_index_reliability_analyses(ReliabilityMatrix& matrix);

// The dialog's part: the run-wide fields and the analyses until DONE; false
// when cancelled (AbortFlag set).
bool read_index_reliability_dialog(ReliabilityMatrix& matrix);

}  // namespace kalv::factor
