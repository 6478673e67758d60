// CAP: the options and their refusals, the steps on fixture C6 (six points
// in two dimensions) and fixture L (seven loadings), the stored result, the
// configurations without spread, the plot's geometry and dialog 177. The
// reference values come from R (tests/e2e/cap/SOURCE.md).
#include "core/dialogs/prompt_state.h"
#include "core/listing/listing.h"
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
#include "resources/cap_controls.h"
#include "resources/common_controls.h"
#include "scaling/cap/cap.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kalv::scaling {
namespace {

using core::aborted;
using namespace resources::cap;
using namespace resources::common;

// Six points as rows, two dimensions as columns. The steps test can be followed by hand: the
// columns sum to 14.0 and 15.9, so their means are 2.33333 and 2.65.
const std::vector<std::string> kFixtureC6 = {
    "MATRIX,1", "TITLE,CAP INPUT", "CASES,0", "NAMES,V1 DIMENSION 1,V2 DIMENSION 2",
    "V1 A,1.0,2.0", "V2 B,2.5,3.1", "V3 C,3.0,1.2", "V4 D,4.2,4.8", "V5 E,0.4,0.9", "V6 F,2.9,3.9",
};

// This file holds matrix number 2, so a statement that reads it needs MATIN=2, where the other
// configurations here use MATIN=1.
const std::vector<std::string> kFixtureL = {
    "MATRIX,2",     "TITLE,TWO FACTORS", "CASES,0",      "NAMES,V1 FIRST,V2 SECOND", "V1 P1,0.8,0.3",
    "V2 P2,0.7,0.4", "V3 P3,0.9,0.2",   "V4 P4,0.2,0.8", "V5 P5,0.3,0.7",           "V6 P6,0.1,0.9",
    "V7 P7,0.6,0.5",
};

// A two-dimensional configuration, matrix 1, of these points.
std::vector<std::string> points_file(const std::vector<std::pair<double, double>>& points,
                                     const std::string& title = "POINTS") {
    std::vector<std::string> lines = {"MATRIX,1", "TITLE," + title, "CASES,0", "NAMES,V1 X,V2 Y"};
    int k = 0;
    for (const auto& [x, y] : points) {
        ++k;
        // std::to_string writes six decimals, so a coordinate such as 4E-320 would come out as
        // 0.000000. PlotOfTinyCoordinates therefore spells out its own file. Points are numbered
        // from 1, giving rows V1 P1, V2 P2 and so on.
        lines.push_back("V" + std::to_string(k) + " P" + std::to_string(k) + "," + std::to_string(x) + "," +
                        std::to_string(y));
    }
    return lines;
}

// Runs the command from a run file and then looks at three kinds of result: the global options and
// run status, the lines of the listing, and the matrix that was written. The listing grows over
// the runs of one test, so a test that runs the command again takes a mark() first and searches
// from there.
class CapTest : public descriptive::BatchCommandTest {
protected:
    CapTest() : BatchCommandTest("CAP", 80, 60) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        // The parser state and the options are globals that outlive a test, so both are set back
        // to their defaults before the next one.
        core::option_parser_state() = core::OptionParserState{};
        cap_options() = CapOptions{};
    }

    // CAP on fixture C6 (or `file`) with this option statement, in batch.
    void run(const std::string& statement, const std::vector<std::string>& file = kFixtureC6) {
        // An abort left by an earlier run of the same test would otherwise still show in
        // aborted(). The CAP options are deliberately not reset here, so that a test can see
        // whether the command itself clears them.
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        matrix_file(file);
        // Each run writes a new file: an existing one would bring the overwrite question.
        std::filesystem::remove(path("out.mat"));
        // A failed ASSERT returns from this helper and not from the calling test, which then goes
        // on to its own checks.
        ASSERT_EQ(core::assign_file("MATOUT", path("out.mat")), core::AssignStatus::Done);
        open_run_file({"Configuration", statement});
        ::testing::internal::CaptureStderr();
        run_cap_command();
        ::testing::internal::GetCapturedStderr();
    }

    // Reads matrix n back after a run. Its values lie by columns: for six points in two
    // dimensions, elements 0 to 5 are the first dimension and 6 to 11 the second.
    static core::MatrixContents stored(int n) {
        core::MatrixContents matrix;
        core::read_matrix_file("MATIN", n, "N1", matrix, false);
        return matrix;
    }

