// MCA's iteration: Gauss-Seidel sweeps over the categories in category
// order, each coefficient set to its unadjusted deviation less what the
// other predictors' current coefficients explain through the bivariate
// tables; new values count at once for the categories that follow.
#include "regression/mca/mca.h"

#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <cmath>
#include <string>

namespace kalv::regression {
namespace {

constexpr int kTraceWidth = 13;
constexpr int kTraceDecimals = 6;
constexpr std::string_view kTraceOptions = "00000000100010000000000";

// s: the weight sums of category a of predictor p with every category of
// every other predictor, times those categories' current coefficients.
double explained_by_others(const McaWork& work, std::size_t p, std::size_t a, std::size_t n) {
    // Each pair's table is stored once, under the lower-numbered predictor first, with that
    // predictor's category running fastest. So kp is the stride when p comes first in the pair,
    // and kq the stride when q does.
    const auto kp = static_cast<std::size_t>(work.CategoriesPerPredictor[p]);
    double s = 0.0;
    for (std::size_t q = 0; q < n; ++q) {
        if (q == p) continue;
        const auto kq = static_cast<std::size_t>(work.CategoriesPerPredictor[q]);
        const double* coefficients = work.Coefficients.data() + work.FirstCategory[q];
        if (p < q) {
            // Block (p, q): p's categories index the rows.
            const double* cross = work.Cross.data() +
                                  work.PairOffset[static_cast<std::size_t>(mca_pair_index(
                                      static_cast<int>(p), static_cast<int>(q), static_cast<int>(n)))] +
                                  a;
            // With kp = 3 and a = 1 this reads elements 1, 4, 7 and so on: one fixed category of
            // p, stepping through q's categories.
            for (std::size_t b = 0; b < kq; ++b) s += cross[b * kp] * coefficients[b];
        } else {
            const double* cross = work.Cross.data() +
                                  work.PairOffset[static_cast<std::size_t>(mca_pair_index(
                                      static_cast<int>(q), static_cast<int>(p), static_cast<int>(n)))] +
                                  a * kq;
            // Here q comes first in the pair, so its categories lie next to each other within the
            // stretch that starts at a * kq.
            for (std::size_t b = 0; b < kq; ++b) s += cross[b] * coefficients[b];
        }
    }
    return s;
}

void print_trace(const McaWork& work, int sweep) {
    const std::vector<int> codes(work.CategoryCodes.begin(), work.CategoryCodes.end());
    const int k = static_cast<int>(work.Coefficients.size());
    core::print_matrix(work.Coefficients, 1, k, 1, {}, codes, kTraceWidth, kTraceDecimals, kTraceOptions,
                       "COEFFICIENTS FOR INTERATION " + core::format_int(sweep, 0), {}, {});
}

// Called only when no sweep passed the test, so Previous holds the values before the extra, final
// sweep and Coefficients the values after it.
void print_not_met_table(const McaState& state, const McaWork& work) {
    const int n = state.PredictorCount;
    const int last = work.CategoriesPerPredictor[static_cast<std::size_t>(n - 1)];
    if (core::listing_state().LineCount + 5 + 2 * n * last >= core::session_settings().PageLength)
        core::start_new_page();
    // Leaving quietly is enough: the caller tests the flag again after this returns and turns it
    // into an abort.
    if (core::run_status().CancelFlag) return;
    core::print_line(
        "0        RESULTS OF CONVERGENCE TEST NOT MET OR NO TEST\\0    ?         ?       NEXT TO LAST         "
        "FINAL\\  VARIABLE   CLASS      COEFFICIENT      COEFFICIENT      DIFFERENCE");
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    // Runs on across predictors without a restart, which relies on the categories lying one
    // predictor after another in the work arrays.
    std::size_t g = 0;
    for (int p = 1; p <= n; ++p) {
        const std::string identifier = "0" + core::format_variable_number(table.entry(p).number, 8, true) + "   ";
        for (int c = 0; c < work.CategoriesPerPredictor[static_cast<std::size_t>(p - 1)]; ++c, ++g) {
            const double previous = work.Previous[g];
            const double coefficient = work.Coefficients[g];
            core::print_line(identifier + core::format_int(work.CategoryCodes[g], 5) + " " +
                             core::format_exponent(previous, 17, 6) + core::format_exponent(coefficient, 17, 6) +
                             core::format_exponent(coefficient - previous, 17, 6));
        }
    }
}

}  // namespace

// Turns the criterion into the largest change of a coefficient that still counts as no change.
// GrandMean must be set before the call, since two of the tests use it.
double mca_tolerance(const McaState& state) {
    switch (state.Test) {
        case kMcaTestMean:
            // A criterion of 0.005 with a grand mean of -40 gives 0.2; the absolute value keeps a
            // negative mean from making the bound negative.
            return std::abs(state.Criterion * state.GrandMean);
        case kMcaTestCutoff:
            // As given: a negative criterion can never be met.
            return state.Criterion;
        case kMcaTestRatio: {
            // Without weights TotalWeight equals CaseTotal, and d is the usual N - 1: 100 cases
            // give 99. With weights the same correction is scaled to the weight sum.
            const double d = state.TotalWeight - state.TotalWeight / state.CaseTotal;
            const double variance = state.Total.sum_of_squares() / d;
            return std::abs(state.Criterion * std::sqrt(variance / d) / state.GrandMean);
        }
        default:
            // With no test the bound is zero, so any change at all keeps the sweeps going until
            // the iteration limit.
            return 0.0;
    }
}

// Needs the moments, weights and pair tables already filled. Leaves the grand mean, the sweep
// count and the coefficients in the shared state and work area for the report.
void iterate_mca_coefficients() {
    McaState& state = mca_state();
    McaWork& work = mca_work();
    const auto n = static_cast<std::size_t>(state.PredictorCount);
    const std::size_t k = work.CategoryCodes.size();

    // Has to come before mca_tolerance, which reads it.
    state.GrandMean = state.Total.mean();
    const double tolerance = mca_tolerance(state);
    std::vector<double> deviation(k, 0.0);
    // Categories without weight keep a deviation of zero and are passed over in the sweeps, so
    // nothing is divided by their weight and they add nothing to the others' sums.
    for (std::size_t g = 0; g < k; ++g)
        if (work.Weights[g] != 0.0) deviation[g] = mca_mean_deviation(work.Moments[g], state.Total);
    work.Coefficients = deviation;
    work.Previous = deviation;

    int t = 0;
    bool converged = false;
    for (;;) {
        ++t;
        int changed = 0;
        // With MaxIterations = 3, sweeps 1 to 3 are ordinary and sweep 4 is the last one, which
        // also saves the values it replaces.
        const bool last = t > state.MaxIterations;
        for (std::size_t p = 0; p < n; ++p) {
            const auto first = static_cast<std::size_t>(work.FirstCategory[p]);
            for (std::size_t a = 0; a < static_cast<std::size_t>(work.CategoriesPerPredictor[p]); ++a) {
                const std::size_t g = first + a;
                if (work.Weights[g] == 0.0) continue;
                // Dividing by the category's weight gives the mean of the others' coefficients
                // over its cases. A weight of 10 split as 4 at coefficient 2 and 6 at -1 gives 2 /
                // 10 = 0.2, so a deviation of 1.5 becomes 1.3.
                const double updated = deviation[g] - explained_by_others(work, p, a, n) / work.Weights[g];
                if (std::abs(updated - work.Coefficients[g]) > tolerance) ++changed;
                // Must precede the assignment below, or the table would show the final value
                // twice.
                if (last) work.Previous[g] = work.Coefficients[g];
                work.Coefficients[g] = updated;
            }
        }
        // Tested ahead of the limits, so the extra sweep can still end as converged.
        if (changed == 0) {
            converged = true;
            break;
        }
        if (t < state.MaxIterations) {
            if (state.Trace) print_trace(work, t);
            if (core::run_status().CancelFlag) break;
            continue;
        }
        if (t == state.MaxIterations) continue;  // one more sweep, which keeps the one before
        break;
    }
    state.Sweeps = t;
    // A cancel inside the loop leaves converged false, so it is caught here before the table for
    // an unmet test could be printed.
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    if (!converged) print_not_met_table(state, work);
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    core::print_line("0RESULTS BASED ON ITERATION " + core::format_int(t, 0));
}

}  // namespace kalv::regression
