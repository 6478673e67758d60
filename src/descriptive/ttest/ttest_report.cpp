// T-TEST's statistics and report: per repetition group and entry, a block of
// lines or a row of a table.
#include "descriptive/ttest/ttest.h"

#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/listing/column_blocks.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/group_definitions.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::blanks;
using core::format_fixed;
using core::format_general;
using core::format_int;

constexpr int kNameLength = 24;
constexpr int kCodeTextLength = 5;
constexpr int kLabelLength = 16;

constexpr std::string_view kWeightedNColumn = "   Weighted N ";
constexpr std::string_view kOneSampleHeading =
    "\\0  ?                         ?  Hypothesized  ?           Standard    Standard"
    "\\   ?        Name                    Mean        Mean      Deviation     Error          N"
    "   Weighted N        t        p(t)     df";

// Aw: the text right-justified in w columns (its first w characters when longer).
std::string right_text(std::string_view text, int width) {
    if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<std::size_t>(width)));
    return blanks(width - static_cast<int>(text.size())) + std::string(text);
}

// The line padded with blanks so that the next text starts at `column` (1-based).
std::string tab_to(std::string line, int column) {
    if (static_cast<int>(line.size()) < column - 1) line.resize(static_cast<std::size_t>(column - 1), ' ');
    return line;
}

// A variable of VariableList as the report names it: "V12   " and "name" in quotes.
struct VariableTexts {
    std::string number;
    std::string name;
};

VariableTexts variable_texts(const TtestState& state, int position) {
    const core::VariableTable& table = core::unit_set(state.UnitSet).variables;
    const auto index = static_cast<std::size_t>(position - 1);
    const std::string name = index < table.names.size() ? table.names[index] : std::string();
    return {core::format_variable_number(state.VariableList[index], 6, false),
            "\"" + core::format_text(name, kNameLength) + "\""};
}

bool page_break_if(int lines_needed, bool inclusive) {
    const int used = core::listing_state().LineCount + lines_needed;
    const int length = core::session_settings().PageLength;
    if (inclusive ? used >= length : used > length) core::start_new_page();
    return !core::run_status().CancelFlag;
}

// A group's mean and standard deviation, from its sums about the first value.
TtestGroup group_of(const TtestSums& sums, int g, int v, int r) {
    const core::ShiftedMoments& cell = sums.Cells[sums.at(g, v, r)];
    TtestGroup group;
    group.N = cell.count;
    group.W = cell.weight;
    if (cell.weight > 0.0) group.Mean = cell.mean();
    if (has_enough_cases(group))
        group.Deviation = std::sqrt(cell.sum_of_squares() / cell.weight * cell.count / (cell.count - 1));
    return group;
}

// A statistic in Gw.d, or blanks for a group without cases: an empty
// group has no mean or deviation, and 0 would read as one.
std::string statistic(bool has_cases, double value, int width, int digits) {
    return has_cases ? format_general(value, width, digits) : blanks(width);
}
bool has_cases(const TtestGroup& group) { return group.W > 0.0; }

constexpr std::string_view kNotEnoughData = "Not enough data.";
constexpr std::string_view kNoVariance = "No variance.";

// Why a test is not made, in place of its statistics (a t and probability
// of 0 would read as significant); empty when it is made.
template <typename Test>
std::string_view unmade(const Test& test) {
    if (!test.Enough) return kNotEnoughData;
    return test.Varies ? std::string_view() : kNoVariance;
}

// The count columns of one table: N (N of each group) and df, widened for
// the table's largest counts.
struct TableCounts {
    core::NumberColumn first{0};
    core::NumberColumn second{0};
    core::NumberColumn df{0};
};

// Whether two tabular entries share a table: both one-sample, or both
// comparing the same two groups of the same variable (the heading names them).
bool same_table(const TtestAnalysis& entry, const TtestAnalysis& other) {
    if ((entry.GroupVariable != 0) != (other.GroupVariable != 0)) return false;
    return entry.GroupVariable == 0 || (entry.GroupVariable == other.GroupVariable &&
                                        entry.Group1Code == other.Group1Code && entry.Group2Code == other.Group2Code);
}

