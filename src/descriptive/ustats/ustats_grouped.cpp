/*
 * Computes the statistics for each combination of group codes and prints them as one matrix, a row
 * per group and a last row for all groups together. The data are read once in ascending key order:
 * accumulate_group_ustats gathers one group, stops at the first case of the next, and leaves that
 * case in the buffer for the following call. The keys in GroupPass carry this handover, and the
 * totals are merged from the raw sums of each group. If a key turns out smaller than the current
 * one, the attempt is dropped and RerunRequested asks the caller for a second call, which sorts
 * first.
 */
#include "descriptive/ustats/ustats_grouped.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/shared_text.h"
#include "core/sort/sort_data.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "descriptive/ustats/ustats.h"
#include "descriptive/ustats/ustats_statistics.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::descriptive {
namespace {

constexpr int kCodeWidth = 8;  // each group code, as GETDIC delivers it
constexpr int kMinimumColumnWidth = 6;
// Start value of next_key. It differs from the empty current_key, so the first call does not take
// a case before one has been read, and at 5 characters it is shorter than a real key of at least
// 8.
constexpr std::string_view kFirstNextKey = "XYZZY";

// SUM MEAN SDEV SKEW KURT COFVAR RANGE, as UstatsModuleData::StatisticFlags.
enum Statistic { kSum, kMean, kDeviation, kSkew, kKurt, kCofvar, kRange };

// Kept between calls. DataSorted holds only while the pass after a sort is running, and LabelWidth
// grows over the whole pass because all rows share one label width.
struct GroupedState {
    bool DataSorted = false;
    int LabelWidth = 0;
    int IdentifierDigits = 3;
};

GroupedState& grouped_state() {
    static GroupedState state;
    return state;
}

struct GroupLayout {
    std::vector<int> group_locs;     // output LOC of each group code
    std::vector<int> analysis_locs;  // output LOC of each analysis variable
    int weight_loc = 0;              // 0: unweighted
};

// Positions follow the order of the unit set: with 2 group and 3 analysis variables, the groups
// are 1 and 2, the analysis variables 3 to 5 and the weight 6.
GroupLayout group_layout(const UstatsModuleData& data) {
    GroupLayout layout;
    layout.group_locs = core::output_locs(data.UnitSet, data.GroupCount);
    for (int j = 1; j <= data.AnalysisCount; ++j)
        layout.analysis_locs.push_back(core::output_loc(data.UnitSet, data.GroupCount + j));
    // The weight was appended after the group and analysis variables.
    if (data.WeightVariable != 0)
        layout.weight_loc = core::output_loc(data.UnitSet, data.GroupCount + data.AnalysisCount + 1);
    return layout;
}

// current_key names the group being gathered, and next_key is the key of the last case read that
// had no blank code. group is cleared for each group, while totals runs through the whole pass.
struct GroupPass {
    std::string current_key;
    std::string next_key;
    UstatsColumn group;
    UstatsColumn totals;
};

void clear_sums(UstatsColumn& column, int count) {
    column.assign(static_cast<std::size_t>(count), UstatsVariableSums{});
}

// Takes the case now in the buffer. One with a missing, zero or negative weight adds nothing, yet
// its key still forms a group, so a row can appear with no values behind it.
void take_case(const GroupLayout& layout, UstatsColumn& group) {
    const double w = layout.weight_loc != 0 ? core::value_at(layout.weight_loc) : 1.0;
    if (w <= 0.0 || w == core::MissingValue) return;
    for (std::size_t j = 0; j < layout.analysis_locs.size(); ++j) {
        const double x = core::value_at(layout.analysis_locs[j]);
        if (x != core::MissingValue) add_ustats_value(group[j], x, w);
    }
}

// Both columns must hold raw sums here, not finished statistics. compute_group_statistics_row
// finishes a copy for that reason, leaving its argument usable.
void add_into_totals(const UstatsColumn& group, UstatsColumn& totals) {
    for (std::size_t j = 0; j < group.size(); ++j) merge_ustats_sums(totals[j], group[j]);
}

// The data pass of one group. EndOfData tells the last group.
void accumulate_group_ustats(GroupPass& pass, const GroupLayout& layout) {
    UstatsModuleData& data = ustats_module_data();
    GroupedState& state = grouped_state();
    clear_sums(pass.group, data.AnalysisCount);
    state.IdentifierDigits = 3;
    const auto key_length = static_cast<std::size_t>(kCodeWidth * data.GroupCount);

    // Equal keys mean that the previous call stopped on the first case of this group. That case is
    // still in the buffer and is taken before anything is read.
    bool take = pass.current_key == pass.next_key;
    for (;;) {
        // Each round takes the case read in the round before, once its key has been judged, and
        // only then reads on, which overwrites the buffer.
        if (take) {
            take_case(layout, pass.group);
        }
        const bool end = core::read_next_case(data.UnitSet);
        if (core::aborted()) return;
        if (end) {
            data.EndOfData = true;
            break;
        }
        const core::CaseValuesBuffer& values = core::case_values();
        std::string key;
        bool blank_code = false;
        for (int i = 0; i < data.GroupCount; ++i) {
            const std::string_view field = values.text(layout.group_locs[static_cast<std::size_t>(i)], kCodeWidth);
            // Whole 8-character fields are joined, blanks included. Without the padding, codes 1
            // and 12 would give the same key as 11 and 2.
            key += field;
            const std::string_view code = core::trim(field);
            if (code.empty()) blank_code = true;
            const int number = std::abs(data.VariableList[static_cast<std::size_t>(i)]);
            if (number > 9999) {
                state.IdentifierDigits = 5;
            } else if (number > 999) {
                state.IdentifierDigits = 4;
            }
            // Codes are measured without their blanks, and each case read raises the width to at
            // least 3, the length of "ALL" in the last row.
            state.LabelWidth = std::max({state.LabelWidth, 3, state.IdentifierDigits,
                                         static_cast<int>(code.size())});
        }
        // Keys are compared as text, where -1 comes before -2, so negative codes would not follow
        // numeric order. This test precedes the blank test, so a minus sign stops the command even
        // if another code of the case is blank.
        if (key.find('-') != std::string::npos) {
            core::report_error("Negative group variable values not allowed");
            core::set_abort_flag();
            return;
        }
        // One blank code is enough to leave the case out of its group and of the totals. Both keys
        // stay as they are, so the current group goes on with the next case.
        if (blank_code) {
            take = false;
            continue;
        }
        pass.next_key = key.substr(0, key_length);
        // An empty current_key means that this is the first case with complete codes, and its key
        // opens the first group.
        if (pass.current_key.empty() || pass.current_key == pass.next_key) {
            pass.current_key = pass.next_key;
            take = true;
            continue;
        }
        // A larger key ends the group normally. A smaller one means the data are out of order:
        // keys 1, 2, 1 fail at the third case. Before a sort this requests a rerun; after one it
        // is an error, which prevents endless attempts.
        if (pass.current_key < pass.next_key) break;
        if (state.DataSorted) {
            core::report_error("Data not in sort order by group variables.");
            core::set_abort_flag();
        } else {
            data.RerunRequested = true;
        }
        return;
    }
    // Reached only when the group is complete, at a larger key or the end of the data. The failing
    // exits above return without touching the totals.
    add_into_totals(pass.group, pass.totals);
}

// The printed row of finished sums: per variable N, then the chosen statistics.
std::vector<double> compute_group_statistics_row(UstatsColumn sums, const UstatsModuleData& data) {
    // sums is a copy, so the caller's raw sums survive. The values pushed below must keep the
    // order of statistic_labels, since the table pairs them by position.
    finish_ustats_statistics(sums);
    const auto& flags = data.StatisticFlags;
    std::vector<double> row;
    for (const UstatsVariableSums& v : sums) {
        const double mean = v.mean;
        row.push_back(v.count());
        if (data.WeightVariable != 0) row.push_back(v.weight_sum());
        // Rebuilt from the mean: weights adding up to 4 and a mean of 2.5 give a sum of 10.
        if (flags[kSum]) row.push_back(v.weight_sum() * mean);
        if (flags[kMean]) row.push_back(mean);
        if (flags[kDeviation]) row.push_back(v.deviation);
        if (flags[kSkew]) row.push_back(v.skewness);
        if (flags[kKurt]) row.push_back(v.kurtosis);
        // A zero mean prints 0 instead of dividing by it.
        if (flags[kCofvar]) row.push_back(mean == 0.0 ? 0.0 : v.deviation / mean);
        if (flags[kRange]) {
            row.push_back(v.minimum);
            row.push_back(v.maximum);
        }
    }
    return row;
}

// The length of this list is also the number of columns per variable. Range takes two of them, so
// a weighted request for Mean and Range gives N, WtdN, Mean, Min, Max, that is 5.
std::vector<std::string> statistic_labels(const UstatsModuleData& data) {
    constexpr std::array<std::string_view, 7> kLabels = {"Sum",  "Mean",   "StdDev", "Skew",
                                                         "Kurt", "CofVar", "Min"};
    std::vector<std::string> labels = {"N"};
    if (data.WeightVariable != 0) labels.emplace_back("WtdN");
    for (std::size_t s = 0; s < kLabels.size(); ++s) {
        if (!data.StatisticFlags[s]) continue;
        labels.emplace_back(kLabels[s]);
        if (s == kRange) labels.emplace_back("Max");
    }
    return labels;
}

// g slots of w + 1 characters, each code right-justified in the first w.
std::string build_group_row_labels(std::string_view key, int g, int w) {
    // With w = 3 the code 12 becomes " 12 ". The key must hold all g fields of 8 characters,
    // because substr throws when it starts beyond the end.
    std::string label;
    for (int i = 0; i < g; ++i) {
        const std::string code(core::trim(key.substr(static_cast<std::size_t>(i * kCodeWidth), kCodeWidth)));
        std::string slot(static_cast<std::size_t>(w + 1), ' ');
        const std::size_t used = std::min(code.size(), static_cast<std::size_t>(w));
        slot.replace(static_cast<std::size_t>(w) - used, used, code.substr(0, used));
        label += slot;
    }
    return label;
}

// Keeps each count to one character of the option string. Both can reach 10: s with a weight and
// all statistics chosen, g through kMaxGroupVariables.
char option_digit(int value) { return value >= 10 ? 'A' : static_cast<char>('0' + value); }

void print_grouped_table(const UstatsModuleData& data, const std::vector<std::string>& keys,
                         const std::vector<std::vector<double>>& rows, int s) {
    const GroupedState& state = grouped_state();
    const core::VariableTable& table = core::unit_set(data.UnitSet).variables;
    const int g = data.GroupCount;
    const int m = data.AnalysisCount;
    const auto name_of = [&](int index) {
        return index <= static_cast<int>(table.names.size())
                   ? table.names[static_cast<std::size_t>(index - 1)]
                   : std::string(24, ' ');
    };

    core::print_line("0Grouping variables:\\");
    for (int i = 1; i <= g; ++i) {
        // The sign of a stored number only selects the letter, so -12 prints as R12 and 12 as V12.
        const int number = data.VariableList[static_cast<std::size_t>(i - 1)];
        std::string& line = core::shared_text().MessageText;
        line = std::string(number < 0 ? " R" : " V") + core::format_int(std::abs(number), 0) +
               core::blanks(1) + core::format_text(name_of(i), 24);
        core::print_line(line);
    }

    const int row_count = static_cast<int>(rows.size());
    const int column_count = m * s;
    // Stored column by column: with 3 rows, row 1 of column 2 (both from 0) lies at 2 * 3 + 1 = 7.
    std::vector<double> matrix(static_cast<std::size_t>(row_count * column_count));
    for (int r = 0; r < row_count; ++r)
        for (int c = 0; c < column_count; ++c)
            matrix[static_cast<std::size_t>(c * row_count + r)] =
                rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];

