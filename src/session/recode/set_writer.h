// Completing a compiled set: resolving labels and renumbering operands, writing
// it into the session's store of compiled sets, the MAP listing, and the
// record of where the set's statements came from.
#pragma once

#include "session/recode/compiler_state.h"

#include <string>

namespace kalv::session {

// The post-pass at END: resolves label references, gives variable operands
// their positions in the new RecodeVariableList and moves constant positions
// of the top region after the bottom region.
void resolve_recode_references(RecodeCompiler& c);
// Writes the resolved set as set c.set_number (replacing an earlier one), lists
// it with MAP and enters its source under "R" and the number. A failed write
// reports "FATAL RECODE ERROR: ..." and sets AbortFlag; the set is then absent.
void write_recode_set(RecodeCompiler& c);

// The source recorded for sets compiled now: the file open on the statement
// source unit, or "the console".
std::string recode_statement_source();

// For tests: the next writes fail as a full disk would.
void fail_recode_set_writes_for_testing(bool fail);

}  // namespace kalv::session
