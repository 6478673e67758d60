// DISCRIM's statistics of a model on the sums of fixture I30 (R values:
// tests/e2e/discrim_complete/SOURCE.md): univariate F, Wilks' lambda and
// Rao's F, the scale invariance of lambda, weights, and the refusals.
#include "discrim_test_fixture.h"

#include "multivariate/discrim/discrim_analysis.h"

#include <cmath>
#include <numeric>

namespace kalv::multivariate {
namespace {

// One row of I30: V1-V4 and the species.
std::vector<double> iris_row(const std::string& line) {
    std::vector<double> row;
    for (int k = 0; k < 4; ++k) row.push_back(std::stod(line.substr(static_cast<std::size_t>(3 * k), 3)));
    row.push_back(line[12] - '0');
    return row;
}

// The sums of I30 (or of the species in `groups`, renumbered 1..), each
// variable times `scale` plus `shift`, V1 + V2 appended when asked.
DiscrimSums iris_sums(std::vector<int> groups = {1, 2, 3}, double scale = 1.0, bool with_sum = false,
                      double weight = 1.0, double shift = 0.0) {
    DiscrimSums sums;
    const int p = with_sum ? 5 : 4;
    sums.reset(p, static_cast<int>(groups.size()));
    for (const std::string& line : kIrisThirty) {
        std::vector<double> row = iris_row(line);
        const auto g = std::find(groups.begin(), groups.end(), static_cast<int>(row[4]));
        if (g == groups.end()) continue;
        row.resize(4);
        if (with_sum) row.push_back(row[0] + row[1]);
        for (double& x : row) x = x * scale + shift;
        sums.add(static_cast<int>(g - groups.begin()) + 1, row, weight);
    }
    sums.finish();
    return sums;
}

std::vector<int> all_of(int p) {
    std::vector<int> model(static_cast<std::size_t>(p));
    std::iota(model.begin(), model.end(), 0);
    return model;
}

TEST(DiscrimStatistics, CompleteModelOfI30) {
    DiscrimStatistics s;
    ASSERT_EQ(compute_discrim_statistics(iris_sums(), all_of(4), s), DiscrimStatus::Done);
    EXPECT_NEAR(s.lambda, 0.01066132204, 1e-10);
    EXPECT_NEAR(s.rao_f, 52.10931011, 1e-6);
    EXPECT_EQ(s.df1, 8);
    EXPECT_EQ(s.df2, 48);
    EXPECT_NEAR(s.rao_probability, 4.611897929e-21, 1e-24);
    const double ms_among[] = {7.804333, 0.559000, 48.581333, 8.489333};
    const double ms_within[] = {0.420185, 0.107926, 0.203222, 0.039852};
    const double f[] = {18.573557, 5.179478, 239.055221, 213.022305};
    const double eta[] = {0.579093, 0.277282, 0.946546, 0.940403};
    const double probability[] = {8.44345e-06, 0.0124762, 6.72504e-18, 2.92084e-17};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(s.ms_among[k], ms_among[k], 1e-6);
        EXPECT_NEAR(s.ms_within[k], ms_within[k], 1e-6);
        EXPECT_NEAR(s.f[k], f[k], 1e-5);
        EXPECT_NEAR(s.eta_squared[k], eta[k], 1e-6);
        EXPECT_NEAR(s.f_probability[k], probability[k], probability[k] * 1e-5);
    }
    EXPECT_EQ(s.best, 2);
    const double setosa[] = {4.86, 3.31, 1.45, 0.22};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.mean(i, 0), setosa[i], 1e-12);

    // Two groups: Versicolor against Virginica.
    ASSERT_EQ(compute_discrim_statistics(iris_sums({2, 3}), all_of(4), s), DiscrimStatus::Done);
    EXPECT_NEAR(s.lambda, 0.08051448615, 1e-10);
    EXPECT_NEAR(s.rao_f, 42.82546957, 1e-6);
    EXPECT_EQ(s.df1, 4);
    EXPECT_EQ(s.df2, 15);

    // One variable and two groups: lambda's F is the univariate F.
    ASSERT_EQ(compute_discrim_statistics(iris_sums({2, 3}), std::vector<int>{0}, s), DiscrimStatus::Done);
    EXPECT_EQ(s.df1, 1);
    EXPECT_EQ(s.df2, 18);
    EXPECT_NEAR(s.rao_f, s.f[0], 1e-9);
}

TEST(DiscrimStatistics, LambdaDoesNotOverflowOnRawScales) {
    DiscrimStatistics plain;
    DiscrimStatistics scaled;
    ASSERT_EQ(compute_discrim_statistics(iris_sums(), all_of(4), plain), DiscrimStatus::Done);
    ASSERT_EQ(compute_discrim_statistics(iris_sums({1, 2, 3}, 1e40), all_of(4), scaled), DiscrimStatus::Done);
    EXPECT_NEAR(scaled.lambda / plain.lambda, 1.0, 1e-10);
    EXPECT_NEAR(scaled.rao_f / plain.rao_f, 1.0, 1e-10);
}

