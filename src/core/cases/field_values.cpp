#include "core/cases/field_values.h"

#include "core/cases/little_endian.h"
#include "core/cases/usual_fields.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace kalv::core {

namespace {

// Character integers this wide are read as 64-bit integers.
constexpr int kLongIntegerWidth = 10;

bool valid_scale(int decimals) { return decimals >= 0 && decimals <= kMaxScaleDecimals; }

// Truncates value * 10^decimals toward zero into a 32-bit integer. The point
// is moved in the shortest decimal text of the value, so that 0.29 scaled by
// 100 gives 29 rather than the 28 of its binary approximation. A value read
// from a 4-byte real (`single`) is scaled from the float's own shortest text:
// widened to a double, 2.62f reads 2.619999885559082.
bool scale_to_int32(double value, int decimals, bool single, std::int32_t& result) {
    if (!std::isfinite(value)) return false;
    if (decimals == 0) {
        if (value > kLargestIntegerOutput) return false;
        const double truncated = std::trunc(value);
        if (truncated < static_cast<double>(std::numeric_limits<std::int32_t>::min())) return false;
        result = static_cast<std::int32_t>(truncated);
        return true;
    }

    // d.ddde+XX: digits without the point, then the exponent of the first one.
    std::array<char, 32> buffer{};
    const auto written =
        single ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<float>(value),
                               std::chars_format::scientific)
               : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    if (written.ec != std::errc()) return false;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    std::array<char, 24> digits{};
    int digit_count = 0;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits[static_cast<std::size_t>(digit_count++)] = text[i];

    // Digits before the moved point form the integer part; a non-zero digit
    // after it makes the value exceed that part.
    const int integer_digits = exponent + 1 + decimals;
    if (integer_digits > 11) return false;  // at least 10^10
    std::int64_t magnitude = 0;
    bool has_fraction = false;
    for (int i = 0; i < std::max(integer_digits, digit_count); ++i) {
        const int digit = i < digit_count ? digits[static_cast<std::size_t>(i)] - '0' : 0;
        if (i < integer_digits) {
            magnitude = magnitude * 10 + digit;
        } else if (digit != 0) {
            has_fraction = true;
        }
    }
    if (negative) {
        if (magnitude > -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()))
            return false;
        result = static_cast<std::int32_t>(-magnitude);
    } else {
        const auto limit = static_cast<std::int64_t>(kLargestIntegerOutput);
        if (magnitude > limit || (magnitude == limit && has_fraction)) return false;
        result = static_cast<std::int32_t>(magnitude);
    }
    return true;
}

}  // namespace

bool read_field_number(std::string_view field, int decimals, char type, double& value) {
    if (read_usual_field(field, decimals, type, value)) return true;
    switch (type) {
    case kBinaryReal:
        if (field.size() != 4) return false;
        value = std::bit_cast<float>(load_little_endian<std::uint32_t>(field.data()));
        return true;
    case kBinaryInteger: {
        if (field.size() != 4 || !valid_scale(decimals)) return false;
        const auto integer =
            static_cast<std::int32_t>(load_little_endian<std::uint32_t>(field.data()));
        value = static_cast<double>(integer) / kExactPowersOfTen[static_cast<std::size_t>(decimals)];
        return true;
    }
    case kCharacterInteger: {
        if (!valid_scale(decimals)) return false;
        bool error = false;
        const double integer = field.size() < kLongIntegerWidth
                                   ? static_cast<double>(parse_variable_number(field, error))
                                   : static_cast<double>(parse_int64_text(field, error));
        if (!error) {
            value = integer / kExactPowersOfTen[static_cast<std::size_t>(decimals)];
            return true;
        }
        // Not an integer: a real number, taken as it stands.
        value = parse_real_text(field, error);
        return !error;
    }
    case kCharacterReal: {
        bool error = false;
        value = parse_real_text(field, error);
        return !error;
    }
    default:
        return false;
    }
}

