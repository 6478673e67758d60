/*
 * Checks in-place linear algebra on symmetric matrices kept as a packed lower triangle, row after
 * row, and the listing output of such matrices. Crossproducts of small data columns go into the
 * Cholesky inversion or the group sweep, which overwrite the matrix and report through the flag
 * array what became of the columns; the tests then read both back. Flags are input and output at
 * once, and a test that still needs the old values keeps its own copy. The printing tests run
 * under a fixed clock and compare the whole listing as text, down to blanks and form feeds.
 */
#include "impute/numerics/packed_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "impute/runtime/listing_file.h"
#include "impute/runtime/log_file.h"
#include "impute/impute_test_support.h"
#include "impute/stepwise_fixture.h"

// Reference values from R 4.2.2 (SOURCE.md beside these tests).

namespace impute::numerics {
namespace {

using test_support::packed_crossproducts;

// Either order of the indexes must reach the same stored element: the fixture test below asks a
// symmetric matrix for (i, k) with i below k, which is kept as (k, i).
double element(const std::vector<double>& matrix, int i, int j) {
    return matrix[static_cast<std::size_t>(packed_index(i, j))];
}

// Flag 1 marks a predictor and 2 the target. Column 1 equals column 0, so once column 0 is taken
// out its pivot is 5 - 5 * 5 / 5 = 0 and its flag turns to -1; the return value stays 0 because
// one predictor is left. The target row then holds the fit on the ones alone: 25 / 5 = 5, with
// sqrt(161 - 25 * 25 / 5) = 6 on the diagonal.
TEST(InvertByCholesky, ACopyOfTheInterceptIsDroppedAndTheTargetGetsItsMean) {
    const std::vector<double> ones(5, 1.0);
    const std::vector<double> y = {2, 4, 4, 5, 10};
    std::vector<double> matrix = packed_crossproducts({ones, ones, y});
    std::vector<ColumnFlag> flags = {1, 1, 2};
    EXPECT_EQ(invert_by_cholesky(matrix.data(), flags.data(), 3), 0);
    EXPECT_EQ(flags, (std::vector<ColumnFlag>{1, -1, 2}));
    EXPECT_NEAR(element(matrix, 2, 0), 5.0, 1e-14);               // the mean
    EXPECT_NEAR(element(matrix, 2, 2), std::sqrt(36.0), 1e-14);   // sqrt of the centred sum of squares
    EXPECT_NEAR(element(matrix, 0, 0), 1.0 / std::sqrt(5.0), 1e-15);
}

TEST(InvertByCholesky, StepwiseFixtureGivesTheLeastSquaresFit) {
    // The intercept goes first and the target last. The coefficients are then read from row 6 in
    // the order of the columns, with the intercept at 0.
    std::vector<std::vector<double>> columns = {std::vector<double>(test_support::kStepwiseCases, 1.0)};
    for (const auto& x : test_support::kStepwisePredictors) columns.emplace_back(x.begin(), x.end());
    columns.emplace_back(test_support::kStepwiseTarget.begin(), test_support::kStepwiseTarget.end());
    const std::vector<double> crossproducts = packed_crossproducts(columns);
    // The inversion works in place, so the crossproducts stay in a separate copy for the check of
    // the inverse at the end.
    std::vector<double> matrix = crossproducts;
    std::vector<ColumnFlag> flags = {1, 1, 1, 1, 1, 1, 2};
    ASSERT_EQ(invert_by_cholesky(matrix.data(), flags.data(), 7), 0);
    EXPECT_EQ(flags, (std::vector<ColumnFlag>{1, 1, 1, 1, 1, 1, 2}));

    // lm(y ~ x1 + x2 + x3 + x4 + x5)
    const double coefficients[] = {1.20946416441, 0.842103473124, 0.550319821572,
                                   0.897011833128, -0.0482592607609, 0.516118764105};
    for (int j = 0; j < 6; ++j) {
        EXPECT_NEAR(element(matrix, 6, j), coefficients[j], 1e-10 * std::fabs(coefficients[j])) << j;
    }
    EXPECT_NEAR(element(matrix, 6, 6), 6.53683393903, 1e-10 * 6.53683393903);  // sqrt(RSS)

    // The predictor block is F = L^-1 (lower): F'F is the inverse of X'X.
    for (int i = 0; i < 6; ++i) {
        // Multiplies the untouched X'X by the inverse rebuilt from the factor and expects the
        // identity matrix, which checks the predictor block without any reference values for it.
        for (int j = 0; j < 6; ++j) {
            double product = 0.0;  // row i of X'X times column j of F'F
            for (int k = 0; k < 6; ++k) {
                double inverse = 0.0;
                // F is zero above its diagonal, so the sum for element (k, j) starts at the larger
                // index. Starting lower would not add zeros: the packed index would fetch the
                // mirrored element and spoil the sum.
                for (int r = std::max(k, j); r < 6; ++r) inverse += element(matrix, r, k) * element(matrix, r, j);
                product += element(crossproducts, i, k) * inverse;
            }
            EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
        }
    }
}

TEST(InvertByCholesky, ExactFitLeavesATargetDiagonalOfZero) {
    const std::vector<double> ones(6, 1.0);
    const std::vector<double> x = {1, 2, 3, 4, 5, 6};
    std::vector<double> y;
    // y is an exact line, so the residual sum of squares is zero but for rounding.
    for (double v : x) y.push_back(2 + 3 * v);
    std::vector<double> matrix = packed_crossproducts({ones, x, y});
    std::vector<ColumnFlag> flags = {1, 1, 2};
    ASSERT_EQ(invert_by_cholesky(matrix.data(), flags.data(), 3), 0);
    EXPECT_NEAR(element(matrix, 2, 0), 2.0, 1e-12);
    EXPECT_NEAR(element(matrix, 2, 1), 3.0, 1e-12);
    // Compared exactly, unlike the coefficients: a small rounding residue on the diagonal is not
    // accepted. The target also keeps its flag 2, where a predictor with a zero pivot would be
    // marked as dropped.
    EXPECT_EQ(element(matrix, 2, 2), 0.0);
    EXPECT_EQ(flags[2], 2);
}

// A return value of 1 says that nothing could be factored. Only the first n columns count: in the
// third case column 1 has flag 1 but n is 1, so the dropped column 0 is all there is. A flag of 0
// stays 0, while the weightless intercept of the first case turns to -1.
TEST(InvertByCholesky, NoPredictorToFactor) {
    struct Case {
        std::vector<double> matrix;
        std::vector<ColumnFlag> flags;
        int n;
        std::vector<ColumnFlag> after;
    };
    const Case cases[] = {
        {{0.0, 0.0, 4.0}, {1, 2}, 2, {-1, 2}},   // an intercept of no weight
        {{5.0, 2.0, 4.0}, {0, 2}, 2, {0, 2}},    // every predictor left out
        {{5.0, 2.0, 4.0}, {-1, 1}, 1, {-1, 1}},  // only a dropped column within n
        {{5.0}, {1}, 0, {1}},
    };
    for (const Case& c : cases) {
        std::vector<double> matrix = c.matrix;
        std::vector<ColumnFlag> flags = c.flags;
        EXPECT_EQ(invert_by_cholesky(matrix.data(), flags.data(), c.n), 1);
        EXPECT_EQ(flags, c.after);
    }
}

// The inverse of a lower triangular matrix is lower triangular again, so the same routine applied
// twice must return its input. This also covers row 2, for which no single values are given.
TEST(InvertCholeskyFactor, InvertingTwiceGivesTheFactorBack) {
    const std::vector<double> lower = {2.0, -1.5, 0.5, 3.25, 0.75, 4.0};
    std::vector<double> matrix = lower;
    std::vector<ColumnFlag> flags = {1, 1, 1};
    invert_cholesky_factor(matrix.data(), flags.data(), 3);
    EXPECT_NEAR(element(matrix, 0, 0), 0.5, 1e-15);
    EXPECT_NEAR(element(matrix, 1, 0), 1.5, 1e-15);  // -(-1.5 * 0.5) / 0.5
    invert_cholesky_factor(matrix.data(), flags.data(), 3);
    for (std::size_t k = 0; k < lower.size(); ++k) EXPECT_NEAR(matrix[k], lower[k], 1e-14) << k;
}

// A positive definite 6 x 6 matrix from R (crossprod of rounded normals) and
// its Schur complement over the columns 1, 4 and 5 after sweeping 0, 2 and 3.
const std::vector<double> kSweepMatrix = {4.42, 0.25, 4.5, -0.51, -2.93, 5.73, -0.3, -0.61, -0.5, 4.39,
                                          1.84, 3.09, -7.22, 3.2, 12.63, -1.21, -0.08, 0.62, 1.07, 0.13, 3.81};
// Maps row a of kSchur to its column in the 6 x 6 matrix, so kSchur[2][0] belongs to element (5,
// 1).
const int kUnswept[] = {1, 4, 5};
// Only the lower triangle is filled in. The zeros above the diagonal are placeholders, and the
// loop below stops at b = a so that they are not compared.
const double kSchur[3][3] = {{2.8278955150603498, 0, 0},
                             {-0.064445847390051103, 1.5613794872521947, 0},
                             {0.44145721420507134, 0.59001583105146227, 3.1909331141308437}};

TEST(SweepColumnGroup, UnsweptBlockIsTheSchurComplement) {
    // At once, and in two sweeps: the stepwise search sweeps group after group.
    const std::vector<std::vector<int>> orders = {{1}, {1, 3}, {3, 1}};
    for (const auto& groups : orders) {
        std::vector<double> matrix = kSweepMatrix;
        // The flag is the group number of a column. Group 9 is not asked for and so marks the
        // columns that stay; columns 2 and 3 move to group 3 when the sweep is done in two steps.
        // Both orders must end in the same block.
        std::vector<ColumnFlag> flags = groups.size() == 1 ? std::vector<ColumnFlag>{1, 9, 1, 1, 9, 9}
                                                           : std::vector<ColumnFlag>{1, 9, 3, 3, 9, 9};
        for (int group : groups) EXPECT_EQ(sweep_column_group(matrix.data(), 6, 6, flags.data(), group), 0);
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b <= a; ++b) {
                EXPECT_NEAR(element(matrix, kUnswept[a], kUnswept[b]), kSchur[a][b], 1e-12)
                    << groups.size() << ": " << a << "," << b;
            }
        }
        // Swept columns are told by a negative flag, which also keeps them out of a later sweep of
        // the same group number.
        EXPECT_LT(flags[0], 0);
        EXPECT_LT(flags[2], 0);
        EXPECT_LT(flags[3], 0);
        EXPECT_EQ(flags[1], 9);
    }
}

