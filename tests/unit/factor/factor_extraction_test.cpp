// Extraction: the roots table, the determinant and squared multiple
// correlations, the number of factors, principal components and iterated
// principal axes, and the final report. The numbers are R's (eigen, cor,
// solve; tests/e2e/factor_components/SOURCE.md), the signs those of the
// Householder and QL computation.
#include "factor_test_fixture.h"

#include "core/matrix/matrix_files.h"
#include "factor/factor_analysis/factor_work.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace kalv::factor {
namespace {

// Runs whole FACTOR_ANALYSIS statements and compares the printed listing with known numbers. An
// analysis first extracts principal components with unities in the diagonal; COMM= adds a second
// pass with communalities there, which MAXC= repeats until they settle. The tests follow that path
// through the roots, the number of factors, the loadings and the communalities, and then cover
// singular input, a failed eigen analysis, residuals and the matrix file. A test that runs a
// second statement calls restart first, so that the listing it searches belongs to that run.
class FactorExtractionTest : public FactorCommandTest {};

TEST_F(FactorExtractionTest, PrincipalComponentsOfTheFiveTests) {
    run({"Five tests", "", "VARS=V1-V5 KAISER"});
    ASSERT_FALSE(core::aborted());
    // With unities in the diagonal the roots sum to the number of variables, so the percentages
    // are shares of 5: 3.00470 / 5 = 60.09%.
    EXPECT_EQ(lines_after(" PRINCIPAL COMPONENTS ANALYSIS", 17),
              (std::vector<std::string>{"", " THE CHARACTERISTIC ROOTS", "", "            LAMBDA    PER CENT     CUMULATIVE",
                                        "", "     1      3.00470    60.09%        60.09%",
                                        "", "     2      1.45697    29.14%        89.23%",
                                        "", "     3      0.25357     5.07%        94.30%",
                                        "", "     4      0.17590     3.52%        97.82%",
                                        "", "     5      0.10886     2.18%       100.00%",
                                        "", "   SUM      5.00000", ""}));
    EXPECT_FALSE(printed_containing("CHARACTERISTIC VECTORS"));
    // The numbers hang together. The determinant is the product of the five roots. Kaiser's
    // criterion keeps the two roots above 1. The communality of V1 is the sum of its squared
    // loadings, 0.39913^2 + 0.86782^2 = 0.91243, and the share of the common variance is taken
    // from the sum of the communalities, 3.00470 / 4.46168 = 67.34%.
    EXPECT_TRUE(printed_in_order({
        " DETERMINANT (R) = 0.21256E-01",
        "      0.64261     0.65351     0.76755     0.81672     0.77230",
        " Kaiser's criterion used to determine the number of factors to retain.",
        " FACTOR MATRIX LOADINGS:",
        " WORDS    V1  -0.39913  -0.86782",
        " READING  V2  -0.80341  -0.44223",
        " MIXED    V3  -0.93210  -0.10143",
        " BLOCKS   V4  -0.77914   0.57478",
        " MAZES    V5  -0.85092   0.40941",
        " SUM SQUARED LOADINGS       3.00470    1.45697",
        " % TOTAL VARIANCE          60.09408   29.13943",
        " % COMMON VARIANCE         67.34475   32.65525",
        "     V1             1.00000        0.91243",
        "     V2             1.00000        0.84104",
        "     V3             1.00000        0.87909",
        "     V4             1.00000        0.93743",
        "     V5             1.00000        0.89168",
        "   SUM              5.00000        4.46168",
        "                             (COMMON VARIANCE)",
    }));

    restart();
    run({"Vectors", "P=VECT", "VARS=V1-V5 KAISER"});
    // A loading is the vector element times the square root of its root: -0.23026 * sqrt(3.00470)
    // = -0.39913, the first loading of V1 in the run above.
    EXPECT_TRUE(printed_in_order({"   SUM      5.00000", " CHARACTERISTIC VECTORS",
                                  " WORDS    V1  -0.23026  -0.71896   0.51056   0.21279   0.35231"}));
}

TEST_F(FactorExtractionTest, TwoTestsFromTheirMatrix) {
    assign_matrix(kTwoTests);
    run({"Two tests", "M=5", "VARS=V1-V2 KAISER"});
    ASSERT_FALSE(core::aborted());
    // These can be worked by hand from r = 0.6: roots 1 + r and 1 - r, determinant 1 - r^2 = 0.64,
    // squared multiple correlation r^2 = 0.36, loadings sqrt(1.6 / 2) = 0.89443 and communalities
    // 1.6 / 2 = 0.8.
    EXPECT_TRUE(printed_in_order({
        "     1      1.60000    80.00%        80.00%",
        "     2      0.40000    20.00%       100.00%",
        " DETERMINANT (R) = 0.64000",
        "      0.36000     0.36000",
        " Kaiser's criterion used to determine the number of factors to retain.",
        " TEST A  V1   0.89443",
        " TEST B  V2   0.89443",
        " SUM SQUARED LOADINGS       1.60000",
        " % TOTAL VARIANCE          80.00000",
        " % CUM. TOTAL VARIANCE     80.00000",
        " % COMMON VARIANCE        100.00000",
        " % CUM. COMMON VARIANCE   100.00000",
        "     V1             1.00000        0.80000",
        "   SUM              2.00000        1.60000",
    }));
}

TEST_F(FactorExtractionTest, SquaredMultipleCorrelationsStartTheSecondPass) {
    run({"SMR", "", "VARS=V1-V5 KAISER COMM=(SMR)"});
    ASSERT_FALSE(core::aborted());
    // The squared multiple correlations replace the unities in the diagonal, so the roots of the
    // second pass sum to their total, 3.65269, instead of 5. Such a reduced matrix may have
    // negative roots. The left column of the communalities holds the values the pass started from,
    // the right column those its two factors reproduce. The criterion is named before the second
    // pass, so the count comes from the first.
    EXPECT_TRUE(printed_in_order({
        " PRINCIPAL COMPONENTS ANALYSIS",
        " Kaiser's criterion used to determine the number of factors to retain.",
        " COMMUNALITIES INITIALIZED TO SQUARED MULTIPLE CORRELATIONS",
        " FACTOR ANALYSIS",
        "            LAMBDA    PER CENT     CUMULATIVE",
        "     1      2.75425",
        "     2      1.15709",
        "     3     -0.04903",
        "     4     -0.07607",
        "     5     -0.13354",
        "   SUM      3.65269",
        "     V1             0.64261        0.69545",
        "     V2             0.65351        0.71130",
        "     V3             0.76755        0.82127",
        "     V4             0.81672        0.87483",
        "     V5             0.77230        0.80848",
    }));
    // One roots table for the principal components and one for the second pass.
    EXPECT_EQ(count_lines(" THE CHARACTERISTIC ROOTS"), 2);
}

TEST_F(FactorExtractionTest, IteratedCommunalities) {
    run({"Iterated", "", "VARS=V1-V5 KAISER COMM=(SMR,MAXC=25)"});
    ASSERT_FALSE(core::aborted());
    // No CONV= is given, so the default 0.005 applies. The last pass moves V1 from 0.76910 to
    // 0.77271, a change of 0.00361 and the largest of the five, which is below the limit.
    EXPECT_TRUE(printed_in_order({
        " COMMUNALITIES INITIALIZED TO SQUARED MULTIPLE CORRELATIONS",
        " Communalities converged in 7 iterations.",
        " Convergence criterion for successive communality estimates = 0.00500",
        " FACTOR ANALYSIS",
        " WORDS    V1  -0.36282  -0.80067",
        " READING  V2  -0.74658  -0.42224",
        " MIXED    V3  -0.90661  -0.13852",
        " BLOCKS   V4  -0.80163   0.56046",
        " MAZES    V5  -0.82561   0.34160",
        "     V1             0.76910        0.77271",
        "     V2             0.73701        0.73566",
        "     V3             0.84149        0.84114",
        "     V4             0.95322        0.95673",
        "     V5             0.80068        0.79832",
    }));
    // The iteration passes print no roots.
    EXPECT_EQ(count_lines(" THE CHARACTERISTIC ROOTS"), 2);

    restart();
    run({"One cycle", "", "VARS=V1-V5 KAISER COMM=(SMR,MAXC=1)"});
    ASSERT_FALSE(core::aborted());
    // The first cycle changes V1 from 0.64261 to 0.69545, far more than 0.005. Running out of
    // cycles only prints a message: the final pass still runs, starting from the communalities of
    // the last cycle, which are the output column of the run without MAXC.
    EXPECT_TRUE(printed_in_order({
        " ***** Communalities did not converge in 1 iterations.",
        "     V1             0.69545        0.72334",
        "     V2             0.71130        0.73233",
        "     V3             0.82127        0.83826",
        "     V4             0.87483        0.90492",
        "     V5             0.80848        0.81669",
    }));
}

TEST_F(FactorExtractionTest, EstimatesStartTheSecondPassAndSetTheCount) {
    run({"Estimates", "", "VARS=V1-V5 KAISER COMM=(ESTI=(.7,.7,.7,.7,.7))"});
    ASSERT_FALSE(core::aborted());
    // The roots of the second pass sum to 5 * 0.7 = 3.5, the total of the estimates. Unlike with
    // SMR, the criterion stands after these roots, because here the second pass decides the number
    // of factors.
    EXPECT_TRUE(printed_in_order({
        " DETERMINANT (R) = 0.21256E-01",
        " COMMUNALITIES INITIALIZED TO ESTIMATES:",
        " COMMUNALITY ESTIMATES",
        "         0.70000    0.70000    0.70000    0.70000    0.70000",
        " FACTOR ANALYSIS",
        "     1      2.70470",
        "     2      1.15697",
        "     3     -0.04643",
        "     4     -0.12410",
        "     5     -0.19114",
        " Kaiser's criterion used to determine the number of factors to retain.",
        " FACTOR MATRIX LOADINGS:",
        "     V1             0.70000        0.74145",
        "     V2             0.70000        0.73633",
        "     V3             0.70000        0.79023",
        "     V4             0.70000        0.80880",
        "     V5             0.70000        0.78487",
    }));
    // A second such line would mean that the principal components pass had chosen a count too.
    EXPECT_EQ(count_lines(" Kaiser's criterion used to determine the number of factors to retain."), 1);
}

TEST_F(FactorExtractionTest, SixAbilityTestsIterated) {
    assign_matrix(kSixTests);
    run({"Six tests", "M=6", "VARS=V1-V6 KAISER COMM=(SMR,MAXC=25)"});
    ASSERT_FALSE(core::aborted());
    // V4 enters the last pass at 0.22586 although the factors give it only 0.20798. That gap of
    // 0.01788 exceeds the limit of 0.005, yet it does not hold up convergence, as the estimate is
    // kept from falling further.
    EXPECT_TRUE(printed_in_order({
        " Communalities converged in 11 iterations.",
        " GENERAL  V1  -0.75235  -0.06943",
        " PICTURE  V2  -0.52590  -0.32211",
        " BLOCKS   V3  -0.74553  -0.50920",
        " MAZE     V4  -0.39678  -0.22482",
        " READING  V5  -0.80049   0.49015",
        " VOCAB    V6  -0.73835   0.40373",
        // MAZE stays at its squared multiple correlation.
        "     V1             0.57153        0.57085",
        "     V2             0.38145        0.38033",
        "     V3             0.81123        0.81510",
        "     V4             0.22586        0.20798",
        "     V5             0.87641        0.88104",
        "     V6             0.71170        0.70817",
    }));

    restart();
    assign_matrix(kSixTests);
    run({"Six tests", "M=6", "VARS=V1-V6 KAISER COMM=(SMR,MAXC=25,HSQ)"});
    ASSERT_FALSE(core::aborted());
    // With HSQ the estimate of V4 may fall below its squared multiple correlation. It settles near
    // 0.2025, and the iteration takes one cycle more.
    EXPECT_TRUE(printed_in_order({" Communalities converged in 12 iterations.", "     V4             0.20258        0.20248"}));
}

TEST_F(FactorExtractionTest, NumberOfFactors) {
    struct Case {
        std::string statement;
        std::string criterion;  // the line naming it; empty: none
        int factors;
    };
    // The first root explains 60.09% of the variance and the first two 89.23%, so MINV=60 stops at
    // one factor and MINV=61 needs two. MAXF=1 caps the two factors that Kaiser's criterion would
    // keep, and the criterion is still named. Without an option all five factors stay.
    const Case cases[] = {
        {"VARS=V1-V5 MINV=60", " Enough factors retained to explain 60.00 % of the variance", 1},
        {"VARS=V1-V5 MINV=61", " Enough factors retained to explain 61.00 % of the variance", 2},
        {"VARS=V1-V5 MAXF=1 KAISER", " Kaiser's criterion used to determine the number of factors to retain.", 1},
        {"VARS=V1-V5", "", 5},
    };
    for (const Case& c : cases) {
        restart();
        run({"Count", "", c.statement});
        ASSERT_FALSE(core::aborted()) << c.statement;
        if (!c.criterion.empty()) {
            EXPECT_TRUE(was_printed(c.criterion)) << c.statement;
        }
        EXPECT_TRUE(printed_containing("FACTOR " + std::to_string(c.factors))) << c.statement;
        // The absence of the next number fixes the count from above; the line before only shows
        // that at least this many factors were printed.
        EXPECT_FALSE(printed_containing("FACTOR " + std::to_string(c.factors + 1))) << c.statement;
    }
}

TEST_F(FactorExtractionTest, IdentityRetainsNoFactor) {
    assign_matrix({"MATRIX,20", "TITLE,Identity", "CASES,40", "NAMES,V1 A,V2 B,V3 C", "V1 A,1", "V2 B,0,1",
                   "V3 C,0,0,1", "MEANS,0,0,0", "STD,1,1,1"});
    // All three roots are exactly 1, and Kaiser's criterion wants more than 1, so nothing is
    // retained. The rotation and the matrix output are asked for on purpose: without factors both
    // must be passed over without aborting the run. The rotation's message speaks of one factor in
    // this case too.
    run({"Identity", "M=20", "VARS=V1-V3 KAISER VARIMAX FMATRIX=21"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines("     1      1.00000    33.33%        33.33%"), 1);
    EXPECT_TRUE(printed_in_order({" DETERMINANT (R) = 1.0000", "      0.00000     0.00000     0.00000",
                                  " Kaiser's criterion used to determine the number of factors to retain.",
                                  " No factors retained", " ***** Only one factor--skipping VARIMAX rotation"}));
    EXPECT_FALSE(printed_containing("FACTOR MATRIX"));
    EXPECT_FALSE(printed_containing("COMMUNALITY ESTIMATES"));
}

TEST_F(FactorExtractionTest, SingularMatrixBehavesAsUnities) {
    // V6 = V1 + V2.
    write_five_tests_with_their_sum();
    // The exact sum makes the correlation matrix singular, so it has no inverse to take squared
    // multiple correlations from. The SMR request then falls away: the analysis stays with
    // unities, prints two factors and has no second pass.
    run({"Singular", "", "VARS=V1-V6 KAISER COMM=(SMR)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" ***** Correlation matrix is singular; SMR's can't be used for",
                                  "       communalities and score coefficients can't be calculated.",
                                  " Kaiser's criterion used to determine the number of factors to retain.",
                                  " FACTOR MATRIX LOADINGS:"}));
    EXPECT_FALSE(printed_containing("DETERMINANT"));
    EXPECT_FALSE(printed_containing("H-SQUARED"));
    EXPECT_FALSE(printed_containing("INITIALIZED"));
    EXPECT_TRUE(printed_containing("FACTOR 2"));
    EXPECT_FALSE(printed_containing("FACTOR 3"));
    EXPECT_EQ(count_lines(" PRINCIPAL COMPONENTS ANALYSIS"), 1);
}

TEST_F(FactorExtractionTest, FailedEigenAnalysisSkipsTheAnalysis) {
    // DIAG=MAXC=1 limits the eigen analysis to one iteration, too few for the first root. Only
    // this analysis is given up; the next one runs and keeps its number 2.
    run({"Limit", "", "VARS=V1-V5 DIAG=MAXC=1", "VARS=V1-V5 KAISER"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" ***** Error in computing eigenvalue 1",
                                  "       (convergence not reached in 1 iterations)", " ANALYSIS 2",
                                  " PRINCIPAL COMPONENTS ANALYSIS"}));
    // The only such heading belongs to the second analysis, so the failure comes before the first
    // one prints its own.
    EXPECT_EQ(count_lines(" PRINCIPAL COMPONENTS ANALYSIS"), 1);
    // At least three other lines must stand between the message and the next analysis.
    EXPECT_LT(index_of("       (convergence not reached in 1 iterations)") + 3, index_of(" ANALYSIS 2"));
}

