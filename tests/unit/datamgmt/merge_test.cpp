// MERGE from run files: the three kinds of match on the ID fixture (records
// derived by hand in tests/e2e/merge_union/SOURCE.md), the output dictionary,
// many-to-one, the key order check, keys compared as numbers, keys of two
// IDs, renumbering, padding, stacking and the refusals.
#include "core/files/file_assignment.h"
#include "core/text/text_utils.h"
#include "data_command_fixture.h"
#include "datamgmt/merge/merge.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Runs MERGE on small pairs of files and compares the records, dictionary and printed lines it
// produces with values worked out by hand. SetUp writes a dictionary and data file for each side
// and assigns the outputs; a test then either merges those or first overwrites the inputs with its
// own. merge() passes a title line and an options line to the command, and the results are read
// back from out.dic, out.dat and the printed lines. Tests that complete several merges assign the
// outputs again before each one.
class MergeTest : public DataCommandTest {
protected:
    MergeTest() : DataCommandTest("MERGE", run_merge_command) {}

    // The module data outlives a single command, so it is reset here to keep one test's merge from
    // reaching the next.
    void SetUp() override {
        DataCommandTest::SetUp();
        merge_module_data() = MergeModuleData{};
        // The keys are chosen so that each kind of match gives a different count: 2 and 4 are in
        // both files, 1 only in file 1 and 3 only in file 2. The intersection therefore has two
        // records, a file-1 match three and a union four.
        write_files({1, 2, 4}, {2, 3, 4});
        assign_outputs();
    }

    // The sequence number ends up in the last five columns of the label record, where the output
    // dictionary test reads it back as 00010 and 00020.
    static std::string label_record(int variable, std::vector<core::DictionaryLabel> pairs, int sequence) {
        return core::format_dictionary_label_record(variable, 0, pairs, sequence);
    }
    // File 1: V1 ID (C 3) with two label records, V2 AGE (C 2); file 2: V1 ID
    // (C 3), V3 INCOME (C 5); ages 30, 41, 52 ... and incomes 1000, 2000 ...
    void write_files(const std::vector<int>& one, const std::vector<int>& two) {
        // ID's labels are split over two label records on purpose: the output must keep both
        // records, while the listing has to join them into one line.
        write_dictionary_records({variable_record({1, 'C', 1, 3, 0, kBlank1, kBlank2, "ID"}),
                                  label_record(1, {{1, "one"}, {2, "two"}}, 10), label_record(1, {{4, "four"}}, 20),
                                  variable_record({2, 'C', 4, 2, 0, kBlank1, kBlank2, "AGE"})},
                                 0, "DICTIN1");
        write_dictionary({{1, 'C', 1, 3, 0, kBlank1, kBlank2, "ID"}, {3, 'C', 4, 5, 0, kBlank1, kBlank2, "INCOME"}}, 0,
                         "DICTIN2");
        std::vector<std::string> lines;
        // Ages rise by 11 from 30, so the two-column field holds them for up to seven keys (30 +
        // 11 * 6 = 96); an eighth would give 107 and shift the record. Keys are written in the
        // order given, so a caller can produce unsorted or repeated keys.
        for (std::size_t i = 0; i < one.size(); ++i) lines.push_back(text("%3d%2d", one[i], 30 + 11 * static_cast<int>(i)));
        write_text_data(lines, "DATAIN1");
        lines.clear();
        for (std::size_t i = 0; i < two.size(); ++i) lines.push_back(text("%3d%5d", two[i], 1000 * static_cast<int>(i + 1)));
        write_text_data(lines, "DATAIN2");
    }
    // Takes exactly two integers, which also suits "%*d": the first is then the field width and
    // the second the value. A line is cut at 31 characters.
    static std::string text(const char* format, int a, int b) {
        char line[32];
        std::snprintf(line, sizeof line, format, a, b);
        return line;
    }
    void merge(const std::string& options) { run({"Merge", options}); }
    static std::string int32_text(int value) { return int32_bytes(value); }
};

