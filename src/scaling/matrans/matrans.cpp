// MATRANS's work after its options: the input matrix read (a lower triangle
// packed, anything else in full), the transformation, the printed output and
// the stored result.
#include "scaling/matrans/matrans.h"

#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/numerics.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace kalv::scaling {
namespace {

// Takes one stored matrix from the read options to the printed and stored result.
// run_matrans_command has the options read first, then passes a single MatransMatrix through
// reading, an in-place transformation and reporting, so each step relies on what the one before
// left in it. The packed flag set by the read decides how the diagonal is reached, whether it is
// repaired and in which shape the result is printed and stored. Failures travel through the run
// status flags as well as return values, and a cancelled run ends before the store.
constexpr std::string_view kFullOptions = "00000100000010000000000";
constexpr std::string_view kLowerTriangleOptions = "00000100000011000000000";
constexpr std::string_view kMeansOptions = "00000101010010000000000";

// The matrix as read and transformed.
struct MatransMatrix {
    core::MatrixContents contents;
    bool packed = false;     // a lower triangle, held packed
    // Stays set when the matrix is expanded to full form, so the means are still printed for a
    // result that is stored without them.
    bool has_means = false;
};

bool cancelled() { return core::run_status().CancelFlag; }

std::string trimmed_title(const std::string& title) { return std::string(core::trim_right(title)); }

// The means and deviations as a two-column table.
void print_means(const MatransMatrix& matrix, int minimum_width) {
    const core::MatrixContents& m = matrix.contents;
    // The table is laid out by columns: with 3 rows, elements 0 to 2 are the means and 3 to 5 the
    // deviations. Both vectors therefore need row_count entries.
    std::vector<double> table = m.means;
    table.insert(table.end(), m.deviations.begin(), m.deviations.end());
    const std::vector<std::string> labels = {"Means", "Standard Deviations"};
    const std::vector<int> columns = {1, 2};
    core::print_matrix(table, m.row_count, 2, m.row_count, m.row_numbers, columns, minimum_width, 6, kMeansOptions,
                       " ", m.row_names, labels);
}

// The matrix as the options ask for it; false after a failure (AbortFlag set).
bool read_matrans_matrix(const MatransOptions& options, MatransMatrix& matrix) {
    core::MatrixContents request;
    request.row_count = static_cast<int>(options.rows.size());
    request.row_numbers = options.rows;
    request.column_count = static_cast<int>(options.columns.size());
    request.column_numbers = options.columns;
    std::string read_options = "02";

    // Printing takes a read of its own into a throwaway copy, because the working read below may
    // deliver a packed triangle, while print_matrix is given values laid out by row and column.
    if (options.print_input) {
        core::MatrixContents input = request;
        const int result = core::read_matrix_file("MATIN", options.input_matrix_number, read_options, input, false);
        if (core::aborted()) return false;
        const int columns = static_cast<int>(input.column_numbers.size());
        core::print_matrix(input.values, input.row_count, columns, input.row_count, input.row_numbers,
                           input.column_numbers, 13, 6, (result & 4) != 0 ? kLowerTriangleOptions : kFullOptions,
                           "Input matrix " + trimmed_title(input.title), input.row_names, input.column_names);
        if (cancelled()) return false;
        read_options[0] = 'N';
    }
    // A lower triangle is always transformed packed; RECTANGULAR expands the result.
    read_options[1] = '1';
    core::MatrixContents& m = matrix.contents;
    m = request;
    const int result = core::read_matrix_file("MATIN", options.input_matrix_number, read_options, m, true);
    if (core::aborted()) return false;
    if (options.case_count >= 1) m.cases = options.case_count;
    // The 4 in the result marks a lower triangle and the remainder tells about means. A result of
    // 6 is packed and leaves 2, so it has means; a result of 5 is packed and leaves 1, so it has
    // none.
    matrix.has_means = (result & ~4) >= 2;
    matrix.packed = (result & 4) != 0;
    if (matrix.packed) {
        // A triangle has the same variables on both sides. The column list must be filled here
        // because report_transformed_matrix takes its column count from it.
        m.column_numbers = m.row_numbers;
        m.column_names = m.row_names;
    } else if (options.dissimilarity_kind >= 1) {
        // Only the read tells whether the matrix is a triangle, so this refusal cannot be made
        // while the options are parsed.
        core::report_error("Can't create dissimilarities from non-symmetric matrix");
        core::set_abort_flag();
        return false;
    }
    if (matrix.has_means && options.print_input) print_means(matrix, 14);
    // Cancelling also gives false, without AbortFlag being set here; the command then stops before
    // the transformation.
    return !cancelled();
}

double dissimilarity(int kind, double x) {
    // Values outside [-1, 1], missing-data codes among them, are kept.
    if (x < -1.0 || x > 1.0) return x;
    switch (kind) {
        case 1: return 1.0 - 0.5 * x;
        case 2: return 1.0 - std::fabs(x);
        case 3: return x >= 0.0 ? 1.0 - x : x;
        default: return x >= 0.0 ? std::sqrt(1.0 - x) : x;
    }
}

// The title stored with the result: TITLE=, or the input's marked by the transformation.
std::string output_title(const MatransOptions& options, const std::string& input_title) {
    if (!options.title.empty()) return options.title;
    std::string title = trimmed_title(input_title);
    if (options.reverse) {
        title += " Reversed";
    } else if (options.dissimilarity_kind >= 1) {
        title.resize(title.size() + 2, ' ');
        title += "/Dissimilarities";
    }
    // The cut falls on the end, so a long input title loses part or all of the added mark.
    if (title.size() > core::kMatrixTitleLength) title.resize(core::kMatrixTitleLength);
    return title;
}

// Expands, prints and stores the same contents in that order. The title is overwritten in place,
// so a second call on one matrix would add the mark again.
void report_transformed_matrix(const MatransOptions& options, MatransMatrix& matrix) {
    core::MatrixContents& m = matrix.contents;
    const int n = m.row_count;
    m.title = output_title(options, m.title);
    bool packed = matrix.packed;
    if (packed && options.rectangular) {
        // Stored in full; the matrix file keeps means only with symmetric matrices.
        std::vector<double> full(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
        // A separate vector is needed because the packed form is shorter: for n = 4 it holds 10
        // elements against 16 in full.
        core::unpack_symmetric_matrix(m.values, full, n);
        m.values = std::move(full);
        packed = false;
    }
    const int columns = static_cast<int>(m.column_numbers.size());
    if (options.print_output) {
        const std::string heading = "Output matrix " + m.title;
        if (packed) {
            // Only the printer gets this full copy; m.values stays packed for write_matrix below.
            std::vector<double> full(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
            core::unpack_symmetric_matrix(m.values, full, n);
            core::print_matrix(full, n, n, n, m.row_numbers, m.column_numbers, 13, 6, kLowerTriangleOptions, heading,
                               m.row_names, m.column_names);
        } else {
            core::print_matrix(m.values, n, columns, n, m.row_numbers, m.column_numbers, 13, 6, kFullOptions, heading,
                               m.row_names, m.column_names);
        }
        if (!cancelled() && matrix.has_means) print_means(matrix, 13);
    }
    if (cancelled() || options.output_matrix_number < 1) return;
    // Must follow the expansion above, which may have cleared packed: a triangle is written with a
    // column count of 0, a full matrix with its real one.
    m.column_count = packed ? 0 : columns;
    if (!packed) {
        m.means.clear();
        m.deviations.clear();
    }
    core::write_matrix("MATOUT", options.output_matrix_number, options.write_text ? "011" : "010", m);
}

}  // namespace

// Changes the values in place. Only the first matching branch runs, so at most one transformation
// applies even when several options are set.
void transform_matrix_elements(const MatransOptions& options, std::vector<double>& values, int n, bool packed) {
    const auto diagonal = [&values](int i) -> double& {
        // get_packed_index counts from 1. With the triangle stored by rows, the third diagonal
        // element is number 6, at offset 5.
        return values[static_cast<std::size_t>(core::get_packed_index(i, i) - 1)];
    };
    bool unit_diagonal = packed;
    // The diagonal has to be examined before the values change, since reversal turns its 1s into
    // -1s. The comparison is exact: one element of 0.9999 is enough to have the matrix treated as
    // a covariance matrix.
    for (int i = 1; packed && i <= n; ++i) unit_diagonal = unit_diagonal && diagonal(i) == 1.0;

    if (options.reverse) {
        for (double& x : values) x = -x;
    } else if (options.square) {
        for (double& x : values) x *= x;
    } else if (options.maximize_positive) {
        // Reflecting a variable flips its row and column together, which needs a symmetric matrix;
        // a full one is left as it is.
        if (!packed) return;
        core::report_reversed_signs(values, n);
    } else if (options.absolute) {
        for (double& x : values) x = std::fabs(x);
    } else if (options.dissimilarity_kind >= 1) {
        for (double& x : values) x = dissimilarity(options.dissimilarity_kind, x);
    }
    if (!packed) return;
    // A correlation-type diagonal stays 1 (0 for dissimilarities); a
    // covariance diagonal keeps its transformed variances.
    const bool dissimilarities = options.dissimilarity_kind >= 1 && !options.reverse && !options.square &&
                                 !options.maximize_positive && !options.absolute;
    for (int i = 1; i <= n; ++i) {
        // The 0 is set whatever the formula gave, as kind 1 would otherwise leave 0.5 where the
        // diagonal held 1.
        if (dissimilarities) diagonal(i) = 0.0;
        else if (unit_diagonal) diagonal(i) = 1.0;
    }
}

MatransOptions& matrans_options() {
    // One object shared by the option reader and the command. It keeps its contents between runs
    // until read_matrans_options resets it.
    static MatransOptions options;
    return options;
}

void run_matrans_command() {
    read_matrans_options();
    if (core::aborted()) return;
    try {
        const MatransOptions& options = matrans_options();
        MatransMatrix matrix;
        if (!read_matrans_matrix(options, matrix)) return;
        transform_matrix_elements(options, matrix.contents.values, matrix.contents.row_count, matrix.packed);
        report_transformed_matrix(options, matrix);
    } catch (const std::bad_alloc&) {
        // An allocation that fails in any of the three steps is caught here once, so the steps
        // carry no checks of their own.
        core::check_allocation(1);
    }
}

}  // namespace kalv::scaling