namespace {

// Puts `text` into the field, cut to its width or followed by blanks.
void place_text(char* field, int width, std::string_view text) {
    const std::size_t used = std::min(text.size(), static_cast<std::size_t>(width));
    std::memcpy(field, text.data(), used);
    std::memset(field + used, ' ', static_cast<std::size_t>(width) - used);
}

// An integer in characters, right-justified in the field (in its first 29
// columns when wider); asterisks and false when it does not fit.
bool write_integer_text(std::int32_t integer, char* field, int width) {
    const int text_width = std::min(width, kMaxTextNumberWidth);
    std::array<char, 16> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), integer);
    const auto length = static_cast<int>(written.ptr - digits.data());
    if (length > text_width) {
        std::memset(field, '*', static_cast<std::size_t>(text_width));
        std::memset(field + text_width, ' ', static_cast<std::size_t>(width - text_width));
        return false;
    }
    std::memset(field, ' ', static_cast<std::size_t>(text_width - length));
    std::memcpy(field + text_width - length, digits.data(), static_cast<std::size_t>(length));
    std::memset(field + text_width, ' ', static_cast<std::size_t>(width - text_width));
    return true;
}

// The most decimals a value can have in `width` characters: its sign and
// integer digits need room before the point. One more than that bound is
// allowed, since a value that rounds to zero loses its sign; the caller
// tries from there down, so no fitting form is skipped.
int widest_fitting_decimals(double value, int width) {
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e22) return width;  // powers of ten below are exact
    int integer_digits = 0;
    for (double power = 1; magnitude >= power && integer_digits < 23; power *= 10) ++integer_digits;
    return width - (value < 0 ? 1 : 0) - integer_digits;
}

// Writes the value into the output field; false when it cannot be written.
// `single`: the value was read from a 4-byte real.
bool write_number(double value, bool single, char* field, int width, int decimals, char type) {
    if (type == kBinaryReal) {
        if (width == 8) {
            store_little_endian(field, std::bit_cast<std::uint64_t>(value));
            return true;
        }
        if (width < 4) return false;
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
            return false;
        store_little_endian(field, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
        return true;
    }

    if (type == kCharacterReal) {
        const int text_width = std::min(width, kMaxTextNumberWidth);
        // A number too wide for its decimals keeps as many as fit; only an
        // integer part too wide gives asterisks.
        // Formatted in place: a 16-character number is past std::string's
        // small buffer, and this runs for every value of a D output.
        std::array<char, kMaxTextNumberWidth + 1> text{};
        if (std::isfinite(value)) {
            for (int d = std::min(std::clamp(decimals, 0, kMaxTextNumberWidth), widest_fitting_decimals(value, text_width));
                 d > 0; --d) {
                format_fixed_into(value, text_width, d, text.data());
                if (text.front() != '*') {
                    place_text(field, width, std::string_view(text.data(), static_cast<std::size_t>(text_width)));
                    return true;
                }
            }
            // No decimals: the point goes and the number moves right. With
            // one column more for the point, it fits when no asterisks come.
            format_fixed_into(value, text_width + 1, 0, text.data());
            if (text.front() != '*') {
                const std::string_view digits =
                    trim(std::string_view(text.data(), static_cast<std::size_t>(text_width)));
                std::memset(field, ' ', static_cast<std::size_t>(width) - digits.size());
                std::memcpy(field + width - static_cast<int>(digits.size()), digits.data(), digits.size());
                return true;
            }
        }
        std::memset(field, '*', static_cast<std::size_t>(text_width));
        std::memset(field + text_width, ' ', static_cast<std::size_t>(width - text_width));
        return true;
    }

    // Integer output: I, C and any other letter.
    if (!valid_scale(decimals)) return false;
    const bool sentinel = value == MissingValue || value == InvalidValue;
    std::int32_t integer = 0;
    if (!scale_to_int32(value, sentinel ? 0 : decimals, single, integer)) return false;
    if (type == kBinaryInteger) {
        if (width != 4) return false;
        store_little_endian(field, static_cast<std::uint32_t>(integer));
        return true;
    }
    return write_integer_text(integer, field, width);
}

// The power of ten of the first significant digit of digits[.digits]e<exponent>.
std::int64_t decimal_order(std::string_view number) {
    const std::size_t e = number.find('e');
    std::int64_t exponent = 0;
    std::from_chars(number.data() + e + 1, number.data() + number.size(), exponent);
    const std::string_view mantissa = number.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    const auto place = first < point ? static_cast<std::int64_t>(point - first) - 1
                                     : -static_cast<std::int64_t>(first - point);
    return place + exponent;
}

}  // namespace

