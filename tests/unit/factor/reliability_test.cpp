// INDEX_RELIABILITY: the statistics on small covariance matrices, the
// analysis statements (stored, refused, the union request), matrix input and
// dialog 173 with its log and replay.
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "descriptive/command_test_fixture.h"
#include "descriptive/correlations/correlations.h"
#include "factor/index_reliability/index_reliability.h"
#include "platform/dialogs/dialog.h"
#include "support/command_screen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalv::factor {
namespace {

// Builds the input of the statistics: s holds the k by k matrix row by row, so it needs k * k
// values. Without signs each item counts as +1; a sign of -1 marks a reversed item.
ItemCovariances covariances(int k, std::vector<double> s, std::vector<int> signs = {}) {
    if (signs.empty()) signs.assign(static_cast<std::size_t>(k), 1);
    return ItemCovariances{k, std::move(s), std::move(signs)};
}

TEST(ReliabilityStatistics, AlphaWithAndWithoutAReversedItem) {
    // Alpha is k/(k-1) * (1 - sum of variances / variance of the sum). Here that is 2 * (1 - 2/3)
    // = 2/3. Reversing the second item turns the covariance to -0.5, the sum's variance drops from
    // 3 to 1, and alpha becomes 2 * (1 - 2/1) = -2. A negative alpha is returned as it is, not cut
    // off at 0.
    const std::vector<double> pair = {1.0, 0.5, 0.5, 1.0};
    EXPECT_NEAR(compute_alpha_coefficient(covariances(2, pair)), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(compute_alpha_coefficient(covariances(2, pair, {1, -1})), -2.0, 1e-12);
}

TEST(ReliabilityStatistics, CompositeOfSingleItemsIsTheirCorrelation) {
    // Variances 4 and 9, covariance 3: r = 3 / (2 * 3).
    const ItemCovariances items = covariances(2, {4.0, 3.0, 3.0, 9.0});
    // The second argument says how many items stand before the split, here one, leaving one item
    // or the criterion on the other side. With two variables all three statistics must agree on
    // the plain correlation.
    EXPECT_NEAR(compute_composite_correlation(items, 1), 0.5, 1e-12);
    EXPECT_NEAR(compute_criterion_correlation(items, 1), 0.5, 1e-12);
    EXPECT_NEAR(compute_scott_ratio(items), 0.5, 1e-12);
}

TEST(ReliabilityStatistics, ItemTotalCorrelationsAndIllConditioning) {
    // Three items of variance 1, all correlations 0.5: each item with the sum
    // of the two others, 1 / sqrt(1 * 3).
    const ItemCovariances equal = covariances(3, {1, .5, .5, .5, 1, .5, .5, .5, 1});
    // The same vector is handed to the later calls too; on a refusal only the return value is
    // checked, not what it then holds.
    std::vector<double> r;
    // The covariance of an item with the other two is 0.5 + 0.5 = 1 and the variance of their sum
    // is 1 + 1 + 2 * 0.5 = 3, which gives 0.577.
    ASSERT_TRUE(compute_item_total_correlations(equal, r));
    for (double value : r) EXPECT_NEAR(value, 1.0 / std::sqrt(3.0), 1e-12);

    struct Case {
        const char* what;
        ItemCovariances items;
    };
    // Each matrix would put a zero or a negative number under the square root of the denominator.
    // In the last one the sum of items 2 and 3 has variance 1 + 1 - 2 = 0. The function must
    // return false instead of delivering a value that is not a number.
    const Case ill[] = {
        {"an item without variance", covariances(2, {1, 0, 0, 0})},
        // V2+V3+V4 of matrix Q has variance 3 - 3.6 < 0: no data give it.
        {"a rest of negative variance",
         covariances(4, {1, .3, .3, .3, .3, 1, -.6, -.6, .3, -.6, 1, -.6, .3, -.6, -.6, 1})},
        {"a rest of no variance", covariances(3, {1, 0, 0, 0, 1, -1, 0, -1, 1})},
    };
    for (const Case& c : ill) EXPECT_FALSE(compute_item_total_correlations(c.items, r)) << c.what;
}

TEST(ReliabilityValidation, RefusalsAndCorrections) {
    // One analysis as the parser would hand it over. In items a 0 stands for the slash between two
    // lists, and slashes counts them. A criterion of 0 means none was given, and a negative number
    // is a recode variable. An empty message means the analysis is accepted.
    struct Case {
        int kind;
        std::vector<int> items;
        int slashes;
        int criterion;
        int minimum;
        std::string message;
        // Left at 0 when the corrected minimum is not of interest.
        int stored_minimum = 0;
    };
    // The variables available in the matrix. V5 is absent on purpose, as the last two cases need
    // it.
    const std::vector<int> matrix = {1, 2, 3, 4, 6, -7};
    // A stepwise minimum is corrected, not refused: 1 is raised to 2, and 9 is lowered to the 3
    // items listed. A composite needs exactly one slash with items on both sides, so the list 1,
    // 2, 0 fails although its slash count is right. Duplicates are also looked for between the
    // items and the criterion.
    const Case cases[] = {
        {kStepwiseKind, {1, 2, 3, 4}, 0, 0, 1, "", 2},
        {kStepwiseKind, {1, 2, 3}, 0, 0, 9, "", 3},
        {kCriterionKind, {1, 2, 3}, 0, 0, 2, "You need to specify a criterion variable."},
        {kCriterionKind, {1, 2, 3}, 0, -7, 2, ""},  // a recode variable is a criterion
        {kCompositeKind, {1, 2, 3}, 0, 0, 2, "COMPOS requires variable list of form list1/list2."},
        {kCompositeKind, {1, 0, 2, 0, 3}, 2, 0, 2, "COMPOS requires variable list of form list1/list2."},
        {kCompositeKind, {1, 2, 0}, 1, 0, 2, "COMPOS requires variable list of form list1/list2."},
        {kCompositeKind, {1, 0, 2}, 1, 0, 2, ""},
        {kAlphaKind, {1, 1}, 0, 0, 2, "Duplicate variable in list."},
        {kCriterionKind, {1, 2, 3, 4}, 0, 4, 2, "Duplicate variable in list."},
        {kAlphaKind, {1}, 0, 0, 2, "Need more than one variable."},
        {kItemKind, {1, 5}, 0, 0, 2, "Item variable not in matrix"},
        {kCriterionKind, {1, 2}, 0, 5, 2, "Criterion variable not in matrix."},
    };
    for (const Case& c : cases) {
        ReliabilityAnalysis analysis;
        analysis.kind = c.kind;
        analysis.items = c.items;
        analysis.criterion = c.criterion;
        analysis.minimum = c.minimum;
        // The call changes the analysis in place, so the minimum can be compared afterwards.
        EXPECT_EQ(validate_reliability_analysis(analysis, c.slashes, &matrix), c.message)
            << c.kind << " " << c.items.size();
        if (c.stored_minimum != 0) {
            EXPECT_EQ(analysis.minimum, c.stored_minimum);
        }
    }
}

// Ten cases of six fields, two columns each. V3 runs against V1, V2, V4 and V5 (all four
// covariances are negative), which is why several tests reverse it.
const std::vector<std::string> kFixtureR = {
    " 5 5 1 5 5 5", " 4 2 5 1 2 2", " 4 3 4 2 2 3", " 3 1 3 1 4 3", " 3 3 4 1 2 2",
    " 2 2 3 1 2 3", " 3 4 3 5 3 4", " 3 3 2 4 3 4", " 3 2 3 3 3 4", " 5 5 1 5 5 5",
};

// Adds the pieces the command needs beyond a run file: a matrix file as input, and a search for
// text anywhere in a printed line.
class ReliabilityCommandTest : public descriptive::BatchCommandTest {
protected:
    ReliabilityCommandTest() : BatchCommandTest("INDEX_RELIABILITY") {}
    // The correlation module's data is reset along with the command's own, because the matrix
    // comes from that engine and its settings would otherwise carry over. V6 is labelled CRITERION
    // and the others ITEM and their number, while variable v starts at column 2v - 1.
    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        reliability_module_data() = ReliabilityModuleData{};
        descriptive::correlation_module_data() = descriptive::CorrelationModuleData{};
        std::vector<core::TestVariable> variables;
        for (int v = 1; v <= 6; ++v)
            variables.emplace_back(v, 'C', 2 * v - 1, 2, 0, 1500000000, 1600000000,
                                   v == 6 ? "CRITERION" : "ITEM " + std::to_string(v));
        write_dictionary(variables);
        write_text_data(kFixtureR);
    }
    // SetUp is virtual, so in a derived test class this runs the derived version, including any
    // change it makes to the statement source.
    void restart() {
        TearDown();
        SetUp();
    }
    // Writes the lines as a file with CR LF line ends and assigns it to MATIN, where M= input is
    // read from. A failed assertion here leaves this helper only; the calling test goes on and is
    // reported as failed.
    void assign_matrix(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file("in.mat", text);
        ASSERT_EQ(core::assign_file("MATIN", path("in.mat")), core::AssignStatus::Done);
    }
    bool printed_containing(const std::string& text) const {
        for (const std::string& line : printed())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ReliabilityCommandTest, OneRequestForTheUnionOfTheAnalyses) {
    // The run file holds the title, the options of the whole run, one statement per analysis, and
    // END.
    open_run_file({"Two halves", "DEL=CASE", "ALPHA V=V1-V3", "ALPHA V=V4-V6", "END"});
    ReliabilityMatrix matrix;
    read_index_reliability_options(matrix);
    ASSERT_FALSE(core::aborted());
    // The third number of the request is the size of the union: 6 for two lists of three
    // variables, and 4 further down for V1-V3 with the criterion V6. The matrix is thus asked for
    // once, however many analyses use it.
    EXPECT_EQ(core::shared_text().MessageText.substr(0, 26), " 999   2   6   0   0FFFFFF");
    EXPECT_EQ(matrix.variables, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(matrix.signs, (std::vector<int>(6, 1)));
    EXPECT_FALSE(printed_containing("Mean"));  // the engine prints no means

    // The criterion joins the union; REV gives the signs.
    restart();
    open_run_file({"Criterion", "REV=V3", "CRIT V=V1-V3 CV=6", "END"});
    // The same matrix object is filled a second time, so reading must replace its variables and
    // signs and not append to them.
    read_index_reliability_options(matrix);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(core::shared_text().MessageText.substr(0, 26), " 999   1   4   0   0FFFFFF");
    EXPECT_EQ(matrix.variables, (std::vector<int>{1, 2, 3, 6}));
    EXPECT_EQ(matrix.signs, (std::vector<int>{1, 1, -1, 1}));
}

TEST_F(ReliabilityCommandTest, StoredAnalyses) {
    // The empty second line stands for an option statement with nothing in it; it can't be left
    // out, or the first analysis would be read as the options.
    open_run_file({"Stored", "", "STEP V=V1-V4 MIN=1", "STEP V=V1-V3 MIN=9 NAME='Short'",
                   "COMP V=V4,V1/V3,V2", "END"});
    ReliabilityMatrix matrix;
    read_index_reliability_options(matrix);
    ASSERT_FALSE(core::aborted());
    const std::vector<ReliabilityAnalysis>& analyses = reliability_module_data().analyses;
    // An assertion that stops the test, since the lines below index the three elements.
    ASSERT_EQ(analyses.size(), 3u);
    EXPECT_EQ(analyses[0].minimum, 2);
    EXPECT_EQ(analyses[1].minimum, 3);
    EXPECT_EQ(analyses[1].name, "Short");
    EXPECT_EQ(analyses[2].kind, kCompositeKind);
    // The order typed is kept and the slash becomes the 0 in the middle: V4 and V1 form the first
    // list, V3 and V2 the second.
    EXPECT_EQ(analyses[2].items, (std::vector<int>{4, 1, 0, 3, 2}));
}

TEST_F(ReliabilityCommandTest, RefusedStatementEndsTheBatchCommand) {
    // ALL ends in the same message as a single variable, because it doesn't collect the fixture's
    // variables of type C.
    for (const auto& [statement, message] : std::vector<std::pair<std::string, std::string>>{
             {"COMP V=V1,V2,V3", " ***** COMPOS requires variable list of form list1/list2."},
             {"ALPHA V=V1,V1", " ***** Duplicate variable in list."},
             {"CRIT V=V1-V4 CV=4", " ***** Duplicate variable in list."},
             {"ALPHA V=V1", " ***** Need more than one variable."},
             {"ALPHA V=ALL", " ***** Need more than one variable."}}) {
        restart();
        // A good analysis comes before the refused one. That no Alpha Coefficient is printed shows
        // that all statements are read and checked before the first result is computed.
        open_run_file({"Refused", "", "ALPHA V=V1-V5", statement, "END"});
        testing::internal::CaptureStderr();
        run_index_reliability_command();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(core::aborted()) << statement;
        EXPECT_TRUE(was_printed(message)) << statement;
        EXPECT_FALSE(printed_containing("Alpha Coefficient")) << statement;
    }
}

TEST_F(ReliabilityCommandTest, MatrixInputChecksTheAnalyses) {
    // A matrix of V1 to V3 with unit variances and all correlations 0.5. It has neither V4 nor V6,
    // so each of the two statements names one variable too many.
    const std::vector<std::string> three = {
        "MATRIX,5", "TITLE,Three items", "CASES,20", "NAMES,V1 A,V2 B,V3 C",
        "V1 A,1", "V2 B,0.5,1", "V3 C,0.5,0.5,1", "MEANS,0,0,0", "STD,1,1,1"};
    for (const auto& [statement, message] : std::vector<std::pair<std::string, std::string>>{
             {"ALPHA V=V1-V4", " ***** Item variable not in matrix"},
             {"CRIT V=V1-V3 CV=6", " ***** Criterion variable not in matrix."}}) {
        restart();
        assign_matrix(three);
        open_run_file({"Matrix 5", "M=5", statement, "END"});
        testing::internal::CaptureStderr();
        run_index_reliability_command();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(core::aborted()) << statement;
        EXPECT_TRUE(was_printed(message)) << statement;
    }
    // Equal item-total correlations: the item first in matrix order goes.
    restart();
    assign_matrix(three);
    // The list is given backwards to tell matrix order from list order: each item has the
    // correlation 0.577, and V1 goes although it is named last. The alpha printed beside it
    // belongs to the two items left, 2 * (1 - 2/3) = 0.6667. With MIN=2 no further item can go.
    open_run_file({"Ties", "M=5", "STEP V=V3,V2,V1 MIN=2", "END"});
    run_index_reliability_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({"   Lowest item (deleted) is 1 A",
                                  "   Item-Total Correlation Coefficient = 0.577 Alpha Coefficient 0.6667",
                                  "   Item-Total-Correlation Coefficients for 2 Items:"}));
}

// Runs the command through dialog 173. The base SetUp must come first, then the source is
// switched, so a restart() in these tests comes back with the dialog as the source.
class ReliabilityDialogTest : public ReliabilityCommandTest {
protected:
    void SetUp() override {
        ReliabilityCommandTest::SetUp();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
    static std::vector<std::string> logged() { return test_support::logged_statements(); }
    // Gives the part of the listing that a dialog run and a replay must have in common. The lines
    // are copied to a local vector first, because both iterators have to point into the same one.
    // The heading must have been printed.
    std::vector<std::string> from_heading() const {
        const std::vector<std::string> lines = printed();
        const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("INDEX RELIABILITY ANALYSIS") != std::string::npos;
        });
        return {at + 3, lines.end()};  // after the heading and the page header
    }
};

TEST_F(ReliabilityDialogTest, AnalysesAreLoggedAndReplayed) {
    // Control 1130 gives REVERSE, 1270 the PRINT=(COR) and 1129 the variables. Button 1 accepts
    // the analysis and brings the dialog up again for the next one; 1563 (DONE) ends the list and
    // is logged as END.
    script({"expect 173", "set 1130 V3", "press 1270", "set 1129 V1-V5", "press 1", "expect 173",
            "press 1563"});
    run_index_reliability_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements, (std::vector<std::string>{"PRINT=(COR) REVERSE=V3", "ALPH VARS=V1-V5", "END"}));
    EXPECT_TRUE(was_printed("   Alpha Coefficient =  0.8976"));
    // Taken before restart(), so that the results of the dialog run are kept for the comparison at
    // the end.
    const std::vector<std::string> from_dialog = from_heading();

