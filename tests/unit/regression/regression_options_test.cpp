// REGRESSION's statements from a run file: the global statement, the
// regression statements, their criteria and the definitions they make.
#include "regression_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/session_settings.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// Checks how REGRESSION's statements turn into the definitions, flags and lists of
// regression_state(). Tests of stored values use read(), which clears the state and stops once the
// options are read; tests of refusals that end the command use run() and look for the message in
// the listing. Definitions do not hold variable numbers: their LocalList has positions, counted
// from 1, in the VariableList that all regressions share.
class RegressionOptionsTest : public RegressionCommandTest {
protected:
    void SetUp() override {
        RegressionCommandTest::SetUp();
        write_cases(kTwelveCases);
    }
    // Reads the options alone; the input set is freed afterwards.
    void read(const std::vector<std::string>& lines) {
        regression_state() = RegressionState{};
        open_run_file(lines);
        read_regression_options();
    }
    const RegressionDefinitionRecord& definition(std::size_t k) const {
        return regression_state().Definitions.at(k);
    }
    // The variables of a definition's local entries, in local order.
    static std::vector<int> local_variables(const RegressionDefinitionRecord& d) {
        std::vector<int> variables;
        // Position 3 in a VariableList of 5, 5, 2, 3, 1, 4 is index 2, so it stands for V2.
        for (const int position : d.LocalList)
            variables.push_back(regression_state().VariableList.at(static_cast<std::size_t>(position - 1)));
        return variables;
    }
};