    // The printed row labelled `name` after the table titled `title`.
    std::string row_after(const std::string& title, const std::string& name, std::size_t from = 0) const {
        // The search covers 40 lines after the title and takes the first row with the label. With
        // `from` left at 0 it starts at the beginning of the listing, so a second run needs its
        // mark to avoid finding the table of the first.
        const std::vector<std::string> lines = lines_after(title, 40, from);
        for (const std::string& line : lines)
            if (line.starts_with(" " + name + " ")) return line;
        // An empty string stands for a missing row. It makes a later find() return npos, and
        // substr(0, 16) on it is still valid.
        return {};
    }

    bool printed_since_containing(std::size_t from, const std::string& text) const {
        for (const std::string& line : printed_since(from))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// An axis may point either way without changing the solution, so a column and its negative are
// accepted as equal. The reference needs at least one column, and its columns must have the same
// length.
void expect_columns_up_to_sign(const std::vector<double>& got, const std::vector<std::vector<double>>& columns,
                               double tolerance) {
    const std::size_t n = columns.front().size();
    ASSERT_EQ(got.size(), n * columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // The first element decides the sign for the whole column: got 0.7176 against -0.7176 has
        // a negative product, so the column is negated before it is compared. An error in the
        // relative signs within a column is still caught. The first reference value should not be
        // 0, since the product then says nothing about direction.
        const double sign = got[k * n] * columns[k][0] < 0 ? -1.0 : 1.0;
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(sign * got[k * n + i], columns[k][i], tolerance) << k << "," << i;
    }
}

TEST_F(CapTest, StatementOptionsAndTheirScopes) {
    run("MATIN=1 OUTM=5 CENTER NORMALIZE PRAXIS SCALARS DISTANCES VARIMAX ORDER WRITE "
        "ROTATE=(DEGREES=90.00,DIM=1,2) TRANSLATE=(ADD=0.50,DIM=1) PRINT=EACH PLOT=EACH");
    const CapOptions& o = cap_options();
    // One statement with all ten switches, so that an option which displaced another would show up
    // here.
    EXPECT_TRUE(o.center && o.normalize && o.principal_axes && o.scalar_products && o.distances && o.varimax &&
                o.order_points && o.write_output && o.print_each && o.plot_each);
    EXPECT_EQ(o.input_matrix_number, 1);
    EXPECT_EQ(o.output_matrix_number, 5);
    EXPECT_TRUE(o.rotate);
    EXPECT_EQ(o.rotate_degrees, 90.0);
    EXPECT_EQ(o.rotate_dimensions[0], 1);
    EXPECT_EQ(o.rotate_dimensions[1], 2);
    EXPECT_TRUE(o.translate);
    EXPECT_EQ(o.translate_constant, 0.5);
    EXPECT_EQ(o.translate_dimension, 1);

    run("MATIN=1 CENTER");
    // run() does not clear the options, so OUTM=5 and the rotation of the statement before would
    // still be there if the command did not start afresh. Without OUTM the number is 999.
    EXPECT_EQ(cap_options().output_matrix_number, 999);
    EXPECT_FALSE(cap_options().rotate || cap_options().translate || cap_options().print_each);

    // A run-file rotation by 0 degrees is still a rotation.
    run("MATIN=1 ROTATE=(DEGREES=0,DIM=1,2)");
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(cap_options().rotate);
    // The summary line shows that the zero angle was carried into the run and not just recorded in
    // the flag.
    EXPECT_TRUE(printed_in_order({"     Rotate dimensions 1 and 2 0.00 degrees"}));
}

TEST_F(CapTest, RefusedOptionsAndMatrices) {
    // A square matrix with CASES,5 stored as a lower triangle, one value in the first row and two
    // in the second. CAP wants a rectangular configuration and refuses it.
    const std::vector<std::string> lower_triangle = {"MATRIX,1", "TITLE,T", "CASES,5", "NAMES,V1 A,V2 B",
                                                     "V1 A,1",   "V2 B,0.5,1"};
    const std::string dimensions = " ***** You need to specify dimensions for rotation or translation";
    const std::string conflict = "Dimensions in options conflict with actual matrix or matrix is not";
    // `header` tells how far the run gets. The first six cases can be refused from the options
    // alone, before the options are listed. The last three need the matrix, so the list of options
    // is already printed when they fail.
    struct Case {
        std::string statement;
        std::vector<std::string> file;
        std::string message;
        bool header;
    };
    // WRITE, PRINT=EACH and PLOT=EACH only affect output and do not count as work. A rotation
    // needs two different dimensions from 1 up, and the upper limit is known once the matrix has
    // been read: DIM=2,3 fails on a matrix with two dimensions.
    const Case cases[] = {
        {"WRITE", kFixtureC6, " ***** Nothing to do...", false},
        {"MATIN=1 PRINT=EACH PLOT=EACH", kFixtureC6, " ***** Nothing to do...", false},
        {"ROTATE=(DEGREES=30)", kFixtureC6, dimensions, false},
        {"ROTATE=(DEGREES=30,DIM=1,1)", kFixtureC6, dimensions, false},
        {"ROTATE=(DEGREES=30,DIM=0,2)", kFixtureC6, dimensions, false},
        {"TRANSLATE=(ADD=1,DIM=0)", kFixtureC6, dimensions, false},
        {"MATIN=1 ROTATE=(DEGREES=30,DIM=2,3)", kFixtureC6, conflict, true},
        {"MATIN=1 TRANSLATE=(ADD=1,DIM=3)", kFixtureC6, conflict, true},
        {"MATIN=1 CENTER", lower_triangle, conflict, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t from = mark();
        run(c.statement, c.file);
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_since_containing(from, c.message));
        EXPECT_EQ(printed_since_has(from, " Options selected:"), c.header);
        // A refused run must stop before it prints the configuration, whichever of the two points
        // it was refused at.
        EXPECT_FALSE(printed_since_has(from, " Input Configuration Matrix:"));
    }
}

TEST_F(CapTest, OptionsSummary) {
    run("MATIN=1 CENTER NORMALIZE PRAXIS PRINT=EACH WRITE");
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" Options selected:", "     Input matrix 1", "     Centering", "     Normalizing",
                                  "     Principal axis rotation", "     Final configuration matrix assigned number 999"}));
    // DEG is accepted for DEGREES, the dimensions stay in the order typed (2 and 1), and a
    // negative constant keeps its sign in the summary.
    run("MATIN=1 SCALARS DISTANCES VARIMAX ORDER ROTATE=(DEG=12.5,DIM=2,1) TRANSLATE=(ADD=-1.25,DIM=2)");
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({"     Scalar products", "     Inter-point distances", "     Varimax rotation",
                                  "     Ordering of points", "     Rotate dimensions 2 and 1 12.50 degrees",
                                  "     -1.25 added to dimension 2"}));
}

