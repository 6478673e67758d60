// The engine's random numbers. One generator state per run, seeded once from
// the control file; every draw advances it, so a run's draws depend only on
// the seed and the order of the draws.
#pragma once

#include <cstdint>

namespace impute::numerics {

// Lehmer generator: multiplier 397204094, modulus 2^31 - 1. For a state in
// 1 ... 2147483646 returns a double in (0, 1) and advances the state one step;
// a state of 0 stays 0 and yields 0.
double draw_uniform(std::int32_t& seed);

// A standard normal deviate from two uniforms (Box-Muller, cosine branch);
// advances the state two steps.
double draw_normal_deviate(std::int32_t& seed);

// A Poisson count with the given mean (negative means 0), as a double:
// inversion below a mean of 100, the normal approximation at or above.
double draw_from_distribution(double mean, std::int32_t& seed);

}  // namespace impute::numerics
