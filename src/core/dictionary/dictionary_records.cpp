/*
 * Converts between 80-column dictionary records and their fields. The format functions write the
 * current layout, with label records in the wide form, while the decoders also accept the older
 * variable layout and narrow label records. decode_dictionary_record reads the shared
 * dictionary_record_text, which the caller must fill first; the label decoder takes its record as
 * an argument. Of the checks here, the descriptor and field range checks set the abort flag, while
 * a bad variable record is reported and answered with 0.
 */
#include "core/dictionary/dictionary_records.h"

#include "core/cases/field_values.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kalv::core {
namespace {

// The order is part of the interface: decode_dictionary_record returns the index plus one, so F
// gives 2.
constexpr std::string_view kTypeLetters = "IFCAD";
constexpr std::string_view kOldTypeLetters = "CAIF";  // indexed by the old type digit
// The two limits are the longest numbers that fit 9 columns, the minus sign included.
constexpr int kLowestWrittenCode = -99999999;
constexpr int kHighestWrittenCode = 999999999;

// The record cut or blank-padded to 80 columns.
std::string full_record(std::string_view record) {
    std::string text(record.substr(0, std::min<std::size_t>(record.size(), kDictionaryRecordLength)));
    text.resize(kDictionaryRecordLength, ' ');
    return text;
}

// Columns first..last (1-based) of an 80-column record.
std::string_view columns(std::string_view record, int first, int last) {
    return record.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// An integer field read with its blanks ignored; all blank is 0.
bool read_integer(std::string_view field, int& value) {
    // Blanks inside the number vanish too, so "1 2" reads as 12. On failure value stays 0.
    std::string digits;
    for (char c : field)
        if (c != ' ') digits += c;
    value = 0;
    if (digits.empty()) return true;
    bool error = false;
    const std::int64_t number = parse_int64_text(digits, error);
    if (error || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(number);
    return true;
}

// A missing-data code in 9 columns; blank outside the range that reads back.
std::string missing_data_field(int code) {
    // Blank columns decode to a sentinel, so a code outside the range comes back as MissingValue
    // or InvalidValue.
    if (code < kLowestWrittenCode || code > kHighestWrittenCode) return blanks(9);
    return format_int(code, 9);
}

// Sequence numbers carry leading zeros.
std::string zero_filled(int value, int width) {
    std::string field = format_int(value, width);
    std::replace(field.begin(), field.end(), ' ', '0');
    return field;
}

struct LabelSlot {
    int code_first, code_last, label_first, label_last;
};
// Wide slots hold a 10-column code and a 16-column label, narrow ones a 5-column code and an
// 8-column label; one column separates neighbouring slots.
constexpr LabelSlot kWideSlots[] = {{16, 25, 26, 41}, {43, 52, 53, 68}};
constexpr LabelSlot kNarrowSlots[] = {{16, 20, 21, 28}, {30, 34, 35, 42}, {44, 48, 49, 56}, {58, 62, 63, 70}};
constexpr std::size_t kCodeLabelLength = 16;

}  // namespace

std::string& dictionary_record_text() {
    static std::string text(kDictionaryRecordLength, ' ');
    return text;
}

// The 5 lands in column 4 and the length in columns 21-25, where check_dictionary_descriptor looks
// for them.
std::string format_dictionary_header_record(int data_record_length) {
    return blanks(3) + "5" + blanks(16) + format_int(data_record_length, 5) + blanks(50) + "00000";
}

std::string format_dictionary_variable_record(const DictionaryVariable& variable) {
    // The pieces must add up to 80 columns and match the second branch of
    // decode_dictionary_record. The right-justified number leaves a digit in column 6, by which
    // the decoder recognizes this layout.
    std::string record = "T";
    record += format_int(variable.number, 5);
    record += format_int(variable.ref, 5);
    record += blanks(3) + format_text(variable.name, 24);
    record += variable.type;
    record += blanks(2);
    record += format_int(variable.loc, 5);
    record += format_int(variable.width, 3);
    record += format_int(variable.ndec, 2);
    record += blanks(2);
    record += missing_data_field(variable.md1);
    record += missing_data_field(variable.md2);
    record += blanks(1) + format_text(variable.id, 3);
    // Sequence 00000 sorts the variable record ahead of label records of the same number with
    // higher sequences.
    record += "00000";
    return record;
}

std::string format_dictionary_label_record(int variable_number, int second_number,
                                           std::span<const DictionaryLabel> pairs, int sequence) {
    // The '*' falls in column 15 and marks the record as wide for the readers.
    std::string record = "L" + format_int(variable_number, 5) + format_int(second_number, 5) + "  0*";
    record.resize(kDictionaryRecordLength - 5, ' ');
    // Pairs beyond the second are left out. The first fills columns 16-41 and the second 43-68.
    for (std::size_t i = 0; i < std::min(pairs.size(), std::size(kWideSlots)); ++i) {
        const LabelSlot& slot = kWideSlots[i];
        const std::string pair = format_int(pairs[i].code, slot.code_last - slot.code_first + 1) +
                                 format_text(pairs[i].label, static_cast<int>(kCodeLabelLength));
        record.replace(static_cast<std::size_t>(slot.code_first - 1), pair.size(), pair);
    }
    return record + zero_filled(sequence, 5);
}

int decode_dictionary_record(DictionaryVariable& variable) {
    const std::string record = full_record(dictionary_record_text());
    variable = DictionaryVariable{};
    bool readable = true;
    // An unreadable field clears readable but does not stop the decoding, so the remaining fields
    // are still filled.
    auto integer = [&](int first, int last) {
        int value = 0;
        if (!read_integer(columns(record, first, last), value)) readable = false;
        return value;
    };

    // The blank test of the codes looks at their last 7 columns in both layouts.
    std::string_view md1_tail;
    std::string_view md2_tail;
    // The older layout has its number in columns 2-5 and leaves column 6 blank. Variable 12 has
    // its 2 in column 5 there, but in column 6 in the current layout.
    if (record[5] == ' ') {
        variable.number = integer(2, 5);
        variable.name = columns(record, 7, 30);
        variable.loc = integer(32, 35);
        variable.width = integer(36, 39);
        variable.ndec = integer(40, 40);
        const int digit = integer(41, 41);
        // Digit 2 gives I, and a blank reads as 0 and gives C. Digits 4 to 9 keep the raw
        // character, which then fails the type test and shows in the message.
        variable.type = digit >= 0 && digit < static_cast<int>(kOldTypeLetters.size())
                            ? kOldTypeLetters[static_cast<std::size_t>(digit)]
                            : record[40];
        variable.md1 = integer(45, 51);
        variable.md2 = integer(52, 58);
        variable.ref = integer(59, 62);
        variable.id = columns(record, 72, 74);
        md1_tail = columns(record, 45, 51);
        md2_tail = columns(record, 52, 58);
    } else {
        variable.number = integer(2, 6);
        variable.ref = integer(7, 11);
        variable.name = columns(record, 15, 38);
        variable.type = record[38];
        variable.loc = integer(42, 46);
        variable.width = integer(47, 49);
        variable.ndec = integer(50, 51);
        variable.md1 = integer(54, 62);
        variable.md2 = integer(63, 71);
        variable.id = columns(record, 73, 75);
        md1_tail = columns(record, 56, 62);
        md2_tail = columns(record, 65, 71);
    }

    if (readable) {
        const char kind = record[0];
        std::size_t position = std::string_view::npos;
        if (kind == 'T' || kind == 'R') {
            // read_integer turns blank columns into 0, so the columns themselves must be checked
            // to tell a missing code from a real code 0.
            if (is_blank(md1_tail)) variable.md1 = static_cast<int>(MissingValue);
            if (is_blank(md2_tail)) variable.md2 = static_cast<int>(InvalidValue);
            position = kTypeLetters.find(variable.type);
        }
        // A record that is neither 'T' nor 'R' also ends here, because its type was not looked up.
        if (position == std::string_view::npos) {
            report_error("Invalid variable type in dictionary: (" + printable_ascii(std::string(1, variable.type)) +
                         ")");
        } else if (kind == 'R' || has_valid_field_position(variable)) {
            return static_cast<int>(position) + 1;  // a recode variable has no field: LOC 0
        }
    }
    // A record of stray bytes is echoed in printable ASCII.
    report_error("Invalid dictionary record: " + printable_ascii(record));
    report_io_error("DICTIN");
    return 0;
}

std::vector<DictionaryLabel> decode_dictionary_label_pairs(std::string_view record, bool& error) {
    const std::string text = full_record(record);
    const std::span<const LabelSlot> slots =
        text[14] == '*' ? std::span<const LabelSlot>(kWideSlots) : std::span<const LabelSlot>(kNarrowSlots);
    error = false;
    std::vector<DictionaryLabel> pairs;
    for (const LabelSlot& slot : slots) {
        const std::string_view code = trim(columns(text, slot.code_first, slot.code_last));
        // A blank code means an unused slot, not code 0, so a record may hold fewer pairs than
        // slots.
        if (code.empty()) continue;
        bool bad = false;
        const int value = parse_variable_number(code, bad);
        if (bad) {
            error = true;
            continue;
        }
        // Narrow labels of 8 columns are padded to the same 16 characters as wide ones.
        pairs.push_back({value, format_text(columns(text, slot.label_first, slot.label_last),
                                            static_cast<int>(kCodeLabelLength))});
    }
    return pairs;
}

bool has_valid_field_position(const DictionaryVariable& variable) {
    return variable.loc >= 1 && variable.width >= 1 && variable.ndec >= 0;
}

// The last byte is loc + width - 1, computed in long long so that large values cannot overflow:
// loc 63999 with width 3 ends at 64001, past the limit of 64000.
bool check_field_in_record(int number, int loc, int width) {
    const std::string variable = "Variable " + format_variable_number(number, 0, false);
    if (loc < 1 || width < 1) {
        report_error(variable + " lies outside the data record");
    } else if (static_cast<long long>(loc) + width - 1 > kMaxRecordLength) {
        report_error(variable + " lies beyond the record length limit of " + std::to_string(kMaxRecordLength));
    } else {
        return true;
    }
    set_abort_flag();
    return false;
}

int check_dictionary_descriptor(std::string_view record, std::string_view file_name) {
    const std::string text = full_record(record);
    // An invalid descriptor does not end the function, and a length may still be returned, so
    // callers must test the abort flag and not the result.
    if (text[3] != '3' && text[3] != '5') {
        report_error("Invalid Dictionary Descriptor: " + printable_ascii(text.substr(0, 25)));
        set_abort_flag();
    }
    // Text in columns 5-20 makes the result 0 without a look at the length columns.
    if (!is_blank(columns(text, 5, 20))) return 0;
    int length = 0;
    // An unreadable length leaves 0, the same result as blank columns.
    read_integer(columns(text, 21, 25), length);
    if (length > kMaxRecordLength) {
        report_error("Invalid record length " + std::to_string(length) + " in " + std::string(file_name));
        set_abort_flag();
        return 0;
    }
    return length;
}

}  // namespace kalv::core
