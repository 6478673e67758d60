// Dictionary records column by column, the missing-data round trip, the old
// layout, the header check and the in-place sort of a dictionary file.
#include "core/dictionary/dictionary_records.h"

#include "core/cases/field_values.h"
#include "core/text/text_utils.h"
#include "file_test_fixture.h"
#include "support/file_size_limit.h"
#include "support/record_text.h"

#include <filesystem>
#include <initializer_list>
#include <limits>
#include <utility>

namespace kalv::core {
namespace {

namespace fs = std::filesystem;

// An 80-column record holding each text from its 1-based column.
using test_support::at_columns;

// Makes a variable whose columns can be told apart on reading: number 4 gives location 40 and
// reference 4. The two missing-data codes are the values that blank columns read back as, and the
// name is padded to 24 because decoded names keep the full column width.
DictionaryVariable record_variable(int number, char type = 'F') {
    DictionaryVariable v;
    v.number = number;
    v.loc = 10 * number;
    v.width = 8;
    v.ndec = 2;
    v.type = type;
    v.ref = number;
    v.md1 = static_cast<int>(MissingValue);
    v.md2 = static_cast<int>(InvalidValue);
    v.id = "ABC";
    v.name = "Variable " + std::to_string(number);
    v.name.resize(24, ' ');
    return v;
}

class DictionaryRecordsTest : public FileLayerTest {
protected:
    // The base fixture has to be set up first. The record text is shared between calls, so it is
    // put back to 80 blanks and no test starts with the record of an earlier one.
    void SetUp() override {
        FileLayerTest::SetUp();
        set_batch_mode(true);  // errors go to the print file only
        dictionary_record_text().assign(80, ' ');
    }

