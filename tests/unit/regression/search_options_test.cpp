// SEARCH's statements from a run file: the main statement, the predictor
// sets, the predefined splits, the order of the predictors and the layout of
// the case records.
#include "search_test_fixture.h"

#include "core/cases/case_access.h"
#include "core/cases/unit_sets.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// Checks how SEARCH turns its run-file statements into options, code lists, predictors, predefined
// splits and a case-record layout, and which statements it refuses. The fixture first writes a set
// of variables; a test then passes statement lines to read or run and compares the shared
// search_state(), the abort flag and the printed lines with expected values. Table-driven tests
// put several statements through that one state, so each row ends with next_case() before the
// following read. Expectations must therefore be checked between the read and the next_case() of
// their own row. One test at the end of the sort group skips the command and calls the sort
// directly.
class SearchOptionsTest : public SearchCommandTest {
protected:
    void SetUp() override {
        SearchCommandTest::SetUp();
        std::vector<SearchVariable> variables;
        // The numbers must run past 201, because the refusal tests name ranges up to V201 and the
        // limit test uses V201 as its dependent.
        for (int v = 1; v <= 210; ++v) variables.push_back({v, 2});
        write_fixture(variables, {});
    }
    static const SearchOptions& options() { return search_state().Options; }
    static const std::vector<int>& codes() { return search_state().CodeList; }
    // Lists variable numbers in the current order of Predictors, which is the order after sorting.
    // Entries hold a position in the variable list rather than a variable number, so each one is
    // looked up through variable_at.
    static std::vector<int> predictor_variables() {
        std::vector<int> variables;
        for (const SearchPredictorEntry& entry : search_state().Predictors)
            variables.push_back(search_state().variable_at(entry.ListPosition));
        return variables;
    }
};

TEST_F(SearchOptionsTest, DependentVariablesAndAnalysisTypes) {
    struct Case {
        std::string statement;
        // Number of entries the dependent side puts at the front of the code list: the listed
        // codes, ten codes 0 to 9 when TAU gets none, or one entry per variable when several
        // dependents are named. Means and regression put none there.
        int K;
        int dependents;
        std::vector<int> leading;  // the first code-list entries
        // The trace rows expect 5.0 for means and regression but 0.0 for CHI and TAU, so the
        // outlier distance depends on the analysis as well as on P=TRAC.
        double outlier;
    };
    const Case cases[] = {
        {"DEP=V7/1,2,3 ANAL=CHI P=TRAC", 3, 1, {1, 2, 3}, 0.0},
        {"DEP=V7/0,1 ANAL=CHI P=TRAC", 2, 1, {0, 1}, 0.0},
        {"DEP=V7 ANAL=TAU P=TRAC", 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.0},
        {"DEP=V7,V8,V9 ANAL=CHI P=TRAC", 3, 3, {7, 8, 9}, 0.0},
        {"DEP=V7 P=TRAC", 0, 1, {}, 5.0},
        {"DEP=V7 ANAL=REGR COV=V5 P=TRAC", 0, 1, {}, 5.0},
    };
    for (const Case& c : cases) {
        read({"Dependents", c.statement, "V=V2 CO=1,2"});
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_EQ(options().K, c.K) << c.statement;
        EXPECT_EQ(options().DependentCount, c.dependents) << c.statement;
        const std::vector<int> all = codes();
        // Only the first K entries belong to the dependents; the codes of V2 come after them in
        // the same list. With K of 0 this is an empty range and matches the empty expectation.
        const std::vector<int> leading(all.begin(), all.begin() + c.K);
        EXPECT_EQ(leading, c.leading) << c.statement;
        EXPECT_DOUBLE_EQ(options().OutlierDistance, c.outlier) << c.statement;
        // The predictor's codes follow the dependent codes.
        EXPECT_EQ(search_state().predictor(1).FirstCodeOffset, c.K) << c.statement;
        next_case();
    }
}

