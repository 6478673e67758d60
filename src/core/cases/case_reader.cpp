#include "core/cases/case_reader.h"

#include "core/cases/case_filter.h"
#include "core/cases/field_values.h"
#include "core/cases/little_endian.h"
#include "core/cases/unit_sets.h"
#include "core/cases/usual_fields.h"
#include "core/dictionary/code_labels.h"
#include "core/dictionary/scratch_copy.h"
#include "core/files/data_files.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_executor.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/terminal/output_window.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace kalv::core {
namespace {

constexpr int kEndOfData = -1;
constexpr int kCaseDelivered = 0;
constexpr int kRetryWidth = 10;  // a failed C output is tried again this wide
constexpr std::string_view kMissingText = "1500000000";
constexpr std::string_view kInvalidText = "1600000000";

std::uint64_t load_le64(const char* bytes) { return load_little_endian<std::uint64_t>(bytes); }
std::uint32_t load_le32(const char* bytes) { return load_little_endian<std::uint32_t>(bytes); }
void store_le64(char* bytes, std::uint64_t value) { store_little_endian(bytes, value); }
void store_le32(char* bytes, std::uint32_t value) { store_little_endian(bytes, value); }

bool fits(std::size_t size, long long loc, long long width) {
    return loc >= 1 && width >= 1 && loc - 1 + width <= static_cast<long long>(size);
}

// How a field kept in its layout is checked before it is copied; decided
// once per pass from the layout, so that a record only looks at its bytes.
enum class CopyCheck : unsigned char {
    None,        // never copied: the layout alone rules a copy out
    Always,      // text and 8-byte reals come back as they stand
    Single,      // a 4-byte real, unless a NaN with a payload
    Integer,     // a 4-byte integer, unless above the largest integer output
    TextNumber,  // a C or D number, when in the form the converter writes
    Relaid,      // a C or D number into a D field of another layout, when plain
};

// A requested entry as the conversion step takes it. A field wanted in the
// layout it is stored in may be copied as it stands (`copy`), a character
// number wanted as a character real of another layout re-laid as text;
// most others are a number field read straight into an 8-byte real
// (`direct`); their columns are checked once per pass. The rest go through
// the general converter.
struct ConversionStep {
    int entry = 0;  // in the VariableTable
    CopyCheck copy = CopyCheck::None;
    bool direct = false;
    bool integer = false;  // direct into a 4-byte integer without decimals
    std::size_t input_offset = 0;  // copy, re-laid and direct steps: the field in the record
    std::size_t input_end = 0;
    std::size_t output_offset = 0;  // and its place in CaseValues
    int decimals = 0;
    char type = ' ';
    int text_decimals = 0;      // TextNumber: the digits after the point (none for C)
    std::size_t most_digits = 0;  // and the most digits it may hold
    std::size_t output_width = 0;  // Relaid: the D field and its decimals
    int output_decimals = 0;
};

// A requested entry as missing-data replacement tests it: where and as it is
// delivered, with its codes.
struct MissingDataStep {
    std::size_t offset = 0;  // in CaseValues
    char type = ' ';         // output type and width: 'F' 8, 'S' F 4, 'I' 4
    MissingDataCodes codes;
};

// What the reader keeps per set besides its UnitSetBlock: work areas sized
// once per pass, so that a case allocates nothing.
struct PassWork {
    std::vector<char> scratch;  // one output field, for conversions that must not touch CaseValues
    std::vector<ConversionStep> steps;  // the requested entries to convert, in order
    std::vector<MissingDataStep> missing;  // the requested entries missing-data codes apply to
    std::array<double, kMaxFilterGroups> filter_values{};
    bool show_progress = false;
    std::string data_unit;  // the unit the pass reads
};

PassWork& pass_work(int set) {
    static std::array<PassWork, kUnitSetCount> work;
    return work[set == 2 ? 1 : 0];
}

// "DATA" and the set's suffix: DATAIN, DATAIN1, DATAIN2.
std::string data_unit(const UnitSetBlock& block) {
    std::string unit = "DATA";
    unit += trim(block.suffix);
    return unit;
}

std::string_view record_view(const UnitSetBlock& block) {
    return std::string_view(block.record.data(), static_cast<std::size_t>(block.record_length));
}

// The field of an entry as an 8-byte value: a number, or an alphabetic
// field's first 8 characters. False when it cannot be read.
bool field_as_real(std::string_view record, const VariableEntry& entry, double& value) {
    std::array<char, 8> bytes;
    if (entry.input_type == kAlphabetic) {
        if (convert_field_value(record, entry.input_loc, entry.input_width, entry.input_ndec,
                                kAlphabetic, bytes, 1, 8, 0, kAlphabetic) != 0)
            return false;
        value = std::bit_cast<double>(bytes);
        return true;
    }
    if (convert_field_value(record, entry.input_loc, entry.input_width, entry.input_ndec,
                            entry.input_type, bytes, 1, 8, 0, kBinaryReal) != 0)
        return false;
    value = std::bit_cast<double>(load_le64(bytes.data()));
    return true;
}

void blank_field(std::span<char> out, const VariableEntry& entry) {
    if (fits(out.size(), entry.output_loc, entry.output_width))
        std::memset(out.data() + entry.output_loc - 1, ' ', static_cast<std::size_t>(entry.output_width));
}

// A failed C output tried again 10 wide: the text of a sentinel blanks the
// field and counts as converted.
bool sentinel_text(std::string_view record, const VariableEntry& entry, PassWork& work) {
    if (work.scratch.size() < static_cast<std::size_t>(kRetryWidth)) return false;
    if (convert_field_value(record, entry.input_loc, entry.input_width, entry.input_ndec,
                            entry.input_type, work.scratch, 1, kRetryWidth, entry.output_ndec,
                            entry.output_type) != 0)
        return false;
    const std::string_view text(work.scratch.data(), kRetryWidth);
    return text == kMissingText || text == kInvalidText;
}

// An entry whose field failed to convert: blank text, InvalidValue numbers.
void store_invalid(std::span<char> out, const VariableEntry& entry) {
    if (!fits(out.size(), entry.output_loc, entry.output_width)) return;
    char* field = out.data() + entry.output_loc - 1;
    if (entry.output_type == kBinaryReal && entry.output_width == 8) {
        store_le64(field, std::bit_cast<std::uint64_t>(InvalidValue));
    } else if (entry.output_type == kBinaryReal && entry.output_width == 4) {
        store_le32(field, std::bit_cast<std::uint32_t>(static_cast<float>(InvalidValue)));
    } else if (entry.output_type == kBinaryInteger && entry.output_width == 4) {
        store_le32(field, static_cast<std::uint32_t>(static_cast<std::int32_t>(InvalidValue)));
    } else {
        blank_field(out, entry);
    }
}

// The field's own characters, left-adjusted in the output; the part beyond a
// short record reads as blanks.
void store_field_text(std::span<char> out, const VariableEntry& entry, std::string_view record) {
    if (!fits(out.size(), entry.output_loc, entry.output_width)) return;
    char* field = out.data() + entry.output_loc - 1;
    std::memset(field, ' ', static_cast<std::size_t>(entry.output_width));
    const auto start = static_cast<std::size_t>(std::max(entry.input_loc - 1, 0));
    if (start >= record.size()) return;
    const std::size_t length = std::min({record.size() - start, static_cast<std::size_t>(std::max(entry.input_width, 0)),
                                         static_cast<std::size_t>(entry.output_width)});
    std::memcpy(field, record.data() + start, length);
}

// One requested entry through the general converter: a failed C output is
// tried again 10 wide, any other failure counts as invalid data.
void convert_entry(UnitSetBlock& block, PassWork& work, std::string_view record,
                   const VariableEntry& entry) {
    const std::span<char> out = case_values().bytes();
    if (convert_field_value(record, entry.input_loc, entry.input_width, entry.input_ndec,
                            entry.input_type, out, entry.output_loc, entry.output_width,
                            entry.output_ndec, entry.output_type) == 0)
        return;
    if (entry.output_type == kCharacterInteger && sentinel_text(record, entry, work)) {
        blank_field(out, entry);
        return;
    }
    ++block.invalid_count;
    if (block.keep_unconverted_text && entry.output_type == kCharacterReal) {
        store_field_text(out, entry, record);
        return;
    }
    store_invalid(out, entry);
}

// Whether the first `count` bytes of a field `width` long are blanks. A
// field of 8 bytes or more is tested as one masked word: a loop would end
// at a place that varies with the number and the presence of its minus, a
// branch mispredicted on many fields of a pass.
[[gnu::always_inline]] inline bool leading_blanks(const char* field, std::size_t count, std::size_t width) {
    if (width >= 8 && count <= 8) {
        const std::uint64_t inside = count == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
        return ((load_le64(field) ^ 0x2020202020202020ull) & inside) == 0;
    }
    return std::all_of(field, field + count, [](char c) { return c == ' '; });
}

// The number the converter writes, read from the field's end: `decimals`
// digits after a point (no point without decimals), before them 1 or more
// digits, the first of several not 0, at most `most` digits in all, then an
// optional minus and blanks only; never a minus before nothing but zeros
// (-0 and -0.00 read as 0 and come back without their sign). With decimals
// the field holds at least `decimals` + 2 characters.
bool written_number(const char* field, std::size_t width, int decimals, std::size_t most) {
    const char* p = field + width;
    // Every digit 0, gathered without a branch per digit: the rare -0 needs it.
    unsigned nonzero = 0;
    if (decimals > 0) {
        for (int i = 0; i < decimals; ++i) {
            const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*--p)) - '0';
            if (digit > 9) return false;
            nonzero |= digit;
        }
        if (*--p != '.') return false;
    }
    const char* const digits_end = p;
    while (p != field && is_digit(p[-1])) --p;
    const auto count = static_cast<std::size_t>(digits_end - p);
    if (count == 0 || count + static_cast<std::size_t>(decimals) > most) return false;
    if (*p == '0') {
        if (count > 1) return false;
    } else {
        nonzero = 1;
    }
    if (p == field) return true;
    const bool minus = p[-1] == '-';
    if (minus && nonzero == 0) return false;
    return leading_blanks(field, static_cast<std::size_t>(p - field) - (minus ? 1 : 0), width);
}

