// The nominal statistics of TABLES, for two unordered classifications:
// Goodman and Kruskal's tau in both directions, Leik's marginally corrected D,
// and Goodman and Kruskal's lambda (symmetric and both asymmetric forms) with
// asymptotic standard errors; then the 2 x 2 and 3 x 3 agreement measures.
#include "descriptive/tables/table_statistics.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// A lambda below the first bound or above the second has no standard error.
constexpr double kLambdaNearZero = 0.0005;
// The comparisons in lambda_state are strict, so a lambda of exactly 0.0005 or 0.9994 still gets a
// standard error, while 0.0004 and 1.0 do not.
constexpr double kLambdaNearOne = 0.9994;
// NearZero and NearOne are handled alike further on, where the code asks just whether a state is
// Computed.
enum class LambdaState { Computed, NearZero, NearOne };

// A NaN fails both comparisons and comes out as Computed, so such a lambda goes on to the zero
// divisor test in lambda_standard_errors.
LambdaState lambda_state(double lambda) {
    if (lambda < kLambdaNearZero) return LambdaState::NearZero;
    if (lambda > kLambdaNearOne) return LambdaState::NearOne;
    return LambdaState::Computed;
}

// The margins and the largest cells of the table.
struct Margins {
    std::vector<double> rows, columns;              // totals
    std::vector<double> row_maxima, column_maxima;  // the largest cell of each
    double row_max_sum = 0.0, column_max_sum = 0.0;  // Rsum, Csum
    double largest_row = 0.0, largest_column = 0.0;  // Rmax, Cmax
    double n = 0.0;
};

// The table is addressed from 1, with the row totals in column nc + 1, the column totals in row nr
// + 1 and the grand total where they cross. At least one row and one column are required, because
// the largest totals are read through max_element, which has nothing to point at in an empty
// vector. The caller's 2 x 2 check ensures this.
Margins margins_of(const DenseTable& table) {
    const int nr = table.RowCount;
    const int nc = table.ColumnCount;
    Margins m;
    m.n = table.at(nr + 1, nc + 1);
    // The maxima start at 0, which suits cells that are counts: a row or column of zeros keeps a
    // maximum of 0.
    m.row_maxima.assign(static_cast<std::size_t>(nr), 0.0);
    m.column_maxima.assign(static_cast<std::size_t>(nc), 0.0);
    for (int i = 1; i <= nr; ++i) m.rows.push_back(table.at(i, nc + 1));
    for (int j = 1; j <= nc; ++j) m.columns.push_back(table.at(nr + 1, j));
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            double& row_max = m.row_maxima[static_cast<std::size_t>(i - 1)];
            double& column_max = m.column_maxima[static_cast<std::size_t>(j - 1)];
            row_max = std::max(row_max, table.at(i, j));
            column_max = std::max(column_max, table.at(i, j));
        }
    for (double v : m.row_maxima) m.row_max_sum += v;
    for (double v : m.column_maxima) m.column_max_sum += v;
    m.largest_row = *std::max_element(m.rows.begin(), m.rows.end());
    m.largest_column = *std::max_element(m.columns.begin(), m.columns.end());
    return m;
}

// 1-based positions of the totals that equal the largest.
std::vector<int> modal(const std::vector<double>& totals, double largest) {
    std::vector<int> positions;
    for (std::size_t k = 0; k < totals.size(); ++k)
        if (totals[k] == largest) positions.push_back(static_cast<int>(k + 1));
    return positions;
}

