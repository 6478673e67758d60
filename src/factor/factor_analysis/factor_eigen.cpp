// The eigen analysis of FACTOR_ANALYSIS: Householder reduction to tridiagonal
// form, QL with implicit shifts and a selection sort. The printed signs of
// vectors and loadings are those this computation gives, so its arithmetic
// is kept step for step.
#include "factor/factor_analysis/factor_work.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace kalv::factor {
namespace {

// Element (i, j), from 1, of a matrix stored by columns.
struct Columns {
    // A view only: the caller owns the storage and must keep it alive. ld is the distance between
    // columns, so with ld 4 element (2, 3) lies at 2 * 4 + 1 = 9.
    std::span<double> values;
    int ld;
    double& operator()(int i, int j) const {
        return values[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld) +
                      static_cast<std::size_t>(i - 1)];
    }
};

// Element i, from 1.
struct Vector {
    std::span<double> values;
    double& operator()(int i) const { return values[static_cast<std::size_t>(i - 1)]; }
};

}  // namespace

// Reads just the lower triangle of a and leaves a unchanged. On return d holds the diagonal, e(2)
// to e(n) the subdiagonal with e(1) = 0, and z the orthogonal transformation, its columns packed n
// apart whatever lda is.
void tridiagonalize_symmetric(int lda, int n, std::span<const double> a_values, std::span<double> d_values,
                              std::span<double> e_values, std::span<double> z_values) {
    const auto a = [&](int i, int j) {
        return a_values[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(lda) +
                        static_cast<std::size_t>(i - 1)];
    };
    const Columns z{z_values, n};
    const Vector d{d_values};
    const Vector e{e_values};

    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) z(i, j) = i >= j ? a(i, j) : 0.0;

    // Works from the last row upward. Row i of z holds the reflection vector that clears
    // everything left of the subdiagonal element.
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        double h = 0.0;
        if (l > 1) {
            // Dividing the row by the sum of its sizes keeps the squares below from overflowing or
            // vanishing. A row of zeros needs no reflection, and h stays 0 to say so.
            double scale = 0.0;
            for (int k = 1; k <= l; ++k) scale += std::fabs(z(i, k));
            if (scale == 0.0) {
                e(i) = z(i, l);
            } else {
                for (int k = 1; k <= l; ++k) {
                    z(i, k) /= scale;
                    h += z(i, k) * z(i, k);
                }
                double f = z(i, l);
                // g takes the sign opposite to f, so that f - g adds two sizes and loses no
                // digits. With f = 3 and h = 25, g is -5, h becomes 40 and the stored element 8.
                double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
                e(i) = scale * g;
                h -= f * g;
                z(i, l) = f - g;
                f = 0.0;
                for (int j = 1; j <= l; ++j) {
                    // Column i above the diagonal keeps the vector divided by h, for building the
                    // transformation later.
                    z(j, i) = z(i, j) / h;
                    g = 0.0;
                    // The two sums together run along row j of the symmetric matrix while touching
                    // only its lower triangle.
                    for (int k = 1; k <= j; ++k) g += z(j, k) * z(i, k);
                    for (int k = j + 1; k <= l; ++k) g += z(k, j) * z(i, k);
                    e(j) = g / h;
                    f += e(j) * z(i, j);
                }
                const double hh = f / (h + h);
                for (int j = 1; j <= l; ++j) {
                    f = z(i, j);
                    g = e(j) - hh * f;
                    // e(j) must have its final value before the next line, which uses e(1) to e(j)
                    // to update row j.
                    e(j) = g;
                    for (int k = 1; k <= j; ++k) z(j, k) = z(j, k) - f * e(k) - g * z(i, k);
                }
            }
        } else {
            e(i) = z(i, l);
        }
        // Until the second half d(i) holds h, which tells there whether row i had a reflection.
        d(i) = h;
    }

    d(1) = 0.0;
    e(1) = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int l = i - 1;
        if (d(i) != 0.0) {
            for (int j = 1; j <= l; ++j) {
                double g = 0.0;
                // Applies reflection i to the leading block built so far, which is why this half
                // runs upward from 1.
                for (int k = 1; k <= l; ++k) g += z(i, k) * z(k, j);
                for (int k = 1; k <= l; ++k) z(k, j) -= g * z(k, i);
            }
        }
        // The diagonal element is taken out before z(i, i) is overwritten with the 1 of the
        // identity.
        d(i) = z(i, i);
        z(i, i) = 1.0;
        for (int j = 1; j <= l; ++j) {
            z(j, i) = 0.0;
            z(i, j) = 0.0;
        }
    }
}

