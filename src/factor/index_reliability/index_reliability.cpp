// INDEX_RELIABILITY's driver, its statistics and its report. Every statistic
// is a sum over the covariances S(i,j) = r(i,j) sd(i) sd(j) of the items of
// one analysis, each term carrying the signs of its items.
#include "factor/index_reliability/index_reliability.h"

#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kalv::factor {
namespace {

// Turns correlations and standard deviations into one covariance matrix and runs the accepted
// analyses over it in turn. run_analysis translates variable numbers into matrix positions, has
// cut_items copy out their sub-matrix, and hands that to a compute function that touches neither
// the listing nor the full matrix. Positions count from 1, item indexes within a cut from 0. A
// false result travels up and ends the remaining analyses, while a marked covariance skips only
// the analysis that uses it.
constexpr double kMissingCovariance = 1e38;  // marks a correlation above 1
constexpr int kDefaultPageWidth = 256;

bool cancelled() { return core::run_status().CancelFlag; }

int page_width() {
    const int width = core::session_settings().PageWidth;
    return width > 0 ? width : kDefaultPageWidth;
}

// Starts a new page when fewer than `lines` remain; false after a cancel.
bool keep_on_page(int lines) {
    // A page length of 0 or less turns paging off. With a length of 60 and 50 lines used, a
    // request for 10 already starts a new page, because the test is >=.
    const int length = core::session_settings().PageLength;
    if (length > 0 && core::listing_state().LineCount + lines >= length) core::start_new_page();
    return !cancelled();
}

struct Sums {
    double variance = 0.0;  // V: the sum of the item variances
    double pairs = 0.0;     // P: the signed sum over the pairs
};

// Covers the items from first up to but not including last, so that a sub-scale can be summed on
// its own. Each pair is taken once (j < i), which is why callers form the variance of the signed
// sum as V + 2P. The variances need no sign, since a sign times itself is 1.
Sums sums_over(const ItemCovariances& items, int first, int last) {
    Sums sums;
    for (int i = first; i < last; ++i) {
        sums.variance += items(i, i);
        for (int j = first; j < i; ++j)
            sums.pairs += items.signs[static_cast<std::size_t>(i)] * items.signs[static_cast<std::size_t>(j)] * items(i, j);
    }
    return sums;
}

// The signed covariances of item i with the others.
double sum_with_others(const ItemCovariances& items, int i) {
    // q holds each pair of item i once, so P - q is the pair sum of the scale without that item.
    double q = 0.0;
    for (int j = 0; j < items.k; ++j)
        if (j != i)
            q += items.signs[static_cast<std::size_t>(i)] * items.signs[static_cast<std::size_t>(j)] * items(i, j);
    return q;
}

std::string trimmed(std::string_view text) { return std::string(core::trim(text)); }

// The variables of an item list as one quoted field, wrapped at the page width.
void print_item_list(const ReliabilityMatrix& matrix, const std::vector<int>& positions) {
    std::string line = "0\" ";
    const int width = page_width();
    for (const int position : positions) {
        const auto p = static_cast<std::size_t>(position - 1);
        const std::string name = trimmed(matrix.names[p]);
        // Breaks the line before an item that may not fit. The size test keeps a first line
        // holding only the opening quote from being printed, so a very long name goes out on an
        // overlong line instead.
        if (static_cast<int>(name.size() + line.size()) + 1 + 9 > width && line.size() > 3) {
            line.pop_back();
            core::print_line(line);
            line = " ";
        }
        line += trimmed(core::format_variable_number(matrix.variables[p], 6, false));
        line += name.empty() ? "," : "(" + name + "),";
    }
    // The comma after the last item becomes the closing quote; an empty list has no comma and
    // stays as it is.
    if (line.back() == ',') line.back() = '"';
    core::print_line(line);
}

// The correlations must be in the order of the positions, because the two are printed side by side
// by index.
void print_item_total_table(const ReliabilityMatrix& matrix, const std::vector<int>& positions,
                            const std::vector<double>& correlations) {
    const int k = static_cast<int>(positions.size());
    if (!keep_on_page(k + 6)) return;
    core::print_line("0  Item-Total-Correlation Coefficients for " + core::format_int(k, 0) +
                     " Items:\\0     ?       Correlation\\   Variable   Coefficient");
    for (int i = 0; i < k; ++i) {
        const auto p = static_cast<std::size_t>(positions[static_cast<std::size_t>(i)] - 1);
        core::print_line(core::format_variable_number(matrix.variables[p], 10, true) + "  " +
                         core::format_fixed(correlations[static_cast<std::size_t>(i)], 11, 4) +
                         core::format_text(core::blanks(3) + matrix.names[p], 27));
    }
}

// Keeps the order of the positions, so the first m1 of them remain the first m1 items. Source and
// result are both stored by columns: with nv = 4 and positions {2, 4}, the element for items 1 and
// 0 comes from covariances[1 * 4 + 3] and goes to s[0 * 2 + 1]. The signs are carried along, not
// multiplied in.
ItemCovariances cut_items(const std::vector<double>& covariances, int nv, const std::vector<int>& signs,
                          const std::vector<int>& positions) {
    ItemCovariances items;
    items.k = static_cast<int>(positions.size());
    items.s.resize(static_cast<std::size_t>(items.k * items.k));
    for (int j = 0; j < items.k; ++j) {
        const int pj = positions[static_cast<std::size_t>(j)] - 1;
        items.signs.push_back(signs[static_cast<std::size_t>(pj)]);
        for (int i = 0; i < items.k; ++i) {
            const int pi = positions[static_cast<std::size_t>(i)] - 1;
            items.s[static_cast<std::size_t>(j * items.k + i)] = covariances[static_cast<std::size_t>(pj * nv + pi)];
        }
    }
    return items;
}

// Tests the cut rather than the full matrix, so a bad correlation stops only the analyses that
// contain both of its variables.
bool has_marker(const ItemCovariances& items) {
    return std::any_of(items.s.begin(), items.s.end(), [](double s) { return s >= kMissingCovariance; });
}

void report_ill_conditioned() {
    core::print_line(" Ill-conditioned matrix");
    core::set_abort_flag();
}

// Deletes the weakest items down to the minimum, then prints the rest's
// item-total correlations; false when the command ends.
bool run_stepwise(const ReliabilityMatrix& matrix, const std::vector<double>& covariances,
                  std::vector<int> positions, int minimum) {
    const int nv = matrix.count();
    std::vector<double> correlations;
    // Validation keeps the minimum between 2 and the item count, so this is never negative and
    // alpha never sees fewer than 2 items. Five items with a minimum of 3 give two deletions, then
    // the table of the last three.
    const int deletions = static_cast<int>(positions.size()) - minimum;
    for (int step = 0; step < deletions; ++step) {
        // The correlations are computed afresh in each step, since removing an item changes the
        // rest of the scale for all the others.
        if (!compute_item_total_correlations(cut_items(covariances, nv, matrix.signs, positions), correlations)) {
            report_ill_conditioned();
            return false;
        }
        // On a tie the first of the equal items goes, which is the one that comes first in the
        // matrix.
        const auto lowest = static_cast<std::size_t>(
            std::min_element(correlations.begin(), correlations.end()) - correlations.begin());
        const auto p = static_cast<std::size_t>(positions[lowest] - 1);
        const double removed = correlations[lowest];
        positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(lowest));
        // Alpha describes the scale after the deletion, while the correlation printed beside it
        // was measured before, with the item still in.
        const double alpha = compute_alpha_coefficient(cut_items(covariances, nv, matrix.signs, positions));
        core::print_line("0  Lowest item (deleted) is " + core::format_int(std::abs(matrix.variables[p]), 0) + " " +
                         matrix.names[p] + "\\0  Item-Total Correlation Coefficient = " +
                         core::format_fixed(removed, 0, 3) + " Alpha Coefficient " + core::format_fixed(alpha, 0, 4));
    }
    if (cancelled()) return false;
    if (!compute_item_total_correlations(cut_items(covariances, nv, matrix.signs, positions), correlations)) {
        report_ill_conditioned();
        return false;
    }
    print_item_total_table(matrix, positions, correlations);
    return !cancelled();
}

