// T-TEST run as the statement loop runs it in batch, on the ten-case fixture:
// V1 = 12 15 11 18 14 20 16 13 17 19, group V2 = 1 1 1 2 1 2 1 1 3 2. The
// numbers come from R (tests/e2e/ttest_basic/SOURCE.md).
#include "descriptive/ttest/ttest.h"

#include "command_test_fixture.h"
#include "core/cases/unit_sets.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::TestVariable;

// Parallel with kGroups and kWeights, one entry per case, so a change to one list alone shifts the
// expected figures. The scores add to 155, which gives the mean of 15.5. Group 1 holds 12, 15, 11,
// 14, 16 and 13 (mean 13.5), and group 2 holds 18, 20 and 19 (mean 19).
const std::vector<int> kScores = {12, 15, 11, 18, 14, 20, 16, 13, 17, 19};
const std::vector<int> kGroups = {1, 1, 1, 2, 1, 2, 1, 1, 3, 2};
// These add to 14, and the weighted scores add to 210, hence the weighted mean of 15.000. Inside
// group 1 they add to 10, inside group 2 to 3.
const std::vector<int> kWeights = {1, 2, 1, 1, 2, 1, 1, 3, 1, 1};

// A case: score (columns 1-2), group (3-4), weight (5-6), run code (7).
std::string record(int score, int group, int weight, int run) {
    // The widths must stay in step with the columns declared in TtestCommandTest::write_cases.
    // record(12, 1, 1, 1) gives "12 1 11", seven characters. The %2d widths are minimums, so a
    // number of three digits would push the later fields out of their columns.
    char text[16];
    std::snprintf(text, sizeof text, "%2d%2d%2d%d", score, group, weight, run);
    return text;
}

// Every case gets the same run code. The loop goes by the length of kScores, so a list passed as
// weights needs at least ten entries.
std::vector<std::string> ttest_fixture(const std::vector<int>& weights = kWeights, int run = 1) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kScores.size(); ++i) lines.push_back(record(kScores[i], kGroups[i], weights[i], run));
    return lines;
}

// Writes the survey, runs the command from a run file and leaves the printed lines to be searched.
// Those lines pile up over the runs inside one test, so a test that runs the command twice counts
// the output of both.
class TtestCommandTest : public BatchCommandTest {
protected:
    TtestCommandTest() : BatchCommandTest("T-TEST") {}

    // The weight's MD1 is 99, the run code's 9.
    void write_cases(const std::vector<std::string>& lines) {
        // Start column and width follow the case number and type in each entry: 1-2, 3-4, 5-6 and
        // 7, the same layout that record() prints.
        write_dictionary({TestVariable(1, 'C', 1, 2, 0, 1500000000, 1600000000, "Score"),
                          TestVariable(2, 'C', 3, 2, 0, 1500000000, 1600000000, "Group"),
                          TestVariable(3, 'C', 5, 2, 0, 99),
                          TestVariable(4, 'C', 7, 1, 0, 9, 1600000000, "Run")});
        write_text_data(lines);
    }

    // The lines are the run file in order: an optional INCLUDE, the title, the general options
    // (blank for none), then one statement per analysis. END may be left out, in which case the
    // end of the file closes the list. The unit is closed afterwards because several tests call
    // this more than once.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_ttest_command();
        core::close_statement_unit(core::kMainRunfileUnit);
    }
};

