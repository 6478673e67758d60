/*
 * Checks what a case reader delivers from small data files that the tests write themselves. A test
 * writes a dictionary and data, lets take() choose the variables, may change the output layout
 * with updic(), fixes it with setdic(), and then calls read_case() until end is no longer 0. The
 * values stand in one shared case buffer that the next call overwrites, so they are copied out at
 * once. Set 1, the run status, the filter and the printed lines are shared state too, which is why
 * loops free the sets or clear flags between rounds. Later tests run recode instructions between
 * reading and delivery, and the last one checks the missing-data predicates alone.
 */
#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/recode/recode_executor.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "support/recode_set_writer.h"
#include "unit_set_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

using test_support::constant;
using test_support::end_instruction;
using test_support::goto_instruction;
using test_support::instruction;
using test_support::none;
using test_support::rvar;
using test_support::var;

// Wraps the set-up and the reading loop. The helpers work on set 1 only, so a test that calls
// ready() more than once must free the set in between, or take() would not return 1.
class CaseReaderTest : public UnitSetTest {
protected:
    // GETDIC and SETDIC on set 1; false when either failed.
    bool ready(std::vector<int> list, const std::string& flags = "110010F", int missing_data = 0,
               int recode = 0) {
        // setdic() runs only after take() has returned set 1. Tests that need updic() or
        // keep_unconverted_text() cannot use this helper, because those calls belong between the
        // two.
        if (take(std::move(list), flags, missing_data, recode) != 1) return false;
        setdic(1);
        return !aborted();
    }

    // One pass: each case's requested values read as 8-byte reals.
    std::vector<std::vector<double>> read_pass() {
        // read_case() opens the data on its first call and closes it at the end, so calling this
        // helper twice gives two full passes.
        std::vector<std::vector<double>> cases;
        for (int end = 0;;) {
            read_case(1, end);
            // end is tested before the values are taken: the call that reports the end brings no
            // new case, and the buffer still holds the last one.
            if (end != 0) break;
            std::vector<double> values;
            // Entries count from 1, and output_loc is a byte position that also starts at 1. With
            // two 8-byte reals the entries stand at bytes 1 and 9. The set must have 8-byte real
            // output, as nothing here looks at the output type.
            for (int i = 1; i <= unit_set(1).variable_count; ++i)
                values.push_back(case_values().real_at(entry(1, i).output_loc));
            cases.push_back(values);
        }
        return cases;
    }

    // One pass: the bytes of the requested layout for each case.
    std::vector<std::string> read_layouts() {
        // The width is taken from the last entry, so this suits layouts in which the last
        // requested variable also ends last. Two 8-byte reals give 9 + 8 - 1 = 16 bytes.
        const VariableEntry& last = entry(1, unit_set(1).variable_count);
        const int width = last.output_loc + last.output_width - 1;
        std::vector<std::string> cases;
        for (int end = 0;;) {
            read_case(1, end);
            if (end != 0) break;
            cases.emplace_back(case_values().text(1, width));
        }
        return cases;
    }

    // Counts lines equal to the whole text, including the leading blank and the asterisks. The
    // count covers the lines printed so far in the test, so callers that loop compare it with an
    // earlier count.
    int count_printed(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // Record n holds the number n right-justified in three columns, for example 7 as two blanks
    // and a 7. The count must stay below 1000, since the padding is an unsigned subtraction from
    // 3.
    static std::vector<std::string> numbered_lines(int count) {
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i) {
            const std::string number = std::to_string(i);
            lines.push_back(std::string(3 - number.size(), ' ') + number);
        }
        return lines;
    }
};

// The second field covers columns 9 to 12 of a line with 10 characters. The two digits that are
// there, 12, must not be taken for the value: a field that is only partly present is invalid as a
// whole.
TEST_F(CaseReaderTest, FieldBeyondTheLineIsInvalid) {
    write_dictionary({{1, 'C', 1, 2}, {2, 'C', 9, 4}});
    write_text_data({"1234567812"});
    ASSERT_TRUE(ready({1, 2}));
    const auto cases = read_pass();
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_EQ(cases[0], (std::vector<double>{12, InvalidValue}));
    EXPECT_TRUE(error_printed(" 1 occurrences of invalid data found"));
    EXPECT_FALSE(aborted());
    // State 0 means that the data file is closed; it is 1 while a pass is under way.
    EXPECT_EQ(unit_set(1).state, 0);
}

// Windows editors save a byte order mark first; old Mac files end their
// lines with a CR alone, which would read as one record.
TEST_F(CaseReaderTest, ByteOrderMarkIsSkippedAndCrLineEndsAreRefused) {
    using Cases = std::vector<std::vector<double>>;
    // One data file with the cases expected from it. The cases are compared for refused files as
    // well, so a refusal must neither lose records already delivered nor add one.
    struct Case {
        const char* what;
        std::string data;
        Cases cases;  // delivered before the end or the refusal
        bool refused;
    };
    const Case cases[] = {
        {"LF, CR LF and a last line without an end", "12\n34\r\n56", {{12}, {34}, {56}}, false},
        {"a byte order mark before the first record", "\xEF\xBB\xBF" "12\r\n34\r\n", {{12}, {34}}, false},
        {"CR line ends", "12\r34\r56\r", {}, true},
        {"CR line ends after a byte order mark", "\xEF\xBB\xBF" "12\r34\r", {}, true},
        {"a CR inside a later record", "12\n3\r4\n56\n", {{12}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        free_both_sets();
        // A refused file leaves the abort flag set, and ready() would then return false in the
        // next round.
        run_status() = RunStatus{};
        // The dictionary starts with a byte order mark too.
        write_file("bom.dic", "\xEF\xBB\xBF" + format_dictionary_header_record(0) + "\r\n" +
                                  variable_record({1, 'C', 1, 2}) + "\r\n");
        ASSERT_EQ(assign_file("DICTIN", path("bom.dic")), AssignStatus::Done);
        write_data(c.data, "DATAIN");
        // Set-up succeeds for the refused files too: the line ends are judged when records are
        // read. That is why the last file can still deliver 12 before its second record stops the
        // pass.
        ASSERT_TRUE(ready({1}));
        EXPECT_EQ(read_pass(), c.cases);
        EXPECT_EQ(aborted(), c.refused);
        EXPECT_EQ(error_printed("Data file " + path("DATAIN.dat") +
                                " has CR line ends; save it with LF or CR LF line ends"),
                  c.refused);
    }

    // A CR byte in a binary record is data.
    free_both_sets();
    // The last round of the loop ended in a refusal, so the flag has to be cleared again.
    run_status() = RunStatus{};
    write_dictionary({{1, 'I', 1, 4}});
    // The first integer has one byte equal to CR and the second consists of four of them. A
    // line-end check applied to binary records would refuse both.
    write_fixed_data({int32_bytes('\r'), int32_bytes(0x0D0D0D0D)}, 4, true);
    ASSERT_TRUE(ready({1}));
    EXPECT_EQ(read_pass(), (Cases{{13}, {0x0D0D0D0D}}));
    EXPECT_FALSE(aborted());
}

TEST_F(CaseReaderTest, BinaryFieldBeyondTheRecordIsInvalid) {
    // Records of 12 bytes: an integer, then a real that would run to byte 16.
    write_dictionary({{1, 'I', 1, 4}, {2, 'F', 5, 8}, {3, 'F', 9, 8}}, 12);
    // Each record is 4 + 8 = 12 bytes long. Variable 3 starts at byte 9, inside the real of
    // variable 2, and would need bytes up to 16, so it is invalid in both records while its
    // neighbours are read normally.
    write_fixed_data({int32_bytes(7) + real_bytes(2.5), int32_bytes(-3) + real_bytes(0.25)}, 12, false);
    ASSERT_TRUE(ready({1, 2, 3}));
    const auto cases = read_pass();
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0], (std::vector<double>{7, 2.5, InvalidValue}));
    EXPECT_EQ(cases[1], (std::vector<double>{-3, 0.25, InvalidValue}));
    EXPECT_TRUE(error_printed(" 2 occurrences of invalid data found"));
}