// One analysis; false when the command ends.
bool run_analysis(int number, const ReliabilityAnalysis& analysis, const ReliabilityMatrix& matrix,
                  const std::vector<double>& covariances) {
    const int nv = matrix.count();
    std::vector<int> variables = analysis.items;
    // The criterion joins the items so that it gets the same lookup, bad-correlation test and
    // place in the cut.
    if (analysis.kind == kCriterionKind) variables.push_back(analysis.criterion);
    std::vector<int> positions;
    int m1 = 0;
    for (const int variable : variables) {
        if (variable == 0) {
            // The separator gives the length of list 1: {5, 2, 0, 9, 7} leaves m1 = 2 and four
            // positions.
            m1 = static_cast<int>(positions.size());
            continue;
        }
        // Relies on the variable being in the matrix. On matrix input validation has checked this;
        // on raw data accept_reliability_analysis put the variable on the list the matrix is
        // computed for.
        const auto found = std::find(matrix.variables.begin(), matrix.variables.end(), variable);
        positions.push_back(static_cast<int>(found - matrix.variables.begin()) + 1);
    }
    if (analysis.kind == kCompositeKind) {
        // Each list is sorted within its own bounds, since one sort over both would mix the
        // sub-scales that m1 separates.
        std::sort(positions.begin(), positions.begin() + m1);
        std::sort(positions.begin() + m1, positions.end());
    } else {
        std::sort(positions.begin(), positions.end());
    }
    const ItemCovariances items = cut_items(covariances, nv, matrix.signs, positions);
    if (has_marker(items)) {
        core::print_line("0Bad correlation, problem skipped");
        return true;
    }
    if (!keep_on_page(8)) return false;
    core::print_line("-ANALYSIS " + core::format_int(number, 0) + " " + analysis.name);
    if (analysis.kind == kCompositeKind) {
        print_item_list(matrix, {positions.begin(), positions.begin() + m1});
        print_item_list(matrix, {positions.begin() + m1, positions.end()});
    } else {
        print_item_list(matrix, positions);
    }

    switch (analysis.kind) {
        case kAlphaKind:
            core::print_line("0  Alpha Coefficient =" + core::format_fixed(compute_alpha_coefficient(items), 8, 4));
            break;
        case kItemKind: {
            std::vector<double> correlations;
            if (!compute_item_total_correlations(items, correlations)) {
                report_ill_conditioned();
                return false;
            }
            print_item_total_table(matrix, positions, correlations);
            break;
        }
        case kCompositeKind:
            core::print_line("0  Composite Correlation Coefficient =" +
                             core::format_fixed(compute_composite_correlation(items, m1), 8, 4));
            break;
        case kCriterionKind: {
            int c = 0;
            // Sorting has moved the criterion from the end, so its index is looked up again. The
            // loop ends because the criterion was added to the positions above.
            while (matrix.variables[static_cast<std::size_t>(positions[static_cast<std::size_t>(c)] - 1)] !=
                   analysis.criterion)
                ++c;
            core::print_line("0  Correlation Coefficient =" +
                             core::format_fixed(compute_criterion_correlation(items, c), 8, 4));
            break;
        }
        case kStepwiseKind:
            return run_stepwise(matrix, covariances, positions, analysis.minimum);
        case kScottKind:
            core::print_line("0  Scott's Homogeneity Ratio = " + core::format_fixed(compute_scott_ratio(items), 0, 4));
            break;
        default:
            break;
    }
    return !cancelled();
}

}  // namespace

