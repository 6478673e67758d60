// Oblimin rotation by the reference-axes method: one reference axis at a
// time, the eigenvector of the smallest root of the factor's quadratic
// problem by shifted inverse power iteration; then the whole oblique solution
// (reference structure, pattern, primary correlations and structure).
#include "factor/factor_analysis/factor_work.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/text/field_format.h"

#include <cmath>

namespace kalv::factor {
namespace {

// The most cycles of one oblimin iteration.
constexpr int kObliminCycleLimit = 1000;

using core::cancelled;

// update_cross_products writes only the lower triangle, so this mirror step has to run before any
// code that reads such a matrix in full, such as the products, the inversions and the printing
// further down.
void copy_lower_to_upper(ColumnMatrix& a, int k) {
    for (int j = 1; j <= k; ++j)
        for (int i = j + 1; i <= k; ++i) a(j, i) = a(i, j);
}

// Row p (columns 1..p) and column p (rows p..k) of the lower triangle of X'X.
void update_cross_products(ColumnMatrix& product, const ColumnMatrix& x, int rows, int k, int p) {
    // Together the two loops below cover each lower-triangle entry that involves column p. One
    // call therefore brings the matrix up to date after column p alone has changed: with k = 3 and
    // p = 2 it rewrites (2,1), (2,2) and (3,2).
    const auto inner = [&](int a, int b) {
        double sum = 0.0;
        for (int i = 1; i <= rows; ++i) sum += x(i, a) * x(i, b);
        return sum;
    };
    for (int c = 1; c <= p; ++c) product(p, c) = inner(p, c);
    for (int r = p; r <= k; ++r) product(r, p) = inner(r, p);
}

}  // namespace

// Gauss-Jordan inversion in place, one pivot row at a time. Rows are taken in their given order
// without exchanges, so each diagonal entry must be non-zero when its turn comes. For example, (2
// 1; 1 1) becomes (0.5 0.5; -0.5 0.5) after the first step and (1 -1; -1 2) after the second.
void invert_square_matrix(ColumnMatrix& a, int n) {
    std::vector<double> row(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) row[static_cast<std::size_t>(j - 1)] = a(i, j);
        // The 1 stands for the identity column that a separate right-hand side would hold. After
        // the division this place contains 1/pivot, which is already the inverse's entry, so no
        // second matrix is needed.
        row[static_cast<std::size_t>(i - 1)] = 1.0;
        const double pivot = a(i, i);
        for (double& value : row) value /= pivot;
        for (int q = 1; q <= n; ++q) {
            // The factor is saved before its entry is cleared, because the subtraction then builds
            // the inverse's column i in that same entry.
            const double c = a(q, i);
            a(q, i) = 0.0;
            for (int j = 1; j <= n; ++j) a(q, j) -= row[static_cast<std::size_t>(j - 1)] * c;
        }
        // The elimination loop also ran over row i itself and spoiled it, so the finished pivot
        // row is put back last.
        for (int j = 1; j <= n; ++j) a(i, j) = row[static_cast<std::size_t>(j - 1)];
    }
}

// The change is the previous criterion minus the new one, so a negative value means the criterion
// rose. Convergence takes quiet_needed quiet cycles in succession, and the caller keeps quiet and
// previous_change between calls. The first cycle is tested only for a finite change and supplies
// the size that the second is compared with.
ObliminCycle judge_oblimin_cycle(int cycle, double change, int iterations, double convergence, int quiet_needed,
                                 int& quiet, double& previous_change) {
    if (!std::isfinite(change)) return ObliminCycle::Diverged;
    if (cycle >= 2) {
        // A cycle is quiet when no factor needed a further power step, or when the criterion
        // hardly moved.
        if (iterations == 0 || std::fabs(change) < convergence) {
            if (++quiet >= quiet_needed) return ObliminCycle::Converged;
        } else if (quiet > 0) {
            // The cycle that breaks a quiet run only restarts the count. It is not tested for
            // divergence, since previous_change is then the tiny change of a quiet cycle and
            // almost any rise would exceed 1.5 times it. Otherwise, with a previous change of 2.0,
            // a change of -3.1 diverges while -2.9 or +10 continues.
            quiet = 0;
        } else if (change < 0.0 && std::fabs(change) > 1.5 * previous_change) {
            // Only a rising criterion can run away: the axes have unit length.
            return ObliminCycle::Diverged;
        }
    }
    previous_change = std::fabs(change);
    return ObliminCycle::Continue;
}