TEST_F(FactorExtractionTest, ResidualMatrices) {
    run({"Residuals", "", "VARS=V1-V5 KAISER NRES=1"});
    ASSERT_FALSE(core::aborted());
    // Off the diagonal this is the correlation less the product of the two first loadings. The
    // diagonal starts from the communality, not from 1: for V1 it is 0.91243 - 0.39913^2 =
    // 0.75312, which is the square of the second loading.
    EXPECT_TRUE(printed_in_order({
        " Residual correlation matrix 1",
        " Associated eigenvalue = 3.00",
        " Percent explained variance = 60.09",
        " Cumulative percent explained variance= 60.09",
        " WORDS    V1   0.75312   0.29074   0.06752  -0.47665  -0.30637",
        " READING  V2   0.29074   0.19557  -0.01468  -0.25224  -0.22407",
        " MIXED    V3   0.06752  -0.01468   0.01029  -0.08121  -0.08716",
        " BLOCKS   V4  -0.47665  -0.25224  -0.08121   0.33038   0.19090",
        " MAZES    V5  -0.30637  -0.22407  -0.08716   0.19090   0.16762",
    }));
    EXPECT_FALSE(printed_containing("Residual correlation matrix 2"));

    // The second subtracts the second factor too: a zero diagonal.
    restart();
    run({"Residuals", "", "VARS=V1-V5 KAISER NRES=2"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> second = lines_after(" Residual correlation matrix 2", 12);
    ASSERT_EQ(second.size(), 12u);
    EXPECT_EQ(second[1], " Associated eigenvalue = 1.46");
    EXPECT_EQ(second[3], " Cumulative percent explained variance= 89.23");
    // Elements 7 to 11 are the rows of V1 to V5, so this and the next check look at the first and
    // the last diagonal element. The spaces in front of the number also rule out a negative zero.
    EXPECT_EQ(second[7].substr(0, 23), " WORDS    V1   0.00000 ");
    EXPECT_TRUE(second[11].ends_with("   0.00000")) << second[11];
}

TEST_F(FactorExtractionTest, SquaredLoadings) {
    run({"Squares", "P=SQL", "VARS=V1-V5 KAISER"});
    ASSERT_FALSE(core::aborted());
    // Across a row the squares add up to the communality, 0.15931 + 0.75312 = 0.91243; down a
    // column they add up to the root of the factor.
    EXPECT_TRUE(printed_in_order({" SQUARED LOADINGS", "                                                 OUTPUT",
                                  "                   FACTOR 1      FACTOR 2 COMMUNALITIES",
                                  " WORDS     V1       0.15931       0.75312       0.91243", " SUM SQUARED LOADINGS",
                                  "            3.00470       1.45697       4.46168"}));
}

TEST_F(FactorExtractionTest, FactorMatrixFile) {
    ASSERT_EQ(core::assign_file("FMATRIX", path("loadings.mat")), core::AssignStatus::Done);
    run({"Loadings", "", "VARS=V1-V5 KAISER FMATRIX=7 WRITE TITLE='Five tests'"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(contents("loadings.mat").substr(0, 26), "MATRIX,7\r\nTITLE,Five tests");
    EXPECT_NE(contents("loadings.mat").find("CASES,12\r\nNAMES,V1 FACTOR 1,V2 FACTOR 2\r\n"
                                            "V1 WORDS,-0.39913392,-0.86782396\r\n"),
              std::string::npos);
    core::MatrixContents matrix;
    core::read_matrix_file("MATIN", 7, "N", matrix, false);
    EXPECT_EQ(matrix.row_count, 5);
    EXPECT_EQ(matrix.column_count, 2);
    // The values run down the columns: with five rows, index 9 is row 5 of column 2, the loading
    // of V5 on the second factor.
    EXPECT_NEAR(matrix.values[9], 0.40941443, 1e-8);

    // Without WRITE only the session copy.
    restart();
    // The file is assigned here as well, so its absence afterwards comes from the missing WRITE
    // and not from a missing file name.
    ASSERT_EQ(core::assign_file("FMATRIX", path("none.mat")), core::AssignStatus::Done);
    run({"Loadings", "", "VARS=V1-V3 KAISER FMATRIX=8"});
    ASSERT_FALSE(core::aborted());
    EXPECT_FALSE(std::filesystem::exists(path("none.mat")));
    core::MatrixContents copy;
    core::read_matrix_file("MATIN", 8, "N", copy, false);
    EXPECT_EQ(copy.row_count, 3);
}

TEST(FactorCommunalityLineTest, RecodeVariablesReadR) {
    // A negative variable number prints as R with its absolute value. The returned line begins
    // with 0 where the listings in the tests above show a blank.
    EXPECT_EQ(communality_line(-12, 1.0, 0.5), "0    R12            1.00000        0.50000");
    EXPECT_EQ(communality_line(3, 0.25, 0.75), "0    V3             0.25000        0.75000");
}

}  // namespace
}  // namespace kalv::factor
