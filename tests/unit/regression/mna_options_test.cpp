// MNA's option statement and dialog 166: the keywords and their defaults,
// the refusals and their replacement prompt, the variable list, the run
// conditions, the statement a dialog logs and its replay.
#include "mna_test_fixture.h"

#include "core/cases/unit_sets.h"
#include "core/files/logical_files.h"
#include "core/dialogs/prompt_state.h"
#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "support/terminal_input.h"
#include "support/command_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

namespace kalv::regression {
namespace {

// Reads MNA's options from a statement or from the dialog and checks the resulting state, the
// listing and the logged statement. Fixture M is written before each test, as the variables named
// in the options are looked up in its dictionary. Options that are accepted leave a data pass open
// under state().UnitSet, so a test that stops after reading them ends that pass itself. The dialog
// tests derive from this class and differ in the source the statement is taken from.
class MnaOptionsTest : public MnaTest {
protected:
    void SetUp() override {
        MnaTest::SetUp();
        write_fixture_m();
    }
};

TEST_F(MnaOptionsTest, KeywordsMatchOnTheirLeadingLetters) {
    // The blank at the end of the first literal keeps RECODE=0 and MAXC=50 apart once the two are
    // joined.
    read({"Long forms", "DEPVAR=1 VARS=V2,V3 WT=4 DELETE=MD2 DDELETE=(MD1,MD2) RESIDUALS RECODE=0 "
                        "MAXC=50 MAXD=5 PRINT=(DI,CODE)"});
    ASSERT_FALSE(core::aborted());
    const MnaState& s = state();
    EXPECT_EQ(s.Predictors, (std::vector<int>{2, 3}));
    EXPECT_EQ(s.PredictorDeletion, kMnaDeleteMd2);
    EXPECT_EQ(s.DependentDeletion, kMnaDeleteBoth);
    EXPECT_TRUE(s.Residuals);
    EXPECT_EQ(s.PredictorCodeCapacity, 50);
    EXPECT_EQ(s.DependentCodeCapacity, 5);
    // CODE wins over DI.
    EXPECT_EQ(s.ListingLevel, 2);
    // Predictors, then the dependent, then the weight; both hold their positions.
    EXPECT_EQ(s.VariableList, (std::vector<int>{2, 3, 1, 4}));
    // A position in VariableList, counted from 1, and not a variable number: V1 stands third,
    // after the two predictors. The weight's 4 is a position too, and only happens to equal its
    // variable number.
    EXPECT_EQ(s.DependentVariable, 3);
    EXPECT_EQ(s.WeightVariable, 4);
    EXPECT_EQ(s.VariableCount, 4);
    EXPECT_EQ(s.PredictorCount, 2);
    EXPECT_TRUE(printed_containing("Right"));  // the dictionary with its value labels
    EXPECT_TRUE(printed_containing("MULTIVARIATE NOMINAL SCALE ANALYSIS"));
    EXPECT_TRUE(printed_containing(" For the dependent variable, values are deleted for cases with MD1 or MD2"));
    EXPECT_TRUE(printed_containing(" For the independent variable, values are deleted for cases with MD2"));
    // A nonzero UnitSet means that reading the options has opened the data pass.
    EXPECT_TRUE(s.UnitSet != 0);
    core::end_data_pass(s.UnitSet, 3);
}

TEST_F(MnaOptionsTest, PrintListsTheDictionaryAndItsLabels) {
    const std::string v1 = "     V1 PARTY                     C     1   5    0                         1  TST";
    const std::string v4 = "     V4 WEIGHT                    C    16   5    0                         4  TST";
    // With DI alone V2's line follows V1's at once; with CODE the value labels and a blank line
    // come between them. Comparing consecutive lines therefore shows the absence of labels as well
    // as their presence.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"PRINT=DI", {v1, "     V2 CLASS                     C     6   5    0                         2  TST"}},
        {"PRINT=(DI,CODE)", {v1, "          1=Left, 2=Centre, 3=Right", "",
                             "     V2 CLASS                     C     6   5    0                         2  TST",
                             "          1=Low, 2=Mid, 3=High"}},
    };
    for (const auto& [print, listed] : cases) {
        // The listing grows from run to run, so the search starts from the mark of this run.
        const std::size_t from = mark();
        read({"Listing", "DEPV=1 VARS=V2,V3 WT=4 " + print});
        ASSERT_FALSE(core::aborted()) << print;
        const std::vector<std::string> lines = printed_since(from);
        // Headings come before the first variable; the comparison starts at V1's own line.
        const auto first = std::find(lines.begin(), lines.end(), v1);
        ASSERT_NE(first, lines.end()) << print;
        EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(listed.size())), listed) << print;
        // The weight is listed too, though it is named in WT= and not in VARS=.
        EXPECT_NE(std::find(first, lines.end(), v4), lines.end()) << print;
        core::end_data_pass(state().UnitSet, 3);
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(MnaOptionsTest, ShortFormsAndDefaults) {
    read({"Short forms", "DEPV=1 V=V2 DEL=MD1 DDEL=MD2 RESI"});
    ASSERT_FALSE(core::aborted());
    const MnaState& s = state();
    EXPECT_EQ(s.PredictorCodeCapacity, kMnaDefaultPredictorCodes);
    EXPECT_EQ(s.DependentCodeCapacity, kMnaDefaultDependentCodes);
    EXPECT_EQ(s.PredictorDeletion, kMnaDeleteMd1);
    EXPECT_EQ(s.DependentDeletion, kMnaDeleteMd2);
    EXPECT_TRUE(s.Residuals);
    EXPECT_EQ(s.ListingLevel, 0);
    // With one predictor the dependent variable moves up to position 2.
    EXPECT_EQ(s.VariableList, (std::vector<int>{2, 1}));
    // Positions count from 1, so 0 is free to mean that there is no weight.
    EXPECT_EQ(s.WeightVariable, 0);
    // Each deletion names one MD code here, so the heading must not offer both.
    EXPECT_FALSE(printed_containing("values are deleted for cases with MD1 or"));
    core::end_data_pass(s.UnitSet, 3);
}

TEST_F(MnaOptionsTest, CodesArriveAsIntegersAndTheWeightAsAReal) {
    read({"Types", "DEPV=1 VARS=V2,V3 WT=4"});
    ASSERT_FALSE(core::aborted());
    const core::VariableTable& table = core::unit_set(state().UnitSet).variables;
    // Positions 1 to 3 are V2, V3 and V1, whose values are used as category codes and compared for
    // equality. The weight at position 4 is summed and may have a fraction.
    for (int position = 1; position <= 3; ++position)
        EXPECT_EQ(table.entry(position).output_type, 'I') << position;
    EXPECT_EQ(table.entry(4).output_type, 'F');
    EXPECT_EQ(table.entry(4).output_width, 4);
    core::end_data_pass(state().UnitSet, 3);
}

TEST_F(MnaOptionsTest, MissingDependentOrPredictorsEndTheCommandWithoutAnAnswer) {
    // Each statement leaves out one required part. The first message is matched as it is shown,
    // closing parenthesis included.
    const std::pair<std::string, std::string> cases[] = {
        {"VARS=V2,V3", "Need to specify dependent variable)"},
        {"DEPV=1 WT=4", "No predictors specified"},
    };
    for (const auto& [statement, message] : cases) {
        testing::internal::CaptureStderr();
        run({"Refused", statement});
        // The refusal is looked for on stderr; the listing is checked below for the absence of the
        // analysis heading.
        const std::string shown = testing::internal::GetCapturedStderr();
        core::close_statement_unit(core::kMainRunfileUnit);
        EXPECT_TRUE(core::aborted()) << statement;
        EXPECT_NE(shown.find(message), std::string::npos) << statement << ": " << shown;
        EXPECT_FALSE(printed_containing("MULTIVARIATE NOMINAL SCALE ANALYSIS")) << statement;
        // The refusal comes before a data pass is opened, so there is none to end here.
        EXPECT_EQ(state().UnitSet, 0);
        // The abort would otherwise still stand when the next statement is read.
        core::run_status() = core::RunStatus{};
    }
}

TEST_F(MnaOptionsTest, AReplacedStatementLeavesTheNextCommandsLines) {
    // DEPV=1 alone lacks predictors, which brings up the prompt. The answer gives just VARS=, yet
    // V1 is still the dependent variable in the list below: what the first statement set is kept.
    script({"expect 123", "set 1081 VARS=V2,V3", "press 1"});
    read({"Title", "DEPV=1", "USTATS", "Next title"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().VariableList, (std::vector<int>{2, 3, 1}));
    core::end_data_pass(state().UnitSet, 3);
    // The statement after the options is still the next command's.
    const core::Statement next = core::read_statement();
    // The answer came from the prompt, so the run file must not have moved past its own two lines.
    // Had the prompt taken a line from there, the next command would be lost.
    EXPECT_EQ(std::string(core::trim(next.text)), "USTATS");
}

// ---- dialog 166 ----

class MnaDialogTest : public MnaOptionsTest {
protected:
    // With the command screen as the source the options come from the dialog, which is why these
    // tests open an empty run file. The source is set after the base SetUp has prepared the
    // session.
    void SetUp() override {
        MnaOptionsTest::SetUp();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
    static std::vector<std::string> logged() { return test_support::logged_statements(); }
};

TEST_F(MnaDialogTest, TheLoggedStatementReplaysTheSameRun) {
    // The script turns the residuals on, so their file has to be assigned before the command runs.
    ASSERT_EQ(core::assign_file("RESIDUAL", path("residuals.rec")), core::AssignStatus::Done);
    // Fields 1670, 1129 and 1187 take the dependent variable, the predictors and the weight. Boxes
    // 1675 and 1676 give DELETE= its MD1 and MD2, and 1677 asks for the residuals.
    script({"expect 166", "set 1670 1", "set 1129 V2,V3", "set 1187 4", "press 1675", "press 1676", "press 1677",
            "press 1"});
    open_run_file({});
    run_mna_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "DEPV=1 VARS=V2,V3 WT=4 MAXC=99 MAXD=10 DELETE=(MD1,MD2), RESIDUALS"}));
    EXPECT_EQ(state().PredictorDeletion, kMnaDeleteBoth);
    EXPECT_TRUE(state().Residuals);
    const std::vector<std::string> first = printed();

