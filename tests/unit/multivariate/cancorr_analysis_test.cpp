// CANCORR from MATIN: one pair of variables, the zero root of a partition
// without correlations, a perfect correlation, and the refused matrices.
// Independent values: R (tests/e2e/cancorr_matin/SOURCE.md).
#include "cancorr_test_fixture.h"

#include <cmath>
#include <limits>

namespace kalv::multivariate {
namespace {

// Anchor for reading the table of roots: lines_after looks this text up and returns the rows that
// follow it, so it must match the printed heading.
const std::string kRootsHeading =
    " Roots Removed   Canonical R   R-squared  Chi-Square   DF    Wilks' Lambda  Prob";

// Fixture Z: V1-V3 against V4-V6, V3 and V6 uncorrelated with everything.
const std::vector<std::string> kZeroRootRows = {
    "1", "0.3,1", "0,0,1", "0.5,0.1,0,1", "0.2,0.4,0,0.25,1", "0,0,0,0,0,1",
};

// With one variable on each side the only canonical correlation is the absolute value of r, so the
// statistics can be worked out by hand from 0.6.
TEST_F(CancorrTest, OnePairFromAFullOrALowerTriangleMatrix) {
    // The same matrix stored in full and as a lower triangle, and with r = -0.6.
    matrix_file(correlation_file(1, 50, {"1,0.6", "0.6,1"}), "full.mat");
    run({"Full", "V=V1/V2 M=1"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> full = printed();
    // With r = 0.6, Wilks is 1 - 0.36 = 0.64, Pillai is 0.36, and Hotelling and Roy are both 0.36
    // / 0.64 = 0.5625. Chi-square is -(50 - 1 - 3/2) ln 0.64 = 47.5 * 0.4463 = 21.20, on 1 * 1
    // degrees of freedom.
    EXPECT_TRUE(printed_in_order({" Wilks' lambda            0.64000000", " Pillai's Trace           0.36000000",
                                  " Hotelling-Lawley Trace   0.56250000", " Roy's Greatest Root      0.56250000",
                                  " Chi-Square 21.2  DF 1  PROB 0.000"}));
    // One root, no line after it.
    EXPECT_EQ(lines_after(kRootsHeading, 2),
              (std::vector<std::string>{
                  "          0         0.6000       0.360       21.20       1       0.640      0.000"}));

    // The mark is taken before the second run, so that printed_since returns the second listing
    // without the first.
    const std::size_t lower = mark();
    matrix_file(correlation_file(2, 50, {"1", "0.6,1"}), "lower.mat");
    run({"Lower", "V=V1/V2 M=2"});
    std::vector<std::string> from_lower = printed_since(lower);
    // The two runs carry different titles, so the comparison starts at the first line about the
    // partitions. A listing without that line gives an empty vector.
    const auto after_title = [](std::vector<std::string> lines) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.starts_with(" Number of variables"); });
        return std::vector<std::string>(at, lines.end());
    };
    EXPECT_EQ(after_title(from_lower), after_title(full));

