// Dialog 192: one analysis per showing, the rotation groups, the statements
// logged for a saved run file (and their replay), refusals and cancel.
#include "factor_test_fixture.h"

#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "factor/factor_analysis/factor_work.h"
#include "platform/dialogs/dialog.h"
#include "support/command_screen.h"

#include <gtest/gtest.h>

namespace kalv::factor {
namespace {

// Runs the command as if it were typed on the command screen, so that scripted dialog input drives
// it and the resulting statements are logged. A test can then replay those statements in batch and
// compare the two listings.
class FactorDialogTest : public FactorCommandTest {
protected:
    void SetUp() override {
        FactorCommandTest::SetUp();
        // This comes after the base SetUp so that the command screen is the source in force when
        // the test body starts.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
    // The statements after the command line and the filter line.
    static std::vector<std::string> logged() { return test_support::logged_statements(); }
    // The listing from the first analysis on.
    std::vector<std::string> analyses() const {
        const std::vector<std::string> lines = printed();
        // Cutting at the first analysis heading leaves out the lines printed before it, so a
        // dialog run and its replay can be compared line by line.
        return {lines.begin() + static_cast<std::ptrdiff_t>(index_of(" PRINCIPAL COMPONENTS ANALYSIS")), lines.end()};
    }
    // Both listings the same, or the first line where they differ.
    static testing::AssertionResult same_listing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        // The loop runs to the longer length and a missing line reads as "(end)", so a listing
        // that stops early is reported at its first missing line.
        for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
            const std::string x = k < a.size() ? a[k] : "(end)";
            const std::string y = k < b.size() ? b[k] : "(end)";
            if (x != y) return testing::AssertionFailure() << "line " << k << ": \"" << x << "\" against \"" << y << "\"";
        }
        return testing::AssertionSuccess();
    }
    // The run file of the logged statements, run in batch.
    void replay(const std::vector<std::string>& statements) {
        restart();
        // The source is switched after restart(), so that the batch setting is the one in force
        // when run() starts.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        std::vector<std::string> lines = {""};  // the dialog's blank title
        lines.insert(lines.end(), statements.begin(), statements.end());
        run(lines);
    }
};

// Drives the dialog directly, without a script: a box is set and its Changed event is passed to
// the handler by hand. Checking a box must enable its own group and leave the other one disabled;
// clearing it must disable its group again.
TEST(FactorDialogControls, RotationBoxesEnableTheirGroups) {
    platform::Dialog dialog(192);
    const std::vector<int> varimax = {1488, 1161, 1490, 1491, 1137, 1138, 1264, 1265, 1503};
    const std::vector<int> oblimin = {1493, 1164, 1494, 1495, 1139, 1140, 1267, 1268, 1269, 1270, 1504};
    const auto all_enabled = [&dialog](const std::vector<int>& controls, bool on) {
        for (int control : controls)
            if (dialog.enabled(control) != on) return false;
        return true;
    };
    for (const auto& [box, group, other] : {std::tuple{1501, varimax, oblimin}, std::tuple{1502, oblimin, varimax}}) {
        // Both groups are disabled first, so that any control found enabled afterwards was enabled
        // by the handler.
        for (int control : varimax) dialog.enable(control, false);
        for (int control : oblimin) dialog.enable(control, false);
        dialog.set_checked(box, true);
        handle_factor_dialog(dialog, box, platform::DialogEvent::Changed);
        EXPECT_TRUE(all_enabled(group, true)) << box;
        EXPECT_TRUE(all_enabled(other, false)) << box;
        dialog.set_checked(box, false);
        handle_factor_dialog(dialog, box, platform::DialogEvent::Changed);
        EXPECT_TRUE(all_enabled(group, false)) << box;
    }
    // The defaults of the first showing.
    const std::vector<std::pair<int, std::string>> defaults = {
        {1499, "0.005"}, {1137, "3"},  {1138, "50"},  {1265, "0.0000001"}, {1264, "0.00116"},
        {1139, "3"},     {1140, "100"}, {1267, "0.05"}, {1268, "0.5"},       {1270, "0.0001"}};
    // Defaults are compared as text, not as numbers, because the same spelling reaches the logged
    // statement, as with CONV=0.0000001 in the next test.
    for (const auto& [control, text] : defaults) EXPECT_EQ(dialog.text(control), text) << control;
    for (int control : {1689, 1241, 1491, 1495}) EXPECT_TRUE(dialog.checked(control)) << control;
}

TEST_F(FactorDialogTest, AnalysesAreLoggedAndReplayed) {
    // Pressing 1 accepts the analysis and brings up the dialog again for another. Pressing 1563 on
    // that second showing ends the list and lets the analyses run.
    script({"expect 192", "set 1129 V1-V5", "press 1482", "press 1501", "press 1",
            "expect 192", "press 1563"});
    run_factor_analysis_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    // The two adjacent literals join into one statement, so three are expected: the general
    // choices, the analysis and END.
    EXPECT_EQ(statements, (std::vector<std::string>{
                              "DELETE=CASES",
                              "VARS=V1-V5 KAISER COMM=(UNITIES,CONV=0.005,) "
                              "VARIMAX=(NCYCLE=3,MAXCYCLE=50,MINANGLE=0.00116,CONV=0.0000001,)",
                              "END"}));
    EXPECT_TRUE(printed_containing("VARIMAX ROTATED FACTOR MATRIX"));
    EXPECT_TRUE(printed_in_order({" WORDS    V1   0.15840  -0.94199"}));
    // The dialog's listing is kept before replay() starts a fresh command, since analyses()
    // afterwards reads the replayed run.
    const std::vector<std::string> from_dialog = analyses();
    replay(statements);
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(same_listing(analyses(), from_dialog));
}

TEST_F(FactorDialogTest, SecondShowingKeepsTheGeneralChoices) {
    // Nobody answers the second showing: its state is listed.
    script({"expect 192", "press 1160", "set 1129 V1-V5", "press 1501", "set 1503 First", "press 1", "expect 192"});
    // The script runs out at the second showing, which writes the dialog's state to standard error
    // and cancels the command. The capture must surround the run to catch that text.
    testing::internal::CaptureStderr();
    run_factor_analysis_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Analysis 2"), std::string::npos) << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_FALSE(printed_containing("PRINCIPAL COMPONENTS"));  // cancelled: nothing runs

    // The edits carry over: the second analysis repeats the first.
    restart();
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // Box 1501 is pressed again on the second showing because it comes back cleared, while the
    // variables and the title are kept. With the box set again, both analyses log the same
    // statement.
    script({"expect 192", "press 1160", "set 1129 V1-V5", "press 1501", "set 1503 First", "press 1",
            "expect 192", "press 1501", "press 1", "expect 192", "press 1563"});
    run_factor_analysis_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    // The four statements are the general choices, two analyses and END. The general choices are
    // logged once, however many analyses follow.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0], "DELETE=CASES PRINT=(COR)");
    EXPECT_EQ(statements[1], statements[2]);
    EXPECT_NE(statements[1].find("TITLE='First')"), std::string::npos) << statements[1];
    EXPECT_TRUE(printed_in_order({" ANALYSIS 2", " VARIMAX ROTATED FACTOR MATRIX"}));

    // General controls, the rotation groups and the cleared box are disabled.
    for (const char* control : {"1559", "1217", "1187", "1160", "1162", "1168", "1503"}) {
        // Control 1503 is a text field, so it is tried with "set" and a value, while the others
        // are pressed. It was enabled by box 1501 on the first showing and is disabled on the
        // second because that box is cleared.
        const std::vector<std::string> lines = {"expect 192", "set 1129 V1-V5", "press 1501", "press 1",
                                                "expect 192", std::string(control == std::string("1503") ? "set " : "press ") + control +
                                                                  (control == std::string("1503") ? " x" : "")};
        // The script ends the process when it touches a disabled control, so each attempt runs in
        // a child process and is checked by its exit code and message. The comma expression puts
        // the scripting and the run into that same child.
        EXPECT_EXIT((script(lines), run_factor_analysis_command()),
                    testing::ExitedWithCode(platform::kDialogFailureExitCode),
                    std::string("control ") + control + " is disabled");
    }
    // DONE is disabled on the first showing.
    EXPECT_EXIT((script({"expect 192", "press 1563"}), run_factor_analysis_command()),
                testing::ExitedWithCode(platform::kDialogFailureExitCode), "control 1563 is disabled");
}

TEST_F(FactorDialogTest, EstimatesAndLimits) {
    // Too few estimates are refused (the field marked), then corrected.
    script({"expect 192", "set 1129 V1-V3", "set 1496 0.5,0.6", "press 1", "expect 192", "set 1496 0.5,0.6,0.7", "set 1132 3", "set 1131 100", "press 1",
            "expect 192", "press 1563"});
    run_factor_analysis_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    // General choices, one analysis and END: the refused attempt left no statement behind.
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[1], "VARS=V1-V3 DIAG=MAXC=100 MAXF=3 COMM=(UNITIES,ESTI=(0.5,0.6,0.7),CONV=0.005,)");
    EXPECT_TRUE(printed_containing(" COMMUNALITIES INITIALIZED TO ESTIMATES:"));
    const std::vector<std::string> from_dialog = analyses();
    replay(statements);
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(same_listing(analyses(), from_dialog));
}

