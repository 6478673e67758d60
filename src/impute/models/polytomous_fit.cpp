// The polytomous fit: one binary logit per modelled category, in category
// order, each of going past its category among the cases not in an earlier
// modelled category.
#include "impute/models/iterative_fit.h"
#include "impute/models/model_design.h"
#include "impute/models/model_fits.h"
#include "impute/models/model_workspace.h"
#include "impute/models/polytomous_layout.h"
#include "impute/models/predictor_selection.h"
#include "impute/runtime/run_guard.h"

namespace impute::models {
int category_mark(int category) {
    const ModelWorkspace& ws = model_workspace();
    return ws.column_map[ws.target_map_start + category];
}

bool polytomous_response(int category, int code, double& y) {
    if (code == category) {
        y = 0.0;
        return true;
    }
    if (code < category && category_mark(code) >= 0) return false;  // an earlier modelled category
    y = 1.0;
    return true;
}

void fit_polytomous_category(int category) {
    ModelWorkspace& ws = model_workspace();
    iterate_fit(
        FitLink::Logistic,
        [&ws, category](const unsigned char* record, double& y) {
            return polytomous_response(category, record_code(record, ws.target_slot), y);
        },
        0.0);
}

void fit_polytomous_regression() {
    ModelWorkspace& ws = model_workspace();
    const int categories = ws.target_categories;
    if (categories < 3) runtime::abort_with_error("Dependent variable not polytomous");
    ws.fit_case_count = ws.matrix[0];
    setup_regression_design();
    bool any = false;
    for (int c = ws.coefficient_count; c < ws.model_width; ++c) any = any || ws.column_flags[c] > 0;
    if (!any) runtime::abort_with_error("One code in dependent variable");
    select_model_predictors();

    const int coefficients = ws.coefficient_count;
    double* matrix = ws.matrix;
    double* b = ws.coefficients;
    ColumnFlag* flags = ws.column_flags;
    int block = 0;
    for (int k = 0; k < categories; ++k) {
        if (category_mark(k) < 0) continue;
        ws.coefficients = b + block * coefficients;
        ws.column_flags = flags + block * coefficients;
        ws.matrix = matrix + block * numerics::packed_size(coefficients + 1);
        for (int j = 0; j < coefficients; ++j) {
            ws.coefficients[j] = 0.0;
            ws.column_flags[j] = 1;
        }
        ws.column_flags[coefficients] = 2;
        ws.model_width = coefficients + 1;
        fit_polytomous_category(k);
        ++block;
    }
    ws.coefficients = b;
    ws.column_flags = flags;
    ws.matrix = matrix;
    ws.model_width = coefficients + categories;
}

}  // namespace impute::models
