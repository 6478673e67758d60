// The chi-square family of TABLES: the test of independence with Yates's
// correction, the likelihood ratio, Cramer's V and the contingency
// coefficient, and the chi-square and G goodness-of-fit tests.
#include "descriptive/tables/table_statistics.h"

#include "core/listing/listing.h"
#include "core/matrix/numerics.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kalv::descriptive {
namespace {

// Yates's part of the chi-square line starts at this column.
constexpr std::size_t kYatesColumn = 47;

// x ln x, 0 for x = 0.
double x_log_x(double x) { return x > 0.0 ? x * std::log(x) : 0.0; }

std::string general(double value) { return core::format_general(value, 0, 5); }
std::string fixed(double value) { return core::format_fixed(value, 0, 2); }

}  // namespace

// Compares each cell with the count its row and column totals predict. Cells are 1-based, and row
// nr + 1 and column nc + 1 hold the totals, so both statistics build up in one pass over the
// columns.
void test_chi_square(const DenseTable& table) {
    const int nr = table.RowCount;
    const int nc = table.ColumnCount;
    if (nr < 2 || nc < 2) {
        core::print_line("-***** Need at least a 2 x 2 table for chi-square");
        return;
    }
    const double n = table.at(nr + 1, nc + 1);

    // The deviations from independence, so that an independent table gives
    // exactly 0 rather than the rounding left by N * sum(T^2 / rc) - N.
    double x2 = 0.0;
    // G-square is 2 (N ln N - sum R ln R - sum C ln C + sum O ln O), with R and C the row and
    // column totals and O the cells. The loops add these terms and the doubling waits until the
    // end.
    double g2 = x_log_x(n);
    for (int i = 1; i <= nr; ++i) g2 -= x_log_x(table.at(i, nc + 1));
    for (int j = 1; j <= nc; ++j) {
        const double column_total = table.at(nr + 1, j);
        g2 -= x_log_x(column_total);
        for (int i = 1; i <= nr; ++i) {
            const double observed = table.at(i, j);
            const double expected = table.at(i, nc + 1) * column_total / n;
            // An empty row or column makes the expected count 0, and its cells are skipped because
            // 0 / 0 would turn the whole sum into NaN.
            if (expected > 0.0) x2 += (observed - expected) * (observed - expected) / expected;
            g2 += x_log_x(observed);
        }
    }
    x2 = std::max(x2, 0.0);
    // The logarithm terms nearly cancel for an independent table, so rounding can leave a tiny
    // negative sum.
    g2 = std::max(2.0 * g2, 0.0);

    const bool two_by_two = nr == 2 && nc == 2;
    double yates = 0.0;
    if (two_by_two) {
        const double a = table.at(1, 1), b = table.at(1, 2), c = table.at(2, 1), d = table.at(2, 2);
        const double divisor = (a + b) * (a + c) * (c + d) * (b + d);
        // The excess stops at 0, since squaring a negative one would give a positive statistic.
        // For cells 10, 20 / 30, 40, |400 - 600| - 50 = 150, and 100 * 150^2 / 5040000 gives about
        // 0.45, against 0.79 uncorrected.
        const double excess = std::max(0.0, std::fabs(a * d - b * c) - n / 2.0);
        if (divisor > 0.0) yates = n * excess * excess / divisor;
    }
    // N times the smaller dimension less one is the largest chi-square the table can reach, which
    // keeps V between 0 and 1.
    const double cramers_v = x2 > 0.0 ? std::sqrt(x2 / ((std::min(nr, nc) - 1) * n)) : 0.0;
    // A 2 x 2 table takes Yates's corrected value.
    const double z = two_by_two ? yates : x2;
    const double contingency = z > 0.0 ? std::sqrt(z / (n + z)) : 0.0;

    const int df = (nr - 1) * (nc - 1);
    const auto tail = [df](double x) { return core::compute_chi_square_tail_probability(df, x); };

    core::print_line("0Degrees of Freedom " + core::format_int(df, 0));
    std::string line = "0Chi-Square " + general(x2) + "  Probability " + fixed(tail(x2));
    if (two_by_two) {
        // Pads a short line to 46 characters; the max keeps resize from cutting off a longer one.
        line.resize(std::max(line.size(), kYatesColumn - 1), ' ');
        line += " Yates's Correction " + fixed(yates) + "  Probability" + fixed(tail(yates));
    }
    core::print_line(line);
    core::print_line("0Likelihood Ratio (G-Square) " + fixed(g2) + "  Probability " + fixed(tail(g2)) +
                     "\\0Cramer's V " + fixed(cramers_v) + "  Contingency Coefficient " +
                     fixed(contingency));
}

// Tests the single row of counts against the expected percentages of the current analysis, matched
// to the columns by position.
void test_goodness_of_fit(const DenseTable& table) {
    if (table.RowCount > 1) {
        core::print_line("-***** Goodness of Fit impossible with more than one stratum.");
        return;
    }
    const int nc = table.ColumnCount;
    const std::vector<int>& percents = tables_state().CurrentAnalysis.ExpectedPercents;
    // The size check must come first, as it keeps begin() + nc inside the vector. Requiring
    // positive percentages keeps zero percentages out of the divisors below.
    const bool every_code_expected =
        static_cast<int>(percents.size()) >= nc &&
        std::all_of(percents.begin(), percents.begin() + nc, [](int p) { return p > 0; });
    if (!every_code_expected) {
        core::print_line("-***** Goodness of Fit needs a positive expected percentage for each code");
        return;
    }

    double m = 0.0;
    for (int j = 1; j <= nc; ++j) m += table.at(1, j);
    double chi_square = 0.0;
    double g = 0.0;
    for (int j = 1; j <= nc; ++j) {
        const double observed = table.at(1, j);
        // With 80 cases, 25 percent gives an expected count of 20.
        const double expected = percents[static_cast<std::size_t>(j - 1)] * m / 100.0;
        chi_square += (observed - expected) * (observed - expected) / expected;
        // An empty cell adds nothing to G, the limit of x ln x at 0; computing it would give 0
        // times minus infinity, a NaN.
        if (observed > 0.0) g += observed * std::log(observed / expected);
    }
    g *= 2.0;

    const int df = nc - 1;
    const auto tail = [df](double x) { return core::compute_chi_square_tail_probability(df, x); };
    core::print_line("-Goodness of fit tests:");
    core::print_line("0  Chi-Square  " + general(chi_square) + "  Probability " + fixed(tail(chi_square)) +
                     "\\   G           " + general(g) + "  Probability " + fixed(tail(g)));
}

}  // namespace kalv::descriptive
