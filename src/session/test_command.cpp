/*
 * An empty body: the command returns at once, touching nothing.
 */
#include "session/test_command.h"

namespace kalv::session {

void run_test_command() {}

}  // namespace kalv::session
