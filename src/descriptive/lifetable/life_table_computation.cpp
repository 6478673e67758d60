/*
 * Turns one group's counts into a life table held in a single matrix stored by columns, and prints
 * it. The counts occupy columns 1..T, the last two being withdrawals; overall results go to
 * T+1..T+13 and the results of one category to T+12..T+22. The category block overlaps the two
 * overall hazard columns and is refilled for each category, so compute_life_table prints one block
 * before computing the next. The category rates build on the exposed, terminated and survival
 * columns left by the overall pass.
 */
#include "descriptive/lifetable/life_table_computation.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "descriptive/lifetable/lifetable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace kalv::descriptive {
namespace {

constexpr core::PrintMatrixOptions kRateTableOptions = "00000010010010000000000";

// Headings of columns T+1..T+5; the order must follow the columns that compute_overall_rates
// fills.
constexpr std::array<std::string_view, 5> kTotalsLabels = {
    "NUMBER ENTERED", "NUMBER WITHDREW", "NUMBER EXPOSED", "NUMBER TERMINATED",
    "NUMBER SURVIVED"};
// Headings of columns T+6..T+13; a standard error refers to the rate just before it.
constexpr std::array<std::string_view, 8> kOverallRateLabels = {
    "UNIT TERMINATION RATE",    "UNIT SURVIVAL RATE", "STANDARD ERROR",
    "CUMULATIVE TERMINATION RATE", "CUMULATIVE SURVIVAL RATE", "STANDARD ERROR",
    "HAZARD RATE",              "STANDARD ERROR"};
// Headings of columns T+12..T+22, in the order compute_category_rates fills them.
constexpr std::array<std::string_view, 11> kCategoryLabels = {
    "UNIT NET TERM RATE",         "STANDARD ERROR",
    "CUMULATIVE NET TERM RATE",   "STANDARD ERROR",
    "UNIT GROSS TERM RATE",       "STANDARD ERROR",
    "CUMULATIVE GROSS TERM RATE", "CUMULATIVE GROSS SURV RATE",
    "CUM GROSS SURV RATE STD ERR", "HAZARD RATE",
    "STANDARD ERROR"};

// Element (row i, column j) of a matrix of `rows` rows stored by columns, both 1-based.
class Columns {
public:
    Columns(std::vector<double>& matrix, int rows) : matrix_(matrix), rows_(rows) {}
    // With 4 rows, (2, 3) is element 2 * 4 + 1 = 9. Nothing checks the range, so the matrix must
    // already hold the highest column used.
    double& operator()(int i, int j) {
        return matrix_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_) +
                       static_cast<std::size_t>(i - 1)];
    }

private:
    std::vector<double>& matrix_;
    int rows_;
};

template <std::size_t N>
std::vector<std::string> padded_labels(const std::array<std::string_view, N>& texts, int width) {
    std::vector<std::string> labels;
    for (std::string_view text : texts) labels.push_back(core::format_text(text, width));
    return labels;
}

// Prints `count` columns of the matrix from column `first` (1-based).
void print_columns(const std::vector<double>& matrix, int rows, int first, int count,
                   std::span<const int> row_numbers, int minimum_width, int decimals,
                   std::string_view title, const std::vector<std::string>& labels) {
    const std::size_t offset = static_cast<std::size_t>(first - 1) * static_cast<std::size_t>(rows);
    const std::span<const double> block(matrix.data() + offset,
                                        static_cast<std::size_t>(count) * static_cast<std::size_t>(rows));
    // Columns are numbered from 1 within the block, not by their place in the matrix.
    std::vector<int> column_numbers;
    for (int j = 1; j <= count; ++j) column_numbers.push_back(j);
    const std::vector<std::string> no_row_labels;
    core::print_matrix(block, rows, count, rows, row_numbers, column_numbers, minimum_width,
                       decimals, kRateTableOptions, title, no_row_labels, labels);
}

}  // namespace

std::vector<double> interval_widths(std::span<const int> duration_codes) {
    std::vector<double> widths;
    int previous = 0;
    for (int code : duration_codes) {
        // Codes 3, 6, 12 give widths 3, 3, 6, and a first code of 0 gives width 0. The subtraction
        // is done in double, so codes far apart cannot overflow int.
        widths.push_back(static_cast<double>(code) - previous);
        previous = code;
    }
    return widths;
}

