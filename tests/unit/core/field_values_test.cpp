// The field converter and its text parsers. Expected values are hand
// computed; binary fields are spelled out byte by byte (little-endian).
#include "core/cases/field_values.h"
#include "core/text/field_format.h"
#include "support/record_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kalv::core {
namespace {

using test_support::bytes;

// The output buffer starts filled with '#' so that untouched bytes show.
struct Converted {
    int status = 0;
    std::string field;
};

// Passes the whole of field as input and a buffer of exactly out_width bytes as output, both
// starting at position 1. After a failure the '#' bytes show whether the converter had already
// written something.
Converted convert(std::string_view field, int in_decimals, char in_type, int out_width,
                  int out_decimals, char out_type) {
    std::string output(static_cast<std::size_t>(out_width), '#');
    Converted result;
    result.status = convert_field_value(field, 1, static_cast<int>(field.size()), in_decimals, in_type,
                                        output, 1, out_width, out_decimals, out_type);
    result.field = output;
    return result;
}

// The value of a field, passed through an 8-byte real output.
double value_of(std::string_view field, int decimals, char type, int& status) {
    // When the conversion fails, the returned value is just what the buffer's bytes happen to
    // spell, so callers look at status first.
    const Converted converted = convert(field, decimals, type, 8, 0, kBinaryReal);
    status = converted.status;
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | static_cast<unsigned char>(converted.field[static_cast<std::size_t>(i)]);
    double value = 0.0;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// Each row is read into an 8-byte real, so the expected value is compared exactly, without passing
// through any text output.
TEST(FieldValuesTest, ReadsCharacterFields) {
    struct Case {
        const char* field;
        char type;
        int decimals;
        bool ok;
        double expected;
    };
    // A C field is scaled only when it reads as an integer: "  125" with 2 decimals is 125 / 100 =
    // 1.25, while "125  " and "  1.5" go to the real reader and keep their value. The two V12 rows
    // with leading blanks are 9 and 10 characters long; at 10 the 64-bit reader takes over, which
    // knows no V, and the real reader refuses it too.
    const Case cases[] = {
        // C under 10 characters: the variable-number form, scaled.
        {"  125", 'C', 2, true, 1.25},
        {"125  ", 'C', 2, true, 125.0},  // trailing blanks: read as a real, unscaled
        {"  1.5", 'C', 2, true, 1.5},
        {"     ", 'C', 2, true, 0.0},
        {" 12X ", 'C', 2, false, 0.0},
        {"V12", 'C', 0, true, 12.0},
        {"R12", 'C', 0, true, -12.0},
        {"      V12", 'C', 0, true, 12.0},
        {" 29", 'C', 2, true, 0.29},
        {"1", 'C', 15, true, 1e-15},
        {"1", 'C', 16, false, 0.0},
        {"1", 'C', -1, false, 0.0},
        // C from 10 characters: a 64-bit integer, else a real.
        {"-00000012345", 'C', 0, true, -12345.0},
        {"12345       ", 'C', 0, true, 12345.0},
        {"1234567890", 'C', 2, true, 12345678.9},
        {"       V12", 'C', 0, false, 0.0},
        {"99999999999999999999", 'C', 0, true, 1e20},  // too long for 64 bits: a real
        // D: never scaled.
        {"1.5E2", 'D', 0, true, 150.0},
        {"1.5e2", 'D', 0, false, 0.0},
        {"-.5", 'D', 0, true, -0.5},
        {".", 'D', 0, false, 0.0},
        {"0.", 'D', 0, true, 0.0},
        {" .", 'D', 0, false, 0.0},
        {"1E", 'D', 0, false, 0.0},
        {"0.29", 'D', 2, true, 0.29},
        {"Z", 'X', 0, false, 0.0},
    };
    for (const Case& c : cases) {
        int status = 0;
        const double value = value_of(c.field, c.decimals, c.type, status);
        EXPECT_EQ(status, c.ok ? 0 : -1) << c.type << " \"" << c.field << "\" " << c.decimals;
        // The value behind a refused field means nothing, so only its status is checked.
        if (c.ok) {
            EXPECT_EQ(value, c.expected) << c.type << " \"" << c.field << "\" " << c.decimals;
        }
    }
}

TEST(FieldValuesTest, ReadsBinaryFields) {
    struct Case {
        const char* what;
        // A std::string, because these fields contain zero bytes at which a plain character
        // pointer would end.
        std::string field;
        char type;
        int decimals;
        bool ok;
        double expected;
    };
    const Case cases[] = {
        {"I 125, 2 decimals", bytes({0x7D, 0, 0, 0}), 'I', 2, true, 1.25},
        {"I -5", bytes({0xFB, 0xFF, 0xFF, 0xFF}), 'I', 0, true, -5.0},
        {"I 2^31-1", bytes({0xFF, 0xFF, 0xFF, 0x7F}), 'I', 0, true, 2147483647.0},
        {"I width 2", bytes({0x7D, 0}), 'I', 0, false, 0.0},
        {"I 16 decimals", bytes({0x7D, 0, 0, 0}), 'I', 16, false, 0.0},
        {"F8 1.5", bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), 'F', 0, true, 1.5},
        {"F4 1.5", bytes({0, 0, 0xC0, 0x3F}), 'F', 3, true, 1.5},  // decimals ignored
        {"F4 -2", bytes({0, 0, 0, 0xC0}), 'F', 0, true, -2.0},
        {"F width 6", bytes({0, 0, 0, 0, 0xF8, 0x3F}), 'F', 0, false, 0.0},
    };
    for (const Case& c : cases) {
        int status = 0;
        const double value = value_of(c.field, c.decimals, c.type, status);
        EXPECT_EQ(status, c.ok ? 0 : -1) << c.what;
        if (c.ok) {
            EXPECT_EQ(value, c.expected) << c.what;
        }
    }
}

TEST(FieldValuesTest, WritesTextFields) {
    // The value comes from a D field (unscaled), so each row shows the output side.
    struct Case {
        const char* value;
        char type;
        int width;
        int decimals;
        int status;
        std::string expected;
    };
    // C truncates toward zero, yet 0.29 with 2 decimals must give 29 although 0.29 * 100 is
    // 28.999999999999996 in doubles. A result that is out of range returns -1 and leaves the '#'
    // bytes; one that is merely too wide for C returns -1 with asterisks, while D returns 0 with
    // asterisks. In 31 columns the number ends at column 29, except for D without decimals, which
    // uses the full width.
    const Case cases[] = {
        {"1234", 'C', 3, 0, -1, "***"},
        {"12", 'C', 5, 0, 0, "   12"},
        {"-5.7", 'C', 4, 0, 0, "  -5"},
        {"1.25", 'C', 5, 2, 0, "  125"},
        {"0.29", 'C', 5, 2, 0, "   29"},
        {"1.257", 'C', 5, 2, 0, "  125"},
        {"2.675", 'C', 5, 2, 0, "  267"},
        {"-0.29", 'C', 5, 2, 0, "  -29"},
        {"1500000000", 'C', 10, 2, 0, "1500000000"},
        {"1600000000", 'C', 10, 3, 0, "1600000000"},
        {"21.47", 'C', 10, 8, 0, "2147000000"},
        {"21.470000001", 'C', 10, 8, -1, "##########"},  // just above 2147000000
        {"-2147483648", 'C', 11, 0, 0, "-2147483648"},
        {"-2147483649", 'C', 11, 0, -1, "###########"},
        {"1E300", 'C', 10, 0, -1, "##########"},
        {"1E300", 'C', 10, 2, -1, "##########"},
        {"1", 'C', 5, 16, -1, "#####"},
        {"1", 'C', 5, -1, -1, "#####"},
        {"1", 'A', 3, 1, 0, " 10"},  // any other letter writes as C
        {"12", 'C', 31, 0, 0, std::string(27, ' ') + "12  "},
        // D: fixed point; with 0 decimals the point goes.
        {"12", 'D', 8, 0, 0, "      12"},
        {"12", 'D', 8, 2, 0, "   12.00"},
        {"-0.5", 'D', 6, 1, 0, "  -0.5"},
        {"1500000000", 'D', 8, 2, 0, "********"},
        {"12", 'D', 31, 2, 0, std::string(24, ' ') + "12.00  "},
        {"12", 'D', 31, 0, 0, std::string(29, ' ') + "12"},
    };
    for (const Case& c : cases) {
        // Reading as D with 0 decimals leaves the value unscaled, so c.decimals acts on the output
        // alone.
        const Converted out = convert(c.value, 0, 'D', c.width, c.decimals, c.type);
        EXPECT_EQ(out.status, c.status) << c.value << " " << c.type << c.width << "." << c.decimals;
        EXPECT_EQ(out.field, c.expected) << c.value << " " << c.type << c.width << "." << c.decimals;
    }
}

TEST(FieldValuesTest, CharacterRealsGiveUpDecimalsBeforeTheyOverflow) {
    // Written from 8-byte reals, so that 1/3 is the double nearest to it.
    const auto real = [](double value) {
        // Writes the double as the little-endian bytes of an F field. A text field could not be
        // relied on to carry 1/3 with all its bits.
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof value);
        std::string field;
        for (int i = 0; i < 8; ++i) field += static_cast<char>((word >> (8 * i)) & 0xFF);
        return field;
    };
    struct Case {
        double value;
        int width;
        int decimals;
        std::string expected;
    };
    // 2.5 with 15 decimals needs 17 columns, so in 16 it keeps 14. For 999.96 in 5 columns, 2
    // decimals need 6 columns, and 1 decimal rounds to 1000.0, again 6; without decimals the point
    // goes too and " 1000" fits. Each count rounds the original value afresh, not the previous
    // text.
    const Case cases[] = {
        {2.5, 16, 15, "2.50000000000000"},
        {-1.0 / 3.0, 16, 15, "-.33333333333333"},
        {1.0 / 3.0, 16, 15, ".333333333333333"},
        {123456789012345.0, 16, 2, " 123456789012345"},
        {1500000000.0, 8, 2, "********"},
        {12345678.0, 8, 0, "12345678"},
        {-1234567.0, 8, 1, "-1234567"},
        {-12345678.0, 8, 1, "********"},
        {99.96, 5, 2, "99.96"},
        {999.96, 5, 2, " 1000"},  // rounded to the decimals that fit
    };
    for (const Case& c : cases) {
        const Converted out = convert(real(c.value), 0, 'F', c.width, c.decimals, 'D');
        // The status is 0 even for the rows of asterisks: a D field that is too narrow is no
        // failure.
        EXPECT_EQ(out.status, 0) << c.expected;
        EXPECT_EQ(out.field, c.expected) << c.value << " D" << c.width << "." << c.decimals;
    }
}