    // The group variables' numbers come first, then each analysis number s times, one for each of
    // its statistic columns.
    std::vector<int> column_numbers(data.VariableList.begin(), data.VariableList.begin() + g);
    std::vector<int> row_numbers;
    std::vector<std::string> column_labels;
    const std::vector<std::string> labels = statistic_labels(data);
    std::size_t longest_name = 0;
    // This is a list shared through core, not a local copy, so it is emptied before filling and
    // again after printing to keep these names out of a later table.
    std::vector<std::string>& group_labels = core::column_group_labels();
    // The printer skips the g group variables' names.
    group_labels.clear();
    for (int i = 1; i <= g; ++i) group_labels.push_back(name_of(i));
    for (int j = 1; j <= m; ++j) {
        const int number = data.VariableList[static_cast<std::size_t>(g + j - 1)];
        row_numbers.push_back(number);
        for (int k = 0; k < s; ++k) column_numbers.push_back(number);
        column_labels.insert(column_labels.end(), labels.begin(), labels.end());
        group_labels.push_back(name_of(g + j));
        longest_name = std::max(longest_name, core::trim(name_of(g + j)).size());
    }
    // Padded with zeros to at least one entry per row. Taking the larger of the two counts means
    // that no number is cut off when there are more variables than rows.
    row_numbers.resize(static_cast<std::size_t>(std::max(row_count, m)), 0);
    // Widens the columns until the s columns of a variable together exceed the longest name. For a
    // name of 24 characters and s = 3, widths 6, 7 and 8 give 18, 21 and 24, so 9 is used.
    int width = kMinimumColumnWidth;
    while (static_cast<std::size_t>(s * width) <= longest_name) ++width;

