// TEST: a command of the command table that does nothing, so that a statement
// with its files runs through the whole statement loop.
#pragma once

namespace kalv::session {

void run_test_command();

}  // namespace kalv::session
