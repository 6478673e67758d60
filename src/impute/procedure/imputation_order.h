// The order in which variables are imputed, and the passes over them.
#pragma once

namespace impute::procedure {

// Fixes the imputation order once, from the observed data.
void order_imputation_variables();
// One cycle over the ordered variables at the run's current multiple and iteration.
void run_imputation_cycle();
// One synthetic implicate at the run's current multiple and implicate.
void run_synthesis_pass();

}  // namespace impute::procedure
