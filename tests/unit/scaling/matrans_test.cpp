// MATRANS: the transformations of fixture C (a correlation matrix stored as
// a lower triangle, with a missing value, means and deviations), the
// announcements, POSITIVE, the stored title, RECTANGULAR, a covariance
// diagonal, and dialog 182. Every value worked by hand
// (tests/e2e/matrans/SOURCE.md).
#include "core/dialogs/prompt_state.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "descriptive/command_test_fixture.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "resources/matrans_keywords.h"
#include "scaling/matrans/matrans.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace kalv::scaling {
namespace {

using core::aborted;

// Each row ends with its diagonal element, so the packed order is 1, then 0.6 and 1, then -0.4,
// 0.25 and 1, then the row of V4. The entry of V4 and V3 is 1.5e9, far outside the range of a
// correlation, and the tests follow what each transformation does to it.
const std::vector<std::string> kFixtureC = {
    "MATRIX,1",          "TITLE,CORRELATIONS",        "CASES,40",
    "NAMES,V1 A,V2 B,V3 C,V4 D",
    "V1 A,1",            "V2 B,0.6,1",                "V3 C,-0.4,0.25,1",
    "V4 D,-0.2,0.75,1500000000,1",
    "MEANS,1,2,3,4",     "STD,0.5,1.5,2.5,3.5",
};

// Runs the whole command on a small matrix file and reads the stored matrix back, so that both the
// listing and the numbers can be checked. The parser state, the options and the run status are
// shared by the process, which is why SetUp and run() reset them.
class MatransTest : public descriptive::BatchCommandTest {
protected:
    MatransTest() : BatchCommandTest("MATRANS", 132) {}

    // The base class sets up first. The parser state and the MATRANS options are then replaced by
    // fresh ones, so that nothing from an earlier test remains as a setting.
    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        matrans_options() = MatransOptions{};
    }

    // MATRANS on fixture C (or `file`) with this option statement, in batch.
    void run(const std::string& statement, const std::vector<std::string>& file = kFixtureC) {
        // Tests call run() several times, some of them after a refused statement. The status is
        // cleared so that an old abort doesn't count for this run, and the statement unit is
        // closed before a new run file is opened on it.
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        matrix_file(file);
        // The first line of the run file is the title, the second the option statement. Messages
        // on standard error are captured and dropped; the tests look at the listing.
        open_run_file({"Transformations", statement});
        ::testing::internal::CaptureStderr();
        run_matrans_command();
        ::testing::internal::GetCapturedStderr();
    }

    // Stored matrix n as it reads back (a lower triangle packed).
    static core::MatrixContents stored(int n) {
        // Results are looked up under MATIN by the number that was given as MATOUT. The tests give
        // each stored matrix they read its own number, apart from repeated runs of the same case.
        core::MatrixContents matrix;
        core::read_matrix_file("MATIN", n, "N1", matrix, true);
        return matrix;
    }
};

// The strict lower triangle of a packed matrix of order 4, by rows.
std::vector<double> off_diagonal(const std::vector<double>& packed) {
    // The diagonal of the packed triangle is at 0, 2, 5 and 9. What is left comes in the order
    // (2,1), (3,1), (3,2), (4,1), (4,2), (4,3), and the expected values of the tests are written
    // that way.
    return {packed[1], packed[3], packed[4], packed[6], packed[7], packed[8]};
}
std::vector<double> diagonal(const std::vector<double>& packed) { return {packed[0], packed[2], packed[5], packed[9]}; }

void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
    // A size mismatch leaves this helper before any element is indexed. The tolerance is absolute,
    // so at 1.5e9, where neighbouring doubles are about 2.4e-7 apart, it demands an exact match.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << k;
}