TEST(SweepColumnGroup, ColumnsBeyondMAndFlagZeroStayUnswept) {
    std::vector<double> matrix = kSweepMatrix;
    // Column 3 is in the group but not among the first m = 3; column 5 is left out.
    std::vector<ColumnFlag> flags = {1, 2, 1, 1, 2, 0};
    EXPECT_EQ(sweep_column_group(matrix.data(), 6, 3, flags.data(), 1), 0);
    EXPECT_EQ(flags, (std::vector<ColumnFlag>{-1, 2, -1, 1, 2, 0}));
    // A column with flag 0 is passed over even as a row to be updated, so row 5 must equal the
    // input to the last bit.
    for (int j = 0; j < 6; ++j) EXPECT_EQ(element(matrix, 5, j), element(kSweepMatrix, 5, j)) << j;
}

TEST(SweepColumnGroup, ZeroPivotIsDropped) {
    // Column 1 copies column 0: after column 0 is swept its pivot is 0.
    const std::vector<double> x = {1, 2, 3, 4};
    const std::vector<double> y = {1, 0, 2, 2};
    // The crossproducts are 30 for x with itself, 15 for x with y and 9 for y with itself. The
    // fourth column is all zeros and has a zero pivot from the start.
    std::vector<double> matrix = packed_crossproducts({x, x, y, std::vector<double>(4, 0.0)});
    std::vector<ColumnFlag> flags = {1, 1, 2, 1};
    // Two columns are dropped here and the result is still 1, so it is not a count of them. A
    // dropped column gets flag 0, not the -1 of invert_by_cholesky, because a negative flag means
    // swept here.
    EXPECT_EQ(sweep_column_group(matrix.data(), 4, 4, flags.data(), 1), 1);
    EXPECT_EQ(flags, (std::vector<ColumnFlag>{-1, 0, 2, 0}));
    EXPECT_NEAR(element(matrix, 2, 2), 9.0 - 15.0 * 15.0 / 30.0, 1e-12);
}

