/*
 * Dense linear algebra on square matrices: index arithmetic, eigenvalues by Jacobi rotations, a
 * generalized eigenproblem, a singular value decomposition, and inversion by sweeps or by
 * elimination. Storage is either a packed triangle or full columns, addressed through 1-based
 * accessors, while the singular value and general inversion routines index their own copies from
 * 0. The eigen routines stack: the generalized solver calls the full-storage one twice, and that
 * one packs its input and hands it to the Jacobi rotations. Symmetric inversion likewise packs its
 * input and sweeps every variable, with the caller's status array recording which variables are
 * swept. No state outlives a call; results and error codes go back through the arguments or the
 * return value.
 */
#include "core/matrix/numerics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace kalv::core {

namespace {

// Elements in one triangle with its diagonal, 6 for n = 3. The casts come before the
// multiplication so that the product is formed in size_t rather than int.
std::size_t packed_size(int n) {
    return static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2;
}

// Element (i, j), 1-based, of a packed symmetric matrix.
double& packed_at(std::span<double> packed, int i, int j) {
    // Callers pass the indices in either order, since one stored element stands for both (i, j)
    // and (j, i).
    return packed[static_cast<std::size_t>(get_packed_index(i, j) - 1)];
}

// Element (i, j), 1-based, of a matrix stored by columns.
double& full_at(std::span<double> full, int i, int j, int leading_dimension) {
    // The leading dimension is the distance between column starts and may exceed the rows in use:
    // with 4, element (2, 3) is at offset 2 * 4 + 1 = 9.
    return full[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(leading_dimension) +
                static_cast<std::size_t>(i - 1)];
}

// The read-only counterpart of full_at, for spans of const elements.
double full_value(std::span<const double> full, int i, int j, int leading_dimension) {
    return full[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(leading_dimension) +
                static_cast<std::size_t>(i - 1)];
}

// Sign of a sweep status: -1 swept, +1 not swept.
int status_sign(int status) { return status < 0 ? -1 : 1; }

// Product of the pivots as mantissa and binary exponent, so that neither it
// nor a partial product leaves the range of a double before the end.
class PivotProduct {
public:
    // Both factors have mantissas from 0.5 up to 1, so their product may fall to 0.25; the second
    // frexp brings it back into range and carry corrects the exponent. A first pivot of 8 is 0.5 x
    // 2^4: 0.5 * 0.5 = 0.25 becomes 0.5 with carry -1, and the exponent is 1 + 4 - 1 = 4, again 8.
    void multiply(double pivot) {
        int exponent = 0;
        const double mantissa = std::frexp(pivot, &exponent);
        int carry = 0;
        mantissa_ = std::frexp(mantissa_ * mantissa, &carry);
        exponent_ += static_cast<long long>(exponent) + carry;
    }
    // The clamp keeps the exponent within int for ldexp. A product outside the range of a double
    // comes out as infinity or zero here, while logarithm() still gives a finite value for it.
    double value() const {
        const long long limit = 1 << 20;  // far beyond any double's exponent
        return std::ldexp(mantissa_, static_cast<int>(std::clamp(exponent_, -limit, limit)));
    }
    double logarithm() const {
        return std::log(mantissa_) + static_cast<double>(exponent_) * std::log(2.0);
    }

private:
    double mantissa_ = 0.5;  // 0.5 x 2^1 = 1
    long long exponent_ = 1;
};

// Applies one plane rotation that brings element (l, m) to zero up to rounding, updating the
// packed matrix and multiplying the same rotation into the columns of vectors. The caller rotates
// only when |alm| reaches a positive threshold, so the hypot divisor is not zero.
void rotate_jacobi_pair(std::span<double> packed, std::span<double> vectors, int n, int l,
                        int m) {
    const double all = packed_at(packed, l, l);
    const double amm = packed_at(packed, m, m);
    const double alm = packed_at(packed, l, m);
    const double x = 0.5 * (all - amm);
    double y = -alm / std::hypot(alm, x);
    if (x < 0.0) y = -y;
    // y is the sine of the doubled angle, and this half-angle form yields the smaller rotation, at
    // most 45 degrees. The max keeps rounding from putting a negative number under the root. With
    // all = amm = 2 and alm = 1, y = -1, sinx = -0.707 and sincs = -0.5.
    const double sinx = y / std::sqrt(2.0 * (1.0 + std::sqrt(std::max(0.0, 1.0 - y * y))));
    const double sinx2 = sinx * sinx;
    const double cosx = std::sqrt(1.0 - sinx2);
    const double cosx2 = cosx * cosx;
    const double sincs = sinx * cosx;

    // Rows l and m outside their 2 x 2 block. Both elements are references into the matrix, so the
    // old value of the first is saved before it is overwritten and the second still needs it.
    for (int i = 1; i <= n; ++i) {
        if (i == l || i == m) continue;
        double& ail = packed_at(packed, i, l);
        double& aim = packed_at(packed, i, m);
        const double old_il = ail;
        ail = old_il * cosx - aim * sinx;
        aim = old_il * sinx + aim * cosx;
    }
    for (int i = 1; i <= n; ++i) {
        double& vil = full_at(vectors, i, l, n);
        double& vim = full_at(vectors, i, m, n);
        const double old_il = vil;
        vil = old_il * cosx - vim * sinx;
        vim = old_il * sinx + vim * cosx;
    }
    // The 2 x 2 block is computed from the saved all, amm and alm, not from the elements being
    // replaced. In the example with 2, 2 and 1 the diagonal becomes 3 and 1, and the off-diagonal
    // element 0.
    packed_at(packed, l, l) = all * cosx2 + amm * sinx2 - 2.0 * alm * sincs;
    packed_at(packed, m, m) = all * sinx2 + amm * cosx2 + 2.0 * alm * sincs;
    packed_at(packed, l, m) = (all - amm) * sincs + alm * (cosx2 - sinx2);
}

// One sweep of k with pivot p; every right-hand side uses the values from
// before this sweep, hence the copy of row k.
void sweep_one_variable(std::span<double> packed, int n, std::span<int> status, int k,
                        double p, std::vector<double>& row_k) {
    // Position 0 of row_k stays unused so that the indices can remain 1-based.
    for (int i = 1; i <= n; ++i) row_k[static_cast<std::size_t>(i)] = packed_at(packed, i, k);
    const auto old = [&row_k](int i) { return row_k[static_cast<std::size_t>(i)]; };
    // Stored (i, k) and (k, i) differ in sign when exactly one of i, k is swept.
    const int pivot_sign = status_sign(status[static_cast<std::size_t>(k - 1)]);
    const auto relation = [&](int i) {
        return status_sign(status[static_cast<std::size_t>(i - 1)]) * pivot_sign;
    };

    // The full update is a(i, j) - a(i, k) * a(k, j) / p, but only elements with row <= column are
    // represented in storage. Here a(k, j) lies on the other side of the diagonal, so relation(j)
    // supplies its sign.
    for (int i = 1; i < k; ++i) {
        for (int j = i; j < k; ++j) {
            packed_at(packed, i, j) -= relation(j) * old(i) * old(j) / p;
        }
    }
    // With j before k and k before m, both factors are stored in the orientation the formula
    // needs, so no sign correction applies.
    for (int j = 1; j < k; ++j) {
        for (int m = k + 1; m <= n; ++m) packed_at(packed, j, m) -= old(j) * old(m) / p;
    }
    // Now a(m, k) is the factor from the other side of the diagonal, hence relation(m).
    for (int m = k + 1; m <= n; ++m) {
        for (int j = m; j <= n; ++j) packed_at(packed, m, j) -= relation(m) * old(m) * old(j) / p;
    }
    // The pivot's column changes sign and its row does not, which sets up the sign rule above for
    // the next sweep. Packed 4, 2, 3 swept on variable 1 gives 0.25, 0.5, 2; sweeping variable 2
    // then gives 0.375, -0.25, 0.5, the inverse. Sweeping the same variable twice restores the
    // matrix apart from rounding.
    for (int i = 1; i < k; ++i) packed_at(packed, i, k) = -old(i) / p;
    for (int m = k + 1; m <= n; ++m) packed_at(packed, k, m) = old(m) / p;
    packed_at(packed, k, k) = 1.0 / p;
    status[static_cast<std::size_t>(k - 1)] = -status[static_cast<std::size_t>(k - 1)];
}

}  // namespace

