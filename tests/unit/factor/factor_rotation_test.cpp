// Varimax and oblimin: the iteration histories, the rotated and oblique
// solutions, their matrices, and oblimin's stopping rule. The numbers are
// R's (stats::varimax) and an independent minimisation of the oblimin
// criterion (tests/e2e/factor_rotations/SOURCE.md).
#include "factor_test_fixture.h"

#include "core/matrix/matrix_files.h"
#include "core/text/text_utils.h"
#include "factor/factor_analysis/factor_work.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace kalv::factor {
namespace {

// Runs the factor command on small fixtures, compares its listing, kept matrices and files with
// reference numbers, and calls some rotation routines directly on hand-made input. A typical test
// passes option lines to run(), checks that nothing aborted and looks up lines in the captured
// listing, where row_values turns a printed row back into numbers. Tables that share a row label
// or a cycle number are told apart by a start index from index_of. Tests with several runs call
// restart() between them, because the option, factor and correlation state is global.
class FactorRotationTest : public FactorCommandTest {
protected:
    // The numbers of the printed row that starts with `head`.
    std::vector<double> row_values(const std::string& head, std::size_t from = 0) const {
        // The first line at or after `from` that begins with `head` decides the result, so a head
        // used by several tables needs `from`. Heads end in a blank, which keeps cycle 1 from
        // matching cycle 10. Without a match the result is empty, also when `from` is the line
        // count that index_of returns for an absent heading.
        const std::vector<std::string> lines = printed();
        for (std::size_t k = from; k < lines.size(); ++k) {
            if (!lines[k].starts_with(head)) continue;
            std::istringstream in(lines[k].substr(head.size()));
            std::vector<double> values;
            // Reading stops at the first token that is not a number, so a matching line of plain
            // text gives an empty vector.
            for (double value = 0.0; in >> value;) values.push_back(value);
            return values;
        }
        return {};
    }
};

TEST_F(FactorRotationTest, VarimaxOfTheFiveTests) {
    run({"Varimax", "", "VARS=V1-V5 KAISER VARIMAX"});
    ASSERT_FALSE(core::aborted());
    // Cycle 0 is the starting matrix, so its difference equals its criterion. The rotated loadings
    // are the unrotated ones times the printed transformation: for V1, -0.39913 * 0.82665 +
    // 0.86782 * 0.56272 = 0.15840. An orthogonal rotation keeps the common variance: 2.51461 +
    // 1.94707 = 4.46168, or 89.23% of the five units of total variance.
    EXPECT_TRUE(printed_in_order({
        " VARIMAX FACTOR ROTATION",
        " MINIMUM ANGLE = 0.0012",
        "     CYCLE           CRITERION VALUE           DIFFERENCE",
        "        0             0.150635636             0.150635636",
        "        1             0.310739522             0.160103885",
        "        2             0.310739522             0.000000000",
        "        3             0.310739522             0.000000000",
        "        4             0.310739522             0.000000000",
        " VARIMAX ROTATED FACTOR MATRIX",
        "     (Normalized Solution)",
        " WORDS    V1   0.15840  -0.94199",
        " READING  V2  -0.41529  -0.81767",
        " MIXED    V3  -0.71344  -0.60835",
        " BLOCKS   V4  -0.96752   0.03671",
        " MAZES    V5  -0.93379  -0.14039",
        " FACTOR CONTRIBUTIONS",
        "  COMMON VARIANCE = 4.4617",
        " SUM SQUARED LOADINGS       2.51461    1.94707",
        " % TOTAL VARIANCE          50.29217   38.94134",
        " % CUM. TOTAL VARIANCE     50.29217   89.23351",
        " % COMMON VARIANCE         56.36019   43.63981",
        " TRANSFORMATION MATRIX",
        "  FACTOR 1    0.82665   0.56272",
        "  FACTOR 2   -0.56272   0.82665",
    }));
    // Cycles 2, 3 and 4 leave the criterion unchanged; after these three no further row may
    // follow.
    EXPECT_FALSE(printed_containing("        5    "));

    restart();
    // RAW leaves out the scaling of the rows to unit length, so the search starts from another
    // criterion, 0.120440425 against 0.150635636, and ends at slightly different loadings.
    run({"Raw", "", "VARS=V1-V5 KAISER VARIMAX=(RAW)"});
    EXPECT_TRUE(printed_in_order({
        "        0             0.120440425             0.120440425",
        " VARIMAX ROTATED FACTOR MATRIX",
        "       (Raw Solution)",
        " WORDS    V1   0.14810  -0.94366",
        " READING  V2  -0.42419  -0.81308",
        " MIXED    V3  -0.72004  -0.60053",
        " BLOCKS   V4  -0.96706   0.04727",
        " MAZES    V5  -0.93527  -0.13018",
    }));
    // Exact comparison holds because the printed digits and the literal convert to the same
    // double.
    EXPECT_EQ(row_values("        1 ")[0], 0.255055879);
}

TEST_F(FactorRotationTest, VarimaxCycleLimits) {
    struct Case {
        std::string options;
        int last_cycle;
    };
    // NCYCLE counts the unchanged cycles that end the search: cycle 1 still improves the criterion
    // and cycle 2 is the first that does not, so NCYCLE=1 ends at 2 where the default run goes on
    // to 4. MAXCYCLE=0 leaves just the row of cycle 0.
    for (const Case& c : {Case{"MAXCYCLE=0", 0}, Case{"NCYCLE=1", 2}}) {
        restart();
        run({"Cycles", "", "VARS=V1-V5 KAISER VARIMAX=(" + c.options + ")"});
        SCOPED_TRACE(c.options);
        // Going one past the last cycle checks both sides of the limit: with last_cycle 2, rows 0
        // to 2 must be found and row 3 must not.
        for (int cycle = 0; cycle <= c.last_cycle + 1; ++cycle) {
            const std::string head = "        " + std::to_string(cycle) + "    ";
            EXPECT_EQ(printed_containing(head), cycle <= c.last_cycle) << cycle;
        }
        // Every limit ends at the same rotated matrix.
        EXPECT_TRUE(printed_in_order({" VARIMAX ROTATED FACTOR MATRIX", " WORDS    V1   0.15840  -0.94199"}));
    }
}

TEST_F(FactorRotationTest, VarimaxOfIteratedPrincipalAxes) {
    assign_matrix(kSixTests);
    // The correlations come from matrix 6 on MATIN, not from the cases. The squared loadings of a
    // row add up to its communality, for V1 0.49271^2 + 0.57279^2 = 0.571, and over the six rows
    // to the printed 3.5635 within rounding, out of a total variance of 6.
    run({"Six", "M=6", "VARS=V1-V6 KAISER COMM=(SMR,MAXC=25) VARIMAX"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({
        "        0             0.020157662             0.020157662",
        "        1             0.310303063             0.290145401",
        " GENERAL  V1  -0.49271  -0.57279",
        " PICTURE  V2  -0.15428  -0.59710",
        " BLOCKS   V3  -0.18216  -0.88426",
        " MAZE     V4  -0.12905  -0.43740",
        " READING  V5  -0.91622  -0.20390",
        " VOCAB    V6  -0.81148  -0.22285",
        "  COMMON VARIANCE = 3.5635",
    }));
}

TEST_F(FactorRotationTest, RotatedMatricesAreStoredAndWritten) {
    // Both names are assigned before the run, since WRITE sends the matrices to them while M=8 and
    // M=9 keep the matrices under those numbers.
    ASSERT_EQ(core::assign_file("VARIMAX", path("varimax.mat")), core::AssignStatus::Done);
    ASSERT_EQ(core::assign_file("OBLIMIN", path("oblimin.mat")), core::AssignStatus::Done);
    run({"Matrices", "", "VARS=V1-V5 KAISER VARIMAX=(M=8,WRITE,TITLE='Rotated') OBLIMIN=(M=9,WRITE)"});
    ASSERT_FALSE(core::aborted());
    // The 23 characters are the first record, its CR LF and the title record: 8 + 2 + 13.
    EXPECT_EQ(contents("varimax.mat").substr(0, 23), "MATRIX,8\r\nTITLE,Rotated");
    core::MatrixContents varimax;
    // This test assigns no MATIN file of its own, so the read depends on the matrix the command
    // kept under number 8.
    core::read_matrix_file("MATIN", 8, "N", varimax, false);
    EXPECT_EQ(varimax.row_count, 5);
    EXPECT_EQ(varimax.column_count, 2);
    // The tolerance is half a unit of the fifth decimal, the precision of the listing.
    EXPECT_NEAR(varimax.values[0], 0.15840, 5e-6);

    core::MatrixContents t;
    core::read_matrix_file("MATIN", 9, "N", t, false);
    ASSERT_EQ(t.row_count, 2);
    EXPECT_EQ(t.column_count, 2);
    EXPECT_EQ(core::trim(t.column_names[1]), "FACTOR 2");
    // T by columns: (-0.88011, -0.62425), (0.47478, -0.78122).
    EXPECT_NEAR(t.values[0], -0.88011, 5e-6);
    EXPECT_NEAR(t.values[1], -0.62425, 5e-6);
    EXPECT_NEAR(t.values[2], 0.47478, 5e-6);
    EXPECT_NEAR(t.values[3], -0.78122, 5e-6);
    EXPECT_NE(contents("oblimin.mat").find("MATRIX,9"), std::string::npos);
}

TEST_F(FactorRotationTest, OneFactorSkipsBothRotations) {
    run({"One", "", "VARS=V1-V5 KAISER MAXF=1 VARIMAX OBLIMIN"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" ***** Only one factor--skipping VARIMAX rotation",
                                  " ***** Only one factor--skipping OBLIMIN rotation"}));
    // Both rotations print a heading with these capitals, so one search covers the two; the skip
    // messages say "rotation" in small letters and do not match.
    EXPECT_FALSE(printed_containing("FACTOR ROTATION"));
}

TEST_F(FactorRotationTest, ZeroRowStaysZero) {
    // A variable without communality is not scaled by 1/sqrt(0).
    FactorModuleData& data = factor_module_data();
    // No command fills the module data here, so the counts set by hand must agree with the three
    // rows and two columns put into `work` below.
    data.spec.variable_count = 3;
    data.factor_count = 2;
    FactorWork work;
    work.prepare_analysis(3);
    work.analysis_variables = {1, 2, 3};
    work.column_numbers = {1, 2, 3, 4};
    work.factor_labels.assign(4, std::string(kLabelLength, ' '));
    const double a[3][2] = {{0.8, 0.3}, {0.0, 0.0}, {0.4, -0.7}};
    // Loadings are addressed from 1 and communalities from 0, hence the shifts. Each communality
    // is the sum of squares of its row: 0.73, 0 and 0.65.
    for (int i = 1; i <= 3; ++i) {
        work.loadings(i, 1) = a[i - 1][0];
        work.loadings(i, 2) = a[i - 1][1];
        work.communalities[static_cast<std::size_t>(i - 1)] = a[i - 1][0] * a[i - 1][0] + a[i - 1][1] * a[i - 1][1];
    }
    data.correlation_singular = true;  // no score coefficients
    rotate_varimax(work);
    // Turning a row of zeros gives exact zeros, so no tolerance is needed; a NaN would compare
    // unequal and fail.
    EXPECT_EQ(work.loadings(2, 1), 0.0);
    EXPECT_EQ(work.loadings(2, 2), 0.0);
    // A NaN from the zero row could also enter the sums over variables that set the rotation
    // angle, and through the angle reach the other rows.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_TRUE(std::isfinite(work.loadings(i, j)));
    // The rotation keeps the communalities.
    EXPECT_NEAR(work.loadings(3, 1) * work.loadings(3, 1) + work.loadings(3, 2) * work.loadings(3, 2), 0.65, 1e-12);
}

TEST_F(FactorRotationTest, ObliminAfterVarimax) {
    run({"Oblimin", "", "VARS=V1-V5 KAISER VARIMAX OBLIMIN"});
    ASSERT_FALSE(core::aborted());
    // DIFFERENCE is the old criterion minus the new, so a fall is positive: -1.601444 + 1.944143 =
    // 0.342699. The matrices depend on each other: D is sqrt(1 - 0.17850^2) = 0.98394, and the
    // pattern is V divided by D, as in 0.95328 / 0.98394 = 0.96884. With two factors the primary
    // correlation is the reference one with its sign changed.
    EXPECT_TRUE(printed_in_order({
        " OBLIMIN FACTOR ROTATION",
        " GAMMA = 0.50",
        "    CYCLE   CRITERION VALUE    DIFFERENCE       CONVERGENCE    ITERATIONS",
        "      0         -1.601444",
        "      1         -1.944143        0.342699       0.00008992           7",
        "      2         -1.982304        0.038161       0.00009000           4",
        "      3         -1.983814        0.001510       0.00001791           4",
        "      4         -1.983874        0.000060       0.00007309           2",
        " REFERENCE STRUCTURE V",
        " (Normalized Solution)",
        " WORDS    V1  -0.22993   0.95328",
        " READING  V2   0.35158   0.77065",
        " MIXED    V3   0.66486   0.53181",
        " BLOCKS   V4   0.96749  -0.13595",
        " MAZES    V5   0.92033   0.04367",
        " TRANSFORMATION LAMBDA",
        "  FACTOR 1   -0.78122  -0.47478",
        "  FACTOR 2    0.62425  -0.88011",
        " REFERENCE FACTOR CORRELATIONS",
        "  FACTOR 2   -0.17850   1.00000",
        " DIAGONAL MATRIX D",
        "    0.98394   0.98394",
        " PRIMARY PATTERN P",
        " WORDS     V1  -0.23368   0.96884",
        " READING   V2   0.35732   0.78323",
        " MIXED     V3   0.67571   0.54049",
        " BLOCKS    V4   0.98328  -0.13817",
        " MAZES     V5   0.93535   0.04438",
        " TRANSFORMATION T",
    }));
    // Each row of T shows its whole label.
    EXPECT_EQ(row_values("  FACTOR 1  ", index_of(" TRANSFORMATION T")), (std::vector<double>{-0.88011, 0.47478}));
    // Rows labelled FACTOR 2 stand in several tables, so the search begins at the heading of T.
    // index_of compares whole lines and therefore passes over TRANSFORMATION MATRIX and
    // TRANSFORMATION LAMBDA.
    EXPECT_EQ(row_values("  FACTOR 2  ", index_of(" TRANSFORMATION T")), (std::vector<double>{-0.62425, -0.78122}));
    // The structure is the pattern times the primary correlations: for V1 on factor 1, -0.23368 +
    // 0.96884 * 0.17850 = -0.06074. The contribution below the diagonal is the joint part of the
    // two correlated factors; with it the sum is the common variance varimax had, 2.48061 +
    // 0.11579 + 1.86528 = 4.46168.
    EXPECT_TRUE(printed_in_order({
        " PRIMARY FACTOR CORRELATIONS",
        "  FACTOR 2    0.17850   1.00000",
        " PRIMARY FACTOR CONTRIBUTIONS",
        "  FACTOR 1    2.48061   0.00000",
        "  FACTOR 2    0.11579   1.86528",
        "    SUM = 4.4617",
        " PRIMARY STRUCTURE S",
        " WORDS     V1  -0.06074   0.92712",
        " READING   V2   0.49713   0.84701",
        " MIXED     V3   0.77219   0.66110",
        " BLOCKS    V4   0.95862   0.03734",
        " MAZES     V5   0.94328   0.21134",
    }));
    // The varimax table of this run also ends at cycle 4, so its rows cannot match this text
    // either.
    EXPECT_FALSE(printed_containing("      5    "));

    // The identities of the oblique solution, on the printed values: the
    // pattern times T gives back the unrotated loadings.
    const double p[5][2] = {{-0.23368, 0.96884}, {0.35732, 0.78323}, {0.67571, 0.54049},
                            {0.98328, -0.13817}, {0.93535, 0.04438}};
    const double t[2][2] = {{-0.88011, 0.47478}, {-0.62425, -0.78122}};
    const double unrotated[5][2] = {{-0.39913, -0.86782}, {-0.80341, -0.44223}, {-0.93210, -0.10143},
                                    {-0.77914, 0.57478}, {-0.85092, 0.40941}};
    // For V1 on factor 1: 0.23368 * 0.88011 - 0.96884 * 0.62425 = -0.39914, against -0.39913. The
    // tolerance leaves room for the rounding of five-decimal factors, which adds up over the
    // products.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(p[i][0] * t[0][j] + p[i][1] * t[1][j], unrotated[i][j], 3e-5);
}

TEST_F(FactorRotationTest, ObliminStartingFromTheUnrotatedMatrix) {
    // The second cycle falls faster than the first: it must not be taken
    // for divergence.
    run({"Oblimin", "", "VARS=V1-V5 KAISER OBLIMIN"});
    ASSERT_FALSE(core::aborted());
    const std::size_t from = index_of(" OBLIMIN FACTOR ROTATION");
    // Without varimax the search starts much higher, at 1.692088 instead of -1.601444, and needs
    // two more cycles to reach nearly the same end.
    const std::vector<double> history = {1.692088, 0.812560, -1.621548, -1.967798, -1.983246, -1.983845, -1.983875};
    for (std::size_t cycle = 0; cycle < history.size(); ++cycle) {
        const std::vector<double> row = row_values("      " + std::to_string(cycle) + " ", from);
        // A missing row comes back empty, so the test has to stop before row[0] is read.
        ASSERT_FALSE(row.empty()) << cycle;
        EXPECT_EQ(row[0], history[cycle]) << cycle;
    }
    // Under the plain divergence test cycle 2 (D 2.434108 against H 0.879528)
    // would have ended it.
    EXPECT_EQ(row_values("      2 ", from)[1], 2.434108);
    EXPECT_FALSE(printed_containing("      7    "));
    EXPECT_FALSE(printed_containing("CANCELLED"));
    // The result agrees with the one reached from varimax to about four decimals, not five
    // (0.17845 against 0.17850), because the iteration stops at small changes, not at the exact
    // minimum.
    EXPECT_TRUE(printed_in_order({" PRIMARY PATTERN P", " WORDS     V1  -0.23372   0.96882",
                                  " READING   V2   0.35728   0.78327", " MIXED     V3   0.67568   0.54055",
                                  " BLOCKS    V4   0.98327  -0.13809", " MAZES     V5   0.93534   0.04446",
                                  " PRIMARY FACTOR CORRELATIONS", "  FACTOR 2    0.17845   1.00000"}));
}

TEST_F(FactorRotationTest, ObliminOfTheSixAbilityTests) {
    struct Case {
        std::string rotations;
        int last_cycle;
        std::string correlation;
    };
    // The start changes the number of cycles but not the correlation, while GAMMA=0 gives more
    // strongly correlated factors. That case must stay last: the checks after the loop read its
    // listing.
    for (const Case& c : {Case{"VARIMAX OBLIMIN", 5, "0.33203"}, Case{"OBLIMIN", 6, "0.33203"},
                          Case{"OBLIMIN=(GAMMA=0)", 6, "0.55767"}}) {
        restart();
        // restart() resets the modules and writes the five-test data again, so the matrix is
        // assigned anew for each case.
        assign_matrix(kSixTests);
        run({"Six", "M=6", "VARS=V1-V6 KAISER COMM=(SMR,MAXC=25) " + c.rotations});
        SCOPED_TRACE(c.rotations);
        ASSERT_FALSE(core::aborted());
        const std::size_t from = index_of(" OBLIMIN FACTOR ROTATION");
        // A full row has the criterion, difference, convergence and iterations; cycle 0 shows the
        // criterion alone.
        EXPECT_EQ(row_values("      " + std::to_string(c.last_cycle) + " ", from).size(), 4u);
        EXPECT_TRUE(row_values("      " + std::to_string(c.last_cycle + 1) + " ", from).empty());
        EXPECT_TRUE(printed_in_order({" PRIMARY FACTOR CORRELATIONS", "  FACTOR 2    " + c.correlation + "   1.00000"},
                                     from));
    }
    // GAMMA=0 without MINROOT leaves the shift at 0: the criterion is the
    // independent minimum.
    EXPECT_EQ(row_values("      6 ", index_of(" OBLIMIN FACTOR ROTATION"))[0], 0.713591);
    EXPECT_TRUE(printed_containing(" GAMMA = 0.00"));
}

TEST_F(FactorRotationTest, RawObliminTitle) {
    run({"Raw", "", "VARS=V1-V5 KAISER OBLIMIN=(RAW)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" REFERENCE STRUCTURE V", "  (Raw Solution)"}));
}

TEST_F(FactorRotationTest, ObliminStoppingRule) {
    // (cycle, D, N) in turn, with CONV 0.05 and NQ 3: what each cycle decides.
    struct Step {
        int cycle;
        // Positive when the criterion fell, negative when it rose.
        double change;
        int iterations;
        ObliminCycle expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    using enum ObliminCycle;
    // H is the size of the change before. After a change of 0.2 a rise may reach 1.5 * 0.2 = 0.3,
    // so -0.29 goes on and -0.31 diverges. After a quiet cycle a rise of 5.0 is let through, but
    // it becomes the next H: 8.0 exceeds 1.5 * 5.0 = 7.5 and diverges.
    const std::vector<Case> cases = {
        {"three quiet cycles in a row end it",
         {{1, 0.3, 7, Continue}, {2, 0.04, 4, Continue}, {3, 0.001, 4, Continue}, {4, 0.0001, 2, Converged}}},
        {"a cycle without power iterations is quiet whatever D",
         {{1, 0.3, 7, Continue}, {2, 0.2, 0, Continue}, {3, 0.1, 0, Continue}, {4, 0.3, 0, Converged}}},
        {"a noisy cycle resets the count",
         {{1, 0.3, 7, Continue}, {2, 0.01, 4, Continue}, {3, 0.02, 4, Continue}, {4, 0.2, 4, Continue},
          {5, 0.01, 4, Continue}, {6, 0.01, 4, Continue}, {7, 0.01, 4, Converged}}},
        {"a rising criterion beyond 1.5 H diverges", {{1, 0.2, 7, Continue}, {2, -0.31, 4, Diverged}}},
        {"a falling one goes on", {{1, 0.2, 7, Continue}, {2, 2.4, 4, Continue}}},
        {"a rise within 1.5 H goes on", {{1, 0.2, 7, Continue}, {2, -0.29, 4, Continue}}},
        {"a rise right after quiet cycles only resets the count",
         {{1, 0.2, 7, Continue}, {2, 0.01, 4, Continue}, {3, -5.0, 4, Continue}, {4, -8.0, 4, Diverged}}},
        {"cycle 1 is never judged", {{1, -100.0, 7, Continue}}},
        {"a criterion that is not finite diverges", {{1, 0.2, 7, Continue}, {2, std::nan(""), 4, Diverged}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The quiet count and the previous change carry over from step to step within a case, so
        // the steps must run in order and each case starts from zero.
        int quiet = 0;
        double previous = 0.0;
        for (const Step& step : c.steps)
            EXPECT_EQ(judge_oblimin_cycle(step.cycle, step.change, step.iterations, 0.05, 3, quiet, previous),
                      step.expected)
                << "cycle " << step.cycle;
    }
}

TEST_F(FactorRotationTest, ObliminCycleLimitEndsTheIteration) {
    // Fixture C after varimax (kept as matrix 8), normalised, with CONV and
    // TOL too small to ever settle: three cycles, then the cancellation.
    run({"Varimax", "", "VARS=V1-V5 KAISER VARIMAX=(M=8)"});
    core::MatrixContents varimax;
    core::read_matrix_file("MATIN", 8, "N", varimax, false);
    ASSERT_EQ(varimax.values.size(), 10u);
    ColumnMatrix v(5, 2);
    for (int i = 1; i <= 5; ++i) {
        // The values lie column by column, five to a column: variable i has its first loading at i
        // - 1 and its second at i + 4. Dividing by the row length gives each row unit length.
        const double x = varimax.values[static_cast<std::size_t>(i - 1)];
        const double y = varimax.values[static_cast<std::size_t>(i + 4)];
        v(i, 1) = x / std::sqrt(x * x + y * y);
        v(i, 2) = y / std::sqrt(x * x + y * y);
    }
    // Taken after the varimax run, so the checks below see just the lines the direct call prints.
    const std::size_t from = printed().size();
    ColumnMatrix lambda(2, 2);
    ColumnMatrix cr(2, 2);
    // Both matrices start as identities: nothing is rotated yet, and the reference factors are
    // uncorrelated.
    lambda(1, 1) = lambda(2, 2) = cr(1, 1) = cr(2, 2) = 1.0;
    FactorAnalysisSpec spec;
    spec.oblimin_convergence = 1e-30;
    spec.oblimin_tolerance = 1e-30;
    spec.oblimin_min_root = 0.05 * 0.5 * 25.0;
    // The last argument is the cycle limit; reaching it returns false. Row 3 must therefore be
    // complete and row 4 absent.
    EXPECT_FALSE(iterate_oblimin(v, lambda, cr, 5, 2, spec, 3));
    EXPECT_TRUE(printed_in_order({"      0         -1.601444", " ***** ROTATION NOT CONVERGING;"}, from));
    EXPECT_EQ(row_values("      3 ", from).size(), 4u);
    EXPECT_TRUE(row_values("      4 ", from).empty());
    // V = A Lambda with unit columns in Lambda.
    for (int p = 1; p <= 2; ++p) EXPECT_NEAR(lambda(1, p) * lambda(1, p) + lambda(2, p) * lambda(2, p), 1.0, 1e-12);
}

}  // namespace
}  // namespace kalv::factor