TEST(SweepColumnGroup, InvalidRequestEndsTheRun) {
    struct Case {
        int n, m, group;
    };
    // In turn: no columns, nothing to sweep, m beyond n, and group 0, which cannot name a group
    // because flag 0 marks a column left out.
    const Case cases[] = {{0, 0, 1}, {3, 0, 1}, {2, 3, 1}, {3, 3, 0}};
    for (const Case& c : cases) {
        test_support::ScratchDirectory scratch("impute");
        std::vector<double> matrix(6, 1.0);
        std::vector<ColumnFlag> flags(3, 1);
        // The refusal ends the run instead of returning, so the call goes through the guard, which
        // hands back the exit code.
        const int code = test_support::run_guarded(scratch.file("job.set"), [&] {
            runtime::write_log_line(false, "  Step");
            sweep_column_group(matrix.data(), c.n, c.m, flags.data(), c.group);
        });
        EXPECT_EQ(code, 3);
        EXPECT_EQ(test_support::error_line(test_support::read_file(scratch.file("job.log"))),
                  "Error: Invert parameter error")
            << c.n << " " << c.m << " " << c.group;
    }
}

const std::string kTitle = "Quorvex Iterative Imputation Procedure";
std::string page_header(int page) {
    return kTitle + ", " + test_support::kFixedTime + std::string(14, ' ') + "   " + std::to_string(page);
}
std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Prints into a fresh listing; lines_used, when not negative, is set after the first page header.
std::string printed(const std::vector<double>& matrix, const std::vector<std::string>& labels, bool lower_only,
                    int label_width, int lines_used = -1) {
    // The page header carries the time, so the clock must stand still for the text to be
    // comparable.
    test_support::FixedClock clock;
    test_support::ScratchDirectory scratch("impute");
    const int code = test_support::run_guarded(scratch.file("job.set"), [&] {
        runtime::open_listing_file(kTitle, "");
        // A value such as 49 places the matrix near the foot of the page without printing that
        // many lines first.
        if (lines_used >= 0) {
            runtime::print_page_header();
            runtime::listing_file_state().lines_used = lines_used;
        }
        print_packed_matrix(matrix.data(), labels, static_cast<int>(labels.size()), lower_only, label_width, 18,
                            "Inverse Matrix");
    });
    EXPECT_EQ(code, 0);
    return test_support::read_file(scratch.file("job.lst"));
}

