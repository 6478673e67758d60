// TABLES options from run-file statements: the analysis records they become,
// their numbering, the refused statements and the input layout.
#include "core/cases/unit_sets.h"
#include "tables_test_fixture.h"

namespace kalv::descriptive {
namespace {

// The single case is enough here, since the tests look at what the option statements leave in the
// state and not at tabulated data.
class TablesOptionsTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        write_survey_dictionary();
        write_cases({{1, 1, 1, 1, 1, 10}});
    }

    // Reads the options of a run file: a title, the general statement, the
    // analyses and END.
    void read(const std::string& general, const std::vector<std::string>& analyses) {
        // An empty general statement still takes its line, so the first analysis cannot slip into
        // its place.
        std::vector<std::string> lines = {"Options", general};
        lines.insert(lines.end(), analyses.begin(), analyses.end());
        lines.push_back("END");
        open_run_file(lines);
        read_tables_options();
    }

    // Collects the cell list numbers in record order, so that one comparison covers both the
    // numbering and the number of records.
    static std::vector<int> numbers(const std::vector<TablesAnalysisRecord>& records) {
        std::vector<int> result;
        for (const TablesAnalysisRecord& record : records) result.push_back(record.CellListIndex);
        return result;
    }
};

TEST_F(TablesOptionsTest, RecordsAreNumberedByTableGroupAndStatement) {
    struct Case {
        const char* what;
        std::vector<std::string> analyses;
        std::vector<int> numbers;
        std::vector<int> combined;
        std::size_t group_records;
        int cell_lists;
    };
    // Without COMBINE, two variables by two strata give four records and four numbers. With
    // COMBINE the four records share number 1, and the next statement continues with 2. With three
    // repetition groups a record reserves three numbers: V1 has 1 to 3, V2 starts at 4, and six
    // cell lists are counted in all.
    const Case cases[] = {
        {"one record per variable pair", {"VARS=V1,V2 STRATA=V4,V5"}, {1, 2, 3, 4}, {1, 1, 1, 1}, 0, 4},
        {"COMBINE shares one number",
         {"VARS=V1,V2 STRATA=V4,V5 COMBINE", "VARS=V1"},
         {1, 1, 1, 1, 2},
         {4, 4, 4, 4, 1},
         0,
         2},
        {"three groups step by three", {"VARS=V1,V2 REPETITION=(V4=1/2/3)"}, {1, 4}, {1, 1}, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass opens a run file of its own, so the unit is closed before the read, and the
        // sets are freed at the end of the pass.
        core::close_statement_unit(core::kMainRunfileUnit);
        read("WT=V3", c.analyses);
        ASSERT_FALSE(core::aborted());
        const TablesState& state = tables_state();
        EXPECT_EQ(numbers(state.AnalysisRecords), c.numbers);
        std::vector<int> combined;
        for (const TablesAnalysisRecord& record : state.AnalysisRecords) combined.push_back(record.TablesCombined);
        EXPECT_EQ(combined, c.combined);
        EXPECT_EQ(state.GroupRecords.size(), c.group_records);
        // TableCount follows the records, not the distinct numbers: the COMBINE case has five
        // tables but two cell lists.
        EXPECT_EQ(state.TableCount, static_cast<int>(c.numbers.size()));
        EXPECT_EQ(state.CellListCount, c.cell_lists);
        free_both_sets();
    }
    // This reads the state left by the last pass, so the REPETITION case must stay last in the
    // list. RepetitionDefinition is 1 although the only group record sits at index 0.
    const TablesAnalysisRecord& repeated = tables_state().AnalysisRecords.front();
    EXPECT_EQ(repeated.RepetitionDefinition, 1);
    EXPECT_EQ(repeated.RepetitionVariable, 4);
    EXPECT_EQ(repeated.RepetitionGroupCount, 3);
    EXPECT_EQ(tables_state().GroupRecords.front().Variable, 4);
}

TEST_F(TablesOptionsTest, ConcatAndCombineDropRepetition) {
    read("", {"VARS=V1 STRATA=V4 CONCAT SUPP=TABL P=UNWT REPETITION=(V5=1/2)",
              "VARS=V2 COMBINE REPETITION=(V5=1/2)"});
    ASSERT_FALSE(core::aborted());
    const std::vector<TablesAnalysisRecord>& records = tables_state().AnalysisRecords;
    ASSERT_EQ(records.size(), 2u);
    // CONCAT: single spacing and the printed table, without a word.
    EXPECT_TRUE(records[0].ConcatenateTables);
    // CONCAT overrides what the statement asked for: SUPP=TABL does not suppress the table, and
    // P=UNWT is dropped.
    EXPECT_TRUE(records[0].SingleSpace);
    EXPECT_TRUE(records[0].PrintTable);
    EXPECT_FALSE(records[0].UnweightedToo);
    EXPECT_EQ(records[0].RepetitionGroupCount, 0);
    // COMBINE says so.
    EXPECT_TRUE(records[1].CombineTables);
    EXPECT_EQ(records[1].RepetitionGroupCount, 0);
    EXPECT_TRUE(tables_state().GroupRecords.empty());
    // Both statements ask for REPETITION, so a count of one shows that CONCAT drops it silently.
    EXPECT_EQ(count_lines(" REPETITION not possible with COMBINE; ignored."), 1);
    // The dropped groups take no numbers; with two groups counted for V1, the second record would
    // start at 3.
    EXPECT_EQ(numbers(records), (std::vector<int>{1, 2}));
}

TEST_F(TablesOptionsTest, EveryKeywordReachesItsField) {
    // The second analysis names nothing but its variable, to separate what comes from the general
    // statement from what belongs to the first analysis.
    read("R=0 P=SING",
         {"VARS=V3 STRATA=V4 STAT=(CHI,WILC,CQ) DEL=MD1 P=(ROW,SING) TITL='T' SUPP=GRID NTIL=4 KM=2 "
          "EP=(50,50) MPUT",
          "VARS=V1"});
    ASSERT_FALSE(core::aborted());
    const std::vector<TablesAnalysisRecord>& records = tables_state().AnalysisRecords;
    ASSERT_EQ(records.size(), 2u);
    const TablesAnalysisRecord& r = records[0];
    EXPECT_EQ(r.ColumnVariable, 3);
    EXPECT_EQ(r.StratumVariable, 4);
    EXPECT_EQ(r.NtileCount, 4);
    EXPECT_EQ(r.TablesCombined, 1);
    EXPECT_EQ(r.KappaMatrixNumber, 2);
    // CQ is the 13th STAT word and the 2nd flag.
    std::array<bool, kTableTestCount> tests{};
    tests[static_cast<std::size_t>(TableTest::ChiSquare)] = true;
    tests[static_cast<std::size_t>(TableTest::CochranQ)] = true;
    tests[static_cast<std::size_t>(TableTest::Wilcoxon)] = true;
    // Comparing the whole array also catches a flag set by mistake. The flags are placed through
    // the enum because the order of the STAT words differs from the order of the flags.
    EXPECT_EQ(r.Tests, tests);
    EXPECT_TRUE(r.RowPercents);
    EXPECT_FALSE(r.ColumnPercents || r.TotalPercents || r.PrintRanks || r.UnweightedToo);
    // SING has two meanings: inside an analysis it sets SingleSpace, in the general statement it
    // sets NewPagePerTable. The second record, which has only the general one, shows the
    // difference.
    EXPECT_TRUE(r.SingleSpace);
    EXPECT_TRUE(r.DeleteMissing1);
    EXPECT_FALSE(r.DeleteMissing2);
    EXPECT_TRUE(r.MatrixOutput);
    // SUPP=GRID takes away the grid alone; the table is still printed.
    EXPECT_FALSE(r.PrintGrid);
    EXPECT_TRUE(r.PrintTable);
    EXPECT_FALSE(r.SuppressRowCodes || r.SuppressColumnCodes || r.CombineTables || r.ConcatenateTables);
    EXPECT_EQ(r.Title, "T");
    EXPECT_EQ(r.ExpectedPercents, (std::vector<int>{50, 50}));
    // The general P=SING reaches every record; the second analysis has defaults.
    EXPECT_TRUE(r.NewPagePerTable);
    EXPECT_TRUE(records[1].NewPagePerTable);
    EXPECT_EQ(records[1].Tests, (std::array<bool, kTableTestCount>{}));
    EXPECT_TRUE(records[1].PrintGrid);
    EXPECT_FALSE(records[1].SingleSpace);
}

TEST_F(TablesOptionsTest, RefusedStatementsAreSkipped) {
    struct Case {
        const char* statement;
        const char* message;
    };
    // A statement without VARS gets the same message as VARS=ALL, while ALL as a stratum has a
    // message of its own.
    const Case cases[] = {{"VARS=ALL", " ***** No variables specified"},
                          {"STAT=CHI", " ***** No variables specified"},
                          {"VARS=V1 STRATA=ALL", " ***** VARS=ALL not allowed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        core::close_statement_unit(core::kMainRunfileUnit);
        // Nobody answers the replacement prompt: the statement is skipped.
        testing::internal::CaptureStderr();
        // The valid second statement keeps the command alive, so the test can see that only the
        // refused one is lost.
        read("", {c.statement, "VARS=V2"});
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(core::aborted());
        EXPECT_EQ(lines_from(c.message, 4),
                  (std::vector<std::string>{c.message, "", "", " ***** Analysis skipped"}));
        // The refused statement must leave no partial record: V2 is the only one.
        ASSERT_EQ(tables_state().AnalysisRecords.size(), 1u);
        EXPECT_EQ(tables_state().AnalysisRecords[0].ColumnVariable, 2);
        free_both_sets();
    }
}

TEST_F(TablesOptionsTest, NoValidAnalysisEndsTheCommand) {
    testing::internal::CaptureStderr();
    read("", {"VARS=ALL"});
    testing::internal::GetCapturedStderr();
    // With no analysis left the command aborts, unlike the refusals above, where one valid
    // statement followed.
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" No valid analysis requested"));
    // The command gives back set 1 itself on this path, so the test does not free it.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(TablesOptionsTest, CodesThenTheRepetitionVariableThenTheWeight) {
    read("REPV=V4 WT=V6", {"VARS=V5,V2 STRATA=V3"});
    ASSERT_FALSE(core::aborted());
    const TablesState& state = tables_state();
    // The analysis and stratum variables come first in ascending order, not as written: V5, V2 and
    // V3 become 2, 3, 5. The repetition variable V4 and the weight V6 are appended after them
    // without sorting.
    EXPECT_EQ(state.VariableList, (std::vector<int>{2, 3, 5, 4, 6}));
    // The count covers the sorted part only. The two positions below count from 1, so 4 and 5
    // point at V4 and V6.
    EXPECT_EQ(state.AnalysisVariableCount, 3);
    EXPECT_EQ(state.RepetitionVariablePosition, 4);
    EXPECT_EQ(state.WeightPosition, 5);
    EXPECT_EQ(state.WeightDecimals, 1);
    const core::VariableTable& table = core::unit_set(state.InputSet).variables;
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        // Each code takes four columns, so the entries start at 1, 5, 9 and 13, and the weight
        // follows at 17. The repetition variable is laid out like the other codes, as an integer;
        // only the weight is of type F.
        EXPECT_EQ(table.entry(i).output_loc, 4 * i - 3);
        EXPECT_EQ(table.entry(i).output_width, 4);
        EXPECT_EQ(table.entry(i).output_type, 'I');
    }
    EXPECT_EQ(table.entry(5).output_loc, 17);
    EXPECT_EQ(table.entry(5).output_width, 4);
    EXPECT_EQ(table.entry(5).output_type, 'F');
    EXPECT_TRUE(was_printed(" Weighting the data by variable V6"));
}

}  // namespace
}  // namespace kalv::descriptive
