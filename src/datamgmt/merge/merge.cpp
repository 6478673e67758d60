// MERGE's entry, its option statement, the two variable requests, the key
// layout and the closing report.
#include "datamgmt/merge/merge.h"

#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/dictionary/dictionary_listing.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"
#include "datamgmt/common/dictionary_output.h"
#include "datamgmt/common/option_statements.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using namespace resources;

// GETDIC: variable and label records copied, fields as stored.
constexpr std::string_view kGetdicFlags = "101010O";
// A key field that is not a character integer is read into this many columns.
constexpr int kNumericKeyWidth = 11;

// A list keyword has two slots: the first holds the position of its first item, the second the
// number of items. With position 7 and count 3, items 7, 8 and 9 are read, from the integers or
// from the variable numbers as the flag says. A count of 0 gives an empty list.
std::vector<int> list_of(const core::OptionValues& values, int keyword, bool integers) {
    const int slot = values.first_slot(keyword);
    std::vector<int> list;
    for (int i = 0; i < values.slot(slot + 1); ++i)
        list.push_back(integers ? values.integer_at(values.slot(slot) + i) : values.variable_at(values.slot(slot) + i));
    return list;
}

// Repeats until a statement names ID variables and variables for both files. The module data is
// filled only after that, so an early return leaves it as it was.
void read_options_from_run_file(MergeModuleData& data) {
    if (!read_title_before_options()) return;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::OptionValues values;
    for (;;) {
        const StatementRead options = parse_command_statement(MergeKeywordTable, values);
        if (options == StatementRead::Ended) report_no_options_statement();
        // Covers a failed read as well as the end of the statements; the caller then tests for an
        // abort.
        if (options != StatementRead::Read) return;
        if (values.slot(values.first_slot(kMergeIdKeyword) + 1) < 1) {
            core::report_option_error("You need at least one ID variable.");
            // After a reported error the loop reads another statement instead of using the
            // incomplete one.
            continue;
        }
        if (values.slot(values.first_slot(kMergeVarsKeyword) + 1) < 1 ||
            values.slot(values.first_slot(kMergeAddvarsKeyword) + 1) < 1) {
            core::report_option_error("You must specify variable lists for both files.");
            continue;
        }
        break;
    }
    // The PRINT keyword's slots are flags in a fixed order: words 0 and 1 set the input dictionary
    // listing, 2 and 3 the output listing, and 4 the listing of unmatched records.
    const auto word = [&values](int w) { return values.slot(values.first_slot(kMergePrintKeyword) + w) != 0; };
    data.IdVariables = list_of(values, kMergeIdKeyword, true);
    data.FileOneVariables = list_of(values, kMergeVarsKeyword, false);
    data.FileTwoVariables = list_of(values, kMergeAddvarsKeyword, false);
    data.InputListing = core::listing_level(word(0), word(1));
    data.OutputListing = core::listing_level(word(2), word(3));
    data.PrintUnmatched = word(4);
    // The slot value is cast directly, so the keyword table's values for MATCH must agree with the
    // enumerators of MergeMatch; the same holds for PAD and MergePad below.
    data.Match = static_cast<MergeMatch>(values.slot(values.first_slot(kMergeMatchKeyword)));
    // Unlike MATCH, the slot holds a position in the integer list, not the number itself. A start
    // of 0 means no renumbering.
    data.RenumberStart = values.integer_at(values.slot(values.first_slot(kMergeRenumberKeyword)));
    data.Pad = static_cast<MergePad>(values.slot(values.first_slot(kMergePadKeyword)));
    data.ManyToOne = values.slot(values.first_slot(kMergeDupKeyword)) != 0;
}

