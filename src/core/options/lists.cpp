/*
 * Converts the number and list notations of option values into vectors, and label strings into
 * dictionary records. One scanner of single numbers serves the variable lists, the integer lists
 * and the codes of labels; real numbers go through a separate text conversion. The list readers
 * squeeze a copy of the text, cut it at separators, and expand ranges into the vector as they go,
 * stopping at the caller's maximum. They report through an error flag, and a list that is too long
 * also brings up a message box. The label reader instead asks for a corrected text and carries on
 * where it stopped.
 */
#include "core/options/lists.h"

#include "core/cases/field_values.h"
#include "core/dialogs/prompts.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace kalv::core {

namespace {

constexpr std::string_view kVariablePrefixes = "Vv+ Rr-";
constexpr std::string_view kNegativePrefixes = "Rr-";

// A code of a wide label record has 10 columns, its label 16 characters.
constexpr std::size_t kCodeWidth = 10;
constexpr std::size_t kLabelWidth = 16;

void report_too_many(std::string_view message) {
    platform::message_box("ERROR", message, platform::BoxIcon::Error, platform::BoxButtons::Ok);
}

// The text with blanks squeezed as `quote` says, cut to its new length.
std::string squeezed(std::string_view text, char quote) {
    std::string work(text);
    work.resize(static_cast<std::size_t>(squeeze_blanks(work, quote)));
    return work;
}

// Appends to a list of at most `maximum` entries; false when it is full.
template <typename T>
bool store(std::vector<T>& list, T value, int maximum) {
    if (static_cast<int>(list.size()) >= maximum) return false;
    list.push_back(value);
    return true;
}

// One code=label pair starting at `position`; false when it cannot be read.
struct LabelPair {
    int code = 0;
    // A view into the text being read, so it has to be copied before that text is changed.
    std::string_view label;
    std::size_t next = 0;  // position after the pair's comma
};

// Reads "1=Male,2=Female" from position 0 as code 1, label "Male" and next position 7. A code
// longer than 10 characters is refused, while a label longer than 16 is cut.
bool read_label_pair(std::string_view text, std::size_t position, LabelPair& pair) {
    const std::size_t equals = text.find('=', position);
    if (equals == std::string_view::npos) return false;
    const std::string_view code = trim(text.substr(position, equals - position));
    if (code.size() > kCodeWidth) return false;
    bool error = false;
    pair.code = parse_variable_number(code, error);
    if (error) return false;
    // Without a comma the label runs to the end of the text, and the next position then lies one
    // past it, which callers take as finished.
    const std::size_t comma = std::min(text.find(',', equals + 1), text.size());
    pair.label = text.substr(equals + 1, comma - equals - 1).substr(0, kLabelWidth);
    pair.next = comma + 1;
    return true;
}

}  // namespace