// The same two cases are stored as text, as binary records in a file that goes with a dictionary
// without a record length, and as bare binary records whose length of 12 the dictionary gives. The
// delivered bytes must be identical for real and for integer output.
TEST_F(CaseReaderTest, TextAndBinaryFilesGiveTheSameCases) {
    // 123.45 and -0.5 as character fields, and as an integer with 2 decimals and a real.
    const std::vector<TestVariable> text = {{1, 'C', 1, 5, 2}, {2, 'D', 6, 8}};
    // The 2 is the number of implied decimals: the stored integer 12345 means 123.45, just as the
    // character field 12345 does in the text form.
    const std::vector<TestVariable> binary = {{1, 'I', 1, 4, 2}, {2, 'F', 5, 8}};
    const std::vector<std::string> records = {int32_bytes(12345) + real_bytes(-0.5),
                                              int32_bytes(-700) + real_bytes(1e10)};
    for (const std::string flags : {"110010F", "110010I"}) {
        SCOPED_TRACE(flags);
        free_both_sets();
        write_dictionary(text);
        write_text_data({"12345    -0.5", " -700  1.0E10"});
        ASSERT_TRUE(ready({1, 2}, flags));
        const auto from_text = read_layouts();
        // The buffer keeps the last case after the pass has ended, so the second record can be
        // checked here: -700 with two decimals is -7, and 1.0E10 is read through its exponent.
        // This anchors the values themselves, as the comparisons below only show that the three
        // forms agree.
        if (flags[6] == 'F') {
            EXPECT_EQ(case_values().real(1), -7.0);
            EXPECT_EQ(case_values().real(2), 1e10);
        }

        free_both_sets();
        write_dictionary(binary);
        write_fixed_data(records, 12, true);
        ASSERT_TRUE(ready({1, 2}, flags));
        const auto from_header_file = read_layouts();

        free_both_sets();
        write_dictionary(binary, 12);
        write_fixed_data(records, 12, false);
        ASSERT_TRUE(ready({1, 2}, flags));
        const auto from_bare_records = read_layouts();

        // Without the size check, three empty passes would also count as equal.
        ASSERT_EQ(from_text.size(), 2u);
        EXPECT_EQ(from_text, from_header_file);
        EXPECT_EQ(from_text, from_bare_records);
    }
}

// Fields of every form, lines cut short at random: each requested value is
// what the converter makes of its field, bit for bit, and each field it
// refuses counts once as invalid data.
TEST_F(CaseReaderTest, EveryFieldFormReadsAsTheConverterReadsIt) {
    // The fields follow each other without gaps and fill 65 columns (9+9+12+14+5+3+4+9). The lines
    // are built by joining field texts in this order, so a changed width means new start columns
    // for the fields after it and a new line_length.
    const std::vector<TestVariable> variables = {
        {1, 'C', 1, 9, 2}, {2, 'D', 10, 9},  {3, 'C', 19, 12, 0}, {4, 'D', 31, 14},
        {5, 'C', 45, 5, 1}, {6, 'D', 50, 3}, {7, 'C', 53, 4, 3},  {8, 'C', 57, 9, 9}};
    const int line_length = 65;
    // A fixed seed gives the same lines in every run, so a failure can be repeated.
    std::mt19937 random(99);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto field_text = [&](int width) {
        static const char* const kForms[] = {"%*d",   "%*.2f", "%-*d", "%*.3E", "%*.0f"};
        static const std::string kJunk = "0123456789 -+.EDXV";
        std::array<char, 64> text{};
        // Five of the seven outcomes print a number in one of the forms; the other two fill the
        // field with characters from kJunk, which produces signs, points and exponents in odd
        // places.
        const int form = below(7);
        if (form < 5) {
            // The values run from -1000000 to 1000000, divided by 1, 10, 100 or 1000.
            const double value = (below(2000001) - 1000000) / std::pow(10.0, below(4));
            // Forms 0 and 2 are the %d formats and must be passed an int. Giving them the double,
            // or giving the other forms an int, would be undefined behaviour.
            if (form == 0 || form == 2)
                std::snprintf(text.data(), text.size(), kForms[form], width, static_cast<int>(value));
            else
                std::snprintf(text.data(), text.size(), kForms[form], width, value);
        } else {
            for (int i = 0; i < width; ++i) text[static_cast<std::size_t>(i)] = kJunk[static_cast<std::size_t>(below(18))];
        }
        std::string field(text.data());
        field.resize(static_cast<std::size_t>(width), ' ');  // too long: cut; short: blanks
        return field;
    };

    std::vector<std::string> lines;
    for (int n = 0; n < 400; ++n) {
        std::string line;
        for (const TestVariable& v : variables) line += field_text(v.width);
        // About one line in five is cut to between 0 and 64 characters, so fields lie partly or
        // wholly beyond the end of their record, and some lines may be empty.
        if (below(5) == 0) line.resize(static_cast<std::size_t>(below(line_length)));
        lines.push_back(line);
    }
    // The edges of a 4-byte integer output and the missing-data codes.
    for (const std::string text : {"1500000000", "1600000000", "2147000000", "2147000001", "-2147483648",
                                   "-2147483649", "1E9", "9.99E9", "-0", "-0.5", "0.99"}) {
        std::string line;
        for (const TestVariable& v : variables) {
            std::string field = text;
            // Narrow fields keep only the start of the text: in 9 columns 1500000000 becomes
            // 150000000. The full ten digits are tested in variables 3 and 4, which are 12 and 14
            // wide.
            field.resize(static_cast<std::size_t>(v.width), ' ');
            line += field;
        }
        lines.push_back(line);
    }
    write_dictionary(variables);
    write_text_data(lines);
    std::vector<int> list;
    for (const TestVariable& v : variables) list.push_back(v.number);

    // As 8-byte reals and as 4-byte integers: the reader's own quick path
    // must give what the general converter gives, byte for byte.
    for (const char output : {'F', 'I'}) {
        SCOPED_TRACE(output);
        const int width = output == 'F' ? 8 : 4;
        // The last flag selects the output form for the whole set, so the same data file is read
        // once as reals and once as integers.
        ASSERT_TRUE(ready(list, std::string("110010") + output));
        int invalid = 0;
        std::vector<std::string> expected;
        for (const std::string& line : lines) {
            std::string values;
            for (const TestVariable& v : variables) {
                std::array<char, 8> bytes{};
                // A result other than 0 means that the converter refused the field. The reader
                // must then deliver InvalidValue in the output's own form and count the field
                // once. The whole line is passed, even when cut short, so the converter also
                // decides about fields beyond its end.
                if (convert_field_value(line, v.loc, v.width, v.ndec, v.type, bytes, 1, width, 0, output) != 0) {
                    ++invalid;
                    if (output == 'F') {
                        bytes = std::bit_cast<std::array<char, 8>>(InvalidValue);
                    } else {
                        const auto code = static_cast<std::int32_t>(InvalidValue);
                        std::memcpy(bytes.data(), &code, 4);
                    }
                }
                // The expected bytes are joined in request order, which matches the way
                // read_layouts() returns a case as one string.
                values.append(bytes.data(), static_cast<std::size_t>(width));
            }
            expected.push_back(values);
        }
        EXPECT_EQ(read_layouts(), expected);
        // Guards the test itself: if a change to the generator made nearly all fields readable,
        // the refusals would hardly be tested any more.
        ASSERT_GT(invalid, 100);
        EXPECT_TRUE(error_printed(" " + std::to_string(invalid) + " occurrences of invalid data found"));
        // Level 3 frees the set, so that take() returns set 1 again for the next output form.
        end_data_pass(1, 3);
    }
}

