// MNA's normal equations and their solution. Every dependent category
// shares the design, so A is factored once (LU with scaled partial
// pivoting) and each right-hand side is solved, then refined; the least
// number of significant digits of the first corrections is printed.
#include "regression/mna/mna.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace kalv::regression {
namespace {

// A solution gets at most twelve corrections, and is accepted once a correction is no larger than
// the tolerance times its largest value.
constexpr int kMaxCorrections = 12;
constexpr double kTolerance = 1e-4;
constexpr int kStartDigits = 8;

// Element (i, j), 1-based, of an n-row matrix stored by columns.
inline std::size_t cell(int i, int j, int n) {
    return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i - 1);
}

}  // namespace

// Numbers the columns of the equations. Parameter 1 is the constant, and every predictor gets one
// parameter for each category but its last, the reference. Predictors with 3 and 2 categories
// start at categories 1 and 4 and at parameters 2 and 4.
MnaLayout mna_layout(const MnaWork& work) {
    MnaLayout layout;
    layout.CodeParameters.assign(work.CategoriesPerPredictor.size() * MnaLayout::kTableCodes, 0);
    int category = 1;
    int parameter = 2;
    for (std::size_t p = 0; p < work.CategoriesPerPredictor.size(); ++p) {
        const int n = work.CategoriesPerPredictor[p];
        layout.FirstCategory.push_back(category);
        layout.FirstParameter.push_back(parameter);
        for (int c = 0; c < n - 1; ++c) {
            const std::int32_t code = work.CategoryCodes[static_cast<std::size_t>(category - 1 + c)];
            // Codes outside the table are left out, and the reference category keeps its 0. A 0 in
            // the table therefore does not tell a reference category from a code that was not
            // entered.
            if (code >= 0 && code < MnaLayout::kTableCodes)
                layout.CodeParameters[p * MnaLayout::kTableCodes + static_cast<std::size_t>(code)] = parameter + c;
        }
        category += n;
        parameter += n - 1;
    }
    return layout;
}

int mna_category_of(const MnaWork& work, const MnaLayout& layout, std::size_t p, std::int32_t code) {
    const auto begin = work.CategoryCodes.begin() + layout.FirstCategory[p] - 1;
    const auto end = begin + work.CategoriesPerPredictor[p];
    // Needs the predictor's codes in ascending order and a code that is among them. With codes 1,
    // 3 and 7, code 3 gives 2, but an unlisted 4 would give 3.
    return static_cast<int>(std::lower_bound(begin, end, code) - begin) + 1;
}

