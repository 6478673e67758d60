// CHANGE_RESPONSE's options: the statement of a run file (defaults, the
// appended last period, the dichotomy lists) and dialog 218 with its
// refusals and the statement it logs for a saved run file.
#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "change_response_test_fixture.h"
#include "factor/change_response/change_response.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/terminal_input.h"

#include <gtest/gtest.h>

namespace kalv::factor {
namespace {

// Options reach the reader by two routes, a run file or dialog 218, and both end in the same
// module data. The helpers set up one route each and return whether the reading succeeded; the
// tests then look at data(), the listing and the statement log.
class ChangeResponseOptionsTest : public ChangeResponseCommandTest {
protected:
    // The job title line, then these statements.
    bool read_run_file(const std::vector<std::string>& statements) {
        std::vector<std::string> lines = {"Party"};
        lines.insert(lines.end(), statements.begin(), statements.end());
        open_run_file(lines);
        return read_change_response_options();
    }
    // Dialog 218 answered by the script; what the boxes said comes back.
    std::string read_dialog(const std::vector<std::string>& lines, bool& read) {
        // The source unit selects the dialog. A test that afterwards replays a run file must set
        // it back to the main run file.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        core::session_state().BatchModeFlag = false;  // messages in boxes
        script(lines);
        testing::internal::CaptureStderr();
        read = read_change_response_options();
        return testing::internal::GetCapturedStderr();
    }
    // Refers to the shared module data, which the next reading changes. Take a copy to compare two
    // readings.
    static const ChangeResponseModuleData& data() { return change_response_module_data(); }
};

TEST_F(ChangeResponseOptionsTest, RunFileStatement) {
    ASSERT_TRUE(read_run_file({"T=1,2,1 TS=0,1,2,5 D1=1 D2=(1,2) P=ALL"}));
    // The statement does not name the matrices, so these are the defaults 1, 2 and 3.
    EXPECT_EQ(data().table1_matrix, 1);
    EXPECT_EQ(data().table2_matrix, 2);
    EXPECT_EQ(data().pattern_matrix, 3);
    EXPECT_EQ(data().time_periods, (std::vector<double>{1, 2, 1}));
    EXPECT_EQ(data().projection_times, (std::vector<double>{0, 1, 2, 5}));
    EXPECT_EQ(data().dichotomies, (std::vector<std::vector<int>>{{1}, {1, 2}}));
    EXPECT_TRUE(data().print_all);
    EXPECT_TRUE(was_printed(" CHANGE AND RESPONSE UNCERTAINTY ANALYSIS") ||
                printed_containing("CHANGE AND RESPONSE UNCERTAINTY ANALYSIS"));
    // T already ends in 1, so nothing is appended and no message is due.
    EXPECT_FALSE(error_printed("Last time point must be 1; adding it to specified list."));

    restart();
    ASSERT_TRUE(read_run_file({"TAB1=4 TAB2=5 PAT=6 T=.5,1.5"}));
    EXPECT_TRUE(error_printed("Last time point must be 1; adding it to specified list."));
    // T=.5,1.5 ends in 1.5, so a 1 is added and the command goes on; the message is a notice here,
    // not a refusal.
    EXPECT_EQ(data().time_periods, (std::vector<double>{0.5, 1.5, 1}));
    EXPECT_EQ(data().table1_matrix, 4);
    EXPECT_EQ(data().table2_matrix, 5);
    EXPECT_EQ(data().pattern_matrix, 6);
    // The previous statement had P=ALL and two dichotomies; neither may carry over.
    EXPECT_FALSE(data().print_all);
    EXPECT_TRUE(data().dichotomies.empty());
}

TEST_F(ChangeResponseOptionsTest, DichotomiesStopAtTheFirstEmptyList) {
    // D2 is missing, which ends the list, so D3=2 is dropped and one dichotomy remains.
    ASSERT_TRUE(read_run_file({"T=1,2,1 D1=(1,3) D3=2"}));
    EXPECT_EQ(data().dichotomies, (std::vector<std::vector<int>>{{1, 3}}));
}

TEST_F(ChangeResponseOptionsTest, FullTimeListGetsItsOneAppended) {
    std::string statement = "T=";
    // Gives 1 to 24. The last is not 1, so the appended 1 must find room as a 25th entry instead
    // of replacing the 24.
    for (int k = 1; k <= 24; ++k) statement += std::to_string(k) + (k < 24 ? "," : "");
    ASSERT_TRUE(read_run_file({statement}));
    ASSERT_EQ(data().time_periods.size(), 25u);
    EXPECT_EQ(data().time_periods[23], 24.0);
    EXPECT_EQ(data().time_periods[24], 1.0);
}

TEST_F(ChangeResponseOptionsTest, FewerThanTwoPeriodsAreRefused) {
    // Batch has nobody to answer the replacement prompt: the command ends.
    for (const char* statement : {"T=1", "TS=0,1"}) {
        SCOPED_TRACE(statement);
        restart();
        EXPECT_FALSE(read_run_file({statement}));
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(printed_containing("At least two time periods are needed"));
        // The refusal comes before the analysis title is printed.
        EXPECT_FALSE(printed_containing("CHANGE AND RESPONSE UNCERTAINTY ANALYSIS"));
    }
}

// ---- dialog 218 ----

bool same_options(const ChangeResponseModuleData& a, const ChangeResponseModuleData& b) {
    // Lists the option fields one by one. A field added to the module data has to be added here
    // too, or the replay test will not notice when it is lost.
    return a.print_all == b.print_all && a.table1_matrix == b.table1_matrix && a.table2_matrix == b.table2_matrix &&
           a.pattern_matrix == b.pattern_matrix && a.time_periods == b.time_periods &&
           a.projection_times == b.projection_times && a.dichotomies == b.dichotomies;
}

// Fills the dialog, checks the one statement it logs, then feeds that statement back as a run file
// and expects equal options.
TEST_F(ChangeResponseOptionsTest, DialogLogsTheStatementItRebuilds) {
    struct Case {
        std::vector<std::string> answers;
        std::string statement;
        std::vector<std::vector<int>> dichotomies;
    };
    // Lists are logged as typed, inside parentheses: the blanks in .5, 1.5, 1 stay, and 1-2 is not
    // expanded although the options hold rows 1 and 2. Filled dichotomy edits are numbered from D1
    // without gaps, so the replay does not stop at an empty one.
    const Case cases[] = {
        {{"press 1694", "set 1122 1,2,1", "set 1131 0,1,2,5", "set 1699 1"},
         "TAB1=1 TAB2=2 PAT=3 T=(1,2,1) TS=(0,1,2,5)  PRINT=ALL D1=(1)",
         {{1}}},
        // Only the third edit filled: its list is the first, and replays so.
        {{"set 1691 7", "set 1122 .5, 1.5, 1", "set 1696 1-2"}, "TAB1=7 TAB2=2 PAT=3 T=(.5, 1.5, 1) D1=(1-2)", {{1, 2}}},
        {{"set 1122 1,2,1", "set 1695 3", "set 1698 1,3"}, "TAB1=1 TAB2=2 PAT=3 T=(1,2,1) D1=(3) D2=(1,3)", {{3}, {1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        restart();
        // The script first waits for dialog 218, then plays the answers and accepts with button 1.
        std::vector<std::string> lines = {"expect 218"};
        lines.insert(lines.end(), c.answers.begin(), c.answers.end());
        lines.push_back("press 1");
        bool read = false;
        read_dialog(lines, read);
        ASSERT_TRUE(read);
        EXPECT_EQ(logged_statements(), (std::vector<std::string>{c.statement}));
        EXPECT_EQ(data().dichotomies, c.dichotomies);
        EXPECT_TRUE(printed_containing("CHANGE AND RESPONSE UNCERTAINTY ANALYSIS"));

        // The logged statement replays to the same options.
        const ChangeResponseModuleData from_dialog = data();
        restart();
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        ASSERT_TRUE(read_run_file({c.statement}));
        EXPECT_TRUE(same_options(data(), from_dialog));
    }
}

// A refusal must say why in a box and show the dialog again, where corrected answers are accepted.
// Fields that do not read are tried separately through the terminal.
TEST_F(ChangeResponseOptionsTest, DialogRefusalsShowItAgain) {
    struct Case {
        std::vector<std::string> answers;  // the first showing's
        std::string message;               // what its box said
    };
    // The dialog does not append a missing final 1 as a run file does; it refuses. The last point
    // is checked before the count, so an empty list and 1,2 get the first message, while a lone 1
    // passes that check and fails on the count.
    const Case cases[] = {
        {{"set 1691 ", "set 1122 1,2,1"}, "Table 1 matrix number missing"},
        {{"set 1692 ", "set 1122 1,2,1"}, "Table 2 matrix number missing"},
        {{"set 1693 ", "set 1122 1,2,1"}, "Pattern matrix number missing"},
        {{}, "Last time point must be 1."},
        {{"set 1122 1,2"}, "Last time point must be 1."},
        {{"set 1122 1"}, "At least two time periods are needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        restart();
        std::vector<std::string> lines = {"expect 218"};
        lines.insert(lines.end(), c.answers.begin(), c.answers.end());
        // The second showing, mended.
        lines.insert(lines.end(), {"press 1", "expect 218", "set 1691 1", "set 1692 2", "set 1693 3",
                                   "set 1122 2,3,1", "set 1697 2", "press 1"});
        bool read = false;
        const std::string shown = read_dialog(lines, read);
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        ASSERT_TRUE(read);
        // The values 2, 3, 1 can come only from the second showing, so the refused answers were
        // replaced.
        EXPECT_EQ(data().time_periods, (std::vector<double>{2, 3, 1}));
    }
    // A field that does not read is marked; the terminal's end cancels the
    // second showing.
    for (const auto& [control, text] : {std::pair{"1122", "1,x,1"}, {"1697", "1,a"}, {"1131", "0,b"}}) {
        SCOPED_TRACE(text);
        restart();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        core::session_state().BatchModeFlag = false;
        core::set_batch_mode(false);
        // From here the answers come from the terminal input below instead of a script.
        platform::use_dialog_script("");
        test_support::ScopedTerminalInput terminal;
        // Sets good periods first, so the bad field is the one thing wrong; for control 1122 the
        // second line replaces them. The blank line ends this showing and nothing is left for the
        // next.
        terminal.type(std::string("1122 1,2,1\n") + control + " " + text + "\n\n");
        testing::internal::CaptureStderr();
        const bool read = read_change_response_options();
        const std::string shown = testing::internal::GetCapturedStderr();
        // The rejected text is shown again with a question mark in front.
        EXPECT_NE(shown.find(std::string("?") + text), std::string::npos) << shown;
        EXPECT_FALSE(read);
        EXPECT_TRUE(core::run_status().CancelFlag);
    }
}

TEST_F(ChangeResponseOptionsTest, HelpShowsTheCommandsPageThenTheDialogAgain) {
    // No help/ beside the program here.
    bool read = true;
    // After the help button the script expects dialog 218 once more, then cancels it with button
    // 2.
    const std::string shown = read_dialog({"expect 218", "press 1006", "expect 218", "press 2"}, read);
    EXPECT_NE(shown.find("Help: No help page for CHANGE_RESPONSE"), std::string::npos) << shown;
    EXPECT_FALSE(read);
    EXPECT_TRUE(core::run_status().CancelFlag);
    // A cancelled dialog must not leave a statement in the log for a saved run file.
    EXPECT_TRUE(logged_statements().empty());
}

TEST_F(ChangeResponseOptionsTest, DialogOpensWithTheMatrixNumbersAndCancelEnds) {
    // A first run chose other numbers; the fields open as 1, 2 and 3 again.
    bool read = false;
    read_dialog({"expect 218", "set 1691 7", "set 1692 8", "set 1693 9", "set 1122 1,2,1", "press 1"}, read);
    ASSERT_TRUE(read);
    EXPECT_EQ(data().table1_matrix, 7);
    // Clears the run status without a full restart, so the numbers 7, 8 and 9 could still show
    // through if the dialog opened with the last values.
    core::run_status() = core::RunStatus{};
    // Leaves the matrix fields alone and accepts them as they opened.
    read_dialog({"expect 218", "set 1122 1,2,1", "press 1"}, read);
    ASSERT_TRUE(read);
    EXPECT_EQ(data().table1_matrix, 1);
    EXPECT_EQ(data().table2_matrix, 2);
    EXPECT_EQ(data().pattern_matrix, 3);

    // Cancel, or a cancelled Job Title dialog, ends the command.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"expect 218", "press 2"},
          std::vector<std::string>{"expect 218", "press 1283", "expect 122"}}) {  // nobody answers it
        // The second line is the button pressed, which is what tells the two scripts apart.
        SCOPED_TRACE(lines[1]);
        restart();
        read_dialog(lines, read);
        EXPECT_FALSE(read);
        // Cancelling sets its own flag and also counts as an abort, so code that tests either one
        // stops.
        EXPECT_TRUE(core::run_status().CancelFlag);
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(logged_statements().empty());
        EXPECT_FALSE(printed_containing("CHANGE AND RESPONSE UNCERTAINTY ANALYSIS"));
    }
}

}  // namespace
}  // namespace kalv::factor