// Fields wanted in the layout they are stored in ("O"), of every type, in
// the form the converter writes and in every other, and character numbers
// wanted as character reals (D) of other widths and decimals, as EXPORT
// wants them: the reader copies or re-lays those it may and converts the
// rest, and each delivers exactly what the general converter makes of it,
// failures (blank text, InvalidValue numbers, the C retry 10 wide) and the
// invalid-data count included.
TEST_F(CaseReaderTest, FieldsKeptInTheirLayoutAreDeliveredAsTheConverterDeliversThem) {
    std::mt19937 random(2024);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // What the reader delivers for one field of layout v wanted in layout `as`.
    const auto expected_field = [](std::string_view record, const TestVariable& v, const TestVariable& as,
                                   int& invalid) {
        // The field starts blank at the wanted width, and the converter writes into it from
        // position 1.
        std::vector<char> out(static_cast<std::size_t>(as.width), ' ');
        if (convert_field_value(record, v.loc, v.width, v.ndec, v.type, out, 1, as.width, as.ndec, as.type) == 0)
            return std::string(out.begin(), out.end());
        std::string field(static_cast<std::size_t>(as.width), ' ');
        if (as.type == 'C') {
            // A failure for a C output is tried again 10 columns wide. If the result is one of the
            // two missing-data codes, which have ten digits and do not fit a narrower field, the
            // field is blank and returned before the count below. Other failures give a blank
            // field too, but are counted.
            std::vector<char> retry(10, ' ');
            if (convert_field_value(record, v.loc, v.width, v.ndec, v.type, retry, 1, 10, as.ndec, as.type) == 0) {
                const std::string text(retry.begin(), retry.end());
                if (text == "1500000000" || text == "1600000000") return field;
            }
        }
        ++invalid;
        // Numeric outputs get InvalidValue in their own form: a 4-byte integer, an 8-byte real or
        // a 4-byte real. Character outputs fall through all the branches and keep the blanks from
        // above.
        if (as.type == 'I') {
            const auto code = static_cast<std::int32_t>(InvalidValue);
            field.assign(reinterpret_cast<const char*>(&code), 4);
        } else if (as.type == 'F' && as.width == 8) {
            field = real_bytes(InvalidValue);
        } else if (as.type == 'F') {
            const float code = static_cast<float>(InvalidValue);
            field.assign(reinterpret_cast<const char*>(&code), 4);
        }
        return field;
    };
    // `wanted`: the layout each variable is asked for, as UPDIC sets it;
    // none keeps every one as stored.
    const auto check = [&](const std::vector<TestVariable>& variables, const std::vector<std::string>& records,
                           bool text, const std::vector<TestVariable>& wanted = {}) {
        std::vector<int> list;
        for (const TestVariable& v : variables) list.push_back(v.number);
        // Both operands are existing vectors, so this binds to one of them without a copy. The
        // expected fields use only the width, decimals and type of this layout, never its
        // location.
        const std::vector<TestVariable>& as = wanted.empty() ? variables : wanted;
        int invalid = 0;
        std::vector<std::string> expected;
        for (const std::string& record : records) {
            std::string values;
            for (std::size_t i = 0; i < variables.size(); ++i) values += expected_field(record, variables[i], as[i], invalid);
            expected.push_back(values);
        }
        // The order matters: take() creates the entries, updic() changes their layouts one by one,
        // and setdic() then fixes the set before the first read.
        ASSERT_EQ(take(list, "110010O"), 1);
        for (std::size_t i = 0; i < as.size(); ++i)
            updic(1, 0, as[i].width, as[i].ndec, as[i].type, static_cast<int>(i) + 1);
        setdic(1);
        // An ASSERT inside a lambda leaves only the lambda. The calls after a failed check still
        // run, so one failure here can be followed by others.
        ASSERT_FALSE(aborted());
        std::vector<std::string> delivered;
        for (int end = 0;;) {
            read_case(1, end);
            if (end != 0) break;
            std::string values;
            // Each field is read back through its entry, because the widths differ and updic() was
            // given 0 rather than a byte position.
            for (int i = 1; i <= unit_set(1).variable_count; ++i)
                values += case_values().text(entry(1, i).output_loc, entry(1, i).output_width);
            delivered.push_back(values);
        }
        EXPECT_EQ(delivered, expected);
        // As above, the random data must really contain failures: more than 200 among the text
        // records and more than 20 among the binary ones.
        ASSERT_GT(invalid, text ? 200 : 20);
        EXPECT_TRUE(error_printed(" " + std::to_string(invalid) + " occurrences of invalid data found"));
        // Frees the set, which the next call of this lambda needs for take() to return 1.
        end_data_pass(1, 3);
    };

    // Character fields: numbers as the converter writes them (right-justified,
    // the layout's decimals), the same numbers a little off that form, and junk.
    const std::vector<TestVariable> text_fields = {
        {1, 'C', 1, 9, 2},  {2, 'D', 10, 9, 2},  {3, 'C', 19, 12, 0}, {4, 'D', 31, 14, 5}, {5, 'C', 45, 5, 1},
        {6, 'D', 50, 3, 0}, {7, 'C', 53, 29, 3}, {8, 'D', 82, 30, 2}, {9, 'A', 112, 7},   {10, 'D', 119, 18, 0},
        {11, 'C', 137, 10, 0}, {12, 'D', 147, 17, 1},
        // The narrowest and widest fields, many decimals, more decimals than fit.
        {13, 'C', 164, 1, 0}, {14, 'D', 165, 1, 0}, {15, 'D', 166, 29, 9}, {16, 'D', 195, 29, 0},
        {17, 'C', 224, 8, 0}, {18, 'D', 232, 16, 9}, {19, 'D', 248, 11, 9}, {20, 'C', 259, 29, 9},
        {21, 'D', 288, 3, 2}};
    // Builds one field in three steps: a number in the form the converter writes, then for half of
    // the numbers a small change, then a fit to the field's width.
    const auto text_field = [&](const TestVariable& v) {
        std::array<char, 96> buffer{};
        // At most 17 digits are drawn, so the magnitude stays below 10 to the 17th and fits a long
        // long, while still exceeding the digits a double can hold exactly.
        const int digits = 1 + below(17);
        long long magnitude = 0;
        for (int d = 0; d < digits; ++d) magnitude = magnitude * 10 + below(10);
        const long long value = below(3) == 0 ? -magnitude : magnitude;
        // D fields have a written decimal point, C fields an implied one and so none in the text.
        // One time in four the number of decimals is redrawn as one fewer, the same or one more,
        // to give numbers just off the layout's form.
        const int decimals = v.type == 'D' ? std::max(0, v.ndec + (below(4) == 0 ? below(3) - 1 : 0)) : 0;
        std::string number = std::to_string(value < 0 ? -value : value);
        // Zeros are added in front until a digit stands before the point. The digit 5 with two
        // decimals becomes 005 and then 0.05.
        if (decimals > 0) {
            if (number.size() <= static_cast<std::size_t>(decimals))
                number.insert(0, static_cast<std::size_t>(decimals) + 1 - number.size(), '0');
            number.insert(number.size() - static_cast<std::size_t>(decimals), ".");
        }
        // A minus is also put before some numbers that are not negative, which gives a signed zero
        // when the number is 0.
        if (value < 0 || below(20) == 0) number.insert(0, "-");
        // Outcomes 6 to 11 leave the number as it is, so about half of the fields keep the regular
        // form.
        switch (below(12)) {
        case 0: number.insert(0, "0"); break;          // a leading zero
        case 1: number.insert(0, "+"); break;
        case 2: number += " "; break;                 // not right-justified
        case 3: if (number.front() == '0' && number.size() > 1) number.erase(0, 1); break;  // ".5"
        case 4: number = "-0"; break;
        // Each character is replaced with a chance of one in three. The last three of the 11
        // replacements are bytes above 0x7F, which are negative where char is signed; code that
        // uses a character as a table index or compares it with digits has to cope with them.
        case 5: for (char& c : number) if (below(3) == 0) c = " -+.EDX9\x80\xA0\xB0"[below(11)]; break;
        default: break;
        }
        // Text fields are one printable character repeated over the full width, whatever the steps
        // above produced.
        if (v.type == 'A') number = std::string(static_cast<std::size_t>(v.width), static_cast<char>('!' + below(90)));
        // Numbers that are too long lose their leading characters, and short ones are
        // right-justified by the format. The buffer of 96 bytes has to stay larger than the widest
        // field, which is 30.
        if (number.size() > static_cast<std::size_t>(v.width)) number = number.substr(number.size() - static_cast<std::size_t>(v.width));
        std::snprintf(buffer.data(), buffer.size(), "%*s", v.width, number.c_str());
        return std::string(buffer.data());
    };
    std::vector<std::string> lines;
    for (int n = 0; n < 3000; ++n) {
        std::string line;
        for (const TestVariable& v : text_fields) line += text_field(v);
        // About one line in twenty is cut at a random column. The fields beyond the cut must fail
        // in the reader just as they do in the converter.
        if (below(20) == 0) line.resize(static_cast<std::size_t>(below(static_cast<int>(line.size()))));
        lines.push_back(line);
    }
    for (const std::string edge : {"999999999", "1000000000", "-999999999", "2147000000", "1500000000", "0", "-0",
                                   "0.00", "-0.00", "-0.01", "123456789012345", "1234567890123456", ""}) {
        // These texts are cut from the right and then right-justified, unlike the random numbers,
        // which lose their front. In a field 3 wide 999999999 becomes 999, and 0 becomes two
        // blanks and a 0.
        std::string line;
        for (const TestVariable& v : text_fields) {
            std::string field = edge.substr(0, static_cast<std::size_t>(v.width));
            line += std::string(static_cast<std::size_t>(v.width) - field.size(), ' ') + field;
        }
        lines.push_back(line);
    }
    write_dictionary(text_fields);
    write_text_data(lines);
    check(text_fields, lines, true);
    // The numbers as EXPORT wants them, 16 wide with their own decimals; then
    // in fields of every width, from one column to beyond 29, with fewer
    // decimals (rounded), more (padded) and as many.
    std::vector<TestVariable> as_export;
    // C fields turn into D fields 16 wide here, so the implied decimals have to become written
    // ones. The A field keeps its type and width. The location 0 is not used, as only the wanted
    // layout is read from these entries.
    for (const TestVariable& v : text_fields)
        as_export.emplace_back(v.number, v.type == 'A' ? 'A' : 'D', 0, v.type == 'A' ? v.width : 16, v.ndec);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // A fresh copy in every round, so that the random changes start from the 16-wide layout
        // and do not add up. Round 0 uses that layout unchanged.
        std::vector<TestVariable> wanted = as_export;
        if (round > 0)
            for (TestVariable& v : wanted)
                if (v.type == 'D') {
                    // Widths run from 1 to 32. The decimals move by -3 to +3 and stop at 0: a
                    // field with 1 decimal is asked for with 0 to 4.
                    v.width = 1 + below(32);
                    v.ndec = std::max(0, v.ndec + below(7) - 3);
                }
        check(text_fields, lines, true, wanted);
    }

    // Binary fields: every bit pattern class (NaNs with payloads, infinities,
    // subnormals, the integer output's edges), with scaled integers too.
    free_both_sets();
    // The fields take 4 + 4 + 4 + 8 + 3 = 23 bytes, which is the record length given to the
    // dictionary and to the data file below.
    const std::vector<TestVariable> binary_fields = {
        {1, 'I', 1, 4, 0}, {2, 'I', 5, 4, 2}, {3, 'F', 9, 4}, {4, 'F', 13, 8}, {5, 'A', 21, 3}};
    std::vector<std::string> records;
    // The smallest integer is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    const std::int32_t integers[] = {0, -1, 2147000000, 2147000001, 2147483647, -2147483647 - 1, 1500000000, 123456};
    const std::uint32_t singles[] = {0x7FC00000u, 0x7FA00001u, 0xFF800000u, 0x7F800000u, 0x00000001u, 0x80000000u,
                                     0x3F800000u, 0x7F7FFFFFu};
    const std::uint64_t doubles[] = {0x7FF8000000000001u, 0x7FF0000000000001u, 0xFFF0000000000000u, 1u,
                                     0x8000000000000000u, 0x3FF0000000000000u, 0x41D65A0BC0000000u};
    for (int n = 0; n < 400; ++n) {
        // A third of the integers and half of the reals come from the tables, the rest are random
        // bits. The tables supply patterns that random bits would hit too rarely.
        const std::int32_t i0 = below(3) == 0 ? integers[below(8)] : static_cast<std::int32_t>(random());
        const std::int32_t i2 = below(3) == 0 ? integers[below(8)] : static_cast<std::int32_t>(random());
        const std::uint32_t f4 = below(2) == 0 ? singles[below(8)] : static_cast<std::uint32_t>(random());
        const std::uint64_t f8 = below(2) == 0 ? doubles[below(7)]
                                               : (static_cast<std::uint64_t>(random()) << 32) | random();
        std::string record = int32_bytes(i0) + int32_bytes(i2);
        // The bytes are copied as they are. Passing a pattern through a floating-point conversion
        // could change a NaN's payload, and the test needs exactly these bits in the file.
        record.append(reinterpret_cast<const char*>(&f4), 4);
        record.append(reinterpret_cast<const char*>(&f8), 8);
        // The middle byte may have any value, zero included. The string is therefore built with a
        // length and not from a C string, which would end at a zero byte.
        record += "A" + std::string(1, static_cast<char>(below(256))) + "z";
        records.push_back(record);
    }
    write_dictionary(binary_fields, 23);
    write_fixed_data(records, 23, false);
    check(binary_fields, records, false);
}

