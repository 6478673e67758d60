// TABLES from the run file to the printed tables: the one-way layout, the
// deletion of missing-data codes, weights, REPVAR= runs and REPETITION=
// groups, matrix files, the growth of code arrays and cell lists, and the
// headings of combined and concatenated tables.
#include "core/cases/unit_sets.h"
#include "core/files/file_assignment.h"
#include "core/matrix/matrix_files.h"
#include "core/text/text_utils.h"
#include "support/failing_allocation.h"
#include "tables_test_fixture.h"

#include <filesystem>

namespace kalv::descriptive {
namespace {

class TablesCommandTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        write_survey_dictionary();
    }
};

// V1 codes 1, 2, 3 with 2, 1 and 3 cases, each weighing 10.
const std::vector<std::vector<int>> kRegions = {{1, 1, 10}, {3, 1, 10}, {2, 4, 10},
                                                {3, 4, 10}, {1, 4, 10}, {3, 1, 10}};

const std::vector<std::string> kOneWayLayout = {
    " Code             1       2       3   Total",
    "              North   South    East",
    " Frequency        2       1       3       6",
};

TEST_F(TablesCommandTest, OneWayTableAndItsVariants) {
    write_cases(kRegions);
    run({"Regions", "", "VARS=V1", "VARS=V1 SUPP=TABL", "VARS=V1 P=UNWT", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 6 cases accepted"));
    std::vector<std::string> table = {" Total case count: 6", "", ""};
    table.insert(table.end(), kOneWayLayout.begin(), kOneWayLayout.end());
    EXPECT_EQ(lines_from(" Total case count: 6", table.size()), table);
    // SUPP=TABL: the sum in place of the table, the count line stays.
    EXPECT_EQ(lines_from(" ANALYSIS 2", 7),
              (std::vector<std::string>{" ANALYSIS 2", "", " V1     Region", "", " Total case count: 6", "",
                                        ""}));
    EXPECT_EQ(count_lines(" Total sum: 6"), 1);
    // P=UNWT: no count line, the counts again under their own title.
    EXPECT_EQ(count_lines(" Total case count: 6"), 2);
    EXPECT_EQ(lines_from(" Unweighted frequencies", 5)[2], kOneWayLayout[0]);
}

TEST_F(TablesCommandTest, CountsOfMillionsReadBackInTheirColumns) {
    // Fixed 4-byte records written at test time: score (column 1), method
    // (2), weight (3-4). Method 1: 1,000,000 cases alternating scores 2 and
    // 4, weighing 12 each; method 2: 100,376 cases alternating 5 and 7; method
    // 3: scores 1, 2, 3.
    write_dictionary({core::TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "Score"),
                      core::TestVariable(2, 'C', 2, 1, 0, 1500000000, 1600000000, "Method"),
                      core::TestVariable(3, 'C', 3, 2, 0, 1500000000, 1600000000, "Weight")},
                     4);
    write_record_runs({{"21124112", 500000}, {"52 172 1", 50188}, {"13 123 133 1", 1}});
    run({"Large groups", "WT=V3", "VARS=V1 STRATA=V2 P=RANK", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" 1100379 cases accepted", " The sum of weights is 12100379.000",
                                  " Total case count: 1100379"}));
    // The cross-tabulation sizes its columns for the weighted total over 10,000,000.
    EXPECT_TRUE(printed_in_order(
        {"       1|          0|  6,000,000|          0|  6,000,000|          0|          0| 12,000,000|",
         "   Total           1   6,000,001           1   6,000,000      50,188      50,188  12,100,379"}));
    // Midranks 1, 3000002, 6000003, 9000003.5, 12025097.5 and 12075285.5
    // over the weighted column totals.
    EXPECT_EQ(lines_from("                  STRATUM  FREQUENCY        RANK SUM    AVE RANK", 4),
              (std::vector<std::string>{"                  STRATUM  FREQUENCY        RANK SUM    AVE RANK",
                                        "                        1  12000000. 72000033000000.0  6000002.8",
                                        "                        2    100376.  1209550022004.0 12050191.5",
                                        "                        3         3.        9000006.0  3000002.0"}));
}