TEST_F(CapTest, StepsOnFixtureC6) {
    run("MATIN=1 CENTER NORMALIZE PRAXIS SCALARS DISTANCES PRINT=EACH");
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" Input Configuration Matrix:", " Centered Configuration", " Normalized Configuration",
                                  " Principal Axis Rotation Configuration", " Scalar Products",
                                  " Inter-point distances"}));
    // With PRINT=EACH the table of the last step already shows the final configuration, so it is
    // not printed a second time.
    EXPECT_FALSE(printed_containing("Final Configuration"));
    // Returns an AssertionResult so that a failure names the value that was missing and the row it
    // was looked for in.
    const auto has = [](const std::string& line, const std::vector<std::string>& values) {
        for (const std::string& value : values)
            if (line.find(value) == std::string::npos) return testing::AssertionFailure() << value << " not in " << line;
        return testing::AssertionSuccess();
    };
    // Point A is (1.0, 2.0), and less the means it becomes 1.0 - 2.33333 = -1.33333 and 2.0 - 2.65
    // = -0.65.
    EXPECT_TRUE(has(row_after(" Centered Configuration", "A"), {"-1.33333", "-0.65000"}));
    EXPECT_TRUE(has(row_after(" Centered Configuration", "Sum of Squares"), {"21.76833"}));
    // Normalizing makes the total sum of squares equal the number of points. The factor is sqrt(6
    // / 21.76833) = 0.52501, which turns -1.33333 into -0.70001.
    EXPECT_TRUE(has(row_after(" Normalized Configuration", "A"), {"-0.70001", "-0.34125"}));
    EXPECT_TRUE(has(row_after(" Normalized Configuration", "Sum of Squares"), {"2.69933", "3.30067", "6.00000"}));
    // A rotation moves the sum of squares between dimensions but keeps the total: 5.24729 +
    // 0.75271 is again 6.
    EXPECT_TRUE(has(row_after(" Principal Axis Rotation Configuration", "Sum of Squares"), {"5.24729", "0.75271"}));
    // Lower triangles: the column of A down the rows, and row F in full.
    const char* const names[] = {"A", "B", "C", "D", "E", "F"};
    // The first entry is A with itself: 0.70001 squared plus 0.34125 squared gives 0.60646.
    const char* const products[] = {"0.60646", "-0.14187", "0.01478", "-1.07120", "1.02404", "-0.43220"};
    // These are squared distances. For A and F the scalar products give 0.60646 + 0.51918 + 2 *
    // 0.43220 = 1.99005, apart from the last decimal's rounding.
    const char* const distances[] = {"0.00000", "0.95368", "1.27892", "4.98339", "0.43274", "1.99005"};
    for (int k = 0; k < 6; ++k) {
        // Cutting the row at 16 characters keeps the label and the first value, so a match further
        // along the row cannot pass for the column of A.
        EXPECT_TRUE(has(row_after(" Scalar Products", names[k]).substr(0, 16), {products[k]}));
        EXPECT_TRUE(has(row_after(" Inter-point distances", names[k]).substr(0, 16), {distances[k]}));
    }
    EXPECT_TRUE(has(row_after(" Scalar Products", "F"),
                    {"-0.43220  0.18107 -0.39545  1.03231 -0.90491  0.51918"}));
    EXPECT_TRUE(has(row_after(" Inter-point distances", "F"),
                    {"1.99005  0.22050  2.01210  0.68907  4.20335  0.00000"}));

    // The principal axes themselves, up to the sign of each column.
    const std::size_t from = mark();
    run("MATIN=1 CENTER NORMALIZE PRAXIS WRITE");
    ASSERT_FALSE(aborted());
    const core::MatrixContents result = stored(999);
    // The note is added after the original title. The first 27 characters are exactly the title
    // and the note, which leaves any padding after them out of the comparison.
    EXPECT_EQ(result.title.substr(0, 27), "CAP INPUT (Adjusted by CAP)");
    EXPECT_EQ(result.cases, 0);
    EXPECT_EQ(result.row_numbers, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Rotation keeps the length of a point, which ties these figures to the table above: for A,
    // 0.71762 squared plus 0.30247 squared is 0.60646 again.
    expect_columns_up_to_sign(result.values,
                              {{-0.717616518, 0.235464781, -0.342829223, 1.494821141, -1.359739595, 0.689899414},
                               {-0.3024706908, -0.0895976578, 0.7645140629, -0.0049723622, -0.1595838739,
                                -0.2078894782}},
                              1e-8);
    // Without PRINT=EACH only the input, the final table and its plot.
    EXPECT_TRUE(printed_in_order({" Input Configuration Matrix:", " Final Configuration", "  Plot Label  Variable     Name"}, from));
    // The search must start at the mark, because the first run of this test did print the centered
    // table.
    EXPECT_FALSE(printed_since_containing(from, "Centered Configuration"));
}

