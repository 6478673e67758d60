// The ordinal statistics of TABLES, for strata and column codes that are both
// ordered: Kendall's S with its variance, tau a, b and c, Goodman and
// Kruskal's gamma with its variance, Somers' D; and the agreement measures of
// 2 x 2 and 3 x 3 tables, which the nominal statistics print as well.
#include "descriptive/tables/table_statistics.h"

#include "core/listing/listing.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// Sums of the cells over rectangles of the table, from cumulative sums.
class CellSums {
public:
    // Row 0 and column 0 stay at zero as a border, so the lookups at i - 1 and j - 1 need no
    // special case. Filling row by row means the three neighbours are ready when a cell is
    // reached.
    explicit CellSums(const DenseTable& table)
        : rows_(table.RowCount), columns_(table.ColumnCount),
          sums_(static_cast<std::size_t>((rows_ + 1) * (columns_ + 1)), 0.0) {
        for (int i = 1; i <= rows_; ++i)
            for (int j = 1; j <= columns_; ++j)
                sum(i, j) = table.at(i, j) + sum(i - 1, j) + sum(i, j - 1) - sum(i - 1, j - 1);
    }
    // The cells above and to the left of (i, j), and so on.
    double above_left(int i, int j) const { return sum(i - 1, j - 1); }
    // The row and column of (i, j) itself are left out of all four rectangles, because pairs tied
    // on either variable are neither concordant nor discordant.
    double above_right(int i, int j) const { return sum(i - 1, columns_) - sum(i - 1, j); }
    double below_left(int i, int j) const { return sum(rows_, j - 1) - sum(i, j - 1); }
    // The rows down to i and the columns up to j are taken off, and their overlap, removed twice,
    // is added back. For the cells 30, 10 / 10, 50 at (1, 1): 100 - 40 - 40 + 30 = 50.
    double below_right(int i, int j) const {
        return sum(rows_, columns_) - sum(i, columns_) - sum(rows_, j) + sum(i, j);
    }

private:
    // The cells (k, l) with k <= i, l <= j.
    double& sum(int i, int j) { return sums_[static_cast<std::size_t>(i * (columns_ + 1) + j)]; }
    double sum(int i, int j) const { return sums_[static_cast<std::size_t>(i * (columns_ + 1) + j)]; }

    // These two must stay declared before sums_, whose size is computed from them during
    // construction.
    int rows_;
    int columns_;
    std::vector<double> sums_;
};

// The tie terms of a margin: sum t(t - 1)(t - 2), sum t(t - 1)(2t + 5), sum t(t - 1).
struct TieTerms {
    double cubic = 0.0;
    double variance = 0.0;
    double pairs = 0.0;
    double squares = 0.0;  // sum t^2, for Somers' D
};

// Totals of 0 or 1 add nothing to the first three terms, as they contain no tied pair. Totals 40
// and 60 give pairs = 1560 + 3540 = 5100 and squares = 5200.
TieTerms tie_terms(const DenseTable& table, bool rows) {
    TieTerms terms;
    const int count = rows ? table.RowCount : table.ColumnCount;
    for (int k = 1; k <= count; ++k) {
        const double t = rows ? table.at(k, table.ColumnCount + 1) : table.at(table.RowCount + 1, k);
        terms.cubic += t * (t - 1.0) * (t - 2.0);
        terms.variance += t * (t - 1.0) * (2.0 * t + 5.0);
        terms.pairs += t * (t - 1.0);
        terms.squares += t * t;
    }
    return terms;
}

std::string f3(double value) { return fixed_statistic(value, 0, 3); }
std::string fixed4(double value) { return fixed_statistic(value, 0, 4); }
std::string g5(double value) { return general_statistic(value, 0, 5); }