TEST_F(RegressionOptionsTest, GlobalStatementAloneIsNoAnalysis) {
    // PRINT=U is read as the global statement and END follows at once, so no regression is
    // defined.
    run({"Nothing", "PRINT=U", "END"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** No valid analysis requested"));
    EXPECT_FALSE(printed_containing("REGRESSION --"));
}

TEST_F(RegressionOptionsTest, StoredCriteria) {
    struct Case {
        std::string statement;
        bool stepwise;
        bool probability;
        double enter;   // FIN or AIN
        double remove;  // FOUT or AOUT
    };
    // Without levels the F criteria are 0.001 and 0 and the probabilities .025 and .025. FIN=0
    // falls back to 0.001. When AIN is given alone, removal becomes the larger of AIN and .025:
    // AIN=.05 raises it to .05, while AIN=.01 leaves it at .025.
    const Case cases[] = {
        {"DEPV=1 VARS=2-4 STEP", true, false, 0.001, 0.0},
        {"DEPV=1 VARS=2-4 STEP FIN=0", true, false, 0.001, 0.0},
        {"DEPV=1 VARS=2-4 STEP FIN=4 FOUT=3.9", true, false, 4.0, 3.9},
        {"DEPV=1 VARS=2-4 STEP=PROB", true, true, 0.025, 0.025},
        {"DEPV=1 VARS=2-4 STEP=PROB AIN=.05", true, true, 0.05, 0.05},
        {"DEPV=1 VARS=2-4 STEP=PROB AIN=.01", true, true, 0.01, 0.025},
        {"DEPV=1 VARS=2-4 STEP=PROB AIN=.05 AOUT=.10", true, true, 0.05, 0.10},
        {"DEPV=1 VARS=2-4 STEP=FLEV FIN=2 FOUT=1", true, false, 2.0, 1.0},
    };
    for (const Case& c : cases) {
        read({"Criteria", "", c.statement});
        core::close_statement_unit(core::kMainRunfileUnit);
        // read() stops before the cases are used, so the input set it opened is freed here before
        // the next statement is tried.
        free_both_sets();
        ASSERT_FALSE(core::aborted()) << c.statement;
        ASSERT_EQ(regression_state().Definitions.size(), 1u) << c.statement;
        const RegressionDefinitionRecord& d = definition(0);
        EXPECT_EQ(d.Stepwise, c.stepwise) << c.statement;
        EXPECT_EQ(d.ProbabilityCriteria, c.probability) << c.statement;
        // Only the pair that belongs to the chosen criterion is compared, and as floats, so that
        // decimals such as 0.05 match after rounding.
        EXPECT_FLOAT_EQ(c.probability ? d.ProbabilityToEnter : d.FToEnter, c.enter) << c.statement;
        EXPECT_FLOAT_EQ(c.probability ? d.ProbabilityToRemove : d.FToRemove, c.remove) << c.statement;
    }
}

TEST_F(RegressionOptionsTest, EachRegressionKeepsItsOwnCriteria) {
    // The second statement has a bare STEP after one with STEP=PROB and must get the F criteria,
    // not inherit the earlier choice.
    read({"Two", "", "DEPV=1 VARS=2-4 STEP=PROB", "DEPV=1 VARS=2,3 STEP FORCE=3", "DEPV=1 VARS=2 FORCE=3"});
    ASSERT_FALSE(core::aborted());
    ASSERT_EQ(regression_state().Definitions.size(), 3u);
    EXPECT_TRUE(definition(0).ProbabilityCriteria);
    EXPECT_FALSE(definition(1).ProbabilityCriteria);
    EXPECT_FLOAT_EQ(definition(1).FToEnter, 0.001);
    // The order is V2, V3, V1, so FORCE=3 marks the middle entry.
    EXPECT_EQ(definition(1).Flags, (std::vector<int>{kCandidateFlag, kForcedFlag, kDependentFlag}));
    // FORCE= without STEP is ignored.
    EXPECT_FALSE(definition(2).Stepwise);
    EXPECT_EQ(definition(2).ForcedCount, 0);
    EXPECT_EQ(definition(2).Flags, (std::vector<int>{kCandidateFlag, kDependentFlag}));
}

TEST_F(RegressionOptionsTest, RefusedStatementsEndABatchRun) {
    struct Case {
        std::string statement;
        std::string message;
    };
    // The two level checks run in opposite directions. A larger F is stronger evidence, so
    // FOUT=0.1 above FIN=0.05 is refused; a smaller probability is stronger, so AOUT=0.05 below
    // AIN=0.10 is. FORCE=V1 fails because the dependent variable is not a predictor.
    const Case cases[] = {
        {"VARS=2-4", "Need to specify dependent variable)"},
        {"DEPV=1", "No predictors specified"},
        {"DEPV=1 VARS=2-4 STEP FIN=0.05 FOUT=0.1", "'FIN/FOUT' vaules inconsistent"},
        {"DEPV=1 VARS=2-4 STEP=PROB AIN=0.10 AOUT=0.05", "'AIN/AOUT' values inconsistent"},
        {"DEPV=1 VARS=1-4", "Dependent variable can't be predictor"},
        {"DEPV=1 VARS=2-4 STEP FORCE=V9", "Forced variable     9 is not a predictor"},
        {"DEPV=1 VARS=2-4 STEP FORCE=V1", "Forced variable     1 is not a predictor"},
    };
    for (const Case& c : cases) {
        run({"Refused", "", c.statement});
        core::close_statement_unit(core::kMainRunfileUnit);
        // Nobody can answer the replacement prompt: the command ends.
        EXPECT_TRUE(core::aborted()) << c.statement;
        EXPECT_TRUE(was_printed(" ***** " + c.message)) << c.statement;
        // Each statement ends in an abort, which is cleared here so that the next one is judged on
        // its own.
        core::run_status() = core::RunStatus{};
    }
}

TEST_F(RegressionOptionsTest, RefusedStatementIsAskedAgainAndCorrected) {
    // Dialog 123 asks for a replacement statement, and the answer gives nothing but the two
    // levels.
    script({"expect 123", "set 1081 FIN=0.1 FOUT=0.05", "press 1"});
    read({"Corrected", "", "DEPV=1 VARS=2-4 STEP FIN=0.05 FOUT=0.1"});
    ASSERT_FALSE(core::aborted());
    ASSERT_EQ(regression_state().Definitions.size(), 1u);
    // The correction is parsed on top of the statement it replaces.
    EXPECT_TRUE(definition(0).Stepwise);
    EXPECT_FLOAT_EQ(definition(0).FToEnter, 0.1);
    EXPECT_FLOAT_EQ(definition(0).FToRemove, 0.05);
    // The answer names no variables, so these come from the refused statement. V1 is last because
    // the predictors enter the list before the dependent variable.
    EXPECT_EQ(local_variables(definition(0)), (std::vector<int>{2, 3, 4, 1}));
}

TEST_F(RegressionOptionsTest, DefinitionsShareVariableListEntries) {
    read({"Lists", "CAT", "V5(1,2,3)", "DEPV=1 VARS=V2,V3,V2", "DEPV=3 VARS=5,4,2", "DEPV=1 VARS=V2,V3"});
    ASSERT_FALSE(core::aborted());
    const RegressionState& state = regression_state();
    // Two dummies, then V2, V3, V1 of the first statement and V4 of the second.
    EXPECT_EQ(state.VariableList, (std::vector<int>{5, 5, 2, 3, 1, 4}));
    // Shorter than VariableList: it covers only the dummies, which occupy the first entries.
    EXPECT_EQ(state.DummyCodes, (std::vector<int>{1, 2}));
    // A variable named twice is taken once.
    EXPECT_EQ(definition(0).LocalList, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(definition(0).LocalList, definition(2).LocalList);
    // Counts within the local list, not in VariableList: V1 is the third local entry, but stands
    // at position 5 of the shared list.
    EXPECT_EQ(definition(0).DependentPosition, 3);
    // V5's two dummies are adjacent and first in the local list.
    EXPECT_EQ(definition(1).LocalList, (std::vector<int>{1, 2, 3, 4, 6}));
    // Local lists follow the shared list and not the statement. V3 already stood at position 4 and
    // V4 was added at 6, so here the dependent variable is fourth of five and not last.
    EXPECT_EQ(definition(1).DependentPosition, 4);
    EXPECT_EQ(state.LargestEntryCount, 5);
    // The distinct variables for GETDIC, then the dummies' ranks.
    EXPECT_EQ(state.GetdicList, (std::vector<int>{5, 2, 3, 1, 4}));
    // Gives each VariableList entry its place in GetdicList, counted from 1: both dummies of V5
    // share rank 1, and V4, the sixth entry, has rank 5.
    EXPECT_EQ(state.EntryRank, (std::vector<int>{1, 1, 2, 3, 4, 5}));
}

TEST_F(RegressionOptionsTest, CategoricalDependentIsRefused) {
    run({"Categorical", "CAT", "V5(1,2,3)", "DEPV=5 VARS=2"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Dependent variable can't be categorical"));
}

TEST_F(RegressionOptionsTest, MatrixInputDropsTheDataOptions) {
    // A matrix has no cases, so whatever needs them is dropped without an error: weight,
    // repetition, recoding, means, cross products and Durbin-Watson. COR and BC remain, as they
    // can be had from the correlations.
    read({"Matrix", "M=1 WT=6 REPV=7 R=2 CAT PRINT=(U,XP,MO,DW,COR,BC)", "DEPV=1 VARS=2-4 ZERO"});
    ASSERT_FALSE(core::aborted());
    const RegressionState& state = regression_state();
    EXPECT_EQ(state.MatrixNumber, 1);
    EXPECT_EQ(state.WeightVariable, 0);
    EXPECT_EQ(state.RepetitionVariable, 0);
    EXPECT_EQ(state.RecodeSet, 0);
    EXPECT_FALSE(state.PrintMeans || state.PrintCrossProducts || state.PrintCovariances ||
                 state.PrintDurbinWatson);
    EXPECT_TRUE(state.PrintCorrelations && state.PrintCoefficientCovariances);
    // CAT reads no description line: the next line is the regression.
    EXPECT_EQ(state.DummyEntryCount, 0);
    ASSERT_EQ(state.Definitions.size(), 1u);
    // ZERO is ignored as well, although it stands in the regression statement and not in the
    // global one.
    EXPECT_FALSE(definition(0).ZeroIntercept);
    // No input set is opened, even though SetUp has written the cases.
    EXPECT_EQ(state.InputSet, 0);
}

}  // namespace
}  // namespace kalv::regression
