// MINISSA's matrices: the data matrix, or an input configuration with the
// data matrix for its points or with a matrix of additional points.
#include "scaling/minissa/minissa.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"

#include <algorithm>

namespace kalv::scaling {
namespace {

constexpr std::string_view kMatrixUnit = "MATIN";
constexpr std::string_view kAdditionalPointsUnit = "ADDPTS";
constexpr int kLowerTriangle = 4;  // the reader's flag for a lower-triangle file

void refuse(const std::string& message) {
    core::report_error(message);
    core::set_abort_flag();
}

// The points of the matrix read: their count, numbers and names.
void take_points(MinissaWork& work, const core::MatrixContents& matrix) {
    MinissaState& state = minissa_state();
    state.n = matrix.row_count;
    state.n_real = state.n;
    state.stride = state.n + 1;
    state.cases = matrix.cases;
    work.point_numbers = matrix.row_numbers;
    work.names = matrix.row_names;
    work.matrix_title = matrix.title;
}

// The data matrix for these points (empty: every row), full storage.
void read_data_matrix(MinissaWork& work, const std::vector<int>& points) {
    const MinissaOptions& options = minissa_options();
    core::MatrixContents matrix;
    matrix.row_count = static_cast<int>(points.size());
    matrix.row_numbers = points;
    core::read_matrix_file(kMatrixUnit, options.data_matrix, "02", matrix, false);
    if (core::aborted()) return;
    // Without VARS rows and columns are both "all": a rectangular file must
    // not be taken as n x n.
    if (matrix.row_numbers != matrix.column_numbers ||
        matrix.values.size() != static_cast<std::size_t>(matrix.row_count) * static_cast<std::size_t>(matrix.row_count)) {
        refuse("Matrix " + std::to_string(options.data_matrix) + " is not square");
        return;
    }
    take_points(work, matrix);
    work.input_buffer = std::move(matrix.values);
}

// The additional points' rows against the configuration's points, kept in the
// order of those points.
void read_additional_points(MinissaWork& work) {
    MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    core::MatrixContents matrix;
    const std::size_t n = static_cast<std::size_t>(state.n);
    if (options.variables.size() > n) {
        matrix.row_numbers.assign(options.variables.begin() + static_cast<std::ptrdiff_t>(n), options.variables.end());
        matrix.row_count = static_cast<int>(matrix.row_numbers.size());
    }
    matrix.column_count = state.n;
    matrix.column_numbers = work.point_numbers;
    // A file assigned for this run wins over the session copy of the number.
    const int result = core::read_matrix_file(kAdditionalPointsUnit, options.addpts_matrix, "01 F", matrix, false);
    if (core::aborted()) return;
    if ((result & kLowerTriangle) != 0) {
        refuse("Matrix " + std::to_string(options.addpts_matrix) + " is not a configuration");
        return;
    }
    const int rows = matrix.row_count;
    state.additional_points = rows;
    work.names.insert(work.names.end(), matrix.row_names.begin(), matrix.row_names.end());
    work.point_numbers.insert(work.point_numbers.end(), matrix.row_numbers.begin(), matrix.row_numbers.end());
    work.additional_rows.assign(static_cast<std::size_t>(rows), std::vector<double>(n));
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < state.n; ++j)
            work.additional_rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] =
                matrix.values[minissa_at(r, j, rows)];
    work.next_additional = 0;
    work.stored_points.clear();
    for (int i = 0; i < state.n; ++i) {
        std::vector<double> point(static_cast<std::size_t>(options.max_dims));
        for (int d = 0; d < options.max_dims; ++d)
            point[static_cast<std::size_t>(d)] = work.configuration[minissa_at(i, d, state.stride)];
        work.stored_points.push_back(std::move(point));
    }
    state.n_real = state.n + 1;
    options.min_dims = options.max_dims;
}

}  // namespace

MinissaState& minissa_state() {
    static MinissaState state;
    return state;
}

void read_minissa_input(MinissaWork& work) {
    MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    options.points = std::max(options.points, 0);
    state.additional_points = 0;
    if (options.config_matrix == 0) {
        read_data_matrix(work, options.variables);
        return;
    }

    core::MatrixContents matrix;
    // The configuration's points are the listed ones; additional points follow them in the list.
    const std::size_t listed = options.addpts_matrix != 0 ? 0 : options.variables.size();
    matrix.row_count = static_cast<int>(listed);
    matrix.row_numbers.assign(options.variables.begin(), options.variables.begin() + static_cast<std::ptrdiff_t>(listed));
    matrix.column_count = options.max_dims;
    for (int d = 1; d <= options.max_dims; ++d) matrix.column_numbers.push_back(d);
    const int result = core::read_matrix_file(kMatrixUnit, options.config_matrix, "01", matrix, false);
    if (core::aborted()) return;
    if ((result & kLowerTriangle) != 0) {
        refuse("Matrix " + std::to_string(options.config_matrix) + " is not a configuration");
        return;
    }
    take_points(work, matrix);
    if (options.print_input_config)
        core::print_matrix(matrix.values, state.n, options.max_dims, state.n, matrix.row_numbers,
                           matrix.column_numbers, 8, 3, "00000000020010000000001", "INPUT CONFIGURATION",
                           work.names, {});
    if (core::run_status().CancelFlag) return;
    work.configuration.assign(static_cast<std::size_t>(state.stride) * kMinissaMostDimensions, 0.0);
    for (int d = 0; d < options.max_dims; ++d)
        for (int i = 0; i < state.n; ++i)
            work.configuration[minissa_at(i, d, state.stride)] = matrix.values[minissa_at(i, d, state.n)];

    if (options.addpts_matrix == 0) {
        const std::vector<int> points = work.point_numbers;
        const std::vector<std::string> names = work.names;
        read_data_matrix(work, points);
        work.names = names;
    } else {
        read_additional_points(work);
    }
}

}  // namespace kalv::scaling
