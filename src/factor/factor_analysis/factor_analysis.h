// FACTOR_ANALYSIS: one or more factor analyses, each on its own variables,
// from one correlation matrix computed by the correlation engine from DICTIN
// and DATAIN or read from MATIN (M=): principal components or (iterated)
// principal axes, the factor matrix and its summaries, residual matrices, the
// FMATRIX matrix file, varimax and oblimin rotations and factor scores.
#pragma once

#include "core/files/logical_files.h"

#include <array>
#include <string>
#include <vector>

namespace kalv::factor {

inline constexpr int kTitleLength = 100;
inline constexpr int kLabelLength = 24;

// The P= words, in the order of the keyword table.
enum FactorPrintWord : int { kPrintDi, kPrintCo, kPrintU, kPrintXp, kPrintMo, kPrintCor,
                             kPrintVect, kPrintSql, kPrintPair, kPrintWordCount };

// One analysis as its statement (or dialog showing) defined it, after the
// substitutions of defaults.
struct FactorAnalysisSpec {
    int variable_count = 0;
    int max_factors = 0;               // variable_count when not given
    int residual_matrix_count = 0;
    int factor_matrix_number = 0;      // FMATRIX=; 0 not written
    int factor_scores_first = 0;       // SCORES=; 0 none
    int communality_start = 0;         // 0 unities, 1 squared multiple correlations, 2 estimates
    int estimate_count = 0;
    int communality_max_cycles = 0;
    int allow_zero_communality = 0;    // HSQ
    int eigen_max_cycles = 0;          // 0 or less: 2 n n
    int varimax_matrix_number = 0;
    int varimax_no_change_cycles = 3;
    int varimax_max_cycles = 50;
    int varimax_scores_first = 0;
    int oblimin_matrix_number = 0;
    int oblimin_no_change_cycles = 3;
    int oblimin_max_cycles = 100;
    int oblimin_scores_first = 0;
    bool oblimin_requested = false;
    bool kaiser_criterion = false;
    bool varimax_requested = false;
    bool oblimin_normalize = true;
    bool varimax_normalize = true;
    double min_percent_variance = 0.0;
    double varimax_min_angle = 0.00116;
    double varimax_convergence = 0.0000001;
    double communality_convergence = 0.005;
    double oblimin_gamma = 0.5;
    double oblimin_min_root = 0.0;
    double oblimin_convergence = 0.05;
    double oblimin_tolerance = 0.0001;
    std::vector<int> analysis_variable_list;  // as given
    std::string varimax_title = std::string(kTitleLength, ' ');
    std::string oblimin_title = std::string(kTitleLength, ' ');
    std::string analysis_title = std::string(kTitleLength, ' ');
    bool factor_matrix_write = false;
    bool varimax_matrix_write = false;
    bool oblimin_matrix_write = false;
    std::vector<double> estimates;  // ESTI=, in ascending variable order
};

// The command's private block, kept for the session.
struct FactorModuleData {
    int matrix_number = 0;   // M=; 0 from data, then 999
    int recode_number = 0;   // R=; also the base of the score sets' numbers
    int weight_variable = 0;
    std::array<bool, kPrintWordCount> print_flags{};
    int deletion_mode = 1;   // 1 pair-wise, 2 case-wise
    int union_variable_count = 0;
    int max_analysis_variables = 0;
    int analysis_count = 0;  // analyses accepted; while running, the current one
    int case_count = 0;
    int scores_set_count = 0;
    core::LogicalFile scores_file;
    bool scores_file_open = false;
    int factor_count = 0;
    bool correlation_singular = false;
    int communalities_initialised = 0;
    int communality_cycle = 0;
    FactorAnalysisSpec spec;                // the analysis being run
    std::vector<FactorAnalysisSpec> specs;  // every accepted analysis, in order
    std::vector<int> variable_list;         // the union of the analyses' variables, ascending
};

FactorModuleData& factor_module_data();

// The substitutions of defaults for values not given (0 or less).
void substitute_analysis_defaults(FactorAnalysisSpec& spec);

// Adds an accepted analysis to the list and its variables to the union.
void accept_factor_analysis(const FactorAnalysisSpec& spec);

// The command entry.
void run_factor_analysis_command();

// Reads the general statement and the analysis statements (or dialog 192),
// builds the union of the variables and, for data input, has the correlation
// engine store their correlations as matrix 999.
void read_factor_analysis_options();

}  // namespace kalv::factor