// A number too wide for a D field's fixed-point form, in exponent form: whole
// when its shortest exact text fits, else rounded to the digits that fit;
// never asterisks for a finite number in 16 columns.
TEST(FieldValuesTest, WideRealsInExponentForm) {
    struct Case {
        double value;
        int width;
        ExponentForm form;
        std::string expected;
    };
    // A three-digit exponent takes 5 columns, "E+308", and a two-digit one 4. So 12345678901234567
    // in 16 columns has 12 left for sign, digits and point and becomes 1.2345678901E+16. At the
    // largest double, 11 columns leave 1.797693134; the nearest value, 1.797693135E+308, would be
    // refused by parse_real_text.
    const Case cases[] = {
        {1e20, 16, ExponentForm::Whole, "         1.0E+20"},
        {1e16, 16, ExponentForm::Whole, "         1.0E+16"},
        {-1e300, 16, ExponentForm::Whole, "       -1.0E+300"},
        {2.5e-7, 16, ExponentForm::Whole, "         2.5E-07"},
        {-1.7976931348623157e308, 29, ExponentForm::Whole, "     -1.7976931348623157E+308"},
        {12345678901234567.0, 16, ExponentForm::Rounded, "1.2345678901E+16"},
        {-1.7976931348623157e308, 16, ExponentForm::Rounded, "-1.79769313E+308"},
        // Rounding to nearest would pass the largest double, which no reader
        // takes back: the last digit is rounded toward zero, in either sign.
        {1.7976931348623157e308, 16, ExponentForm::Rounded, "1.797693134E+308"},
        {-1.7976931348623157e308, 17, ExponentForm::Rounded, "-1.797693134E+308"},
        {1.7976931348623157e308, 22, ExponentForm::Rounded, "1.797693134862315E+308"},
        {1.7976931348623157e308, 9, ExponentForm::Rounded, "1.79E+308"},
        {-1.7976931348623157e308, 9, ExponentForm::Rounded, "-1.7E+308"},
        {1.7976931348623157e308, 8, ExponentForm::Rounded, "1.7E+308"},
        // Away from the largest double a number still rounds to nearest.
        {1.7976931348623157e307, 16, ExponentForm::Rounded, "1.797693135E+307"},
        {-1.7976931348623157e-308, 17, ExponentForm::Rounded, "-1.797693135E-308"},
        // A wider field holds the number in its first 29 columns.
        {1e20, 32, ExponentForm::Whole, std::string(22, ' ') + "1.0E+20" + "   "},
        {1e20, 5, ExponentForm::NotWritten, "*****"},
        {std::numeric_limits<double>::infinity(), 16, ExponentForm::NotWritten, std::string(16, '*')},
        {std::numeric_limits<double>::quiet_NaN(), 16, ExponentForm::NotWritten, std::string(16, '*')},
    };
    for (const Case& c : cases) {
        // The field starts as asterisks, which the NotWritten rows expect to find unchanged.
        std::string field(static_cast<std::size_t>(c.width), '*');
        EXPECT_EQ(write_real_in_exponent_form(c.value, field.data(), c.width), c.form) << c.value;
        EXPECT_EQ(field, c.expected) << c.value;
        // Read back, a whole one is the number itself, a rounded one a number.
        if (c.form == ExponentForm::NotWritten) continue;
        bool error = false;
        const double back = parse_real_text(field, error);
        EXPECT_FALSE(error) << field;
        // Equality is asked of Whole alone, since a rounded text stands for a neighbouring number.
        if (c.form == ExponentForm::Whole) {
            EXPECT_EQ(back, c.value) << field;
        }
    }
}

