/*
 * Trims, case-folds, squeezes, splits and wraps text held in fixed-length fields padded with
 * blanks. Routines that rewrite a field build their result aside and put it back at the field's
 * old size, so shorter text gains blanks and longer text is cut. Field splitting is the base for
 * label work: labels are cut into words by the same splitter that serves delimited lines, then
 * packed into heading lines and aligned. Nothing here keeps state between calls; results come back
 * as values, through reference arguments, or as views into the caller's text.
 */
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace kalv::core {

namespace {

// Words past the tenth of a label are not wrapped into its heading.
constexpr std::size_t kMaxLabelWords = 10;
constexpr std::size_t kMaxLongestWordScan = 20;
// Longer label words are cut to this many characters before they are measured or wrapped.
constexpr std::size_t kLabelWordLength = 24;

// Number of characters up to and including the last non-blank.
std::size_t used_length(std::string_view text) {
    // The npos case covers both an empty and an all-blank text, where last + 1 would wrap to 0
    // only by accident of the type.
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : last + 1;
}

bool is_blank(std::string_view text) { return used_length(text) == 0; }

// Writes `result` back over the field, blank-filling or cutting to its size.
void store_in_field(std::string& field, std::string result) {
    result.resize(field.size(), ' ');
    field = std::move(result);
}

// Digits, signs and points only.
bool is_numeric_field(std::string_view text) {
    // Only the characters are checked, not their order, so "1-2" counts as numeric and "1E5" does
    // not. An empty text passes too, which makes an empty unquoted field kind 'N'.
    if (text.substr(0, 2) == "--") return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

// Words of a label: a hyphen ends a word, a double-quoted part stays one word.
std::vector<std::string> split_label_words(std::string_view label, std::size_t max_words) {
    std::string work;
    // Each character adds at most one blank, so twice the label's length is enough.
    work.reserve(label.size() * 2);
    for (char c : label) {
        work += c;
        // The blank makes the splitter end the word after its hyphen: "PRE-TAX COST" becomes "PRE-
        // TAX COST" and gives "PRE-", "TAX" and "COST".
        if (c == '-') work += ' ';
    }
    // The splitter may shorten doubled quotes in work itself, so the positions it returns hold for
    // work as it is after the call, not for label.
    const auto fields =
        split_delimited_fields(work, static_cast<int>(max_words), '"', " ");
    std::vector<std::string> words;
    words.reserve(fields.size());
    for (const DelimitedField& f : fields) {
        std::string_view raw = std::string_view(work).substr(f.start - 1, f.length);
        const std::size_t first = raw.find_first_not_of(' ');
        raw = first == std::string_view::npos ? std::string_view() : raw.substr(first);
        // The cut comes before the inserted blanks are taken out, so those blanks count towards
        // the limit.
        raw = raw.substr(0, kLabelWordLength);
        // A quoted word still holds the blanks inserted after its hyphens.
        std::string word;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            word += raw[i];
            if (raw[i] == '-' && i + 1 < raw.size() && raw[i + 1] == ' ') ++i;
        }
        // A quoted word of blanks only ends up empty but still counts as a word.
        word.resize(used_length(word));
        words.push_back(std::move(word));
    }
    return words;
}

// Places text right-justified in the first `width` columns of line.
void put_right_justified(std::string& line, std::string_view text, std::size_t width) {
    // The cut keeps width - text.size() from wrapping below zero. The line keeps its length as
    // long as it has at least width characters.
    text = text.substr(0, width);
    line.replace(0, width, std::string(width - text.size(), ' ') + std::string(text));
}

}  // namespace

std::string_view trim_right(std::string_view text) {
    // The result is a view into the caller's characters and lives no longer than they do.
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : trim_right(text.substr(first));
}

std::string to_upper(std::string_view text) {
    std::string upper(text);
    // std::toupper is undefined for a negative char, hence the step through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string printable_ascii(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~') c = '?';
    return shown;
}

std::string displayable_text(std::string_view text) {
    std::string shown(text);
    // Each byte is either kept or replaced by one byte, so the result has the length of the text.
    // The index moves by a whole character only when its bytes are well formed.
    for (std::size_t i = 0; i < shown.size();) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        if (byte == '\t') {
            shown[i++] = ' ';
        } else if (byte < ' ' || byte == 0x7F) {
            shown[i++] = '?';
        } else if (byte < 0x80) {
            ++i;
        } else {
            // A lead byte and its continuation bytes, not overlong.
            const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                                       : byte >= 0xE0 && byte <= 0xEF ? 3
                                       : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                                      : 0;
            // The length test comes first so that a character cut off by the end of the text is
            // never read past it.
            bool whole = length > 0 && i + length <= shown.size();
            for (std::size_t k = 1; whole && k < length; ++k)
                whole = (static_cast<unsigned char>(shown[i + k]) & 0xC0) == 0x80;
            // The second byte rules out what the lead byte alone cannot: after E0 an overlong
            // form, after ED a surrogate.
            if (whole && length == 3) {
                const auto second = static_cast<unsigned char>(shown[i + 1]);
                whole = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second >= 0xA0);
            } else if (whole && length == 4) {
                // F0 followed by less than 90 is overlong, and F4 followed by 90 or more lies
                // above U+10FFFF.
                const auto second = static_cast<unsigned char>(shown[i + 1]);
                whole = !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second >= 0x90);
            }
            if (whole) {
                i += length;
            } else {
                shown[i++] = '?';
            }
        }
    }
    return shown;
}