// Merges the same inputs three times, changing only MATCH; without it the result is the
// intersection. Key 1 has no income, so its record is ID "  1", age "30" and padding "99999". Key
// 3 has no age, so "  399 2000" is ID "  3", padding "99" and income " 2000".
TEST_F(MergeTest, IntersectionUnionAndFileOne) {
    struct Case {
        std::string match;
        std::vector<std::string> records;
        // Completes the printed sentence that begins "The output file".
        std::string kind;
        bool padded;
    };
    const std::vector<Case> cases = {
        {"", {"  241 1000", "  452 3000"}, "is the intersection of both input files", false},
        {" MATCH=UNION", {"  13099999", "  241 1000", "  399 2000", "  452 3000"}, "is the union of both input files",
         true},
        {" MATCH=F1", {"  13099999", "  241 1000", "  452 3000"}, "contains one record for each record in file 1",
         true},
    };
    for (const Case& c : cases) {
        assign_outputs();
        // Printed lines pile up over the three merges, so the report is cut from this point;
        // otherwise a line left by an earlier case could satisfy a later check.
        const std::size_t before = printed().size();
        merge("IDVARS=1 VARS=V1,V2 ADDVARS=V3 PRINT=NOMA" + c.match);
        ASSERT_FALSE(core::aborted()) << c.match;
        // The file-2-only record of the union takes its ID from file 2's key.
        EXPECT_EQ(records("out.dat"), c.records) << c.match;
        const std::vector<std::string> lines = printed();
        const std::vector<std::string> report(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
        const auto shows = [&report](const std::string& line) {
            return std::find(report.begin(), report.end(), line) != report.end();
        };
        EXPECT_TRUE(shows(" File 1: No match for ID =   1")) << c.match;
        EXPECT_TRUE(shows(" File 2: No match for ID =   3")) << c.match;
        EXPECT_TRUE(shows(" The output file " + c.kind)) << c.match;
        // The record length is 3 for ID, 2 for AGE and 5 for INCOME. File 2's own ID field adds
        // nothing.
        EXPECT_TRUE(shows(" 3 variables and " + std::to_string(c.records.size()) +
                          " cases written; record length: 10"))
            << c.match;
        // The unmatched counts are the same for all three kinds of match, because they describe
        // the inputs and not what was written.
        EXPECT_TRUE(shows("     1 unmatched record(s) found in file 1")) << c.match;
        EXPECT_TRUE(shows("     1 unmatched record(s) found in file 2")) << c.match;
        // An intersection drops the unmatched records, so nothing is padded and the padding line
        // must not appear.
        EXPECT_EQ(shows(" Unmatched records padded with MD 1"), c.padded) << c.match;
        // A successful merge leaves DICTIN and DATAIN assigned to its own output; the test with
        // keys out of order checks that a failed one leaves both empty.
        EXPECT_EQ(core::find_assigned_file("DICTIN"), path("out.dic"));
        EXPECT_EQ(core::find_assigned_file("DATAIN"), path("out.dat"));
    }
}

// VARS names V2 before V1, yet V1, the ID, comes out first.
TEST_F(MergeTest, OutputDictionaryAndItsListing) {
    merge("IDVARS=1 VARS=V2,V1 ADDVARS=V3 PRINT=OUTC");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> dictionary = records("out.dic");
    // Six records: one ahead of the variables, V1 with its two label records, then V2 and V3
    // without labels.
    ASSERT_EQ(dictionary.size(), 6u);
    EXPECT_EQ(dictionary[0].substr(20, 5), "    0");
    const std::vector<core::DictionaryVariable> v = variables("out.dic");
    ASSERT_EQ(v.size(), 3u);
    // Locations are reassigned by adding up the widths: V1 at 1, V2 at 1 + 3 = 4, V3 at 4 + 2 = 6.
    // V3 stood at 4 in file 2.
    const int expected[3][3] = {{1, 1, 3}, {2, 4, 2}, {3, 6, 5}};  // number, LOC, width
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].number, expected[i][0]);
        EXPECT_EQ(v[i].loc, expected[i][1]);
        EXPECT_EQ(v[i].width, expected[i][2]);
    }
    // Label records carry their variable's number and REF and run 00010, 00020.
    EXPECT_EQ(dictionary[1].substr(0, 11), "T    1    1");
    EXPECT_EQ(dictionary[2].substr(0, 11), "L    1    1");
    EXPECT_EQ(dictionary[2].substr(75), "00010");
    EXPECT_EQ(dictionary[3].substr(75), "00020");
    EXPECT_EQ(dictionary[4].substr(0, 6), "T    2");
    EXPECT_EQ(dictionary[5].substr(75), "00000");
    // Each variable's labels follow it in the listing.
    const std::vector<std::string> listing = lines_from(" OUTPUT DICTIONARY", 12);
    ASSERT_GE(listing.size(), 8u);
    EXPECT_TRUE(listing[3].starts_with("     V1 ID")) << listing[3];
    EXPECT_EQ(listing[4], "          1=one, 2=two, 4=four");
    EXPECT_TRUE(listing[6].starts_with("     V2 AGE")) << listing[6];
}

