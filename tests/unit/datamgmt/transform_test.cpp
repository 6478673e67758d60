// TRANSFORM from run files: the default output type, the variable lines'
// widths, decimals and types, the new locations, recode variables, the
// output dictionary with its labels, and the refusals (nothing written).
#include "core/files/file_assignment.h"
#include "data_command_fixture.h"
#include "datamgmt/transform/transform.h"
#include "support/recode_set_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Sum of the input widths SetUp declares: 4 + 8 + 20 + 5. The dictionary and the fixed-length data
// are both written with it, so a changed width in SetUp has to be matched here.
constexpr int kRecordLength = 37;

// Each test starts from the same two binary cases, freshly assigned outputs and three stored
// recode sets. A test calls transform(), then looks at the printed lines, at out.dic through
// layout() and at the bytes of out.dat through records().
class TransformTest : public DataCommandTest {
protected:
    TransformTest() : DataCommandTest("TRANSFORM", run_transform_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        // The module keeps its data in one shared object; a default one is put in its place so
        // that options of an earlier test do not leak into this one.
        transform_module_data() = TransformModuleData{};
        // V1 I 4, V2 F 8 with 2 decimals, V3 C 20, V4 A 5; V2 has two label records.
        write_dictionary_records(
            {variable_record({1, 'I', 1, 4, 0, 9, kBlank2, "COUNT"}),
             variable_record({2, 'F', 5, 8, 2, kBlank1, kBlank2, "AMOUNT"}),
             core::format_dictionary_label_record(2, 2, std::vector<core::DictionaryLabel>{{1, "low"}, {2, "high"}}, 10),
             core::format_dictionary_label_record(2, 2, std::vector<core::DictionaryLabel>{{3, "top"}}, 20),
             variable_record({3, 'C', 13, 20, 0, kBlank1, kBlank2, "CODE"}),
             variable_record({4, 'A', 33, 5, 0, kBlank1, kBlank2, "TOWN"})},
            kRecordLength);
        // V3 is right-aligned text in 20 columns (17 blanks + "123", 18 blanks + "45"), and the
        // second town is padded to 5, so each record comes to exactly kRecordLength bytes.
        write_fixed_data({int32_bytes(7) + real_bytes(12.75) + std::string(17, ' ') + "123" + "ABCDE",
                          int32_bytes(-3) + real_bytes(-5.7) + std::string(18, ' ') + "45" + "XYZ  "},
                         kRecordLength, true);
        assign_outputs();
        store_recode_sets();
    }

    // Set 1: R5 = V1 * 2; set 2: R1 = V2; set 3: R3 = V1 + V2.
    static void store_recode_sets() {
        using namespace test_support;
        // The operands var(n) and rvar(n) are positions in `variables`, not variable numbers, and
        // a negative entry is a recode result. Here var(1) is V1 and rvar(2) is the entry -5, R5;
        // the product passes through temp(1), which is why temporary_count is 1.
        core::LoadedRecodeSet doubled;
        doubled.variables = {1, -5};
        doubled.header.temporary_count = 1;
        const int two = add_constant(doubled, 2.0);
        doubled.instructions = {instruction(core::kRecodeMult, constant(two), var(1), temp(1), 2),
                                instruction(core::kRecodeAssi, none(), temp(1), rvar(2), 3), end_instruction()};
        core::store_recode_set(1, serialise_recode_set(doubled));
        // var(1) is V2 here, because 2 is the first entry. The result has number 1, the same as
        // V1, which the duplicate refusal in RefusalsWriteNothing depends on.
        core::LoadedRecodeSet copied;
        copied.variables = {2, -1};
        copied.instructions = {instruction(core::kRecodeAssi, none(), var(1), rvar(2), 2), end_instruction()};
        core::store_recode_set(2, serialise_recode_set(copied));
        core::LoadedRecodeSet sum;
        sum.variables = {1, 2, -3};
        sum.header.temporary_count = 1;
        sum.instructions = {instruction(core::kRecodeAdd, var(1), var(2), temp(1), 2),
                            instruction(core::kRecodeAssi, none(), temp(1), rvar(3), 3), end_instruction()};
        core::store_recode_set(3, serialise_recode_set(sum));
    }

    // Puts the title line in front, so `statements` starts with the options statement; an empty
    // list sends the title alone.
    void transform(const std::vector<std::string>& statements) {
        std::vector<std::string> lines = {"Transform"};
        lines.insert(lines.end(), statements.begin(), statements.end());
        run(lines);
    }

