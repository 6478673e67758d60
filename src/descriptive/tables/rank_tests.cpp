// The rank tests of TABLES: the column codes are an ordered scale, the strata
// samples, judges or blocks. Spearman's rho, Kendall's W with Friedman's test,
// the Kolmogorov-Smirnov two-sample test, the rank sums of the strata with
// the Mann-Whitney and Kruskal-Wallis tests, and Cochran's Q.
#include "descriptive/tables/table_statistics.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// Cochran's Q: codes 1 to 9 are treatments, codes from 9999 on are ignored.
constexpr int kLastTreatmentCode = 9;
// Codes below this bound that are not treatments, 0 and negative ones included, enter the divisor
// of Q.
constexpr int kFirstIgnoredCode = 9999;
// Both strata must exceed this before the line with mnD is left out; a stratum of exactly 25 still
// prints it.
constexpr double kKolmogorovSmirnovTableLimit = 25.0;
// One stratum above this is enough for the normal approximation; with 20 and 20 only U is printed.
constexpr double kMannWhitneyExactLimit = 20.0;
// Compared with the largest stratum, and it matters only for two or three strata.
constexpr double kKruskalWallisSmallStratum = 5.0;

// The average ranks of the cases of each code, the codes ordered, from their
// frequencies: code k takes the ranks S(k-1) + 1 .. S(k).
std::vector<double> midranks(const std::vector<double>& frequencies) {
    std::vector<double> ranks;
    ranks.reserve(frequencies.size());
    double before = 0.0;
    for (double f : frequencies) {
        // Frequencies 2 and 3 give 1.5 (ranks 1 and 2) and 2 + 2 = 4 (ranks 3 to 5). The sum grows
        // only after the push, because a code's ranks start above the cases of the lower codes
        // alone.
        ranks.push_back(before + (f + 1.0) / 2.0);
        before += f;
    }
    return ranks;
}

// The sum of f^3 - f over the frequencies.
double tie_term(const std::vector<double>& frequencies) {
    double sum = 0.0;
    // A code with one case adds 0, two tied cases add 6 and three add 24, so without ties the term
    // vanishes.
    for (double f : frequencies) sum += f * f * f - f;
    return sum;
}

// Reads the stored margin instead of adding the cells, so the totals must be filled before a test
// calls this.
std::vector<double> row_totals(const DenseTable& table) {
    std::vector<double> totals;
    for (int i = 1; i <= table.RowCount; ++i) totals.push_back(table.at(i, table.ColumnCount + 1));
    return totals;
}

std::vector<double> column_totals(const DenseTable& table) {
    std::vector<double> totals;
    for (int j = 1; j <= table.ColumnCount; ++j) totals.push_back(table.at(table.RowCount + 1, j));
    return totals;
}

double grand_total(const DenseTable& table) { return table.at(table.RowCount + 1, table.ColumnCount + 1); }

}  // namespace

// Takes the table as N pairs of ranks. The cases of a cell share one rank gap, so its square is
// computed once per cell and weighted by the frequency. Both rankings come from the margins, where
// each total is a group of ties.
void compute_spearman_rho(const DenseTable& table) {
    const std::vector<double> columns = column_totals(table);
    const std::vector<double> rows = row_totals(table);
    const std::vector<double> column_ranks = midranks(columns);
    const std::vector<double> row_ranks = midranks(rows);
    const double tx = tie_term(columns);
    const double ty = tie_term(rows);
    double d = 0.0;
    for (int i = 1; i <= table.RowCount; ++i)
        for (int j = 1; j <= table.ColumnCount; ++j) {
            const double gap =
                row_ranks[static_cast<std::size_t>(i - 1)] - column_ranks[static_cast<std::size_t>(j - 1)];
            d += table.at(i, j) * gap * gap;
        }
    const double n = grand_total(table);
    const double h = n * n * n - n;
    // This is (h - tx)(h - ty) multiplied out. With 2 cases in each diagonal cell of a 2 x 2 table
    // and none elsewhere, h = 60, tx = ty = 12 and d = 0, so l = 2304 and rho = 48 / 48 = 1. When
    // all cases share one row or one column, a tie term equals h, l is 0 and rho is set to 0.
    const double l = (h - (tx + ty)) * h + tx * ty;
    double rho = l > 0.0 ? (h - (tx + ty) / 2.0 - 6.0 * d) / std::sqrt(l) : 0.0;
    // Rounding can carry rho slightly past 1, which would make 1 - rho^2 negative below.
    rho = std::clamp(rho, -1.0, 1.0);

    // F = rho^2 (N - 2) / (1 - rho^2), infinite for rho = +-1.
    double probability = 0.0;
    if (std::fabs(rho) < 1.0) {
        const double f = rho * rho * (n - 2.0) / (1.0 - rho * rho);
        // The degrees of freedom come from the shared state, not from the table's corner, so the
        // state must describe this same table.
        probability = core::compute_f_tail_probability(1, tables_state().TableCaseCount - 2, f);
    }
    core::print_line("0Spearman Rho = " + core::format_fixed(rho, 0, 3) + " Probability " +
                     core::format_fixed(probability, 0, 3));
}