// Returns a 1-based position. Mode 0 is the lower triangle by columns, mode 1 the packed form used
// elsewhere here, and other modes full storage by columns. For element (3, 2) with n = 4, mode 0
// gives 3 + 4 - 1 = 6 and full storage 4 + 3 = 7. Modes 0 and 1 accept either index order.
int get_matrix_element_index(int mode, int i, int j, int n) {
    if (mode == 0) {
        if (i < j) std::swap(i, j);
        return i + (j - 1) * n - j * (j - 1) / 2;
    }
    if (mode == 1) return get_packed_index(i, j);
    return (j - 1) * n + i;
}

void unpack_symmetric_matrix(std::span<const double> packed, std::span<double> full, int n) {
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            full_at(full, i, j, n) = packed[static_cast<std::size_t>(get_packed_index(i, j) - 1)];
        }
    }
}

// Overwrites packed, leaving eigenvalues on its diagonal in descending order, and fills vectors
// with the matching eigenvectors as columns. The off-diagonal elements left behind are small
// remnants and are not reordered with the values, so only the diagonal is meaningful afterwards.
void compute_jacobi_eigen(std::span<double> packed, std::span<double> vectors, int n) {
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) full_at(vectors, i, j, n) = i == j ? 1.0 : 0.0;
    }

    double off_diagonal = 0.0;
    for (int j = 2; j <= n; ++j) {
        for (int i = 1; i < j; ++i) off_diagonal += packed_at(packed, i, j) * packed_at(packed, i, j);
    }
    // A diagonal matrix needs no rotation. The test also keeps n = 1 out of the loop, where
    // dividing the threshold by n would never lower it.
    if (off_diagonal > 0.0) {
        const double norm = 1.414 * std::sqrt(off_diagonal);
        const double final_threshold = 1e-6 * norm / n;
        double threshold = norm;
        do {
            // Large elements are removed first: each stage divides the threshold by n and repeats
            // full passes until no element reaches it, because a rotation can enlarge elements
            // treated earlier. For n = 2 the stages are norm / 2, norm / 4 and so on, down to 5e-7
            // * norm.
            threshold /= n;
            bool rotated = false;
            do {
                rotated = false;
                for (int l = 1; l < n; ++l) {
                    for (int m = l + 1; m <= n; ++m) {
                        if (std::abs(packed_at(packed, l, m)) >= threshold) {
                            rotate_jacobi_pair(packed, vectors, n, l, m);
                            rotated = true;
                        }
                    }
                }
            } while (rotated);
        } while (threshold > final_threshold);
    }

    // Sorts by exchanges and moves each vector column along with its value, which keeps column k
    // the eigenvector of value k.
    for (int i = 1; i <= n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            double& value_i = packed_at(packed, i, i);
            double& value_j = packed_at(packed, j, j);
            if (value_i < value_j) {
                std::swap(value_i, value_j);
                for (int r = 1; r <= n; ++r) std::swap(full_at(vectors, r, i, n), full_at(vectors, r, j, n));
            }
        }
    }
}

