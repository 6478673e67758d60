// The file-assignment table: which file each logical unit name (DICTIN,
// DATAOUT, "CSV FILE", ...) stands for. Command lines, the Assign Files dialog
// and the file prompts fill it; it lasts from one command to the next.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

inline constexpr int kMaxFileAssignments = 100;
inline constexpr std::size_t kUnitNameLength = 8;

struct FileAssignment {
    std::string unit;       // at most 8 characters, no trailing blanks
    std::string file_name;  // with the data directory in front unless absolute
};

struct FileAssignmentTable {
    std::vector<FileAssignment> entries;  // in order of first assignment
};

const FileAssignmentTable& file_assignment_table();
// A unit name as the table compares it: its first 8 characters, without
// trailing blanks.
std::string unit_key(std::string_view unit);

// What the run does with a unit's file: "reads" (DICTIN, DATAIN, ...),
// "writes" (DICTOUT, DATAOUT, ...) or "reads or writes".
std::string_view unit_use(std::string_view unit);

enum class AssignStatus { Done, Cancelled, TableFull };

// Enters, replaces or (blank file name) removes the assignment of a unit. An
// input unit (name ending in "IN") needs a file it can read and asks for
// another one; Cancel sets CancelFlag and AbortFlag. A full table changes nothing.
AssignStatus assign_file(std::string_view unit, std::string_view file_name);
// A file a statement assigns to the unit, before any of the statement's
// assignments is entered (one may stop the run): the print file never
// stands for it. assign_file checks the same.
void note_print_file_assigned(std::string_view unit, std::string_view file_name);
// The file assigned to the unit; empty when it is unassigned.
std::string find_assigned_file(std::string_view unit);
// The unit's position in the table (0-based); -1 when it is unassigned.
int find_assignment_index(std::string_view unit);
// The file assigned to the unit, asking for one while it is unassigned.
// Empty, with CancelFlag and AbortFlag set, when the user cancels.
std::string get_unit_file(std::string_view unit);
// Puts back a name read with find_assigned_file, as it stands (the data
// directory is in it already).
void restore_file_assignment(std::string_view unit, std::string_view assigned_name);
// Moves an assignment to another unit and prints that it did; a held output
// of the unit first takes its file's place. Nothing after a failure (AbortFlag).
void reassign_unit_file(std::string_view from, std::string_view to);
// Removes every assignment (session start-up).
void clear_file_assignments();

}  // namespace kalv::core