    // Number, type, LOC, width, decimals of each written variable.
    struct Layout {
        int number;
        char type;
        int loc;
        int width;
        int ndec;
        // Lets EXPECT_EQ compare whole lists of layouts at once.
        bool operator==(const Layout&) const = default;
    };
    // Reads out.dic anew on each call, so the result belongs to the latest run that wrote one.
    std::vector<Layout> layout() const {
        std::vector<Layout> result;
        for (const core::DictionaryVariable& v : variables("out.dic")) result.push_back({v.number, v.type, v.loc, v.width, v.ndec});
        return result;
    }
    // Passed for V2 to V4 in the place where V1 has 9, the value that comes back as md1 in
    // OutputDictionaryAndItsListing.
    static constexpr int kBlank1 = 1500000000;
    static constexpr int kBlank2 = 1600000000;

    // A refused run must leave no output and must not move the input assignments, which a
    // successful run points at its own output. Files left by an earlier successful run would fail
    // this check, so tests that mix both outcomes remove them first.
    void expect_nothing_written() {
        EXPECT_TRUE(core::aborted());
        EXPECT_FALSE(exists("out.dic"));
        EXPECT_FALSE(exists("out.dat"));
        EXPECT_EQ(core::find_assigned_file("DICTIN"), path("DICTIN.dic"));
        EXPECT_EQ(core::find_assigned_file("DATAIN"), path("DATAIN.dat"));
    }
};

TEST_F(TransformTest, CharacterNumericByDefault) {
    transform({"TYPE=C"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = printed();
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("*** TRANSFORM -- FILE TRANSFORMATIONS ***") != std::string::npos;
    });
    ASSERT_NE(heading, lines.end());
    // The search starts at the heading, so the line about the output type has to come after it.
    EXPECT_NE(std::find(heading, lines.end(), " Output variables are CHARACTER NUMERIC"), lines.end());
    const std::vector<Layout> expected = {{1, 'C', 1, 10, 0}, {2, 'C', 11, 10, 2}, {3, 'C', 21, 16, 0}, {4, 'A', 37, 5, 0}};
    EXPECT_EQ(layout(), expected);
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 2u);
    // The decimals are implied: 12.75 with 2 decimals is written as 1275 without a point, and -5.7
    // in the next record as -570.
    EXPECT_EQ(data[0], "         7      1275             123ABCDE");
    EXPECT_EQ(data[1], "        -3      -570              45XYZ  ");
    // After a successful run the input names lead to the new pair, so a following command reads
    // the transformed files. The read-back below relies on this.
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("out.dic"));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("out.dat"));

    // The new pair reads back: 12.75 again from "      1275" with 2 decimals.
    std::vector<int> list = {2};
    const int set = take(list, 1);
    ASSERT_NE(set, 0);
    core::setdic(set);
    int end = 0;
    core::read_case(set, end);
    // The value is found through the output_loc of the set's first variable, not through the
    // number 2.
    EXPECT_DOUBLE_EQ(core::case_values().real_at(core::unit_set(set).variables.entry(1).output_loc), 12.75);
}

TEST_F(TransformTest, IntegerByDefaultTruncatesAndLeavesTextAlone) {
    transform({"TYPE=I"});
    ASSERT_FALSE(core::aborted());
    const std::vector<Layout> expected = {{1, 'I', 1, 4, 0}, {2, 'I', 5, 4, 0}, {3, 'I', 9, 4, 0}, {4, 'A', 13, 5, 0}};
    EXPECT_EQ(layout(), expected);
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0], int32_bytes(7) + int32_bytes(12) + int32_bytes(123) + "ABCDE");
    EXPECT_EQ(data[1], int32_bytes(-3) + int32_bytes(-5) + int32_bytes(45) + "XYZ  ");
}

