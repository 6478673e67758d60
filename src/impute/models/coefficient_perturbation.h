// The fitted coefficients drawn from their approximate posterior when the run
// perturbs, and printed when the print level asks for them.
#pragma once

#include <string>
#include <vector>

namespace impute::models {

// Called once per fit with the model type it prints as; on return the
// workspace's coefficients are those the draws use.
void perturb_and_print_coefficients(int model_type);
// Both parts of a mixed model, each on its own slice of the arrays: the
// zero-or-not part as model type 3, the amount part as type 1.
void perturb_and_print_mixed_coefficients();

// The steps, on the workspace's current model (its matrix holds the factor F
// with F'F the coefficients' inverse information matrix):
// sigma* and b* = b + sigma* F'z of a linear model ...
void perturb_linear_coefficients(double* perturbed);
// ... b* of another model: one normal draw b + F'z with fewer than 3
// candidates, else sampling importance resampling among the fit b and
// candidate count - 1 draws. category: the polytomous category, or -1.
void perturb_by_sir(double* perturbed, int category);
// The importance weights of the candidates as running sums: candidate 0
// weighs 1, candidate c exp(l_c - l_0 - w_c), cut to 0 and 2^52.
void importance_weights(const double* log_likelihoods, const double* proposal_log_densities, int count,
                        double* cumulative);

// One label per model column ("Intercept", "m.binary", "c.3", ...) and
// their common width, at least 9.
std::vector<std::string> build_coefficient_labels(int& width);
// The coefficient table (with the perturbed values beside them when given),
// the intercept at the predictors' 0 as the model is written.
void print_coefficients(const double* coefficients, const double* perturbed);
// F'F, in place of F, printed as "Inverse Matrix" (its intercept's entries
// those of the intercept at the predictors' 0).
void print_inverse_matrix();

}  // namespace impute::models