TEST_F(CaseReaderTest, MaxCases) {
    write_dictionary({{1, 'C', 1, 3}});
    write_text_data(numbered_lines(150));
    struct Case {
        int max_cases;
        std::size_t delivered;
    };
    // A limit of 0 delivers nothing and still prints the line, while -1 means no limit, so all 150
    // records arrive and no line is printed.
    for (const Case c : {Case{100, 100}, Case{0, 0}, Case{-1, 150}}) {
        SCOPED_TRACE(c.max_cases);
        free_both_sets();
        session_settings().MaxCases = c.max_cases;
        ASSERT_TRUE(ready({1}));
        // The lines printed in earlier rounds are still there, so only the difference belongs to
        // this pass.
        const int lines_before = count_printed(" ***** USER-DEFINED MAX CASES REACHED *****");
        const auto cases = read_pass();
        ASSERT_EQ(cases.size(), c.delivered);
        if (!cases.empty()) {
            // Record n holds n, so the last value equals the number of cases: with a limit of 100
            // the pass must stop at 100. The round without cases is skipped, as back() needs an
            // element.
            EXPECT_EQ(cases.back()[0], static_cast<double>(c.delivered));
        }
        EXPECT_EQ(count_printed(" ***** USER-DEFINED MAX CASES REACHED *****") - lines_before,
                  c.max_cases >= 0 ? 1 : 0);
        EXPECT_EQ(unit_set(1).state, 0);  // the data file is closed
    }
}