// Replaces one column of v and lambda at a time, applying the same combination y to both, so that
// v remains the starting loadings carried through lambda. On entry reference_correlations must be
// the cross products of lambda's unit-length columns. False covers the cycle limit, divergence and
// a cancelled run alike, so the caller has to test for cancellation itself.
bool iterate_oblimin(ColumnMatrix& v, ColumnMatrix& lambda, ColumnMatrix& reference_correlations, int n, int k,
                     const FactorAnalysisSpec& spec, int cycle_limit) {
    const double gamma = spec.oblimin_gamma;
    const double mu = spec.oblimin_min_root;
    const double count = n;
    const auto at = [](int i) { return static_cast<std::size_t>(i - 1); };
    ColumnMatrix& cr = reference_correlations;

    // at(k + 1) equals k, so these calls give the vectors exactly k and n elements.
    std::vector<double> colsum(at(k + 1), 0.0);
    std::vector<double> w(at(n + 1), 0.0);
    ColumnMatrix m(k, k);
    for (int j = 1; j <= k; ++j)
        for (int i = 1; i <= n; ++i) colsum[at(j)] += v(i, j);
    // For each row, w is the sum of squared loadings over all factors but the current one, and s
    // is the same sum over all rows. Both start without factor 1, where the loop for the starting
    // criterion begins.
    for (int i = 1; i <= n; ++i)
        for (int j = 2; j <= k; ++j) w[at(i)] += v(i, j) * v(i, j);
    for (int p = 1; p <= k; ++p) update_cross_products(m, v, n, k, p);
    double s = 0.0;
    for (int j = 2; j <= k; ++j) s += m(j, j);

    // w and s always belong to the factor about to be solved.
    const auto prepare_next = [&](int p, int next) {
        // Puts factor p back and takes the next one out. With k = 3, s goes from m22 + m33 to m11
        // + m33 on the step from 1 to 2. The entry m(p, p) must already describe the present
        // column p.
        s += m(p, p) - m(next, next);
        for (int i = 1; i <= n; ++i) w[at(i)] += v(i, p) * v(i, p) - v(i, next) * v(i, next);
    };
    double criterion0 = 0.0;
    // Besides summing the starting criterion, this pass moves w and s on to factor k, which is
    // where the descending loop of the first cycle starts.
    for (int p = 1; p <= k; ++p) {
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) sum += v(i, p) * v(i, p) * w[at(i)];
        criterion0 += -s * gamma * m(p, p) + count * sum;
        if (p < k) prepare_next(p, p + 1);
    }
    core::print_line(std::string(50, ' ') +
                     "VECTOR\\    CYCLE   CRITERION VALUE    DIFFERENCE       CONVERGENCE    ITERATIONS\\ " +
                     core::format_int(0, 6) + core::format_fixed(criterion0, 18, 6));

    ColumnMatrix q(k, k);
    ColumnMatrix g(k, k);
    std::vector<double> x(at(k + 1)), y(at(k + 1)), z(at(k + 1)), u(at(k + 1)), column(at(n + 1));
    double previous_criterion = criterion0;
    double previous_change = 0.0;
    int quiet = 0;
    for (int cycle = 1;; ++cycle) {
        // Tested before the work of a cycle, so exactly cycle_limit full cycles can run before the
        // rotation is given up.
        if (cycle > cycle_limit) {
            core::print_line("0***** ROTATION NOT CONVERGING;");
            return false;
        }
        double criterion = 0.0;
        double convergence_sum = 0.0;
        int iterations = 0;
        for (int p = k; p >= 1; --p) {
            for (int c = 1; c <= k; ++c)
                for (int r = c; r <= k; ++r) {
                    double sum = 0.0;
                    for (int i = 1; i <= n; ++i) sum += w[at(i)] * v(i, r) * v(i, c);
                    // For a combination y of the present columns, y'Qy is what the column Vy would
                    // add to the criterion against the other factors. Minimizing it under unit
                    // axis length, y'Cr y = 1, leads to the smallest root of Cr^-1 Q.
                    q(r, c) = count * sum - gamma * s * m(r, c);
                }
            copy_lower_to_upper(q, k);
            copy_lower_to_upper(cr, k);

            // G = (Cr^-1 Q + mu I)^-1.
            g = cr;
            invert_square_matrix(g, k);
            ColumnMatrix product(k, k);
            for (int r = 1; r <= k; ++r)
                for (int c = 1; c <= k; ++c) {
                    double sum = 0.0;
                    for (int j = 1; j <= k; ++j) sum += g(r, j) * q(j, c);
                    product(r, c) = sum;
                }
            g = product;
            // A root r of Cr^-1 Q becomes 1 / (r + mu) in G, so the smallest root turns into the
            // dominant one as long as the shifted roots are positive. With roots 1 and 9 and mu =
            // 1 they become 0.5 and 0.1, and the power iteration homes in on the first.
            for (int j = 1; j <= k; ++j) g(j, j) += mu;
            invert_square_matrix(g, k);

            // After the first cycle the start is the unit vector of p, which reproduces the
            // present axis. An axis that is already right therefore settles at the first
            // multiplication and adds nothing to iterations.
            for (int j = 1; j <= k; ++j) y[at(j)] = cycle == 1 || j == p ? 1.0 : 0.0;
            int vector_count = 0;
            for (;;) {
                for (int r = 1; r <= k; ++r) {
                    double sum = 0.0;
                    for (int c = 1; c <= k; ++c) sum += g(r, c) * y[at(c)];
                    x[at(r)] = sum;
                }
                // The entry of largest size keeps its sign, so dividing by it always leaves a 1 in
                // that place and a mere change of sign cannot prevent settling: x = (2, -4) gives
                // z = (-0.5, 1).
                double largest = x[0];
                for (int r = 2; r <= k; ++r)
                    if (std::fabs(x[at(r)]) > std::fabs(largest)) largest = x[at(r)];
                bool settled = true;
                for (int r = 1; r <= k; ++r) {
                    z[at(r)] = x[at(r)] / largest;
                    if (std::fabs(z[at(r)] - y[at(r)]) > spec.oblimin_tolerance) settled = false;
                }
                // Leaving before y = z keeps the preceding vector in y, and convergence_sum below
                // needs it to measure the last movement.
                if (settled || vector_count >= spec.oblimin_max_cycles) break;
                ++vector_count;
                ++iterations;
                y = z;
            }
            double squares = 0.0;
            for (int r = 1; r <= k; ++r) {
                squares += z[at(r)] * z[at(r)];
                convergence_sum += std::fabs(z[at(r)] - y[at(r)]);
            }
            const double scale = 1.0 / std::sqrt(squares);
            double xy = 0.0;
            double direction = 0.0;
            for (int r = 1; r <= k; ++r) {
                y[at(r)] = scale * z[at(r)];
                // Since x is largest times z, scale * xy comes out as largest, the dominant root
                // of G. It is summed before the possible sign change of y, which would otherwise
                // turn the root's sign as well.
                xy += x[at(r)] * y[at(r)];
                // The new column is a combination of the present ones, so its sum follows from
                // their sums without a pass over the variables.
                direction += colsum[at(r)] * y[at(r)];
            }
            // The new column's loadings sum to a non-negative value.
            if (direction < 0.0)
                for (double& value : y) value = -value;

            double length = 0.0;
            for (int r = 1; r <= k; ++r) {
                double sum = 0.0;
                for (int c = 1; c <= k; ++c) sum += lambda(r, c) * y[at(c)];
                u[at(r)] = sum;
                length += sum * sum;
            }
            // A unit y does not give a unit axis, because the reference axes are oblique. Dividing
            // both the axis and y by this length keeps lambda's column at length 1 and makes the
            // loadings computed from y agree with it.
            length = std::sqrt(length);
            for (int r = 1; r <= k; ++r) {
                lambda(r, p) = u[at(r)] / length;
                y[at(r)] /= length;
            }
            double column_sum = 0.0;
            for (int i = 1; i <= n; ++i) {
                double sum = 0.0;
                for (int c = 1; c <= k; ++c) sum += v(i, c) * y[at(c)];
                column[at(i)] = sum;
            }
            for (int i = 1; i <= n; ++i) {
                v(i, p) = column[at(i)];
                column_sum += column[at(i)];
            }
            colsum[at(p)] = column_sum;
            // The order matters: prepare_next reads m(p, p) and column p of v, so both must be new
            // by then. After factor 1 it wraps round to k, ready for the next cycle.
            update_cross_products(m, v, n, k, p);
            update_cross_products(cr, lambda, k, k, p);
            prepare_next(p, p == 1 ? k : p - 1);
            // Undoes the shift: a dominant root of 0.5 with mu = 1 gives back 1 / 0.5 - 1 = 1.
            // These roots add up to a criterion on the same scale as criterion0.
            criterion += 1.0 / (scale * xy) - mu;
        }
        const double change = previous_criterion - criterion;
        core::print_line(" " + core::format_int(cycle, 6) + core::format_fixed(criterion, 18, 6) +
                         core::format_fixed(change, 16, 6) + core::format_fixed(convergence_sum, 17, 8) +
                         core::format_int(iterations, 12));
        if (cancelled()) return false;
        previous_criterion = criterion;
        switch (judge_oblimin_cycle(cycle, change, iterations, spec.oblimin_convergence,
                                    spec.oblimin_no_change_cycles, quiet, previous_change)) {
        case ObliminCycle::Converged:
            return true;
        case ObliminCycle::Diverged:
            core::print_line("0***** ROTATION NOT CONVERGING;");
            return false;
        case ObliminCycle::Continue:
            break;
        }
    }
}

