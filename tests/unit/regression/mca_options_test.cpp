// MCA's option statement and dialog 167: the keywords and their defaults,
// the run conditions, the refusals and their replacement prompt, the input
// layout, the statement a dialog logs and its replay.
#include "mca_test_fixture.h"

#include "core/cases/unit_sets.h"
#include "core/dialogs/prompt_state.h"
#include "core/files/file_assignment.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// The cases share one data file, written before each test. Most of them stop after the options are
// read and look at state(), so no analysis has to run for a keyword to be checked.
class McaOptionsTest : public McaTest {
protected:
    void SetUp() override {
        McaTest::SetUp();
        write_fixture();
    }
};

TEST_F(McaOptionsTest, KeywordsMatchOnTheirLeadingLetters) {
    // This one statement uses longer spellings than the other tests do, such as DEPVAR= for DEPV=
    // and CRITERION= for CRIT=, and has to set the same options.
    read({"Long forms", "DEPVAR=1 VARS=V2,V3 WT=4 DELETE=MD2 RESIDUALS RECODE=0 MAXC=50 MAXI=7 "
                        "CRITERION=.01 TEST=%RATIO PRINT=(DI,CODE,TABL,TRAC)"});
    ASSERT_FALSE(core::aborted());
    const McaState& s = state();
    EXPECT_EQ(s.Predictors, (std::vector<int>{2, 3}));
    EXPECT_FALSE(s.DeleteMd1);
    EXPECT_TRUE(s.DeleteMd2);
    EXPECT_TRUE(s.Residuals);
    EXPECT_TRUE(s.Tables);
    EXPECT_TRUE(s.Trace);
    EXPECT_EQ(s.CodeCapacity, 50);
    // The cell capacity follows from MAXC=: 50 codes give 50 * 51 / 2 = 1275 cells, one for each
    // unordered pair of codes, a code with itself included.
    EXPECT_EQ(s.CellCapacity, 50 * 51 / 2);
    EXPECT_EQ(s.MaxIterations, 7);
    EXPECT_EQ(s.Test, kMcaTestRatio);
    EXPECT_NEAR(s.Criterion, 0.01, 1e-8);
    EXPECT_EQ(s.ListingLevel, 2);  // CODE wins over DI
    // Predictors, then the dependent, then the weight; both hold their positions.
    EXPECT_EQ(s.VariableList, (std::vector<int>{2, 3, 1, 4}));
    // These are positions in VariableList, counted from 1, not variable numbers. In {2, 3, 1, 4}
    // the dependent V1 stands third and the weight V4 fourth.
    EXPECT_EQ(s.DependentVariable, 3);
    EXPECT_EQ(s.WeightVariable, 4);
    EXPECT_TRUE(printed_in_order({" Cases are deleted for the independent variables with MD2", " Maximum iterations: 7",
                                  " Convergence test: %RATIO", " Tolerance factor: 0.01000"}));
}

// The dependent and the weight as 8-byte reals (a 4-byte real turns
// 16777217 into 16777216), the codes too.
TEST_F(McaOptionsTest, EveryVariableArrivesAsAnEightByteReal) {
    read({"Types", "DEPV=1 VARS=V2,V3 WT=4"});
    ASSERT_FALSE(core::aborted());
    const core::VariableTable& table = core::unit_set(state().UnitSet).variables;
    // Positions 1 and 2 are the predictors V2 and V3, 3 is the dependent V1 and 4 the weight V4.
    for (int position : {1, 2, 3, 4}) {
        EXPECT_EQ(table.entry(position).output_type, 'F') << position;
        EXPECT_EQ(table.entry(position).output_width, 8) << position;
    }
}

