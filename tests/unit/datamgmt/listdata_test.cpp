// LISTDATA and LISTDICT from run files and from dialogs 165 and 142: column
// widths, the case range, the blanking of missing values, leading zeros,
// column groups, the uniqueness check and the logged statements.
#include "core/dialogs/prompt_state.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "data_command_fixture.h"
#include "datamgmt/listdata/listdata.h"
#include "support/failing_allocation.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

class ListdataTest : public DataCommandTest {
protected:
    ListdataTest() : DataCommandTest("LISTDATA", run_listdata_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        listdata_module_data() = ListdataModuleData{};
        core::session_settings().PageWidth = 132;
        core::session_settings().ThousandsSeparators = true;
        // V1 binary integer (I4), V2 binary real with 2 decimals (F8), V3 C 3
        // with MD1 99, V4 A 12; record length 27.
        write_dictionary({{1, 'I', 1, 4, 0, kBlank1, kBlank2, "COUNT"},
                          {2, 'F', 5, 8, 2, kBlank1, kBlank2, "AMOUNT"},
                          {3, 'C', 13, 3, 0, 99, kBlank2, "SCORE"},
                          {4, 'A', 16, 12, 0, kBlank1, kBlank2, "NAME"}},
                         27);
        write_cases(12);
    }

    // Case i holds i, i + 0.25, i and "NAME<i>"; `edit` changes a case first.
    void write_cases(int count, const std::function<void(int, int&, double&, std::string&, std::string&)>& edit = {}) {
        std::vector<std::string> records;
        for (int i = 1; i <= count; ++i) {
            int count_value = i;
            double amount = i + 0.25;
            std::string score = std::to_string(i);
            std::string name = "NAME" + std::to_string(i);
            if (edit) edit(i, count_value, amount, score, name);
            score.insert(0, 3 - std::min<std::size_t>(score.size(), 3), ' ');
            name.resize(12, ' ');
            records.push_back(int32_bytes(count_value) + real_bytes(amount) + score + name);
        }
        write_fixed_data(records, 27, true);
    }

    void listdata(const std::string& options) {
        core::session_state().CurrentCommandName = "LISTDATA";
        run({"Listing", options});
    }
    // The listed line of case `number` (its count in columns 2-9).
    std::string case_line(int number) const {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, " %8d  ", number);
        return line_starting(prefix);
    }
};

TEST_F(ListdataTest, ColumnWidthsFollowTheOutputTypes) {
    struct Case {
        char type;
        int width;
        int ndec;
        bool separators;
        int label_width;
        int column;
    };
    const std::vector<Case> cases = {
        {'I', 4, 0, true, 4, 11},   // 2w + 3
        {'F', 8, 2, true, 4, 13},   // 10 + decimals + 1
        {'F', 8, 0, true, 4, 10},
        {'F', 4, 1, true, 4, 12},
        {'A', 12, 0, true, 4, 12},
        {'A', 2, 0, true, 4, 4},    // at least the label width
        {'C', 5, 0, false, 4, 5},
        {'C', 5, 0, true, 4, 6},    // room for separators: 7 div 3 + 4
        {'C', 5, 2, true, 4, 8},    // 5 div 3 + 4, + 3
        {'D', 6, 1, true, 9, 9},    // 8, widened to a long name word
        {'D', 300, 0, true, 4, 256},
    };
    for (const Case& c : cases) {
        core::session_settings().ThousandsSeparators = c.separators;
        core::VariableTable table;
        core::VariableEntry entry;
        entry.output_type = c.type;
        entry.output_width = c.width;
        entry.output_ndec = c.ndec;
        table.entries.push_back(entry);
        const std::vector<int> columns = set_listing_column_widths(table, 1, c.label_width, kListdataLargestColumn);
        EXPECT_EQ(columns, std::vector<int>{c.column}) << c.type << c.width << "." << c.ndec;
        // A binary real is read as an 8-byte real, whatever its column.
        const bool real = c.type == 'F';
        EXPECT_EQ(table.entries[0].output_width, real ? 8 : c.column) << c.type << c.width << "." << c.ndec;
        EXPECT_EQ(table.entries[0].output_type, real || c.type == 'A' ? c.type : 'D') << c.type;
    }
}

