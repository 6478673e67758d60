// Field notation for printed numbers. Every number is first turned into its
// exact decimal expansion and rounded on that digit string, so that an exact
// tie rounds away from zero and a near-tie (2.675 is really 2.67499...) does
// not; the C library would round exact ties to even.
#include "core/text/field_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kalv::core {

namespace {

// A finite value as +-0.digits x 10^exponent; digits carry no leading or
// trailing zeros and are empty for zero (which is never negative). They are
// held in place, so that a field is made without allocating.
struct Decimal {
    static constexpr std::size_t kCapacity = 800;  // a double has at most 767 significant digits
    Decimal() {}  // the buffer is written before it is read: no need to clear it
    std::array<char, kCapacity> buffer;
    int count = 0;
    int exponent = 0;
    bool negative = false;

    bool is_zero() const { return count == 0; }
    std::string_view digits() const { return {buffer.data(), static_cast<std::size_t>(count)}; }
    // Drops trailing zeros; none left is zero.
    void trim() {
        while (count > 0 && buffer[static_cast<std::size_t>(count - 1)] == '0') --count;
        if (count == 0) {
            exponent = 0;
            negative = false;
        }
    }
};

// Largest fixed text of a double: 309 integer digits, or 1074 decimals.
using FixedText = std::array<char, 1500>;

// The decimals of the exact expansion of a finite magnitude: m * 2^q with m
// odd has max(0, -q) of them. Read from the bits, as this runs for every
// number formatted.
int exact_decimals(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    constexpr std::uint64_t kFractionBits = (std::uint64_t{1} << 52) - 1;
    const auto biased = static_cast<int>(bits >> 52) & 0x7FF;
    std::uint64_t mantissa = bits & kFractionBits;
    if (biased != 0) mantissa |= kFractionBits + 1;
    if (mantissa == 0) return 0;
    const int q = (biased == 0 ? 1 : biased) - 1075 + std::countr_zero(mantissa);
    return std::max(0, -q);
}

// The digits of the value written in fixed notation with `decimals` decimals.
Decimal fixed_digits(double value, int decimals) {
    Decimal result;
    FixedText buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                            std::chars_format::fixed, decimals);
    (void)error;  // the buffer always suffices
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));

    const std::size_t point = std::min(text.find('.'), text.size());
    // The digits without the point, from the first significant one.
    std::size_t first = 0;
    while (first < text.size() && (text[first] == '0' || text[first] == '.')) ++first;
    result.exponent = first < point ? static_cast<int>(point - first) : -static_cast<int>(first - point - 1);
    for (std::size_t i = first; i < text.size() && result.count < static_cast<int>(Decimal::kCapacity); ++i)
        if (text[i] != '.') result.buffer[static_cast<std::size_t>(result.count++)] = text[i];
    result.negative = std::signbit(value);
    result.trim();
    return result;
}

// Asking for all the decimals there are gives the whole expansion with
// nothing rounded.
Decimal exact_decimal(double value) {
    if (value == 0.0) return Decimal();
    return fixed_digits(value, exact_decimals(std::fabs(value)));
}

// The exact expansion of high + low, its first kCapacity digits (enough
// for any rounding a field makes: round_in_place looks at one more).
Decimal exact_decimal(double high, double low) {
    const Decimal a = exact_decimal(high);
    const Decimal b = exact_decimal(low);
    if (b.is_zero()) return a;
    if (a.is_zero()) return b;
    // Both on one scale: place i holds the digit of weight 10^(top - 1 - i).
    const int top = std::max(a.exponent, b.exponent) + 1;  // room for a carry
    const int bottom = std::min(a.exponent - a.count, b.exponent - b.count);
    const auto length = static_cast<std::size_t>(top - bottom);
    std::vector<int> x(length, 0);
    std::vector<int> y(length, 0);
    const auto place = [&](const Decimal& d, std::vector<int>& out) {
        const auto first = static_cast<std::size_t>(top - d.exponent);
        for (int i = 0; i < d.count; ++i)
            out[first + static_cast<std::size_t>(i)] = d.buffer[static_cast<std::size_t>(i)] - '0';
    };
    place(a, x);
    place(b, y);
    bool negative = a.negative;
    if (a.negative == b.negative) {
        int carry = 0;
        for (std::size_t i = length; i-- > 0;) {
            const int sum = x[i] + y[i] + carry;
            x[i] = sum % 10;
            carry = sum / 10;
        }
    } else {
        // The larger magnitude less the smaller.
        if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())) {
            std::swap(x, y);
            negative = b.negative;
        }
        int borrow = 0;
        for (std::size_t i = length; i-- > 0;) {
            int difference = x[i] - y[i] - borrow;
            borrow = difference < 0 ? 1 : 0;
            x[i] = difference + 10 * borrow;
        }
    }
    Decimal sum;
    const auto first = static_cast<std::size_t>(std::find_if(x.begin(), x.end(), [](int d) { return d != 0; }) -
                                                x.begin());
    if (first == length) return sum;
    sum.exponent = top - static_cast<int>(first);
    sum.negative = negative;
    for (std::size_t i = first; i < length && sum.count < static_cast<int>(Decimal::kCapacity); ++i)
        sum.buffer[static_cast<std::size_t>(sum.count++)] = static_cast<char>('0' + x[i]);
    sum.trim();
    return sum;
}