// Turns 5, 3, 5 into 3, 5. The binary search for duplicates and the sorted insertion of the IDs
// depend on this order.
std::vector<int> ascending(std::vector<int> list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// The first number both files would write, or 0: without renumbering a
// variable number of file 1 named again for file 2 would stand twice in the
// output dictionary.
int duplicate_output_number(const std::vector<int>& one, const std::vector<int>& two) {
    // Only the first list has to be sorted. The result is the first clash in the order of the
    // second list.
    for (int number : two)
        if (std::binary_search(one.begin(), one.end(), number)) return number;
    return 0;
}

// Gives both sets' key fields one common width, as character integers.
bool lay_out_keys(MergeLayout& layout) {
    const MergeModuleData& data = merge_module_data();
    core::VariableTable& one = core::unit_set(layout.SetOne).variables;
    core::VariableTable& two = core::unit_set(layout.SetTwo).variables;
    layout.KeyWidths.clear();
    layout.KeyWidth = 0;
    for (std::size_t k = 0; k < data.IdVariables.size(); ++k) {
        // With 10 output variables and two IDs, the keys are entries 11 and 12.
        const int index_one = layout.CountOne + static_cast<int>(k) + 1;
        const int index_two = layout.CountTwo + static_cast<int>(k) + 1;
        const core::VariableEntry& first = one.entry(index_one);
        const core::VariableEntry& second = two.entry(index_two);
        // One alphabetic side is enough to stop the merge, since both keys are to be read as
        // integers.
        if (first.input_type == core::kAlphabetic || second.input_type == core::kAlphabetic) {
            core::report_error("IDS must not be alphabetic");
            core::set_abort_flag();
            return false;
        }
        const auto width = [](const core::VariableEntry& entry) {
            return entry.input_type == core::kCharacterInteger ? entry.input_width : kNumericKeyWidth;
        };
        // The wider side decides: a character integer of 4 columns against a field of another type
        // gives 11 for both files.
        const int common = std::max(width(first), width(second));
        core::updic(layout.SetOne, 0, common, -1, core::kCharacterInteger, index_one);
        core::updic(layout.SetTwo, 0, common, -1, core::kCharacterInteger, index_two);
        layout.KeyWidths.push_back(common);
        // The total length of the combined key; keys of 4 and 11 columns make 15.
        layout.KeyWidth += common;
    }
    return true;
}

// The last column used by the first count entries: a field at column 5 with width 3 ends at 7. The
// maximum is taken because the last entry need not lie furthest right. Callers pass the count
// without the keys, and no entries give 0. The sum is formed in long long so that it cannot
// overflow an int.
long long end_column(int set, int count) {
    long long end = 0;
    const core::VariableTable& table = core::unit_set(set).variables;
    for (int i = 1; i <= count; ++i)
        end = std::max(end, static_cast<long long>(table.entry(i).output_loc) + table.entry(i).output_width - 1);
    return end;
}

// Opens both input sets for the request; false (AbortFlag) on failure.
bool open_inputs(MergeLayout& layout) {
    const MergeModuleData& data = merge_module_data();
    std::vector<int> first = data.FileOneVariables;
    // IDs missing from file 1's list are added, so each ID is written from file 1. The list must
    // already be ascending.
    for (int id : data.IdVariables) core::find_or_insert_sorted_int(first, id, true);
    layout.CountOne = static_cast<int>(first.size());
    layout.IdPositions.clear();
    // Looked up in a second loop because each insertion can move earlier ones: with IDs 9 and 2,
    // adding 2 shifts the place of 9.
    for (int id : data.IdVariables) layout.IdPositions.push_back(core::find_or_insert_sorted_int(first, id, false));
    std::vector<int> second = data.Stacking ? first : data.FileTwoVariables;
    // Both counts are taken before the IDs are appended below, so they cover output variables
    // only.
    layout.CountTwo = static_cast<int>(second.size());

    // File 1's list already contains the IDs, so naming an ID variable for file 2 also counts as a
    // duplicate. Stacking is exempt because both files then fill the same output variables.
    if (!data.Stacking && data.RenumberStart == 0) {
        if (const int number = duplicate_output_number(first, second); number != 0) {
            core::report_error("Duplicate variable number: V" + core::format_int(number, 0));
            core::set_abort_flag();
            return false;
        }
    }
    // The IDs are selected once more as separate key entries. Their conversion to a common width
    // then does not touch the output copies of the same variables.
    first.insert(first.end(), data.IdVariables.begin(), data.IdVariables.end());
    second.insert(second.end(), data.IdVariables.begin(), data.IdVariables.end());

    if (data.InputListing != 0) core::set_listing_title("0DICTIONARY 1");
    int count = static_cast<int>(first.size());
    core::getdic(layout.SetOne, "IN1 ", kGetdicFlags, data.InputListing, count, first, core::kKeepMissingData, 0);
    if (core::aborted()) return false;
    if (data.InputListing != 0) core::set_listing_title("0DICTIONARY 2");
    count = static_cast<int>(second.size());
    core::getdic(layout.SetTwo, "IN2 ", kGetdicFlags, data.InputListing, count, second, core::kKeepMissingData, 0);
    if (core::aborted()) return false;

    if (!lay_out_keys(layout)) return false;
    if (data.Stacking) {
        // File 2's fields take file 1's form, so that its records stack.
        const core::VariableTable& one = core::unit_set(layout.SetOne).variables;
        // Stops before the key entries, whose common form lay_out_keys has already set.
        for (int i = 1; i <= layout.CountOne; ++i) {
            const core::VariableEntry& entry = one.entry(i);
            core::updic(layout.SetTwo, entry.output_loc, entry.output_width, entry.output_ndec, entry.output_type, i);
        }
    }
    // Comes after the field changes above, so that both sets are set up with their final types and
    // widths.
    core::setdic(layout.SetOne);
    if (core::aborted()) return false;
    core::setdic(layout.SetTwo);
    if (core::aborted()) return false;
    // The merged record must fit before anything is written.
    const long long one = end_column(layout.SetOne, layout.CountOne);
    const long long two = end_column(layout.SetTwo, layout.CountTwo);
    // Stacked records share one layout, so file 1's width alone counts. Otherwise the two stand
    // side by side: widths 120 and 45 need 165.
    if (!record_length_fits(data.Stacking ? one : one + two)) return false;
    // Narrowed to int only after the length test has passed.
    layout.WidthOne = static_cast<int>(one);
    layout.WidthTwo = static_cast<int>(two);
    return true;
}

void print_report(const MergeLayout& layout, const MergeCounts& counts) {
    const MergeModuleData& data = merge_module_data();
    switch (data.Match) {
        case MergeMatch::Union: core::print_line("-The output file is the union of both input files"); break;
        case MergeMatch::FileOne:
            core::print_line("-The output file contains one record for each record in file 1");
            break;
        default: core::print_line("-The output file is the intersection of both input files"); break;
    }
    // Stacked files share file 1's variables; otherwise the variables of both files are counted,
    // as with the record length.
    const int variables = data.Stacking ? layout.CountOne : layout.CountOne + layout.CountTwo;
    const int length = data.Stacking ? layout.WidthOne : layout.WidthOne + layout.WidthTwo;
    core::print_line(std::string("0") + core::format_int(variables, 0) + " variables and " + core::format_int(counts.Written, 0) +
                     " cases written; record length: " + core::format_int(length, 0));
    // Stacking pairs no records, so the unmatched counts and the padding do not apply.
    if (data.Stacking) return;
    core::print_line(std::string("0") + core::format_int(counts.UnmatchedOne, 5) + " unmatched record(s) found in file 1\\0" +
                     core::format_int(counts.UnmatchedTwo, 5) + " unmatched record(s) found in file 2\\");
    // An intersection writes no unmatched records and so needs no padding.
    if (data.Match != MergeMatch::Intersection) {
        const std::string pad = data.Pad == MergePad::Md1 ? "MD 1" : data.Pad == MergePad::Md2 ? "MD 2" : "9's ";
        core::print_line(" Unmatched records padded with " + pad);
    }
}

}  // namespace

