/*
 * Reads option statements against a command's keyword table and fills one set of values. A table
 * lays out the slots and defaults once, on the first parse after the parse is begun; later
 * statements then change only what they name. The scanner walks a statement, matches keywords and
 * stores their values, while faults collect in a message buffer kept in a state shared by the
 * whole session. When a scan fails, the messages are joined with hints about wrong values,
 * misplaced keywords and swapped title lines, and the user is asked for a replacement until it
 * scans without error or is cancelled. An error the caller finds afterwards enters the same
 * correction loop on its next parse.
 */
#include "core/options/option_parser.h"

#include "core/dialogs/prompts.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/group_definitions.h"
#include "core/options/filter_and_title.h"
#include "core/options/option_scan.h"
#include "core/options/statement_hints.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/option_lines.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <string>
#include <utility>

namespace kalv::core {
namespace {

using namespace resources;
using namespace option_scan;

constexpr std::string_view kReplacementPrompt = "Please enter replacement(s)";
constexpr std::string_view kKeywordHelpTopic = "%SETKEY";
constexpr std::size_t kHintWordLength = 12;  // of a misplaced keyword as typed
constexpr std::size_t kHintValueLength = 40;  // of a wrong value as typed

// Per keyword (from 1): it lies inside the scope of a flag, and is found only
// while that scope is open. Flags inside a scope stay reachable from outside it.
std::vector<bool> scoped_keywords(const OptionKeywordTable& table) {
    const int n = static_cast<int>(table.specs.size());
    // One element more than there are keywords, so that keyword numbers, which start at 1, index
    // it directly.
    std::vector<bool> scoped(table.specs.size() + 1, false);
    for (int j = 1; j <= n; ++j) {
        const OptionKeywordSpec& spec = table.specs[static_cast<std::size_t>(j - 1)];
        if (spec.type != kFlagKeyword) continue;
        // A flag at 4 with count 3 covers keywords 5 to 7. The bound by n keeps a count that runs
        // past the table from reading beyond it.
        for (int k = j + 1; k <= std::min(n, j + spec.count); ++k)
            if (table.specs[static_cast<std::size_t>(k - 1)].type != kFlagKeyword)
                scoped[static_cast<std::size_t>(k)] = true;
    }
    return scoped;
}

// The first keyword whose name equals the item's first 4, 3, 2 or 1
// characters, searched in the open scope (scope_first to scope_last), else
// outside every scope; 0 when none does.
int find_keyword(const OptionKeywordTable& table, const std::vector<bool>& scoped, std::string_view item,
                 int scope_first = 0, int scope_last = 0) {
    // Longer matches are tried over the whole table before shorter ones. If the table holds VAR
    // and V, "VARS" finds VAR at length 3, wherever V stands. The name has to equal the shortened
    // item, so typing "VA" does not find VAR.
    const std::string typed = upper_cut(item, 4);
    const int n = static_cast<int>(table.specs.size());
    for (std::size_t length = typed.size(); length > 0; --length) {
        const std::string_view candidate = std::string_view(typed).substr(0, length);
        for (int k = 1; k <= n; ++k) {
            // An open scope replaces the general search instead of adding to it: a keyword outside
            // the scope is not found until the scope is closed.
            const bool searchable = scope_first != 0 ? k >= scope_first && k <= scope_last
                                                     : !scoped[static_cast<std::size_t>(k)];
            if (searchable && trim_right(table.names[static_cast<std::size_t>(k - 1)]) == candidate) return k;
        }
    }
    return 0;
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
        text += words[i];
    }
    return text;
}

// The row of the command's lines that reads this table; nullptr for a
// command of one kind of option line.
const OptionLineKind* option_line_of(const OptionKeywordTable& table) {
    const std::string_view command = trim_right(session_state().CurrentCommandName);
    // The tables are compared by address, so the caller has to pass the very table that the row
    // points to.
    const auto here = std::find_if(CommandOptionLines.begin(), CommandOptionLines.end(), [&](const OptionLineKind& kind) {
        return kind.command == command && kind.keywords == &table;
    });
    return here == CommandOptionLines.end() ? nullptr : &*here;
}

// A line after the messages when keywords that are no keywords of this line
// are keywords of another kind of line of the command's statement (the
// analysis keywords typed on TABLES' general option line, say): where they
// belong, and in what order the command reads its lines.
std::string misplaced_keywords_hint(const OptionKeywordTable& table, const std::vector<std::string>& unknown) {
    const std::string_view command = trim_right(session_state().CurrentCommandName);
    const OptionLineKind* here = option_line_of(table);
    if (here == nullptr) return {};
    const OptionLineKind* there = nullptr;
    std::vector<std::string> words;
    // The first word found on another kind of line settles which line the hint speaks of; later
    // words are added only if they belong to a line of the same rank. Each word is named once.
    for (const std::string& word : unknown) {
        for (const OptionLineKind& kind : CommandOptionLines) {
            if (kind.command != command || kind.rank == here->rank) continue;
            if (there != nullptr && kind.rank != there->rank) continue;
            if (find_keyword(*kind.keywords, scoped_keywords(*kind.keywords), word) == 0) continue;
            if (there == nullptr) there = &kind;
            if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
            break;
        }
    }
    if (there == nullptr) return {};
    std::string hint = listed(words) + (words.size() == 1 ? " belongs on " : " belong on ") +
                       option_line_with_article(there->line, there->rank);
    // The rank gives the reading order. A line of lower rank has already been read, so the hint
    // says it comes before; for a higher rank it tells the user which line has to come first.
    if (there->rank < here->rank)
        return hint + ", which " + std::string(command) + " reads before its " + std::string(here->line) + "s";
    hint += "; " + std::string(command) + " reads its " + std::string(here->line) + " first";
    if (here->may_be_empty) hint += " (leave it empty when there is none)";
    return hint;
}

// The title line holds words such as VARS= that are keywords of the
// command's option lines.
bool looks_like_options(std::string_view title, const OptionKeywordTable& table) {
    const std::string_view command = trim_right(session_state().CurrentCommandName);
    std::size_t start = 0;
    while (start < title.size()) {
        std::size_t end = title.find_first_of(" ,", start);
        if (end == std::string_view::npos) end = title.size();
        const std::string_view word = title.substr(start, end - start);
        const std::string_view keyword = word.substr(0, word.find('='));
        const bool letters = std::all_of(keyword.begin(), keyword.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0;
        });
        // Only a word with '=' after one or more letters counts, so an ordinary title that happens
        // to contain a keyword does not raise the hint. "VARS=V1,V2" is tested as VARS.
        if (keyword.size() < word.size() && !keyword.empty() && letters) {
            if (find_option_keyword(table, keyword) != 0) return true;
            for (const OptionLineKind& kind : CommandOptionLines)
                if (kind.command == command && find_option_keyword(*kind.keywords, keyword) != 0) return true;
        }
        start = end + 1;
    }
    return false;
}