// Digits of a character number that read exactly enough to be copied or
// re-laid as text: a decimal of at most 15 digits is the double nearest to
// it, and that double rounds to the decimals of any field as the digits do.
constexpr int kMostRealDigits = 15;

// The check a field of this layout needs before it is copied: text as it
// stands; reals and integers that need no change (not a 4-byte NaN, whose
// payload the detour through a double may change, nor an integer above the
// largest integer output); character numbers in the very form the converter
// writes (right-justified, no leading zeros, a C number of at most 9 digits,
// a D number of at most 15 with exactly its decimals), which read exactly
// and round back to themselves. What a layout rules out goes to the
// converter.
CopyCheck copy_check(ConversionStep& step, int width) {
    constexpr int kWidestTextNumber = kMaxTextNumberWidth;  // wider fields are written in their first 29 columns
    constexpr int kMostIntegerDigits = 9;
    const int decimals = step.decimals;
    switch (step.type) {
    case kAlphabetic:
        return CopyCheck::Always;
    case kBinaryReal:
        return width == 8 ? CopyCheck::Always : width == 4 ? CopyCheck::Single : CopyCheck::None;
    case kBinaryInteger:
        return width == 4 && decimals >= 0 && decimals <= kMaxScaleDecimals ? CopyCheck::Integer : CopyCheck::None;
    case kCharacterInteger:
        if (decimals < 0 || decimals > kMaxScaleDecimals || width > kWidestTextNumber) return CopyCheck::None;
        step.text_decimals = 0;
        step.most_digits = kMostIntegerDigits;
        return CopyCheck::TextNumber;
    case kCharacterReal:
        // Its decimals, a point and a digit before it, within the digits allowed.
        if (decimals < 0 || decimals >= kMostRealDigits || width > kWidestTextNumber ||
            (decimals > 0 && width < decimals + 2))
            return CopyCheck::None;
        step.text_decimals = decimals;
        step.most_digits = kMostRealDigits;
        return CopyCheck::TextNumber;
    default:
        return CopyCheck::None;
    }
}

