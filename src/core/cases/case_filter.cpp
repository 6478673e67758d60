/*
 * Compiles an INCLUDE or EXCLUDE statement into flat arrays and tests cases against them.
 * compile_filter_statement walks the text by position, with an outer loop per variable group and
 * an inner one per value, and appends each value as an entry to arrays that all groups share.
 * passes_filter goes through the groups in the same order, finding each group's entries by adding
 * up ValueCount, and group_matches tests one value against them. Both passes_filter and
 * filter_variables look at the session's filter, so a statement takes effect only once it is
 * compiled into that one.
 */
#include "core/cases/case_filter.h"

#include "core/cases/field_values.h"
#include "core/options/lists.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kalv::core {

namespace {

constexpr std::string_view kMissingVariable = "Missing filter variable number";
constexpr std::string_view kTooManyVariables = "Too many filter variables";
constexpr std::string_view kTooManyValues = "Too many filter values";

// What ends a value; the statement's end mark is the '*' appended to it.
constexpr std::string_view kValueDelimiters = "OA,-*'<>";
constexpr std::string_view kAfterText = "OA,-*";
constexpr char kEndMark = '*';

// `at` is 0-based; the column is counted from 1.
std::string syntax_error(std::size_t at) {
    return "Syntax error near column " + std::to_string(at + 1);
}

// Reads the text from the quote at `quote`: doubled quotes count as one.
// Returns the position after the closing quote, or npos when none closes it.
std::size_t read_quoted(std::string_view s, std::size_t quote, std::string& text) {
    std::size_t from = quote + 1;
    for (;;) {
        const std::size_t close = s.find('\'', from);
        if (close == std::string_view::npos) return close;
        text.append(s.substr(from, close - from));
        // A quote directly followed by another is one character of the text, so 'IT''S' gives IT'S
        // and the search goes on after the pair.
        if (close + 1 < s.size() && s[close + 1] == '\'') {
            text += '\'';
            from = close + 2;
            continue;
        }
        return close + 1;
    }
}

// Texts compare as 8-byte patterns, numbers as numbers.
struct Comparison {
    bool less;
    bool greater;
    bool equal;
};

Comparison compare(double v, double x, bool text) {
    if (text) {
        // The bytes are compared, not the doubles: eight characters may form a NaN, which would
        // not even equal itself.
        const int order = std::memcmp(&v, &x, sizeof(double));
        return {order < 0, order > 0, order == 0};
    }
    return {v < x, v > x, v == x};
}

// Entries are alternatives, and the first match decides. A range is two entries, '-' then '=': for
// 1-5, the value 3 is above 1, which sets the flag, and then below 5, which matches.
bool group_matches(const CaseFilter& filter, int first, int count, double v) {
    bool above_lower_bound = false;
    for (int e = first; e < first + count; ++e) {
        const auto k = static_cast<std::size_t>(e);
        const char op = filter.Operator[k];
        const Comparison c = compare(v, filter.Value[k], filter.IsText[k]);
        if (op == '<' && c.less) return true;
        if (op == '>' && c.greater) return true;
        if ((op == '=' || op == '-') && c.equal) return true;
        if (above_lower_bound && c.less) return true;  // inside the range
        if (op == '-' && c.greater) above_lower_bound = true;
        // Past the upper bound the range is over. Otherwise 7 would match 1-5,9 merely for being
        // below 9.
        if (op == '=' && c.greater) above_lower_bound = false;
    }
    return false;
}

}  // namespace

CaseFilter& case_filter() {
    static CaseFilter filter;
    return filter;
}

void clear_case_filter() { case_filter().GroupCount = 0; }

