/*
 * Fills a dialog field from a list of variables: a "?" at the end of its text opens the list, and
 * the chosen numbers are appended with commas. browse_dictionary_variables reacts to the field's
 * change and reads the assigned dictionary, or hands over to browse_matrix_variables when the
 * dialog has a matrix number filled in. Both turn what they read into list lines, show them
 * through choose_items and use the returned positions to find the numbers. A failed read is
 * recognised by the abort flag and ends the calling dialog as cancelled.
 */
#include "core/dialogs/variable_browser.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/group_definitions.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/aggregation_merge_controls.h"
#include "resources/common_controls.h"
#include "resources/compare_controls.h"
#include "resources/core_controls.h"
#include "resources/dialog_definition.h"
#include "resources/matrans_controls.h"

namespace kalv::core {
namespace {

using namespace resources::variable_browser;
using namespace resources::common;

// COMPARE's target configuration: its rows and columns come from the matrix
// numbered in its own field, read under TMATIN.
using resources::compare::kTargetColumnsField;
using resources::compare::kTargetMatrixField;
using resources::compare::kTargetRowsField;

// Only this much of a field is examined for a closing * or ?.
constexpr std::size_t kFieldLength = 512;
constexpr std::size_t kNumberWidth = 6;
constexpr std::size_t kNameLength = 24;

// The variable list's entries: "V12" and the name, with "(alphabetic)" for text.
struct Entry {
    std::string number;
    std::string description;
};

// Lets a caller ask about a control before reading its text, since dialogs differ in their fields.
// A dialog number without a definition counts as not having the control.
bool dialog_has_control(const platform::Dialog& dialog, int control) {
    const resources::DialogDefinition* definition = resources::find_dialog_definition(dialog.number());
    if (definition == nullptr) return false;
    for (const resources::ControlDefinition& c : definition->controls) {
        if (c.id == control) return true;
    }
    return false;
}

// Fields that take one variable only.
bool takes_one_variable(int control) {
    return control == kFilterField || control == kRepetitionField || control == kWeightField ||
           control == kRepvarField;
}

// Columns count from 1 and both ends are included: 2 to 5 starts at index 1 and takes 4
// characters. A record ending inside the range gives what it has, one ending before it an empty
// string.
std::string columns(std::string_view record, std::size_t first, std::size_t last) {
    if (record.size() < first) return {};
    return std::string(record.substr(first - 1, last - first + 1));
}

std::string without_blanks(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c != ' ') result += c;
    }
    return result;
}

// Cuts as well as pads, so the result has exactly the given width.
std::string padded(std::string_view text, std::size_t width) {
    std::string result(text.substr(0, width));
    result.resize(width, ' ');
    return result;
}

std::string right_justified(std::string_view text, std::size_t width) {
    std::string result(text.substr(0, width));
    if (result.size() < width) result.insert(0, width - result.size(), ' ');
    return result;
}

// An entry from a variable record of either layout: the old one leaves column 6 blank.
Entry entry_of(std::string_view record) {
    // "T  12 AGE" has a blank in column 6, so it is read as the old layout: columns 2 to 5 give
    // V12 and the name starts in column 7. The new layout uses column 6 for the number's last
    // digit.
    const bool old_layout = columns(record, 6, 6) == " " || record.size() < 6;
    Entry entry;
    entry.number = "V" + without_blanks(old_layout ? columns(record, 2, 5) : columns(record, 2, 6));
    entry.description = padded(old_layout ? columns(record, 7, 30) : columns(record, 15, 38), kNameLength);
    // The flag's column and its value both depend on the layout. A record too short to reach it
    // counts as not alphabetic, because columns then returns an empty string.
    const bool alphabetic = old_layout ? columns(record, 41, 41) == "1" : columns(record, 39, 39) == "A";
    if (alphabetic) entry.description += " (alphabetic)";
    return entry;
}

// The variables of the dictionary assigned to the unit; AbortFlag on failure.
std::vector<Entry> read_dictionary_entries(std::string_view unit) {
    std::vector<Entry> entries;
    LogicalFile file;
    int record_length = 0;
    int recfm = 0;
    open_logical_file(unit, file, record_length, recfm, kReadMode);
    if (aborted()) return entries;
    std::string record;
    int length = 0;
    bool first = true;
    const std::size_t maximum = static_cast<std::size_t>(session_settings().MaxVariables);
    while (true) {
        // The previous round cut the string to the length read, so it is brought back to full size
        // before the next record.
        record.assign(kDictionaryRecordLength, ' ');
        if (read_record(file, record, length) != 0 || length > kDictionaryRecordLength) break;
        record.resize(static_cast<std::size_t>(length));
        // The first record describes the dictionary and is checked, not listed; a failed check
        // shows in the abort flag and ends the reading.
        if (first) {
            first = false;
            check_dictionary_descriptor(record, find_assigned_file(unit));
            if (aborted()) break;
            continue;
        }
        // Records of other kinds are passed over. Once MaxVariables entries are held, the rest of
        // the file is still read but adds nothing.
        if (!record.starts_with('T') || entries.size() >= maximum) continue;
        entries.push_back(entry_of(record));
    }
    // The outcome is noted before closing and the flag set again afterwards, so a failure reaches
    // the caller whatever closing does to the flag.
    const bool failed = aborted();
    if (!failed && entries.empty()) print_line("-***** File is not a dictionary");
    close_logical_file(file, "KEEP");
    if (failed) set_abort_flag();
    return entries;
}