// The rows cover codes without CHI or TAU, a single code, malformed code lists, covariates missing
// or misplaced, residual counts that do not fit, and MAX just outside both ends of its range. The
// predictor line is valid throughout, so the refusal comes from the main statement.
TEST_F(SearchOptionsTest, RefusedMainStatementsEndABatchRun) {
    struct Case {
        std::string statement;
        std::string message;
    };
    const Case cases[] = {
        {"DEP=V7/1,2,3", "This dependent variable requires CHI-Square or TAU"},
        {"DEP=V7,V8 ANAL=REGR COV=V5", "This dependent variable requires CHI-Square or TAU"},
        {"P=TRAC", "You need to specify a dependent variable"},
        {"DEP=V7/1 ANAL=CHI", "Bad dependent variable"},
        {"DEP=V7,V8/1,2 ANAL=CHI", "Bad dependent variable"},
        {"DEP=V7/1,2/3 ANAL=CHI", "Bad dependent variable"},
        {"DEP=V1 ANAL=REGR", "You need a covariate with regression analysis"},
        {"DEP=V1 ANAL=CHI COV=V5", "A covariate can only be used with regression or means analysis"},
        {"DEP=V7/1,2,3 ANAL=CHI RESI=R11 G=R98", "Inconsistent number of residual variables."},
        {"DEP=V1 RESI=R11,R12 G=R98", "Inconsistent number of residual variables."},
        {"DEP=V1 RESI=R11", "Must specify group number with residuals"},
        {"DEP=V1 MAX=0", "Maximum number of splits must be from 1 to 9997"},
        {"DEP=V1 MAX=9998", "Maximum number of splits must be from 1 to 9997"},
    };
    for (const Case& c : cases) {
        read({"Refused", c.statement, "V=V2 CO=1,2"});
        // Nobody can answer the replacement prompt: the command ends.
        EXPECT_TRUE(core::aborted()) << c.statement;
        EXPECT_TRUE(was_printed(" ***** " + c.message)) << c.statement;
        next_case();
    }
}

TEST_F(SearchOptionsTest, ValuesOfTheMainStatement) {
    struct Case {
        std::string statement;
        double threshold;
        double null;
        double symmetry;
        // MIN=1 is not refused but raised to 2, whereas an out-of-range MAX ends the command.
        // MAX=9997 is the largest value accepted.
        int minimum;
        int maximum;
        // OUTD counts only together with P=TRAC: OUTD=3 alone leaves 0, with the trace it gives 3,
        // and the trace without OUTD gives 5.
        double outlier;
    };
    const Case cases[] = {
        {"DEP=V1", 0.008, 0.0, 0.0, 25, 25, 0.0},
        {"DEP=V1 EXPL=5 NULL=5 SYM=20", 0.05, 0.05, 0.2, 25, 25, 0.0},
        {"DEP=V1 NULL=1", 0.008, 0.01, 0.0, 25, 25, 0.0},
        {"DEP=V1 EXPL=0", 0.0, 0.0, 0.0, 25, 25, 0.0},
        {"DEP=V1 MIN=1 MAX=9997", 0.008, 0.0, 0.0, 2, 9997, 0.0},
        {"DEP=V1 OUTD=3", 0.008, 0.0, 0.0, 25, 25, 0.0},
        {"DEP=V1 OUTD=3 P=TRAC", 0.008, 0.0, 0.0, 25, 25, 3.0},
        {"DEP=V1 P=TRAC", 0.008, 0.0, 0.0, 25, 25, 5.0},
    };
    for (const Case& c : cases) {
        read({"Values", c.statement, "V=V2 CO=1,2"});
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_DOUBLE_EQ(options().Threshold, c.threshold) << c.statement;
        EXPECT_DOUBLE_EQ(options().NullProbability, c.null) << c.statement;
        EXPECT_DOUBLE_EQ(options().Symmetry, c.symmetry) << c.statement;
        EXPECT_EQ(options().MinCases, c.minimum) << c.statement;
        EXPECT_EQ(options().MaxSplits, c.maximum) << c.statement;
        EXPECT_DOUBLE_EQ(options().OutlierDistance, c.outlier) << c.statement;
        next_case();
    }
}