TEST(PrintPackedMatrix, LowerTriangleInBandsOfFourColumns) {
    // (82 - 9) / 18 = 4 columns per band.
    std::vector<double> matrix(15, 0.0);
    // The values probe the number format: ten significant digits with trailing zeros removed. So
    // 1/3 prints as 0.3333333333, and 12345678901.5, whose integer part has eleven digits, goes to
    // 1.23456789e+10.
    matrix[packed_index(0, 0)] = 1.0 / 3.0;
    matrix[packed_index(1, 0)] = -2.0;
    matrix[packed_index(1, 1)] = 1234567.891;
    matrix[packed_index(2, 0)] = 1e-20;
    matrix[packed_index(2, 1)] = 12345678901.5;
    matrix[packed_index(4, 3)] = 0.5;
    matrix[packed_index(4, 4)] = -7.25;
    // Labels are cut to the label width (at most the column width).
    const std::string expected = page_header(1) + "\n\n" +
        "Inverse Matrix\n\n" +
        blanks(9) + blanks(9) + "Intercept" + blanks(17) + "X" + blanks(17) + "Y" + blanks(15) + "Z.2" + "\n" +
        "Intercept" + blanks(6) + "0.3333333333\n" +
        blanks(8) + "X" + blanks(16) + "-2" + blanks(7) + "1234567.891\n" +
        blanks(8) + "Y" + blanks(13) + "1e-20" + blanks(4) + "1.23456789e+10" + blanks(17) + "0\n" +
        blanks(6) + "Z.2" + blanks(17) + "0" + blanks(17) + "0" + blanks(17) + "0" + blanks(17) + "0\n" +
        "LongerNam" + blanks(17) + "0" + blanks(17) + "0" + blanks(17) + "0" + blanks(15) + "0.5\n" +
        "\n" +
        blanks(9) + blanks(9) + "LongerNam" + "\n" +
        "LongerNam" + blanks(13) + "-7.25\n";
    // Five columns make a band of four and a band of one. In lower-triangle form the second band
    // starts at row 4, since the rows above have no element in column 4.
    EXPECT_EQ(printed(matrix, {"Intercept", "X", "Y", "Z.2", "LongerName"}, true, 9), expected);
}