// Here the cells are the ranks themselves, not frequencies. W and F(r) share one numerator, built
// from the column totals, and differ in the divisor and its tie correction. All rows are checked
// before anything is printed, so one bad row skips both tests.
void test_kendall_w_friedman(const DenseTable& table, bool kendall_w, bool friedman) {
    const int m = table.RowCount;     // judges
    const int n = table.ColumnCount;  // objects
    if (m == 1 || n == 1) {
        core::print_line("-***** Need more than one row and one column for Kendals's W or Friedman's test");
        return;
    }
    double w_ties = 0.0;         // A: the sum of t^3 - t over the groups of equal ranks
    double friedman_ties = 0.0;  // B: the sum of t^3
    std::vector<double> ranks(static_cast<std::size_t>(n));
    for (int i = 1; i <= m; ++i) {
        // Each row must add up to 1 + 2 + ... + n: 10 for four objects. Tied ranks written as
        // averages, such as 1, 2.5, 2.5, 4, keep that sum, and halves are exact in a double, so
        // comparing for equality works.
        if (table.at(i, n + 1) != static_cast<double>(n * (n + 1) / 2)) {
            core::print_line("0***** Data are not ranks; test skipped.");
            return;
        }
        for (int j = 1; j <= n; ++j) ranks[static_cast<std::size_t>(j - 1)] = table.at(i, j);
        // Sorting the copy brings equal ranks side by side, so that a group of ties is one run;
        // the table keeps its order.
        core::sort_doubles_shell(ranks);
        for (std::size_t k = 0; k < ranks.size();) {
            std::size_t end = k + 1;
            while (end < ranks.size() && ranks[end] == ranks[k]) ++end;
            const auto t = static_cast<double>(end - k);
            // The row 1, 2.5, 2.5, 4 has runs of 1, 2 and 1: it adds 6 to the first sum and 1 + 8
            // + 1 = 10 to the second.
            w_ties += t * t * t - t;
            friedman_ties += t * t * t;
            k = end;
        }
    }
    double squared_totals = 0.0;
    for (double total : column_totals(table)) squared_totals += total * total;
    const double dm = m;
    const double dn = n;
    const double c = dm * dm * dn;
    const double numerator = 12.0 * squared_totals - 3.0 * (dn + 1.0) * (dn + 1.0) * c;
    // Two judges in full agreement on three objects give totals 2, 4, 6: the numerator is 672 -
    // 576 = 96, the divisor 8 * 12 = 96 and W = 1. If every judge ties all objects, the divisor
    // falls to 0 and W has no value.
    const double w = quotient(numerator, (dn * dn - 1.0) * c - dm * w_ties);
    // Without ties the second sum equals n m and the correction is 0. The example above gives 96 /
    // 24 = 4, the same as m (n - 1) W; that equality holds with ties too, so both tests lead to
    // one chi-square with n - 1 degrees of freedom.
    const double fr = quotient(numerator, dn * dm * (dn + 1.0) + (dn * dm - friedman_ties) / (dn - 1.0));
    if (kendall_w)
        core::print_line("0Kendall Coefficient of Concordance W=" + fixed_statistic(w, 0, 3) + " with probability " +
                         fixed_statistic(chi_square_probability(n - 1, dm * (dn - 1.0) * w), 0, 3));
    if (friedman)
        core::print_line("0Friedman F(r)=" + fixed_statistic(fr, 0, 3) + " with probability " +
                         fixed_statistic(chi_square_probability(n - 1, fr), 0, 3));
}

