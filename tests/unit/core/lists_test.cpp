// Variable numbers, variable/integer/number lists and LABELS strings.
#include "core/options/lists.h"

#include "core/cases/field_values.h"
#include "file_test_fixture.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"

#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::core {
namespace {

// What parse_variable_number returns for text it cannot read. The uncast value marks an unreadable
// item in lists of doubles.
constexpr int kInvalid = static_cast<int>(InvalidValue);

// No one answers boxes: the "too many" box only goes to standard error.
class ListsTest : public ::testing::Test {
protected:
    // Batch mode, terminal input and dialog script are settings of the whole process, so each is
    // put into a known state before each test.
    void SetUp() override {
        set_batch_mode(false);
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
    }
};

// V or a plus sign, or no prefix, gives a positive number; R or a minus sign a negative one.
// Blanks may come before the digits but not after them, and empty text is 0 while a lone blank is
// an error.
TEST_F(ListsTest, ParseVariableNumber) {
    struct Case {
        const char* text;
        bool error;
        int expected;
    };
    // The range is that of a 32-bit int, checked with the sign applied: R2147483649 would fall one
    // below the smallest value. That value is written as -2147483647 - 1, because 2147483648 does
    // not fit an int as a literal.
    const Case cases[] = {
        {"V5", false, 5},     {"+5", false, 5},      {"5", false, 5},
        {"v 5", false, 5},    {"R5", false, -5},     {"r5", false, -5},
        {"-5", false, -5},    {"V-5", false, -5},    {"", false, 0},
        {"   12", false, 12}, {"5V", true, kInvalid}, {"V", true, kInvalid},
        {"X5", true, kInvalid}, {"5 ", true, kInvalid}, {" ", true, kInvalid},
        {"2147483647", false, 2147483647},
        {"-2147483648", false, -2147483647 - 1},
        {"2147483648", true, kInvalid},
        {"R2147483649", true, kInvalid},
        {"99999999999999999999", true, kInvalid},
    };
    for (const Case& c : cases) {
        bool error = false;
        EXPECT_EQ(parse_variable_number(c.text, error), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(error, c.error) << '"' << c.text << '"';
    }
}

// The flag picks right or left alignment within the width, and a negative number prints with R.
// Width 0 means as wide as needed; V12345 needs six columns, so in four it becomes stars.
TEST_F(ListsTest, FormatVariableNumber) {
    EXPECT_EQ(format_variable_number(-7, 6, true), "    R7");
    EXPECT_EQ(format_variable_number(-7, 6, false), "R7    ");
    EXPECT_EQ(format_variable_number(12, 5, false), "V12  ");
    EXPECT_EQ(format_variable_number(12, 0, false), "V12");
    EXPECT_EQ(format_variable_number(12345, 4, true), "****");
}

// The count says what kind of list was found: -1 for ALL, a negative count for pairs, otherwise
// the number of entries. In the list a 0 separates groups and counts as an entry, and a negative
// number is an R variable.
TEST_F(ListsTest, ParseVariableList) {
    struct Case {
        const char* text;
        int count;
        bool error;
        std::vector<int> list;
    };
    // Ranges may run down as well as up. With one colon the whole list is cut into halves that are
    // matched up, wherever the colon stands: 1,2,3:4 has halves 1,2 and 3,4 and gives 1,3,2,4.
    // With a colon in each pair the order is kept. Five items cannot be halved, so 1,2:3,4,5 is an
    // error and stays in its written order.
    const Case cases[] = {
        {"", 0, false, {}},
        {"all", -1, false, {}},
        {"ALL", -1, false, {}},
        {"ALL,3", 0, true, {}},
        {"0", 0, true, {}},
        {"5-1", 5, false, {5, 4, 3, 2, 1}},
        {"1-3/7", 5, false, {1, 2, 3, 0, 7}},
        {"V1-V3,R2", 4, false, {1, 2, 3, -2}},
        {"R3-R1", 3, false, {-3, -2, -1}},
        {"1 2, 3", 2, false, {12, 3}},  // blanks do not separate
        {"-5", 1, false, {-5}},
        {"1,-5", 2, false, {1, -5}},
        {"1,,2", 2, false, {1, -2}},
        {"1--2", 1, true, {1}},         // the range would reach 0
        {"1,X,3", 1, true, {1}},
        {"1,2:3,4", -4, false, {1, 3, 2, 4}},
        {"1:3,2:4", -4, false, {1, 3, 2, 4}},
        {"1,2,3:4", -4, false, {1, 3, 2, 4}},
        {"1,2,3:4,5,6", -6, false, {1, 4, 2, 5, 3, 6}},
        {"1-3:4-6", -6, false, {1, 4, 2, 5, 3, 6}},
        {"1,2:3,4,5", -5, true, {1, 2, 3, 4, 5}},
        {"1:2:3", -3, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Filled with other numbers first, to show that the parser replaces old content even when
        // it finds nothing or fails.
        std::vector<int> list = {99, 99};
        bool error = false;
        EXPECT_EQ(parse_variable_list(list, c.text, kVariableListCapacity, error), c.count) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // For ALL the count alone carries the meaning, so nothing is claimed about what the list
        // holds.
        if (c.count != -1) {
            EXPECT_EQ(list, c.list) << c.text;
        }
    }
}

// ALL, groups and pairs are errors here though parse_variable_list accepts them. Any error gives a
// count of 0, so 1,X loses the item that was read before the X.
TEST_F(ListsTest, PlainVariableListRefusesAllPairsAndGroups) {
    struct Case {
        const char* text;
        int count;
        bool error;
    };
    const Case cases[] = {{"", 0, false},     {"V1-V3,R2", 4, false}, {"ALL", 0, true},
                          {"1-3/7", 0, true}, {"1,2:3,4", 0, true},   {"1,X", 0, true}};
    for (const Case& c : cases) {
        std::vector<int> list;
        bool error = false;
        EXPECT_EQ(parse_plain_variable_list(list, c.text, kVariableListCapacity, error), c.count) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        if (!c.error) {
            EXPECT_EQ(static_cast<int>(list.size()), c.count) << c.text;
        }
    }
}

// With room for three, the first three entries are kept, the count is 3 and the error is set. In
// 1,2/3 the group separator takes the third place, so variable 3 no longer fits.
TEST_F(ListsTest, TooManyVariablesAreRefusedWithABox) {
    struct Case {
        const char* text;
        std::vector<int> list;
    };
    const Case cases[] = {
        {"1-10", {1, 2, 3}},
        {"1,2/3", {1, 2, 0}},
        {"1,2,3,4", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> list;
        bool error = false;
        ::testing::internal::CaptureStderr();
        const int count = parse_variable_list(list, c.text, 3, error);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "ERROR: Too many items or variables specified\n")
            << c.text;
        EXPECT_EQ(count, 3) << c.text;
        EXPECT_TRUE(error) << c.text;
        EXPECT_EQ(list, c.list) << c.text;
    }
}

// A minus sign after a number makes a range, and one at the start of an item is a sign: 4--1 runs
// from 4 down to -1, six values. An empty item counts as 0. At a bad item the list ends with what
// was read before it.
TEST_F(ListsTest, ParseIntegerList) {
    struct Case {
        const char* text;
        int count;
        bool error;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"", 0, false, {}},
        {"3-1,5", 4, false, {3, 2, 1, 5}},
        {"-2-2", 5, false, {-2, -1, 0, 1, 2}},
        {"4--1", 6, false, {4, 3, 2, 1, 0, -1}},
        {"5-5", 1, false, {5}},
        {"1,,2", 3, false, {1, 0, 2}},
        {"  1 ,  2,   -3", 3, false, {1, 2, -3}},
        {"1 2", 0, true, {}},      // a blank inside an item
        {"1,X,3", 1, true, {1}},
    };
    for (const Case& c : cases) {
        std::vector<int> values;
        bool error = false;
        EXPECT_EQ(parse_integer_list(values, c.text, 100, error), c.count) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
}

// There are no ranges here: in 1.5-2 the minus only separates, giving 1.5 and 2, while after a
// comma or a plus it is a sign. A separator at the end adds no item.
TEST_F(ListsTest, ParseNumberList) {
    struct Case {
        const char* text;
        int count;
        bool error;
        std::vector<double> values;
    };
    // In the last case the bad item is stored as InvalidValue and counted, giving 2, where the
    // integer list stops at 1. The vectors are compared with ==, which works because InvalidValue
    // equals itself.
    const Case cases[] = {
        {"", 0, false, {}},
        {"-1.5,+2,3", 3, false, {-1.5, 2.0, 3.0}},
        {"1.5-2", 2, false, {1.5, 2.0}},
        {"1.5,-2", 2, false, {1.5, -2.0}},
        {"1.5+-2", 2, false, {1.5, -2.0}},
        {"1, 2.5 ,3", 3, false, {1.0, 2.5, 3.0}},
        {"1.5,", 1, false, {1.5}},   // a separator at the end ends the list
        {"1.5,-", 1, false, {1.5}},
        {"1,X,3", 2, true, {1.0, InvalidValue}},
    };
    for (const Case& c : cases) {
        std::vector<double> values;
        bool error = false;
        EXPECT_EQ(parse_number_list(values, c.text, 100, error), c.count) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
}

// Both parsers keep what fits and report the same text, which differs from the one for variables.
TEST_F(ListsTest, TooManyIntegersOrNumbersAreRefusedWithABox) {
    std::vector<int> integers;
    bool error = false;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(parse_integer_list(integers, "1-10", 3, error), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Too many items specified\n");
    EXPECT_TRUE(error);
    EXPECT_EQ(integers, (std::vector<int>{1, 2, 3}));

    std::vector<double> numbers;
    // Cleared again because the integer call left it true, and the check below would otherwise
    // prove nothing.
    error = false;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(parse_number_list(numbers, "1,2.5,3", 2, error), 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Too many items specified\n");
    EXPECT_TRUE(error);
    EXPECT_EQ(numbers, (std::vector<double>{1.0, 2.5}));
}

// A wide label record built column by column: L, variable 2-6, second number
// 7-11, "  0*" 12-15, code 16-25, label 26-41, blank 42, code 43-52, label
// 53-68, blanks 69-75, sequence 76-80.
std::string label_record(const std::string& variable, const std::string& second,
                         const std::string& code1, const std::string& label1,
                         const std::string& code2, const std::string& label2,
                         const std::string& sequence) {
    // The text must not be longer than the width: the subtraction is unsigned and would wrap to a
    // huge count. The same holds for the helper below.
    const auto right = [](const std::string& text, std::size_t width) {
        return std::string(width - text.size(), ' ') + text;
    };
    const auto left = [](const std::string& text, std::size_t width) {
        return text + std::string(width - text.size(), ' ');
    };
    // The parts add up to 80: 1+5+5+4+10+16+1+10+16+7, and 5 for the sequence, which is not padded
    // here and so must be passed with all five digits.
    return "L" + right(variable, 5) + right(second, 5) + "  0*" + right(code1, 10) + left(label1, 16) +
           " " + right(code2, 10) + left(label2, 16) + std::string(7, ' ') + sequence;
}

// Adds a round trip through a real file to the file fixture: a LABELS string is written as label
// records, then read back for comparison.
class LabelsStringTest : public FileLayerTest {
protected:
    // Runs parse_labels_string into a fresh DICTOUT file; returns its records.
    std::vector<std::string> write_labels(std::string& text, int variable, int second, int& sequence) {
        assign_file("DICTOUT", "labels.dic");
        LogicalFile file;
        int record_length = 80;
        int recfm = kTextRecords;
        open_logical_file("DICTOUT", file, record_length, recfm, kWriteMode);
        EXPECT_FALSE(aborted());
        // The text and the sequence are the caller's own variables: afterwards the text holds any
        // correction made at the prompt, and the sequence the number for the next record.
        parse_labels_string(file, text, variable, second, sequence);
        // Closed before reading, so that all records are in the file.
        close_logical_file(file, "KEEP");

        return test_support::read_records(path("labels.dic"));
    }
};

// Two pairs fit a record, so five pairs need three, the last with its second half blank. The
// sequence goes up by 10 for each: 30, 40 and 50 are used and 60 is left for the next.
TEST_F(LabelsStringTest, FivePairsWriteThreeRecords) {
    // Blanks around a code are dropped, V12 is read as 12, and a label is cut to its 16 columns,
    // here right after "No answer given ".
    std::string text = "1=Male,2=Female,-9=Refused, 10 =No answer given at all,V12=Twelve";
    int sequence = 30;
    const std::vector<std::string> records = write_labels(text, 12, 345, sequence);
    const std::vector<std::string> expected = {
        label_record("12", "345", "1", "Male", "2", "Female", "00030"),
        label_record("12", "345", "-9", "Refused", "10", "No answer given ", "00040"),
        label_record("12", "345", "12", "Twelve", "", "", "00050"),
    };
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].size(), 80u);
        EXPECT_EQ(records[i], expected[i]) << "record " << i + 1;
    }
    EXPECT_EQ(sequence, 60);
    EXPECT_FALSE(aborted());
}

// The second pair lacks its equal sign. After the correction, reading goes on at that pair, so the
// first, already taken, is not written twice: 1 and 2 share record 10, and 3 follows in record 20.
TEST_F(LabelsStringTest, CorrectionResumesWhereTheErrorWas) {
    script({"expect 123", "set 1081 1=Yes,2=No,3=Maybe", "press 1"});
    std::string text = "1=Yes,2No,3=Maybe";
    int sequence = 10;
    const std::vector<std::string> records = write_labels(text, -3, 0, sequence);
    EXPECT_EQ(records, (std::vector<std::string>{
                           label_record("-3", "0", "1", "Yes", "2", "No", "00010"),
                           label_record("-3", "0", "3", "Maybe", "", "", "00020"),
                       }));
    EXPECT_EQ(text, "1=Yes,2=No,3=Maybe");
    EXPECT_EQ(sequence, 30);
}

// The last code has 11 digits, more than the 10 columns of its field. Pairs 1 and 2 were already
// written as a full record; pair 3 was still waiting for a partner and is lost with the cancel, so
// the sequence stops at 20.
TEST_F(LabelsStringTest, CancelKeepsTheRecordsAlreadyWritten) {
    // Nobody answers: what is wrong goes to standard error, and the prompt cancels.
    std::string text = "1=A,2=B,3=C,12345678901=D";
    int sequence = 10;
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> records = write_labels(text, 7, 0, sequence);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "***** Error in LABELS string:\n      1=A,2=B,3=C,12345678901=D\n");
    EXPECT_EQ(records, (std::vector<std::string>{label_record("7", "0", "1", "A", "2", "B", "00010")}));
    EXPECT_EQ(sequence, 20);
}

// The correction is submitted with no text, which ends the string. The pair 1=A was read but its
// record was not yet full, so nothing is written and the sequence stays at 10.
TEST_F(LabelsStringTest, EmptyCorrectionEndsTheString) {
    script({"expect 123", "set 1081", "press 1"});
    std::string text = "1=A,X=B";
    int sequence = 10;
    const std::vector<std::string> records = write_labels(text, 7, 0, sequence);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(sequence, 10);
}

}  // namespace
}  // namespace kalv::core