// Expects d, e and z as tridiagonalize_symmetric leaves them. Returns 0 with the roots in
// descending order and their vectors in the same columns of z, or the number of the root that did
// not settle within limit iterations, in which case nothing is sorted. e is used up.
int solve_tridiagonal_ql(int ldz, int n, std::span<double> d_values, std::span<double> e_values,
                         std::span<double> z_values, int limit) {
    if (n <= 1) return 0;
    const Columns z{z_values, ldz};
    const Vector d{d_values};
    const Vector e{e_values};

    // Moves the subdiagonal down one place, so that e(i) joins rows i and i + 1.
    for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
    e(n) = 0.0;

    for (int l = 1; l <= n; ++l) {
        int iterations = 0;
        for (;;) {
            // Looks for the first negligible subdiagonal element from l on. Negligible is relative
            // to its two neighbours: between diagonal elements of 1 and 1, anything up to 3.2e-12.
            // If none is found, m ends at n.
            int m = l;
            for (; m <= n - 1; ++m)
                if (std::fabs(e(m)) <= 1.6e-12 * (std::fabs(d(m)) + std::fabs(d(m + 1)))) break;
            if (m == l) break;
            // The limit applies to each root separately, since the count starts again with every
            // l.
            if (iterations >= limit) return l;
            ++iterations;

            // The shift comes from the top two rows of the block. e(l) cannot be 0 here, because
            // the search above would then have stopped at l.
            double g = (d(l + 1) - d(l)) / (2.0 * e(l));
            double r = std::sqrt(g * g + 1.0);
            g = d(m) - d(l) + e(l) / (g + (g >= 0.0 ? std::fabs(r) : -std::fabs(r)));
            double s = 1.0;
            double c = 1.0;
            double p = 0.0;
            for (int i = m - 1; i >= l; --i) {
                double f = s * e(i);
                const double b = c * e(i);
                // The larger of f and g is the divisor, so the square of the ratio cannot
                // overflow.
                if (std::fabs(f) >= std::fabs(g)) {
                    c = g / f;
                    r = std::sqrt(c * c + 1.0);
                    e(i + 1) = f * r;
                    s = 1.0 / r;
                    c = c * s;
                } else {
                    s = f / g;
                    r = std::sqrt(s * s + 1.0);
                    e(i + 1) = g * r;
                    c = 1.0 / r;
                    s = s * c;
                }
                g = d(i + 1) - p;
                r = (d(i) - g) * s + 2.0 * c * b;
                p = s * r;
                d(i + 1) = g + p;
                g = c * r - b;
                // The same rotation goes into columns i and i + 1 of z, which keeps each column
                // the vector of its root.
                for (int k = 1; k <= n; ++k) {
                    f = z(k, i + 1);
                    z(k, i + 1) = s * z(k, i) + c * f;
                    z(k, i) = c * z(k, i) - s * f;
                }
            }
            d(l) = d(l) - p;
            e(l) = g;
            e(m) = 0.0;
        }
    }

    // Of equal roots the first stays in place.
    for (int i = 1; i <= n - 1; ++i) {
        int k = i;
        for (int j = i + 1; j <= n; ++j)
            if (d(j) > d(k)) k = j;
        if (k == i) continue;
        std::swap(d(i), d(k));
        for (int row = 1; row <= n; ++row) std::swap(z(row, i), z(row, k));
    }
    return 0;
}

// Analyses the matrix held in work.loadings, including the diagonal put there by the caller, and
// leaves it unchanged. failed is set only when a root does not converge; a cancelled listing
// returns with failed false, so the caller has to test for that itself.
void compute_factor_eigen(FactorWork& work, bool& failed) {
    FactorModuleData& data = factor_module_data();
    const FactorAnalysisSpec& spec = data.spec;
    const int n = spec.variable_count;
    failed = false;

    // work_vector carries the subdiagonal from this call to the next.
    tridiagonalize_symmetric(n, n, work.loadings.span(), work.eigenvalues, work.work_vector,
                             work.vectors.span());
    const int error = solve_tridiagonal_ql(n, n, work.eigenvalues, work.work_vector, work.vectors.span(),
                                           spec.eigen_max_cycles);
    if (error != 0) {
        core::print_line("0***** Error in computing eigenvalue " + core::format_int(error, 0) +
                         "\\       (convergence not reached in " +
                         core::format_int(spec.eigen_max_cycles, 0) + " iterations)");
        failed = true;
        return;
    }

    // An iteration pass of the extraction prints nothing.
    if (spec.communality_max_cycles > 0 && (data.communalities_initialised > 0 || data.communality_cycle > 0))
        return;
    // The pass that closes an iteration does get here, because update_communalities has by then
    // set communality_max_cycles to 0.
    core::start_new_page();
    if (core::run_status().CancelFlag) return;
    const bool percentages = data.communalities_initialised == 0;
    core::print_line(percentages ? "-PRINCIPAL COMPONENTS ANALYSIS" : "0FACTOR ANALYSIS");
    core::print_line("0THE CHARACTERISTIC ROOTS\\0     ?     LAMBDA    PER CENT     CUMULATIVE");

    double absolute_sum = 0.0;
    // Shares are taken of the absolute sizes. Roots 2.1, 0.6 and 0.3 give 70, 20 and 10 per cent.
    for (int i = 0; i < n; ++i) absolute_sum += std::fabs(work.eigenvalues[static_cast<std::size_t>(i)]);
    double signed_sum = 0.0;
    double cumulative = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double root = work.eigenvalues[static_cast<std::size_t>(i - 1)];
        signed_sum += root;
        std::string line = "0" + core::format_int(i, 5) + core::format_fixed(root, 13, 5);
        if (percentages) {
            const double percent = std::fabs(root) * 100.0 / absolute_sum;
            cumulative += percent;
            line += core::format_fixed(percent, 9, 2) + "% " + core::format_fixed(cumulative, 12, 2) + "%";
        }
        core::print_line(line);
        if (core::run_status().CancelFlag) return;
    }
    // This sum keeps the signs, so it should equal the sum of the matrix's diagonal: n when the
    // diagonal holds unities.
    core::print_line("0  SUM" + core::format_fixed(signed_sum, 13, 5));

    if (data.print_flags[kPrintVect]) {
        core::print_matrix(work.vectors.span(), n, n, n, work.analysis_variables, work.column_numbers, 9, 5,
                           "00000101000010000000000", "CHARACTERISTIC VECTORS", work.analysis_names,
                           work.factor_labels);
    }
}

}  // namespace kalv::factor