    std::vector<std::string> row_labels;
    // Labels are built only now because LabelWidth is final only after the last case has been
    // read.
    for (const std::string& key : keys) row_labels.push_back(build_group_row_labels(key, g, state.LabelWidth));

    std::string options = "000111001000100";
    options += option_digit(s);
    options += option_digit(g);
    options += "110";
    options += option_digit(state.IdentifierDigits);
    options += "00";
    core::print_matrix(matrix, row_count, column_count, row_count, row_numbers, column_numbers,
                       width, data.Decimals, options, " ", row_labels, column_labels);
    group_labels.clear();
}

// The grouped pass and its table; false when it stopped (failure or disorder).
bool run_grouped_pass(UstatsModuleData& data) {
    GroupedState& state = grouped_state();
    const GroupLayout layout = group_layout(data);
    const int s = static_cast<int>(statistic_labels(data).size());
    state.LabelWidth = 0;
    GroupPass pass;
    pass.next_key = kFirstNextKey;
    clear_sums(pass.totals, data.AnalysisCount);
    data.EndOfData = false;

    std::vector<std::string> keys;
    std::vector<std::vector<double>> rows;
    while (!data.EndOfData) {
        accumulate_group_ustats(pass, layout);
        // Rows gathered so far are dropped with the local vectors, so a rerun starts from nothing
        // and no partial table is printed.
        if (core::aborted() || data.RerunRequested) return false;
        if (pass.current_key.empty()) break;  // no case with valid codes
        rows.push_back(compute_group_statistics_row(pass.group, data));
        keys.push_back(pass.current_key);
        // Makes the two keys equal, which is the signal for the next call to take the waiting
        // case.
        pass.current_key = pass.next_key;
    }
    std::string all_key = "ALL";
    for (int i = 1; i < data.GroupCount; ++i) all_key += " ?";
    // Padded to the full key length so that build_group_row_labels can cut one field per group
    // variable from it.
    all_key.resize(static_cast<std::size_t>(kCodeWidth * data.GroupCount), ' ');
    keys.push_back(all_key);
    // The totals row is added even when no group was found.
    rows.push_back(compute_group_statistics_row(pass.totals, data));
    core::end_data_pass(data.UnitSet, 2);
    if (core::aborted()) return false;

    print_grouped_table(data, keys, rows, s);
    return !core::aborted();
}

}  // namespace

void run_ustats_grouped_command() {
    UstatsModuleData& data = ustats_module_data();
    GroupedState& state = grouped_state();
    state.DataSorted = false;
    // Declared outside the branch so that the object that did the sort lives until
    // run_grouped_pass has read the data.
    core::SortScratchGuard sort;
    if (data.RerunRequested) {
        // The sort reads the data again, which a pipe cannot give.
        if (core::refuse_second_read(data.UnitSet)) return;
        // The first attempt broke off in the middle of the data, so its pass is ended before the
        // sort reads them from the start.
        core::end_data_pass(data.UnitSet, 0);
        const std::vector<int> keys(data.VariableList.begin(),
                                    data.VariableList.begin() + data.GroupCount);
        if (!sort.sort(keys, data.GroupCount)) return;
        state.DataSorted = true;
        // Must be cleared before the pass, because run_grouped_pass stops after its first group
        // while the flag is set.
        data.RerunRequested = false;
    }
    // The result can be ignored: the caller learns of a stop from the abort flag or
    // RerunRequested.
    run_grouped_pass(data);
    state.DataSorted = false;
}

}  // namespace kalv::descriptive
