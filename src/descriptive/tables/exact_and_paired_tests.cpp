// The tests of TABLES that look at single cells: Fisher's exact test of a
// 2 x 2 table, and the sign and Wilcoxon signed ranks tests of paired codes,
// a case in the cell of stratum code r and column code c differing by r - c.
#include "descriptive/tables/table_statistics.h"

#include "core/listing/listing.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

constexpr double kFisherMaximumCases = 100.0;
// A table at most this much more probable than the observed one counts as
// equally probable in the two-tailed sum.
constexpr double kFisherTolerance = 1.0e-7;
constexpr double kSignExactLimit = 35.0;     // above it the sign test takes Z
constexpr double kWilcoxonExactLimit = 15.0;  // above it Wilcoxon's test adds Z

// P of the 2 x 2 table with first cell x and the margins held fixed.
double hypergeometric(int x, int row1, int column1, int column2, int n) {
    return binomial_coefficient(column1, x) * binomial_coefficient(column2, row1 - x) /
           binomial_coefficient(n, row1);
}

// The distinct non-zero differences with the weights of their cells.
struct Differences {
    std::vector<double> values;
    std::vector<double> weights;
    double count = 0.0;  // n, the weight of all of them
};

Differences collect_differences(const DenseTable& table) {
    Differences d;
    const int cells = table.RowCount * table.ColumnCount;
    d.values.reserve(static_cast<std::size_t>(cells));
    d.weights.reserve(static_cast<std::size_t>(cells));
    for (int i = 1; i <= table.RowCount; ++i) {
        for (int j = 1; j <= table.ColumnCount; ++j) {
            const double weight = table.at(i, j);
            const double difference = static_cast<double>(row_code(table, i)) -
                                      table.ColumnCodes[static_cast<std::size_t>(j - 1)];
            if (difference == 0.0 || weight == 0.0) continue;
            const auto found = std::find(d.values.begin(), d.values.end(), difference);
            if (found != d.values.end()) {
                d.weights[static_cast<std::size_t>(found - d.values.begin())] += weight;
            } else {
                d.values.push_back(difference);
                d.weights.push_back(weight);
            }
            d.count += weight;
        }
    }
    return d;
}

void print_sign_test(const Differences& d) {
    double negatives = 0.0;
    for (std::size_t k = 0; k < d.values.size(); ++k)
        if (d.values[k] < 0.0) negatives += std::trunc(d.weights[k]);
    const double n = d.count;
    std::string line = "0Sign Test:  Number of signs = " + core::format_int(whole_number(negatives), 0);
    if (n > kSignExactLimit) {
        const double excess = 2.0 * negatives - n;
        const double z = (excess - (excess >= 0.0 ? 1.0 : -1.0)) / std::sqrt(n);
        line += " Probability " + fixed_statistic(normal_probability(z), 0, 2) + " of Z Approximation = " +
                general_statistic(z, 0, 4);
    } else {
        // Two-sided: twice the smaller tail of Bin(m, 1/2) at h.
        const int m = static_cast<int>(n);
        const int h = static_cast<int>(negatives);
        double lower = 0.0;
        double upper = 0.0;
        for (int k = 0; k <= m; ++k) {
            const double p = binomial_coefficient(m, k) / std::ldexp(1.0, m);
            if (k <= h) lower += p;
            if (k >= h) upper += p;
        }
        line += " Probability " + fixed_statistic(std::min(1.0, 2.0 * std::min(lower, upper)), 0, 2);
    }
    core::print_line(line);
}

void print_wilcoxon_test(Differences d) {
    sort_by_magnitude(d.values, d.weights);
    double rank = 1.0;  // the first rank of the next group
    double positive_ranks = 0.0;
    double tie_sum = 0.0;
    const std::size_t count = d.values.size();
    for (std::size_t k = 0; k < count; ++k) {
        const bool paired = k + 1 < count && d.values[k + 1] == -d.values[k];
        double size = std::trunc(d.weights[k]);
        if (paired) size = std::trunc(size + d.weights[k + 1]);
        const double average = rank + (size - 1.0) / 2.0;  // of the ranks rank .. rank + size - 1
        if (d.values[k] > 0.0) positive_ranks += average * d.weights[k];
        if (paired && d.values[k + 1] > 0.0) positive_ranks += average * d.weights[k + 1];
        tie_sum += (size * size * size - size) / 2.0;
        rank += size;
        if (paired) ++k;
    }
    core::print_line("0Wilcoxon Signed Ranks Test:  Sum of positive ranks = " +
                     general_statistic(positive_ranks, 0, 5));

    const double n = d.count;
    if (n <= kWilcoxonExactLimit) return;
    const double variance = n * (n + 1.0) * (2.0 * n + 1.0) / 24.0 - tie_sum / 24.0;
    if (variance <= 0.0) {
        core::print_line("0***** Too many ties for Wilcoxon Z approximation");
        return;
    }
    const double z = (positive_ranks - n * (n + 1.0) / 4.0) / std::sqrt(variance);
    core::print_line(core::blanks(30) + "Z Approximation: " + general_statistic(z, 0, 4) + " Probability " +
                     fixed_statistic(normal_probability(z), 0, 2));
}

}  // namespace