// The writer starts at the most decimals that can fit instead of trying
// every count from the requested one down: the same fields as that search.
TEST(FieldValuesTest, CharacterRealsTakeTheMostDecimalsThatFit) {
    // The seed is fixed, but the standard leaves the algorithms of the distributions to the
    // library, so the drawn values may differ between platforms. The checks below therefore depend
    // on no particular draw.
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 14), width(1, 16), decimals(0, 15);
    const double edges[] = {0.0, -0.0, 99.9999999, -99.9999999, 9.5, -0.00000004, 0.00000004, 999999.5, 1e15};
    int compared = 0;
    // The first 9 * 16 rounds pair each edge value with each width from 1 to 16; the rest are
    // random, with magnitudes up to 1e14.
    for (int i = 0; i < 20000; ++i) {
        const double value = i < 9 * 16 ? edges[i % 9] : mantissa(random) * std::pow(10.0, exponent(random));
        const int w = i < 9 * 16 ? i / 9 + 1 : width(random);
        const int d = decimals(random);
        std::string expected;
        // The plain search: from the requested decimals down to 1, the first count whose text fits
        // is kept. An overflowing field is all asterisks, so its first character is enough to
        // tell.
        for (int k = d; k > 0 && expected.empty(); --k) {
            const std::string text = format_fixed(value, w, k);
            if (text.front() != '*') expected = text;
        }
        if (expected.empty()) continue;  // the no-decimals form, unchanged
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof value);
        std::string field;
        for (int b = 0; b < 8; ++b) field += static_cast<char>((word >> (8 * b)) & 0xFF);
        EXPECT_EQ(convert(field, 0, 'F', w, d, 'D').field, expected) << value << " D" << w << "." << d;
        ++compared;
    }
    // Rounds in which no decimal fits, or none was asked for, are skipped; this makes sure that
    // enough rounds were really compared.
    EXPECT_GT(compared, 5000);
}