// Keeps the first `count` digits, rounding half away from zero. Because the
// digits are exact, the first dropped digit alone decides.
void round_in_place(Decimal& value, int count) {
    if (value.is_zero() || count >= value.count) return;
    if (count < 0) {
        value.count = 0;
        value.trim();
        return;
    }
    const bool up = value.buffer[static_cast<std::size_t>(count)] >= '5';
    value.count = count;
    if (up) {
        int i = count - 1;
        while (i >= 0 && value.buffer[static_cast<std::size_t>(i)] == '9') {
            value.buffer[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++value.buffer[static_cast<std::size_t>(i)];
        } else {
            // All nines: 10^exponent.
            value.buffer[0] = '1';
            value.count = 1;
            ++value.exponent;
        }
    }
    value.trim();
}

Decimal round_digits(Decimal value, int count) {
    round_in_place(value, count);
    return value;
}

// The value rounded to `decimals` decimals, half away from zero, as an
// integer count of 10^-decimals, computed exactly: the value is m * 2^q, and
// m * 10^decimals fits 128 bits. False when the count does not fit 64 bits.
bool scaled_integer(double value, int decimals, std::uint64_t& count) {
    static constexpr std::array<std::uint64_t, 20> kPowersOfTen = {
        1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
        1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
        100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
        1000000000000000000ULL, 10000000000000000000ULL};
    if (decimals < 0 || decimals >= static_cast<int>(kPowersOfTen.size())) return false;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    constexpr std::uint64_t kFractionBits = (std::uint64_t{1} << 52) - 1;
    const auto biased = static_cast<int>(bits >> 52) & 0x7FF;
    std::uint64_t mantissa = bits & kFractionBits;
    if (biased != 0) mantissa |= kFractionBits + 1;
    const int q = (biased == 0 ? 1 : biased) - 1075;
    using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(mantissa) * kPowersOfTen[static_cast<std::size_t>(decimals)];  // < 2^117
    if (q >= 0) {
        if (q >= 64 || (product >> (64 - q)) != 0) return false;
        count = static_cast<std::uint64_t>(product << q);
        return true;
    }
    const int shift = -q;
    if (shift >= 118) {  // below half a unit of the last decimal
        count = 0;
        return true;
    }
    const Wide quotient = product >> shift;
    const Wide remainder = product - (quotient << shift);
    const bool up = remainder >= (static_cast<Wide>(1) << (shift - 1));
    if ((quotient >> 64) != 0 || (up && static_cast<std::uint64_t>(quotient) == ~std::uint64_t{0})) return false;
    count = static_cast<std::uint64_t>(quotient) + (up ? 1 : 0);
    return true;
}

// round_digits(exact_decimal(value), its exponent + decimals), by integer
// arithmetic when the rounded value fits 64 bits (as almost every number a
// field shows does), else on the exact expansion.
void rounded_to_decimals(double value, int decimals, Decimal& result) {
    result.count = 0;
    result.trim();
    if (value == 0.0) return;
    if (std::uint64_t count = 0; scaled_integer(value, decimals, count)) {
        if (count == 0) return;
        const auto end = std::to_chars(result.buffer.data(), result.buffer.data() + result.buffer.size(), count).ptr;
        result.count = static_cast<int>(end - result.buffer.data());
        result.exponent = result.count - decimals;
        result.negative = std::signbit(value);
        result.trim();
        return;
    }
    result = exact_decimal(value);
    round_in_place(result, result.exponent + decimals);
}

// Digit of weight 10^(exponent - 1 - index), zero outside the stored digits.
char digit_at(const Decimal& value, int index) {
    if (index < 0 || index >= value.count) return '0';
    return value.buffer[static_cast<std::size_t>(index)];
}

std::string asterisks(int width) {
    return std::string(static_cast<std::size_t>(std::max(width, 1)), '*');
}

// Width 0 (or less) means the least width.
std::string right_justify(const std::string& text, int width) {
    if (width <= 0) return text;
    if (static_cast<int>(text.size()) > width) return asterisks(width);
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// The length of fixed_text.
int fixed_text_length(const Decimal& value, int decimals, bool leading_zero) {
    return (value.negative ? 1 : 0) + (value.exponent > 0 ? value.exponent : (leading_zero ? 1 : 0)) + 1 + decimals;
}

// A value already rounded to `decimals` decimals, without padding, into
// `out`, which has room for fixed_text_length characters.
void put_fixed_text(const Decimal& value, int decimals, bool leading_zero, char* out) {
    if (value.negative) *out++ = '-';
    if (value.exponent > 0) {
        for (int i = 0; i < value.exponent; ++i) *out++ = digit_at(value, i);
    } else if (leading_zero) {
        *out++ = '0';
    }
    *out++ = '.';
    for (int j = 1; j <= decimals; ++j) *out++ = digit_at(value, value.exponent - 1 + j);
}

// A field of width > 0 into out[0, width).
void put_fixed_field(const Decimal& value, int width, int decimals, char* out) {
    // Below 1 the zero before the point goes when there is no room for it,
    // as long as some digit remains.
    bool leading_zero = true;
    int length = fixed_text_length(value, decimals, true);
    if (length > width && value.exponent <= 0 && decimals > 0) {
        leading_zero = false;
        --length;
    }
    if (length > width) {
        std::fill_n(out, width, '*');
        return;
    }
    std::fill_n(out, width - length, ' ');
    put_fixed_text(value, decimals, leading_zero, out + (width - length));
}

std::string fixed_field(const Decimal& value, int width, int decimals) {
    if (width > 0) {
        std::string field(static_cast<std::size_t>(width), ' ');
        put_fixed_field(value, width, decimals, field.data());
        return field;
    }
    std::string text(static_cast<std::size_t>(fixed_text_length(value, decimals, true)), ' ');
    put_fixed_text(value, decimals, true, text.data());
    return text;
}

// The letter, the sign and at least two digits of an exponent.
std::string exponent_part(int exponent, char letter) {
    const int magnitude = std::abs(exponent);
    std::string text;
    if (magnitude <= 99) text += letter;  // three-digit exponents give up the letter
    text += exponent < 0 ? '-' : '+';
    const std::string number = std::to_string(magnitude);
    if (number.size() < 2) text += '0';
    return text + number;
}

// A value already rounded to `digits` significant digits, without padding.
std::string exponent_text(const Decimal& value, int digits, bool leading_zero, char letter) {
    std::string text = value.negative ? "-" : "";
    if (leading_zero) text += '0';
    text += '.';
    text += value.digits();
    text.append(static_cast<std::size_t>(digits - value.count), '0');

    return text + exponent_part(value.is_zero() ? 0 : value.exponent, letter);
}

std::string exponent_field(const Decimal& value, int width, int digits, char letter = 'E') {
    const std::string full = exponent_text(value, digits, true, letter);
    if (width <= 0 || static_cast<int>(full.size()) <= width) return right_justify(full, width);
    return right_justify(exponent_text(value, digits, false, letter), width);
}

// A value already rounded to `decimals` + 1 significant digits, one of them
// before the point.
std::string scaled_exponent_text(const Decimal& value, int decimals, char letter = 'E') {
    std::string text = value.negative ? "-" : "";
    text += digit_at(value, 0);
    text += '.';
    for (int j = 1; j <= decimals; ++j) text += digit_at(value, j);
    return text + exponent_part(value.is_zero() ? 0 : value.exponent - 1, letter);
}

}  // namespace

std::string format_int(long long value, int width) {
    return right_justify(std::to_string(value), width);
}

std::string format_fixed(double value, int width, int decimals) {
    if (!std::isfinite(value)) return asterisks(width);
    decimals = std::max(decimals, 0);
    Decimal rounded;
    rounded_to_decimals(value, decimals, rounded);
    return fixed_field(rounded, width, decimals);
}

std::string format_fixed_digits(double value, int width, int decimals, int digits) {
    return format_fixed_digits(value, 0.0, width, decimals, digits);
}

std::string format_fixed_digits(double high, double low, int width, int decimals, int digits) {
    if (!std::isfinite(high) || !std::isfinite(low)) return asterisks(width);
    decimals = std::max(decimals, 0);
    Decimal rounded = exact_decimal(high, low);
    round_in_place(rounded, std::min(std::max(digits, 1), rounded.exponent + decimals));
    return fixed_field(rounded, width, decimals);
}

void format_fixed_into(double value, int width, int decimals, char* out) {
    if (!std::isfinite(value)) {
        std::fill_n(out, width, '*');
        return;
    }
    decimals = std::max(decimals, 0);
    Decimal rounded;
    rounded_to_decimals(value, decimals, rounded);
    put_fixed_field(rounded, width, decimals, out);
}

std::string format_exponent(double value, int width, int digits, char letter) {
    if (!std::isfinite(value)) return asterisks(width);
    digits = std::max(digits, 1);
    return exponent_field(round_digits(exact_decimal(value), digits), width, digits, letter);
}

std::string format_general(double value, int width, int digits) {
    if (!std::isfinite(value)) return asterisks(width);
    digits = std::max(digits, 1);
    const Decimal rounded = round_digits(exact_decimal(value), digits);

    // The choice of form is made on the rounded value: 0.1 <= |x| < 10^d.
    const int k = rounded.exponent;
    if (!rounded.is_zero() && (k < 0 || k > digits)) return exponent_field(rounded, width, digits);

    const int decimals = rounded.is_zero() ? digits - 1 : digits - k;
    if (width <= 0) return fixed_field(rounded, 0, decimals);
    if (width <= 4) return asterisks(width);
    const std::string field = fixed_field(rounded, width - 4, decimals);
    if (field.front() == '*') return asterisks(width);
    return field + "    ";
}

std::string format_scaled_exponent(double value, int width, int decimals, char letter) {
    if (!std::isfinite(value)) return asterisks(width);
    decimals = std::max(decimals, 0);
    return right_justify(scaled_exponent_text(round_digits(exact_decimal(value), decimals + 1), decimals, letter),
                         width);
}

std::string format_scaled_general(double value, int width, int digits) {
    if (!std::isfinite(value)) return asterisks(width);
    digits = std::max(digits, 1);
    const Decimal rounded = round_digits(exact_decimal(value), digits);
    if (!rounded.is_zero() && (rounded.exponent < 0 || rounded.exponent > digits))
        return right_justify(scaled_exponent_text(rounded, digits - 1), width);
    return format_general(value, width, digits);
}

std::string format_fixed_scaled(double value, int width, int decimals, int scale) {
    if (!std::isfinite(value)) return asterisks(width);
    decimals = std::max(decimals, 0);
    Decimal exact = exact_decimal(value);
    if (!exact.is_zero()) exact.exponent += scale;
    return fixed_field(round_digits(exact, exact.exponent + decimals), width, decimals);
}

std::string format_scaled_general_exponent(double value, int width, int digits) {
    if (!std::isfinite(value)) return asterisks(width);
    digits = std::max(digits, 1);
    const Decimal rounded = round_digits(exact_decimal(value), digits);
    if (!rounded.is_zero() && (rounded.exponent < 0 || rounded.exponent > digits))
        return format_scaled_exponent(value, width, digits);
    return format_general(value, width, digits);
}

std::string format_text(std::string_view text, int width) {
    if (width <= 0) return std::string(text);
    std::string field(text.substr(0, static_cast<std::size_t>(width)));
    field.resize(static_cast<std::size_t>(width), ' ');
    return field;
}

std::string format_logical(bool value, int width) {
    return right_justify(value ? "T" : "F", width);
}

std::string blanks(int count) {
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

}  // namespace kalv::core
