// The field converter's text readers against the straightforward readers they
// replaced, kept here as the reference: on a few hundred thousand generated
// field texts both must give the same valid/invalid decision and the same
// double, bit for bit.
#include "core/cases/field_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <system_error>

namespace kalv::core {
namespace {

// ---- the reference readers ------------------------------------------------------

namespace reference {

// Powers of ten up to 1e15 are exact as doubles, so scaling an integer divides by an exact number.
// The last index, 15, is the largest scale that read_text_field lets through.
constexpr std::array<double, 16> kPowersOfTen = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Reads prefix characters in any mix, then digits. The sign is sticky, so "-+12" and "--12" are
// both -12. A text whose last character is not a digit is refused, which covers "-" and a blank
// text; an empty text never enters the loop and gives 0 without an error.
int parse_variable_number(std::string_view text, bool& error) {
    constexpr std::string_view kPrefixes = "Vv+ Rr-";
    constexpr std::string_view kNegativePrefixes = "Rr-";
    error = false;
    std::int64_t magnitude = 0;
    bool negative = false;
    bool digit_seen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit_seen = true;
            magnitude = magnitude * 10 + (c - '0');
            // Prefixes must come before the digits, so the sign is settled when the first digit
            // arrives. The limit is 2147483647, or 2147483648 for a negative number, and testing
            // it after each digit keeps magnitude far inside 64 bits.
            const std::int64_t limit = negative
                                           ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                           : std::numeric_limits<int>::max();
            if (magnitude > limit) {
                error = true;
                return static_cast<int>(InvalidValue);
            }
        } else if (digit_seen || kPrefixes.find(c) == std::string_view::npos || i + 1 == text.size()) {
            error = true;
            return static_cast<int>(InvalidValue);
        } else if (kNegativePrefixes.find(c) != std::string_view::npos) {
            negative = true;
        }
    }
    // The negation happens in 64 bits, so 2147483648 becomes the least int without overflow.
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Gives the power of ten of the first nonzero digit in an unsigned text with an 'e' exponent.
// "123.4e5" has point 3 and first 0, so 2 + 5 = 7; "0.05e-3" has point 1 and first 3, so -2 - 3 =
// -5. The caller uses only the sign of the result.
std::int64_t decimal_order(std::string_view number) {
    const std::size_t e = number.find('e');
    std::int64_t exponent = 0;
    std::from_chars(number.data() + e + 1, number.data() + number.size(), exponent);
    const std::string_view mantissa = number.substr(0, e);
    // Without a point find gives npos, and the minimum then places the point after the last digit.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    const auto place = first < point ? static_cast<std::int64_t>(point - first) - 1
                                     : -static_cast<std::int64_t>(first - point);
    return place + exponent;
}

// Builds a copy without blanks and plus signs, with 'e' for 'E' or 'D', and leaves the conversion
// to std::from_chars. Trailing blanks are cut first, so a blank text is a valid 0 and "5 " is 5;
// both integer readers refuse those texts.
double parse_real_text(std::string_view text, bool& error) {
    error = false;
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string_view::npos) return 0.0;
    text = text.substr(0, last + 1);
    const std::size_t length = text.size();
    // Room for the leading '-', the mantissa, the 'e' and an int exponent of up to 11 characters,
    // which is at most length + 13.
    std::string canonical(length + 16, '\0');
    std::size_t used = 0;
    canonical[used++] = '-';
    const auto refuse = [&error]() {
        error = true;
        return InvalidValue;
    };
    bool negative = false;
    bool point_seen = false;
    bool nonzero = false;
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
            // A minus is taken after blanks and leading zeros, so "0-5" is -5. After a nonzero
            // digit or the point it is refused further down.
            negative = true;
        } else if (c == '.') {
            if (point_seen || length == 1) return refuse();
            // A final point needs a nonzero digit before it or a '0' directly before it: "5." and
            // "0." are read, " ." and "-." are refused. The length test above keeps text[i - 1]
            // inside the text.
            if (!nonzero && is_last && text[i - 1] != '0') return refuse();
            point_seen = true;
            canonical[used++] = '.';
        } else if (c == 'E' || c == 'D') {
            if (is_last) return refuse();
            bool exponent_error = false;
            // The exponent takes the variable-number prefixes, so "2EV3" is 2000 and "1ER2" is
            // 0.01. That reader consumes the rest of the text, hence the break.
            exponent = parse_variable_number(text.substr(i + 1), exponent_error);
            if (exponent_error) return refuse();
            break;
        } else if (is_last || nonzero) {
            // Before the first nonzero digit blanks and plus signs are simply dropped, so " 0 5"
            // is 5, while "1 2" ends here.
            return refuse();
        } else if (c != ' ' && c != '+') {
            return refuse();
        }
    }
    // Only an exponent form such as "E5" arrives here without a digit. from_chars would find no
    // number in it, so it is settled as 0.
    if (!any_digit) return 0.0;
    canonical[used++] = 'e';
    const auto written = std::to_chars(canonical.data() + used, canonical.data() + canonical.size(), exponent);
    used = static_cast<std::size_t>(written.ptr - canonical.data());
    double value = 0.0;
    // canonical[0] holds a '-': a negative number starts there, any other one character later.
    const char* first = negative ? canonical.data() : canonical.data() + 1;
    const auto [end, status] = std::from_chars(first, canonical.data() + used, value);
    // from_chars reports the same status at both ends of the range. decimal_order separates them:
    // "1E-400" gives -400 and reads as 0, "1E400" gives 400 and is refused.
    if (status == std::errc::result_out_of_range)
        return decimal_order(std::string_view(canonical.data() + 1, used - 1)) < 0 ? 0.0 : refuse();
    if (status != std::errc() || end != canonical.data() + used) return refuse();
    // Turns a negative zero into a plain one, which matters because the tests compare bits.
    return value == 0.0 ? 0.0 : value;
}

