// COMPARE from the run file: its options and refusals, the reading,
// reflection and padding of the configurations, refused inputs, the stored
// matrices and the plots.
#include "compare_test_fixture.h"

#include "core/listing/listing.h"
#include "scaling/minissa/minissa.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kalv::scaling {
namespace {

using CompareCommandTest = CompareTest;

// The two statements spell the same job in full and in short keywords and must fill equal options,
// compared as a whole. A field added to the options is therefore checked here only if the
// comparison covers it.
TEST_F(CompareCommandTest, StatementSetsEveryOption) {
    read_options({"Job", "CONTRACT NCOR=3 RMATRIX=5 EMATRIX=6 WRITE NPLOT=2 PROB=(MATRIX=3,NAME='Conf A',"
                         "ROWV=V1-V3,V7,COLV=1-2,REFLECT=V2,ORIGIN=ZERO) TARGET=(MATRIX=4,ROWV=V2-V5,COLV=V1-V3,REFL=ALL)"});
    ASSERT_FALSE(aborted());
    CompareOptions expected;
    expected.contract = true;
    expected.rotated_matrix_number = 5;
    expected.residual_matrix_number = 6;
    expected.write_text = true;
    expected.plot_dimensions = 2;
    // The count after the reflection list follows the list, here 1 for V2. ALL leaves the list
    // empty and sets the count to -1, and no reflection gives 0. ORIGIN=ZERO turns the last flag
    // off; it is on by default, as the target shows.
    expected.problem = {"Conf A", 3, {1, 2, 3, 7}, {1, 2}, {2}, 1, false};
    expected.target = {"", 4, {2, 3, 4, 5}, {1, 2, 3}, {}, -1, true};
    EXPECT_EQ(compare_options(), expected);
    EXPECT_TRUE(printed_containing("CONFIGURATION COMPARISON"));

    // The scope's settings separated by blanks give the same options; NCOR changes nothing.
    read_options({"Job", "CONT RM=5 EM=6 WR NPLOT=2 PROB=(MATRIX=3 NAME='Conf A' ROWV=V1-V3,V7 COLV=1-2 REFLECT=V2 "
                         "ORIGIN=ZERO) TARGET=(M=4 ROWV=V2-V5 COLV=V1-V3 REFL=ALL)"});
    EXPECT_EQ(compare_options(), expected);

    // The next run starts from the defaults again.
    read_options({"Job", statement("")});
    // Anything left over from the runs before, such as the matrix numbers 5 and 6 or the title,
    // would show up as a difference from the defaults.
    expected = CompareOptions{};
    expected.problem = {"", 1, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3}, {}, 0, true};
    expected.target = {"", 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3}, {}, 0, true};
    EXPECT_EQ(compare_options(), expected);
}

