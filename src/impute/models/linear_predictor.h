// A case's model columns through the column map, and its linear predictor.
#pragma once

#include <cstdint>
#include <vector>

namespace impute::models {

// A model column of a case with a non-zero value.
struct ModelColumn {
    int column;    // index into the coefficients (and the workspace's origins)
    double value;  // 1, the numeric value less its column's origin, or a type-6 interaction's product
};

// The case's non-zero model columns for predictors [0, count), walking the
// column map from map[0]: the intercept_column first (value 1), then per
// predictor its mapped slots in ascending order. A slot of -1 carries no
// coefficient. The list is reused by the next call.
const std::vector<ModelColumn>& case_model_columns(const unsigned char* record, const std::int16_t* predictors,
                                                   int count, const std::int16_t* map, int intercept_column);

// Sets the origin of every numeric predictor's model column in [0, count)
// to the case's value, walking the column map as case_model_columns does.
void take_case_origins(const unsigned char* record, const std::int16_t* predictors, int count,
                       const std::int16_t* map, double* origins);

// The sum of coefficient times value over the columns.
double linear_predictor(const std::vector<ModelColumn>& columns, const double* coefficients);

}  // namespace impute::models