TEST(FieldValuesTest, WritesBinaryFields) {
    struct Case {
        const char* value;
        char type;
        int width;
        int decimals;
        int status;
        std::string expected;
    };
    const Case cases[] = {
        {"-5.7", 'I', 4, 0, 0, bytes({0xFB, 0xFF, 0xFF, 0xFF})},
        {"1.25", 'I', 4, 2, 0, bytes({0x7D, 0, 0, 0})},
        {"2147000000", 'I', 4, 0, 0, bytes({0xC0, 0x9E, 0xF8, 0x7F})},
        {"2147000001", 'I', 4, 0, -1, "####"},
        {"-3E9", 'I', 4, 0, -1, "####"},
        {"1500000000", 'I', 4, 2, 0, bytes({0x00, 0x2F, 0x68, 0x59})},  // not scaled
        {"5", 'I', 2, 0, -1, "##"},
        {"1.5", 'F', 8, 0, 0, bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {"1.5", 'F', 4, 0, 0, bytes({0, 0, 0xC0, 0x3F})},
        {"-2", 'F', 6, 0, 0, bytes({0, 0, 0, 0xC0}) + "##"},
        {"1E300", 'F', 4, 0, -1, "####"},
        {"1.5", 'F', 2, 0, -1, "##"},
    };
    for (const Case& c : cases) {
        // The value passes through a D field, so the decimals here belong to the output only.
        const Converted out = convert(c.value, 0, 'D', c.width, c.decimals, c.type);
        EXPECT_EQ(out.status, c.status) << c.value << " " << c.type << c.width;
        EXPECT_EQ(out.field, c.expected) << c.value << " " << c.type << c.width;
    }
}

// A 4-byte real as its field: little-endian bytes of the float.
std::string float_field(float value) {
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    // Each byte is masked out of the word by shifts, so the host's byte order plays no part. The
    // last one needs no mask because the word has 32 bits.
    return bytes({static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF),
                  static_cast<int>((word >> 16) & 0xFF), static_cast<int>(word >> 24)});
}