bool compute_overall_rates(std::vector<double>& matrix, int duration_count, int termination_count,
                           std::span<const double> widths) {
    const int D = duration_count;
    const int T = termination_count;
    // The last two termination codes count as withdrawals, which leaves K categories of
    // termination.
    const int K = T - 2;
    Columns m(matrix, D);
    // Rows skipped below for lack of exposure keep these zeros.
    for (int j = T + 1; j <= T + 13; ++j)
        for (int i = 1; i <= D; ++i) m(i, j) = 0.0;

    for (int i = 1; i <= D; ++i) {
        double d = 0.0;
        for (int k = 1; k <= K; ++k) d += m(i, k);
        m(i, T + 4) = d;
        m(i, T + 2) = m(i, K + 1) + m(i, K + 2);
    }
    // Entered: everyone who terminated or withdrew in this interval or later.
    double entered = 0.0;
    // Going backwards makes `entered` a running total. Column T+5 takes it before this interval's
    // cases are added, so the survivors of one interval equal the entrants of the next, and the
    // last interval has none.
    for (int i = D; i >= 1; --i) {
        m(i, T + 5) = entered;
        entered += m(i, T + 4) + m(i, T + 2);
        m(i, T + 1) = entered;
    }

    bool hazard_complete = true;
    double greenwood = 0.0;
    double survival = 1.0;
    for (int i = 1; i <= D; ++i) {
        // Withdrawn cases count as exposed for half the interval: 10 entered and 2 withdrawn give
        // 9 exposed.
        const double e = m(i, T + 1) - m(i, T + 2) / 2.0;
        m(i, T + 3) = e;
        // With counts that are not negative, exposure is 0 only when nobody entered. Nobody enters
        // a later interval then either, so such rows lie together at the end and no later row
        // needs their survival.
        if (e == 0.0) continue;
        const double d = m(i, T + 4);
        const double q = d / e;
        const double p = 1.0 - q;
        m(i, T + 6) = q;
        m(i, T + 7) = p;
        if (d != 0.0) {
            // When everyone exposed terminates, p is 0 and the Greenwood term would divide by 0.
            // It can be left out because survival is 0 from here on and multiplies the sum.
            if (p != 0.0) {
                m(i, T + 8) = std::sqrt(q * p / e);
                greenwood += q / (e * p);
            }
            if (widths[static_cast<std::size_t>(i - 1)] > 0.0) {
                // The hazard relates terminations to the exposure at mid-interval, per unit of
                // width: d = 3, e = 9 and width 2 give r = 3 / 7.5 = 0.4 and h = 0.2. As d is at
                // most e, r is at most 2 and the root below has no negative argument.
                const double r = d / (e - d / 2.0);
                const double h = r / widths[static_cast<std::size_t>(i - 1)];
                m(i, T + 12) = h;
                m(i, T + 13) = h * std::sqrt((1.0 - (r / 2.0) * (r / 2.0)) / d);
            } else {
                hazard_complete = false;
            }
        }
        // An interval without terminations has p = 1, so its cumulative columns repeat the
        // previous values.
        survival *= p;
        m(i, T + 9) = 1.0 - survival;
        m(i, T + 10) = survival;
        m(i, T + 11) = std::sqrt(greenwood) * survival;
    }
    return hazard_complete;
}