// The block is created on first use and outlives the command, so whatever must not carry over has
// to be cleared when the options are read.
ReliabilityModuleData& reliability_module_data() {
    static ReliabilityModuleData data;
    return data;
}

// Computes (1 - V / (V + 2P)) * k / (k - 1), so k must be at least 2. Three items of variance 1
// with all correlations 0.5 give V = 3, P = 1.5 and (1 - 3/6) * 3/2 = 0.75.
double compute_alpha_coefficient(const ItemCovariances& items) {
    const Sums sums = sums_over(items, 0, items.k);
    const double k = items.k;
    return (1.0 - sums.variance / (sums.variance + 2.0 * sums.pairs)) * k / (k - 1.0);
}

// Takes each item out of the total instead of summing the rest again. In the three-item example of
// alpha, q = 1 and the rest has variance 2 + 2 * 0.5 = 3, so each result is 1 / sqrt(3) = 0.577.
// After false the results are incomplete and must not be used.
bool compute_item_total_correlations(const ItemCovariances& items, std::vector<double>& results) {
    const Sums sums = sums_over(items, 0, items.k);
    results.assign(static_cast<std::size_t>(items.k), 0.0);
    for (int i = 0; i < items.k; ++i) {
        const double own = items(i, i);
        const double q = sum_with_others(items, i);
        // The variance of the rest of the scale; below 0 only for a matrix
        // that is no covariance matrix (pair-wise deletion).
        const double rest = (sums.variance - own) + 2.0 * (sums.pairs - q);
        // Written as a negated comparison so that a NaN is refused as well.
        if (own == 0.0 || !(rest > 0.0)) return false;
        results[static_cast<std::size_t>(i)] = std::clamp(q / (std::sqrt(own) * std::sqrt(rest)), -1.0, 1.0);
    }
    return true;
}