TEST_F(CapTest, AlreadyCenteredOrNormalized) {
    // Column sums 0 and 0.004; total sum of squares 3.4428 for 4 points.
    run("MATIN=1 CENTER NORMALIZE PRINT=EACH WRITE",
        points_file({{0.7, 0.7}, {-0.7, -0.7}, {0.5, -0.699}, {-0.5, 0.703}}));
    ASSERT_FALSE(aborted());
    // Neither condition holds exactly. The second column sums to 0.7 - 0.7 - 0.699 + 0.703 =
    // 0.004, and the total falls 0.5572 short of 4, so both steps are skipped within a tolerance.
    EXPECT_TRUE(printed_in_order({" Input configuration already centered", " Input configuration already normalized"}));
    EXPECT_FALSE(printed_containing("Centered Configuration"));
    EXPECT_FALSE(printed_containing("Normalized Configuration"));
    // The exact comparison shows that the coordinates were left alone. Rescaling would have
    // multiplied them by sqrt(4 / 3.4428), turning 0.7 into about 0.7545.
    EXPECT_EQ(stored(999).values, (std::vector<double>{0.7, -0.7, 0.5, -0.5, 0.7, -0.7, -0.699, 0.703}));
}

TEST_F(CapTest, DistancesRotationAndTranslation) {
    run("MATIN=1 DISTANCES", points_file({{0, 0}, {3, 4}}));
    ASSERT_FALSE(aborted());
    // The squared distance 3 * 3 + 4 * 4 = 25 is printed, not its root 5.
    EXPECT_NE(row_after(" Inter-point distances", "P2").find("25.00000"), std::string::npos);

    // The turn is clockwise: (1, 0) goes to (0, -1) and (0, 2) goes to (2, 0). The opposite
    // direction would give 1 and -2.
    run("MATIN=1 ROTATE=(DEGREES=90,DIM=1,2) PRINT=EACH WRITE", points_file({{1, 0}, {0, 2}}));
    ASSERT_FALSE(aborted());
    const std::string turned = row_after(" Transformed Configuration", "P1");
    EXPECT_NE(turned.find(" 0.00000"), std::string::npos) << turned;
    EXPECT_NE(turned.find("-1.00000"), std::string::npos) << turned;
    // The cosine of 90 degrees is not exactly 0 in floating point, so a tiny negative remainder
    // could be printed as -0.00000. The table must show a plain zero.
    EXPECT_EQ(turned.find("-0.00000"), std::string::npos) << turned;
    const std::vector<double> rotated = stored(999).values;
    EXPECT_NEAR(rotated[0], 0.0, 1e-6);
    EXPECT_NEAR(rotated[1], 2.0, 1e-6);
    EXPECT_NEAR(rotated[2], -1.0, 1e-12);
    EXPECT_NEAR(rotated[3], 0.0, 1e-5);

    // The dimension's sum of squares follows the translation.
    const std::size_t from = mark();
    run("MATIN=1 TRANSLATE=(ADD=0.5,DIM=1) PRINT=EACH WRITE", points_file({{1, 0}, {0, 2}}));
    ASSERT_FALSE(aborted());
    EXPECT_EQ(stored(999).values, (std::vector<double>{1.5, 0.5, 0.0, 2.0}));
    // The dimension held 1 and 0 with a sum of squares of 1. After adding 0.5 it holds 1.5 and
    // 0.5, so 2.25 + 0.25 = 2.5. The mark keeps the table of the rotation out of the search.
    EXPECT_NE(row_after(" Transformed Configuration", "Sum of Squares", from).find("2.50000"), std::string::npos);
}