std::string quoted_statement(std::string_view text) {
    text = trim(text);
    if (text.size() <= kQuotedStatementLength) return displayable_text(text);
    // The limit counts bytes. If text[200] is a continuation byte, the cut moves back to that
    // character's lead byte: a two-byte character at 199 and 200 is left out whole. The text is
    // longer than the limit here, so text[end] exists.
    std::size_t end = kQuotedStatementLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return displayable_text(text.substr(0, end)) + "...";
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    // Without the size test the subtraction below would wrap for a suffix longer than the text.
    return text.size() >= suffix.size() &&
           equal_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

void uppercase_outside_quotes(std::string& text) {
    bool inside = false;
    for (char& c : text) {
        // A doubled quote toggles twice and so leaves the state as it was; after an unclosed quote
        // the rest of the text keeps its case.
        if (c == '\'') {
            inside = !inside;
        } else if (!inside && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

void lowercase_text(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

int squeeze_blanks(std::string& text, char quote) {
    // Trailing blanks are left out from the start, so the result ends in a non-blank and its size
    // is the used length.
    const std::size_t used = used_length(text);
    std::string kept;
    kept.reserve(used);
    bool inside = false;
    for (std::size_t i = 0; i < used; ++i) {
        const char c = text[i];
        // A blank quote selects the other mode, in which no part is protected: "  A  ,B " is first
        // kept as "A ,B", and the comma step then makes it "A,B" with length 3.
        if (quote != ' ') {
            if (c == quote) inside = !inside;
            if (c == ' ' && !inside) continue;
        } else if (c == ' ' && (kept.empty() || kept.back() == ' ')) {
            continue;
        }
        kept += c;
    }
    // Blanks before a comma go everywhere, quoted parts included.
    std::string result;
    result.reserve(kept.size());
    for (char c : kept) {
        if (c == ',') {
            while (!result.empty() && result.back() == ' ') result.pop_back();
        }
        result += c;
    }
    // The length is taken before the result is moved away and padded to the field's size.
    const int length = static_cast<int>(result.size());
    store_in_field(text, std::move(result));
    return length;
}

void collapse_blanks_in_quotes(std::string& text, std::string_view quote) {
    std::string result;
    result.reserve(text.size());
    bool inside = false;
    std::size_t i = 0;
    while (i < text.size()) {
        // An empty quote never matches, so inside stays false and the text is left as it was. The
        // quote may have several characters and is copied whole.
        if (!quote.empty() && std::string_view(text).substr(i, quote.size()) == quote) {
            inside = !inside;
            result += quote;
            i += quote.size();
            continue;
        }
        // A blank is dropped when another follows, so the last one of each run stays.
        if (inside && text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') {
            ++i;
            continue;
        }
        result += text[i++];
    }
    store_in_field(text, std::move(result));
}

void replace_all_substrings(std::string& text, std::string_view old_text,
                            std::string_view new_text) {
    // An empty old_text would match at every position, and replacing a text by itself would find
    // the same match again from the start for ever.
    if (old_text.empty() || old_text == new_text) return;
    const std::size_t field_length = text.size();
    const bool growing = new_text.size() > old_text.size();
    std::size_t from = 0;
    while (from < field_length) {
        const std::size_t at = text.find(old_text, from);
        // A match that reaches into the blank tail ends the work. Otherwise replacing two blanks
        // by one would go on matching the padding added after each replacement.
        if (at == std::string::npos || at + old_text.size() > used_length(text)) break;
        text.replace(at, old_text.size(), new_text);
        text.resize(field_length, ' ');
        // A shrinking replacement may create a new match before it: start again.
        from = growing ? at + new_text.size() : 0;
    }
}

void center_text_in_field(std::string& field, std::string_view text, char fill) {
    if (is_blank(text)) return;
    std::string squeezed(text);
    const std::size_t width = field.size();
    // Squeezing works on a copy; its used length is limited to the field so that the offset below
    // cannot go negative.
    const std::size_t length =
        std::min(static_cast<std::size_t>(squeeze_blanks(squeezed, ' ')), width);
    field.assign(width, fill);
    // An odd blank goes to the left: 3 characters in a field of 10 start at offset 4 and leave 3
    // fill characters on the right.
    field.replace((width - length + 1) / 2, length, squeezed, 0, length);
}

CharSetMatch find_first_char_in_set(std::string_view set, std::string_view text,
                                    int start, int end) {
    // An empty range reports start itself, not end + 1.
    if (start > end) return {0, start};
    const int last = std::min(end, static_cast<int>(text.size()));
    // The first position in the text wins, whatever the order of the characters in the set.
    for (int p = std::max(start, 1); p <= last; ++p) {
        const std::size_t k = set.find(text[p - 1]);
        if (k != std::string_view::npos) return {static_cast<int>(k) + 1, p};
    }
    // This uses the caller's end, not the one cut to the text: with 5 characters and end 8 the
    // position is 9.
    return {0, end + 1};
}

std::vector<DelimitedField> split_delimited_fields(std::string& line, int max_fields,
                                                   char quote, std::string_view separators) {
    std::vector<DelimitedField> fields;
    split_delimited_fields(line, max_fields, quote, separators, fields);
    return fields;
}

void split_delimited_fields(std::string& line, int max_fields, char quote,
                            std::string_view separators, std::vector<DelimitedField>& fields) {
    // clear() keeps the vector's storage, which is what lets a caller reuse it.
    fields.clear();
    std::size_t last = used_length(line);
    // A table, so that long lines are not searched once a character.
    std::array<bool, 256> separator{};
    for (char c : separators) separator[static_cast<unsigned char>(c)] = true;
    const auto is_separator = [&](char c) { return separator[static_cast<unsigned char>(c)]; };
    std::size_t pos = 0;
    while (static_cast<int>(fields.size()) < max_fields) {
        while (pos < last && line[pos] == ' ') ++pos;
        // A separator at the end of the line opens no further field, so "A,B," gives two fields,
        // while "A,,B" gives three with an empty one between.
        if (pos >= last) break;
        DelimitedField field;
        if (line[pos] == quote) {
            const std::size_t start = pos + 1;
            std::size_t j = start;
            bool closed = false;
            while (j < last) {
                if (line[j] == quote) {
                    // With the extra quote gone, a blank is added at the end to keep the line's
                    // length and last moves back by one, so the new blank is not scanned as data.
                    // The ++j below then steps over the quote that stays.
                    if (j + 1 < last && line[j + 1] == quote) {
                        // A doubled quote stands for one: shorten the line.
                        line.erase(j + 1, 1);
                        line.push_back(' ');
                        --last;
                    } else {
                        closed = true;
                        break;
                    }
                }
                ++j;
            }
            // Without a closing quote the field runs to the last non-blank. A quoted field is text
            // even when it holds only digits.
            field = {static_cast<int>(start) + 1, static_cast<int>(j - start), 'A'};
            pos = closed ? j + 1 : last;
            if (pos < last && is_separator(line[pos])) ++pos;
        } else {
            // A currency sign before an unquoted field is not part of it: "$ 12.50" gives start 3,
            // length 5 and kind 'N'.
            if (line[pos] == '$') {
                ++pos;
                while (pos < last && line[pos] == ' ') ++pos;
            }
            const std::size_t start = pos;
            if (separators.size() == 1) {
                // One separator, the usual case: found by memchr, a word at a time.
                const void* found = std::memchr(line.data() + pos, separators.front(), last - pos);
                pos = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - line.data()) : last;
            } else {
                while (pos < last && !is_separator(line[pos])) ++pos;
            }
            // Blanks before the separator stay in the field, so with a comma "12 ,3" gives a first
            // field of length 3 and kind 'A'.
            const std::string_view text = std::string_view(line).substr(start, pos - start);
            field = {static_cast<int>(start) + 1, static_cast<int>(text.size()),
                     is_numeric_field(text) ? 'N' : 'A'};
            if (pos < last) ++pos;  // the separator that ended the field
        }
        fields.push_back(field);
    }
}

int wrap_label_lines(std::vector<std::string>& heading_lines, int lines_per_label,
                     const std::vector<std::string>& labels, int column_width,
                     int line_length, bool push_right, bool centre) {
    const int block = std::max(lines_per_label, 0);
    const std::size_t width = static_cast<std::size_t>(std::max(line_length, 0));
    // Words are packed and aligned within this width, the column's width held to the line's
    // length; the columns to its right stay blank.
    const std::size_t g = static_cast<std::size_t>(
        std::max(std::min(column_width, line_length), 0));
    heading_lines.assign(labels.size() * block, std::string(width, ' '));
    // At least one line is reported, even with no labels or no room for any.
    int lines_used = 1;
    if (block == 0) return lines_used;

    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::vector<std::string> lines;
        for (const std::string& word : split_label_words(labels[i], kMaxLabelWords)) {
            // The strict comparison leaves room for the joining blank: with g = 10, a line of 5
            // takes a word of 4 and is then full.
            if (!lines.empty() && word.size() + lines.back().size() < g) {
                std::string& line = lines.back();
                // After a hyphen no blank is added, which puts a split "PRE-" and "TAX" back
                // together when both fit on one line.
                if (!line.empty() && line.back() != '-') line += ' ';
                line += word;
            } else if (static_cast<int>(lines.size()) < block) {
                // A word wider than g still gets its own line and is cut when it is placed.
                lines.push_back(word);
            } else {
                break;  // no room left in this label's block
            }
        }
        lines_used = std::max(lines_used, static_cast<int>(lines.size()));
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::string& out = heading_lines[i * block + k];
            if (centre) {
                std::string field(g, ' ');
                center_text_in_field(field, lines[k], ' ');
                out.replace(0, g, field);
            } else {
                put_right_justified(out, lines[k], g);
            }
        }
    }

    // This needs a second pass because lines_used is the maximum over all labels and is known only
    // now. It never exceeds block, so each range stays within its label's lines.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto first = heading_lines.begin() + static_cast<std::ptrdiff_t>(i * block);
        const auto last = first + lines_used;
        const auto blank_count = std::count_if(
            first, last, [](const std::string& line) { return is_blank(line); });
        // Blocks with a blank line are not shifted. Here each line has text within the first g
        // columns, so the loop below ends once one of them reaches column g.
        if (push_right && blank_count == 0 && g > 0) {
            const auto room_at_right = [&] {
                return std::all_of(first, last,
                                   [&](const std::string& line) { return line[g - 1] == ' '; });
            };
            while (room_at_right()) {
                // All lines move together by one column, which keeps centred lines centred on each
                // other. Taking out column g and adding a blank in front leaves the line length
                // and the columns past g unchanged.
                for (auto line = first; line != last; ++line) {
                    line->erase(g - 1, 1);
                    line->insert(line->begin(), ' ');
                }
            }
        }
        // Bottom-align so that the headings of all columns end on the same line.
        if (blank_count > 0 && blank_count < lines_used) {
            // Blank lines go to the top and text lines keep their order: "NET", "INCOME", ""
            // becomes "", "NET", "INCOME".
            std::stable_partition(first, last,
                                  [](const std::string& line) { return is_blank(line); });
        }
    }
    return lines_used;
}

int find_longest_label_word(const std::vector<std::string>& labels) {
    std::size_t longest = 0;
    for (const std::string& label : labels) {
        // Hyphens end words here too and are counted with them, so "PRE-TAX" has a longest word of
        // 4.
        for (const std::string& word : split_label_words(label, kMaxLongestWordScan)) {
            longest = std::max(longest, word.size());
        }
    }
    return static_cast<int>(longest);
}

std::string build_numeric_format(char letter, int width, int decimals) {
    // Numbers are held to 0 to 29 and left-justified in two columns, so each takes the same room.
    const auto two_columns = [](int value) {
        std::string digits = std::to_string(std::clamp(value, 0, 29));
        digits.resize(2, ' ');
        return digits;
    };
    std::string format = "(";
    format += letter;
    format += two_columns(width);
    // Both branches add three characters, which fixes the total at 8: F, 10 and 2 give "(F10.2 )",
    // and an integer format has blanks in place of the decimals.
    format += letter == 'I' ? std::string("   ") : "." + two_columns(decimals);
    format += ')';
    return format;
}

CalendarDate convert_julian_day_to_date(int julian_day) {
    // Fliegel and Van Flandern (1968), in integer arithmetic.
    std::int64_t l = static_cast<std::int64_t>(julian_day) + 68569;
    // n counts 400-year cycles of 146097 days. Day 2451545 gives l = 2520114 and n = 68, and the
    // next step leaves l = 36465 days within the cycle.
    const std::int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    // Months are counted from March, so the leap day falls at the end of the year. The example has
    // i = 99 and l = 337 here, which gives j = 11 and k = 1.
    std::int64_t j = 80 * l / 2447;
    const std::int64_t k = l - 2447 * j / 80;
    // l becomes 1 for January and February, which belong to the next calendar year: j = 11 turns
    // into month 1, and the year is 100 * (68 - 49) + 99 + 1 = 2000.
    l = j / 11;
    j = j + 2 - 12 * l;
    i = 100 * (n - 49) + i + l;
    return {static_cast<int>(i), static_cast<int>(j), static_cast<int>(k)};
}

}  // namespace kalv::core