// Iterates to the reference solution, then derives the primary one from it. The storage of
// work.loadings is reused throughout: it holds the reference structure, then the pattern, and at
// the end the structure that the score coefficients are computed from. A cancelled print or a
// failed rotation returns at once and leaves the loadings at the stage reached.
void rotate_oblimin(FactorWork& work) {
    FactorModuleData& data = factor_module_data();
    FactorAnalysisSpec& spec = data.spec;
    const int n = spec.variable_count;
    const int k = data.factor_count;
    ColumnMatrix& v = work.loadings;
    const std::vector<std::string>& labels = work.factor_labels;
    const std::span<const int> numbers = work.column_numbers;

    if (spec.oblimin_normalize) scale_rows_by_communalities(v, n, k, work.communalities, true);
    ColumnMatrix lambda(k, k);
    // After a varimax rotation of the same number of factors, lambda starts from that
    // transformation, so the printed result covers both rotations. Setting cr to the identity
    // below relies on the starting axes being orthonormal.
    if (spec.varimax_requested && work.varimax_transformation.rows() == k) {
        lambda = work.varimax_transformation;
    } else {
        for (int j = 1; j <= k; ++j) lambda(j, j) = 1.0;
    }
    ColumnMatrix cr(k, k);
    for (int j = 1; j <= k; ++j) cr(j, j) = 1.0;

    core::start_new_page();
    if (cancelled()) return;
    core::print_line("0OBLIMIN FACTOR ROTATION\\0GAMMA = " + core::format_fixed(spec.oblimin_gamma, 0, 2));
    if (spec.oblimin_min_root <= 0.0)
        spec.oblimin_min_root = 0.05 * spec.oblimin_gamma * (k - 1) * (static_cast<double>(n) * n);

    const bool converged = iterate_oblimin(v, lambda, cr, n, k, spec, kObliminCycleLimit);
    if (core::aborted() || cancelled()) return;
    if (!converged) {
        core::print_line("       OBLIMIN ROTATION CANCELLED");
        return;
    }
    if (spec.oblimin_normalize) scale_rows_by_communalities(v, n, k, work.communalities, false);

    const auto print_square = [&](const ColumnMatrix& a, const char* options, const std::string& title) {
        core::print_matrix(a.span(), k, k, k, numbers, numbers, 9, 5, options, title, labels, labels);
        return !cancelled();
    };
    const auto print_variables = [&](const ColumnMatrix& a, const char* options, const std::string& title) {
        core::print_matrix(a.span(), n, k, n, work.analysis_variables, numbers, 9, 5, options, title,
                           work.analysis_names, labels);
        return !cancelled();
    };

    if (!print_variables(v, "00000101010010000000000",
                         spec.oblimin_normalize ? "\\REFERENCE STRUCTURE V\\ (Normalized Solution)"
                                                : "\\REFERENCE STRUCTURE V\\  (Raw Solution)"))
        return;
    if (!print_square(lambda, "00000101110010010000000", "\\TRANSFORMATION LAMBDA")) return;
    // The last update filled only the lower triangle, while the printing and the inversion read
    // the full matrix. From the inversion on, cr holds the inverse and no longer the correlations.
    copy_lower_to_upper(cr, k);
    if (!print_square(cr, "00000101110010010000000", "\\REFERENCE FACTOR CORRELATIONS")) return;
    invert_square_matrix(cr, k);

    // Row p of T: the unit vector of primary axis p, orthogonal to every
    // reference axis but p.
    ColumnMatrix t(k, k);
    for (int i = 1; i <= k; ++i) {
        double length = 0.0;
        for (int c = 1; c <= k; ++c) {
            double sum = 0.0;
            for (int j = 1; j <= k; ++j) sum += cr(i, j) * lambda(c, j);
            // These are the rows of Cr^-1 Lambda'. Multiplied by Lambda they give the identity,
            // which is why each row is orthogonal to all reference axes but its own.
            t(i, c) = sum;
            length += sum * sum;
        }
        length = std::sqrt(length);
        for (int c = 1; c <= k; ++c) t(i, c) /= length;
    }
    std::vector<double> d(static_cast<std::size_t>(k), 0.0);
    for (int p = 1; p <= k; ++p)
        for (int i = 1; i <= k; ++i) d[static_cast<std::size_t>(p - 1)] += t(p, i) * lambda(i, p);
    const int row_number = 0;
    const std::vector<std::string> no_label = {std::string(kLabelLength, ' ')};
    core::print_matrix(d, 1, k, 1, std::span(&row_number, 1), numbers, 9, 5, "00000101110010000000000",
                       "DIAGONAL MATRIX D", no_label, labels);
    if (cancelled()) return;

    ColumnMatrix& pattern = v;
    for (int p = 1; p <= k; ++p)
        for (int i = 1; i <= n; ++i) pattern(i, p) /= d[static_cast<std::size_t>(p - 1)];
    if (!print_variables(pattern, "00000101010010010000000", "PRIMARY PATTERN P")) return;
    if (!print_square(t, "00000101110010000000000", "\\TRANSFORMATION T " + spec.oblimin_title)) return;

    ColumnMatrix phi(k, k);
    for (int p = 1; p <= k; ++p)
        for (int q = 1; q <= k; ++q)
            for (int i = 1; i <= k; ++i) phi(p, q) += t(p, i) * t(q, i);
    if (!print_square(phi, "00000101110010010000000", "PRIMARY FACTOR CORRELATIONS")) return;

    ColumnMatrix contributions(k, k);
    double total = 0.0;
    for (int p = 1; p <= k; ++p) {
        for (int i = 1; i <= n; ++i) contributions(p, p) += pattern(i, p) * pattern(i, p);
        total += contributions(p, p);
        for (int q = p + 1; q <= k; ++q) {
            double sum = 0.0;
            for (int i = 1; i <= n; ++i) sum += pattern(i, p) * pattern(i, q);
            // With correlated factors the common variance includes joint terms. The factor 2
            // covers both orders of a pair, so only the lower triangle is filled: a correlation of
            // 0.3 and a product sum of 0.5 contribute 0.3. The total is the sum of the variables'
            // communalities.
            contributions(q, p) = 2.0 * phi(p, q) * sum;
            total += contributions(q, p);
        }
    }
    if (!print_square(contributions, "00000101110010010000000", "PRIMARY FACTOR CONTRIBUTIONS")) return;
    core::print_line("0   SUM = " + core::format_general(total, 0, 5));

    // S = P Phi, row by row.
    std::vector<double> row(static_cast<std::size_t>(k));
    for (int i = 1; i <= n; ++i) {
        for (int q = 1; q <= k; ++q) {
            double sum = 0.0;
            for (int p = 1; p <= k; ++p) sum += pattern(i, p) * phi(p, q);
            row[static_cast<std::size_t>(q - 1)] = sum;
        }
        for (int q = 1; q <= k; ++q) pattern(i, q) = row[static_cast<std::size_t>(q - 1)];
    }
    ColumnMatrix& structure = pattern;
    if (!print_variables(structure, "00000101010010010000000", "PRIMARY STRUCTURE S")) return;

    // A matrix number of 0 means that no matrix was asked for. What is stored is T, factors by
    // factors, with the factor labels on both sides.
    if (spec.oblimin_matrix_number != 0) {
        core::MatrixContents matrix;
        matrix.row_count = k;
        matrix.column_count = k;
        matrix.row_numbers.assign(numbers.begin(), numbers.begin() + k);
        matrix.column_numbers = matrix.row_numbers;
        matrix.row_names.assign(labels.begin(), labels.begin() + k);
        matrix.column_names = matrix.row_names;
        const std::span<const double> values = t.span();
        matrix.values.assign(values.begin(), values.end());
        matrix.cases = data.case_count;
        matrix.title = spec.oblimin_title;
        core::write_matrix("OBLIMIN", spec.oblimin_matrix_number, spec.oblimin_matrix_write ? "001" : "000",
                           matrix);
    }
    if (data.correlation_singular || core::aborted()) return;
    compute_factor_score_coefficients(work, structure, spec.oblimin_scores_first);
}

}  // namespace kalv::factor
