// The order in which variables are imputed, and the passes over them.
#pragma once

namespace impute::procedure {

// Fixes the imputation order once, from the observed data.
void order_imputation_variables();
// Marks the variables whose missing values nothing fills (transfer variables
// with missing values, variables that could not be ordered, their
// interactions): they are never predictors. After the order, if any.
void mark_unfilled_variables();
// One cycle over the ordered variables at the run's current multiple and iteration.
void run_imputation_cycle();
// One synthetic implicate at the run's current multiple and implicate.
void run_synthesis_pass();

// The predictor lists of the current target (set_current_target), into the
// run's predictor list: in a cycle, of the target at order position; while
// synthesizing, of every variable.
void collect_cycle_predictors(int position);
void collect_synthesis_predictors();

}  // namespace impute::procedure