// Whether the converter, taking the field into the layout it is stored in,
// gives back exactly its characters, so that a copy delivers what it would.
bool converts_to_itself(const ConversionStep& step, const char* field) {
    switch (step.copy) {
    case CopyCheck::Always:
        return true;
    case CopyCheck::Single: {
        const std::uint32_t bits = load_le32(field);
        return (bits & 0x7F800000u) != 0x7F800000u || (bits & 0x007FFFFFu) == 0;
    }
    case CopyCheck::Integer:
        return static_cast<std::int32_t>(load_le32(field)) <= kLargestIntegerOutput;
    case CopyCheck::TextNumber:
        return written_number(field, step.input_end - step.input_offset, step.text_decimals, step.most_digits);
    default:
        return false;
    }
}

// A field's bytes into CaseValues. Fields of up to 16 bytes, the usual
// numbers, move as two words that may overlap: inline, where a call to
// memcpy for each field of a pass would cost more than the move.
template <typename Word>
[[gnu::always_inline]] inline void copy_two_words(char* to, const char* from, std::size_t size) {
    Word head = 0;
    Word tail = 0;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

[[gnu::always_inline]] inline void copy_field(char* to, const char* from, std::size_t size) {
    if (size >= 8 && size <= 16) {
        copy_two_words<std::uint64_t>(to, from, size);
    } else if (size >= 4 && size < 8) {
        copy_two_words<std::uint32_t>(to, from, size);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, size);
    }
}

// Blanks over `size` bytes; up to 16 as two words that may overlap.
void fill_blanks(char* to, std::size_t size) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    if (size >= 8 && size <= 16) {
        std::memcpy(to, &kBlanks, 8);
        std::memcpy(to + size - 8, &kBlanks, 8);
    } else {
        std::memset(to, ' ', size);
    }
}

// A plain number's parts: blanks, an optional minus, the integer digits,
// for a D field a point and the fraction's digits.
struct PlainNumber {
    const char* integer = nullptr;
    int integer_count = 0;
    const char* integer_end = nullptr;  // the point, or the field's end
    const char* fraction = nullptr;     // the field's end when none
    bool negative = false;
};

// Bit i for each byte i of the word whose high bit `flags` holds.
unsigned byte_bits(std::uint64_t flags) {
    return static_cast<unsigned>(((flags >> 7) * 0x0102040810204080ull) >> 56);
}

// The high bit of each byte of the word that is a digit.
std::uint64_t digit_bytes(std::uint64_t word) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kHigh = ~kLow7;
    const std::uint64_t low = word & kLow7;
    const std::uint64_t at_least_0 = low + 0x5050505050505050ull;  // high bit: low >= '0'
    const std::uint64_t above_9 = low + 0x4646464646464646ull;      // high bit: low > '9'
    return at_least_0 & ~above_9 & ~word & kHigh;
}