TEST_F(TransformTest, SpecificationsSetWidthsDecimalsAndLocations) {
    struct Case {
        std::vector<std::string> statements;
        std::vector<Layout> expected;
    };
    // The first statement carries no TYPE, so a variable without a line of its own keeps its type,
    // width and decimals. In the third case V1 stays I 4 and V2 stays F 8 with 2 decimals, which
    // puts V3 at 1 + 4 + 8 = 13 although VARS names V2 first.
    const std::vector<Case> cases = {
        // F widths 6 and 3 become 8 and 4; I drops the decimals.
        {{"VARS=V1,V2", "TYPE=F WIDTH=6 VARS=V1", "TYPE=F WIDTH=3 VARS=V2"}, {{1, 'F', 1, 8, 0}, {2, 'F', 9, 4, 2}}},
        {{"VARS=V2", "TYPE=I VARS=V2"}, {{2, 'I', 1, 4, 0}}},
        // Widths 8, 4, 10 laid end to end from LOC 1.
        {{"VARS=V2,V1,V3", "WIDTH=10 VARS=V3"}, {{1, 'I', 1, 4, 0}, {2, 'F', 5, 8, 2}, {3, 'C', 13, 10, 0}}},
        // C on a number without a width takes 10 columns.
        {{"VARS=V1", "TYPE=C VARS=V1"}, {{1, 'C', 1, 10, 0}}},
        // A 4-byte integer becomes a 4-byte real.
        {{"VARS=V1-V3", "TYPE=F VARS=V1", "TYPE=I VARS=V2", "TYPE=C VARS=V3 WIDTH=10"},
         {{1, 'F', 1, 4, 0}, {2, 'I', 5, 4, 0}, {3, 'C', 9, 10, 0}}},
    };
    for (const Case& c : cases) {
        // The previous case left DICTIN and DATAIN on its own output; without a new assignment
        // this case would transform that instead of the original input.
        assign_files();
        transform(c.statements);
        ASSERT_FALSE(core::aborted()) << c.statements[0];
        EXPECT_EQ(layout(), c.expected) << c.statements.back();
    }
    // Printed lines add up over the runs, so lengths of two cases can be checked after the loop: 4
    // + 8 + 10 = 22 from the third and 4 + 4 + 10 = 18 from the last.
    EXPECT_TRUE(was_printed(" 3 Variables and 2 cases written; record length is 22"));
    EXPECT_TRUE(was_printed(" 3 Variables and 2 cases written; record length is 18"));
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 2u);
    // out.dat is now that of the last case. The bits of -3.0 as a 4-byte real are passed as an
    // integer to get its four bytes, -5.7 is cut to -5, and "45" is right-aligned in 10 columns.
    EXPECT_EQ(data[1], int32_bytes(std::bit_cast<std::int32_t>(-3.0F)) + int32_bytes(-5) + "        45");
}

// Unlike TYPE=C, TYPE=A writes the decimal point: 12.75 stays "12.75" and -5.7 is filled up to
// "-5.70", in the 8 columns V2 had as a real.
TEST_F(TransformTest, NumberGivenTextTypeKeepsItsDecimals) {
    transform({"VARS=V2", "TYPE=A VARS=V2"});
    ASSERT_FALSE(core::aborted());
    const std::vector<Layout> expected = {{2, 'A', 1, 8, 2}};
    EXPECT_EQ(layout(), expected);
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"   12.75", "   -5.70"}));
}

TEST_F(TransformTest, RefusalsWriteNothing) {
    struct Case {
        std::vector<std::string> statements;
        int recode;
        std::string message;
    };
    // The first message lists V99 and R7 but not V1, which exists. In the second, R1 would be
    // written as variable 1 next to V1.
    const std::vector<Case> cases = {
        {{"VARS=V1,V2", "WIDTH=4 VARS=V99,V1,R7"}, 0, "Variables V99 R7 are not in the dictionary"},
        {{"VARS=V1,R1 RECODE=2"}, 2, "Duplicate variable number: V1"},
        {{"VARS=ALL", "TYPE=I VARS=V4"}, 0, "Alphabetic variable V4 cannot take TYPE=I"},
    };
    for (const Case& c : cases) {
        assign_files();
        transform(c.statements);
        EXPECT_TRUE(error_printed(c.message)) << c.message;
        expect_nothing_written();
    }
}

// R5 is V1 * 2, so the cases hold 14 and -6. It is an 8-byte real placed right after the 4-byte
// V1, at LOC 5.
TEST_F(TransformTest, RecodeVariablesAreWrittenAsDictionaryVariables) {
    transform({"VARS=V1,R5 RECODE=1"});
    ASSERT_FALSE(core::aborted());
    const std::vector<Layout> expected = {{1, 'I', 1, 4, 0}, {5, 'F', 5, 8, 0}};
    ASSERT_EQ(layout().size(), 2u);
    EXPECT_EQ(layout()[0], expected[0]);
    EXPECT_EQ(layout()[1].number, 5);
    // Record 0 is the header and record 1 is V1, so index 2 is the record of R5, written like that
    // of an ordinary variable.
    EXPECT_EQ(records("out.dic")[2][0], 'T');
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_DOUBLE_EQ(real_at(data[0], 5), 14.0);
    EXPECT_DOUBLE_EQ(real_at(data[1], 5), -6.0);

    // R3 comes after V4 in the copy; the dictionary is sorted and the
    // locations follow the sorted list.
    assign_files();
    // R3 is computed from V1 and V2, but V2 is not in VARS and so is not among the three variables
    // written.
    transform({"VARS=V1,V4,R3 RECODE=3"});
    ASSERT_FALSE(core::aborted());
    const std::vector<Layout> sorted = layout();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].number, 1);
    EXPECT_EQ(sorted[1].number, 3);
    EXPECT_EQ(sorted[1].loc, 5);
    EXPECT_EQ(sorted[2].number, 4);
    EXPECT_EQ(sorted[2].loc, 5 + sorted[1].width);
}

