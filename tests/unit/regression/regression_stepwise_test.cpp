// Step-wise regression on the Hald cement data (V1-V4 = x1-x4, V5 = y) and
// on the twelve-case fixture, against R's add1/drop1 F tests at each step
// (tests/e2e/regression_stepwise/SOURCE.md), and on correlation matrices.
#include "near_perfect_fixture.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"

#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace kalv::regression {
namespace {

class StepwiseTest : public RegressionCommandTest {
protected:
    void write_hald() {
        write_dictionary({core::TestVariable(1, 'C', 1, 6, 0, 1500000000, 1600000000, "x1"),
                          core::TestVariable(2, 'C', 7, 6, 0, 1500000000, 1600000000, "x2"),
                          core::TestVariable(3, 'C', 13, 6, 0, 1500000000, 1600000000, "x3"),
                          core::TestVariable(4, 'C', 19, 6, 0, 1500000000, 1600000000, "x4"),
                          core::TestVariable(5, 'C', 25, 6, 0, 1500000000, 1600000000, "y")});
        write_text_data({"     7    26     6    60  78.5", "     1    29    15    52  74.3",
                         "    11    56     8    20 104.3", "    11    31     8    47  87.6",
                         "     7    52     6    33  95.9", "    11    55     9    22 109.2",
                         "     3    71    17     6 102.7", "     1    31    22    44  72.5",
                         "     2    54    18    22  93.1", "    21    47     4    26 115.9",
                         "     1    40    23    34  83.8", "    11    66     9    12 113.3",
                         "    10    68     8    12 109.4"});
    }

