// The compacted code tables of the categorical model variables: each
// variable's codes in order of first appearance, then its restricted code
// when it has a restriction. A code index is the position in its variable's run.
#pragma once

#include <string>

#include "impute/procedure/work_record.h"

namespace impute::procedure {

// The code of categorical model variable's code index.
const CodeValue& code_of(int variable, int index);
// Whether variable's codes are 8 characters.
bool has_character_codes(int variable);
// The code as the log and listing show it: its 8 characters ("%.8s"), or the
// number in numeric_format (a printf format of one double).
std::string code_text(int variable, int index, const char* numeric_format);

}  // namespace impute::procedure