void print_two_by_two_measures(const DenseTable& table) {
    const double a = table.at(1, 1), b = table.at(1, 2), c = table.at(2, 1), d = table.at(2, 2);
    const double n = table.at(3, 3);
    const double ad = a * d;
    const double bc = b * c;
    const double m = ad - bc;
    const double phi = quotient(m, std::sqrt((a + c) * (b + d) * (a + b) * (c + d)));
    // Phi and tetrachoric r both take the chi-square test of independence:
    // phi sqrt(N) is its normal deviate.
    const double probability = normal_probability(phi * std::sqrt(n));
    const double yule_q = quotient(m, ad + bc);
    const double yule_y = quotient(std::sqrt(ad) - std::sqrt(bc), std::sqrt(ad) + std::sqrt(bc));
    // Yule's Y is turned into an approximate tetrachoric r. For the cells 30, 10 / 10, 50, Y =
    // 0.590 and r = 0.799.
    const double tetrachoric = std::sin(std::numbers::pi / 2.0 * yule_y);

    // Eta and the largest phi the margins allow, by the direction of the association.
    double eta = 0.0;
    // These starting values stand when ad equals bc or when the two cells compared below are
    // equal; eta then prints as 0 and phi is divided by 1.
    double max_phi = 1.0;
    if (ad > bc && b > c) {
        eta = quotient(m * (b - c), (b + c) * (a + c) * (c + d));
        max_phi = quotient(m, (a + c) * (c + d));
    } else if (ad > bc && b < c) {
        eta = quotient(m * (c - b), (b + c) * (b + d) * (a + b));
        max_phi = quotient(m, (b + d) * (a + b));
    } else if (ad < bc && a < d) {
        eta = quotient(m * (d - a), (a + d) * (a + c) * (a + b));
        max_phi = quotient(m, (a + c) * (a + b));
    } else if (ad < bc && a > d) {
        eta = quotient(m * (a - d), (a + d) * (b + d) * (c + d));
        max_phi = quotient(m, (b + d) * (c + d));
    }
    const double koppa = quotient(a - b + d - c, n);
    const double approval = quotient(d, n);
    core::print_line("0Eta " + f3(eta) + "\\0Phi " + f3(phi) + "  Phi/Max_Phi " + f3(phi / max_phi) +
                     "  Probability " + f3(probability) + "\\0Yule's Q " + f3(yule_q) + "  Yule's Y " + f3(yule_y) +
                     "\\0Tetrachoric r " + f3(tetrachoric) + "  Probability " + f3(probability) + "\\0Koppa " +
                     f3(koppa) + "\\0Approval coefficient " + f3(approval));
}

// The corner cells (1, 3) and (3, 1) count for nothing in either measure. With 60 cases on the
// diagonal and 20 next to it out of 100, the agreement is 0.6, while the Lijphart index is printed
// as a percentage, 70.
void print_three_by_three_measures(const DenseTable& table) {
    const double n = table.at(4, 4);
    const double diagonal = table.at(1, 1) + table.at(2, 2) + table.at(3, 3);
    const double next_to_diagonal = table.at(1, 2) + table.at(2, 1) + table.at(2, 3) + table.at(3, 2);
    const double agreement = quotient(diagonal, n);
    // Lijphart's index counts the cells next to the diagonal half.
    const double lijphart = quotient(diagonal + next_to_diagonal / 2.0, n);
    core::print_line("0Agreement coefficient " + f3(agreement) + "  Lijphart index " + f3(100.0 * lijphart));
}

}  // namespace

