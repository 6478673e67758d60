// The state that the model dispatch, the fits, the perturbation and the draws
// share for the current target: the run's variable tables, the target and its
// predictors, the cross-products matrix and what the fit leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "impute/numerics/packed_matrix.h"

namespace impute::models {

using numerics::ColumnFlag;

// One per process. Owns nothing: the procedure points the arrays at its
// tracked memory, sized for the largest model of the run. The fits may move
// the array pointers to a block of a larger layout (mixed and polytomous
// models) and change the target's type and category count for a part fit.
struct ModelWorkspace {
    // The run's variables, in control-file order (set once per run).
    const std::uint16_t* type_words = nullptr;      // VariableTypeWord; model type in the low four bits
    const std::int16_t* category_counts = nullptr;  // 1 for numeric variables
    const std::int32_t* slot_offsets = nullptr;     // byte offset of the variable's slot in a work record
    std::function<std::string(int variable)> variable_name;  // the name without trailing blanks

    // The target.
    int target = -1;
    int target_type = 0;              // model type
    int target_categories = 1;        // category count for this fit (1 for numeric targets)
    std::int32_t target_slot = 0;
    std::int32_t offset_slot = -1;    // a count target's offset variable, or -1

    // Predictors in order; the selection rewrites them to the kept ones.
    std::int16_t* predictors = nullptr;
    int predictor_count = 0;
    int predictor_limit = 0;          // at most this many are chosen
    double minimum_gain = 0.0;        // least gain in the explained share of the target's sum of squares
    int candidate_count = 0;          // perturbation candidates; 0 without perturbation

    const unsigned char* record = nullptr;  // the current work record

    double* matrix = nullptr;         // packed cross-products over the model width
    int model_width = 0;              // design (later model) columns, target columns included
    int coefficient_count = 0;        // columns before the target: intercept and predictors
    ColumnFlag* column_flags = nullptr;  // per design column, after selection per model column
    // Per design slot of the kept predictors, then the target's: the model
    // column of the slot, -1 when left out, -2 a polytomous target's reference.
    std::int16_t* column_map = nullptr;
    int target_map_start = 0;         // the target's first slot in the column map
    double* coefficients = nullptr;   // intercept first
};
ModelWorkspace& model_workspace();

// Model type of a variable: the low four bits of its type word.
int model_type_of(int variable);
// Design columns of a predictor: 2 for a mixed variable, its category count
// for a categorical one with 3 or more, else 1.
int predictor_design_columns(int variable);
// Design columns of the current target: its category count for a categorical
// target of 3 or more categories, else 1.
int target_design_columns();
// Design columns of the current model: the intercept, the predictors' and the
// target's (the width the cross-products are accumulated over).
int design_width();

}  // namespace impute::models