// Prefix characters are accepted only before the first digit and never as the last character, so
// "V", "5R" and "5 " are refused. Several may follow each other, and one R, r or '-' among them is
// enough to make the number negative.
int parse_variable_number(std::string_view text, bool& error) {
    error = false;
    const auto refuse = [&error]() {
        error = true;
        return static_cast<int>(InvalidValue);
    };
    std::int64_t magnitude = 0;
    bool negative = false;
    bool digit_seen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit_seen = true;
            magnitude = magnitude * 10 + (c - '0');
            // The sign is settled before the first digit, so the right limit is known here.
            // Testing after every digit keeps the 64-bit magnitude from overflowing on long input;
            // negative numbers may reach 2147483648.
            const std::int64_t limit =
                negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                         : std::numeric_limits<int>::max();
            if (magnitude > limit) return refuse();
        } else if (digit_seen || kVariablePrefixes.find(c) == std::string_view::npos ||
                   i + 1 == text.size()) {
            return refuse();
        } else if (kNegativePrefixes.find(c) != std::string_view::npos) {
            negative = true;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::string format_variable_number(int number, int width, bool right_justify) {
    std::string text = number < 0 ? "R" : "V";
    // Widened before negation because the smallest int has no positive counterpart in int.
    text += std::to_string(number < 0 ? -static_cast<std::int64_t>(number) : number);
    if (width <= 0) return text;
    // A number that does not fit is shown as asterisks, not cut: -12 in width 5 gives "R12" with
    // two blanks, in width 2 it gives "**".
    if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    const std::string padding(static_cast<std::size_t>(width) - text.size(), ' ');
    return right_justify ? padding + text : text + padding;
}

// For "V1-V3,5" the item V1 is stored, the '-' marks a range, V3 adds 2 and 3, and 5 follows, so
// the list is 1, 2, 3, 5 and the result 4. Look at `error` before the sign of the result, since a
// failing list of pairs also returns a negative count.
int parse_variable_list(std::vector<int>& list, std::string_view text, int maximum, bool& error) {
    error = false;
    list.clear();
    // Blanks do not separate: "1 2" is 12.
    std::string work = squeezed(text, '"');
    if (work.empty()) return 0;
    if (work.size() > 2) {
        for (std::size_t i = 0; i < 3; ++i)
            if (work[i] >= 'a' && work[i] <= 'z') work[i] = static_cast<char>(work[i] - 'a' + 'A');
    }
    // The list stays empty for ALL. A valid list of pairs has an even number of entries and
    // returns -2 or lower, so -1 cannot be confused with it.
    if (work == "ALL") return -1;

    const auto too_many = [&]() {
        error = true;
        report_too_many("Too many items or variables specified");
        return static_cast<int>(list.size());
    };

    bool negate_next = false;
    bool range_pending = false;
    int colons = 0;
    std::size_t position = 0;
    while (position < work.size()) {
        // '-' is cut out as a separator even where it is a sign. In "-1--3" the empty item before
        // the 1 makes it -1, the next '-' marks a range, and the empty item after it makes the 3
        // into -3, which gives -1, -2, -3.
        const std::size_t end = std::min(work.find_first_of(",-/:", position), work.size());
        const std::string_view item = std::string_view(work).substr(position, end - position);
        const char separator = end < work.size() ? work[end] : '\0';
        position = end + 1;
        if (item.empty()) {
            // A separator without an item before it negates the next item.
            negate_next = true;
            continue;
        }
        bool item_error = false;
        int value = parse_variable_number(item, item_error);
        // Zero is refused as a variable number because it marks the boundary of a sub-list in the
        // result.
        if (item_error || value == 0) {
            error = true;
            return static_cast<int>(list.size());
        }
        if (negate_next) value = -value;
        negate_next = false;

        if (range_pending) {
            range_pending = false;
            // The lower end was stored when it was read, so the loop adds only what follows it. It
            // steps down when the second end is smaller.
            const int from = list.back();
            if ((from > 0) != (value > 0)) {
                error = true;  // the range would pass variable 0
                return static_cast<int>(list.size());
            }
            const int step = value > from ? 1 : -1;
            for (int v = from; v != value;) {
                v += step;
                if (!store(list, v, maximum)) return too_many();
            }
        } else if (!store(list, value, maximum)) {
            return too_many();
        }

        if (separator == '-') {
            range_pending = true;
        } else if (separator == '/') {
            // The mark takes an entry of its own, so it counts towards the maximum and the
            // returned count.
            if (!store(list, 0, maximum)) return too_many();
        } else if (separator == ':') {
            ++colons;
        }
    }

    const int count = static_cast<int>(list.size());
    if (colons == 0) return count;
    if (count % 2 != 0) {
        error = true;
        return -count;
    }
    // "1,2:3,4" is read as 1, 2, 3, 4 and rearranged to 1, 3, 2, 4. With more than one colon, as
    // in "1:3,2:4", the entries already stand pair by pair and stay as they are.
    if (colons == 1) {
        // Block form: the first half pairs with the second, by count.
        const std::vector<int> block = list;
        const std::size_t half = block.size() / 2;
        for (std::size_t i = 0; i < half; ++i) {
            list[2 * i] = block[i];
            list[2 * i + 1] = block[half + i];
        }
    }
    return -count;
}

// Zero entries in the list can only come from '/', so finding one means sub-lists were given. On
// an error the result is 0, but the list may still hold the entries read.
int parse_plain_variable_list(std::vector<int>& list, std::string_view text, int maximum, bool& error) {
    const int count = parse_variable_list(list, text, maximum, error);
    if (error) return 0;
    if (count >= 0) list.resize(static_cast<std::size_t>(count));
    error = count < 0 || std::find(list.begin(), list.end(), 0) != list.end();
    return error ? 0 : count;
}

int parse_integer_list(std::vector<int>& values, std::string_view text, int maximum, bool& error) {
    error = false;
    values.clear();
    std::string work = squeezed(text, ' ');
    if (work.empty()) return 0;

    const auto too_many = [&]() {
        error = true;
        report_too_many("Too many items specified");
        return static_cast<int>(values.size());
    };

    bool range_pending = false;
    std::size_t position = 0;
    while (position < work.size()) {
        // A '-' at the start of an item is its sign, not a separator.
        std::size_t scan = work.find_first_not_of(' ', position);
        // Stepping over the sign lets "-5--2" split into -5 and -2, which expands to -5, -4, -3,
        // -2.
        if (scan != std::string::npos && work[scan] == '-') ++scan;
        const std::size_t end = std::min(work.find_first_of(",-", scan), work.size());
        const std::string_view item = std::string_view(work).substr(position, end - position);
        const char separator = end < work.size() ? work[end] : '\0';
        position = end + 1;

        const int value = parse_variable_number(item, error);
        if (error) return static_cast<int>(values.size());
        if (range_pending) {
            // The first end is stored already.
            const int from = values.back();
            const int step = value > from ? 1 : -1;
            for (int v = from; v != value;) {
                v += step;
                if (!store(values, v, maximum)) return too_many();
            }
        } else if (!store(values, value, maximum)) {
            return too_many();
        }
        range_pending = separator == '-';
    }
    return static_cast<int>(values.size());
}

// No ranges here: '-' between two numbers merely separates them, so "1-2" gives 1 and 2, while
// "1,-2" gives 1 and -2.
int parse_number_list(std::vector<double>& values, std::string_view text, int maximum,
                      bool& error) {
    error = false;
    values.clear();
    std::string work = squeezed(text, '"');

    std::size_t position = 0;
    while (position < work.size()) {
        // A sign at the start of an item belongs to its number.
        std::size_t scan = position;
        if (work[scan] == '-' || work[scan] == '+') ++scan;
        if (scan >= work.size()) break;  // a separator ends the text
        const std::size_t end = std::min(work.find_first_of(",-+", scan), work.size());
        const std::string_view item = std::string_view(work).substr(position, end - position);
        position = end + 1;

        if (static_cast<int>(values.size()) >= maximum) {
            error = true;
            report_too_many("Too many items specified");
            break;
        }
        bool item_error = false;
        // The item is stored before its error is looked at, so after a failed conversion the count
        // includes that item.
        values.push_back(parse_real_text(item, item_error));
        if (item_error) {
            error = true;
            break;
        }
    }
    return static_cast<int>(values.size());
}

// Packs two pairs into a record, and a last odd pair into a record of its own: three pairs give
// two records and advance `sequence` by 20. Records already written stay when the user cancels a
// later correction; a pair still waiting for its partner is then dropped.
void parse_labels_string(LogicalFile& output, std::string& text, int variable_number,
                         int second_number, int& sequence) {
    std::vector<DictionaryLabel> pairs;
    std::size_t position = 0;
    while (!aborted()) {
        const std::size_t length = trim_right(text).size();
        if (position < length) {
            LabelPair pair;
            if (!read_label_pair(std::string_view(text).substr(0, length), position, pair)) {
                const int button = prompt_replacement("Error in LABELS string:",
                                                      "Enter correction or CANCEL to ignore:",
                                                      text, "");
                if (button == platform::kCancel || text.empty()) return;
                continue;  // resume at the same position in the corrected text
            }
            // The label is copied because the text may be replaced by a correction before the
            // record is written.
            pairs.push_back({pair.code, std::string(pair.label)});
            position = pair.next;
            // Goes back for a second pair only while text remains; otherwise the record is written
            // with what there is.
            if (pairs.size() < 2 && position < length) continue;
        }
        if (pairs.empty()) return;
        const std::string record =
            format_dictionary_label_record(variable_number, second_number, pairs, sequence);
        sequence += 10;
        write_record(output, record, kDictionaryRecordLength);
        if (position >= trim_right(text).size()) return;
        pairs.clear();
    }
}

}  // namespace kalv::core