TEST_F(CaseReaderTest, EveryEndOfDataWritesOneBlankLine) {
    write_dictionary({{1, 'C', 1, 1}});
    write_text_data({"1", "2"});
    ASSERT_TRUE(ready({1}));
    EXPECT_EQ(read_pass().size(), 2u);
    EXPECT_EQ(count_printed(" "), 1);
    EXPECT_EQ(read_pass().size(), 2u);  // a further read_case starts a new pass
    EXPECT_EQ(count_printed(" "), 2);
}

TEST_F(CaseReaderTest, SecondPassRestartsTheCounts) {
    write_dictionary({{1, 'C', 1, 1}});
    write_text_data({"1", "X", "3"});
    ASSERT_TRUE(ready({1}));
    EXPECT_EQ(read_pass().size(), 3u);
    EXPECT_EQ(read_pass().size(), 3u);
    // The second pass reports 1 again and not 2. An unreadable value does not drop its case
    // either, which is why both passes deliver three.
    EXPECT_EQ(count_printed(" *****  1 occurrences of invalid data found"), 2);
    int end = 0;
    // This read starts a third pass, and after its first record one case and no invalid value have
    // been counted.
    read_case(1, end);
    EXPECT_EQ(unit_set(1).cases_delivered, 1);
    EXPECT_EQ(unit_set(1).invalid_count, 0);
}

TEST_F(CaseReaderTest, ReplayReadsCasesAgainAndLeavesThePassWhereItWas) {
    write_dictionary({{1, 'C', 1, 1}});
    write_text_data({"1", "X", "3", "4", "5"});
    ASSERT_TRUE(ready({1}));
    const int loc = entry(1, 1).output_loc;
    // replay_cases() takes the set, the number of cases to skip, the number to show and a callback
    // that is run for each case shown. Skipping 1 and showing 2 gives cases 2 and 3.
    std::vector<double> replayed;
    const auto collect = [&] { replayed.push_back(case_values().real_at(loc)); };
    int end = 0;
    for (int k = 0; k < 3; ++k) read_case(1, end);
    ASSERT_EQ(delivered_case_count(1), 3);

    // In the middle of the pass: the pass goes on from its third case.
    ASSERT_TRUE(replay_cases(1, 1, 2, collect));
    EXPECT_EQ(replayed, (std::vector<double>{InvalidValue, 3}));
    // The buffer holds case 3 again, as it did before the replay.
    EXPECT_EQ(case_values().real_at(loc), 3.0);
    EXPECT_EQ(delivered_case_count(1), 3);
    // The X of record 2 has now been read twice but stays counted once, so a replay does not alter
    // the report of the pass.
    EXPECT_EQ(unit_set(1).invalid_count, 1);
    std::vector<double> rest;
    // The loop goes on with record 4. A replay that left the file at another record, or the end
    // flag changed, would show up here.
    for (read_case(1, end); end == 0; read_case(1, end)) rest.push_back(case_values().real_at(loc));
    EXPECT_EQ(rest, (std::vector<double>{4, 5}));

    // After its end: the file is closed again, and nothing is shown twice.
    replayed.clear();
    ASSERT_TRUE(replay_cases(1, 0, 5, collect));
    EXPECT_EQ(replayed, (std::vector<double>{1, InvalidValue, 3, 4, 5}));
    EXPECT_EQ(unit_set(1).state, 0);
    // Replaying up to the last case is not an end of data: there is still one blank line and one
    // report, both from the real pass.
    EXPECT_EQ(count_printed(" "), 1);
    EXPECT_EQ(count_printed(" *****  1 occurrences of invalid data found"), 1);
    EXPECT_FALSE(replay_cases(1, 3, 3, collect));  // beyond the pass
}

TEST_F(CaseReaderTest, ReplayOfAFileCutShortFails) {
    write_dictionary({{1, 'C', 1, 1}});
    write_text_data({"1", "2", "3"});
    ASSERT_TRUE(ready({1}));
    EXPECT_EQ(read_pass().size(), 3u);
    // The file is replaced by a shorter one after the pass has delivered three cases, so the
    // replay runs out of records after the first. It has to report that as a failure and must not
    // treat it as a normal end.
    write_text_data({"1"});
    EXPECT_FALSE(replay_cases(1, 0, 3, [] {}));
    EXPECT_TRUE(aborted());
    // The message contains the file's path, so only its beginning and end are compared.
    const std::vector<std::string> lines = printed();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with(" ***** DATAIN FILE ") && line.ends_with(" changed while it was read");
    }));
    EXPECT_EQ(unit_set(1).state, 0);
}

TEST_F(CaseReaderTest, EndDataPassClosesAndFreesByLevel) {
    write_dictionary({{1, 'C', 1, 1}});
    write_text_data({"X", "2"});
    ASSERT_TRUE(ready({1}));
    int end = 0;
    // One read leaves the pass open with its file, which is the situation end_data_pass() has to
    // deal with.
    read_case(1, end);
    ASSERT_EQ(unit_set(1).state, 1);
    // Level 0 closes the file and prints the invalid-data report, although the pass was stopped
    // after one record, but keeps the set. Level 3 frees the set as well.
    end_data_pass(1, 0);
    EXPECT_EQ(unit_set(1).state, 0);
    EXPECT_TRUE(error_printed(" 1 occurrences of invalid data found"));
    EXPECT_FALSE(unit_set_is_free(unit_set(1)));
    end_data_pass(1, 3);
    EXPECT_TRUE(unit_set_is_free(unit_set(1)));
}

