// The standard normal distribution function and its inverse.
#pragma once

namespace impute::numerics {

// The quantile of probability p (algorithm AS 111, Beasley and Springer 1977);
// p is clamped to [2^-52, 1 - 2^-52] first.
double compute_normal_quantile(double p);

// The distribution function at x, from W. J. Cody's rational approximations
// of the error function; 2^-52 and 1 - 2^-52 beyond |x| = 8.1263579280772.
double compute_normal_cdf(double x);

}  // namespace impute::numerics
