// Varimax rotation (Kaiser's method): sweeps of plane rotations over every
// pair of factors until the criterion stops changing, optionally on rows
// normalised by their communalities.
#include "factor/factor_analysis/factor_work.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/text/field_format.h"

#include <cmath>

namespace kalv::factor {
namespace {

using core::cancelled;

// Sums over the factors the variance of their squared loadings, so it grows as each column moves
// towards a few large and many near-zero loadings. For n = 2, a column (1, 0) gives (2*1 - 1) / 4
// = 0.25, while an even column (0.7071, 0.7071) gives 0.
double varimax_criterion(const ColumnMatrix& a, int n, int k) {
    double criterion = 0.0;
    for (int j = 1; j <= k; ++j) {
        double s2 = 0.0;
        double s4 = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double square = a(i, j) * a(i, j);
            s2 += square;
            s4 += square * square;
        }
        // The cast makes n * n a double product, so a large variable count cannot overflow int.
        criterion += (n * s4 - s2 * s2) / (static_cast<double>(n) * n);
    }
    return criterion;
}

// Only the first k columns and labels are taken, because the work arrays are sized for more
// factors than were kept. The values go out column by column.
void write_varimax_matrix(const FactorWork& work, const ColumnMatrix& a, int n, int k) {
    const FactorModuleData& data = factor_module_data();
    const FactorAnalysisSpec& spec = data.spec;
    core::MatrixContents matrix;
    matrix.row_count = n;
    matrix.column_count = k;
    matrix.row_numbers = work.analysis_variables;
    matrix.column_numbers.assign(work.column_numbers.begin(), work.column_numbers.begin() + k);
    matrix.row_names = work.analysis_names;
    matrix.column_names.assign(work.factor_labels.begin(), work.factor_labels.begin() + k);
    for (int j = 1; j <= k; ++j)
        for (int i = 1; i <= n; ++i) matrix.values.push_back(a(i, j));
    matrix.cases = data.case_count;
    matrix.title = spec.varimax_title;
    core::write_matrix("VARIMAX", spec.varimax_matrix_number, spec.varimax_matrix_write ? "001" : "000",
                       matrix);
}

}  // namespace

// With u = x*x - y*y and v = 2xy summed over the rows, the best angle p satisfies tan 4p = num /
// den. Sine and cosine of 4p are found from absolute values, halved twice to reach p, then moved
// to the right quadrant by the signs of den and num.
void rotate_varimax_pair(ColumnMatrix& a, int rows, ColumnMatrix& t, int k, int j, int l, double epsilon) {
    double sum_u = 0.0;
    double sum_v = 0.0;
    double sum_c = 0.0;
    double sum_d = 0.0;
    for (int i = 1; i <= rows; ++i) {
        const double x = a(i, j);
        const double y = a(i, l);
        // The factored form loses fewer digits than x*x - y*y when the two loadings are nearly
        // equal.
        const double u = (x + y) * (x - y);
        const double v = 2.0 * x * y;
        sum_u += u;
        sum_v += v;
        sum_c += (u + v) * (u - v);
        sum_d += 2.0 * u * v;
    }
    const double count = rows;
    const double num = sum_d - 2.0 * sum_u * sum_v / count;
    const double den = sum_c - (sum_u * sum_u - sum_v * sum_v) / count;

    double cos4 = 0.0;
    double sin4 = 0.0;
    if (num == den) {
        if (num + den < epsilon) return;
        cos4 = sin4 = 0.7071067811865475;
    } else if (num < den) {
        const double ratio = std::fabs(num) / std::fabs(den);
        // Epsilon is measured against the tangent of four times the angle, not the angle itself; a
        // pair below it leaves both matrices untouched.
        if (ratio < epsilon) return;
        cos4 = 1.0 / std::sqrt(1.0 + ratio * ratio);
        sin4 = ratio * cos4;
    } else {
        // Dividing by the larger signed side's magnitude gives the cotangent here; when that is
        // negligible, 4p is taken as exactly 90 degrees, a rotation of 22.5.
        const double ratio = std::fabs(den) / std::fabs(num);
        if (ratio < epsilon) {
            cos4 = 0.0;
            sin4 = 1.0;
        } else {
            sin4 = 1.0 / std::sqrt(1.0 + ratio * ratio);
            cos4 = ratio * sin4;
        }
    }
    // Half-angle formulas, applied twice. Since cos4 is not negative, neither divisor falls below
    // 0.7071 times 2. For 4p = 45 degrees, cos2 is 0.9239, cs 0.9808 and sn 0.1951, which is p =
    // 11.25.
    const double cos2 = std::sqrt((1.0 + cos4) / 2.0);
    const double sin2 = sin4 / (2.0 * cos2);
    double cs = std::sqrt((1.0 + cos2) / 2.0);
    double sn = sin2 / (2.0 * cs);
    // A negative den puts 4p in the second quadrant, so p becomes 45 degrees minus the angle
    // found: 11.25 turns into 33.75, with cs 0.8315 and sn 0.5556.
    if (den <= 0.0) {
        const double old_cs = cs;
        cs = (old_cs + sn) / std::sqrt(2.0);
        sn = std::fabs(old_cs - sn) / std::sqrt(2.0);
    }
    if (num <= 0.0) sn = -sn;

    const auto rotate_columns = [&](ColumnMatrix& m, int count_rows) {
        for (int i = 1; i <= count_rows; ++i) {
            // Both old values are held first, since each new element needs the two of them.
            const double x = m(i, j);
            const double y = m(i, l);
            m(i, j) = x * cs + y * sn;
            m(i, l) = -x * sn + y * cs;
        }
    };
    // The same rotation goes to t and a, which keeps a equal to the starting loadings times t.
    rotate_columns(t, k);
    rotate_columns(a, rows);
}