// Accepts blanks, plus and minus signs before the first nonzero digit, but neither V nor R, and
// nothing after the digits.
std::int64_t parse_int64_text(std::string_view text, bool& error) {
    error = false;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
    std::uint64_t magnitude = 0;
    bool negative = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool is_last = i + 1 == text.size();
        if (c >= '0' && c <= '9') {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            // This is magnitude * 10 + digit <= 2^63 rearranged so that nothing can overflow.
            // After 922337203685477580 a digit 8 passes and reaches 2^63 exactly; a 9 is refused.
            if (magnitude > (kLargest + 1 - digit) / 10) {
                error = true;
                return static_cast<std::int64_t>(InvalidValue);
            }
            magnitude = magnitude * 10 + digit;
        } else if (c == '-' && magnitude == 0 && !is_last) {
            negative = true;
        } else if (is_last || magnitude > 0 || (c != ' ' && c != '+')) {
            error = true;
            return static_cast<std::int64_t>(InvalidValue);
        }
    }
    // Here magnitude can only be 2^63, which fits a negative number alone. The minimum is returned
    // directly because negating it as a signed value would overflow.
    if (magnitude > kLargest) {
        if (!negative) {
            error = true;
            return static_cast<std::int64_t>(InvalidValue);
        }
        return std::numeric_limits<std::int64_t>::min();
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

// A C or D field as a number; false when it cannot be read.
bool read_text_field(std::string_view field, int decimals, char type, double& value) {
    bool error = false;
    // The scale applies only if the integer reader succeeds; otherwise the field falls through to
    // the real reader, which does not scale. With 2 decimals "  125" is 1.25 but "125  " is 125. A
    // scale outside 0 to 15 fails the field before either reader runs.
    if (type == kCharacterInteger) {
        if (decimals < 0 || decimals > 15) return false;
        // Up to nine characters go to the variable-number reader, longer fields to the 64-bit one.
        // An integer beyond 2^53 may be rounded by the cast and again by the division.
        const double integer = field.size() < 10 ? static_cast<double>(parse_variable_number(field, error))
                                                 : static_cast<double>(parse_int64_text(field, error));
        if (!error) {
            value = integer / kPowersOfTen[static_cast<std::size_t>(decimals)];
            return true;
        }
    }
    value = parse_real_text(field, error);
    return !error;
}

}  // namespace reference

// ---- generated field texts ----------------------------------------------------

class FieldTexts {
public:
    explicit FieldTexts(std::uint64_t seed) : random_(seed) {}

    // In turn a text of loose characters, one of the usual number form
    // (blanks, sign, digits, point, digits, blanks) with occasional damage,
    // and a number right-justified in a column as data files hold them.
    std::string next() {
        switch (count_++ % 3) {
        case 0: return loose();
        case 1: return shaped();
        default: return column();
        }
    }

private:
    // The standard fixes the output of mt19937_64, and a plain remainder adds nothing that depends
    // on the library, so one seed gives the same texts everywhere. n must be positive.
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    char digit() { return static_cast<char>('0' + below(10)); }

