// New values of the current target for one case (a work record of
// <base>.wk1) from the fitted, perturbed model: normal for continuous
// targets, Bernoulli for binary ones, two-part for mixed ones, sequential
// binary for polytomous ones and Poisson for counts, within the target's
// bounds. With seed 0 every value is the model's deterministic prediction.
#pragma once

namespace impute::models {

double draw_linear_value(const unsigned char* record);
int draw_binary_code(const unsigned char* record);
double draw_mixed_value(const unsigned char* record);
int draw_polytomous_code(const unsigned char* record);
double draw_count_value(const unsigned char* record);

// The target's bounds in the case: -DBL_MAX and +DBL_MAX, narrowed by each
// clause of its bounds program. A clause naming a variable that has no value
// in the case (still to impute, or not applying) sets no bound. Contradictory
// bounds are logged ("Bounds error for ...") and stand.
void compute_bounds(const unsigned char* record, double& lower, double& upper);

}  // namespace impute::models
