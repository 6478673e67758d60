// The SET statement.
#pragma once

#include <string>

namespace kalv::session {

// Applies a SET statement (its text after the word SET). (The option parser
// that reads it comes later; until then it changes nothing.)
void apply_set_statement(const std::string& statement);

}  // namespace kalv::session