    std::string loose() {
        static constexpr std::string_view kAlphabet = "0123456789012345678901234567890123456789"
                                                      "      ----++....EEDDeVvRrX,*\t";
        // Lengths of 1 to 14 fall on both sides of the ten characters at which a C field changes
        // its reader.
        std::string text(static_cast<std::size_t>(1 + below(14)), ' ');
        for (char& c : text) c = kAlphabet[static_cast<std::size_t>(below(static_cast<int>(kAlphabet.size())))];
        return text;
    }

    std::string shaped() {
        std::string text(static_cast<std::size_t>(below(4)), ' ');
        const int sign = below(6);
        if (sign == 0) text += '-';
        if (sign == 1) text += '+';
        // Mantissas of up to 25 digits cross the 2^53 and 64-bit limits.
        const int lengths[] = {1, 2, 3, 5, 8, 12, 15, 16, 17, 19, 20, 25};
        const int integer_digits = below(3) == 0 ? 0 : lengths[below(12)];
        if (below(4) == 0) text.append(static_cast<std::size_t>(below(4)), '0');
        for (int i = 0; i < integer_digits; ++i) text += digit();
        if (below(2) == 0) {
            text += '.';
            const int fraction_digits = below(5) == 0 ? lengths[below(12)] : below(5);
            for (int i = 0; i < fraction_digits; ++i) text += digit();
        }
        if (below(6) == 0) {
            text += below(2) == 0 ? 'E' : 'D';
            const int exponent_sign = below(3);
            if (exponent_sign == 0) text += '-';
            if (exponent_sign == 1) text += '+';
            // Three digits reach past a double's range in both directions, so overflow and
            // underflow are drawn too.
            const int exponent_digits = 1 + below(3);
            for (int i = 0; i < exponent_digits; ++i) text += digit();
        }
        text.append(static_cast<std::size_t>(below(3)), ' ');
        // An empty text would make the damage step below call below(0), a remainder by zero.
        if (text.empty()) text.push_back(' ');
        if (below(10) == 0) {  // one character damaged
            static constexpr std::string_view kDamage = " -+.EDX0";
            text[static_cast<std::size_t>(below(static_cast<int>(text.size())))] =
                kDamage[static_cast<std::size_t>(below(static_cast<int>(kDamage.size())))];
        }
        return text;
    }

    // 6 to 16 columns, up to 9 characters of number, at times one of them
    // replaced by a blank, a sign, a point or a letter.
    std::string column() {
        const int width = 6 + below(11);
        std::string number;
        const int digits = 1 + below(9);
        for (int i = 0; i < digits; ++i) number += digit();
        // The point may land before the first digit or after the last. The sign goes in
        // afterwards, so it stands ahead of the point as well.
        if (below(2) == 0) number.insert(static_cast<std::size_t>(below(digits + 1)), 1, '.');
        if (below(3) == 0) number.insert(0, 1, below(4) == 0 ? '+' : '-');
        if (below(8) == 0) {
            static constexpr std::string_view kDamage = " -+.E9X";
            number[static_cast<std::size_t>(below(static_cast<int>(number.size())))] =
                kDamage[static_cast<std::size_t>(below(static_cast<int>(kDamage.size())))];
        }
        // Sign and point can bring the number to 11 characters, more than the narrow columns hold.
        // It is then returned unpadded, which also keeps the subtraction below from wrapping
        // round.
        if (static_cast<int>(number.size()) >= width) return number;
        return std::string(static_cast<std::size_t>(width) - number.size(), ' ') + number;
    }

    std::mt19937_64 random_;
    std::uint64_t count_ = 0;
};

// The field through the converter into an 8-byte real; status 0 or -1.
int convert_to_real(const std::string& field, int decimals, char type, double& value) {
    std::array<char, 8> bytes{};
    const int status = convert_field_value(field, 1, static_cast<int>(field.size()), decimals, type,
                                           bytes, 1, 8, 0, kBinaryReal);
    std::uint64_t word = 0;
    // Taking the bytes from the last to the first reads them as little-endian whatever the host's
    // byte order.
    for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    value = std::bit_cast<double>(word);
    return status;
}

std::string describe(const std::string& field, char type, int decimals) {
    return std::string(1, type) + " NDEC " + std::to_string(decimals) + " \"" + field + "\"";
}