// With DUP the single file-2 record serves all three file-1 records of key 5, so three are written
// and none is unmatched. Without DUP it is used up by the first; the other two count as unmatched
// and the intersection drops them. An empty file 1 is accepted, and a union then consists of file
// 2's records alone.
TEST_F(MergeTest, ManyToOneAndAnEmptyFile) {
    struct Case {
        std::vector<int> one, two;
        std::string options;
        std::size_t written;
        std::string unmatched_one, unmatched_two;
    };
    const std::vector<Case> cases = {
        {{5, 5, 5}, {5}, " DUP", 3, "0", "0"},
        {{5, 5, 5}, {5}, "", 1, "2", "0"},
        {{}, {2, 3}, " MATCH=UNION", 2, "0", "2"},
    };
    for (const Case& c : cases) {
        write_files(c.one, c.two);
        assign_outputs();
        merge("IDVARS=1 VARS=V1,V2 ADDVARS=V3" + c.options);
        ASSERT_FALSE(core::aborted()) << c.options;
        EXPECT_EQ(records("out.dat").size(), c.written) << c.options;
        EXPECT_TRUE(was_printed("     " + c.unmatched_one + " unmatched record(s) found in file 1")) << c.options;
        EXPECT_TRUE(was_printed("     " + c.unmatched_two + " unmatched record(s) found in file 2")) << c.options;
    }
    // Checks the last case only, whose output is still in out.dat: the IDs come from file 2's keys
    // and the missing ages are padded with 99.
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"  299 1000", "  399 2000"}));
}

// Key 1 of file 1 is passed over and key 2 matches. Both files then move on, to record 3 of file 1
// (key 4) and record 2 of file 2 (key 1), and 1 after 2 is the descent. Neither output may exist
// afterwards, although a pair had already matched.
TEST_F(MergeTest, KeysOutOfOrderEndTheCommandWithoutOutput) {
    write_files({1, 2, 4}, {2, 1});
    merge("IDVARS=1 VARS=V1,V2 ADDVARS=V3");
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(lines_from(" ***** File 2 IDs not ascending or ID negative.", 7),
              (std::vector<std::string>{" ***** File 2 IDs not ascending or ID negative.", "", " Last ID was   2", "",
                                        "     Current ID=  1", "", " File 1 record number 3 File 2 Record number 2"}));
    EXPECT_FALSE(exists("out.dat"));
    EXPECT_FALSE(exists("out.dic"));
    EXPECT_EQ(core::find_assigned_file("DICTIN"), "");
    EXPECT_EQ(core::find_assigned_file("DATAIN"), "");
}

// Compared as text, right-aligned "-5" would sort after "3", since a minus sign is a higher
// character than a blank, and the first case would fail as out of order. Compared as numbers, both
// files ascend.
TEST_F(MergeTest, KeysCompareAsNumbersWhateverTheirFields) {
    // File 1's ID a 4-byte integer, file 2's characters: the key fields are 11
    // characters wide (file 2's C 6 or C 11), and negative IDs sort first.
    struct Case {
        int width;  // of file 2's ID
        std::vector<int> one, two;
        std::size_t matched;
        std::string unmatched;  // a file-1 key as the NOMA line shows it
    };
    const std::vector<Case> cases = {
        {6, {-5, 3, 7}, {-5, 3}, 2, "          7"},
        {11, {-5, 1000000000}, {1000000000}, 1, "         -5"},
    };
    for (const Case& c : cases) {
        write_dictionary({{1, 'I', 1, 4, 0, kBlank1, kBlank2, "ID"}, {2, 'C', 5, 2}}, 0, "DICTIN1");
        std::vector<std::string> one;
        for (int key : c.one) one.push_back(int32_text(key) + "30");
        write_fixed_data(one, 6, true, "DATAIN1");
        write_dictionary({{1, 'C', 1, c.width, 0, kBlank1, kBlank2, "ID"}, {3, 'C', c.width + 1, 5}}, 0, "DICTIN2");
        std::vector<std::string> two;
        for (int key : c.two) two.push_back(text("%*d", c.width, key) + " 1000");
        write_text_data(two, "DATAIN2");
        assign_outputs();
        merge("IDVARS=1 VARS=V1,V2 ADDVARS=V3 PRINT=NOMA");
        ASSERT_FALSE(core::aborted()) << c.width;
        const std::vector<std::string> data = records("out.dat");
        ASSERT_EQ(data.size(), c.matched) << c.width;
        // Picks the first key the files share: -5 in the first case, 1000000000 in the second,
        // where -5 is only in file 1. The ID is written as file 1's 4-byte integer, not as file
        // 2's characters.
        EXPECT_EQ(data[0], int32_text(c.one[0] == c.two[0] ? c.one[0] : c.two[0]) + "30 1000");
        EXPECT_TRUE(was_printed(" File 1: No match for ID = " + c.unmatched)) << c.width;
    }

    // A union fills file 1's integer ID from file 2's key.
    write_dictionary({{1, 'C', 1, 6, 0, kBlank1, kBlank2, "ID"}, {3, 'C', 7, 5}}, 0, "DICTIN2");
    // File 1 is still that of the last case, with keys -5 and 1000000000, so key 8 falls between
    // them and becomes the second record of the union.
    write_text_data({"     8 3000"}, "DATAIN2");
    assign_outputs();
    merge("IDVARS=1 VARS=V1,V2 ADDVARS=V3 MATCH=UNION");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[2], int32_text(1000000000) + "3099999");
    EXPECT_EQ(data[1], int32_text(8) + "99 3000");
}

