/*
 * Gives the statement compilers their view of the squeezed statement: it finds words, matches
 * parentheses, cuts ranges at separators and reads numbers, each by 1-based inclusive positions
 * into c.statement. The readers change nothing in the compiler and signal failure through 0, false
 * or an empty range, which leaves the choice of error code to the caller. The last three functions
 * do write to it, appending an instruction, setting its jump target, or swapping in a generated
 * statement. Because positions refer to whatever c.statement holds at the moment, ranges found in
 * one text mean nothing while another is in its place.
 */
#include "session/recode/statement_text.h"

#include "core/cases/field_values.h"
#include "core/text/text_utils.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kalv::session {
namespace {

using core::is_digit;

}  // namespace

// The bound is the end of the whole statement and not of a caller's range, so callers with a
// narrower range must check the end themselves, as find_word does.
bool text_at(const RecodeCompiler& c, int position, std::string_view word) {
    if (position < 1 || position - 1 + static_cast<int>(word.size()) > statement_length(c))
        return false;
    return c.statement.compare(static_cast<std::size_t>(position - 1), word.size(), word) == 0;
}

int find_word(const RecodeCompiler& c, int first, int last, std::string_view word,
              bool top_level) {
    bool quoted = false;
    int depth = 0;
    const int width = static_cast<int>(word.size());
    for (int p = first; p <= last; ++p) {
        const char ch = statement_char(c, p);
        if (ch == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        // The match is tried before the current character changes the depth, so a word that itself
        // begins with "(" can still be found at top level.
        if (depth == 0 && p + width - 1 <= last && text_at(c, p, word)) return p;
        if (top_level && ch == '(') ++depth;
        // An unmatched ")" is ignored here; a negative depth would hide the rest of the range from
        // the search.
        if (top_level && ch == ')' && depth > 0) --depth;
    }
    return 0;
}

int closing_parenthesis(const RecodeCompiler& c, int open, int last) {
    bool quoted = false;
    int depth = 0;
    for (int p = open; p <= last; ++p) {
        const char ch = statement_char(c, p);
        if (ch == '\'') quoted = !quoted;
        if (quoted) continue;
        if (ch == '(') ++depth;
        if (ch == ')' && --depth == 0) return p;
    }
    return 0;
}

// A non-empty range gives at least one item, and empty items are kept so that callers can refuse
// them: "1,,2" gives three items with the middle one empty, and "1," gives two with the last one
// empty.
std::vector<TextRange> split_items(const RecodeCompiler& c, int first, int last, char separator) {
    std::vector<TextRange> items;
    if (first > last) return items;
    bool quoted = false;
    int depth = 0;
    int start = first;
    for (int p = first; p <= last; ++p) {
        const char ch = statement_char(c, p);
        if (ch == '\'') quoted = !quoted;
        if (quoted) continue;
        if (ch == '(') ++depth;
        if (ch == ')' && depth > 0) --depth;
        if (ch == separator && depth == 0) {
            items.push_back({start, p - 1});
            start = p + 1;
        }
    }
    items.push_back({start, last});
    return items;
}

// With BYV1FROMV2-V5 at position 1, FROM is found at 5, so by is 3..4 and from starts at 9. Either
// part may come out empty, since a missing keyword is the one thing refused here.
bool split_select_arguments(const RecodeCompiler& c, int first, int last, TextRange& by,
                            TextRange& from) {
    const auto skip_equals = [&c](int p) { return statement_char(c, p) == '=' ? p + 1 : p; };
    if (text_at(c, first, "BY")) {
        const int at = find_word(c, first + 2, last, "FROM");
        if (at == 0) return false;
        by = {skip_equals(first + 2), at - 1};
        from = {skip_equals(at + 4), last};
        return true;
    }
    if (text_at(c, first, "FROM")) {
        const int at = find_word(c, first + 4, last, "BY");
        if (at == 0) return false;
        from = {skip_equals(first + 4), at - 1};
        by = {skip_equals(at + 2), last};
        return true;
    }
    return false;
}

// The number is widened to 64 bits before it is negated, because the lowest 32-bit value has no
// positive counterpart in 32 bits.
std::string variable_text(std::int32_t number) {
    return (number < 0 ? "R" : "V") + std::to_string(number < 0 ? -static_cast<std::int64_t>(number)
                                                                : number);
}

std::string statement_text(const RecodeCompiler& c, int first, int last) {
    if (first > last) return {};
    return c.statement.substr(static_cast<std::size_t>(first - 1),
                              static_cast<std::size_t>(last - first + 1));
}

// On success next is the first position not read, which lets callers see what follows the number;
// on failure next keeps its old value.
bool read_recode_number(const RecodeCompiler& c, int first, int last, int& next, double& value) {
    int p = first;
    if (p > last) return false;
    if (statement_char(c, p) == '\'') {
        int q = p + 1;
        while (q <= last && statement_char(c, q) != '\'') ++q;
        if (q > last) return false;
        // An alphabetic constant: its first 8 characters are the value's bytes.
        std::string bytes = statement_text(c, p + 1, q - 1).substr(0, 8);
        // Shorter texts are filled with blanks, so 'AB' and 'AB  ' give the same eight bytes.
        bytes.resize(8, ' ');
        std::memcpy(&value, bytes.data(), sizeof value);
        next = q + 1;
        return true;
    }
    // A minus belongs to the number just at its front. Reading 1-5 thus stops at the dash, which
    // callers take as a range sign, and 1--5 reads as the range from 1 to -5.
    if (statement_char(c, p) == '-') ++p;
    int digits = 0;
    int points = 0;
    for (; p <= last; ++p) {
        const char ch = statement_char(c, p);
        if (is_digit(ch))
            ++digits;
        else if (ch == '.')
            ++points;
        else
            break;
    }
    if (digits == 0 || points > 1) return false;
    if (p <= last && statement_char(c, p) == 'E') {
        // An exponent only when a sign or a digit follows: EXP, EQ and EOF are operators.
        int q = p + 1;
        if (q <= last && (statement_char(c, q) == '+' || statement_char(c, q) == '-')) ++q;
        if (q <= last && is_digit(statement_char(c, q))) {
            while (q <= last && is_digit(statement_char(c, q))) ++q;
            // 2E+3 is taken whole, while 2EQ stops before the E and leaves the operator to the
            // caller. A sign without digits, as in 2E+, makes the number malformed.
            p = q;
        } else if (q != p + 1) {
            return false;
        }
    }
    bool error = false;
    value = core::parse_real_text(statement_text(c, first, p - 1), error);
    if (error) return false;
    next = p;
    return true;
}

int append_instruction(RecodeCompiler& c, PackedOperand op1, PackedOperand op2,
                       PackedOperand result, int opcode) {
    const int row = c.counters.instruction_count + 1;
    return add_arith_instruction(c, op1, 0, op2, 0, result, 0, opcode, 0, row);
}

// The index must come from a successful append, since the -1 of a failed one is not checked here.
// The label's index is stored in 16 bits and its kind in 8.
void jump_to_label(RecodeCompiler& c, int index, const RecodeLabelReference& label) {
    core::RecodeInstruction& in = c.instructions[static_cast<std::size_t>(index)];
    in.row = static_cast<std::int16_t>(label.index);
    in.tab = static_cast<std::int8_t>(label.kind);
}

// The swap has to precede the classification, because both it and the compiler read c.statement.
// The text passed in must not be c.statement itself, which is moved out before the text is copied
// in. Errors set during compilation stay set after the old statement is back.
void compile_generated_statement(RecodeCompiler& c, const std::string& text) {
    std::string saved = std::exchange(c.statement, text);
    const int last = statement_length(c);
    compile_recode_statement(c, classify_recode_statement(c, 1, last), 1, last);
    c.statement = std::move(saved);
}

}  // namespace kalv::session
