#include "session/set_statement.h"

namespace kalv::session {

void apply_set_statement(const std::string&) {}

}  // namespace kalv::session
