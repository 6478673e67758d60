// The command entries the statement loop calls by name.
#pragma once

#include <string_view>

namespace kalv::session {

using CommandEntry = void (*)();

// The entry routine of a command name, or nullptr when the name has none.
CommandEntry find_command_entry(std::string_view name);

// Tests only: the statement loop calls `entry` for the command `name` instead
// of its own entry routine; a null entry restores every command.
void set_command_entry_for_testing(std::string_view name, CommandEntry entry);

}  // namespace kalv::session