// The second ID may fall when the first one rises: file 2 goes from 1 2 to 2 1 and is in order.
// Only within the same group must the member ascend.
TEST_F(MergeTest, KeysOfTwoIdsOrderByTheSecondWhereTheFirstTies) {
    // V1 a group and V2 a member in both files; file 1 adds V4 AGE, file 2 V3 INCOME.
    const auto files = [this](const std::vector<std::string>& two) {
        write_dictionary({{1, 'C', 1, 2, 0, kBlank1, kBlank2, "GROUP"}, {2, 'C', 3, 2, 0, kBlank1, kBlank2, "MEMBER"},
                          {4, 'C', 5, 2, 0, kBlank1, kBlank2, "AGE"}},
                         0, "DICTIN1");
        write_text_data({" 1 130", " 1 231", " 2 132"}, "DATAIN1");
        write_dictionary({{1, 'C', 1, 2, 0, kBlank1, kBlank2, "GROUP"}, {2, 'C', 3, 2, 0, kBlank1, kBlank2, "MEMBER"},
                          {3, 'C', 5, 5, 0, kBlank1, kBlank2, "INCOME"}},
                         0, "DICTIN2");
        write_text_data(two, "DATAIN2");
        assign_outputs();
    };
    files({" 1 2 1000", " 2 1 2000", " 2 3 3000"});
    merge("IDVARS=1,2 VARS=V1,V2,V4 ADDVARS=V3 MATCH=UNION PRINT=NOMA");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(records("out.dat"),
              (std::vector<std::string>{" 1 13099999", " 1 231 1000", " 2 132 2000", " 2 399 3000"}));
    EXPECT_TRUE(was_printed(" File 1: No match for ID =  1 1"));
    EXPECT_TRUE(was_printed(" File 2: No match for ID =  2 3"));

    // The group stays 1 while the member falls from 2 to 1, so the order check has to look beyond
    // the first ID.
    files({" 1 2 1000", " 1 1 2000"});
    merge("IDVARS=1,2 VARS=V1,V2,V4 ADDVARS=V3");
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(lines_from(" ***** File 2 IDs not ascending or ID negative.", 5),
              (std::vector<std::string>{" ***** File 2 IDs not ascending or ID negative.", "", " Last ID was  1 2", "",
                                        "     Current ID= 1 1"}));
}

// The keys "abc" and "xy" are accepted after 2 without an order error. Both count as unmatched in
// file 2, and the union writes a record for each: key 1, key 2 and these two make four.
TEST_F(MergeTest, KeysThatAreNoNumbersComeLast) {
    // File 2 ends with keys of letters and a line cut short.
    write_files({1, 2}, {2});
    write_text_data({"  2 1000", "abc 2000", "xy"}, "DATAIN2");
    merge("IDVARS=1 VARS=V1,V2 ADDVARS=V3 MATCH=UNION PRINT=NOMA");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[1], "  241 1000");
    EXPECT_TRUE(was_printed(" File 2: No match for ID = abc"));
    EXPECT_TRUE(was_printed("     2 unmatched record(s) found in file 2"));
}

