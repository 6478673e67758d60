// The UNIT=file words of a command line, read alike by the statement loop
// and by the look over a batch run's files before it starts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalv::session {

// The UNIT=file word at `pos`: its unit (upper case, at most 8 characters),
// the file as written, and where the next word may begin. Empty when the
// word has no '=' within its reach.
struct AssignmentWord {
    std::string unit;
    std::string name;
    bool names_file = false;  // false: nothing follows the '='
    std::size_t next = std::string::npos;
};
std::optional<AssignmentWord> assignment_word(const std::string& statement, std::size_t pos);

// The units and files a UNIT=file word assigns: DI and DA are short for
// DICTIN and DATAIN; IN= and OUT= name a dictionary and data pair.
std::vector<std::pair<std::string, std::string>> assigned_units(const std::string& unit, const std::string& file);

// SOURCE= names a run file to read statements from, SPRINT= the print file:
// neither is a unit of the file-assignment table.
bool is_source_unit(const std::string& unit);
bool is_run_file_unit(const std::string& unit);

}  // namespace kalv::session
