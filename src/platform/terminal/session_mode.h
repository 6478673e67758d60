// Who can answer the program: a batch run or an interactive session, and
// whether standard input is a terminal.
#pragma once

namespace kalv::platform {

// Batch sessions never wait on an OK-only box, nor clear or colour the
// screen; the session sets this at start-up.
void set_batch_mode(bool batch);
bool batch_mode();

// Standard input is a terminal (or a test pretends so).
bool standard_input_is_terminal();
// For tests: pretend standard input is (not) a terminal.
void set_terminal_input_for_testing(bool is_terminal);

}  // namespace kalv::platform
