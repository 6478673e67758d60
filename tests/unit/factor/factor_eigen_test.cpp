// The eigen analysis of FACTOR_ANALYSIS: Householder reduction, QL with
// implicit shifts and the sort, against core's Jacobi routine and the
// defining identity A v = lambda v.
#include "core/matrix/numerics.h"
#include "factor/factor_analysis/factor_work.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace kalv::factor {
namespace {

// Checks the eigen solver on its own, on small matrices and without running a command. eigen_of
// chains the two steps in the order they need: the reduction leaves the diagonal, the off-diagonal
// and the transformation, and the QL step turns these in place into sorted roots and their
// vectors. The tests hold the result against exact values, core's Jacobi routine and the
// definition of an eigenvector.
struct Eigen {
    std::vector<double> roots;
    std::vector<double> vectors;  // by columns
    int error = 0;
};

Eigen eigen_of(const std::vector<double>& a, int n, int limit = 1000) {
    Eigen result;
    result.roots.assign(static_cast<std::size_t>(n), 0.0);
    result.vectors.assign(static_cast<std::size_t>(n * n), 0.0);
    std::vector<double> e(static_cast<std::size_t>(n), 0.0);
    tridiagonalize_symmetric(n, n, a, result.roots, e, result.vectors);
    result.error = solve_tridiagonal_ql(n, n, result.roots, e, result.vectors, limit);
    return result;
}

// Rows and columns count from 1 and the storage runs down the columns: with n = 3, element (2, 3)
// stands at (3 - 1) * 3 + 2 - 1 = 7.
double at(const std::vector<double>& m, int n, int i, int j) {
    return m[static_cast<std::size_t>((j - 1) * n + i - 1)];
}

TEST(FactorEigenTest, OneByOneGivesItsElementAndTheUnitVector) {
    const Eigen e = eigen_of({0.37}, 1);
    EXPECT_EQ(e.error, 0);
    EXPECT_DOUBLE_EQ(e.roots[0], 0.37);
    EXPECT_DOUBLE_EQ(e.vectors[0], 1.0);
}

TEST(FactorEigenTest, EqualRootsKeepTheirOrder) {
    // diag(2, 3, 3): the first 3 moves up, the second is not exchanged.
    const Eigen e = eigen_of({2, 0, 0, 0, 3, 0, 0, 0, 3}, 3);
    ASSERT_EQ(e.error, 0);
    EXPECT_EQ(e.roots, (std::vector<double>{3, 3, 2}));
    EXPECT_EQ(e.vectors, (std::vector<double>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST(FactorEigenTest, AgreesWithJacobiAndSatisfiesTheDefinition) {
    // The fixed seed gives the same matrices on each run, so a failure can be repeated.
    std::mt19937 generator(20260102);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int n = 2; n <= 8; ++n) {
        for (int trial = 0; trial < 5; ++trial) {
            std::vector<double> a(static_cast<std::size_t>(n * n));
            for (int j = 1; j <= n; ++j)
                for (int i = j; i <= n; ++i) {
                    const double value = uniform(generator);
                    a[static_cast<std::size_t>((j - 1) * n + i - 1)] = value;
                    a[static_cast<std::size_t>((i - 1) * n + j - 1)] = value;
                }
            // A negative root or two among them, as communalities below 1 give.
            const Eigen e = eigen_of(a, n);
            ASSERT_EQ(e.error, 0);
            std::vector<double> jacobi_roots(static_cast<std::size_t>(n));
            std::vector<double> jacobi_vectors(static_cast<std::size_t>(n * n));
            core::compute_symmetric_eigen(n, a, jacobi_roots, jacobi_vectors);
            for (int k = 1; k <= n; ++k) {
                // Roots are compared position by position, so both routines must sort them alike.
                // The Jacobi vectors stay out of the comparison because the sign of an eigenvector
                // is arbitrary.
                EXPECT_NEAR(e.roots[static_cast<std::size_t>(k - 1)], jacobi_roots[static_cast<std::size_t>(k - 1)],
                            1e-10)
                    << "n " << n << " root " << k;
                double length = 0.0;
                for (int i = 1; i <= n; ++i) {
                    double product = 0.0;
                    for (int j = 1; j <= n; ++j) product += at(a, n, i, j) * at(e.vectors, n, j, k);
                    EXPECT_NEAR(product, e.roots[static_cast<std::size_t>(k - 1)] * at(e.vectors, n, i, k), 1e-10);
                    length += at(e.vectors, n, i, k) * at(e.vectors, n, i, k);
                }
                // A zero vector would satisfy A v = lambda v as well; the unit length rules it
                // out.
                EXPECT_NEAR(length, 1.0, 1e-10);
            }
        }
    }
}

TEST(FactorEigenTest, IterationLimitNamesTheRoot) {
    const std::vector<double> a = {1.0, 0.5, 0.2, 0.5, 1.0, 0.3, 0.2, 0.3, 1.0};
    // One iteration is too few, and the error is then the number of the root that failed, here 1.
    // With 30 the same matrix converges and the error is 0.
    EXPECT_EQ(eigen_of(a, 3, 1).error, 1);
    EXPECT_EQ(eigen_of(a, 3, 30).error, 0);
}

}  // namespace
}  // namespace kalv::factor