TEST_F(ListdataTest, CaseRangeIncrementAndSummary) {
    listdata("CASES=3,10,2");
    ASSERT_FALSE(core::aborted());
    for (int n : {3, 5, 7, 9}) EXPECT_FALSE(case_line(n).empty()) << n;
    for (int n : {1, 2, 4, 10, 11}) EXPECT_TRUE(case_line(n).empty()) << n;
    EXPECT_TRUE(printed_in_order({"       10 CASES READ", "        4 CASES LISTED"}));

    // A last case below the first counts as the first; an increment below 1 as 1.
    listdata("CASES=4,2,0");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({"        4 CASES READ", "        1 CASES LISTED"}));
    listdata("CASES=11,99,-3");
    EXPECT_TRUE(printed_in_order({"       12 CASES READ", "        2 CASES LISTED"}));
}

TEST_F(ListdataTest, HeadingAndValuesInTheirColumns) {
    listdata("VARS=ALL");
    ASSERT_FALSE(core::aborted());
    // Gap 2; from position 12 columns of 11, 13, 6 (the label width) and 12.
    EXPECT_TRUE(printed_in_order({"                      V1             V2      V3            V4",
                                  "    RECORD         COUNT         AMOUNT   SCORE          NAME",
                                  "        2              2           2.25       2  NAME2"}));
    EXPECT_TRUE(printed_in_order({"       12 CASES READ", "       12 CASES LISTED"}));
}

TEST_F(ListdataTest, MissingValuesAndMendedBlanking) {
    write_cases(4, [](int i, int& count, double& amount, std::string& score, std::string& name) {
        if (i == 1) amount = kBlank1;              // the missing value prints blank
        if (i == 2) score = "99";                  // an MD1 code stays
        if (i == 3) name = "ID1500000000";         // text is never blanked
        if (i == 4) {
            name = "A*B";
            count = 1500000000;
            amount = 123456789012345.0;            // too wide: exponent form, not blanks
        }
    });
    listdata("");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(case_line(1), "        1              1                      1  NAME1");
    EXPECT_EQ(case_line(2), "        2              2           2.25      99  NAME2");
    EXPECT_EQ(case_line(3), "        3              3           3.25       3  ID1500000000");
    EXPECT_EQ(case_line(4), "        4                 1.2345679E+14       4  A*B");
}

TEST_F(ListdataTest, LeadingZerosAndThousandsSeparators) {
    write_cases(2, [](int i, int& count, double& amount, std::string&, std::string&) {
        if (i == 1) count = -42;
        if (i == 2) amount = kBlank1;
    });
    listdata("PRINT=ZER VARS=V1,V2");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(case_line(1), "        1    -0000000042  0000000001.25");
    EXPECT_EQ(case_line(2), "        2    00000000002  0000000000000");
    EXPECT_TRUE(core::session_settings().ThousandsSeparators);
}

TEST_F(ListdataTest, WideVariablesAreListedInGroups) {
    core::session_settings().PageWidth = 41;  // line width 40
    listdata("CASES=2,3");
    ASSERT_FALSE(core::aborted());
    // Groups (V1), (V2,V3), (V4): 13 + 11 + 2 + 13 + 2 = 41 does not stay
    // below 40; each group lists the same cases (lines cut at the page).
    const std::string next = " Beginning pass for next group of variabl";
    EXPECT_TRUE(printed_in_order({"        2              2", "        3              3", next,
                                  "        2             2.25       2", "        3             3.25       3", next,
                                  "        2    NAME2", "        3    NAME3", "        3 CASES READ",
                                  "        2 CASES LISTED"}));
}

TEST_F(ListdataTest, UniquenessCheckOfAlphabeticValues) {
    write_cases(3, [](int i, int&, double&, std::string&, std::string& name) {
        const char* names[] = {"LONGNAME-ONE", "LONGNAMXX", "LONGNAME-TWO"};
        name = names[i - 1];
    });
    listdata("CHECK VARS=V1,V4");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" Checking alphabetic variables for uniqueness when used in RECODE", " 3 CASES READ",
                                  "  VARIABLE 4 NAME", "", "      LONGNAME IS NOT UNIQUE: LONGNAME-ONE",
                                  "                              LONGNAME-TWO", "        3 CASES READ"}));
    EXPECT_FALSE(printed_containing("LONGNAMX IS NOT UNIQUE"));  // differs within eight characters

    listdata("CHECK VARS=V1");
    EXPECT_TRUE(printed_containing("All alpha values were unique by the first 8 characters."));
}