// The asymptotic standard errors of the three lambdas, each averaged over the
// pairs of a modal row and a modal column; 0 for a lambda not computed.
std::array<double, 3> lambda_standard_errors(const DenseTable& table, const Margins& m,
                                             const std::array<LambdaState, 3>& states) {
    std::array<double, 3> errors{};
    const double n = m.n;
    // u is the divisor of the symmetric lambda, and u - v is its numerator. For the cells 30, 10 /
    // 10, 50 the largest totals are 60 and 60 and the maxima sum to 80 and 80, so u = 80, v = 40
    // and lambda = 40 / 80 = 0.5.
    const double u = 2.0 * n - m.largest_row - m.largest_column;
    const double v = 2.0 * n - m.row_max_sum - m.column_max_sum;
    // X: the cells that are the largest of both their row and their column.
    double x = 0.0;
    for (int i = 1; i <= table.RowCount; ++i)
        for (int j = 1; j <= table.ColumnCount; ++j) {
            const double cell = table.at(i, j);
            if (cell == m.row_maxima[static_cast<std::size_t>(i - 1)] &&
                cell == m.column_maxima[static_cast<std::size_t>(j - 1)])
                x += cell;
        }

    const std::vector<int> modal_rows = modal(m.rows, m.largest_row);
    const std::vector<int> modal_columns = modal(m.columns, m.largest_column);
    // When totals tie for the largest, the choice of modal row and column is arbitrary and changes
    // sa, sb and w1, so the errors are worked out for each combination and averaged afterwards.
    for (int a : modal_rows) {
        for (int b : modal_columns) {
            // With the cells 30, 10 / 10, 50 and b = 2, the maximum 50 of row 2 lies in the column
            // but the 30 of row 1 does not, so sa = 50.
            double sa = 0.0;  // the row maxima that lie in column b
            for (int i = 1; i <= table.RowCount; ++i)
                if (table.at(i, b) == m.row_maxima[static_cast<std::size_t>(i - 1)])
                    sa += m.row_maxima[static_cast<std::size_t>(i - 1)];
            double sb = 0.0;  // the column maxima that lie in row a
            for (int j = 1; j <= table.ColumnCount; ++j)
                if (table.at(a, j) == m.column_maxima[static_cast<std::size_t>(j - 1)])
                    sb += m.column_maxima[static_cast<std::size_t>(j - 1)];

            const double w1 = m.largest_row + m.largest_column + m.row_max_sum + m.column_max_sum -
                              2.0 * (m.column_maxima[static_cast<std::size_t>(b - 1)] +
                                     m.row_maxima[static_cast<std::size_t>(a - 1)] + sb + sa);
            const double free_columns = n - m.largest_column;
            const double free_rows = n - m.largest_row;
            // The order is symmetric, A, B, the same as in states and in the caller's lambdas. For
            // the cells 30, 10 / 10, 50 the second entry is (100 - 80) * (80 + 60 - 100) = 800
            // over 40 cubed = 64000, which gives an error of sqrt(0.0125) = 0.112.
            const std::array<double, 3> numerators = {
                (4.0 * n + w1) * u * v - 2.0 * u * u * (n - x) - 2.0 * v * v * (n - table.at(a, b)),
                (n - m.row_max_sum) * (m.row_max_sum + m.largest_column - 2.0 * sa),
                (n - m.column_max_sum) * (m.column_max_sum + m.largest_row - 2.0 * sb)};
            const std::array<double, 3> divisors = {u * u * u * u, free_columns * free_columns * free_columns,
                                                    free_rows * free_rows * free_rows};
            for (std::size_t k = 0; k < 3; ++k) {
                if (states[k] != LambdaState::Computed) continue;
                // The number in the messages counts from 1: 1 is the symmetric lambda, 2 is A and
                // 3 is B.
                const std::string which = core::format_int(static_cast<long long>(k + 1), 0);
                // A divisor is 0 when all cases fall in one modal row or column. It depends on the
                // totals alone, so the message then appears once for each modal pair.
                if (divisors[k] == 0.0) {
                    core::print_line("-***** ASE(" + which + ") was not computed - zero divisor");
                } else if (numerators[k] / divisors[k] < 0.0) {
                    core::print_line("-***** ASE(" + which + ") was not computed - negative radicand");
                } else {
                    errors[k] += std::sqrt(numerators[k] / divisors[k]);
                }
            }
        }
    }
    const auto pairs = static_cast<double>(modal_rows.size() * modal_columns.size());
    // Two modal rows and one modal column with errors 0.10 and 0.12, for example, give 0.22 / 2 =
    // 0.11.
    if (pairs > 1.0)
        for (double& error : errors) error /= pairs;
    return errors;
}

std::string f4(double value) { return fixed_statistic(value, 0, 4); }

}  // namespace