std::string double_field(double value) {
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    std::string field;
    for (int i = 0; i < 8; ++i) field += static_cast<char>((word >> (8 * i)) & 0xFF);
    return field;
}

TEST(FieldValuesTest, FourByteRealsScaleFromTheirOwnDigits) {
    // Integer outputs with decimals: the float's shortest text is scaled, so
    // 2.62f (2.619999885559082 as a double) gives 2620, not 2619.
    struct Case {
        float value;
        char type;
        int width;
        int decimals;
        int status;
        std::string expected;
    };
    // 3.215f with 2 decimals is 321.5 from its shortest text and is cut to 321. 2147000 with 3
    // decimals just reaches the limit of 2147000000, and 2147001 would give 2147001000, so it
    // fails. 0x6E, 0x06 is 0x066E, that is 1646.
    const Case cases[] = {
        {2.62f, 'C', 10, 3, 0, "      2620"},
        {2.62f, 'C', 10, 2, 0, "       262"},
        {22.8f, 'C', 10, 2, 0, "      2280"},
        {3.215f, 'C', 10, 3, 0, "      3215"},
        {3.215f, 'C', 10, 2, 0, "       321"},  // truncated, not rounded
        {-3.215f, 'C', 10, 3, 0, "     -3215"},
        {17.02f, 'C', 6, 2, 0, "  1702"},
        {0.1f, 'C', 5, 3, 0, "  100"},
        {16.46f, 'I', 4, 2, 0, bytes({0x6E, 0x06, 0, 0})},  // 1646
        {2147000.0f, 'C', 10, 3, 0, "2147000000"},
        {2147001.0f, 'C', 10, 3, -1, "##########"},
        {1500000000.0f, 'C', 10, 2, 0, "1500000000"},  // the missing value is not scaled
    };
    for (const Case& c : cases) {
        const Converted out = convert(float_field(c.value), 0, 'F', c.width, c.decimals, c.type);
        EXPECT_EQ(out.status, c.status) << c.value << " " << c.type << c.decimals;
        EXPECT_EQ(out.field, c.expected) << c.value << " " << c.type << c.decimals;
    }

    // 8-byte reals keep their own digits: the widened float is a different
    // number and keeps its last digit cut.
    EXPECT_EQ(convert(double_field(2.62), 0, 'F', 10, 3, 'C').field, "      2620");
    // Widening 2.62f gives 2.619999885559082, and as an 8-byte real that is taken at its word:
    // 2619.99... is cut to 2619.
    EXPECT_EQ(convert(double_field(static_cast<double>(2.62f)), 0, 'F', 10, 3, 'C').field, "      2619");
    EXPECT_EQ(convert(double_field(static_cast<double>(22.8f)), 0, 'F', 10, 2, 'C').field, "      2279");
}

// "029" is read as 0.29 and has to come back as 29, although multiplying by 100 in doubles falls
// just short of it. A writer that cut the bare product would lose one with each pass.
TEST(FieldValuesTest, CharacterFieldSurvivesReadAndWrite) {
    // A C field with 2 decimals read and written again keeps its digits.
    for (const char* field : {"029", "125", "267", "001", "-29"}) {
        const Converted out = convert(field, 2, 'C', 3, 2, 'C');
        EXPECT_EQ(out.status, 0) << field;
        // The integer output has no leading zeros, so "029" comes back as " 29" and "001" as "
        // 1".
        std::string expected = std::to_string(std::stoi(field));
        expected.insert(0, 3 - expected.size(), ' ');
        EXPECT_EQ(out.field, expected) << field;
    }
}

