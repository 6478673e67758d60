/*
 * Expands a case record into a sparse list of model columns, so that fits and draws sum over
 * non-zero values only. A slot counter moves through the column map alongside the predictors,
 * advancing by each one's full design width even when it adds nothing. take_case_origins repeats
 * that walk, so a change to the slot arithmetic must be made in both.
 */
#include "impute/models/linear_predictor.h"

#include <cstdint>

#include "impute/models/model_workspace.h"

namespace impute::models {
namespace {

// One list serves all calls, so the columns of two cases cannot be held at the same time.
std::vector<ModelColumn> columns;

void add(int slot_entry, double value) {
    if (slot_entry >= 0) columns.push_back({slot_entry, value});
}

}  // namespace

const std::vector<ModelColumn>& case_model_columns(const unsigned char* record, const std::int16_t* predictors,
                                                   int count, const std::int16_t* map, int intercept_column) {
    const ModelWorkspace& ws = model_workspace();
    const double* origins = ws.origins;
    columns.clear();
    columns.push_back({intercept_column, 1.0});
    int slot = 0;
    for (int p = 0; p < count; ++p) {
        const int variable = predictors[p];
        const int type = model_type_of(variable);
        const std::int32_t offset = ws.slot_offsets[variable];
        const int width = predictor_design_columns(variable);
        // Odd types carry a number, which goes to the predictor's last slot. A mixed predictor
        // also uses its first slot, to mark a non-zero value.
        if (type % 2 == 1) {
            const double x = record_number(record, offset);
            if (type == kMixed && x != 0.0) add(map[slot], 1.0);
            const int entry = map[slot + width - 1];
            if (entry >= 0) {
                // Numbers enter relative to their origin: 52 with origin 50 adds 2, and a value
                // equal to its origin adds nothing.
                const double value = x - origins[entry];
                if (value != 0.0) columns.push_back({entry, value});
            }
        } else if (width == 1) {
            if (record_code(record, offset) > 0) add(map[slot], 1.0);
        } else {
            const int code = record_code(record, offset);
            // A code outside the range leaves all of the predictor's columns at 0; with width 3
            // only codes 0 to 2 have a column.
            if (code >= 0 && code < width) {
                const double x = type == kNumericInteraction ? record_number(record, offset + kFactorOffset) : 1.0;
                if (x != 0.0) add(map[slot + code], x);
            }
        }
        slot += width;
    }
    return columns;
}

void take_case_origins(const unsigned char* record, const std::int16_t* predictors, int count,
                       const std::int16_t* map, double* origins) {
    const ModelWorkspace& ws = model_workspace();
    int slot = 0;
    for (int p = 0; p < count; ++p) {
        const int variable = predictors[p];
        const int width = predictor_design_columns(variable);
        if (model_type_of(variable) % 2 == 1) {
            const int entry = map[slot + width - 1];
            // Origins are indexed by model column, not by slot, and an unmapped slot has none.
            if (entry >= 0) origins[entry] = record_number(record, ws.slot_offsets[variable]);
        }
        slot += width;
    }
}

double linear_predictor(const std::vector<ModelColumn>& case_columns, const double* coefficients) {
    double eta = 0.0;
    for (const ModelColumn& c : case_columns) eta += coefficients[c.column] * c.value;
    return eta;
}

}  // namespace impute::models