// Tau B measures how well the rows predict the column, the direction of LAMBDA A; tau A measures
// the reverse. For the cells 30, 10 / 10, 50, by_rows is 68.33 and columns_squared / n is 52, so
// tau B = 16.33 / 48 = 0.340. Both results are handed back through the references as well as
// printed.
void compute_goodman_kruskal_tau(const DenseTable& table, double& tau_a, double& tau_b) {
    const int nr = table.RowCount;
    const int nc = table.ColumnCount;
    const double n = table.at(nr + 1, nc + 1);
    double by_rows = 0.0;     // sum n(i,j)^2 / r(i)
    double by_columns = 0.0;  // sum n(i,j)^2 / c(j)
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            const double cell = table.at(i, j);
            by_rows += quotient(cell * cell, table.at(i, nc + 1));
            by_columns += quotient(cell * cell, table.at(nr + 1, j));
        }
    double rows_squared = 0.0;
    double columns_squared = 0.0;
    for (int i = 1; i <= nr; ++i) rows_squared += table.at(i, nc + 1) * table.at(i, nc + 1);
    for (int j = 1; j <= nc; ++j) columns_squared += table.at(nr + 1, j) * table.at(nr + 1, j);
    tau_b = quotient(by_rows - columns_squared / n, n - columns_squared / n);
    tau_a = quotient(by_columns - rows_squared / n, n - rows_squared / n);
    core::print_line("0Goodman-Kruskal tau A = " + fixed_statistic(tau_a, 0, 3) + " tau B = " +
                     fixed_statistic(tau_b, 0, 3));
}

// D places the observed sum of squared cells between the value expected under independence, which
// gives 0, and the largest the margins allow, which gives 1.
void compute_leik_d(const DenseTable& table, double& d) {
    const int nr = table.RowCount;
    const int nc = table.ColumnCount;
    const double n = table.at(nr + 1, nc + 1);
    std::vector<double> rows, columns;
    for (int i = 1; i <= nr; ++i) rows.push_back(table.at(i, nc + 1));
    for (int j = 1; j <= nc; ++j) columns.push_back(table.at(nr + 1, j));
    // These sums must be taken before the pairing below, which uses up the totals in rows and
    // columns.
    double sr = 0.0, sc = 0.0, sn = 0.0;
    for (double r : rows) sr += r * r;
    for (double c : columns) sc += c * c;
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) sn += table.at(i, j) * table.at(i, j);

    // The largest sum of squares the margins allow: pair equal totals, then
    // take the larger remaining totals from each other, largest first.
    double s = 0.0;
    std::size_t first_row = 0, last_row = rows.size();           // the rows of the next pairing pass
    std::size_t first_column = 0, last_column = columns.size();  // and its columns
    // With row totals 40, 60 and column totals 30, 70 nothing matches at first. The step 60 leaves
    // 40, 0 and 30, 10; the step 30 leaves 10, 0 and 0, 10; the next pass pairs the two tens. So s
    // = 3600 + 900 + 100 = 4600.
    for (;;) {
        for (std::size_t i = first_row; i < last_row; ++i) {
            // Used-up totals are 0 and must be skipped, or they would be paired with each other.
            if (rows[i] == 0.0) continue;
            for (std::size_t j = first_column; j < last_column; ++j) {
                if (columns[j] != rows[i]) continue;
                s += rows[i] * rows[i];
                rows[i] = 0.0;
                columns[j] = 0.0;
                break;
            }
        }
        const auto row = static_cast<std::size_t>(std::max_element(rows.begin(), rows.end()) - rows.begin());
        const auto column =
            static_cast<std::size_t>(std::max_element(columns.begin(), columns.end()) - columns.begin());
        double step = 0.0;
        // The smaller total is used up and the larger keeps a remainder. That remainder is the one
        // new value, so the next pass looks for a match to it alone.
        if (rows[row] < columns[column]) {
            step = rows[row];
            first_row = 0, last_row = rows.size();
            first_column = column, last_column = column + 1;
        } else {
            step = columns[column];
            first_row = row, last_row = row + 1;
            first_column = 0, last_column = columns.size();
        }
        // Each earlier round sets at least one total to 0, so the loop ends. Written this way, the
        // test also stops on a NaN.
        if (!(step > 0.0)) break;
        rows[row] -= step;
        columns[column] -= step;
        s += step * step;
    }

    // These count pairs of cases sharing a cell: b under the best arrangement, e under
    // independence. For the cells 30, 10 / 10, 50, b = 2550, e = 1302 and the observed count is
    // 1750, so d = 448 / 1248 = 0.359.
    const double a = n / 2.0;
    const double b = (s - n) / 2.0;
    const double e = sr * sc / (2.0 * n * n) - n / 2.0;
    d = quotient((sn - n) / 2.0 - e, b - e);
    // A negative d has no real root and is shown as 0; a NaN is passed on as kNoValue.
    const double root = std::isnan(d) ? kNoValue : (d > 0.0 ? std::sqrt(d) : 0.0);
    // The terms in e cancel, leaving 1 - (sr + sc - 2s) / (n(n - 1)). Identical margins give s =
    // sr = sc and hence 1.
    const double free = 1.0 - quotient(2.0 * (e - ((b - e) + b) + (sr / 2.0 - e - a) + (sc / 2.0 - e - a)),
                                       n * (n - 1.0));
    // d is already set here, so a refusal from make_room drops just the printed lines.
    if (!make_room(4)) return;
    core::print_line("0Marginally corrected Leik D (nom-nom) = " + fixed_statistic(d, 0, 3) +
                     "\\ Proportion free of marginal restraints = " + fixed_statistic(free, 0, 0) + "\\" +
                     core::blanks(35) + "Root = " + fixed_statistic(root, 0, 3));
}