// For "  1275" at scale 2 the real is 12.75. Written with 2 decimals it is 1275 again, with 1 it
// is cut to 127 and with 3 it is 12750, which no longer fits the 4-column field. Both routes must
// agree on each of these, the overflow included.
TEST(FieldValuesTest, CharacterIntegersKeptAtTheirScaleAsThroughAReal) {
    // C to C or I, straight and through an 8-byte real: the same status and
    // the same bytes (at the same scale the converter takes a shortcut).
    std::vector<std::string> fields = {"  1275", " -570", "+12", "V5", "R12", " 12.5", "1.", "12a", "", "   ",
                                       "999999999", "-99999999", "2147000000", "2147000001", "-2147483648",
                                       "12345", "0", "-0", " 1 2"};
    std::mt19937 random(26);
    for (int i = 0; i < 2000; ++i) {
        // Whole numbers from -1000000 to 1000000 with up to two blanks in front, at most 10
        // characters. They include negative ones and ones too wide for the 4-column output.
        std::string field = std::to_string(static_cast<int>(random() % 2000001) - 1000000);
        field.insert(0, random() % 3, ' ');
        fields.push_back(field);
    }
    for (const std::string& field : fields) {
        for (int scale = 0; scale <= 3; ++scale) {
            const Converted real = convert(field, scale, 'C', 8, 0, 'F');
            // The equal scale is tried along with its neighbours on both sides, so the shortcut
            // and the ordinary path are both held to the detour. The lower end stops at 0 because
            // negative decimals are refused.
            for (int decimals = std::max(scale - 1, 0); decimals <= scale + 1; ++decimals) {
                // Four outputs: a roomy field, one that overflows easily, one wider than the 29
                // columns a number uses, and a binary integer.
                for (const auto& [type, width] :
                     {std::pair{'C', 9}, std::pair{'C', 4}, std::pair{'C', 31}, std::pair{'I', 4}}) {
                    const Converted straight = convert(field, scale, 'C', width, decimals, type);
                    const std::string where = "[" + field + "] " + std::to_string(scale) + " to " +
                                              std::to_string(decimals) + type + std::to_string(width);
                    // A field that cannot be read has no real to send on the detour, so only the
                    // refusal of the direct route is checked.
                    if (real.status != 0) {
                        EXPECT_EQ(straight.status, -1) << where;
                        continue;
                    }
                    const Converted detour = convert(real.field.substr(0, 8), 0, 'F', width, decimals, type);
                    EXPECT_EQ(straight.status, detour.status) << where;
                    // When both routes fail, this also requires that they leave the same bytes
                    // behind, asterisks or untouched '#'.
                    EXPECT_EQ(straight.field, detour.field) << where;
                }
            }
        }
    }
}

TEST(FieldValuesTest, NotANumberCannotBeWrittenAsInteger) {
    // Spells the double 0x7FF8000000000000, a quiet NaN. Converting a NaN to an integer type is
    // undefined in C++, so the converter must refuse it before any cast.
    const std::string nan_bytes = bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x7F});
    EXPECT_EQ(convert(nan_bytes, 0, 'F', 5, 0, 'C').status, -1);
    EXPECT_EQ(convert(nan_bytes, 0, 'F', 4, 0, 'I').status, -1);
}

TEST(FieldValuesTest, AlphabeticFieldIsCopiedWhateverTheOutputType) {
    for (char type : {'A', 'I', 'F', 'C'}) {
        EXPECT_EQ(convert("ABCDEFGHIJ", 0, 'A', 8, 0, type).field, "ABCDEFGH") << type;
        EXPECT_EQ(convert("ABC", 0, 'A', 5, 0, type).field, "ABC  ") << type;
        EXPECT_EQ(convert("ABC", 0, 'A', 5, 0, type).status, 0) << type;
    }
}

TEST(FieldValuesTest, FieldsSitAtTheirStartsAndNothingElseIsTouched) {
    const std::string record = "xx  125yy";
    // Positions count from 1. Columns 3 to 7 hold "  125", which 2 decimals make 1.25; with 3
    // decimals it is written as 1250, right-justified in columns 2 to 7. The first and last '#'
    // must survive.
    std::string output(8, '#');
    EXPECT_EQ(convert_field_value(record, 3, 5, 2, 'C', output, 2, 6, 3, 'C'), 0);
    EXPECT_EQ(output, "#  1250#");

    // A failing input leaves the output as it was.
    output.assign(8, '#');
    EXPECT_EQ(convert_field_value(" 12X ", 1, 5, 2, 'C', output, 2, 6, 0, 'C'), -1);
    EXPECT_EQ(output, "########");
}