void rotate_varimax(FactorWork& work) {
    FactorModuleData& data = factor_module_data();
    const FactorAnalysisSpec& spec = data.spec;
    const int n = spec.variable_count;
    const int k = data.factor_count;
    ColumnMatrix& a = work.loadings;

    if (spec.varimax_normalize) scale_rows_by_communalities(a, n, k, work.communalities, true);
    // Starts as the identity and gathers every pair rotation.
    ColumnMatrix t(k, k);
    for (int j = 1; j <= k; ++j) t(j, j) = 1.0;
    core::start_new_page();
    if (cancelled()) return;
    core::print_line("0VARIMAX FACTOR ROTATION\\0MINIMUM ANGLE = " + core::format_fixed(spec.varimax_min_angle, 0, 4) +
                     "\\0    CYCLE           CRITERION VALUE           DIFFERENCE");

    double previous = 0.0;
    int small_changes = 0;
    for (int cycle = 0;; ++cycle) {
        const double criterion = varimax_criterion(a, n, k);
        // Cycle 0 reports the unrotated criterion, so a limit of 2 prints cycles 0, 1 and 2, each
        // followed by a sweep unless the convergence test stops first.
        if (cycle > spec.varimax_max_cycles) break;
        const double change = criterion - previous;
        core::print_line(" " + core::format_int(cycle, 8) + core::format_fixed(criterion, 24, 9) +
                         core::format_fixed(change, 24, 9));
        if (cancelled()) return;
        previous = criterion;
        // Small changes count whether consecutive or not.
        if (std::fabs(change) <= spec.varimax_convergence && ++small_changes >= spec.varimax_no_change_cycles)
            break;
        for (int j = 1; j < k; ++j)
            for (int l = j + 1; l <= k; ++l) rotate_varimax_pair(a, n, t, k, j, l, spec.varimax_min_angle);
    }
    // Undoes the scaling with the same communalities, so the rows regain their original lengths.
    if (spec.varimax_normalize) scale_rows_by_communalities(a, n, k, work.communalities, false);

    std::string title = "\\VARIMAX ROTATED FACTOR MATRIX\\     (Normalized Solution)";
    // The first 33 characters are the heading, its two backslashes and two blanks.
    if (!spec.varimax_normalize) title = title.substr(0, 33) + "     (Raw Solution)";
    core::print_matrix(a.span(), n, k, n, work.analysis_variables, work.column_numbers, 9, 5,
                       "00000101010010000000000", title, work.analysis_names, work.factor_labels);
    if (cancelled()) return;

    ColumnMatrix table(5, k);
    const double common_variance = fill_factor_contributions(a, n, k, table);
    core::print_matrix(table.span(), 5, k, 5, work.column_numbers, work.column_numbers, 9, 5,
                       "00000111110010010000000",
                       "FACTOR CONTRIBUTIONS\\  COMMON VARIANCE = " + core::format_general(common_variance, 0, 5),
                       factor_contribution_labels(), work.factor_labels);
    if (cancelled()) return;
    core::print_matrix(t.span(), k, k, k, work.column_numbers, work.column_numbers, 9, 5,
                       "00000101110010010000000", "TRANSFORMATION MATRIX", work.factor_labels,
                       work.factor_labels);
    if (cancelled()) return;

    // Stored ahead of the singular exit below, so a following oblimin finds it even when no scores
    // are computed.
    if (spec.oblimin_requested) work.varimax_transformation = t;
    if (spec.varimax_matrix_number != 0) write_varimax_matrix(work, a, n, k);
    // The score coefficients multiply by the inverse correlation matrix, which is empty when the
    // correlations are singular.
    if (data.correlation_singular || core::aborted()) return;
    compute_factor_score_coefficients(work, a, spec.varimax_scores_first);
}

}  // namespace kalv::factor
