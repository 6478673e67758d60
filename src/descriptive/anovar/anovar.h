// ANOVAR: one-way analysis of variance with repeated measures. Each case is a
// subject, each analysis variable one condition measured on it; the command
// prints per subject group the condition means, the analysis-of-variance
// table and post hoc comparisons of every pair of conditions, for the whole
// data or for each REPVAR= run.
#pragma once

#include "core/matrix/shifted_sums.h"

#include <vector>

namespace kalv::descriptive {

// The REPVAR code of a run not yet known.
inline constexpr int kNoAnovarRunCode = -1500000000;

// The command's private block, kept for the session.
struct AnovarModuleData {
    int CurrentRepetitionCode = kNoAnovarRunCode;
    int ValidCaseCount = 0;         // cases used in the current run
    int PendingRepetitionCode = 0;  // code of the last case read
    int RunCount = 0;
    int GroupVariable = 0;       // REPETITION= variable; then its position in VariableList
    int RecodeNumber = 0;
    int WeightVariable = 0;      // WT=; then its position in VariableList (0 unweighted)
    int RepetitionVariable = 0;  // REPVAR=; then its position in VariableList (0 none)
    int ListingLevel = 0;        // 0 none, 1 PRINT=DI, 2 PRINT=CO
    int SelectedCount = 0;       // conditions, then the group, repetition and weight variables
    int VariableCapacity = 0;
    int ConditionCount = 0;
    int GroupCount = 1;
    int InputSet = 0;
    std::vector<int> VariableList;
};

AnovarModuleData& anovar_module_data();

// One run's sums per condition and group, and the cases it used.
struct AnovarSums {
    int ConditionCount = 0;
    int GroupCount = 1;
    bool Weighted = false;
    // Sums about a provisional origin, so that values sharing their leading
    // digits keep the digits they differ in. Condition i of group g is cell
    // (g - 1) * d + i - 1.
    std::vector<double> Origins;                // per group: the first condition's first value
    std::vector<double> Sums;                   // per cell: sum of w (x - origin of the group)
    std::vector<core::ShiftedMoments> Moments;  // per cell: sums about the cell's first value
    std::vector<int> Counts;           // N(g) at g - 1
    std::vector<double> Weights;       // W(g) at g - 1
    std::vector<double> Cases;         // the used cases' condition values, d per case
    std::vector<int> CaseGroups;       // the group of each used case

    // Empties the sums for d conditions and `groups` groups.
    void reset(int conditions, int groups, bool weighted);
    // Adds one used case of group g with weight w.
    void add_case(int group, double weight, const std::vector<double>& values);
};

// One pair of conditions of the post hoc tests.
struct AnovarComparison {
    int First = 0;
    int Second = 0;
    double Difference = 0.0;  // |mean_first - mean_second|
    double T = 0.0;
    double P = 0.0;
    double Bonferroni = 0.0;  // capped at 1
};

// The analysis of one group.
struct AnovarTable {
    std::vector<double> Means;
    std::vector<double> Deviations;
    double SsSubjects = 0.0, SsConditions = 0.0, SsError = 0.0, SsTotal = 0.0;
    int DfSubjects = 0, DfConditions = 0, DfError = 0, DfTotal = 0;
    double MsSubjects = 0.0, MsConditions = 0.0, MsError = 0.0;
    double F = 0.0;
    double P = 0.0;
    double EtaSquared = 0.0;
    bool ErrorMeanSquareZero = false;  // F and T cannot be formed: asterisks, no probabilities
    std::vector<AnovarComparison> Comparisons;
};

// The command entry.
void run_anovar_command();

// Options (run file or dialog 1189), heading, GETDIC, SETDIC and the list of
// condition variables; AbortFlag on failure or cancel.
void read_anovar_options(int variable_capacity);

// The data pass over all REPVAR= runs, analysing each run as it ends.
void tabulate_anovar_cases(AnovarSums& sums);

// The analysis of group g (1-based) of a run; the group needs two cases.
AnovarTable compute_anovar_table(const AnovarSums& sums, int group);

// Prints the means, the analysis-of-variance table and the post hoc tests of
// every group of the run.
void compute_anovar_tables(const AnovarSums& sums);

}  // namespace kalv::descriptive