void compute_category_rates(std::vector<double>& matrix, int duration_count, int termination_count,
                            int category, std::span<const double> widths) {
    const int D = duration_count;
    const int T = termination_count;
    Columns m(matrix, D);
    // Clears the previous category's results or, for the first category, the overall hazard
    // columns T+12 and T+13.
    for (int j = T + 12; j <= T + 22; ++j)
        for (int i = 1; i <= D; ++i) m(i, j) = 0.0;

    std::vector<double> net(static_cast<std::size_t>(D) + 1, 0.0);  // C_j, C_0 = 0
    std::vector<double> unit(static_cast<std::size_t>(D) + 1, 0.0); // u_j
    // F is the cumulative gross survival, G its Greenwood sum and V the running variance of the
    // cumulative net rate.
    double F = 1.0;
    double G = 0.0;
    double V = 0.0;
    for (int i = 1; i <= D; ++i) {
        const double e = m(i, T + 3);
        if (e == 0.0) continue;
        const double d = m(i, T + 4);
        const double a = m(i, category);
        double u = 0.0;
        double v = 0.0;
        if (a != 0.0) {
            u = a / e;
            v = u * (1.0 - u) / e;
            // The gross rate treats terminations in other categories like withdrawals, with half
            // an interval of exposure: e = 9, d = 3, a = 2 give L = 8.5 and g about 0.235, against
            // a net u of 2 / 9, about 0.222.
            const double L = e - (d - a) / 2.0;
            const double g = a / L;
            m(i, T + 16) = g;
            m(i, T + 17) = std::sqrt(g * (1.0 - g) / L);
            const double width = widths[static_cast<std::size_t>(i - 1)];
            if (width > 0.0) {
                const double r = a / (e - d / 2.0);
                const double h = r / width;
                m(i, T + 21) = h;
                m(i, T + 22) = h * std::sqrt((1.0 - (r / 2.0) * (r / 2.0)) / a);
            }
            F *= 1.0 - g;
            // g reaches 1 when everyone exposed ends in this category; F is 0 from then on, so the
            // term that would divide by 0 is not needed.
            if (g < 1.0) G += g / ((1.0 - g) * L);
        }
        // Var(C_i) = Var(C_(i-1)) + P_(i-1)^2 v_i + u_i^2 Var(P_(i-1))
        //            + 2 u_i Cov(C_(i-1), P_(i-1)).
        const double before = i > 1 ? m(i - 1, T + 10) : 1.0;
        // Before the first interval survival is certain: 1, with standard error 0.
        const double before_se = i > 1 ? m(i - 1, T + 11) : 0.0;
        const double previous_net = net[static_cast<std::size_t>(i - 1)];
        double sum = 0.0;
        // Builds the covariance of C_(i-1) and P_(i-1) divided by P_(i-1), which is why V
        // multiplies by `before` again. More terminations in interval j lower both survival and
        // the later net terminations, a positive share; the category's own terminations in j raise
        // C while lowering P, a negative one.
        for (int j = 1; j < i; ++j) {
            const double ej = m(j, T + 3);
            if (ej == 0.0) continue;
            const double pj = m(j, T + 7);
            const double Pj_before = j > 1 ? m(j - 1, T + 10) : 1.0;
            if (pj != 0.0)
                sum += m(j, T + 6) / (pj * ej) * (previous_net - net[static_cast<std::size_t>(j)]);
            sum -= Pj_before * unit[static_cast<std::size_t>(j)] / ej;
        }
        V += before * before * v + (before_se * u) * (before_se * u) + 2.0 * u * before * sum;
        // The categories share one survival curve, so their cumulative net rates add up to the
        // overall cumulative termination rate.
        const double C = previous_net + before * u;
        net[static_cast<std::size_t>(i)] = C;
        unit[static_cast<std::size_t>(i)] = u;

        m(i, T + 12) = u;
        m(i, T + 13) = std::sqrt(v);
        m(i, T + 14) = C;
        // Rounding can leave V slightly below 0, and its root would then be NaN.
        m(i, T + 15) = std::sqrt(std::max(V, 0.0));
        m(i, T + 18) = 1.0 - F;
        m(i, T + 19) = F;
        m(i, T + 20) = std::sqrt(G) * F;
    }
}

void compute_life_table(std::span<const int> duration_codes, std::vector<double>& matrix,
                        std::span<const int> termination_codes,
                        std::span<const std::string> termination_labels,
                        std::vector<double>& widths, int label_length) {
    const int D = static_cast<int>(duration_codes.size());
    const int T = static_cast<int>(termination_codes.size());
    const int K = T - 2;
    widths = interval_widths(duration_codes);
    const bool hazard_complete = compute_overall_rates(matrix, D, T, widths);
    if (!hazard_complete) core::print_line("0Interval width 0: hazard not computed");

    print_columns(matrix, D, T + 1, 5, duration_codes, 10, 1, "OVERALL TOTALS",
                  padded_labels(kTotalsLabels, 17));
    if (core::run_status().CancelFlag) return;
    print_columns(matrix, D, T + 6, 8, duration_codes, 10, 6, "OVERALL RATES",
                  padded_labels(kOverallRateLabels, 27));
    if (core::run_status().CancelFlag || !lifetable_module_data().PrintCategoryRates) return;

    const std::vector<std::string> labels = padded_labels(kCategoryLabels, 28);
    // Stops at K, since the two withdrawal codes have no rates of their own.
    for (int c = 1; c <= K; ++c) {
        compute_category_rates(matrix, D, T, c, widths);
        const std::string label =
            core::format_text(termination_labels[static_cast<std::size_t>(c - 1)], label_length);
        const std::string title = core::format_text(
            "RATES FOR TERMINATION CATEGORY " +
                core::format_int(termination_codes[static_cast<std::size_t>(c - 1)], 0) + ": " +
                label,
            55);
        print_columns(matrix, D, T + 12, 11, duration_codes, 12, 7, title, labels);
        if (core::run_status().CancelFlag) return;
    }
}

}  // namespace kalv::descriptive
