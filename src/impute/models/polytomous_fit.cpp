// The polytomous fit: one binary logit per modelled category, in category
// order, each of going past its category among the cases not in an earlier
// modelled category.
#include <algorithm>

#include "impute/models/iterative_fit.h"
#include "impute/models/linear_predictor.h"
#include "impute/models/model_design.h"
#include "impute/models/model_fits.h"
#include "impute/models/model_workspace.h"
#include "impute/models/polytomous_layout.h"
#include "impute/models/predictor_selection.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/tracked_memory.h"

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

namespace {

// Takes the numeric predictors' origins from the first fit case of the
// category's logit; false when no case takes part.
bool take_first_case_origins(int category, double* origins) {
    ModelWorkspace& ws = model_workspace();
    bool found = false;
    double y = 0.0;
    while (const char* bytes = runtime::read_block_record(ws.fit_cases, nullptr, 0)) {
        const auto* record = reinterpret_cast<const unsigned char*>(bytes);
        if (!polytomous_response(category, record_code(record, ws.target_slot), y)) continue;
        take_case_origins(record, ws.predictors, ws.predictor_count, ws.column_map, origins);
        found = true;
        break;
    }
    runtime::close_block_file(ws.fit_cases, runtime::BlockRewind);
    return found;
}

// Moves the intercept of coefficients taken about origins o + shift to the
// origins o: b_0 - sum of shift_j b_j; with the inverse factor F (A = F'F,
// lower triangle) too, whose intercept column becomes F(i,0) - sum over
// 1 <= j <= i of shift_j F(i,j) (the others stay, and F stays triangular).
// A negative direction moves the intercept the other way, before a fit.
void shift_intercept(const double* shift, int direction, bool with_factor) {
    ModelWorkspace& ws = model_workspace();
    const int n = ws.coefficient_count;
    double* b = ws.coefficients;
    for (int j = 1; j < n; ++j) b[0] -= direction * shift[j] * b[j];
    if (!with_factor || ws.column_flags[0] <= 0) return;
    double* factor = ws.matrix;
    for (int i = 1; i < n; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= i; ++j) sum += shift[j] * factor[numerics::packed_index(i, j)];
        factor[numerics::packed_index(i, 0)] -= sum;
    }
}

}  // namespace

void fit_polytomous_category(int category) {
    ModelWorkspace& ws = model_workspace();
    const auto fit = [&ws, category] {
        iterate_fit(
            FitLink::Logistic,
            [&ws, category](const unsigned char* record, double& y) {
                return polytomous_response(category, record_code(record, ws.target_slot), y);
            },
            0.0);
    };
    // A category after a modelled one is fitted on the cases past them,
    // whose values may lie far from the origins, the means of every fit
    // case: its sums are taken about its own first case, so that their
    // spread keeps its digits, and the fit is moved back to the origins.
    bool subset = false;
    for (int k = 0; k < category && !subset; ++k) subset = category_mark(k) >= 0;
    const int n = ws.coefficient_count;
    double* shared = ws.origins;
    auto* own = runtime::getmem_array<double>(n);
    std::copy(shared, shared + n, own);
    if (!subset || !take_first_case_origins(category, own)) {
        runtime::free_memory(own);
        fit();
        return;
    }
    auto* shift = runtime::getmem_array<double>(n);
    for (int j = 0; j < n; ++j) shift[j] = own[j] - shared[j];
    shift_intercept(shift, -1, false);
    ws.origins = own;
    fit();
    ws.origins = shared;
    shift_intercept(shift, 1, true);
    runtime::free_memory(shift);
    runtime::free_memory(own);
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