// Reads only the upper triangle of the full matrix and works on a packed copy, so the input is
// unchanged. Values come back in descending order, a property the generalized solver depends on.
void compute_symmetric_eigen(int n, std::span<const double> matrix, std::span<double> values,
                             std::span<double> vectors) {
    std::vector<double> packed(packed_size(n));
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) packed_at(packed, i, j) = full_value(matrix, i, j, n);
    }
    compute_jacobi_eigen(packed, vectors, n);
    for (int k = 1; k <= n; ++k) values[static_cast<std::size_t>(k - 1)] = packed_at(packed, k, k);
}

// Solves A x = lambda B x for symmetric A and positive definite B by turning it into an ordinary
// symmetric problem. On success a and b are both overwritten; on error -1 all four arrays are as
// the caller left them. An n of zero or less returns without error.
void solve_generalized_eigenproblem(std::span<double> a, int n, std::span<double> b,
                                    std::span<double> vectors, std::span<double> values,
                                    int& error) {
    error = 0;
    if (n <= 0) return;
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<double> beta(static_cast<std::size_t>(n));
    std::vector<double> w(count);
    compute_symmetric_eigen(n, b, beta, w);

    double largest = 0.0;
    for (double value : beta) largest = std::max(largest, std::abs(value));
    // Also catches an indefinite B and one holding NaN.
    if (!(beta.back() > 1e-12 * largest)) {
        error = -1;
        return;
    }

    // Dividing each eigenvector of B by the root of its value gives W with W'BW = I. For B =
    // diag(4, 1), W is diag(0.5, 1). The caller receives this W in b.
    for (int k = 1; k <= n; ++k) {
        const double scale = std::sqrt(std::abs(beta[static_cast<std::size_t>(k - 1)]));
        for (int i = 1; i <= n; ++i) full_at(w, i, k, n) /= scale;
    }
    std::copy(w.begin(), w.end(), b.begin());

    std::vector<double> aw(count, 0.0);
    for (int j = 1; j <= n; ++j) {
        for (int l = 1; l <= n; ++l) {
            const double w_lj = full_at(w, l, j, n);
            for (int i = 1; i <= n; ++i) full_at(aw, i, j, n) += full_at(a, i, l, n) * w_lj;
        }
    }
    // Forms W'AW. Overwriting a is possible here because the product AW is already complete in aw.
    // With A = diag(8, 3) and the W above the result is diag(2, 3), so the values are 3 and 2.
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int l = 1; l <= n; ++l) sum += full_at(w, l, i, n) * full_at(aw, l, j, n);
            full_at(a, i, j, n) = sum;
        }
    }

    std::vector<double> y(count);
    compute_symmetric_eigen(n, a, values, y);

    // Maps each eigenvector y back as x = W y. Array a keeps these unscaled vectors, for which
    // x'Bx = 1, while vectors receives them at length 1.
    for (int j = 1; j <= n; ++j) {
        double length = 0.0;
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int l = 1; l <= n; ++l) sum += full_at(w, i, l, n) * full_at(y, l, j, n);
            full_at(a, i, j, n) = sum;
            length += sum * sum;
        }
        length = std::sqrt(length);
        for (int i = 1; i <= n; ++i) full_at(vectors, i, j, n) = full_at(a, i, j, n) / length;
    }
}