// The part of a path after its last "/".
std::string base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Shows dialog 178; the chosen items' positions, empty on Cancel.
std::vector<int> choose_items(const std::vector<std::string>& items, const std::string& name_line,
                              const std::string& instructions) {
    platform::Dialog browser(kBrowserDialog);
    browser.set_items(kVariableList, items);
    browser.set_text(kFileNameLine, name_line);
    if (!instructions.empty()) browser.set_text(kInstructionLine, instructions);
    // Cancel and an OK with nothing selected look the same to the callers: their loops run over no
    // items and the field stays without its "?".
    if (browser.show() != platform::kOk) return {};
    return browser.selection(kVariableList);
}

// Lines keep the order of the entries, because browse_dictionary_variables uses a chosen position
// as an index into them. V12 is set to six characters, then two blanks and the description follow.
std::vector<std::string> items_of(const std::vector<Entry>& entries) {
    std::vector<std::string> items;
    for (const Entry& entry : entries) {
        items.push_back(right_justified(entry.number, kNumberWidth) + "  " + entry.description);
    }
    return items;
}

}  // namespace

// The abort flag is not cleared here; after a failure the caller finds it set and may hold an
// incomplete list.
std::vector<std::string> dictionary_variable_items(std::string_view unit) {
    return items_of(read_dictionary_entries(unit));
}

void browse_dictionary_variables(platform::Dialog& dialog, int control, platform::DialogEvent event) {
    if (event != platform::DialogEvent::Changed) return;
    // Cleared first, so that the test after reading does not mistake an older abort for a failure
    // to read this dictionary.
    run_status().AbortFlag = false;
    const std::string text(trim_right(std::string_view(dialog.text(control)).substr(0, kFieldLength)));
    if (text.ends_with('*')) {
        // Only the field typed in can be a filter or repetition field.
        if (control == kFilterField) dialog.set_text(kFilterField, shared_text().FilterText);
        if (control == kRepetitionField)
            dialog.set_text(kRepetitionField, group_definition_state().RepetitionStatementText);
        return;
    }
    if (!text.ends_with('?')) return;
    // The matrix field is looked up before its text is read. The "?" is still in the field at this
    // point and must stay, because browse_matrix_variables looks for it and removes it itself.
    if (dialog_has_control(dialog, kMatrixNumberField) && !trim(dialog.text(kMatrixNumberField)).empty()) {
        browse_matrix_variables(dialog, control);
        return;
    }
    dialog.set_text(control, text.substr(0, text.size() - 1));
    std::string unit = "DICTIN";
    // MERGE works with two dictionaries, and the field decides which is listed; fields other than
    // the second file's get the first.
    if (session_state().CurrentCommandName == "MERGE")
        unit = control == resources::merge::kFileTwoField ? "DICTIN2" : "DICTIN1";

    const std::vector<Entry> entries = read_dictionary_entries(unit);
    if (aborted()) {
        dialog.end(platform::kCancel);
        return;
    }
    const std::vector<int> chosen = choose_items(items_of(entries), base_name(find_assigned_file(unit)), {});
    // The field is read again for each pick, so they add up: "V3" with V7 and V9 chosen ends as
    // "V3,V7,V9". A field for one variable stops after the first pick, although the list may
    // return several.
    for (int item : chosen) {
        std::string field(trim_right(dialog.text(control)));
        if (!field.empty()) field += ',';
        field += entries[static_cast<std::size_t>(item)].number;
        dialog.set_text(control, field);
        if (takes_one_variable(control)) break;
    }
}

// Returns without doing anything unless the field still ends in "?". The abort flag must be clear
// on entry, which browse_dictionary_variables sees to, since a set flag is taken below as a failed
// read.
void browse_matrix_variables(platform::Dialog& dialog, int control) {
    std::string text(trim_right(dialog.text(control)));
    if (!text.ends_with('?')) return;
    text.pop_back();
    dialog.set_text(control, text);
    const bool target = control == kTargetRowsField || control == kTargetColumnsField;
    bool error = false;
    int number = parse_variable_number(trim(dialog.text(target ? kTargetMatrixField : kMatrixNumberField)), error);
    // A matrix number that does not parse or is not positive falls back to the first matrix, so
    // the list can still be offered.
    if (error || number <= 0) number = 1;
    const std::string unit = target ? "TMATIN" : "MATIN";

    MatrixContents matrix;
    read_matrix_file(unit, number, "N", matrix, false);
    if (aborted()) {
        dialog.end(platform::kCancel);
        return;
    }
    // The field asked from decides between rows and columns, but a matrix without column numbers
    // offers its rows whatever the field.
    const bool rows = control == resources::compare::kProblemRowsField || control == resources::matrans::kRowsField ||
                      control == kTargetRowsField || matrix.column_numbers.empty();
    const std::vector<int>& numbers = rows ? matrix.row_numbers : matrix.column_numbers;
    const std::vector<std::string>& names = rows ? matrix.row_names : matrix.column_names;
    std::vector<std::string> items;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The numbers set the length of the list; a missing name becomes blanks, so that positions
        // still match the numbers when the picks are looked up.
        const std::string name = i < names.size() ? padded(names[i], kNameLength) : padded("", kNameLength);
        items.push_back(format_variable_number(numbers[i], kNumberWidth, true) + "  " + name);
    }
    const std::string kind = rows ? "row" : "column";
    const std::vector<int> chosen = choose_items(
        items, "MATRIX " + std::to_string(number),
        "Select one or more " + kind + " variables by their numbers in the list, then press Add.");
    for (int item : chosen) {
        std::string field(trim_right(dialog.text(control)));
        if (!trim(field).empty()) field += ',';
        // squeeze_blanks works in place and returns the length still in use. Without the cut,
        // leftover characters would stand between the comma and the new number.
        field.resize(static_cast<std::size_t>(squeeze_blanks(field, '"')));
        field += std::string(
            trim(format_variable_number(numbers[static_cast<std::size_t>(item)], kNumberWidth, false)));
        dialog.set_text(control, field);
    }
}

}  // namespace kalv::core