// The table that starts at entry v: the tabular entries of its kind that follow one another.
TableCounts table_counts(const TtestSums& sums, const std::vector<TtestAnalysis>& analyses, int v, int r,
                         bool weighted) {
    const bool two_groups = analyses[static_cast<std::size_t>(v - 1)].GroupVariable != 0;
    const int width = two_groups ? 8 : 7;
    TableCounts counts{core::NumberColumn(width), core::NumberColumn(width), core::NumberColumn(width)};
    for (int u = v; u <= sums.VariableCount; ++u) {
        const TtestAnalysis& entry = analyses[static_cast<std::size_t>(u - 1)];
        if (!entry.Tabular || !same_table(entry, analyses[static_cast<std::size_t>(v - 1)])) break;
        const TtestGroup first = group_of(sums, 1, u, r);
        counts.first.fit(first.N);
        if (two_groups) {
            const TtestGroup second = group_of(sums, 2, u, r);
            counts.second.fit(second.N);
            counts.df.fit(compute_two_group_test(first, second, weighted).Df);
        } else {
            counts.df.fit(compute_one_sample_test(first, entry.HypothesizedMean, weighted).Df);
        }
    }
    return counts;
}

// A table of tabular entries, kept until its last row so that a page
// narrower than the table gets it in blocks of whole columns.
struct PendingTable {
    std::vector<std::string> lines;  // the column headings and the rows, as they print
    std::size_t key = 0;             // the row names' columns, which lead every block
    std::vector<std::size_t> ends;

    void add(std::string line) { lines.push_back(std::move(line)); }
    void print() {
        core::print_in_column_blocks(lines, key, ends);
        lines.clear();
    }
};

// The two groups of a two-group entry: codes, their texts and labels.
struct GroupCodes {
    std::string first;
    std::string second;
    std::string first_label;
    std::string second_label;
};

std::string code_text(int code) { return core::format_text("(" + format_int(code, 0) + ")", kCodeTextLength); }

GroupCodes group_codes(const TtestState& state, const TtestAnalysis& entry) {
    GroupCodes codes{code_text(entry.Group1Code), code_text(entry.Group2Code), {}, {}};
    int count = 2;
    std::vector<int> wanted = {entry.Group1Code, entry.Group2Code};
    std::vector<std::string> labels;
    const int variable = state.VariableList[static_cast<std::size_t>(entry.GroupVariable - 1)];
    core::get_code_labels(state.UnitSet, variable, count, wanted, labels);
    labels.resize(2);
    codes.first_label = core::format_text(labels[0], kLabelLength);
    codes.second_label = core::format_text(labels[1], kLabelLength);
    return codes;
}

// ---- one-sample entries ----

bool print_one_sample_block(const TtestGroup& group, const TtestAnalysis& entry, const OneSampleTest& test,
                            const VariableTexts& texts, int analysis, bool weighted) {
    if (!page_break_if(24, true)) return false;
    core::print_line("-Analysis " + format_int(analysis, 0) +
                     "\\0Mean (or paired difference) vs. Hypothesized Value");
    core::print_line("0   " + texts.number + texts.name);
    std::string text = "0   Hypothesized value  " + format_general(entry.HypothesizedMean, 0, 5) + "\\" +
                       blanks(18) + "Mean  " + statistic(has_cases(group), group.Mean, 0, 5) +
                       "\\    Standard Deviation  " + statistic(has_cases(group), group.Deviation, 0, 5) +
                       "\\        Standard Error  " + format_general(test.StandardError, 0, 5) + "\\" +
                       blanks(21) + "N  " + format_int(group.N, 0);
    if (weighted) text += "\\" + blanks(12) + "Weighted N  " + format_general(group.W, 0, 5);
    const std::string_view reason = unmade(test);
    if (reason.empty()) {
        text += "\\0  T " + format_general(test.T, 0, 6) + " DF " + format_int(test.Df, 0) + "  Probability " +
                format_fixed(test.P, 0, 2);
    } else {
        text += "\\0" + std::string(reason);
    }
    core::print_line(text);
    if (weighted && reason.empty()) core::print_line("0Significance tests are not appropriate for t with weighted data.");
    return true;
}