// Divides the signed covariances across the lists by the standard deviations of the two sums. It
// needs 1 <= m1 < k, which validation ensures by refusing an empty list on either side.
double compute_composite_correlation(const ItemCovariances& items, int m1) {
    const Sums first = sums_over(items, 0, m1);
    const Sums second = sums_over(items, m1, items.k);
    double x = 0.0;
    for (int i = 0; i < m1; ++i)
        for (int j = m1; j < items.k; ++j)
            x += items.signs[static_cast<std::size_t>(i)] * items.signs[static_cast<std::size_t>(j)] * items(i, j);
    return x / (std::sqrt(first.variance + 2.0 * first.pairs) * std::sqrt(second.variance + 2.0 * second.pairs));
}

// Here x is the criterion's variance and y its covariance with the sum of the others; taking both
// out of the totals leaves the variance of that sum. Reversing the criterion flips the sign of the
// result.
double compute_criterion_correlation(const ItemCovariances& items, int c) {
    const Sums all = sums_over(items, 0, items.k);
    const double x = items(c, c);
    const double y = sum_with_others(items, c);
    return y / (std::sqrt(x) * std::sqrt((all.variance - x) + 2.0 * (all.pairs - y)));
}

double compute_scott_ratio(const ItemCovariances& items) {
    double t = 0.0;
    for (int i = 0; i < items.k; ++i)
        for (int j = 0; j < i; ++j) t += std::sqrt(items(i, i) * items(j, j));
    return sums_over(items, 0, items.k).pairs / t;
}

void run_index_reliability_analyses(ReliabilityMatrix& matrix) {
    const ReliabilityModuleData& data = reliability_module_data();
    const int nv = matrix.count();
    core::print_command_header("INDEX RELIABILITY ANALYSIS");
    const std::string title = trimmed(matrix.title);
    if (data.print_correlations) {
        std::vector<double> full(static_cast<std::size_t>(nv * nv));
        core::unpack_symmetric_matrix(matrix.correlations, full, nv);
        core::print_matrix(full, nv, nv, nv, matrix.variables, matrix.variables, 10, 6, "00000100000011000000000",
                           title.empty() ? "CORRELATIONS" : title, matrix.names, {});
        if (cancelled()) return;
    }
    // Built whether or not it is printed, because every analysis cuts its items from it. Both
    // triangles are filled from the packed one, as cut_items reads either side of the diagonal.
    std::vector<double> covariances(static_cast<std::size_t>(nv * nv));
    for (int i = 1; i <= nv; ++i) {
        const double sdi = matrix.deviations[static_cast<std::size_t>(i - 1)];
        for (int j = 1; j <= nv; ++j) {
            const double sdj = matrix.deviations[static_cast<std::size_t>(j - 1)];
            const double r = matrix.correlations[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)];
            double& cov = covariances[static_cast<std::size_t>((j - 1) * nv + i - 1)];
            if (i == j) {
                // The diagonal comes from the deviation alone, so the matrix's own diagonal
                // correlation plays no part.
                cov = sdi * sdi;
            } else {
                // With r = 0.5 and deviations 2 and 3 the covariance is 3. NaN fails the
                // comparison and so gets the marker.
                cov = r <= 1.0 ? r * sdi * sdj : kMissingCovariance;  // NaN too
            }
        }
    }
    if (data.print_covariances) {
        std::string heading = "COVARIANCES";
        // A title that already names a kind of matrix is left out, so that the heading cannot
        // contradict it.
        if (title.find("COVARIANCES") == std::string::npos && title.find("CORRELATIONS") == std::string::npos)
            heading = core::format_text(heading, 13) + title;
        core::print_matrix(covariances, nv, nv, nv, matrix.variables, matrix.variables, 10, 3,
                           "00000100000011000000000", heading, matrix.names, {});
        if (cancelled()) return;
    }
    int number = 0;
    // The number advances for a skipped analysis too, so the numbers in the listing match the
    // order of the input.
    for (const ReliabilityAnalysis& analysis : data.analyses)
        if (!run_analysis(++number, analysis, matrix, covariances)) return;
}

void run_index_reliability_command() {
    // Covers the reading of the options as well as the computation, since both allocate matrices
    // whose size depends on the input.
    try {
        ReliabilityMatrix matrix;
        read_index_reliability_options(matrix);
        if (core::aborted()) return;
        run_index_reliability_analyses(matrix);
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
}

}  // namespace kalv::factor