TEST_F(TablesCommandTest, WeightedSums) {
    write_cases(kRegions);
    run({"Weighted", "WT=V3", "VARS=V1 SUPP=TABL", "VARS=V1", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" The sum of weights is 60.000"));
    EXPECT_TRUE(was_printed(" Total weight sum: 60.0000"));
    EXPECT_TRUE(was_printed(" Frequency       20      10      30      60"));
}

TEST_F(TablesCommandTest, DeletedCodesArePrintedButNotTested) {
    // V1 code 9 is its MD1 code.
    write_cases({{1, 1, 20}, {1, 4, 10}, {2, 1, 10}, {2, 4, 20}, {9, 1, 5}, {9, 4, 5}});
    run({"Deleted", "WT=V3", "VARS=V2 STRATA=V1 DEL=MD1 STAT=CHI", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed("                   1|      4|  Total Revised|"));
    EXPECT_TRUE(was_printed(" DELETED   9|      5|      5|     10       0|"));
    EXPECT_TRUE(was_printed("     Revised      30      30      60      60"));
    EXPECT_TRUE(was_printed(" Weighted N after deletions for missing-data: 60.0000"));
    // The statistics see (20,10 / 10,20).
    EXPECT_TRUE(was_printed(" Degrees of Freedom 1"));
    EXPECT_TRUE(was_printed(" Likelihood Ratio (G-Square) 6.80  Probability 0.01"));
}

TEST_F(TablesCommandTest, NothingLeftAfterDeletion) {
    write_cases({{9, 1, 1}, {9, 4, 1}});
    run({"All missing", "", "VARS=V1 DEL=MD1 SUPP=TABL STAT=GCHI EP=100", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** No valid data after deletions for missing-data"));
    EXPECT_FALSE(was_printed(" Goodness of fit tests:"));
}

TEST_F(TablesCommandTest, UnweightedCountsReviseAfterDeletion) {
    write_cases({{1, 1, 1}, {1, 1, 1}, {9, 1, 1}});
    run({"Revised", "", "VARS=V1 DEL=MD1 SUPP=TABL", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Total sum: 3"));
    EXPECT_TRUE(was_printed(" Revised N after deletions for missing-data: 2"));
}

TEST_F(TablesCommandTest, DeletionRules) {
    constexpr int kUnreadable = 1600000000;
    constexpr int kMissing = 1500000000;
    struct Case {
        int md1, md2;
        bool delete_md1, delete_md2;
        std::vector<int> deleted;  // of -5, 0, 3, 5 and the two sentinels
    };
    const Case cases[] = {
        {3, 5, false, true, {5, kMissing, kUnreadable}},
        {3, 0, false, true, {-5, 0, kMissing, kUnreadable}},
        {3, -5, false, true, {-5, kMissing, kUnreadable}},
        {3, 0, true, false, {3, kMissing, kUnreadable}},
        {3, 5, true, true, {3, 5, kMissing, kUnreadable}},
        {3, 5, false, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> deleted;
        for (int code : {-5, 0, 3, 5, kMissing, kUnreadable})
            if (is_deleted_code(code, c.md1, c.md2, c.delete_md1, c.delete_md2)) deleted.push_back(code);
        EXPECT_EQ(deleted, c.deleted) << c.md1 << " " << c.md2 << " " << c.delete_md1 << c.delete_md2;
    }
}

TEST_F(TablesCommandTest, UnreadableCodeIsDeletedWithMd2) {
    write_survey_dictionary(9, 5);
    write_text_data({" -5  1  1", "  0  1  1", "  3  1  1", "  5  1  1", "  X  1  1"});
    run({"Codes", "", "VARS=V1 DEL=MD2 P=UNWT", "END"});
    ASSERT_FALSE(core::aborted());
    // The unreadable code's identifier widens every column to 15.
    EXPECT_EQ(lines_from(" V1     Region", 5)[2],
              " Code                   -5              0              3              5  MISSING DATA"
              "           Total        Revised");
    EXPECT_EQ(lines_from(" V1     Region", 5)[3],
              "                                                    East        DELETED        DELETED");
    EXPECT_EQ(lines_from(" V1     Region", 5)[4],
              " Frequency               1              1              1              1              1"
              "              5              3");
}

TEST_F(TablesCommandTest, InvalidWeightsLeaveTheCaseOut) {
    // V3: MD1 9, MD2 50. Accepted: two cases of weight 2.
    write_survey_dictionary(9, 1600000000, 9, 50);
    write_cases({{1, 1, 2}, {2, 1, 2}, {1, 1, 0}, {2, 1, -1}, {1, 1, 9}, {2, 1, 60}});
    run({"Weights", "WT=V3", "VARS=V1", "VARS=V2", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 2 cases accepted"));
    EXPECT_TRUE(was_printed(" 4 cases deleted for missing data or invalid weights"));
    EXPECT_EQ(count_lines(" Total case count: 2"), 2);

    // With MD2 -1 an unreadable weight goes too.
    free_both_sets();
    core::close_statement_unit(core::kMainRunfileUnit);
    write_survey_dictionary(9, 1600000000, 1500000000, -1);
    write_text_data({"  1  1  2", "  2  1  2", "  1  1  X"});
    run({"Weights", "WT=V3", "VARS=V1", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" One case deleted for missing data or invalid weights"));
}

TEST_F(TablesCommandTest, WeightsCompareAsFourByteReals) {
    // A one-decimal weight of 9.9 arrives as the 4-byte real nearest 9.9.
    EXPECT_FALSE(is_valid_table_weight(9.9f, 9.9, 1600000000.0));
    EXPECT_TRUE(is_valid_table_weight(9.8f, 9.9, 1600000000.0));
    EXPECT_FALSE(is_valid_table_weight(50.0f, 1500000000.0, 50.0));
    EXPECT_FALSE(is_valid_table_weight(1600000000.0f, 1500000000.0, -1.0));
    EXPECT_FALSE(is_valid_table_weight(0.0f, 1500000000.0, 1600000000.0));
    EXPECT_TRUE(is_valid_table_weight(0.5f, 1500000000.0, 1600000000.0));
}

// The case-count line of a REPVAR= run: the code, its (blank) label, the count.
std::string run_line(int wave, const std::string& count) {
    return " Repetition variable Wave: " + std::to_string(wave) + std::string(18, ' ') + count;
}

TEST_F(TablesCommandTest, RepvarRunsFollowTheFileOrder) {
    struct Case {
        std::vector<int> waves;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {{1, 1, 2}, {run_line(1, "2 cases"), run_line(2, "one case")}},
        {{1, 2, 1}, {run_line(1, "one case"), run_line(2, "one case"), run_line(1, "one case")}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<int>> cases;
        for (int wave : c.waves) cases.push_back({1, 1, 1, wave});
        write_cases(cases);
        free_both_sets();
        core::close_statement_unit(core::kMainRunfileUnit);
        const std::size_t before = printed().size();
        run({"Waves", "REPV=V4", "VARS=V1", "END"});
        ASSERT_FALSE(core::aborted());
        std::vector<std::string> runs;
        std::vector<std::string> lines = printed();
        int tables = 0;
        for (std::size_t k = before; k < lines.size(); ++k) {
            if (lines[k].starts_with(" Repetition variable")) runs.push_back(lines[k]);
            if (lines[k].starts_with(" Total case count")) ++tables;
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(tables, static_cast<int>(c.runs.size()));
    }
}

TEST_F(TablesCommandTest, RunOfDeletedCasesOnlyLeavesTheNextRunWhole) {
    // Wave 1 has only a weight of 0; wave 2 starts with the case that ended it.
    write_cases({{1, 1, 0, 1}, {2, 1, 1, 2}, {3, 1, 1, 2}});
    run({"Waves", "WT=V3 REPV=V4", "VARS=V1", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_from(run_line(1, "0 cases"), 3),
              (std::vector<std::string>{run_line(1, "0 cases"), "", " One case deleted for missing data"}));
    // The second run counts its own cases: both, and no deletion.
    EXPECT_TRUE(was_printed(run_line(2, "2 cases")));
    EXPECT_EQ(count_lines(" One case deleted for missing data"), 1);
    EXPECT_TRUE(was_printed(" Total case count: 2"));
}

TEST_F(TablesCommandTest, RepetitionGroupsEachGetATable) {
    // Wave 3 is in no group; group C is empty.
    write_cases({{1, 1, 1, 1}, {2, 1, 1, 2}, {3, 1, 1, 2}, {3, 1, 1, 3}});
    run({"Groups", "", "VARS=V1 REPETITION=(V4=1$A/2$B/5$C)", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 4 cases accepted"));
    EXPECT_EQ(lines_from(" ANALYSIS 1", 6),
              (std::vector<std::string>{" ANALYSIS 1", "", "", "", " REPETITION 1: A (V4)", ""}));
    EXPECT_EQ(lines_from(" ANALYSIS 2", 5)[4], " REPETITION 2: B (V4)");
    EXPECT_EQ(lines_from(" REPETITION 1: A (V4)", 5)[4], " Total case count: 1");
    EXPECT_EQ(lines_from(" REPETITION 2: B (V4)", 5)[4], " Total case count: 2");
    EXPECT_EQ(lines_from(" REPETITION 3: C (V4)", 5)[4], " ***** No entries for this table");
}

TEST_F(TablesCommandTest, CellListsThatCannotBeHadLeaveTheirTablesOut) {
    // Tables 1 (V1) and 2 (V2) have a cell list each; the REPETITION= groups
    // A and B of the third statement are tables 3 and 4, with lists 3 and 4.
    struct Case {
        std::string first_statement;
        int successes;  // cell lists allocated before memory runs out
        std::string message;
        std::vector<int> tables;  // the tables printed in each run
    };
    const Case cases[] = {
        {"", 2, " ***** Insuffcient memory for all tables; last 2 skipped", {1, 2}},
        // A statement's groups go together: without list 4, table 3 goes too.
        {"", 3, " ***** Insuffcient memory for all tables; last 1 skipped", {1, 2}},
        {"", 0, " ***** Insuffcient memory for all tables; last 4 skipped", {}},
        // Two runs of V4: the second allocates only what the first could.
        {"REPV=V4", 1, " ***** Insuffcient memory for all tables; last 3 skipped", {1}},
    };
    write_cases({{1, 1, 1, 1}, {2, 4, 1, 1}, {3, 1, 1, 2}, {3, 4, 1, 2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_statement + " " + std::to_string(c.successes));
        const std::size_t from = mark();
        {
            const test_support::FailingAllocation failing(core::AllocationPoint::TableCellList, c.successes);
            run({"Short of memory", c.first_statement, "VARS=V1", "VARS=V2", "VARS=V1 REPETITION=(V4=1$A/2$B)",
                 "END"});
        }
        EXPECT_FALSE(core::aborted());
        const std::vector<std::string> lines = printed_since(from);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.message), 1);
        const long runs = c.first_statement.empty() ? 1 : 2;
        for (int table = 1; table <= 4; ++table) {
            const bool printed = std::find(c.tables.begin(), c.tables.end(), table) != c.tables.end();
            EXPECT_EQ(std::count(lines.begin(), lines.end(), " ANALYSIS " + std::to_string(table)), printed ? runs : 0)
                << table;
        }
        const std::string count = " Total case count: " + std::string(runs == 1 ? "4" : "2");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), count), runs * static_cast<long>(c.tables.size()));
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(TablesCommandTest, CrossTabulationsBecomeMatrices) {
    write_cases({{1, 1, 0, 0, 1}, {1, 4, 0, 0, 1}, {2, 4, 0, 0, 1}, {2, 4, 0, 0, 1}, {3, 1, 0, 0, 1}});
    core::assign_file("MPUT1", path("t1.mat"));
    core::assign_file("MPUT2", path("t2.mat"));
    run({"Matrices", "", "VARS=V2 STRATA=V1,V5 MPUT", "VARS=V1 MPUT", "END"});
    ASSERT_FALSE(core::aborted());

    core::assign_file("MATIN", path("t1.mat"));
    core::MatrixContents matrix;
    ASSERT_EQ(core::read_matrix_file("MATIN", 1, "N", matrix, false), 1);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(matrix.row_numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(matrix.column_numbers, (std::vector<int>{1, 4}));
    EXPECT_EQ(std::string(core::trim(matrix.row_names[2])), "East");
    EXPECT_EQ(std::string(core::trim(matrix.column_names[1])), "High");
    EXPECT_EQ(matrix.values, (std::vector<double>{1, 0, 1, 1, 2, 0}));
    EXPECT_EQ(matrix.cases, 5);

    // The second table of the statement is matrix 2; the one-way table writes nothing.
    core::assign_file("MATIN", path("t2.mat"));
    matrix = core::MatrixContents{};
    ASSERT_EQ(core::read_matrix_file("MATIN", 2, "N", matrix, false), 1);
    EXPECT_EQ(matrix.row_numbers, (std::vector<int>{1}));
    EXPECT_EQ(matrix.values, (std::vector<double>{2, 3}));
    EXPECT_FALSE(std::filesystem::exists(path("t3.mat")));
    EXPECT_EQ(core::find_assigned_file("MPUT3"), "");
}

TEST_F(TablesCommandTest, CodeArraysAndCellListsGrow) {
    // 70 codes of V2, code 1 twice: the list grows past 64 cells, the code
    // arrays from 20 to 30, 45, 67 and 100.
    std::vector<std::vector<int>> cases = {{1, 1}};
    for (int code = 1; code <= 70; ++code) cases.push_back({1, code});
    write_cases(cases);
    run({"Many codes", "", "VARS=V2", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(tables_state().MaxColumnCodes, 100);
    EXPECT_TRUE(was_printed(" Total case count: 71"));
    // Blocks of 30 codes on a page 256 wide.
    const auto ones = [](int count) {
        std::string cells;
        for (int k = 0; k < count; ++k) cells += "       1";
        return cells;
    };
    EXPECT_TRUE(was_printed(" Frequency        2" + ones(29)));
    EXPECT_TRUE(was_printed(" Frequency " + ones(30)));
    EXPECT_TRUE(was_printed(" Frequency " + ones(10) + "      71"));
}

TEST_F(TablesCommandTest, StratumCodesReachTheCapacity) {
    for (const int strata : {19, 20}) {
        SCOPED_TRACE(strata);
        std::vector<std::vector<int>> cases;
        for (int code = 1; code <= strata; ++code) cases.push_back({1, code});
        write_cases(cases);
        free_both_sets();
        core::close_statement_unit(core::kMainRunfileUnit);
        tables_state() = TablesState{};
        run({"Strata", "", "VARS=V1 STRATA=V2", "END"});
        ASSERT_FALSE(core::aborted());
        EXPECT_EQ(tables_state().MaxRowCodes, strata == 19 ? 20 : 30);
        EXPECT_TRUE(was_printed(" Total case count: " + std::to_string(strata)));
    }
}

TEST_F(TablesCommandTest, CombinedTablesShareOneListAndTheirLabels) {
    // V1 labels 1-3, V2 labels 1 and 4: code 4's label comes from V2.
    write_cases({{1, 4}, {2, 1}, {3, 1}});
    run({"Combined", "", "VARS=V1,V2 COMBINE", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_from("   Variables", 3),
              (std::vector<std::string>{"   Variables", "     V1 Region", "     V2 Income group"}));
    EXPECT_TRUE(was_printed(" Total case count: 6"));
    EXPECT_TRUE(was_printed(" Code             1       2       3       4   Total"));
    EXPECT_TRUE(was_printed("              North   South    East    High"));
    // Code 1: once as V1, twice as V2.
    EXPECT_TRUE(was_printed(" Frequency        3       1       1       1       6"));
}

TEST_F(TablesCommandTest, ConcatenatedTablesShareOneHeading) {
    write_cases({{1, 1, 1, 1, 1}, {2, 4, 1, 1, 2}});
    run({"Concatenated", "", "VARS=V2 STRATA=V1,V5 CONCAT STAT=CHI", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(" Total case count: 2"), 1);
    EXPECT_EQ(count_lines(" V2     Income group"), 1);
    // Each table is titled by its stratum variable; no statistics.
    EXPECT_TRUE(was_printed(" Region"));
    EXPECT_TRUE(was_printed(" Sex"));
    EXPECT_FALSE(was_printed(" Degrees of Freedom 1"));
}

TEST_F(TablesCommandTest, HostileCodesAndWeightsStayWithinTheTable) {
    // Wide fields: the extremes of 32-bit codes, a code too large to read,
    // text, and weights from the tiny to the huge.
    write_dictionary({core::TestVariable(1, 'C', 1, 12, 0, 9, 1600000000, "Wide"),
                      core::TestVariable(2, 'C', 13, 12, 0, 1500000000, -2147483647, "Other"),
                      core::TestVariable(3, 'D', 25, 12, 0, 1500000000, 1600000000, "Weight")});
    const auto line = [](std::vector<std::string> fields) {
        std::string text;
        for (const std::string& field : fields) text += std::string(12 - field.size(), ' ') + field;
        return text;
    };
    write_text_data({line({"-2147483648", "2147483647", "1E-30"}), line({"2147483647", "-2147483648", "1E+30"}),
                     line({"99999999999", "abc", "0.5"}), line({"#%", "0", "3E38"}),
                     line({"1", "1", "nan"}), line({"1", "-5", "2"})});
    run({"Hostile", "WT=V3",
         "VARS=V1 STRATA=V2 STAT=(CHI,GCHI,KAPP) DEL=(MD1,MD2) EP=(50,50) REPETITION=(V1=1/-5--1)",
         "VARS=V2 STAT=GCHI EP=(100) P=(ROW,COL,TOT)", "END"});
    ASSERT_FALSE(core::aborted());
    // Codes beyond 2.147E9 and text are unreadable; so are the weights too
    // large for a field, which with the text weight delete three cases.
    EXPECT_TRUE(was_printed(" 3 cases accepted"));
    EXPECT_TRUE(was_printed(" 3 cases deleted for missing data or invalid weights"));
    EXPECT_TRUE(was_printed(" ***** No entries for this table"));
    EXPECT_TRUE(was_printed(" Code                   -5  MISSING DATA           Total"));
    EXPECT_TRUE(was_printed(" ***** Goodness of Fit needs a positive expected percentage for each code"));
}

// ---- the heading alone ----

TEST_F(TablesCommandTest, NtilesLeaveGiniItsCaseCount) {
    // Nine cases weighing 40: codes 1, 2, 3, 4 with weights 8, 15, 8, 9.
    write_cases({{1, 1, 4}, {1, 1, 4}, {1, 2, 5}, {1, 2, 5}, {1, 2, 5}, {1, 3, 4}, {1, 3, 4}, {1, 4, 4},
                 {1, 4, 5}});
    run({"Quartiles", "WT=V3", "VARS=V2 STAT=GINI NTIL=4", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(" 4-TILE BREAKS    1.6    2.3    3.4"), 1);
    EXPECT_EQ(count_lines(" Not enough data for GINI coefficient."), 1);
}

class CombineTablesTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        core::session_settings().PageLength = 60;
        TablesState& state = tables_state();
        state.TableCount = 1;
        state.CurrentAnalysis.ColumnVariable = 1;
        state.CurrentAnalysis.StratumVariable = 2;
        table_.RowCount = 3;
    }
    DenseTable table_;
};

TEST_F(CombineTablesTest, PageBreaksWhenTheTableWouldNotFit) {
    // No weight, blank title, no percentages: l = 2, h = 12; nr = 3.
    for (const int line_count : {43, 44}) {
        core::listing_state().LineCount = line_count;
        const int page = core::listing_state().PageNumber;
        combine_tables(table_, 1);
        EXPECT_EQ(core::listing_state().PageNumber, page + (line_count == 44 ? 1 : 0)) << line_count;
    }
    // A title and a weight make h 15: 40 does not break, 41 does.
    tables_state().CurrentAnalysis.Title = "T";
    tables_state().WeightPosition = 1;
    for (const int line_count : {40, 41}) {
        core::listing_state().LineCount = line_count;
        const int page = core::listing_state().PageNumber;
        combine_tables(table_, 1);
        EXPECT_EQ(core::listing_state().PageNumber, page + (line_count == 41 ? 1 : 0)) << line_count;
    }
}

TEST_F(CombineTablesTest, MissingCombinedRecordEndsTheCommand) {
    TablesState& state = tables_state();
    state.CurrentAnalysis.TablesCombined = 2;
    state.AnalysisRecords = {state.CurrentAnalysis};
    state.NextRecord = 1;
    combine_tables(table_, 1);
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** COMBINATION ERROR"));

    // A following record that belongs to no COMBINE group is no better.
    core::run_status() = core::RunStatus{};
    state.AnalysisRecords.push_back(TablesAnalysisRecord{});
    state.NextRecord = 1;
    combine_tables(table_, 1);
    EXPECT_TRUE(core::aborted());
}

}  // namespace
}  // namespace kalv::descriptive