TEST_F(CompareCommandTest, MissingScopesAndListsAreRefused) {
    struct Case {
        std::string statement;
        std::string message;
    };
    // The first two cases leave out a whole scope, the others a list within one. The last has both
    // faults, no ROWV and no TARGET, and so fixes which is reported.
    const Case cases[] = {
        {"PROB=(MATRIX=1,ROWV=V1-V8,COLV=1-3)", "Missing TARGET keyword"},
        {"TARGET=(MATRIX=2,ROWV=V1-V8,COLV=1-3)", "Missing PROBLEM keyword"},
        {statement("", "ROWV=ALL,COLV=1-3"), "Missing ROWVARS or COLVARS for problem matrix"},
        {statement("", "ROWV=V1-V8,COLV=1-3", "ROWV=V1-V8"), "Missing ROWVARS or COLVARS for TARGET matrix"},
        // The problem's lists are checked before the target is looked for.
        {"PROB=(MATRIX=1,COLV=1-3)", "Missing ROWVARS or COLVARS for problem matrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t from = mark();
        const std::string shown = run({"Job", c.statement});
        EXPECT_TRUE(aborted());
        const std::vector<std::string> lines = printed_since(from);
        EXPECT_NE(std::find(lines.begin(), lines.end(), " ***** " + c.message), lines.end());
        // Nobody answers the replacement prompt in batch: standard error tells why.
        EXPECT_NE(shown.find(c.message + "\n"), std::string::npos) << shown;
        // The refusal comes before a configuration is printed, so a faulty statement leaves no
        // partial listing.
        EXPECT_FALSE(printed_since_has(from, " PROBLEM CONFIGURATION:"));
    }
}

TEST_F(CompareCommandTest, ReflectedRows) {
    struct Case {
        std::string reflect;
        std::string line;
        std::vector<std::string> rows;  // problem rows 1 and 2 as printed
    };
    // Row 1 reads -0.840, -0.290, -0.600 without reflection, as the second case shows, and changes
    // sign under ALL. Row 2 is reflected in both cases and must look the same in both.
    const Case cases[] = {
        {"ALL", " ALL ROWS HAVE BEEN REFLECTED",
         {" P1  V1       0.840       0.290       0.600", " P2  V2      -1.380      -0.140       2.180"}},
        // V99 is no row: it reflects nothing, but the count is the list's.
        {"V2,V99", "   2 ROWS HAVE BEEN REFLECTED",
         {" P1  V1      -0.840      -0.290      -0.600", " P2  V2      -1.380      -0.140       2.180"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reflect);
        assign_generic();
        const std::size_t from = mark();
        run({"Job", statement("NPLOT=0", "ROWV=V1-V8,COLV=1-3,REFLECT=" + c.reflect)});
        ASSERT_FALSE(aborted());
        EXPECT_TRUE(printed_in_order({" PROBLEM CONFIGURATION:", c.line, c.rows[0], c.rows[1], " TARGET CONFIGURATION:"},
                                     from));
        // The target has no REFLECT, so the line may appear once; a second one would mean that the
        // problem's setting had reached the target.
        EXPECT_EQ(std::ranges::count(printed_since(from), std::string(c.line)), 1);
    }
}

TEST_F(CompareCommandTest, ShapesOfTheConfigurations) {
    // Two more problem rows: all of them printed and fitted, only 8 matched.
    std::vector<std::vector<double>> problem = rows_of(kGenericProblem);
    problem.push_back({0.5, 0.5, 0.5});
    problem.push_back({0, 0, 0});
    assign_matrix("MATIN", configuration_file(1, "Ten", problem), "prob.mat");
    assign_matrix("TMATIN", configuration_file(2, "Target", rows_of(kGenericTarget)), "targ.mat");
    std::size_t from = mark();
    run({"Job", statement("NPLOT=0", "ROWV=V1-V10,COLV=1-3")});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" 8 ROWS CORRESPOND BETWEEN INPUT MATRICES", " P10  V10       0.000       0.000       0.000",
                                  " TARGET CONFIGURATION:", " BEST FIT MATRIX B(HAT)",
                                  " P9    V9       1.135      -0.188       1.607", " RESIDUAL MATRIX E",
                                  " P8  V8      -0.137       0.198       0.197", " TR(E'E)/PQ is 0.23702"},
                                 from));
    // Eleven lines reach past the eight residual rows, far enough to catch a P9 printed among
    // them.
    const std::vector<std::string> after_e = lines_after(" RESIDUAL MATRIX E", 11, from);
    EXPECT_TRUE(std::ranges::none_of(after_e, [](const std::string& line) { return line.starts_with(" P9 "); }));

    // The problem's first two dimensions against three: padded with a blank column.
    from = mark();
    run({"Job", statement("NPLOT=0", "ROWV=V1-V8,COLV=1-2")});
    ASSERT_FALSE(aborted());
    // The blank third dimension still gets its row in T, without a name. The mean over P x Q = 24
    // elements and the distance per point agree: the root of 3 x 0.80862 is 1.5575.
    EXPECT_TRUE(printed_in_order({" P1  V1      -0.840      -0.290       0.000", " TRANSFORMATION MATRIX T",
                                  " DIMENSION 1  V1       0.633      -0.610      -0.477",
                                  " DIMENSION 2  V2       0.288       0.757      -0.586",
                                  "                       0.718       0.233       0.655", " TR(E'E)/PQ is 0.80862",
                                  " Normalized symmetric error is 0.40225", " Root mean square distance is 1.5575"},
                                 from));
}