TEST_F(CaseReaderTest, ReleasingAnInputSetKeepsAnEarlierAbort) {
    // A command's way out after a failure: the set is freed, the pass's own
    // report does not clear the failure, and a second release does nothing.
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed);
        write_dictionary({{1, 'C', 1, 1}});
        write_text_data({"X", "2"});
        ASSERT_TRUE(ready({1}));
        int end = 0;
        read_case(1, end);
        if (failed) set_abort_flag();
        // release_unit_set() takes the number by reference and sets it to 0. A caller can
        // therefore run its clean-up twice: the second call finds 0 and does nothing.
        int set = 1;
        release_unit_set(set);
        EXPECT_EQ(set, 0);
        EXPECT_TRUE(unit_set_is_free(unit_set(1)));
        EXPECT_EQ(aborted(), failed);
        release_unit_set(set);
        EXPECT_EQ(set, 0);
        // Clears the flag set in this round, since ready() returns false while it stands. The sets
        // need no freeing here, as the release has done that.
        run_status().AbortFlag = false;
    }
}

TEST_F(CaseReaderTest, MissingDataReplacement) {
    // MD1 9 with MD2 blank; MD1 99 with MD2 -1; MD1 99 with MD2 0.
    write_dictionary({{1, 'C', 1, 2, 0, 9, 1600000000},
                      {2, 'C', 3, 2, 0, 99, -1},
                      {3, 'C', 5, 2, 0, 99, 0}});
    // The first record gives 9, -3 and 5. The 9 equals MD1, and -3 is missing because a negative
    // MD2 of -1 covers every value up to -1, but 5 is kept. In the second record 0 is valid for
    // variable 2 and missing for variable 3, whose MD2 of 0 covers 0 and below.
    write_text_data({" 9-3 5", " 8 0 0", " X99XX", "99-1-1"});
    const double M = MissingValue;
    struct Case {
        std::string flags;
        int option;
        std::vector<std::vector<double>> expected;
    };
    // With option 1 unreadable fields become MissingValue as well, for real and for integer output
    // alike. With option 0 the codes are delivered as read, and unreadable fields as InvalidValue.
    const Case cases[] = {
        {"110010F", 1, {{M, M, 5}, {8, 0, M}, {M, M, M}, {99, M, M}}},
        {"110010I", 1, {{M, M, 5}, {8, 0, M}, {M, M, M}, {99, M, M}}},
        {"110010F", 0, {{9, -3, 5}, {8, 0, 0}, {InvalidValue, 99, InvalidValue}, {99, -1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags + std::to_string(c.option));
        free_both_sets();
        ASSERT_TRUE(ready({1, 2, 3}, c.flags, c.option));
        std::vector<std::vector<double>> values;
        for (int end = 0;;) {
            read_case(1, end);
            if (end != 0) break;
            std::vector<double> row;
            for (int i = 1; i <= 3; ++i) {
                const int loc = entry(1, i).output_loc;
                // Integer output is turned into a double by the conditional expression, so one
                // table of expected values serves both forms.
                row.push_back(c.flags[6] == 'I' ? case_values().integer_at(loc)
                                                 : case_values().real_at(loc));
            }
            values.push_back(row);
        }
        EXPECT_EQ(values, c.expected);
    }

    // Character output: nothing is replaced.
    free_both_sets();
    ASSERT_TRUE(ready({1, 2, 3}, "110010D", 1));
    int end = 0;
    read_case(1, end);
    EXPECT_EQ(case_values().text(1, 6), " 9-3 5");  // without decimals the point goes
}

TEST_F(CaseReaderTest, MissingDataFollowsAnEntryMovedByUpdic) {
    write_dictionary({{1, 'C', 1, 2, 0, 9, 1600000000}, {2, 'C', 3, 2, 0, 9, 1600000000}});
    write_text_data({" 9 9", " 1 2"});
    ASSERT_EQ(take({1, 2}, "110010F", 1), 1);
    // The entry is moved after take() has chosen the variables. The replacement has to use the new
    // byte and the 4-byte form; working from the layout that take() made would leave the 9 in
    // place.
    updic(1, 21, 4, -1, 'F', 2);  // a 4-byte real at byte 21
    setdic(1);
    int end = 0;
    read_case(1, end);
    ASSERT_EQ(end, 0);
    EXPECT_EQ(case_values().real_at(1), MissingValue);
    EXPECT_EQ(case_values().single_at(21), static_cast<float>(MissingValue));
    read_case(1, end);
    EXPECT_EQ(case_values().real_at(1), 1.0);
    EXPECT_EQ(case_values().single_at(21), 2.0f);
}

TEST_F(CaseReaderTest, FourByteRealsMeetTheCodesAsFourByteReals) {
    // Codes beyond 2^24 change when rounded to a 4-byte real, as the values do:
    // 99999999 and 16777217 are held as 100000000 and 16777216.
    write_dictionary({{1, 'C', 1, 8, 0, 99999999, 1600000000},
                      {2, 'C', 9, 8, 0, 1500000000, 16777217},
                      {3, 'C', 17, 4, 1, 1500000000, 1600000000}});
    write_text_data({"99999999167772179.90", "99999900 1677721 9.8"});
    // Without a change by updic() this set would have 8-byte reals, in which the codes are exact.
    // The calls below turn the three fields into 4-byte reals at bytes 1, 5 and 9.
    ASSERT_EQ(take({1, 2, 3}, "110010F", kReplaceMissingData), 1);
    for (int i = 1; i <= 3; ++i) updic(1, 4 * i - 3, 4, -1, 'F', i);
    // Set after take() and before setdic(). As a double 9.9 differs from the nearest 4-byte real,
    // so a value read as 9.90 matches only if the code is rounded in the same way.
    unit_set(1).variables.codes(3).md1_real = 9.9;  // a code that is no whole number
    setdic(1);
    const float M = static_cast<float>(MissingValue);
    // The second record shows that rounding does not make neighbours missing. 99999900 is held as
    // 99999904, still apart from the code's 100000000, while 1677721 lies below 2^24 and is exact.
    const std::vector<std::vector<float>> expected = {{M, M, M}, {99999900.0f, 1677721.0f, 9.8f}};
    for (const std::vector<float>& values : expected) {
        int end = 0;
        read_case(1, end);
        ASSERT_EQ(end, 0);
        EXPECT_EQ(case_values().single_at(1), values[0]);
        EXPECT_EQ(case_values().single_at(5), values[1]);
        EXPECT_EQ(case_values().single_at(9), values[2]);
    }
}

TEST_F(CaseReaderTest, CharacterOutputRetriedTenWide) {
    write_dictionary({{1, 'C', 1, 10}});
    write_text_data({"1500000000", "      1234", "        12", "1600000000"});
    ASSERT_EQ(take({1}, "110010O"), 1);
    // The 10-column field now has to fit in 3. 12 does, 1234 does not, and neither do the two
    // codes, which become blank without being counted.
    updic(1, 0, 3, -1, 'X', 1);
    setdic(1);
    std::vector<std::string> fields;
    for (int end = 0;;) {
        read_case(1, end);
        if (end != 0) break;
        fields.emplace_back(case_values().text(1, 3));
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"   ", "   ", " 12", "   "}));
    EXPECT_TRUE(error_printed(" 1 occurrences of invalid data found"));  // 1234 only
}