TEST_F(CapTest, VarimaxOnFixtureL) {
    run("MATIN=2 VARIMAX ORDER WRITE", kFixtureL);
    ASSERT_FALSE(aborted());
    const std::vector<std::string> history = lines_after(" Varimax Rotation History", 6);
    ASSERT_EQ(history.size(), 6u);
    EXPECT_NE(history[0].find("0.27706"), std::string::npos) << history[0];
    // The first line is the criterion before any rotation. With two dimensions there is a single
    // pair to rotate, so the first cycle already reaches the maximum and the later ones repeat it
    // to five decimals.
    for (int k = 1; k < 6; ++k) EXPECT_NE(history[k].find("0.28191"), std::string::npos) << history[k];
    EXPECT_TRUE(printed_in_order({" Varimax Solution Configuration", "  Plot Label  Variable     Name", " SORTED CONFIGURATION",
                                  " Dimension 1", " Dimension 2"}));
    EXPECT_FALSE(printed_containing("Final Configuration"));
    const core::MatrixContents result = stored(999);
    // A row keeps its sum of squares: for P1, 0.8 and 0.3 give 0.73, and so do 0.81878 and
    // 0.24413.
    expect_columns_up_to_sign(result.values,
                              {{0.81878, 0.72591, 0.91165, 0.25468, 0.34755, 0.16181, 0.63305},
                               {0.24413, 0.35079, 0.13747, 0.78431, 0.67765, 0.89096, 0.45744}},
                              5e-5);
    // The helper above ignores signs, so the direction of the axes is checked separately. Element
    // 7 is the first of the seven points on the second dimension.
    EXPECT_GT(result.values[0], 0.0);
    EXPECT_GT(result.values[7], 0.0);
    // The sum of the squares in the first reference column above.
    EXPECT_NE(row_after(" Varimax Solution Configuration", "Sum of Squares").find("2.64104"), std::string::npos);
}

