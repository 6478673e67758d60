// Dialog 206: one regression per showing, the step-wise controls, the
// statements logged for a saved run file, refusals and cancel.
#include "regression_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "support/command_screen.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// Drives dialog 206 and checks which statements it logs. The first test sends events straight to
// handle_regression_dialog and looks at the enabled fields; the others script whole showings
// through run_regression_command. In those, pressing 1 submits one regression and brings the
// dialog back, 1563 finishes with END, and 2 cancels. The scripts name the same controls by number
// as the constants here, so the two must be changed together.
constexpr int kStepwiseBox = 1811;
constexpr int kProbabilityRadio = 1812;
constexpr int kFLevelRadio = 1813;
constexpr int kProbabilityEnter = 1814;
constexpr int kProbabilityRemove = 1815;
constexpr int kFEnter = 1816;
constexpr int kFRemove = 1817;

class RegressionDialogTest : public RegressionCommandTest {
protected:
    // The statement source has to be the command screen for run_regression_command to show the
    // dialog; the replay test switches it to the run file to have the statements read instead.
    void SetUp() override {
        RegressionCommandTest::SetUp();
        write_cases(kTwelveCases);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
    // The statements after the command line and the filter line.
    static std::vector<std::string> logged() { return test_support::logged_statements(); }
};

TEST(RegressionDialogControls, StepwiseBoxAndRadioButtonsChooseTheRow) {
    platform::Dialog dialog(206);
    // Everything starts disabled, so a control found enabled later was enabled by the handler.
    for (int control : {kProbabilityRadio, kFLevelRadio, kProbabilityEnter, kProbabilityRemove,
                        kFEnter, kFRemove})
        dialog.enable(control, false);
    const auto enabled = [&dialog](std::vector<int> controls) {
        std::vector<bool> states;
        for (int control : controls) states.push_back(dialog.enabled(control));
        return states;
    };
    // The probability pair comes first and the F pair second, so true, true, false, false means
    // that the probability row is open.
    const std::vector<int> rows = {kProbabilityEnter, kProbabilityRemove, kFEnter, kFRemove};

    dialog.set_checked(kStepwiseBox, true);
    handle_regression_dialog(dialog, kStepwiseBox, platform::DialogEvent::Changed);
    EXPECT_EQ(enabled({kProbabilityRadio, kFLevelRadio}), (std::vector<bool>{true, true}));
    EXPECT_EQ(enabled(rows), (std::vector<bool>{true, true, false, false}));
    // Opening a row also fills in its default levels.
    EXPECT_EQ(dialog.text(kProbabilityEnter), ".025");
    EXPECT_EQ(dialog.text(kProbabilityRemove), ".025");

    dialog.set_checked(kFLevelRadio, true);
    handle_regression_dialog(dialog, kFLevelRadio, platform::DialogEvent::Changed);
    EXPECT_EQ(enabled(rows), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(dialog.text(kFEnter), ".001");
    // The probability button is not checked by the test beforehand; its event alone must bring the
    // row back.
    handle_regression_dialog(dialog, kProbabilityRadio, platform::DialogEvent::Changed);
    EXPECT_EQ(enabled(rows), (std::vector<bool>{true, true, false, false}));

    dialog.set_checked(kStepwiseBox, false);
    handle_regression_dialog(dialog, kStepwiseBox, platform::DialogEvent::Changed);
    EXPECT_EQ(enabled(rows), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(enabled({kProbabilityRadio, kFLevelRadio}), (std::vector<bool>{false, false}));
}

TEST_F(RegressionDialogTest, TwoRegressionsAreLoggedAndReplayed) {
    // Control 1187 becomes WT=, 1808 DEPV=, 1129 VARS= and 1818 FORCE=. The weight and print
    // choices belong to the global statement, so they are set only in the first showing.
    script({"expect 206", "set 1187 V6", "press Means && Std.", "press Correlations",
            "press Durbin-Watson", "set 1808 1", "set 1129 V2-V4", "press 1",
            // The second showing: global fields disabled, DONE enabled.
            "expect 206", "set 1808 1", "press 1811", "press 1812", "set 1814 .05", "set 1815 .10",
            "set 1129 V2-V4", "set 1818 V2", "press 1",
            "expect 206", "press 1563"});
    run_regression_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements, (std::vector<std::string>{
                              "WT=6 PRINT=(U,COR,DW)", "DEPV=1 VARS=V2-V4",
                              "DEPV=1 STEP=PROB AIN=.05 AOUT=.10 VARS=V2-V4 FORCE=V2", "END"}));
    const RegressionDefinitionRecord* second = nullptr;
    // The weights are summed once for the run, although two regressions use them.
    EXPECT_EQ(count_lines(" The sum of weights is 17.000"), 1);
    EXPECT_EQ(count_lines("      DURBIN-WATSON 1.837"), 1);

    // The saved run file repeats the same analyses.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    // The log helper leaves out the lines before the global statement, so a first line is supplied
    // here to keep the others in their places.
    std::vector<std::string> lines = {"Replayed"};
    lines.insert(lines.end(), statements.begin(), statements.end());
    open_run_file(lines);
    // The state is cleared so that the definitions found below can only come from the replayed
    // statements.
    regression_state() = RegressionState{};
    read_regression_options();
    ASSERT_FALSE(core::aborted());
    ASSERT_EQ(regression_state().Definitions.size(), 2u);
    // Taken after the replay because it points into Definitions, which the reset and the reading
    // replace.
    second = &regression_state().Definitions[1];
    EXPECT_TRUE(second->Stepwise && second->ProbabilityCriteria);
    EXPECT_FLOAT_EQ(second->ProbabilityToEnter, 0.05);
    EXPECT_FLOAT_EQ(second->ProbabilityToRemove, 0.10);
    // The entries are V2, V3, V4 and then V1: V2 is forced by FORCE=V2 and V1 is the dependent
    // variable.
    EXPECT_EQ(second->Flags, (std::vector<int>{kForcedFlag, kCandidateFlag, kCandidateFlag, kDependentFlag}));
    EXPECT_TRUE(regression_state().PrintDurbinWatson && regression_state().PrintMeans);
}

TEST_F(RegressionDialogTest, RemovalBelowEntryIsRefusedAndShownAgain) {
    core::set_batch_mode(false);
    testing::internal::CaptureStderr();
    // Nobody answers the box, which shows its message, nor the dialog after it.
    script({"expect 206", "set 1808 1", "set 1129 V2-V4", "press 1811", "set 1814 .05", "press 1"});
    run_regression_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    // Only the entry level was changed, so the removal level is still the default .025, below the
    // entry level of .05.
    EXPECT_NE(shown.find("ERROR: 'AIN/AOUT' values inconsistent"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Multiple Regression"), std::string::npos) << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);
    // A refused regression must leave nothing in the log, or a saved run file would repeat the
    // error.
    EXPECT_TRUE(logged().empty());
}

TEST_F(RegressionDialogTest, BlankRemovalTakesTheEntryLevel) {
    core::set_batch_mode(false);
    // The first attempt fails as in the test above, and "answer 1" closes the message box. The
    // second clears control 1815, so no AOUT is logged; a statement with AIN=.05 alone is read
    // with .05 for removal too.
    script({"expect 206", "set 1808 1", "set 1129 V2-V4", "press 1811", "set 1814 .05", "press 1",
            "answer 1",
            // Shown again from its initial state.
            "expect 206", "set 1808 1", "set 1129 V2-V4", "press 1811", "set 1814 .05", "set 1815 ",
            "press 1", "expect 206", "press 1563"});
    run_regression_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"", "DEPV=1 STEP=PROB AIN=.05 VARS=V2-V4", "END"}));
}

TEST_F(RegressionDialogTest, RefusedRegressionIsLoggedOnce) {
    // The first showing has the categorical V5 as dependent variable and the second has V1 as its
    // own predictor; only the third is acceptable.
    script({"expect 206", "set 1801 V5(1,2,3)", "set 1808 5", "set 1129 V2", "press 1",
            "expect 206", "set 1801 V5(1,2,3)", "set 1808 1", "set 1129 V2,V1", "press 1",
            "expect 206", "set 1801 V5(1,2,3)", "set 1808 1", "set 1129 V2,V5", "press 1",
            "expect 206", "press 1563"});
    run_regression_command();
    ASSERT_FALSE(core::aborted());
    // The CAT lines appear once although control 1801 was filled in three times, and neither
    // refused regression left a statement.
    EXPECT_EQ(logged(), (std::vector<std::string>{"CAT", "V5(1,2,3)", "DEPV=1 VARS=V2,V5", "END"}));
    EXPECT_TRUE(line_starting("    V5-2  Group                    0.77500").size() > 0);
}

TEST_F(RegressionDialogTest, FieldThatDoesNotReadIsMarked) {
    // V1X does not read as a variable. The second showing sets only control 1808, yet VARS=V2 is
    // logged, so after this kind of error the other fields keep what was typed.
    script({"expect 206", "set 1808 V1X", "set 1129 V2", "press 1",
            "expect 206", "set 1808 1", "press 1", "expect 206", "press 1563"});
    run_regression_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"", "DEPV=1 VARS=V2", "END"}));
}

TEST_F(RegressionDialogTest, CancelEndsTheCommand) {
    // Cancelling aborts the command, whereas finishing with 1563 in the tests above does not.
    script({"expect 206", "press 2"});
    run_regression_command();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::regression