// A field is padded with its own missing-value code when PAD asks for one and the variable has it,
// and with nines otherwise. V6 thus becomes "  7", "  8" or "999", while V3, which has no codes,
// is "999" in all three cases. RENUMBER=(101) numbers the six output variables 101 to 106 in
// output order.
TEST_F(MergeTest, RenumberingAndPadding) {
    // File 1: ID, an integer without MD1, text of 4 and C 3 with MD1 7 and MD2 8;
    // file 2: ID, C 3 without codes and a real with MD1 -1.
    write_dictionary({{1, 'C', 1, 3, 0, kBlank1, kBlank2, "ID"},
                      {2, 'I', 4, 4},
                      {4, 'A', 8, 4},
                      {6, 'C', 12, 3, 0, 7, 8}},
                     0, "DICTIN1");
    write_fixed_data({"  1" + int32_text(11) + "abcd  5", "  2" + int32_text(22) + "efgh  6"}, 14, true, "DATAIN1");
    write_dictionary({{1, 'C', 1, 3, 0, kBlank1, kBlank2, "ID"}, {3, 'C', 4, 3}, {5, 'F', 7, 8, 0, -1, kBlank2}}, 0,
                     "DICTIN2");
    write_fixed_data({"  2 40" + real_bytes(2.5), "  3 50" + real_bytes(3.5)}, 14, true, "DATAIN2");
    struct Case {
        std::string pad;
        std::string pad_one;   // file 1's fields of the record of ID 3 after the ID
        std::string pad_two;   // file 2's C 3 field of the record of ID 1
        double real;           // and its real
    };
    const std::vector<Case> cases = {
        {"MD1", int32_text(999999999) + "9999  7", "999", -1.0},
        {"MD2", int32_text(999999999) + "9999  8", "999", 999999999.0},
        {"NINE", int32_text(999999999) + "9999999", "999", 999999999.0},
    };
    for (const Case& c : cases) {
        assign_outputs();
        merge("IDVARS=1 VARS=V2,V4,V6 ADDVARS=V3,V5 MATCH=UNION RENUMBER=(101) PAD=" + c.pad);
        ASSERT_FALSE(core::aborted()) << c.pad;
        const std::vector<core::DictionaryVariable> v = variables("out.dic");
        ASSERT_EQ(v.size(), 6u);
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].number, 101 + static_cast<int>(i));
        EXPECT_EQ(v[4].loc, 15);  // file 2's C 3 after file 1's 14 bytes
        const std::vector<std::string> data = records("out.dat");
        ASSERT_EQ(data.size(), 3u);
        // Record 0 is ID 1, found only in file 1, so file 2's fields are the padded ones; record 2
        // is ID 3, the reverse. The substring offset counts from 0 and real_at from 1: V3 fills
        // positions 15 to 17 and the real starts at 18.
        EXPECT_EQ(data[0].substr(14, 3), c.pad_two) << c.pad;
        EXPECT_EQ(real_at(data[0], 18), c.real) << c.pad;
        EXPECT_EQ(data[2].substr(0, 14), "  3" + c.pad_one) << c.pad;
        EXPECT_TRUE(was_printed(" Unmatched records padded with " +
                                std::string(c.pad == "MD1" ? "MD 1" : c.pad == "MD2" ? "MD 2" : "9's")));
    }
}

// With the same variables listed for both files, a union appends records instead of placing fields
// side by side: the output keeps two variables and 3 + 2 = 5 cases. File 2's " 60" is narrowed to
// "60" to fit file 1's field.
TEST_F(MergeTest, EqualListsInAUnionStackTheFiles) {
    // File 2's AGE is 3 wide: it takes file 1's field of 2.
    write_dictionary({{1, 'C', 1, 3, 0, kBlank1, kBlank2, "ID"}, {2, 'C', 4, 3, 0, kBlank1, kBlank2, "AGE"}}, 0,
                     "DICTIN2");
    write_text_data({"  7 60", "  8 70"}, "DATAIN2");
    merge("IDVARS=1 VARS=V1,V2 ADDVARS=V1,V2 MATCH=UNION");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"  130", "  241", "  452", "  760", "  870"}));
    EXPECT_EQ(variables("out.dic").size(), 2u);
    EXPECT_TRUE(was_printed(" 2 variables and 5 cases written; record length: 5"));
    // Stacking pairs no records, so the usual count of unmatched records is absent, even as a
    // zero.
    EXPECT_FALSE(was_printed("     0 unmatched record(s) found in file 1"));
}

