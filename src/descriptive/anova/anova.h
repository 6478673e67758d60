// ANOVA: one-way analyses of variance. Every pair of a control variable and a
// different dependent variable of an analysis is one table, in which the
// cases are grouped by the control's codes 0 to MAXC: per code the counts,
// means, deviations and sums, then the sums of squares, eta, Kelley's
// epsilon, omega squared and the F test; per REPETITION= group and for the
// whole data or each REPVAR= run.
#pragma once

#include "core/matrix/weighted_sums.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kalv::descriptive {

// The REPVAR value before the first run.
inline constexpr int kNoAnovaRunValue = -1500000000;

// The largest number of code cells (codes 0 to 998).
inline constexpr int kMaxAnovaCodeCells = 999;

// What DELETE= leaves out of a table by the control value.
enum AnovaMissingDataOption : int {
    kAnovaKeepAll = 0,
    kAnovaDeleteMd1 = 1,
    kAnovaDeleteMd2 = 2,
    kAnovaDeleteBoth = 3,
};

// One accepted analysis statement, kept until the tables are built.
struct AnovaAnalysisRecord {
    int MissingDataOption = kAnovaKeepAll;
    std::vector<int> Independent;  // control variables, as given
    std::vector<int> Dependent;
};

// One table: positions in VariableList once built.
struct AnovaTable {
    int Control = 0;
    int Dependent = 0;
    int MissingDataOption = kAnovaKeepAll;
};

// The command's private block, kept for the session.
struct AnovaState {
    int CurrentRunValue = kNoAnovaRunValue;
    int RunCounter = 0;
    int AcceptedCases = 0;
    int ListLength = 0;
    int TableCount = 0;
    int IndependentTotal = 0;
    int DependentTotal = 0;
    int RepetitionGroupVariable = 0;  // REPETITION= variable, then its position; 0 none
    int RecodeNumber = 0;
    int WeightVariable = 0;           // WT=; 0 unweighted (the weight is VariableList's last entry)
    int RepetitionRunVariable = 0;    // REPVAR=, then its position; 0 none
    int ListingLevel = 0;
    int VariableCount = 0;
    int LargestList = 0;
    long long TableSlots = 0;         // the sum of independent x dependent counts
    int RepetitionGroupCount = 1;
    int CodeCells = 11;               // MAXC + 1, at most kMaxAnovaCodeCells
    int UnitSet = 0;
    int VariableCapacity = 0;
    std::vector<int> VariableList;
    std::vector<AnovaAnalysisRecord> Records;  // the accepted analyses, in order
};

AnovaState& anova_state();

// Weighted sums of the dependent per code cell k (1..CodeCells, code k - 1),
// table t and repetition group g, and the cases counted per table and group.
struct AnovaSums : core::WeightedCellSums {
    int CodeCells = 0;
    int TableCount = 0;
    int GroupCount = 1;
    std::vector<int> GroupCases;  // per (t, g)

    // Sizes and zeroes the arrays; false when they cannot be had.
    bool reset(int code_cells, int tables, int groups);
    std::size_t at(int k, int t, int g) const;
};

// One code row of a table.
struct AnovaCodeRow {
    int Code = 0;
    int N = 0;
    double W = 0.0;
    double PercentN = 0.0;
    double Mean = 0.0;
    double Deviation = 0.0;
    double S = 0.0;
    double PercentS = 0.0;
    double Q = 0.0;
};

// The statistics of one table and repetition group.
struct AnovaResult {
    std::vector<AnovaCodeRow> Rows;  // the codes present, in code order
    int ZeroDfRows = 0;              // codes with one case (or no weight)
    int Groups = 0;                  // codes in the totals
    int NTotal = 0;
    double WTotal = 0.0;
    double STotal = 0.0;
    double QTotal = 0.0;
    double MeanTotal = 0.0;
    double DeviationTotal = 0.0;
    double TotalSs = 0.0;
    double BetweenSs = 0.0;
    double WithinSs = 0.0;
    double Eta = 0.0;
    double EtaSquared = 0.0;
    double Epsilon = 0.0;
    double EpsilonSquared = 0.0;
    bool CorrectionTooLarge = false;  // the adjusted eta squared is not positive
    int DfBetween = 0;
    int DfWithin = 0;
    double F = 0.0;
    double OmegaSquared = 0.0;
    double EffectSize = 0.0;
    double P = 1.0;
};

// The command entry.
void run_anova_command();

// Options (run file or dialog 171) into the state's records; AbortFlag on
// failure or cancel.
void read_anova_options();

// The numbered list of tables, VariableList, GETDIC and SETDIC.
void build_anova_tables(std::vector<AnovaTable>& tables);

// The data pass over all REPVAR= runs, printing each run's tables as it ends.
void accumulate_anova_data(AnovaSums& sums, const std::vector<AnovaTable>& tables);

// The tables of one run.
void print_anova_table(const AnovaSums& sums, const std::vector<AnovaTable>& tables);

// The statistics of table t (1-based) in repetition group g.
AnovaResult compute_anova_table(const AnovaSums& sums, int t, int g);

}  // namespace kalv::descriptive