    // The decoder takes no record argument: it reads the shared record text, so the record must be
    // stored there before the call. The result is the position of the type letter, counted from 1,
    // or 0 when the record is refused.
    int decode(const std::string& record, DictionaryVariable& v) {
        dictionary_record_text() = record;
        return decode_dictionary_record(v);
    }
};

TEST_F(DictionaryRecordsTest, VariableRecordColumnByColumn) {
    DictionaryVariable age;
    age.number = 12;
    age.ref = 7;
    age.name = "Age of respondent";
    age.type = 'C';
    age.loc = 5;
    age.width = 3;
    age.ndec = 1;
    age.md1 = 9;
    // This code is written as blanks, so columns 63 to 71 of the expected record stay empty while
    // the 9 above is right-justified in columns 54 to 62.
    age.md2 = static_cast<int>(InvalidValue);
    age.id = "ABC";
    EXPECT_EQ(format_dictionary_variable_record(age),
              at_columns({{1, "T"}, {2, "   12"}, {7, "    7"}, {15, "Age of respondent"}, {39, "C"},
                          {42, "    5"}, {47, "  3"}, {50, " 1"}, {54, "        9"}, {73, "ABC"},
                          {76, "00000"}}));

    // Numbers too wide for their columns become asterisks; long texts are cut.
    DictionaryVariable wide = age;
    // Each number is one character too wide: 123456 needs six columns of five, 100000 likewise,
    // 1000 needs four of three, and -10 needs three of two because the sign takes a column. The
    // texts are cut instead, to 24 characters for the name and 3 for the id.
    wide.number = 123456;
    wide.loc = 100000;
    wide.width = 1000;
    wide.ndec = -10;
    wide.name = "A name that runs past twenty-four columns";
    wide.id = "LONG";
    EXPECT_EQ(format_dictionary_variable_record(wide),
              at_columns({{1, "T*****"}, {7, "    7"}, {15, "A name that runs past tw"}, {39, "C"},
                          {42, "*****"}, {47, "***"}, {50, "**"}, {54, "        9"}, {73, "LON"},
                          {76, "00000"}}));
}

// A code too wide for its nine columns is written as blanks, not asterisks, so the record still
// reads. The price is that the code comes back as the default of its field: MissingValue for the
// first, InvalidValue for the second.
TEST_F(DictionaryRecordsTest, MissingDataCodesSurviveWriteAndRead) {
    struct Case {
        int md1, md2;
        std::string columns_54_71;
        int md1_read, md2_read;
    };
    const int missing = static_cast<int>(MissingValue);
    const int invalid = static_cast<int>(InvalidValue);
    const std::string blank9(9, ' ');
    // The rows stand on both sides of the nine-column limit. -99999999 fills it with its sign and
    // survives, -100000000 needs ten characters and is blanked; 999999999 fits, 1000000000 does
    // not. The last row shows that one blanked code leaves the other alone.
    const Case cases[] = {
        {missing, invalid, blank9 + blank9, missing, invalid},
        {-99999999, 5, "-99999999        5", -99999999, 5},
        {-100000000, -100000000, blank9 + blank9, missing, invalid},
        {999999999, 0, "999999999        0", 999999999, 0},
        {1000000000, 999999999, blank9 + "999999999", missing, 999999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.md1);
        DictionaryVariable written = record_variable(4, 'D');
        written.md1 = c.md1;
        written.md2 = c.md2;
        const std::string record = format_dictionary_variable_record(written);
        // Offset 53 is column 54, and 18 characters cover both nine-column codes.
        EXPECT_EQ(record.substr(53, 18), c.columns_54_71);

        DictionaryVariable read;
        EXPECT_EQ(decode(record, read), 5);  // D is the fifth of IFCAD
        // From here `written` holds what reading should give, which differs from what was written
        // where a code was blanked.
        written.md1 = c.md1_read;
        written.md2 = c.md2_read;
        EXPECT_EQ(read.md1, written.md1);
        EXPECT_EQ(read.md2, written.md2);
        EXPECT_EQ(read.number, 4);
        EXPECT_EQ(read.loc, 40);
        EXPECT_EQ(read.width, 8);
        EXPECT_EQ(read.ndec, 2);
        EXPECT_EQ(read.ref, 4);
        EXPECT_EQ(read.id, "ABC");
        EXPECT_EQ(read.name, written.name);
    }
    EXPECT_TRUE(printed().empty());

    // Only the last 7 columns of a code decide whether it is blank.
    DictionaryVariable read;
    // The 12 stands in columns 54 and 55, ahead of the deciding columns 56 to 62, so the first
    // code counts as blank. The -5 stands in columns 65 and 66, the first two of the deciding
    // columns 65 to 71, and is read. The 1 in column 46 ends the location and the one in column 49
    // ends the width.
    EXPECT_EQ(decode(at_columns({{1, "T    1"}, {39, "I"}, {46, "1  1"}, {54, "12"}, {65, "-5"}, {76, "00000"}}),
                     read),
              1);
    EXPECT_EQ(read.md1, static_cast<int>(MissingValue));
    EXPECT_EQ(read.md2, -5);  // blanks around a number are ignored
}

// The current layout right-justifies the number in columns 2 to 6, so its last digit fills column
// 6. The old layout ends the number in column 5, and that blank is what tells the two apart; all
// later fields then lie in other columns.
TEST_F(DictionaryRecordsTest, OldLayoutWhenColumnSixIsBlank) {
    struct Case {
        std::string digit;
        char type;
        int position;
    };
    // The expected position follows the type letter, not the old digit: digit 0 means C, which is
    // third, while digit 2 means I, which is first. A blank digit is read like 0.
    const Case cases[] = {{"0", 'C', 3}, {"1", 'A', 4}, {"2", 'I', 1}, {"3", 'F', 2}, {" ", 'C', 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digit);
        const std::string record = at_columns({{1, "T  12"}, {7, "Old style name"}, {32, "  17"}, {36, "   4"},
                                               {40, "1" + c.digit}, {45, "     -9"}, {59, "  33"}, {72, "XYZ"}});
        DictionaryVariable read;
        EXPECT_EQ(decode(record, read), c.position);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.number, 12);
        EXPECT_EQ(read.name, "Old style name          ");
        EXPECT_EQ(read.loc, 17);
        EXPECT_EQ(read.width, 4);
        EXPECT_EQ(read.ndec, 1);
        EXPECT_EQ(read.md1, -9);
        // Columns 52 to 58 are blank in the record, and a blank second code reads as InvalidValue
        // in this layout too.
        EXPECT_EQ(read.md2, static_cast<int>(InvalidValue));
        EXPECT_EQ(read.ref, 33);
        EXPECT_EQ(read.id, "XYZ");
    }
    EXPECT_TRUE(printed().empty());
}

// A refused record gives position 0 and messages but does not abort the run, so the caller has to
// look at the result. The messages come in a fixed order: the type message if there is one, the
// record itself, then a line that ends with the unit name DICTIN.
TEST_F(DictionaryRecordsTest, InvalidRecordsAreReportedWithoutFlag) {
    struct Case {
        const char* what;
        std::string record;
        std::string type_message;  // empty when the record does not read at all
    };
    // The first three rows read as records but have no usable type, so they get the extra type
    // message. The label row holds F, a valid type for a variable, and is still refused. The
    // remaining rows fail on a number, either unreadable or out of range: location and width must
    // be at least 1, decimals at least 0.
    const Case cases[] = {
        {"old layout, type digit 4", at_columns({{1, "T   3"}, {7, "Old"}, {32, "   1   4"}, {40, "04"}}),
         "Invalid variable type in dictionary: (4)"},
        {"current layout, type X", at_columns({{1, "T    3"}, {15, "Name"}, {39, "X"}, {76, "00000"}}),
         "Invalid variable type in dictionary: (X)"},
        {"label record", at_columns({{1, "L    3"}, {39, "F"}, {76, "00010"}}),
         "Invalid variable type in dictionary: (F)"},
        {"letters in LOC", at_columns({{1, "T    3"}, {39, "F"}, {42, "  A 5"}, {76, "00000"}}), ""},
        // A field no record holds: no command may see it.
        {"LOC 0", at_columns({{1, "T    3"}, {39, "F"}, {42, "    0  4 0"}, {76, "00000"}}), ""},
        {"LOC -3", at_columns({{1, "T    3"}, {39, "F"}, {42, "   -3  4 0"}, {76, "00000"}}), ""},
        {"WIDTH 0", at_columns({{1, "T    3"}, {39, "A"}, {42, "    1  0 0"}, {76, "00000"}}), ""},
        {"WIDTH -3", at_columns({{1, "T    3"}, {39, "A"}, {42, "    1 -3 0"}, {76, "00000"}}), ""},
        {"NDEC -1", at_columns({{1, "T    3"}, {39, "C"}, {42, "    1  4-1"}, {76, "00000"}}), ""},
        {"old layout, LOC 0", at_columns({{1, "T   3"}, {7, "Old"}, {32, "   0   4"}, {40, "03"}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_status() = RunStatus{};
        // The print file grows from row to row, so its length is noted here and the messages of
        // this row are taken from that point on.
        const std::size_t before = printed().size();
        DictionaryVariable read;
        EXPECT_EQ(decode(c.record, read), 0);
        EXPECT_FALSE(aborted());

        std::vector<std::string> expected;
        if (!c.type_message.empty()) expected.push_back(" ***** " + c.type_message);
        // The record is echoed without its trailing blanks.
        expected.push_back(" ***** Invalid dictionary record: " + std::string(trim_right(c.record)));
        const std::vector<std::string> messages = messages_since(before);
        // The extra message is the closing DICTIN line, of which just the start and end are
        // checked. A wrong count must stop the test here, since the loop and back() below rely on
        // it.
        ASSERT_EQ(messages.size(), expected.size() + 1);
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(messages[i], expected[i]);
        EXPECT_TRUE(messages.back().starts_with(" ***** ")) << messages.back();
        EXPECT_TRUE(messages.back().ends_with(" DICTIN")) << messages.back();
    }
}

TEST_F(DictionaryRecordsTest, HeaderRecordAndDescriptorCheck) {
    EXPECT_EQ(format_dictionary_header_record(120), at_columns({{4, "5"}, {21, "  120"}, {76, "00000"}}));

    struct Case {
        const char* what;
        std::string record;
        int length;
        std::string message;  // the listing line, ending at its last non-blank; empty for none
    };
    const std::string descriptor = " ***** Invalid Dictionary Descriptor: ";
    // Column 4 holds the descriptor digit and columns 21 to 25 the record length. Text in columns
    // 5 to 20 makes the length 0 without an error, even with 40 in its columns, and a record that
    // ends at column 4 also gives 0. Digit 4 is an error yet still returns its 40, so the length
    // alone does not show failure.
    const Case cases[] = {
        {"written, 0", format_dictionary_header_record(0), 0, ""},
        {"written, 120", format_dictionary_header_record(120), 120, ""},
        {"digit 3, 40", at_columns({{4, "3"}, {21, "   40"}}), 40, ""},
        {"text in 5-20", at_columns({{4, "5"}, {5, "OLD DICTIONARY"}, {21, "   40"}}), 0, ""},
        {"short record", "   5", 0, ""},
        {"digit 4", at_columns({{4, "4"}, {21, "   40"}}), 40, descriptor + "   4                   40"},
        {"blank", std::string(80, ' '), 0, " ***** Invalid Dictionary Descriptor:"},
        // Records are never written longer than 64000 bytes, so none is read so.
        {"longest record", format_dictionary_header_record(64000), 64000, ""},
        {"record too long", format_dictionary_header_record(64001), 0,
         " ***** Invalid record length 64001 in /d/x.dic"},
        {"five nines", at_columns({{4, "5"}, {21, "99999"}}), 0,
         " ***** Invalid record length 99999 in /d/x.dic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some rows abort the run, and without this reset the next valid row would still appear
        // aborted.
        run_status() = RunStatus{};
        const std::size_t before = printed().size();
        EXPECT_EQ(check_dictionary_descriptor(c.record, "/d/x.dic"), c.length);
        // An abort and a message go together: a row expects the one exactly when it expects the
        // other.
        EXPECT_EQ(aborted(), !c.message.empty());
        const std::vector<std::string> messages = messages_since(before);
        if (!c.message.empty()) {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(DictionaryRecordsTest, FieldMustLieWithinARecordOf64000Bytes) {
    struct Case {
        int loc, width;
        std::string message;  // empty when the field fits
    };
    const int most = std::numeric_limits<int>::max();
    // Locations count from 1, so the last byte is location + width - 1: 63996 with width 5 ends at
    // 64000 and fits, width 6 ends at 64001 and does not. In the row with both at the largest int,
    // the sum is beyond what an int can hold. Fields that are not positive get a different
    // message.
    const Case cases[] = {
        {1, 1, ""},
        {63996, 5, ""},
        {63996, 6, "Variable V7 lies beyond the record length limit of 64000"},
        {most, most, "Variable V7 lies beyond the record length limit of 64000"},  // no overflow
        {0, 4, "Variable V7 lies outside the data record"},
        {1, 0, "Variable V7 lies outside the data record"},
        {5, -3, "Variable V7 lies outside the data record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loc) + "/" + std::to_string(c.width));
        run_status() = RunStatus{};
        const std::size_t before = printed().size();
        EXPECT_EQ(check_field_in_record(7, c.loc, c.width), c.message.empty());
        EXPECT_EQ(aborted(), !c.message.empty());
        const std::vector<std::string> messages = messages_since(before);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{" ***** " + c.message});
        }
    }
}

// The asterisk in column 15 marks the wide form. Each pair has a code of 10 columns and a label of
// 16: the first at columns 16 and 26, the second at 43 and 53. With one pair the second place
// stays blank.
TEST_F(DictionaryRecordsTest, WideLabelRecordColumns) {
    const std::vector<DictionaryLabel> pairs = {{1, "Male"}, {2, "Female"}};
    const std::string record = format_dictionary_label_record(5, 7, pairs, 10);
    EXPECT_EQ(record, at_columns({{1, "L    5    7  0*"}, {16, "         1"}, {26, "Male"},
                                  {43, "         2"}, {53, "Female"}, {76, "00010"}}));
    EXPECT_EQ(format_dictionary_label_record(5, 7, std::span(pairs).first(1), 20),
              at_columns({{1, "L    5    7  0*"}, {16, "         1"}, {26, "Male"}, {76, "00020"}}));

    // Starts as true so that the check below proves the decoder clears it.
    bool error = true;
    const std::vector<DictionaryLabel> read = decode_dictionary_label_pairs(record, error);
    EXPECT_FALSE(error);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].code, 1);
    EXPECT_EQ(read[0].label, "Male            ");
    EXPECT_EQ(read[1].code, 2);
    EXPECT_EQ(read[1].label, "Female          ");
}

TEST_F(DictionaryRecordsTest, LabelPairsOfWideAndNarrowRecords) {
    struct Case {
        const char* what;
        std::string record;
        std::vector<std::pair<int, std::string>> pairs;  // labels trimmed
        bool error;
    };
    // Without the asterisk, pairs are 14 columns apart from column 16, with a code of 5 columns
    // and a label of 8. In the narrow codes R3 reads as -3 and V9 as 9, and blanks may stand on
    // either side. A pair with a blank code is skipped without an error; an unreadable code is
    // skipped with one, and the pairs after it are still read.
    const Case cases[] = {
        {"wide, second pair only", at_columns({{1, "L    5    0  0*"}, {43, "-7"}, {53, "Refused"}}),
         {{-7, "Refused"}}, false},
        {"narrow, four pairs", at_columns({{1, "L    5"}, {16, "    1Yes"}, {30, "2    No"},
                                           {44, " R3  Maybe"}, {58, "   V9Unknown!"}}),
         {{1, "Yes"}, {2, "No"}, {-3, "Maybe"}, {9, "Unknown!"}}, false},
        {"narrow, a code that does not read", at_columns({{1, "L    5"}, {16, "    XBad"}, {30, "    4Four"}}),
         {{4, "Four"}}, true},
        {"no pairs", at_columns({{1, "L    5    0  0*"}, {26, "Label alone"}}), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of the expected value, so a decoder that leaves the flag
        // untouched fails in every row.
        bool error = !c.error;
        const std::vector<DictionaryLabel> read = decode_dictionary_label_pairs(c.record, error);
        EXPECT_EQ(error, c.error);
        std::vector<std::pair<int, std::string>> pairs;
        for (const DictionaryLabel& label : read) {
            // Labels come back 16 wide even from narrow records, which have room for 8.
            EXPECT_EQ(label.label.size(), 16u);
            pairs.emplace_back(label.code, std::string(trim_right(label.label)));
        }
        EXPECT_EQ(pairs, c.pairs);
    }
}

// ---- sorting a dictionary file ------------------------------------------------

std::string text_file(const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& record : records) bytes += record + "\r\n";
    return bytes;
}

// Fixed records of 80 bytes behind the 10-byte data-file header.
std::string fixed_file(const std::vector<std::string>& records) {
    // The bytes are appended one at a time because a string literal converted to std::string would
    // end at its first zero byte. Three letters and seven single characters make the 10 bytes.
    std::string bytes = std::string("HDR") + '\x01' + '\x00' + 'P' + '\x00' + '\x00' + '\x00' + ' ';
    // Taken by value, since the padding to 80 must not change the caller's record.
    for (std::string record : records) {
        record.resize(80, ' ');
        bytes += record;
    }
    return bytes;
}

class DictionarySortTest : public DictionaryRecordsTest {
protected:
    const std::string header = format_dictionary_header_record(0);
    const std::string v1 = format_dictionary_variable_record(record_variable(1));
    const std::string v2 = format_dictionary_variable_record(record_variable(2));
    const std::string v3 = format_dictionary_variable_record(record_variable(3));
    // The pair lists must stay declared above the label records, because members are initialized
    // in declaration order and the records are built from them.
    const std::vector<DictionaryLabel> first_pairs = {{1, "One"}, {2, "Two"}};
    const std::vector<DictionaryLabel> second_pairs = {{3, "Three"}};
    const std::string v1_labels_10 = format_dictionary_label_record(1, 1, first_pairs, 10);
    const std::string v1_labels_20 = format_dictionary_label_record(1, 1, second_pairs, 20);
    // An M record ends the part that is sorted. The T record below it carries number 1, so it
    // would move to the front if the sort went past the trailer.
    const std::string trailer = "M    0 trailer";
    const std::string after_trailer = "T    1 stays where it is";

    void sort(const std::string& name) {
        // A failed assertion leaves this helper without sorting, but the calling test goes on.
        ASSERT_EQ(assign_file("DICTOUT", name), AssignStatus::Done);
        sort_dictionary_file("DICTOUT");
    }
    // Shows whether a sort left a working copy behind. A directory is read in no set order, so the
    // names are sorted before they are compared.
    std::vector<std::string> directory_listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DictionarySortTest, SortsIntoVariableOrderKeepingHeaderAndTrailer) {
    // The labels of V1 come with sequence 20 ahead of 10, so the sort must order by sequence
    // within a variable as well as by variable, and keep each variable record ahead of its labels.
    const std::vector<std::string> unsorted = {header, v3, v1, v1_labels_20, v1_labels_10, v2, trailer,
                                               after_trailer};
    const std::vector<std::string> sorted = {header, v1, v1_labels_10, v1_labels_20, v2, v3, trailer,
                                             after_trailer};
    struct Case {
        const char* what;
        std::string (*layout)(const std::vector<std::string>&);
    };
    // The same records go through both layouts, and the file must come back in the layout it had.
    for (const Case& c : {Case{"text", text_file}, Case{"fixed records", fixed_file}}) {
        SCOPED_TRACE(c.what);
        run_status() = RunStatus{};
        write_file("dict.dic", c.layout(unsorted));
        sort("dict.dic");
        EXPECT_FALSE(aborted());
        EXPECT_EQ(contents("dict.dic"), c.layout(sorted));
    }
    EXPECT_TRUE(printed().empty());
}

TEST_F(DictionarySortTest, ShortRecordsAreBlankPadded) {
    std::string short_v2 = v2;
    // At 60 columns the record has lost its id in columns 73 to 75 and its sequence number in 76
    // to 80. It is written back at 80 columns, with blanks in their place.
    short_v2.resize(60);  // a record that lost its trailing columns sorts as blank-padded
    write_file("dict.dic", text_file({header, v3, short_v2}));
    sort("dict.dic");
    EXPECT_FALSE(aborted());
    EXPECT_EQ(contents("dict.dic"), text_file({header, short_v2 + std::string(20, ' '), v3}));
}

TEST_F(DictionarySortTest, FailedSortLeavesTheFileAsItWas) {
    const std::string bad_header = at_columns({{4, "4"}});
    // Forty variables in reverse order: more than the file-size limit lets through.
    std::vector<std::string> many = {header};
    // With the header this makes 41 lines of 82 bytes, 3362 in all, well over the 1000 bytes
    // allowed below.
    for (int number = 40; number >= 1; --number) many.push_back(format_dictionary_variable_record(record_variable(number)));
    struct Case {
        const char* what;
        std::string bytes;
        bool limited;  // the sorted copy cannot be written whole
        std::string message;
    };
    const Case cases[] = {
        {"record over 80 columns", text_file({header, v3, v2 + "X", v1}), false,
         " ***** File not a dictionary"},
        {"invalid header", text_file({bad_header, v3, v1}), false, " ***** Invalid Dictionary Descriptor:    4"},
        {"sorted copy cannot be written", text_file(many), true, " ***** File too large " + path("dict.dic")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_status() = RunStatus{};
        const std::size_t before = printed().size();
        // Written before the limit is set, which would otherwise stop the test's own file from
        // being written whole.
        write_file("dict.dic", c.bytes);
        {
            // The inner block keeps the limit to the sort alone; RLIM_INFINITY stands for no
            // limit.
            test_support::FileSizeLimit limit(c.limited ? 1000 : RLIM_INFINITY);
            sort("dict.dic");
        }
        EXPECT_TRUE(aborted());
        EXPECT_EQ(contents("dict.dic"), c.bytes);
        EXPECT_EQ(messages_since(before), std::vector<std::string>{c.message});
        // A failed sort also leaves the assignment in place and no partial copy in the directory.
        EXPECT_EQ(find_assigned_file("DICTOUT"), path("dict.dic"));
        EXPECT_EQ(directory_listing(), (std::vector<std::string>{"dict.dic", "print.lst"}));
    }
}

// A link planted where the sorted copy was once written leads nowhere.
TEST_F(DictionarySortTest, APlantedLinkRedirectsNothing) {
    write_file("victim.txt", "important\r\n");
    // Writing to this name would follow the link and change victim.txt, so its untouched contents
    // show that the sort does not write there.
    fs::create_symlink(path("victim.txt"), path("dict.dic.kalvsort"));
    write_file("dict.dic", text_file({header, v2, v1}));
    sort("dict.dic");
    EXPECT_FALSE(aborted());
    EXPECT_EQ(contents("dict.dic"), text_file({header, v1, v2}));
    EXPECT_EQ(contents("victim.txt"), "important\r\n");
}

TEST_F(DictionarySortTest, ReplacesTheFileFoundWithoutRegardToCaseKeepingItsPermissions) {
    write_file("dict.dic", text_file({header, v2, v1}));
    // A newly created file gets default permissions, so a sorted copy that replaces the old file
    // has to be given this mode.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path("dict.dic"), mode);
    sort("DICT.DIC");
    EXPECT_FALSE(aborted());
    EXPECT_EQ(contents("dict.dic"), text_file({header, v1, v2}));
    EXPECT_EQ(fs::status(path("dict.dic")).permissions(), mode);
    // The sorted file takes the name found on disk, so no second DICT.DIC appears, while the
    // assignment keeps the spelling it was given.
    EXPECT_EQ(directory_listing(), (std::vector<std::string>{"dict.dic", "print.lst"}));
    EXPECT_EQ(find_assigned_file("DICTOUT"), path("DICT.DIC"));
}

TEST_F(DictionarySortTest, AHeldDictionaryIsSortedWhereItWaits) {
    session_settings().OverwriteFiles = true;
    write_file("dict.dic", text_file({header, v1}));
    ASSERT_EQ(assign_file("DICTOUT", "dict.dic"), AssignStatus::Done);
    LogicalFile out;
    int record_length = 80;
    int recfm = kFixedRecords;
    // In held mode the records go to a separate file, and dict.dic keeps its old contents until
    // the held outputs are finished.
    open_logical_file("DICTOUT", out, record_length, recfm, kWriteMode | kHeldMode);
    ASSERT_FALSE(aborted());
    for (const std::string& record : {header, v3, v1, v2}) write_record(out, record, 80);
    close_logical_file(out, "KEEP");

    // Called directly because sort() would assign the unit again, and the held output belongs to
    // the present assignment.
    sort_dictionary_file("DICTOUT");
    EXPECT_FALSE(aborted());
    EXPECT_EQ(contents("dict.dic"), text_file({header, v1}));
    EXPECT_EQ(test_support::read_file(held_output_path("DICTOUT")), fixed_file({header, v1, v2, v3}));
    finish_held_outputs(true);
    // Finishing moves the sorted records into dict.dic, which changes from text to fixed records,
    // and the held file is gone from the directory.
    EXPECT_EQ(contents("dict.dic"), fixed_file({header, v1, v2, v3}));
    EXPECT_EQ(directory_listing(), (std::vector<std::string>{"dict.dic", "print.lst"}));
}

TEST_F(DictionarySortTest, ARelativeDataDirectoryLeavesTheAssignmentAsItWas) {
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end of the test.
    const fs::path previous = fs::current_path();
    fs::current_path(scratch_.path());
    session_settings().DataDirectory = "./";
    session_settings().OverwriteFiles = true;
    ASSERT_EQ(assign_file("DICTOUT", "dict.dic"), AssignStatus::Done);
    LogicalFile out;
    int record_length = 80;
    int recfm = kFixedRecords;
    open_logical_file("DICTOUT", out, record_length, recfm, kWriteMode | kHeldMode);
    ASSERT_FALSE(aborted());
    for (const std::string& record : {header, v2, v1}) write_record(out, record, 80);
    close_logical_file(out, "KEEP");

    sort_dictionary_file("DICTOUT");
    EXPECT_FALSE(aborted());
    // The name is still the relative one, neither made absolute nor pointed at the held file.
    EXPECT_EQ(find_assigned_file("DICTOUT"), "./dict.dic");
    // The unit still reaches the held, sorted dictionary.
    LogicalFile in;
    open_logical_file("DICTOUT", in, record_length, recfm, kReadMode);
    ASSERT_FALSE(aborted());
    std::string record(80, ' ');
    int length = 0;
    // A result of 0 means that a record was read. The held outputs have not been finished, so
    // these records come from the held file and not from dict.dic.
    std::vector<std::string> read;
    while (read_record(in, record, length) == 0) read.push_back(record.substr(0, 80));
    close_logical_file(in, "KEEP");
    EXPECT_EQ(read, (std::vector<std::string>{header, v1, v2}));
    fs::current_path(previous);
}

}  // namespace
}  // namespace kalv::core
