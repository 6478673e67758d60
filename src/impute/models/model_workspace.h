// The state that the model dispatch, the fits, the perturbation and the draws
// share for the current target: the run's variable tables, the target and its
// predictors, the cross-products matrix and what the fit leaves.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "impute/numerics/packed_matrix.h"
#include "impute/runtime/block_file.h"

namespace impute::models {

using numerics::ColumnFlag;

// Model types of a variable (the low four bits of its type word) that the
// fits and the design tell apart.
inline constexpr int kContinuous = 1;
inline constexpr int kBinary = 2;
inline constexpr int kMixed = 3;
inline constexpr int kNumericInteraction = 6;
// Offset of the numeric factor in the slot of a type-6 interaction.
inline constexpr int kFactorOffset = 8;

// A code of a categorical variable as the listing shows it.
struct CodeText {
    bool character = false;
    double number = 0.0;     // a numeric code
    std::string characters;  // the 8 characters of a character code
};

// Where the two parts of a mixed model lie in the workspace's arrays: the
// zero-or-not part from the start, the amount part after it.
struct MixedLayout {
    int zero_predictors = 0;      // the zero-or-not part's predictors, first in the list
    int zero_coefficients = 0;
    int amount_intercept = 0;     // the amount part's first coefficient (and flag) = W1; 0: no zero-or-not part
    int amount_map_start = 0;     // its first column-map slot; its entries are raised by W1
    int amount_predictors = 0;    // after the zero-or-not part's in the list
    int amount_coefficients = 0;
    int amount_width = 0;         // W2; its matrix starts after the first part's triangle
};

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
    int model_variable_count = 0;                   // interaction variables follow the model variables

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
    std::int32_t* seed = nullptr;     // the run's generator state
    int print_level = 0;
    std::function<CodeText(int variable, int index)> code_text;  // a categorical variable's code

    // The iterative fits: the fit cases of <base>.wk2 (open for reading),
    // the convergence tolerance and the iteration limit.
    runtime::biofile* fit_cases = nullptr;
    double tolerance = 0.001;
    int iteration_limit = 0;
    double fit_case_count = 0.0;      // n of the last fit's cross-products
    double residual_scale = 0.0;      // sigma* of the last linear perturbation, 0 without one
    MixedLayout mixed;

    // The target's bounds: its clauses in the bounds program (start 0: none)
    // and the constants they name.
    const std::int16_t* bounds_program = nullptr;
    int bounds_word_count = 0;
    int bounds_start = 0;
    const double* constants = nullptr;

    const unsigned char* record = nullptr;  // the current work record

    double* matrix = nullptr;         // packed cross-products over the model width
    int model_width = 0;              // design (later model) columns, target columns included
    int coefficient_count = 0;        // columns before the target: intercept and predictors
    ColumnFlag* column_flags = nullptr;  // per design column, after selection per model column
    // Per design slot of the kept predictors, then the target's: the model
    // column of the slot, -1 when left out, -2 a polytomous target's reference.
    std::int16_t* column_map = nullptr;
    int target_map_start = 0;         // the target's first slot in the column map
    double* coefficients = nullptr;   // intercept first: the model's value at the origins
    // Per design column, after selection per model column (laid out as the
    // coefficients; a polytomous model's blocks share the first block's):
    // the origin its values are taken about. A numeric predictor's column
    // and a linear model's target are taken about the first fit case's value
    // while the cases are added, then about their mean (which does not move
    // when the data are shifted); the intercept and category columns about 0.
    double* origins = nullptr;

    // Counts drawn for cases whose exposure was no positive number.
    int cases_without_exposure = 0;
};
ModelWorkspace& model_workspace();

// A work record's numeric slot (a double) and categorical slot (a 16-bit code) at a byte offset.
inline double record_number(const unsigned char* record, std::int32_t offset) {
    double value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
inline int record_code(const unsigned char* record, std::int32_t offset) {
    std::int16_t code;
    std::memcpy(&code, record + offset, sizeof code);
    return code;
}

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
