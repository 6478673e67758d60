// The regression models of the engine, fitted from the model workspace: its
// cross-products of the fit cases and, for the iterative fits, the fit cases
// in <base>.wk2 (open for reading, rewound after each pass).
#pragma once

namespace impute::models {

// Continuous target (also the amount part of a mixed target).
void fit_linear_regression();
// Binary target (also the zero-or-not part of a mixed target).
void fit_logistic_regression();
// Polytomous target: one binary logit per category, in category order.
void fit_polytomous_regression();
// Count target: Poisson regression with a log link and the offset variable.
void fit_poisson_regression();
// Mixed target with zeros among its fit cases: zero or not, then the amount,
// laid out one after the other (the workspace's mixed layout).
void fit_mixed_regression();
// A mixed target without zeros, fitted by the linear fit alone: every value
// comes from the amount part.
void record_amount_only_layout();

}  // namespace impute::models