// Some words switch on more than their own flag: FULL also sets Trace, and TABL also sets First
// and Final. DI alone gives listing level 1, and DI with CODE gives 2.
TEST_F(SearchOptionsTest, PrintWords) {
    struct Case {
        std::string words;
        bool trace, full, first, final, tables, tree;
        int level;
    };
    const Case cases[] = {
        {"FULL", true, true, false, false, false, false, 0},
        {"TABL", false, false, true, true, true, false, 0},
        {"(FIRS,TREE)", false, false, true, false, false, true, 0},
        {"(DI,CODE)", false, false, false, false, false, false, 2},
        {"DI", false, false, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        read({"Print", "DEP=V1 P=" + c.words, "V=V2 CO=1,2"});
        ASSERT_FALSE(core::aborted()) << c.words;
        const SearchOptions& o = options();
        // The outer parentheses are needed because the macro would otherwise split its arguments
        // at the commas inside the braces. Comparing all six flags at once also catches a word
        // that sets a flag it should leave off.
        EXPECT_EQ((std::vector<bool>{o.Trace, o.Full, o.First, o.Final, o.Tables, o.Tree}),
                  (std::vector<bool>{c.trace, c.full, c.first, c.final, c.tables, c.tree}))
            << c.words;
        EXPECT_EQ(o.ListingLevel, c.level) << c.words;
        next_case();
    }
}

// A single number after CO is an upper bound, so CO=4 gives 0 to 4 and CO=0 gives just 0; several
// numbers are kept as listed, in their order. Without CO the codes are 0 to 9. Ranks are clamped
// to 0 to 9, so 12 becomes 9 and -3 becomes 0, and a missing rank is 1.
TEST_F(SearchOptionsTest, PredictorCodesAndRanks) {
    struct Case {
        std::string statement;
        std::vector<int> codes;
        int rank;
        int type;
    };
    const Case cases[] = {
        {"V=V2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, kMonotonicPredictor},
        {"V=V2 CO=4 F", {0, 1, 2, 3, 4}, 1, kFreePredictor},
        {"V=V2 CO=7,3,99 S RANK=12", {7, 3, 99}, 9, kSelectedPredictor},
        {"V=V2 CO=0 RANK=-3", {0}, 0, kMonotonicPredictor},
    };
    for (const Case& c : cases) {
        read({"Codes", "DEP=V1", c.statement});
        ASSERT_FALSE(core::aborted()) << c.statement;
        // V1 is a means dependent and adds no codes, so the whole code list can be compared with
        // the predictor's own codes.
        EXPECT_EQ(codes(), c.codes) << c.statement;
        EXPECT_EQ(search_state().predictor(1).CodeCount, static_cast<int>(c.codes.size())) << c.statement;
        EXPECT_EQ(search_state().predictor(1).Rank, c.rank) << c.statement;
        EXPECT_EQ(search_state().predictor(1).Type, c.type) << c.statement;
        next_case();
    }
}

TEST_F(SearchOptionsTest, RefusedPredictorSets) {
    struct Case {
        std::vector<std::string> statements;
        std::string message;
    };
    std::vector<std::string> two_hundred;
    // Builds four statements of fifty variables, V1-V50 up to V151-V200. With CO=99 each variable
    // has 100 codes, which makes 200 * 100 = 20000 and is refused.
    for (int v = 1; v <= 200; v += 50)
        two_hundred.push_back("V=V" + std::to_string(v) + "-V" + std::to_string(v + 49) + " CO=99");
    // When several codes are bad, the first one in the list is reported: 3,120,-1 names 120. The
    // row of 150 + 51 = 201 variables breaks the predictor limit, while the 200 variables of the
    // last row break the code limit instead.
    const Case cases[] = {
        {{"CO=1,2"}, "No predictors specified"},
        {{"V=V2 CO=100"}, "Predictor code outside valid range: 100"},
        {{"V=V2 CO=-1,3"}, "Predictor code outside valid range: -1"},
        {{"V=V2 CO=3,120,-1"}, "Predictor code outside valid range: 120"},
        {{"V=V1-V150", "V=V151-V201"}, "Too many predictors"},
        {two_hundred, "Too many predictor codes"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"Refused", "DEP=V1"};
        lines.insert(lines.end(), c.statements.begin(), c.statements.end());
        read(lines);
        EXPECT_TRUE(core::aborted()) << c.message;
        EXPECT_TRUE(was_printed(" ***** " + c.message)) << c.message;
        next_case();
    }
}

// The accepted side of the code limit: 199 predictors of 100 codes make 19900, one predictor fewer
// than the refused 20000.
TEST_F(SearchOptionsTest, OneHundredNinetyNinePredictorsOfOneHundredCodesPass) {
    read({"Limits", "DEP=V201", "V=V1-V100 CO=99", "V=V101-V199 CO=99", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(search_state().predictor_count(), 199);
    EXPECT_EQ(search_state().code_count(), 19900);
}

// Uses run rather than read to check that the command stops before the search heading is printed.
TEST_F(SearchOptionsTest, MainStatementWithoutPredictorsEndsTheCommand) {
    run({"None", "DEP=V1", "END"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** No predictors specified"));
    EXPECT_FALSE(printed_containing("SEARCHING FOR STRUCTURE"));
}

TEST_F(SearchOptionsTest, PredictorsAreSortedByRankWithTheGapsOfTheShellSort) {
    read({"Sort", "DEP=V1", "V=V11 RANK=2", "V=V12-V15"});
    // Gap 3 compares V11 with V14 and exchanges them, giving V14 V12 V13 V11 V15; gap 1 then moves
    // V11 behind V15. Equal ranks can thus change order, and that order is part of the expected
    // result.
    ASSERT_FALSE(core::aborted());
    // A stable sort would give V12, V13, V14, V15, V11.
    EXPECT_EQ(predictor_variables(), (std::vector<int>{14, 12, 13, 15, 11}));
    // The run conditions list them as given.
    EXPECT_TRUE(was_printed(" Predictor variables: V11 V12 V13 V14 V15"));
}

TEST(SearchPredictorSort, EqualRanksAndSmallCounts) {
    const auto ranks_after_sort = [](std::vector<int> ranks) {
        std::vector<SearchPredictorEntry> entries;
        for (std::size_t i = 0; i < ranks.size(); ++i) {
            SearchPredictorEntry entry;
            entry.Rank = ranks[i];
            // The starting position, counted from 1, serves as a label that shows where each entry
            // ended up, even among equal ranks.
            entry.ListPosition = static_cast<int>(i) + 1;
            entries.push_back(entry);
        }
        sort_search_predictors(entries);
        std::vector<int> positions;
        for (const SearchPredictorEntry& entry : entries) positions.push_back(entry.ListPosition);
        return positions;
    };
    EXPECT_EQ(ranks_after_sort({3}), (std::vector<int>{1}));
    EXPECT_EQ(ranks_after_sort({2, 1}), (std::vector<int>{2, 1}));
    // Equal ranks are not exchanged in themselves; they change order only when an entry of another
    // rank is moved across a gap.
    EXPECT_EQ(ranks_after_sort({1, 1, 1}), (std::vector<int>{1, 2, 3}));
    // Nine entries: gaps 7, 3, 1.
    EXPECT_EQ(ranks_after_sort({3, 1, 1, 1, 1, 1, 1, 1, 2}), (std::vector<int>{8, 2, 3, 4, 5, 6, 7, 9, 1}));
}

// Twenty names on each side overflow the first line by two dependents and by one predictor. The
// continuation lines are indented so that the names start under the first name above.
TEST_F(SearchOptionsTest, RunConditionsListEighteenDependentsAndNineteenPredictorsToALine) {
    read({"Lists", "DEP=V1-V20 ANAL=CHI", "V=V21-V40 CO=1,2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Dependent variables: V1 V2 V3 V4 V5 V6 V7 V8 V9 V10 V11 V12 V13 V14 V15 V16 V17 V18"));
    EXPECT_TRUE(was_printed("                      V19 V20"));
    EXPECT_TRUE(was_printed(" Predictor variables: V21 V22 V23 V24 V25 V26 V27 V28 V29 V30 V31 V32 V33 V34 V35 "
                            "V36 V37 V38 V39"));
    EXPECT_TRUE(was_printed("                      V40"));
}

TEST_F(SearchOptionsTest, AnalysisTypeLine) {
    struct Case {
        std::string statement;
        std::string line;
    };
    const Case cases[] = {
        {"DEP=V1", " ANALYSIS TYPE: MEANS"},
        {"DEP=V1 ANAL=REGR COV=V5", " ANALYSIS TYPE: REGRESSION"},
        {"DEP=V1 ANAL=CHI", " ANALYSIS TYPE: CHI"},
        {"DEP=V1 ANAL=RANK", " ANALYSIS TYPE: RANK"},
        {"DEP=V1 ANAL=TAU", " ANALYSIS TYPE: TAU"},
    };
    for (const Case& c : cases) {
        read({"Type", c.statement, "V=V2 CO=1,2"});
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_TRUE(was_printed(c.line)) << c.statement;
        next_case();
    }
    // Only the regression row has a covariate, and two checks of later rows lie between, so this
    // relies on printed lines being kept across next_case().
    EXPECT_TRUE(was_printed(" Covariate:  V5"));
}

// Faulty split statements are reported and dropped without aborting the command, and the
// statements after them are still read.
TEST_F(SearchOptionsTest, PredefinedSplits) {
    read({"Splits", "DEP=V1", "V=V3 CO=1,2,3,4", "G=1 V=V3 CO=3,1",
          "G=1 V=V3 CO=2",     // group 1 is divided already
          "G=2 V=V9 CO=1",     // not a predictor
          "G=2 V=V3 CO=7",     // not one of its codes
          "G=2 V=V3",          // no codes
          "G=2 V=V3 CO=1,1",   // a code twice
          "G=3 V=V3 CO=2"});
    ASSERT_FALSE(core::aborted());
    const std::vector<SearchSplitRecord>& splits = search_state().PredefinedSplits;
    ASSERT_EQ(splits.size(), 2u);
    const SearchSplitRecord& first = splits[0];
    // Fields in order: the divided group, its two children, the predictor's number in the sorted
    // table, and how many codes the statement named.
    EXPECT_EQ((std::vector<int>{first.Group, first.FirstChild, first.SecondChild, first.Predictor, first.FirstCount}),
              (std::vector<int>{1, 2, 3, 1, 2}));
    // Code indices of 3, 1, then the remaining 2 and 4.
    EXPECT_EQ(std::vector<int>(first.Codes.begin(), first.Codes.begin() + 5), (std::vector<int>{4, 3, 1, 2, 4}));
    // The children are 4 and 5, so the refused statements in between used up no group numbers.
    EXPECT_EQ((std::vector<int>{splits[1].Group, splits[1].FirstChild, splits[1].SecondChild}),
              (std::vector<int>{3, 4, 5}));
    for (const char* message : {"Error in group specification", "Error in variable specification"})
        EXPECT_TRUE(was_printed(std::string(" ***** ") + message)) << message;
    const std::vector<std::string> lines = printed();
    // Exactly three lines are expected: the unknown code, the missing codes and the repeated code.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " ***** Error in code specification"), 3);
}

TEST_F(SearchOptionsTest, FiftyOneSplitsAreTooMany) {
    std::vector<std::string> lines = {"Splits", "DEP=V1", "V=V3 CO=1,2"};
    // Split number k creates groups 2k and 2k+1, so each odd group exists by the time it is
    // divided. The values 1, 3, ... 101 make 51 statements; the last one names a valid group and
    // fails only on the count.
    for (int g = 1; g <= 101; g += 2) lines.push_back("G=" + std::to_string(g) + " V=V3 CO=1");
    read(lines);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(search_state().PredefinedSplits.size(), 50u);
    EXPECT_TRUE(was_printed(" ***** Too many predefined splits"));
}

// Locations are byte positions counted from 1. Predictor slots count 4-byte units, so slot 11 is
// byte 4 * 10 + 1 = 41; IdIndex counts 8-byte units, so 5 is byte 33. The record length is in
// doubles: in the first row the last predictor covers bytes 45 to 48, which makes 6.
TEST_F(SearchOptionsTest, LayoutOfTheCaseRecords) {
    struct Case {
        std::string statement;
        std::vector<int> locations;  // of VariableList entries 1..n
        std::vector<int> slots;      // of the predictor entries
        // Rows without ID expect 1, the same index as the first double of the record.
        int id_index;
        int wa, wg, record;
    };
    const Case cases[] = {
        {"DEP=V1 WT=V3 COV=V5 ID=V4", {1, 9, 17, 33, 41, 45}, {11, 12}, 5, 4, 6, 6},
        {"DEP=V1", {1, 33, 37}, {9, 10}, 1, 4, 6, 5},
        {"DEP=V1 WT=V3 COV=V5 ANAL=REGR", {1, 9, 33, 57, 61}, {15, 16}, 1, 9, 11, 8},
        {"DEP=V1 COV=V5 ID=V4 ANAL=REGR", {1, 33, 57, 65, 69}, {17, 18}, 8, 9, 11, 9},
        {"DEP=V7/1,2,3 WT=V3 ANAL=CHI", {1, 9, 17, 21}, {5, 6}, 1, 5, 7, 3},
        {"DEP=V7,V8,V9 ID=V4 ANAL=CHI", {1, 9, 17, 33, 41, 45}, {11, 12}, 5, 5, 7, 6},
    };
    for (const Case& c : cases) {
        read({"Layout", c.statement, "V=V2,V6 CO=1,2,3"});
        ASSERT_FALSE(core::aborted()) << c.statement;
        const SearchState& state = search_state();
        EXPECT_EQ(core::output_locs(state.InputSet, static_cast<int>(state.VariableList.size())), c.locations)
            << c.statement;
        EXPECT_EQ((std::vector<int>{state.predictor(1).ValueSlot, state.predictor(2).ValueSlot}), c.slots)
            << c.statement;
        EXPECT_EQ(state.IdIndex, c.id_index) << c.statement;
        EXPECT_EQ(state.Wa, c.wa) << c.statement;
        EXPECT_EQ(state.Wg, c.wg) << c.statement;
        EXPECT_EQ(state.RecordDoubles, c.record) << c.statement;
        next_case();
    }
    // The single categorical dependent is a 4-byte integer.
    read({"Layout", "DEP=V7/1,2,3 ANAL=CHI", "V=V2 CO=1,2,3"});
    // Entry 1 is the dependent, since it comes first in the variable list. In the CHI row with a
    // weight the next location is still 9, so the four bytes after this integer are left as a gap
    // before the weight.
    const core::VariableEntry& dependent = core::unit_set(search_state().InputSet).variables.entry(1);
    EXPECT_EQ(dependent.output_type, 'I');
    EXPECT_EQ(dependent.output_width, 4);
}

TEST_F(SearchOptionsTest, PredictorsOfHigherRankAreLaidOutInEntryOrder) {
    read({"Layout", "DEP=V1", "V=V11 RANK=2", "V=V12,V13"});
    ASSERT_FALSE(core::aborted());
    const SearchState& state = search_state();
    // Whatever SETDIC moved, each entry's slot holds its own variable.
    for (const SearchPredictorEntry& entry : state.Predictors)
        EXPECT_EQ(core::output_loc(state.InputSet, entry.ListPosition), 4 * (entry.ValueSlot - 1) + 1);
}

}  // namespace
}  // namespace kalv::regression