TEST_F(TtestCommandTest, OneSampleAndTwoGroupBlocks) {
    write_cases(ttest_fixture());
    // The second analysis gives no G1 or G2, so it also checks that the group codes default to 1
    // and 2.
    run({"Fixture", "", "VARS=V1 MEAN=14", "VARS=V1 GROUP=V2", "END"});
    ASSERT_FALSE(core::aborted());
    // T is (15.5 - 14) / 0.95743 = 1.5667, where the standard error is 3.0277 / sqrt(10), and the
    // degrees of freedom are 10 - 1.
    EXPECT_TRUE(printed_in_order({" 10 cases accepted", " Analysis 1",
                                  " Mean (or paired difference) vs. Hypothesized Value", "    V1    Score",
                                  "    Hypothesized value  14.000", "                  Mean  15.500",
                                  "    Standard Deviation  3.0277", "        Standard Error  0.95743",
                                  "                     N  10", "   T 1.56670 DF 9  Probability 0.15"}));
    // V2 = 3 is in neither group.
    EXPECT_TRUE(printed_in_order({" Analysis 2", " Difference Between Two Means", "    V1    Score",
                                  "    Group variable: V2    Group",
                                  "                          Group One      Group Two     Difference",
                                  "                            Code 1         Code 2",
                                  "                 Mean =     13.500         19.000        -5.5000",
                                  "   Standard Deviation =     1.8708         1.0000",
                                  "                    N =          6              3",
                                  "   Separate Variances:  Z -5.74  Probability 0.00",
                                  "     Pooled Variances:  T -4.66  Probability 0.00  DF 7"}));
    // This longer message belongs to a run in which no report could begin. It differs from " Not
    // enough data.", which is printed inside a single analysis.
    EXPECT_FALSE(was_printed(" Not enough data to continue."));
    // The command has to give its unit set back however it ends. The tests for a missing analysis
    // and for a cancelled dialog check the same thing on the failing paths.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

// Both counts matter here. The standard error divides by the sum of weights, 2.7314 / sqrt(14) =
// 0.72999, while the degrees of freedom still come from the number of cases, 10 - 1 = 9.
TEST_F(TtestCommandTest, WeightedOneSampleUsesWeightedNForTheStandardError) {
    std::vector<std::string> lines = ttest_fixture();
    // Weights 0, -1, missing (MD1) and unreadable: accepted, deleted, adding nothing.
    for (const char* weight : {" 0", "-1", "99", "xx"}) lines.push_back("50 1" + std::string(weight) + "1");
    write_cases(lines);
    run({"Weighted", "WT=V3", "VARS=V1 MEAN=14", "VARS=V1 GROUP=V2"});
    ASSERT_FALSE(core::aborted());
    // Accepted counts them too: 14, equal to the sum of weights, which is then not printed.
    EXPECT_TRUE(printed_in_order({" Weighting the data by variable V3", " 14 cases accepted",
                                  " 4 cases deleted for missing data", "                  Mean  15.000",
                                  "    Standard Deviation  2.7314", "        Standard Error  0.72999",
                                  "                     N  10", "            Weighted N  14.000",
                                  "   T 1.36989 DF 9  Probability 0.20",
                                  " Significance tests are not appropriate for t with weighted data."}));
    // Group one's mean is 136 / 10 = 13.600. Z divides each variance by its sum of weights: -5.4 /
    // sqrt(1.5646 * 1.5646 / 10 + 1 / 3) = -7.10. DF stays 6 + 3 - 2 = 7, by cases.
    EXPECT_TRUE(printed_in_order({"                 Mean =     13.600         19.000        -5.4000",
                                  "   Standard Deviation =     1.5646         1.0000",
                                  "                    N =          6              3",
                                  "           Weighted N =     10.000         3.0000",
                                  "   Separate Variances:  Z -7.10  Probability 0.00",
                                  "     Pooled Variances:  T -4.43  Probability 0.00  DF 7",
                                  " Significance testing is not appropriate for T/Z with weighted data."}));
}

// Calls the compute functions directly, with group figures that would be awkward to reach through
// data. Whatever the reason a test can't be made, its statistics must come back as plain zeros and
// not as the result of a division by zero.
TEST_F(TtestCommandTest, TestsThatCannotBeMadeAreNotMade) {
    struct Case {
        TtestGroup group;
        int df;
        bool enough;
    };
    // Each group is given as mean, standard deviation, number of cases and sum of weights.
    const Case cases[] = {
        {{5.0, 0.0, 4, 4.0}, 3, true},   // equal values: no variance to test by
        {{5.0, 0.0, 1, 1.0}, 0, false},  // one case
        {{5.0, 0.0, 3, 0.9}, 2, false},  // weights adding to less than 1
        {{0.0, 0.0, 0, 0.0}, 0, false},  // no case: no degree of freedom either
    };
    for (const Case& c : cases) {
        const OneSampleTest test = compute_one_sample_test(c.group, 3.0, true);
        EXPECT_FALSE(test.Varies) << c.group.N;
        EXPECT_EQ(test.StandardError, 0.0) << c.group.N;
        EXPECT_EQ(test.T, 0.0) << c.group.N;
        EXPECT_EQ(test.Df, c.df) << c.group.N;
        // Enough and Varies are separate answers. Four equal values are enough cases without
        // variance, which the report words as " No variance."; too few cases are reported as " Not
        // enough data."
        EXPECT_EQ(test.Enough, c.enough) << c.group.N;
    }
    // An empty second group, or one of a single case, or two groups of equal
    // values: the difference stands, no test is made.
    const std::pair<TtestGroup, TtestGroup> pairs[] = {{{13.5, 1.87, 6, 6.0}, {}},
                                                       {{13.5, 1.87, 6, 6.0}, {15.0, 0.0, 1, 1.0}},
                                                       {{13.5, 0.0, 6, 6.0}, {15.0, 0.0, 4, 4.0}}};
    for (const auto& [first, second] : pairs) {
        const TwoGroupTest test = compute_two_group_test(first, second, false);
        EXPECT_FALSE(test.Varies) << second.N;
        // Only the third pair has more than one case in its second group, so it alone is enough
        // and fails on variance instead.
        EXPECT_EQ(test.Enough, second.N > 1) << second.N;
        EXPECT_EQ(test.Difference, 13.5 - second.Mean);
        EXPECT_EQ(test.Z, 0.0);
        EXPECT_EQ(test.T, 0.0);
        // Zero even for the third pair, where 6 + 4 cases would give 8. The one-sample test
        // differs: it keeps its degrees of freedom, 3 for four equal values, when there is no
        // variance.
        EXPECT_EQ(test.Df, 0);
    }
    // One group of equal values is tested by the other's variance: d = 3.5,
    // Z = 3.5 / sqrt(4 / 4), pooled variance 3 * 4 / 8.
    const TwoGroupTest test = compute_two_group_test({13.5, 0.0, 6, 6.0}, {10.0, 2.0, 4, 4.0}, false);
    EXPECT_TRUE(test.Varies);
    EXPECT_NEAR(test.Z, 3.5, 1e-12);
    // The pooled variance 1.5 times (1/6 + 1/4) is 0.625, so T is 3.5 / 0.7906, about 4.43. Z is
    // smaller, which shows that the two statistics do not share one variance.
    EXPECT_NEAR(test.T, 3.5 / std::sqrt((1.0 / 6 + 1.0 / 4) * 1.5), 1e-12);
    EXPECT_EQ(test.Df, 8);
}

// Every score is 12, so the one-sample test has a difference of -2 and the group tests one of 0,
// in each case with a variance of zero to divide by. The tabular statement checks that the other
// layout also gets through this.
TEST_F(TtestCommandTest, EqualValuesSayThereIsNoVariance) {
    // Group 2 of the fixture's first two cases, both scores alike.
    write_cases({record(12, 1, 1, 1), record(12, 1, 1, 1), record(12, 2, 1, 1), record(12, 2, 1, 1)});
    run({"Alike", "", "VARS=V1 MEAN=14", "VARS=V1 GROUP=V2", "VARS=V1 GROUP=V2 TABULAR", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" Analysis 1", "                     N  4", " No variance.", " Analysis 2",
                                  "                    N =          2              2", " No variance."}));
    // Searches all the printed lines, because a probability beside " No variance." would read as a
    // test that had been made.
    for (const std::string& line : printed()) EXPECT_EQ(line.find("Probability"), std::string::npos) << line;
}