// Decomposes the n x n matrix A, stored by columns, as U S V'. Rotating W = A V until its columns
// are orthogonal makes their lengths the singular values and their directions the columns of U.
// False means the sweep limit was reached; the outputs are filled in that case too.
bool compute_svd(std::span<const double> a, int n, std::span<double> u, std::span<double> values,
                 std::span<double> v) {
    constexpr int kMaxSweeps = 100;
    constexpr double kTolerance = 1e-15;
    const auto size = static_cast<std::size_t>(std::max(n, 0));
    const auto col = [size](std::vector<double>& m, int j) { return m.begin() + static_cast<std::ptrdiff_t>(j * size); };
    std::vector<double> w(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(size * size));
    std::vector<double> vv(size * size, 0.0);
    for (std::size_t j = 0; j < size; ++j) vv[j * size + j] = 1.0;

    // Rotates pairs of columns of W = A V until every pair is orthogonal.
    bool converged = n <= 1;
    for (int sweep = 0; sweep < kMaxSweeps && !converged; ++sweep) {
        converged = true;
        for (int p = 0; p + 1 < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                double alpha = 0.0, beta = 0.0, gamma = 0.0;
                auto wp = col(w, p), wq = col(w, q);
                for (std::size_t i = 0; i < size; ++i) {
                    alpha += wp[i] * wp[i];
                    beta += wq[i] * wq[i];
                    gamma += wp[i] * wq[i];
                }
                // The limit is relative to the two column lengths, so the scale of the matrix does
                // not affect convergence. One complete sweep without a rotation ends the loop.
                if (gamma == 0.0 || std::fabs(gamma) <= kTolerance * std::sqrt(alpha * beta)) continue;
                converged = false;
                const double zeta = (beta - alpha) / (2.0 * gamma);
                // The smaller root of t * t + 2 * zeta * t - 1 = 0, so the rotation is at most 45
                // degrees. Columns of equal length give zeta = 0, which must count as positive: t
                // = 1 turns them by 45 degrees, whereas a sign of 0 would leave them unrotated.
                const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
                const double c = 1.0 / std::sqrt(1.0 + t * t);
                const double s = c * t;
                // V takes the same rotation as W, which keeps W = A V true throughout.
                auto vp = col(vv, p), vq = col(vv, q);
                for (std::size_t i = 0; i < size; ++i) {
                    const double x = wp[i], y = wq[i];
                    wp[i] = c * x - s * y;
                    wq[i] = s * x + c * y;
                    const double e = vp[i], f = vq[i];
                    vp[i] = c * e - s * f;
                    vq[i] = s * e + c * f;
                }
            }
        }
    }

    // The column norms are the singular values; sort them descending.
    std::vector<double> norms(size);
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (auto it = col(w, j); it != col(w, j) + static_cast<std::ptrdiff_t>(size); ++it) sum += *it * *it;
        norms[static_cast<std::size_t>(j)] = std::sqrt(sum);
    }
    std::vector<int> order(size);
    for (int j = 0; j < n; ++j) order[static_cast<std::size_t>(j)] = j;
    // Orders column numbers rather than columns, so that values, V and U can all be filled from
    // one permutation. Equal norms keep their column order.
    std::stable_sort(order.begin(), order.end(), [&norms](int x, int y) {
        return norms[static_cast<std::size_t>(x)] > norms[static_cast<std::size_t>(y)];
    });
    const double largest = n > 0 ? norms[static_cast<std::size_t>(order[0])] : 0.0;
    // Values at rounding level of the largest carry no direction of their own.
    const double negligible = largest * static_cast<double>(n) * 1e-15;
    int kept = 0;
    for (int k = 0; k < n; ++k) {
        const auto j = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
        const auto to = static_cast<std::size_t>(k) * size;
        values[static_cast<std::size_t>(k)] = norms[j];
        std::copy_n(vv.begin() + static_cast<std::ptrdiff_t>(j * size), size, v.begin() + static_cast<std::ptrdiff_t>(to));
        // Since the norms descend, the accepted columns fill the first positions of U and kept is
        // also the first position still open. Dividing a negligible column by its norm would only
        // magnify rounding error.
        if (norms[j] > negligible && norms[j] > 0.0) {
            for (std::size_t i = 0; i < size; ++i) u[to + i] = w[j * size + i] / norms[j];
            ++kept;
        }
    }
    // The remaining columns of U: the unit vector that keeps most of its
    // length once made orthogonal to the columns before (twice, for accuracy).
    std::vector<double> candidate(size);
    for (int k = kept; k < n; ++k) {
        const auto to = static_cast<std::size_t>(k) * size;
        // With k orthonormal columns in place, the squared remainders of the n unit vectors sum to
        // n - k, so the best has length at least sqrt((n - k) / n), which is 0.577 for n = 3 and k
        // = 2. On equal lengths the first wins, so a zero matrix gets the identity as U.
        double best = -1.0;
        for (std::size_t e = 0; e < size; ++e) {
            std::fill(candidate.begin(), candidate.end(), 0.0);
            candidate[e] = 1.0;
            for (int pass = 0; pass < 2; ++pass) {
                for (int l = 0; l < k; ++l) {
                    const auto from = static_cast<std::size_t>(l) * size;
                    double dot = 0.0;
                    for (std::size_t i = 0; i < size; ++i) dot += u[from + i] * candidate[i];
                    for (std::size_t i = 0; i < size; ++i) candidate[i] -= dot * u[from + i];
                }
            }
            double norm = 0.0;
            for (double x : candidate) norm += x * x;
            norm = std::sqrt(norm);
            if (norm > best) {
                best = norm;
                for (std::size_t i = 0; i < size; ++i) u[to + i] = candidate[i] / norm;
            }
        }
    }
    return converged;
}

