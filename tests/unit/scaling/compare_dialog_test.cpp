// Dialog 181: its fixed opening values, the statement it logs and the same
// listing from that statement in a run file, refused fields, HELP and Cancel.
#include "compare_test_fixture.h"

#include "core/dialogs/prompt_state.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

namespace kalv::scaling {
namespace {

class CompareDialogTest : public CompareTest {
protected:
    void SetUp() override {
        CompareTest::SetUp();
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }

    // Runs COMPARE from its dialog with these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        script(lines);
        return test_support::run_from_command_screen(run_compare_command);
    }

    // The same statement from a run file.
    std::string replay(const std::string& statement) {
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        platform::use_dialog_script("");
        return run({"Replay", statement});
    }

    // Answers the dialog from a terminal holding `input`; returns what it showed.
    std::string answer_at_terminal(const std::string& input) {
        core::run_status() = core::RunStatus{};
        terminal_.type(input);
        testing::internal::CaptureStderr();
        run_compare_command();
        return testing::internal::GetCapturedStderr();
    }

    void assign_output_files(const std::string& prefix) {
        for (const std::string unit : {"RMATRIX", "EMATRIX"})
            ASSERT_EQ(core::assign_file(unit, path(prefix + unit + ".mat")), core::AssignStatus::Done);
    }

    // The listing since `from` without the page headings' lines that carry the job title.
    std::vector<std::string> listing_since(std::size_t from) const {
        std::vector<std::string> lines = printed_since(from);
        std::erase_if(lines, [](const std::string& line) { return line.starts_with(" Fri Jan  2 03:04:05 2026"); });
        return lines;
    }

    test_support::ScopedTerminalInput terminal_;
};

TEST_F(CompareDialogTest, OpensWithFixedValuesEveryTime) {
    assign_generic();
    run_dialog({"expect 181", "press 1159", "set 1383 0", "set 1559 3", "set 1377 4", "press 1387", "press 1389",
                "set 1394 V1-V8", "set 1395 1-3", "set 1371 V1-V8", "set 1375 1-3", "press 1"});
    ASSERT_EQ(compare_options().problem.matrix_number, 3);

    platform::Dialog dialog(181);
    EXPECT_EQ(dialog.text(1383), "1");
    EXPECT_EQ(dialog.text(1559), "1");
    EXPECT_EQ(dialog.text(1377), "2");
    for (int field : {1372, 1373, 1384, 1394, 1395, 1378, 1064, 1371, 1375, 1379})
        EXPECT_EQ(dialog.text(field), "") << field;
    for (int on : {1386, 1388}) EXPECT_TRUE(dialog.checked(on)) << on;
    for (int off : {1159, 1160, 1387, 1389}) EXPECT_FALSE(dialog.checked(off)) << off;
}

TEST_F(CompareDialogTest, LoggedStatementsReplayToTheSameListing) {
    const std::vector<std::string> lists = {"set 1394 V1-V8", "set 1395 1-3", "set 1371 V1-V8", "set 1375 1-3"};
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    const Case cases[] = {
        {{"press 1159", "set 1372 6", "set 1373 5", "press 1160", "set 1384 Conf A"},
         "CONTRACT EMAT=6 RMAT=5 WRITE NPLOT=1 PROB=(MATRIX=1,NAME='Conf A',ROWV=V1-V8,COLV=1-3 ) "
         "TARGET=(MATRIX=2,ROWV=V1-V8,COLV=1-3 )"},
        {{"set 1383 0", "press 1387", "set 1378 V2,V5", "set 1064 Goal", "press 1389", "set 1379 ALL"},
         "NPLOT=0 PROB=(MATRIX=1,ORIGIN=ZERO,ROWV=V1-V8,COLV=1-3,REFLECT=V2,V5 ) "
         "TARGET=(MATRIX=2,NAME='Goal',ORIGIN=ZERO,ROWV=V1-V8,COLV=1-3,REFLECT=ALL )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::string> lines = {"expect 181"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.insert(lines.end(), lists.begin(), lists.end());
        lines.push_back("press 1");
        assign_output_files("dialog");
        assign_generic();
        const std::size_t from = mark();
        run_dialog(lines);
        ASSERT_FALSE(aborted());
        EXPECT_EQ(logged_statements(), (std::vector<std::string>{c.statement}));
        const CompareOptions from_dialog = compare_options();
        const std::vector<std::string> listing = listing_since(from);
        ASSERT_GT(listing.size(), 40u);

        // New files for WRITE: an existing one would ask before it is replaced.
        assign_output_files("replay");
        assign_generic();
        const std::size_t replayed = mark();
        const std::string shown = replay(c.statement);
        ASSERT_FALSE(aborted()) << shown;
        EXPECT_EQ(compare_options(), from_dialog);
        EXPECT_EQ(listing_since(replayed), listing);
    }
}

TEST_F(CompareDialogTest, RefusedListFieldsAreMarkedInFront) {
    struct Case {
        std::string input;   // terminal lines; an empty line is OK (or pages on)
        std::string marked;  // the field as shown again
    };
    const Case cases[] = {
        {"1394 V1,XY\n\n", "?V1,XY"},
        {"1394 V1-V8\n1375 1:2\n\n", "?1:2"},
        {"1394 V1-V8\n1379 V1,,?X\n\n", "?V1,,?X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Enough Enters to page through the dialog shown again.
        const std::string shown = answer_at_terminal("1383 2\n" + c.input + "\n\n\n\n");
        EXPECT_NE(shown.find("[" + c.marked + "]"), std::string::npos) << shown;
        // The second showing keeps the other fields typed.
        const std::size_t again = shown.find("[" + c.marked + "]");
        EXPECT_NE(shown.find("[2]", shown.rfind("Configration comparison", again)), std::string::npos) << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
    }
}

TEST_F(CompareDialogTest, HelpAndCancel) {
    const std::size_t from = mark();
    const std::string shown = run_dialog({"expect 181", "press 1006", "expect 181", "press 2"});
    EXPECT_NE(shown.find("Help: No help page for COMPARE"), std::string::npos) << shown;
    EXPECT_EQ(core::prompt_state().HelpTopic, "COMPARE");
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(logged_statements().empty());
    EXPECT_TRUE(printed_since(from).empty());

    // A Job Title left without an answer cancels the command too.
    run_dialog({"expect 181", "press 1283", "expect 122"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::scaling
