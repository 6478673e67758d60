// MANOVA's matrix routines on small matrices whose results are known by hand.
#include "multivariate/manova/manova_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kalv::multivariate {
namespace {

// Takes the column count from the first row, so there must be at least one row and no later row
// may be shorter.
ManovaMatrix from_rows(const std::vector<std::vector<double>>& rows) {
    ManovaMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()));
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.columns(); ++j) m(i, j) = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    return m;
}

// The loops run over the size of m, so rows must be at least that large. A tolerance of 0.0 asks
// for exact equality.
void expect_matrix(const ManovaMatrix& m, const std::vector<std::vector<double>>& rows, double tolerance = 1e-9) {
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.columns(); ++j)
            EXPECT_NEAR(m(i, j), rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], tolerance)
                << "at (" << i << ", " << j << ")";
}

// The routine replaces the matrix with its eigenvectors, one per column, in descending order of
// value. Value 3 stood in the second place, so column 0 is (0, 1, 0); value 2 gives (0, 0, 1) and
// value 1 gives (1, 0, 0).
TEST(ManovaEigen, DiagonalMatrixIsSortedWithoutRotation) {
    ManovaMatrix a = from_rows({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}});
    std::vector<double> values;
    compute_manova_eigen(a, 3, values);
    EXPECT_EQ(values, (std::vector<double>{3, 2, 1}));
    expect_matrix(a, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, 0.0);
}

