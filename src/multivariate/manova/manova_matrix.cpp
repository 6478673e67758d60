/*
 * Solves the small dense problems of the analysis: eigenvalues of symmetric matrices, inverses,
 * covariate adjustment and the orthonormal form of the basis. The eigen routine lowers a threshold
 * step by step, sweeping and rotating until the off-diagonal elements fall below it, and then
 * hands its results to the sort. The covariate adjustment relies on the bordering inverse.
 * Orthonormalising the rows yields a triangular factor in the form that the triangular inversion
 * takes. The routines share no state and several overwrite their arguments, so a caller that still
 * needs the input must copy it first.
 */
#include "multivariate/manova/manova_matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kalv::multivariate {
namespace {

// A threshold that never stops rotating would loop: a sweep budget bounds it.
constexpr int kMaxSweepsPerThreshold = 100;
// Relative difference of two magnitudes below which they count as equal.
constexpr double kTieTolerance = 1e-9;

// Annihilates a(i, j) (i > j) and applies the rotation to the vectors.
void rotate(ManovaMatrix& a, ManovaMatrix& vectors, int n, int j, int i) {
    const double x = a(j, j);
    const double y = a(i, i);
    const double h = a(i, j);
    const double u = (x - y) / 2.0;
    double v = -h / std::sqrt(h * h + u * u);
    if (u < 0.0) v = -v;
    const double sin = v / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - v * v)));
    const double cos = std::sqrt(1.0 - sin * sin);
    for (int l = 0; l < n; ++l) {
        // Rows j and i are left out because their 2 x 2 block is set after the loop from the saved
        // x, y and h. Both triangles are written, since later rotations read either one.
        if (l != j && l != i) {
            const double lj = a(l, j);
            const double li = a(l, i);
            a(l, j) = a(j, l) = lj * cos - li * sin;
            a(l, i) = a(i, l) = lj * sin + li * cos;
        }
        const double vj = vectors(l, j);
        const double vi = vectors(l, i);
        vectors(l, j) = vj * cos - vi * sin;
        vectors(l, i) = vj * sin + vi * cos;
    }
    a(j, j) = sin * sin * y - 2.0 * h * sin * cos + cos * cos * x;
    a(i, i) = sin * sin * x + 2.0 * h * sin * cos + cos * cos * y;
    a(i, j) = a(j, i) = (x - y) * sin * cos + h * (cos * cos - sin * sin);
}

// One sweep below the diagonal; true when it rotated.
bool sweep(ManovaMatrix& a, ManovaMatrix& vectors, int n, double threshold) {
    bool rotated = false;
    for (int j = 0; j < n - 1; ++j) {
        for (int i = j + 1; i < n; ++i) {
            const double h = a(i, j);
            // An undefined element fails the comparison and is not rotated. Elements are read when
            // their turn comes, so they include the effect of earlier rotations in this sweep.
            if (h != 0.0 && std::fabs(h) >= threshold) {
                rotate(a, vectors, n, j, i);
                rotated = true;
            }
        }
    }
    return rotated;
}

}  // namespace

ManovaMatrix identity_matrix(int n) {
    ManovaMatrix m(n, n);
    for (int i = 0; i < n; ++i) m(i, i) = 1.0;
    return m;
}

void compute_manova_eigen(ManovaMatrix& a, int n, std::vector<double>& values) {
    double s = 0.0;
    for (int j = 0; j < n - 1; ++j) {
        for (int i = j + 1; i < n; ++i) {
            // A zero below the diagonal clears its mirror too, as rotate reads both triangles.
            if (a(i, j) == 0.0) a(i, j) = a(j, i) = 0.0;
            s += 2.0 * a(i, j) * a(i, j);
        }
    }
    ManovaMatrix vectors = identity_matrix(n);
    if (s > 0.0 && std::isfinite(s)) {
        // The final threshold scales with the off-diagonal norm. For n = 2 and an off-diagonal of
        // 1, s = 2 and the limit is about 7.1e-6, reached at the 18th halving from 1. The max
        // makes the last threshold equal the limit exactly, which ends the loop; a limit above 0.5
        // leaves just one pass.
        const double final_threshold = 1e-5 / n * std::sqrt(s);
        double threshold = 1.0;
        do {
            threshold = std::max(final_threshold, threshold / 2.0);
            for (int k = 0; k < kMaxSweepsPerThreshold && sweep(a, vectors, n, threshold); ++k) {
            }
        } while (threshold > final_threshold);
    }
    values.assign(static_cast<std::size_t>(n), 0.0);
    // The diagonal must be saved before the vectors overwrite a.
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = a(i, i);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) a(i, j) = vectors(i, j);
    sort_manova_eigen(a, n, values);
}

void sort_manova_eigen(ManovaMatrix& vectors, int n, std::vector<double>& values) {
    for (int b = 0; b < n - 1; ++b) {
        int largest = b + 1;
        for (int k = b + 2; k < n; ++k)
            if (values[static_cast<std::size_t>(k)] > values[static_cast<std::size_t>(largest)]) largest = k;
        // Equal values are not swapped, and a swap moves the whole vector with its value so that
        // column b still belongs to values[b].
        if (values[static_cast<std::size_t>(largest)] > values[static_cast<std::size_t>(b)]) {
            std::swap(values[static_cast<std::size_t>(largest)], values[static_cast<std::size_t>(b)]);
            for (int l = 0; l < n; ++l) std::swap(vectors(l, largest), vectors(l, b));
        }
    }
    // Magnitudes within rounding of each other are a tie, which the first
    // takes: the pair (1, -1) / sqrt 2 of every two variables' correlations
    // must not take its sign from the last bit of the data.
    for (int j = 0; j < n; ++j) {
        // A later element wins only if it is larger by more than the tolerance. For (-0.6, 0.6)
        // the first is kept, and being negative it turns the column into (0.6, -0.6).
        int at = 0;
        for (int l = 1; l < n; ++l)
            if (std::fabs(vectors(l, j)) > std::fabs(vectors(at, j)) * (1.0 + kTieTolerance)) at = l;
        if (vectors(at, j) < 0.0)
            for (int l = 0; l < n; ++l) vectors(l, j) = -vectors(l, j);
    }
}

