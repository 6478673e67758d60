/*
 * Solves least-squares problems in place on one packed triangle, steered by a flag per column. The
 * Cholesky route factors the predictors, carries the target rows along and then inverts the
 * factor, while the sweep eliminates one flag group at a time and leaves the rest adjusted for it.
 * Both routes record near-singular columns in the caller's flags, so the flags must be read
 * together with the matrix afterwards. The printer reads the same layout and writes it to the
 * listing in bands of columns.
 */
#include "impute/numerics/packed_matrix.h"

#include <algorithm>
#include <cmath>

#include "impute/runtime/listing_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"

namespace impute::numerics {
namespace {

constexpr double kPivotTolerance = 1e-8;

double& at(double* matrix, int i, int j) { return matrix[packed_index(i, j)]; }

}  // namespace

// Works row by row, subtracting the products with earlier predictors. Targets must stand after
// their predictors, because a column is adjusted only for predictors of lower index. With the rows
// 4 and 2, 5 the factor is 2 and 1, 2.
int cholesky_factor_packed(double* matrix, ColumnFlag* flags, int n) {
    bool factored = false;
    for (int i = 0; i < n; ++i) {
        if (flags[i] <= 0) continue;
        double d = at(matrix, i, i);
        for (int k = 0; k < i; ++k) {
            if (flags[k] == 1) d -= at(matrix, i, k) * at(matrix, i, k);
        }
        // The negated test also catches a NaN. A predictor that fails is flagged out and later
        // columns skip it; a target keeps its flag and gets a residual of 0.
        if (!(d > kPivotTolerance)) {
            at(matrix, i, i) = 0.0;
            if (flags[i] == 1) flags[i] = -1;
            continue;
        }
        const double pivot = std::sqrt(d);
        at(matrix, i, i) = pivot;
        if (flags[i] != 1) continue;  // a target is factored against the predictors only
        factored = true;
        for (int j = i + 1; j < n; ++j) {
            if (flags[j] <= 0) continue;
            double value = at(matrix, j, i);
            for (int k = 0; k < i; ++k) {
                if (flags[k] == 1) value -= at(matrix, i, k) * at(matrix, j, k);
            }
            at(matrix, j, i) = value / pivot;
        }
    }
    return factored ? 0 : 1;
}

// Rows above i already hold their inverse when row i is reached, so the order of the rows matters.
// Continuing with the factor 2 and 1, 2: a second predictor gets -(0.5 * 1) / 2 = -0.25 and
// diagonal 0.5, whereas a target gets the coefficient 0.5 (2 / 4) and keeps its diagonal 2.
void invert_cholesky_factor(double* matrix, ColumnFlag* flags, int n) {
    for (int i = 0; i < n; ++i) {
        if (flags[i] <= 0) continue;
        const bool predictor = flags[i] == 1;
        // Columns in increasing order: A(i, j) is replaced only after the
        // sums of its earlier columns have read it.
        for (int j = 0; j < i; ++j) {
            if (flags[j] <= 0) continue;
            double sum = 0.0;
            for (int k = j; k < i; ++k) {
                if (flags[k] == 1) sum += at(matrix, k, j) * at(matrix, i, k);
            }
            at(matrix, i, j) = predictor ? -sum / at(matrix, i, i) : sum;
        }
        if (predictor) at(matrix, i, i) = 1.0 / at(matrix, i, i);
    }
}

int invert_by_cholesky(double* matrix, ColumnFlag* flags, int n) {
    if (cholesky_factor_packed(matrix, flags, n) != 0) return 1;
    invert_cholesky_factor(matrix, flags, n);
    return 0;
}

int sweep_column_group(double* matrix, int n, int m, ColumnFlag* flags, int group) {
    if (n < 1 || m < 1 || n < m || group == 0) runtime::abort_with_error("Invert parameter error");
    int dropped = 0;
    // Each round sweeps one column and negates its flag, so the column leaves the group and the
    // loop ends. The pivots are searched afresh because every sweep changes the remaining
    // diagonals; a column can become singular partway through.
    for (;;) {
        int pivot = -1;
        for (int i = 0; i < m; ++i) {
            if (flags[i] != group) continue;
            const double d = at(matrix, i, i);
            if (!(d > kPivotTolerance)) {
                flags[i] = 0;
                dropped = 1;
            } else if (pivot < 0 || d > at(matrix, pivot, pivot)) {
                pivot = i;
            }
        }
        if (pivot < 0) return dropped;

        // The symmetric sweep: the pivot's diagonal becomes -1/d, so that
        // sweeps of further columns stay consistent in one triangle.
        const double d = at(matrix, pivot, pivot);
        // This update needs the pivot's column unscaled, so the division by d comes in a separate
        // loop afterwards. Sweeping the first column of 4 and 2, 5 leaves 5 - 2 * 2 / 4 = 4, then
        // 0.5, then -0.25 on the pivot.
        for (int i = 0; i < n; ++i) {
            if (flags[i] == 0 || i == pivot) continue;
            const double a_ik = at(matrix, i, pivot);
            if (a_ik == 0.0) continue;
            for (int j = 0; j <= i; ++j) {
                if (flags[j] == 0 || j == pivot) continue;
                at(matrix, i, j) -= a_ik * at(matrix, j, pivot) / d;
            }
        }
        for (int i = 0; i < n; ++i) {
            if (flags[i] == 0 || i == pivot) continue;
            at(matrix, i, pivot) /= d;
        }
        at(matrix, pivot, pivot) = -1.0 / d;
        flags[pivot] = static_cast<ColumnFlag>(-flags[pivot]);
    }
}

void print_packed_matrix(const double* matrix, std::span<const std::string> labels, int n, bool lower_only,
                         int label_width, int column_width, std::string_view title) {
    using runtime::format_text;
    const int label_cut = std::min(label_width, column_width);
    const int precision = column_width - 8;
    // At least one column per band, or the loop over the bands would not advance when the page is
    // too narrow. A page width of 80 with labels of 8 and columns of 12 gives 6.
    const int per_band = std::max(1, (runtime::listing_file_state().page_width - label_width) / column_width);

    const auto lines_after = [](bool new_page) { return new_page ? 1 : 2; };
    runtime::print_listing_line(title, lines_after(runtime::ensure_listing_lines(6)));
    for (int c0 = 0; c0 < n; c0 += per_band) {
        const int c1 = std::min(n, c0 + per_band);
        std::string header(static_cast<std::size_t>(std::max(label_width, 0)), ' ');
        for (int j = c0; j < c1; ++j) {
            header += format_text("%*.*s", column_width, label_cut, labels[j].c_str());
        }
        runtime::print_listing_line(header, lines_after(runtime::ensure_listing_lines(4)));
        // In a lower triangle the rows above c0 have no element in this band.
        for (int i = lower_only ? c0 : 0; i < n; ++i) {
            std::string row = format_text("%*.*s", label_width, label_width, labels[i].c_str());
            const int last = lower_only ? std::min(c1, i + 1) : c1;
            for (int j = c0; j < last; ++j) {
                row += format_text("%*.*g", column_width, precision, matrix[packed_index(i, j)]);
            }
            // On a page change the title and the band's header are repeated before the row, so
            // that each page can be read by itself.
            if (runtime::ensure_listing_lines(1)) {
                runtime::print_listing_line(title, 1);
                runtime::print_listing_line(header, 2);
            }
            runtime::print_listing_line(row, 1);
        }
    }
}

}  // namespace impute::numerics