// A field must start at 1 or later and end inside its buffer. Input 3 + 4 - 1 = 6 passes the 5
// characters, and outputs 6 + 4 - 1 = 9 and 5 + 5 - 1 = 9 pass the 8 bytes. The last row shows
// that plain copying obeys the same limits.
TEST(FieldValuesTest, FieldsOutsideTheirBuffersFail) {
    std::string output(8, '#');
    EXPECT_EQ(convert_field_value("12345", 3, 4, 0, 'C', output, 1, 4, 0, 'C'), -1);
    EXPECT_EQ(convert_field_value("12345", 0, 2, 0, 'C', output, 1, 4, 0, 'C'), -1);
    EXPECT_EQ(convert_field_value("12345", 1, 5, 0, 'C', output, 6, 4, 0, 'C'), -1);
    EXPECT_EQ(convert_field_value("12345", 1, 5, 0, 'A', output, 5, 5, 0, 'A'), -1);
    EXPECT_EQ(output, "########");
}

TEST(FieldValuesTest, ParseRealText) {
    struct Case {
        const char* text;
        bool error;
        double expected;
    };
    // Blanks around the number and an empty text are fine, blanks inside it are not. Underflow
    // reads as 0, while overflow is an error that returns InvalidValue. The last row has more
    // digits than 64 bits hold and must still equal the compiler's own reading of the literal.
    const Case cases[] = {
        {"", false, 0.0},
        {"    ", false, 0.0},
        {"  12  ", false, 12.0},
        {"+5", false, 5.0},
        {"5.", false, 5.0},
        {"00.", false, 0.0},
        {"0.29", false, 0.29},
        {"1.5D-2", false, 0.015},
        {"1.5E+2", false, 150.0},
        {"2EV3", false, 2000.0},  // the exponent is a variable-number text
        {"-1E-400", false, 0.0},  // too small to hold
        {"1E400", true, InvalidValue},
        // The largest double and the texts either side of its rounding edge.
        {"1.7976931348623157E+308", false, std::numeric_limits<double>::max()},
        {"-1.7976931348623157E+308", false, -std::numeric_limits<double>::max()},
        {"1.797693134E+308", false, 1.797693134e308},
        {"1.797693135E+308", true, InvalidValue},
        {"-1.797693135E+308", true, InvalidValue},
        {"1E+309", true, InvalidValue},
        {"-1E+309", true, InvalidValue},
        {"1 2", true, InvalidValue},
        {"5+", true, InvalidValue},
        {"-", true, InvalidValue},
        {"1.2.3", true, InvalidValue},
        {"1E2X", true, InvalidValue},
        {"12345678901234567890123456789", false, 12345678901234567890123456789.0},
    };
    for (const Case& c : cases) {
        bool error = false;
        const double value = parse_real_text(c.text, error);
        EXPECT_EQ(error, c.error) << '"' << c.text << '"';
        EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
    }
}

TEST(FieldValuesTest, ParseInt64Text) {
    // The parser returns InvalidValue converted to 64 bits, so the expected values need the same
    // cast.
    constexpr auto kInvalid = static_cast<std::int64_t>(InvalidValue);
    struct Case {
        const char* text;
        bool error;
        std::int64_t expected;
    };
    // Stricter than parse_real_text: the last character must be a digit, so "5 " and a blank text
    // fail, while an empty text is still 0. The two ends of the 64-bit range are read exactly, and
    // 9223372036854775808 is valid only with a minus sign.
    const Case cases[] = {
        {"", false, 0},
        {"123", false, 123},
        {"  +5", false, 5},
        {"-00000012345", false, -12345},
        {"9223372036854775807", false, std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", false, std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", true, kInvalid},
        {"99999999999999999999", true, kInvalid},
        {"5 ", true, kInvalid},  // a blank after the digits
        {"   ", true, kInvalid},
        {"-", true, kInvalid},
        {"1-", true, kInvalid},
        {"12a", true, kInvalid},
        {"1.5", true, kInvalid},
    };
    for (const Case& c : cases) {
        bool error = false;
        const std::int64_t value = parse_int64_text(c.text, error);
        EXPECT_EQ(error, c.error) << '"' << c.text << '"';
        EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace kalv::core