// A field of 8 to 16 characters read a word at a time: the bit mask of its
// digits gives the parts without a loop whose end varies from number to
// number.
bool parse_plain_number_by_words(const char* field, std::size_t width, bool with_fraction, PlainNumber& number) {
    const unsigned all = (1u << width) - 1;
    const unsigned digits = byte_bits(digit_bytes(load_le64(field))) |
                            byte_bits(digit_bytes(load_le64(field + width - 8))) << (width - 8);
    if (digits == 0) return false;
    const auto first_digit = static_cast<unsigned>(std::countr_zero(digits));
    // From the first digit on: digits, and for a D number one point with a
    // digit after it.
    const unsigned others = all & ~digits & ~((1u << first_digit) - 1);
    auto point = static_cast<unsigned>(width);
    if (others != 0) {
        point = static_cast<unsigned>(std::countr_zero(others));
        if (!with_fraction || (others & (others - 1)) != 0 || field[point] != '.' || point + 1 == width) return false;
    }
    // Before it: a minus, and blanks.
    number.negative = first_digit > 0 && field[first_digit - 1] == '-';
    if (!leading_blanks(field, first_digit - (number.negative ? 1 : 0), width)) return false;
    number.integer = field + first_digit;
    number.integer_count = static_cast<int>(point - first_digit);
    number.integer_end = field + point;
    number.fraction = point < width ? field + point + 1 : field + width;
    return true;
}

bool parse_plain_number(const char* field, std::size_t width, bool with_fraction, PlainNumber& number) {
    if (width >= 8 && width <= 16) return parse_plain_number_by_words(field, width, with_fraction, number);
    const char* const end = field + width;
    // From the end: a D number's fraction, the integer digits, a minus, blanks.
    const char* p = end;
    number.fraction = end;
    if (with_fraction) {
        while (p != field && is_digit(p[-1])) --p;
        if (p != field && p[-1] == '.') {
            number.fraction = p;
            --p;
            if (number.fraction == end) return false;
        } else {
            p = end;
        }
    }
    number.integer_end = p;
    while (p != field && is_digit(p[-1])) --p;
    number.integer = p;
    number.integer_count = static_cast<int>(number.integer_end - p);
    number.negative = p != field && p[-1] == '-';
    if (number.negative) --p;
    return leading_blanks(field, static_cast<std::size_t>(p - field), width);
}

// A character number in plain form (blanks, an optional minus, digits
// without a needless leading zero, for a D field a point and digits, nothing
// after) written into its D output as the converter writes it: the digits
// moved to the output's decimals, rounded half away from zero on the text,
// right-justified. The converter reads the text into the double nearest to
// it and rounds that exactly; with at most 15 digits the double lies too
// close to the text to round to anything else, except at an exact tie,
// where the side of the tie it lies on decides: those, and numbers that
// need more digits or more room, go to the converter (false).
bool relay_number(const ConversionStep& step, const char* field, char* out) {
    const std::size_t field_width = step.input_end - step.input_offset;
    const char* const end = field + field_width;
    PlainNumber number;
    if (!parse_plain_number(field, field_width, step.type == kCharacterReal, number)) return false;
    const char* const integer = number.integer;
    const int integer_count = number.integer_count;
    const char* const integer_end = number.integer_end;
    const char* const fraction = number.fraction;
    const bool negative = number.negative;
    if (integer_count <= 0 || (integer_count > 1 && *integer == '0')) return false;
    // A C number's decimals are implied.
    const int decimals = step.type == kCharacterReal ? static_cast<int>(end - fraction) : step.decimals;
    const int count = integer_count + static_cast<int>(end - fraction);  // the digits of the number
    const int shown = step.output_decimals;
    if (count > kMostRealDigits || count + shown - decimals > kMostRealDigits) return false;

    const std::size_t width = step.output_width;
    const std::size_t text_width = std::min(width, static_cast<std::size_t>(kMaxTextNumberWidth));
    // Without decimals the number stands at the field's end, else at the
    // end of its first 29 columns.
    char* const right = out + (shown > 0 ? text_width : width);

    // The signs and the rounding of the usual numbers vary from one to the
    // next: they are written without a branch where they can be.
    if (step.type == kCharacterReal && shown <= decimals) {
        // The characters up to the last decimal shown; one more decimal
        // decides whether the last one shown goes up.
        const char* const kept_end = shown == decimals ? end : shown > 0 ? fraction + shown : integer_end;
        const char rounding = shown < decimals ? fraction[shown] : '0';
        if (rounding == '5' && std::all_of(fraction + shown + 1, end, [](char c) { return c == '0'; }))
            return false;  // an exact tie
        const bool round_up = rounding >= '5';
        // A minus before nothing but zeros goes (the integer part is 0 only
        // as a lone digit, and rarely is).
        bool nonzero = round_up | (*integer != '0');
        if (!nonzero) nonzero = !std::all_of(fraction, std::max(kept_end, fraction), [](char c) { return c == '0'; });
        const bool sign = negative & nonzero;
        const auto kept = static_cast<std::size_t>(kept_end - integer);
        if (kept + (round_up ? 1 : 0) + (sign ? 1 : 0) > text_width) return false;
        fill_blanks(out, width);
        char* first = right - kept;
        copy_field(first, integer, kept);
        // The last character kept is a digit; one past 9 carries.
        right[-1] = static_cast<char>(right[-1] + (round_up ? 1 : 0));
        for (char* digit = right - 1; *digit > '9';) {
            *digit = '0';
            char* before = digit - 1;
            if (before >= first && *before == '.') --before;
            if (before < first) {
                *--first = '1';  // all nines: one digit more
                break;
            }
            ++*before;
            digit = before;
        }
        if (first > out) first[-1] = sign ? '-' : ' ';
        return true;
    }
    if (step.type == kCharacterInteger && shown == decimals && shown < integer_count) {
        // The digits as they stand, with the point put in before the last
        // `shown` of them; the integer part is 0 only as a lone digit.
        const bool sign = negative & ((shown > 0) | (*integer != '0'));
        const auto before_point = static_cast<std::size_t>(integer_count - shown);
        const std::size_t length = before_point + (shown > 0 ? static_cast<std::size_t>(shown) + 1 : 0);
        if (length + (sign ? 1 : 0) > text_width) return false;
        fill_blanks(out, width);
        char* const first = right - length;
        copy_field(first, integer, before_point);
        if (shown > 0) {
            first[before_point] = '.';
            copy_field(first + before_point + 1, integer + before_point, static_cast<std::size_t>(shown));
        }
        if (first > out) first[-1] = sign ? '-' : ' ';
        return true;
    }

    // Any other: the digits moved to the decimals shown, rounded or padded
    // with zeros, built from the right at the end of `text`.
    std::array<char, kMaxTextNumberWidth + 3> text;
    char* const text_end = text.data() + text.size();
    char* at = text_end;
    // Digit i of the number (value = digits / 10^decimals); 0 before the first.
    const auto digit = [&](int i) -> unsigned {
        if (i < 0) return 0;
        const char c = i < integer_count ? integer[i] : fraction[i - integer_count];
        return static_cast<unsigned>(c - '0');
    };
    // The last `shown` digits after the point, at least one before it.
    int written = 0;
    unsigned nonzero = 0;
    const auto put = [&](unsigned d) {
        if (written == shown && shown > 0) *--at = '.';
        *--at = static_cast<char>('0' + d);
        nonzero |= d;
        ++written;
    };
    int next = count - 1;  // the number's digit to write next
    unsigned carry = 0;
    if (shown >= decimals) {
        for (int z = 0; z < shown - decimals; ++z) put(0);
    } else {
        // Rounded at the digit `decimals - shown` from the right.
        const int first_dropped = count - (decimals - shown);
        const unsigned rounding = digit(first_dropped);
        bool rest = false;
        for (int i = std::max(first_dropped + 1, 0); i < count; ++i) rest = rest || digit(i) != 0;
        if (rounding == 5 && !rest) return false;  // an exact tie
        carry = rounding >= 5 ? 1 : 0;
        next = first_dropped - 1;
    }
    for (; next >= 0 || written < shown + 1 || carry != 0; --next) {
        unsigned d = digit(next) + carry;
        carry = d > 9 ? 1 : 0;
        put(carry != 0 ? 0 : d);
    }
    if (negative && nonzero != 0) *--at = '-';
    const auto length = static_cast<std::size_t>(text_end - at);
    if (length > text_width) return false;
    fill_blanks(out, width);
    copy_field(right - length, at, length);
    return true;
}

