// The data pass of one target: every case of <base>.wk0 brought up to date
// from the merge file, its restrictions and interactions evaluated; the fit
// cases added into the cross-products and written to <base>.wk2, the cases
// that get new values written to <base>.wk1.
#pragma once

namespace impute::procedure {

// The pass for the current target (its model prepared): leaves the
// cross-products filled, <base>.wk1 and <base>.wk2 written and closed,
// <base>.wk0 rewound and, for a mixed target, whether a fit case held 0.
void update_model_data();

// Lays the current case's merge entries over its work record: while imputing
// the current multiple's imputed values of the predictors; while
// synthesizing its imputed values and, with synthesis_flag 1, the current
// implicate's synthesized values, on every variable.
void apply_merged_values(int synthesis_flag);

// Evaluates the restrictions of the predictors and the target in the current
// case; returns 1 when the target does not apply to it (its slot then marks
// so), else 0. Predictors that do not apply get 0.0 or their restricted code.
int apply_restrictions();

// The slots of the interaction predictors of the current case.
void compute_interaction_values();

}  // namespace impute::procedure