// An option line that fails right after a title line that looks like options:
// most likely the two lines were swapped. Right after an empty title line
// that it does not look like: most likely the empty line came before the
// title, which was then read as the option line.
std::string title_first_hint(const OptionKeywordTable& table, std::string_view statement) {
    const std::string& title = session_state().JobTitle;
    const StatementLinePosition at = title_line_position();
    // The hint would mislead when another statement was read since the title, or when no title
    // line came from a run file.
    if (!title_read_just_before() || at.line <= 0) return {};
    if (trim(title).empty()) return looks_like_options(statement, table) ? std::string() : empty_title_line_hint();
    if (!looks_like_options(title, table)) return {};
    const OptionLineKind* line = option_line_of(table);
    const std::string name = line == nullptr ? "option line" : std::string(line->line);
    return "`" + displayable_text(title) + "` on line " + std::to_string(at.line) +
           " was read as the title line; the title line comes first, then the " + name;
}

void clear_message_buffer(OptionParserState& state) {
    // The position is what tells whether there are messages, so both have to be reset together.
    state.MessageBuffer.assign(kMessageBufferLength, ' ');
    state.NextMessagePosition = 0;
}

void close_scope(OptionParserState& state) {
    // Scope limits are keyword numbers from 1, so 0 stands for no open scope.
    state.ScopeFirst = 0;
    state.ScopeLast = 0;
    state.ScopeParenthesised = false;
}