bool print_one_sample_row(const TtestGroup& group, const TtestAnalysis& entry, const OneSampleTest& test,
                          const VariableTexts& texts, const TableCounts& counts, int analysis, bool heading,
                          bool weighted, PendingTable& table) {
    if (heading) {
        if (!page_break_if(7, false)) return false;
        std::string columns(kOneSampleHeading);
        if (!weighted) columns.erase(columns.find(kWeightedNColumn), kWeightedNColumn.size());
        columns = counts.df.widen(columns, columns.find("p(t)") + 4);
        columns = counts.first.widen(columns, columns.find("Error") + 5);
        core::print_line("-Analysis " + format_int(analysis, 0) + "\\0Testing Hypothesized Mean");
        table.add(columns);
        // Number and name lead; then the values, N, (weighted N,) t, p(t) and df.
        table.key = 9 + kNameLength + 2;
        std::vector<int> widths = {12, 12, 12, 12, counts.first.width()};
        if (weighted) widths.push_back(15);
        widths.insert(widths.end(), {13, weighted ? 7 : 6, counts.df.width()});
        table.ends = core::column_ends(table.key, widths);
    }
    std::string row = right_text(texts.number, 9) + texts.name + format_general(entry.HypothesizedMean, 12, 4) +
                      statistic(has_cases(group), group.Mean, 12, 4) +
                      statistic(has_cases(group), group.Deviation, 12, 4) +
                      format_general(test.StandardError, 12, 4) + counts.first.field(group.N);
    if (weighted) row += format_general(group.W, 15, 5);
    if (const std::string_view reason = unmade(test); !reason.empty()) {
        table.add(row + blanks(5) + std::string(reason));
        return true;
    }
    if (weighted) {
        row += format_general(test.T, 13, 5) + format_fixed(test.P, 7, 2);
    } else {
        row += format_general(test.T, 13, 5) + format_fixed(test.P, 6, 2);
    }
    table.add(row + counts.df.field(test.Df));
    return true;
}

// ---- two-group entries ----

bool print_two_group_block(const TtestGroup& first, const TtestGroup& second, const TtestAnalysis& entry,
                           const TwoGroupTest& test, const VariableTexts& texts, const VariableTexts& group_texts,
                           const GroupCodes& codes, int analysis, bool weighted) {
    if (!page_break_if(16, false)) return false;
    core::print_line("-Analysis " + format_int(analysis, 0) + "\\0Difference Between Two Means\\0   " + texts.number +
                     texts.name + "\\    Group variable: " + group_texts.number + group_texts.name);
    core::print_line("0           ?             Group One      Group Two     Difference\\  ?" + blanks(25) +
                     "\"Code " + format_int(entry.Group1Code, 0) + "\"" + blanks(9) + "\"Code " +
                     format_int(entry.Group2Code, 0) + "\"");
    if (!core::trim(codes.first_label).empty() || !core::trim(codes.second_label).empty()) {
        std::string first_field = blanks(kLabelLength);
        std::string second_field = blanks(kLabelLength);
        core::center_text_in_field(first_field, codes.first_label, ' ');
        core::center_text_in_field(second_field, codes.second_label, ' ');
        core::print_line(blanks(22) + first_field + second_field);
    }
    const bool both = has_cases(first) && has_cases(second);
    core::print_line("0" + blanks(16) + "Mean =" + statistic(has_cases(first), first.Mean, 15, 5) +
                     statistic(has_cases(second), second.Mean, 15, 5) + statistic(both, test.Difference, 15, 5) +
                     "\\   Standard Deviation =" + statistic(has_cases(first), first.Deviation, 15, 5) +
                     statistic(has_cases(second), second.Deviation, 15, 5) + "\\" + blanks(20) + "N =" +
                     format_int(first.N, 11) + format_int(second.N, 15));
    if (weighted)
        core::print_line(blanks(11) + "Weighted N =" + format_general(first.W, 15, 5) +
                         format_general(second.W, 15, 5));
    if (const std::string_view reason = unmade(test); !reason.empty()) {
        core::print_line("0" + std::string(reason));
        return true;
    }
    core::print_line("0  Separate Variances:  Z " + format_fixed(test.Z, 0, 2) + "  Probability " +
                     format_fixed(test.PZ, 0, 2) + "\\     Pooled Variances:  T " + format_fixed(test.T, 0, 2) +
                     "  Probability " + format_fixed(test.PT, 0, 2) + "  DF " + format_int(test.Df, 0));
    if (weighted) core::print_line("0Significance testing is not appropriate for T/Z with weighted data.");
    return true;
}

