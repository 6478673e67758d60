// Routines on fixed-length, blank-padded text fields shared by the statement
// parsers, the listing and matrix printers and the importers. A field's
// declared length is its string's size; routines keep that size unless noted.
// Positions handed to or returned to callers are 1-based.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

// One field found by split_delimited_fields.
struct DelimitedField {
    int start = 0;    // 1-based position of the first character in the line
    int length = 0;   // 0 for an empty field
    char kind = 'N';  // 'A' text, 'N' number
};

// Result of find_first_char_in_set.
struct CharSetMatch {
    int set_index = 0;  // 1-based index in the set of the character found, 0 if none
    int position = 0;   // its position in the text; end + 1 (or start) if none
};

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The text without its trailing blanks.
std::string_view trim_right(std::string_view text);
// The text without leading and trailing blanks.
std::string_view trim(std::string_view text);
// A decimal digit, 0 to 9.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// An upper-case copy (ASCII letters).
std::string to_upper(std::string_view text);
// The text with each byte outside printable ASCII (space to '~') shown as '?'.
std::string printable_ascii(std::string_view text);
// The text as a terminal may show it: control bytes and bytes that are not
// part of a well-formed UTF-8 character shown as '?', a tab as a blank.
std::string displayable_text(std::string_view text);
// A statement as a message quotes it: trimmed, displayable, and cut after
// kQuotedStatementLength characters (at a character's start) with "...".
inline constexpr std::size_t kQuotedStatementLength = 200;
std::string quoted_statement(std::string_view text);
// Comparisons of ASCII text without regard to case.
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix);

// a-z become A-Z except between single quotes (each quote toggles).
void uppercase_outside_quotes(std::string& text);

// A-Z become a-z.
void lowercase_text(std::string& text);

// Removes blanks outside `quote` pairs (a blank quote: runs shrink to one, leading
// blanks go), then blanks before commas; returns the new length, tail blank-filled.
int squeeze_blanks(std::string& text, char quote);

// Shrinks blank runs to one blank inside quoted parts (`quote` toggles); tail blank-filled.
void collapse_blanks_in_quotes(std::string& text, std::string_view quote);

// Replaces every old_text by new_text; characters pushed past the field's end are lost.
void replace_all_substrings(std::string& text, std::string_view old_text,
                            std::string_view new_text);

// Centres the blank-squeezed text in the whole field over `fill`; a blank text
// leaves the field untouched. The caller's text is not changed.
void center_text_in_field(std::string& field, std::string_view text, char fill);

// Scans positions start..end of text for the first character that occurs in set.
CharSetMatch find_first_char_in_set(std::string_view set, std::string_view text,
                                    int start, int end);

// Splits a line into at most max_fields quoted, text or numeric fields; a doubled
// quote inside a quoted field is reduced to one in the line itself.
std::vector<DelimitedField> split_delimited_fields(std::string& line, int max_fields,
                                                   char quote, std::string_view separators);
// The same into `fields`, whose storage is reused from line to line.
void split_delimited_fields(std::string& line, int max_fields, char quote,
                            std::string_view separators, std::vector<DelimitedField>& fields);

// Word-wraps each label into its block of lines_per_label heading lines of
// line_length characters (block i starts at line i * lines_per_label); returns
// the number of lines used.
int wrap_label_lines(std::vector<std::string>& heading_lines, int lines_per_label,
                     const std::vector<std::string>& labels, int column_width,
                     int line_length, bool push_right, bool centre);

// Length of the longest word over all labels, split as for wrap_label_lines.
int find_longest_label_word(const std::vector<std::string>& labels);

// The 8-character run-time format "(" letter width "." decimals ")" of a numeric field.
std::string build_numeric_format(char letter, int width, int decimals);

// Gregorian calendar date of a Julian day number.
CalendarDate convert_julian_day_to_date(int julian_day);

}  // namespace kalv::core
