// The command entries the statement loop calls by name.
#pragma once

#include <string_view>

namespace kalv::session {

using CommandEntry = void (*)();

// The entry routine of a command name, or nullptr when the name has none.
CommandEntry find_command_entry(std::string_view name);

// The lines of a run file a command reads after its command line, beyond
// those the statement loop reads itself.
struct CommandLines {
    bool title = false;    // a title line (read_filter_and_title)
    int filter_mode = 0;   // the mode it is read with: 1, a filter line may come first
    bool options = false;  // then an option statement (one it refuses is asked for again, not read)
    bool to_end = false;   // then statements up to an END line, which it takes
    // In place of the option statement and what follows, where what they say
    // decides how many there are: the command's own look over them, read as
    // its options routine reads them.
    void (*look_over)() = nullptr;
};
// Those of the command `name` (upper case); none for a name of no command.
CommandLines command_lines(std::string_view name);

// Tests only: the statement loop calls `entry` for the command `name` instead
// of its own entry routine; a null entry restores every command.
void set_command_entry_for_testing(std::string_view name, CommandEntry entry);

}  // namespace kalv::session
