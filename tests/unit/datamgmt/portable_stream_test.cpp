// The portable file's stream, numbers and strings: values as the format's
// writers produce them, equal to R's reading of the same files.
#include "datamgmt/portable/portable_stream.h"

#include "core/cases/field_values.h"
#include "portable_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <string>

namespace kalv::datamgmt {
namespace {

// Tests the portable reader from the bottom up: numbers, strings and lines first, then header,
// variable and label records, missing codes and dates. Reads return Ok, Invalid or End and hand
// the value back by reference. Numbers are in base 30, with A as 10 up to T as 29, and end in a
// slash; a string is its length followed by that many characters. Records are read in order from
// one stream, where the reader of one record also consumes the tag that opens the next.
TEST(PortableStreamTest, RealsOfTheFullSyntax) {
    struct Case {
        const char* text;
        double value;
    };
    // 1E is 30+14 = 44 and 1.F is 1 + 15/30. An exponent is a power of 30 and itself in base 30:
    // 2+2 is 2*900 = 1800, and 83-5 is 243 / 30^5 = 0.00001. The missing value "*." and a number
    // beyond a double both give InvalidValue with Ok, since the text is well formed and reading
    // can go on.
    const Case cases[] = {
        {"1E/", 44.0},
        {"-A/", -10.0},
        {"2+2/", 1800.0},
        {"1.F/", 1.5},
        {"*.", core::InvalidValue},
        {"83-5/", 0.00001},
        {".3L34F/", 0.12345},
        {"-.7F/", -0.25},
        {"39IR-6/", 0.000123},
        {"6850QA888H+4/", 100000000000000163840.0},
        {"A9E17IR6IG+6J/", core::InvalidValue},  // beyond a double
        {"   0/", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortableStream stream(c.text);
        double value = -1.0;
        ASSERT_EQ(stream.read_real(value), PortableRead::Ok);
        EXPECT_EQ(value, c.value);
    }
    // The exact product 123456790123457 * 30^4 is 100000000000000170000. Doubles of this size are
    // 16384 apart, and the nearest is the one expected, so the scaling must not lose a step to
    // repeated rounding.
    EXPECT_EQ(portable_scaled_value(123456790123457ULL, 4), 100000000000000163840.0);
}

TEST(PortableStreamTest, IntegersMustBeWholeAndFit32Bits) {
    struct Case {
        const char* text;
        PortableRead read;
        int value;
    };
    // Counts and lengths come through this read, so it is stricter than read_real: a fraction, the
    // missing value and anything over 2147483647 are Invalid. A blank inside the digits, a letter
    // above T or no digit at all is Invalid too, while text that stops before the slash is End.
    const Case cases[] = {
        {"1E/", PortableRead::Ok, 44},
        {"-1E/", PortableRead::Ok, -44},
        {"1.F/", PortableRead::Invalid, 0},
        {"*.", PortableRead::Invalid, 0},
        {"3A0OKKK/", PortableRead::Invalid, 0},  // 2430666620
        {"A9E17IR6IG+6J/", PortableRead::Invalid, 0},
        {"1E", PortableRead::End, 0},     // the file ends inside the number
        {"1E 2/", PortableRead::Invalid, 0},
        {"1X/", PortableRead::Invalid, 0},
        {"/", PortableRead::Invalid, 0},
        {"+/", PortableRead::Invalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortableStream stream(c.text);
        int value = 0;
        const PortableRead read = stream.read_integer(value);
        EXPECT_EQ(read, c.read);
        if (c.read == PortableRead::Ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(PortableStreamTest, LinesArePaddedToEightyAndStringsCrossThem) {
    // A string of 5 running over a line written without its two trailing
    // blanks, with LF, CR LF or CR line ends alike; then the data's end.
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // The first line has 74+4 = 78 characters and is padded with two blanks, which count as
        // part of the string: "ab", two blanks, then "c" from the next line. The blanks before the
        // 5 are skipped.
        PortableStream stream(std::string(74, ' ') + "5/ab" + end + "cd" + end + "Z");
        std::string value;
        ASSERT_EQ(stream.read_string(value), PortableRead::Ok);
        EXPECT_EQ(value, "ab  c");
        // The question consumes nothing, as 'd' is still there afterwards. After it, the padding
        // and the closing Z count as the end.
        EXPECT_FALSE(stream.at_data_end());
        char c = 0;
        ASSERT_TRUE(stream.next_char(c));
        EXPECT_EQ(c, 'd');
        EXPECT_TRUE(stream.at_data_end());
    }
    // The line is exactly 80 long, so just three characters remain for a string of 9. That is
    // Invalid, not End.
    PortableStream beyond(std::string(75, ' ') + "9/abc");
    std::string value;
    EXPECT_EQ(beyond.read_string(value), PortableRead::Invalid);
    PortableStream negative("-1/abc");
    EXPECT_EQ(negative.read_string(value), PortableRead::Invalid);
}

// A file is read in parts of 1 MiB: a CR LF split between two parts is one
// line end, and an unfinished line waits for the next part.
TEST(PortableStreamTest, AFileReadInPartsGivesTheSameStream) {
    for (const char* end : {"\r\n", "\r"}) {
        // The first line of 15 characters puts a CR of the 78-character
        // lines at the last byte of the first part (1048575).
        std::string file = std::string(15, 'x') + end;
        while (file.size() < (1u << 20) + 1000) file += std::string(77, 'y') + "z" + end;
        file += "tail";
        std::istringstream in(file);
        PortableStream parts(in, file.size());
        PortableStream whole(file);
        EXPECT_EQ(parts.remaining(), whole.remaining()) << testing::PrintToString(end);
        for (char a = 0, b = 0; whole.next_char(a);) {
            ASSERT_TRUE(parts.next_char(b));
            ASSERT_EQ(a, b) << whole.position();
        }
    }
}

}  // namespace
}  // namespace kalv::datamgmt

namespace kalv::datamgmt {
namespace {

// Random text over the characters numbers and strings are made of: every
// read ends in a value, the end or a refusal, and each consumes input.
TEST(PortableStreamTest, CorruptedTextEndsEveryRead) {
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTZ+-./* \r\n";
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::string text;
        unsigned state = seed;
        const std::size_t length = 1 + seed * 7 % 400;
        for (std::size_t i = 0; i < length; ++i) {
            // A fixed generator gives the same text on every run; unsigned overflow wraps by
            // definition. The upper bits are taken because the low ones repeat after a short
            // cycle.
            state = state * 1103515245u + 12345u;
            text += kAlphabet[(state >> 16) % kAlphabet.size()];
        }
        PortableStream stream(text);
        int reads = 0;
        while (stream.remaining() > 0) {
            const std::size_t before = stream.remaining();
            double real = 0.0;
            int integer = 0;
            std::string value;
            PortableRead read = PortableRead::Ok;
            switch (reads++ % 3) {
                case 0: read = stream.read_real(real); break;
                case 1: read = stream.read_integer(integer); break;
                default: read = stream.read_string(value); break;
            }
            if (read == PortableRead::End) break;
            // A refused read must also consume something, or a caller that goes on after Invalid
            // would loop forever.
            ASSERT_LT(stream.remaining(), before) << seed;
            if (read == PortableRead::Ok) {
                // A string cannot be longer than what the stream still held, whatever length the
                // text declares.
                EXPECT_LE(value.size(), before);
            }
        }
    }
}

}  // namespace
}  // namespace kalv::datamgmt

namespace kalv::datamgmt {
namespace {

// A header as the format lays it out: a splash and a character table
// before the signature, then the records.
std::string header_text(const std::string& records) {
    // The signature ends at 200+256+8 = 464. After it come one character, the date as a string of
    // 8 and the time as a string of 6. The closing 1 is already the tag of the product record, so
    // the records passed in start with its length.
    return std::string(200, 'x') + std::string(256, '0') + "SPSSPORTA8/202401156/1230451" + records;
}

TEST(PortableStreamTest, HeaderRecordsInEitherOrder) {
    const std::string product = "E/GNU pspp 1.6.2";  // 14 characters: "E/" is 14 in base 30
    struct Case {
        std::string records;
        PortableRead read;
    };
    // Tag 4 holds the variable count, 5 the precision, which must be B (11), and 6 the weight
    // variable. The header ends at the 7 that opens the first variable record, so any other tag
    // there is refused, as is a 7 that comes before both count and precision.
    const Case cases[] = {
        {product + "47/5B/7", PortableRead::Ok},
        {product + "21/a61/w47/5B/7", PortableRead::Ok},  // weight before the count
        {product + "47/5B/21/a31/b61/w7", PortableRead::Ok},
        {product + "47/5C/7", PortableRead::Invalid},     // another precision
        {product + "47/7", PortableRead::Invalid},
        {product + "7", PortableRead::Invalid},            // no count
        {product + "4-1/5B/7", PortableRead::Invalid},
        {product + "47/5B/8", PortableRead::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        PortableStream stream(header_text(c.records));
        PortableHeader header;
        EXPECT_EQ(read_portable_header(stream, header), c.read);
        if (c.read == PortableRead::Ok) {
            EXPECT_EQ(header.date, " on 15-01-2024.");
            EXPECT_EQ(header.variable_count, 7);
            EXPECT_EQ(header.product, "GNU pspp 1.6.2");
        }
    }
    PortableStream optional(header_text(product + "47/5B/21/a31/b61/w7"));
    PortableHeader header;
    ASSERT_EQ(read_portable_header(optional, header), PortableRead::Ok);
    EXPECT_EQ(header.author, "a");
    EXPECT_EQ(header.weight, "w");
    PortableStream unsigned_file(std::string(500, 'x'));
    EXPECT_EQ(read_portable_header(unsigned_file, header), PortableRead::Invalid);
}

}  // namespace
}  // namespace kalv::datamgmt

namespace kalv::datamgmt {
namespace {

TEST(PortableStreamTest, FormatCodesGiveTheVariableKind) {
    for (int code : {1, 2}) EXPECT_EQ(portable_format_kind(code), PortableKind::Text) << code;
    for (int code : {3, 4, 5, 12, 15, 17, 21, 25, 26, 27, 31, 37, 40})
        EXPECT_EQ(portable_format_kind(code), PortableKind::Numeric) << code;
    for (int code : {20, 22, 24, 28, 30, 38, 39, 41}) EXPECT_EQ(portable_format_kind(code), PortableKind::Date) << code;
    for (int code : {0, 13, 14, 18, 19, 42, -1}) EXPECT_EQ(portable_format_kind(code), PortableKind::Unknown) << code;
}

TEST(PortableStreamTest, VariableRecordsWithMissingValuesAndLabels) {
    // INCOME: F10.2 with the codes 99, 98, 97, a range 900 THRU 999 and a label.
    PortableStream numeric("0/6/INCOME5/A/2/5/A/2/839/838/837/B100/139/CG/Household incomeD");
    PortableVariable variable;
    char next = 0;
    bool empty_name = false;
    ASSERT_EQ(read_portable_variable(numeric, variable, next, empty_name), PortableRead::Ok);
    EXPECT_EQ(variable.name, "INCOME");
    EXPECT_EQ(variable.width, 0);
    EXPECT_EQ(variable.format_code, 5);
    EXPECT_EQ(variable.format_width, 10);
    EXPECT_EQ(variable.format_decimals, 2);
    ASSERT_EQ(variable.missing.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(variable.missing[static_cast<std::size_t>(i)].tag, '8');
        EXPECT_EQ(variable.missing[static_cast<std::size_t>(i)].lo, 99 - i);
    }
    EXPECT_EQ(variable.missing[3].tag, 'B');
    EXPECT_EQ(variable.missing[3].lo, 900);
    EXPECT_EQ(variable.missing[3].hi, 999);
    EXPECT_EQ(variable.label, "Household income");
    EXPECT_EQ(next, 'D');

    // S: A8 with the string missing value "xyz", then 'LO THRU -1' and '5 THRU HI' on no variable.
    PortableStream text("8/1/S1/8/0/1/8/0/83/xyz7");
    ASSERT_EQ(read_portable_variable(text, variable, next, empty_name), PortableRead::Ok);
    EXPECT_EQ(variable.width, 8);
    EXPECT_EQ(variable.text_missing, (std::vector<std::string>{"xyz"}));
    EXPECT_EQ(next, '7');

    // Tag 9 carries just the upper bound and A just the lower. The variable is reused from the
    // reads above, so a count of 2 also shows that old missing values are cleared.
    PortableStream ranges("0/1/A5/8/0/5/8/0/9-1/A5/F");
    ASSERT_EQ(read_portable_variable(ranges, variable, next, empty_name), PortableRead::Ok);
    ASSERT_EQ(variable.missing.size(), 2u);
    EXPECT_EQ(variable.missing[0].tag, '9');
    EXPECT_EQ(variable.missing[0].hi, -1);
    EXPECT_EQ(variable.missing[1].tag, 'A');
    EXPECT_EQ(variable.missing[1].lo, 5);

    struct Case {
        const char* text;
        bool empty_name;
    };
    // Only a name length of zero sets empty_name; a negative length, an unreadable one or an
    // unknown tag after the formats does not. The flag is shared by the cases, so each read must
    // reset it.
    for (const Case& c : {Case{"0/0/5/8/0/5/8/0/F", true}, Case{"0/1/A5/8/0/5/8/0/G", false},
                          Case{"0/-1/A5/8/0/5/8/0/F", false}, Case{"0/Z/A", false}}) {
        SCOPED_TRACE(c.text);
        PortableStream bad(c.text);
        EXPECT_EQ(read_portable_variable(bad, variable, next, empty_name), PortableRead::Invalid);
        EXPECT_EQ(empty_name, c.empty_name);
    }
}

}  // namespace
}  // namespace kalv::datamgmt

namespace kalv::datamgmt {
namespace {

TEST(PortableStreamTest, MissingValuesBecomeTheCodesTheDictionaryHolds) {
    using M = PortableVariable::Missing;
    struct Case {
        const char* what;
        std::vector<M> missing;
        double smallest;
        double largest;
        bool has_md1;
        double md1;
        bool has_md2;
        double md2;
        std::vector<std::string> not_kept;
    };
    // The dictionary holds one whole code, md1, and one threshold, md2. A positive md2 takes in
    // everything from it upwards, a negative one everything from it downwards, so a threshold must
    // not reach the valid values between smallest and largest. On the 1-5 scale 7 becomes md1 and
    // 8 the threshold that also covers 9. LO THRU 5 has no such form, as a threshold of 5 would
    // point upwards. In the last case 50 already covers 60 THRU 70.
    const Case cases[] = {
        // Income: 98 as a threshold would make 1234.56 missing.
        {"99, 98, 97 on incomes", {{'8', 99, 99}, {'8', 98, 98}, {'8', 97, 97}}, -2.5, 1234.56, true, 99, false, 0,
         {"98", "97"}},
        {"7, 8, 9 on a 1-5 scale", {{'8', 7, 7}, {'8', 8, 8}, {'8', 9, 9}}, 1, 5, true, 7, true, 8, {}},
        {"900 THRU 999", {{'B', 900, 999}}, 1, 3, false, 0, true, 900, {}},
        {"LO THRU -1", {{'9', -1, -1}}, -0.25, 1.5, false, 0, true, -1, {}},
        {"9.5 is no code", {{'8', 9.5, 9.5}}, -7, 5, false, 0, false, 0, {"9.5"}},
        {"a range across 0", {{'B', -5, 5}}, 10, 20, false, 0, false, 0, {"-5 THRU 5"}},
        {"LO THRU 5", {{'9', 5, 5}}, 10, 20, false, 0, false, 0, {"LO THRU 5"}},
        {"5 THRU HI beyond a double", {{'A', core::InvalidValue, core::InvalidValue}}, 1, 2, false, 0, false, 0,
         {"(beyond a double) THRU HI"}},
        {"the first kept candidate", {{'8', 0, 0}, {'A', 50, 50}, {'B', 60, 70}}, 1, 5, true, 0, true, 50,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortableVariable variable;
        variable.missing = c.missing;
        const PortableMissingCodes codes = choose_missing_codes(variable, true, c.smallest, c.largest);
        EXPECT_EQ(codes.has_md1, c.has_md1);
        if (c.has_md1) {
            EXPECT_EQ(codes.md1, c.md1);
        }
        EXPECT_EQ(codes.has_md2, c.has_md2);
        if (c.has_md2) {
            EXPECT_EQ(codes.md2, c.md2);
        }
        EXPECT_EQ(codes.not_kept, c.not_kept);
    }
}

}  // namespace
}  // namespace kalv::datamgmt

namespace kalv::datamgmt {
namespace {

TEST(PortableStreamTest, ValueLabelRecords) {
    std::vector<PortableVariable> variables(2);
    variables[0].name = "ID";
    variables[1].name = "SEX";
    variables[1].width = 1;
    PortableLabels labels;
    // One variable, ID, then two labels, each a value and a string. The result names variables by
    // their index in the vector, so ID is 0.
    PortableStream numeric("1/2/ID2/1/5/First2/6/Second");
    ASSERT_EQ(read_portable_labels(numeric, variables, labels), PortableRead::Ok);
    EXPECT_EQ(labels.variables, (std::vector<int>{0}));
    ASSERT_EQ(labels.labels.size(), 2u);
    EXPECT_EQ(labels.labels[1].value, 2);
    EXPECT_EQ(labels.labels[1].label, "Second");

    PortableStream text("1/3/SEX1/1/m4/male");
    ASSERT_EQ(read_portable_labels(text, variables, labels), PortableRead::Ok);
    EXPECT_EQ(labels.variables, (std::vector<int>{1}));
    EXPECT_EQ(labels.labels[0].text_value, "m");

    // More variables than are defined, a count no file can hold.
    for (const char* bad : {"3/2/ID2/ID2/ID0/", "1/2/ID3A0OKKK/", "1/2/IDA/1/1/x"}) {
        SCOPED_TRACE(bad);
        PortableStream stream(bad);
        EXPECT_NE(read_portable_labels(stream, variables, labels), PortableRead::Ok);
    }
}

}  // namespace
}  // namespace kalv::datamgmt

namespace kalv::datamgmt {
namespace {

TEST(PortableStreamTest, DatesFromSecondsSince1582) {
    EXPECT_EQ(portable_date_text(0), "10/14/1582");
    // 141442 * 86400 = 12220588800. The time of day is dropped, so the last second of the day
    // gives the same date.
    EXPECT_EQ(portable_date_text(12220588800.0), " 1/15/1970");  // 141442 days on
    EXPECT_EQ(portable_date_text(12220588800.0 + 86399), " 1/15/1970");
    EXPECT_EQ(portable_date_text(core::InvalidValue), std::string(10, ' '));
    // Checked before any conversion to a day number, which 1e300 would overflow; the result keeps
    // the field's width of 10.
    EXPECT_EQ(portable_date_text(1e300), std::string(10, ' '));
}

}  // namespace
}  // namespace kalv::datamgmt

namespace kalv::datamgmt {
namespace {

// The dictionary part of a file PSPP wrote: header, the seven variables
// with their formats, missing values and labels, and Id's value labels.
TEST(PortableStreamTest, DictionaryOfAFileWrittenByPspp) {
    PortableStream stream(portable_fixture("people.por"));
    PortableHeader header;
    ASSERT_EQ(read_portable_header(stream, header), PortableRead::Ok);
    EXPECT_EQ(header.product.substr(0, 14), "GNU pspp 1.6.2");
    EXPECT_EQ(header.variable_count, 7);
    std::vector<PortableVariable> variables;
    // The header has consumed the first 7, so the loop starts with it and then runs on the tag
    // each variable hands back.
    char next = '7';
    while (next == '7') {
        PortableVariable variable;
        bool empty_name = false;
        ASSERT_EQ(read_portable_variable(stream, variable, next, empty_name), PortableRead::Ok) << variables.size();
        variables.push_back(std::move(variable));
    }
    ASSERT_EQ(variables.size(), 7u);
    const char* names[] = {"ID", "INCOME", "SEX", "NAME", "BDATE", "SMALL", "BIG"};
    const PortableKind kinds[] = {PortableKind::Numeric, PortableKind::Numeric, PortableKind::Text, PortableKind::Text,
                                  PortableKind::Date,    PortableKind::Numeric, PortableKind::Numeric};
    for (std::size_t i = 0; i < variables.size(); ++i) {
        EXPECT_EQ(variables[i].name, names[i]);
        EXPECT_EQ(portable_format_kind(variables[i].format_code), kinds[i]) << names[i];
    }
    EXPECT_EQ(variables[1].format_decimals, 2);
    EXPECT_EQ(variables[1].label, "Household income");
    EXPECT_EQ(variables[3].width, 12);
    ASSERT_EQ(variables[0].missing.size(), 1u);
    EXPECT_EQ(variables[0].missing[0].tag, 'B');
    EXPECT_EQ(variables[1].missing.size(), 3u);
    ASSERT_EQ(next, 'D');
    PortableLabels labels;
    ASSERT_EQ(read_portable_labels(stream, variables, labels), PortableRead::Ok);
    EXPECT_EQ(labels.variables, (std::vector<int>{0}));
    ASSERT_EQ(labels.labels.size(), 2u);
    EXPECT_EQ(labels.labels[0].label, "First");
}

TEST(PortableStreamTest, HeadersAndVariablesOfEveryFixture) {
    struct Case {
        const char* file;
        int count;
        const char* weight;
        char after;  // the tag after the variable records
    };
    const Case cases[] = {
        {"formats.por", 8, "", 'F'},
        {"times.por", 2, "", 'F'},
        {"extras.por", 5, "W", 'E'},  // the weight record comes before the count
        {"extras-plain.por", 5, "", 'F'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PortableStream stream(portable_fixture(c.file));
        PortableHeader header;
        ASSERT_EQ(read_portable_header(stream, header), PortableRead::Ok);
        EXPECT_EQ(header.variable_count, c.count);
        EXPECT_EQ(header.weight, c.weight);
        int read = 0;
        char next = '7';
        // The loop follows the tags, not the header's count, so the comparison below checks one
        // against the other.
        while (next == '7') {
            PortableVariable variable;
            bool empty_name = false;
            ASSERT_EQ(read_portable_variable(stream, variable, next, empty_name), PortableRead::Ok) << read;
            EXPECT_NE(portable_format_kind(variable.format_code), PortableKind::Unknown) << variable.name;
            ++read;
        }
        EXPECT_EQ(read, c.count);
        EXPECT_EQ(next, c.after);
    }
}

}  // namespace
}  // namespace kalv::datamgmt