TEST(MatransKeywords, SlotsMatchTheTable) {
    core::OptionValues values;
    // Each parse begins with this call, and the statement is taken from the shared text, so both
    // must be set before parse_option_text; the second half of the test does the same with an
    // empty statement.
    core::begin_option_parse(200);
    core::shared_text().StatementText =
        "MATRIX=4 MATOUT=5 PRINT=(OUTM) ROWV=V1-V3 COLV=V2 REVERSE RECTANGULAR WRITE SQUARE NCASES=9 "
        "TITLE='New' DISS=F3 ABSOLUTE POSITIVE";
    core::parse_option_text(resources::MatransKeywordTable, values);
    ASSERT_FALSE(values.Cancelled);
    using namespace resources;
    // For these options the slot holds a position at which the integer is kept, so reading one
    // takes two steps. Flags, DISS and the counts of variables stand in the slot itself.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    EXPECT_EQ(integer(kMatransMatrixSlot), 4);
    EXPECT_EQ(integer(kMatransOutputSlot), 5);
    // PRINT has one slot for each choice: M is off and OUTM on. The variable lists keep their
    // count in the second slot, 3 for V1-V3 and 1 for V2.
    EXPECT_EQ(values.slot(kMatransPrintSlot), 0);
    EXPECT_EQ(values.slot(kMatransPrintSlot + 1), 1);
    EXPECT_EQ(values.slot(kMatransRowsSlot + 1), 3);
    EXPECT_EQ(values.slot(kMatransColumnsSlot + 1), 1);
    EXPECT_EQ(values.variable_at(values.slot(kMatransColumnsSlot)), 2);
    for (int slot : {kMatransReverseSlot, kMatransRectangularSlot, kMatransWriteSlot, kMatransSquareSlot,
                     kMatransAbsoluteSlot, kMatransPositiveSlot})
        EXPECT_EQ(values.slot(slot), 1) << slot;
    EXPECT_EQ(integer(kMatransCasesSlot), 9);
    EXPECT_EQ(values.text_at(values.slot(kMatransTitleSlot), 3), "New");
    EXPECT_EQ(values.slot(kMatransDissSlot), 3);

    core::OptionValues defaults;
    core::begin_option_parse(200);
    core::shared_text().StatementText = "";
    core::parse_option_text(MatransKeywordTable, defaults);
    // The defaults differ in meaning from typed values: MATOUT 0 goes with storing nothing, and -1
    // lets a missing NCASES be told from a given one.
    EXPECT_EQ(defaults.integer_at(defaults.slot(kMatransMatrixSlot)), 1);
    EXPECT_EQ(defaults.integer_at(defaults.slot(kMatransOutputSlot)), 0);
    EXPECT_EQ(defaults.integer_at(defaults.slot(kMatransCasesSlot)), -1);
    EXPECT_EQ(defaults.slot(kMatransDissSlot), 0);
}

