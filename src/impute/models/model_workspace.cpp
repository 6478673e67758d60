/*
 * Holds the process's single workspace and works out design widths afresh from its current fields,
 * so the variable tables, predictor list and target must be set first.
 */
#include "impute/models/model_workspace.h"

namespace impute::models {
namespace {

ModelWorkspace workspace;


bool is_categorical_type(int type) { return type % 2 == 0; }

}  // namespace

ModelWorkspace& model_workspace() { return workspace; }

int model_type_of(int variable) { return workspace.type_words[variable] & 0x0F; }

int predictor_design_columns(int variable) {
    const int type = model_type_of(variable);
    // Mixed is an odd type, so without this early return it would get one column.
    if (type == kMixed) return 2;
    const int categories = workspace.category_counts[variable];
    return is_categorical_type(type) && categories >= 3 ? categories : 1;
}

int target_design_columns() {
    return is_categorical_type(workspace.target_type) && workspace.target_categories >= 3
               ? workspace.target_categories
               : 1;
}

int design_width() {
    int columns = 1;
    // With a numeric, a mixed and a 4-category predictor and a 3-category target: 1 + 1 + 2 + 4 +
    // 3 = 11.
    for (int p = 0; p < workspace.predictor_count; ++p) columns += predictor_design_columns(workspace.predictors[p]);
    return columns + target_design_columns();
}

}  // namespace impute::models