void compute_nominal_statistics(const DenseTable& table) {
    core::print_line("-NOMINAL SCALE STATISTICS");
    if (table.RowCount < 2 || table.ColumnCount < 2) {
        core::print_line("-***** Table must be at least 2 x 2 for Lambda statistics.");
        // The agreement measures are still called for, although a table this small can get no more
        // than their message about the size.
        compute_agreement_measures(table);
        return;
    }
    const Margins m = margins_of(table);
    double tau_a = 0.0, tau_b = 0.0, leik_d = 0.0;
    compute_goodman_kruskal_tau(table, tau_a, tau_b);
    compute_leik_d(table, leik_d);
    // The two calls above print, so a cancelled run is caught here before more output is produced.
    if (core::run_status().CancelFlag) return;

    const double n = m.n;
    // Index 0 is the symmetric lambda, 1 is A and 2 is B; states, errors and z share this order.
    const std::array<double, 3> lambdas = {
        quotient(m.row_max_sum + m.column_max_sum - m.largest_row - m.largest_column,
                 2.0 * n - m.largest_row - m.largest_column),
        // A: the column classification predicted from the strata; B: the reverse.
        quotient(m.row_max_sum - m.largest_column, n - m.largest_column),
        quotient(m.column_max_sum - m.largest_row, n - m.largest_row)};
    core::print_line("0    LAMBDA " + f4(lambdas[0]) + "      LAMBDA A " + f4(lambdas[1]) + "    LAMBDA B " +
                     f4(lambdas[2]));

    std::array<LambdaState, 3> states{};
    for (std::size_t k = 0; k < 3; ++k) states[k] = lambda_state(lambdas[k]);
    const bool any_computed =
        std::find(states.begin(), states.end(), LambdaState::Computed) != states.end();
    // With no lambda to work on, the call is skipped and all errors stay 0.
    const std::array<double, 3> errors =
        any_computed ? lambda_standard_errors(table, m, states) : std::array<double, 3>{};
    std::array<double, 3> z{};
    // A lambda without a standard error gets z = 0, so its printed probability is that of a zero
    // deviate.
    for (std::size_t k = 0; k < 3; ++k)
        z[k] = states[k] == LambdaState::Computed ? quotient(lambdas[k], errors[k]) : 0.0;
    const auto p = [&z](std::size_t k) { return f4(normal_probability(z[k])); };
    core::print_line("0    ASE(L) =" + f4(errors[0]) + "    ASE(LA) = " + f4(errors[1]) + "    ASE(LB) = " +
                     f4(errors[2]) + "\\0      Z(L) =" + f4(z[0]) + "    Z(LA) = " + f4(z[1]) + "    Z(LB) = " +
                     f4(z[2]) + "\\0 Prob Z(L) =" + p(0) + "    Prob Z(LA) = " + p(1) + "    Prob Z(LB) = " + p(2));
    compute_agreement_measures(table);
}

}  // namespace kalv::descriptive