TEST_F(ListdataTest, UniquenessCheckWithoutMemoryLeavesTheListing) {
    // 150 distinct names: the lists of 100 values must grow once. Without
    // memory at the start, or for the growth after 100 cases, the check is
    // given up and the listing goes on from the first case.
    write_cases(150);
    for (const int successes : {0, 1}) {
        SCOPED_TRACE(successes);
        const std::size_t from = printed().size();
        {
            const test_support::FailingAllocation failing(core::AllocationPoint::UniquenessLists, successes);
            listdata("CHECK VARS=V1,V4");
        }
        ASSERT_FALSE(core::aborted());
        std::vector<std::string> lines = printed();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(from));
        const auto at = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
        EXPECT_NE(at(" Insufficient virtual memory to check uniqueness of alphabetic variables in RECODE"),
                  lines.end());
        EXPECT_EQ(at(" 150 CASES READ"), lines.end());
        EXPECT_EQ(at(" All alpha values were unique by the first 8 characters."), lines.end());
        EXPECT_LT(at(" Insufficient virtual memory to check uniqueness of alphabetic variables in RECODE"),
                  at(case_line(1)));
        EXPECT_NE(at("      150 CASES LISTED"), lines.end());
    }
}

TEST_F(ListdataTest, ListdictListsTheDictionaryAndReadsNoCase) {
    core::session_state().CurrentCommandName = "LISTDICT";
    run({"Dictionary", "VARS=V2,V4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing("*** LISTDICT -- DICTIONARY LISTING ***"));
    EXPECT_TRUE(printed_containing("AMOUNT"));
    EXPECT_FALSE(printed_containing("SCORE"));
    EXPECT_FALSE(printed_containing("CASES READ"));

    // LISTDATA with a first case of 0 lists only the dictionary asked for.
    listdata("CASES=0 PRINT=DI VARS=V3");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing("*** LISTDATA -- DATASET LISTING ***"));
    EXPECT_EQ(count_lines("        0 CASES READ"), 0);
}

TEST_F(ListdataTest, Dialog165LogsWhatItListed) {
    start_interactive_session();
    core::session_state().CurrentCommandName = "LISTDATA";
    // A bad list comes back marked; then cases 3 to 10 by 2 with the check.
    const std::string shown =
        run_from_terminal("1129 V1,V-\n\n1129 V1,V3\n1802 3\n1803 10\n1804 2\n1801\n\n");
    for (const char* field : {"[ALL]", "[1]", "[9999999]", "[?V1,V-]"})
        EXPECT_NE(shown.find(field), std::string::npos) << field << "\n" << shown;
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    ASSERT_EQ(statements, (std::vector<std::string>{"CASES=3,10,2 CHECK VARS=V1,V3"}));
    EXPECT_TRUE(printed_in_order({"       10 CASES READ", "        4 CASES LISTED"}));

    // The logged statement lists the same cases from a run file.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    listdata(statements[0]);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(case_line(9)), 2);
    EXPECT_EQ(count_lines("        4 CASES LISTED"), 2);
}

TEST_F(ListdataTest, HelpShowsTheTopicOfTheCommandGiven) {
    struct Case {
        std::string command;
        std::string dialog;
    };
    const Case cases[] = {{"LISTDATA", "165"}, {"LISTDICT", "142"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        start_interactive_session();
        core::session_state().CurrentCommandName = c.command;
        script({"expect " + c.dialog, "press 1006", "expect " + c.dialog, "press 2"});
        testing::internal::CaptureStderr();
        run_entry();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(core::prompt_state().HelpTopic, c.command);
        EXPECT_TRUE(core::run_status().CancelFlag);
    }
}

TEST_F(ListdataTest, Dialog142LogsTheTitle) {
    start_interactive_session();
    core::session_state().CurrentCommandName = "LISTDICT";
    run_from_terminal("1808 My dictionary\n1166\n\n");
    ASSERT_FALSE(core::aborted());
    const auto lines = core::statement_log_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "My dictionary");
    EXPECT_EQ(lines[2], "PRINT=(DI,CODE) VARS=ALL");
    EXPECT_TRUE(printed_containing("*** LISTDICT -- DICTIONARY LISTING ***"));
}

}  // namespace
}  // namespace kalv::datamgmt
