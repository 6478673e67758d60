#include "impute/numerics/random_numbers.h"

#include <cmath>
#include <cstdint>

namespace impute::numerics {
namespace {

constexpr std::int64_t kMultiplier = 397204094;
constexpr std::int64_t kModulus = 2147483647;
constexpr double kScale = 4.656612875245797e-10;  // the double nearest 1 / (2^31 - 1)
constexpr double kTwoPi = 6.28318530717958;
constexpr double kNormalApproximationMean = 100.0;

// e^-mean and sqrt(mean) of the last mean seen: a run draws many counts of one mean.
double cached_mean = -1.0;
double cached_exp_minus_mean = 0.0;
double cached_sqrt_mean = 0.0;

}  // namespace

double draw_uniform(std::int32_t& seed) {
    // The product fits 64 bits exactly; % keeps the product's sign.
    seed = static_cast<std::int32_t>((static_cast<std::int64_t>(seed) * kMultiplier) % kModulus);
    return static_cast<double>(seed) * kScale;
}

double draw_normal_deviate(std::int32_t& seed) {
    const double u1 = draw_uniform(seed);
    const double u2 = draw_uniform(seed);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

double draw_from_distribution(double mean, std::int32_t& seed) {
    if (mean < 0.0) mean = 0.0;
    if (mean < kNormalApproximationMean) {
        if (mean != cached_mean) {
            cached_mean = mean;
            cached_exp_minus_mean = std::exp(-mean);
        }
        const double u = draw_uniform(seed);
        // Terms by recurrence: a separate power and factorial overflow near a mean of 100.
        double term = cached_exp_minus_mean;
        double cumulative = term;
        double k = 0.0;
        while (cumulative <= u) {
            k += 1.0;
            term *= mean / k;
            if (term == 0.0) break;
            cumulative += term;
        }
        return k;
    }
    if (mean != cached_mean) {
        cached_mean = mean;
        cached_sqrt_mean = std::sqrt(mean);
    }
    const double z = draw_normal_deviate(seed);
    return std::floor(z * cached_sqrt_mean + mean + 0.5);
}

}  // namespace impute::numerics
