// Partial correlations of a group: each variable's standardized regression on
// all the others, and from those the partial correlation of every pair given
// the rest, with the multiple R-squares on the diagonal.
#include "core/cases/unit_sets.h"
#include "core/correlation/correlation_engine.h"
#include "core/correlation/correlation_pass.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/positions.h"
#include "core/text/field_format.h"

#include <cmath>
#include <string>
#include <vector>

namespace kalv::core {

namespace {

constexpr PrintMatrixOptions kFullMatrixOptions = "0000010000001000000000 ";
constexpr PrintMatrixOptions kLowerTriangleOptions = "0000010000001100000000 ";

// Both callers return straight after this, so neither matrix is printed.
void cannot_compute(std::string_view reason) {
    print_line(reason);
    print_line("0Partial correlations can't be computed");
}

// "V12", or "R3" for a recode variable.
std::string triplet_variable(int number) {
    // A recode variable's number is negative: -3 gives "V-3", and replacing its first two
    // characters leaves "R3".
    std::string text = "V" + format_int(number, 0);
    if (number < 0) text.replace(0, 2, "R");
    return text;
}

}  // namespace

// Solves one regression per variable, keeps the coefficients in one n by n table, and takes both
// the R-squares and the partials from it. Inconsistent triplets are listed but do not stop the
// work.
void compute_partial_correlations(std::span<const double> correlations) {
    const CorrelationModuleData& data = correlation_module_data();
    if (data.UndefinedCorrelationSeen) {
        cannot_compute("0***** Undefined correlation detected");
        return;
    }
    const int n = data.AnalysisCount;
    const std::vector<int>& list = correlation_variable_list();
    const UnitSetBlock& block = unit_set(data.InputSet);
    print_line("0Partial Correlations");
    // The group's own correlations, as just stored under its matrix number.
    print_line("0Using matrix " + format_int(data.CorrelationMatrixNumber, 0) + "  CORRELATIONS");

    // Reads a packed triangle that leaves out the diagonal, hence the 1 for i = j and the larger
    // index less 1: r(1, 2) is at packed place (1, 1), r(3, 2) at (2, 2).
    const auto r = [&correlations](int i, int j) {
        if (i == j) return 1.0;
        return correlations[at(i < j ? get_packed_index(i, j - 1) : get_packed_index(j, i - 1))];
    };

    for (int i = 1; i <= n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            for (int k = j + 1; k <= n; ++k) {
                const double a = r(i, j), b = r(i, k), c = r(j, k);
                // The determinant of the three variables' own correlation matrix, which
                // correlations over one set of cases cannot make negative. With a = b = 0.9 and c
                // = -0.9 it is 1 - 2.43 - 1.458 = -2.888, so the triplet is listed; exactly 0 is
                // listed too.
                if (1.0 - a * a - b * b - c * c + 2.0 * a * b * c <= 0.0)
                    print_line("0Inconsistent triplet: " + triplet_variable(list[at(i)]) + " " +
                               triplet_variable(list[at(j)]) + " " + triplet_variable(list[at(k)]));
            }
        }
    }

    // B(i, g) at (g - 1) n + i - 1: the coefficient of g predicting i.
    std::vector<double> betas(static_cast<std::size_t>(n * n), 0.0);
    std::vector<double> work(static_cast<std::size_t>(n * (n + 1) / 2));
    std::vector<int> order(static_cast<std::size_t>(n));
    std::vector<int> status(static_cast<std::size_t>(n));
    for (int dependent = 1; dependent <= n; ++dependent) {
        // The other variables first, the dependent one last.
        int next = 0;
        for (int g = 1; g <= n; ++g)
            if (g != dependent) order[static_cast<std::size_t>(next++)] = g;
        order[at(n)] = dependent;
        // Refilled for each dependent variable, because the sweep works in place. For n = 3 and
        // dependent 2 the order is 1, 3, 2.
        for (int a = 1; a <= n; ++a)
            for (int b = 1; b <= a; ++b) work[at(get_packed_index(a, b))] = r(order[at(a)], order[at(b)]);
        std::fill(status.begin(), status.end(), 1);
        double determinant = 0.0;
        int error = 0;
        sweep_packed_matrix(work, 1, n - 1, n, status, 1, determinant, error);
        if (error != 0) {
            cannot_compute("0***** Matrix is singular");
            return;
        }
        // The swept block holds the inverse of the others' correlations.
        for (int a = 1; a < n; ++a) {
            double beta = 0.0;
            // The inverse times the predictors' correlations with the dependent variable solves
            // the normal equations of standardized variables.
            for (int b = 1; b < n; ++b) beta += work[at(get_packed_index(a, b))] * r(order[at(b)], dependent);
            betas[at((order[at(a)] - 1) * n + dependent)] = beta;
        }
    }

    const std::vector<int> numbers(list.begin(), list.begin() + n);
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i)
        names.push_back(i <= static_cast<int>(block.variables.names.size()) ? block.variables.names[at(i)]
                                                                            : std::string(24, ' '));
    print_matrix(betas, n, n, n, numbers, numbers, 10, 4, kFullMatrixOptions,
                 "\\STANDARDIZED PARTIAL REGRESSION COEFFICIENTS (BETAS)", names, names);
    if (run_status().CancelFlag || aborted()) return;

    const auto beta = [&betas, n](int i, int g) { return betas[at((g - 1) * n + i)]; };
    std::vector<double> partials(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 1; i <= n; ++i) {
        // For standardized variables R-square is the sum of correlation times beta: 0.6 * 0.5 +
        // 0.4 * 0.25 gives 0.4.
        double r_squared = 0.0;
        for (int g = 1; g <= n; ++g)
            if (g != i) r_squared += r(i, g) * beta(i, g);
        partials[at((i - 1) * n + i)] = r_squared;
    }
    for (int t = 1; t <= n; ++t) {
        for (int j = t + 1; j <= n; ++j) {
            // The betas of a pair on each other multiply to the square of their partial
            // correlation and share its sign. Betas of -0.5 and -0.32 give m = 0.16 and a partial
            // of -0.4; a negative m has no real root, so 99 is stored.
            const double m = beta(t, j) * beta(j, t);
            const double partial = m >= 0.0 ? std::copysign(std::sqrt(m), beta(t, j)) : 99.0;
            partials[at((j - 1) * n + t)] = partial;
            partials[at((t - 1) * n + j)] = partial;
        }
    }
    print_matrix(partials, n, n, n, numbers, numbers, 10, 4, kLowerTriangleOptions,
                 "\\PARTIAL CORRELATIONS (Multiple R-squares on diagonal)", names, names);
}

}  // namespace kalv::core