// The groups are chosen so that Z and the pooled T are both -1.96, leaving the tail as the only
// difference. The two-sided normal tail gives 0.04999..., whereas a t with 2 degrees of freedom
// would give about 0.19.
TEST_F(TtestCommandTest, SeparateVarianceZTakesTheNormalTail) {
    // d = -1.96 over sqrt(1/2 + 1/2): Z = -1.96; the pooled t has 2 degrees of freedom.
    const TwoGroupTest test = compute_two_group_test({0.0, 1.0, 2, 2.0}, {1.96, 1.0, 2, 2.0}, false);
    EXPECT_NEAR(test.Z, -1.96, 1e-12);
    EXPECT_NEAR(test.PZ, 0.0499957903, 1e-9);
    EXPECT_NEAR(test.T, -1.96, 1e-12);
    EXPECT_EQ(test.Df, 2);
}

// A case whose code matches both G1 and G2 is counted in group one only: the six cases with code 1
// give N = 6 and 0, not 6 and 6.
TEST_F(TtestCommandTest, EqualGroupCodesLeaveGroupTwoEmpty) {
    write_cases(ttest_fixture());
    run({"Same codes", "", "VARS=V1 GROUP=V2 G1=1 G2=1"});
    ASSERT_FALSE(core::aborted());
    // No probability of 0 that would read as significant: the test is not
    // made. The empty group has no mean or deviation, nor a difference.
    EXPECT_TRUE(printed_in_order({"                 Mean =     13.500", "   Standard Deviation =     1.8708",
                                  "                    N =          6              0", " Not enough data."}));
    EXPECT_FALSE(was_printed("   Separate Variances:  Z 0.00  Probability 0.00"));
}