    // From here on the statement is read from the run file, as in a batch run.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    // A copy, so that whatever the second run does to the log cannot change the lines being
    // replayed.
    const auto saved = core::statement_log_lines();
    // Clears what the dialog has set, so that the values checked after the replay must come from
    // the logged statement.
    mna_state() = MnaState{};
    // The same file name, so that the listings match; batch runs never overwrite.
    std::filesystem::remove(path("residuals.rec"));
    ASSERT_EQ(core::assign_file("RESIDUAL", path("residuals.rec")), core::AssignStatus::Done);
    // run() expects the title first, as in the other tests, so the log's line before it is
    // skipped.
    run({saved.begin() + 1, saved.end()});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().PredictorDeletion, kMnaDeleteBoth);
    EXPECT_EQ(state().WeightVariable, 4);
    const std::vector<std::string> both = printed();
    // The listing holds both runs one after the other. Equal halves mean that the replay printed
    // what the dialog run did, line for line.
    ASSERT_EQ(both.size(), 2 * first.size());
    EXPECT_EQ(std::vector<std::string>(both.begin() + static_cast<std::ptrdiff_t>(first.size()), both.end()), first);
}

TEST_F(MnaDialogTest, BoxesAndCapacityFieldsAsLogged) {
    struct Case {
        std::vector<std::string> answers;
        std::string statement;
        int predictor_deletion, dependent_deletion, predictor_codes, dependent_codes;
    };
    // Untouched capacity fields are logged with their values, 99 and 10; a cleared one drops out
    // of the statement, and the run still gets the same defaults. A deletion of 0 means that
    // neither MD code was chosen.
    const Case cases[] = {
        {{"press 1676"}, "DEPV=1 VARS=V2 MAXC=99 MAXD=10 DELETE=MD2", kMnaDeleteMd2, 0, 99, 10},
        {{"press 1673", "press 1674", "press 1166"},
         "DEPV=1 VARS=V2 PRINT=(CODE) MAXC=99 MAXD=10 DDELETE=(MD1,MD2)", 0, kMnaDeleteBoth, 99, 10},
        // Cleared capacities run with the statement's defaults (mend).
        {{"set 1671 ", "set 1672 "}, "DEPV=1 VARS=V2", 0, 0, 99, 10},
        {{"set 1671 20", "set 1672 4", "press 1673"}, "DEPV=1 VARS=V2 MAXC=20 MAXD=4 DDELETE=MD1", 0, kMnaDeleteMd1,
         20, 4},
    };
    for (const Case& c : cases) {
        // Starts the log afresh for each entry, so that logged() returns this entry's statement
        // alone.
        core::reset_statement_log();
        core::set_statement_log_command_line("MNA");
        core::begin_command_statement_log();
        // The answers common to all entries; an entry adds its own between these and the final
        // press that accepts the dialog.
        std::vector<std::string> lines = {"expect 166", "set 1670 1", "set 1129 V2"};
        lines.insert(lines.end(), c.answers.begin(), c.answers.end());
        lines.push_back("press 1");
        script(lines);
        open_run_file({});
        testing::internal::CaptureStderr();
        read_mna_options();
        const std::string shown = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(core::aborted()) << c.statement << shown;
        EXPECT_EQ(logged(), std::vector<std::string>{c.statement});
        EXPECT_EQ(state().PredictorDeletion, c.predictor_deletion) << c.statement;
        EXPECT_EQ(state().DependentDeletion, c.dependent_deletion) << c.statement;
        EXPECT_EQ(state().PredictorCodeCapacity, c.predictor_codes) << c.statement;
        EXPECT_EQ(state().DependentCodeCapacity, c.dependent_codes) << c.statement;
        core::end_data_pass(state().UnitSet, 3);
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(MnaDialogTest, HelpShowsTheTopicAndCancelEndsTheCommand) {
    testing::internal::CaptureStderr();
    // After the help the dialog is expected a second time, so asking for help neither accepts nor
    // ends it. The last press cancels.
    script({"expect 166", "press 1006", "expect 166", "press 2"});
    open_run_file({});
    run_mna_command();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(core::prompt_state().HelpTopic, "MNA");
    // Cancelling counts as an abort with CancelFlag set as well, which tells it from an abort on
    // an error.
    EXPECT_TRUE(core::aborted() && core::run_status().CancelFlag);
    EXPECT_TRUE(logged().empty());
    EXPECT_FALSE(printed_containing("MULTIVARIATE NOMINAL SCALE ANALYSIS"));
}

TEST_F(MnaDialogTest, QuestionMarksBrowseTheVariables) {
    // A question mark in a field opens the variable list, dialog 178. Its entries are selected
    // from 0, so 0 is V1, 1 and 2 are V2 and V3, and 3 is V4.
    script({"expect 166", "set 1670 ?", "expect 178", "select 1544 0", "press 1", "set 1129 ?", "expect 178",
            "select 1544 1 2", "press 1", "set 1187 ?", "expect 178", "select 1544 3", "press 1", "press 1"});
    open_run_file({});
    read_mna_options();
    ASSERT_FALSE(core::aborted());
    // The picked dependent variable and predictors are logged with their V, the weight as a bare
    // number. The two checks below show that both forms are read as variable numbers.
    EXPECT_EQ(logged(), (std::vector<std::string>{"DEPV=V1 VARS=V2,V3 WT=4 MAXC=99 MAXD=10"}));
    EXPECT_EQ(state().DependentNumber, 1);
    EXPECT_EQ(state().WeightNumber, 4);
    core::end_data_pass(state().UnitSet, 3);
}

TEST_F(MnaDialogTest, FieldsThatDoNotReadAreMarked) {
    core::set_batch_mode(false);
    test_support::ScopedTerminalInput terminal;
    // Typed lines hold a field number and its text, and an empty line closes the input. The second
    // member is the refused text as it is shown again, with a question mark before it.
    const std::pair<std::string, std::string> cases[] = {
        {"1670 1\n1129 V2,X\n\n", "?V2,X"},
        {"1670 X1\n1129 V2\n\n", "?X1"},
        {"1670 1\n1129 V2\n1187 W\n\n", "?W"},
    };
    for (const auto& [input, marked] : cases) {
        // The entry before has ended in a cancel, which must not carry over into this one.
        core::run_status() = core::RunStatus{};
        terminal.type(input);
        testing::internal::CaptureStderr();
        open_run_file({});
        run_mna_command();
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find(marked), std::string::npos) << input << shown;
        // Nothing is typed after the refusal, so the marked field stays uncorrected and the
        // command ends as cancelled.
        EXPECT_TRUE(core::run_status().CancelFlag) << input;
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

}  // namespace
}  // namespace kalv::regression
