// The option-keyword parser: reads an option statement such as
// VARS=1-5,9 STAT=(MEAN,SDEV) ND=2 ZSCORES against a command's keyword table
// and leaves the values in numbered slots. Errors are collected and the user
// is asked for replacement text, which is parsed on top of the values set.
#pragma once

#include "resources/option_keywords.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

using resources::OptionKeywordSpec;
using resources::OptionKeywordTable;
using resources::OptionKeywordType;

// What the parser leaves for the caller. Slots, positions and counts are
// 1-based as the keyword tables describe them: use slot(n) and the *_at helpers.
struct OptionValues {
    std::vector<int> SlotIndex;      // per keyword (SlotIndex[k - 1]): its first slot
    std::vector<char> Named;         // per keyword: 1 once a statement or a replacement named it
    std::vector<int> Slots;          // Slots[s - 1] is slot s
    std::string Text;                // the text keywords' fields, back to back
    std::vector<int> VariableList;   // the variable-list entries of one statement, back to back
    std::vector<int> Integers;
    std::vector<double> Reals;
    bool Cancelled = false;          // the replacement prompt was cancelled, or the table is invalid
    bool InputEnded = false;         // no statement was left to read

    int slot(int number) const { return Slots[static_cast<std::size_t>(number - 1)]; }
    // The first slot of keyword k.
    int first_slot(int keyword) const { return SlotIndex[static_cast<std::size_t>(keyword - 1)]; }
    // Keyword k was given, even with an empty value (NAME='').
    bool named(int keyword) const { return Named[static_cast<std::size_t>(keyword - 1)] != 0; }
    int variable_at(int position) const { return VariableList[static_cast<std::size_t>(position - 1)]; }
    int integer_at(int position) const { return Integers[static_cast<std::size_t>(position - 1)]; }
    double real_at(int position) const { return Reals[static_cast<std::size_t>(position - 1)]; }
    // The `length` characters of the text buffer from `start`.
    std::string text_at(int start, int length) const;
};

// The parser's own state, one for the session.
struct OptionParserState {
    std::string MessageBuffer = std::string(256, ' ');  // the collected error messages
    int StatementLength = 0;
    int VariableListCapacity = 0;
    int NextMessagePosition = 0;      // 0-based; 0 = no message yet
    bool DefaultsPending = false;
    bool TextSupplied = false;
    bool ErrorPending = false;
    int ScopeFirst = 0;               // first keyword of the open scope; 0 = none
    int ScopeLast = 0;                // last keyword searchable
    bool ScopeParenthesised = false;
    std::string KeywordText;          // the last keyword as typed, upper case, at most 4 characters
    int ValueExpectedFor = 0;         // keyword whose value the statement ended before; 0 = none
    int VariableListPosition = 1;     // where the next variable-list entry of the statement goes
};

OptionParserState& option_parser_state();

// Starts the options of a command: lists may hold `capacity` variables, the
// next parse fills the defaults, a pending error is dropped.
void begin_option_parse(int capacity);

// Reads the next option statement with read_statement and parses it into
// `values`; on errors asks for replacements. Cancelled or InputEnded may be set.
void parse_option_statement(const OptionKeywordTable& table, OptionValues& values);

// The same on the statement already in StatementText; never reads one.
void parse_option_text(const OptionKeywordTable& table, OptionValues& values);

// Parses `text` against the table as parse_option_text does after
// begin_option_parse(capacity), but reports nothing and asks for no
// replacement: false when it holds an error. The parser's state is left as
// it was (for a look at statements before they run).
bool read_option_text_quietly(const OptionKeywordTable& table, std::string_view text, OptionValues& values,
                              int capacity);

// The keyword (from 1) that a word typed where a keyword is expected names,
// outside every scope; 0 when it names none.
int find_option_keyword(const OptionKeywordTable& table, std::string_view word);

// An error the caller found after a parse: prints it and makes the next
// parse_option_statement go straight to the replacement prompt showing it.
void report_option_error(std::string_view message);

}  // namespace kalv::core