TEST_F(TtestCommandTest, WithoutDataTheTestIsNotMade) {
    write_cases(ttest_fixture());
    // No case has V2 = 7, so the filter turns all ten away. Without a REPVAR the analysis is still
    // reported, with blank figures and N 0.
    run({"INCLUDE V2=7", "Nothing", "", "VARS=V1 MEAN=14"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" 0 cases accepted", " Analysis 1", "                  Mean",
                                  "    Standard Deviation", "                     N  0", " Not enough data."}));
    EXPECT_FALSE(was_printed("   T 0.00000 DF 0  Probability 0.00"));
    EXPECT_FALSE(was_printed(" Not enough data to continue."));
}

// A run is a stretch of neighbouring cases with the same code, not all the cases that share it.
// Codes 3, 3, 5 make two reports, and 3, 5, 3 make three, since the second 3 starts a new run.
TEST_F(TtestCommandTest, RepvarRunsEachGetTheirReport) {
    struct Case {
        std::vector<int> runs;
        int reports;
    };
    const Case cases[] = {{{3, 3, 5}, 2}, {{3, 5, 3}, 3}};
    int reports = 0;
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < c.runs.size(); ++i) lines.push_back(record(kScores[i], 1, 1, c.runs[i]));
        write_cases(lines);
        run({"Runs", "REPVAR=V4", "VARS=V1 MEAN=14"});
        ASSERT_FALSE(core::aborted());
        // Kept as a running total because the printed lines of the first pass are still there on
        // the second: 2 is expected first, then 2 + 3 = 5.
        reports += c.reports;
        EXPECT_EQ(count_lines(" Analysis 1"), reports) << c.runs.size();
    }
    // The sorted runs: 3 with two cases, 5 with one.
    const std::string label(16, ' ');
    // These lines come from the first pass: the scores 12 and 15 in run 3 average 13.5, and run 5
    // holds the single score 11. The 16 blanks stand where the label of the run code would be.
    EXPECT_TRUE(printed_in_order({" Repetition variable Run: 3 " + label + " 2 cases", "                  Mean  13.500",
                                  " Repetition variable Run: 5 " + label + " one case",
                                  "                  Mean  11.000"}));
}

