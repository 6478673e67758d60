#include "session/recode/declarations.h"

#include "core/cases/field_values.h"
#include "core/options/lists.h"
#include "core/sort/sort.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kalv::session {
namespace {

// Names are stored at exactly this width: longer ones are cut, shorter ones filled with blanks.
constexpr std::size_t kNameLength = 24;
// Unlike a name, a longer category text is refused and not cut; a shorter one is filled with
// blanks.
constexpr std::size_t kCategoryLabelLength = 100;

// The length test keeps a match from running past last into text that does not belong to the
// statement.
bool begins_with(const RecodeCompiler& c, int first, int last, std::string_view word) {
    if (last - first + 1 < static_cast<int>(word.size())) return false;
    return c.statement.compare(static_cast<std::size_t>(first - 1), word.size(), word) == 0;
}

// The first position of `ch` in from..last; last + 1 when none.
int find_char(const RecodeCompiler& c, char ch, int from, int last) {
    // An empty range also ends at last + 1, so callers need just the one test, result > last, for
    // a missing character.
    for (int p = from; p <= last; ++p)
        if (statement_char(c, p) == ch) return p;
    return last + 1;
}

std::string text_between(const RecodeCompiler& c, int first, int last) {
    // An empty range such as 8..7 gives an empty string; a reversed one would otherwise turn into
    // a huge length.
    if (first > last) return {};
    return c.statement.substr(static_cast<std::size_t>(first - 1),
                              static_cast<std::size_t>(last - first + 1));
}

// The quoted pieces from `p` on, joined: 'AB''CD' gives ABCD. Moves p past
// them; code 49 for a quote without its partner.
std::string read_quoted_pieces(RecodeCompiler& c, int& p, int last) {
    // With 'AB''CD' at 5..12 the first piece closes at 8 and the second at 12, leaving p at 13. A
    // doubled quote thus joins two pieces and puts no quote into the text. If p is not on a quote,
    // the result is empty and no error is set.
    std::string text;
    while (p <= last && statement_char(c, p) == '\'') {
        const int close = find_char(c, '\'', p + 1, last);
        if (close > last) {
            set_recode_error(c, kRecodeErrPrimes);
            return {};
        }
        text += text_between(c, p + 1, close - 1);
        p = close + 1;
    }
    return text;
}

// Room for one more NAME, LABEL, MDATA or NDEC record; code 47 when full.
bool declaration_room(RecodeCompiler& c, int count) {
    // count is also the index of the next record, so it must stay below the capacity. Call this
    // before each single write.
    if (count < c.declaration_capacity) return true;
    set_recode_error(c, kRecodeErrTooManyDeclarations);
    return false;
}

// NDEC decimals: an integer clamped to 0..15; code 77 when it is none.
bool read_decimals(RecodeCompiler& c, int first, int last, int& decimals) {
    const std::string text = text_between(c, first, last);
    bool error = false;
    const int value = text.empty() ? 0 : core::parse_variable_number(text, error);
    if (text.empty() || error) {
        set_recode_error(c, kRecodeErrNdecValue);
        return false;
    }
    // Out-of-range values are adjusted without an error: 20 becomes 15.
    decimals = std::clamp(value, 0, 15);
    return true;
}

// A missing-data code: a number stored as a 32-bit integer; code 4 when unreadable.
bool read_missing_data_code(RecodeCompiler& c, const std::string& text, std::int32_t& code) {
    bool error = false;
    const double value = core::parse_real_text(text, error);
    // Tested before the cast, because converting a double outside the 32-bit range is undefined in
    // C++. The limit applies to the absolute value, so -2147483648 is refused too.
    if (error || !std::isfinite(value) ||
        std::fabs(value) > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        set_recode_error(c, kRecodeErrConstant);
        return false;
    }
    // The cast drops the fraction: 9.7 is stored as 9.
    code = static_cast<std::int32_t>(value);
    return true;
}

bool is_integer_text(std::string_view text) {
    text = core::trim(text);
    // One sign is allowed, and digits must follow it: -1 passes, a lone - does not.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A category/label text is code=label pairs separated by commas.
bool valid_category_pairs(const std::string& text) {
    std::string line = text;
    // A text of n characters has at most n separators and so n + 1 fields, which is the limit
    // passed here.
    const std::vector<core::DelimitedField> fields =
        core::split_delimited_fields(line, static_cast<int>(line.size()) + 1, '"', ",=");
    if (fields.size() % 2 != 0) return false;
    // Codes are the fields at even indexes: 1=Yes,2=No splits into 1, Yes, 2, No, and 1 and 2 are
    // tested. Labels may be any text.
    for (std::size_t k = 0; k < fields.size(); k += 2) {
        const core::DelimitedField& code = fields[k];
        if (!is_integer_text(std::string_view(line).substr(static_cast<std::size_t>(code.start - 1),
                                                           static_cast<std::size_t>(code.length))))
            return false;
    }
    return true;
}

// Steps over the comma after one item of a declaration list; false at the
// end of the statement, or after reporting `error` when no comma follows.
bool next_declaration_item(RecodeCompiler& c, int& p, int last, int error) {
    // Both false results end the caller's loop; only the compiler's error state tells the end of
    // the list from a missing comma.
    if (p > last) return false;
    if (statement_char(c, p) != ',') {
        set_recode_error(c, error);
        return false;
    }
    // After a comma at the very end p is past last, so the caller's loop simply finishes.
    ++p;
    return true;
}

}  // namespace

// Each item is one variable followed by its quoted name, as in NAMEV1'AGE',R2'GROUP'. Lists of
// variables are not taken here, and a bare NAME is an error. Naming a variable again adds a second
// record and leaves the first.
void compile_name(RecodeCompiler& c, int first, int last) {
    if (!begins_with(c, first, last, "NAME") || first + 4 > last) {
        set_recode_error(c, kRecodeErrNameKeyword);
        return;
    }
    RecodeCounters& n = c.counters;
    int p = first + 4;
    while (p <= last) {
        if (!declaration_room(c, n.name_count)) return;
        int next = p;
        const PackedOperand variable = parse_variable_reference(c, p, last, next);
        if (recode_failed(c)) return;
        p = next;
        if (statement_char(c, p) != '\'') {
            set_recode_error(c, kRecodeErrNameKeyword);
            return;
        }
        std::string name = read_quoted_pieces(c, p, last);
        if (recode_failed(c)) return;
        name.resize(kNameLength, ' ');
        // The index keeps its sign, negative for an R variable, so V2 and R2 remain distinct.
        c.names[static_cast<std::size_t>(n.name_count++)] = {operand_index(variable), name};
        if (!next_declaration_item(c, p, last, kRecodeErrNameKeyword)) break;
    }
}

// Works in two passes: DEFAULT(n) is found and cut out of the statement first, so that the second
// pass meets only variable lists with their decimals, as in V1,V2(3).
void compile_ndec(RecodeCompiler& c, int first, int last) {
    if (!begins_with(c, first, last, "NDEC")) {
        set_recode_error(c, kRecodeErrNdecKeyword);
        return;
    }
    RecodeCounters& n = c.counters;
    // Cutting the text at last confines the search to this statement, and starting the cut at 0
    // keeps the positions valid.
    const std::size_t found =
        c.statement.substr(0, static_cast<std::size_t>(last)).find("DEFAULT(",
                                                                   static_cast<std::size_t>(first - 1));
    if (found != std::string::npos) {
        const int at = static_cast<int>(found) + 1;
        const int close = find_char(c, ')', at + 8, last);
        if (close > last) {
            set_recode_error(c, kRecodeErrNdecParenthesis);
            return;
        }
        int decimals = 0;
        if (!read_decimals(c, at + 8, close - 1, decimals)) return;
        n.default_decimals = decimals;
        // Remove it with its comma.
        int from = at;
        int to = close;
        // Only one of the two neighbouring commas may go, or the remaining items would run
        // together. In NDECDEFAULT(2),V1(3) positions 5..15 are erased, which leaves NDECV1(3).
        if (statement_char(c, to + 1) == ',' && to + 1 <= last) {
            ++to;
        } else if (statement_char(c, from - 1) == ',') {
            --from;
        }
        c.statement.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
        // The text has moved left, so the end moves with it: from 20 to 9 in that example.
        last -= to - from + 1;
    }

    int p = first + 4;
    while (p <= last) {
        // Without a ( this is last + 1: the rest is read as variables, and the missing parenthesis
        // is reported after that.
        const int open = find_char(c, '(', p, last);
        const std::vector<std::int32_t> variables =
            parse_recode_variable_list(c, p, open - 1, c.list_capacity);
        if (recode_failed(c)) return;
        if (variables.empty()) {
            set_recode_error(c, kRecodeErrVariableReference);
            return;
        }
        const int close = open > last ? last + 1 : find_char(c, ')', open + 1, last);
        if (close > last) {
            set_recode_error(c, kRecodeErrNdecParenthesis);
            return;
        }
        int decimals = 0;
        if (!read_decimals(c, open + 1, close - 1, decimals)) return;
        for (std::int32_t variable : variables) {
            // A list makes one record per variable, so the table can fill up in the middle of it.
            if (!declaration_room(c, n.decimals_count)) return;
            c.decimals[static_cast<std::size_t>(n.decimals_count++)] = {variable, decimals};
        }
        p = close + 1;
        if (!next_declaration_item(c, p, last, kRecodeErrNdecKeyword)) break;
    }
}

// Every variable of a list gets its own copy of the quoted text. The texts are stored as written,
// checked for code=label pairs once the whole statement is read, and padded last.
void compile_label(RecodeCompiler& c, int first, int last) {
    if (!begins_with(c, first, last, "LABEL")) {
        set_recode_error(c, kRecodeErrNameKeyword);
        return;
    }
    RecodeCounters& n = c.counters;
    // Limits the check and the padding below to the records of this statement.
    const int first_record = n.category_label_count;
    int p = first + 5;
    while (p <= last) {
        const int quote = find_char(c, '\'', p, last);
        if (quote > last) {
            set_recode_error(c, kRecodeErrNameKeyword);
            return;
        }
        // A quote right at the start of an item means that no variable was given for the text.
        if (quote == p) {
            set_recode_error(c, kRecodeErrFatalSyntax);
            return;
        }
        const std::vector<std::int32_t> variables =
            parse_recode_variable_list(c, p, quote - 1, c.list_capacity);
        if (recode_failed(c)) return;
        p = quote;
        const std::string text = read_quoted_pieces(c, p, last);
        if (recode_failed(c)) return;
        if (text.size() > kCategoryLabelLength) {
            set_recode_error(c, kRecodeErrLabelTooLong);
            return;
        }
        for (std::int32_t variable : variables) {
            if (!declaration_room(c, n.category_label_count)) return;
            c.category_labels[static_cast<std::size_t>(n.category_label_count++)] = {variable, text};
        }
        if (!next_declaration_item(c, p, last, kRecodeErrNameKeyword)) break;
    }
    // The loop above also breaks when a comma is missing, so the error has to be tested again
    // here.
    if (recode_failed(c)) return;
    for (int k = first_record; k < n.category_label_count; ++k) {
        if (!valid_category_pairs(c.category_labels[static_cast<std::size_t>(k)].text)) {
            set_recode_error(c, kRecodeErrLabelPair);
            return;
        }
    }
    // Padding waits until all pairs have passed, so the check splits the texts without added
    // blanks.
    for (int k = first_record; k < n.category_label_count; ++k)
        c.category_labels[static_cast<std::size_t>(k)].text.resize(kCategoryLabelLength, ' ');
}

// Assigns up to two missing-data codes to each variable of a list. The keyword itself is not
// tested here; the first five characters are just skipped.
void compile_mdata(RecodeCompiler& c, int first, int last) {
    RecodeCounters& n = c.counters;
    int p = first + 5;
    while (p <= last) {
        const int open = find_char(c, '(', p, last);
        const std::vector<std::int32_t> variables =
            parse_recode_variable_list(c, p, open - 1, c.list_capacity);
        if (recode_failed(c)) return;
        if (variables.empty()) {
            set_recode_error(c, kRecodeErrConditionCount);
            return;
        }
        const int close = open > last ? last + 1 : find_char(c, ')', open + 1, last);
        if (close > last) {
            set_recode_error(c, kRecodeErrParenthesis);
            return;
        }
        const std::string inside = text_between(c, open + 1, close - 1);
        if (inside == ",") {
            set_recode_error(c, kRecodeErrFatalSyntax);
            return;
        }
        const std::size_t comma = inside.find(',');
        // Either code may be left out: (8,9) sets both, (8) only md1 and (,9) only md2. With no
        // comma substr takes the whole text as the first code.
        const std::string md1_text = inside.substr(0, comma);
        const std::string md2_text = comma == std::string::npos ? "" : inside.substr(comma + 1);
        // Declared anew for each item, so a code left out keeps the record's initial value and not
        // that of the item before.
        core::RecodeMissingDataRecord codes;
        if (!md1_text.empty() && !read_missing_data_code(c, md1_text, codes.md1)) return;
        if (!md2_text.empty() && !read_missing_data_code(c, md2_text, codes.md2)) return;
        for (std::int32_t variable : variables) {
            if (!declaration_room(c, n.missing_data_count)) return;
            codes.variable = variable;
            c.missing_data[static_cast<std::size_t>(n.missing_data_count++)] = codes;
        }
        p = close + 1;
        if (!next_declaration_item(c, p, last, kRecodeErrComma)) break;
    }
}

// CARRY takes one parenthesised list of R variables that must fill the rest of the statement. It
// also defines them, so later statements may use them before any assignment.
void compile_carry(RecodeCompiler& c, int first, int last) {
    if (!begins_with(c, first, last, "CARRY(")) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    const int open = first + 5;
    int depth = 0;
    int close = last + 1;
    // Counting the depth finds the ) that matches the opening one, not merely the first.
    for (int p = open; p <= last; ++p) {
        if (statement_char(c, p) == '(') ++depth;
        if (statement_char(c, p) == ')' && --depth == 0) {
            close = p;
            break;
        }
    }
    if (close > last) {
        set_recode_error(c, kRecodeErrParenthesis);
        return;
    }
    if (close != last) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    const std::vector<std::int32_t> variables =
        parse_recode_variable_list(c, open + 1, close - 1, c.list_capacity);
    if (recode_failed(c)) return;
    // R variables are negative in the parsed list, so one positive number means another kind of
    // variable, and the whole list is refused before anything is defined.
    if (variables.empty() ||
        std::any_of(variables.begin(), variables.end(), [](std::int32_t v) { return v > 0; })) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    for (std::int32_t variable : variables) {
        define_r_variable(c, -variable);
        if (recode_failed(c)) return;
        core::find_or_insert_sorted_int(c.carry, variable, true);
    }
    // Taken from the list itself and not counted up, so it is right whatever number of entries the
    // inserts really added.
    c.counters.carry_count = static_cast<int>(c.carry.size());
}

}  // namespace kalv::session
