/*
 * Lets the user tie files to the logical units a command needs, and name the file to view. A
 * command's row of units decides how many file rows the dialog has; each row's label is built from
 * its unit, and after OK the unit is read back out of that label and assigned the file in the
 * field. Names are shown without the data directory and get it back when they are taken from a
 * field. Assignments report a cancel through the shared AbortFlag, which is therefore cleared
 * before the first one.
 */
#include "core/dialogs/assign_files.h"

#include <cctype>
#include <string>
#include <string_view>

#include "core/dialogs/common_controls.h"
#include "core/dialogs/prompt_state.h"
#include "core/dialogs/prompts.h"
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/commands.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"

namespace kalv::core {
namespace {

using namespace resources::assign_files;
using resources::common::kDataDirectoryLine;

constexpr int kMaxRows = 6;

constexpr std::string_view kViewFileLabel = "File to VIEW or CURRENT for last output";

// A file name as the fields show it: without the data directory in front.
std::string shown_file_name(const std::string& file_name) {
    // The reverse of full_file_name. The directory is joined and stripped as it stands, with no
    // separator added, so it has to carry its own trailing slash.
    const std::string& directory = session_settings().DataDirectory;
    if (!directory.empty() && file_name.starts_with(directory)) return file_name.substr(directory.size());
    return file_name;
}

// A name typed in a field, with the data directory in front unless absolute.
std::string full_file_name(std::string_view typed) {
    const std::string name(trim(typed));
    // A blank field stays blank; otherwise it would turn into the bare data directory.
    if (name.empty() || name.front() == '/') return name;
    return session_settings().DataDirectory + name;
}

void show_assignment_row(std::string_view unit_text, platform::Dialog& dialog, const FileRow& row) {
    // A blank unit between used ones keeps its row, but disabled, so the later rows stay in their
    // places.
    if (trim(unit_text).empty()) {
        dialog.enable(row.field, false);
        dialog.enable(row.browse, false);
        return;
    }
    dialog.enable(row.field, true);
    dialog.enable(row.browse, true);
    dialog.on(row.field, handle_common_dialog_controls);
    dialog.on(row.browse, handle_common_dialog_controls);
    std::string_view unit = unit_text;
    std::string suffix;
    // The first character of a unit may be a marker: "-DATA" is labelled "DATA (optional)". The
    // marker has to go before the lookup, which takes the bare unit name.
    if (unit.front() == '-') suffix = " (optional)";
    if (unit.front() == '+') suffix = " (conditional)";
    if (!suffix.empty()) unit.remove_prefix(1);
    const std::string assigned = find_assigned_file(unit);
    if (!assigned.empty()) dialog.set_text(row.field, shown_file_name(assigned));
    // row_unit parses this label after OK, so the suffix must go on starting with "(".
    dialog.set_text(row.label, std::string(unit) + suffix);
}

// The unit a row's label names: its first 8 characters, cut at "(".
std::string row_unit(const platform::Dialog& dialog, const FileRow& row) {
    const std::string text = dialog.text(row.label);
    // The cut at "(" is needed for short units: the first 8 characters of "DATA (optional)" are
    // "DATA (op", which leaves "DATA".
    std::string_view label = std::string_view(text).substr(0, kUnitNameLength);
    label = label.substr(0, label.find('('));
    return std::string(trim(label));
}

void assign_row_file(const platform::Dialog& dialog, const FileRow& row) {
    const std::string unit = row_unit(dialog, row);
    if (unit.empty()) return;
    assign_file(unit, full_file_name(dialog.text(row.field)));
}

// The last ".DI" at the second character or later becomes ".DA", and a "C"
// after it "T", each letter keeping its case.
std::string data_file_name(std::string_view dictionary_name) {
    std::string name(trim(dictionary_name));
    const std::string upper = to_upper(name);
    // Searched in upper case but changed in the original, so positions must agree: in "survey.dic"
    // the dot is at 6, and the letters at 8 and 9 change to give "survey.dat". Without a match the
    // name comes back only trimmed.
    const std::size_t dot = upper.rfind(".DI");
    if (dot == std::string::npos || dot < 1) return name;
    name[dot + 2] = name[dot + 2] == 'i' ? 'a' : 'A';
    if (dot + 3 < name.size() && (name[dot + 3] == 'C' || name[dot + 3] == 'c'))
        name[dot + 3] = name[dot + 3] == 'c' ? 't' : 'T';
    return name;
}

}  // namespace

int show_assign_files(int command_index) {
    if (command_index < 1 || command_index > resources::kCommandCount) return platform::kCancel;
    const resources::CommandUnits& units = resources::command_row(command_index).units;
    int rows = 0;
    for (int r = 0; r < kMaxRows; ++r) {
        // Counts up to the last unit in use, gaps included: units in places 1 and 3 give 3 rows.
        if (!trim(units[r]).empty()) rows = r + 1;
    }
    if (rows == 0) return platform::kOk;

    const std::string_view command = resources::command_row(command_index).name;
    // The dialogs for one to six files are numbered in sequence, so the row count picks the one to
    // open.
    platform::Dialog dialog(kOneFileDialog - 1 + rows);
    dialog.set_text(kDataDirectoryLine, session_settings().DataDirectory);
    dialog.set_text(kCommandLabel, std::string(command));
    for (int r = 0; r < rows; ++r) show_assignment_row(units[r], dialog, kFileRows[r]);
    if (rows >= 2) dialog.on(kFileRows[1].field, derive_data_file_name);
    if (rows >= 4) dialog.on(kFileRows[3].field, derive_data_file_name);

    const int code = dialog.show();
    if (code == platform::kCancel) return platform::kCancel;
    run_status().AbortFlag = false;
    for (int r = 0; r < rows; ++r) {
        assign_row_file(dialog, kFileRows[r]);
        // Rows assigned before the cancelled one keep their new files.
        if (aborted()) return platform::kCancel;
    }
    return platform::kOk;
}

void derive_data_file_name(platform::Dialog& dialog, int control, platform::DialogEvent event) {
    if (event != platform::DialogEvent::Focused) return;
    const FileRow* from = nullptr;
    const FileRow* to = nullptr;
    if (control == kFileRows[1].field) {
        // Here row 2 asks for another dictionary, so no data-file name is derived.
        if (to_upper(dialog.text(kFileRows[1].label)).starts_with("DICT")) return;
        from = &kFileRows[0];
        to = &kFileRows[1];
    } else if (control == kFileRows[3].field) {
        from = &kFileRows[2];
        to = &kFileRows[3];
    } else {
        return;
    }
    // A name already in the field, typed or assigned, is never overwritten.
    if (!trim(dialog.text(to->field)).empty()) return;
    dialog.set_text(to->field, data_file_name(dialog.text(from->field)));
}

int show_view_file_box() {
    platform::Dialog box(kOneFileDialog);
    const FileRow& row = kFileRows[0];
    box.set_text(kDataDirectoryLine, session_settings().DataDirectory);
    box.set_text(kCommandLabel, "View File");
    prompt_state().HelpTopic = "VIEW";
    std::string& aux = shared_text().AuxFileNameText;
    std::string shown = shown_file_name(std::string(trim(aux)));
    // The first name that is not blank wins: the last one chosen for viewing, then the print
    // output file, then "CURRENT".
    if (shown.empty()) shown = shown_file_name(std::string(trim(session_state().PrintOutputFileName)));
    if (shown.empty()) shown = "CURRENT";
    box.set_text(row.field, shown);
    box.set_text(row.label, std::string(kViewFileLabel));
    box.on(row.browse, handle_common_dialog_controls);
    choose_file_filter("ALL");
    const int code = box.show();
    if (code == platform::kCancel) {
        aux.clear();
    } else {
        aux = full_file_name(box.text(row.field));
    }
    return code;
}

}  // namespace kalv::core
