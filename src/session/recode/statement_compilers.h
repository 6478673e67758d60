// The statement compilers of the recode language that the frame calls:
// expressions and assignments, conditions and control statements, constants,
// lists, tables and RECODE functions. They work on the RecodeCompiler of
// compiler_state.h (its conventions apply: 1-based inclusive positions in the
// squeezed statement, errors through set_recode_error, appends through
// add_arith_instruction and add_logic_row).
//
// The declarations (NAME, NDEC, LABEL, MDATA, CARRY), labels, R variables,
// variable references and lists, the appenders, completion and the writer
// belong to the frame (compiler_state.h, declarations.h).
#pragma once

#include "session/recode/compiler_state.h"

#include <cstdint>
#include <vector>

namespace kalv::session {

// --- Expressions and assignments ---

// Rn = expression or Vn = expression in first..last.
void compile_assignment(RecodeCompiler& c, int first, int last);
// Compiles first..last as an arithmetic expression; gives the packed operand
// holding its value (0 with an error set when it fails).
PackedOperand compile_expression(RecodeCompiler& c, int first, int last);
// Compiles the function calls in first..last innermost first, replacing each
// call's text by a "?" placeholder and pushing its result operand.
void compile_function_calls(RecodeCompiler& c, int first, int last);
// The tokenizer; `logical` is on inside IF conditions.
void scan_expression(RecodeCompiler& c, int first, int last, bool logical);
void sort_expression_elements(RecodeCompiler& c);
void check_expression_order(RecodeCompiler& c);
// Emits the instructions (and, for conditions, the test rows) of the
// collected elements; gives the packed operand holding the value.
PackedOperand generate_expression_code(RecodeCompiler& c);
// A number at first..last (digits, ".", exponent, or a quoted text); `next`
// is the position after it. Code 4 when malformed.
double parse_recode_number(RecodeCompiler& c, int first, int last, int& next);
// A constant's pool position: shared constants live in the top region, one
// position per distinct value; others at the bottom. Code 61 (fatal) when
// the regions meet.
int add_recode_constant(RecodeCompiler& c, double value, bool shared);

// --- Conditions, labels and control statements ---

void compile_if(RecodeCompiler& c, int first, int last);
void compile_goto(RecodeCompiler& c, int first, int last);
void compile_continue(RecodeCompiler& c, int first, int last);
void compile_branch(RecodeCompiler& c, int first, int last);
void compile_select(RecodeCompiler& c, int first, int last);
void compile_dummy(RecodeCompiler& c, int first, int last);
// RETURN, REJECT, RELEASE, ENDFILE or ERROR: one instruction of `opcode` with
// op1 the statement number.
void compile_one_word_statement(RecodeCompiler& c, int opcode, int first, int last);

// --- Constants, lists, tables and RECODE functions ---

// A RecodeValueList of first..last in the top region; gives its position.
int build_value_list(RecodeCompiler& c, int first, int last);
// Variables and constants separated by "," (ranges of variables expanded), as
// packed operands; at most `capacity` items.
std::vector<PackedOperand> parse_operand_list(RecodeCompiler& c, int first, int last,
                                              int capacity);
void compile_table_statement(RecodeCompiler& c, int first, int last);
void compile_recode_function(RecodeCompiler& c, int first, int last);
void compile_combine(RecodeCompiler& c, int first, int last);
// BRAC( and TABLE( calls inside an expression: give the result operand.
PackedOperand compile_bracket_function(RecodeCompiler& c, int first, int last);
PackedOperand compile_table_function(RecodeCompiler& c, int first, int last);

}  // namespace kalv::session
