#include "impute/numerics/random_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "impute/runtime/fp_traps.h"
#include "impute/runtime/log_file.h"
#include "impute/impute_test_support.h"

// Reference values: R 4.2.2 with exact modular arithmetic (SOURCE.md beside
// these tests).

namespace impute::numerics {
namespace {

TEST(DrawUniform, LehmerSequenceFromSeedOne) {
    const std::int32_t states[] = {397204094, 2083249653, 858616159, 557054349, 1979126465,
                                   2081507258, 1166038895, 1141799280, 106931857, 142950581};
    const double uniforms[] = {0.18496256982207418, 0.97008871565111388, 0.39982430608934921,
                               0.25939864537650659, 0.92160257786586997, 0.9692773497520375,
                               0.54297917314943822, 0.53169172281943811, 0.049794026208014243,
                               0.066566551600846721};
    std::int32_t seed = 1;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(draw_uniform(seed), uniforms[i]) << i;  // to the last bit
        EXPECT_EQ(seed, states[i]) << i;
    }
}

TEST(DrawUniform, ExtremeStates) {
    // 2088740405 steps to the largest state; its product needs all 64 bits.
    std::int32_t seed = 2088740405;
    EXPECT_EQ(draw_uniform(seed), 0.99999999953433871);
    EXPECT_EQ(seed, 2147483646);
    seed = 0;
    EXPECT_EQ(draw_uniform(seed), 0.0);
    EXPECT_EQ(seed, 0);
}

TEST(DrawNormalDeviate, BoxMullerCosineBranch) {
    const double deviates[] = {1.8048229506419453, -0.079915020902751488, 0.39657685504793355,
                               -1.0833176549619474, 2.2382943650985347};
    std::int32_t seed = 1;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(draw_normal_deviate(seed), deviates[i], 1e-15) << i;

    seed = 1;
    draw_normal_deviate(seed);
    EXPECT_EQ(seed, 2083249653);  // two steps, no deviate kept
}

struct Moments {
    double mean = 0.0;
    double variance = 0.0;
};

Moments poisson_moments(double mean, std::int32_t seed, int draws) {
    double sum = 0.0;
    double sum_squares = 0.0;
    for (int i = 0; i < draws; ++i) {
        const double k = draw_from_distribution(mean, seed);
        sum += k;
        sum_squares += k * k;
    }
    Moments moments;
    moments.mean = sum / draws;
    moments.variance = (sum_squares - sum * sum / draws) / (draws - 1);
    return moments;
}

TEST(DrawFromDistribution, MeanZeroOrNegativeIsAlwaysZero) {
    std::int32_t seed = 1;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(draw_from_distribution(0.0, seed), 0.0);
        ASSERT_EQ(draw_from_distribution(-2.5, seed), 0.0);
    }
}

TEST(DrawFromDistribution, MomentsWithinFourStandardErrors) {
    // 10^5 draws: the standard error of the mean is sqrt(mean / 10^5), of the
    // variance about sqrt((2 mean^2 + mean) / 10^5).
    const Moments small = poisson_moments(3.5, 12345, 100000);
    EXPECT_NEAR(small.mean, 3.5, 0.024);
    EXPECT_NEAR(small.variance, 3.5, 0.07);
    const Moments large = poisson_moments(150.0, 12345, 100000);  // the normal approximation
    EXPECT_NEAR(large.mean, 150.0, 0.16);
    EXPECT_NEAR(large.variance, 150.0, 3.0);  // 4 standard errors and the rounding's 1/12
}

TEST(DrawFromDistribution, InversionBelowOneHundredNormalApproximationFrom) {
    // Inversion takes one uniform, the normal approximation two.
    struct Case {
        double mean;
        int steps;
    };
    for (const Case& c : {Case{99.9, 1}, Case{100.0, 2}, Case{250.0, 2}, Case{0.4, 1}}) {
        std::int32_t seed = 1;
        std::int32_t expected = 1;
        draw_from_distribution(c.mean, seed);
        for (int i = 0; i < c.steps; ++i) draw_uniform(expected);
        EXPECT_EQ(seed, expected) << c.mean;
    }
    // Seed 1 at mean 100: z = 1.8048229506419453, floor(z * 10 + 100.5).
    std::int32_t seed = 1;
    EXPECT_EQ(draw_from_distribution(100.0, seed), 118.0);
}

TEST(DrawFromDistribution, LargestUniformNearMeanOneHundredNeedsNoOverflow) {
    // The first uniform of this seed is the largest the generator gives;
    // R: qpois(0.9999999995343387, 99.9) = 167. A power 99.9^k would pass
    // DBL_MAX at k = 155.
    test_support::ScratchDirectory scratch("impute");
    double count = -1.0;
    const int code = test_support::run_guarded(scratch.file("job.set"), [&] {
        runtime::enable_fp_traps();
        std::int32_t seed = 2088740405;
        count = draw_from_distribution(99.9, seed);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(count, 167.0);
}

}  // namespace
}  // namespace impute::numerics
