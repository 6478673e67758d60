/*
 * Checks weighted sums that are kept relative to a shift, on data whose size dwarfs its spread.
 * Values go in through add, and means, sums of squares, central moments and cross products are
 * read afterwards. The tests compare these with certified values, with the same data before a
 * constant was added, and with parts that were summed apart and merged.
 */
#include "core/matrix/shifted_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kalv::core {
namespace {

// NIST's NumAcc sets: a centre value, then pairs a step below and above it.
std::vector<double> numacc(double centre, double step, int pairs) {
    // With p pairs there are 2p + 1 values whose squared deviations add up to 2p * step^2, so
    // dividing by n - 1 = 2p gives a standard deviation equal to step: 500 pairs at 0.1 give 10 /
    // 1000 = 0.01, whose root is 0.1.
    std::vector<double> values{centre};
    for (int k = 0; k < pairs; ++k) {
        values.push_back(centre - step);
        values.push_back(centre + step);
    }
    return values;
}

TEST(ShiftedSums, CertifiedMeansAndDeviationsOfTheNumAccSets) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double mean, sd;
    };
    const Case cases[] = {
        {"NumAcc1", {10000001.0, 10000003.0, 10000002.0}, 10000002.0, 1.0},
        {"NumAcc2", numacc(1.2, 0.1, 500), 1.2, 0.1},
        {"NumAcc3", numacc(1000000.2, 0.1, 500), 1000000.2, 0.1},
        {"NumAcc4", numacc(10000000.2, 0.1, 500), 10000000.2, 0.1},
    };
    for (const Case& c : cases) {
        ShiftedMoments moments;
        ShiftedPowerSums powers;
        for (double x : c.values) {
            moments.add(x, 1.0);
            powers.add(x, 1.0);
        }
        const double n = static_cast<double>(c.values.size());
        const double sd = std::sqrt(moments.sum_of_squares() / (n - 1.0));
        // Certified to 15 digits; the data's own decimal rounding allows about 9 here.
        EXPECT_NEAR(moments.mean(), c.mean, std::fabs(c.mean) * 1e-14) << c.name;
        EXPECT_NEAR(sd, c.sd, c.sd * 1e-8) << c.name;
        // m2 is divided by n, the certified deviation by n - 1, hence the factor.
        EXPECT_NEAR(std::sqrt(powers.central_moments().m2 * n / (n - 1.0)), c.sd, c.sd * 1e-8) << c.name;
        // Symmetric data: no skewness.
        EXPECT_NEAR(powers.central_moments().m3, 0.0, 1e-9 * c.sd * c.sd * c.sd) << c.name;
    }
}

// Adding a constant moves the mean and nothing else.
TEST(ShiftedSums, StatisticsIgnoreAnAddedConstant) {
    const std::vector<double> x{21.0, 22.8, 21.4, 18.7, 18.1, 14.3, 24.4, 10.4, 33.9};
    const std::vector<double> w{1.0, 2.0, 0.5, 1.0, 3.0, 1.0, 1.5, 1.0, 2.0};
    ShiftedPowerSums base;
    for (std::size_t k = 0; k < x.size(); ++k) base.add(x[k], w[k]);
    const auto b = base.central_moments();
    // At a shift of 1e8 and a total weight of 13, raw squares would add up to about 1.3e17, where
    // neighbouring doubles are 16 apart, too coarse for the spread of these values.
    for (double shift : {1e6, 1e8, -1e8}) {
        ShiftedPowerSums moved;
        ShiftedMoments moments;
        for (std::size_t k = 0; k < x.size(); ++k) {
            moved.add(x[k] + shift, w[k]);
            moments.add(x[k] + shift, w[k]);
        }
        const auto m = moved.central_moments();
        EXPECT_NEAR(moved.mean() - shift, base.mean(), 1e-6) << shift;
        EXPECT_NEAR(m.m2, b.m2, b.m2 * 1e-9) << shift;
        EXPECT_NEAR(m.m3, b.m3, std::fabs(b.m3) * 1e-8) << shift;
        EXPECT_NEAR(m.m4, b.m4, b.m4 * 1e-8) << shift;
        EXPECT_NEAR(moments.sum_of_squares(), b.m2 * base.weight, b.m2 * base.weight * 1e-9) << shift;
        // The raw sums stay what they are.
        double raw = 0.0;
        for (std::size_t k = 0; k < x.size(); ++k) raw += w[k] * (x[k] + shift);
        EXPECT_NEAR(moments.raw_sum(), raw, std::fabs(raw) * 1e-15) << shift;
    }
}

// Parts summed apart and merged give the sums of the whole, whatever their
// origins, and an empty part changes nothing.
TEST(ShiftedSums, MergedPartsEqualTheWhole) {
    const std::vector<double> x{1e8 + 3.0, 1e8 + 1.0, 1e8 + 4.0, 1e8 + 1.0, 1e8 + 5.0, 1e8 + 9.0, 1e8 + 2.0};
    ShiftedMoments whole, first, second, empty;
    for (std::size_t k = 0; k < x.size(); ++k) {
        whole.add(x[k], 1.0);
        (k < 3 ? first : second).add(x[k], 1.0);
    }
    // Starting from an empty object tests a merge into nothing, and merging empty after first
    // tests the opposite case.
    ShiftedMoments merged = empty;
    merged.merge(first);
    merged.merge(empty);
    merged.merge(second);
    EXPECT_EQ(merged.count, 7);
    EXPECT_DOUBLE_EQ(merged.weight, 7.0);
    EXPECT_NEAR(merged.mean(), whole.mean(), 1e-7);
    EXPECT_NEAR(merged.sum_of_squares(), whole.sum_of_squares(), 1e-9);
    EXPECT_NEAR(merged.sum_of_squares(), 334.0 / 7.0, 1e-9);  // 137 - 25^2 / 7
}

TEST(ShiftedSums, CrossProductsAboutTheFirstCase) {
    // y = 2 x + 1 plus a constant far from 0: a perfect correlation, exact
    // variances.
    ShiftedCrossProducts sums;
    sums.reset(2);
    // x has the mean 16 / 5 = 3.2 and a sum of squares about it of 66 - 256 / 5 = 14.8. As y grows
    // by 2 for each 1 of x, the mixed product is 29.6 and that of y 59.2.
    for (double x : {1.0, 2.0, 3.0, 4.0, 6.0}) {
        std::vector<double> row{x + 1e8, 2.0 * x + 1.0 + 1e9};
        sums.add(row, 1.0);
    }
    EXPECT_EQ(sums.count(), 5);
    EXPECT_NEAR(sums.mean(1), 1e8 + 3.2, 1e-6);
    EXPECT_NEAR(sums.mean(2), 1e9 + 7.4, 1e-6);
    EXPECT_NEAR(sums.centred_product(1, 1), 14.8, 1e-9);
    EXPECT_NEAR(sums.centred_product(2, 1), 29.6, 1e-9);
    EXPECT_NEAR(sums.centred_product(1, 2), 29.6, 1e-9);
    EXPECT_NEAR(sums.centred_product(2, 2), 59.2, 1e-9);
    const std::vector<double> packed = sums.centred_products();
    ASSERT_EQ(packed.size(), 3u);
    // One triangle of the 2 by 2 table is kept, so the mixed product is stored once, between the
    // two squares.
    EXPECT_NEAR(packed[1], 29.6, 1e-9);
}

}  // namespace
}  // namespace kalv::core