// Runs once over the codes in ascending order, comparing the share of each stratum reached so far.
// The result therefore depends on the columns being in scale order.
void test_kolmogorov_smirnov(const DenseTable& table) {
    if (table.RowCount != 2) {
        core::print_line("-***** Kolmogorov-Smirnov two-sample test requires exactly two strata(samples); skipped.");
        return;
    }
    const int nc = table.ColumnCount;
    double m = 0.0;
    double n = 0.0;
    for (int j = 1; j <= nc; ++j) {
        m += table.at(1, j);
        n += table.at(2, j);
    }
    double first = 0.0;
    double second = 0.0;
    double one_tailed = 0.0;
    double two_tailed = 0.0;
    for (int j = 1; j <= nc; ++j) {
        first += table.at(1, j);
        second += table.at(2, j);
        const double gap = first / m - second / n;
        // Only gaps in favour of the first stratum count here, so exchanging the strata can change
        // this value but not the two-tailed one. Rows 2, 8 and 5, 5 have gaps -0.3 and 0:
        // one-tailed 0, two-tailed 0.3.
        one_tailed = std::max(one_tailed, gap);
        two_tailed = std::max(two_tailed, std::fabs(gap));
    }
    // The one-tailed D is referred to chi-square with 2 degrees of freedom: D = 0.3 with 10 cases
    // in each stratum gives 4 * 0.09 * 100 / 20 = 1.8.
    const double chi_square = 4.0 * one_tailed * one_tailed * m * n / (m + n);
    core::print_line("0Kolmogorov-Smirnov one-tailed test: " + core::format_fixed(one_tailed, 0, 3) +
                     " with probability " + fixed_statistic(chi_square_probability(2, chi_square), 0, 3));
    if (!(m > kKolmogorovSmirnovTableLimit && n > kKolmogorovSmirnovTableLimit))
        core::print_line(" For significance test, use table with mnD(m,n)=" +
                         core::format_fixed(m * n * one_tailed, 0, 3) + ", m=" + core::format_int(whole_number(m), 0) +
                         ", n=" + core::format_int(whole_number(n), 0));
    core::print_line("0Kolmogorov-Smirnov two-tailed test: " + core::format_fixed(two_tailed, 0, 3));

    // Critical values of the two-tailed D, largest first.
    struct Level {
        double factor;
        const char* name;
    };
    static constexpr Level kLevels[] = {{1.63, "01"}, {1.48, "025"}, {1.36, "05"}, {1.22, "10"}};
    const double e = std::sqrt((m + n) / (m * n));
    // The first limit exceeded ends the search, so the descending order makes the strictest level
    // the one printed. With m = n = 50, e is 0.2 and the limits are 0.326, 0.296, 0.272 and 0.244;
    // D = 0.28 is reported at .05.
    for (const Level& level : kLevels) {
        if (two_tailed > level.factor * e) {
            core::print_line(std::string(" and is significant at the .") + level.name + " level.");
            return;
        }
    }
    core::print_line(" and is not significant at the .10 level.");
}