// VARS leaves out V1, but the ID is still written, as the first output field.
TEST_F(MergeTest, IdVariablesAreFileOneFields) {
    merge("IDVARS=1 VARS=V2 ADDVARS=V3");
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> v = variables("out.dic");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].number, 1);
    EXPECT_EQ(records("out.dat").front(), "  241 1000");
}

// File 1's fields (ID and 32 of 999 bytes) and file 2's (32 of 999 and a
// last one) side by side: 64,000 bytes are written whole, one more is
// refused before anything is written.
TEST_F(MergeTest, RecordOfTheLongestLengthIsWrittenAndALongerOneRefused) {
    std::vector<core::TestVariable> one = {{1, 'C', 1, 3}};
    for (int v = 2; v <= 33; ++v) one.push_back({v, 'A', 4 + 999 * (v - 2), 999});
    write_dictionary(one, 0, "DICTIN1");
    write_text_data({"  1abc"}, "DATAIN1");
    write_text_data({"  1xyz"}, "DATAIN2");
    // File 1 gives 3 + 32 * 999 = 31,971 bytes and file 2 gives 31,968 plus the last field, as its
    // ID is not written again. A last field of 61 makes exactly 64,000 and 62 makes 64,001.
    for (const int last : {61, 62}) {
        SCOPED_TRACE(last);
        std::vector<core::TestVariable> two = {{1, 'C', 1, 3}};
        for (int v = 40; v <= 71; ++v) two.push_back({v, 'A', 4 + 999 * (v - 40), 999});
        two.push_back({72, 'A', 4 + 999 * 32, last});
        write_dictionary(two, 0, "DICTIN2");
        assign_outputs();
        merge("IDVARS=1 VARS=V1-V33 ADDVARS=V40-V72");
        if (last == 62) {
            EXPECT_TRUE(core::aborted());
            EXPECT_TRUE(error_printed("Record length exceeds maximum allowed"));
            EXPECT_FALSE(exists("out.dic"));
            EXPECT_FALSE(exists("out.dat"));
            continue;
        }
        ASSERT_FALSE(core::aborted());
        EXPECT_TRUE(was_printed(" 66 variables and 1 cases written; record length: 64000"));
        const std::vector<std::string> data = records("out.dat");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].size(), 64000u);
        EXPECT_EQ(data[0].substr(0, 3), "  1");
        EXPECT_EQ(variables("out.dic").back().loc, 64000 - 61 + 1);
        // The outputs of the accepted run are removed so that the checks for missing files in the
        // next pass say something about the refused run.
        std::filesystem::remove(path("out.dic"));
        std::filesystem::remove(path("out.dat"));
    }
}

TEST_F(MergeTest, RefusedRequestsWriteNothing) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"Merge", "IDVARS=1 VARS=V1,V2 ADDVARS=V1,V3"}, "Duplicate variable number: V1"},
        {{}, "No options statement"},
        {{"Merge"}, "No options statement"},
        {{"Merge", "VARS=V1,V2 ADDVARS=V3"}, "You need at least one ID variable."},
        {{"Merge", "IDVARS=1 VARS=V1,V2"}, "You must specify variable lists for both files."},
    };
    for (const Case& c : cases) {
        // Calls run() directly because merge() supplies both a title and an options line, and some
        // of these cases need one or both left out.
        run(c.lines);
        EXPECT_TRUE(core::aborted()) << c.message;
        EXPECT_TRUE(error_printed(c.message)) << c.message;
        EXPECT_FALSE(exists("out.dic")) << c.message;
        EXPECT_FALSE(exists("out.dat")) << c.message;
    }
    // An alphabetic ID.
    write_dictionary({{1, 'A', 1, 3, 0, kBlank1, kBlank2, "ID"}, {2, 'C', 4, 2}}, 0, "DICTIN1");
    // An alphabetic ID in file 1 is enough for the refusal; file 2's ID is still a character
    // number.
    merge("IDVARS=1 VARS=V1,V2 ADDVARS=V3");
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(error_printed("IDS must not be alphabetic"));
    EXPECT_FALSE(exists("out.dic"));
}

}  // namespace
}  // namespace kalv::datamgmt
