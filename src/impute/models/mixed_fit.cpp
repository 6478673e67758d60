// The two-part fit of a mixed target: a logit of zero or not over every fit
// case, and a linear model of the non-zero amounts.
#include <cstdint>
#include <cstring>

#include "impute/models/model_design.h"
#include "impute/models/model_fits.h"
#include "impute/models/model_workspace.h"
#include "impute/runtime/block_file.h"

namespace impute::models {
namespace {

using numerics::packed_size;

// Uses memmove because the two ranges may overlap when the amount part is moved down.
template <class T>
void move_entries(T* to, const T* from, std::int64_t count) {
    std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(T));
}

}  // namespace

// Fits the amount part first, on second copies, and then the zero-or-not part on the first. On
// entry the matrix must hold the cross-products of the non-zero amounts, and each workspace array
// needs room for both copies.
void fit_mixed_regression() {
    ModelWorkspace& ws = model_workspace();
    double* matrix = ws.matrix;
    double* coefficients = ws.coefficients;
    double* origins = ws.origins;
    ColumnFlag* flags = ws.column_flags;
    std::int16_t* map = ws.column_map;
    std::int16_t* predictors = ws.predictors;
    const int predictor_count = ws.predictor_count;
    const int width = design_width();
    const std::int64_t triangle = packed_size(width);

    // The amount part on second copies of the list and the cross-products of
    // the non-zero amounts.
    move_entries(predictors + predictor_count, predictors, predictor_count);
    move_entries(matrix + triangle, matrix, triangle);
    move_entries(origins + width, origins, width);
    ws.matrix = matrix + triangle;
    ws.coefficients = coefficients + width;
    ws.origins = origins + width;
    ws.column_flags = flags + width;
    ws.column_map = map + width;
    ws.predictors = predictors + predictor_count;
    ws.target_type = kContinuous;
    // The linear fit works through the workspace pointers, so redirecting them is enough. Its
    // sizes are saved right after it, before the second fit overwrites the same fields.
    fit_linear_regression();
    MixedLayout amount;
    amount.amount_predictors = ws.predictor_count;
    amount.amount_coefficients = ws.coefficient_count;
    amount.amount_width = ws.model_width;
    const int amount_slots = ws.target_map_start + 1;

    // Zero or not, over every fit case, on the first copies.
    ws.matrix = matrix;
    ws.coefficients = coefficients;
    ws.origins = origins;
    ws.column_flags = flags;
    ws.column_map = map;
    ws.predictors = predictors;
    ws.predictor_count = predictor_count;
    ws.target_type = kBinary;
    ws.target_categories = 2;
    // The first copy still holds sums over the non-zero amounts only, so it is rebuilt over all
    // fit cases with the target now treated as binary.
    std::memset(matrix, 0, static_cast<std::size_t>(triangle) * sizeof(double));
    while (const char* record = runtime::read_block_record(ws.fit_cases, nullptr, 0)) {
        ws.record = reinterpret_cast<const unsigned char*>(record);
        add_case_to_crossproducts();
    }
    runtime::close_block_file(ws.fit_cases, runtime::BlockRewind);
    fit_logistic_regression();

    // The amount part moves in after the zero-or-not part.
    MixedLayout& layout = ws.mixed;
    // The saved amount sizes are assigned as a whole, so the zero-or-not fields have to be filled
    // in afterwards.
    layout = amount;
    layout.zero_predictors = ws.predictor_count;
    layout.zero_coefficients = ws.coefficient_count;
    const int first_width = ws.model_width;
    layout.amount_intercept = first_width;
    layout.amount_map_start = ws.target_map_start + 1;
    move_entries(predictors + layout.zero_predictors, predictors + predictor_count, layout.amount_predictors);
    // Closes the gap between the parts. With a design width of 10 and a first part 6 wide, the
    // amount coefficients move from position 10 to 6.
    move_entries(matrix + packed_size(first_width), matrix + triangle, packed_size(layout.amount_width));
    move_entries(coefficients + first_width, coefficients + width, layout.amount_width);
    move_entries(origins + first_width, origins + width, layout.amount_width);
    move_entries(flags + first_width, flags + width, layout.amount_width);
    for (int s = 0; s < amount_slots; ++s) {
        const std::int16_t entry = map[width + s];
        // Entries become indexes into the joint arrays: with a first part 6 wide, 2 becomes 8,
        // while a negative entry still means no coefficient.
        map[layout.amount_map_start + s] = static_cast<std::int16_t>(entry >= 0 ? entry + first_width : entry);
    }
    // Both fits ran under a borrowed target type; the draws and later steps need the mixed one
    // back.
    ws.target_type = kMixed;
    ws.target_categories = 1;
}

// For a model with an amount part alone. Starting from a fresh layout drops the zero-or-not sizes
// and offsets of an earlier fit, which draw_mixed_value would otherwise use to shift its
// predictors, map and intercept.
void record_amount_only_layout() {
    ModelWorkspace& ws = model_workspace();
    MixedLayout& layout = ws.mixed;
    layout = MixedLayout{};
    layout.amount_predictors = ws.predictor_count;
    layout.amount_coefficients = ws.coefficient_count;
    layout.amount_width = ws.model_width;
}

}  // namespace impute::models
