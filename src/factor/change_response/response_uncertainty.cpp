// Response uncertainty: the joint distribution of two answers given at one
// moment, P(I0,J0), estimated by removing the panel's transitions from a
// table, and the statistics derived from it.
#include "factor/change_response/change_response.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/session_settings.h"

#include <cmath>

namespace kalv::factor {
namespace {

// Recovers the same-moment joint table by multiplying a turnover table by the inverse of its
// transition probabilities, then derives covariances and contagion from it. run_response_analysis
// is the entry: it calls estimate_response, prints both scalings of the result, and only when all
// output is wanted passes pj to compute_response_statistics. The square arrays are stored by
// columns, 1-based, with totals in row and column n + 1, so each column takes n + 1 places.
std::size_t cell(int n, int i, int j) { return static_cast<std::size_t>((j - 1) * (n + 1) + i - 1); }

// With a page length of 60 and 10 lines wanted, a line count of 50 starts a new page and 49 does
// not.
void make_room(int lines) {
    if (core::listing_state().LineCount + lines >= core::session_settings().PageLength) core::start_new_page();
}

using core::cancelled;

}  // namespace

bool estimate_response(const TransitionTable& table, const std::vector<double>& probabilities,
                       ResponseEstimate& estimate) {
    const int n = table.n;
    // The inverse is packed n by n, without the totals that probabilities has room for, so its
    // stride is n and not the n + 1 of cell.
    std::vector<double> inverse(static_cast<std::size_t>(n * n));
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) inverse[static_cast<std::size_t>((j - 1) * n + i - 1)] = probabilities[cell(n, i, j)];
    int error = 0;
    core::invert_general_matrix(inverse, n, n, error);
    // A singular matrix returns before estimate is touched.
    if (error != 0) return false;
    const double total = table.at(n + 1, n + 1);
    estimate.n = n;
    estimate.pj.assign(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0);
    estimate.pr = estimate.pj;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double sum = 0.0;
            // Row i of the table times column j of the inverse. The table is P(I0,J0) times the
            // transitions, so this product undoes them and leaves the joint counts of time 0.
            for (int l = 1; l <= n; ++l) sum += table.at(i, l) * inverse[static_cast<std::size_t>((j - 1) * n + l - 1)];
            estimate.pj[cell(n, i, j)] = sum / total;
            // Divides by the geometric mean of the two row totals: a sum of 20 with totals 40 and
            // 90 gives 20 / 60 = 0.333.
            estimate.pr[cell(n, i, j)] = sum / std::sqrt(table.at(i, n + 1) * table.at(j, n + 1));
        }
    // The totals are needed beyond printing, as compute_response_statistics takes its marginals
    // and grand total from them.
    add_table_totals(estimate.pj, n);
    add_table_totals(estimate.pr, n);
    return true;
}

ResponseStatistics compute_response_statistics(const std::vector<double>& pj, int n) {
    ResponseStatistics s;
    const double total = pj[cell(n, n + 1, n + 1)];
    // Row totals serve as the marginal for both i and j; the column totals are not consulted.
    const auto row_total = [&](int i) { return pj[cell(n, i, n + 1)]; };
    const auto p = [&](int i) { return row_total(i) / total; };
    const std::size_t size = static_cast<std::size_t>((n + 1) * (n + 1));
    s.covariances.assign(size, 0.0);
    s.independent_elements.assign(size, 0.0);
    s.contagion.assign(size, 0.0);
    s.relative_marginals.assign(size, 0.0);
    // Zero covariances or an M* of 1 divide by zero: the values are what the arithmetic gives.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const double cov = pj[cell(n, i, j)] / total - row_total(i) * row_total(j) / (total * total);
            s.covariances[cell(n, i, j)] = cov;
            // Compares the variance or covariance of a single independent draw with the one found.
            // For p = 0.5 and a diagonal cell of 0.3, cov is 0.05, M* is 0.25 / 0.05 = 5 and the
            // contagion 1 / 4 = 0.25. Off the diagonal the single-draw covariance is negative,
            // hence the minus.
            const double m = i == j ? p(i) * (1.0 - p(i)) / cov : -p(i) * p(j) / cov;
            s.independent_elements[cell(n, i, j)] = m;
            s.contagion[cell(n, i, j)] = 1.0 / (m - 1.0);
            // Totals of 30 and 10 give 0.75 one way and 0.25 the other; the diagonal gives 0.5.
            s.relative_marginals[cell(n, i, j)] = row_total(i) / (row_total(j) + row_total(i));
        }
    for (std::vector<double>* m : {&s.covariances, &s.independent_elements, &s.contagion, &s.relative_marginals})
        add_table_totals(*m, n);
    return s;
}

// Returns false both for a singular matrix and for a cancelled listing, with the abort flag set in
// either case, so a caller need not tell them apart.
bool run_response_analysis(const TransitionTable& table, const std::vector<double>& probabilities, int k,
                           bool print_all) {
    const int n = table.n;
    ResponseEstimate estimate;
    if (!estimate_response(table, probabilities, estimate)) {
        core::report_error("Matrix is singular");
        core::set_abort_flag();
        return false;
    }
    const std::string digit = std::to_string(k);
    const std::string_view plain = "00000000220010000000000";
    make_room(10);
    core::print_matrix(estimate.pj, n, n, n + 1, {}, {}, 6, 3, plain,
                       "\\P(I0,J0) USING P(I0,J" + digit + ") AND TRANSITION PROBABILITIES FOR TIME 0-" + digit, {},
                       {});
    if (!cancelled()) {
        make_room(10);
        core::print_matrix(estimate.pr, n, n, n + 1, {}, {}, 6, 3, plain, "\\P(I0,J0)/(P(I0)*P(J0))", {}, {});
    }
    if (!cancelled() && print_all) {
        const ResponseStatistics s = compute_response_statistics(estimate.pj, n);
        const std::string_view with_totals = "00001000220010000000000";
        core::print_matrix(s.covariances, n, n, n + 1, {}, {}, 8, 3, "00000000210010000000000", "\\COVARIANCES", {},
                           {});
        const std::pair<const std::vector<double>*, const char*> tables[] = {
            {&s.independent_elements, "\\M*, NUMBER OF INDEPENDENT ELEMENTS IN RESPONSE"},
            {&s.contagion, "\\CONTAGION PARAMETER FOR ELEMENTS (C)"},
            {&s.relative_marginals, "\\RELATIVE MARGINALS (Pi/(Pi+Pj)"},
        };
        for (const auto& [matrix, title] : tables) {
            if (cancelled()) break;
            core::print_matrix(*matrix, n + 1, n + 1, n + 1, {}, {}, 8, 3, with_totals, title, {}, {});
        }
    }
    // Cancelling during any of the prints above ends up here, since those steps skip the rest
    // instead of returning.
    if (cancelled()) {
        core::set_abort_flag();
        return false;
    }
    return true;
}

}  // namespace kalv::factor
