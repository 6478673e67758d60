/*
 * Checks the case filter from statement text to verdict, and the reading of the filter and title
 * lines that come before a command's own statements. The first group of tests compiles squeezed
 * statements into a CaseFilter and puts rows of values through passes_filter. The second calls
 * read_filter_and_title with its input from a run file or from scripted dialogs, then looks at the
 * filter, the job title, the kept filter text, the statement log and the abort and cancel flags.
 * Both work on shared state, so it is reset before and after each test.
 */
#include "core/cases/case_filter.h"
#include "core/cases/field_values.h"
#include "core/dialogs/prompt_state.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

// "INCLUDEV1=1ORV2=1OR..." with `groups` groups.
std::string many_groups(int groups) {
    std::string text = "INCLUDE";
    // OR goes before each group but the first: a statement that ends in a connector is a fault of
    // its own and would hide the limit on groups.
    for (int g = 1; g <= groups; ++g) text += (g > 1 ? "ORV" : "V") + std::to_string(g) + "=1";
    return text;
}

// "INCLUDEV1=1,2,...,n".
std::string many_values(int values) {
    std::string text = "INCLUDEV1=";
    // The comma goes before each value but the first, because a trailing comma is a syntax error.
    for (int v = 1; v <= values; ++v) text += (v > 1 ? "," : "") + std::to_string(v);
    return text;
}

// passes_filter takes no filter argument and uses the shared one, so a filter left behind by one
// test would decide the cases of the next.
class CaseFilterTest : public ::testing::Test {
protected:
    void SetUp() override { case_filter() = CaseFilter{}; }
    void TearDown() override { case_filter() = CaseFilter{}; }
};