// The conversion steps of a pass: every requested dictionary variable (the
// recode set's own are left to it), copied where it keeps its layout,
// re-laid where a character number becomes a character real, direct where
// the usual reader may take it.
void plan_conversion(const UnitSetBlock& block, PassWork& work) {
    work.steps.clear();
    const std::size_t out_size = case_values().size();
    for (int i = 1; i <= block.variable_count && i <= block.variables.size(); ++i) {
        const VariableEntry& entry = block.variables.entry(i);
        if (entry.number <= 0) continue;
        ConversionStep step;
        step.entry = i;
        const bool number_field = entry.input_type == kCharacterInteger || entry.input_type == kCharacterReal ||
                                  (entry.input_type == kBinaryReal && entry.input_width == 8);
        step.integer = entry.output_type == kBinaryInteger && entry.output_width == 4 && entry.output_ndec == 0;
        const bool real = entry.output_type == kBinaryReal && entry.output_width == 8;
        const bool placed = fits(out_size, entry.output_loc, entry.output_width) && entry.input_loc >= 1 &&
                            entry.input_width >= 1;
        const bool same_layout = placed && entry.output_type == entry.input_type &&
                                 entry.output_width == entry.input_width && entry.output_ndec == entry.input_ndec;
        step.direct = !same_layout && number_field && (real || step.integer) && placed;
        const bool relaid = placed && !same_layout && entry.output_type == kCharacterReal &&
                            (entry.input_type == kCharacterReal ||
                             (entry.input_type == kCharacterInteger && entry.input_ndec >= 0 &&
                              entry.input_ndec <= kMaxScaleDecimals)) &&
                            entry.output_ndec >= 0 && entry.output_ndec <= kMostRealDigits;
        if (same_layout || step.direct || relaid) {
            step.input_offset = static_cast<std::size_t>(entry.input_loc - 1);
            step.input_end = step.input_offset + static_cast<std::size_t>(entry.input_width);
            step.output_offset = static_cast<std::size_t>(entry.output_loc - 1);
            step.decimals = entry.input_ndec;
            step.type = entry.input_type;
        }
        if (same_layout) step.copy = copy_check(step, entry.input_width);
        if (relaid) {
            step.copy = CopyCheck::Relaid;
            step.output_width = static_cast<std::size_t>(entry.output_width);
            step.output_decimals = entry.output_ndec;
        }
        work.steps.push_back(step);
    }
}

