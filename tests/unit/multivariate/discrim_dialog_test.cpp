// Dialog 216: the criterion controls each method enables, the statement it
// logs and the same options from that statement in a run file, blank
// criteria keeping the run before, refused fields and combinations, HELP and
// Cancel.
#include "discrim_test_fixture.h"

#include "core/dialogs/prompt_state.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <span>

namespace kalv::multivariate {
namespace {

// Runs the command outside batch mode with the iris data, answering its dialog from a script or
// from a simulated terminal. The same statement can then be replayed from a run file.
class DiscrimDialogTest : public DiscrimTest {
protected:
    void SetUp() override {
        DiscrimTest::SetUp();
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        write_iris();
        // Assigned in advance because one of the dialog cases asks for a SCORES file.
        ASSERT_EQ(core::assign_file("SCORES", path("scores.rec")), core::AssignStatus::Done);
    }

    static std::vector<std::string> logged() { return test_support::logged_statements(); }

    // Runs DISCRIM from its dialog with these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        // The script is installed before the command starts, since the dialog reads its answers
        // from it during the run.
        script(lines);
        return test_support::run_from_command_screen(run_discrim_command);
    }

    // The same statement from a run file.
    void replay(const std::string& statement) {
        // With the source set to the run file and the dialog script emptied, the options can come
        // only from the statement.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        platform::use_dialog_script("");
        // A batch run stops rather than overwrite an output file.
        ASSERT_EQ(core::assign_file("SCORES", path("replayed.rec")), core::AssignStatus::Done);
        // The title is left empty because the replay test compares the listings from their first
        // line, where a title would make them differ.
        run({"", statement});
    }

    std::string answer_at_terminal(const std::string& input) {
        // Clears the cancel flag and other status left by the case before, so that the flag
        // checked afterwards belongs to this run.
        core::run_status() = core::RunStatus{};
        terminal_.type(input);
        testing::internal::CaptureStderr();
        run_discrim_command();
        return testing::internal::GetCapturedStderr();
    }

