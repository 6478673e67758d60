// The transition rates of a continuous-time Markov process fitted to a
// turnover table (the fixed point Q = P - I - sum over m >= 2 of Q^m / m!,
// with the rates the pattern forbids held at zero), and exp(Q t) by its
// series. The stopping rules are part of the results: printed values
// depend on where the iterations stop.
#include "factor/change_response/change_response.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/matrix/numerics.h"
#include "core/text/field_format.h"

#include <utility>

namespace kalv::factor {
namespace {

// Estimates a rate matrix by repeated substitution and turns rates back into probabilities for a
// given time. Both directions build their power series one row at a time with times_rates and stop
// it with negligible, so they share one rule for truncation. print_transition_rates reports
// whichever of the three outcomes the estimate ended in. compute_panel_probabilities stands apart:
// it combines two tables from a common first wave into one, with the totals that
// estimate_transition_rates divides by.
double square(double x) { return x * x; }

// The row vector s times the n x n part of q (leading dimension n + 1).
std::vector<double> times_rates(const std::vector<double>& s, const std::vector<double>& q, int n, double scale) {
    // A separate vector is needed because every element of the product reads the whole of s.
    std::vector<double> result(static_cast<std::size_t>(n), 0.0);
    for (int j = 1; j <= n; ++j) {
        double sum = 0.0;
        for (int k = 1; k <= n; ++k)
            sum += s[static_cast<std::size_t>(k - 1)] * q[static_cast<std::size_t>((j - 1) * (n + 1) + k - 1)];
        result[static_cast<std::size_t>(j - 1)] = sum * scale;
    }
    return result;
}

// The tolerance applies to squares: 0.000001 means elements below 0.001 in size. The negated
// comparison makes a NaN count as not negligible, so such a series runs to its limit instead of
// passing as ended.
bool negligible(const std::vector<double>& s, double tolerance) {
    for (const double x : s)
        if (!(square(x) < tolerance)) return false;
    return true;
}

}  // namespace

RateEstimate estimate_transition_rates(const TransitionTable& table, const std::vector<double>& pattern,
                                       const RateLimits& limits) {
    const int n = table.n;
    const auto index = [n](int i, int j) { return static_cast<std::size_t>((j - 1) * (n + 1) + i - 1); };
    // The pattern is packed n by n, so its stride is n where index uses n + 1.
    const auto allowed = [&](int i, int j) { return pattern[static_cast<std::size_t>((j - 1) * n + i - 1)] != 0.0; };
    // An empty row gives 0 / 0; if it has an allowed move, the NaN spreads into the series and the
    // estimate ends as series_too_long.
    const auto proportion = [&](int i, int j) { return table.at(i, j) / table.at(i, n + 1); };

    RateEstimate estimate;
    estimate.n = n;
    std::vector<double>& q = estimate.q;
    q.assign(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            if (i != j && allowed(i, j)) {
                // The start takes the observed moves as rates, with the diagonal making each row
                // sum to zero: proportions 0.8 and 0.2 in row 1 give -0.2 and 0.2.
                q[index(i, j)] = proportion(i, j);
                q[index(i, i)] -= q[index(i, j)];
            }

    for (estimate.iterations = 1;; ++estimate.iterations) {
        // The new rates go into x while q stays fixed for the whole pass, so the order of the rows
        // does not matter.
        std::vector<double> x(q.size(), 0.0);
        for (int r = 1; r <= n; ++r) {
            // The identity is not subtracted here because the diagonal is replaced after the
            // series anyway.
            for (int j = 1; j <= n; ++j) x[index(r, j)] = proportion(r, j);
            std::vector<double> s(static_cast<std::size_t>(n));
            for (int j = 1; j <= n; ++j) s[static_cast<std::size_t>(j - 1)] = q[index(r, j)];
            bool ended = false;
            for (int m = 2; m <= limits.max_terms; ++m) {
                // s holds row r of Q^(m-1) / (m-1)!, so one more product scaled by 1 / m gives the
                // next term without computing a factorial.
                s = times_rates(s, q, n, 1.0 / m);
                for (int j = 1; j <= n; ++j) x[index(r, j)] -= s[static_cast<std::size_t>(j - 1)];
                if (negligible(s, limits.tolerance)) {
                    ended = true;
                    break;
                }
            }
            if (!ended) {
                estimate.series_too_long = true;
                return estimate;
            }
            // Powers of Q reach forbidden cells by detours, such as 1 to 2 to 3 where 1 to 3 is
            // forbidden, so these must be cleared on every pass, before the diagonal is summed.
            for (int j = 1; j <= n; ++j)
                if (j != r && !allowed(r, j)) x[index(r, j)] = 0.0;
        }
        for (int r = 1; r <= n; ++r) {
            double sum = 0.0;
            for (int j = 1; j <= n; ++j)
                if (j != r) sum += x[index(r, j)];
            x[index(r, r)] = -sum;
        }
        bool settled = true;
        for (int i = 1; i <= n && settled; ++i)
            for (int j = 1; j <= n; ++j)
                if (!(square(x[index(i, j)] - q[index(i, j)]) < 400.0 * limits.tolerance)) {
                    settled = false;
                    break;
                }
        // Taken over before the test, so the caller gets the newest pass whether or not it
        // settled.
        q = std::move(x);
        if (settled) {
            estimate.converged = true;
            return estimate;
        }
        // With a limit of 10, an unsettled tenth pass returns its rates and an iteration count of
        // 11.
        if (estimate.iterations + 1 > limits.max_iterations) {
            estimate.iterations = limits.max_iterations + 1;
            return estimate;
        }
    }
}

std::vector<double> compute_transition_probabilities(const RateEstimate& rates, double time,
                                                     const RateLimits& limits) {
    const int n = rates.n;
    const auto index = [n](int i, int j) { return static_cast<std::size_t>((j - 1) * (n + 1) + i - 1); };
    std::vector<double> result(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0);
    for (int d = 1; d <= n; ++d) {
        result[index(d, d)] = 1.0;
        // Set rather than summed: rows of Q sum to zero, so the added terms leave a row total of 1
        // wherever the series stops.
        result[index(d, n + 1)] = 1.0;
        std::vector<double> s(static_cast<std::size_t>(n), 0.0);
        s[static_cast<std::size_t>(d - 1)] = 1.0;
        bool ended = false;
        for (int m = 1; m <= limits.max_terms; ++m) {
            // Makes s row d of (Qt)^m / m!. For a time of 2 the factors 2, 1 and 2/3 build up 2, 2
            // and 4/3.
            s = times_rates(s, rates.q, n, time / m);
            for (int j = 1; j <= n; ++j) result[index(d, j)] += s[static_cast<std::size_t>(j - 1)];
            if (negligible(s, limits.tolerance)) {
                ended = true;
                break;
            }
        }
        // The row keeps its sum so far.
        if (!ended) core::print_line("     " + core::format_int(limits.max_terms, 3) + " TERMS NOT ENOUGH");
    }
    // Includes the last column, so the corner becomes n.
    for (int j = 1; j <= n + 1; ++j) {
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) sum += result[index(i, j)];
        result[index(n + 1, j)] = sum;
    }
    return result;
}

void print_transition_rates(const RateEstimate& rates, std::string_view label, const RateLimits& limits) {
    if (rates.series_too_long) {
        core::print_line(" " + core::format_int(limits.max_terms + 1, 0) + " CYCLES NOT ENOUGH");
        return;
    }
    std::string title = "Q-MATRIX (TRANSITION RATES), NUMBER OF ITERATIONS: " + core::format_int(rates.iterations, 0);
    if (rates.converged) {
        core::print_line("-" + std::string(label));
    } else {
        // The failure goes without the label, its title with a blank of its own.
        title = " " + title + " FAILED TO CONVERGE";
    }
    const int n = rates.n;
    core::print_matrix(rates.q, n, n, n + 1, {}, {}, 6, 3, "00000000220010000000000", title, {}, {});
}

// Computes the inverse of table1 times table2, which cancels the common wave 0 and leaves the
// transitions between the later waves. If table1 is diagonal with 50 and 50, a table2 row of 40
// and 10 becomes 0.8 and 0.2. panel must not be table2 itself, as its cells are zeroed before
// table2 is read; on failure it is left alone.
bool compute_panel_probabilities(const TransitionTable& table1, const TransitionTable& table2,
                                 TransitionTable& panel) {
    const int n = table1.n;
    std::vector<double> inverse(static_cast<std::size_t>(n * n));
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) inverse[static_cast<std::size_t>((j - 1) * n + i - 1)] = table1.at(i, j);
    int error = 0;
    core::invert_general_matrix(inverse, n, n, error);
    if (error != 0) return false;
    panel.n = n;
    panel.cells.assign(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k)
                sum += inverse[static_cast<std::size_t>((k - 1) * n + i - 1)] * table2.at(k, j);
            panel.at(i, j) = sum;
        }
    add_table_totals(panel.cells, n);
    return true;
}

}  // namespace kalv::factor