    // The change lines printed since line `from`, as "V4 ENTERED 22.799 0.001".
    std::vector<std::string> changes(std::size_t from = 0) const {
        std::vector<std::string> found;
        const std::vector<std::string> lines = printed();
        for (std::size_t k = from; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            if (!line.starts_with("   VARIABLE ")) continue;
            std::istringstream words(line);
            std::string variable_word, variable, action, f, f_level, p;
            words >> variable_word >> variable >> action >> f >> f_level >> p;
            found.push_back(variable + " " + action + " " + f + " " + p);
        }
        return found;
    }
};

TEST_F(StepwiseTest, ProbabilityCriteriaEnterAndRemove) {
    write_hald();
    run({"Hald", "", "DEPV=5 VARS=1-4 STEP=PROB AIN=0.10 AOUT=0.15"});
    ASSERT_FALSE(core::aborted());
    for (const std::string& line :
         {std::string(" STEP-WISE REGRESSION"), std::string("     PROBABILITY TO ENTER  0.100"),
          std::string("     PROBABILITY TO REMOVE 0.150"), std::string("     STANDARD ERROR OF Y       15.0437"),
          // Step 0: the squared correlations with y alone.
          std::string("        V1           0.5339E+00                  x1"),
          std::string("        V2           0.6663E+00                  x2"),
          std::string("        V3           0.2859E+00                  x3"),
          std::string("        V4           0.6745E+00                  x4"),
          std::string(" STEP 4"), std::string(" Step-wise regression completed"),
          // lm(y ~ x1 + x2).
          std::string("      FRACTION OF EXPLAINED VARIANCE           0.9787    ADJUSTED   0.9744"),
          std::string("      STANDARD ERROR OF ESTIMATE                 2.41"),
          std::string("      CONSTANT TERM    52.577                         STD. ERROR   2.28617")})
        EXPECT_TRUE(was_printed(line)) << line;
    EXPECT_EQ(count_lines(" DEPENDENT VARIABLE IS V5: y"), 2);
    EXPECT_EQ(changes(), (std::vector<std::string>{"V4 ENTERED 22.799 0.001", "V1 ENTERED 108.224 0.000",
                                                   "V2 ENTERED 5.026 0.052", "V4 REMOVED 1.863 0.205"}));
    EXPECT_TRUE(line_starting("    V1    x1                        1.4683      0.12130").size() > 0);
    EXPECT_TRUE(line_starting("    V2    x2                       0.66225      0.45855E-01").size() > 0);
}

TEST_F(StepwiseTest, FinalEquationWritesTheResiduals) {
    write_hald();
    ASSERT_EQ(core::assign_file("RESIDUAL", path("hald.rec")), core::AssignStatus::Done);
    run({"Hald", "", "DEPV=5 VARS=1-4 STEP=PROB AIN=0.10 AOUT=0.15 RESIDUALS"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = test_support::read_records(path("hald.rec"));
    const auto set = std::find(lines.begin(), lines.end(), "RECODE");
    // Every local entry is tested, only V1 and V2 are in: sprintf("%.9G") of lm's
    // 52.5773488820895, 1.46830574221555, 0.662250491274645.
    EXPECT_EQ(std::vector<std::string>(set, lines.end()),
              (std::vector<std::string>{"RECODE", " RECODE=1", " IF MDATA(V1,V2,V3,V4,V5) THEN REJECT",
                                        " R10000=52.5773489", " R10000=R10000+1.46830574*V1",
                                        " R10000=R10000+0.662250491*V2", " R10001=V5-R10000",
                                        " NAME R10000'REGR PREDICTED', R10001'REGR RESIDUAL'", "END"}));
}

TEST_F(StepwiseTest, CriteriaDecideTheSteps) {
    struct Case {
        std::string statement;
        std::vector<std::string> changes;
    };
    const std::vector<std::string> probability = {"V4 ENTERED 22.799 0.001", "V1 ENTERED 108.224 0.000",
                                                  "V2 ENTERED 5.026 0.052", "V4 REMOVED 1.863 0.205"};
    const Case cases[] = {
        // AOUT becomes 0.10: the same steps; x3 and x4 then stay out (0.209, 0.205).
        {"DEPV=5 VARS=1-4 STEP=PROB AIN=0.10", probability},
        // x2's probability with 9 degrees of freedom is 0.0517.
        {"DEPV=5 VARS=1-4 STEP=PROB AIN=0.05 AOUT=0.10", {"V4 ENTERED 22.799 0.001", "V1 ENTERED 108.224 0.000"}},
        // F to enter 0.001 and to remove 0: everything enters, nothing leaves.
        {"DEPV=5 VARS=1-4 STEP",
         {"V4 ENTERED 22.799 0.001", "V1 ENTERED 108.224 0.000", "V2 ENTERED 5.026 0.052",
          "V3 ENTERED 0.018 0.896"}},
        {"DEPV=5 VARS=1-4 STEP FIN=4 FOUT=4", probability},
    };
    for (const Case& c : cases) {
        write_hald();
        const std::size_t from = printed().size();
        run({"Hald", "", c.statement});
        core::close_statement_unit(core::kMainRunfileUnit);
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_EQ(changes(from), c.changes) << c.statement;
    }
}

TEST_F(StepwiseTest, ForcedVariableComesFirstAndStays) {
    write_hald();
    run({"Forced", "", "DEPV=5 VARS=1-4 STEP=PROB AIN=0.10 AOUT=0.15 FORCE=V3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Regression based on forced variables alone"));
    // lm(y ~ x3), before any step.
    EXPECT_TRUE(was_printed("      FRACTION OF EXPLAINED VARIANCE           0.2859    ADJUSTED   0.2210"));
    EXPECT_TRUE(was_printed("      RESIDUAL DEGREES OF FREEDOM (N-K-1)          11"));
    // x2 would enter at 0.501; x3's 0.070 in the final equation is no reason to remove it.
    EXPECT_EQ(changes(), (std::vector<std::string>{"V4 ENTERED 100.357 0.000", "V1 ENTERED 22.113 0.001"}));
    EXPECT_TRUE(line_starting("    V3    x3                      -0.41004      0.19923").size() > 0);
}

TEST_F(StepwiseTest, DummyGroupEntersInOneStep) {
    write_cases(kTwelveCases);
    run({"Group", "CAT", "V5(1,2,3)", "DEPV=1 VARS=5,2 STEP"});
    ASSERT_FALSE(core::aborted());
    // add1 with factor(V5): F 4.40513 on 2 and 8 degrees of freedom, p 0.051293.
    EXPECT_EQ(changes(), (std::vector<std::string>{"V2 ENTERED 282.876 0.000", "V5 ENTERED 4.405 0.051"}));
    EXPECT_TRUE(was_printed("      RESIDUAL DEGREES OF FREEDOM (N-K-1)          10"));
    EXPECT_TRUE(was_printed("      RESIDUAL DEGREES OF FREEDOM (N-K-1)           8"));
    EXPECT_TRUE(was_printed("        V5 -1        0.5063E-03                  Group"));
    EXPECT_TRUE(was_printed("        V5 -2        0.1163E-01                  Group"));
    EXPECT_TRUE(was_printed("        V5 ALL       0.1789E-01"));
    // The final equation is the standard dummy regression.
    EXPECT_TRUE(line_starting("    V5-2  Group                    0.77500      0.26487").size() > 0);
    EXPECT_TRUE(was_printed("      CONSTANT TERM    8.2418                         STD. ERROR  0.272034"));
}

TEST_F(StepwiseTest, EquationWithoutPredictorsGivesNoCovariancesNorResiduals) {
    write_hald();
    ASSERT_EQ(core::assign_file("RESIDUAL", path("none.rec")), core::AssignStatus::Done);
    run({"Nothing enters", "PRINT=BC", "DEPV=5 VARS=1-4 STEP=PROB AIN=0.0001 RESIDUALS"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Step-wise regression completed"));
    EXPECT_FALSE(printed_containing("STANDARD ERROR OF ESTIMATE"));
    EXPECT_FALSE(printed_containing("B-COEFFICIENT"));
    EXPECT_FALSE(std::filesystem::exists(path("none.rec")));
}

// Step-wise regressions on a correlation matrix of n cases, without data.
class StepwiseMatrixTest : public RegressionCommandTest {
protected:
    // Variables 1..k+1 with the dependent last; `r` packed, lower triangle by rows.
    void prepare(const std::vector<double>& r, int cases, const RegressionDefinitionRecord& definition) {
        RegressionState& state = regression_state();
        state = RegressionState{};
        const int n = definition.size();
        for (int v = 1; v <= n; ++v) {
            state.VariableList.push_back(v);
            state.Names.push_back("x" + std::to_string(v));
            state.Means.push_back(0.0);
            state.RootSumsOfSquares.push_back(std::sqrt(cases - 1.0));
        }
        state.Correlations = r;
        state.CasesAccepted = cases;
        state.SumOfWeights = cases;
        state.Definitions = {definition};
    }
    static RegressionDefinitionRecord stepwise(int n, double enter, double remove) {
        RegressionDefinitionRecord d;
        for (int l = 1; l <= n; ++l) {
            d.LocalList.push_back(l);
            d.Flags.push_back(l == n ? kDependentFlag : kCandidateFlag);
        }
        d.DependentPosition = n;
        d.Stepwise = true;
        d.ProbabilityCriteria = true;
        d.ProbabilityToEnter = enter;
        d.ProbabilityToRemove = remove;
        return d;
    }
};

TEST_F(StepwiseMatrixTest, EqualContributionsEnterInLocalOrder) {
    // x1 and x2 uncorrelated, each 0.5 with y: both D are 0.25.
    prepare({1, 0, 1, .5, .5, 1}, 20, stepwise(3, 0.5, 0.5));
    run_regression_analyses();
    ASSERT_FALSE(core::aborted());
    const std::string first = line_starting("   VARIABLE ");
    EXPECT_TRUE(first.starts_with("   VARIABLE V1 ENTERED")) << first;
}

TEST_F(StepwiseMatrixTest, CollinearCandidateNeverEnters) {
    // x2 is x1 up to rounding (r = 1 - 1e-13): once x1 is in, x2's residual
    // diagonal is about 2e-13 and its element with y -1e-7, a ratio of 0.05
    // that would otherwise enter it and end in a zero pivot.
    const double r12 = 1.0 - 1e-13;
    RegressionDefinitionRecord d = stepwise(3, 0.0, 0.0);
    d.ProbabilityCriteria = false;
    d.FToEnter = 0.001;
    prepare({1, r12, 1, 0.8, r12 * 0.8 - 1e-7, 1}, 20, d);
    run_regression_analyses();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing("VARIABLE V1 ENTERED"));
    EXPECT_FALSE(printed_containing("VARIABLE V2 ENTERED"));
    EXPECT_FALSE(printed_containing("*****"));
    EXPECT_TRUE(was_printed(" Step-wise regression completed"));
}

TEST_F(StepwiseMatrixTest, AnFLevelPrintsOnlyTheDigitsTheCorrelationsHold) {
    // r(x1, y) = 1 - 1E-13 on 20 cases: x1 enters with F = 18 r^2 / (1 - r^2),
    // about 9E13, of which correlations rounded to doubles hold a digit or
    // two, and there are no cases to take it from again.
    const double r = 1.0 - 1e-13;
    RegressionDefinitionRecord d = stepwise(2, 0.0, 0.0);
    d.ProbabilityCriteria = false;
    d.FToEnter = 0.001;
    prepare({1, r, 1}, 20, d);
    run_regression_analyses();
    ASSERT_FALSE(core::aborted());
    const std::string line = line_starting("   VARIABLE V1 ENTERED");
    ASSERT_FALSE(line.empty());
    std::istringstream words(line.substr(std::string("   VARIABLE V1 ENTERED").size()));
    std::string f;
    words >> f;
    const long double r2 = static_cast<long double>(r) * r;
    const long double exact = 18.0L * r2 / (1.0L - r2);
    // Its digits past those held print as 0, and never more than 15.
    EXPECT_TRUE(holds_digits(f, exact));
    EXPECT_LT(significant_span(f), 4) << f;
}

TEST_F(StepwiseMatrixTest, ReturningToAnEarlierEquationStops) {
    // r(y,x1) = 0.9, r(y,x2) = 0.15, r(x1,x2) = 0 on 30 cases. x2 enters with
    // p 0.0676 < 0.10 and would leave again with 0.0676 > 0.05 (criteria the
    // options refuse), bringing back the equation of step 1.
    prepare({1, 0, 1, .9, .15, 1}, 30, stepwise(3, 0.10, 0.05));
    run_regression_analyses();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing("VARIABLE V1 ENTERED"));
    EXPECT_TRUE(printed_containing("VARIABLE V2 ENTERED               3.627 F-LEVEL   0.068"));
    EXPECT_TRUE(was_printed(" ***** Step-wise selection would repeat an earlier equation; stopped"));
    EXPECT_FALSE(printed_containing("REMOVED"));
    EXPECT_TRUE(was_printed(" Step-wise regression completed"));
    // Both stay in: the last equation printed has two predictors.
    EXPECT_TRUE(was_printed("      RESIDUAL DEGREES OF FREEDOM (N-K-1)          27"));
}

}  // namespace
}  // namespace kalv::regression