bool integer_output_value(double value, std::int32_t& result) { return scale_to_int32(value, 0, false, result); }

double parse_real_text(std::string_view text, bool& error) {
    error = false;
    if (double value = 0.0; read_plain_number(text, false, 0, value)) return value;
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string_view::npos) return 0.0;
    text = text.substr(0, last + 1);
    const std::size_t length = text.size();

    // The number is rebuilt as digits, point and exponent for from_chars,
    // which rounds correctly where digit-by-digit arithmetic would not.
    std::array<char, 160> stack_buffer{};
    std::string heap_buffer;
    char* canonical = stack_buffer.data();
    const std::size_t needed = length + 16;
    if (needed > stack_buffer.size()) {
        heap_buffer.resize(needed);
        canonical = heap_buffer.data();
    }
    std::size_t used = 0;
    canonical[used++] = '-';

    const auto refuse = [&error]() {
        error = true;
        return InvalidValue;
    };

    bool negative = false;
    bool point_seen = false;
    bool nonzero = false;  // the digit value so far is above 0
    bool any_digit = false;
    int exponent = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool is_last = i + 1 == length;
        if (c >= '0' && c <= '9') {
            canonical[used++] = c;
            any_digit = true;
            if (c != '0') nonzero = true;
        } else if (c == '-' && !nonzero && !point_seen && !is_last) {
            negative = true;
        } else if (c == '.') {
            if (point_seen || length == 1) return refuse();
            if (!nonzero && is_last && text[i - 1] != '0') return refuse();
            point_seen = true;
            canonical[used++] = '.';
        } else if (c == 'E' || c == 'D') {
            if (is_last) return refuse();
            bool exponent_error = false;
            exponent = parse_variable_number(text.substr(i + 1), exponent_error);
            if (exponent_error) return refuse();
            break;
        } else if (is_last || nonzero) {
            return refuse();
        } else if (c != ' ' && c != '+') {
            return refuse();
        }
    }
    if (!any_digit) return 0.0;

    canonical[used++] = 'e';
    const auto written = std::to_chars(canonical + used, canonical + needed, exponent);
    used = static_cast<std::size_t>(written.ptr - canonical);

    double value = 0.0;
    const char* first = negative ? canonical : canonical + 1;
    const auto [end, status] = std::from_chars(first, canonical + used, value);
    if (status == std::errc::result_out_of_range) {
        // Too small to hold is 0; too large cannot be read.
        return decimal_order(std::string_view(canonical + 1, used - 1)) < 0 ? 0.0 : refuse();
    }
    if (status != std::errc() || end != canonical + used) return refuse();
    return value == 0.0 ? 0.0 : value;
}