TEST_F(FactorDialogTest, RefusedFieldsAreMarked) {
    // Each case fills some fields and names the one that must be marked. The mark is a "?" in
    // front of the text as entered, so an empty field becomes a lone "?".
    struct Case {
        std::vector<std::pair<int, std::string>> fields;
        int marked;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{{1129, "V1-V5"}, {1264, "abc"}}, 1264, "?abc"},
        {{{1129, "ALL"}}, 1129, "?ALL"},
        {{{1129, "V1,V1,V2"}}, 1129, "?V1,V1,V2"},
        {{{1129, ""}}, 1129, "?"},
        {{{1129, "V1-V3"}, {1496, "0.5,0.6"}}, 1496, "?0.5,0.6"},
        {{{1129, "V1-V5"}, {1133, "5x"}}, 1133, "?5x"},
        {{{1129, "V1-V5"}, {1132, "three"}}, 1132, "?three"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps the marks and texts of an earlier one from affecting
        // the next.
        platform::Dialog dialog(192);
        // Field 1264 of the first case belongs to the varimax group, so its box is checked before
        // the analysis is read.
        dialog.set_checked(1501, true);
        for (const auto& [control, text] : c.fields) dialog.set_text(control, text);
        FactorAnalysisSpec spec;
        EXPECT_FALSE(read_factor_dialog_analysis(dialog, spec)) << c.text;
        EXPECT_EQ(dialog.text(c.marked), c.text);
    }

    // Through the command: a refused showing is shown again and not logged.
    script({"expect 192", "set 1129 V1-V5", "press 1501", "set 1264 abc", "press 1", "expect 192", "press 2"});
    run_factor_analysis_command();
    EXPECT_EQ(logged(), std::vector<std::string>{"DELETE=CASES"});
}

TEST_F(FactorDialogTest, CancelDiscardsTheAnalyses) {
    // Cancelling is tried in two ways: from dialog 192 itself and from dialog 121, which 1263
    // brings up.
    for (const std::vector<std::string>& ending :
         {std::vector<std::string>{"press 2"}, std::vector<std::string>{"press 1263", "expect 121", "press 2"}}) {
        restart();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        // The first analysis is accepted before the cancel. Accepted analyses wait until the list
        // is ended, so cancelling on the second showing must drop this one too, and no listing may
        // appear.
        std::vector<std::string> lines = {"expect 192", "set 1129 V1-V5", "press 1", "expect 192"};
        lines.insert(lines.end(), ending.begin(), ending.end());
        script(lines);
        run_factor_analysis_command();
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(core::run_status().CancelFlag);
        EXPECT_FALSE(printed_containing("PRINCIPAL COMPONENTS"));
    }
}

}  // namespace
}  // namespace kalv::factor