// Works on a local result and assigns it last, so an error return leaves only the zero group count
// set here. INCLUDEV1=1-5ANDV2>3 gives V1 the entries '-' 1 and '=' 5 with connector 'A', and V2
// the entry '>' 3 with connector 'O'.
std::string compile_filter_statement(std::string_view statement, CaseFilter& filter) {
    filter.GroupCount = 0;
    if (!statement.starts_with("INCLUDE") && !statement.starts_with("EXCLUDE"))
        return "Filter statement must begin with INCLUDE or EXCLUDE";

    CaseFilter result;
    result.Kind = statement[0];
    std::string marked(statement);
    // With a delimiter at the very end, the searches for a value's end find something, and looking
    // one character past an 'O' or 'A' stays inside the text.
    marked += kEndMark;
    const std::string_view s = marked;
    const std::size_t end_mark = s.size() - 1;

    int entries = 0;
    // Opens a value entry; false when there are too many.
    const auto open_entry = [&](char op) {
        // The limit covers the entries of all groups together, not of each group.
        if (entries == kMaxFilterValues) return false;
        result.Operator[static_cast<std::size_t>(entries++)] = op;
        return true;
    };

    // Both keywords have seven letters. After a bare INCLUDE this position holds the end mark,
    // which is reported as a missing variable.
    std::size_t pos = 7;
    for (;;) {  // one group
        if (s[pos] != 'V') return std::string(kMissingVariable);
        if (result.GroupCount == kMaxFilterGroups) return std::string(kTooManyVariables);
        const std::size_t op = s.find_first_of("=<>", pos + 1);
        if (op == std::string_view::npos) return syntax_error(end_mark);
        bool bad = false;
        const int variable = parse_variable_number(s.substr(pos + 1, op - pos - 1), bad);
        if (bad || variable == 0) return syntax_error(pos + 1);
        const auto group = static_cast<std::size_t>(result.GroupCount++);
        result.Variable[group] = variable;
        const int first_entry = entries;
        // A '<' or '>' entry waiting for its value.
        bool open = s[op] != '=';
        // A bound gets its entry before its value is known; after '=' the entry waits until a
        // value has been read, as a bound may still follow.
        if (open && !open_entry(s[op])) return std::string(kTooManyValues);

        pos = op + 1;
        char connector = 0;
        while (connector == 0) {  // one value
            const std::size_t start = pos;
            std::size_t delimiter = 0;
            double value = 0;
            const bool text = s[start] == '\'';
            if (text) {
                std::string characters;
                const std::size_t after = read_quoted(s, start, characters);
                if (after == std::string_view::npos) return syntax_error(start);
                value = filter_text_value(characters);
                delimiter = s.find_first_of(kValueDelimiters, after);
                if (kAfterText.find(s[delimiter]) == std::string_view::npos)
                    return syntax_error(delimiter);
            } else {
                // A leading '-' is a sign, not a range mark, so the search skips it: -5--1 reads
                // as the range from -5 to -1.
                delimiter = s.find_first_of(kValueDelimiters, s[start] == '-' ? start + 1 : start);
                if (s[delimiter] == '\'') return syntax_error(delimiter);
                // Nothing stands before the delimiter. Only a bound may come here, as in 5,<3; an
                // empty value such as the one in 1,,2 is an error.
                if (delimiter == start) {
                    if (s[delimiter] != '<' && s[delimiter] != '>') return syntax_error(start);
                    // V5=<3 means V5<3: the bound opens the entry.
                    if (open) {
                        result.Operator[static_cast<std::size_t>(entries - 1)] = s[delimiter];
                    } else if (!open_entry(s[delimiter])) {
                        return std::string(kTooManyValues);
                    }
                    open = true;
                    pos = delimiter + 1;
                    continue;
                }
                value = parse_real_text(s.substr(start, delimiter - start), bad);
                if (bad) return syntax_error(start);
            }
            // A value without a pending bound starts as '='; a '-' after it turns the entry into a
            // range's lower bound below.
            if (!open && !open_entry('=')) return std::string(kTooManyValues);
            open = false;
            const auto entry = static_cast<std::size_t>(entries - 1);
            result.Value[entry] = value;
            result.IsText[entry] = text;

            pos = delimiter + 1;
            switch (s[delimiter]) {
                case ',': break;
                case '<':
                case '>':  // like a comma; the next value gets the bound
                    if (!open_entry(s[delimiter])) return std::string(kTooManyValues);
                    open = true;
                    break;
                case '-':  // a range's lower bound, never right after another one (1-5-9)
                    // The first test keeps the look back inside this group, and for entry 0 keeps
                    // the index from wrapping below zero.
                    if (static_cast<int>(entry) > first_entry && result.Operator[entry - 1] == '-')
                        return syntax_error(delimiter);
                    result.Operator[entry] = '-';
                    break;
                case 'O':
                    if (s[delimiter + 1] != 'R') return syntax_error(delimiter);
                    connector = 'O';
                    pos = delimiter + 2;
                    break;
                case 'A':
                    if (s.substr(delimiter + 1, 2) != "ND") return syntax_error(delimiter);
                    connector = 'A';
                    pos = delimiter + 3;
                    break;
                default:  // the end mark; a '*' of the user's own is no end
                    if (delimiter != end_mark) return syntax_error(delimiter);
                    connector = kEndMark;
                    break;
            }
        }
        result.ValueCount[group] = entries - first_entry;
        // The last group is stored as 'O' too, so the final AND-run is closed like the others in
        // passes_filter.
        result.Connector[group] = connector == 'A' ? 'A' : 'O';
        if (connector == kEndMark) break;
    }
    filter = result;
    return {};
}

// The span points into the session's filter itself, so a later compilation changes the numbers
// seen through it.
std::span<const int> filter_variables() {
    const CaseFilter& filter = case_filter();
    return std::span<const int>(filter.Variable).first(static_cast<std::size_t>(filter.GroupCount));
}

// Shorter text is padded and longer text cut, so ABC and ABC with trailing blanks give the same
// bytes. The result is a byte pattern to compare as text, not a number to calculate with.
double filter_text_value(std::string_view text) {
    std::array<char, kFilterTextLength> bytes;
    bytes.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), kFilterTextLength), bytes.begin());
    return std::bit_cast<double>(bytes);
}

// AND binds tighter than OR: the first AND-run whose groups all match settles the verdict. For
// V1=1ORV2=2ANDV3=3 and values 0, 2, 3, the first run fails, the second matches, and INCLUDE keeps
// the case. The values must cover every group.
bool passes_filter(std::span<const double> values) {
    const CaseFilter& filter = case_filter();
    if (filter.GroupCount == 0) return true;
    int entry = 0;
    bool run_failed = false;  // a group of this AND-run did not match
    for (std::size_t g = 0; g < static_cast<std::size_t>(filter.GroupCount); ++g) {
        const int count = filter.ValueCount[g];
        const bool ends_run = filter.Connector[g] == 'O';
        if (!run_failed) {
            if (group_matches(filter, entry, count, values[g])) {
                if (ends_run) return filter.Kind == 'I';
            } else {
                run_failed = true;
            }
        }
        // Skipped groups advance the entry index as well, or the next run would be tested against
        // the wrong entries.
        entry += count;
        if (ends_run) run_failed = false;
    }
    // No run matched, so EXCLUDE keeps the case and INCLUDE drops it.
    return filter.Kind == 'E';
}

}  // namespace kalv::core