    // A negative r must change the weights and not the root: the canonical correlation stays 0.6
    // and the sign moves into partition 1.
    const std::size_t negative = mark();
    matrix_file(correlation_file(3, 50, {"1", "-0.6,1"}), "negative.mat");
    run({"Negative", "V=V1/V2 M=3"});
    // The partition 2 weight is 1, so the partition 1 weight is r * 1 / 0.6 = -0.6 / 0.6 = -1.
    EXPECT_EQ(lines_after(" Partition 1, columnwise", 2, negative),
              (std::vector<std::string>{"           1", "    1 -1.000"}));
    EXPECT_EQ(lines_after(" Partition 2, columnwise", 2, negative),
              (std::vector<std::string>{"           1", "    1  1.000"}));
    // The first 26 characters hold the count of removed roots and the canonical R. The later
    // columns are left to the run with r = 0.6.
    EXPECT_EQ(lines_after(kRootsHeading, 1, negative)[0].substr(0, 26), "          0         0.6000");
}

// V3 and V6 correlate with nothing, so the third canonical correlation is 0. The command must
// still finish and print stars only where a weight is undefined.
TEST_F(CancorrTest, AZeroRootEndsNormallyWithUndefinedWeights) {
    matrix_file(correlation_file(4, 40, kZeroRootRows));
    run({"Zero root", "V=V1,V2,V3/V4,V5,V6 M=4"});
    ASSERT_FALSE(aborted());
    // Root 3's partition-1 weights divide by r = 0.
    EXPECT_EQ(lines_after(" Partition 1, columnwise", 4),
              (std::vector<std::string>{"           1      2      3", "    1  0.990 -0.345 ******",
                                        "    2  0.033  1.048 ******", "    3  0.000  0.000 ******"}));
    // The squared correlations are 0.2561, 0.1483 and 0. Wilks is 0.7439 * 0.8517 * 1 = 0.6336,
    // Pillai is their sum 0.4044, and Roy is 0.2561 / 0.7439 = 0.3443. Hotelling adds 0.1483 /
    // 0.8517 = 0.1741 to Roy for 0.5184; the zero root adds nothing.
    EXPECT_TRUE(printed_in_order({" Wilks' lambda            0.63358242", " Pillai's Trace           0.40439560",
                                  " Hotelling-Lawley Trace   0.51838490", " Roy's Greatest Root      0.34427479",
                                  " Chi-Square 16.2  DF 9  PROB 0.063"}));
    // Each row tests the roots that are left, so the degrees of freedom fall as 3 * 3, 2 * 2, 1 *
    // 1. With two roots removed lambda is 1, hence chi-square 0 and probability 1.
    EXPECT_EQ(lines_after(kRootsHeading, 3),
              (std::vector<std::string>{
                  "          0         0.5061       0.256       16.20       9       0.634      0.063",
                  "          1         0.3851       0.148        5.70       4       0.852      0.223",
                  "          2         0.0000       0.000        0.00       1       1.000      1.000"}));
}

// Calls the analysis directly on the matrix of the zero-root listing, to check more digits than
// the listing prints.
TEST(CancorrAnalysis, WeightsOfTheZeroRootFixture) {
    std::vector<double> matrix(36, 0.0);
    // Short rows are filled with zeros by the language. The loop below reads only j <= i, so the
    // zeros above the diagonal never reach the matrix.
    const double lower[6][6] = {{1}, {0.3, 1}, {0, 0, 1}, {0.5, 0.1, 0, 1}, {0.2, 0.4, 0, 0.25, 1}, {0, 0, 0, 0, 0, 1}};
    // Each value goes to both mirrored places: 0.5 at i = 3, j = 0 is stored at 18 and at 3. The
    // result is symmetric, so it reads the same by rows or by columns.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j <= i; ++j) matrix[static_cast<std::size_t>(i * 6 + j)] = matrix[static_cast<std::size_t>(j * 6 + i)] = lower[i][j];
    CanonicalAnalysis analysis;
    ASSERT_EQ(analyse_canonical_correlations(matrix, 3, 40, analysis), CanonicalStatus::Done);
    // R: b normalised to b'R22 b = 1, its largest element positive; a = R11^-1 R12 b / r.
    const double b[] = {0.93874471, 0.18225022, 0.0};
    // For the first element, R12 b is (0.5058, 0.1668, 0). Solving with the 0.3 correlation gives
    // (0.5058 - 0.3 * 0.1668) / 0.91 = 0.5009, and dividing by r = 0.5061 gives 0.9897.
    const double a[] = {0.989725705, 0.032632218, 0.0};
    // The first three entries of each weight array belong to the largest root. The undefined
    // weights of the third root are not compared.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(analysis.weights2[i], b[i], 1e-7) << i;
        EXPECT_NEAR(analysis.weights1[i], a[i], 1e-7) << i;
    }
    EXPECT_NEAR(analysis.correlations[0], 0.5060676573, 1e-9);
    EXPECT_NEAR(analysis.correlations[1], 0.3850858744, 1e-9);
    // An exact comparison: a small rounding remainder in place of zero would fail here.
    EXPECT_EQ(analysis.roots[2], 0.0);
    EXPECT_NEAR(analysis.chi_squares[0], 16.2009642, 1e-6);
    // Minus a factor times ln 1 is negative zero in floating point, which can print with a minus
    // sign. The sign bit must be clear because the listing shows plain 0.00.
    EXPECT_FALSE(std::signbit(analysis.chi_squares[2]));
}

