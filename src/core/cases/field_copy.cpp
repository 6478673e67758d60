#include "core/cases/field_copy.h"

#include "core/cases/field_values.h"
#include "core/cases/little_endian.h"
#include "core/cases/usual_fields.h"
#include "core/text/text_utils.h"

#include <algorithm>

namespace kalv::core {
namespace {

// Whether the first `count` bytes of a field `width` long are blanks. A
// field of 8 bytes or more is tested as one masked word: a loop would end
// at a place that varies with the number and the presence of its minus, a
// branch mispredicted on many fields of a pass.
[[gnu::always_inline]] inline bool leading_blanks(const char* field, std::size_t count, std::size_t width) {
    if (width >= 8 && count <= 8) {
        const std::uint64_t inside = count == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
        return ((load_little_endian<std::uint64_t>(field) ^ 0x2020202020202020ull) & inside) == 0;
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

}  // namespace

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
        const std::uint32_t bits = load_little_endian<std::uint32_t>(field);
        return (bits & 0x7F800000u) != 0x7F800000u || (bits & 0x007FFFFFu) == 0;
    }
    case CopyCheck::Integer:
        return static_cast<std::int32_t>(load_little_endian<std::uint32_t>(field)) <= kLargestIntegerOutput;
    case CopyCheck::TextNumber:
        return written_number(field, step.input_end - step.input_offset, step.text_decimals, step.most_digits);
    default:
        return false;
    }
}

namespace {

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
    const unsigned digits = byte_bits(digit_bytes(load_little_endian<std::uint64_t>(field))) |
                            byte_bits(digit_bytes(load_little_endian<std::uint64_t>(field + width - 8))) << (width - 8);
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

}  // namespace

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

}  // namespace kalv::core