// With every run code missing, all ten cases are deleted and no run ever starts. Unlike the empty
// INCLUDE without REPVAR, this leaves no analysis to print, so only the closing message appears.
TEST_F(TtestCommandTest, RunsWithoutAcceptedCasesAreNotReported) {
    std::vector<std::string> lines;
    for (int score : kScores) lines.push_back(record(score, 1, 1, 9));  // every run code is its MD1
    write_cases(lines);
    run({"No run", "REPVAR=V4", "VARS=V1 MEAN=14"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Not enough data to continue."));
    // No run began: no run value to name.
    EXPECT_TRUE(printed_in_order({" 0 cases accepted", " 10 cases deleted for missing data"}));
    EXPECT_FALSE(was_printed(" Repetition variable Run: -1500000000 " + std::string(16, ' ') + " 0 cases"));
    EXPECT_FALSE(was_printed(" Analysis 1"));
}

// Runs the same three statements without and with a weight. The expected counts therefore cover
// both runs: three tables in each, every table number twice.
TEST_F(TtestCommandTest, TabularAnalysesAreNumberedByTable) {
    for (const char* weight : {"", "WT=V3"}) {
        write_cases(ttest_fixture());
        run({"Tables", weight, "VARS=V1 MEAN=14 TABULAR", "VARS=V1 GROUP=V2 TABULAR", "VARS=V1 MEAN=14 TABULAR"});
        ASSERT_FALSE(core::aborted()) << weight;
    }
    EXPECT_EQ(count_lines(" Analysis 1"), 2);
    EXPECT_EQ(count_lines(" Analysis 2"), 2);
    EXPECT_EQ(count_lines(" Analysis 3"), 2);
    // Two per run. The first and third statements are both one-sample tests, but the group table
    // between them keeps them in separate tables, and the heading is printed again.
    EXPECT_EQ(count_lines(" Testing Hypothesized Mean"), 4);
    const std::string columns = "            Name                    Mean        Mean      Deviation     Error          N";
    EXPECT_EQ(count_lines(columns + "       t        p(t)     df"), 2);
    EXPECT_EQ(count_lines(columns + "   Weighted N        t        p(t)     df"), 2);
    // A9, A26, 4G12.4, I7, then G13.5, F6.2 and I7 (with a weight G15.5, G13.5, F7.2, I7).
    EXPECT_EQ(count_lines("   V1    Score                      14.00       15.50       3.028      0.9574         10"
                          "   1.5667      0.15      9"),
              2);
    // The weighted rows carry the extra 14.000 column and the figures of the weighted one-sample
    // test: mean 15.00, standard error 0.7300, t 1.3699.
    EXPECT_EQ(count_lines("   V1    Score                      14.00       15.00       2.731      0.7300         10"
                          "     14.000       1.3699       0.20      9"),
              2);
    // Found once only, as the weighted run has other means for the same analysis (13.60 and a
    // difference of -5.400).
    EXPECT_EQ(count_lines("   V1       13.50       19.00      -5.500        1.8708         1.0000           6"
                          "       3        -5.745     0.00    -4.660     0.00       7  Score"),
              1);
}

TEST_F(TtestCommandTest, TabularCountsOfMillionsWidenTheirColumns) {
    // Fixed 2-byte records written at test time: 1,000,000 cases of group 1
    // alternating scores 2 and 4, 100,376 of group 2 alternating 5 and 7, and
    // scores 1, 2, 3 in group 3.
    write_dictionary({TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "Score"),
                      TestVariable(2, 'C', 2, 1, 0, 1500000000, 1600000000, "Group")},
                     2);
    // Each string is a block of 2-byte records, score then group, and the number is how often it
    // is repeated. "2141" is score 2 and score 4 in group 1, so 500,000 repeats make a million
    // cases. The three cases of group 3 count in the one-sample test alone: N is 1,100,379 there,
    // while the group test has 1,100,376 - 2 degrees of freedom.
    write_record_runs({{"2141", 500000}, {"5272", 50188}, {"132333", 1}});
    run({"Large groups", "", "VARS=V1 MEAN=3 TABULAR", "VARS=V1 GROUP=V2 TABULAR"});
    ASSERT_FALSE(core::aborted());
    // N = 1,100,379 and df = 1,100,378 no longer run into the standard error
    // and the probability before them.
    EXPECT_TRUE(printed_in_order(
        {"            Name                    Mean        Mean      Deviation     Error           N       t        p(t)"
         "      df",
         "   V1    Score                      3.000       3.274       1.321      0.1260E-02 1100379   217.24      0.00"
         " 1100378",
         "   V1       3.000       6.000      -3.000        1.0000         1.0000     1000000  100376        -906.1     0.00"
         "    -906.1     0.00 1100374  Score"}));
}

TEST_F(TtestCommandTest, TableColumnsWidenForTenMillionCases) {
    // The sums as the data pass leaves them, with groups too large to read
    // in a test: 10,000,000 and 12,000,000 cases give df 21,999,998. Each
    // cell: origin (the mean), cases, weight, deviations' sum 0 and the sum
    // of squares (n - 1) s^2 for the standard deviations 1, 1 and 2.
    TtestState& state = ttest_state();
    // The state is filled by hand because run_ttest_command, which would set it from the
    // statements, is bypassed. Starting from a fresh TtestState keeps earlier settings out.
    state = TtestState{};
    state.UnitSet = 1;
    state.VariableList = {1, 2};
    // In order: variable, hypothesized mean, group variable, the two group codes, tabular. A group
    // variable of 0 marks the second entry as a one-sample test, so its group codes play no part.
    const std::vector<TtestAnalysis> analyses = {{1, 0.0, 2, 1, 2, true}, {1, 0.0, 0, 1, 2, true}};
    TtestSums sums;
    ASSERT_TRUE(sums.reset(2, 2, 1));
    // The first index picks the group and the second the analysis. A one-sample analysis uses
    // group 1 only, which is why the third cell is at(1, 2, 1) and there is no at(2, 2, 1).
    sums.Cells[sums.at(1, 1, 1)] = {3.0, 10000000, 10000000.0, 0.0, 9999999.0};
    sums.Cells[sums.at(2, 1, 1)] = {6.0, 12000000, 12000000.0, 0.0, 11999999.0};
    // The sum of squares is 4 times n - 1 for a standard deviation of 2. The standard error is
    // then 2 / sqrt(22,000,000) = 0.4264E-03, and t is 4 / 0.0004264, about 9380.8.
    sums.Cells[sums.at(1, 2, 1)] = {4.0, 22000000, 22000000.0, 0.0, 4.0 * 21999999.0};
    print_ttest_results(sums, analyses);
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order(
        {" Difference Between Two Means",
         "           Mean(1)     Mean(2)  Difference   Deviation(1)  Deviation(2)          N(1)   N(2)"
         "           Z        p(Z)       t      p(t)       df  NAME",
         "   V1       3.000       6.000      -3.000        1.0000         1.0000     10000000 12000000"
         "        -7006.     0.00    -7006.     0.00 21999998",
         " Testing Hypothesized Mean",
         "            Name                    Mean        Mean      Deviation     Error            N       t        p(t)"
         "       df",
         "   V1                               0.000       4.000       2.000      0.4264E-03 22000000   9380.8      0.00"
         " 21999999"}));
}

