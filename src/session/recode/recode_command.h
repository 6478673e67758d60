// RECODE: compiles recode statements from the run file or the RECODE dialog
// into numbered compiled sets that later commands apply with R=n.
#pragma once

#include "session/recode/compiler_state.h"

#include <string>

namespace kalv::session {

// The command entry.
void run_recode_command();
// The statement loop of the command: one set after another until the input ends.
void compile_recode_sets(RecodeCompiler& c);

// Dialog 209: the next statement typed; 1 OK (number, label and statement
// read back), 2 Cancel, 3 DONE.
int read_recode_statement_dialog(std::string& set_number, std::string& label,
                                 std::string& statement);
// Dialog 210: the message with the statement and its label to correct; 1 OK
// (with the corrected statement and label), 2 CANCEL.
int correct_recode_statement_dialog(const std::string& message, std::string& statement,
                                    std::string& label);

}  // namespace kalv::session
