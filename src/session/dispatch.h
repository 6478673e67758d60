// The command entries the statement loop calls by name.
#pragma once

#include <string_view>

namespace kalv::session {

using CommandEntry = void (*)();

// The entry routine of a command name, or nullptr when the name has none.
CommandEntry find_command_entry(std::string_view name);

}  // namespace kalv::session