// A new statement: its scope and its variable-list entries start afresh.
void begin_statement(OptionParserState& state) {
    // Not called for a replacement, which continues the statement it corrects and keeps its
    // pending value and its position in the variable list.
    close_scope(state);
    state.ValueExpectedFor = 0;
    state.VariableListPosition = 1;
}

// Lays out the slots in keyword order and puts the defaults in place; false
// when the table holds a type outside 1-9.
bool fill_defaults(const OptionKeywordTable& table, OptionValues& values) {
    values.SlotIndex.assign(table.specs.size(), 0);
    values.Named.assign(table.specs.size(), 0);
    values.Slots.clear();
    values.Text.clear();
    values.Integers.clear();
    values.Reals.clear();
    for (std::size_t k = 0; k < table.specs.size(); ++k) {
        const OptionKeywordSpec& spec = table.specs[k];
        // Slots are numbered from 1, and so are the positions they hold in the text, integer and
        // real arrays.
        const int slot = static_cast<int>(values.Slots.size()) + 1;
        values.SlotIndex[k] = slot;
        const auto count = static_cast<std::size_t>(std::max(spec.count, 0));
        switch (spec.type) {
            case kTextKeyword:
                // Two slots per text keyword: where its field starts and how many characters were
                // given. With widths 8 and 4 as the first two text keywords, the fields start at 1
                // and 9, and both lengths are 0 until a value comes.
                values.Slots.push_back(static_cast<int>(values.Text.size()) + 1);
                values.Slots.push_back(0);
                values.Text.append(count, ' ');
                break;
            case kAlternativeKeyword:
                // A count of 0 marks a further alternative to the keyword before it. It takes over
                // that keyword's slot, so a run of alternatives shares one slot and the one named
                // last decides its value. The default is the value of the keyword that opened the
                // run.
                if (spec.count == 0 && k > 0) {
                    values.SlotIndex[k] = values.SlotIndex[k - 1];
                } else {
                    values.Slots.push_back(spec.third);
                }
                break;
            case kWordKeyword:
                // Until a word is given, the slot holds the code of the first word in the
                // keyword's group.
                values.Slots.push_back(table.codes[static_cast<std::size_t>(spec.third - 1)]);
                break;
            case kIntegerListKeyword:
                // A start position and the number of values given. The array itself is filled with
                // the default, so a caller can tell defaults from given values by the number being
                // 0.
                values.Slots.push_back(static_cast<int>(values.Integers.size()) + 1);
                values.Slots.push_back(0);
                values.Integers.insert(values.Integers.end(), count, spec.third);
                break;
            case kRealListKeyword:
                values.Slots.push_back(static_cast<int>(values.Reals.size()) + 1);
                values.Slots.push_back(0);
                // The table has integer fields only, so a real default is stored there as the bits
                // of a float and has to be reinterpreted, not converted.
                values.Reals.insert(values.Reals.end(), count,
                                    static_cast<double>(std::bit_cast<float>(spec.third)));
                break;
            case kWordSetKeyword:
                // A set has one slot for each of its words; 0 means that the word was not chosen.
                values.Slots.insert(values.Slots.end(), count, 0);
                break;
            case kVariableListKeyword:
                values.Slots.insert(values.Slots.end(),
                                    static_cast<std::size_t>(variable_list_slots(spec.third)), 0);
                break;
            case kFlagKeyword:
                values.Slots.push_back(0);
                break;
            case kCategoryListKeyword:
                values.Slots.insert(values.Slots.end(), 2, 0);
                break;
            default:
                return false;
        }
    }
    return true;
}

// One pass over a statement (or its replacement) against the keyword table.
class StatementScanner : private ScanCursor {
public:
    StatementScanner(const OptionKeywordTable& table, OptionValues& values)
        : ScanCursor(table, values), scoped_(scoped_keywords(table)) {}

