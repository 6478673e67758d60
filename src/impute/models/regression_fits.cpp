// The linear, logistic and Poisson fits.
#include <cmath>

#include "impute/models/iterative_fit.h"
#include "impute/models/model_design.h"
#include "impute/models/model_fits.h"
#include "impute/models/model_workspace.h"
#include "impute/models/predictor_selection.h"
#include "impute/runtime/run_guard.h"

namespace impute::models {
namespace {

using numerics::packed_index;

// The sum of the squares of the target's values.
double target_square_sum(const ModelWorkspace& ws) {
    const int t = ws.model_width - 1;
    return raw_square_sum(ws.matrix, t, ws.origins[t]);
}

// The target row of the reduced matrix, times factor, as the coefficients;
// the entry after them 0.
void coefficients_from_target_row(ModelWorkspace& ws, double factor) {
    // The target is the last column, read from the width as it stands now: select_model_predictors
    // may have narrowed the model, so a position taken before that call no longer applies here.
    const int t = ws.model_width - 1;
    for (int j = 0; j < ws.coefficient_count; ++j) ws.coefficients[j] = factor * ws.matrix[packed_index(t, j)];
    ws.coefficients[ws.coefficient_count] = 0.0;
}

}  // namespace

// The residual scale and the coefficients both come from the reduced matrix, so no iteration
// follows. The variance test must come before the selection, which overwrites the target's
// diagonal.
void fit_linear_regression() {
    ModelWorkspace& ws = model_workspace();
    if (ws.target_categories != 1) runtime::abort_with_error("Dependent variable not continuous");
    ws.fit_case_count = ws.matrix[0];
    setup_regression_design();
    // Written as a negated comparison so that a NaN sum stops the run as well as a zero one.
    if (!(target_square_sum(ws) > 0.0)) runtime::abort_with_error("No variance");
    select_model_predictors();
    coefficients_from_target_row(ws, 1.0);
    // The target row holds the target's deviations from its origin.
    ws.coefficients[0] += ws.origins[ws.model_width - 1];
}

void fit_logistic_regression() {
    ModelWorkspace& ws = model_workspace();
    if (ws.target_categories != 2) runtime::abort_with_error("Dependent variable not binary");
    const double n = ws.matrix[0];
    ws.fit_case_count = n;
    setup_regression_design();
    const int t = ws.model_width - 1;
    if (ws.column_flags[t] == 0) runtime::abort_with_error("Only one code in dependent variable");
    // The cross-products of a linear model for y - 1/2.
    for (int j = 0; j < ws.coefficient_count; ++j) ws.matrix[packed_index(t, j)] -= 0.5 * ws.matrix[packed_index(j, 0)];
    // Each y - 1/2 is plus or minus 1/2, so its square is 1/4: 10 cases give 2.5.
    ws.matrix[packed_index(t, t)] = n / 4.0;
    select_model_predictors();
    // The logistic curve has slope 1/4 at probability 1/2, so a linear effect of 0.1 on the
    // probability starts as 0.4 on the log-odds.
    coefficients_from_target_row(ws, 4.0);
    // The last argument is the log-likelihood with every probability at 1/2; 100 cases give about
    // -69.3.
    iterate_fit(
        FitLink::Logistic,
        [&ws](const unsigned char* record, double& y) {
            y = record_code(record, ws.target_slot) != 0 ? 1.0 : 0.0;
            return true;
        },
        n * std::log(0.5));
}

void fit_poisson_regression() {
    ModelWorkspace& ws = model_workspace();
    if (ws.target_categories != 1) runtime::abort_with_error("Dependent variable categorical");
    const double n = ws.matrix[0];
    ws.fit_case_count = n;
    setup_regression_design();
    select_model_predictors();
    coefficients_from_target_row(ws, 1.0);
    // The unscaled linear coefficients are the starting values. The last argument, -n, is the
    // Poisson log-likelihood with every mean at 1, leaving out the ln(y!) terms.
    iterate_fit(
        FitLink::Poisson,
        [&ws](const unsigned char* record, double& y) {
            y = record_number(record, ws.target_slot);
            return true;
        },
        -n);
}

}  // namespace impute::models
