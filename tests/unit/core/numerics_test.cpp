/*
 * Checks the index functions, eigenvalue and singular value routines, sweeps, inverses, and beta
 * and F tail probabilities against hand-worked answers, identities and high-precision references.
 * Matrices are flat vectors with 1-based subscripts, either full by columns or packed as one
 * triangle, and the helpers at and packed turn subscripts into vector positions. The solvers
 * overwrite their arguments, so tests pass copies or rebuild the input before another call. Where
 * a routine reports an error code, it is preset to 99, neither the success value 0 nor the failure
 * value -1, so a call that leaves it unset is noticed.
 */
#include "core/matrix/numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace kalv::core {
namespace {

// Element (i, j), 1-based, of a matrix stored by columns.
double at(const std::vector<double>& full, int i, int j, int leading_dimension) {
    // The leading dimension is the stored column length, which may exceed the order in use: (2, 3)
    // with leading dimension 4 is position 2 * 4 + 2 - 1 = 9.
    return full[static_cast<std::size_t>((j - 1) * leading_dimension + i - 1)];
}

// get_packed_index counts from 1, hence the - 1. The order of i and j does not matter: (2, 3) and
// (3, 2) both give index 5, so p[4].
double packed(const std::vector<double>& p, int i, int j) {
    return p[static_cast<std::size_t>(get_packed_index(i, j) - 1)];
}

TEST(Numerics, PackedAndMatrixElementIndices) {
    struct Case {
        int i, j, expected;
    };
    // Column j of the packed upper triangle follows the j(j - 1)/2 elements of the columns before
    // it. So (2, 3) is 3 + 2 = 5 and (1, 4) is 6 + 1 = 7; a pair below the diagonal is mirrored
    // first.
    const Case packed_cases[] = {{1, 1, 1}, {1, 2, 2}, {2, 1, 2}, {2, 2, 3}, {2, 3, 5},
                                 {3, 2, 5}, {3, 3, 6}, {1, 4, 7}, {4, 4, 10}};
    for (const auto& c : packed_cases) {
        EXPECT_EQ(get_packed_index(c.i, c.j), c.expected) << c.i << "," << c.j;
        // Mode 1 is the same packed layout, which does not depend on the order: the 9 passed here
        // has no effect on the expected index.
        EXPECT_EQ(get_matrix_element_index(1, c.i, c.j, 9), c.expected);
    }
    // Keeps the function usable in constant expressions; the test stops compiling if that is lost.
    static_assert(get_packed_index(3, 3) == 6);

    // Lower triangle by columns, order 3: column 1 holds rows 1-3, column 2 rows 2-3.
    const Case lower_cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {2, 2, 4},
                                {3, 2, 5}, {3, 3, 6}, {1, 3, 3}};
    // In mode 0 the order matters, because column 1 takes as many places as there are rows: with
    // order 3, column 2 starts at 4, so (3, 2) is 5. The last case, (1, 3), is mirrored to (3, 1).
    for (const auto& c : lower_cases) {
        EXPECT_EQ(get_matrix_element_index(0, c.i, c.j, 3), c.expected) << c.i << "," << c.j;
    }
    // Modes 2 and 5 both address full storage by columns here: (2 - 1) * 4 + 3 = 7, and below (3 -
    // 1) * 10 + 1 = 21.
    EXPECT_EQ(get_matrix_element_index(2, 3, 2, 4), 7);
    EXPECT_EQ(get_matrix_element_index(5, 1, 3, 10), 21);
}

TEST(Numerics, UnpackFillsBothTriangles) {
    const std::vector<double> p = {1, 2, 3, 4, 5, 6};
    // No input element is -1, so an element the routine failed to fill would show in the
    // comparison.
    std::vector<double> full(9, -1.0);
    unpack_symmetric_matrix(p, full, 3);
    EXPECT_EQ(full, (std::vector<double>{1, 2, 4, 2, 3, 5, 4, 5, 6}));
}

// The packed matrix is [[2, 1], [1, 2]], with eigenvalues 2 + 1 and 2 - 1. The routine works in
// place: the eigenvalues end up on the packed diagonal, largest first, and the vectors in the
// columns of v. The signs of the vectors are pinned too, so a change of rotation direction fails
// here.
TEST(Numerics, JacobiTwoByTwo) {
    std::vector<double> p = {2, 1, 2};
    std::vector<double> v(4);
    compute_jacobi_eigen(p, v, 2);
    EXPECT_NEAR(packed(p, 1, 1), 3.0, 1e-14);
    EXPECT_NEAR(packed(p, 2, 2), 1.0, 1e-14);
    EXPECT_NEAR(packed(p, 1, 2), 0.0, 1e-14);
    const double r = 1.0 / std::sqrt(2.0);
    EXPECT_NEAR(at(v, 1, 1, 2), r, 1e-14);
    EXPECT_NEAR(at(v, 2, 1, 2), r, 1e-14);
    EXPECT_NEAR(at(v, 1, 2, 2), -r, 1e-14);
    EXPECT_NEAR(at(v, 2, 2, 2), r, 1e-14);
}

