// Dialog 189: the statement it logs for a saved run file, the fields it
// refuses, Help and Cancel.
#include "logit_linear_test_fixture.h"

#include "core/dialogs/prompt_state.h"
#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

class LogitDialogTest : public LogitLinearTest {
protected:
    void SetUp() override {
        LogitLinearTest::SetUp();
        write_voting();
        // With the command screen as the source, the command asks for its statements through the
        // dialog instead of reading them from the run file.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
    // The statements after the command line and the filter line.
    static std::vector<std::string> logged() { return test_support::logged_statements(); }
};

TEST_F(LogitDialogTest, TheLoggedStatementsReplayTheSameRun) {
    // Only the changes are scripted. MAXI=25, LOGIT and CRITERION=.01 in the logged statement come
    // from the dialog's own settings; 1858 adds LINEAR and 1865 adds DELETE=MD2. Pressing 1
    // accepts the dialog.
    script({"expect 189", "set 1850 1", "set 1129 V2,V3", "set 1852 V3(1,2,3)", "press 1858", "press 1865",
            "press 1"});
    run_logit_linear_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "DEPV=1 VARS=V2,V3 MAXI=25 DELETE=MD2 LINEAR LOGIT CAT CRITERION=.01", "V3(1,2,3)"}));
    EXPECT_EQ(state().Options.MaxIterations, 25);
    EXPECT_TRUE(state().Options.DeletePredictorMd2 && !state().Options.DeletePredictorMd1);
    // Kept before the second run, which appends to the same print file.
    const std::vector<std::string> first = printed();

    // The saved run file: its lines after the command line.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    const auto saved = core::statement_log_lines();
    // The first logged line is the command itself, which is not one of its statements, so the
    // replay starts with the second.
    open_run_file({saved.begin() + 1, saved.end()});
    logit_linear_state() = LogitLinearState{};
    run_logit_linear_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> both = printed();
    // Fatal, since the second half is cut out by the length of the first. Equal halves mean that
    // the logged text carries everything the dialog set, down to the last printed line.
    ASSERT_EQ(both.size(), 2 * first.size());
    EXPECT_EQ(std::vector<std::string>(both.begin() + static_cast<std::ptrdiff_t>(first.size()), both.end()), first);
    EXPECT_TRUE(printed_containing(" Cases are deleted for the independent variables with MD2"));
}

TEST_F(LogitDialogTest, PopulationWeightIsLoggedAsPweight) {
    // Pressing 1855 makes the weight of field 1187 a population weight. The title holds an
    // apostrophe to test the quoting: it is doubled in the logged statement, as 'Beta''s', and
    // single again in the options.
    script({"expect 189", "set 1850 1", "set 1129 V2", "set 1187 4", "press 1855", "set 1854 Beta's", "press 1"});
    open_run_file({});
    read_logit_linear_options();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"DEPV=1 VARS=V2 MAXI=25 PWEIGHT=4 LOGIT MTITLE='Beta''s' CRITERION=.01"}));
    EXPECT_TRUE(state().Options.PopulationWeights);
    // The mode starts at the unweighted stage although PWEIGHT was given, since the population run
    // fits the unweighted data first.
    EXPECT_EQ(state().WeightingMode, kPopulationUnweighted);
    EXPECT_EQ(state().Options.MatrixTitle, "Beta's");
}

TEST_F(LogitDialogTest, BlankIterationsAndCriterionTakeTheDefaults) {
    // Blanking a field is not the same as leaving it alone. The statement loses MAXI and
    // CRITERION, and the command's own defaults apply: 20 iterations, not the 25 the dialog
    // proposes.
    script({"expect 189", "set 1850 1", "set 1129 V2", "set 1861 ", "set 1860 ", "press 1"});
    open_run_file({});
    read_logit_linear_options();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().Options.MaxIterations, 20);
    EXPECT_EQ(state().Options.Criterion, 0.01);
    EXPECT_EQ(logged(), (std::vector<std::string>{"DEPV=1 VARS=V2 LOGIT"}));
}

TEST_F(LogitDialogTest, WithoutAModelTheDialogIsShownAgain) {
    // Outside batch mode, a refused dialog can be shown again and answered a second time.
    core::set_batch_mode(false);
    testing::internal::CaptureStderr();
    // 1857 turns off LOGIT, which is on at the start, so no model is left. "answer 1" replies to
    // the message. The second showing needs only 1858: the variables entered before are still
    // there.
    script({"expect 189", "set 1850 1", "set 1129 V2", "press 1857", "press 1", "answer 1", "expect 189",
            "press 1858", "press 1"});
    open_run_file({});
    read_logit_linear_options();
    const std::string shown = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(core::aborted()) << shown;
    EXPECT_NE(shown.find("Need to specify at least one of LOGIT or LINEAR"), std::string::npos) << shown;
    EXPECT_TRUE(state().Options.Linear && !state().Options.Logit);
}

