// Reading the squeezed recode statement for the statement compilers:
// keywords, parentheses, comma-separated items and numbers, all outside
// quoted text; and compiling generated statement texts.
#pragma once

#include "session/recode/compiler_state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::session {

// A range first..last of the statement (1-based, inclusive; empty when first > last).
struct TextRange {
    int first = 1;
    int last = 0;
    bool empty() const { return first > last; }
};

// Whether `word` stands at `position`.
bool text_at(const RecodeCompiler& c, int position, std::string_view word);
// The first position in first..last where `word` stands outside quoted text
// (and outside parentheses opened in the range when `top_level`); 0 if none.
int find_word(const RecodeCompiler& c, int first, int last, std::string_view word,
              bool top_level = false);
// The ")" that closes the "(" at `open`, at most `last`; 0 if none.
int closing_parenthesis(const RecodeCompiler& c, int open, int last);
// first..last cut at every `separator` outside quotes and parentheses.
std::vector<TextRange> split_items(const RecodeCompiler& c, int first, int last,
                                   char separator = ',');
// The two parts of SELECT's "BY v FROM list" (BY and FROM in either order,
// "=" after either accepted); false when a keyword is missing.
bool split_select_arguments(const RecodeCompiler& c, int first, int last, TextRange& by,
                            TextRange& from);
// "V" or "R" and the number of a signed variable number (+n Vn, -n Rn).
std::string variable_text(std::int32_t number);
// The text of first..last.
std::string statement_text(const RecodeCompiler& c, int first, int last);

// Reads a number at `first` (a leading "-", digits with at most one ".", an
// exponent "E" with sign and digits, or a quoted text whose first 8
// characters are the value's bytes); false when there is none or it is
// malformed. Reports nothing.
bool read_recode_number(const RecodeCompiler& c, int first, int last, int& next, double& value);

// Appends an instruction that falls through to the next one; its index, or -1.
int append_instruction(RecodeCompiler& c, PackedOperand op1, PackedOperand op2,
                       PackedOperand result, int opcode);
// Sets the ROW and TAB of instruction `index` from a label reference.
void jump_to_label(RecodeCompiler& c, int index, const RecodeLabelReference& label);

// Compiles `text` (squeezed, upper case) as a statement of its kind in place
// of the current statement, which is restored afterwards.
void compile_generated_statement(RecodeCompiler& c, const std::string& text);

}  // namespace kalv::session