TEST_F(TtestCommandTest, HostileValuesStayWithinTheSums) {
    // Wide fields: the extremes of 32-bit codes, a value too large to read,
    // text, and weights from the tiny to the huge.
    write_dictionary({TestVariable(1, 'D', 1, 12, 0, 1500000000, 1600000000, "Wide"),
                      TestVariable(2, 'C', 13, 12, 0, 1500000000, -2147483647, "Code"),
                      TestVariable(3, 'D', 25, 12, 0, 1500000000, 1600000000, "Weight")});
    // Right-aligns every field in 12 columns to match the dictionary above. A field may be at most
    // 12 characters long, as 12 - field.size() is unsigned and would wrap round for a longer one.
    const auto line = [](std::vector<std::string> fields) {
        std::string text;
        for (const std::string& field : fields) text += std::string(12 - field.size(), ' ') + field;
        return text;
    };
    write_text_data({line({"1E308", "2147483647", "1E-30"}), line({"-1E308", "-2147483648", "1E+30"}),
                     line({"99999999999", "abc", "0.5"}), line({"#%", "0", "3E38"}), line({"1", "1", "nan"}),
                     line({"2", "99", "2"}), line({"3", "0", "1"})});
    // V2 serves as analysed variable, group variable, repetition factor and run variable at once,
    // so its extreme and unreadable codes pass through each of those uses. The factor's last level
    // is the range -5 to -1.
    run({"Hostile", "WT=V3 REPETITION=(V2=0/99/-5--1) REPVAR=V2", "VARS=V1,V2 GROUP=V2 G1=0 G2=99 TABULAR",
         "VARS=V1 MEAN=1E30", "VARS=V1 GROUP=V2 G1=0 G2=99", "END"});
    ASSERT_FALSE(core::aborted());
    // Only completion and at least one report are checked; no figures are expected from such
    // values.
    EXPECT_GE(count_lines(" Analysis 1"), 1);
}

// ---- options ----