// Each requested dictionary variable into its output columns.
void convert_requested(UnitSetBlock& block, PassWork& work, std::string_view record) {
    char* const out = case_values().bytes().data();
    for (const ConversionStep& step : work.steps) {
        if (step.copy != CopyCheck::None && step.input_end <= record.size()) {
            const char* const field = record.data() + step.input_offset;
            if (step.copy == CopyCheck::Relaid) {
                if (relay_number(step, field, out + step.output_offset)) continue;
            } else if (converts_to_itself(step, field)) {
                copy_field(out + step.output_offset, field, step.input_end - step.input_offset);
                continue;
            }
        }
        if (step.direct && step.input_end <= record.size()) {
            const std::string_view field(record.data() + step.input_offset, step.input_end - step.input_offset);
            double value = 0.0;
            if (read_usual_field(field, step.decimals, step.type, value)) {
                if (!step.integer) {
                    store_le64(out + step.output_offset, std::bit_cast<std::uint64_t>(value));
                    continue;
                }
                if (std::int32_t integer = 0; integer_output_value(value, integer)) {
                    store_le32(out + step.output_offset, static_cast<std::uint32_t>(integer));
                    continue;
                }
            }
        }
        convert_entry(block, work, record, block.variables.entry(step.entry));
    }
}

// The filter's verdict on the record.
bool record_passes_filter(UnitSetBlock& block, PassWork& work, std::string_view record) {
    const CaseFilter& filter = case_filter();
    if (filter.GroupCount == 0) return true;
    for (int g = 0; g < filter.GroupCount; ++g) {
        const auto group = static_cast<std::size_t>(g);
        const int position = filter.Position[group];
        double& value = work.filter_values[group];
        if (position < 1 || position > block.variables.size()) {
            value = InvalidValue;
            continue;
        }
        const VariableEntry& entry = block.variables.entry(position);
        if (!field_as_real(record, entry, value)) {
            ++block.invalid_count;
            value = entry.input_type == kAlphabetic ? filter_text_value("") : InvalidValue;
        }
    }
    return passes_filter(std::span<const double>(work.filter_values.data(),
                                                 static_cast<std::size_t>(filter.GroupCount)));
}

// A recoded value into its requested entry; false when it cannot be written
// (the field then keeps what it held).
bool write_recoded_value(double value, const VariableEntry& entry, PassWork& work) {
    const std::span<char> out = case_values().bytes();
    if (!fits(out.size(), entry.output_loc, entry.output_width)) return false;
    char* field = out.data() + entry.output_loc - 1;
    if (entry.output_type == kAlphabetic) {
        const auto bytes = std::bit_cast<std::array<char, 8>>(value);
        const std::size_t used = std::min<std::size_t>(8, static_cast<std::size_t>(entry.output_width));
        std::memcpy(field, bytes.data(), used);
        std::memset(field + used, ' ', static_cast<std::size_t>(entry.output_width) - used);
        return true;
    }
    std::array<char, 8> source;
    store_le64(source.data(), std::bit_cast<std::uint64_t>(value));
    const bool sentinel = value == MissingValue || value == InvalidValue;
    const std::string_view record(source.data(), source.size());
    const VariableEntry as_real{entry.number, kBinaryReal, 1, 8, 0, entry.output_type, 1,
                                entry.output_width, sentinel ? 0 : entry.output_ndec};
    if (convert_field_value(record, 1, 8, 0, kBinaryReal, work.scratch, 1, entry.output_width,
                            as_real.output_ndec, entry.output_type) == 0) {
        std::memcpy(field, work.scratch.data(), static_cast<std::size_t>(entry.output_width));
        return true;
    }
    if (entry.output_type == kCharacterInteger && sentinel_text(record, as_real, work)) {
        blank_field(out, entry);
        return true;
    }
    return false;
}

// Before the recode run: each row's value for this case.
void load_recode_rows(UnitSetBlock& block, std::string_view record) {
    for (RecodeVariableEntry& row : block.recode_variables) {
        if (row.source == 0) {
            row.value = MissingValue;
        } else if (row.source > 0) {
            // A field that cannot be read is invalid for this case, never the
            // value the previous case left in the row.
            double value = 0.0;
            if (field_as_real(record, block.variables.entry(row.source), value)) {
                row.value = value;
            } else {
                row.value = InvalidValue;
                ++block.invalid_count;
            }
        }
    }
}

// After the recode run: the recoded values into CaseValues.
void store_recode_rows(UnitSetBlock& block, PassWork& work) {
    for (RecodeVariableEntry& row : block.recode_variables) {
        if (row.destination <= 0) continue;
        if (!write_recoded_value(row.value, block.variables.entry(row.destination), work)) {
            ++block.invalid_count;
            row.value = InvalidValue;
        }
    }
}