void compute_ordinal_statistics(const DenseTable& table) {
    const int nr = table.RowCount;
    const int nc = table.ColumnCount;
    core::print_line("-ORDINAL SCALE STATISTICS");
    const double n = table.at(nr + 1, nc + 1);
    // The variance of S divides by n - 1 and n - 2, and tau c by the smaller dimension less 1, so
    // these sizes must be turned away first. The agreement measures are skipped as well.
    if (n <= 2.0 || nc < 2 || nr < 2) {
        core::print_line("0***** Table too small for ORDINAL statistics");
        return;
    }

    const CellSums sums(table);
    double concordant = 0.0;  // P
    double discordant = 0.0;  // Q
    // Looking just at the rows below counts each pair of cases once. The cells 30, 10 / 10, 50
    // give P = 30 * 50 = 1500, Q = 10 * 10 = 100 and S = 1400.
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            concordant += table.at(i, j) * sums.below_right(i, j);
            discordant += table.at(i, j) * sums.below_left(i, j);
        }
    const double s = concordant - discordant;

    const TieTerms columns = tie_terms(table, false);
    const TieTerms rows = tie_terms(table, true);
    // The first part is the variance reduced for ties in each margin; the other two add back what
    // the ties of both margins share. Holding it at 0 or above keeps the square root real. For the
    // cells 30, 10 / 10, 50 it is about 58182, so z = 1400 / 241.2 = 5.80.
    const double variance = std::max(
        0.0, (n * (n - 1.0) * (2.0 * n + 5.0) - columns.variance - rows.variance) / 18.0 +
                 columns.cubic * rows.cubic / (9.0 * n * (n - 1.0) * (n - 2.0)) +
                 rows.pairs * columns.pairs / (2.0 * n * (n - 1.0)));
    const double deviation = std::sqrt(variance);
    const double z = deviation > 0.0 ? s / deviation : 0.0;

    const double pairs = n * (n - 1.0) / 2.0;
    const double tau_a = s / pairs;
    // Each factor is the number of pairs not tied on one variable. If all cases share a row or
    // column, a factor is 0 and tau b is set to 0.
    const double tau_b_divisor = (pairs - columns.pairs / 2.0) * (pairs - rows.pairs / 2.0);
    const double tau_b = tau_b_divisor > 0.0 ? s / std::sqrt(tau_b_divisor) : 0.0;
    const double smaller = std::min(nr, nc);
    // For a 2 x 2 table with n = 100 the divisor is 1 * 10000 / 4 = 2500, so S = 1400 gives 0.56.
    const double tau_c = s / ((smaller - 1.0) * n * n / (2.0 * smaller));

    const double gamma = quotient(s, concordant + discordant);
    // Each pair counted from both of its cells.
    const double ps = 2.0 * concordant;
    const double pd = 2.0 * discordant;
    double spread = 0.0;
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            // Here all four directions are needed, because the variance weighs each cell by its
            // own concordant and discordant partners, wherever they lie.
            const double con = sums.above_left(i, j) + sums.below_right(i, j);
            const double dis = sums.above_right(i, j) + sums.below_left(i, j);
            const double term = pd * con - ps * dis;
            spread += table.at(i, j) * term * term;
        }
    const double both = ps + pd;
    // For the cells 30, 10 / 10, 50, spread is 2.28e10 and both is 3200, so the variance is
    // 0.00348 and the standard deviation 0.059.
    double gamma_variance = quotient(16.0 * spread, both * both * both * both);
    if (gamma_variance < 0.0) gamma_variance = 0.0;

    // The divisor is twice the number of pairs not tied on the row variable, hence the doubled S:
    // 2800 / (10000 - 5200) = 0.583 for the cells 30, 10 / 10, 50. D(ba) does the same with the
    // columns.
    const double somers_ab = quotient(2.0 * s, n * n - rows.squares);
    const double somers_ba = quotient(2.0 * s, n * n - columns.squares);

    core::print_line("0S = " + g5(s) + "   S+ = " + g5(concordant) + "   S- = " + g5(discordant) +
                     "\\0Variance of S = " + g5(variance) + " Standard deviation of S =" + g5(deviation) +
                     "\\0Normal deviation of S = " + g5(z) + " Probability of S = " + f3(normal_probability(z)) +
                     "\\0Tau A = " + fixed4(tau_a) + "  Tau B = " + fixed4(tau_b) + "  Tau C = " + fixed4(tau_c) +
                     "\\0Gamma = " + fixed4(gamma) + "  Variance = " + g5(gamma_variance) +
                     "  Standard deviation = " + g5(std::sqrt(gamma_variance)) + "\\0Somer's D(ab)= " +
                     fixed4(somers_ab) + "   D(ba)= " + fixed4(somers_ba));
    compute_agreement_measures(table);
}

// The helpers read fixed positions, including the grand total at (3, 3) or (4, 4), so they may be
// called for exactly these sizes.
void compute_agreement_measures(const DenseTable& table) {
    const int nr = table.RowCount;
    const int nc = table.ColumnCount;
    if (nr == 2 && nc == 2)
        print_two_by_two_measures(table);
    else if (nr == 3 && nc == 3)
        print_three_by_three_measures(table);
    else
        core::print_line("0Table must be 2 x 2 or 3 x 3 for agreement tests");
}

}  // namespace kalv::descriptive