    restart();
    // SetUp has just chosen the dialog as source, so the replay must switch to the run file after
    // restart().
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    // The log holds no title, so an empty title line is put in front of the logged statements.
    std::vector<std::string> lines = {""};
    lines.insert(lines.end(), statements.begin(), statements.end());
    open_run_file(lines);
    run_index_reliability_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(from_heading(), from_dialog);
}

TEST_F(ReliabilityDialogTest, RefusedAnalysisIsShownAgainAndNotLogged) {
    // Criterion without its variable: the ERROR box, the dialog again.
    script({"expect 173", "set 1130 V3", "set 1129 V1-V4", "press 1262", "press 1", "expect 173", "set 1274 6", "press 1",
            "expect 173", "press 1563"});
    testing::internal::CaptureStderr();
    run_index_reliability_command();
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"REVERSE=V3", "CRIT VARS=V1-V4 CVAR=6", "END"}));
    EXPECT_TRUE(was_printed("   Correlation Coefficient =  0.8983"));
}

TEST_F(ReliabilityDialogTest, SecondShowingDisablesTheRunWideFields) {
    // Nobody answers the second showing: its state is listed.
    script({"expect 173", "set 1129 V1-V5", "press 1", "expect 173"});
    testing::internal::CaptureStderr();
    run_index_reliability_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Analysis 2"), std::string::npos) << shown;
    for (const char* control : {"1130", "1270", "1159", "1559", "1283", "1241", "1243", "1217", "1187"}) {
        restart();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        // These four are text fields and get a value; the rest are buttons and are pressed. Either
        // action on a disabled control must fail.
        const bool edit = std::string(control) == "1130" || std::string(control) == "1559" ||
                          std::string(control) == "1217" || std::string(control) == "1187";
        // The statement runs in a child process that is expected to exit with the dialog's failure
        // code and name the control. The script is set inside it, so the parent keeps its own
        // state. The extra parentheses are needed because a macro would take the comma between the
        // two calls as the end of its argument.
        EXPECT_EXIT((script({"expect 173", "set 1129 V1-V5", "press 1", "expect 173",
                             std::string(edit ? "set " : "press ") + control + (edit ? " 1" : "")}),
                     run_index_reliability_command()),
                    testing::ExitedWithCode(platform::kDialogFailureExitCode),
                    std::string("control ") + control + " is disabled");
    }
    // DONE is disabled on the first showing only.
    EXPECT_EXIT((script({"expect 173", "press 1563"}), run_index_reliability_command()),
                testing::ExitedWithCode(platform::kDialogFailureExitCode), "control 1563 is disabled");
}