TEST_F(McaOptionsTest, RunConditionsByTestAndPredictorCount) {
    // printed holds lines that must appear in this order; absent holds texts that no line of the
    // same case may contain.
    struct Case {
        std::string statement;
        std::vector<std::string> printed;
        std::vector<std::string> absent;
    };
    // With no TEST= there is no tolerance line, but the limit of 25 iterations still shows. CRIT=0
    // runs with the default 0.00500. With a single predictor nothing is iterated, so the
    // iteration, test and tolerance lines are all left out even though TEST=CUTOFF was given.
    const Case cases[] = {
        {"DEPV=1 VARS=V2,V3", {" Maximum iterations: 25", " Convergence test: NONE"}, {"Tolerance"}},
        {"DEPV=1 VARS=V2,V3 TEST=CUTOFF CRIT=0", {" Convergence test: CUTOFF", " Tolerance factor: 0.00500"}, {}},
        {"DEPV=1 VARS=V2,V3 TEST=%MEAN", {" Convergence test: %MEAN", " Tolerance factor: 0.00500"}, {}},
        {"DEPV=1 VARS=V2 TEST=CUTOFF DEL=(MD1,MD2)",
         {" Cases are deleted for the independent variables with MD1 or MD2"},
         {"Maximum iterations", "Convergence test", "Tolerance"}},
        {"DEPV=1 VARS=V2,V3 DEL=MD1", {" Cases are deleted for the independent variables with MD1"}, {}},
    };
    for (const Case& c : cases) {
        // The printout grows over the whole loop. The mark limits the checks to this case's lines;
        // without it an absent text would be found in the output of an earlier case.
        const std::size_t from = mark();
        read({"Conditions", c.statement});
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_TRUE(printed_in_order(c.printed, from)) << c.statement;
        for (const std::string& text : c.absent)
            for (const std::string& line : printed_since(from))
                EXPECT_EQ(line.find(text), std::string::npos) << c.statement << ": " << line;
        // Only the options were read, so the data pass is still open. The test ends it, clears the
        // unit set number and closes the run file, and the next case starts with none of them
        // held.
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(McaOptionsTest, RefusalsEndTheCommandWithoutAnAnswer) {
    // The first statement has no dependent. In the others a variable would serve twice: V1 as
    // dependent and predictor, V2 as weight and predictor, and V2 as two predictors.
    const std::pair<std::string, std::string> cases[] = {
        {"VARS=V2,V3", "Need to specify dependent variable (DEPV)"},
        {"DEPV=1 VARS=V1,V2", "Duplicate or invalid predictor"},
        {"DEPV=1 WT=2 VARS=V2,V3", "Duplicate or invalid predictor"},
        {"DEPV=1 VARS=V2,V2", "Duplicate or invalid predictor"},
    };
    for (const auto& [statement, message] : cases) {
        // The message goes to stderr. GoogleTest allows one stderr capture at a time, so the text
        // is fetched straight after the run, before the checks and before the next case starts a
        // new capture.
        testing::internal::CaptureStderr();
        run({"Refused", statement});
        const std::string shown = testing::internal::GetCapturedStderr();
        core::close_statement_unit(core::kMainRunfileUnit);
        EXPECT_TRUE(core::aborted()) << statement;
        EXPECT_NE(shown.find(message), std::string::npos) << statement << ": " << shown;
        EXPECT_FALSE(printed_containing("MULTIPLE CLASSIFICATION ANALYSIS")) << statement;
        // A refused statement must leave no unit set behind, which is why this loop, unlike the
        // one over the run conditions, has no data pass to end.
        EXPECT_EQ(state().UnitSet, 0);
        // The refusal leaves the run aborted. A fresh status keeps the next case from starting in
        // that state, where its own check for an abort would prove nothing.
        core::run_status() = core::RunStatus{};
    }
}

// The replacement prompt takes a good statement; the filter and title are
// not read again, so the next command's lines stay its own (mend).
TEST_F(McaOptionsTest, AReplacedStatementLeavesTheNextCommandsLines) {
    // The prompt is dialog 123: field 1081 takes the new statement and button 1 accepts it. The
    // refused statement names the dependent V1 as a predictor as well.
    script({"expect 123", "set 1081 DEPV=1 VARS=V2,V3", "press 1"});
    read({"Title", "DEPV=1 VARS=V1,V2", "USTATS", "Next title"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().VariableList, (std::vector<int>{2, 3, 1}));
    // Reading on from the run file shows how far the command got. Had it read another title after
    // the replacement, USTATS would be used up and this would return "Next title".
    const core::Statement next = core::read_statement();
    EXPECT_EQ(std::string(core::trim(next.text)), "USTATS");
}

// ---- dialog 167 ----

class McaDialogTest : public McaOptionsTest {
protected:
    void SetUp() override {
        McaOptionsTest::SetUp();
        // This switch makes the command ask through the dialog. Tests that replay a logged
        // statement have to set the source back to the run file first.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
    static std::vector<std::string> logged() { return test_support::logged_statements(); }
};

TEST_F(McaDialogTest, TheLoggedStatementReplaysTheSameRun) {
    script({"expect 167", "set 1740 1", "set 1129 V2,V3", "press 1744", "press 1750", "press 1"});
    open_run_file({});
    run_mca_command();
    ASSERT_FALSE(core::aborted());
    // No MAXC=: a dialog run has room for 100 codes.
    EXPECT_EQ(logged(),
              (std::vector<std::string>{"TEST=CUTOFF PRINT=(TABL) CRITERION=.005 MAXI=25 DEPV=1 VARS=V2,V3"}));
    EXPECT_EQ(state().CodeCapacity, kMcaDialogCodes);
    const std::vector<std::string> first = printed();
    ASSERT_TRUE(printed_in_order({"     BIVARIATE TABLES", " RESULTS BASED ON ITERATION 4"}));

    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    // The log lines are held in a copy, because the replay below is itself a command run.
    const auto saved = core::statement_log_lines();
    // The state is made new so that the replay gets its options from the logged statement alone
    // and not from what the dialog left behind.
    mca_state() = McaState{};
    // The first log line is skipped because it is the command line itself; run takes the lines
    // that follow the command.
    run({saved.begin() + 1, saved.end()});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> both = printed();
    // The printout now holds the dialog run and then the replay. The size must be exactly double
    // before the second half can be cut off at first.size() and compared line by line.
    ASSERT_EQ(both.size(), 2 * first.size());
    EXPECT_EQ(std::vector<std::string>(both.begin() + static_cast<std::ptrdiff_t>(first.size()), both.end()), first);
}

TEST_F(McaDialogTest, FieldsAndBoxesAsLogged) {
    // The answers come on top of the dependent 1 and the predictors V2,V3, which all cases share.
    // The statement is the exact log text, including its keyword order, which does not depend on
    // the order of the answers.
    struct Case {
        std::vector<std::string> answers;
        std::string statement;
        int iterations;
        int test;
    };
    // Clearing fields 1747 and 1748 drops MAXI= and CRITERION= from the log. Left alone, as field
    // 1748 is in the later cases, they are logged with the values the dialog starts with, 25 and
    // .005.
    const Case cases[] = {
        // A blank maximum runs with 25, as the statement without MAXI= does (mend).
        {{"set 1747 ", "set 1748 "}, "DEPV=1 VARS=V2,V3", 25, kMcaTestNone},
        {{"press 1743", "set 1747 3", "press 1741", "press 1742", "press 1752", "set 1187 4", "press 1751"},
         "TEST=%MEAN WT=4 PRINT=(TRAC) CRITERION=.005 MAXI=3 DEPV=1 RESIDUALS DELETE=(MD1,MD2) VARS=V2,V3", 3,
         kMcaTestMean},
        {{"press 1745", "press 1742", "press 1166"},
         "TEST=%RATIO PRINT=(CODE) CRITERION=.005 MAXI=25 DEPV=1 DELETE=MD2 VARS=V2,V3", 25, kMcaTestRatio},
    };
    for (const Case& c : cases) {
        // The log starts afresh in each case, with its command line set before the command's own
        // part begins, because the check below wants exactly one logged statement.
        core::reset_statement_log();
        core::set_statement_log_command_line("MCA");
        core::begin_command_statement_log();
        std::vector<std::string> lines = {"expect 167", "set 1740 1", "set 1129 V2,V3"};
        lines.insert(lines.end(), c.answers.begin(), c.answers.end());
        lines.push_back("press 1");
        script(lines);
        open_run_file({});
        // Only the options are read here. The analysis is not run, so the open data pass has to be
        // ended below before the replay can read its own.
        read_mca_options();
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_EQ(logged(), std::vector<std::string>{c.statement});
        EXPECT_EQ(state().MaxIterations, c.iterations) << c.statement;
        EXPECT_EQ(state().Test, c.test) << c.statement;
        // The logged statement reads back to the same options.
        const McaState from_dialog = state();
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        core::close_statement_unit(core::kMainRunfileUnit);
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        read({"Replay", c.statement});
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_EQ(state().VariableList, from_dialog.VariableList) << c.statement;
        EXPECT_EQ(state().MaxIterations, from_dialog.MaxIterations) << c.statement;
        EXPECT_EQ(state().Test, from_dialog.Test) << c.statement;
        EXPECT_EQ(state().DeleteMd1, from_dialog.DeleteMd1) << c.statement;
        EXPECT_EQ(state().DeleteMd2, from_dialog.DeleteMd2) << c.statement;
        EXPECT_EQ(state().Residuals, from_dialog.Residuals) << c.statement;
        EXPECT_EQ(state().Trace, from_dialog.Trace) << c.statement;
        EXPECT_EQ(state().ListingLevel, from_dialog.ListingLevel) << c.statement;
        core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        core::close_statement_unit(core::kMainRunfileUnit);
        // Back to the dialog for the next case, whose script would otherwise meet a command that
        // reads from the run file.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
}

// A duplicate shows the dialog again, initialised; only the accepted
// answers are logged.
TEST_F(McaDialogTest, ADuplicateShowsTheDialogAgain) {
    // V1 is both dependent and predictor in the first round. The second round has to set both
    // fields again because the dialog comes back in its initial state.
    script({"expect 167", "set 1740 1", "set 1129 V1,V2", "press 1", "expect 167", "set 1740 1",
            "set 1129 V2,V3", "press 1"});
    open_run_file({});
    read_mca_options();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().VariableList, (std::vector<int>{2, 3, 1}));
    // The single logged line also shows that criterion and maximum came back at their starting
    // values, .005 and 25.
    EXPECT_EQ(logged(), std::vector<std::string>{"CRITERION=.005 MAXI=25 DEPV=1 VARS=V2,V3"});
}

TEST_F(McaDialogTest, HelpShowsTheTopicAndCancelEndsTheCommand) {
    testing::internal::CaptureStderr();
    // Button 1006 asks for help, after which the same dialog must come up again; button 2 then
    // cancels.
    script({"expect 167", "press 1006", "expect 167", "press 2"});
    open_run_file({});
    run_mca_command();
    // The text is dropped. The call is needed to end the capture and give stderr back.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(core::prompt_state().HelpTopic, "MCA");
    EXPECT_TRUE(core::aborted() && core::run_status().CancelFlag);
    EXPECT_TRUE(logged().empty());
    EXPECT_FALSE(printed_containing("MULTIPLE CLASSIFICATION ANALYSIS"));
}

TEST_F(McaDialogTest, FieldsThatDoNotReadAreMarked) {
    // Outside batch mode the prompt reads from the terminal, which the scoped object replaces with
    // typed text. Each typed line is a field number and its value, and an empty line sends the
    // answers.
    core::set_batch_mode(false);
    test_support::ScopedTerminalInput terminal;
    // The bad value must be shown again behind a question mark: "1748 x" gives "?x", and a list
    // with one bad name is marked whole, as "?V2,X". A dependent of 0 is refused as well, and an
    // empty predictor list leaves the mark with nothing after it.
    const std::pair<std::string, std::string> cases[] = {
        {"1740 1\n1129 V2,V3\n1748 x\n\n", "?x"},
        {"1740 0\n1129 V2,V3\n\n", "?0"},
        {"1740 1\n1129 V2,X\n\n", "?V2,X"},
        {"1740 1\n1129 \n\n", "?"},
        {"1740 1\n1129 V2\n1187 W\n\n", "?W"},
    };
    for (const auto& [input, marked] : cases) {
        // Each case ends cancelled, so the status is cleared before the next one runs.
        core::run_status() = core::RunStatus{};
        terminal.type(input);
        testing::internal::CaptureStderr();
        open_run_file({});
        run_mca_command();
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find(marked), std::string::npos) << input << shown;
        // Nothing is typed after the empty line, so the dialog is never answered correctly and the
        // command ends as cancelled.
        EXPECT_TRUE(core::run_status().CancelFlag) << input;
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

}  // namespace
}  // namespace kalv::regression