TEST(PrintPackedMatrix, FullMatrixRepeatsTitleAndHeaderOnANewPage) {
    // 49 lines used: title and header fit, the third row starts page 2.
    const std::vector<double> matrix = {1, 2, 3, 4, 5, 6};
    // The blank line, title, blank line, header and two rows bring the 49 lines to 55, and row c
    // would be the 56th. On the new page the title comes without the blank line before it. The
    // full form mirrors the packed values, so row a reads 1, 2, 4.
    const std::string header = blanks(9) + blanks(17) + "a" + blanks(17) + "b" + blanks(17) + "c";
    const std::string expected = page_header(1) + "\n\n" +
        "\nInverse Matrix\n" +
        "\n" + header + "\n" +
        blanks(8) + "a" + blanks(17) + "1" + blanks(17) + "2" + blanks(17) + "4\n" +
        blanks(8) + "b" + blanks(17) + "2" + blanks(17) + "3" + blanks(17) + "5\n" +
        "\f" + page_header(2) + "\n\n" +
        "Inverse Matrix\n" +
        "\n" + header + "\n" +
        blanks(8) + "c" + blanks(17) + "4" + blanks(17) + "5" + blanks(17) + "6\n";
    EXPECT_EQ(printed(matrix, {"a", "b", "c"}, false, 9, 49), expected);
}

TEST(PrintPackedMatrix, WideLabelsStillGiveOneColumnPerBand) {
    // (82 - 70) / 18 is 0: one column per band all the same; header labels
    // are cut to 18 characters.
    const std::vector<double> matrix = {1, 2, 3};
    // The 20 characters fit the label width of 70 and stay whole in front of the row, after 50
    // blanks; only the column header cuts them to 18.
    const std::string label(20, 'L');
    const std::string expected = page_header(1) + "\n\n" +
        "Inverse Matrix\n\n" +
        blanks(70) + std::string(18, 'L') + "\n" +
        blanks(50) + label + blanks(17) + "1\n" +
        blanks(69) + "m" + blanks(17) + "2\n" +
        "\n" +
        blanks(70) + blanks(17) + "m\n" +
        blanks(69) + "m" + blanks(17) + "3\n";
    EXPECT_EQ(printed(matrix, {label, "m"}, true, 70), expected);
}

}  // namespace
}  // namespace impute::numerics
