// Dialog 217: its opening values, the statement it logs and the same options
// replayed from a run file, refused fields, HELP and Cancel.
#include "monanova_test_fixture.h"

#include "core/dialogs/prompt_state.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

namespace kalv::scaling {
namespace {

// Every test starts from the command screen with batch mode off and fixture A as the survey, so
// that the command asks its dialog. Answers come either from a script through run_dialog or from
// typed terminal lines through answer_at_terminal.
class MonanovaDialogTest : public MonanovaTest {
protected:
    explicit MonanovaDialogTest(std::string command = "CONJOINT") : MonanovaTest(std::move(command)) {}

    void SetUp() override {
        MonanovaTest::SetUp();
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        write_survey(fixture_a());
    }

    // Runs the command from its dialog with these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        // The script must be in place before the command starts, because the dialog takes its
        // answers while the command runs.
        script(lines);
        return test_support::run_from_command_screen(run_monanova_command);
    }

    // The same statement from a run file.
    void replay(const std::string& statement) {
        // Both settings matter: the source unit makes the statement count as run-file input, and
        // the empty script takes away the answers of the dialog run before it.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        platform::use_dialog_script("");
        run(statement);
    }

    // Answers the dialog from a terminal holding `input`; returns what it showed.
    std::string answer_at_terminal(const std::string& input) {
        // Clears the CancelFlag an earlier case left set; otherwise the callers' check of that
        // flag could pass on the old value.
        core::run_status() = core::RunStatus{};
        terminal_.type(input);
        testing::internal::CaptureStderr();
        run_monanova_command();
        return testing::internal::GetCapturedStderr();
    }

    // The listing since `from` without the page headers (which carry the job title).
    std::vector<std::string> listing_since(std::size_t from) const {
        std::vector<std::string> lines = printed_since(from);
        std::erase_if(lines, [](const std::string& line) { return line.starts_with(" Fri Jan  2 03:04:05 2026"); });
        return lines;
    }

    test_support::ScopedTerminalInput terminal_;
};

TEST_F(MonanovaDialogTest, OpeningValues) {
    platform::Dialog dialog(217);
    EXPECT_EQ(dialog.text(1676), "1.001");
    EXPECT_EQ(dialog.text(1677), ".01");
    EXPECT_EQ(dialog.text(1678), "50");
    EXPECT_EQ(dialog.text(1681), "1000000");
    for (int blank : {1129, 1251, 1217, 1188}) EXPECT_EQ(dialog.text(blank), "") << blank;
    for (int on : {1689, 1682}) EXPECT_TRUE(dialog.checked(on)) << on;
    // Buttons 1680 and 1679 give REGR=PRIMARY and REGR=SECONDARY in the logged statements below;
    // with both off the statement says REGR=STANDARD.
    for (int off : {1162, 1166, 1679, 1680}) EXPECT_FALSE(dialog.checked(off)) << off;
}

TEST_F(MonanovaDialogTest, LoggedStatementsReplayToTheSameListing) {
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    // A case lists only its changes to the opening values. An emptied field drops its keyword:
    // "set 1676 " removes CONV= from the second statement, while field 1188, blank at opening,
    // adds REPVAR=7 once it is filled.
    const Case cases[] = {
        {{}, "CONV=1.001 MIN=.01 MAXRECORDS=1000000 VARS=V3:3,V5:2 DEPV=1 REGR=STANDARD MAXC=50"},
        {{"set 1676 ", "set 1677 0.5", "set 1188 7", "press 1680", "set 1678 3", "press 1162"},
         "MIN=0.5 MAXRECORDS=1000000 VARS=V3:3,V5:2 DEPV=1 REPVAR=7 REGR=PRIMARY MAXC=3 PRINT=(DI)"},
        {{"press 1679", "set 1681 20"},
         "CONV=1.001 MIN=.01 MAXRECORDS=20 VARS=V3:3,V5:2 DEPV=1 REGR=SECONDARY MAXC=50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The factors and the dependent variable open blank, so each script fills them first; the
        // case's own lines follow, and button 1 accepts the dialog last.
        std::vector<std::string> lines = {"expect 217", "set 1129 V3:3,V5:2", "set 1251 1"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.push_back("press 1");
        const std::size_t from = mark();
        run_dialog(lines);
        ASSERT_FALSE(aborted());
        // Exactly one statement is expected in the later cases too, so statements of earlier
        // passes must not remain in the log.
        EXPECT_EQ(logged_statements(), (std::vector<std::string>{c.statement}));
        const std::vector<std::string> listing = listing_since(from);
        // Two empty listings would compare equal, so the first must hold something before the
        // replay is measured against it.
        ASSERT_FALSE(listing.empty());
        const std::size_t replayed = mark();
        replay(c.statement);
        ASSERT_FALSE(aborted());
        EXPECT_EQ(listing_since(replayed), listing);
    }
}

TEST_F(MonanovaDialogTest, RefusedFieldsAreMarkedInFront) {
    struct Case {
        std::string input;   // terminal lines; an empty line is OK
        std::string marked;  // the field as shown again
    };
    // The faults in turn: a factor without its level count, two dependent variables, a letter for
    // the number of cycles, a record limit of 0 and a letter in field 1217.
    const Case cases[] = {
        {"1129 V3:3,V5\n1251 1\n\n", "?V3:3,V5"},
        {"1129 V3:3,V5:2\n1251 1,2\n\n", "?1,2"},
        {"1129 V3:3,V5:2\n1251 1\n1678 x\n\n", "?x"},
        {"1129 V3:3,V5:2\n1251 1\n1681 0\n\n", "?0"},
        {"1129 V3:3,V5:2\n1251 1\n1217 y\n\n", "?y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string shown = answer_at_terminal(c.input + "\n\n\n");
        // The field comes back in brackets with its text kept behind the mark, so that 1,2 is
        // shown as [?1,2].
        EXPECT_NE(shown.find("[" + c.marked + "]"), std::string::npos) << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
    }
    const std::string shown = answer_at_terminal("1129 V3:3,V5:2\n1251 1,2\n\n\n\n\n");
    EXPECT_NE(shown.find("Too many items or variables specified"), std::string::npos) << shown;
}

TEST_F(MonanovaDialogTest, InvalidFactorsShowTheDialogAgain) {
    // The second "expect 217" holds only if the dialog is shown again. Only the factors are
    // entered anew, so field 1251 must have kept its 1 for the run to succeed.
    const std::string shown = run_dialog({"expect 217", "set 1129 V3:10", "set 1251 1", "press 1", "expect 217",
                                          "set 1129 V3:3,V5:2", "press 1"});
    EXPECT_FALSE(aborted());
    EXPECT_NE(shown.find("Invalid factor variables statement"), std::string::npos) << shown;
    EXPECT_TRUE(was_printed(" FINAL CONFIGURATION HAS STRESS OF 0.0 PERCENT."));
}

TEST_F(MonanovaDialogTest, HelpAndCancel) {
    const std::size_t from = mark();
    // Button 1006 is HELP and must lead back to the same dialog, where button 2 cancels.
    run_dialog({"expect 217", "press 1006", "expect 217", "press 2"});
    EXPECT_EQ(core::prompt_state().HelpTopic, "CONJOINT");
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    // A cancelled dialog must log nothing, since a replay of the log would otherwise run a command
    // the user gave up.
    EXPECT_TRUE(logged_statements().empty());
    EXPECT_FALSE(printed_since_has(from, " Using standard regression"));

    // A Filter/Job Title left without an answer cancels the command too.
    run_dialog({"expect 217", "press 1263", "expect 121"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::scaling
