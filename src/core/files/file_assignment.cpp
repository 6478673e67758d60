#include "core/files/file_assignment.h"

#include "core/dialogs/prompts.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"

#include <algorithm>

namespace kalv::core {
namespace {

FileAssignmentTable& table() {
    static FileAssignmentTable assignments;
    return assignments;
}

bool is_blank(std::string_view text) { return trim_right(text).empty(); }

// Relative names are taken from the data directory.
std::string with_data_directory(std::string_view file_name) {
    const std::string name(trim_right(file_name));
    if (platform::is_absolute_path(name)) return name;
    return session_settings().DataDirectory + name;
}

// Input units need a file that exists: DICTIN, DATAIN, MATIN ... (not DICTIN1).
// OBLIMIN ends in IN but receives FACTOR_ANALYSIS's rotated matrix.
bool is_input_unit(const std::string& key) { return key.ends_with("IN") && key != "OBLIMIN"; }

// The print file never stands for an assigned file (`name` with the data
// directory in front).
void note_print_file_at(const std::string& key, std::string name) {
    cut_append_suffix(name);
    note_assigned_file(name, key, unit_use(key));
}

// Enters, replaces or (blank name) removes the unit's entry, the name as it stands.
AssignStatus enter_assignment(const std::string& key, const std::string& name) {
    std::vector<FileAssignment>& entries = table().entries;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const FileAssignment& entry) { return entry.unit == key; });
    if (found != entries.end()) {
        if (!name.empty()) {
            found->file_name = name;
        } else {
            // The last entry takes the removed entry's place.
            *found = std::move(entries.back());
            entries.pop_back();
        }
        return AssignStatus::Done;
    }
    if (name.empty()) return AssignStatus::Done;
    if (static_cast<int>(entries.size()) >= kMaxFileAssignments) return AssignStatus::TableFull;
    entries.push_back({key, name});
    return AssignStatus::Done;
}

}  // namespace

std::string unit_key(std::string_view unit) {
    return std::string(trim_right(unit.substr(0, std::min(unit.size(), kUnitNameLength))));
}

const FileAssignmentTable& file_assignment_table() { return table(); }

std::string_view unit_use(std::string_view unit) {
    const std::string key = unit_key(unit);
    return is_input_unit(key) ? "reads" : key.ends_with("OUT") ? "writes" : "reads or writes";
}

AssignStatus assign_file(std::string_view unit, std::string_view file_name) {
    const std::string key = unit_key(unit);
    std::string name;
    if (!is_blank(file_name)) {
        name = with_data_directory(file_name);
        // A directory or a file that cannot be read is as unusable as a missing one.
        std::string problem;
        while (is_input_unit(key) && !(problem = platform::file_read_problem(name)).empty()) {
            const std::string label = name + " " + problem;
            const std::string message = "Enter a new file name for " + key;
            std::string answer = name;
            for (;;) {
                if (ask_file_name(label, message, answer) == platform::kCancel) {
                    set_cancelled();
                    return AssignStatus::Cancelled;
                }
                if (!is_blank(answer)) break;
                beep();
            }
            name = with_data_directory(trim(answer));
        }
    }

    if (!name.empty()) note_print_file_at(key, name);
    return enter_assignment(key, name);
}

void note_print_file_assigned(std::string_view unit, std::string_view file_name) {
    if (!is_blank(file_name)) note_print_file_at(unit_key(unit), with_data_directory(file_name));
}

int find_assignment_index(std::string_view unit) {
    const std::string key = unit_key(unit);
    const std::vector<FileAssignment>& entries = table().entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].unit == key) return static_cast<int>(i);
    return -1;
}

std::string find_assigned_file(std::string_view unit) {
    const int index = find_assignment_index(unit);
    if (index < 0) return {};
    return table().entries[static_cast<std::size_t>(index)].file_name;
}

std::string get_unit_file(std::string_view unit) {
    std::string name = find_assigned_file(unit);
    const std::string key = unit_key(unit);
    while (name.empty()) {
        RunStatus& status = run_status();
        status.AbortFlag = false;
        status.CancelFlag = false;
        // The answer follows the data directory shown in the box, unless it
        // is absolute; assign_file puts the directory in front by that rule.
        std::string answer;
        if (ask_file_name(key + " file not assigned.", "Enter a file name for " + key, answer) ==
            platform::kCancel) {
            set_cancelled();
            return {};
        }
        if (is_blank(answer)) {
            beep();
            continue;
        }
        if (assign_file(unit, trim(answer)) == AssignStatus::Cancelled) return {};
        name = find_assigned_file(unit);
    }
    return name;
}

void restore_file_assignment(std::string_view unit, std::string_view assigned_name) {
    enter_assignment(unit_key(unit), std::string(trim_right(assigned_name)));
}

void reassign_unit_file(std::string_view from, std::string_view to) {
    // A failed command hands nothing on; a held output is in place before its
    // file is handed on.
    if (aborted() || !place_held_output(from)) return;
    const std::string file = find_assigned_file(from);
    assign_file(from, "");
    if (file.empty()) return;
    // The name moves as it stands: it holds the data directory already.
    enter_assignment(unit_key(to), file);
    // The trailing '_' keeps a '\' in the name from splitting the line.
    print_line("0" + file + " reassigned to " + std::string(trim_right(to)) + " from " +
               std::string(from) + "_");
}

void clear_file_assignments() { table().entries.clear(); }

}  // namespace kalv::core
