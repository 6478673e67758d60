#include "core/text/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::core {
namespace {

// A blank-padded field of the given size.
std::string field(std::string text, std::size_t size) {
    text.resize(size, ' ');
    return text;
}

TEST(TextUtils, UppercaseOutsideQuotesLeavesQuotedPartsAlone) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"vars=a, b 'keep me' title", "VARS=A, B 'keep me' TITLE"},
        {"x''y 'a'b'c'", "X''Y 'a'B'c'"},
        {"open 'quote never closes", "OPEN 'quote never closes"},
        {"1.5e3 z", "1.5E3 Z"},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        uppercase_outside_quotes(text);
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

TEST(TextUtils, LowercaseChangesLettersOnly) {
    std::string text = "AbC 'XY' 12-Z";
    lowercase_text(text);
    EXPECT_EQ(text, "abc 'xy' 12-z");
}

TEST(TextUtils, SqueezeBlanksThreeModes) {
    struct Case {
        std::string input;
        char quote;
        std::string expected;  // before padding to the input's size
    };
    const Case cases[] = {
        // Double quote: every blank goes except those between double quotes.
        {R"( A B "C  D" E , F )", '"', R"(AB"C  D"E,F)"},
        // ... but a blank before a comma goes even inside quotes, repeatedly.
        {R"(X = "P  ,Q")", '"', R"(X="P,Q")"},
        {R"(A "B  C)", '"', R"(A"B  C)"},
        // Single quote: texts keep their blanks.
        {"IF  A = 'B  C' ", '\'', "IFA='B  C'"},
        // Blank: runs shrink to one, leading blanks go.
        {"  X   Y ,", ' ', "X Y,"},
        {"A  ,  B", ' ', "A, B"},
        {"1  2 , 3 ,4", ' ', "1 2, 3,4"},
        {"     ", ' ', ""},
        {"     ", '"', ""},
    };
    for (const Case& c : cases) {
        std::string text = field(c.input, c.input.size() + 3);
        const int length = squeeze_blanks(text, c.quote);
        EXPECT_EQ(length, static_cast<int>(c.expected.size())) << c.input;
        EXPECT_EQ(text, field(c.expected, c.input.size() + 3)) << c.input;
    }
}

TEST(TextUtils, CollapseBlanksInQuotesOnlyInsideQuotes) {
    std::string text = field("'A   B'  C", 12);
    collapse_blanks_in_quotes(text, "'");
    EXPECT_EQ(text, field("'A B'  C", 12));

    text = R"("X  Y"   "Z   W")";
    const std::size_t size = text.size();
    collapse_blanks_in_quotes(text, "\"");
    EXPECT_EQ(text, field(R"("X Y"   "Z W")", size));
}

TEST(TextUtils, ReplaceAllSubstrings) {
    struct Case {
        std::string input;
        std::size_t size;
        std::string old_text;
        std::string new_text;
        std::string expected;
    };
    const Case cases[] = {
        {"V1=1ORV2=2", 16, "OR", " OR ", "V1=1 OR V2=2"},
        // A growing replacement is not applied again to what it inserted.
        {"XANDYANDZ", 16, "AND", " AND ", "X AND Y AND Z"},
        // A shrinking one starts again, so runs collapse.
        {"A,,,,B,,C", 12, ",,", ",", "A,B,C"},
        {"NO MATCH", 10, "XY", "Z", "NO MATCH"},
        // Only the text up to the last non-blank is searched.
        {"A", 4, "  ", "-", "A"},
        // The field keeps its size: what is pushed past the end is lost.
        {"ABAB", 5, "B", "BB", "ABBAB"},
    };
    for (const Case& c : cases) {
        std::string text = field(c.input, c.size);
        replace_all_substrings(text, c.old_text, c.new_text);
        EXPECT_EQ(text, field(c.expected, c.size)) << c.input;
    }
}

TEST(TextUtils, CenterTextInField) {
    struct Case {
        std::string text;
        std::size_t width;
        char fill;
        std::string expected;
    };
    const Case cases[] = {
        {"ABC", 10, '*', "****ABC***"},  // odd surplus: the extra fill goes left
        {"AB", 6, '-', "--AB--"},
        {"  A   B ", 7, '.', "..A B.."},  // squeezed first
        {"ABCDEFG", 4, '*', "ABCD"},      // cut to the width
    };
    for (const Case& c : cases) {
        std::string out(c.width, '?');
        center_text_in_field(out, c.text, c.fill);
        EXPECT_EQ(out, c.expected) << c.text;
    }

    std::string untouched = "xxxx";
    center_text_in_field(untouched, "   ", '*');
    EXPECT_EQ(untouched, "xxxx");
}

