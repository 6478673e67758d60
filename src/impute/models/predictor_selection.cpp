#include "impute/models/predictor_selection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "impute/models/model_design.h"
#include "impute/models/model_workspace.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::models {
namespace {

using numerics::invert_by_cholesky;
using numerics::packed_index;
using numerics::packed_size;
using numerics::sweep_column_group;

constexpr double kPivotTolerance = 1e-8;
constexpr int kInterceptGroup = 1;
constexpr int kSmallGroup = 1;   // the group's columns in the small matrix of a gain
constexpr int kSmallTarget = 2;  // and the target's

// Kept between searches so that they allocate little.
std::vector<int> group_columns;
std::vector<int> target_columns;
std::vector<char> entered;

[[noreturn]] void cannot_invert() { runtime::abort_with_error("Can't invert initial crossproducts matrix"); }

// The part of the target's sum of squares that the unswept columns of group
// would explain after the columns swept so far. small and small_flags have
// room for the largest group and the target's columns.
double explained_by_group(const double* matrix, int coefficients, const ColumnFlag* flags, int group,
                          double* small, ColumnFlag* small_flags) {
    group_columns.clear();
    for (int c = 0; c < coefficients; ++c) {
        if (flags[c] == group) group_columns.push_back(c);
    }
    if (group_columns.empty()) return 0.0;
    if (group_columns.size() == 1) {
        const int c = group_columns[0];
        const double d = matrix[packed_index(c, c)];
        if (!(d > kPivotTolerance)) return 0.0;
        // Sum over the target block's lower triangle of a_i a_j / d.
        double running = 0.0;
        double sum = 0.0;
        for (int t : target_columns) {
            const double a = matrix[packed_index(t, c)];
            running += a;
            sum += a * running;
        }
        return sum / d;
    }

    // Several columns: sweep them in a small copy whose target block starts at 0.
    const int k = static_cast<int>(group_columns.size());
    const int size = k + static_cast<int>(target_columns.size());
    for (int i = 0; i < size; ++i) {
        const bool target_row = i >= k;
        small_flags[i] = target_row ? kSmallTarget : kSmallGroup;
        const int source_i = target_row ? target_columns[i - k] : group_columns[i];
        for (int j = 0; j <= i; ++j) {
            double value = 0.0;
            if (j < k) value = matrix[packed_index(source_i, group_columns[j])];
            small[packed_index(i, j)] = value;
        }
    }
    sweep_column_group(small, size, k, small_flags, kSmallGroup);
    double sum = 0.0;
    for (int i = k; i < size; ++i) {
        for (int j = k; j <= i; ++j) sum -= small[packed_index(i, j)];
    }
    return sum;
}

}  // namespace

int search_stepwise_predictors() {
    ModelWorkspace& ws = model_workspace();
    double* matrix = ws.matrix;
    ColumnFlag* flags = ws.column_flags;
    const int n = ws.model_width;
    const int m = ws.coefficient_count;
    if (!(matrix[0] > kPivotTolerance)) return 1;
    for (int p = 0; p < ws.predictor_count; ++p) {
        if (ws.category_counts[ws.predictors[p]] < 1) return 1;
    }
    if (n - m != target_design_columns()) return 1;

    // Groups: the intercept 1, predictor p's columns p + 2, the target the next.
    flags[0] = kInterceptGroup;
    int largest_group = 1;
    int column = 1;
    for (int p = 0; p < ws.predictor_count; ++p) {
        const int width = predictor_design_columns(ws.predictors[p]);
        int kept = 0;
        for (int c = column; c < column + width; ++c) {
            if (flags[c] > 0) {
                flags[c] = static_cast<ColumnFlag>(p + 2);
                ++kept;
            }
        }
        largest_group = std::max(largest_group, kept);
        column += width;
    }
    const auto target_group = static_cast<ColumnFlag>(ws.predictor_count + 2);
    target_columns.clear();
    double total = 0.0;  // the raw sum of squares, before the intercept is swept
    for (int c = m; c < n; ++c) {
        if (flags[c] <= 0) continue;
        flags[c] = target_group;
        target_columns.push_back(c);
        total += raw_square_sum(matrix, c, ws.origins[c]);
    }

    const std::int64_t elements = packed_size(n);
    auto* copy = runtime::getmem_array<double>(elements);
    std::memcpy(copy, matrix, static_cast<std::size_t>(elements) * sizeof(double));
    const int small_size = largest_group + static_cast<int>(target_columns.size());
    auto* small = runtime::getmem_array<double>(packed_size(small_size));
    auto* small_flags = runtime::getmem_array<ColumnFlag>(small_size);

    sweep_column_group(matrix, n, m, flags, kInterceptGroup);
    entered.assign(static_cast<std::size_t>(ws.predictor_count), 0);
    int remaining = ws.predictor_count;
    for (int step = 0; step < ws.predictor_limit && remaining > 0; ++step) {
        int best = -1;
        double best_gain = 0.0;
        for (int p = 0; p < ws.predictor_count; ++p) {
            if (entered[static_cast<std::size_t>(p)]) continue;
            const double explained = explained_by_group(matrix, m, flags, p + 2, small, small_flags);
            // Nothing to explain (a target of sum of squares 0): no gain.
            const double gain = total > 0.0 ? explained / total : 0.0;
            if (gain > ws.minimum_gain && (best < 0 || gain > best_gain)) {
                best = p;
                best_gain = gain;
            }
        }
        if (best < 0) break;
        entered[static_cast<std::size_t>(best)] = 1;
        --remaining;
        sweep_column_group(matrix, n, m, flags, best + 2);
    }

    for (int c = 0; c < m; ++c) flags[c] = flags[c] < 0 ? 1 : -1;
    for (int c = m; c < n; ++c) {
        if (flags[c] > 0) flags[c] = 2;
    }
    std::memcpy(matrix, copy, static_cast<std::size_t>(elements) * sizeof(double));
    runtime::free_memory(small_flags);
    runtime::free_memory(small);
    runtime::free_memory(copy);
    if (invert_by_cholesky(matrix, flags, n) != 0) cannot_invert();
    return 0;
}

