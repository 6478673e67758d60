// T-TEST: compares means. Each analysis tests the mean of each of its
// variables (or of a variable holding paired differences) against a
// hypothesized mean, or compares the means of two groups of cases, with a
// separate-variance Z and a pooled-variance t; per REPETITION= group and for
// the whole data or each REPVAR= run, in block form or as rows of a table.
#pragma once

#include "core/matrix/weighted_sums.h"

#include <cstddef>
#include <vector>

namespace kalv::descriptive {

// The REPVAR value before the first run.
inline constexpr int kNoTtestRunValue = -1500000000;

// One analysed variable with the settings of its analysis.
struct TtestAnalysis {
    int Variable = 0;             // the number as given, then its position in VariableList
    double HypothesizedMean = 0.0;
    int GroupVariable = 0;        // likewise; 0: a one-sample test
    int Group1Code = 1;
    int Group2Code = 2;
    bool Tabular = false;
};

// The command's private block, kept for the session.
struct TtestState {
    int AcceptedCases = 0;           // of the current run
    int RepetitionRunVariable = 0;   // REPVAR=, then its position in VariableList; 0 none
    int WeightVariable = 0;          // WT=; 0 unweighted (the weight is VariableList's last entry)
    int EntryCount = 0;              // analysis entries while reading, then VariableList's length
    int RepetitionGroupVariable = 0; // REPETITION= variable, then its position; 0 none
    int UnitSet = 0;
    int VariableCapacity = 0;
    bool EndOfData = false;
    int CurrentRunValue = kNoTtestRunValue;
    int RepetitionGroupCount = 1;
    int VariableCount = 0;           // analysis entries
    int GroupCount = 1;              // 2 as soon as an analysis compares groups
    bool NotEnoughData = false;
    int RecodeNumber = 0;
    int ListingLevel = 0;
    std::vector<int> VariableList;
};

TtestState& ttest_state();

// Weighted sums per group g (1..GroupCount), entry v (1..VariableCount) and
// repetition group r (1..RepetitionGroupCount), each about the cell's first
// value; the report takes the means and deviations from them.
struct TtestSums : core::WeightedCellSums {
    int GroupCount = 1;
    int VariableCount = 0;
    int RepetitionGroupCount = 1;
    std::vector<int> RepetitionCases;  // cases per repetition group

    // Sizes and zeroes the arrays; false when they cannot be had.
    bool reset(int groups, int variables, int repetition_groups);
    std::size_t at(int g, int v, int r) const;
};

// One group of an entry as the report takes it.
struct TtestGroup {
    double Mean = 0.0;
    double Deviation = 0.0;
    int N = 0;
    double W = 0.0;
};

// Whether a group has the cases a standard deviation needs: two or more,
// with weights adding to more than 1. Without them no test is made.
inline bool has_enough_cases(const TtestGroup& group) { return group.N > 1 && group.W > 1.0; }

struct OneSampleTest {
    double StandardError = 0.0;
    double T = 0.0;
    double P = 0.0;
    int Df = 0;
    bool Enough = false;  // the group has enough cases; else "Not enough data." stands for the test
    bool Varies = false;  // its values differ; else "No variance." stands for the test
};

struct TwoGroupTest {
    double Difference = 0.0;
    double Z = 0.0;
    double PZ = 0.0;
    double T = 0.0;
    double PT = 0.0;
    int Df = 0;
    bool Enough = false;  // both groups have enough cases
    bool Varies = false;  // the values of one group or both differ
};

// The command entry.
void run_ttest_command();

// Options (run file or dialog 170), VariableList, GETDIC and SETDIC;
// AbortFlag on failure or cancel.
void read_ttest_options(std::vector<TtestAnalysis>& analyses);

// The data pass of one repetition run.
void accumulate_ttest_data(TtestSums& sums, const std::vector<TtestAnalysis>& analyses);

// The tests of one run, every repetition group and entry.
void print_ttest_results(const TtestSums& sums, const std::vector<TtestAnalysis>& analyses);

// The test against the hypothesized mean; N is W when weighted.
OneSampleTest compute_one_sample_test(const TtestGroup& group, double hypothesized_mean,
                                      bool weighted);

// Group 1 against group 2.
TwoGroupTest compute_two_group_test(const TtestGroup& first, const TtestGroup& second,
                                    bool weighted);

}  // namespace kalv::descriptive
