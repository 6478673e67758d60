// MINISSA's eigen solver: the m largest eigenpairs of a symmetric matrix by
// Householder reduction to tridiagonal form, bisection on Sturm sequences for
// the roots and inverse iteration for their vectors, which the reflections
// then carry back. Only m vectors are ever formed, so the cost is that of the
// reduction, about (4/3) n^3, where rotating the whole matrix to diagonal
// form costs many times that.
#include "scaling/minissa/minissa.h"

#include "platform/os/workers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace kalv::scaling {
namespace {

// The reduction: d the diagonal and e the subdiagonal of the tridiagonal
// matrix, and reflection k (k = 0 .. n - 3) as I - beta[k] v v' with v
// stored below the diagonal of column k of `a` (n x n, by columns, its lower
// triangle read and overwritten).
struct Tridiagonal {
    std::vector<double> d;
    std::vector<double> e;
    std::vector<double> beta;
};

// Elements of the trailing block a part of a step takes at least.
constexpr std::size_t kLeastElementsPerPart = std::size_t{1} << 17;

// p = B v for the symmetric block B of this order held in its lower
// triangle (column j from column_of(j), its element i at [i], i >= j).
// Each p[i] adds its terms in one fixed order: B(i, j) v(j) for the columns
// j < i in turn, then column i's own sum, taken in two interleaved halves.
// The rows are cut into ranges of about equal work, one per thread; the
// sums do not depend on the cut.
template <typename ColumnOf>
void multiply_lower_triangle(std::size_t order, const ColumnOf& column_of, const double* v, double* p) {
    const int parts = platform::parts_for(order * order / 2, kLeastElementsPerPart);
    platform::run_parts(parts, [&](int part) {
        // Row i costs about i terms left of the diagonal and order - i below it.
        const platform::PartRange rows = platform::part_range(order, parts, part);
        std::fill(p + rows.first, p + rows.last, 0.0);
        for (std::size_t j = 0; j < rows.last; ++j) {
            const double* b = column_of(j);
            const double vj = v[j];
            for (std::size_t i = std::max(j + 1, rows.first); i < rows.last; ++i) p[i] += b[i] * vj;
            if (j < rows.first) continue;
            double sum0 = b[j] * vj;
            double sum1 = 0.0;
            std::size_t i = j + 1;
            for (; i + 1 < order; i += 2) {
                sum0 += b[i] * v[i];
                sum1 += b[i + 1] * v[i + 1];
            }
            if (i < order) sum0 += b[i] * v[i];
            p[j] += sum0 + sum1;
        }
    });
}

Tridiagonal reduce_to_tridiagonal(int n, std::vector<double>& a) {
    const auto order = static_cast<std::size_t>(n);
    const auto column = [&](std::size_t j) { return a.data() + j * order; };
    Tridiagonal t;
    t.d.assign(order, 0.0);
    t.e.assign(order, 0.0);
    t.beta.assign(order, 0.0);
    std::vector<double> p(order);
    std::vector<double> w(order);
    // Each step streams the trailing block once: whether threads pay is
    // measured, step by step, for the work of the step.
    platform::MeasuredThreads threads;
    for (std::size_t k = 0; k + 2 < order; ++k) {
        double* v = column(k) + k + 1;  // becomes the reflection's vector
        const std::size_t length = order - k - 1;
        const platform::MeasuredThreads::Round round(threads, static_cast<double>(length) * static_cast<double>(length));
        double scale = 0.0;
        for (std::size_t i = 0; i < length; ++i) scale = std::max(scale, std::fabs(v[i]));
        if (scale == 0.0) continue;  // nothing below the diagonal: no reflection
        double squares = 0.0;
        for (std::size_t i = 0; i < length; ++i) squares += (v[i] / scale) * (v[i] / scale);
        const double sigma = scale * std::sqrt(squares);
        const double alpha = v[0] >= 0.0 ? -sigma : sigma;  // the subdiagonal element
        v[0] -= alpha;
        const double beta = 1.0 / (sigma * (sigma + std::fabs(v[0] + alpha)));
        t.beta[k] = beta;
        t.e[k] = alpha;

        // p = beta B v over the trailing block B (its lower triangle).
        const std::size_t first = k + 1;
        multiply_lower_triangle(length, [&](std::size_t j) { return column(first + j) + first; }, v, p.data());
        double pv = 0.0;
        for (std::size_t i = 0; i < length; ++i) {
            p[i] *= beta;
            pv += p[i] * v[i];
        }
        // w = p - (beta/2)(p'v) v; B -= v w' + w v'.
        const double half = 0.5 * beta * pv;
        for (std::size_t i = 0; i < length; ++i) w[i] = p[i] - half * v[i];
        // Each element alone: the columns in ranges of about equal area.
        const int parts = platform::parts_for(length * length / 2, kLeastElementsPerPart);
        platform::run_parts(parts, [&](int part) {
            // Column j holds length - j elements: counted from the last one.
            const platform::PartRange range = platform::triangle_part(length, parts, part);
            for (std::size_t j = length + 1 - range.last; j < length + 1 - range.first; ++j) {
                double* b = column(first + j) + first;
                const double vj = v[j];
                const double wj = w[j];
                for (std::size_t i = j; i < length; ++i) b[i] -= v[i] * wj + w[i] * vj;
            }
        });
    }
    for (std::size_t k = 0; k < order; ++k) t.d[k] = column(k)[k];
    if (order >= 2) t.e[order - 2] = column(order - 2)[order - 1];
    return t;
}

// Roots of the tridiagonal matrix below x; a pivot that vanishes is taken
// as a tiny negative number.
int count_roots_below(const Tridiagonal& t, double x, double least_pivot) {
    const std::size_t order = t.d.size();
    int count = 0;
    double q = t.d[0] - x;
    for (std::size_t i = 0;; ++i) {
        if (std::fabs(q) < least_pivot) q = -least_pivot;
        if (q < 0.0) ++count;
        if (i + 1 == order) return count;
        q = t.d[i + 1] - x - t.e[i] * t.e[i] / q;
    }
}

// The root with `below` roots under it, by bisection to rounding: the
// interval ends within a few units of the last place of the root, or of
// the matrix's norm for a root near 0.
double bisect_root(const Tridiagonal& t, int below, double low, double high, double t_norm, double least_pivot) {
    const double absolute = DBL_EPSILON * t_norm;
    for (int step = 0; step < 200; ++step) {
        const double middle = 0.5 * (low + high);
        if (middle <= low || middle >= high) break;
        if (high - low <= 2.0 * DBL_EPSILON * std::max(std::fabs(low), std::fabs(high)) + absolute) break;
        if (count_roots_below(t, middle, least_pivot) > below) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return 0.5 * (low + high);
}

// Solves (T - lambda I) x = b in place by Gaussian elimination with partial
// pivoting; a vanishing pivot becomes `tiny`.
void solve_shifted(const Tridiagonal& t, double lambda, double tiny, std::vector<double>& b) {
    const std::size_t order = t.d.size();
    // Row i of the eliminated matrix: u0 on the diagonal, u1 and u2 to its right.
    std::vector<double> u0(order);
    std::vector<double> u1(order, 0.0);
    std::vector<double> u2(order, 0.0);
    double diagonal = t.d[0] - lambda;
    double right = order > 1 ? t.e[0] : 0.0;
    for (std::size_t i = 0; i + 1 < order; ++i) {
        const double below = t.e[i];
        const double next_diagonal = t.d[i + 1] - lambda;
        const double next_right = i + 2 < order ? t.e[i + 1] : 0.0;
        if (std::fabs(diagonal) >= std::fabs(below)) {
            if (diagonal == 0.0) diagonal = tiny;
            const double factor = below / diagonal;
            u0[i] = diagonal;
            u1[i] = right;
            u2[i] = 0.0;
            b[i + 1] -= factor * b[i];
            diagonal = next_diagonal - factor * right;
            right = next_right;
        } else {
            // Rows i and i + 1 change places.
            const double factor = diagonal / below;
            u0[i] = below;
            u1[i] = next_diagonal;
            u2[i] = next_right;
            std::swap(b[i], b[i + 1]);
            b[i + 1] -= factor * b[i];
            diagonal = right - factor * next_diagonal;
            right = -factor * next_right;
        }
    }
    u0[order - 1] = diagonal == 0.0 ? tiny : diagonal;
    for (std::size_t r = order; r-- > 0;) {
        double value = b[r];
        if (r + 1 < order) value -= u1[r] * b[r + 1];
        if (r + 2 < order) value -= u2[r] * b[r + 2];
        b[r] = value / u0[r];
    }
}

double norm_of(const std::vector<double>& x) {
    double scale = 0.0;
    for (const double value : x) scale = std::max(scale, std::fabs(value));
    if (scale == 0.0) return 0.0;
    double squares = 0.0;
    for (const double value : x) squares += (value / scale) * (value / scale);
    return scale * std::sqrt(squares);
}

// The unit vector of the tridiagonal matrix for root `lambda`, kept
// orthogonal to the vectors of its cluster found before it.
std::vector<double> inverse_iteration(const Tridiagonal& t, double lambda, double t_norm, int index,
                                      const std::vector<std::vector<double>>& cluster) {
    const std::size_t order = t.d.size();
    const double tiny = DBL_EPSILON * std::max(t_norm, DBL_MIN);
    std::vector<double> x(order);
    // A start with some of every vector in it, different for each root.
    std::uint64_t state = 0x9E3779B97F4A7C15u * static_cast<std::uint64_t>(index + 1);
    for (double& value : x) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        value = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    }
    constexpr int kSteps = 3;
    for (int step = 0; step < kSteps; ++step) {
        const double start = norm_of(x);
        for (double& value : x) value /= start;
        solve_shifted(t, lambda, tiny, x);
        for (const std::vector<double>& other : cluster) {
            double dot = 0.0;
            for (std::size_t i = 0; i < order; ++i) dot += other[i] * x[i];
            for (std::size_t i = 0; i < order; ++i) x[i] -= dot * other[i];
        }
    }
    const double length = norm_of(x);
    for (double& value : x) value /= length;
    return x;
}

// x = H(0) H(1) ... H(n - 3) y: a vector of the tridiagonal matrix as a
// vector of the matrix it came from.
void transform_back(int n, const std::vector<double>& a, const Tridiagonal& t, double* y) {
    const auto order = static_cast<std::size_t>(n);
    for (std::size_t k = order >= 3 ? order - 2 : 0; k-- > 0;) {
        if (t.beta[k] == 0.0) continue;
        const double* v = a.data() + k * order + k + 1;
        double* part = y + k + 1;
        const std::size_t length = order - k - 1;
        double dot = 0.0;
        for (std::size_t i = 0; i < length; ++i) dot += v[i] * part[i];
        const double s = t.beta[k] * dot;
        for (std::size_t i = 0; i < length; ++i) part[i] -= s * v[i];
    }
}

}  // namespace

