#include "impute/models/model_design.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "impute/models/model_workspace.h"
#include "impute/runtime/run_guard.h"

namespace impute::models {
namespace {

using numerics::packed_index;


bool is_numeric_type(int type) { return type % 2 == 1; }

// A linear model's target is taken about an origin like a numeric predictor;
// a count keeps its own values (less the offset), the codes their 0 and 1.
bool target_has_origin(int target_type) { return target_type == kContinuous || target_type == kMixed; }

// Moves column c's origin by d to the double nearest the mean of its values,
// so that the matrix describes the values about the very origin they are
// later taken about: every product with another column i (the intercept's
// too) loses d times that column's sum, its element (i, 0), and its own
// sum of squares S_cc becomes S_cc - d (2 S_c - n d).
void centre_about_mean(double* matrix, double* origins, int width, int c) {
    const double n = matrix[0];
    const double sum = matrix[packed_index(c, 0)];
    const double origin = origins[c] + sum / n;
    const double d = origin - origins[c];
    if (d == 0.0) return;
    matrix[packed_index(c, c)] -= d * (2.0 * sum - n * d);
    for (int i = 0; i < width; ++i) {
        if (i != c) matrix[packed_index(i, c)] -= d * matrix[packed_index(i, 0)];
    }
    origins[c] = origin;
}

// The case's non-zero design columns and their values; kept between calls
// so that the data pass allocates nothing per case.
std::vector<std::pair<int, double>> case_columns;

}  // namespace

void add_case_to_crossproducts() {
    ModelWorkspace& ws = model_workspace();
    const unsigned char* record = ws.record;
    double multiplier = 1.0;
    double offset_value = 0.0;
    if (ws.offset_slot >= 0) {
        offset_value = record_number(record, ws.offset_slot);
        if (!(offset_value > 0.0)) runtime::abort_with_error("Invalid offset value");
        multiplier = offset_value;
    }

    double* matrix = ws.matrix;
    double* origins = ws.origins;
    // The first case into a cleared matrix fixes the origins: later values
    // are taken about its values, so that their products keep their digits.
    const bool first = matrix[0] == 0.0;
    if (first) std::fill(origins, origins + design_width(), 0.0);

    case_columns.clear();
    case_columns.emplace_back(0, 1.0);
    int column = 1;
    for (int p = 0; p < ws.predictor_count; ++p) {
        const int variable = ws.predictors[p];
        const int type = model_type_of(variable);
        const std::int32_t slot = ws.slot_offsets[variable];
        const int width = predictor_design_columns(variable);
        if (is_numeric_type(type)) {
            const double x = record_number(record, slot);
            if (type == kMixed && x != 0.0) case_columns.emplace_back(column, 1.0);
            const int value_column = column + width - 1;
            if (first) origins[value_column] = x;
            const double deviation = x - origins[value_column];
            if (deviation != 0.0) case_columns.emplace_back(value_column, deviation);
        } else if (width == 1) {
            if (record_code(record, slot) > 0) case_columns.emplace_back(column, 1.0);
        } else {
            const int code = record_code(record, slot);
            if (code >= 0 && code < width) {
                const double x = type == kNumericInteraction ? record_number(record, slot + kFactorOffset) : 1.0;
                if (x != 0.0) case_columns.emplace_back(column + code, x);
            }
        }
        column += width;
    }

    for (std::size_t b = 0; b < case_columns.size(); ++b) {
        const auto [j, x_j] = case_columns[b];
        const double weighted = multiplier * x_j;
        double* row = matrix + packed_index(j, 0);
        for (std::size_t a = 0; a <= b; ++a) row[case_columns[a].first] += weighted * case_columns[a].second;
    }

    // The target's row, without the multiplier.
    double y = 0.0;
    int target_column = column;
    if (is_numeric_type(ws.target_type)) {
        y = record_number(record, ws.target_slot) - offset_value;
        if (target_has_origin(ws.target_type)) {
            if (first) origins[target_column] = y;
            y -= origins[target_column];
        }
    } else {
        const int code = record_code(record, ws.target_slot);
        if (target_design_columns() == 1) {
            if (code > 0) y = 1.0;
        } else if (code >= 0 && code < ws.target_categories) {
            y = 1.0;
            target_column += code;
        }
    }
    if (y == 0.0) return;
    double* row = matrix + packed_index(target_column, 0);
    for (const auto& [i, x_i] : case_columns) row[i] += y * x_i;
    row[target_column] += y * y;
}

void setup_regression_design() {
    ModelWorkspace& ws = model_workspace();
    const double* matrix = ws.matrix;
    const double cases = matrix[0];
    if (!(cases > 0.0)) runtime::abort_with_error("No cases");
    const auto require_codes = [&](int variable, int categories) {
        if (categories < 1) runtime::abort_with_error("No codes for variable " + ws.variable_name(variable));
    };
    for (int p = 0; p < ws.predictor_count; ++p) {
        require_codes(ws.predictors[p], ws.category_counts[ws.predictors[p]]);
    }
    require_codes(ws.target, ws.target_categories);

    ws.model_width = design_width();
    ws.coefficient_count = ws.model_width - target_design_columns();

    ColumnFlag* flags = ws.column_flags;
    const auto diagonal = [&](int c) { return matrix[packed_index(c, c)]; };
    // A category column with no case, or with every case, says nothing beside the intercept.
    const auto category_flag = [&](int c, ColumnFlag kept) -> ColumnFlag {
        const double d = diagonal(c);
        return d <= 0.0 || d >= cases ? 0 : kept;
    };
    const auto most_frequent = [&](int first, int count) {
        int reference = first;
        for (int c = first + 1; c < first + count; ++c) {
            if (diagonal(c) > diagonal(reference)) reference = c;
        }
        return reference;
    };

    flags[0] = 1;
    int column = 1;
    for (int p = 0; p < ws.predictor_count; ++p) {
        const int variable = ws.predictors[p];
        const int type = model_type_of(variable);
        const int width = predictor_design_columns(variable);
        if (is_numeric_type(type)) {
            for (int c = column; c < column + width; ++c) flags[c] = 1;
        } else if (type == kNumericInteraction && width >= 3) {
            // The columns hold numeric factors, not case counts: only an empty one goes.
            for (int c = column; c < column + width; ++c) flags[c] = diagonal(c) <= 0.0 ? 0 : 1;
            flags[column] = 0;
        } else {
            for (int c = column; c < column + width; ++c) flags[c] = category_flag(c, 1);
            if (width >= 3) flags[most_frequent(column, width)] = 0;
        }
        column += width;
    }

    const int target_width = ws.model_width - column;
    if (is_numeric_type(ws.target_type)) {
        flags[column] = 2;
    } else {
        for (int c = column; c < column + target_width; ++c) flags[c] = category_flag(c, 2);
        if (target_width >= 3) flags[most_frequent(column, target_width)] = -2;
    }

    // The columns with an origin about their means, so that a fit's intercept
    // is its value at the means, which does not move with the data.
    column = 1;
    for (int p = 0; p < ws.predictor_count; ++p) {
        const int variable = ws.predictors[p];
        const int width = predictor_design_columns(variable);
        if (is_numeric_type(model_type_of(variable))) {
            centre_about_mean(ws.matrix, ws.origins, ws.model_width, column + width - 1);
        }
        column += width;
    }
    if (target_has_origin(ws.target_type)) centre_about_mean(ws.matrix, ws.origins, ws.model_width, column);
}

TargetSums target_sums() {
    const ModelWorkspace& ws = model_workspace();
    TargetSums sums;
    sums.n = ws.matrix[0];
    if (!(sums.n > 0.0)) return sums;
    const int t = design_width() - 1;
    const double origin = ws.origins[t];
    const double deviations = ws.matrix[packed_index(t, 0)];
    sums.sum = sums.n * origin + deviations;
    sums.mean = origin + deviations / sums.n;
    sums.deviation_squares = ws.matrix[packed_index(t, t)] - deviations * deviations / sums.n;
    return sums;
}

double raw_square_sum(const double* matrix, int c, double origin) {
    return matrix[packed_index(c, c)] + origin * (2.0 * matrix[packed_index(c, 0)] + matrix[0] * origin);
}

double intercept_at_zero(const double* coefficients, const double* origins, int count) {
    double intercept = coefficients[0];
    for (int j = 1; j < count; ++j) intercept -= coefficients[j] * origins[j];
    return intercept;
}

}  // namespace impute::models
