#include "core/text/field_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace kalv::core {
namespace {

struct IntCase {
    long long value;
    int width;
    const char* expected;
};

TEST(FieldFormat, IntegerFields) {
    const IntCase cases[] = {
        {12, 5, "   12"},
        {123, 2, "**"},
        {123, 3, "123"},
        {-12, 5, "  -12"},
        {-12, 3, "-12"},
        {-123, 3, "***"},  // the sign needs a column too
        {0, 1, "0"},
        {0, 0, "0"},
        {-45, 0, "-45"},
        {1000000000, 10, "1000000000"},
        {1000000000, 9, "*********"},
        {1234567890123LL, 0, "1234567890123"},
        {LLONG_MIN, 0, "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_int(c.value, c.width), c.expected) << "I" << c.width << " of " << c.value;
}

struct RealCase {
    double value;
    int width;
    int digits;
    const char* expected;
};

// Fn.d as a string and, for n > 0, written into a buffer.
void expect_fixed(const RealCase& c) {
    EXPECT_EQ(format_fixed(c.value, c.width, c.digits), c.expected) << "F" << c.width << "." << c.digits << " of " << c.value;
    if (c.width <= 0) return;
    std::string into(static_cast<std::size_t>(c.width), '?');
    format_fixed_into(c.value, c.width, c.digits, into.data());
    EXPECT_EQ(into, c.expected) << "into F" << c.width << "." << c.digits << " of " << c.value;
}

TEST(FieldFormat, FixedFields) {
    const RealCase cases[] = {
        {12, 4, 0, " 12."},
        {3.14159, 8, 3, "   3.142"},
        {-3.14159, 8, 3, "  -3.142"},
        // The zero before the point goes only when the field has no room.
        {0.5, 5, 2, " 0.50"},
        {0.5, 4, 2, "0.50"},
        {0.5, 3, 2, ".50"},
        {0.5, 2, 2, "**"},
        {-0.5, 5, 2, "-0.50"},
        {-0.5, 4, 2, "-.50"},
        {-0.5, 3, 2, "***"},
        // No negative zero.
        {-0.001, 5, 2, " 0.00"},
        {-0.001, 0, 2, "0.00"},
        {-0.0, 5, 2, " 0.00"},
        // Least width keeps the zero before the point.
        {0.05, 0, 2, "0.05"},
        {-0.25, 0, 2, "-0.25"},
        {12.5, 0, 1, "12.5"},
        {2.5, 0, 0, "3."},
        // Without decimals the zero is the only digit and cannot go.
        {0.3, 2, 0, "0."},
        {0.4, 1, 0, "*"},
        // Carries that cross a power of ten.
        {0.996, 4, 2, "1.00"},
        {0.999, 3, 2, "***"},
        {9.9951, 5, 2, "10.00"},
        {9.996, 4, 2, "****"},
        // Large values.
        {1e9, 0, 2, "1000000000.00"},
        {1e9, 13, 2, "1000000000.00"},
        {1e9, 12, 2, "************"},
        {-1e9, 14, 2, "-1000000000.00"},
        {123456789012.5, 15, 1, " 123456789012.5"},
        {1e22, 0, 0, "10000000000000000000000."},
        {1e23, 0, 0, "99999999999999991611392."},  // the double nearest 1e23
        {1e100, 10, 2, "**********"},
        {5e-324, 0, 2, "0.00"},
    };
    for (const auto& c : cases) expect_fixed(c);
}

// An exact tie of the stored double rounds away from zero; a value whose
// double lies just below or above the tie rounds the way its exact digits say.
TEST(FieldFormat, FixedRoundingOnExactDigits) {
    const RealCase cases[] = {
        {88.5, 5, 0, "  89."},
        {-88.5, 5, 0, " -89."},
        {0.25, 4, 1, " 0.3"},
        {-0.25, 4, 1, "-0.3"},
        {2.5, 3, 0, " 3."},    // ties-to-even would give 2.
        {-2.5, 3, 0, "-3."},
        {0.125, 5, 2, " 0.13"},
        {0.625, 4, 2, "0.63"},
        {1.5, 2, 0, "2."},
        // 2.675 is 2.67499999999999982236431605997495353221893310546875
        {2.675, 5, 2, " 2.67"},
        // 1.005 is 1.00499999999999989341858963598497211933135986328125
        {1.005, 4, 2, "1.00"},
        // 9.995 is 9.9949999999999992184029906638897955417633056640625
        {9.995, 5, 2, " 9.99"},
        // 0.15 is 0.1499999999999999944488848768742172978818416595458984375
        {0.15, 3, 1, "0.1"},
        // 0.45 is 0.450000000000000011102230246251565404236316680908203125
        {0.45, 3, 1, "0.5"},
        {-0.45, 4, 1, "-0.5"},
    };
    for (const auto& c : cases) expect_fixed(c);
}

// A figure whose last digits no computation holds prints zeros past the
// digits it keeps, rounded on its exact digits; one with fewer prints as Fn.d.
TEST(FieldFormat, FixedFieldsToTheirSignificantDigits) {
    // 1.0541049874531930E19 is 10541049874531930112 exactly.
    EXPECT_EQ(format_fixed_digits(1.054104987453193e19, 25, 3, 17), " 10541049874531930000.000");
    EXPECT_EQ(format_fixed_digits(1.054104987453193e19, 0, 3, 12), "10541049874500000000.000");
    EXPECT_EQ(format_fixed_digits(-2784002897985.0830078, 18, 3, 15), "-2784002897985.080");
    EXPECT_EQ(format_fixed_digits(9999999.9996, 13, 3, 10), " 10000000.000");
    EXPECT_EQ(format_fixed_digits(2573.3287077, 15, 3, 11), format_fixed(2573.3287077, 15, 3));
    EXPECT_EQ(format_fixed_digits(0.0004, 6, 3, 1), " 0.000");
    EXPECT_EQ(format_fixed_digits(123456.0, 4, 3, 17), "****");
}

// A figure carried past a double's digits as high + low rounds on the
// digits of the sum, not on those of its double.
TEST(FieldFormat, FixedFieldsOfADoubleDoubleRoundOnTheSum) {
    struct Case {
        double high, low;
        int width, decimals, digits;
        const char* field;
    };
    const Case cases[] = {
        // 33785491593868816 + 1.55: the double alone would print ...816.
        {33785491593868816.0, 1.55, 22, 3, 20, " 33785491593868817.550"},
        {33785491593868816.0, 1.55, 22, 3, 15, " 33785491593868800.000"},
        // The double is ...640.5, the sum just below it.
        {364312976277640.5, -0.001, 21, 4, 15, " 364312976277640.0000"},
        {364312976277640.5, 0.0, 21, 4, 15, " 364312976277641.0000"},
        // A low part of the other sign borrows across every digit.
        {1e16, -0.25, 21, 3, 20, " 9999999999999999.750"},
        {-2.5, 1e-20, 4, 0, 1, " -2."},
        {-2.5, 0.0, 4, 0, 1, " -3."},
        // Past the field's decimals the sum rounds as format_fixed would.
        {0.0125, 1e-19, 6, 2, 17, "  0.01"},
        {2.5, -2.5, 6, 2, 15, "  0.00"},
        {1.0, std::numeric_limits<double>::infinity(), 6, 2, 15, "******"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(format_fixed_digits(c.high, c.low, c.width, c.decimals, c.digits), c.field);
    }
    EXPECT_EQ(format_fixed_digits(-2784002897985.0830078, 0.0, 18, 3, 15),
              format_fixed_digits(-2784002897985.0830078, 18, 3, 15));
}

TEST(FieldFormat, ExponentFields) {
    const RealCase cases[] = {
        {0.012345678, 15, 8, " 0.12345678E-01"},
        {0.012345678, 13, 8, ".12345678E-01"},
        {0.012345678, 12, 8, "************"},
        {-0.012345678, 15, 8, "-0.12345678E-01"},
        {-0.012345678, 14, 8, "-.12345678E-01"},
        {-0.012345678, 13, 8, "*************"},
        {0, 14, 8, "0.00000000E+00"},
        {0, 15, 8, " 0.00000000E+00"},
        {-0.0, 15, 8, " 0.00000000E+00"},
        {1.5e9, 10, 3, " 0.150E+10"},
        {-1.5e9, 10, 3, "-0.150E+10"},
        {1e100, 15, 8, " 0.10000000+101"},
        {1e300, 12, 4, "  0.1000+301"},
        {1e-100, 15, 8, " 0.10000000E-99"},
        {1e-101, 15, 8, " 0.10000000-100"},
        {9.9996, 9, 3, "0.100E+02"},  // the carry raises the exponent
        {0.012345678, 0, 8, "0.12345678E-01"},
        // Ties on the exact digits, as for F.
        {123450, 10, 4, "0.1235E+06"},
        {0.125, 9, 2, " 0.13E+00"},
        {-2.5, 8, 1, "-0.3E+01"},
        {2.675, 10, 3, " 0.267E+01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_exponent(c.value, c.width, c.digits), c.expected)
            << "E" << c.width << "." << c.digits << " of " << c.value;
}

// Dn.d and 1PDn.d: the exponent letter D.
TEST(FieldFormat, DExponentFields) {
    EXPECT_EQ(format_exponent(1234.5678, 13, 6, 'D'), " 0.123457D+04");
    EXPECT_EQ(format_scaled_exponent(4226.6666666, 13, 6, 'D'), " 4.226667D+03");
    EXPECT_EQ(format_scaled_exponent(-0.5, 13, 6, 'D'), "-5.000000D-01");
    EXPECT_EQ(format_scaled_exponent(1e-100, 13, 6, 'D'), " 1.000000-100");  // no room for the letter
}

TEST(FieldFormat, GeneralFields) {
    const RealCase cases[] = {
        // Fixed form: F(n-4).(d-k) and four blanks.
        {12.5, 15, 8, "  12.500000    "},
        {-12.5, 15, 8, " -12.500000    "},
        {0, 15, 8, "  0.0000000    "},
        {0.1, 10, 3, " 0.100    "},
        {999, 10, 3, "  999.    "},
        {999.4, 10, 3, "  999.    "},
        {12345678, 15, 8, "  12345678.    "},
        {0.125, 10, 2, "  0.13    "},
        {2.675, 10, 3, "  2.67    "},
        // Exponent form outside 0.1 <= |x| < 10^d.
        {0.012345678, 15, 8, " 0.12345678E-01"},
        {-0.012345678, 15, 8, "-0.12345678E-01"},
        {0.09, 10, 3, " 0.900E-01"},
        {1000, 10, 3, " 0.100E+04"},
        {1e9, 15, 8, " 0.10000000E+10"},
        {1e100, 15, 8, " 0.10000000+101"},
        // The form follows the rounded value.
        {99999999.7, 15, 8, " 0.10000000E+09"},
        {999.5, 10, 3, " 0.100E+04"},
        {0.09996, 10, 3, " 0.100    "},
        // Narrow fields.
        {1.5, 7, 2, "1.5    "},
        {1.5, 6, 2, "******"},
        {1.5, 5, 3, "*****"},
        {1.5, 4, 1, "****"},
        {0.5, 8, 3, ".500    "},
        {1e5, 8, 3, ".100E+06"},
        {1e5, 7, 3, "*******"},
        // Least width: no leading blanks, no trailing blanks in fixed form.
        {12.5, 0, 8, "12.500000"},
        {-0.25, 0, 3, "-0.250"},
        {0, 0, 3, "0.00"},
        {0.012345678, 0, 8, "0.12345678E-01"},
        {1e100, 0, 3, "0.100+101"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_general(c.value, c.width, c.digits), c.expected)
            << "G" << c.width << "." << c.digits << " of " << c.value;
}

// 1P: one digit before the point; G keeps d significant digits in either form.
TEST(FieldFormat, ScaledExponentAndGeneralFields) {
    const RealCase exponent_cases[] = {
        {18, 14, 6, "  1.800000E+01"},
        {606, 14, 6, "  6.060000E+02"},
        {-0.012345678, 14, 6, " -1.234568E-02"},
        {0, 14, 6, "  0.000000E+00"},
        {9.9999996, 14, 6, "  1.000000E+01"},  // the carry raises the exponent
        {1e-100, 14, 6, "  1.000000-100"},
        {123.5, 0, 2, "1.24E+02"},
        {-123.5, 8, 2, "********"},
    };
    for (const auto& c : exponent_cases)
        EXPECT_EQ(format_scaled_exponent(c.value, c.width, c.digits), c.expected)
            << "1PE" << c.width << "." << c.digits << " of " << c.value;
    const RealCase general_cases[] = {
        {87.6, 14, 7, "  87.60000    "},
        {-0.25, 14, 7, "-0.2500000    "},
        {0, 14, 7, "  0.000000    "},
        {0.05, 14, 7, "  5.000000E-02"},
        {12345678, 14, 7, "  1.234568E+07"},
        {0.099999999, 14, 7, " 0.1000000    "},
    };
    for (const auto& c : general_cases)
        EXPECT_EQ(format_scaled_general(c.value, c.width, c.digits), c.expected)
            << "1PG" << c.width << "." << c.digits << " of " << c.value;
}

// kP on F multiplies by 10^k; 1P on a G item in exponent form keeps d digits
// after the point, its fixed form is plain G.
TEST(FieldFormat, ScaleFactorOnFixedAndGeneralItems) {
    EXPECT_EQ(format_fixed_scaled(0.5, 10, 2, 2), "     50.00");
    EXPECT_EQ(format_fixed_scaled(-0.0198, 15, 2, 2), "          -1.98");
    EXPECT_EQ(format_fixed_scaled(0.0, 6, 1, 2), "   0.0");
    EXPECT_EQ(format_fixed_scaled(12.5, 0, 1, -1), "1.3");  // 1.25 rounds up
    EXPECT_EQ(format_scaled_exponent(123.456789, 0, 6), "1.234568E+02");
    EXPECT_EQ(format_scaled_general_exponent(0.0305977, 14, 2), "      3.06E-02");
    EXPECT_EQ(format_scaled_general_exponent(3.81043, 14, 2), "       3.8    ");
    EXPECT_EQ(format_scaled_general_exponent(0.65, 22, 2), "              0.65    ");
    EXPECT_EQ(format_scaled_general_exponent(123.0, 14, 2), "      1.23E+02");
    EXPECT_EQ(format_scaled_general_exponent(std::numeric_limits<double>::infinity(), 14, 2),
              "**************");
}

TEST(FieldFormat, NonFiniteValuesFillTheField) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(format_fixed(nan, 8, 2), "********");
    EXPECT_EQ(format_fixed(inf, 0, 2), "*");
    EXPECT_EQ(format_exponent(-inf, 10, 3), "**********");
    EXPECT_EQ(format_general(nan, 15, 8), "***************");
}

TEST(FieldFormat, TextLogicalAndBlanks) {
    struct TextCase {
        const char* text;
        int width;
        const char* expected;
    };
    const TextCase cases[] = {
        {"ABC", 5, "ABC  "},
        {"ABCDEF", 3, "ABC"},
        {"AB C", 4, "AB C"},
        {"", 3, "   "},
        {"ABC", 0, "ABC"},  // A alone: the text's own length
        {"ABC", -1, "ABC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_text(c.text, c.width), c.expected) << "A" << c.width << " of " << c.text;

    EXPECT_EQ(format_logical(true, 1), "T");
    EXPECT_EQ(format_logical(false, 3), "  F");
    EXPECT_EQ(format_logical(true, 0), "T");

    EXPECT_EQ(blanks(3), "   ");
    EXPECT_EQ(blanks(0), "");
    EXPECT_EQ(blanks(-2), "");
}

}  // namespace
}  // namespace kalv::core