// Cancelling must leave the log empty whether it happens in dialog 173 itself or in dialog 121
// opened from it. The cancel flag and the abort state are both set in either case.
TEST_F(ReliabilityDialogTest, FilterButtonAndCancel) {
    // 1283 opens the Filter and Job Title dialog; cancelling it ends the command.
    for (const std::vector<std::string>& script_lines :
         {std::vector<std::string>{"expect 173", "press 1283", "expect 121", "press 2"},
          std::vector<std::string>{"expect 173", "press 2"}}) {
        restart();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        // The second line of the script is what tells the two cases apart, so it serves as the
        // failure message.
        script(script_lines);
        run_index_reliability_command();
        EXPECT_TRUE(core::run_status().CancelFlag) << script_lines[1];
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(logged().empty());
    }
}

// Each bad text is entered beside an otherwise complete analysis, so the refusal can be due to
// that field alone. For 1129 the second set replaces the valid list. As nothing was stored, the
// count stays at Analysis 1, and the unanswered showing ends as a cancel with an empty log.
TEST_F(ReliabilityDialogTest, BadFieldsAreRefused) {
    for (const auto& [control, text] : std::vector<std::pair<std::string, std::string>>{
             {"1187", "V1x"}, {"1130", "abc"}, {"1129", "V1,,"}}) {
        restart();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        // Nobody answers the second showing: its state is listed.
        script({"expect 173", "set 1129 V1-V5", "set " + control + " " + text, "press 1", "expect 173"});
        testing::internal::CaptureStderr();
        run_index_reliability_command();
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find("Analysis 1"), std::string::npos) << shown;  // the first showing again
        EXPECT_TRUE(core::run_status().CancelFlag) << control;
        EXPECT_TRUE(logged().empty()) << control;
    }
}

}  // namespace
}  // namespace kalv::factor