// The entries missing-data replacement tests, planned once per pass: every
// requested entry that fits CaseValues, by its own output type and width.
void plan_missing_data(const UnitSetBlock& block, PassWork& work) {
    work.missing.clear();
    if (block.missing_data_option != 1) return;
    if (block.output_type != kBinaryReal && block.output_type != kBinaryInteger) return;
    const std::size_t out_size = case_values().size();
    const VariableTable& table = block.variables;
    for (int i = 1; i <= block.variable_count; ++i) {
        const VariableEntry& entry = table.entry(i);
        if (!fits(out_size, entry.output_loc, entry.output_width)) continue;
        MissingDataStep step;
        if (entry.output_type == kBinaryReal && entry.output_width == 8) {
            step.type = 'F';
        } else if (entry.output_type == kBinaryReal && entry.output_width == 4) {
            step.type = 'S';
        } else if (entry.output_type == kBinaryInteger && entry.output_width == 4) {
            step.type = 'I';
        } else {
            continue;
        }
        step.offset = static_cast<std::size_t>(entry.output_loc - 1);
        step.codes = table.codes(i);
        work.missing.push_back(step);
    }
}

// Codes that mark missing data become MissingValue, each entry
// tested where and as it is delivered.
void replace_missing_data(const PassWork& work) {
    char* const out = case_values().bytes().data();
    for (const MissingDataStep& step : work.missing) {
        const MissingDataCodes& codes = step.codes;
        char* field = out + step.offset;
        if (step.type == 'F') {
            const double value = std::bit_cast<double>(load_le64(field));
            if (is_md_missing(value, codes.md1_real, codes.md2_real))
                store_le64(field, std::bit_cast<std::uint64_t>(MissingValue));
        } else if (step.type == 'S') {
            // The codes as the entry holds its values, or 9.9 never meets 9.9f.
            const float value = std::bit_cast<float>(load_le32(field));
            if (is_md_missing(value, static_cast<float>(codes.md1_real),
                              static_cast<float>(codes.md2_real)))
                store_le32(field, std::bit_cast<std::uint32_t>(static_cast<float>(MissingValue)));
        } else {
            const auto value = static_cast<std::int32_t>(load_le32(field));
            if (is_md_missing(value, codes.md1, codes.md2))
                store_le32(field, static_cast<std::uint32_t>(static_cast<std::int32_t>(MissingValue)));
        }
    }
}

// The last byte any requested entry writes.
std::size_t layout_end(const UnitSetBlock& block) {
    long long end = 0;
    for (int i = 1; i <= block.variable_count && i <= block.variables.size(); ++i) {
        const VariableEntry& entry = block.variables.entry(i);
        end = std::max(end, static_cast<long long>(entry.output_loc) + entry.output_width - 1);
    }
    return static_cast<std::size_t>(std::max(end, 0LL));
}

// State 0: opens the data file and starts a pass.
void start_pass(int set, UnitSetBlock& block) {
    int record_length = block.header_record_length;
    int recfm = block.header_record_length > 0 ? kFixedRecordsWithoutHeader : -1;
    PassWork& work = pass_work(set);
    work.data_unit = data_unit(block);
    open_logical_file(work.data_unit, block.file, record_length, recfm, kReadMode);
    if (aborted()) return;
    const auto buffer_size = static_cast<std::size_t>(std::max(kMaxRecordLength, block.file.record_length));
    if (block.record.size() < buffer_size) block.record.resize(buffer_size, ' ');
    block.record_length = 0;
    block.cases_delivered = 0;
    block.invalid_count = 0;
    block.record_state = 0;
    block.recode_set.header.RecodeEndOfFileFlag = 0;
    block.recode_set.release_count = 0;  // a pass cut short after a RELEASE starts afresh
    block.state = 1;

    case_values().require(layout_end(block));
    plan_conversion(block, work);
    plan_missing_data(block, work);
    std::size_t widest = kRetryWidth;
    for (const VariableEntry& entry : block.variables.entries)
        widest = std::max(widest, static_cast<std::size_t>(std::max(entry.output_width, 0)));
    if (work.scratch.size() < widest) work.scratch.resize(widest, ' ');
    work.show_progress = !session_state().BatchModeFlag &&
                         trim(session_state().CurrentCommandName) != "LISTDATA";
}

// The blank line that ends the progress line, straight to the output unit.
void write_end_of_data_line() {
    if (listing_state().OutputUnit == kPrintFileUnit) {
        write_print_file_line(" ");
    } else {
        platform::output_window().write_line(" ");
        ++listing_state().LineCount;
    }
}

void end_of_data(int set, int& end_flag) {
    end_flag = kEndOfData;
    write_end_of_data_line();
    end_data_pass(set, 0);
}

// MessageText for a data record that could not be read.
void set_read_failure_message(const UnitSetBlock& block) {
    std::string message = std::generic_category().message(run_status().IoStatus);
    if (!message.empty()) message[0] = to_upper(message.substr(0, 1))[0];
    message += ' ';
    message += find_assigned_file(data_unit(block));
    shared_text().MessageText = message;
    set_abort_flag();
}

bool has_recode_set(int set, const UnitSetBlock& block) {
    return set == 1 && block.recode_set_number != 0;
}