    test_support::ScopedTerminalInput terminal_;
};

// Options that the dialog and its logged statement must agree on.
auto key_options(const DiscrimModuleData& d) {
    // The tuple holds copies of the fields, not references, so a snapshot stays valid when the
    // next run overwrites the module data.
    return std::tuple(d.VariableList, d.GroupCount, d.Stepwise, d.Backward, d.ProbabilityCriteria, d.Ain, d.Aout,
                      d.Fin, d.Fout, d.Level, d.Scores, d.Proportional, d.ListingLevel, d.PrintSscp, d.PrintTotal,
                      d.PrintMeans, d.WeightVariable, d.RepetitionVariable, d.GroupLabels);
}

// Drives the dialog's handler directly and runs no command, so the state of the controls can be
// checked after each single press.
TEST_F(DiscrimDialogTest, MethodsEnableTheirCriteria) {
    platform::Dialog dialog(216);
    EXPECT_TRUE(dialog.checked(1689));  // No dictionary
    EXPECT_TRUE(dialog.checked(1696));  // Complete
    EXPECT_TRUE(dialog.checked(1729));  // Equal groups
    EXPECT_EQ(dialog.text(1240), ".9");
    EXPECT_EQ(dialog.text(1700), ".025");
    EXPECT_EQ(dialog.text(1276), ".025");
    // The vectors below follow this order: the two probability fields, the two F fields, then the
    // two buttons that choose between probability and F-level.
    const std::vector<int> criteria = {1700, 1276, 1190, 1189, 1069, 1697};
    const auto enabled = [&] {
        std::vector<bool> on;
        for (int control : criteria) on.push_back(dialog.enabled(control));
        return on;
    };
    // The steps act on one dialog and build on each other. F-level is chosen a second time so that
    // the press on Backward Stepwise starts from the F fields, which shows that choosing a method
    // goes back to the probability criteria. Complete disables all six controls.
    const std::pair<int, std::vector<bool>> steps[] = {
        {1710, {true, true, false, false, true, true}},    // Forward Stepwise
        {1697, {false, false, true, true, true, true}},    // F-Level
        {1069, {true, true, false, false, true, true}},    // Probability
        {1697, {false, false, true, true, true, true}},
        {1698, {true, true, false, false, true, true}},    // Backward Stepwise
        {1696, {false, false, false, false, false, false}},  // Complete
    };
    for (const auto& [control, wanted] : steps) {
        SCOPED_TRACE(control);
        handle_discrim_dialog(dialog, control);
        EXPECT_EQ(enabled(), wanted);
    }
}

TEST_F(DiscrimDialogTest, LoggedStatementsReplayTheOptions) {
    const std::string groups = "set 1131 V5=1$Setosa/2$Versicolor/3$Virginica";
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    // The statement carries only what is in force. The second case blanks the threshold, so LEVEL
    // is missing, and its 0 in field 1217 adds no keyword; the third chooses no method, so STEP
    // and the criteria are missing.
    const Case cases[] = {
        {{"press 1710", "set 1700 .05", "set 1276 .05", "press 1724"},
         "GROUP=(V5=1$Setosa/2$Versicolor/3$Virginica) STEP=FORWARD AOUT=.05 AIN=.05 LEVEL=.9 SCORES EQUAL VARS=V1-V4"},
        {{"press 1698", "press 1697", "set 1190 4", "set 1189 3.9", "set 1240 ", "press 1730", "press 1166",
          "press 1615", "press 1617", "press 1527", "set 1187 V1", "set 1188 V2", "set 1217 0"},
         "GROUP=(V5=1$Setosa/2$Versicolor/3$Virginica) REPVAR=V2 STEP=BACKWARD FOUT=3.9 FIN=4 PROP VARS=V1-V4 WT=1 "
         "PRINT=(CODE,SSCP,T,MEAN)"},
        {{"press 1162"}, "GROUP=(V5=1$Setosa/2$Versicolor/3$Virginica) LEVEL=.9 EQUAL VARS=V1-V4 PRINT=(DI)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::string> lines = {"expect 216", groups, "set 1129 V1-V4"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.push_back("press 1");
        const std::size_t start = mark();
        const std::string errors = run_dialog(lines);
        ASSERT_FALSE(aborted()) << errors;
        EXPECT_EQ(logged(), (std::vector<std::string>{c.statement}));
        // Taken before the replay, which fills the same module data again.
        const auto from_dialog = key_options(discrim_module_data());
        const std::size_t from = mark();
        const std::vector<std::string> all = printed();
        // The marks are used as indexes into the printed lines, so the range from start up to from
        // is the listing of the dialog run alone.
        const std::vector<std::string> dialog_listing(all.begin() + static_cast<std::ptrdiff_t>(start),
                                                      all.begin() + static_cast<std::ptrdiff_t>(from));
        replay(c.statement);
        // Joined only to serve as the failure message of the next check.
        std::string listing;
        for (const std::string& line : printed_since(from)) listing += line + "\n";
        ASSERT_FALSE(aborted()) << listing;
        EXPECT_EQ(key_options(discrim_module_data()), from_dialog);
        // The same listing, but for the name of the SCORES file.
        const auto same_file = [](std::vector<std::string> lines) {
            // Only the SCORES file name may differ, because the replay writes to a file of its
            // own. The 12 characters of replayed.rec are replaced by the other name, and the
            // remaining text must match exactly.
            for (std::string& line : lines)
                if (const std::size_t at = line.find("replayed.rec"); at != std::string::npos)
                    line.replace(at, 12, "scores.rec");
            return lines;
        };
        EXPECT_EQ(same_file(printed_since(from)), same_file(dialog_listing));
        // Guards the comparison above: two empty or cut-off listings would also be equal.
        EXPECT_GT(dialog_listing.size(), 30u);
    }
}

// The stepwise F criteria live in module data that outlasts a run. The first run sets 4 and 3; the
// second chooses F-level, leaves both fields blank and must still use them.
TEST_F(DiscrimDialogTest, BlankCriteriaKeepTheRunBefore) {
    const std::vector<std::string> start = {"expect 216", "set 1131 V5=1/2/3", "set 1129 V1-V4", "press 1710",
                                            "press 1697"};
    std::vector<std::string> first = start;
    first.insert(first.end(), {"set 1190 4", "set 1189 3", "press 1"});
    run_dialog(first);
    ASSERT_FALSE(aborted());
    // Built from the same opening steps as the first run, without the two F values.
    std::vector<std::string> second = start;
    second.push_back("press 1");
    run_dialog(second);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(discrim_module_data().Fin, 4.0);
    EXPECT_EQ(discrim_module_data().Fout, 3.0);
    EXPECT_TRUE(was_printed(" Forward stepwise with F-level to enter 4.000 F-level to remove 3.000"));
    // The logged statement has neither FIN nor FOUT, since the fields were blank. The 4 and 3 come
    // from the run before and not from the statement.
    EXPECT_EQ(logged(), (std::vector<std::string>{"GROUP=(V5=1/2/3) STEP=FORWARD LEVEL=.9 EQUAL VARS=V1-V4"}));
}

TEST_F(DiscrimDialogTest, RefusedCombinationStartsAgainFromTheInitialState) {
    // Setting 1700 to .1 while 1276 keeps its .025 makes the two probabilities inconsistent. After
    // the message is answered the dialog opens afresh, and the second script gives only groups and
    // variables.
    const std::string errors =
        run_dialog({"expect 216", "set 1131 V5=1/2/3", "set 1129 V1-V4", "press 1710", "set 1700 .1", "press 1",
                    "answer 1", "expect 216", "set 1131 V5=1/2", "set 1129 V1", "press 1"});
    EXPECT_NE(errors.find("Inconsistent AIN and AOUT"), std::string::npos) << errors;
    ASSERT_FALSE(aborted());
    // Complete again, the threshold back at .9.
    EXPECT_EQ(logged(), (std::vector<std::string>{"GROUP=(V5=1/2) LEVEL=.9 EQUAL VARS=V1"}));

    // A single group cannot be discriminated. The dialog comes back after the message and is
    // cancelled there, so nothing is logged.
    const std::string one_group = run_dialog({"expect 216", "set 1131 V5=1", "set 1129 V1-V4", "press 1", "answer 1",
                                              "expect 216", "press 2"});
    EXPECT_NE(one_group.find("You didn't specify enough groups"), std::string::npos) << one_group;
    EXPECT_TRUE(logged().empty());
}

TEST_F(DiscrimDialogTest, RefusedFieldsAreMarkedInFront) {
    struct Case {
        std::string input;   // terminal lines; an empty line is OK
        std::string marked;  // the refused field as shown again
    };
    // A line with only a number presses that control, as 1710 does. It must come before 1700 in
    // the last case, because the probability fields are disabled until a stepwise method is
    // chosen. The threshold of 2 is refused in the same way as a malformed variable.
    const Case cases[] = {
        {"1131 V5=1/2\n1129 V1\n1187 X\n\n", "?X"},
        {"1131 V5=1/2\n1129 V1\n1217 R\n\n", "?R"},
        {"1131 V5=1/2\n1129 V1,X\n\n", "?V1,X"},
        {"1129 V1\n\n", "?"},  // no group statement
        {"1131 V5=1/2\n1129 V1\n1240 2\n\n", "?2"},
        {"1131 V5=1/2\n1129 V1\n1710\n1700 1\n\n", "?1"},  // a probability must lie below 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The input already holds the empty line that presses OK on the first showing, so what
        // follows reaches the dialog after the refusal.
        const std::string shown = answer_at_terminal(c.input + "\n\n\n");
        EXPECT_NE(shown.find("[" + c.marked + "]"), std::string::npos) << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
    }
}

TEST_F(DiscrimDialogTest, HelpAndCancel) {
    // HELP returns to the dialog, so the script expects it a second time before it presses Cancel.
    const std::string shown = run_dialog({"expect 216", "press 1006", "expect 216", "press 2"});
    EXPECT_NE(shown.find("Help: No help page for DISCRIM"), std::string::npos) << shown;
    EXPECT_EQ(core::prompt_state().HelpTopic, "DISCRIM");
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    // Cancel ends the command before it has printed or logged anything.
    EXPECT_TRUE(printed().empty());
    EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace kalv::multivariate
