#include "impute/numerics/normal_distribution.h"

#include <gtest/gtest.h>

#include <cmath>

// Reference values from R 4.2.2 (SOURCE.md beside these tests): the
// quantiles from AS 111's published coefficients, the distribution function
// from R's pnorm.

namespace impute::numerics {
namespace {

TEST(ComputeNormalQuantile, As111Values) {
    struct Case {
        double p;
        double quantile;
        double tolerance;
    };
    const Case cases[] = {
        {0.5, 0.0, 0.0},
        {0.975, 1.9599639822884356, 1e-10},
        {0.025, -1.9599639822884356, 1e-10},
        {0.001, -3.0902322467708747, 1e-10},
        {0.999, 3.0902322467708743, 1e-10},
        {0.0, -8.1263579280771907, 1e-10},  // clamped to 2^-52
        {-1.0, -8.1263579280771907, 1e-10},
        {1.0, 8.1263579280771907, 1e-10},   // clamped to 1 - 2^-52
        {2.0, 8.1263579280771907, 1e-10},
    };
    for (const Case& c : cases) EXPECT_NEAR(compute_normal_quantile(c.p), c.quantile, c.tolerance) << c.p;
}

TEST(ComputeNormalCdf, PointsAndClampedTails) {
    EXPECT_EQ(compute_normal_cdf(0.0), 0.5);
    EXPECT_NEAR(compute_normal_cdf(1.96), 0.97500210485177963, 1e-15);
    EXPECT_NEAR(compute_normal_cdf(-1.96), 0.024997895148220428, 1e-17);
    EXPECT_EQ(compute_normal_cdf(-9.0), 2.220446049250313e-16);
    EXPECT_EQ(compute_normal_cdf(9.0), 0.9999999999999998);
    EXPECT_EQ(compute_normal_cdf(-8.1263579280772), 2.220446049250313e-16);
    EXPECT_EQ(compute_normal_cdf(8.1263579280772), 0.9999999999999998);
}

TEST(ComputeNormalCdf, AgreesWithPnormOnAFineGrid) {
    // x = -8 + 0.008 k: every interval of the approximation, the tail one
    // from |x| > 5.66. Below 0 the relative error counts, above it the
    // absolute one (against 1 - pnorm(-x)).
    static const double pnorm[] = {
#include "pnorm_grid.inc"
    };
    static_assert(sizeof pnorm / sizeof pnorm[0] == 1001);
    for (int k = 0; k <= 1000; ++k) {
        const double x = -8.0 + 0.008 * k;
        ASSERT_NEAR(compute_normal_cdf(x), pnorm[k], 1e-13 * pnorm[k]) << x;
        ASSERT_NEAR(compute_normal_cdf(-x), 1.0 - pnorm[k], 1e-15) << -x;
    }
}

}  // namespace
}  // namespace impute::numerics
