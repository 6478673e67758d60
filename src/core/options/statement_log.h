// The statement log: the lines of the current command, read from the run file
// or rebuilt from its dialog, kept for saving as a run file and for the
// header of generated recode files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

struct StatementLog {
    std::vector<std::string> Lines;  // Lines[0] is line 1; only the first Count are current
    int Count = 0;
};

StatementLog& statement_log();

// Appends StatementLogLine to the log and blanks it (leaves it empty).
void log_statement();

// Appends an item to a statement line rebuilt from a dialog: one blank after
// the line's last non-blank, or at its start.
void append_log_item(std::string& line, std::string_view item);

// Appends the options many commands share (WT=, RECODE=, MATRIX=, PRINT=(...))
// to StatementLogLine; returns where the next piece goes: the last non-blank
// position + 2, or 1 for an empty line.
int log_common_options(int weight_variable, int recode_set, int matrix_number,
                       std::span<const std::string> print_words,
                       std::span<const int> print_flags, int count);

// Stores line 1 of the log: the command line with its files.
void set_statement_log_command_line(std::string line);
// Starts a command's log after line 1: the count becomes 1 and a blank line 2 follows.
void begin_command_statement_log();
// Sets the number of current lines (the statement loop's 1 before each command, 0 after a save).
void set_statement_log_count(int count);
// Lines 1 to Count.
std::span<const std::string> statement_log_lines();
// Empties the log (session start-up and tests).
void reset_statement_log();

}  // namespace kalv::core
