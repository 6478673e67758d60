// The CORRELATIONS option statement, its checks and defaults, dialog 162,
// and the CorrelationRequest through which other commands use the engine.
#include "correlations_test_fixture.h"

#include "core/files/file_assignment.h"
#include "core/options/statement_log.h"
#include "core/shared_text.h"
#include "resources/common_controls.h"
#include "resources/correlations_keywords.h"
#include "resources/descriptive_controls.h"

#include <filesystem>

namespace kalv::descriptive {
namespace {

using core::MatrixContents;
using namespace resources;
using namespace resources::common;
using namespace resources::correlations;

// A slot holds one of two things. Flags and choices, such as WRITE or DELETE, sit in the slot
// itself, while WT, LEVEL, MATRIX and the like are reached through the slot, with integer_at,
// real_at or variable_at taking its value as a position. Mixing the two up would compare a
// position with a value.
TEST_F(CorrelationsTest, KeywordSlotsMatchTheTable) {
    core::OptionValues values;
    core::begin_option_parse(1000);
    core::shared_text().StatementText =
        "VARS=1-3 DELETE=CASE WT=4 WRITE PRINT=(PAIR,PART) RECODE=2 LEVEL=.05 MATRIX=7 CWRITE "
        "CMATRIX=9 REPVAR=5";
    core::parse_option_text(CorrelationsKeywordTable, values);
    ASSERT_FALSE(values.Cancelled);
    // A list takes two slots: the first gives the position of its first variable, the next the
    // number of variables. The range 1-3 is expanded to 1, 2, 3, so the count is 3 and the entry
    // two past the start is variable 3.
    EXPECT_EQ(values.slot(kCorrelationsVariablesSlot + 1), 3);
    EXPECT_EQ(values.variable_at(values.slot(kCorrelationsVariablesSlot) + 2), 3);
    EXPECT_EQ(values.slot(kCorrelationsDeleteSlot), 2);
    EXPECT_EQ(values.integer_at(values.slot(kCorrelationsWeightSlot)), 4);
    EXPECT_EQ(values.slot(kCorrelationsWriteSlot), 1);
    // PRINT has a run of slots with one flag for each choice, at a fixed offset: PAIR at 0, PW at
    // 7, PART at 8. PW was not typed and must stay 0 between choices that were.
    EXPECT_EQ(values.slot(kCorrelationsPrintSlot), 1);      // PAIR
    EXPECT_EQ(values.slot(kCorrelationsPrintSlot + 7), 0);  // PW
    EXPECT_EQ(values.slot(kCorrelationsPrintSlot + 8), 1);  // PART
    EXPECT_EQ(values.integer_at(values.slot(kCorrelationsRecodeSlot)), 2);
    EXPECT_DOUBLE_EQ(values.real_at(values.slot(kCorrelationsLevelSlot)), 0.05);
    EXPECT_EQ(values.integer_at(values.slot(kCorrelationsMatrixSlot)), 7);
    EXPECT_EQ(values.slot(kCorrelationsCwriteSlot), 1);
    EXPECT_EQ(values.integer_at(values.slot(kCorrelationsCmatrixSlot)), 9);
    EXPECT_EQ(values.integer_at(values.slot(kCorrelationsRepvarSlot)), 5);

    // Defaults: pair-wise, matrix 1, level 0.
    core::OptionValues defaults;
    core::begin_option_parse(1000);
    core::shared_text().StatementText = "VARS=1,2";
    core::parse_option_text(CorrelationsKeywordTable, defaults);
    EXPECT_EQ(defaults.slot(kCorrelationsDeleteSlot), 1);
    // An omitted keyword still leads to a stored value, so MATRIX and LEVEL can be read the same
    // way whether or not they were typed.
    EXPECT_EQ(defaults.integer_at(defaults.slot(kCorrelationsMatrixSlot)), 1);
    EXPECT_DOUBLE_EQ(defaults.real_at(defaults.slot(kCorrelationsLevelSlot)), 0.0);
}

TEST_F(CorrelationsTest, OptionErrorsAreReportedAndAskedAgain) {
    struct Case {
        std::string statement;
        std::string message;
    };
    // The two LEVEL cases lie on either side of the range 0 to 1. MATRIX=3 has no VARS at all and
    // must give the same message as a list of one variable.
    const Case cases[] = {
        {"VARS=1", "Not enough variables"},
        {"MATRIX=3", "Not enough variables"},
        {"VARS=1-3 LEVEL=1.5", "Invalid LEVEL"},
        {"VARS=1-3 LEVEL=-.1", "Invalid LEVEL"},
        {"VARS=1-3 REPVAR=5 PRINT=PW", "Can't have a repetition variable with part whole option."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The case before ended aborted. Without this reset its status would carry over, and the
        // check for an abort below could pass on the old state.
        run_status() = core::RunStatus{};
        // Printed output accumulates over the runs of a test, so the searches start at the length
        // reached before this one. Otherwise a message from an earlier case would satisfy a later
        // one; both "Not enough variables" cases would be affected.
        const std::size_t from = printed().size();
        ::testing::internal::CaptureStderr();
        run_command({"", c.statement});
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(aborted());  // nobody answers the replacement prompt
        EXPECT_TRUE(printed_containing(" ***** " + c.message, from));
        // The heading must be absent: a refused statement stops the command before the analysis
        // prints anything of its own.
        EXPECT_FALSE(printed_containing("PEARSONIAN", from));
        free_both_sets();
    }
}

// Only VARS=1,3 is typed into the replacement prompt, dialog 123. The result is found under number
// 35, which shows that MATRIX=35 survived from the refused statement while its VARS=1 was
// replaced.
TEST_F(CorrelationsTest, ACorrectedStatementIsTakenOnTopOfTheFirst) {
    script({"expect 123", "set 1081 VARS=1,3", "press 1"});
    run_command({"", "VARS=1 MATRIX=35"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(error_printed("Not enough variables"));
    EXPECT_EQ(stored_matrix(35).row_numbers, (std::vector<int>{1, 3}));
}

TEST_F(CorrelationsTest, CovarianceMatrixNumbers) {
    struct Case {
        std::string options;
        int covariance_number;  // 0: none stored
    };
    // Covariances are stored when PRINT=COV or CMATRIX= asks for them. Without CMATRIX the number
    // is one above the correlation matrix: default 1 gives 2, and MATRIX=2 gives 3. A given
    // CMATRIX is used as it stands, as with 38, unless it equals MATRIX: 39 and 39 moves the
    // covariances to 40.
    const Case cases[] = {
        {"MATRIX=36", 0},
        {"PRINT=COV", 2},
        {"PRINT=COV MATRIX=2", 3},
        {"CMATRIX=38 MATRIX=37", 38},
        {"CMATRIX=39 MATRIX=39", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::size_t from = printed().size();
        run_command({"", "VARS=1-3 " + c.options});
        ASSERT_FALSE(aborted());
        if (c.covariance_number == 0) {
            EXPECT_FALSE(printed_containing("to the covariance matrix", from));
            continue;
        }
        EXPECT_TRUE(printed_containing(" Assigning number " + std::to_string(c.covariance_number) +
                                       " to the covariance matrix",
                                       from));
        const MatrixContents covariances = stored_matrix(c.covariance_number);
        EXPECT_EQ(covariances.title.substr(0, 11), "COVARIANCES");
        // With the pair's sum of products 75, n 6 and means 3.5 and 5, the covariance is (75 - 6 *
        // 3.5 * 5) / 5 = -6. A correlation could not lie outside -1 to 1, so this also tells the
        // two matrices apart.
        EXPECT_NEAR(element(covariances, 3, 1), -6.0, 1e-12);
    }
}

TEST_F(CorrelationsTest, HeadingLines) {
    run_command({"Items", "VARS=1-3 WT=4 MATRIX=41 LEVEL=.05"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("*** CORRELATIONS -- PEARSONIAN CORRELATION ANALYSIS ***"), std::string::npos);
    EXPECT_TRUE(was_printed(" Weighting the data by variable V4"));
    EXPECT_TRUE(was_printed(" T-values calculated using the smallest UNWEIGHTED n for each pair"));
    EXPECT_TRUE(was_printed(" Assigning number 41 to the correlation matrix"));
    // No DELETE was given, so this line reports the default.
    EXPECT_TRUE(was_printed(" Missing-data option: PAIR-WISE deletion"));
}

TEST_F(CorrelationsTest, AWeightOutsideTheSelectionIsNotInTheDictionary) {
    // With ALL the weight is not appended; V9 does not exist.
    run_command({"", "VARS=ALL WT=9 MATRIX=42"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("Weight variable not in dictionary"));
    // The failing path must give its unit set back too, or a later command would find it taken.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

// ---- dialog 162 --------------------------------------------------------------

TEST_F(CorrelationsTest, DialogRebuildsTheOptionStatement) {
    // This source makes the command ask for its options through dialog 162 instead of reading them
    // from the run file.
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    core::reset_statement_log();
    core::begin_command_statement_log();
    // The first round is refused for its single variable, and the dialog must come up again, hence
    // the second "expect 162". The list 1-3 then replaces the 1, and the remaining fields and
    // boxes are filled before the last press.
    script({"expect 162", "set 1129 1", "press 1",  // refused: one variable
            "expect 162", "set 1129 1-3", "set 1240 .05", "set 1130 43", "press 1160", "set 1188 5",
            "press 1168", "press 1170", "press 1241", "press 1"});
    ASSERT_EQ(core::assign_file("MATOUT", path("dialog.mat")), core::AssignStatus::Done);
    run_correlations_command();
    ASSERT_FALSE(aborted());
    const auto lines = core::statement_log_lines();
    ASSERT_FALSE(lines.empty());
    // The keywords follow a fixed order, not the order of entry: the variables were set first, yet
    // VARS comes last. The log holds only the accepted statement at its end, not the refused one.
    EXPECT_EQ(lines.back(), "LEVEL=.05 WRITE REPVAR=5 MATRIX=43 PRINT=(PAIR,PART) DELETE=CASES VARS=1-3");
    // The box for WRITE must have its effect on the run as well as appear in the logged text.
    EXPECT_TRUE(std::filesystem::exists(path("dialog.mat")));
    // Case-wise by V5: cases 1-2 are too few, cases 4-6 go to matrix 44.
    EXPECT_DOUBLE_EQ(element(stored_matrix(44), 3, 1), -1.0);
}

TEST_F(CorrelationsTest, DialogCancelEndsTheCommand) {
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    script({"expect 162", "press 2"});
    run_correlations_command();
    EXPECT_TRUE(aborted());
    // A cancel is recorded in its own flag in addition to the abort.
    EXPECT_TRUE(run_status().CancelFlag);
}

// The dialog refuses beforehand the combination that the option check rejects in a typed
// statement. The handler is called directly after each change, so no command runs here.
TEST_F(CorrelationsTest, RepetitionFieldAndPartWholeBoxExcludeEachOther) {
    platform::Dialog dialog(kCorrelationsDialog);
    dialog.set_text(kRepvarField, "5");
    handle_correlations_dialog(dialog, kRepvarField, platform::DialogEvent::Changed);
    EXPECT_FALSE(dialog.enabled(kPartWholeBox));
    // A field holding only a blank counts as empty, so the box must become available again.
    dialog.set_text(kRepvarField, " ");
    handle_correlations_dialog(dialog, kRepvarField, platform::DialogEvent::Changed);
    EXPECT_TRUE(dialog.enabled(kPartWholeBox));
    dialog.set_checked(kPartWholeBox, true);
    handle_correlations_dialog(dialog, kPartWholeBox, platform::DialogEvent::Changed);
    EXPECT_FALSE(dialog.enabled(kRepvarField));
    dialog.set_checked(kPartWholeBox, false);
    handle_correlations_dialog(dialog, kPartWholeBox, platform::DialogEvent::Changed);
    EXPECT_TRUE(dialog.enabled(kRepvarField));
}

// ---- the correlation request -----------------------------------------------

TEST_F(CorrelationsTest, RequestTextLayout) {
    CorrelationRequest request;
    request.DeletionMode = 2;
    request.VariableCount = 3;
    request.WeightVariable = 4;
    request.PrintCrossProducts = true;
    request.PrintCovariances = true;
    request.PrintMeans = true;
    // Five right-aligned columns of four characters give matrix number, deletion mode, variable
    // count, recode set and weight. Six T/F flags follow: cross-products, dictionary list, code
    // labels, covariances, means and paired statistics. The number 999 was not set above; it is
    // the default of the request.
    EXPECT_EQ(core::format_correlation_request(request), " 999   2   3   0   4TFFTTF");

    CorrelationRequest read;
    // Reading is looser than writing: "12" need not be right-aligned within its four columns, and
    // the blank weight column reads as 0, meaning no weight. The columns must still be counted
    // exactly, since nothing separates them.
    ASSERT_TRUE(core::parse_correlation_request(" 12    1  15   3    FTTFFT", read));
    EXPECT_EQ(read.MatrixNumber, 12);
    EXPECT_EQ(read.DeletionMode, 1);
    EXPECT_EQ(read.VariableCount, 15);
    EXPECT_EQ(read.RecodeSet, 3);
    EXPECT_EQ(read.WeightVariable, 0);
    EXPECT_FALSE(read.PrintCrossProducts);
    EXPECT_TRUE(read.ListDictionary);
    EXPECT_TRUE(read.ListCodeLabels);
    EXPECT_FALSE(read.PrintCovariances);
    EXPECT_FALSE(read.PrintMeans);
    EXPECT_TRUE(read.PrintPairedStatistics);
    // A letter in a numeric column makes the whole text fail instead of reading as 0.
    EXPECT_FALSE(core::parse_correlation_request(" 999   X   3   0   0FFFFFF", read));
}

TEST_F(CorrelationsTest, RequestStoresMatrix999WithoutPrintingIt) {
    // Unweighted, case-wise, as FACTOR_ANALYSIS asks.
    core::session_state().CurrentCommandName = "FACTOR_ANALYSIS";
    core::shared_text().MessageText = " 999   2   3   0   0FFFFTF";
    // The text carries only the number of variables, here 3; the variables themselves travel in
    // this list, so both must be set and agree.
    correlation_variable_list() = {1, 2, 3};
    run_correlations_command();
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" Missing-data option: CASE-WISE deletion"));
    EXPECT_TRUE(was_printed(" 5 cases accepted"));
    EXPECT_TRUE(printed_containing("Variable       N"));  // means asked for
    // The flag for means is the only one set, so the means table appears, while the heading and
    // the correlation table that a run from options prints stay out.
    EXPECT_FALSE(printed_containing("PEARSONIAN"));
    EXPECT_FALSE(was_printed(" CORRELATIONS"));
    const MatrixContents r = stored_matrix(999);
    EXPECT_EQ(r.row_numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_NEAR(element(r, 3, 1), -0.9897235075, 1e-9);
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(CorrelationsTest, WeightedRequest) {
    // Weighted by V4, case-wise, as CLUSTER asks; no means table.
    core::session_state().CurrentCommandName = "CLUSTER";
    core::shared_text().MessageText = " 999   2   3   0   4FFFFFF";
    correlation_variable_list() = {1, 2, 3};
    run_correlations_command();
    ASSERT_FALSE(aborted());
    // The five complete cases carry the weights 1, 2, 3, 1 and 2, which add up to 9.
    EXPECT_TRUE(was_printed(" The sum of weights is 9.000"));
    EXPECT_FALSE(printed_containing("Wtd. N"));
    const MatrixContents r = stored_matrix(999);
    EXPECT_NEAR(element(r, 2, 1), 0.8891565076, 1e-9);
    EXPECT_NEAR(element(r, 3, 2), -0.9092627475, 1e-9);
}

TEST_F(CorrelationsTest, RequestForAllVariables) {
    // -1 listed variables: every variable of the dictionary, as CLUSTER asks without VARS=.
    core::session_state().CurrentCommandName = "CLUSTER";
    core::shared_text().MessageText = " 999   1  -1   0   0FFFFFF";
    // The list is emptied so that the eight variables found below can only come from the count of
    // -1.
    correlation_variable_list().clear();
    run_correlations_command();
    ASSERT_FALSE(aborted());
    const MatrixContents all = stored_matrix(999);
    EXPECT_EQ(all.row_numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Deletion mode 1 is pair-wise, so this pair keeps all six cases. Case-wise deletion would
    // give the -0.9897 of the other requests.
    EXPECT_NEAR(element(all, 3, 1), -0.9416472309, 1e-9);
}

TEST_F(CorrelationsTest, RequestIgnoresTheOptionsOfAnEarlierRun) {
    ASSERT_EQ(core::assign_file("MATOUT", path("earlier.mat")), core::AssignStatus::Done);
    // Each option here would leave a visible trace if it carried over into the request. With two
    // repetition groups the covariances take the numbers 50 and 51, which is why 51 can be checked
    // at the end.
    run_command({"", "VARS=1,3 REPVAR=5 LEVEL=.05 CMATRIX=50 MATRIX=45 WRITE PRINT=(PAIR,REGR,N,XPRO,PART)"});
    ASSERT_FALSE(aborted());
    // The earlier run wrote this file itself. It has to go first, or its presence at the end would
    // say nothing about the request.
    std::filesystem::remove(path("earlier.mat"));
    const std::size_t earlier = printed().size();

    // Unweighted, pair-wise, as INDEX_RELIABILITY asks.
    core::session_state().CurrentCommandName = "INDEX_RELIABILITY";
    core::shared_text().MessageText = " 999   1   3   0   0FFFFFF";
    correlation_variable_list() = {1, 2, 3};
    // MATOUT is assigned again so that a WRITE left over from the earlier run would have a file to
    // write to and be noticed.
    ASSERT_EQ(core::assign_file("MATOUT", path("earlier.mat")), core::AssignStatus::Done);
    run_correlations_command();
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed();
    const std::vector<std::string> request(lines.begin() + static_cast<std::ptrdiff_t>(earlier), lines.end());
    // The words searched for match the earlier options: REPVAR, PAIR and N, REGR, XPRO, PART,
    // LEVEL, and the numbers given by MATRIX and CMATRIX.
    for (const std::string& line : request) {
        EXPECT_EQ(line.find("Repetition"), std::string::npos) << line;
        EXPECT_EQ(line.find("PAIRED"), std::string::npos) << line;
        EXPECT_EQ(line.find("REGRESSION"), std::string::npos) << line;
        EXPECT_EQ(line.find("CROSS"), std::string::npos) << line;
        EXPECT_EQ(line.find("Partial"), std::string::npos) << line;
        EXPECT_EQ(line.find("significant"), std::string::npos) << line;
        EXPECT_EQ(line.find("Assigning"), std::string::npos) << line;
    }
    // All six cases must be counted together; a leftover REPVAR=5 would split them into two
    // groups.
    EXPECT_NE(std::find(request.begin(), request.end(), " 6 cases accepted"), request.end());
    EXPECT_FALSE(std::filesystem::exists(path("earlier.mat")));
    EXPECT_NEAR(element(stored_matrix(999), 3, 1), -0.9416472309, 1e-9);
    // The earlier run's covariance matrix is left alone.
    EXPECT_EQ(stored_matrix(51).title.substr(0, 11), "COVARIANCES");
}

TEST_F(CorrelationsTest, TypedRequestLeavesItsTextAndListAndStoresTheMatrix) {
    // The carrier stays as a requesting command leaves it, whatever command runs.
    core::session_state().CurrentCommandName = "CANCORR";
    const std::vector<int> variables = {1, 2, 3};
    // Fields not named keep their defaults, so the text shows matrix 999, recode set 0 and weight
    // 0, with only the fifth flag, for means, set to T.
    core::request_correlations({.DeletionMode = 2, .VariableCount = 3, .PrintMeans = true}, variables);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(core::shared_text().MessageText, " 999   2   3   0   0FFFFTF");
    // The list may be longer than the request, so only its first three entries are compared. The
    // size is asserted first because the comparison would otherwise read past the end.
    ASSERT_GE(correlation_variable_list().size(), 3u);
    EXPECT_TRUE(std::equal(variables.begin(), variables.end(), correlation_variable_list().begin()));
    EXPECT_TRUE(was_printed(" Missing-data option: CASE-WISE deletion"));
    EXPECT_TRUE(printed_containing("Variable       N"));
    EXPECT_NEAR(element(stored_matrix(999), 3, 1), -0.9897235075, 1e-9);
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(CorrelationsTest, TypedRequestWithAWeightOutsideTheDictionaryFails) {
    // Every variable of the dictionary (CLUSTER without VARS=); V9 does not exist.
    core::session_state().CurrentCommandName = "CLUSTER";
    // A count of -1 goes with an empty list, and the weight is checked against the dictionary just
    // as it is for a typed statement.
    core::request_correlations({.VariableCount = -1, .WeightVariable = 9}, {});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("Weight variable not in dictionary"));
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(CorrelationsTest, OnlyTheFourCallersMakeARequest) {
    // Any other command reads its options from the run file.
    core::session_state().CurrentCommandName = "CORRELATIONS";
    // This is a well-formed request for three variables, left in place on purpose. The command
    // name decides whether it is used: under CORRELATIONS it is passed over, so the matrix has
    // rows 1 and 3 from the statement and the heading is printed.
    core::shared_text().MessageText = " 999   1   3   0   0FFFFFF";
    run_command({"", "VARS=1,3 MATRIX=46"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_containing("PEARSONIAN"));
    EXPECT_EQ(stored_matrix(46).row_numbers, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace kalv::descriptive