std::string two_group_heading(const GroupCodes& codes, const TableCounts& counts, bool weighted) {
    // Wider N columns move everything after them.
    const int shift = counts.first.extra() + counts.second.extra();
    std::string heading = tab_to("0 ?  ? ? ?", 48) + "Standard       Standard\\  ?        Mean" + codes.first +
                          "   Mean" + codes.second + "Difference   Deviation" + codes.first + "Deviation" +
                          codes.second + blanks(counts.first.extra()) + "       N" + codes.first +
                          blanks(counts.second.extra()) + "N" + codes.second;
    if (weighted) {
        heading = tab_to(heading, 167 + shift) + "Weighted N" + codes.first + "   Weighted N" + codes.second;
        heading = std::string(core::trim_right(heading)) + blanks(7);
    } else {
        heading = tab_to(heading, 173 + shift);
    }
    return heading + "Z        p(Z)       t      p(t)" + blanks(counts.df.extra()) + "      df  NAME";
}

bool print_two_group_row(const TtestGroup& first, const TtestGroup& second, const TwoGroupTest& test,
                         const VariableTexts& texts, const VariableTexts& group_texts, const GroupCodes& codes,
                         const TableCounts& counts, int analysis, bool heading, bool weighted,
                         PendingTable& table) {
    if (heading) {
        if (!page_break_if(7, false)) return false;
        core::print_line("-Analysis " + format_int(analysis, 0) + "\\0Difference Between Two Means" +
                         "\\    Group variable: " + group_texts.number + group_texts.name);
        table.add(two_group_heading(codes, counts, weighted));
        // The number leads; then means, difference, deviations, the N (and
        // weighted N) of each group, Z, p(Z), t, p(t), df and the name.
        table.key = 9;
        std::vector<int> widths = {12, 12, 12, 14, 15, counts.first.width(), counts.second.width()};
        if (weighted) widths.insert(widths.end(), {18, 18});
        widths.insert(widths.end(), {18, 5, 14, 5, counts.df.width(), 2 + kNameLength});
        table.ends = core::column_ends(table.key, widths);
    }
    const bool both = has_cases(first) && has_cases(second);
    std::string row = right_text(texts.number, 9) + statistic(has_cases(first), first.Mean, 12, 4) +
                      statistic(has_cases(second), second.Mean, 12, 4) + statistic(both, test.Difference, 12, 4) +
                      statistic(has_cases(first), first.Deviation, 14, 5) +
                      statistic(has_cases(second), second.Deviation, 15, 5) +
                      counts.first.field(first.N) + counts.second.field(second.N);
    if (weighted)
        row = tab_to(row, 91 + counts.first.extra() + counts.second.extra()) + format_general(first.W, 18, 5) +
              format_general(second.W, 18, 5);
    row = std::string(core::trim_right(row)) + blanks(4);
    const std::string_view reason = unmade(test);
    if (reason.empty()) {
        row += format_general(test.Z, 14, 4) + format_fixed(test.PZ, 5, 2) + format_general(test.T, 14, 4) +
               format_fixed(test.PT, 5, 2) + counts.df.field(test.Df);
    } else {
        // The note fills the statistics' columns, so that the name keeps its place.
        const int width = 38 + static_cast<int>(counts.df.field(0).size());
        row += core::format_text(blanks(5) + std::string(reason), width);
    }
    row += "  " + texts.name;
    table.add(row);
    return true;
}

}  // namespace

OneSampleTest compute_one_sample_test(const TtestGroup& group, double hypothesized_mean, bool weighted) {
    OneSampleTest test;
    // No case leaves no degree of freedom, not -1.
    test.Df = std::max(group.N - 1, 0);
    test.Enough = has_enough_cases(group);
    test.Varies = test.Enough && group.Deviation > 0.0;
    if (test.Varies) {
        const double n = weighted ? group.W : group.N;
        test.StandardError = group.Deviation / std::sqrt(n);
        test.T = (group.Mean - hypothesized_mean) / test.StandardError;
        test.P = core::compute_f_tail_probability(1, group.N - 1, test.T * test.T);
    }
    return test;
}