TEST(ManovaEigen, OneRotationOfATwoByTwo) {
    // A matrix {{1, r}, {r, 1}} has the values 1 + r and 1 - r, here 1.3 and 0.7, with vectors
    // along (1, 1) and (1, -1), each scaled by the root of one half.
    ManovaMatrix a = from_rows({{1, 0.3}, {0.3, 1}});
    std::vector<double> values;
    compute_manova_eigen(a, 2, values);
    EXPECT_NEAR(values[0], 1.3, 1e-12);
    EXPECT_NEAR(values[1], 0.7, 1e-12);
    EXPECT_NEAR(a(0, 0), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(a(1, 0), std::sqrt(0.5), 1e-12);
    // Orthogonal to the first; of the two equal magnitudes the first is
    // made positive, whatever rounding left in the last bits.
    EXPECT_NEAR(a(0, 1), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(a(1, 1), -std::sqrt(0.5), 1e-12);
    for (const double r : {0.0727, -0.4, 0.999}) {
        SCOPED_TRACE(r);
        // Moving one diagonal element by a few last bits makes the two magnitudes in a vector
        // differ by rounding alone. The sign must not flip with it, whether r is positive or
        // negative.
        for (const double diagonal : {1.0, 1.0 + 4e-16, 1.0 - 4e-16}) {
            ManovaMatrix b = from_rows({{1, r}, {r, diagonal}});
            compute_manova_eigen(b, 2, values);
            EXPECT_GT(b(0, 0), 0.0);
            EXPECT_GT(b(0, 1), 0.0);
        }
    }
}

TEST(ManovaEigen, ThreeByThreeReconstructs) {
    const ManovaMatrix original = from_rows({{4, 1, 0.5}, {1, 3, 0.2}, {0.5, 0.2, 2}});
    // Works on a copy, since the call overwrites its argument and the original is needed for the
    // comparison.
    ManovaMatrix v = original;
    std::vector<double> values;
    compute_manova_eigen(v, 3, values);
    EXPECT_GE(values[0], values[1]);
    EXPECT_GE(values[1], values[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            // Rebuilds the matrix as V times the values times V transposed. Each vector enters
            // twice, so its sign does not affect the sum.
            for (int k = 0; k < 3; ++k) sum += v(i, k) * values[static_cast<std::size_t>(k)] * v(j, k);
            EXPECT_NEAR(sum, original(i, j), 1e-6);
        }
}

// Inputs on which the threshold would underflow or never be met: each ends at once.
TEST(ManovaEigen, DegenerateInputsEnd) {
    ManovaMatrix identity = identity_matrix(3);
    std::vector<double> values;
    compute_manova_eigen(identity, 3, values);
    // All values tie, so the sort must leave the columns where they are.
    EXPECT_EQ(values, (std::vector<double>{1, 1, 1}));
    expect_matrix(identity, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.0);

    ManovaMatrix zero(3, 3);
    compute_manova_eigen(zero, 3, values);
    EXPECT_EQ(values, (std::vector<double>{0, 0, 0}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    ManovaMatrix broken = from_rows({{nan, nan, 0}, {nan, 2, 0.5}, {0, 0.5, 3}});
    compute_manova_eigen(broken, 3, values);
    // The call has to return, and at least one value must show that the input was bad; which one
    // is left open.
    EXPECT_FALSE(std::isfinite(values[0]) && std::isfinite(values[1]) && std::isfinite(values[2]));
}

TEST(ManovaEigen, VectorWhoseLargestElementIsNegativeIsNegated) {
    // In column 0 the largest magnitude is 0.9, held by -0.9, so the whole column changes sign.
    // Column 1 is led by 1 and stays. The values already descend, so nothing is swapped.
    ManovaMatrix v = from_rows({{0.3, 1}, {-0.9, 0}});
    std::vector<double> values = {2, 1};
    sort_manova_eigen(v, 2, values);
    EXPECT_EQ(v(0, 0), -0.3);
    EXPECT_EQ(v(1, 0), 0.9);
    EXPECT_EQ(v(0, 1), 1.0);
    // The sort swaps the columns with their values.
    std::vector<double> ascending = {1, 2};
    ManovaMatrix w = identity_matrix(2);
    sort_manova_eigen(w, 2, ascending);
    EXPECT_EQ(ascending, (std::vector<double>{2, 1}));
    expect_matrix(w, {{0, 1}, {1, 0}}, 0.0);
}

TEST(ManovaInverse, BorderingAndTriangularFactor) {
    // The determinant is 4*3 - 2*2 = 8, so the inverse is {{3, -2}, {-2, 4}} divided by 8.
    expect_matrix(invert_by_bordering(from_rows({{4, 2}, {2, 3}}), 2), {{0.375, -0.25}, {-0.25, 0.5}});
    const ManovaMatrix three = from_rows({{4, 1, 0.5}, {1, 3, 0.2}, {0.5, 0.2, 2}});
    const ManovaMatrix inverse = invert_by_bordering(three, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += three(i, k) * inverse(k, j);
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12);
        }

    // This routine inverts in place. The diagonal becomes 1/2 and 1/4, and the element below it
    // -(1 * 0.5) / 4 = -0.125.
    ManovaMatrix l = from_rows({{2, 0}, {1, 4}});
    invert_triangular_factor(l, 2);
    expect_matrix(l, {{0.5, 0}, {-0.125, 0.25}});
    ManovaMatrix l3 = from_rows({{2, 0, 0}, {1, 4, 0}, {3, -1, 5}});
    // Saved before the in-place inversion so that the product of the two can be compared with the
    // identity.
    const ManovaMatrix original = l3;
    invert_triangular_factor(l3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += original(i, k) * l3(k, j);
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12);
        }
}

TEST(ManovaBasis, OrthonormalisedRowsAndTheirFactor) {
    // The rows are already orthogonal and each has length sqrt(2), so they are only divided by it,
    // and the factor holds the two lengths on its diagonal.
    ManovaMatrix basis = from_rows({{1, 1}, {1, -1}});
    ManovaMatrix factor;
    orthonormalize_basis_rows(basis, 2, factor);
    expect_matrix(factor, {{std::sqrt(2.0), 0}, {0, std::sqrt(2.0)}}, 1e-12);
    expect_matrix(basis, {{std::sqrt(0.5), std::sqrt(0.5)}, {std::sqrt(0.5), -std::sqrt(0.5)}}, 1e-12);

    // Dependent rows: L Q still gives the rows back.
    ManovaMatrix skew = from_rows({{1, 1, 1}, {2, 0, 1}, {0, 1, 3}});
    // The rows are not orthogonal, for instance 1*2 + 1*0 + 1*1 = 3 for the first two, so the
    // factor needs elements below its diagonal. The determinant is -5, so no row vanishes.
    const ManovaMatrix original = skew;
    // The factor still holds the 2 by 2 result from above, and the routine must give it the new
    // size.
    orthonormalize_basis_rows(skew, 3, factor);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int j = 0; j < 3; ++j) sum += factor(i, j) * skew(j, c);
            EXPECT_NEAR(sum, original(i, c), 1e-12);
        }
}

TEST(ManovaCovariates, AdjustmentLeavesTheResidualCrossProducts) {
    // Variates y1, y2 then covariate x.
    ManovaMatrix s = from_rows({{10, 2, 4}, {2, 8, -2}, {4, -2, 4}});
    // The covariate must come last in s. Its own sum of squares is 4, so the coefficients are 4/4
    // = 1 and -2/4 = -0.5. The regression part is 4*1 = 4, -2*1 = -2 and -2*-0.5 = 1, and s is
    // reduced by it in place: 10 - 4 = 6, 2 + 2 = 4, 8 - 1 = 7.
    const CovariateAdjustment adjustment = adjust_for_covariates(s, 2, 1);
    expect_matrix(adjustment.coefficients, {{1}, {-0.5}});
    expect_matrix(adjustment.regression, {{4, -2}, {-2, 1}});
    EXPECT_DOUBLE_EQ(s(0, 0), 6);
    EXPECT_DOUBLE_EQ(s(0, 1), 4);
    EXPECT_DOUBLE_EQ(s(1, 1), 7);

    ManovaMatrix unchanged = from_rows({{3, 1}, {1, 2}});
    // With no covariates there is nothing to subtract, so the matrix must come back exactly as it
    // was.
    adjust_for_covariates(unchanged, 2, 0);
    expect_matrix(unchanged, {{3, 1}, {1, 2}}, 0.0);
}

}  // namespace
}  // namespace kalv::multivariate