TEST(DiscrimStatistics, AConstantAddedMovesOnlyTheMeans) {
    // Values that share their leading digits: the matrices, lambda and F keep
    // the digits the shifted values hold (100000005.1 is stored to 1.5e-8).
    DiscrimStatistics plain;
    ASSERT_EQ(compute_discrim_statistics(iris_sums(), all_of(4), plain), DiscrimStatus::Done);
    for (const double shift : {1e6, 1e8, -1e8}) {
        SCOPED_TRACE(shift);
        DiscrimStatistics moved;
        ASSERT_EQ(compute_discrim_statistics(iris_sums({1, 2, 3}, 1.0, false, 1.0, shift), all_of(4), moved),
                  DiscrimStatus::Done);
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_NEAR(moved.within[k], plain.within[k], 1e-6);
            EXPECT_NEAR(moved.among[k], plain.among[k], 1e-6);
        }
        for (int i = 0; i < 4; ++i)
            for (int g = 0; g <= 3; ++g) {
                EXPECT_NEAR(moved.mean(i, g) - shift, plain.mean(i, g), 1e-7);
                EXPECT_NEAR(moved.sd(i, g), plain.sd(i, g), 1e-8);
            }
        EXPECT_NEAR(moved.lambda, plain.lambda, 1e-10);
        EXPECT_NEAR(moved.rao_f, plain.rao_f, 1e-6);
    }
}

TEST(DiscrimStatistics, WeightsActAsRepeatedCasesInTheMatrices) {
    // Every case weighted 2: the same SSCP ratios as the data doubled, so the
    // same lambda; the degrees of freedom stay on the 30 cases.
    DiscrimStatistics plain;
    DiscrimStatistics weighted;
    ASSERT_EQ(compute_discrim_statistics(iris_sums(), all_of(4), plain), DiscrimStatus::Done);
    ASSERT_EQ(compute_discrim_statistics(iris_sums({1, 2, 3}, 1.0, false, 2.0), all_of(4), weighted),
              DiscrimStatus::Done);
    EXPECT_NEAR(weighted.lambda, plain.lambda, 1e-12);
    EXPECT_EQ(weighted.df2, plain.df2);
    EXPECT_DOUBLE_EQ(weighted.total_weight, 60.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(weighted.mean(i, 3), plain.mean(i, 3), 1e-12);
        EXPECT_NEAR(weighted.sd(i, 3), plain.sd(i, 3), 1e-12);
    }
}

TEST(DiscrimStatistics, NoVarianceAndSingularModels) {
    DiscrimStatistics s;
    // V1 + V2 beside V1 and V2.
    EXPECT_EQ(compute_discrim_statistics(iris_sums({1, 2, 3}, 1.0, true), all_of(5), s), DiscrimStatus::Singular);
    EXPECT_EQ(compute_discrim_statistics(iris_sums({1, 2, 3}, 1e40, true), all_of(5), s), DiscrimStatus::Singular);

    // PETWID is constant within Setosa once its two other values are replaced.
    DiscrimSums sums;
    sums.reset(2, 2);
    sums.add(1, std::vector<double>{1.0, 0.2}, 1.0);
    sums.add(1, std::vector<double>{2.0, 0.2}, 1.0);
    sums.add(2, std::vector<double>{3.0, 0.5}, 1.0);
    sums.add(2, std::vector<double>{5.0, 0.7}, 1.0);
    sums.finish();
    EXPECT_EQ(compute_discrim_statistics(sums, all_of(2), s), DiscrimStatus::NoVariance);
    EXPECT_EQ(s.no_variance, 1);

    // A group of one case has no standard deviation at all.
    sums.reset(1, 2);
    sums.add(1, std::vector<double>{1.0}, 1.0);
    sums.add(2, std::vector<double>{3.0}, 1.0);
    sums.add(2, std::vector<double>{4.0}, 1.0);
    sums.finish();
    EXPECT_EQ(compute_discrim_statistics(sums, all_of(1), s), DiscrimStatus::NoVariance);
    EXPECT_EQ(s.no_variance, 0);
}

TEST(DiscrimStatistics, EqualMeansAndEqualUnivariateF) {
    // Three groups with the same cases: W_s equals T, lambda 1 and F 0.
    DiscrimSums sums;
    sums.reset(2, 3);
    for (int g = 1; g <= 3; ++g)
        for (const auto& x : {std::vector<double>{1, 2}, std::vector<double>{3, 1}, std::vector<double>{2, 3}})
            sums.add(g, x, 1.0);
    sums.finish();
    DiscrimStatistics s;
    ASSERT_EQ(compute_discrim_statistics(sums, std::vector<int>{0, 1}, s), DiscrimStatus::Done);
    EXPECT_NEAR(s.lambda, 1.0, 1e-12);
    EXPECT_NEAR(s.rao_f, 0.0, 1e-12);
    EXPECT_NEAR(s.rao_probability, 1.0, 1e-12);

    // The same variable twice, linearly: equal F, the first listed is the best.
    sums.reset(2, 2);
    for (const auto& [g, x] : {std::pair{1, 1.0}, std::pair{1, 2.0}, std::pair{2, 4.0}, std::pair{2, 6.0}})
        sums.add(g, std::vector<double>{x, 2 * x + 3}, 1.0);
    sums.finish();
    EXPECT_EQ(compute_discrim_statistics(sums, std::vector<int>{0, 1}, s), DiscrimStatus::Singular);
    EXPECT_NEAR(s.f[0], s.f[1], 1e-9 * s.f[0]);
    EXPECT_EQ(s.best, 0);
}

}  // namespace
}  // namespace kalv::multivariate