TEST_F(CaseReaderTest, UnconvertedFieldKeptAsTextOnRequest) {
    // A C field "A1" into a D output of width 4: blanks, or its characters
    // with keep_unconverted_text; a field cut short by the record is blank
    // beyond the record's end. Each counts as invalid data.
    write_dictionary({{1, 'C', 1, 3}});
    write_text_data({"A1 ", " 7 ", "B"});
    for (const bool keep : {false, true}) {
        ASSERT_EQ(take({1}, "110000D"), 1);
        updic(1, 0, 4, 0, 'D', 1);
        // Requested after take() and before setdic(), and for the set as a whole. It ends with the
        // set, which is freed in each round.
        if (keep) keep_unconverted_text(1);
        setdic(1);
        std::vector<std::string> fields;
        for (int end = 0;;) {
            read_case(1, end);
            if (end != 0) break;
            fields.emplace_back(case_values().text(1, 4));
        }
        // The blue print of the keep option is the source field followed by blanks: A1 fills up to
        // 4 columns, and B, whose record ends after one character, is padded in the same way. The
        // readable 7 is right-justified either way.
        const std::vector<std::string> expected =
            keep ? std::vector<std::string>{"A1  ", "   7", "B   "} : std::vector<std::string>{"    ", "   7", "    "};
        EXPECT_EQ(fields, expected) << keep;
        // The count is still there after the end of the pass, and it is 2 with and without the
        // text kept. It has to be read before end_data_pass() frees the set.
        EXPECT_EQ(unit_set(1).invalid_count, 2) << keep;
        end_data_pass(1, 3);
    }
}