std::int64_t parse_int64_text(std::string_view text, bool& error) {
    error = false;
    const auto refuse = [&error]() {
        error = true;
        return static_cast<std::int64_t>(InvalidValue);
    };
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();

    std::uint64_t magnitude = 0;
    bool negative = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool is_last = i + 1 == text.size();
        if (c >= '0' && c <= '9') {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (magnitude > (kLargest + 1 - digit) / 10) return refuse();
            magnitude = magnitude * 10 + digit;
        } else if (c == '-' && magnitude == 0 && !is_last) {
            negative = true;
        } else if (is_last || magnitude > 0) {
            return refuse();
        } else if (c != ' ' && c != '+') {
            return refuse();
        }
    }
    if (magnitude > kLargest) {
        if (!negative) return refuse();
        return std::numeric_limits<std::int64_t>::min();
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

namespace {

// 1.0E+20: the shortest exact text (after_point < 0), or one with that many
// digits after the point; always with a point, so that no reader takes
// implied decimals.
std::string exponent_text(double value, int after_point) {
    std::array<char, 40> text{};
    const auto written =
        after_point < 0 ? std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific)
                        : std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific,
                                        after_point);
    if (written.ec != std::errc()) return {};
    std::string number(text.data(), written.ptr);
    const std::size_t e = number.find('e');
    // Rounded to nearest, a number near the largest double can pass it and
    // then reads back as no number at all: round toward zero in the last
    // digit instead (the carry never reaches the first digit there).
    double back = 0.0;
    if (after_point >= 0 && number[e + 1] == '+' &&
        std::from_chars(number.data(), number.data() + number.size(), back).ec == std::errc::result_out_of_range) {
        for (std::size_t k = e; k-- > 0;) {
            if (number[k] == '.') continue;
            if (number[k] != '0') {
                --number[k];
                break;
            }
            number[k] = '9';
        }
    }
    number[e] = 'E';
    if (number.find('.') == std::string::npos) number.insert(e, ".0");
    return number;
}

}  // namespace

ExponentForm write_real_in_exponent_form(double value, char* field, int width) {
    if (!std::isfinite(value) || width < 1) return ExponentForm::NotWritten;
    const int text_width = std::min(width, kMaxTextNumberWidth);
    const auto put = [&](const std::string& number) {
        if (number.empty() || static_cast<int>(number.size()) > text_width) return false;
        std::memset(field, ' ', static_cast<std::size_t>(width));
        std::memcpy(field + text_width - static_cast<int>(number.size()), number.data(), number.size());
        return true;
    };
    if (put(exponent_text(value, -1))) return ExponentForm::Whole;
    for (int after_point = std::numeric_limits<double>::max_digits10 - 2; after_point >= 0; --after_point)
        if (put(exponent_text(value, after_point))) return ExponentForm::Rounded;
    return ExponentForm::NotWritten;
}

int convert_field_value(std::string_view record, int input_start, int input_width,
                        int input_decimals, char input_type, std::span<char> output,
                        int output_start, int output_width, int output_decimals,
                        char output_type) {
    if (input_start < 1 || input_width < 1 ||
        static_cast<std::size_t>(input_start - 1) + static_cast<std::size_t>(input_width) >
            record.size())
        return -1;
    if (output_start < 1 || output_width < 1 ||
        static_cast<std::size_t>(output_start - 1) + static_cast<std::size_t>(output_width) >
            output.size())
        return -1;
    const std::string_view field = record.substr(static_cast<std::size_t>(input_start - 1),
                                                 static_cast<std::size_t>(input_width));
    char* target = output.data() + (output_start - 1);

    if (input_type == kAlphabetic) {
        place_text(target, output_width, field);
        return 0;
    }
    // An integer in characters kept at its scale needs no detour through a
    // real (the detour gives the same integer).
    if (input_type == kCharacterInteger && input_decimals == output_decimals && valid_scale(input_decimals) &&
        (output_type == kCharacterInteger || output_type == kBinaryInteger) && field.size() < kLongIntegerWidth &&
        field.find_first_not_of(' ') != std::string_view::npos) {
        bool error = false;
        const int integer = parse_variable_number(field, error);
        if (!error && integer <= kLargestIntegerOutput) {
            if (output_type == kCharacterInteger) return write_integer_text(integer, target, output_width) ? 0 : -1;
            if (output_width != 4) return -1;
            store_little_endian(target, static_cast<std::uint32_t>(integer));
            return 0;
        }
    }
    double value = 0.0;
    if (!read_field_number(field, input_decimals, input_type, value)) return -1;
    const bool single = input_type == kBinaryReal && input_width == 4;
    return write_number(value, single, target, output_width, output_decimals, output_type) ? 0 : -1;
}

}  // namespace kalv::core