void fetch_next_case(int set, UnitSetBlock& block, int& end_flag) {
    PassWork& work = pass_work(set);
    const bool recode = has_recode_set(set, block);
    for (;;) {
        if (block.record_state == -1) {
            block.record_state = 0;  // a released record builds one more case
        } else if (block.record_state == 1) {
            end_of_data(set, end_flag);
            return;
        } else {
            int length = 0;
            if (read_record(block.file, block.record, length) != 0) {
                if (run_status().IoStatus > 0) {
                    set_read_failure_message(block);
                    return;
                }
                block.record_state = 1;
                if (!recode || block.recode_set.header.tests_end_of_file == 0) {
                    end_of_data(set, end_flag);
                    return;
                }
                // One more run of the recode set on the last record, unfiltered.
            } else {
                block.record_length = std::min(length, static_cast<int>(block.record.size()));
                if (block.file.recfm == kTextRecords && refuse_cr_line_ends(record_view(block), work.data_unit)) {
                    shared_text().MessageText.clear();  // reported in full
                    return;
                }
                // The view ends with the record read, so a field beyond it
                // fails whatever its type; no padding is needed.
                if (!record_passes_filter(block, work, record_view(block))) continue;
            }
        }

        const std::string_view record = record_view(block);
        convert_requested(block, work, record);

        if (recode) {
            load_recode_rows(block, record);
            block.recode_set.header.RecodeEndOfFileFlag = block.record_state == 1 ? -1 : 0;
            const RecodeRunFlags flags = run_recode_program(block.recode_set, block.recode_variables);
            if (aborted()) return;
            if (flags.reject) continue;
            if (flags.end_of_file) {
                end_of_data(set, end_flag);
                return;
            }
            if (flags.release) block.record_state = -1;
            store_recode_rows(block, work);
        }

        replace_missing_data(work);

        const int max_cases = session_settings().MaxCases;
        if (max_cases >= 0 && block.cases_delivered >= max_cases) {
            print_line("-***** USER-DEFINED MAX CASES REACHED *****\\");
            end_of_data(set, end_flag);
            return;
        }
        if (work.show_progress) report_read_progress(block.cases_delivered);
        end_flag = kCaseDelivered;
        ++block.cases_delivered;
        return;
    }
}

}  // namespace

void CaseValuesBuffer::require(std::size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, ' ');
}

void CaseValuesBuffer::set_real_at(int loc, double value) {
    require(static_cast<std::size_t>(loc) + 7);
    store_le64(bytes_.data() + loc - 1, std::bit_cast<std::uint64_t>(value));
}

float CaseValuesBuffer::single_at(int loc) const {
    if (!fits(bytes_.size(), loc, 4)) return static_cast<float>(InvalidValue);
    return std::bit_cast<float>(load_le32(bytes_.data() + loc - 1));
}

std::int32_t CaseValuesBuffer::integer_at(int loc) const {
    if (!fits(bytes_.size(), loc, 4)) return static_cast<std::int32_t>(InvalidValue);
    return static_cast<std::int32_t>(load_le32(bytes_.data() + loc - 1));
}

void read_case(int set, int& end_flag) {
    end_flag = kEndOfData;
    UnitSetBlock& block = unit_set(set);
    // An open pass is never free: its suffix need not be tested for every case.
    if (block.state != 1 && (block.state == -1 || unit_set_is_free(block))) {
        report_error("SETDIC NOT CALLED");
        set_abort_flag();
        return;
    }
    // Ctrl-C ends the pass as a failure would.
    if (stopped_by_user()) return;
    if (block.state == 0) {
        start_pass(set, block);
        if (aborted()) return;
    } else {
        block.recode_set.header.RecodeEndOfFileFlag = block.record_state == 1 ? -1 : 0;
    }
    fetch_next_case(set, block, end_flag);
    if (aborted()) {
        end_flag = kEndOfData;
        std::string message(trim_right(shared_text().MessageText));
        if (!message.empty()) report_error(message + " at record " + std::to_string(block.cases_delivered + 1));
        set_abort_flag();
    }
}

void keep_unconverted_text(int set) {
    if (set == 1 || set == 2) unit_set(set).keep_unconverted_text = true;
}

void end_data_pass(int set, int level) {
    if (set != 1 && set != 2) return;
    UnitSetBlock& block = unit_set(set);
    if (block.state == 1) {
        if (block.invalid_count > 0 && !aborted()) {
            std::string message(1, ' ');
            message += std::to_string(block.invalid_count);
            message += " occurrences of invalid data found";
            report_error(message);
        }
        close_logical_file(block.file, "KEEP");
        block.state = 0;
    }
    if (level >= 1) {
        block.variables.entries = {};
        if (set == 1) {
            block.recode_set = LoadedRecodeSet{};
            block.recode_variables = {};
            block.recode_set_number = 0;
            set_code_label_recode_set(set, nullptr);
        }
    }
    if (level >= 2) block.variables.missing = {};
    if (level >= 3) {
        block.variables.names = {};
        dictionary_scratch_copy(set) = DictionaryScratchCopy{};
        block.variable_count = 0;
        block.state = 0;
        block.suffix = "    ";
    }
}

void release_unit_set(int& set) {
    if (set != 0) {
        const bool abort = aborted();
        end_data_pass(set, 3);
        if (abort) set_abort_flag();
    }
    set = 0;
}

}  // namespace kalv::core
