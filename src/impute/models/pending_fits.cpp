// Model fits still to be built: a target that needs one ends the run.
#include "impute/models/coefficient_perturbation.h"
#include "impute/models/model_fits.h"
#include "impute/runtime/run_guard.h"

namespace impute::models {
namespace {

[[noreturn]] void not_available() { runtime::abort_with_error("Model fits not available yet"); }

}  // namespace

void fit_linear_regression() { not_available(); }
void fit_logistic_regression() { not_available(); }
void fit_polytomous_regression() { not_available(); }
void fit_poisson_regression() { not_available(); }
void fit_mixed_regression() { not_available(); }

void perturb_and_print_coefficients(int) {}

}  // namespace impute::models
