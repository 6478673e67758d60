// WILDCODE from run files and from dialog 186: ranges, valid and invalid code
// lists, fields that are not numbers, record identification, the maximum of
// errors, the capacity of the rule list and the logged statements.
#include "core/recode/recode_set.h"
#include "core/session_state.h"
#include "data_command_fixture.h"
#include "datamgmt/wildcode/wildcode.h"
#include "support/recode_set_writer.h"

#include <cmath>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

class WildcodeTest : public DataCommandTest {
protected:
    WildcodeTest() : DataCommandTest("WILDCODE", run_wildcode_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        // V1-V3 C 4 (numbers), V4 A 4 (text).
        write_dictionary({{1, 'C', 1, 4, 0, kBlank1, kBlank2, "FIRST"},
                          {2, 'C', 5, 4, 0, kBlank1, kBlank2, "SECOND"},
                          {3, 'C', 9, 4, 0, kBlank1, kBlank2, "THIRD"},
                          {4, 'A', 13, 4, 0, kBlank1, kBlank2, "TEXT"}});
    }
    void records(const std::vector<std::string>& lines) { write_text_data(lines); }
    void wildcode(const std::vector<std::string>& statements) {
        std::vector<std::string> lines = {"Checking"};
        lines.insert(lines.end(), statements.begin(), statements.end());
        lines.push_back("END");
        run(lines);
    }
    std::vector<std::string> summary(int records, int variables, int wild, int with_wild) const {
        return {" Records: " + std::to_string(records), " Variables checked: " + std::to_string(variables),
                " Wild codes found: " + std::to_string(wild), " Records with wild codes: " + std::to_string(with_wild)};
    }
};

TEST_F(WildcodeTest, RangesCodeListsAndBadValues) {
    records({"   3   9   1ABCD",    // 9 above 5
             "12.7       5XXXX",    // 12.7 is 12, a blank field is 0
             "  A1   2   4    ",    // not a number
             "   4   3  20    "});
    wildcode({"MAXE=300", "V=ALL MIN=1 MAX=5"});
    ASSERT_FALSE(core::aborted());
    const std::string first = "    V1  FIRST                      ";
    const std::string second = "    V2  SECOND                     ";
    const std::string third = "    V3  THIRD                      ";
    EXPECT_TRUE(printed_in_order({" ID = 1", second + "Wild code: 9", " ID = 2", first + "Wild code: 12",
                                  second + "Wild code: 0", " ID = 3", first + "Bad or missing value: A1", " ID = 4",
                                  third + "Wild code: 20"}));
    EXPECT_TRUE(printed_in_order(summary(4, 4, 5, 4)));  // the text variable counts, untested
    EXPECT_FALSE(printed_containing("TEXT "));

    // 12.7 passes MIN=0 MAX=12; a VALID code outside the range is wild;
    // INVALID codes are wild when present; two rules of one
    // variable check it twice.
    const std::size_t before = printed().size();
    wildcode({"MAXE=300", "V=V1 MIN=0 MAX=12", "V=V3 VALID CODES=1,7,20 MIN=1 MAX=10", "V=V2 INVALID CODES=9,3",
              "V=V2 MIN=4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" ID = 1", second + "Wild code: 9", " ID = 2", third + "Wild code: 5",
                                  second + "Wild code: 0", " ID = 3", first + "Bad or missing value: A1",
                                  third + "Wild code: 4", second + "Wild code: 2", " ID = 4", third + "Wild code: 20",
                                  second + "Wild code: 3", second + "Wild code: 3"},
                                 before));
    EXPECT_TRUE(printed_in_order(summary(4, 4, 9, 4), before));
    EXPECT_EQ(count_lines(first + "Wild code: 12"), 1);  // the first run only
}

TEST_F(WildcodeTest, FieldsAreCheckedAsTheyRead) {
    // V5 C 4 with 2 implied decimals, V6 D 3, V7 C 10, V8 C 4 (beyond the
    // end of a short record).
    write_dictionary({{5, 'C', 1, 4, 2, kBlank1, kBlank2, "CENTS"},
                      {6, 'D', 5, 3, 0, kBlank1, kBlank2, "EXPONENT"},
                      {7, 'C', 8, 10, 0, kBlank1, kBlank2, "WIDE"},
                      {8, 'C', 18, 4, 0, kBlank1, kBlank2, "SHORT"}});
    records({"19991E51600000000  1", "1234 12         5   3"});
    wildcode({"MAXE=300", "V=V5-V8 MIN=1 MAX=15"});
    ASSERT_FALSE(core::aborted());
    // 19.99 is 19, not rounded to 20; 1E5 is a number too wide for its
    // field's characters, not a bad value; a field holding the number the
    // reader marks unreadable fields with is that number.
    EXPECT_TRUE(printed_in_order({" ID = 1", "    V5  CENTS                      Wild code: 19",
                                  "    V6  EXPONENT                   Wild code: 100000",
                                  "    V7  WIDE                       Wild code: 1600000000",
                                  "    V8  SHORT                      Bad or missing value: 1"}));
    EXPECT_TRUE(printed_in_order(summary(2, 4, 4, 1)));
}