    // Parses `statement`; a pending value comes first. Errors go to the message buffer.
    void scan(std::string_view statement) {
        // Only a view is kept, so the statement has to stay unchanged until the scan returns.
        s_ = statement;
        std::size_t length = trim_right(statement).size();
        // A '*' as the last character is dropped together with the blanks before it. Anywhere else
        // the loop below treats it as a syntax error.
        if (length > 0 && statement[length - 1] == '*')
            length = trim_right(statement.substr(0, length - 1)).size();
        len_ = length;
        pos_ = 0;
        full_ = false;
        unknown_.clear();
        value_hints_.clear();
        // A keyword still waiting for its value takes the start of this text, so a replacement may
        // begin with the value alone. The number is cleared as it is fetched, so the same value is
        // not asked of the next scan as well. Preparing is not repeated here; it belongs to the
        // moment the keyword is read.
        if (const int k = std::exchange(state_.ValueExpectedFor, 0); k != 0) {
            begin_value(k, trim_right(table_.names[static_cast<std::size_t>(k - 1)]));
            value_of(k);
            end_value();
        }
        while (!full_) {
            skip_blanks();
            if (at_end()) break;
            const char c = s_[pos_];
            if (c == ',' || c == ':' || c == '=') {
                ++pos_;
            } else if (c == ')') {
                // A ')' reaches this loop only when no value has consumed it, so it closes the
                // parentheses opened after a flag.
                if (state_.ScopeFirst != 0)
                    close_scope(state_);
                else
                    syntax_error(pos_);
                ++pos_;
            } else if (c == '(' || c == '/' || c == '*') {
                syntax_error(pos_);
                // The position has to move on after the message, or the loop would meet the same
                // character again.
                ++pos_;
            } else {
                keyword();
            }
        }
    }

    // The statement needs replacing: a message was added or a group definition failed.
    bool erroneous() const {
        // Failed group definitions are reported on their own and leave nothing in the message
        // buffer, hence the separate flag. A scan that ended with `full_` set counts as failed
        // too.
        return state_.NextMessagePosition > 0 || state_.ErrorPending || full_;
    }

    // The words of the last scan that matched no keyword, as typed (upper case).
    const std::vector<std::string>& unknown_keywords() const { return unknown_; }

    // One line per wrong value of the last scan: "NDEC=X: NDEC takes a whole number".
    const std::vector<std::string>& value_hints() const { return value_hints_; }

private:
    // ---- keywords ----

    int match_keyword(std::string_view item) const {
        return find_keyword(table_, scoped_, item, state_.ScopeFirst, state_.ScopeLast);
    }

    void keyword() {
        const Item item = read_item(false);
        const std::string_view typed = text_of(item);
        // Kept in the state because messages about the value, written later by other methods,
        // quote the keyword.
        state_.KeywordText = std::string(trim_right(upper_cut(typed, 4)));
        const int k = match_keyword(typed);
        if (k == 0) {
            if (!add_message(state_.KeywordText + " is not a valid keyword,", Fragment::Plain)) return;
            // Inside a scope only the flag's own keywords are searched, so a miss there says
            // nothing about other kinds of line and is left out of the hint.
            if (state_.ScopeFirst == 0) unknown_.push_back(upper_cut(typed, kHintWordLength));
            // The value is passed over as well; otherwise its parts would be read as keywords and
            // raise more messages.
            if (take_equals()) skip_value();
            return;
        }
        // Without parentheses a scope serves a single keyword. It is closed after the match, which
        // needs it, and before the value is read, since a flag matched here may open a scope of
        // its own.
        if (state_.ScopeFirst != 0 && !state_.ScopeParenthesised) close_scope(state_);
        values_.Named[static_cast<std::size_t>(k - 1)] = 1;
        switch (spec(k).type) {
            case kAlternativeKeyword:
                // Overwrites the slot shared by the run of alternatives. An '=' after the keyword
                // is accepted and has no effect.
                slot(first_slot(k)) = spec(k).third;
                take_equals();
                return;
            case kFlagKeyword:
                slot(first_slot(k)) = 1;
                if (take_equals()) value_of(k);
                return;
            default:
                if (!take_equals()) {
                    add_message(state_.KeywordText + " must be followed by \"=\",", Fragment::Plain);
                    return;
                }
                // Has to come before the value is read: it resets what an earlier mention of the
                // keyword stored, so naming a keyword twice replaces its list.
                prepare(k);
                begin_value(k, upper_cut(typed, kHintWordLength));
                value_of(k);
                end_value();
        }
    }