// The block is static, so options remain from one command to the next until they are replaced.
MergeModuleData& merge_module_data() {
    static MergeModuleData data;
    return data;
}

void read_merge_options() {
    MergeModuleData& data = merge_module_data();
    if (core::is_dialog_mode()) {
        read_merge_dialog();
    } else {
        read_options_from_run_file(data);
    }
    if (core::aborted()) return;
    // Stacking takes three things together: a union, no renumbering, and the same variable numbers
    // in the same order for both files. It is worked out here so that the dialog and the run file
    // follow one rule.
    data.Stacking = data.Match == MergeMatch::Union && data.RenumberStart == 0 &&
                    data.FileOneVariables == data.FileTwoVariables;
    // Only the variable lists are sorted; the IDs keep the order given, which is the order of the
    // parts of the key.
    data.FileOneVariables = ascending(data.FileOneVariables);
    data.FileTwoVariables = ascending(data.FileTwoVariables);
}

// Reads the options, opens the inputs, writes the output dictionary and merges the cases. The
// padding strings go from the dictionary step to the case step, and the counts go on to the
// report.
void run_merge_command() {
    read_merge_options();
    if (core::aborted()) return;
    core::print_command_header("FILE MERGING");

    MergeLayout layout;
    MergeCounts counts;
    if (open_inputs(layout)) {
        std::string padding_one;
        std::string padding_two;
        write_merge_dictionary(layout, padding_one, padding_two);
        if (!core::aborted()) merge_cases(layout, padding_one, padding_two, counts);
    }
    // The outcome is noted before the passes are ended, and the abort flag is set again
    // afterwards, so the closing calls cannot hide a failure.
    const bool failed = core::aborted();
    // Both sets are ended on failure too, including when open_inputs stopped partway.
    core::end_data_pass(layout.SetOne, 3);
    core::end_data_pass(layout.SetTwo, 3);
    if (failed) {
        core::set_abort_flag();
        return;
    }
    // The dictionary file is sorted before it is listed, so the listing shows the final order.
    core::sort_dictionary_file("DICTOUT");
    if (core::aborted()) return;
    core::list_dictionary_file("DICTOUT", "0OUTPUT DICTIONARY", merge_module_data().OutputListing);
    if (core::aborted()) return;
    print_report(layout, counts);
    // Reached only after every step has succeeded, so a failed merge leaves the input assignments
    // as they were.
    core::reassign_unit_file("DICTOUT", "DICTIN");
    core::reassign_unit_file("DATAOUT", "DATAIN");
}

}  // namespace kalv::datamgmt
