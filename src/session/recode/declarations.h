// The declaration statements of the recode language: NAME, NDEC, LABEL,
// MDATA and CARRY. Each compiles positions first..last of the statement.
#pragma once

#include "session/recode/compiler_state.h"

namespace kalv::session {

void compile_name(RecodeCompiler& c, int first, int last);
void compile_ndec(RecodeCompiler& c, int first, int last);
void compile_label(RecodeCompiler& c, int first, int last);
void compile_mdata(RecodeCompiler& c, int first, int last);
void compile_carry(RecodeCompiler& c, int first, int last);

}  // namespace kalv::session