// Sweeps the variables first to last whose status equals direction, largest diagonal first; when
// first equals last, that variable is swept whatever its status. The determinant is the product of
// the pivots used. After a failed pivot, the sweeps already made remain in packed and status, and
// the determinant covers just those.
void sweep_packed_matrix(std::span<double> packed, int first, int last, int n,
                         std::span<int> status, int direction, double& determinant,
                         double& log_determinant, int& error, double tolerance) {
    PivotProduct product;
    const auto finish = [&](int code) {
        determinant = product.value();
        log_determinant = product.logarithm();
        error = code;
    };
    // An invalid range changes nothing in the matrix and reports determinant 1 with logarithm 0,
    // the empty product.
    if (last < first || first < 1 || last > n) {
        finish(-1);
        return;
    }

    std::vector<double> row_k(static_cast<std::size_t>(n) + 1);
    while (true) {
        int k = 0;
        if (first == last) {
            k = first;
        } else {
            // The choice is made afresh each time because every sweep changes the remaining
            // diagonal. A swept variable's status is negated, so it no longer matches direction
            // and the loop runs out of candidates.
            for (int i = first; i <= last; ++i) {
                if (status[static_cast<std::size_t>(i - 1)] != direction) continue;
                if (k == 0 || packed_at(packed, i, i) > packed_at(packed, k, k)) k = i;
            }
            if (k == 0) break;
        }
        const double pivot = packed_at(packed, k, k);
        // Written as a negation so that a NaN pivot fails as well.
        if (!(pivot > tolerance)) {
            finish(-1);
            return;
        }
        product.multiply(pivot);
        sweep_one_variable(packed, n, status, k, pivot, row_k);
        if (first == last) break;
    }
    finish(0);
}

