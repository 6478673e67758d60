// CONCHECK from run files and from dialog 185: which test values fire, the
// report of a case with several firings, identification and display lines,
// the maximum of inconsistencies, the condition table and the errors.
#include "core/recode/recode_set.h"
#include "core/session_state.h"
#include "data_command_fixture.h"
#include "datamgmt/concheck/concheck.h"
#include "support/recode_set_writer.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using test_support::instruction;
using test_support::none;
using test_support::rvar;
using test_support::var;

const std::string kSeparator = " " + std::string(131, '-');

class ConcheckTest : public DataCommandTest {
protected:
    ConcheckTest() : DataCommandTest("CONCHECK", run_concheck_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        // V1 C 10, V2-V3 C 4, V4 A 4, V5 C 4 (outside the recode set);
        // missing data 1500000000.
        write_dictionary({{1, 'C', 1, 10, 0, kBlank1, kBlank2, "FIRST"},
                          {2, 'C', 11, 4, 0, kBlank1, kBlank2, "SECOND"},
                          {3, 'C', 15, 4, 0, kBlank1, kBlank2, "THIRD"},
                          {4, 'A', 19, 4, 0, kBlank1, kBlank2, "TEXT"},
                          {5, 'C', 23, 4, 0, kBlank1, kBlank2, "FIFTH"}});
        // Recode set 1: R101 = V1, R102 = V2, R103 = V3.
        core::LoadedRecodeSet set;
        set.variables = {1, 2, 3, -101, -102, -103};
        set.header.truth_cell_count = 4;
        set.instructions = {instruction(core::kRecodeAssi, none(), var(1), rvar(4), 2),
                            instruction(core::kRecodeAssi, none(), var(2), rvar(5), 3),
                            instruction(core::kRecodeAssi, none(), var(3), rvar(6), 4),
                            test_support::end_instruction()};
        core::store_recode_set(1, test_support::serialise_recode_set(set));
    }
    void TearDown() override {
        core::clear_recode_sets();
        DataCommandTest::TearDown();
    }
    // Records: V1's text right-adjusted in columns 1-10, then columns 11 on.
    void records_of(const std::vector<std::string>& first, const std::vector<std::string>& rest = {}) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < first.size(); ++i) {
            std::string line = std::string(10 - first[i].size(), ' ') + first[i];
            line += i < rest.size() ? rest[i] : std::string(12, ' ');
            lines.push_back(line);
        }
        write_text_data(lines);
    }
    void concheck(const std::vector<std::string>& statements) {
        std::vector<std::string> lines = {"Checking"};
        lines.insert(lines.end(), statements.begin(), statements.end());
        lines.push_back("END");
        run(lines);
    }
    static std::vector<std::string> counts(int cases, int inconsistencies, int inconsistent) {
        return {" CONCHECK processed:" + std::string(8 - std::to_string(cases).size(), ' ') + std::to_string(cases) +
                    " cases",
                std::string(28 - std::to_string(inconsistencies).size(), ' ') + std::to_string(inconsistencies) +
                    " inconsistencies",
                std::string(28 - std::to_string(inconsistent).size(), ' ') + std::to_string(inconsistent) +
                    " cases have at least one inconsistency"};
    }
    static std::string table_row(int k, const std::string& name, int fired) {
        std::string row = std::string(5 - std::to_string(k).size(), ' ') + std::to_string(k) + name;
        row.resize(47, ' ');
        return row + std::string(7 - std::to_string(fired).size(), ' ') + std::to_string(fired);
    }
};

