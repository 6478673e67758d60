// The classifier of recode statements and the error messages.
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/shared_text.h"
#include "session/recode/compiler_state.h"

#include <array>
#include <string_view>

namespace kalv::session {
namespace {

// The message of each code 1..79; empty for the codes without a text.
constexpr std::array<std::string_view, 80> kRecodeMessages = {
    "",
    "in RECODE statement",
    "No RECODE statements",
    "Statement length 0 or starts in column 1",
    "constant field or operator error or bad variable number",
    "Syntax error",
    "Missing or unbalanced parenthesis",
    "Missing comma",
    "Missing or unbalanced parenthesis",
    "Unidentified statement type",
    "Label used twice",
    "Undefined label",
    "Undefined R variable",
    "Table name missing",
    "Table named not defined",
    "Missing or incorrect variable reference or variable number too large",
    "Null variable list",
    "",
    "Incorrect order of operands and operators",
    "Error expression",
    "Undefined R variable in expression or list",
    "Missing or unbalanced parenthesis",
    "Invalid element in expression",
    "Incorrect element in logical expression after INLIST",
    "Missing = or null arithmetic expression",
    "Null or incorrect function argument list",
    "Variable number less than or equal to 0",
    "list",
    "Missing comma, misplaced dash, or invalid range",
    "Constant or variable list too long",
    "Unidentified word beginning with T or E, or missing variable reference",
    "in bracket rule",
    "Table named has conflicting type and dimension",
    "Maximum number of varibles to be combined exceeded.",
    "",
    "COMBINE = or comma missing, or constant within parentheses is 0 or negative.",
    "Missing DUMMY or USING keyword",
    "Number of test conditions not equal to the number of variables in list",
    "Number of elements in expression too large",
    "ELSE is mispelled or too many test conditions",
    "Missing IF or THEN keyword",
    "Misplaced GO TO in THEN or ELSE clause",
    "Invalid statement type in THEN or ELSE clause",
    "Null logical expression in IF statement",
    "",
    "",
    "More than one NOT found or NOT used with a compound expression without parentheses",
    "Too many NAMES, MDATA or NDEC statement variables, or Category labels statements",
    "Missing NAME keyword, name, or comma",
    "Unbalanced primes in NAME or LABEL statement",
    "Invalid variable number or incomplete category/label pair in LABEL statement",
    "Category labels string too long for one of the variables",
    "Table in RECODE function reference not defined",
    "Table named already defined",
    "Missing TABLE, COLS, or ROWS keyword, or no comma after table name",
    "Incomplete table",
    "Row length not equal to number of columns",
    "Duplicate table definition or incorrect variable type reference",
    "Syntax error in parenthesized test",
    "Null arithmetic expressiuon in RECODE funtion reference.",
    "Maximum function nestings exceeded",
    "Too many constants",
    "Too many R variables",
    "expression too large",
    "Logical table size exceeded",
    "Arithmetic table size exceeded",
    "Too many parenthetical nestings",
    "Too many statement labels",
    "",
    "Maximum named tables exceeded",
    "Maximum statements exceeded",
    "TOO MANY RECODE FUNCTION TABLES",
    "",
    "",
    "",
    "",
    "",
    "Invalid NDEC value",
    "Missing NAME keyword, name, or comma",
    "Unbalanced parentheses in NDEC statement",
};

// Fatal codes are those outside 1..79, the capacity limits and undefined labels in the switch, and
// the codes whose message is blank. Code 17, for one, is fatal because its entry is empty, while
// code 63 has a text and is not in the switch, so it is not. Adding a text to a blank entry
// therefore also makes that code non-fatal.
bool is_fatal(int code) {
    if (code < 1 || code > 79) return true;
    switch (code) {
        case 11: case 61: case 62: case 64: case 65: case 66: case 67: case 69: case 70: case 71:
            return true;
        default:
            return kRecodeMessages[static_cast<std::size_t>(code)].empty();
    }
}

// Whether positions first..last contain `word` outside quoted text.
bool contains_outside_quotes(const RecodeCompiler& c, int first, int last, std::string_view word) {
    // Each prime flips the state, so a doubled prime inside a text leaves it as it was.
    bool quoted = false;
    for (int p = first; p <= last; ++p) {
        if (statement_char(c, p) == '\'') {
            quoted = !quoted;
            continue;
        }
        // The length test keeps a match from running past last, so a word that only starts inside
        // the range does not count.
        if (quoted || p + static_cast<int>(word.size()) - 1 > last) continue;
        if (c.statement.compare(static_cast<std::size_t>(p - 1), word.size(), word) == 0)
            return true;
    }
    return false;
}

// Unlike contains_outside_quotes, this also counts a character that stands inside quoted text.
bool contains(const RecodeCompiler& c, int first, int last, char ch) {
    for (int p = first; p <= last; ++p)
        if (statement_char(c, p) == ch) return true;
    return false;
}

// The length check comes first so that a short range cannot match on characters that lie beyond
// last.
bool begins(const RecodeCompiler& c, int first, int last, std::string_view word) {
    if (last - first + 1 < static_cast<int>(word.size())) return false;
    return c.statement.compare(static_cast<std::size_t>(first - 1), word.size(), word) == 0;
}

}  // namespace

// Builds the message in the shared MessageText and decides how loudly to report it. A non-fatal
// code just leaves its text there; a fatal one is also reported and sets the abort flag. The
// caller is left to act on the non-fatal text.
void set_recode_error_message(int code) {
    std::string& message = core::shared_text().MessageText;
    // This text stays in place for a code that has no message of its own or lies outside 1..79.
    message = "Syntax error";
    const std::string_view text =
        code >= 1 && code <= 79 ? kRecodeMessages[static_cast<std::size_t>(code)] : "";
    // The texts of these two codes are fragments that continue "Syntax error"; the other texts
    // replace it.
    if (code == kRecodeErrHeader || code == kRecodeErrConstant) {
        message += " ";
        message += text;
    } else if (!text.empty()) {
        message = text;
    }
    // Tested before is_fatal so that this message goes out without the "FATAL RECODE ERROR"
    // prefix, though the run is aborted just the same.
    if (code == kRecodeErrNoStatements) {
        core::report_error(message);
        core::set_abort_flag();
    } else if (is_fatal(code)) {
        core::report_error("FATAL RECODE ERROR: " + message);
        core::set_abort_flag();
    }
}

// The tests run from most to least specific, and their order decides the kind. V5=RECODE(V1),(1)=2
// also contains "=", so the search for RECODE has to come before the test for an assignment; the
// same holds for COMBINE. The range is read as it stands, and no error is set: a statement that
// matches nothing gives Unidentified.
RecodeStatementKind classify_recode_statement(const RecodeCompiler& c, int first, int last) {
    using enum RecodeStatementKind;
    if (contains_outside_quotes(c, first, last, "RECODE")) return RecodeFunction;
    if (contains_outside_quotes(c, first, last, "COMBINE")) return Combine;
    struct Leading {
        std::string_view word;
        RecodeStatementKind kind;
    };
    // Statements of these kinds may hold an "=" of their own, as in IF V1 EQ 2 THEN V3=4 or a
    // TABLE with COLS=, so they must be recognised before the "=" test. No word here is the start
    // of another, so their order among themselves does not matter.
    static constexpr Leading kBeforeAssignment[] = {
        {"BRANCH", Branch}, {"SELECT", Select}, {"LABEL", Label},       {"MDATA", Mdata},
        {"NAME", Name},     {"TABLE", Table},   {"GOTO", Goto},         {"IF", If},
        {"CONTINUE", Continue}, {"RETURN", Return}, {"REJECT", Reject},
    };
    for (const Leading& leading : kBeforeAssignment)
        if (begins(c, first, last, leading.word)) return leading.kind;
    if (contains(c, first, last, '=')) return Assignment;
    // These words are tried once no "=" has been found. A statement that begins with one of them
    // but contains an "=" has already been classified as an assignment.
    static constexpr Leading kAfterAssignment[] = {
        {"ENDFILE", Endfile}, {"ERROR", Error}, {"RELEASE", Release},
        {"CARRY", Carry},     {"DUMMY", Dummy}, {"NDEC", Ndec},
    };
    for (const Leading& leading : kAfterAssignment)
        if (begins(c, first, last, leading.word)) return leading.kind;
    return Unidentified;
}

}  // namespace kalv::session
