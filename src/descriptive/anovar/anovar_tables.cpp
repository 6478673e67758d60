/*
 * Turns the sums collected per group into analysis of variance tables and prints them.
 * compute_anovar_tables walks the groups, skips those with fewer than two subjects, has
 * compute_anovar_table form one table and passes it to the printers for means, variance and paired
 * comparisons. The computation works on deviations from an origin kept for the group and needs the
 * individual cases as well as the sums, because the subject and error terms are formed case by
 * case. When the error term is no more than rounding, one flag in the table suppresses the F and T
 * tests both in the computation and in the listing.
 */
#include "descriptive/anovar/anovar.h"

#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/group_definitions.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kalv::descriptive {
namespace {

// V/R identifiers on the rows (the conditions) only: the two columns are
// statistics, and a variable number over them would misname them.
constexpr core::PrintMatrixOptions kMeansOptions = "00000000010010000000001";
constexpr int kMeansMinimumWidth = 9;
constexpr int kMeansDecimals = 3;
constexpr int kNameLength = 24;

// The line padded with blanks so that the next field starts at `column` (1-based).
std::string& tab_to(std::string& line, int column) {
    // Column 26 means a length of 25, so " Subjects" with its 9 characters gets 16 blanks. A line
    // that is already longer would be cut, so labels must be shorter than the column they lead up
    // to.
    line.resize(static_cast<std::size_t>(column - 1), ' ');
    return line;
}

// "name_i and name_j" with blank runs squeezed to one blank.
std::string pair_text(const std::string& first, const std::string& second) {
    std::string text = core::format_text(first, kNameLength) + " and " +
                       core::format_text(second, kNameLength);
    // The squeezed text is shorter than the padded one. The returned length cuts off what is left
    // behind it, and print_post_hoc_tests relies on that length for its column width.
    text.resize(static_cast<std::size_t>(core::squeeze_blanks(text, ' ')));
    return text;
}

std::string asterisks(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// F12.4, or E-form for a T of conditions far apart: F12.4 would print
// asterisks, and a wider fixed field would show digits the data do not hold.
std::string t_field(double t) {
    // The limit is where rounding to four decimals reaches 1000000.0000, which fills all 12
    // places. Below it at most 999999.9999 is printed, which leaves a blank before the number.
    return std::abs(t) < 999999.99995 ? core::format_fixed(t, 12, 4) : core::format_exponent(t, 12, 5);
}

void print_means(const AnovarTable& table, const std::vector<int>& numbers,
                 const std::vector<std::string>& names) {
    const int d = static_cast<int>(table.Means.size());
    std::vector<double> matrix(table.Means);
    // The matrix is stored column by column: d means first, then d deviations, which is why d is
    // also passed as the distance between columns.
    matrix.insert(matrix.end(), table.Deviations.begin(), table.Deviations.end());
    const std::vector<std::string> column_labels = {core::format_text("Mean", kNameLength),
                                                    core::format_text("Standard Deviation", kNameLength)};
    core::print_matrix(matrix, d, 2, d, numbers, numbers, kMeansMinimumWidth, kMeansDecimals,
                       kMeansOptions, "Means and Standard Deviations", names, column_labels);
}

void print_variance_table(const AnovarTable& table) {
    const bool no_error = table.ErrorMeanSquareZero;
    core::print_line("0Source of variation           SS             DF         MS           F          P(F)");
    std::string line = " Subjects";
    core::print_line(tab_to(line, 26) + core::format_general(table.SsSubjects, 15, 5) +
                     core::format_int(table.DfSubjects, 10) +
                     core::format_general(table.MsSubjects, 15, 5));
    line = " Experimental conditions";
    // Without an error term the F field becomes 15 asterisks and the probability 6 blanks, the
    // same widths as the numbers they replace.
    core::print_line(tab_to(line, 26) + core::format_general(table.SsConditions, 15, 5) +
                     core::format_int(table.DfConditions, 10) +
                     core::format_general(table.MsConditions, 15, 5) +
                     (no_error ? asterisks(15) + core::blanks(6)
                               : core::format_general(table.F, 15, 5) + core::format_fixed(table.P, 6, 3)));
    line = " Error";
    core::print_line(tab_to(line, 26) + core::format_general(table.SsError, 15, 5) +
                     core::format_int(table.DfError, 10) + core::format_general(table.MsError, 15, 5));
    line = "0Total";
    core::print_line(tab_to(line, 26) + core::format_general(table.SsTotal, 15, 5) +
                     core::format_int(table.DfTotal, 10));
    line = "0Eta Squared";
    core::print_line(tab_to(line, 26) + core::format_general(table.EtaSquared, 15, 5));
    // Without error variance there is nothing to test against: no probability.
    if (no_error) core::print_line("0No error variance: the F and T tests are not possible.");
}

void print_post_hoc_tests(const AnovarTable& table, const std::vector<std::string>& names) {
    // A first walk over the pairs finds the longest text, so that the heading and the lines below
    // can be set to the same width.
    std::size_t longest = 0;
    for (const AnovarComparison& pair : table.Comparisons)
        longest = std::max(longest, pair_text(names[static_cast<std::size_t>(pair.First - 1)],
                                              names[static_cast<std::size_t>(pair.Second - 1)])
                                        .size());
    const int width = static_cast<int>(longest);
    std::string heading = "-Post Hoc tests        Comparison";
    core::print_line(tab_to(heading, width + 31) +
                     "Mean Difference        T        P(T)   P(Bonferroni)\\");
    // Conditions count from 1, so 0 makes the first pair print its name line. The pairs arrive
    // ordered by their first condition, which gives one name line for each run of pairs.
    int first = 0;
    for (const AnovarComparison& pair : table.Comparisons) {
        if (pair.First != first) {
            first = pair.First;
            core::print_line(" " + names[static_cast<std::size_t>(first - 1)]);
        }
        std::string line = "   ?";
        const std::string text = pair_text(names[static_cast<std::size_t>(pair.First - 1)],
                                           names[static_cast<std::size_t>(pair.Second - 1)]);
        core::print_line(tab_to(line, 24) + core::format_text(text, width + 6) +
                         core::format_general(pair.Difference, 15, 5) +
                         (table.ErrorMeanSquareZero
                              ? asterisks(12)
                              : t_field(pair.T) + core::format_fixed(pair.P, 10, 3) +
                                    core::format_fixed(pair.Bonferroni, 12, 3)));
    }
}

}  // namespace

// Forms the table of one group, numbered from 1. It needs at least two subjects and two
// conditions, since n - 1 and d - 1 are divisors. As an example take three subjects with unit
// weights and the values (1,2), (2,4) and (3,6): the condition means are 2 and 4, the sums of
// squares are 9 for subjects, 6 for conditions and 1 for error, and the total is 16.
AnovarTable compute_anovar_table(const AnovarSums& sums, int group) {
    AnovarTable table;
    const int d = sums.ConditionCount;
    const auto g = static_cast<std::size_t>(group - 1);
    const int n = sums.Counts[g];
    const double w = sums.Weights[g];
    // The cells lie group after group with d conditions each: with three conditions, condition
    // index 1 of group 2 is at 1 * 3 + 1 = 4.
    const auto cell = [&](int i) { return g * static_cast<std::size_t>(d) + static_cast<std::size_t>(i); };

    // Means, effects and residuals are taken about the group's origin, the
    // same for every condition, so that equal conditions get equal means.
    const double base = sums.Origins[g];
    std::vector<double> above(static_cast<std::size_t>(d));  // mean_i - base
    double grand = 0.0;                                       // grand mean - base
    for (int i = 0; i < d; ++i) {
        above[static_cast<std::size_t>(i)] = sums.Sums[cell(i)] / w;
        grand += above[static_cast<std::size_t>(i)];
    }
    grand /= d;
    std::vector<double> effects(static_cast<std::size_t>(d));
    for (int i = 0; i < d; ++i) {
        const core::ShiftedMoments& moments = sums.Moments[cell(i)];
        // The weighted mean square is scaled by the unweighted n / (n - 1), so multiplying all
        // weights by a constant changes nothing. With unit weights, n = 5 and squares of 10 it is
        // 5 * 2 / 4 = 2.5. The square root below is guarded against a value just under 0.
        const double variance = n * (moments.sum_of_squares() / w) / (n - 1);
        table.Means.push_back(base + above[static_cast<std::size_t>(i)]);
        table.Deviations.push_back(std::sqrt(std::max(variance, 0.0)));
        effects[static_cast<std::size_t>(i)] = above[static_cast<std::size_t>(i)] - grand;
        table.SsConditions += effects[static_cast<std::size_t>(i)] * effects[static_cast<std::size_t>(i)];
    }
    // The conditions are scaled by the sum of weights: effects of -1 and 1 with a weight of 3 give
    // 3 * 2 = 6.
    table.SsConditions *= w;

    // Subjects and error are unweighted sums over the used cases of the group.
    std::vector<double> x(static_cast<std::size_t>(d));
    double largest = 0.0;  // the largest value, whose rounding bounds the residuals'
    for (std::size_t c = 0; c < sums.CaseGroups.size(); ++c) {
        if (sums.CaseGroups[c] != group) continue;
        // Row c belongs to CaseGroups[c], d values to a row. The rows hold the values as read, so
        // the origin still has to be taken off here.
        const double* values = sums.Cases.data() + c * static_cast<std::size_t>(d);
        double m = 0.0;
        for (int i = 0; i < d; ++i) {
            // Taken from the value before the origin is removed, because the rounding already
            // present in the data goes with its full size.
            largest = std::max(largest, std::abs(values[i]));
            x[static_cast<std::size_t>(i)] = values[i] - base;
            m += x[static_cast<std::size_t>(i)];
        }
        m /= d;
        table.SsSubjects += d * (m - grand) * (m - grand);
        for (int i = 0; i < d; ++i) {
            // What is left after the subject's mean and the condition's effect. For the subject
            // (1,2) of the example the mean is 1.5 and the effects are -1 and 1, which leaves 0.5
            // and -0.5.
            const double r = x[static_cast<std::size_t>(i)] - m - effects[static_cast<std::size_t>(i)];
            table.SsError += r * r;
        }
    }

    table.DfSubjects = n - 1;
    table.DfConditions = d - 1;
    table.DfError = (d - 1) * (n - 1);
    table.DfTotal = d * n - 1;
    table.MsSubjects = table.SsSubjects / table.DfSubjects;
    table.MsConditions = table.SsConditions / table.DfConditions;
    table.MsError = table.SsError / table.DfError;
    // Added up before a negligible error term is set to 0 below, so the total keeps that small
    // remainder.
    table.SsTotal = table.SsSubjects + table.SsConditions + table.SsError;
    // An error term no larger than the rounding of the values themselves
    // counts as 0: F and T are then not formed. The bound is the error's
    // own, not a share of the total, which conditions far apart can swell
    // beyond any real error.
    const double noise = 16.0 * (n + d) * std::numeric_limits<double>::epsilon() * largest;
    // The bound allows each of the n * d residuals one unit of noise. With n = 10, d = 3 and a
    // largest value of 100 the noise is about 4.6e-12 and the bound about 6.4e-22. The comparison
    // includes equality so that data consisting of zeros, where both sides are 0, also counts as
    // having no error.
    table.ErrorMeanSquareZero = table.SsError <= static_cast<double>(n) * d * noise * noise;
    if (table.ErrorMeanSquareZero) {
        table.SsError = 0.0;
        table.MsError = 0.0;
    } else {
        table.F = table.MsConditions / table.MsError;
        table.P = core::compute_f_tail_probability(table.DfConditions, table.DfError, table.F);
    }
    // Subjects are left out of the denominator: conditions 6 and error 1 give 6 / 7 = 0.857. If
    // both are 0 the ratio is set to 0 and no division by 0 takes place.
    const double explained = table.SsConditions + table.SsError;
    table.EtaSquared = explained > 0.0 ? table.SsConditions / explained : 0.0;

    // Number of pairs, the Bonferroni factor: four conditions make 6 pairs, so a probability of
    // 0.02 becomes 0.12 and one of 0.3 is held at 1.
    const double pairs = d * (d - 1) / 2.0;
    for (int i = 1; i < d; ++i) {
        for (int j = i + 1; j <= d; ++j) {
            AnovarComparison pair;
            pair.First = i;
            pair.Second = j;
            pair.Difference = std::abs(above[static_cast<std::size_t>(i - 1)] - above[static_cast<std::size_t>(j - 1)]);
            if (!table.ErrorMeanSquareZero) {
                // The difference is absolute, so T has no sign, and its square is referred to F
                // with 1 and DfError degrees of freedom. In the example 2 / sqrt(2 * 0.5 / 3) =
                // 3.464, whose square 12 equals the F of the table, as it must with two
                // conditions.
                pair.T = pair.Difference / std::sqrt(2.0 * table.MsError / w);
                pair.P = core::compute_f_tail_probability(1, table.DfError, pair.T * pair.T);
                pair.Bonferroni = std::min(pair.P * pairs, 1.0);
            }
            table.Comparisons.push_back(pair);
        }
    }
    return table;
}

void compute_anovar_tables(const AnovarSums& sums) {
    const AnovarModuleData& data = anovar_module_data();
    const core::VariableTable& variables = core::unit_set(data.InputSet).variables;
    const int d = sums.ConditionCount;
    // The conditions come first in the variable list, so the first d entries leave out the special
    // variables appended behind them.
    const std::vector<int> numbers(data.VariableList.begin(), data.VariableList.begin() + d);
    // Starting with blanks gives a condition without a name in the table a label of the right
    // length.
    std::vector<std::string> names(static_cast<std::size_t>(d), std::string(kNameLength, ' '));
    for (int i = 0; i < d && i < static_cast<int>(variables.names.size()); ++i)
        names[static_cast<std::size_t>(i)] = core::format_text(variables.names[static_cast<std::size_t>(i)], kNameLength);
    const core::GroupDefinition& definition = core::group_definition_state().Definition;

    for (int g = 1; g <= sums.GroupCount; ++g) {
        const int count = sums.Counts[static_cast<std::size_t>(g - 1)];
        if (data.GroupVariable != 0) {
            // GroupVariable is by now a position in the list, counted from 1, and the list yields
            // the variable number to print.
            const int variable = data.VariableList[static_cast<std::size_t>(data.GroupVariable - 1)];
            core::print_repetition_count(variable, g, count, core::get_group_label(g, definition));
        }
        // One subject leaves no degrees of freedom for the error term.
        if (count < 2) {
            core::print_line("0Not enough data.");
            continue;
        }
        const AnovarTable table = compute_anovar_table(sums, g);
        print_means(table, numbers, names);
        if (core::aborted()) return;
        print_variance_table(table);
        print_post_hoc_tests(table, names);
        if (sums.Weighted)
            core::print_line("0Significance tests are not appropriate for F with weighted data.");
    }
}

}  // namespace kalv::descriptive