    void begin_value(int k, std::string_view typed) {
        value_ = {k, std::string(typed), next_non_blank(pos_), false};
    }

    void end_value() {
        // Emptied at once, so that a fault found between values is not charged to this keyword.
        const ValueBeingRead value = std::exchange(value_, ValueBeingRead{});
        if (!value.failed) return;
        // The scan position now stands behind the value, so the hint can quote what lies between.
        // Both ends are bounded by the statement's length because a missing value can start at its
        // end.
        const std::size_t end = std::max(std::min(pos_, len_), value.start);
        const std::string_view text = trim(s_.substr(std::min(value.start, len_), end - std::min(value.start, len_)));
        std::string hint = displayable_text(value.typed + "=" + std::string(text.substr(0, kHintValueLength)) +
                                            ": " + value.typed + " takes " +
                                            keyword_value_description(table_, value.keyword));
        // The same wrong value typed twice gives one line.
        if (std::find(value_hints_.begin(), value_hints_.end(), hint) == value_hints_.end())
            value_hints_.push_back(std::move(hint));
    }

    // Directly after "=": new values replace the earlier ones.
    void prepare(int k) {
        // Text, single-word and group keywords need nothing here, since reading their value
        // overwrites all they hold.
        const OptionKeywordSpec& keyword = spec(k);
        const int s = first_slot(k);
        switch (keyword.type) {
            case kIntegerListKeyword:
                std::fill_n(values_.Integers.begin() + (slot(s) - 1), keyword.count, keyword.third);
                slot(s + 1) = 0;
                break;
            case kRealListKeyword:
                std::fill_n(values_.Reals.begin() + (slot(s) - 1), keyword.count,
                            static_cast<double>(std::bit_cast<float>(keyword.third)));
                slot(s + 1) = 0;
                break;
            case kWordSetKeyword:
                std::fill_n(values_.Slots.begin() + (s - 1), keyword.count, 0);
                break;
            case kVariableListKeyword:
                // The first slot records where this keyword's entries begin in the list shared by
                // all variable-list keywords of the statement. A repeated keyword gets a new
                // start, so its earlier entries are no longer referred to.
                slot(s) = state_.VariableListPosition;
                std::fill_n(values_.Slots.begin() + s, variable_list_slots(keyword.third) - 1, 0);
                break;
            default:
                break;
        }
    }

    void value_of(int k) {
        skip_blanks();
        // A statement may end right after "="; the missing value is dealt with apart from a value
        // that is wrong.
        if (at_end()) {
            value_missing(k);
            return;
        }
        switch (spec(k).type) {
            case kTextKeyword: text_value(k); break;
            case kWordKeyword:
            case kWordSetKeyword: word_values(k); break;
            case kIntegerListKeyword:
            case kRealListKeyword:
            case kVariableListKeyword: number_list(k); break;
            case kFlagKeyword: open_scope(k); break;
            case kCategoryListKeyword: group_definition(k); break;
            default: break;
        }
    }

    // ---- values ----

    void text_value(int k) {
        std::string text;
        const char first = s_[pos_];
        if (first == '\'' || first == '(') {
            // An opening parenthesis can enclose a text too, and its closing character then plays
            // the part of the second apostrophe.
            const char close = first == '\'' ? '\'' : ')';
            std::size_t i = pos_ + 1;
            for (;;) {
                const std::size_t at = s_.find(close, i);
                if (at == std::string_view::npos || at >= len_) {
                    // A text in apostrophes may stay open only if the statement ends in '-', which
                    // is then left out of the text. A text in parentheses may stay open in any
                    // case.
                    if (close == '\'' && s_[len_ - 1] != '-') {
                        syntax_error(len_);
                        pos_ = len_;
                        return;
                    }
                    // An unclosed text runs to the end of the statement.
                    const std::size_t end = close == '\'' ? len_ - 1 : len_;
                    if (end > i) text += s_.substr(i, end - i);
                    pos_ = len_;
                    break;
                }
                text += s_.substr(i, at - i);
                // A doubled closing character stands for one of itself: 'it''s' gives it's. The
                // search goes on behind the pair.
                if (at + 1 < len_ && s_[at + 1] == close) {
                    text += close;
                    i = at + 2;
                    continue;
                }
                pos_ = at + 1;
                break;
            }
        } else {
            // An unenclosed text ends at the first blank or comma, so other punctuation becomes
            // part of it.
            std::size_t end = pos_;
            while (end < len_ && s_[end] != ' ' && s_[end] != ',') ++end;
            text = s_.substr(pos_, end - pos_);
            pos_ = end;
        }
        const int s = first_slot(k);
        const auto width = static_cast<std::size_t>(std::max(spec(k).count, 0));
        // The field is replaced at its full width, so the fields behind it keep their positions.
        // ABC in a width of 8 is stored with five blanks and length 3; a longer text is cut to the
        // width.
        text.resize(std::min(text.size(), width));
        std::string field = text;
        field.resize(width, ' ');
        values_.Text.replace(static_cast<std::size_t>(slot(s) - 1), width, field);
        slot(s + 1) = static_cast<int>(text.size());
    }