// Centring takes the column means away, so rows that are all alike end at zero although the values
// themselves are not.
TEST_F(CompareCommandTest, RefusedConfigurations) {
    struct Case {
        std::vector<std::vector<double>> problem;
        std::string message;
    };
    const Case cases[] = {
        {std::vector<std::vector<double>>(8, {2, 2, 2}), " ***** The problem configuration has zero sum of squares"},
        {std::vector<std::vector<double>>(8, {0.1, 0.7, 0.1}), " ***** The problem configuration has zero sum of squares"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        assign_matrix("MATIN", configuration_file(1, "Flat", c.problem), "prob.mat");
        assign_matrix("TMATIN", configuration_file(2, "Target", rows_of(kGenericTarget)), "targ.mat");
        const std::size_t from = mark();
        run({"Job", statement("")});
        EXPECT_TRUE(aborted());
        // Both configurations are printed, then the refusal and no result.
        EXPECT_TRUE(printed_in_order({" TARGET CONFIGURATION:", c.message}, from));
        EXPECT_FALSE(printed_since_has(from, " TRANSFORMATION MATRIX T"));
    }

    // A lower triangle is no configuration.
    assign_matrix("MATIN", {"MATRIX,1", "NAMES,V1 A,V2 B", "V1 A,1", "V2 B,0.5,1"}, "tri.mat");
    assign_matrix("TMATIN", configuration_file(2, "Target", rows_of(kGenericTarget)), "targ.mat");
    const std::size_t from = mark();
    run({"Job", statement("", "ROWV=V1-V2,COLV=1-2")});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(printed_since_has(from, " ***** Matrix 1 is not a configuration"));
    EXPECT_FALSE(printed_since_has(from, " PROBLEM CONFIGURATION:"));
}

TEST_F(CompareCommandTest, ANewTargetFileForTheSameNumberIsRead) {
    assign_generic();
    run({"Job", statement("NPLOT=0")});
    ASSERT_FALSE(aborted());
    // Matrix 2 is now a session copy; a new file for TMATIN still wins.
    std::vector<std::vector<double>> mirrored = rows_of(kGenericProblem);
    // The new target is the problem with its first column negated, so the best fit is a plain
    // reflection of that axis. The -1, 0, 0 in T can come from this file but not from the earlier
    // target, and the title confirms which one was used.
    for (auto& row : mirrored) row[0] = -row[0];
    assign_matrix("TMATIN", configuration_file(2, "Mirrored", mirrored), "mirror.mat");
    const std::size_t from = mark();
    run({"Job", statement("NPLOT=0")});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" Using matrix 2  Mirrored", " TRANSFORMATION MATRIX T",
                                  " DIMENSION 1  V1      -1.000       0.000       0.000"},
                                 from));
}