TEST_F(TransformTest, SpecificationWithoutVariablesIsAskedForAgain) {
    struct Case {
        std::string refused;
        std::vector<Layout> expected;  // the replacement is read on top of the statement
    };
    // In the first case the new WIDTH=12 replaces 20. In the second TYPE=F survives from the
    // refused line, and width 12 for a real becomes 8. VARS=ALL on a variable line does not count
    // as a list.
    const std::vector<Case> cases = {
        {"WIDTH=20", {{1, 'I', 1, 4, 0}, {3, 'C', 5, 12, 0}}},
        {"TYPE=F VARS=ALL", {{1, 'I', 1, 4, 0}, {3, 'F', 5, 8, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> statements = {"VARS=V1,V3", c.refused, "END"};
        // The scripted half of the previous case wrote both files, and expect_nothing_written
        // would find them. Removing a file that is not there is no error, so the first round
        // passes too.
        std::filesystem::remove(path("out.dic"));
        std::filesystem::remove(path("out.dat"));
        // Without an answer the run ends abnormally.
        assign_files();
        transform(statements);
        EXPECT_TRUE(error_printed("You need to specify a variable list")) << c.refused;
        EXPECT_TRUE(core::run_status().CancelFlag) << c.refused;
        expect_nothing_written();
        // A scripted replacement carries on.
        assign_files();
        // The answer has to be queued before the run that asks for it. It supplies the missing
        // list, so the same statements now go through.
        script({"expect 123", "set 1081 WIDTH=12 VARS=V3", "press 1"});
        transform(statements);
        ASSERT_FALSE(core::aborted()) << c.refused;
        EXPECT_EQ(layout(), c.expected) << c.refused;
    }
}

// A width or decimals the dictionary's columns cannot hold is refused on the
// variable line (asked for again; without an answer nothing is written), the
// widest the columns take is written.
TEST_F(TransformTest, WidthsAndDecimalsTheDictionaryCannotHoldAreRefused) {
    struct Case {
        std::string line;
        std::string message;  // empty: taken
    };
    // The limits are three digits for WIDTH and two for NDEC, so 64000 is refused although a
    // record may be that long. 4294967299 is 2^32 + 3 and would be 3 if it wrapped in 32 bits; it
    // has to fail as a keyword error instead.
    const Case cases[] = {
        {"TYPE=A WIDTH=999 NDEC=99 VARS=V4", ""},
        {"TYPE=A WIDTH=1000 VARS=V4", "Improper WIDTH"},
        {"TYPE=A WIDTH=64000 VARS=V4", "Improper WIDTH"},
        {"TYPE=A WIDTH=64001 VARS=V4", "Improper WIDTH"},
        {"TYPE=A WIDTH=2147483647 VARS=V4", "Improper WIDTH"},
        {"TYPE=A WIDTH=4294967299 VARS=V4", "Option keyword error near: \"299 VA\""},  // no int
        {"WIDTH=-5 VARS=V3", "Improper WIDTH"},
        {"NDEC=100 VARS=V2", "Improper NDEC"},
        {"NDEC=-1 VARS=V2", "Improper NDEC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove(path("out.dic"));
        std::filesystem::remove(path("out.dat"));
        assign_files();
        // Several cases expect the same message, so the lines printed earlier are counted and left
        // out; otherwise an old "Improper WIDTH" would satisfy a later case.
        const std::size_t before = printed().size();
        transform({"VARS=V1,V4", c.line, "END"});
        if (c.message.empty()) {
            ASSERT_FALSE(core::aborted());
            EXPECT_EQ(layout(), (std::vector<Layout>{{1, 'I', 1, 4, 0}, {4, 'A', 5, 999, 99}}));
            const std::vector<std::string> data = records("out.dat");
            ASSERT_EQ(data.size(), 2u);
            // Text is left-aligned and filled with blanks: 5 + 994 = 999 columns after the 4 bytes
            // of V1.
            EXPECT_EQ(data[0], int32_bytes(7) + "ABCDE" + std::string(994, ' '));
            continue;
        }
        const std::vector<std::string> lines = printed();
        const std::vector<std::string> after(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const std::string& line) {
            return line.find(c.message) != std::string::npos;
        })) << testing::PrintToString(after);
        // The refused line is asked for again and nobody answers, which sets CancelFlag.
        EXPECT_TRUE(core::run_status().CancelFlag);
        expect_nothing_written();
    }
}

// Fields laid end to end: a record of 64,000 bytes is written whole, one byte
// more is refused before anything is written.
TEST_F(TransformTest, RecordOfTheLongestLengthIsWrittenAndALongerOneRefused) {
    std::vector<std::string> dictionary;
    for (int v = 1; v <= 65; ++v) dictionary.push_back(variable_record({v, 'A', v, 1, 0, kBlank1, kBlank2, "T"}));
    write_dictionary_records(dictionary);
    // V1 holds 'a' and the other fields 'x', so the start of the record can be told from the start
    // of any later field.
    std::string line(65, 'x');
    line[0] = 'a';
    write_data(line + "\r\n" + line + "\r\n", "DATAIN");
    // 64 fields of 999 bytes make 63,936. A last field of 64 brings the record to 64,000, one of
    // 65 to 64,001.
    for (const int last : {64, 65}) {
        SCOPED_TRACE(last);
        assign_files();
        transform({"VARS=ALL", "TYPE=A WIDTH=999 VARS=V1-V64", "TYPE=A VARS=V65 WIDTH=" + std::to_string(last), "END"});
        if (last == 65) {
            EXPECT_TRUE(error_printed("Record length exceeds maximum allowed"));
            // This refusal ends the run without asking for a new line, so CancelFlag stays false,
            // unlike the refusals of a single WIDTH.
            EXPECT_FALSE(core::run_status().CancelFlag);
            expect_nothing_written();
            continue;
        }
        ASSERT_FALSE(core::aborted());
        EXPECT_TRUE(was_printed(" 65 Variables and 2 cases written; record length is 64000"));
        const std::vector<Layout> written = layout();
        ASSERT_EQ(written.size(), 65u);
        EXPECT_EQ(written.back(), (Layout{65, 'A', 64 * 999 + 1, 64, 0}));
        const std::vector<std::string> data = records("out.dat");
        ASSERT_EQ(data.size(), 2u);
        ASSERT_EQ(data[0].size(), 64000u);
        // The 999 columns of V1 are 'a' and 998 blanks; byte 1000 is already the 'x' of V2.
        EXPECT_EQ(data[0].substr(0, 1000), "a" + std::string(998, ' ') + "x");
        // LOC counts from 1 and substr from 0: V65 has LOC 63,937 and starts at offset 63,936.
        EXPECT_EQ(data[0].substr(64 * 999), "x" + std::string(63, ' '));
        // The next round expects no output files, so those of this one must go.
        std::filesystem::remove(path("out.dic"));
        std::filesystem::remove(path("out.dat"));
    }
}

TEST_F(TransformTest, NoOptionsStatement) {
    // The title is the only line sent, so the run finds nothing where the options should be.
    transform({});
    EXPECT_TRUE(error_printed("No options statement"));
    expect_nothing_written();
}

TEST_F(TransformTest, OutputDictionaryAndItsListing) {
    transform({"VARS=V1,V2 PRINT=OUTC"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> dictionary = records("out.dic");
    // The header, V1, V2 and the two label records of V2; V3 and V4 are not selected and leave no
    // record.
    ASSERT_EQ(dictionary.size(), 5u);
    EXPECT_EQ(dictionary[0].substr(20, 5), "    0");
    const std::vector<core::DictionaryVariable> v = variables("out.dic");
    EXPECT_EQ(v[0].name.substr(0, 5), "COUNT");
    EXPECT_EQ(v[0].md1, 9);
    EXPECT_EQ(v[1].ref, 2);
    // The labels follow the variable records, still in two records, and keep the numbers 10 and 20
    // that SetUp gave them, as five digits at the end of each.
    EXPECT_EQ(dictionary[3].substr(0, 11), "L    2    2");
    EXPECT_EQ(dictionary[3].substr(75), "00010");
    EXPECT_EQ(dictionary[4].substr(75), "00020");
    EXPECT_TRUE(printed_in_order({" OUTPUT DICTIONARY"}));
}

}  // namespace
}  // namespace kalv::datamgmt