TEST_F(WildcodeTest, BinaryFields) {
    // V1 F 8, V2 I 4, in records of 12 bytes.
    write_dictionary({{1, 'F', 1, 8, 0, kBlank1, kBlank2, "REAL"}, {2, 'I', 9, 4, 0, kBlank1, kBlank2, "INTEGER"}},
                     12);
    write_fixed_data({real_bytes(std::nan("")) + int32_bytes(-7), real_bytes(2.5) + int32_bytes(3),
                      real_bytes(1600000000.0) + int32_bytes(4)},
                     12, true);
    wildcode({"MAXE=300", "V=V1,V2 MIN=1 MAX=5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" ID = 1", "    V1  REAL                       Bad or missing value: ****************",
                                  "    V2  INTEGER                    Wild code: -7", " ID = 3",
                                  "    V1  REAL                       Wild code: 1600000000"}));
    EXPECT_TRUE(printed_in_order(summary(3, 2, 3, 2)));
}

TEST_F(WildcodeTest, RecodedVariables) {
    // Recode set 1: R5 = V1 + V1 and V2 = V2 + 100.
    using namespace test_support;
    core::LoadedRecodeSet set;
    set.variables = {1, 2, -5};
    const int hundred = add_constant(set, 100.0);
    set.instructions = {instruction(core::kRecodeAdd, var(1), var(1), rvar(3), 2),
                        instruction(core::kRecodeAdd, constant(hundred), var(2), var(2), 3), end_instruction()};
    core::store_recode_set(1, serialise_recode_set(set));
    records({"   7   8   9    ", "   2   3   9    "});
    wildcode({"R=1", "V=V2,R5 MAX=12"});
    core::clear_recode_sets();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" ID = 1", "    V2  SECOND                     Wild code: 108",
                                  "    R5  Recode variable R5         Wild code: 14", " ID = 2", "    V2  SECOND                     Wild code: 103"}));
    EXPECT_FALSE(printed_containing("Wild code: 4"));
}

TEST_F(WildcodeTest, IdVariablesIdentifyTheRecord) {
    records({"   1  17   8    ", "   2   3  99    "});
    wildcode({"IDVARS=V1,V4", "V=V2,V3 MAX=10"});
    ASSERT_FALSE(core::aborted());
    // One identification line for two wild codes of a record.
    EXPECT_EQ(count_lines(" ID = 1"), 1);
    EXPECT_TRUE(printed_in_order({" ID = 1", "    V2  SECOND                     Wild code: 17", " ID = 2",
                                  "    V3  THIRD                      Wild code: 99"}));
    EXPECT_TRUE(printed_in_order(summary(2, 2, 2, 2)));
}

TEST_F(WildcodeTest, MaximumOfErrorsEndsThePassNormally) {
    records({"   7   8   9    ", "   9   9   9    "});
    wildcode({"MAXE=2", "VARS=V1-V3 MIN=1 MAX=5"});
    EXPECT_FALSE(core::aborted());
    std::vector<std::string> expected = {" ID = 1", "    V1  FIRST                      Wild code: 7",
                                         "    V2  SECOND                     Wild code: 8",
                                         " ***** Max errors exceeded."};
    for (const std::string& line : summary(1, 3, 2, 1)) expected.push_back(line);
    EXPECT_TRUE(printed_in_order(expected));

    wildcode({"MAXERR=0", "VARS=V1-V3 MIN=1 MAX=5"});
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(" ID = 1"), 1);  // from the first run only
    EXPECT_EQ(count_lines(" Wild codes found: 0"), 1);
}

TEST_F(WildcodeTest, SpecificationStatementsEndings) {
    records({"   1   2   3    "});
    // No rule: every variable is selected and nothing is checked.
    wildcode({""});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order(summary(1, 0, 0, 0)));

    // A rule without variables after others ends the statements.
    wildcode({"", "V=V1 MAX=0", "MIN=5", "V=V2 MAX=0"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order(summary(1, 1, 1, 1)));

    // The 97th list of 256 codes does not fit.
    std::vector<std::string> statements = {""};
    for (int i = 0; i < 97; ++i) statements.push_back("VARS=V1 CODES=1-256");
    wildcode(statements);
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing(
        "Too many cumulative code lists to handle; ignoring current and subsequent code specification statements"));
    EXPECT_TRUE(printed_in_order(summary(1, 96, 0, 0)));
}

TEST_F(WildcodeTest, Dialog186) {
    records({"   7   8   9    "});
    start_interactive_session();
    // Eleven IDs are refused; then one rule and an empty second.
    const std::string shown = run_from_terminal(
        "1133 V1,V1,V1,V1,V1,V1,V1,V1,V1,V1,V1\n\n1133 V4\n1129 V1-V3\n1811 5\n\n\n");
    for (const char* text : {"[ALL]", "[99]", "[?V1,V1,V1", "Code Specification 2"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements, (std::vector<std::string>{"IDVARS=V4 MAXERR=99", "VALID, MAX=5 VARS=V1-V3"}));
    EXPECT_TRUE(printed_in_order(summary(1, 3, 3, 1)));

    // The logged statements replay the same report.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    wildcode(statements);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines("    V3  THIRD                      Wild code: 9"), 2);
}

}  // namespace
}  // namespace kalv::datamgmt