TEST_F(CompareCommandTest, StoredMatrices) {
    assign_generic();
    const std::size_t from = mark();
    run({"Job", statement("RMATRIX=5 EMATRIX=6 NPLOT=0")});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order(
        {" ROTATED CONFIGURATION IS OUTPUT MATRIX 5", " ERROR RESIDUALS IS OUTPUT MATRIX 6"}, from));
    struct Case {
        int number;
        std::string title;
        double first;  // element (1, 1)
    };
    // The two first elements add up to -0.7, the fitted part of one number and what the fit leaves
    // over.
    const Case cases[] = {{5, "ROTATED CONFIGURATION FROM COMPARE", -0.41282300980},
                          {6, "RESIDUAL MATRIX FROM COMPARE", -0.28717699020}};
    for (const Case& c : cases) {
        core::MatrixContents matrix;
        // Nothing was written to a file for numbers 5 and 6, so this reads the copies that the run
        // kept in the session.
        core::read_matrix_file("MATIN", c.number, "N", matrix, false);
        ASSERT_FALSE(aborted());
        EXPECT_EQ(matrix.row_count, 8);
        EXPECT_EQ(matrix.column_numbers, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(std::string(core::trim_right(matrix.column_names[0])), "DIMENSION 1");
        EXPECT_EQ(std::string(core::trim_right(matrix.row_names[7])), "P8");
        EXPECT_EQ(std::string(core::trim_right(matrix.title)), c.title);
        EXPECT_EQ(matrix.cases, 40);
        EXPECT_NEAR(matrix.values[0], c.first, 1e-9);
    }
    // Without WRITE the results stay in the session; the file appears after the last run of this
    // test, which sets WRITE.
    EXPECT_FALSE(std::filesystem::exists(path("r.mat")));

    // MINISSA takes the fitted configuration as its starting configuration.
    core::MatrixContents data;  // dissimilarities of the eight points
    // MINISSA needs data of its own besides the start: a full 8 x 8 matrix of |i - j|, stored as
    // matrix 3 under the same row numbers 1 to 8 as the configuration.
    data.row_count = data.column_count = 8;
    for (int i = 1; i <= 8; ++i) {
        data.row_numbers.push_back(i);
        data.row_names.push_back("P" + std::to_string(i));
        for (int j = 1; j <= 8; ++j) data.values.push_back(std::abs(i - j));
    }
    data.column_numbers = data.row_numbers;
    data.column_names = data.row_names;
    core::write_matrix("MATOUT", 3, "000", data);
    ASSERT_FALSE(aborted());
    core::run_status() = core::RunStatus{};
    // The statement unit still belongs to the COMPARE run; it is closed before a new run file is
    // opened for MINISSA.
    core::close_statement_unit(core::kMainRunfileUnit);
    // M names the dissimilarities and CM the start. MIND and MAXD are both 3 to match the three
    // columns that COMPARE stored.
    open_run_file({"Job", "M=3 CM=5 MIND=3 MAXD=3 DISS VARS=V1-V8 PRINT=CONF"});
    read_minissa_options();
    ASSERT_FALSE(aborted());
    MinissaWork work;
    minissa_state() = MinissaState{};
    read_minissa_input(work);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(minissa_state().n, 8);
    // Only the input step has run, so the first coordinate must still be the stored one, to the
    // same nine decimals as above.
    EXPECT_NEAR(work.configuration[0], -0.41282300980, 1e-9);
    EXPECT_TRUE(printed_containing("INPUT CONFIGURATION"));

    // With WRITE the fitted configuration also goes to the file assigned to RMATRIX.
    ASSERT_EQ(core::assign_file("RMATRIX", path("r.mat")), core::AssignStatus::Done);
    run({"Job", statement("RMATRIX=5 WRITE NPLOT=0")});
    ASSERT_FALSE(aborted());
    const std::string text = test_support::read_file(path("r.mat"));
    EXPECT_NE(text.find("ROTATED CONFIGURATION FROM COMPARE"), std::string::npos) << text;
    EXPECT_NE(text.find("V8 P8,"), std::string::npos) << text;
}

TEST_F(CompareCommandTest, PlotsOfEachPairOfDimensions) {
    struct Case {
        std::string nplot;
        int plots;
    };
    // Three dimensions make three pairs. NPLOT=2 keeps the first pair's worth, one plot; 5 is more
    // than there are and gives the three again, as does 1, which could not form a pair by itself.
    const Case cases[] = {{"NPLOT=0", 0}, {"NPLOT=1", 3}, {"NPLOT=2", 1}, {"NPLOT=5", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nplot);
        assign_generic();
        const std::size_t from = mark();
        run({"Job", statement(c.nplot)});
        ASSERT_FALSE(aborted());
        const std::vector<std::string> lines = printed_since(from);
        // The axis line with "(down)" is printed once a plot, so counting it counts the plots.
        const auto plots = std::ranges::count_if(lines, [](const std::string& line) {
            return line.find("(down)") != std::string::npos;
        });
        EXPECT_EQ(plots, c.plots);
        EXPECT_EQ(printed_since_has(from, "  PLOT IDENTIFICATION TABLE:"), c.plots > 0);
    }
}

