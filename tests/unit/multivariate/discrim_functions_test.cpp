// DISCRIM's canonical functions of fixture I30 against R (eigen of W^-1 A,
// scaled to unit total variance; tests/e2e/discrim_complete/SOURCE.md).
#include "multivariate/discrim/discrim_analysis.h"

#include "discrim_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalv::multivariate {
namespace {

// Each row holds the variables first and the group number, counted from 1, as its last element.
// The variable count comes from the first row, so rows must not be empty and must all be equally
// long. Every case enters with weight 1.0, and finish() runs once all cases are in.
DiscrimSums sums_of(const std::vector<std::vector<double>>& rows, int groups) {
    DiscrimSums sums;
    sums.reset(static_cast<int>(rows.front().size()) - 1, groups);
    for (const std::vector<double>& row : rows)
        sums.add(static_cast<int>(row.back()), std::span<const double>(row.data(), row.size() - 1), 1.0);
    sums.finish();
    return sums;
}

// The order of species decides the group numbers: {3, 2} makes species 3 group 1 and species 2
// group 2, and lines of species not listed are skipped. Variable k sits in the three characters
// from position 3k, and the species digit follows the fourth at position 12, so variables may be
// at most 4.
std::vector<std::vector<double>> iris_rows(std::vector<int> species, int variables = 4) {
    std::vector<std::vector<double>> rows;
    for (const std::string& line : kIrisThirty) {
        const int s = line[12] - '0';
        const auto g = std::find(species.begin(), species.end(), s);
        if (g == species.end()) continue;
        std::vector<double> row;
        for (int k = 0; k < variables; ++k) row.push_back(std::stod(line.substr(static_cast<std::size_t>(3 * k), 3)));
        row.push_back(static_cast<double>(g - species.begin() + 1));
        rows.push_back(row);
    }
    return rows;
}

// The size check must come first, since the loop indexes both vectors by the length of got. A
// failed ASSERT_EQ leaves this helper but not the test that called it.
void expect_near_all(const std::vector<double>& got, const std::vector<double>& wanted, double tolerance) {
    ASSERT_EQ(got.size(), wanted.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], wanted[k], tolerance) << "element " << k;
}

TEST(DiscrimFunctions, ThreeGroupsOfI30) {
    DiscrimStatistics statistics;
    ASSERT_EQ(compute_discrim_statistics(sums_of(iris_rows({1, 2, 3}), 3), std::vector<int>{0, 1, 2, 3}, statistics),
              DiscrimStatus::Done);
    DiscrimFunctions f;
    ASSERT_TRUE(compute_discrim_functions(statistics, f));
    ASSERT_EQ(f.r, 2);
    // The vectors below hang together, so a wrong root shows up in several of them. For the second
    // root 0.209779: canonical R is sqrt(0.209779 / 1.209779) = 0.416417 and lambda is 1 /
    // 1.209779 = 0.826597. The first lambda covers both roots: 0.826597 / 77.532314 = 0.010661.
    expect_near_all(f.eigenvalues, {76.532314, 0.209779}, 1e-6);
    expect_near_all(f.canonical_r, {0.993530, 0.416417}, 1e-6);
    expect_near_all(f.percent_trace, {99.7266, 0.2734}, 1e-4);
    expect_near_all(f.lambda, {0.010661, 0.826597}, 1e-6);
    expect_near_all(f.chi_square, {115.798888, 4.856170}, 1e-5);
    // With 4 variables and 3 groups the first test has 4 * 2 = 8 degrees of freedom. Removing one
    // root leaves 3 * 1 = 3.
    EXPECT_EQ(f.df, (std::vector<int>{8, 3}));
    EXPECT_NEAR(f.probability[0], 2.43867e-21, 1e-25);
    EXPECT_NEAR(f.probability[1], 0.182637, 1e-6);
    const std::vector<double> first = {-0.224568604397218, -0.282422556558926, 0.452691524192549, 0.36630722895131};
    // The first function is compared by ratio, which makes 1e-9 a relative tolerance.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(f.raw[i] / first[i], 1.0, 1e-9);
    // Coefficients are stored function by function, so the second function begins at element 4.
    // The standardized coefficients and the structure follow the same layout, unlike the
    // centroids.
    expect_near_all({f.raw.begin() + 4, f.raw.end()}, {-2.8708276958, 4.3112395786, 2.5980258818, -2.4809667980}, 1e-8);
    expect_near_all(f.standardized,
                    {-0.216501, -0.105308, 0.851691, 0.289029, -2.767688, 1.607546, 4.887911, -1.957567}, 1e-6);
    expect_near_all(f.structure, {0.764992, -0.473135, 0.979233, 0.974964, -0.090721, 0.569869, 0.009970, 0.110296},
                    1e-6);
    // A communality sums a variable's squared structure values over the functions: for V1,
    // 0.764992^2 + 0.090721^2 = 0.5934.
    expect_near_all(f.communalities, {0.593444, 0.548607, 0.958996, 0.962719}, 1e-6);
    // This is the mean squared structure value of a function in percent: the first four squares
    // add up to 2.7185, and a quarter of that is 67.963 %.
    expect_near_all(f.trace_of_r, {67.963008, 8.631129}, 1e-6);
    // Groups by rows, functions by columns.
    expect_near_all(f.centroids, {-1.311789, 0.280787, 1.031002, 0.181540, -0.566918, 0.385378}, 1e-6);
}