TEST(TextUtils, FindFirstCharInSet) {
    struct Case {
        int start;
        int end;
        int set_index;
        int position;
    };
    const std::string text = "AB=C,D";
    const Case cases[] = {
        {1, 6, 2, 3},  // '=' is the second character of the set
        {4, 6, 1, 5},
        {6, 6, 0, 7},  // none: end + 1
        {5, 3, 0, 5},  // start beyond end: the start
    };
    for (const Case& c : cases) {
        const CharSetMatch match = find_first_char_in_set(",=", text, c.start, c.end);
        EXPECT_EQ(match.set_index, c.set_index) << c.start << ".." << c.end;
        EXPECT_EQ(match.position, c.position) << c.start << ".." << c.end;
    }
}

struct ExpectedField {
    std::string text;
    char kind;
};

void expect_fields(const std::string& line, const std::vector<DelimitedField>& fields,
                   const std::vector<ExpectedField>& expected) {
    ASSERT_EQ(fields.size(), expected.size()) << line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(line.substr(fields[i].start - 1, fields[i].length), expected[i].text)
            << line << " field " << i + 1;
        EXPECT_EQ(fields[i].kind, expected[i].kind) << line << " field " << i + 1;
    }
}

TEST(TextUtils, SplitDelimitedFieldsCsvLine) {
    std::string line = field(R"(1,"a""b",,-2,$ 5,x)", 30);
    const auto fields = split_delimited_fields(line, 10, '"', ",");
    // The doubled quote is reduced to one in the line itself.
    EXPECT_EQ(line, field(R"(1,"a"b",,-2,$ 5,x)", 30));
    expect_fields(line, fields,
                  {{"1", 'N'}, {"a\"b", 'A'}, {"", 'N'}, {"-2", 'N'}, {"5", 'N'}, {"x", 'A'}});
    EXPECT_EQ(fields[2].start, 9);
    EXPECT_EQ(fields[4].start, 15);  // the digit, after "$ "
}

TEST(TextUtils, SplitDelimitedFieldsKindsAndLimits) {
    struct Case {
        std::string line;
        int max_fields;
        std::string separators;
        std::vector<ExpectedField> expected;
    };
    const std::vector<Case> cases = {
        {"--5,+3,1.5E3,.25", 10, ",", {{"--5", 'A'}, {"+3", 'N'}, {"1.5E3", 'A'}, {".25", 'N'}}},
        {R"(7,"never closed)", 10, ",", {{"7", 'N'}, {"never closed", 'A'}}},
        {"1,2,3,4", 2, ",", {{"1", 'N'}, {"2", 'N'}}},
        {"AB   CD  ", 10, " ", {{"AB", 'A'}, {"CD", 'A'}}},
        {"1;2,3", 10, ",;", {{"1", 'N'}, {"2", 'N'}, {"3", 'N'}}},
        {"    ", 10, ",", {}},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        const auto fields = split_delimited_fields(line, c.max_fields, '"', c.separators);
        expect_fields(line, fields, c.expected);
    }
}

TEST(TextUtils, WrapLabelLinesSingleLabel) {
    struct Case {
        std::string label;
        int column_width;
        int line_length;
        bool push_right;
        bool centre;
        int lines_used;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // No blank after the hyphen when the next word joins.
        {"long-label", 12, 12, false, false, 1, {"  long-label", "            "}},
        // A word joins only when shorter than the room left (5 < 10 - 5 fails).
        {"long-label", 10, 10, false, false, 2, {"     long-", "     label"}},
        {"long-label", 10, 10, false, true, 2, {"   long-  ", "   label  "}},
        // The usable width is the smaller of column width and line length.
        {"long-label", 10, 12, false, false, 2, {"     long-  ", "     label  "}},
        // Push-right moves a full block until its lines reach the last column.
        {"long-label", 10, 10, true, true, 2, {"     long-", "     label"}},
        // With a blank: one blank plus the word must fit within the width.
        {"AB CD", 5, 5, false, false, 1, {"AB CD", "     "}},
        {"AB CD", 4, 4, false, false, 2, {"  AB", "  CD"}},
        // A double-quoted part stays one word.
        {R"("NEW YORK" CITY)", 12, 12, false, false, 2, {"    NEW YORK", "        CITY"}},
        // Words beyond the block's lines are dropped.
        {"A B C", 2, 2, false, false, 2, {" A", " B"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        const int used = wrap_label_lines(lines, 2, {c.label}, c.column_width, c.line_length,
                                          c.push_right, c.centre);
        EXPECT_EQ(used, c.lines_used) << c.label << " width " << c.column_width;
        EXPECT_EQ(lines, c.expected) << c.label << " width " << c.column_width;
    }
}

TEST(TextUtils, WrapLabelLinesBottomAlignsShorterHeadings) {
    const std::vector<std::string> labels = {"AGE", "long-label"};
    std::vector<std::string> lines;
    EXPECT_EQ(wrap_label_lines(lines, 2, labels, 10, 10, false, false), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"          ", "       AGE",  //
                                               "     long-", "     label"}));

    // A block with a blank line is bottom-aligned but not pushed right.
    EXPECT_EQ(wrap_label_lines(lines, 2, labels, 10, 10, true, true), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"          ", "    AGE   ",  //
                                               "     long-", "     label"}));
}