    // The first word of the keyword's group agreeing with the item's first
    // 4, 3, 2 or 1 characters; 0 when none does.
    int match_word(int k, std::string_view item) const {
        const std::string typed = upper_cut(item, 4);
        const OptionKeywordSpec& keyword = spec(k);
        // Agreement on more characters wins, and table order decides between equals. With the
        // words MEAN and MIN, "MIX" finds nothing at length 3 and takes MIN at length 2. One
        // common first letter is enough when nothing better agrees.
        for (std::size_t length = typed.size(); length > 0; --length) {
            for (int w = keyword.third; w < keyword.third + keyword.count; ++w) {
                std::string word(table_.words[static_cast<std::size_t>(w - 1)]);
                word.resize(4, ' ');
                if (word.compare(0, length, typed, 0, length) == 0) return w;
            }
        }
        return 0;
    }

    void word_values(int k) {
        const OptionKeywordSpec& keyword = spec(k);
        const int s = first_slot(k);
        const bool parenthesised = s_[pos_] == '(';
        if (parenthesised) ++pos_;
        int taken = 0;
        while (!full_) {
            skip_blanks();
            while (!at_end() && s_[pos_] == ',') {
                ++pos_;
                skip_blanks();
            }
            // The end of the statement also ends a list in parentheses; it is a fault only when no
            // word was given.
            if (at_end()) {
                if (taken == 0) value_missing(k);
                return;
            }
            const char c = s_[pos_];
            // An empty pair of parentheses does not pass here, because no word has been taken yet,
            // and falls to the syntax error below.
            if (c == ')' && taken > 0) {
                if (parenthesised) ++pos_;
                return;
            }
            if (c == '(' || c == ')' || c == '/' || c == '*' || c == ':' || c == '=') {
                syntax_error(pos_);
                skip_rest_of_list(parenthesised);
                return;
            }
            const Item item = read_item(true);
            if (item.delimiter != '\0' && item.delimiter != ' ' && item.delimiter != ',' &&
                item.delimiter != ')') {
                syntax_error(item.delimiter_at);
                skip_rest_of_list(parenthesised);
                return;
            }
            // More words than the keyword's group holds cannot all be valid, so the rest of the
            // list is skipped after one message.
            if (++taken > keyword.count) {
                count_error(keyword.count);
                skip_rest_of_list(parenthesised);
                return;
            }
            const std::string_view typed = text_of(item);
            const int w = match_word(k, typed);
            if (w == 0) {
                // The list goes on after an unknown word, so that each wrong word gets its own
                // message in one pass.
                add_message(std::string(typed.substr(0, 4)) + " is invalid after " + state_.KeywordText + ",",
                            Fragment::Squeezed);
            } else {
                const int code = table_.codes[static_cast<std::size_t>(w - 1)];
                // A single-word keyword keeps the code in its one slot. In a set each word has a
                // fixed place: the third word of the group goes to the third slot, whatever the
                // order typed.
                slot(keyword.type == kWordKeyword ? s : s + (w - keyword.third)) = code;
            }
            if (!parenthesised) return;
        }
    }