double binomial_coefficient(int n, int k) {
    double value = 1.0;
    for (int i = 1; i <= k; ++i) value = value * (n - i + 1) / i;
    return value;
}

void test_fisher_exact(const DenseTable& table) {
    // N is the sum of the truncated cells, so that the probabilities sum to 1.
    double total = 0.0;
    for (int i = 1; i <= table.RowCount; ++i)
        for (int j = 1; j <= table.ColumnCount; ++j) total += std::trunc(table.at(i, j));
    if (total > kFisherMaximumCases) {
        core::print_line("-***** More than 100 observations; can't compute Fisher Exact Test");
        return;
    }
    if (table.RowCount != 2 || table.ColumnCount != 2) {
        core::print_line("-***** Table not 2 x 2; can't compute Fisher Exact Test");
        return;
    }
    const auto cell = [&table](int i, int j) { return static_cast<int>(std::trunc(table.at(i, j))); };
    const int a11 = cell(1, 1), a12 = cell(1, 2), a21 = cell(2, 1), a22 = cell(2, 2);
    const int row1 = a11 + a12;
    const int column1 = a11 + a21;
    const int column2 = a12 + a22;
    const int n = row1 + a21 + a22;
    const auto p = [&](int x) { return hypergeometric(x, row1, column1, column2, n); };

    const int lowest = std::max(0, row1 - column2);
    const int highest = std::min(row1, column1);
    const double observed = p(a11);
    // One tail: on the observed side of the expected first cell R1 C1 / N.
    const bool upper = a11 * n >= row1 * column1;
    double one_tailed = 0.0;
    double two_tailed = 0.0;
    for (int x = lowest; x <= highest; ++x) {
        const double px = p(x);
        if (upper ? x >= a11 : x <= a11) one_tailed += px;
        if (px <= observed * (1.0 + kFisherTolerance)) two_tailed += px;
    }
    core::print_line("0Fisher Exact Test:\\");
    core::print_line("  P(observed)=  " + core::format_fixed(observed, 0, 3) + "\\   (one-tailed)=" +
                     core::format_fixed(std::min(one_tailed, 1.0), 0, 3) + "\\  P(two-tailed)=" +
                     core::format_fixed(std::min(two_tailed, 1.0), 0, 3));
}

void sort_by_magnitude(std::vector<double>& values, std::vector<double>& companions) {
    const std::size_t count = values.size();
    // Gaps 2^k - 1, largest first; two values get a gap of 1 as well.
    std::size_t gap = 1;
    while (gap * 2 < count) gap *= 2;
    gap = std::max<std::size_t>(gap - 1, 1);
    for (; count > 1 && gap >= 1; gap /= 2) {
        for (std::size_t k = gap; k < count; ++k) {
            const double value = values[k];
            const double companion = companions[k];
            std::size_t at = k;
            while (at >= gap && std::fabs(values[at - gap]) > std::fabs(value)) {
                values[at] = values[at - gap];
                companions[at] = companions[at - gap];
                at -= gap;
            }
            values[at] = value;
            companions[at] = companion;
        }
    }
}

void test_sign_and_wilcoxon(const DenseTable& table, bool sign, bool wilcoxon) {
    Differences differences;
    try {
        differences = collect_differences(table);
    } catch (const std::bad_alloc&) {
        core::print_line("0Insufficient virtual memory for Wilcoxon.");
        return;
    }
    if (sign) print_sign_test(differences);
    if (wilcoxon) print_wilcoxon_test(std::move(differences));
}

}  // namespace kalv::descriptive
