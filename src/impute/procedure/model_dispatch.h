// Everything for one target once its predictors are known: roles and
// design, the data pass, the model its type names (or a constant value or
// code when no model can be fitted), and the new values.
#pragma once

namespace impute::procedure {

// Makes variable the current target: its model type and, for a count
// target, its offset variable.
void set_current_target(int variable);

// Roles, flags and the model workspace for the current target and the run's
// predictor list; the model must fit the arrays sized for the largest model.
void prepare_target_model();

// The whole work for the current target; returns when its new values are merged.
void impute_variable();

}  // namespace impute::procedure