    // "=" after a flag opens the scope of the next count keywords: one of
    // them may follow, or any number within parentheses.
    void open_scope(int k) {
        state_.ScopeFirst = k + 1;
        // Only the limits are noted; the keywords inside are read by the main loop, which finds
        // the scope open on its next turn.
        state_.ScopeLast = std::min(keyword_count(), k + spec(k).count);
        state_.ScopeParenthesised = s_[pos_] == '(';
        if (state_.ScopeParenthesised) ++pos_;
    }

    void group_definition(int k) {
        if (s_[pos_] != '(') {
            syntax_error(pos_);
            skip_value();
            return;
        }
        bool quoted = false;
        std::size_t close = std::string_view::npos;
        for (std::size_t i = pos_ + 1; i < len_; ++i) {
            // A ')' between apostrophes belongs to the definition, for instance to a label, and
            // does not end it.
            if (s_[i] == '\'') quoted = !quoted;
            if (s_[i] == ')' && !quoted) {
                close = i;
                break;
            }
        }
        if (close == std::string_view::npos) {
            syntax_error(len_);
            pos_ = len_;
            return;
        }
        // A copy, because compiling squeezes the text in place while the scan still uses positions
        // in the statement.
        std::string text(s_.substr(pos_ + 1, close - pos_ - 1));
        // Moved on before compiling, so the scan resumes behind the definition even when it fails.
        pos_ = close + 1;
        int variable = 0;
        int groups = 0;
        bool error = false;
        parse_group_definition(group_definition_state().Definition, text, variable, groups, error);
        if (error) {
            // The definition's parser has already reported the fault, so only the flag is set to
            // ask for a replacement. Both slots keep what they held.
            state_.ErrorPending = true;
            value_.failed = value_.keyword != 0;
            return;
        }
        const int s = first_slot(k);
        slot(s) = variable;
        slot(s + 1) = groups;
    }

    std::vector<bool> scoped_;  // keywords inside the scope of a flag
    std::vector<std::string> unknown_;
    std::vector<std::string> value_hints_;
};

// Ends with usable values, or with `Cancelled` or `InputEnded` set, or early when the read was
// aborted; callers have to tell these apart. With `read` false it works on the text already in the
// shared statement.
void parse_options(const OptionKeywordTable& table, OptionValues& values, bool read) {
    OptionParserState& state = option_parser_state();
    values.Cancelled = false;
    values.InputEnded = false;
    // Done once per begin_option_parse, so the statements that follow add to the values of the
    // earlier ones.
    if (state.DefaultsPending) {
        state.DefaultsPending = false;
        close_scope(state);
        if (!fill_defaults(table, values)) {
            report_error("KEYWORD TYPE MUST BE 1-9");
            values.Cancelled = true;
            return;
        }
    }
    // A reference to the shared text: a replacement typed by the user is stored there and is the
    // statement a later caller's error refers to.
    std::string& statement = shared_text().StatementText;
    StatementScanner scanner(table, values);
    // An error pending on entry concerns the statement scanned last. Reading another would lose
    // it, so control goes straight to the correction.
    if (!state.ErrorPending) {
        if (read) {
            Statement next = read_statement();
            if (aborted()) return;  // a statement too long, reported
            if (next.end) {
                values.InputEnded = true;
                return;
            }
            statement = std::move(next.text);
        }
        begin_statement(state);
        scanner.scan(statement);
        if (!scanner.erroneous()) return;
    }
    bool reported = state.ErrorPending;  // the caller's error is in the listing already
    // The statement was read just now, not handed over or already replaced.
    bool read_at_first = read && !reported;
    for (;;) {
        // The position stands two characters past the last message, behind its comma and blank. A
        // message of 10 characters leaves it at 12, and 10 are shown.
        const int shown = std::max(state.NextMessagePosition - 2, 0);
        std::string message = state.MessageBuffer.substr(0, static_cast<std::size_t>(shown));
        // Emptied before the next scan, since any message left over would make that scan count as
        // failed.
        clear_message_buffer(state);
        for (const std::string& hint : scanner.value_hints()) message += "\n" + hint;
        if (const std::string hint = misplaced_keywords_hint(table, scanner.unknown_keywords()); !hint.empty())
            message += "\n" + hint;
        if (read_at_first) {
            if (const std::string hint = title_first_hint(table, statement); !hint.empty()) message += "\n" + hint;
        }
        // Applies to the first round and only to an error brought by the caller; faults found by a
        // scan go to the prompt below.
        if (reported && nobody_can_answer()) {
            // Standard error still learns what was wrong with which statement.
            report_to_standard_error(message + "\n" + std::string(trim(statement)));
            values.Cancelled = true;
            return;
        }
        reported = false;
        if (prompt_replacement(message, kReplacementPrompt, statement, kKeywordHelpTopic) != platform::kOk) {
            values.Cancelled = true;
            return;
        }
        // The values accepted so far are kept, so a replacement needs to give only the faulty
        // parts. The flag and the scope are reset because the failed scan may have left either one
        // set.
        state.ErrorPending = false;
        close_scope(state);
        read_at_first = false;
        scanner.scan(statement);
        if (!scanner.erroneous()) return;
    }
}

}  // namespace