// Fills the weighted cross products and one right-hand side for each dependent category.
// Coefficients serves as the right-hand side here and is replaced by the solution in
// solve_mna_equations.
void build_mna_normal_equations() {
    const MnaState& state = mna_state();
    MnaWork& work = mna_work();
    const int Q = state.ParameterCount;
    const int J = state.DependentCodeCount;
    const int P = state.PredictorCount;
    std::vector<double>& A = work.Matrix;
    std::vector<double>& B = work.Coefficients;
    A.assign(static_cast<std::size_t>(Q) * static_cast<std::size_t>(Q), 0.0);
    B.assign(static_cast<std::size_t>(Q) * static_cast<std::size_t>(J), 0.0);

    const MnaLayout layout = mna_layout(work);
    for (std::size_t p = 0; p < static_cast<std::size_t>(P); ++p) {
        const int category = layout.FirstCategory[p];
        const int parameter = layout.FirstParameter[p];
        for (int c = 0; c < work.CategoriesPerPredictor[p] - 1; ++c) {
            const double weight = work.CategoryWeights[static_cast<std::size_t>(category + c - 1)];
            // The constant's row and column are the category weights already counted, so the pass
            // over the cases need not touch them.
            A[cell(1, parameter + c, Q)] = weight;
            A[cell(parameter + c, 1, Q)] = weight;
        }
    }
    A[cell(1, 1, Q)] = state.SumOfWeights;
    for (int k = 1; k <= J; ++k) B[cell(1, k, Q)] = work.DependentWeights[static_cast<std::size_t>(k - 1)];

    work.ParameterIndex.assign(static_cast<std::size_t>(P), 0);
    std::vector<int>& index = work.ParameterIndex;
    const auto& codes = work.DependentCodes;
    const MnaCaseRecords& records = work.Records;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::int32_t* record = records[r];
        const int k = static_cast<int>(std::lower_bound(codes.begin(), codes.end(), record[P]) - codes.begin()) + 1;
        const double w = state.weighted() ? static_cast<double>(records.Weights[r]) : 1.0;
        for (int p = 0; p < P; ++p) {
            const auto up = static_cast<std::size_t>(p);
            const int j = mna_parameter_of(work, layout, up, record[p]);
            // Stored before the inner loop, which reads the entries up to and including p. Later
            // entries may still belong to the previous case and are not looked at.
            index[up] = j;
            if (j == 0) continue;
            B[cell(j, k, Q)] += w;
            // Parameters grow with the predictor, so this fills the diagonal and the part above
            // it. A case with parameters 3, 0 and 5 adds its weight to (3,3), (3,5) and (5,5); the
            // reference category adds nothing.
            for (int q = 0; q <= p; ++q)
                if (index[static_cast<std::size_t>(q)] > 0) A[cell(index[static_cast<std::size_t>(q)], j, Q)] += w;
        }
    }
    // Copies the upper part to the lower one. Row and column 1 were both set above, so the copy
    // starts at column 2.
    for (int i = 3; i <= Q; ++i)
        for (int j = 2; j < i; ++j) A[cell(i, j, Q)] = A[cell(j, i, Q)];
}

// Overwrites a with both factors: the multipliers below the pivots, with a diagonal of ones
// understood, and the upper factor from the pivots on. Rows stay where they are and pivot gives
// their order, so the solver has to be passed the same pivot. False means that a row or a pivot
// column was exactly 0.
bool factor_scaled_pivot(std::vector<double>& a, int n, std::vector<int>& pivot) {
    std::vector<double> scale(static_cast<std::size_t>(n));
    pivot.resize(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        pivot[static_cast<std::size_t>(i - 1)] = i;
        double largest = 0.0;
        for (int j = 1; j <= n; ++j) largest = std::max(largest, std::abs(a[cell(i, j, n)]));
        if (largest == 0.0) return false;
        scale[static_cast<std::size_t>(i - 1)] = 1.0 / largest;
    }
    const auto row = [&pivot](int i) { return pivot[static_cast<std::size_t>(i - 1)]; };
    for (int m = 1; m < n; ++m) {
        int chosen = m;
        double largest = 0.0;
        for (int l = m; l <= n; ++l) {
            // Each size is measured against the largest element of its original row. Of the rows
            // (1, 1000) and (1, 1) the second is chosen, although both begin with 1.
            const double size = std::abs(a[cell(row(l), m, n)]) * scale[static_cast<std::size_t>(row(l) - 1)];
            if (size > largest) {
                largest = size;
                chosen = l;
            }
        }
        if (largest == 0.0) return false;
        std::swap(pivot[static_cast<std::size_t>(m - 1)], pivot[static_cast<std::size_t>(chosen - 1)]);
        const int top = row(m);
        for (int i = m + 1; i <= n; ++i) {
            const int r = row(i);
            const double f = a[cell(r, m, n)] / a[cell(top, m, n)];
            a[cell(r, m, n)] = f;
            for (int j = m + 1; j <= n; ++j) a[cell(r, j, n)] -= f * a[cell(top, j, n)];
        }
    }
    // The loop stops before the last pivot, so it is tested here; the back substitution divides by
    // it.
    return a[cell(row(n), n, n)] != 0.0;
}

