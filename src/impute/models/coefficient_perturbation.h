// The fitted coefficients drawn from their approximate posterior when the run
// perturbs, and printed when the print level asks for them.
#pragma once

namespace impute::models {

// Called once per fit (twice for a mixed model) with the model type it
// prints as; on return the workspace's coefficients are those the draws use.
void perturb_and_print_coefficients(int model_type);

}  // namespace impute::models
