// Dialog 215: the statement it logs and the same listing from that statement
// in a run file, refused fields and partitions, the fields that blank each
// other, HELP and Cancel.
#include "cancorr_test_fixture.h"

#include "core/dialogs/prompt_state.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <span>

namespace kalv::multivariate {
namespace {

// Runs the command outside batch mode, with its statement coming from the dialog. The answers come
// from a script or from text typed at a simulated terminal.
class CancorrDialogTest : public CancorrTest {
protected:
    // The base set-up must come first, since it resets the options and the parser. The raw data
    // and matrix 1 are both prepared, so a test can use either source.
    void SetUp() override {
        CancorrTest::SetUp();
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        write_fixture_d();
        matrix_file(correlation_file(1, 50, {"1", "0.6,1"}));
    }

    // Runs CANCORR from its dialog with these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        // The script has to be in place before the command starts, because the dialog takes its
        // answers from it while the command runs.
        script(lines);
        return test_support::run_from_command_screen(run_cancorr_command);
    }

    // The same statement from a run file.
    void replay(const std::string& statement) {
        // Switches the statement source to the run file and empties the dialog script, so the
        // options can come only from the given statement.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        platform::use_dialog_script("");
        run({"Replay", statement});
    }

    // The listing since `from` from the partition sizes on.
    std::vector<std::string> listing_from(std::size_t from) const {
        std::vector<std::string> lines = printed_since(from);
        const auto start = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with(" Number of variables in partition 1");
        });
        // Cutting off the lines before the partition sizes removes the title, which differs
        // between a dialog run and a replay. If the line is absent the result is empty, which the
        // caller must rule out before comparing.
        return std::vector<std::string>(start, lines.end());
    }

    // Answers the dialog from a terminal holding `input`; returns what it showed.
    std::string answer_at_terminal(const std::string& input) {
        // Clears the status left by an earlier showing; a cancel flag from the case before would
        // otherwise still be set.
        core::run_status() = core::RunStatus{};
        terminal_.type(input);
        testing::internal::CaptureStderr();
        run_cancorr_command();
        return testing::internal::GetCapturedStderr();
    }

    test_support::ScopedTerminalInput terminal_;
};