TEST(CapVarimax, HistoryAndZeroRows) {
    // Fixture L by columns: seven values of the first dimension, then seven of the second.
    // rotate_varimax replaces them in place.
    std::vector<double> loadings = {0.8, 0.7, 0.9, 0.2, 0.3, 0.1, 0.6, 0.3, 0.4, 0.2, 0.8, 0.7, 0.9, 0.5};
    std::vector<double> history;
    int count = 0;
    rotate_varimax(7, 2, loadings, count, history);
    ASSERT_EQ(count, 6);
    EXPECT_NEAR(history[0], 0.2770568307, 1e-9);
    EXPECT_NEAR(history[5], 0.2819103244, 1e-7);
    EXPECT_LE(history.size(), 51u);

    // A point at the origin stays there and takes no part.
    std::vector<double> with_zero = {0.8, 0.7, 0.9, 0.2, 0.3, 0.1, 0.6, 0.0, 0.3, 0.4, 0.2, 0.8, 0.7, 0.9, 0.5, 0.0};
    // The count and the history still hold the results of the first call, so the function has to
    // start them again. The added eighth point is elements 7 and 15.
    rotate_varimax(8, 2, with_zero, count, history);
    EXPECT_EQ(with_zero[7], 0.0);
    EXPECT_EQ(with_zero[15], 0.0);
    // Dividing a zero row by its length would give NaN, which would spread through the sums over
    // points into the first point as well.
    EXPECT_FALSE(std::isnan(with_zero[0]));
}

TEST(CapCrossProducts, PackedByRows) {
    // x = [1 2 3; 4 5 6] by columns.
    const std::vector<double> x = {1, 4, 2, 5, 3, 6};
    std::vector<double> packed;
    // The products of the columns of x, lower triangle only: row 1 is 1*1 + 4*4 = 17, row 2 is 1*2
    // + 4*5 = 22 and 2*2 + 5*5 = 29, row 3 is 27, 36 and 45. The last two arguments are the rows
    // and columns of x.
    compute_cross_products(x, packed, 2, 3);
    EXPECT_EQ(packed, (std::vector<double>{17, 22, 29, 27, 36, 45}));
}

TEST_F(CapTest, OrderedConfiguration) {
    run("MATIN=1 ORDER PRINT=EACH", points_file({{3, 1}, {1, 2}, {2, 0}}));
    ASSERT_FALSE(aborted());
    const std::vector<std::string> first = lines_after(" Dimension 1", 2);
    ASSERT_EQ(first.size(), 2u);
    // Points are listed by ascending coordinate. On dimension 1 they are 3, 1 and 2, so the labels
    // run V2, V3, V1, with the coordinates on the line beneath.
    EXPECT_TRUE(first[0].find("V2") < first[0].find("V3") && first[0].find("V3") < first[0].find("V1")) << first[0];
    EXPECT_TRUE(first[1].find("1.00000") < first[1].find("2.00000") && first[1].find("2.00000") < first[1].find("3.00000"))
        << first[1];
}

TEST_F(CapTest, StoredTitle) {
    const std::string title(95, 'T');
    run("MATIN=1 CENTER WRITE OUTM=7", points_file({{1, 0}, {0, 2}}, title));
    ASSERT_FALSE(aborted());
    // The title with its note is cut at 100 characters: 95 letters leave room for five more, the
    // blank and "(Adj". Trailing blanks are trimmed before the comparison.
    EXPECT_EQ(std::string(core::trim_right(stored(7).title)), title + " (Adj");
}