TEST(TextUtils, FindLongestLabelWord) {
    EXPECT_EQ(find_longest_label_word({"long-label", "AGE OF RESPONDENT"}), 10);
    EXPECT_EQ(find_longest_label_word({R"("NEW YORK" CITY)"}), 8);
    EXPECT_EQ(find_longest_label_word({std::string(30, 'X')}), 24);  // words hold 24
    EXPECT_EQ(find_longest_label_word({"    "}), 0);
}

TEST(TextUtils, BuildNumericFormat) {
    struct Case {
        char letter;
        int width;
        int decimals;
        std::string expected;
    };
    const Case cases[] = {
        {'I', 8, 0, "(I8    )"},   {'F', 10, 2, "(F10.2 )"}, {'F', 8, 3, "(F8 .3 )"},
        {'E', 15, 7, "(E15.7 )"},  {'F', 40, 35, "(F29.29)"}, {'I', -3, 0, "(I0    )"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(build_numeric_format(c.letter, c.width, c.decimals), c.expected)
            << c.letter << c.width << "." << c.decimals;
    }
}

TEST(TextUtils, ConvertJulianDayToDate) {
    struct Case {
        int julian_day;
        int year;
        int month;
        int day;
    };
    const Case cases[] = {
        {2451545, 2000, 1, 1},
        {2451604, 2000, 2, 29},  // 31 + 28 days later, a leap day
        {2451911, 2001, 1, 1},   // 366 days later
        {2440588, 1970, 1, 1},
        {2299161, 1582, 10, 15},  // first day of the Gregorian calendar
    };
    for (const Case& c : cases) {
        const CalendarDate date = convert_julian_day_to_date(c.julian_day);
        EXPECT_EQ(date.year, c.year) << c.julian_day;
        EXPECT_EQ(date.month, c.month) << c.julian_day;
        EXPECT_EQ(date.day, c.day) << c.julian_day;
    }
}

TEST(DisplayText, ControlBytesAndBrokenCharactersBecomeQuestionMarks) {
    struct Case {
        std::string text;
        std::string printable;    // printable_ascii
        std::string displayable;  // displayable_text
    };
    const Case cases[] = {
        {"Age in years", "Age in years", "Age in years"},
        {"a\tb", "a?b", "a b"},
        {"\x1b[2Jx\x7f", "?[2Jx?", "?[2Jx?"},
        {"M\xc3\xbcller", "M??ller", "M\xc3\xbcller"},      // UTF-8 stays for the terminal
        {"\xc3(\xff\xe2\x82", "?(???", "?(???"},             // broken or cut sequences
        {"\xc0\xaf \xed\xa0\x80", "?? ???", "?? ???"},     // overlong, surrogate
        {"\xf0\x9f\x98\x80!", "????" "!", "\xf0\x9f\x98\x80!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable_ascii(c.text), c.printable) << c.text;
        EXPECT_EQ(displayable_text(c.text), c.displayable) << c.text;
    }
}

// A quoted statement shows the whole line up to the limit; a longer one is
// cut before a character, never inside one, and says that it was cut.
TEST(DisplayText, QuotedStatementsAreCutOnlyPastTheLimit) {
    const std::string at_limit(kQuotedStatementLength, 'x');
    const std::string umlaut = "\xc3\xbc";
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"  EXPORT DICTIN=example.dic DATAIN=example.dat CSV FILE=example.csv  ",
         "EXPORT DICTIN=example.dic DATAIN=example.dat CSV FILE=example.csv"},
        {at_limit, at_limit},
        {at_limit + "y", at_limit + "..."},
        {at_limit.substr(1) + umlaut, at_limit.substr(1) + "..."},
        {"a\tb\x01", "a b?"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted_statement(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace kalv::core