void sweep_packed_matrix(std::span<double> packed, int first, int last, int n,
                         std::span<int> status, int direction, double& determinant,
                         int& error, double tolerance) {
    double log_determinant = 0.0;
    sweep_packed_matrix(packed, first, last, n, status, direction, determinant, log_determinant,
                        error, tolerance);
}

// Uses only the upper triangle as input and writes both triangles. Each pivot must exceed the
// sweep's tolerance; otherwise error is -1 and the matrix stays unchanged, though the determinants
// are still set. An n of zero or less is also an error, because the range 1 to n is then empty.
void invert_symmetric_matrix(std::span<double> matrix, int n, int leading_dimension,
                             double& determinant, double& log_determinant, int& error) {
    std::vector<double> packed(packed_size(std::max(n, 0)));
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) packed_at(packed, i, j) = full_at(matrix, i, j, leading_dimension);
    }
    std::vector<int> status(static_cast<std::size_t>(std::max(n, 0)), 1);
    // Every status starts at 1 and the direction is 1, so all variables are swept; with all of
    // them swept the signs agree again and packed holds the plain symmetric inverse.
    sweep_packed_matrix(packed, 1, n, n, status, 1, determinant, log_determinant, error);
    if (error != 0) return;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) {
            const double value = packed_at(packed, i, j);
            full_at(matrix, i, j, leading_dimension) = value;
            full_at(matrix, j, i, leading_dimension) = value;
        }
    }
}

void invert_symmetric_matrix(std::span<double> matrix, int n, int leading_dimension,
                             double& determinant, int& error) {
    double log_determinant = 0.0;
    invert_symmetric_matrix(matrix, n, leading_dimension, determinant, log_determinant, error);
}

// Gauss-Jordan elimination with row exchanges, for matrices that need not be symmetric. Unlike the
// symmetric version, an n of zero or less counts as success.
void invert_general_matrix(std::span<double> matrix, int n, int leading_dimension, int& error) {
    error = 0;
    if (n <= 0) return;
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> a(size * size);  // worked on apart, so a failure leaves the matrix as it was
    const auto at = [&a, size](int i, int j) -> double& {
        return a[static_cast<std::size_t>(j) * size + static_cast<std::size_t>(i)];
    };
    double largest = 0.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            at(i, j) = full_value(matrix, i + 1, j + 1, leading_dimension);
            largest = std::max(largest, std::abs(at(i, j)));
        }
    // The pivot limit follows the largest element, so scaling the whole matrix does not change
    // which matrices are rejected. A zero matrix fails at the first pivot, since 0 is not greater
    // than 0.
    const double smallest_pivot = 1e-12 * largest;
    std::vector<int> swapped_with(size);
    for (int k = 0; k < n; ++k) {
        int pivot_row = k;
        for (int i = k + 1; i < n; ++i)
            if (std::abs(at(i, k)) > std::abs(at(pivot_row, k))) pivot_row = i;
        if (!(std::abs(at(pivot_row, k)) > smallest_pivot)) {
            error = -1;
            return;
        }
        swapped_with[static_cast<std::size_t>(k)] = pivot_row;
        if (pivot_row != k)
            for (int j = 0; j < n; ++j) std::swap(at(k, j), at(pivot_row, j));
        // In place: column k becomes the inverse's as the elimination goes.
        const double pivot = at(k, k);
        // Putting 1 in the pivot position before the division leaves 1 / pivot there. Zeroing
        // at(i, k) before its row update works the same way and leaves -factor / pivot.
        at(k, k) = 1.0;
        for (int j = 0; j < n; ++j) at(k, j) /= pivot;
        for (int i = 0; i < n; ++i) {
            if (i == k) continue;
            const double factor = at(i, k);
            at(i, k) = 0.0;
            for (int j = 0; j < n; ++j) at(i, j) -= factor * at(k, j);
        }
    }
    // Row swaps of the matrix are column swaps of its inverse, undone last first.
    for (int k = n - 1; k >= 0; --k) {
        const int other = swapped_with[static_cast<std::size_t>(k)];
        if (other != k)
            for (int i = 0; i < n; ++i) std::swap(at(i, k), at(i, other));
    }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) full_at(matrix, i + 1, j + 1, leading_dimension) = at(i, j);
}

}  // namespace kalv::core
