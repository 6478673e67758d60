#include "session/probability.h"

namespace kalv::session {

void run_probability_command() {}

}  // namespace kalv::session