TEST_F(ConcheckTest, WhichTestValuesFire) {
    // V1 by record: 1.5 fires (truncated to 1), as does 1; 2, 0, 0.99, a
    // blank field, the missing code and a field that is not a number do not.
    records_of({"1.5", "2", "0", "0.99", "", "1500000000", "1", "A1"});
    concheck({"RECODE=1", "TEST=R101 NAME='First is one'"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({kSeparator, " ID = 1", " TEST: R101: First is one", kSeparator, " ID = 7",
                                  " TEST: R101: First is one", kSeparator}));
    EXPECT_EQ(count_lines(" TEST: R101: First is one"), 2);
    EXPECT_TRUE(printed_in_order(counts(8, 2, 2)));
    EXPECT_TRUE(printed_in_order({" TEST    NAME" + std::string(30, ' ') + "INCONSISTENCIES",
                                  table_row(1, "First is one", 2)}));
}

TEST_F(ConcheckTest, ThreeFiringsOfOneCase) {
    records_of({"5", "1.5", "7", "1"}, {"   1   1XY  ", "   0   1    ", "   0   0AB  ", "   1   1    "});
    concheck({"R=1 MAXI=99 VARS=V4,R101", "TEST=R101 VARS=V2,V3 NAME='One'", "TEST=R102 VARS=V3,V2 NAME='Two'",
              "TEST=R103 NAME='Three'"});
    ASSERT_FALSE(core::aborted());
    // Record 1: R102 and R103 fire; record 2: R101 and R103; record 3 none;
    // record 4 all three.
    const std::vector<std::string> fourth = {" ID = 4",
                                             " V4 TEXT=, R101 Recode variable R101=1",
                                             " TEST: R101: One",
                                             " VARIABLES: V2 SECOND=1, V3 THIRD=1",
                                             " TEST: R102: Two",
                                             " VARIABLES: V3 THIRD=1, V2 SECOND=1",
                                             " TEST: R103: Three",
                                             kSeparator};
    EXPECT_TRUE(printed_in_order(fourth));
    EXPECT_TRUE(printed_in_order({" ID = 1", " V4 TEXT=XY, R101 Recode variable R101=5", " TEST: R102: Two",
                                  " VARIABLES: V3 THIRD=1, V2 SECOND=1", " TEST: R103: Three", kSeparator, " ID = 2",
                                  " V4 TEXT=, R101 Recode variable R101=1.5", " TEST: R101: One",
                                  " VARIABLES: V2 SECOND=0, V3 THIRD=1", " TEST: R103: Three", kSeparator}));
    EXPECT_EQ(count_lines(kSeparator), 4);  // before the first, after each case
    EXPECT_EQ(count_lines(" ID = 4"), 1);
    EXPECT_FALSE(printed_containing("ID = 3"));
    EXPECT_TRUE(printed_in_order(counts(4, 7, 3)));
    EXPECT_TRUE(printed_in_order({table_row(1, "One", 2), table_row(2, "Two", 2), table_row(3, "Three", 3)}));
    // The variable two conditions show, a test variable another condition
    // shows and a displayed test variable stand once in the variable list.
    const ConcheckState& state = concheck_state();
    EXPECT_EQ(state.VariableList, (std::vector<int>{4, -101, -103, -102, 2, 3}));
}

TEST_F(ConcheckTest, IdVariablesAndTextInADisplayedField) {
    records_of({"1", "1"}, {"  12   1AB     1", "  34        A1"});
    concheck({"R=1 IDVARS=V2,V4", "TEST=R101 VARS=V5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" ID = 12 AB", " TEST: R101:", " VARIABLES: V5 FIFTH=1", " ID = 34",
                                  " VARIABLES: V5 FIFTH=A1"}));
}

TEST_F(ConcheckTest, MaximumOfInconsistencies) {
    std::vector<std::string> ones(60, "1");
    records_of(ones, std::vector<std::string>(60, "   1   0    "));
    concheck({"R=1", "TEST=R101 NAME='A'", "TEST=R102 NAME='B'"});
    ASSERT_FALSE(core::aborted());
    // 99 reported: 49 cases with two firings and the first of the 50th.
    EXPECT_EQ(count_lines(" TEST: R101: A"), 50);
    EXPECT_EQ(count_lines(" TEST: R102: B"), 49);
    EXPECT_TRUE(printed_in_order({" ***** Max errors exceeded,"}));
    EXPECT_TRUE(printed_in_order(counts(50, 99, 50)));
    EXPECT_TRUE(printed_in_order({table_row(1, "A", 50), table_row(2, "B", 49)}));
}

TEST_F(ConcheckTest, NoFiringAndStatementErrors) {
    records_of({"0", "2"});
    concheck({"R=1", "TEST=R101 NAME='Never'", "TEST=R102"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(kSeparator), 0);
    EXPECT_TRUE(printed_in_order(counts(2, 0, 0)));
    EXPECT_TRUE(printed_in_order({table_row(1, "Never", 0), table_row(2, "", 0)}));

    // No condition; no recode set (its prompt cannot be answered in batch).
    concheck({"R=1"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(printed_containing("No Condition Statements supplied"));
    testing::internal::CaptureStderr();
    concheck({"VARS=V1", "TEST=R101"});
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(printed_containing("You need to specify a RECODE number."));
}

TEST_F(ConcheckTest, Dialog185) {
    records_of({"1", "0"}, {"   0   0    ", "   1   1    "});
    start_interactive_session();
    // First showing: display variables refused for ALL, then a condition;
    // the second shows "Condition 2" and refuses a bad variable list; the
    // third ends the conditions with a blank test variable.
    const std::string shown = run_from_terminal(
        "1821 ALL\n\n1821 V2\n1823 R101\n1129 V2,V3\n1824 First one\n\n1217 5\n1823 R102\n1129 XYZ\n\n1129 V3\n\n\n");
    for (const char* text : {"[1]", "[99]", "[?ALL]", "Condition 2", "Control 1217 is disabled.", "[?XYZ]"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements, (std::vector<std::string>{"RECODE=1 MAXI=99 VARS=V2", "TEST=R101 VARS=V2,V3 NAME='First one'",
                                                    "TEST=R102 VARS=V3"}));
    const std::vector<std::string> report = {" ID = 1", " V2 SECOND=0", " TEST: R101: First one",
                                             " VARIABLES: V2 SECOND=0, V3 THIRD=0", " ID = 2", " V2 SECOND=1",
                                             " TEST: R102:", " VARIABLES: V3 THIRD=1"};
    EXPECT_TRUE(printed_in_order(report));
    EXPECT_TRUE(printed_in_order(counts(2, 2, 2)));

    // The logged statements replay the same report.
    const std::size_t before = mark();
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    concheck(statements);
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order(report, before));
}

}  // namespace
}  // namespace kalv::datamgmt