TEST(Numerics, JacobiDiagonalKeepsValuesWithPermutedIdentityVectors) {
    std::vector<double> one = {5.0};
    std::vector<double> one_vector = {0.0};
    // With order 1 there is nothing to rotate, yet the vector must still be set to 1 from its
    // initial 0.
    compute_jacobi_eigen(one, one_vector, 1);
    EXPECT_EQ(one[0], 5.0);
    EXPECT_EQ(one_vector[0], 1.0);

    // The diagonal is 1, 3, 2. Sorting must move each vector along with its value, so the value 3
    // from row 2 brings e2 into the first column. No rotation is needed, which is why the
    // comparisons are exact.
    std::vector<double> p = {1, 0, 3, 0, 0, 2};
    std::vector<double> v(9, 7.0);
    compute_jacobi_eigen(p, v, 3);
    EXPECT_EQ(p, (std::vector<double>{3, 0, 2, 0, 0, 1}));
    // Columns are unit vectors e2, e3, e1.
    EXPECT_EQ(v, (std::vector<double>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST(Numerics, JacobiTridiagonalThreeByThree) {
    // [[2,-1,0],[-1,2,-1],[0,-1,2]]: eigenvalues 2 + sqrt2, 2, 2 - sqrt2 with
    // vectors (1,-sqrt2,1)/2, (1,0,-1)/sqrt2, (1,sqrt2,1)/2.
    const std::vector<double> full = {2, -1, 0, -1, 2, -1, 0, -1, 2};
    const std::vector<double> copy = full;
    std::vector<double> values(3);
    std::vector<double> v(9);
    compute_symmetric_eigen(3, full, values, v);
    EXPECT_EQ(full, copy);

    const double s = std::sqrt(2.0);
    const double expected_values[] = {2 + s, 2, 2 - s};
    const double expected_vectors[3][3] = {{0.5, -s / 2, 0.5}, {1 / s, 0, -1 / s}, {0.5, s / 2, 0.5}};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(values[static_cast<std::size_t>(k - 1)], expected_values[k - 1], 1e-10);
        // An eigenvector is fixed only up to its sign. The first component is nonzero in all three
        // expected vectors, so its sign tells whether to flip the computed column before
        // comparing.
        const double sign = at(v, 1, k, 3) * expected_vectors[k - 1][0] < 0 ? -1.0 : 1.0;
        for (int i = 1; i <= 3; ++i) {
            // The vectors get a wider tolerance than the values: for a symmetric matrix the error
            // of an eigenvalue is of the order of the square of the error in its vector.
            EXPECT_NEAR(sign * at(v, i, k, 3), expected_vectors[k - 1][i - 1], 1e-6) << k;
        }
    }
    // The packed routine agrees and leaves the off-diagonal near zero.
    std::vector<double> p = {2, -1, 2, 0, -1, 2};
    std::vector<double> pv(9);
    compute_jacobi_eigen(p, pv, 3);
    // Exact equality on purpose: for this matrix the full-storage and packed routines must give
    // identical vectors and values, not just close ones.
    EXPECT_EQ(pv, v);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(packed(p, k, k), values[static_cast<std::size_t>(k - 1)]);
    EXPECT_LT(std::abs(packed(p, 1, 2)) + std::abs(packed(p, 1, 3)) + std::abs(packed(p, 2, 3)), 1e-6);
}

// U diag(s) V' must rebuild A, with U and V orthogonal and s descending.
void expect_valid_svd(const std::vector<double>& a, int n, const std::vector<double>& u,
                      const std::vector<double>& s, const std::vector<double>& v) {
    for (int k = 1; k < n; ++k) EXPECT_GE(s[static_cast<std::size_t>(k - 1)], s[static_cast<std::size_t>(k)]);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            // Here rebuilt combines row i of U with row j of V, while uu and vv are products of
            // columns i and j. Both orthogonality sums are needed, since a wrong basis could still
            // rebuild a matrix that has zero singular values.
            double rebuilt = 0.0, uu = 0.0, vv = 0.0;
            for (int l = 1; l <= n; ++l) {
                rebuilt += at(u, i, l, n) * s[static_cast<std::size_t>(l - 1)] * at(v, j, l, n);
                uu += at(u, l, i, n) * at(u, l, j, n);
                vv += at(v, l, i, n) * at(v, l, j, n);
            }
            EXPECT_NEAR(rebuilt, at(a, i, j, n), 1e-12) << i << "," << j;
            EXPECT_NEAR(uu, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
            EXPECT_NEAR(vv, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
        }
    }
}

TEST(Numerics, SvdRebuildsAFiveByFiveMatrix) {
    // Deterministic pseudo-random entries in [-1, 1].
    std::vector<double> a(25);
    unsigned state = 12345;
    for (double& x : a) {
        // The unsigned product wraps around by definition, so the sequence is the same on each
        // run. The shift drops the low bits, which repeat quickly in such a generator, and the
        // remainder 0 to 20000 maps to -1 to 1: 10000 gives 0.
        state = state * 1103515245u + 12345u;
        x = static_cast<double>((state >> 8) % 20001) / 10000.0 - 1.0;
    }
    std::vector<double> u(25), s(5), v(25);
    EXPECT_TRUE(compute_svd(a, 5, u, s, v));
    expect_valid_svd(a, 5, u, s, v);
}

TEST(Numerics, SvdOfSmallAndRankDeficientMatrices) {
    // K = ((0, 1), (9, 0)) by rows: singular values 9 and 1.
    const std::vector<double> k = {0, 9, 1, 0};
    std::vector<double> u(4), s(2), v(4);
    EXPECT_TRUE(compute_svd(k, 2, u, s, v));
    // The columns of K are (0, 9) and (1, 0), already orthogonal, so the singular values are
    // simply their lengths.
    EXPECT_NEAR(s[0], 9.0, 1e-14);
    EXPECT_NEAR(s[1], 1.0, 1e-14);
    expect_valid_svd(k, 2, u, s, v);

    // A zero row and column: U is still completed to an orthogonal basis.
    const std::vector<double> padded = {3, 1, 0, 1, 2, 0, 0, 0, 0};
    std::vector<double> u3(9), s3(3), v3(9);
    EXPECT_TRUE(compute_svd(padded, 3, u3, s3, v3));
    // Exactly 0, not just small: the zero row and column must not pick up rounding from the 2 x 2
    // block.
    EXPECT_EQ(s3[2], 0.0);
    expect_valid_svd(padded, 3, u3, s3, v3);

    // All zero: identity-like bases, values 0.
    const std::vector<double> zero(9, 0.0);
    // The outputs still hold the previous result, so the routine has to overwrite them completely.
    // With all values 0 the rebuilding check says nothing about U and V; the orthogonality checks
    // do.
    EXPECT_TRUE(compute_svd(zero, 3, u3, s3, v3));
    EXPECT_EQ(s3[0], 0.0);
    expect_valid_svd(zero, 3, u3, s3, v3);
}

TEST(Numerics, GeneralizedEigenproblem) {
    // det(A - lambda B) = 0 gives 2 lambda^2 - 10 lambda + 11 = 0: lambda = 2.5 +- sqrt(3)/2.
    const std::vector<double> a0 = {4, 1, 1, 3};
    const std::vector<double> b0 = {2, 0, 0, 1};
    std::vector<double> a = a0;
    std::vector<double> b = b0;
    std::vector<double> vectors(4);
    std::vector<double> values(2);
    int error = 99;
    // Both matrices are passed as copies because the solver uses them as workspace; b0 and a0 hold
    // the problem as stated.
    solve_generalized_eigenproblem(a, 2, b, vectors, values, error);
    ASSERT_EQ(error, 0);
    EXPECT_NEAR(values[0], 2.5 + std::sqrt(3.0) / 2, 1e-10);
    EXPECT_NEAR(values[1], 2.5 - std::sqrt(3.0) / 2, 1e-10);
    for (int k = 1; k <= 2; ++k) {
        const double lambda = values[static_cast<std::size_t>(k - 1)];
        const double x1 = at(vectors, 1, k, 2);
        const double x2 = at(vectors, 2, k, 2);
        // The vectors have unit Euclidean length, not x'Bx = 1, so a caller wanting the latter
        // must rescale them.
        EXPECT_NEAR(x1 * x1 + x2 * x2, 1.0, 1e-12);
        // The two rows of A x = lambda B x written out, with B = diag(2, 1).
        EXPECT_NEAR(4 * x1 + 1 * x2, lambda * 2 * x1, 1e-5);
        EXPECT_NEAR(1 * x1 + 3 * x2, lambda * 1 * x2, 1e-5);
    }
    // B now holds its eigenvectors, each divided by the root of its eigenvalue (2, then 1).
    EXPECT_NEAR(b[0], 1.0 / std::sqrt(2.0), 1e-15);
    // B was diagonal, so its eigenvectors are unit vectors and these elements stay exactly 0.
    EXPECT_EQ(b[1], 0.0);
    EXPECT_EQ(b[2], 0.0);
    EXPECT_EQ(b[3], 1.0);
}

TEST(Numerics, GeneralizedEigenproblemRefusesSingularOrIndefiniteB) {
    struct Case {
        std::vector<double> b;
        int expected_error;
    };
    // The test on B is relative to its largest eigenvalue. The first matrix has eigenvalues 2 and
    // 0, the second 1 and -1; the last two differ only in the smallest eigenvalue and sit on
    // either side of the 1e-12 limit.
    const Case cases[] = {
        {{1, 1, 1, 1}, -1},     // singular
        {{1, 0, 0, -1}, -1},    // indefinite
        {{0, 0, 0, 0}, -1},     // zero
        {{1, 0, 0, 1e-13}, -1}, // smallest below 1e-12 of the largest
        {{1, 0, 0, 1e-11}, 0},
    };
    for (const auto& c : cases) {
        std::vector<double> a = {4, 1, 1, 3};
        std::vector<double> b = c.b;
        std::vector<double> vectors(4, 9.0);
        std::vector<double> values(2, 9.0);
        int error = 99;
        solve_generalized_eigenproblem(a, 2, b, vectors, values, error);
        // The last element of B differs from case to case, so it is enough to identify a failing
        // one.
        EXPECT_EQ(error, c.expected_error) << c.b[3];
        // A refusal has to come before anything is written: A, B and the preset nines in values
        // must be as they were.
        if (c.expected_error != 0) {
            EXPECT_EQ(a, (std::vector<double>{4, 1, 1, 3}));
            EXPECT_EQ(b, c.b);
            EXPECT_EQ(values, (std::vector<double>{9, 9}));
        }
    }
}

// [[4,2,1],[2,5,3],[1,3,6]]: determinant 67, inverse [[21,-9,1],[-9,23,-10],[1,-10,16]]/67.
class SweepTest : public ::testing::Test {
protected:
    // The upper triangle by columns: 4 | 2 5 | 1 3 6. GoogleTest builds a new fixture for each
    // test, so a test that sweeps p does not affect the next one.
    std::vector<double> p = {4, 2, 5, 1, 3, 6};
    double determinant = 0.0;
    double log_determinant = 0.0;
    int error = 99;
};

TEST_F(SweepTest, SweepingEligibleVariablesGivesInverseBlockAndSchurComplement) {
    // Variable 2 carries another flag, so only 1 and 3 are eligible; 3 goes first
    // (larger diagonal). Block {1,3}: [[4,1],[1,6]], determinant 23, inverse
    // [[6,-1],[-1,4]]/23; its inverse times (2,3) is (9,10)/23; 5 - 48/23 = 67/23.
    std::vector<int> status = {1, 2, 1};
    // Direction 1 sweeps in the variables of the range 1 to 3 whose status is 1 and marks them -1;
    // direction -1 takes those marked -1 and sets them back to 1. Other flags are passed over, but
    // their rows are still adjusted.
    sweep_packed_matrix(p, 1, 3, 3, status, 1, determinant, log_determinant, error);
    ASSERT_EQ(error, 0);
    EXPECT_NEAR(determinant, 23.0, 1e-12);
    EXPECT_NEAR(log_determinant, std::log(23.0), 1e-14);
    EXPECT_EQ(status, (std::vector<int>{-1, 2, -1}));
    // One triangle has to hold both signs of the cross terms: with the swept index first, (1, 2)
    // is +9/23; with the unswept index first, (2, 3) is -10/23. Code reading coefficients from the
    // result must allow for this.
    const double expected[] = {6.0 / 23, 9.0 / 23, 67.0 / 23, -1.0 / 23, -10.0 / 23, 4.0 / 23};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(p[i], expected[i], 1e-14) << i;

    // Sweeping 1 out leaves the sweep of 3 alone: 1/6 and, unswept,
    // 4 - 1/6, 2 - 3/6, 5 - 9/6, with -(1,3)/6 stored above the swept column.
    sweep_packed_matrix(p, 1, 1, 3, status, -1, determinant, log_determinant, error);
    ASSERT_EQ(error, 0);
    // Multiplied by the earlier 23 this gives 6, the determinant of the block still swept, which
    // is variable 3 alone.
    EXPECT_NEAR(determinant, 6.0 / 23, 1e-15);  // the pivot
    EXPECT_EQ(status, (std::vector<int>{1, 2, -1}));
    const double only_three[] = {23.0 / 6, 1.5, 3.5, -1.0 / 6, -0.5, 1.0 / 6};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(p[i], only_three[i], 1e-14) << i;
}

TEST_F(SweepTest, SweepingInThenOutRestoresTheMatrix) {
    const std::vector<double> original = {4, 2, 5, 1, 3, 6, 0.5, -1, 2, 7};  // order 4
    std::vector<double> q = original;
    std::vector<int> status = {1, 1, 1, 1};
    // This overload leaves out the log determinant. Status must carry over between the calls,
    // since the outward sweep takes only variables marked -1.
    sweep_packed_matrix(q, 1, 4, 4, status, 1, determinant, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(status, (std::vector<int>{-1, -1, -1, -1}));
    sweep_packed_matrix(q, 1, 4, 4, status, -1, determinant, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(status, (std::vector<int>{1, 1, 1, 1}));
    for (std::size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(q[i], original[i], 1e-12) << i;

    // Mixed: 2 and 4 in, then 4 alone out and 2 alone out, in another order.
    status = {1, 1, 1, 1};
    sweep_packed_matrix(q, 2, 2, 4, status, 1, determinant, error);
    sweep_packed_matrix(q, 4, 4, 4, status, 1, determinant, error);
    // Variable 2 leaves first although it also entered first, so sweeps need not be undone in
    // reverse order.
    sweep_packed_matrix(q, 2, 2, 4, status, -1, determinant, error);
    sweep_packed_matrix(q, 4, 4, 4, status, -1, determinant, error);
    ASSERT_EQ(error, 0);
    for (std::size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(q[i], original[i], 1e-12) << i;
}

TEST_F(SweepTest, CorrelationPairGivesOneMinusRSquared) {
    std::vector<double> pair = {1.0, 0.6, 1.0};
    std::vector<int> status = {1, 1};
    sweep_packed_matrix(pair, 1, 1, 2, status, 1, determinant, error);
    ASSERT_EQ(error, 0);
    // Sweeping variable 1 alone leaves 1 - 0.6 * 0.6 = 0.64 for variable 2, the share of its
    // variance not explained, and 0.6 / 1 as the coefficient.
    EXPECT_NEAR(pair[2], 0.64, 1e-15);
    EXPECT_NEAR(pair[1], 0.6, 1e-15);
}

TEST_F(SweepTest, FailuresReportMinusOneAndTheDeterminantSoFar) {
    // Singular: pivot 1, then 1 - 1 = 0.
    std::vector<double> singular = {1, 1, 1};
    std::vector<int> status = {1, 1};
    sweep_packed_matrix(singular, 1, 2, 2, status, 1, determinant, log_determinant, error);
    EXPECT_EQ(error, -1);
    // The failing pivot is not multiplied in, so the determinant covers just the pivots taken
    // before it.
    EXPECT_EQ(determinant, 1.0);

    // Negative diagonal: pivot 2 first, then -1.
    std::vector<double> negative = {-1, 0, 2};
    status = {1, 1};
    sweep_packed_matrix(negative, 1, 2, 2, status, 1, determinant, error);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(determinant, 2.0);

    status = {1, 1, 1};
    // A range whose start lies after its end is an error, not an empty success. The determinant is
    // then the empty product 1, its logarithm 0, and the matrix is untouched.
    sweep_packed_matrix(p, 3, 2, 3, status, 1, determinant, log_determinant, error);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(determinant, 1.0);
    EXPECT_EQ(log_determinant, 0.0);
    EXPECT_EQ(p, (std::vector<double>{4, 2, 5, 1, 3, 6}));
}

TEST_F(SweepTest, PivotAtOrBelowTheToleranceFails) {
    // Two predictors identical up to rounding: their correlation is 1 - 1e-13,
    // so the second pivot, 1 - r^2, is about 2e-13.
    const std::vector<double> identical = {1.0, 1.0 - 1e-13, 1.0};
    std::vector<double> q = identical;
    std::vector<int> status = {1, 1};
    sweep_packed_matrix(q, 1, 2, 2, status, 1, determinant, error);
    EXPECT_EQ(error, 0);  // the default tolerance 0 takes it

    // The call above swept q and changed the status flags, so both are set up again to see the
    // effect of the tolerance alone.
    q = identical;
    status = {1, 1};
    sweep_packed_matrix(q, 1, 2, 2, status, 1, determinant, log_determinant, error, 1e-10);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(determinant, 1.0);  // the first pivot only

    // A pivot above the tolerance is swept.
    q = {1.0, 0.5, 1.0};
    status = {1, 1};
    sweep_packed_matrix(q, 1, 2, 2, status, 1, determinant, error, 1e-10);
    EXPECT_EQ(error, 0);
    // The pivots are 1 and 1 - 0.5 * 0.5 = 0.75.
    EXPECT_NEAR(determinant, 0.75, 1e-15);
}

TEST_F(SweepTest, DeterminantIsExactOverTheRangeOfADouble) {
    struct Case {
        std::vector<double> diagonal_packed;
        int n;
        double determinant;
        double log_determinant;
    };
    // Overflow and underflow of the determinant are not errors: it becomes infinity or 0 while the
    // logarithm stays finite. In the second case the larger pivots go first, so a plain running
    // product would reach infinity and never return to 1e200; the logarithm is 200 ln 10 =
    // 460.517.
    const Case cases[] = {
        {{1e40, 0, 1e40}, 2, 1e80, 184.2068074395237},
        // The running product passes 1e400 before the last pivot.
        {{1e200, 0, 1e200, 0, 0, 1e-200}, 3, 1e200, 460.5170185988091},
        {{1e200, 0, 1e200}, 2, HUGE_VAL, 921.0340371976183},
        {{1e-200, 0, 1e-200}, 2, 0.0, -921.0340371976183},
    };
    for (const auto& c : cases) {
        std::vector<double> q = c.diagonal_packed;
        std::vector<int> status(static_cast<std::size_t>(c.n), 1);
        sweep_packed_matrix(q, 1, c.n, c.n, status, 1, determinant, log_determinant, error);
        ASSERT_EQ(error, 0);
        // A ratio would be NaN for infinity over infinity or 0 over 0, so these two are compared
        // directly. The others use a ratio because an absolute tolerance means nothing at 1e80,
        // where neighbouring doubles are about 1e64 apart.
        if (c.determinant == 0.0 || std::isinf(c.determinant)) {
            EXPECT_EQ(determinant, c.determinant);
        } else {
            EXPECT_NEAR(determinant / c.determinant, 1.0, 1e-14);
        }
        EXPECT_NEAR(log_determinant, c.log_determinant, 1e-10);
    }
}

TEST(Numerics, InvertSymmetricMatrixInLeadingBlock) {
    // The 3 x 3 block in storage of leading dimension 4; row and column 4 untouched.
    std::vector<double> m = {4, 2, 1, 9, 2, 5, 3, 9, 1, 3, 6, 9, 9, 9, 9, 9};
    double determinant = 0.0;
    double log_determinant = 0.0;
    int error = 99;
    // Order 3 and leading dimension 4 are separate arguments: the nines are padding that a routine
    // mixing up the two would read or overwrite.
    invert_symmetric_matrix(m, 3, 4, determinant, log_determinant, error);
    ASSERT_EQ(error, 0);
    EXPECT_NEAR(determinant, 67.0, 1e-12);
    EXPECT_NEAR(log_determinant, std::log(67.0), 1e-14);
    const double adjugate[3][3] = {{21, -9, 1}, {-9, 23, -10}, {1, -10, 16}};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(m, i, j, 4), adjugate[i - 1][j - 1] / 67, 1e-15);
        EXPECT_EQ(at(m, i, 4, 4), 9.0);
        EXPECT_EQ(at(m, 4, i, 4), 9.0);
    }

    std::vector<double> big = {1e40, 0, 0, 1e40};
    invert_symmetric_matrix(big, 2, 2, determinant, log_determinant, error);
    ASSERT_EQ(error, 0);
    EXPECT_NEAR(determinant / 1e80, 1.0, 1e-14);
    // The tolerance is half a unit in the fourth decimal, as far as this reference is written out.
    EXPECT_NEAR(log_determinant, 184.2068, 5e-5);
    EXPECT_NEAR(big[0] * 1e40, 1.0, 1e-15);
}

TEST(Numerics, InvertSymmetricMatrixFailureLeavesMatrixUnchanged) {
    const std::vector<std::vector<double>> cases = {
        {1, 1, 1, 1},   // second pivot 0
        {0, 0, 0, 0},   // zero pivot
        {-1, 0, 0, 2},  // negative pivot
    };
    for (const auto& original : cases) {
        std::vector<double> m = original;
        double determinant = 0.0;
        int error = 99;
        invert_symmetric_matrix(m, 2, 2, determinant, error);
        EXPECT_EQ(error, -1);
        // Compared exactly: after -1 the caller still has its matrix, with no trace of the pivots
        // already processed.
        EXPECT_EQ(m, original);
    }
}

TEST(Numerics, InvertGeneralMatrixWithRowExchangesInLeadingBlock) {
    // Rows 0 2 1 / 1 0 0 / 3 1 4 in storage of leading dimension 4: the first pivot
    // is 0, so rows must be exchanged; row and column 4 stay untouched. Inverse by hand:
    // the determinant is -7, and the adjugate's rows 0 -7 0 / -4 -3 1 / 1 6 -2.
    std::vector<double> m = {0, 1, 3, 9, 2, 0, 1, 9, 1, 0, 4, 9, 9, 9, 9, 9};
    int error = 99;
    // Unlike the symmetric inverse, this one accepts a zero or negative pivot position as long as
    // a row exchange finds a usable element.
    invert_general_matrix(m, 3, 4, error);
    ASSERT_EQ(error, 0);
    const double adjugate[3][3] = {{0, -7, 0}, {-4, -3, 1}, {1, 6, -2}};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(m, i, j, 4), adjugate[i - 1][j - 1] / -7, 1e-15) << i << "," << j;
        EXPECT_EQ(at(m, i, 4, 4), 9.0);
        EXPECT_EQ(at(m, 4, i, 4), 9.0);
    }
}

TEST(Numerics, InvertGeneralMatrixFailureLeavesMatrixUnchanged) {
    const std::vector<std::vector<double>> cases = {
        {1, 2, 0, 2, 4, 0, 0, 0, 5},           // rows 1 2 0 / 2 4 0 / 0 0 5
        {0, 0, 0, 0, 0, 0, 0, 0, 0},           // all zero
        {1, 0, 0, 0, 1e-13, 0, 0, 0, 1},       // pivot at 1e-13 of the largest element
    };
    // Elimination turns the second row of the first case into 2 - 2 * 1 = 0 and 4 - 2 * 2 = 0, so
    // no exchange helps. The last case is refused for its size relative to the largest element,
    // although its exact inverse exists.
    for (const auto& original : cases) {
        std::vector<double> m = original;
        int error = 99;
        invert_general_matrix(m, 3, 3, error);
        EXPECT_EQ(error, -1);
        EXPECT_EQ(m, original);
    }
    // Just above the threshold it inverts.
    std::vector<double> small = {1, 0, 0, 2e-12};
    int error = 99;
    invert_general_matrix(small, 2, 2, error);
    ASSERT_EQ(error, 0);
    // 1 / 2e-12 = 5e11. The tolerance looks wide but is only 2e-15 of the result.
    EXPECT_NEAR(small[3], 5e11, 1e-3);
}

TEST(Numerics, IncompleteBetaClosedFormsAndReferences) {
    // I_x(a, 1) = x^a; I_x(1, b) = 1 - (1 - x)^b; I_x(1/2, 1/2) = (2/pi) atan(sqrt(x/(1 - x))).
    // Binary fractions, so that 1 - x is exact and the references well conditioned.
    for (double x : {0x1p-27, 0x1p-7, 0.203125, 0.5, 0.6875, 0.9921875, 1 - 0x1p-30}) {
        for (double a : {0.5, 1.0, 3.0, 17.5, 400.0}) {
            EXPECT_NEAR(regularized_incomplete_beta(a, 1.0, x), std::pow(x, a), 1e-13) << a << " " << x;
            EXPECT_NEAR(regularized_incomplete_beta(1.0, a, x), 1 - std::pow(1 - x, a), 1e-13);
            // Symmetry I_x(a, b) = 1 - I_(1-x)(b, a).
            EXPECT_NEAR(regularized_incomplete_beta(a, 2.5, x) + regularized_incomplete_beta(2.5, a, 1 - x),
                        1.0, 1e-13);
        }
        EXPECT_NEAR(regularized_incomplete_beta(0.5, 0.5, x),
                    2 / std::numbers::pi * std::atan(std::sqrt(x / (1 - x))), 1e-13);
    }
    // With equal parameters the distribution is symmetric about 0.5, so the answer is known for
    // any size of a.
    for (double a : {0.5, 7.0, 1000.0, 1e6}) EXPECT_NEAR(regularized_incomplete_beta(a, a, 0.5), 0.5, 1e-12);

    // Reference values computed in 40-digit arithmetic (Euler's hypergeometric form).
    struct Case {
        double a, b, x, expected;
    };
    // The third case can be checked by hand: for b = 3 and a = 1/2 the function is sqrt(x)(1 + (1
    // - x)/2 + 3(1 - x)^2/8), so 0.1 * (1 + 0.495 + 0.3675375) = 0.18625375.
    const Case cases[] = {
        {2.5, 4.5, 0.3, 0.40653901668245925},   {10, 20, 0.4, 0.78531838976282618},
        {0.5, 3, 0.01, 0.18625375},             {5000, 0.5, 0.9995, 0.025332672657797629},
        {30, 0.5, 0.999, 0.80723730615953703},  {200, 300, 0.35, 0.010341770254687591},
        {20000, 30000, 0.401, 0.67613409865784374},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(regularized_incomplete_beta(c.a, c.b, c.x), c.expected, 1e-12) << c.a << " " << c.b;
    }

    // At and below 0 the result is exactly 0, and at 1 exactly 1. A parameter that is not positive
    // gives NaN instead of a plausible number.
    EXPECT_EQ(regularized_incomplete_beta(2, 3, 0.0), 0.0);
    EXPECT_EQ(regularized_incomplete_beta(2, 3, -1.0), 0.0);
    EXPECT_EQ(regularized_incomplete_beta(2, 3, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(regularized_incomplete_beta(0.0, 3, 0.5)));
    EXPECT_TRUE(std::isnan(regularized_incomplete_beta(2, -1, 0.5)));
}

TEST(Numerics, FTailReferenceValues) {
    struct Case {
        int df1, df2;
        // The tolerance belongs to the case because references rounded to seven decimals can be
        // trusted only to half a unit there, 5e-8.
        double f, expected, tolerance;
    };
    // The first four to the printed 7 digits of the exact tail; the rest are
    // the regularized incomplete beta in 40-digit arithmetic.
    const Case cases[] = {
        {1, 10, 4.96, 0.0500877, 5e-8},
        {2, 10, 4.10, 0.0500775, 5e-8},
        {1, 2, 18.51, 0.0500071, 5e-8},
        {1, 10000, 3.8416, 0.0500235, 5e-8},
        {1, 10, 4.96, 0.05008765056646819, 1e-12},
        {1, 2, 18.51, 0.050007056917585763, 1e-12},
        {1, 10000, 3.8416, 0.050023520231833042, 1e-12},
        {1, 4, 50, 0.0021106458450912712, 1e-12},
        {3, 7, 2.5, 0.14350945627893922, 1e-12},
        {10, 3, 0.3, 0.93550089044187038, 1e-12},
        {50, 60, 1.2, 0.24830871765896694, 1e-12},
        {1, 20, 4.0, 0.059265535446570473, 1e-12},
        {1000, 1000, 1.1, 0.065991926286882412, 1e-12},
        {1, 1000, 3.8416, 0.050273184955748711, 1e-12},
        {7, 1000000, 2.0, 0.051182473929718467, 1e-12},
        {1, 10000000, 3.8416, 0.049995818025314184, 1e-12},
        {1, 2147483647, 3.8416, 0.049995790425563488, 1e-12},
        {10, 2147483647, 2.0, 0.029252688605485817, 1e-12},
        {2147483647, 2147483647, 1.0, 0.5, 1e-12},
        {30, 1, 0.5, 0.8324058919806539, 1e-12},
        {5, 5, 1.0, 0.5, 1e-13},
        {120, 15, 2.0, 0.063404053524819233, 1e-12},
    };
    // The tail equals the incomplete beta I_x(df2/2, df1/2) at x = df2/(df2 + df1 F). For F(1, 2)
    // at 18.51, x = 2/20.51 and the tail is 1 - sqrt(18.51/20.51) = 0.050007. The cases with
    // 2147483647, the largest 32-bit int, would overflow if the degrees of freedom were added as
    // ints.
    for (const auto& c : cases) {
        EXPECT_NEAR(compute_f_tail_probability(c.df1, c.df2, c.f), c.expected, c.tolerance)
            << "F(" << c.df1 << "," << c.df2 << ") at " << c.f;
    }
}

TEST(Numerics, FTailClosedForms) {
    // Upper tails by hand: F(2, n): (1 + 2F/n)^(-n/2); F(n, 2): 1 - (nF/(2 + nF))^(n/2);
    // F(1, 1): 1 - (2/pi) atan(sqrt F).
    for (double f : {1e-6, 0.01, 0.5, 1.0, 3.0, 10.0, 100.0, 1e4, 1e8}) {
        for (int n : {1, 2, 3, 5, 10, 30, 100, 1000, 10000}) {
            const double nf = n * f;
            // The two formulas meet at n = 2: for f = 1 the first gives (1 + 1)^-1 = 0.5 and the
            // second 1 - 2/4 = 0.5.
            EXPECT_NEAR(compute_f_tail_probability(2, n, f), std::pow(1 + 2 * f / n, -n / 2.0), 1e-12)
                << "F(2," << n << ") at " << f;
            EXPECT_NEAR(compute_f_tail_probability(n, 2, f), 1 - std::pow(nf / (2 + nf), n / 2.0), 1e-12)
                << "F(" << n << ",2) at " << f;
        }
        EXPECT_NEAR(compute_f_tail_probability(1, 1, f),
                    1 - 2 / std::numbers::pi * std::atan(std::sqrt(f)), 1e-12)
            << f;
    }
    // P(F(a, b) > f) = 1 - P(F(b, a) > 1/f).
    for (double f : {0.05, 0.8, 1.7, 6.0}) {
        for (int a : {1, 4, 13}) {
            for (int b : {1, 6, 200}) {
                // Swapping the degrees of freedom inverts the ratio, so the two tails are
                // complements. This covers pairs that have no simple closed form.
                EXPECT_NEAR(compute_f_tail_probability(a, b, f) + compute_f_tail_probability(b, a, 1 / f),
                            1.0, 1e-12);
            }
        }
    }
}

TEST(Numerics, FTailSpecialCases) {
    // An F value cannot be negative, so at or below 0 the whole mass lies above. Degrees of
    // freedom below 1 also give 1, not the NaN of the incomplete beta, so they read as not
    // significant.
    EXPECT_EQ(compute_f_tail_probability(4, 20, 0.0), 1.0);
    EXPECT_EQ(compute_f_tail_probability(4, 20, -3.0), 1.0);
    EXPECT_EQ(compute_f_tail_probability(0, 20, 3.0), 1.0);
    EXPECT_EQ(compute_f_tail_probability(4, 0, 3.0), 1.0);
    EXPECT_EQ(compute_f_tail_probability(-2, 20, 3.0), 1.0);
    // Beyond 1e10 the tail goes on towards 0: t^2 = 1e11 with 10 df, and F(1, 1) by hand.
    EXPECT_LT(compute_f_tail_probability(1, 10, 1e11), 1e-10);
    EXPECT_GE(compute_f_tail_probability(1, 10, 1e11), 0.0);
    // For large f the tail is close to 2/(pi sqrt(f)), here 0.63662/316228 = 2.013e-6. This heavy
    // tail must not be cut to 0 just because f is large.
    EXPECT_NEAR(compute_f_tail_probability(1, 1, 1e11), 2.0131684841727708e-6, 1e-15);
    EXPECT_EQ(compute_f_tail_probability(3, 5, HUGE_VAL), 0.0);
    // Finite, but 3 * 1e308 exceeds the range of a double. The result must be 0 as for an infinite
    // f, not the NaN that infinity over infinity would give.
    EXPECT_EQ(compute_f_tail_probability(3, 5, 1e308), 0.0);
    // A tiny ratio leaves almost all the mass above it.
    EXPECT_NEAR(compute_f_tail_probability(3, 5, 1e-300), 1.0, 1e-15);
}

}  // namespace
}  // namespace kalv::core
