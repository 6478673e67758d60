// The fields nearly every data file holds, read inline: the case reader runs
// this for every field of a data pass, where a call per field would cost more
// than the reading. A C or D field of the usual form — blanks, an optional
// sign, digits with at most one point, blanks — is read in one scan, its value
// built from the digits as one integer and an exact power of ten; an 8-byte F
// field is its double. Anything else (and any value that cannot be built
// exactly that way) is left to read_field_number, which gives the same answer
// more slowly.
#pragma once

#include "core/cases/field_values.h"
#include "core/cases/little_endian.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalv::core {

// C fields are scaled by at most 10^15.
inline constexpr int kMaxScaleDecimals = 15;

// 10^0 to 10^22, every one exact as a double.
inline constexpr int kMaxExactPowerOfTen = 22;
inline constexpr std::array<double, kMaxExactPowerOfTen + 1> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A field of the usual form: as a real, or, with `scaled_integer` and digits
// up to the field's last column, as an integer divided by 10^decimals (the C
// reading; decimals 0 to 15). Both operands of the division are exact, so the
// quotient is the correctly rounded value of the text. A blank field is 0;
// no result is -0. False for any other text, and for more than 19 characters
// of digits and point or a value above 2^53.
[[gnu::always_inline]] inline bool read_plain_number(std::string_view field, bool scaled_integer,
                                                     int decimals, double& value) {
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p != end && *p == ' ') ++p;
    if (p == end) {
        value = 0.0;
        return true;
    }
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    const char* const first = p;

    const auto digit_at = [](const char* c) {
        return static_cast<unsigned>(static_cast<unsigned char>(*c)) - '0';  // above 9: no digit
    };
    std::uint64_t digits = 0;  // wraps past 19 digits, refused below
    for (; p != end && digit_at(p) <= 9; ++p) digits = digits * 10 + digit_at(p);
    const char* point = nullptr;
    if (p != end && *p == '.') {
        point = p++;
        for (; p != end && digit_at(p) <= 9; ++p) digits = digits * 10 + digit_at(p);
    }
    const char* const digits_end = p;
    while (p != end && *p == ' ') ++p;
    if (p != end) return false;
    // At most 19 characters of digits and point: no wrap, and at most 18
    // digits after the point, all of whose powers are exact.
    constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << 53;
    const long length = digits_end - first;
    if (length > 19 || digits > kLargestExactInteger) return false;
    if (length == (point != nullptr ? 1 : 0)) return false;  // no digit

    const bool integer_form = scaled_integer && point == nullptr && digits_end == end;
    const long power = integer_form ? decimals : (point != nullptr ? digits_end - point - 1 : 0);
    const double magnitude = static_cast<double>(digits) / kExactPowersOfTen[static_cast<std::size_t>(power)];
    value = negative && digits != 0 ? -magnitude : magnitude;
    return true;
}

// A C or D field of the usual form, or an 8-byte F field, as read_field_number
// reads it; false leaves the field to read_field_number.
[[gnu::always_inline]] inline bool read_usual_field(std::string_view field, int decimals, char type,
                                                    double& value) {
    switch (type) {
    case kCharacterInteger:
        return decimals >= 0 && decimals <= kMaxScaleDecimals &&
               read_plain_number(field, true, decimals, value);
    case kCharacterReal:
        return read_plain_number(field, false, 0, value);
    case kBinaryReal:
        if (field.size() != 8) return false;
        value = std::bit_cast<double>(load_little_endian<std::uint64_t>(field.data()));
        return true;
    default:
        return false;
    }
}

}  // namespace kalv::core
