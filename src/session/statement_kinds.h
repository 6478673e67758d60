// What the statement loop makes of a statement it fetches: one of the
// session's own statements, or a command with its file assignments. The
// look over a run before it runs takes each statement the same way.
#pragma once

#include <cstddef>
#include <string>

namespace kalv::session {

enum class StatementKind {
    Blank,        // nothing to run
    RunFile,      // INCLUDE or a first word ending in .SET: the run file to run
    Set,          // SET
    Probability,  // PROBABILITY
    View,         // VIEW
    Delete,       // DEL, DELETE
    Command,      // a command (or a word that is none) with its file assignments
};

struct StatementMeaning {
    StatementKind kind = StatementKind::Blank;
    std::string command;        // the first word, upper case, at most 17 characters
    std::size_t word_end = 0;   // where the first word ends
    std::string run_file;       // of RunFile
};

// The statement as read_statement returns it (one blank after it).
StatementMeaning statement_meaning(const std::string& statement);

}  // namespace kalv::session
