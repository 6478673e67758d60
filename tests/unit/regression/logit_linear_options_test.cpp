// LOGIT_LINEAR's option statement: the keywords, their defaults, the
// statement's checks and their replacement prompt, the variable list, the
// column map and the run heading.
#include "logit_linear_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "support/recode_set_writer.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// Feeds option statements to LOGIT_LINEAR and checks the shared state they leave or the lines they
// print. SetUp writes the voting dictionary and data first, then each test opens a run file with a
// title line and a statement. Most tests stop after the options by way of read; pass goes on to
// the first analysis' data pass, and run carries out the whole command. The parsed values land in
// state().Options, while the variable list, the column map and the weighting mode derived from
// them sit beside it in state().
class LogitLinearOptionsTest : public LogitLinearTest {
protected:
    void SetUp() override {
        LogitLinearTest::SetUp();
        write_voting();
    }
    void read(const std::vector<std::string>& lines) {
        open_run_file(lines);
        read_logit_linear_options();
    }
};

// DELETE= governs the predictors and DDELETE= the dependent, so the two carry different codes here
// to show up a mix-up: DDELETE=MD1 must leave DeleteDependentMd2 false although DELETE= names
// both.
TEST_F(LogitLinearOptionsTest, EveryKeywordIsTakenAtItsShortestForm) {
    read({"All keywords",
          "MATRIX=5 IMATRIX=6 MODEL1=V5 DEPV=1 CRITERION=.001 DDELETE=MD1 SWEIGHT=4 PWEIGHT=2 "
          "VARS=V2,V3,V5 LOGIT LINEAR MAXI=7 MTITLE='Beta vector' RESIDUALS LSA PRINT=CODEBK DELETE=(MD1,MD2)"});
    ASSERT_FALSE(core::aborted());
    const LogitLinearOptions& o = state().Options;
    EXPECT_EQ(o.InitialMatrix, 5);
    EXPECT_EQ(o.OutputMatrix, 6);
    EXPECT_EQ(o.Model1, (std::vector<int>{5}));
    EXPECT_EQ(o.Predictors, (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(o.Dependent, 1);
    EXPECT_DOUBLE_EQ(o.Criterion, 0.001);
    EXPECT_TRUE(o.DeleteDependentMd1);
    EXPECT_FALSE(o.DeleteDependentMd2);
    EXPECT_TRUE(o.DeletePredictorMd1 && o.DeletePredictorMd2);
    // A sample weight wins over a population weight.
    EXPECT_EQ(o.WeightVariable, 4);
    EXPECT_TRUE(o.SampleWeights);
    EXPECT_FALSE(o.PopulationWeights);
    // The second analysis is the linear one.
    EXPECT_TRUE(o.Logit);
    // Options holds the model of the analysis at hand, not the request. With LOGIT and LINEAR both
    // given, Logit is set, Linear is clear and BothModels remembers that a second analysis
    // follows.
    EXPECT_FALSE(o.Linear);
    EXPECT_TRUE(state().BothModels);
    EXPECT_EQ(o.MaxIterations, 7);
    EXPECT_EQ(o.MatrixTitle, "Beta vector");
    EXPECT_TRUE(o.Residuals && o.SurfaceAnalysis);
    EXPECT_EQ(o.PrintLevel, 2);
    EXPECT_EQ(state().WeightingMode, kSampleOrUnweighted);
    EXPECT_TRUE(was_printed(" The weighting reflects multiple sample cases all having the same value."));
}

// LINEAR is given because a statement without a model is refused. The weighting mode equals that
// of the sample-weight test above, since one value covers both sample weights and no weights.
TEST_F(LogitLinearOptionsTest, DefaultsOfAStatementWithoutThem) {
    read({"Defaults", "DEPV=1 VARS=V2 LINEAR PRINT=DICT"});
    ASSERT_FALSE(core::aborted());
    const LogitLinearOptions& o = state().Options;
    EXPECT_EQ(o.MaxIterations, 20);
    EXPECT_EQ(o.Criterion, 0.01);  // exactly, not the keyword's single-precision default
    EXPECT_EQ(o.WeightVariable, 0);
    EXPECT_EQ(o.InitialMatrix, 0);
    EXPECT_EQ(o.PrintLevel, 1);
    EXPECT_FALSE(state().BothModels);
    EXPECT_EQ(state().WeightingMode, kSampleOrUnweighted);
}

TEST_F(LogitLinearOptionsTest, RefusedStatementsEndABatchRun) {
    struct Case {
        std::string statement;
        std::string message;
    };
    // DEPV=0 counts as no dependent at all. The last statement names no MODEL1, yet gets the same
    // message as the one before it: V1 is the dependent, so it drops out of VARS and leaves no
    // predictor beyond the MODEL1 ones.
    const Case cases[] = {
        {"DEPV=1 LOGIT", "No predictors (VARS) specified"},
        {"VARS=V2 LOGIT", "Need to specify dependent variable (DEPV)"},
        {"DEPV=0 VARS=V2 LOGIT", "Need to specify dependent variable (DEPV)"},
        {"DEPV=1 VARS=V2", "Need to specify at least one of LOGIT or LINEAR"},
        {"DEPV=1 MODEL1=V2,V3 VARS=V2,V3 LOGIT", "All variables are MODEL-1!"},
        {"DEPV=1 VARS=V1 LOGIT", "All variables are MODEL-1!"},
    };
    for (const Case& c : cases) {
        // The message goes to stderr, not to the printed listing, so the capture has to start
        // before the run and end before the text is searched.
        testing::internal::CaptureStderr();
        run({"Refused", c.statement});
        const std::string shown = testing::internal::GetCapturedStderr();
        // The next statement opens its own run file on the same unit, so this one has to be closed
        // first.
        core::close_statement_unit(core::kMainRunfileUnit);
        // Nobody can answer the replacement prompt: the command ends.
        EXPECT_TRUE(core::aborted()) << c.statement;
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.statement << ": " << shown;
        EXPECT_FALSE(printed_containing("LOGIT-LINEAR REGRESSION ANALYSIS")) << c.statement;
        // The abort is kept in a global status. Left set, it would make the next statement look
        // refused whatever it did.
        core::run_status() = core::RunStatus{};
    }
}

// The first statement fails because V2, its one predictor, is also in MODEL1. The scripted answer
// changes MODEL1 to V3 and nothing else, so DEPV=1 and VARS=V2 must survive from the refused
// statement. The list then reads dependent 1, MODEL1 variable 3, predictor 2.
TEST_F(LogitLinearOptionsTest, AReplacementStatementLetsTheRunGoOn) {
    script({"expect 123", "set 1081 MODEL1=V3", "press 1"});
    read({"Corrected", "DEPV=1 MODEL1=V2,V3 VARS=V2 LOGIT"});
    ASSERT_FALSE(core::aborted());
    // The correction is parsed on top of the statement it replaces.
    EXPECT_EQ(state().Options.Model1, (std::vector<int>{3}));
    EXPECT_EQ(state().Options.Predictors, (std::vector<int>{2}));
    EXPECT_EQ(state().VariableList, (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(was_printed(" Dependent variable Y is V1  VOTED"));
}

TEST_F(LogitLinearOptionsTest, ARecodeDependentIsAccepted) {
    using namespace test_support;
    // R7 = V1.
    core::LoadedRecodeSet set;
    // Recode variables carry negative numbers, so R7 is -7 both in this list and in
    // Options.Dependent.
    set.variables = {1, -7};
    set.instructions = {instruction(core::kRecodeAssi, none(), var(1), rvar(2), 2), end_instruction()};
    core::store_recode_set(1, serialise_recode_set(set));
    pass({"Recode dependent", "R=1 DEPV=R7 VARS=V2 LINEAR"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().Options.Dependent, -7);
    EXPECT_TRUE(printed_containing(" Dependent variable Y is R7  "));
    // The dependent is turned into 1 for code 1 and 0 for the other codes before it is averaged:
    // 12 of the 24 cases have V1 = 1, which gives 0.5. The mean of the raw codes 1 to 3 would be
    // above 1.
    EXPECT_DOUBLE_EQ(work().Means[0], 0.5);
}

TEST_F(LogitLinearOptionsTest, ListAndColumnsOfAModel1RunWithAWeight) {
    read({"Columns", "DEPV=1 VARS=V1,V2,V5,V3 MODEL1=V5 LOGIT CAT SWEIGHT=4", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    const LogitLinearState& s = state();
    // The order is dependent, MODEL1 variables, other predictors, weight. V1 and V5 of VARS are
    // not entered again, being the dependent and a MODEL1 variable.
    EXPECT_EQ(s.VariableList, (std::vector<int>{1, 5, 2, 3, 4}));
    // A categorical predictor takes one column fewer than it has codes. V3 with codes 1, 2 and 3
    // fills two columns, for codes 1 and 2, and the last code, 3, becomes the reference. Plain
    // variables have category and code 0.
    EXPECT_EQ(s.Columns.Variables, (std::vector<int>{1, 5, 2, 3, 3}));
    EXPECT_EQ(s.Columns.Categories, (std::vector<int>{0, 0, 0, 1, 2}));
    EXPECT_EQ(s.Columns.Codes, (std::vector<int>{0, 0, 0, 1, 2}));
    EXPECT_EQ(s.Columns.ReferenceCodes, (std::vector<int>{3}));
    EXPECT_EQ(s.Columns.CategoryCounts, (std::vector<int>{3}));
    // The dependent's column counts too: V1, V5, V2 and two for V3 make 5. Model1Columns takes the
    // first two of these, and the 3 that remain are the extra parameters.
    EXPECT_EQ(s.ColumnCount, 5);
    EXPECT_EQ(s.Model1Columns, 2);
    EXPECT_EQ(s.ExtraParameters, 3);
    // One triangle of a symmetric 5 by 5 matrix with its diagonal: 5 * 6 / 2 = 15.
    EXPECT_EQ(s.PackedSize, 15);
    EXPECT_EQ(s.VariablesRead, 5);
    // ListLength leaves out the weight, which VariablesRead includes.
    EXPECT_EQ(s.ListLength, 4);
}

// Removing V2 moves the last MODEL1 entry into the gap instead of shifting the rest, so V2,V5,V3
// becomes V3,V5. Code that relies on the MODEL1 order of the statement would go wrong here.
TEST_F(LogitLinearOptionsTest, TheDependentLeavesTheModel1List) {
    read({"Model 1", "DEPV=2 MODEL1=V2,V5,V3 VARS=V3,V4 LOGIT"});
    ASSERT_FALSE(core::aborted());
    // V3 took the dependent's place; V3 of VARS is a MODEL1 variable already.
    EXPECT_EQ(state().VariableList, (std::vector<int>{2, 3, 5, 4}));
    EXPECT_EQ(state().Model1Count, 2);
    // Two MODEL1 variables plus the dependent's column. V4 is the one extra parameter.
    EXPECT_EQ(state().Model1Columns, 3);
    EXPECT_EQ(state().ExtraParameters, 1);
}

// The ages run from 25 to 60, so the INCLUDE filter is printed but drops no case, and the V4
// weights of all 24 cases add up to 46.
TEST_F(LogitLinearOptionsTest, HeadingOfATwoModelRunWithPopulationWeights) {
    pass({"INCLUDE V2=20-70", "Heading", "LOGIT LINEAR DELETE=MD2 DDELETE=(MD1,MD2) PWEIGHT=4 DEPV=1 VARS=V2"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> expected = {
        " Weighting the data by variable V4",
        " Including V2=20-70",
        " Cases are deleted for the independent variables with MD2",
        " Cases are deleted for the dependent variables with MD1 or MD2",
        " The weighting reflects the use of a non-uniform sampling fraction.",
        " Unweighted regression performed for comparison purposes.",
        " Analysis 1",
        " Using a LOGIT model to fit the data in the form:",
        "      LOG(P(Y=1)/(1-P(Y=1))) = B1 + B2*X2 + ...",
        " Dependent variable Y is V1  VOTED",
        " 24 cases accepted",
        " The sum of weights is 46.000",
    };
    // Gathering the matching lines in printed order, then comparing whole vectors, checks the
    // order as well and catches a line printed twice.
    std::vector<std::string> shown;
    for (const std::string& line : printed())
        if (std::find(expected.begin(), expected.end(), line) != expected.end()) shown.push_back(line);
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(printed_containing("*** LOGIT_LINEAR -- DICHOTOMOUS LOGIT-LINEAR REGRESSION ANALYSIS ***"));
    EXPECT_EQ(state().WeightingMode, kPopulationUnweighted);
}

TEST_F(LogitLinearOptionsTest, TheSecondAnalysisPrintsItsHeadingAndCountsOnly) {
    run({"Two", "LOGIT LINEAR DEPV=1 VARS=V2"});
    ASSERT_FALSE(core::aborted());
    // Held in one vector because the iterators below must all point into the same list.
    const std::vector<std::string> lines = printed();
    const auto second = std::find(lines.begin(), lines.end(), " Analysis 2");
    ASSERT_NE(second, lines.end());
    // Up to the second estimation's trace.
    const auto trace = std::find(second, lines.end(), "                    PREDICTIVE");
    std::vector<std::string> text;
    for (auto line = second; line != trace; ++line)
        if (line->find_first_not_of(' ') != std::string::npos) text.push_back(*line);
    EXPECT_EQ(text, (std::vector<std::string>{" Analysis 2", " Using a LINEAR model to fit the data in the form:",
                                              "      PROB(Y=1) = B1 + B2*X2 + B3*X3 + ...",
                                              " 24 cases accepted"}));
    // The first analysis prints this line and the second does not repeat it, hence one occurrence
    // in the whole run.
    EXPECT_EQ(count_lines(" Dependent variable Y is V1  VOTED"), 1);
}

}  // namespace
}  // namespace kalv::regression