TEST_F(CancorrDialogTest, LoggedStatementsReplayTheListing) {
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    // The logged form need not repeat what was typed: the weight entered as V4 is logged as its
    // number, WT=4, and the deletion button becomes DELETE=CASES.
    const Case cases[] = {
        {{"set 1129 V1-V2", "set 1130 V3-V4", "press 1241"}, "VARS=V1-V2/V3-V4 DELETE=CASES"},
        {{"set 1129 V1", "set 1130 V2", "set 1559 1"}, "VARS=V1/V2 MATRIX=1"},
        {{"set 1129 V1", "set 1130 V3", "set 1187 V4"}, "VARS=V1/V3 WT=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        matrix_file(correlation_file(1, 50, {"1", "0.6,1"}));
        std::vector<std::string> lines = {"expect 215"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.push_back("press 1");
        const std::size_t from = mark();
        const std::string errors = run_dialog(lines);
        ASSERT_FALSE(aborted()) << errors;
        EXPECT_EQ(logged_statements(), (std::vector<std::string>{c.statement}));
        // Copied before the replay, which writes its own options into the same object.
        const CancorrOptions from_dialog = cancorr_options();
        const std::vector<std::string> listing = listing_from(from);
        // Two empty listings would compare equal, so the dialog run must be shown to have printed
        // something first.
        ASSERT_FALSE(listing.empty());
        const std::size_t replayed = mark();
        replay(c.statement);
        EXPECT_EQ(cancorr_options(), from_dialog);
        EXPECT_EQ(listing_from(replayed), listing);
    }
}

TEST_F(CancorrDialogTest, RefusedFieldsAreMarkedInFront) {
    struct Case {
        std::string input;   // terminal lines; an empty line is OK
        std::string marked;  // the refused field as shown again
        std::string kept;    // another field, as the user left it
    };
    // Each input ends with an empty line that presses OK on the first showing. The command then
    // shows the dialog again, with a question mark in front of the refused text, or alone if the
    // field was empty.
    const Case cases[] = {
        {"1129 V1\n1130 V2\n1187 X\n\n", "?X", "V2"},
        {"1129 V1,X\n1130 V2\n\n", "?V1,X", "V2"},
        {"1129 V1\n1130 V2\n1217 R\n\n", "?R", "V1"},
        {"1129 V1\n\n", "?", "V1"},  // an empty partition
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string shown = answer_at_terminal(c.input + "\n\n\n");
        const std::size_t again = shown.find("[" + c.marked + "]");
        ASSERT_NE(again, std::string::npos) << shown;
        // The kept field may stand before the marked one, so the search starts up to 400
        // characters earlier. The minimum stops the unsigned subtraction from wrapping: a match at
        // 150 starts at 0, one at 1000 starts at 600.
        EXPECT_NE(shown.find("[" + c.kept + "]", again - std::min<std::size_t>(again, 400)), std::string::npos) << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
    }
}

// The first OK is refused for one variable against two. The second script sets only the
// partitions, so WT=4 in the logged statement shows that the weight survived the refusal.
TEST_F(CancorrDialogTest, UnequalPartitionsAreBlankedAndOnlyTheAcceptedStatementIsLogged) {
    const std::string errors = run_dialog({"expect 215", "set 1129 V1", "set 1130 V2,V3", "set 1187 V4", "press 1",
                                           "answer 1", "expect 215", "set 1129 V1", "set 1130 V3", "press 1"});
    EXPECT_NE(errors.find("Partitions must have the same number of variables."), std::string::npos) << errors;
    ASSERT_FALSE(aborted());
    EXPECT_EQ(logged_statements(), (std::vector<std::string>{"VARS=V1/V3 WT=4"}));

    // At the terminal the partitions come back empty, the weight kept.
    const std::string shown = answer_at_terminal("1129 V1\n1130 V2,V3\n1187 V4\n\n\n\n\n");
    // The last occurrence of the dialog title is the start of the final showing. Searching from
    // there ignores the earlier one, where V2,V3 was still typed in.
    const std::size_t again = shown.rfind("Canonical Correlation");
    ASSERT_NE(again, std::string::npos) << shown;
    EXPECT_EQ(shown.find("[V2,V3]", again), std::string::npos) << shown;
    EXPECT_NE(shown.find("[V4]", again), std::string::npos) << shown;
}

TEST_F(CancorrDialogTest, WeightAndMatrixFieldsBlankEachOther) {
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    // The field set last wins, and the other one is missing from the statement. In the second case
    // 1217 is filled and then emptied: neither keyword is logged, so clearing a field does not
    // bring the matrix number back.
    const Case cases[] = {
        {{"set 1559 1", "set 1187 V4"}, "VARS=V1/V2 WT=4"},
        {{"set 1559 1", "set 1217 3", "set 1217 "}, "VARS=V1/V2"},
        {{"set 1559 1", "press 1241"}, "VARS=V1/V2 DELETE=CASES"},
        {{"set 1187 V4", "set 1559 1"}, "VARS=V1/V2 MATRIX=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::string> lines = {"expect 215", "set 1129 V1", "set 1130 V2"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.push_back("press 1");
        run_dialog(lines);
        EXPECT_EQ(logged_statements(), (std::vector<std::string>{c.statement}));
    }
}

TEST_F(CancorrDialogTest, HelpAndCancel) {
    // The second "expect 215" is needed because HELP returns to the dialog and does not end the
    // command; the test then cancels with button 2.
    const std::string shown = run_dialog({"expect 215", "press 1006", "expect 215", "press 2"});
    EXPECT_NE(shown.find("Help: No help page for CANCORR"), std::string::npos) << shown;
    EXPECT_EQ(core::prompt_state().HelpTopic, "CANCORR");
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    // A cancelled dialog leaves no trace: nothing is printed and no statement is logged.
    EXPECT_TRUE(printed().empty());
    EXPECT_TRUE(logged_statements().empty());
}

}  // namespace
}  // namespace kalv::multivariate