TEST_F(CapTest, ConfigurationsWithoutSpread) {
    // Centering five equal points puts them all at the origin. Normalizing would then divide by a
    // zero sum of squares, and there is no direction for a principal axis.
    const auto identical = points_file({{2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}});
    for (const char* statement : {"MATIN=1 CENTER NORMALIZE", "MATIN=1 CENTER PRAXIS"}) {
        SCOPED_TRACE(statement);
        const std::size_t from = mark();
        run(statement, identical);
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_since_has(from, " ***** Configuration has zero sum of squares"));
        EXPECT_FALSE(printed_since_has(from, "  Plot Label  Variable     Name"));
    }
    // Centering alone is valid on such points. The run completes, and the plot gives a message
    // because a largest coordinate of 0 yields no scale.
    const std::size_t from = mark();
    run("MATIN=1 CENTER", identical);
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({"  Plot Label  Variable     Name", " All coordinates are 0; nothing to plot"}, from));
    // The points can also lie at the origin from the start, so the refusal must not depend on
    // centering.
    run("MATIN=1 NORMALIZE", points_file({{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_TRUE(aborted());
}

TEST(CapPlot, Geometry) {
    struct Case {
        int length, width;
        CapPlotGeometry want;
    };
    // The expected values are the width, half of it, a quarter of it and the left margin, as in
    // 56, 28, 14 and 2.
    const Case cases[] = {
        {32000, 256, {96, 48, 24, 69}},
        {60, 80, {56, 28, 14, 2}},
        {14, 80, {8, 4, 2, 25}},   // a short page keeps the smallest plot
        {5, 80, {8, 4, 2, 25}},
    };
    for (const Case& c : cases) {
        const CapPlotGeometry g = cap_plot_geometry(c.length, c.width);
        EXPECT_EQ(g.width, c.want.width) << c.length;
        EXPECT_EQ(g.half, c.want.half) << c.length;
        EXPECT_EQ(g.quarter, c.want.quarter) << c.length;
        EXPECT_EQ(g.left_margin, c.want.left_margin) << c.length;
    }
    // A coordinate of 1 is 5 steps from the axis and a step is worth 20 on the printed scale. The
    // largest, 2.37, takes 11.85 steps and so fits in the 14 steps that half the plot holds.
    const CapPlotScale s = cap_plot_scale(2.37, 56);
    EXPECT_EQ(s.exponent, 1);
    EXPECT_EQ(s.tick_step, 40);
    EXPECT_EQ(s.row_step, 20);
    EXPECT_DOUBLE_EQ(s.factor, 5.0);
    // The digits are those of 2.37, so the tick step stays 40 and the difference of two powers of
    // ten goes into the exponent, 3 instead of 1.
    const CapPlotScale small = cap_plot_scale(0.0237, 56);
    EXPECT_EQ(small.exponent, 3);
    EXPECT_EQ(small.tick_step, 40);
}

// The plot on a page of 80 by 60: L = 2, W = 56, K = 28, M = 14, and with
// 2.37 the largest coordinate s = 5; the vertical axis is column 45.
TEST_F(CapTest, PlotPositions) {
    // A rotation by 0 degrees gives the command a step to do while leaving the points where they
    // are, so the positions below follow from the input.
    run("MATIN=1 ROTATE=(DEGREES=0,DIM=1,2)",
        points_file({{2.37, 0.0}, {0.0, 1.0}, {-0.05, -2.0}, {0.5, 0.5}, {0.5, 0.5}}));
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed();
    // Finds a row of the plot by its scale value, which stands in columns 12 to 15 with the left
    // border in column 16.
    const auto row_of = [&lines](const std::string& value) -> std::string {
        for (const std::string& line : lines)
            if (line.size() > 16 && line.substr(11, 4) == value && line[15] == '|') return line;
        return {};
    };
    // Columns are counted from 1, as in a listing. A position past the end of a line reads as
    // blank.
    const auto at = [](const std::string& line, int column) { return line.size() >= static_cast<std::size_t>(column) ? line[static_cast<std::size_t>(column - 1)] : ' '; };
    // Point 2 has y = 1, which is 5 steps of 20 above the axis.
    const std::string hundred = row_of(" 100");
    // The test has to stop here if the row is missing, since substr(74, 4) throws on an empty
    // string.
    ASSERT_FALSE(hundred.empty());
    EXPECT_EQ(at(hundred, 45), '2');       // x = 0: on the axis
    EXPECT_EQ(hundred.substr(74, 4), " 100");
    const std::string low = row_of("-200");
    EXPECT_EQ(at(low, 43), '3');           // x < 0 rounding to 0: two columns left
    EXPECT_EQ(at(low, 45), '|');
    // Points 4 and 5 coincide at (0.5, 0.5). Across, 0.5 * 5 = 2.5 is cut to 2 steps of two
    // columns, so they land in column 45 + 4 = 49.
    const std::string sixty = row_of("  60");
    EXPECT_EQ(at(sixty, 49), '5');         // the later of two points in one place
    EXPECT_EQ(sixty.find('4'), std::string::npos);
    // Values of four characters go on every second tick, so that none touch.
    const std::string ticks = std::string(17, ' ') + "-240    -160     -80       0       80     160     240";
    EXPECT_TRUE(printed_in_order({"  Plot Label  Variable     Name", ticks, ticks}));
    // The checks in the loop run only when the axis line is found, so the flag makes a missing
    // line fail the test.
    bool axis_found = false;
    for (const std::string& line : lines)
        if (line.starts_with("   Dimension  0+")) {
            axis_found = true;
            EXPECT_EQ(at(line, 45), '+');
            // Point 1 at x = 2.37 takes 11.85 steps, cut to 11. At two columns a step that is
            // column 45 + 22 = 67.
            EXPECT_EQ(at(line, 67), '1');
            EXPECT_TRUE(line.ends_with("+   0")) << line;
        }
    EXPECT_TRUE(axis_found);
}

// Coordinates so small that the scale overflows are left out of the plot.
TEST_F(CapTest, PlotOfTinyCoordinates) {
    // 4E-320 lies below the normal range of a double, and the factor needed to spread it over the
    // plot exceeds the largest double. The run must still complete and draw the empty axes.
    run("MATIN=1 ROTATE=(DEGREES=0,DIM=1,2)",
        {"MATRIX,1", "TITLE,TINY", "CASES,0", "NAMES,V1 X,V2 Y", "V1 P1,4E-320,0", "V2 P2,0,-4E-320"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" Final Configuration", "  Plot Label  Variable     Name"}));
    EXPECT_TRUE(printed_containing("   Dimension  0+"));
}

// ---- dialog 177 ----

class CapDialogTest : public CapTest {
protected:
    void SetUp() override {
        CapTest::SetUp();
        // The base fixture sets up batch runs. Batch mode has to be off for the command to ask its
        // dialog.
        core::set_batch_mode(false);
    }

    // Answers the dialog with the scripted lines and returns the text shown meanwhile. It does not
    // remove an existing out.mat, as run() does.
    std::string run_dialog(const std::vector<std::string>& lines) {
        matrix_file(kFixtureC6);
        EXPECT_EQ(core::assign_file("MATOUT", path("out.mat")), core::AssignStatus::Done);
        script(lines);
        return test_support::run_from_command_screen(run_cap_command);
    }

    test_support::ScopedTerminalInput terminal_;
};

TEST_F(CapDialogTest, LoggedStatementsReplayToTheSameOptions) {
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    // The scripts leave the matrix number at its initial 1, which is why MATIN=1 is logged without
    // being set. Likewise WRITE logs the untouched output number 999.
    const Case cases[] = {
        {{"press 1289", "press 1162", "press 1330", "set 1327 90", "set 1328 1", "set 1329 2"},
         "CENTER DISTANCES WRITE MATIN=1 OUTM=999 ROTATE=(DEGREES=90.00,DIM=1,2)"},
        {{"press 1166", "set 1332 0.5", "set 1331 1"}, "NORMALIZE MATIN=1 TRANSLATE=(ADD=0.50,DIM=1)"},
        // A constant without a dimension is logged as nothing.
        {{"press 1167", "press 1326", "press 1160", "press 1168", "set 1332 2"},
         "VARIMAX PRINT=EACH PLOT=EACH ORDER MATIN=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::string> lines = {"expect 177"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.push_back("press 1");
        const std::string errors = run_dialog(lines);
        ASSERT_FALSE(aborted()) << errors;
        EXPECT_EQ(logged_statements(), (std::vector<std::string>{c.statement}));
        // A copy is needed, because the replay below overwrites the global options.
        const CapOptions from_dialog = cap_options();
        // The source must be switched back to the run file and the script emptied, or the replay
        // would be answered from the dialog again.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        platform::use_dialog_script("");
        run(c.statement);
        // In the third case the constant 2 is absent from the statement, so equality also requires
        // that the dialog did not leave it in the options.
        EXPECT_EQ(cap_options(), from_dialog);
    }
}

TEST_F(CapDialogTest, TheDialogAndItsRefusals) {
    // Built directly, without running the command, to see the fields as they stand before anyone
    // answers.
    platform::Dialog dialog(kCapDialog);
    EXPECT_EQ(dialog.text(kMatrixNumberField), "1");
    EXPECT_EQ(dialog.text(resources::cap::kOutputNumberField), "999");
    for (int box :
         {kCenterBox, kNormalizeBox, kDistancesBox, kPrincipalAxesBox, kScalarsBox,
          resources::cap::kVarimaxBox, kPrintEachBox, kPlotEachBox, resources::cap::kWriteBox, kOrderBox})
        EXPECT_FALSE(dialog.checked(box));

    core::run_status() = core::RunStatus{};
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // Field 1332 is the constant to add, and x1 is not a number. The empty lines accept the dialog
    // and page through it when it is shown again.
    terminal_.type("1332 x1\n\n\n\n");
    testing::internal::CaptureStderr();
    run_cap_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    // A refused field keeps what was typed, with a question mark in front.
    EXPECT_NE(shown.find("[?x1]"), std::string::npos) << shown;

    // Help returns to the same dialog, so the script expects 177 a second time before it cancels
    // with control 2.
    const std::string help = run_dialog({"expect 177", "press 1006", "expect 177", "press 2"});
    EXPECT_NE(help.find("Help: No help page for CAP"), std::string::npos) << help;
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
}

}  // namespace
}  // namespace kalv::scaling