TEST_F(CaseFilterTest, KeepsAndDropsCases) {
    struct Row {
        // One value for each group, in the order of the statement and not by variable number: for
        // V3 and V4 the first value is V3's.
        std::vector<double> values;
        bool kept;
    };
    struct Case {
        std::string statement;  // squeezed and upper-cased
        std::vector<Row> rows;
    };
    // Texts are compared as numbers. Using the conversion function itself keeps the test free of
    // how the characters are coded.
    const double text_abcdefgh = filter_text_value("ABCDEFGH");
    // In "-5--2" the first and last minus are signs and the middle one makes the range, so -3
    // matches and -1 does not. "EXCLUDEV1=1-5ANDV2>0" drops a case just when both groups hold: 5
    // with 3 goes, 5 with 0 stays. Ranges include both ends, while < and > leave out their limit.
    const Case cases[] = {
        {"INCLUDEV3=1,2ORV4=9",
         {{{1, 0}, true}, {{2, 0}, true}, {{5, 9}, true}, {{5, 8}, false}, {{1.5, 8}, false}}},
        {"EXCLUDEV1=1-5ANDV2>0",
         {{{1, 1}, false}, {{5, 3}, false}, {{3, 0.5}, false}, {{5, 0}, true}, {{6, 1}, true},
          {{0, 1}, true}}},
        {"INCLUDEV1=<3", {{{2.9}, true}, {{-4}, true}, {{3}, false}, {{4}, false}}},
        {"INCLUDEV1<3", {{{2.9}, true}, {{3}, false}}},
        {"INCLUDEV1=1,3-5,>9", {{{1}, true}, {{4.5}, true}, {{5}, true}, {{9.5}, true},
                                {{2}, false}, {{6}, false}, {{9}, false}}},
        {"INCLUDEV1=-5--2", {{{-5}, true}, {{-3}, true}, {{-2}, true}, {{-1}, false}, {{-6}, false}}},
        {"INCLUDEV1=1.5E2,.25", {{{150}, true}, {{0.25}, true}, {{1.5}, false}}},
        // A text keeps its first 8 characters; a doubled quote is one quote.
        {"INCLUDEV2='ABCDEFGHIJK'", {{{text_abcdefgh}, true}, {{filter_text_value("ABCDEFGX")}, false}}},
        {"INCLUDEV2='IT''S'", {{{filter_text_value("IT'S")}, true}, {{filter_text_value("IT")}, false}}},
        {"INCLUDEV2='B'-'D'", {{{filter_text_value("C")}, true}, {{filter_text_value("E")}, false}}},
        // An AND-run that fails at its first group does not decide; the next run does.
        {"INCLUDEV1>10ANDV2=1ORV3=5",
         {{{11, 1, 0}, true}, {{11, 2, 5}, true}, {{5, 1, 0}, false}, {{5, 1, 5}, true},
          {{11, 2, 0}, false}}},
        {"EXCLUDEV1=1ANDV2=1ANDV3=1ORV4=2",
         {{{1, 1, 1, 0}, false}, {{1, 1, 0, 0}, true}, {{0, 0, 0, 2}, false}}},
        // Missing values take part like any number.
        {"INCLUDEV1>100", {{{MissingValue}, true}, {{100}, false}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(compile_filter_statement(c.statement, case_filter()), "") << c.statement;
        for (const Row& row : c.rows) {
            // Take "INCLUDEV1>10ANDV2=1ORV3=5" with 11, 2, 5: the first run fails at V2, then V3=5
            // decides and the case is kept. With 11, 2, 0 no run holds and it is dropped.
            EXPECT_EQ(passes_filter(row.values), row.kept) << c.statement << " first value " << row.values[0];
        }
    }
}

// With no groups the answer is to keep the case, and no value is needed for it, so an empty list
// will do.
TEST_F(CaseFilterTest, NoFilterKeepsEveryCase) {
    const std::vector<double> none;
    EXPECT_TRUE(passes_filter(none));
    ASSERT_EQ(compile_filter_statement("EXCLUDEV1=1", case_filter()), "");
    clear_case_filter();
    EXPECT_EQ(case_filter().GroupCount, 0);
    EXPECT_TRUE(passes_filter(none));
    EXPECT_TRUE(filter_variables().empty());
}

TEST_F(CaseFilterTest, CompiledEntries) {
    struct Case {
        std::string statement;
        std::string operators;
        std::vector<double> values;
    };
    // There is one operator for each value. In "1,3-5,>9" the lower end 3 carries the '-' and the
    // upper end 5 an ordinary '=', which gives "=-=>". Both "=<3" and "<<3" shrink to a single
    // '<', and "1<3" needs no comma between its two entries.
    const Case cases[] = {
        {"INCLUDEV5=<3", "<", {3}},
        {"INCLUDEV5<3", "<", {3}},
        {"INCLUDEV5<<3", "<", {3}},
        {"INCLUDEV5=1,3-5,>9", "=-=>", {1, 3, 5, 9}},
        {"INCLUDEV5=1<3", "=<", {1, 3}},
        {"INCLUDEV5=-1.5", "=", {-1.5}},
    };
    for (const Case& c : cases) {
        CaseFilter filter;
        ASSERT_EQ(compile_filter_statement(c.statement, filter), "") << c.statement;
        EXPECT_EQ(filter.GroupCount, 1) << c.statement;
        EXPECT_EQ(filter.Variable[0], 5) << c.statement;
        EXPECT_EQ(filter.Connector[0], 'O') << c.statement;
        EXPECT_EQ(filter.Kind, 'I') << c.statement;
        ASSERT_EQ(filter.ValueCount[0], static_cast<int>(c.values.size())) << c.statement;
        // The length is passed because Operator is an array; entries behind the compiled ones are
        // not compared.
        EXPECT_EQ(std::string(filter.Operator.data(), c.operators.size()), c.operators) << c.statement;
        for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(filter.Value[k], c.values[k]) << c.statement;
    }

    ASSERT_EQ(compile_filter_statement("EXCLUDEV3=1ANDV12>2ORVR2=7", case_filter()), "");
    EXPECT_EQ(case_filter().Kind, 'E');
    // A connector tells how a group is joined to the one after it: V3 has 'A' for the AND before
    // V12, and V12 has 'O'. The last group has no successor and gets 'O', which closes its run.
    EXPECT_EQ(std::string(case_filter().Connector.data(), 3), "AOO");
    // An R variable is stored as a negative number, so VR2 comes back as -2. The order is that of
    // the statement.
    EXPECT_EQ(std::vector<int>(filter_variables().begin(), filter_variables().end()),
              (std::vector<int>{3, 12, -2}));

    // Ten groups and a hundred values are the most.
    EXPECT_EQ(compile_filter_statement(many_groups(10), case_filter()), "");
    EXPECT_EQ(case_filter().GroupCount, 10);
    EXPECT_EQ(compile_filter_statement(many_values(100), case_filter()), "");
    EXPECT_EQ(case_filter().ValueCount[0], 100);
}

TEST_F(CaseFilterTest, FaultsGiveTheirMessages) {
    struct Case {
        std::string statement;
        std::string message;
    };
    // Columns count from 1 in the squeezed text. "INCLUDEV1=" has 10 characters, so a missing
    // value is reported at column 11, one past the end. An unclosed text is reported at its
    // opening quote, and a broken AND or OR at its first letter.
    const Case cases[] = {
        {"INCLUDE3=1", "Missing filter variable number"},
        {"INCLUDEV1=1ORX2=1", "Missing filter variable number"},
        {"INCLUDEV1=1AND", "Missing filter variable number"},
        {many_groups(11), "Too many filter variables"},
        {many_values(101), "Too many filter values"},
        {"INCLUDEV1='ABC", "Syntax error near column 11"},          // the quote
        {"INCLUDEV1=1,'AB''C", "Syntax error near column 13"},
        {"INCLUDEV1", "Syntax error near column 10"},               // no operator
        {"INCLUDEV1=", "Syntax error near column 11"},              // no value
        {"INCLUDEV1=1,", "Syntax error near column 13"},
        {"INCLUDEV1<", "Syntax error near column 11"},
        {"INCLUDEV1=X", "Syntax error near column 11"},
        {"INCLUDEV1=-", "Syntax error near column 11"},
        {"INCLUDEVX=1", "Syntax error near column 9"},
        {"INCLUDEV=1", "Syntax error near column 9"},
        {"INCLUDEV1=1OX", "Syntax error near column 12"},           // OR without R
        {"INCLUDEV1=1ANV2=1", "Syntax error near column 12"},       // AND without ND
        {"INCLUDEV1=1-5-9", "Syntax error near column 14"},
        {"INCLUDEV1=1'A'", "Syntax error near column 12"},
        {"INCLUDEV1='A'<5", "Syntax error near column 14"},
        {"INCLUDEV1=1*2", "Syntax error near column 12"},
        {"V1=1", "Filter statement must begin with INCLUDE or EXCLUDE"},
    };
    for (const Case& c : cases) {
        // A valid filter is compiled first, so that a group count of 0 afterwards shows that a
        // fault removes the filter already there.
        ASSERT_EQ(compile_filter_statement("INCLUDEV1=1", case_filter()), "");
        EXPECT_EQ(compile_filter_statement(c.statement, case_filter()), c.message) << c.statement;
        EXPECT_EQ(case_filter().GroupCount, 0) << c.statement;
    }
}

// read_filter_and_title on the run-file path and in dialogs.
class FilterAndTitleTest : public ::testing::Test {
protected:
    // Several tests call this again for each case in a loop, so it has to undo all that a previous
    // case may have set.
    void SetUp() override {
        // With no terminal and no script, a prompt can't be answered and counts as cancelled
        // instead of waiting for input.
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
        run_status() = RunStatus{};
        listing_state() = ListingState{};
        session_state() = SessionState{};
        session_settings() = SessionSettings{};
        // Must follow the reset of the settings above, which would wipe the directory again.
        session_settings().DataDirectory = scratch_.path();
        shared_text() = SharedTextBuffers{};
        prompt_state() = PromptState{};
        case_filter() = CaseFilter{};
        set_batch_mode(false);
        reset_statement_reader();
        reset_statement_log();
        // The next case writes job.run anew and opens it on this unit, so the unit must not still
        // hold the previous file.
        close_statement_unit(kMainRunfileUnit);
    }
    // Runs before scratch_ is destroyed, so the run file is closed and the dialog script dropped
    // while their directory object still exists.
    void TearDown() override {
        reset_statement_reader();
        close_statement_unit(kMainRunfileUnit);
        platform::use_dialog_script("");
        case_filter() = CaseFilter{};
    }

    // The lines after the command line come from this run file.
    void run_file(const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the file is opened for reading. Binary mode writes the line ends as given.
        std::ofstream(scratch_.file("job.run"), std::ios::binary) << text;
        // A failed ASSERT leaves just this helper, not the calling test, and needs the helper to
        // return void.
        ASSERT_TRUE(open_statement_unit(kMainRunfileSource, scratch_.file("job.run")));
        session_state().StatementSourceUnit = kMainRunfileSource;
    }
    // Dialogs and prompts are answered from these lines.
    void script(const std::string& lines) {
        const std::string path = scratch_.file("dialogs.txt");
        std::ofstream(path) << lines;
        platform::use_dialog_script(path);
    }
    // A command chosen on the Command Screen, its log begun.
    void dialog_mode() {
        // The source unit decides whether the filter and title are asked for in a dialog or read
        // from a run file.
        session_state().StatementSourceUnit = kCommandScreenSource;
        // The command line is set before the log is begun and appears in it as the first line.
        set_statement_log_command_line("USTATS DICTIN=A.DIC DATAIN=A.DAT");
        begin_command_statement_log();
    }
    std::vector<std::string> logged() const {
        const auto lines = statement_log_lines();
        return {lines.begin(), lines.end()};
    }
    // The abort flag is set for both endings that leave nothing to run. The cancel flag tells a
    // user's Cancel from input that simply ran out.
    void expect_ended_without_filter(bool cancelled) const {
        EXPECT_TRUE(run_status().AbortFlag);
        EXPECT_EQ(run_status().CancelFlag, cancelled);
        EXPECT_EQ(case_filter().GroupCount, 0);
        EXPECT_EQ(session_state().JobTitle, "");
    }

    test_support::ScratchDirectory scratch_{"kalv-filter"};
};

using Lines = std::vector<std::string>;

TEST_F(FilterAndTitleTest, RunFileFilterThenTitle) {
    // The filter may be in lower case with loose blanks. The title keeps its leading blanks, and
    // the third line belongs to the command.
    run_file("include V3 = 1, 2  or v4=9\n  Survey of 1999\nVARS=V1\n");
    read_filter_and_title(1);
    EXPECT_FALSE(run_status().AbortFlag);
    ASSERT_EQ(case_filter().GroupCount, 2);
    EXPECT_EQ(case_filter().Kind, 'I');
    EXPECT_EQ(std::vector<int>(filter_variables().begin(), filter_variables().end()),
              (std::vector<int>{3, 4}));
    EXPECT_EQ(session_state().JobTitle, "  Survey of 1999");
    // The kept text is in upper case and has its blanks set anew, unlike the line that was read.
    EXPECT_EQ(shared_text().FilterText, "INCLUDE V3=1,2 OR V4=9");
    // Reading on gives the third line, which shows that exactly two were used up. The reader adds
    // the blank at the end.
    EXPECT_EQ(read_statement().text, "VARS=V1 ");
}

// A run file rebuilt from the log must read the same lines back: the filter
// and title lines take the place of the blank line 2, and a blank title stays.
TEST_F(FilterAndTitleTest, RunFileLinesTakeTheLogsBlankLine) {
    struct Case {
        std::string run_file;
        Lines logged;
    };
    const Case cases[] = {
        {"INCLUDE V1=1\nSurvey\n", {"USTATS", "INCLUDE V1=1", "Survey"}},
        {"Survey\n", {"USTATS", "Survey"}},
        {"\n", {"USTATS", ""}},
        {"INCLUDE V1=1\n\n", {"USTATS", "INCLUDE V1=1", ""}},
    };
    for (const Case& c : cases) {
        // Brings the log and reader back to their starting state, so that one case's lines don't
        // run into the next.
        SetUp();
        run_file(c.run_file);
        set_statement_log_command_line("USTATS");
        begin_command_statement_log();
        read_filter_and_title(1);
        EXPECT_FALSE(run_status().AbortFlag);
        // A title alone adds one line and a filter with a title two. A blank title still adds its
        // empty line, as the last case shows: without it, the next line of a rebuilt file would be
        // taken for the title.
        EXPECT_EQ(logged(), c.logged) << c.run_file;
        close_statement_unit(kMainRunfileSource);
    }
}

TEST_F(FilterAndTitleTest, RunFileLineThatIsNoFilterIsTheTitle) {
    struct Case {
        std::string line;
        int mode;
    };
    const Case cases[] = {
        {"Survey of 1999", 1},
        {"INCLUDING the old data", 1},
        // A matrix command takes its first line as the title, whatever it says.
        {"INCLUDE V1=1", 0},
        {"EXCLUDE V1='", -1},
    };
    for (const Case& c : cases) {
        SetUp();
        // An earlier command's filter is in place, and it must be gone even if the new command
        // gives none.
        ASSERT_EQ(compile_filter_statement("INCLUDEV1=1", case_filter()), "");
        run_file(c.line + "\nVARS=V1\n");
        // Mode 1 looks for a filter first and falls back to the title. Modes 0 and -1 never try
        // the line as a filter, so even the unclosed quote in the last case raises no error.
        read_filter_and_title(c.mode);
        EXPECT_FALSE(run_status().AbortFlag) << c.line;
        EXPECT_EQ(case_filter().GroupCount, 0) << c.line;
        EXPECT_EQ(session_state().JobTitle, c.line) << c.line;
        // In each case one line was used, and the statement after it is still to be read.
        EXPECT_EQ(read_statement().text, "VARS=V1 ") << c.line;
    }
}

TEST_F(FilterAndTitleTest, TitleIsCutTo100Characters) {
    const std::string title(120, 'T');
    run_file("EXCLUDE V1=1\n" + title + "\n");
    read_filter_and_title(1);
    EXPECT_EQ(case_filter().Kind, 'E');
    // The 20 characters past the limit are dropped without an error, and the run goes on.
    EXPECT_EQ(session_state().JobTitle, std::string(100, 'T'));
}

TEST_F(FilterAndTitleTest, EndOfInputLeavesNoFilterAndNoTitle) {
    // Input may stop before the first line or between filter and title, either at the end of the
    // file or at an END line. A filter that was read is not kept if its title never comes.
    const std::string files[] = {"", "END\n", "INCLUDE V1=1\n", "INCLUDE V1=1\nEND\n"};
    for (const std::string& text : files) {
        SetUp();
        // A title from an earlier command must not survive a failed read.
        session_state().JobTitle = "old title";
        run_file(text);
        read_filter_and_title(1);
        expect_ended_without_filter(false);
    }
}

TEST_F(FilterAndTitleTest, RunFileErrorAsksForAReplacement) {
    run_file("INCLUDE V1='A\nThe title\n");
    // Dialog 123 asks for the faulty statement alone, with 1081 as its field. The title still
    // comes from the second line of the run file.
    script("expect 123\nset 1081 include v1='a'\npress 1\n");
    read_filter_and_title(1);
    EXPECT_FALSE(run_status().AbortFlag);
    ASSERT_EQ(case_filter().GroupCount, 1);
    EXPECT_TRUE(case_filter().IsText[0]);
    // Upper-casing stops at the quotes: the typed 'a' is compared as a small letter although
    // INCLUDE and V1 are raised.
    EXPECT_EQ(case_filter().Value[0], filter_text_value("a"));
    EXPECT_EQ(session_state().JobTitle, "The title");
    EXPECT_EQ(shared_text().FilterText, "INCLUDE V1='a'");
}

TEST_F(FilterAndTitleTest, RunFileReplacementCancelled) {
    // Cancelled at the prompt, and unanswered (no script, no terminal).
    const std::string scripts[] = {"expect 123\npress 2\n", ""};
    for (const std::string& answers : scripts) {
        SetUp();
        run_file("INCLUDE V1=\nThe title\n");
        script(answers);
        read_filter_and_title(1);
        // Both ways count as cancelled, and the title line that was waiting in the file is not
        // taken over.
        expect_ended_without_filter(true);
    }
}

TEST_F(FilterAndTitleTest, DialogFilterAndTitleAreLogged) {
    dialog_mode();
    // In dialog 121, field 1076 takes the filter and 1075 the title.
    script("expect 121\nset 1076 exclude v2 > 0 and v3=1\nset 1075 Dialog title\npress 1\n");
    read_filter_and_title(1);
    EXPECT_FALSE(run_status().AbortFlag);
    EXPECT_EQ(case_filter().GroupCount, 2);
    EXPECT_EQ(case_filter().Kind, 'E');
    EXPECT_EQ(session_state().JobTitle, "Dialog title");
    EXPECT_EQ(shared_text().FilterText, "EXCLUDE V2>0 AND V3=1");
    // The log gets the filter as it was typed, while FilterText above holds the tidied form.
    EXPECT_EQ(logged(), (Lines{"USTATS DICTIN=A.DIC DATAIN=A.DAT", "exclude v2 > 0 and v3=1",
                               "Dialog title"}));
}

TEST_F(FilterAndTitleTest, DialogWithoutFilterLogsTheTitleOnly) {
    dialog_mode();
    // Stands for the filter of an earlier command, the text that "Use previous" offers.
    shared_text().FilterText = "INCLUDE V9=9";
    script("expect 121\nset 1075 Only a title\npress 1\n");
    read_filter_and_title(1);
    EXPECT_FALSE(run_status().AbortFlag);
    EXPECT_EQ(case_filter().GroupCount, 0);
    EXPECT_EQ(session_state().JobTitle, "Only a title");
    // Leaving the filter blank does not wipe the earlier text, so it can still be recalled, though
    // it filters nothing now.
    EXPECT_EQ(shared_text().FilterText, "INCLUDE V9=9");
    EXPECT_EQ(logged(), (Lines{"USTATS DICTIN=A.DIC DATAIN=A.DAT", "Only a title"}));
}

TEST_F(FilterAndTitleTest, DialogShowsAgainAfterAnError) {
    dialog_mode();
    // A text that is no filter is an error here, not a title.
    script(
        "expect 121\nset 1076 V3=1\nset 1075 T\npress 1\n"
        "expect 121\nset 1076 INCLUDE V3=1 OR\npress 1\n"
        "expect 121\nset 1076 INCLUDE V3=1\npress 1\n");
    // Each fault opens dialog 121 again, which the three "expect" steps check. The title T is
    // typed in the first round alone and must carry over to the third.
    read_filter_and_title(1);
    EXPECT_FALSE(run_status().AbortFlag);
    EXPECT_EQ(case_filter().GroupCount, 1);
    EXPECT_EQ(session_state().JobTitle, "T");
    // The two refused texts leave no trace in the log, so a run file rebuilt from it holds just
    // the accepted filter.
    EXPECT_EQ(logged(), (Lines{"USTATS DICTIN=A.DIC DATAIN=A.DAT", "INCLUDE V3=1", "T"}));
}

TEST_F(FilterAndTitleTest, DialogHelpAndUsePreviousKeepItOpen) {
    dialog_mode();
    script(
        "expect 121\nset 1075 Kept\npress 1006\n"
        "expect 121\npress 1712\nset 1076 INCLUDE V1=1\npress 1\n");
    // Button 1006 asks for help and the dialog then shows again with the title still in it. Button
    // 1712 recalls the earlier filter text and leaves the dialog open for the new one.
    read_filter_and_title(1);
    EXPECT_FALSE(run_status().AbortFlag);
    EXPECT_EQ(prompt_state().HelpTopic, "Filters");
    EXPECT_EQ(case_filter().GroupCount, 1);
    EXPECT_EQ(session_state().JobTitle, "Kept");
}

TEST_F(FilterAndTitleTest, DialogCancelled) {
    const std::string scripts[] = {"expect 121\nset 1076 INCLUDE V1=1\npress 2\n", ""};
    for (const std::string& answers : scripts) {
        SetUp();
        // Must come after SetUp, which resets both the source unit and the log.
        dialog_mode();
        // A filter in force before the dialog is removed by Cancel as well, not just the one typed
        // into it.
        ASSERT_EQ(compile_filter_statement("INCLUDEV1=1", case_filter()), "");
        script(answers);
        read_filter_and_title(1);
        expect_ended_without_filter(true);
    }
}

TEST_F(FilterAndTitleTest, MatrixCommandDialogTakesTheTitleOnly) {
    dialog_mode();
    ASSERT_EQ(compile_filter_statement("INCLUDEV1=1", case_filter()), "");
    script("expect 122\nset 1075 Matrix title\npress 1\n");
    // Mode 0 brings up dialog 122, which asks for the title and has no filter to fill in. The
    // filter compiled above must still be cleared, or it would act on a command that never asked
    // for one.
    read_filter_and_title(0);
    EXPECT_FALSE(run_status().AbortFlag);
    EXPECT_EQ(case_filter().GroupCount, 0);
    EXPECT_EQ(session_state().JobTitle, "Matrix title");
    EXPECT_EQ(logged(), (Lines{"USTATS DICTIN=A.DIC DATAIN=A.DAT", "Matrix title"}));

    // Starts the second half afresh, since the checks below expect an empty title and the first
    // half has just set one.
    SetUp();
    dialog_mode();
    script("");  // the box closed
    read_filter_and_title(0);
    expect_ended_without_filter(true);
}

}  // namespace
}  // namespace kalv::core