void compute_leading_eigenpairs(int n, const std::vector<double>& a, std::vector<double>& vectors,
                                std::vector<double>& values, int m, bool scale) {
    const auto order = static_cast<std::size_t>(n);
    m = std::clamp(m, 0, n);
    values.assign(static_cast<std::size_t>(m), 0.0);
    vectors.assign(order * static_cast<std::size_t>(m), 0.0);
    if (m == 0) return;
    std::vector<double> reduced(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(order * order));
    const Tridiagonal t = reduce_to_tridiagonal(n, reduced);

    // Gershgorin's interval holds every root.
    double low = t.d[0];
    double high = t.d[0];
    double largest_offdiagonal = 0.0;
    for (std::size_t i = 0; i < order; ++i) {
        const double radius = (i > 0 ? std::fabs(t.e[i - 1]) : 0.0) + (i + 1 < order ? std::fabs(t.e[i]) : 0.0);
        low = std::min(low, t.d[i] - radius);
        high = std::max(high, t.d[i] + radius);
        if (i + 1 < order) largest_offdiagonal = std::max(largest_offdiagonal, std::fabs(t.e[i]));
    }
    const double t_norm = std::max(std::fabs(low), std::fabs(high));
    const double margin = 2.0 * DBL_EPSILON * t_norm + DBL_MIN;
    low -= margin;
    high += margin;
    const double least_pivot = DBL_MIN * std::max(1.0, largest_offdiagonal * largest_offdiagonal);

    // Roots closer than this share a cluster: their vectors are kept
    // orthogonal to each other explicitly.
    const double cluster_gap = 1e-3 * t_norm;
    std::vector<std::vector<double>> cluster;
    for (int k = 0; k < m; ++k) {
        const double root = bisect_root(t, n - 1 - k, low, high, t_norm, least_pivot);
        values[static_cast<std::size_t>(k)] = root;
        if (k == 0 || values[static_cast<std::size_t>(k - 1)] - root > cluster_gap) cluster.clear();
        std::vector<double> x = inverse_iteration(t, root, t_norm, k, cluster);
        std::copy(x.begin(), x.end(), vectors.begin() + static_cast<std::ptrdiff_t>(order) * k);
        cluster.push_back(std::move(x));
        high = root + margin;  // the next root is not above this one
    }
    for (int k = 0; k < m; ++k) transform_back(n, reduced, t, vectors.data() + order * static_cast<std::size_t>(k));

    bool scaling = scale;
    for (int k = 0; k < m; ++k) {
        double* column = vectors.data() + static_cast<std::size_t>(k) * order;
        std::size_t largest = 0;
        for (std::size_t i = 1; i < order; ++i)
            if (std::fabs(column[i]) > std::fabs(column[largest])) largest = i;
        const double sign = column[largest] < 0.0 ? -1.0 : 1.0;
        if (scaling && values[static_cast<std::size_t>(k)] <= 0.0) scaling = false;
        const double factor = sign * (scaling ? std::sqrt(values[static_cast<std::size_t>(k)]) : 1.0);
        for (std::size_t i = 0; i < order; ++i) column[i] *= factor;
    }
}

}  // namespace kalv::scaling
