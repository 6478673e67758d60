// Dialog 188: its fixed opening values, the statement it logs and the same
// options from that statement in a run file, refused fields, HELP and Cancel.
#include "minissa_test_fixture.h"

#include "core/dialogs/prompt_state.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

namespace kalv::scaling {
namespace {

class MinissaDialogTest : public MinissaTest {
protected:
    void SetUp() override {
        MinissaTest::SetUp();
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }

    // Runs MINISSA from its dialog with these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        script(lines);
        return test_support::run_from_command_screen(run_minissa_command);
    }

    // The same statement from a run file.
    void replay(const std::string& statement) {
        core::run_status() = core::RunStatus{};
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        platform::use_dialog_script("");
        core::close_statement_unit(core::kMainRunfileUnit);
        run({"Replay", statement});
    }

    // Answers the dialog from a terminal holding `input`; returns what it showed.
    std::string answer_at_terminal(const std::string& input) {
        core::run_status() = core::RunStatus{};
        terminal_.type(input);
        testing::internal::CaptureStderr();
        run_minissa_command();
        return testing::internal::GetCapturedStderr();
    }

    // The listing since `from` after the page heading (which carries the job
    // title), without the error lines (a box in the dialog).
    std::vector<std::string> conditions_since(std::size_t from) const {
        std::vector<std::string> lines = printed_since(from);
        lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(3, std::ssize(lines)));
        std::erase_if(lines, [](const std::string& line) { return line.starts_with(" *****"); });
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    test_support::ScopedTerminalInput terminal_;
};

TEST_F(MinissaDialogTest, OpensWithFixedValuesEveryTime) {
    // A run with other choices first: the next showing does not keep them.
    run_dialog({"expect 188", "set 1559 4", "set 1254 1", "set 1252 3", "press 1351", "press 1348", "press 1446",
                "press 1445", "press 1455", "set 1452 2", "press 1160", "press 1"});
    ASSERT_EQ(minissa_options().data_matrix, 4);

    platform::Dialog dialog(188);
    EXPECT_EQ(dialog.text(1559), "1");
    EXPECT_EQ(dialog.text(1441), "");
    EXPECT_EQ(dialog.text(1238), "");
    EXPECT_EQ(dialog.text(1254), "2");
    EXPECT_EQ(dialog.text(1252), "2");
    EXPECT_EQ(dialog.text(1253), "100");
    EXPECT_EQ(dialog.text(1129), "ALL");
    EXPECT_EQ(dialog.text(1131), "999");
    EXPECT_EQ(dialog.text(1451), "");
    EXPECT_EQ(dialog.text(1452), "");
    EXPECT_EQ(dialog.text(1070), "");
    for (int on : {1349, 1585, 1444, 1350, 1453}) EXPECT_TRUE(dialog.checked(on)) << on;
    for (int off : {1348, 1446, 1445, 1351, 1455, 1457, 1160, 1270, 1163, 1164})
        EXPECT_FALSE(dialog.checked(off)) << off;
}

TEST_F(MinissaDialogTest, LoggedStatementsReplayToTheSameOptions) {
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    const Case cases[] = {
        // A decimal missing-data code replays as the same code.
        {{"set 1451 99.5"}, "OUTM=999 MATRIX=1 EUCLID MIND=2 MAXD=2 MAXTIE=100 MDCODE=99.5 TIES=EQUAL VARS=ALL"},
        {{"press 1351", "press 1446", "press 1445", "press 1160", "set 1070 Five points"},
         "OUTM=999 MATRIX=1 EUCLID MIND=2 MAXD=2 MAXTIE=100 WRITE KMIN DISS TIES=EQUAL MONO=LOC "
         "TITLE='Five points' VARS=ALL"},
        {{"set 1441 7", "set 1238 3", "press 1270", "press 1163", "press 1164", "press 1348", "set 1452 2.5",
          "press 1455", "set 1254 1", "set 1252 3", "set 1129 V1-V4", "set 1131 12", "set 1253 40"},
         "AMATRIX=7 CMATRIX=3 OUTM=12 MATRIX=1 PRINT=(DIST,M,CONF) CITY CUT=2.5 MIND=1 MAXD=3 MAXTIE=40 "
         "TIES=LARGE VARS=V1-V4"},
        {{"set 1559 ", "set 1238 3", "set 1441 2", "press 1457", "set 1452 -1"},
         "AMATRIX=2 CMATRIX=3 OUTM=999 EUCLID CUT=-1 MIND=2 MAXD=2 MAXTIE=100 TIES=SMALL VARS=ALL"},
        // An empty variables field means all points.
        {{"set 1129 "}, "OUTM=999 MATRIX=1 EUCLID MIND=2 MAXD=2 MAXTIE=100 TIES=EQUAL VARS=ALL"},
        // A blank output matrix stores only a solution that reaches the iteration cap.
        {{"set 1131 "}, "OUTM=0 MATRIX=1 EUCLID MIND=2 MAXD=2 MAXTIE=100 TIES=EQUAL VARS=ALL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::string> lines = {"expect 188"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.push_back("press 1");
        const std::size_t from = mark();
        run_dialog(lines);
        EXPECT_EQ(logged_statements(), (std::vector<std::string>{c.statement}));
        const MinissaOptions from_dialog = minissa_options();
        const std::vector<std::string> listing = conditions_since(from);
        ASSERT_FALSE(listing.empty());
        const std::size_t replayed = mark();
        replay(c.statement);
        EXPECT_EQ(minissa_options(), from_dialog);
        EXPECT_EQ(conditions_since(replayed), listing);
    }
}

TEST_F(MinissaDialogTest, RefusedFieldsAreMarkedInFrontAndTheOthersKept) {
    struct Case {
        std::string input;   // terminal lines; an empty line is OK (or pages on)
        std::string marked;  // the field as shown again
    };
    const Case cases[] = {
        {"1252 3\n1452 1.2.3\n\n", "?1.2.3"},
        {"1252 3\n1129 V1,XY\n\n", "?V1,XY"},
        {"1252 3\n1451 9x\n\n", "?9x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Enough Enters to page through the dialog shown again.
        const std::string shown = answer_at_terminal(c.input + "\n\n\n");
        EXPECT_NE(shown.find("[" + c.marked + "]"), std::string::npos) << shown;
        // The second showing keeps the maximum dimensions typed.
        const std::size_t again = shown.find("[" + c.marked + "]");
        EXPECT_NE(shown.find("[3]", shown.rfind("Smallest Space Analysis", again)), std::string::npos) << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
    }
}

TEST_F(MinissaDialogTest, HelpAndCancel) {
    const std::string shown = run_dialog({"expect 188", "press 1006", "expect 188", "press 2"});
    EXPECT_NE(shown.find("Help: No help page for MINISSA"), std::string::npos) << shown;
    EXPECT_EQ(core::prompt_state().HelpTopic, "MINISSA");
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_NE(shown.find("No options statement"), std::string::npos) << shown;
    EXPECT_TRUE(logged_statements().empty());

    // A Job Title left without an answer cancels the command too.
    run_dialog({"expect 188", "press 1283", "expect 122"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::scaling