TwoGroupTest compute_two_group_test(const TtestGroup& first, const TtestGroup& second, bool weighted) {
    TwoGroupTest test;
    test.Difference = first.Mean - second.Mean;
    test.Enough = has_enough_cases(first) && has_enough_cases(second);
    // One group of equal values still leaves a variance to test by.
    test.Varies = test.Enough && (first.Deviation > 0.0 || second.Deviation > 0.0);
    if (!test.Varies) return test;
    const double n1 = weighted ? first.W : first.N;
    const double n2 = weighted ? second.W : second.N;
    const double v1 = n1 > 0.0 ? first.Deviation * first.Deviation : 0.0;
    const double v2 = n2 > 0.0 ? second.Deviation * second.Deviation : 0.0;
    test.Z = test.Difference / std::sqrt(v1 / n1 + v2 / n2);
    test.PZ = core::compute_normal_two_sided_probability(test.Z);
    test.Df = first.N + second.N - 2;
    if (n1 + n2 > 2.0) {
        test.T = test.Difference /
                 std::sqrt((1.0 / n1 + 1.0 / n2) * ((n1 - 1.0) * v1 + (n2 - 1.0) * v2) / test.Df);
        test.PT = core::compute_f_tail_probability(1, test.Df, test.T * test.T);
    }
    return test;
}

void print_ttest_results(const TtestSums& sums, const std::vector<TtestAnalysis>& analyses) {
    const TtestState& state = ttest_state();
    const bool weighted = state.WeightVariable != 0;
    const core::GroupDefinition& definition = core::group_definition_state().Definition;
    for (int r = 1; r <= sums.RepetitionGroupCount; ++r) {
        if (state.RepetitionGroupVariable != 0) {
            const int variable = state.VariableList[static_cast<std::size_t>(state.RepetitionGroupVariable - 1)];
            core::print_repetition_count(variable, r, sums.RepetitionCases[static_cast<std::size_t>(r - 1)],
                                         core::get_group_label(r, definition));
        }
        bool heading = true;
        int analysis = 1;
        TableCounts counts;
        PendingTable table;
        for (int v = 1; v <= sums.VariableCount; ++v) {
            const TtestAnalysis& entry = analyses[static_cast<std::size_t>(v - 1)];
            const bool two_groups = entry.GroupVariable != 0;
            if (v > 1) {
                const TtestAnalysis& before = analyses[static_cast<std::size_t>(v - 2)];
                if (entry.Tabular && !before.Tabular) heading = true;
                if (!entry.Tabular && before.Tabular) ++analysis;
                if (entry.Tabular && before.Tabular && !same_table(entry, before)) {
                    heading = true;
                    ++analysis;
                }
            }
            if (heading && !table.lines.empty()) table.print();
            const VariableTexts texts = variable_texts(state, entry.Variable);
            if (entry.Tabular && heading) counts = table_counts(sums, analyses, v, r, weighted);
            const TtestGroup first = group_of(sums, 1, v, r);
            bool printed = false;
            if (!two_groups) {
                const OneSampleTest test = compute_one_sample_test(first, entry.HypothesizedMean, weighted);
                printed = entry.Tabular ? print_one_sample_row(first, entry, test, texts, counts, analysis, heading,
                                                               weighted, table)
                                        : print_one_sample_block(first, entry, test, texts, analysis, weighted);
            } else {
                const TtestGroup second = group_of(sums, 2, v, r);
                const TwoGroupTest test = compute_two_group_test(first, second, weighted);
                const GroupCodes codes = group_codes(state, entry);
                const VariableTexts group_texts = variable_texts(state, entry.GroupVariable);
                printed = entry.Tabular ? print_two_group_row(first, second, test, texts, group_texts, codes, counts,
                                                              analysis, heading, weighted, table)
                                        : print_two_group_block(first, second, entry, test, texts, group_texts,
                                                                codes, analysis, weighted);
            }
            if (!printed) return;
            if (entry.Tabular) heading = false;
            else ++analysis;
            const bool table_ends = v == sums.VariableCount || !analyses[static_cast<std::size_t>(v)].Tabular;
            if (table_ends && !table.lines.empty()) table.print();
            if (core::aborted() || core::run_status().CancelFlag) return;
        }
    }
}

}  // namespace kalv::descriptive