// Searches as if no scope were open, so a keyword that is valid only after a flag is not found.
int find_option_keyword(const OptionKeywordTable& table, std::string_view word) {
    return find_keyword(table, scoped_keywords(table), word);
}

// Takes the two slots of a text keyword as they are: a start counted from 1 and a length. A length
// of 0, the state before any value is given, yields an empty string.
std::string OptionValues::text_at(int start, int length) const {
    if (start < 1 || length <= 0 || static_cast<std::size_t>(start - 1) >= Text.size()) return {};
    return Text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
}

OptionParserState& option_parser_state() {
    static OptionParserState state;
    return state;
}

// Has to come before the first statement of a command. It discards an error still pending and arms
// the defaults, which wait for the next parse because the table is not known here.
void begin_option_parse(int capacity) {
    OptionParserState& state = option_parser_state();
    state.VariableListCapacity = capacity;
    clear_message_buffer(state);
    state.DefaultsPending = true;
    state.TextSupplied = false;
    state.ErrorPending = false;
    begin_statement(state);
}

void parse_option_statement(const OptionKeywordTable& table, OptionValues& values) {
    // Once a text has been supplied, further calls work on the shared statement instead of reading
    // a new one, until the next begin_option_parse. This lets a caller's error be corrected in the
    // supplied text.
    parse_options(table, values, !option_parser_state().TextSupplied);
}

// The text itself has to be in the shared statement before the call. A pending error is dropped,
// so the text is scanned from the start.
void parse_option_text(const OptionKeywordTable& table, OptionValues& values) {
    OptionParserState& state = option_parser_state();
    state.TextSupplied = true;
    state.ErrorPending = false;
    parse_options(table, values, false);
}

bool read_option_text_quietly(const OptionKeywordTable& table, std::string_view text, OptionValues& values,
                              int capacity) {
    OptionParserState& state = option_parser_state();
    // The whole parser state is copied because this may run in the middle of another parse, whose
    // messages, scope and list position must survive.
    const OptionParserState kept = state;
    begin_option_parse(capacity);
    // The defaults are filled right here, since this path bypasses parse_options along with its
    // prompts.
    state.DefaultsPending = false;
    bool read = fill_defaults(table, values);
    if (read) {
        StatementScanner scanner(table, values);
        begin_statement(state);
        scanner.scan(text);
        read = !scanner.erroneous();
    }
    state = kept;
    return read;
}

// Does not ask for a correction itself. The pending flag makes the next parse_option_statement
// skip reading and offer the last statement for replacement with this message.
void report_option_error(std::string_view message) {
    OptionParserState& state = option_parser_state();
    state.ErrorPending = true;
    clear_message_buffer(state);
    const std::string_view text = trim_right(message).substr(0, kMessageBufferLength);
    state.MessageBuffer.replace(0, text.size(), text);
    if (!text.empty()) report_error(text);
    if (text.size() < kMessageBufferLength) state.MessageBuffer[text.size()] = ',';
    // Leaves the position two past the text, as if a comma and a blank followed, because the
    // correction loop takes two off again. This holds also when the text fills the buffer and no
    // comma fits.
    state.NextMessagePosition = static_cast<int>(text.size()) + 2;
}

}  // namespace kalv::core