TEST(FieldValuesEquivalenceTest, GeneratedFieldsReadAsTheReferenceReadsThem) {
    constexpr int kTexts = 300'000;
    FieldTexts texts(20240617);
    int mismatches = 0;
    int valid = 0;
    for (int n = 0; n < kTexts && mismatches < 20; ++n) {
        const std::string field = texts.next();
        // D, and C at a scale chosen by the text's number (among them the
        // refused scales -1 and 16).
        const int decimals = n % 19 - 1;
        // The scale cycles through 19 values and the text form through 3. The two share no factor,
        // so each form meets each scale from -1 to 17.
        for (const auto& [type, ndec] : {std::pair{kCharacterReal, 0}, std::pair{kCharacterInteger, decimals}}) {
            double expected = 0.0;
            const bool expected_ok = reference::read_text_field(field, ndec, type, expected);
            double value = 0.0;
            const bool ok = convert_to_real(field, ndec, type, value) == 0;
            // A refused field has no value to compare, so only the decision counts for it.
            const bool same = ok == expected_ok &&
                              (!ok || std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(expected));
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << describe(field, type, ndec) << ": " << (ok ? "valid " : "invalid ") << value
                              << ", the reference " << (expected_ok ? "valid " : "invalid ") << expected;
            }
            valid += ok ? 1 : 0;
        }

        bool error = false;
        bool expected_error = false;
        // Called directly, the parser must also return the same value as the reference when it
        // refuses a text.
        const double value = parse_real_text(field, error);
        const double expected = reference::parse_real_text(field, expected_error);
        if (error != expected_error ||
            std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(expected)) {
            ++mismatches;
            ADD_FAILURE() << "parse_real_text \"" << field << "\": " << value << " / " << error
                          << ", the reference " << expected << " / " << expected_error;
        }
    }
    // Both decisions must be well represented for the comparison to mean something.
    EXPECT_GT(valid, kTexts / 4);
    // Each text adds two decisions, 600000 in all; valid and invalid ones must each number more
    // than 75000.
    EXPECT_LT(valid, 2 * kTexts - kTexts / 4);
}

// Values at the edges of exact construction: 2^53 and its neighbours, 15 to
// 20 significant digits, 22 and 23 fraction digits, every scale, zeros; and
// 8- and 9-column fields with a sign, a point or a blank where the reading
// eight characters at a time must stop.
TEST(FieldValuesEquivalenceTest, EdgesOfExactConstructionReadAsTheReferenceReadsThem) {
    // 9007199254740993 is 2^53 + 1, which no double holds, so it reads as 9007199254740992. As a C
    // field with 1 decimal it is rounded by the cast first and then divided by 10, and the
    // converter has to arrive at the same bits.
    const char* const fields[] = {
        "9007199254740992",   "9007199254740993",   "-9007199254740993",  "18014398509481985",
        "900719925474099.3",  "0.9007199254740993", "999999999999999",    "9999999999999999",
        "99999999999999999",  "12345678901234567890", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "0.0000000000000000000001", "0.00000000000000000000001",
        "1.0000000000000000000000", "4.35",   "0.1",   "-0.0",  "-0",   "+0",   "000",   "0.",
        "  -000000000012345", "         0", "-", "+", " - 5", "5 ", " 5", "5.5.", "1e5", "1E5",
        "123456789", "1234567890", "-123456789", "-1234567890", "        99", "2147483648",
        "       -", "        +", "       .", "      -.", " 1234.5678", "-1234.5678", "12345678.",
        ".12345678", "1.2.3456", "  12345 7", "  -+1234", "1234567-",
    };
    int mismatches = 0;
    for (const char* text : fields) {
        const std::string field = text;
        for (char type : {kCharacterReal, kCharacterInteger}) {
            // The reference ignores the scale for D, so these rounds also check that the converter
            // does.
            for (int decimals : {0, 1, 2, 9, 15}) {
                double expected = 0.0;
                const bool expected_ok = reference::read_text_field(field, decimals, type, expected);
                double value = 0.0;
                const bool ok = convert_to_real(field, decimals, type, value) == 0;
                EXPECT_EQ(ok, expected_ok) << describe(field, type, decimals);
                if (ok && expected_ok) {
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
                        << describe(field, type, decimals) << ": " << value << " vs " << expected;
                }
                // Counts differing decisions only; a differing value is reported by the comparison
                // above.
                mismatches += ok != expected_ok;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kalv::core