TEST_F(CompareCommandTest, PlotFrameShowsPointsOnEveryEdge) {
    // The width is 4 x 17 + 4 = 72: 35 cells of two characters and a bar at each side. The margin
    // centres it, (80 - 72) / 2 = 4. The second page gives 4 x 18 + 4 = 76 and a margin of 12.
    const PlotFrame page = compare_plot_frame(80, 40);
    EXPECT_EQ(page.half_height, 17);
    EXPECT_EQ(page.width, 72);
    EXPECT_EQ(page.margin, 4);
    // A long page bounds the frame by its length.
    const PlotFrame tall = compare_plot_frame(100, 45);
    EXPECT_EQ(tall.half_height, 18);
    EXPECT_EQ(tall.width, 76);
    EXPECT_EQ(tall.margin, 12);

    // Points at X = +h, X = -h, Y = +h and Y = -h.
    CompareOptions& options = compare_options();
    // The plot is called directly, without the input step, so the shared options it relies on are
    // set by hand.
    options.max_rows = 2;
    options.dimensions = 2;
    Configuration problem;
    problem.rows = 2;
    // Zeros off the diagonal make the array read the same by rows and by columns, so the points do
    // not depend on the storage order.
    problem.values = {3, 0, 0, -3};  // (3, 0), (0, -3)
    problem.row_numbers = {1, 2};
    problem.row_names = {"A", "B"};
    problem.column_numbers = {1, 2};
    problem.column_names = {"X", "Y"};
    Configuration target = problem;
    target.values = {-3, 0, 0, 3};  // (-3, 0), (0, 3)
    const std::size_t from = mark();
    plot_compared_configurations(problem, target, 2);
    const std::vector<std::string> lines = printed_since(from);
    std::vector<std::string> rows;
    for (const std::string& line : lines)
        if (line.starts_with("     |")) rows.push_back(line.substr(5));
    // The height is 2 x 17 + 1 = 35 rows, with Y = +3 in row 0, zero in row 17 and -3 in row 34. A
    // point on the limit must land on the outermost row and not beyond it.
    ASSERT_EQ(rows.size(), 35u);
    const std::string blank_row = "|" + std::string(34, ' ') + " +" + std::string(34, ' ') + "|";
    // A symbol fills the two characters of its cell. The target's second point (0, 3) is A1, the
    // problem's second point (0, -3) is 01; 34 blanks lead to the middle cell.
    EXPECT_EQ(rows[0], "|" + std::string(34, ' ') + "A1" + std::string(34, ' ') + "|");   // Y = +h
    EXPECT_EQ(rows[34], "|" + std::string(34, ' ') + "01" + std::string(34, ' ') + "|");  // Y = -h
    std::string axis = "|";
    for (int cell = 0; cell < 35; ++cell) axis += " +";
    axis += "|";
    axis.replace(1, 2, "A0");    // X = -h
    // The last of the 35 cells starts at 1 + 2 x 34 = 69, just inside the right bar.
    axis.replace(69, 2, "00");  // X = +h, columns 4h + 2 and 4h + 3
    EXPECT_EQ(rows[17], axis);
    EXPECT_EQ(rows[1], blank_row);
    EXPECT_TRUE(printed_in_order({"    PLOT SCALES RANGE FROM -3.00 TO 3.00", "     V2 Y (down) V1 X (across)",
                                  "     +" + std::string(70, '-') + "+"},
                                 from));
}

TEST_F(CompareCommandTest, PlotSymbolsCountOnAndStartAgain) {
    // Problem symbols run 00 ... 0Z, 10 ... ZZ and start again after 36 x 36;
    // target symbols A0 ... ZZ, again after 36 x 26.
    const auto configuration = [](int rows) {
        Configuration c;
        c.rows = rows;
        for (int r = 1; r <= rows; ++r) {
            c.row_numbers.push_back(r);
            c.row_names.push_back("N" + std::to_string(r));
        }
        // Both configurations get room for 1297 rows in two dimensions, the target with 937 rows
        // too, in step with max_rows below. The points coincide; what is checked is the
        // identification table.
        c.values.assign(static_cast<std::size_t>(2 * 1297), 1.0);
        c.column_numbers = {1, 2};
        c.column_names = {"X", "Y"};
        return c;
    };
    CompareOptions& options = compare_options();
    options.max_rows = 1297;
    options.dimensions = 2;
    const std::size_t from = mark();
    plot_compared_configurations(configuration(1297), configuration(937), 0);
    // The second character counts fastest, through 36 signs: row 36 is 0Z, row 37 is 10. Row 1296
    // = 36 x 36 is ZZ and 1297 starts again at 00. The target's first character has 26 letters, so
    // ZZ falls on row 936 and A0 returns on 937.
    EXPECT_TRUE(printed_in_order({"      ROTATED", "    0Z     V36  N36", "    10     V37  N37", "    ZZ   V1296  N1296",
                                  "    00   V1297  N1297", "       TARGET", "    A0      V1  N1", "    B0     V37  N37",
                                  "    ZZ    V936  N936", "    A0    V937  N937"},
                                 from));
}

}  // namespace
}  // namespace kalv::scaling