void compute_rank_sums(const DenseTable& table, bool listing, std::vector<double>& rank_sums, double& tie_sum) {
    const int nr = table.RowCount;
    const int nc = table.ColumnCount;
    // A refusal leaves both outputs as the caller set them.
    if (nr < 2 || table.RowCodes.empty()) {
        core::print_line("0***** Only one strata--request for ranks ignored");
        return;
    }
    rank_sums.assign(static_cast<std::size_t>(nr), 0.0);
    const std::vector<double> columns = column_totals(table);
    // The cases of all strata are ranked together. Rows 1, 1 and 1, 2 have column totals 2 and 3,
    // hence ranks 1.5 and 4, rank sums 5.5 and 9.5, and a tie sum of 6 + 24 = 30. The rank sums
    // always add up to N(N + 1)/2, here 15.
    const std::vector<double> ranks = midranks(columns);
    for (int j = 1; j <= nc; ++j)
        for (int i = 1; i <= nr; ++i)
            rank_sums[static_cast<std::size_t>(i - 1)] += table.at(i, j) * ranks[static_cast<std::size_t>(j - 1)];
    tie_sum = tie_term(columns);
    // Both outputs are complete at this point, so the later tests do not depend on the listing.
    if (!listing) return;

    // Up to three strata stay on one page with their heading; a longer list asks for five lines
    // only and may run over.
    if (!make_room(std::min(nr + 2, 5))) return;
    // The frequencies and rank sums grow with the cases: the columns widen for the largest.
    core::NumberColumn frequencies(11, 0);
    core::NumberColumn sums(12, 1);
    core::NumberColumn averages(10, 1);
    core::NumberColumn codes(8);  // a stratum's code: large codes widen it too
    // All values are fitted before the heading is printed, since heading and rows must share the
    // final widths.
    for (int i = 1; i <= nr; ++i) {
        const double frequency = table.at(i, nc + 1);
        const double sum = rank_sums[static_cast<std::size_t>(i - 1)];
        if (!table.RowCodes.empty()) codes.fit(row_code(table, i));
        frequencies.fit(frequency);
        sums.fit(sum);
        averages.fit(quotient(sum, frequency));
    }
    std::string heading = "0        ?        STRATUM  FREQUENCY   RANK SUM   AVE RANK";
    // The calls work from the rightmost position, 47, back to 17, so a wider column leaves the
    // positions to its left valid.
    heading = codes.widen(frequencies.widen(sums.widen(averages.widen(heading, 47), 36), 25), 17);
    core::print_line(heading);
    for (int i = 1; i <= nr; ++i) {
        const double frequency = table.at(i, nc + 1);
        const double sum = rank_sums[static_cast<std::size_t>(i - 1)];
        // A blank carriage control keeps the label's first character.
        core::print_line(" " + core::format_text(table.RowLabels[static_cast<std::size_t>(i - 1)], kTableLabelLength) +
                         codes.field(row_code(table, i)) + frequencies.field(frequency) + sums.field(sum) +
                         averages.field(quotient(sum, frequency)));
    }
}

// Needs the rank sums and tie sum that compute_rank_sums left for this same table.
void test_mann_whitney(const DenseTable& table, const std::vector<double>& rank_sums, double tie_sum) {
    const int nr = table.RowCount;
    if (nr != 2) {
        core::print_line("-***** Mann-Whitney impossible with " + core::format_int(nr, 0) + " strata");
        return;
    }
    const int nc = table.ColumnCount;
    const double m1 = table.at(1, nc + 1);
    const double m2 = table.at(2, nc + 1);
    const double n = grand_total(table);
    // With strata of 2 and 3 cases and a first rank sum of 5.5, u = 6 - 5.5 + 3 = 3.5, and the
    // other stratum's value is 2.5. The smaller is kept, so the order of the strata does not
    // matter.
    double u = m1 * m2 - rank_sums[0] + m1 * (m1 + 1.0) / 2.0;
    u = std::min(u, m1 * m2 - u);
    std::string line = "0Mann-Whitney " + general_statistic(u, 0, 5);
    if (m1 > kMannWhitneyExactLimit || m2 > kMannWhitneyExactLimit) {
        // Ties reduce the variance. With all cases on one code the tie quotient is n + 1, the
        // variance is 0, and Z and its probability have no value.
        const double variance = m1 * m2 * (n + 1.0 - quotient(tie_sum, n * (n - 1.0))) / 12.0;
        const double z = variance > 0.0 ? std::fabs(u - m1 * m2 / 2.0) / std::sqrt(variance) : kNoValue;
        line += "  Z Approximation " + general_statistic(z, 0, 5) + "  Probability " +
                fixed_statistic(normal_probability(z), 0, 2);
    }
    core::print_line(line);
}