// Solves forward with the multipliers, then backward with the upper factor. The right-hand side is
// read in pivot order while x is being written, so b must not point into x.
void solve_factored_system(const std::vector<double>& factors, int n, const std::vector<int>& pivot,
                           const double* b, std::vector<double>& x) {
    x.resize(static_cast<std::size_t>(n));
    const auto row = [&pivot](int i) { return pivot[static_cast<std::size_t>(i - 1)]; };
    const auto X = [&x](int i) -> double& { return x[static_cast<std::size_t>(i - 1)]; };
    for (int i = 1; i <= n; ++i) {
        double sum = b[row(i) - 1];
        for (int j = 1; j < i; ++j) sum -= factors[cell(row(i), j, n)] * X(j);
        X(i) = sum;
    }
    for (int i = n; i >= 1; --i) {
        double sum = X(i);
        for (int j = i + 1; j <= n; ++j) sum -= factors[cell(row(i), j, n)] * X(j);
        X(i) = sum / factors[cell(row(i), i, n)];
    }
}

bool refine_solution(const std::vector<double>& a, const std::vector<double>& factors, int n,
                     const std::vector<int>& pivot, const double* b, std::vector<double>& x, int& digits) {
    double xmax = 0.0;
    for (const double v : x) xmax = std::max(xmax, std::abs(v));
    // A zero solution has nothing to measure a correction against; it counts as converged and
    // leaves digits as the caller set it.
    if (xmax == 0.0) return true;
    const double tolerance = kTolerance * xmax;
    std::vector<double> r(static_cast<std::size_t>(n));
    std::vector<double> dx;
    for (int t = 1;; ++t) {
        if (t > kMaxCorrections) return false;
        for (int i = 1; i <= n; ++i) {
            double sum = b[i - 1];
            // Uses the matrix as it was before factoring, so the residual shows the error that the
            // factoring and the solving left in x.
            for (int j = 1; j <= n; ++j) sum -= a[cell(i, j, n)] * x[static_cast<std::size_t>(j - 1)];
            r[static_cast<std::size_t>(i - 1)] = sum;
        }
        solve_factored_system(factors, n, pivot, r.data(), dx);
        double dmax = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double before = x[i];
            x[i] += dx[i];
            dmax = std::max(dmax, std::abs(x[i] - before));
        }
        // Only the first correction is judged. A relative change of 0.003 gives 0.5 + 2.52, cut to
        // 3 digits; the floor of 1e-4 limits the result to 4.
        if (t == 1) digits = static_cast<int>(0.5 - std::log10(std::max(dmax / xmax, kTolerance)));
        if (dmax <= tolerance) return true;
    }
}

void solve_mna_equations() {
    const MnaState& state = mna_state();
    MnaWork& work = mna_work();
    const int Q = state.ParameterCount;
    const int J = state.DependentCodeCount;
    // The factoring works on a copy because refine_solution still needs the matrix itself.
    work.Factors = work.Matrix;
    if (!factor_scaled_pivot(work.Factors, Q, work.PivotOrder)) {
        // After this abort Coefficients still holds the right-hand sides, so the caller must test
        // the flag before using it as a solution.
        core::print_line("0*****SINGULAR MATRIX");
        core::set_abort_flag();
        return;
    }
    // The solutions are written over Coefficients column by column, while the refinement reads the
    // right-hand side again; hence the copy.
    work.BuiltRightHandSides = work.Coefficients;
    int minimum = kStartDigits;
    std::vector<double> x;
    for (int k = 1; k <= J; ++k) {
        const double* b = work.BuiltRightHandSides.data() + cell(1, k, Q);
        solve_factored_system(work.Factors, Q, work.PivotOrder, b, x);
        int digits = kStartDigits;
        // A column that does not converge gives a warning but no abort, and its last corrected
        // values are stored like the others.
        if (!refine_solution(work.Matrix, work.Factors, Q, work.PivotOrder, b, x, digits))
            core::print_line("0*****WARNING; Matrix does not converge");
        std::copy(x.begin(), x.end(), work.Coefficients.begin() + static_cast<std::ptrdiff_t>(cell(1, k, Q)));
        minimum = std::min(minimum, digits);
    }
    work.MinimumDigits = minimum;
    core::print_line("0The minimum number of significant digits in the solution vectors is " +
                     std::to_string(minimum));
}

}  // namespace kalv::regression