TEST_F(TtestCommandTest, VariableListHoldsEachVariableOnce) {
    // The list is what has to be read from each case, the entries are what has to be tested. V1
    // with a mean and again by group is two entries, but V1 stands in the list once, joined by the
    // group variable.
    struct Case {
        std::vector<std::string> statements;
        std::vector<int> list;
        int entries;
    };
    // The last row shows that the list is in order of variable number and not of mention: V2, V3
    // and V1 are named in that order and give 1, 2, 3.
    const Case cases[] = {
        {{"VARS=V1,V2 MEAN=10"}, {1, 2}, 2},
        {{"VARS=V1 MEAN=14", "VARS=V1 GROUP=V2"}, {1, 2}, 2},  // V1 twice
        {{"VARS=V1,V2 GROUP=V2"}, {1, 2}, 2},                   // an analysed group variable
        {{"VARS=V2 GROUP=V3", "VARS=V1 MEAN=1"}, {1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        write_cases(ttest_fixture());
        std::vector<std::string> lines = {"Lists", ""};
        lines.insert(lines.end(), c.statements.begin(), c.statements.end());
        run(lines);
        ASSERT_FALSE(core::aborted()) << c.statements.front();
        EXPECT_EQ(ttest_state().VariableList, c.list) << c.statements.front();
        EXPECT_EQ(ttest_state().VariableCount, c.entries) << c.statements.front();
    }
    // From the first row alone: MEAN=10 applies to V1 and to V2, each an analysis of its own.
    EXPECT_EQ(count_lines("    Hypothesized value  10.000"), 2);
}

TEST_F(TtestCommandTest, StatementErrorsAskForTheStatementAgain) {
    struct Case {
        std::string statement;
        std::string message;
    };
    const Case cases[] = {{"VARS=V1 GROUP=V2 G1=100", " ***** G1 and G2 must be in the range 0-99."},
                          {"MEAN=14", " ***** You need to supply a variable list"}};
    for (const Case& c : cases) {
        // Nobody answers the prompt in batch: the command ends.
        write_cases(ttest_fixture());
        run({"Refused", "", c.statement});
        EXPECT_TRUE(core::aborted()) << c.statement;
        EXPECT_TRUE(was_printed(c.message)) << c.statement;
        // Clears the abort left by the refused run, which would otherwise still be set when the
        // next run is checked.
        core::run_status() = core::RunStatus{};

        // A replacement is parsed on top of the statement.
        script({"expect 123", "set 1081 VARS=V1 G1=1", "press 1"});
        // What the refused statement got right is kept. In the first case GROUP=V2 stays and only
        // G1 changes from 100 to 1; in the second MEAN=14 stays and the replacement brings the
        // missing variable list.
        run({"Replaced", "", c.statement});
        EXPECT_FALSE(core::aborted()) << c.statement;
        platform::use_dialog_script("");
    }
    // One from each replaced run. The refused runs ended before printing any analysis.
    EXPECT_EQ(count_lines(" Analysis 1"), 2);
}

// END straight after the general options is an error and not an empty success: the command aborts
// with a message, yet still releases its unit set.
TEST_F(TtestCommandTest, NoAnalysisEndsAbnormally) {
    write_cases(ttest_fixture());
    run({"Nothing", "WT=V3", "END"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** No analysis requested"));
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

// ---- dialog 170 ----

class TtestDialogTest : public TtestCommandTest {
protected:
    // Makes the command take its statements from dialog 170 instead of a run file. The survey is
    // already written here, so a test only has to supply the script of answers.
    void SetUp() override {
        TtestCommandTest::SetUp();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        write_cases(ttest_fixture());
    }
};

TEST_F(TtestDialogTest, AnswersAreLoggedAsStatements) {
    script({"expect 170", "set 1187 V3", "set 1129 V1", "set 1442 14", "press 1",
            "expect 170", "set 1442 0", "press 1441", "set 1129 V1", "press 1",
            "expect 170", "set 1443 V2", "set 1444 1", "set 1445 3", "set 1129 V1, V2", "press 1",
            "expect 170", "press 1563"});
    run_ttest_command();
    ASSERT_FALSE(core::aborted());
    // The general options are logged once, ahead of the analyses. MEAN=0.0 appears in the third
    // analysis although that showing never set a mean, and the final button is logged as END.
    const std::vector<std::string> expected = {"WT=3", "MEAN=14 VARS=V1", "MEAN=0.0 TABULAR VARS=V1",
                                               "MEAN=0.0 GROUP=V2 G1=1 G2=3 VARS=V1,V2", "END"};
    EXPECT_EQ(logged_statements(), expected);
    // One entry each from the first two showings and two from the third, which names V1 and V2.
    EXPECT_EQ(ttest_state().VariableCount, 4);
    EXPECT_TRUE(was_printed(" Significance tests are not appropriate for t with weighted data."));

    // The logged statements as a run file print the same report.
    const std::vector<std::string> from_dialog = printed();
    // Taken after the dialog's lines were copied, so that the replay can be told apart from them.
    // The title is put in front because a run file begins with one, while the dialog logged none.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    std::vector<std::string> lines = {"Replay"};
    lines.insert(lines.end(), expected.begin(), expected.end());
    run(lines);
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> all = printed();
    // Compares from the first analysis on, since what is printed before it need not agree between
    // the two ways of running.
    const auto report = [](auto first, auto last) {
        return std::vector<std::string>(std::find(first, last, " Analysis 1"), last);
    };
    // The printed lines hold both reports one after the other, so the length of the dialog's copy
    // is where the replay begins.
    const auto replayed = all.begin() + static_cast<std::ptrdiff_t>(from_dialog.size());
    EXPECT_EQ(report(replayed, all.end()), report(from_dialog.begin(), from_dialog.end()));
    EXPECT_EQ(count_lines(" Analysis 3"), 2);
}

TEST_F(TtestDialogTest, LaterShowingsCountTheEntries) {
    // The script ends at the second showing, whose captions the unanswered box lists.
    script({"expect 170", "set 1129 V1-V3", "press 1", "expect 170"});
    testing::internal::CaptureStderr();
    run_ttest_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    // V1-V3 added three entries, so the next one is the fourth. Counting showings instead would
    // give Analysis 2.
    EXPECT_NE(shown.find("Analysis 4"), std::string::npos) << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);
}

TEST_F(TtestDialogTest, EmptyVariablesAreRefusedFirstAndEndTheListLater) {
    script({"expect 170", "press 1", "expect 170", "set 1129 V1", "press 1", "expect 170", "press 1"});
    testing::internal::CaptureStderr();
    run_ttest_command();
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(core::aborted());
    // The blank entry is the general options statement, logged with nothing chosen. The refused
    // first answer leaves no analysis behind, and the empty third one becomes END.
    const std::vector<std::string> expected = {"", "MEAN=0.0 VARS=V1", "END"};
    EXPECT_EQ(logged_statements(), expected);
    EXPECT_EQ(ttest_state().VariableCount, 1);
}

TEST_F(TtestDialogTest, GeneralControlsAreReadOnceAndDoneOnlyLater) {
    // EXPECT_EXIT runs its statement in a child process, so the exit on a disabled control does
    // not end the test program. The outer parentheses make the script and the command one macro
    // argument.
    EXPECT_EXIT((script({"expect 170", "press 1563"}), run_ttest_command()),
                testing::ExitedWithCode(platform::kDialogFailureExitCode), "control 1563 is disabled");
    // Here the first showing is answered properly, so the general controls, among them the weight
    // field 1187, are tried at the second showing, when their answers have already been taken.
    for (const char* control : {"1217", "1187", "1188", "1131", "1162", "1166", "1263", "1561", "1640"}) {
        const std::vector<std::string> lines = {"expect 170", "set 1129 V1", "press 1", "expect 170",
                                                std::string("press ") + control};
        EXPECT_EXIT((script(lines), run_ttest_command()), testing::ExitedWithCode(platform::kDialogFailureExitCode),
                    std::string("control ") + control + " is disabled");
    }
}

// Cancelling drops the variables already typed in. It sets the abort as well as the cancel flag,
// and the unit set is still given back.
TEST_F(TtestDialogTest, CancelEndsTheCommand) {
    script({"expect 170", "set 1129 V1", "press 2"});
    run_ttest_command();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

}  // namespace
}  // namespace kalv::descriptive