TEST_F(LogitDialogTest, Model1OnlyIsRefusedAndShownAgain) {
    core::set_batch_mode(false);
    testing::internal::CaptureStderr();
    script({"expect 189", "set 1850 1", "set 1129 V2", "set 1851 V2", "press 1", "answer 1", "expect 189",
            "set 1850 1", "set 1129 V2,V3", "set 1851 V2", "press 1"});
    open_run_file({});
    read_logit_linear_options();
    const std::string shown = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(core::aborted()) << shown;
    EXPECT_NE(shown.find("All variables are MODEL-1!"), std::string::npos) << shown;
    // The refused attempt leaves nothing behind: V2 is in the list once, and the log holds only
    // the accepted statement.
    EXPECT_EQ(state().VariableList, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(logged(), (std::vector<std::string>{"DEPV=1 VARS=V2,V3 MAXI=25 LOGIT CRITERION=.01 MODEL1=V2"}));
}

TEST_F(LogitDialogTest, HelpShowsTheTopicAndCancelEndsTheCommand) {
    testing::internal::CaptureStderr();
    // Help does not end the dialog, so it is expected a second time before 2 cancels it.
    script({"expect 189", "press 1006", "expect 189", "press 2"});
    run_logit_linear_command();
    // The text is not looked at; the call ends the capture.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(core::prompt_state().HelpTopic, "LOGLINEAR");
    EXPECT_TRUE(core::aborted() && core::run_status().CancelFlag);
    EXPECT_TRUE(logged().empty());
}

// Fields that do not parse, answered from a terminal: each comes back marked.
class LogitDialogTerminalTest : public LogitDialogTest {
protected:
    void SetUp() override {
        LogitDialogTest::SetUp();
        core::set_batch_mode(false);
    }
    // The terminal's output for `input`; its end cancels the dialog shown again.
    std::string answer(const std::string& input) {
        // The previous answer ended in a cancel, which would stop this one before its dialog
        // appeared.
        core::run_status() = core::RunStatus{};
        // Each typed line is a field number and its new value, and an empty line accepts the
        // dialog.
        terminal_.type(input);
        testing::internal::CaptureStderr();
        open_run_file({});
        run_logit_linear_command();
        return testing::internal::GetCapturedStderr();
    }
    test_support::ScopedTerminalInput terminal_;
};

TEST_F(LogitDialogTerminalTest, RefusedFieldsAreMarked) {
    struct Case {
        std::string input;
        std::string marked;
    };
    // Each row spoils one field: a name in a list, the dependent variable, the weight, the
    // criterion, the MODEL-1 list. The mark is a question mark before the text as it was typed, so
    // the whole entry can be corrected.
    const Case cases[] = {
        {"1850 1\n1129 V2,X\n\n", "?V2,X"},
        {"1850 X1\n1129 V2\n\n", "?X1"},
        {"1850 1\n1129 V2\n1187 W\n\n", "?W"},
        {"1850 1\n1129 V2\n1860 .0x\n\n", "?.0x"},
        {"1850 1\n1129 V2\n1851 V3,Q\n\n", "?V3,Q"},
    };
    for (const Case& c : cases) {
        const std::string shown = answer(c.input);
        EXPECT_NE(shown.find(c.marked), std::string::npos) << c.input << shown;
        EXPECT_TRUE(core::run_status().CancelFlag) << c.input;
    }
}

TEST_F(LogitDialogTerminalTest, ABlankDependentIsMarked) {
    const std::string shown = answer("1129 V2\n\n");
    // The dialog again, its dependent field holding the mark alone.
    const std::size_t again = shown.find("Dichotomous Multiple Regression", shown.find("Dichotomous Multiple Regression") + 1);
    ASSERT_NE(again, std::string::npos) << shown;
    EXPECT_NE(shown.find("1850", again), std::string::npos);
    // The search starts at the dependent field of the second showing; a question mark printed
    // earlier does not count.
    EXPECT_NE(shown.find("?", shown.find("1850", again)), std::string::npos) << shown;
    // A refused dialog must not reach the log, or a saved run file would hold a statement that was
    // never accepted.
    EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace kalv::regression