void select_model_predictors() {
    ModelWorkspace& ws = model_workspace();
    double* matrix = ws.matrix;
    ColumnFlag* flags = ws.column_flags;
    const int n = ws.model_width;
    const int m = ws.coefficient_count;

    if (ws.predictor_limit < ws.predictor_count || ws.minimum_gain != 0.0) {
        if (search_stepwise_predictors() != 0) {
            flags[0] = 1;
            for (int c = 1; c < m; ++c) flags[c] = 0;
            const int failed = invert_by_cholesky(matrix, flags, n);
            runtime::write_log_line(false, "  Warning: Minimum R-squared not met; using only intercept");
            if (failed != 0) cannot_invert();
        }
    } else if (invert_by_cholesky(matrix, flags, n) != 0) {
        cannot_invert();
    }

    // A singular intercept stays in the model with nothing in its column.
    if (flags[0] < 1) {
        flags[0] = 1;
        for (int i = 0; i < n; ++i) matrix[packed_index(i, 0)] = 0.0;
    }

    // The kept rows and columns, packed anew from the start.
    std::int64_t to = 0;
    for (int i = 0; i < n; ++i) {
        if (flags[i] <= 0) continue;
        for (int j = 0; j <= i; ++j) {
            if (flags[j] > 0) matrix[to++] = matrix[packed_index(i, j)];
        }
    }

    // Predictors, flags and map, walking the design columns. Each positive
    // column becomes the next model column; a predictor with none leaves the
    // list. Flags are rewritten in place: a model column never lies after its
    // design column.
    std::int16_t* map = ws.column_map;
    double* origins = ws.origins;
    int design = 1;
    int model = 1;
    int slot = 0;
    int kept = 0;
    for (int p = 0; p < ws.predictor_count; ++p) {
        const int variable = ws.predictors[p];
        const int width = predictor_design_columns(variable);
        const bool any = std::any_of(flags + design, flags + design + width, [](ColumnFlag f) { return f > 0; });
        if (any) {
            for (int c = design; c < design + width; ++c) {
                if (flags[c] > 0) {
                    map[slot++] = static_cast<std::int16_t>(model);
                    origins[model] = origins[c];
                    flags[model++] = 1;
                } else {
                    map[slot++] = -1;
                }
            }
            ws.predictors[kept++] = static_cast<std::int16_t>(variable);
        }
        design += width;
    }
    ws.predictor_count = kept;
    ws.coefficient_count = model;

    ws.target_map_start = slot;
    if (target_design_columns() >= 3) {
        for (int c = design; c < n; ++c) {
            if (flags[c] > 0) {
                map[slot++] = static_cast<std::int16_t>(model);
                origins[model] = origins[c];
                flags[model++] = 2;
            } else {
                map[slot++] = static_cast<std::int16_t>(flags[c] == -2 ? -2 : -1);
            }
        }
    } else {
        map[slot] = static_cast<std::int16_t>(model);
        origins[model] = origins[design];
        flags[model++] = 2;
    }
    ws.model_width = model;
}

}  // namespace impute::models