TEST_F(MatransTest, DissimilaritiesOfFixtureC) {
    struct Case {
        std::string diss;
        std::string announcement;
        std::vector<double> values;  // rows 2-4 below the diagonal
    };
    // The two literals are padded to the same width, so the formula starts in the same column in
    // both; a change in the blanks would break the match.
    const std::string dissimilarities = " Converting valid correlations to dissimilarities by   ";
    const std::string similarities = " Converting valid correlations to similarities by      ";
    // With r = 0.6, F1 gives 1 - 0.3 = 0.7 and F2 gives 0.4; with r = -0.4 they give 1.2 and 0.6.
    // F3 and F4 leave negative values as they are, so -0.4 and -0.2 stay. 1.5e9 passes through all
    // four unchanged.
    const Case cases[] = {
        {"F1", dissimilarities + "1-r/2", {0.7, 1.2, 0.875, 1.1, 0.625, 1.5e9}},
        {"F2", dissimilarities + "1-ABS(r)", {0.4, 0.6, 0.75, 0.8, 0.25, 1.5e9}},
        {"F3", similarities + "1-s", {0.4, -0.4, 0.75, -0.2, 0.25, 1.5e9}},
        {"F4", similarities + "SQRT(1-s)", {std::sqrt(0.4), -0.4, std::sqrt(0.75), -0.2, 0.5, 1.5e9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diss);
        run("MATRIX=1 MATOUT=3 DISS=" + c.diss + " PRINT=(M,OUTM)");
        ASSERT_FALSE(aborted());
        EXPECT_TRUE(printed_in_order({" Reading matrix 1", " Creating matrix number 3", c.announcement,
                                      " Input matrix CORRELATIONS", " Output matrix CORRELATIONS  /Dissimilarities"}));
        const core::MatrixContents result = stored(3);
        expect_near(off_diagonal(result.values), c.values);
        // The diagonal becomes 0, as an object has no distance from itself, while the means,
        // deviations and case count come through untouched.
        expect_near(diagonal(result.values), {0, 0, 0, 0});
        EXPECT_EQ(result.means, (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(result.deviations, (std::vector<double>{0.5, 1.5, 2.5, 3.5}));
        EXPECT_EQ(result.cases, 40);
    }
}

TEST_F(MatransTest, OneTransformationAndTheAnnouncements) {
    struct Case {
        std::string statement;
        std::vector<std::string> printed;
        std::vector<std::string> not_printed;
        std::vector<double> values;  // of the stored matrix 3, below the diagonal
        int cases = 40;
    };
    const std::vector<double> input = {0.6, -0.4, 0.25, -0.2, 0.75, 1.5e9};
    // When two transformations are asked for, only one is done: REVERSE goes before SQUARE, and
    // ABSOLUTE before DISS. Unlike DISS, these also act on 1.5e9, giving -1.5e9 and 2.25e18. The
    // count of 40 is kept without a message; only NCASES announces one.
    const Case cases[] = {
        {"", {}, {" Setting case count to 40"}, input},
        {"REVERSE SQUARE", {" Reversing the signs of the input matrix"},
         {" Squaring each element of the input matrix"}, {-0.6, 0.4, -0.25, 0.2, -0.75, -1.5e9}},
        {"DISS=F3 ABSOLUTE", {" Taking the absolute valuse of each element of the input matrix"},
         {" Converting valid correlations to similarities by      1-s"}, {0.6, 0.4, 0.25, 0.2, 0.75, 1.5e9}},
        {"SQUARE", {" Squaring each element of the input matrix"}, {},
         {0.36, 0.16, 0.0625, 0.04, 0.5625, 2.25e18}},
        {"COLV=V1-V2 ROWV=V1-V2 RECTANGULAR", {}, {" Requesting rectangular output matrix"}, {0.6}},
        {"NCASES=100", {" Setting case count to 100"}, {}, input, 100},
    };
    int output = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t from = mark();
        // Outputs are numbered from 11 upwards, one for each case, so a result can't be confused
        // with that of the case before.
        run("MATOUT=" + std::to_string(++output) + " " + c.statement);
        ASSERT_FALSE(aborted());
        EXPECT_TRUE(printed_since_has(from, " Creating matrix number " + std::to_string(output)));
        for (const std::string& line : c.printed) EXPECT_TRUE(printed_since_has(from, line)) << line;
        for (const std::string& line : c.not_printed) EXPECT_FALSE(printed_since_has(from, line)) << line;
        const core::MatrixContents result = stored(output);
        EXPECT_EQ(result.cases, c.cases);
        // A single expected value marks the case with two chosen variables. Its result has only
        // three elements, while off_diagonal reads up to index 8, so it must be compared here and
        // skip the rest.
        if (c.values.size() == 1) {
            // Two rows of the lower triangle, still symmetric.
            expect_near(result.values, {1.0, 0.6, 1.0});
            continue;
        }
        expect_near(off_diagonal(result.values), c.values);
        // The unit diagonal of a correlation matrix stays 1 even under REVERSE, which would
        // otherwise make it -1.
        expect_near(diagonal(result.values), {1, 1, 1, 1});
    }

    // Nothing stored, no case count.
    const std::size_t from = mark();
    // Without MATOUT there is no stored matrix for the case count to go to, so NCASES is passed
    // over silently and the run still succeeds.
    run("NCASES=50");
    EXPECT_FALSE(aborted());
    EXPECT_FALSE(printed_since_has(from, " Setting case count to 50"));
    EXPECT_FALSE(printed_since_has(from, " Creating matrix number 0"));
}

// A 4 x 4 correlation matrix as a lower triangle, matrix 1.
std::vector<std::string> four_by_four(const std::string& row2, const std::string& row3, const std::string& row4) {
    // Each argument holds the entries left of the diagonal, separated by commas; the closing 1 is
    // added here.
    return {"MATRIX,1", "TITLE,FOUR", "CASES,10", "NAMES,V1 A,V2 B,V3 C,V4 D",
            "V1 A,1", "V2 B," + row2 + ",1", "V3 C," + row3 + ",1", "V4 D," + row4 + ",1"};
}

TEST_F(MatransTest, PositiveReflectsRowsWithMostNegativeSigns) {
    const std::string heading = " The following rows/columns had the signs of their entries reversed:";
    struct Case {
        std::string name;
        std::vector<std::string> file;
        std::string report;           // the line after the heading, or the line alone
        std::vector<double> values;  // below the diagonal, stored as matrix 3
    };
    // Reflecting a variable changes the signs in its row and its column together, so the matrix
    // stays symmetric. In the first case row 2 has three negatives and every other row one;
    // reflecting row 2 clears them all. A single negative in a row of four is below half, so
    // nothing is done in the last case.
    const Case cases[] = {
        {"row 2 against the others", four_by_four("-0.5", "0.3,-0.4", "0.2,-0.6,0.1"), "  2",
         {0.5, 0.3, 0.4, 0.2, 0.6, 0.1}},
        // Row 1's two negatives are half of n = 4: reflected.
        {"fixture C", kFixtureC, "  1", {-0.6, 0.4, 0.25, 0.2, 0.75, 1.5e9}},
        {"one negative", four_by_four("0.5", "-0.3,0.4", "0.2,0.6,0.1"),
         " No rows needed the signs of their entries reversed", {0.5, -0.3, 0.4, 0.2, 0.6, 0.1}},
    };
    int output = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t from = mark();
        run("POSITIVE MATOUT=" + std::to_string(++output), c.file);
        ASSERT_FALSE(aborted());
        EXPECT_TRUE(printed_since_has(from, " Maximizing the number of positive signs in the matrix"));
        // The leading blanks choose the check: two of them mean a list of rows that must stand
        // directly below the heading, one means a message that is a line by itself.
        if (c.report.starts_with("  ")) {
            EXPECT_EQ(lines_after(heading, 1, from), (std::vector<std::string>{c.report}));
        } else {
            EXPECT_TRUE(printed_since_has(from, c.report));
        }
        const core::MatrixContents result = stored(output);
        expect_near(off_diagonal(result.values), c.values);
        expect_near(diagonal(result.values), {1, 1, 1, 1});
    }
}

TEST_F(MatransTest, AMatrixStoredInFull) {
    const std::vector<std::string> full = {"MATRIX,1", "TITLE,FULL", "CASES,10", "NAMES,V1 A,V2 B",
                                           "V1 A,1,-0.5", "V2 B,-0.5,1"};
    // POSITIVE changes nothing; DISS is refused and nothing is stored.
    run("POSITIVE MATOUT=31", full);
    // The matrix equals its transpose, but both triangles are given in the file, and the command
    // treats such storage as non-symmetric. POSITIVE then neither changes the values nor reports
    // on rows.
    ASSERT_FALSE(aborted());
    core::MatrixContents result = stored(31);
    EXPECT_EQ(result.values, (std::vector<double>{1, -0.5, -0.5, 1}));
    EXPECT_FALSE(was_printed(" No rows needed the signs of their entries reversed"));

    run("DISS=F1 MATOUT=32", full);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** Can't create dissimilarities from non-symmetric matrix"));
    // The refused run has left the status aborted. Clearing it makes the last check speak for the
    // read alone: it aborts because matrix 32 was never stored.
    core::run_status() = core::RunStatus{};
    core::MatrixContents missing;
    ::testing::internal::CaptureStderr();
    core::read_matrix_file("MATIN", 32, "N1", missing, false);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(aborted());
}

TEST_F(MatransTest, StoredTitlesRectangularOutputAndACovarianceDiagonal) {
    // The derived title, printed or not.
    run("PRINT=OUTM REVERSE MATOUT=41");
    EXPECT_TRUE(was_printed(" Output matrix CORRELATIONS Reversed"));
    run("REVERSE MATOUT=42");
    EXPECT_EQ(std::string(core::trim_right(stored(42).title)), "CORRELATIONS Reversed");
    expect_near(diagonal(stored(42).values), {1, 1, 1, 1});
    // A given title replaces the derived one completely, so no "/Dissimilarities" is added.
    run("DISS=F2 MATOUT=43 TITLE='Own'");
    EXPECT_EQ(std::string(core::trim_right(stored(43).title)), "Own");

    // RECTANGULAR: the packed result in full, with or without PRINT=M.
    for (const std::string print : {"", " PRINT=M"}) {
        SCOPED_TRACE(print);
        run("RECTANGULAR MATOUT=44" + print);
        ASSERT_FALSE(aborted());
        core::MatrixContents square;
        // Read with "N" where stored() uses "N1", and the return value is examined by its bits: 4
        // is set for a lower triangle and must be clear here.
        const int result = core::read_matrix_file("MATIN", 44, "N", square, true);
        EXPECT_EQ(result & 4, 0);  // not a lower triangle
        EXPECT_EQ(result, 1);      // means are kept with symmetric matrices only
        // All 16 elements by rows. Each value below the diagonal is repeated above it, including
        // 1.5e9 at (3,4) and (4,3).
        expect_near(square.values, {1, 0.6, -0.4, -0.2, 0.6, 1, 0.25, 0.75, -0.4, 0.25, 1, 1.5e9,
                                    -0.2, 0.75, 1.5e9, 1});
    }

    // A covariance diagonal is transformed like the other elements.
    const std::vector<std::string> covariances = {"MATRIX,1", "TITLE,COV", "CASES,10", "NAMES,V1 A,V2 B,V3 C",
                                                  "V1 A,4", "V2 B,1.5,9", "V3 C,-0.6,0.9,2.25"};
    run("SQUARE MATOUT=45", covariances);
    // 4, 9 and 2.25 on the diagonal become 16, 81 and 5.0625, whereas the ones of a correlation
    // matrix are left alone.
    expect_near(stored(45).values, {16, 2.25, 81, 0.36, 0.81, 5.0625});
    run("MATOUT=46", covariances);
    expect_near(stored(46).values, {4, 1.5, 9, -0.6, 0.9, 2.25});

    // COLV=ALL with chosen rows: every column.
    const std::vector<std::string> rectangle = {"MATRIX,1", "TITLE,RECT", "CASES,10", "NAMES,V1 A,V2 B,V3 C",
                                                "V1 A,1,2,3", "V2 B,4,5,6"};
    // The input has two rows and three columns. Row V2 holds 4, 5 and 6, so one row of three
    // squares is stored.
    run("ROWV=V2 COLV=ALL SQUARE MATOUT=47", rectangle);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(stored(47).values, (std::vector<double>{16, 25, 36}));
}

// ---- dialog 182 ----

class MatransDialogTest : public MatransTest {
protected:
    // The base class prepares a batch run, so batch mode is switched off only after it; otherwise
    // the dialog would not be what supplies the options.
    void SetUp() override {
        MatransTest::SetUp();
        core::set_batch_mode(false);
    }

    // The matrix, the output file and the script must all be in place before the command starts,
    // as it reads the script while the dialog is up. The returned text is what the failing
    // assertions show.
    std::string run_dialog(const std::vector<std::string>& lines) {
        matrix_file(kFixtureC);
        assign_output();
        script(lines);
        return test_support::run_from_command_screen(run_matrans_command);
    }

    // WRITE writes the stored matrix to the file of MATOUT.
    void assign_output() { ASSERT_EQ(core::assign_file("MATOUT", path("out.mat")), core::AssignStatus::Done); }

    test_support::ScopedTerminalInput terminal_;
};

TEST_F(MatransDialogTest, LoggedStatementsReplayToTheSameOptions) {
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    // Buttons 1398 to 1401 choose F1 to F4. What a script leaves alone comes from the dialog's own
    // settings, which is why MATOUT=2, MATRIX=1 and ROWV=ALL turn up in statements whose script
    // never sets them.
    const Case cases[] = {
        {{"press 1270", "press 1162", "press 1398", "set 1069 Dissim", "press 1160"},
         "MATOUT=2 MATRIX=1 PRINT=(M,OUTM) DISS=F1 TITLE='Dissim' WRITE ROWV=ALL"},
        {{"press 1399"}, "MATOUT=2 MATRIX=1 DISS=F2 ROWV=ALL"},
        {{"press 1400", "set 1131 7"}, "MATOUT=7 MATRIX=1 DISS=F3 ROWV=ALL"},
        {{"press 1401"}, "MATOUT=2 MATRIX=1 DISS=F4 ROWV=ALL"},
        {{"press 1369", "set 1393 25"}, "MATOUT=2 MATRIX=1 NCASES=25 POSITIVE ROWV=ALL"},
        {{"press 1163", "press 1367", "set 1394 V1-V3"}, "MATOUT=2 MATRIX=1 RECTANGULAR REVERSE ROWV=V1-V3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Each script first checks that dialog 182 is the one shown and ends by pressing 1, which
        // accepts the settings.
        std::vector<std::string> lines = {"expect 182"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.push_back("press 1");
        const std::string errors = run_dialog(lines);
        ASSERT_FALSE(aborted()) << errors;
        EXPECT_EQ(logged_statements(), (std::vector<std::string>{c.statement}));
        // The options are copied now because the replay below overwrites them. The source is then
        // switched to the run file, the script is emptied and the output assigned again, so that
        // the second run takes its options from the logged statement only.
        const MatransOptions from_dialog = matrans_options();
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        platform::use_dialog_script("");
        assign_output();
        run(c.statement);
        EXPECT_EQ(matrans_options(), from_dialog);
    }
}

TEST_F(MatransDialogTest, TheDialogAndItsRefusals) {
    platform::Dialog dialog(182);
    // These starting values are the ones that the logged statements of the test above contain:
    // matrix 1, all variables and output 2.
    EXPECT_EQ(dialog.text(1559), "1");
    EXPECT_EQ(dialog.text(1394), "ALL");
    EXPECT_EQ(dialog.text(1131), "2");
    EXPECT_TRUE(dialog.checked(1260));

    core::run_status() = core::RunStatus{};
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // Here the dialog is answered by typed lines instead of a script. The first one enters 1,XY
    // into field 1394, and the display must then show that entry with a question mark in front.
    terminal_.type("1394 1,XY\n\n\n\n");
    testing::internal::CaptureStderr();
    run_matrans_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("[?1,XY]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("D=sqrt(1-s)"), std::string::npos) << shown;

    // Help returns to the same dialog, hence the second "expect 182". Pressing 2 then leaves it,
    // which must set the cancel flag as well as the abort.
    const std::string help = run_dialog({"expect 182", "press 1006", "expect 182", "press 2"});
    EXPECT_NE(help.find("Help: No help page for MATRANS"), std::string::npos) << help;
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::scaling