TEST(CancorrAnalysis, RootsToTheDigitsTheStatisticsPrint) {
    // mtcars, mpg, disp, wt against hp, drat, qsec: cor() to 17 digits. R's
    // cancor gives Wilks 0.09990309955, Hotelling 5.71597928995 and Roy
    // 5.06729780529, whose eight printed digits hang on the root near 0.84.
    const double lower[6][6] = {{1},
                                {-0.84755137926247881, 1},
                                {-0.8676593765172278, 0.88797992205813792, 1},
                                {-0.77616837182658649, 0.79094858636980647, 0.65874788734475909, 1},
                                {0.6811719078067493, -0.71021392716927023, -0.71244064669737184,
                                 -0.44875911687291953, 1},
                                {0.41868403392177828, -0.43369788081101385, -0.17471587871340485,
                                 -0.70822338886195335, 0.091204759651183021, 1}};
    std::vector<double> matrix(36, 0.0);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j <= i; ++j)
            matrix[static_cast<std::size_t>(i * 6 + j)] = matrix[static_cast<std::size_t>(j * 6 + i)] = lower[i][j];
    CanonicalAnalysis analysis;
    ASSERT_EQ(analyse_canonical_correlations(matrix, 3, 32, analysis), CanonicalStatus::Done);
    EXPECT_NEAR(analysis.wilks[0], 0.09990309955, 1e-10);
    EXPECT_NEAR(analysis.hotelling, 5.71597928995, 1e-9);
    // Roy is x / (1 - x) for the largest squared correlation x, here about 0.835. Its slope 1 / (1
    // - x)^2 is about 37, so an error in the root is magnified that many times and the root needs
    // more digits than the statistic.
    EXPECT_NEAR(analysis.roy, 5.06729780529, 1e-9);
}

TEST(CancorrAnalysis, ValidCorrelations) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        bool valid;
    };
    // The accepted excess over 1 lies between 1e-12, which passes as rounding, and 1e-8, which
    // does not. NaN needs its own case because comparisons with it are false, so a plain "greater
    // than the limit" test would let it through.
    const Case cases[] = {{1.0, true}, {-1.0, true}, {1.0 + 1e-12, true}, {-1.0 - 1e-12, true},
                          {1.0 + 1e-8, false}, {-1.5, false}, {99.0, false}, {1500000000.0, false}, {nan, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(holds_valid_correlations({1.0, c.value, c.value, 1.0}), c.valid);
    }
}

TEST_F(CancorrTest, RefusedMatrices) {
    struct Case {
        std::string name;
        std::vector<std::string> file;
        std::string statement;
        std::string refusal;
        // Tells how far the command gets: without a number of cases it stops before the
        // correlations are printed, while the other refusals come after them.
        bool correlations_printed;
    };
    const std::string invalid = "Matrix contains invalid correlation or missing data";
    const std::string singular = "Matrix is singular";
    // The singular cases have a correlation of 1 inside one partition, V1 with V2 or V3 with V4,
    // so that partition's 2 x 2 block has determinant 1 * 1 - 1 * 1 = 0.
    const Case cases[] = {
        {"missing", correlation_file(11, 50, {"1", "0.2,1", "0.3,1500000000,1", "0.1,0.2,0.3,1"}), "V=V1,V2/V3,V4 M=11",
         invalid, true},
        {"below -1", correlation_file(12, 50, {"1", "-1.5,1"}), "V=V1/V2 M=12", invalid, true},
        {"no cases", correlation_file(13, 0, {"1", "0.6,1"}), "V=V1/V2 M=13",
         "Number of cases (subjects) not indicated in matrix; set NCASES keyword in matrix file and re-run.",
         false},
        {"partition 1", correlation_file(14, 50, {"1", "1,1", "0.3,0.3,1", "0.2,0.2,0.4,1"}), "V=V1,V2/V3,V4 M=14",
         singular, true},
        {"partition 2", correlation_file(15, 50, {"1", "0.4,1", "0.3,0.2,1", "0.3,0.2,1,1"}), "V=V1,V2/V3,V4 M=15",
         singular, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix_file(c.file, c.name + ".mat");
        const std::size_t from = mark();
        run({"Refused", c.statement});
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_since_has(from, " ***** " + c.refusal));
        EXPECT_EQ(printed_since_has(from, " CORRELATIONS"), c.correlations_printed);
        EXPECT_FALSE(printed_since_has(from, " CANONICAL WEIGHTS"));
    }
}

// An r of 1 + 1e-12 is within the tolerance and is treated as 1. Wilks becomes 0, so Hotelling and
// Roy divide by zero and chi-square takes the logarithm of 0; these print as stars and the command
// still ends normally.
TEST_F(CancorrTest, APerfectCorrelationJustAboveOne) {
    matrix_file(correlation_file(16, 50, {"1", "1.000000000001,1"}));
    run({"Perfect", "V=V1/V2 M=16"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" Wilks' lambda            0.0000000", " Pillai's Trace           1.0000000",
                                  " Hotelling-Lawley Trace   *", " Roy's Greatest Root      *",
                                  " Chi-Square *  DF 1  PROB 0.000"}));
    // The chi-square column is 12 characters wide and is filled with stars, so it touches the
    // R-squared before it.
    EXPECT_EQ(lines_after(kRootsHeading, 1)[0],
              "          0         1.0000       1.000************       1       0.000      0.000");
}

}  // namespace
}  // namespace kalv::multivariate