TEST(DiscrimFunctions, SignPutsTheLastGroupHighest) {
    // Versicolor against Virginica, and the same groups in the other order.
    for (const std::vector<int>& order : {std::vector<int>{2, 3}, std::vector<int>{3, 2}}) {
        DiscrimStatistics statistics;
        ASSERT_EQ(compute_discrim_statistics(sums_of(iris_rows(order), 2), std::vector<int>{0, 1, 2, 3}, statistics),
                  DiscrimStatus::Done);
        DiscrimFunctions f;
        ASSERT_TRUE(compute_discrim_functions(statistics, f));
        ASSERT_EQ(f.r, 1);
        // An eigenvector's sign is arbitrary, so the same expected values for both orders pin the
        // rule down: whichever species is listed last gets the positive centroid. The two values
        // mirror each other because both groups have ten cases.
        EXPECT_NEAR(f.centroids[0], -0.935, 5e-4);
        EXPECT_NEAR(f.centroids[1], 0.935, 5e-4);
    }
}

TEST(DiscrimFunctions, OneVariableHasCoefficientOneOverItsSd) {
    DiscrimStatistics statistics;
    ASSERT_EQ(compute_discrim_statistics(sums_of(iris_rows({2, 3}, 1), 2), std::vector<int>{0}, statistics), DiscrimStatus::Done);
    DiscrimFunctions f;
    ASSERT_TRUE(compute_discrim_functions(statistics, f));
    ASSERT_EQ(f.r, 1);
    EXPECT_NEAR(f.raw[0], 1.2751, 5e-5);  // 1 / sd(V1) over the 20 cases
    EXPECT_NEAR(f.standardized[0], 1.0, 1e-12);
}

TEST(DiscrimFunctions, RawScalesGiveTheSameCorrelations) {
    std::vector<std::vector<double>> rows = iris_rows({1, 2, 3});
    for (std::vector<double>& row : rows)
        for (std::size_t k = 0; k < 4; ++k) row[k] *= 1e40;
    DiscrimStatistics statistics;
    ASSERT_EQ(compute_discrim_statistics(sums_of(rows, 3), std::vector<int>{0, 1, 2, 3}, statistics), DiscrimStatus::Done);
    DiscrimFunctions f;
    ASSERT_TRUE(compute_discrim_functions(statistics, f));
    EXPECT_NEAR(f.canonical_r[0] / 0.993530, 1.0, 1e-6);
    EXPECT_NEAR(f.canonical_r[1] / 0.416417, 1.0, 1e-5);
}

}  // namespace
}  // namespace kalv::multivariate