// Grows the inverse one row and column at a time, reading only the lower triangle of a. For rows
// (4, 2) and (2, 3): start with 0.25, then s = 0.5, d = 3 - 2 * 0.5 = 2 and e = 0.5, giving 0.375,
// -0.25 and 0.5.
ManovaMatrix invert_by_bordering(const ManovaMatrix& a, int n) {
    ManovaMatrix inverse(n, n);
    if (n < 1) return inverse;
    inverse(0, 0) = 1.0 / a(0, 0);
    std::vector<double> s(static_cast<std::size_t>(n));
    for (int k = 1; k < n; ++k) {
        // s = inverse * a, a the first k elements of row k.
        double d = a(k, k);
        // All of s must be ready before the update below changes the inverse it is computed from.
        for (int i = 0; i < k; ++i) {
            double sum = 0.0;
            for (int t = 0; t < k; ++t) sum += inverse(i, t) * a(k, t);
            s[static_cast<std::size_t>(i)] = sum;
        }
        // What remains in d is the part of a(k, k) not explained by the first k rows; it is
        // positive for a positive definite matrix.
        for (int i = 0; i < k; ++i) d -= a(k, i) * s[static_cast<std::size_t>(i)];
        const double e = 1.0 / d;
        for (int i = 0; i < k; ++i) {
            for (int t = 0; t < k; ++t)
                inverse(i, t) += e * s[static_cast<std::size_t>(i)] * s[static_cast<std::size_t>(t)];
            inverse(i, k) = inverse(k, i) = -e * s[static_cast<std::size_t>(i)];
        }
        inverse(k, k) = e;
    }
    return inverse;
}

// Only the p x p block of s is changed, but both off-diagonal blocks are read, so s must be stored
// in full. With S_yy = 10, S_yx = 4 and S_xx = 2, B = 2, the regression part is 8 and 2 remains.
CovariateAdjustment adjust_for_covariates(ManovaMatrix& s, int p, int q) {
    CovariateAdjustment result{ManovaMatrix(p, q), ManovaMatrix(p, p)};
    if (q == 0) return result;
    ManovaMatrix xx(q, q);
    for (int i = 0; i < q; ++i)
        for (int j = 0; j < q; ++j) xx(i, j) = s(p + i, p + j);
    const ManovaMatrix inverse = q == 1 ? [&] {
        ManovaMatrix one(1, 1);
        one(0, 0) = 1.0 / xx(0, 0);
        return one;
    }()
                                        : invert_by_bordering(xx, q);
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < q; ++j) {
            double sum = 0.0;
            for (int t = 0; t < q; ++t) sum += s(i, p + t) * inverse(t, j);
            result.coefficients(i, j) = sum;
        }
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) {
            double sum = 0.0;
            for (int t = 0; t < q; ++t) sum += result.coefficients(i, t) * s(p + t, j);
            result.regression(i, j) = sum;
        }
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) s(i, j) -= result.regression(i, j);
    return result;
}

// The rows must be linearly independent: a row with nothing left after projection has norm 0 / 0,
// and the undefined values spread to the later rows. Rows (3, 4) and (1, 0) become (0.6, 0.8) and
// (0.8, -0.6), with L holding 5, 0.6 and 0.8.
void orthonormalize_basis_rows(ManovaMatrix& basis, int g, ManovaMatrix& factor) {
    factor = ManovaMatrix(g, g);
    std::vector<double> x(static_cast<std::size_t>(g));
    std::vector<double> r(static_cast<std::size_t>(g));
    for (int i = 0; i < g; ++i) {
        for (int c = 0; c < g; ++c) x[static_cast<std::size_t>(c)] = basis(i, c);
        // All projections against the unchanged row (classical Gram-Schmidt).
        for (int j = 0; j < i; ++j) {
            double sum = 0.0;
            for (int c = 0; c < g; ++c) sum += basis(j, c) * basis(i, c);
            r[static_cast<std::size_t>(j)] = sum;
        }
        for (int j = 0; j < i; ++j)
            for (int c = 0; c < g; ++c) x[static_cast<std::size_t>(c)] -= r[static_cast<std::size_t>(j)] * basis(j, c);
        double s = 0.0;
        for (double value : x) s += value * value;
        // The average is one Newton step that refines the square root.
        const double norm = (std::sqrt(s) + s / std::sqrt(s)) / 2.0;
        for (int c = 0; c < g; ++c) basis(i, c) = x[static_cast<std::size_t>(c)] / norm;
        for (int j = 0; j < i; ++j) factor(i, j) = r[static_cast<std::size_t>(j)];
        factor(i, i) = norm;
    }
}

void invert_triangular_factor(ManovaMatrix& m, int g) {
    for (int i = 0; i < g; ++i) {
        const double d = 1.0 / m(i, i);
        // Columns left to right: each uses the original row i right of it only.
        for (int c = 0; c < i; ++c) {
            double sum = 0.0;
            for (int t = c; t < i; ++t) sum += m(i, t) * m(t, c);
            m(i, c) = -d * sum;
        }
        m(i, i) = d;
    }
}

}  // namespace kalv::multivariate