// Works on one row only: the codes themselves tell which columns hold treatment successes and
// which hold the squared totals of the subjects.
void test_cochran_q(const DenseTable& table) {
    if (table.RowCount >= 2) {
        core::print_line("-***** Table size inconsistent for Cochran's Q");
        return;
    }
    int k = 0;
    double sum_g = 0.0;
    double sum_g2 = 0.0;
    double l2 = 0.0;
    // The column of the lowest code (the subjects without success) is not used.
    for (int j = 2; j <= table.ColumnCount; ++j) {
        const int code = table.ColumnCodes[static_cast<std::size_t>(j - 1)];
        const double frequency = table.at(1, j);
        if (code >= 1 && code <= kLastTreatmentCode) {
            ++k;
            sum_g += frequency;
            sum_g2 += frequency * frequency;
        } else if (code < kFirstIgnoredCode) {
            // A code is 100 times a squared count: five subjects with two successes each stand
            // under code 400 and add 4 * 5 = 20.
            l2 += code * frequency / 100.0;
        }
    }
    const double dk = k;
    // Successes of 6, 4 and 2 give k = 3 and a numerator of (168 - 144) * 2 = 48; with l2 = 28 the
    // divisor is 36 - 28 = 8 and Q = 6.
    const double q = quotient((dk * sum_g2 - sum_g * sum_g) * (dk - 1.0), dk * sum_g - l2);
    std::string line = "0Cochran's Q = " + fixed_statistic(q, 0, 3);
    // The probability only for enough subjects: r > 3 and k r > 24.
    const double r = table.at(1, table.ColumnCount + 1) / (dk + 1.0);
    if (r > 3.0 && dk * r > 24.0)
        line += "  Probability = " + fixed_statistic(chi_square_probability(k - 1, q), 0, 3);
    core::print_line(line);
}

void test_kruskal_wallis(const DenseTable& table, const std::vector<double>& rank_sums, double tie_sum) {
    const int nr = table.RowCount;
    // Returns without a message; the size check protects the indexing of the rank sums below.
    if (nr < 2 || core::aborted() || rank_sums.size() < static_cast<std::size_t>(nr)) return;
    const int nc = table.ColumnCount;
    const double n = grand_total(table);
    double sum = 0.0;
    double largest = 0.0;
    for (int i = 1; i <= nr; ++i) {
        const double frequency = table.at(i, nc + 1);
        const double rank_sum = rank_sums[static_cast<std::size_t>(i - 1)];
        sum += rank_sum * rank_sum / frequency;
        largest = std::max(largest, frequency);
    }
    // Rank sums 5.5 and 9.5 of 2 and 3 cases give 0.4 * 45.208 - 18 = 0.083; a tie sum of 30 then
    // divides it by 1 - 30/120 = 0.75, which makes 0.111. The lower bound catches a slightly
    // negative difference left by rounding when the average ranks are equal.
    const double h = std::max(0.0, 12.0 / (n * (n + 1.0)) * sum - 3.0 * (n + 1.0));
    // Decided by the tie factor itself: all cases on one code leave H' without a value.
    const double adjusted = quotient(h, 1.0 - quotient(tie_sum, (n * n - 1.0) * n));
    const int df = nr - 1;

    std::vector<double> values;
    std::vector<std::string> labels;
    // For so few cases the chi-square approximation is rough, so H is printed without
    // probabilities.
    const bool small = nr <= 3 && largest <= kKruskalWallisSmallStratum;
    if (small) {
        values = {static_cast<double>(df), h, adjusted};
        labels = {"    DF  ", "    H   ", "ADJUSTED"};
    } else {
        values = {static_cast<double>(df), h, chi_square_probability(df, h), adjusted,
                  chi_square_probability(df, adjusted)};
        labels = {"    DF  ", "    H   ", " SIGNIF.", "ADJUSTED", " SIGNIF."};
    }
    // The column count and numbers follow from the values, so one call prints both forms; the
    // labels must keep the same length and order.
    const int columns = static_cast<int>(values.size());
    const std::vector<int> row_numbers(1, 0);
    const std::vector<int> column_numbers(values.size(), 0);
    const std::vector<std::string> row_label = {"KRUSKAL-WALLIS H"};
    core::print_matrix(values, 1, columns, 1, row_numbers, column_numbers, 10, 3, "00000000110000000000000", " ",
                       row_label, labels);
}

}  // namespace kalv::descriptive
