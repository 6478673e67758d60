#include "descriptive/anovar/anovar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kalv::descriptive {
namespace {

// Sums of one group from rows of condition values, each with its weight.
AnovarSums group_sums(const std::vector<std::vector<double>>& rows,
                      const std::vector<double>& weights = {}) {
    AnovarSums sums;
    sums.reset(static_cast<int>(rows.front().size()), 1, !weights.empty());
    for (std::size_t c = 0; c < rows.size(); ++c)
        sums.add_case(1, weights.empty() ? 1.0 : weights[c], rows[c]);
    return sums;
}

const std::vector<std::vector<double>> kGroupValues = {{3, 5, 7}, {2, 4, 9}, {4, 4, 8}, {5, 7, 10}};

// Expected values from R (aov of y ~ subject + condition; T from the pooled
// error mean square, P two-sided with the error degrees of freedom).
TEST(AnovarTableTest, FourSubjectsThreeConditions) {
    const AnovarTable table = compute_anovar_table(group_sums(kGroupValues), 1);
    EXPECT_NEAR(table.Means[0], 3.5, 1e-12);
    EXPECT_NEAR(table.Means[2], 8.5, 1e-12);
    EXPECT_NEAR(table.Deviations[0], 1.2909944, 1e-7);
    EXPECT_NEAR(table.Deviations[1], 1.4142136, 1e-7);
    EXPECT_NEAR(table.SsSubjects, 11.333333, 1e-6);
    EXPECT_NEAR(table.SsConditions, 52.666667, 1e-6);
    EXPECT_NEAR(table.SsError, 4.666667, 1e-6);
    EXPECT_NEAR(table.SsTotal, 68.666667, 1e-6);
    EXPECT_EQ(table.DfSubjects, 3);
    EXPECT_EQ(table.DfConditions, 2);
    EXPECT_EQ(table.DfError, 6);
    EXPECT_EQ(table.DfTotal, 11);
    EXPECT_NEAR(table.F, 33.857143, 1e-6);
    EXPECT_NEAR(table.P, 0.00053926, 1e-8);
    EXPECT_NEAR(table.EtaSquared, 0.91860465, 1e-8);
    EXPECT_FALSE(table.ErrorMeanSquareZero);

    struct Pair { int first, second; double t, p, bonferroni; };
    const Pair expected[] = {{1, 2, 2.4053512, 0.05290778, 0.15872334},
                             {1, 3, 8.0178373, 0.00020096504, 0.00060289511},
                             {2, 3, 5.6124861, 0.0013651046, 0.0040953137}};
    ASSERT_EQ(table.Comparisons.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const AnovarComparison& got = table.Comparisons[k];
        EXPECT_EQ(got.First, expected[k].first);
        EXPECT_EQ(got.Second, expected[k].second);
        EXPECT_NEAR(got.T, expected[k].t, 1e-6) << k;
        EXPECT_NEAR(got.P, expected[k].p, 1e-8) << k;
        EXPECT_NEAR(got.Bonferroni, expected[k].bonferroni, 1e-8) << k;
    }
}

TEST(AnovarTableTest, BonferroniIsCappedAtOne) {
    // Means 5.333, 5.333, 5.667: P(T) 1 and 0.5734, times 3 pairs.
    const AnovarTable table =
        compute_anovar_table(group_sums({{5, 6, 5}, {6, 5, 6}, {5, 5, 6}}), 1);
    EXPECT_NEAR(table.F, 0.25, 1e-9);
    EXPECT_NEAR(table.P, 0.79012, 1e-5);
    EXPECT_NEAR(table.Comparisons[0].P, 1.0, 1e-12);
    EXPECT_NEAR(table.Comparisons[1].P, 0.57339225, 1e-8);
    for (const AnovarComparison& pair : table.Comparisons) EXPECT_EQ(pair.Bonferroni, 1.0);
}

TEST(AnovarTableTest, TwoConditionsThreeSubjectsMatchThePairedTest) {
    const AnovarTable table = compute_anovar_table(group_sums({{1, 4}, {2, 3}, {6, 9}}), 1);
    EXPECT_EQ(table.DfSubjects, 2);
    EXPECT_EQ(table.DfConditions, 1);
    EXPECT_EQ(table.DfError, 2);
    EXPECT_EQ(table.DfTotal, 5);
    EXPECT_NEAR(table.SsSubjects, 33.333333, 1e-6);
    EXPECT_NEAR(table.SsConditions, 8.166667, 1e-6);
    EXPECT_NEAR(table.SsError, 1.333333, 1e-6);
    // R: t.test(paired = TRUE) gives p = 0.07282735.
    EXPECT_NEAR(table.P, 0.07282735, 1e-8);
    ASSERT_EQ(table.Comparisons.size(), 1u);
    EXPECT_NEAR(table.Comparisons[0].P, 0.07282735, 1e-8);
    EXPECT_EQ(table.Comparisons[0].Bonferroni, table.Comparisons[0].P);
}

TEST(AnovarTableTest, NoErrorLeavesFAndTUnformed) {
    // Every subject differs from the others by a constant: the error term is
    // 0, also when the values are decimals far from 0 that no double holds.
    for (const double shift : {0.0, 0.1, 1e7 + 0.1, 1e9 + 0.3}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        std::vector<std::vector<double>> rows = {{1, 2, 3}, {2, 3, 4}, {4, 5, 6}};
        for (auto& row : rows)
            for (double& x : row) x += shift;
        const AnovarTable table = compute_anovar_table(group_sums(rows), 1);
        EXPECT_TRUE(table.ErrorMeanSquareZero);
        EXPECT_EQ(table.SsError, 0.0);
        EXPECT_NEAR(table.SsConditions, 6.0, 1e-6);
        EXPECT_EQ(table.P, 0.0);
        EXPECT_EQ(table.EtaSquared, 1.0);
        for (const AnovarComparison& pair : table.Comparisons) {
            EXPECT_EQ(pair.P, 0.0);
            EXPECT_EQ(pair.Bonferroni, 0.0);
        }
    }
}

// A condition far from the others swells the conditions' and the total sums
// of squares, not the error: the error term and the tests of the other
// conditions stay as they were. R: aov(y ~ cnd + Error(s/cnd)) on the
// unshifted data, error SS 0.9055556; A against B T 1.0552236.
TEST(AnovarTableTest, AConditionFarFromTheOthersKeepsTheErrorTerm) {
    const std::vector<std::vector<double>> base = {{5.1, 4.8, 6.0}, {4.2, 4.9, 5.5}, {6.3, 5.8, 7.1},
                                                   {5.5, 5.0, 6.4}, {4.8, 4.1, 5.9}, {6.0, 6.2, 6.8}};
    for (const double far : {0.0, 1e3, 1e5, 1e7, 1e9}) {
        SCOPED_TRACE(testing::Message() << "third condition + " << far);
        std::vector<std::vector<double>> rows = base;
        for (auto& row : rows) row[2] += far;
        const AnovarTable table = compute_anovar_table(group_sums(rows), 1);
        EXPECT_FALSE(table.ErrorMeanSquareZero);
        EXPECT_NEAR(table.SsError, 0.90555556, 1e-6);
        EXPECT_NEAR(table.SsSubjects, 6.7444444, 1e-6);
        const AnovarComparison& ab = table.Comparisons[0];
        EXPECT_NEAR(ab.T, 1.0552236, 1e-6);
        EXPECT_NEAR(ab.P, 0.31615011, 1e-6);
        EXPECT_NEAR(ab.Bonferroni, 0.94845033, 1e-6);
    }
}

TEST(AnovarTableTest, EqualMeansGiveFZeroAndPOne) {
    const AnovarTable table = compute_anovar_table(group_sums({{1, 2}, {2, 1}, {3, 3}}), 1);
    EXPECT_NEAR(table.SsConditions, 0.0, 1e-12);
    EXPECT_NEAR(table.F, 0.0, 1e-12);
    EXPECT_EQ(table.P, 1.0);
}

TEST(AnovarTableTest, WeightsEnterMeansAndConditionsButNotSubjectsOrError) {
    // The fourth subject weighs 2 (W = 5); values computed in R from the
    // weighted means and the unweighted subject and error sums.
    const AnovarTable table = compute_anovar_table(group_sums(kGroupValues, {1, 1, 1, 2}), 1);
    EXPECT_NEAR(table.Means[0], 3.8, 1e-12);
    EXPECT_NEAR(table.Means[1], 5.4, 1e-12);
    EXPECT_NEAR(table.Means[2], 8.8, 1e-12);
    EXPECT_NEAR(table.Deviations[0], 1.346600658, 1e-9);
    EXPECT_NEAR(table.SsConditions, 65.2, 1e-9);
    EXPECT_NEAR(table.SsSubjects, 12.666666667, 1e-9);
    EXPECT_NEAR(table.SsError, 4.693333333, 1e-9);
    EXPECT_NEAR(table.F, 41.67613636, 1e-7);
    EXPECT_NEAR(table.P, 3.027868017e-04, 1e-12);
    EXPECT_NEAR(table.Comparisons[0].T, 2.86038776774, 1e-9);
    EXPECT_NEAR(table.Comparisons[0].P, 0.02878706684, 1e-10);
}

TEST(AnovarTableTest, GroupsAreAnalysedApart) {
    AnovarSums sums;
    sums.reset(3, 2, false);
    for (const auto& row : kGroupValues) sums.add_case(2, 1.0, row);
    sums.add_case(1, 1.0, {100, 0, 50});
    const AnovarTable table = compute_anovar_table(sums, 2);
    EXPECT_NEAR(table.SsError, 4.666667, 1e-6);
    EXPECT_NEAR(table.SsSubjects, 11.333333, 1e-6);
    EXPECT_EQ(sums.Counts[0], 1);
    EXPECT_EQ(sums.Counts[1], 4);
}

// Adding a constant to every condition moves the means by it and leaves the
// deviations, sums of squares, F and the post hoc tests as they were, to far
// more digits than the tables print.
TEST(AnovarTableTest, AConstantAddedMovesOnlyTheMeans) {
    const std::vector<double> no_weights;
    const std::vector<double> weights = {1, 1, 1, 2};
    for (const std::vector<double>* w : {&no_weights, &weights}) {
        const AnovarTable plain = compute_anovar_table(group_sums(kGroupValues, *w), 1);
        for (const double shift : {1e6, 1e8}) {
            SCOPED_TRACE(testing::Message() << "weighted " << !w->empty() << ", shift " << shift);
            std::vector<std::vector<double>> rows = kGroupValues;
            for (auto& row : rows)
                for (double& x : row) x += shift;
            const AnovarTable moved = compute_anovar_table(group_sums(rows, *w), 1);
            const auto same = [](double a, double b) { EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::abs(b))); };
            for (std::size_t i = 0; i < plain.Means.size(); ++i) {
                // A mean near 1E8 is a double to within 1E-8.
                EXPECT_NEAR(moved.Means[i] - shift, plain.Means[i], 1e-7);
                same(moved.Deviations[i], plain.Deviations[i]);
            }
            same(moved.SsSubjects, plain.SsSubjects);
            same(moved.SsConditions, plain.SsConditions);
            same(moved.SsError, plain.SsError);
            same(moved.F, plain.F);
            same(moved.P, plain.P);
            same(moved.EtaSquared, plain.EtaSquared);
            for (std::size_t k = 0; k < plain.Comparisons.size(); ++k) {
                same(moved.Comparisons[k].Difference, plain.Comparisons[k].Difference);
                same(moved.Comparisons[k].T, plain.Comparisons[k].T);
            }
        }
    }
}

}  // namespace
}  // namespace kalv::descriptive
