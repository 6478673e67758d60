// REGRESSION's input: the pass over the cases (deletion, weights, dummies,
// repetition groups) and a correlation matrix from MATIN.
#include "regression_test_fixture.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "descriptive/correlations/correlations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalv::regression {
namespace {

// Checks which cases REGRESSION keeps and what equations come out of them. The first group of
// tests varies the twelve fixture cases, runs the whole command and reads the listing.
// RegressionMatrixTest calls the stages one by one in solve(), from reading the options to the
// statistics, so that coefficients from raw data and from a matrix file can be compared as numbers
// and not as rounded print.
class RegressionInputTest : public RegressionCommandTest {};

constexpr double kMissingV3 = 99;  // MD1 of V3

TEST_F(RegressionInputTest, CaseMissingAnyRegressionsVariableIsDeletedForAll) {
    std::vector<FixtureCase> cases = kTwelveCases;
    cases.push_back({12, 3, kMissingV3, 25, 1, 1, 1});
    // A valid value above MissingValue does not hide the missing V3.
    cases.push_back({12, 3, kMissingV3, 1550000000, 1, 1, 1});
    write_cases(cases);
    // The first regression does not use V3, yet it loses the two cases as well: 12 - 1 - 1 leaves
    // 10 degrees of freedom in both. Deletion for each regression separately would give the first
    // one 14 - 1 - 1 = 12.
    run({"Listwise", "", "DEPV=1 VARS=2", "DEPV=1 VARS=3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 12 cases accepted"));
    EXPECT_TRUE(was_printed(" 2 cases deleted for missing data"));
    // Both regressions on the twelve cases: lm(V1 ~ V2) has B 1.65876.
    EXPECT_EQ(count_lines("      RESIDUAL DEGREES OF FREEDOM (N-K-1)          10"), 2);
    EXPECT_TRUE(line_starting("    V2    Lessons                   1.6588").size() > 0);
}

TEST_F(RegressionInputTest, WeightsOfZeroOrLessDeleteTheCase) {
    std::vector<FixtureCase> cases = kTwelveCases;
    // The sixth value is V6, the weight: 0 here and -1 in the next case.
    cases.push_back({30, 1, 1, 1, 1, 0, 1});
    cases.push_back({30, 1, 1, 1, 1, -1, 1});
    write_cases(cases);
    run({"Weights", "WT=6", "DEPV=1 VARS=2-4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 2 cases deleted for missing data or invalid weights"));
    // The sum is that of the twelve cases; counting the weight of -1 would make it 16.
    EXPECT_TRUE(was_printed(" The sum of weights is 17.000"));
    EXPECT_TRUE(was_printed("      CONSTANT TERM    2.4905                         STD. ERROR   4.34565"));
}

TEST_F(RegressionInputTest, GroupsThatCannotBeAnalysed) {
    struct Case {
        std::vector<FixtureCase> data;
        std::string message;
    };
    std::vector<FixtureCase> constant = kTwelveCases;
    // One value for all cases leaves V3 without variance, while V1 and V2 still vary.
    for (FixtureCase& c : constant) c.v3 = 7;
    const Case cases[] = {
        {{kTwelveCases[0], kTwelveCases[1]}, " Not enough data."},
        {constant, " No variance for one or more variables"},
    };
    for (const Case& c : cases) {
        write_cases(c.data);
        run({"Little", "", "DEPV=1 VARS=2,3"});
        core::close_statement_unit(core::kMainRunfileUnit);
        // Neither problem aborts the command; it prints its message and goes without a regression.
        ASSERT_FALSE(core::aborted()) << c.message;
        EXPECT_EQ(count_lines(c.message), 1) << c.message;
    }
    EXPECT_FALSE(printed_containing("STANDARD REGRESSION"));
}

TEST_F(RegressionInputTest, SmallValuesHaveTheirVariance) {
    // V3 = 0.0001 ... 0.0010: d = 8.25e-7, far above any rounding.
    std::vector<FixtureCase> cases(kTwelveCases.begin(), kTwelveCases.begin() + 10);
    // The squared deviations of 1 to 10 add up to 82.5, and dividing the values by 10000 scales
    // that by 1e-8 to 8.25e-7. A fixed cut-off for zero variance above this would refuse good
    // data.
    for (std::size_t k = 0; k < cases.size(); ++k) cases[k].v3 = static_cast<double>(k + 1) / 10000;
    write_cases(cases);
    run({"Small", "", "DEPV=1 VARS=3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_FALSE(printed_containing("No variance"));
    // lm(V1 ~ V3): B 5006.06, SIGMA(B) 2496.33.
    EXPECT_TRUE(line_starting("    V3    Errors                    5006.1       2496.3").size() > 0);
}

TEST_F(RegressionInputTest, DummyCodesTruncateTheValue) {
    // Truncating 2.7 gives code 2. Rounding would give 3, the last code, which has no dummy, and
    // the coefficients would change.
    std::vector<FixtureCase> cases = kTwelveCases;
    for (FixtureCase& c : cases)
        if (c.v5 == 2) c.v5 = 2.7;  // still code 2
    write_cases(cases);
    run({"Truncated", "CAT", "V5(1,2,3)", "DEPV=1 VARS=2,5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(line_starting("    V5-1  Group                    0.51952").size() > 0);
    EXPECT_TRUE(line_starting("    V5-2  Group                    0.77500").size() > 0);
}

TEST_F(RegressionInputTest, RepetitionGroupsRunOneCycleEach) {
    std::vector<FixtureCase> cases(kTwelveCases.begin(), kTwelveCases.begin() + 5);
    // The first two cases form one group and the next three another. With one predictor the first
    // has 2 - 1 - 1 = 0 degrees of freedom and cannot be solved; the second has 3 - 1 - 1 = 1.
    const double terms[] = {1, 1, 2, 2, 2};
    for (std::size_t k = 0; k < cases.size(); ++k) cases[k].v7 = terms[k];
    write_cases(cases);
    run({"Runs", "REPV=7", "DEPV=1 VARS=2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(" Not enough data."), 1);
    // The failure of the first group must not keep the second from being analysed.
    EXPECT_EQ(count_lines(" STANDARD REGRESSION"), 1);
    EXPECT_TRUE(line_starting(" Repetition variable Term: 1").ends_with("2 cases"));
    EXPECT_TRUE(line_starting(" Repetition variable Term: 2").ends_with("3 cases"));
    // Cases 3-5: lm(V1 ~ V2) of 9.8, 15.1, 14.0 on 1, 4, 3.
    EXPECT_TRUE(was_printed("      RESIDUAL DEGREES OF FREEDOM (N-K-1)           1"));
    EXPECT_TRUE(line_starting("    V2    Lessons                   1.8143").size() > 0);
}

// The sums of the fixture's regressions, kept for a comparison.
struct Solution {
    // Predictors only, in the order of the equation, with SigmaB in step.
    std::vector<double> B;
    std::vector<double> SigmaB;
    double RSquared = 0.0;
};

class RegressionMatrixTest : public RegressionCommandTest {
protected:
    // The options and the input of one cycle, then the first regression solved.
    Solution solve(const std::vector<std::string>& lines) {
        // Starts from an empty state, since a test may call this twice and Definitions.at(0) must
        // be the regression just read.
        regression_state() = RegressionState{};
        open_run_file(lines);
        read_regression_options();
        EXPECT_FALSE(core::aborted());
        compute_regression_correlations();
        EXPECT_FALSE(core::aborted());
        core::close_statement_unit(core::kMainRunfileUnit);
        // The sets can go before solving because the equation is set up from the sums already
        // computed.
        free_both_sets();
        RegressionEquation equation;
        Solution solution;
        if (!set_up_regression(regression_state().Definitions.at(0), equation) ||
            !solve_standard_regression(equation)) {
            // A fatal gtest assertion cannot be used in a function that returns a value, so the
            // failure is recorded and an empty Solution returned.
            ADD_FAILURE() << "not solved";
            return solution;
        }
        // Has to come before the loop, which reads Sigma.
        compute_regression_statistics(equation);
        // Entry n is the dependent variable, so three predictors give n = 4 and l runs from 1 to
        // 3. at() counts from 1, while B and q count from 0.
        for (int l = 1; l < equation.n; ++l) {
            const double inverse = equation.at(l, l);
            solution.B.push_back(equation.B[static_cast<std::size_t>(l - 1)]);
            solution.SigmaB.push_back(std::sqrt(inverse) * equation.Sigma /
                                      equation.q[static_cast<std::size_t>(l - 1)]);
        }
        solution.RSquared = equation.RSquared;
        return solution;
    }

    // Returns void because ASSERT_EQ leaves the function with a plain return.
    void write_matrix_file(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file(name, text);
        ASSERT_EQ(core::assign_file("MATIN", path(name)), core::AssignStatus::Done);
    }
};

TEST_F(RegressionMatrixTest, MatrixFromCorrelationsGivesTheRawDataRegression) {
    write_cases(kTwelveCases);
    const Solution raw = solve({"Raw", "", "DEPV=1 VARS=2-4"});

    // Both commands run in one process, so the current name is changed by hand before each file is
    // assigned: CORRELATIONS for MATOUT, then REGRESSION for MATIN.
    core::session_state().CurrentCommandName = "CORRELATIONS";
    ASSERT_EQ(core::assign_file("MATOUT", path("reg.mat")), core::AssignStatus::Done);
    open_run_file({"Matrix", "VARS=1-4 WRITE"});
    descriptive::run_correlations_command();
    ASSERT_FALSE(core::aborted());
    core::close_statement_unit(core::kMainRunfileUnit);
    free_both_sets();

    core::session_state().CurrentCommandName = "REGRESSION";
    ASSERT_EQ(core::assign_file("MATIN", path("reg.mat")), core::AssignStatus::Done);
    const Solution matrix = solve({"From the matrix", "M=1", "DEPV=1 VARS=2-4"});
    EXPECT_TRUE(was_printed(" Using input matrix 1, based on 12 cases  CORRELATIONS"));
    // solve() returns empty vectors when it fails, and the loop below indexes three elements.
    ASSERT_EQ(matrix.B.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(matrix.B[k], raw.B[k], 1e-6) << k;
        EXPECT_NEAR(matrix.SigmaB[k], raw.SigmaB[k], 1e-6) << k;
    }
    EXPECT_NEAR(matrix.RSquared, raw.RSquared, 1e-6);
    // Ties the raw result to an outside value; the comparisons above show only that the two ways
    // agree.
    EXPECT_NEAR(raw.B[0], 0.9028899, 1e-7);  // lm
}

TEST_F(RegressionMatrixTest, MatrixErrors) {
    // Each row of the lower triangle starts with the variable's name and ends with the 1.0 of the
    // diagonal.
    const std::vector<std::string> correlations = {
        "MATRIX,1", "TITLE,Hand made", "CASES,12", "NAMES,V1 Score,V2 Lessons,V3 Errors",
        "V1 Score, 1.0", "V2 Lessons, 0.98277966, 1.0", "V3 Errors,-0.79804586,-0.82117006, 1.0"};
    struct Case {
        bool with_means;
        std::string statement;
        std::string message;
    };
    // The first case leaves out the MEANS and STD lines; the second has them but asks for V4,
    // while the matrix names only V1 to V3.
    const Case cases[] = {
        {false, "DEPV=1 VARS=2,3", "Means and standard deviations required but not present in matrix file"},
        {true, "DEPV=1 VARS=2-4", "Variable 4 not in matrix"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = correlations;
        if (c.with_means) lines.insert(lines.end(), {"MEANS,13.175,2.75,2.9833333", "STD,2.5060382,1.4847712,0.74934315"});
        write_matrix_file("hand.mat", lines);
        run({"Hand made", "M=1", c.statement});
        core::close_statement_unit(core::kMainRunfileUnit);
        EXPECT_TRUE(core::aborted()) << c.message;
        EXPECT_TRUE(was_printed(" ***** " + c.message)) << c.message;
        // Clears the abort that this case was meant to cause, so that the next one starts fresh
        // and has to cause its own.
        core::run_status() = core::RunStatus{};
    }
}

}  // namespace
}  // namespace kalv::regression