TEST_F(CaseReaderTest, FilterDecidesBeforeConversion) {
    write_dictionary({{1, 'C', 1, 1}, {2, 'C', 2, 1}, {3, 'A', 3, 3}});
    // V2 is column 2 and V3 columns 3 to 5, and only V1 is requested. So the filter must read
    // fields that are not part of the output. The text AB matches the stored AB followed by a
    // blank.
    write_text_data({"11AB ", "20AB ", "31XY ", "4XAB "});
    struct Case {
        std::string statement;
        std::vector<std::vector<double>> expected;
    };
    const Case cases[] = {
        {"INCLUDEV2=1", {{1}, {3}}},
        {"EXCLUDEV2=1", {{2}, {4}}},  // the invalid V2 of record 4 is 1600000000
        {"INCLUDEV3='AB'", {{1}, {2}, {4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        free_both_sets();
        // The filter is compiled after the old sets are freed and before ready() sets up the new
        // one.
        ASSERT_EQ(compile_filter_statement(c.statement, case_filter()), "");
        ASSERT_TRUE(ready({1}));
        EXPECT_EQ(read_pass(), c.expected);
    }
}

// ---- with a recode set ------------------------------------------------------

class RecodeCaseTest : public CaseReaderTest {
protected:
    // The base class sets up the fixture first. All recode tests then share a dictionary with one
    // variable, the single digit V1.
    void SetUp() override {
        CaseReaderTest::SetUp();
        write_dictionary({{1, 'C', 1, 1}});
    }
    // R1 in position 2 of the set's variable list, V1 in position 1.
    static LoadedRecodeSet set_over_v1_and_r1() {
        LoadedRecodeSet set;
        // Positive numbers stand for dictionary variables and negative ones for R variables. The
        // operands of instructions are positions in this list, so var(1) is V1 and rvar(2) is R1,
        // whereas ready() is given the numbers 1 and -1.
        set.variables = {1, -1};
        set.header.truth_cell_count = 4;
        return set;
    }
};

TEST_F(RecodeCaseTest, RejectEveryCase) {
    LoadedRecodeSet set = set_over_v1_and_r1();
    set.instructions = {instruction(kRecodeReje, none(), none(), none(), 0)};
    store_recode_set(1, test_support::serialise_recode_set(set));
    write_text_data({"1", "2"});
    ASSERT_TRUE(ready({1}, "110010F", 0, 1));
    int end = 0;
    read_case(1, end);
    // The first call goes through both records without delivering either and reports the end.
    // Rejecting everything is an ordinary end of data, not an error.
    EXPECT_EQ(end, -1);
    EXPECT_FALSE(aborted());
}

TEST_F(RecodeCaseTest, ReleaseBuildsTwoCasesFromOneRecord) {
    // IF R1 = 1 THEN R1 = 0 ELSE R1 = 1, RELEASE; R1 is carried.
    LoadedRecodeSet set = set_over_v1_and_r1();
    // Carrying keeps R1 from one run to the next. If it started missing each time, the test R1 = 1
    // would fail on every run and the record would be released again.
    set.carry = {-1};
    // add_constant() returns the number by which constant() refers to the value later.
    const int one = test_support::add_constant(set, 1);
    const int zero = test_support::add_constant(set, 0);
    set.logic_rows = {test_support::if_row(2, 0, 4, 0),
                      test_support::test_row(kLogicEq, rvar(2), constant(one)),
                      test_support::closing_row()};
    // Instructions count from 1, and the last argument of each assignment is the one to run next.
    // The condition sends a true result to 2 and a false one to 4. The first run takes 4 and 5,
    // sets R1 to 1 and releases the case; the second run on the same record takes 2 and 3 and sets
    // R1 to 0.
    set.instructions = {goto_instruction(1, 1),
                        instruction(kRecodeAssi, none(), constant(zero), rvar(2), 3),
                        end_instruction(),
                        instruction(kRecodeAssi, none(), constant(one), rvar(2), 5),
                        instruction(kRecodeRele, none(), none(), none(), 0)};
    store_recode_set(1, test_support::serialise_recode_set(set));
    write_text_data({"5"});
    ASSERT_TRUE(ready({1, -1}, "110010F", 0, 1));
    EXPECT_EQ(read_pass(), (std::vector<std::vector<double>>{{5, 1}, {5, 0}}));
}

TEST_F(RecodeCaseTest, EndOfFileTestGetsOneMoreRunWithoutTheFilter) {
    // IF EOF THEN R1 = 99 ELSE R1 = V1.
    LoadedRecodeSet set = set_over_v1_and_r1();
    // Asks for one more run of the instructions after the last record, with the end-of-file test
    // true.
    set.header.tests_end_of_file = -1;
    const int ninety_nine = test_support::add_constant(set, 99);
    set.logic_rows = {test_support::if_row(2, 0, 3, 0),
                      test_support::test_row(kLogicEof, none(), none()),
                      test_support::closing_row()};
    set.instructions = {goto_instruction(1, 1),
                        instruction(kRecodeAssi, none(), constant(ninety_nine), rvar(2), 4),
                        instruction(kRecodeAssi, none(), var(1), rvar(2), 4),
                        end_instruction()};
    store_recode_set(1, test_support::serialise_recode_set(set));
    write_text_data({"1", "2"});
    ASSERT_EQ(compile_filter_statement("EXCLUDEV1=2", case_filter()), "");
    ASSERT_TRUE(ready({1, -1}, "110010F", 0, 1));
    // Record 2 is excluded by the filter, yet its V1 is seen in the last case: the extra run has
    // no record of its own, keeps the 2 that was read last, and is not filtered.
    EXPECT_EQ(read_pass(), (std::vector<std::vector<double>>{{1, 1}, {2, 99}}));
}

TEST_F(RecodeCaseTest, CreatedVariablesStartMissingEachCase) {
    // R1 = V1 only when V1 = 1.
    LoadedRecodeSet set = set_over_v1_and_r1();
    const int one = test_support::add_constant(set, 1);
    set.logic_rows = {test_support::if_row(2, 0, 3, 0),
                      test_support::test_row(kLogicEq, var(1), constant(one)),
                      test_support::closing_row()};
    set.instructions = {goto_instruction(1, 1),
                        instruction(kRecodeAssi, none(), var(1), rvar(2), 3),
                        end_instruction()};
    store_recode_set(1, test_support::serialise_recode_set(set));
    write_text_data({"1", "2", "1"});
    ASSERT_TRUE(ready({-1, 1}, "110010F", 0, 1));
    // In the second case no instruction assigns R1, because V1 is 2. It has to be missing and must
    // not show the 1 left from the first case. The list also puts R1 before V1, so the output
    // order is that of the request.
    EXPECT_EQ(read_pass(), (std::vector<std::vector<double>>{{1, 1}, {MissingValue, 2}, {1, 1}}));
}

TEST_F(RecodeCaseTest, UnreadableSourceFieldIsInvalidNotThePreviousValue) {
    // R1 = V1; the second record's V1 cannot be read.
    LoadedRecodeSet set = set_over_v1_and_r1();
    set.instructions = {instruction(kRecodeAssi, none(), var(1), rvar(2), 2), end_instruction()};
    store_recode_set(1, test_support::serialise_recode_set(set));
    write_text_data({"7", "X"});
    // Only R1 is requested. V1 is still read, because the recode set uses it, and its unreadable X
    // has to reach R1 as InvalidValue.
    ASSERT_TRUE(ready({-1}, "110010F", 0, 1));
    EXPECT_EQ(read_pass(), (std::vector<std::vector<double>>{{7}, {InvalidValue}}));
}

TEST_F(RecodeCaseTest, RunTimeErrorNamesTheRecord) {
    LoadedRecodeSet set = set_over_v1_and_r1();
    const int seven = test_support::add_constant(set, 7);
    const int zero = test_support::add_constant(set, 0);
    // The divisor is the first operand, so this is 7 divided by 0. Both are constants: the failure
    // does not depend on the data, and the message still names the record being recoded.
    set.instructions = {instruction(kRecodeDiv, constant(zero), constant(seven), rvar(2), 2),
                        end_instruction()};
    store_recode_set(1, test_support::serialise_recode_set(set));
    write_text_data({"1"});
    ASSERT_TRUE(ready({1, -1}, "110010F", 0, 1));
    int end = 0;
    read_case(1, end);
    EXPECT_EQ(end, -1);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("Recoding error:  Division by 0 at record 1"));
}

TEST_F(RecodeCaseTest, ReplayDrawsWhatThePassDrewAndLeavesTheGeneratorAsItWas) {
    // R1 = RAND: a pass read again must see the same draws, and the draws
    // after it must be those it would have seen without the replay.
    LoadedRecodeSet set = set_over_v1_and_r1();
    set.instructions = {instruction(kRecodeRand, none(), none(), rvar(2), 2), end_instruction()};
    store_recode_set(1, test_support::serialise_recode_set(set));
    write_text_data({"1", "2", "3"});
    // Runs two passes from the same seed, with or without a replay between them, and returns the
    // second. Equal results mean that the replay put the generator back to where the first pass
    // had left it.
    const auto passes = [&](bool replay) {
        free_both_sets();
        seed_recode_random(7);
        // The lambda returns a value, so ASSERT macros, which return nothing, cannot be used here.
        EXPECT_TRUE(ready({-1}, "110010F", 0, 1));
        std::vector<std::vector<double>> first = read_pass();
        std::vector<std::vector<double>> again;
        if (replay) {
            EXPECT_TRUE(replay_cases(1, 0, 3, [&] { again.push_back({case_values().real_at(entry(1, 1).output_loc)}); }));
            // The replay repeats the first pass draw by draw, so it does not simply go on from the
            // current state of the generator.
            EXPECT_EQ(again, first);
        }
        return read_pass();
    };
    EXPECT_EQ(passes(true), passes(false));
}

TEST_F(RecodeCaseTest, RecodedValueIntoCharacterOutput) {
    // R1 = V1 * 1000 into a 3-character field: 5000 does not fit.
    LoadedRecodeSet set = set_over_v1_and_r1();
    const int thousand = test_support::add_constant(set, 1000);
    set.instructions = {instruction(kRecodeMult, var(1), constant(thousand), rvar(2), 2),
                        end_instruction()};
    store_recode_set(1, test_support::serialise_recode_set(set));
    write_text_data({"0", "5"});
    ASSERT_EQ(take({-1}, "110010O", 0, 1), 1);
    // Makes R1 a C field 3 wide. 0 times 1000 fits as a right-justified 0; 5 times 1000 needs four
    // columns.
    updic(1, 0, 3, 0, 'C', 1);
    setdic(1);
    int end = 0;
    read_case(1, end);
    EXPECT_EQ(case_values().text(1, 3), "  0");
    read_case(1, end);
    EXPECT_EQ(case_values().text(1, 3), "  0");  // keeps what it held
    // Index 1 is R1, which is second in the recode set's list as this vector counts from 0. The
    // value that did not fit is replaced here by InvalidValue, although the output field still
    // shows the earlier text.
    EXPECT_EQ(unit_set(1).recode_variables[1].value, InvalidValue);
    read_case(1, end);
    EXPECT_EQ(end, -1);
    EXPECT_TRUE(error_printed(" 1 occurrences of invalid data found"));
}

// ---- the missing-data helpers ------------------------------------------------

TEST(MissingDataHelpers, IsMdMissingAndIsValidWeight) {
    struct Case {
        double v, md1, md2;
        bool missing;
    };
    // MD1 matches only an equal value. A positive MD2 does the same, so 4.5 is valid beside a code
    // of 5, while an MD2 of 0 or below covers everything down from it: -3 is missing for -1, and 0
    // is not. InvalidValue and MissingValue are missing even when neither is MD1.
    const Case cases[] = {
        {9, 9, InvalidValue, true},        {8, 9, InvalidValue, false},
        {InvalidValue, 9, InvalidValue, true},
        {MissingValue, 9, InvalidValue, true},
        {5, 99, 5, true},                  {4.5, 99, 5, false},
        {-3, 99, -1, true},                {0, 99, -1, false},
        {0, 99, 0, true},                  {-3, 99, 0, true},
        {5, 99, 0, false},                 {InvalidValue, 99, 0, true},
        {1e9, MissingValue, InvalidValue, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " " << c.md1 << " " << c.md2);
        EXPECT_EQ(is_md_missing(c.v, c.md1, c.md2), c.missing);
    }
    // A weight has to be above 0 and must not be missing. 9 is refused only because it equals MD1,
    // and the last line passes MissingValue, which is positive and still no weight.
    EXPECT_TRUE(is_valid_weight(2.5, MissingValue, InvalidValue));
    EXPECT_FALSE(is_valid_weight(0, MissingValue, InvalidValue));
    EXPECT_FALSE(is_valid_weight(-1, MissingValue, InvalidValue));
    EXPECT_FALSE(is_valid_weight(9, 9, InvalidValue));
    EXPECT_FALSE(is_valid_weight(MissingValue, 0, 0));
}

}  // namespace
}  // namespace kalv::core
