// MINISSA's eigen solver against matrices of known spectrum: the m largest
// roots in descending order, unit vectors that solve A v = lambda v and are
// orthogonal to each other (to 1e-8, also for equal and nearly equal roots),
// the sign rule and the scaling by the square roots.
#include "platform/os/workers.h"
#include "scaling/minissa/minissa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace kalv::scaling {
namespace {

using Matrix = std::vector<double>;  // n x n by columns

// Q diag(roots) Q' with Q a product of three random reflections: a full
// symmetric matrix whose roots are known.
Matrix with_roots(const std::vector<double>& roots, unsigned seed) {
    const auto n = roots.size();
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    Matrix q(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) q[i * n + i] = 1.0;
    for (int r = 0; r < 3; ++r) {
        std::vector<double> v(n);
        double squares = 0.0;
        for (double& x : v) {
            x = normal(random);
            squares += x * x;
        }
        // q = q (I - 2 v v' / v'v)
        for (std::size_t i = 0; i < n; ++i) {
            double dot = 0.0;
            for (std::size_t k = 0; k < n; ++k) dot += q[k * n + i] * v[k];
            for (std::size_t k = 0; k < n; ++k) q[k * n + i] -= 2.0 * dot / squares * v[k];
        }
    }
    Matrix a(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < n; ++k) sum += q[k * n + i] * roots[k] * q[k * n + j];
            a[j * n + i] = sum;
        }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) a[j * n + i] = a[i * n + j];  // exactly symmetric
    return a;
}

// Checks the m pairs: roots, A v = lambda v, unit length, orthogonality, sign.
void expect_eigenpairs(const Matrix& a, int n, int m, const std::vector<double>& expected_roots) {
    std::vector<double> vectors;
    std::vector<double> values;
    compute_leading_eigenpairs(n, a, vectors, values, m, false);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(m));
    ASSERT_EQ(vectors.size(), static_cast<std::size_t>(n * m));
    double norm = 1.0;  // the zero matrix is measured against 1
    for (const double x : expected_roots) norm = std::max(norm, std::fabs(x));
    const auto order = static_cast<std::size_t>(n);
    for (int k = 0; k < m; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(values[static_cast<std::size_t>(k)], expected_roots[static_cast<std::size_t>(k)], 1e-12 * norm);
        const double* v = vectors.data() + static_cast<std::size_t>(k) * order;
        double residual = 0.0;
        for (std::size_t i = 0; i < order; ++i) {
            double av = 0.0;
            for (std::size_t j = 0; j < order; ++j) av += a[j * order + i] * v[j];
            residual = std::max(residual, std::fabs(av - values[static_cast<std::size_t>(k)] * v[i]));
        }
        EXPECT_LT(residual, 1e-11 * norm);
        std::size_t largest = 0;
        for (std::size_t i = 1; i < order; ++i)
            if (std::fabs(v[i]) > std::fabs(v[largest])) largest = i;
        EXPECT_GT(v[largest], 0.0);
        for (int l = 0; l <= k; ++l) {
            const double* w = vectors.data() + static_cast<std::size_t>(l) * order;
            double dot = 0.0;
            for (std::size_t i = 0; i < order; ++i) dot += v[i] * w[i];
            EXPECT_NEAR(dot, l == k ? 1.0 : 0.0, 1e-8) << "with vector " << l;
        }
    }
}

TEST(MinissaEigenTest, LeadingPairsOfKnownSpectra) {
    struct Case {
        const char* name;
        std::vector<double> roots;  // descending
        int m;
    };
    std::vector<double> spread;
    for (int i = 0; i < 60; ++i) spread.push_back(30.0 - i * 0.75);
    const Case cases[] = {
        {"distinct", spread, 11},
        {"all of a small matrix", {5.0, 2.0, -1.0, -4.0}, 4},
        {"equal leading roots", {7.0, 7.0, 7.0, 3.0, 1.0, 0.5, 0.0, -2.0}, 4},
        {"nearly equal roots", {4.0, 4.0 + 1e-9 - 1e-9, 4.0 - 1e-10, 1.0, 0.0, 0.0, -1.0}, 3},
        {"one root", {2.5}, 1},
        {"two roots", {3.0, -3.0}, 2},
        {"zero matrix", {0.0, 0.0, 0.0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.roots.size());
        expect_eigenpairs(with_roots(c.roots, 17u + static_cast<unsigned>(n)), n, c.m, c.roots);
    }
}

TEST(MinissaEigenTest, ADiagonalOrTridiagonalMatrixNeedsNoReflection) {
    // Diagonal: the unit vectors, largest root first.
    const Matrix diagonal = {1.0, 0.0, 0.0, 0.0, 3.0, 0.0, 0.0, 0.0, 2.0};
    std::vector<double> vectors;
    std::vector<double> values;
    compute_leading_eigenpairs(3, diagonal, vectors, values, 3, false);
    const std::vector<double> roots_in_order = {3.0, 2.0, 1.0};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(values[k], roots_in_order[k], 1e-15);
    const std::vector<double> expected = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(vectors[i], expected[i], 1e-15) << i;
    // The second-difference matrix: roots 2 - 2 cos(k pi / (n + 1)).
    const int n = 9;
    Matrix t(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i) {
        t[static_cast<std::size_t>(i * n + i)] = 2.0;
        if (i + 1 < n) t[static_cast<std::size_t>(i * n + i + 1)] = t[static_cast<std::size_t>((i + 1) * n + i)] = -1.0;
    }
    std::vector<double> roots;
    for (int k = n; k >= 1; --k) roots.push_back(2.0 - 2.0 * std::cos(k * M_PI / (n + 1)));
    expect_eigenpairs(t, n, 5, roots);
}

TEST(MinissaEigenTest, ScaledVectorsStopAtTheFirstRootThatIsNotPositive) {
    const Matrix a = with_roots({9.0, 4.0, 0.25, -1.0}, 5u);
    std::vector<double> unit;
    std::vector<double> scaled;
    std::vector<double> values;
    compute_leading_eigenpairs(4, a, unit, values, 4, false);
    compute_leading_eigenpairs(4, a, scaled, values, 4, true);
    const double factors[] = {3.0, 2.0, 0.5, 1.0};  // roots 9, 4, 0.25 scaled; -1 is not
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(scaled[static_cast<std::size_t>(k * 4 + i)], factors[k] * unit[static_cast<std::size_t>(k * 4 + i)], 1e-14)
                << k << "," << i;
}

// The reduction runs on the threads when the matrix is large: every
// element is summed in one fixed order however the rows are cut, so the
// roots and vectors come out the same to the last bit.
TEST(MinissaEigenTest, TheSameBitsOnAnyNumberOfThreads) {
    struct ThreadsBack {
        ~ThreadsBack() { platform::set_worker_count(0); }
    } threads_back;
    const int n = 420;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Matrix a(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            a[static_cast<std::size_t>(j) * n + i] = a[static_cast<std::size_t>(i) * n + j] = uniform(random);
    std::vector<double> first_vectors;
    std::vector<double> first_values;
    for (const int threads : {1, 2, 7, 8}) {
        SCOPED_TRACE(threads);
        platform::set_worker_count(threads);
        std::vector<double> vectors;
        std::vector<double> values;
        compute_leading_eigenpairs(n, a, vectors, values, 3, true);
        if (first_vectors.empty()) {
            first_vectors = vectors;
            first_values = values;
        }
        EXPECT_EQ(values, first_values);
        EXPECT_EQ(vectors, first_vectors);
    }
}

}  // namespace
}  // namespace kalv::scaling
