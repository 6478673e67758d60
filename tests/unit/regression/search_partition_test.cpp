// SEARCH's code lists, the ordering keys of free predictors, and the
// categorical analyses of fixture C24 (predictor codes 1-4 holding the
// dependent counts (5,1,0), (4,2,0), (1,2,3), (0,1,5)) through the reports.
// Values from R in tests/e2e/search_categorical/SOURCE.md.
#include "search_test_fixture.h"

#include "core/session_settings.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// Turns a table of counts into a data file with one row per case and checks what SEARCH makes of
// it. A test either stops after the data pass and calls one routine by hand, or runs the whole
// command and reads the printed lines. The fixture is written first; preparing or running then
// fills the search state that the routines and the checks share. A test that starts again calls
// next_case in between, which releases that state, closes the run file and clears the abort
// status.
class SearchPartitionTest : public SearchCommandTest {
protected:
    // Dependent V6 (codes 1-3) by predictor V2 (codes 1-4), from the counts.
    void write_counts(const std::vector<std::vector<int>>& counts) {
        std::vector<std::vector<double>> rows;
        // The row {5,1,0} at index 0 becomes five rows {1,1} and one row {2,1}; a count of 0
        // writes nothing. The dependent goes first because write_fixture matches cells to
        // variables by position, and V6 is listed before V2.
        for (std::size_t code = 0; code < counts.size(); ++code)
            for (std::size_t k = 0; k < counts[code].size(); ++k)
                for (int n = 0; n < counts[code][k]; ++n)
                    rows.push_back({static_cast<double>(k + 1), static_cast<double>(code + 1)});
        write_fixture({{6, 4, 1500000000, 1600000000, "OUTCOME"}, {2, 4, 1500000000, 1600000000, "GRADE"}},
                      cells(rows));
    }
    // The keys of V2's codes, all present in group 1.
    SearchOrderingKeys keys_of(const std::string& analysis) {
        // The preparation ends with the data pass, so no split has been searched for; the parent
        // row and the division that the keys are computed from have to be set by hand below.
        prepare({"Keys", "DEP=V6/1,2,3 ANAL=" + analysis + " MIN=2", "V=V2 CO=1,2,3,4 F"});
        examine_group_1();
        // Predictor entry 1 with its first code in the first child. This fills the division's code
        // list with all four code indices, which lie behind the three of the dependent: 4 to 7.
        set_division(1, 1);
        return compute_search_ordering_keys();
    }
    // The codes of the keys' order, as the scan takes them.
    static std::vector<int> order_of(const SearchOrderingKeys& keys) {
        std::vector<int> order = {1, 2, 3, 4};
        // The key of code c is at index c - 1. Ascending keys give the order, and the stable sort
        // leaves codes with equal keys in code order.
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
            return keys.Keys[static_cast<std::size_t>(a - 1)] < keys.Keys[static_cast<std::size_t>(b - 1)];
        });
        return order;
    }
};

// Each predictor code has 6 cases, so two codes make a group of 12. The dependent's totals are 10,
// 6 and 8 of 24, from which the expected percentages and variations below follow.
const std::vector<std::vector<int>> kC24 = {{5, 1, 0}, {4, 2, 0}, {1, 2, 3}, {0, 1, 5}};

void expect_all_near(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what) {
    // A difference in size ends this helper before the loop can index past the shorter vector; the
    // calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // The tolerance is half a unit of the fourth decimal, the precision of most expected lists.
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 5e-5) << what << " " << i;
}

TEST_F(SearchPartitionTest, CodeLists) {
    write_counts(kC24);
    prepare({"Lists", "DEP=V6/1,2,3 ANAL=CHI MIN=2", "V=V2 CO=1,2,3,5,7,8,4"});
    struct Case {
        std::vector<int> codes;
        std::string printed;
    };
    // Code indices 4..10 hold the codes 1, 2, 3, 5, 7, 8, 4.
    const auto index_of = [](int code) {
        // The order is that of the V statement, not of the code values: 5 is at position 3 and
        // gets index 7, while 4 comes last and gets index 10. The offset 4 skips the dependent's
        // three codes.
        const std::vector<int> order = {1, 2, 3, 5, 7, 8, 4};
        return 4 + static_cast<int>(std::find(order.begin(), order.end(), code) - order.begin());
    };
    // The list is printed by code value, whatever the order of the indices: {5,3,4} gives 3-5, and
    // code 4 with the highest index still closes the run 1-5. Three codes in a row become a range,
    // two keep their comma.
    const Case cases[] = {
        {{1, 2, 3, 5, 7, 8}, " Codes 1-3,5,7,8"},
        {{3, 4}, " Codes 3,4"},
        {{5, 3, 4}, " Codes 3-5"},
        {{8}, " Codes 8"},
        {{1, 2, 3, 4, 5, 7, 8}, " Codes 1-5,7,8"},
    };
    for (const Case& c : cases) {
        std::vector<int> indices;
        for (int code : c.codes) indices.push_back(index_of(code));
        print_search_code_list(" Codes", indices);
        // Printed lines add up over the cases, so only the last one belongs to this case.
        EXPECT_EQ(printed().back(), c.printed);
    }
}

TEST_F(SearchPartitionTest, LongCodeListIsSplitOnceAtTheContinuationColumn) {
    core::session_settings().PageWidth = 40;
    write_counts(kC24);
    prepare({"Lists", "DEP=V6/1,2,3 ANAL=CHI MIN=2", "V=V2 CO=1,3,5,7,9,11,13,15,17,19,21,23,25"});
    // Column 8 means seven blanks before the continued codes.
    search_state().ContinuationColumn = 8;
    std::vector<int> indices;
    for (int i = 4; i <= 16; ++i) indices.push_back(i);
    print_search_code_list("    And Group 3, Codes", indices);
    // 30 characters at most: the last comma within them ends the first line.
    const std::vector<std::string> lines = printed();
    // This line has 29 characters; with "7," it would have 31.
    EXPECT_EQ(lines[lines.size() - 2], "    And Group 3, Codes 1,3,5,");
    // The rest has 34 characters, more than the 30 allowed for the first line, and still is not
    // divided again.
    EXPECT_EQ(lines.back(), "       7,9,11,13,15,17,19,21,23,25");
}

TEST_F(SearchPartitionTest, OrderingKeysOfFreePredictors) {
    write_counts(kC24);
    SearchOrderingKeys keys = keys_of("TAU");
    // The reference is a code index, not a code: the dependent's three codes come before the
    // predictor's. Its own key is 0, so it leads the order.
    EXPECT_EQ(keys.Reference, 3 + 4);  // code 4
    EXPECT_EQ(order_of(keys), (std::vector<int>{4, 3, 2, 1}));
    expect_all_near(keys.Keys, {14.288690166, 13.880441876, 5.307227776, 0.0}, "TAU keys");
    next_case();

    // RANK: CHI's keys on the cumulative weights.
    keys = keys_of("RANK");
    expect_all_near(keys.FirstPass, {5.8985, 4.3128, 1.7793, 1.3863}, "RANK first pass");
    // Code 1 has the largest first-pass value, 5.8985, and becomes the reference; the same holds
    // for CHI below with 2.5837.
    EXPECT_EQ(keys.Reference, 3 + 1);
    expect_all_near(keys.Keys, {0.0, 0.8926, 3.6889, 1.7918}, "RANK keys");
    // Code 4 goes before code 3 because its key 1.7918 is below 3.6889.
    EXPECT_EQ(order_of(keys), (std::vector<int>{1, 2, 4, 3}));
    next_case();

    // Only the row of code 4 differs from C24: (1,1,4) in place of (0,1,5).
    write_counts({{5, 1, 0}, {4, 2, 0}, {1, 2, 3}, {1, 1, 4}});
    keys = keys_of("CHI");
    expect_all_near(keys.FirstPass, {2.5837, 2.0741, 1.1808, 1.8896}, "CHI first pass");
    EXPECT_EQ(keys.Reference, 3 + 1);
    expect_all_near(keys.Keys, {0.0, 0.4937, 0.2231, 1.6094}, "CHI keys");
    EXPECT_EQ(order_of(keys), (std::vector<int>{1, 3, 2, 4}));
}

TEST_F(SearchPartitionTest, FreeMeansCodesGoInOrderOfTheirMeans) {
    // Codes a, b, c = 1, 2, 3 with means 5, 1, 3: the scan tries {b}, then {b, c}.
    write_fixture({{1}, {2}}, cells({{5, 1}, {5, 1}, {1, 2}, {1, 2}, {3, 3}, {3, 3}}));
    prepare({"Means", "DEP=V1 MIN=2 EXPL=0 P=FULL", "V=V2 CO=1,2,3 F"});
    // The split search is called directly, without the loop over splits, so the group to divide
    // and the numbers of its children are set here.
    search_state().CurrentSplit.Group = 1;
    search_state().CurrentSplit.FirstChild = 2;
    search_state().CurrentSplit.SecondChild = 3;
    bool no_split = false;
    search_state().SplitsMade = 1;
    find_best_search_split(no_split);
    ASSERT_FALSE(no_split);
    // By ascending means the codes are 2, 3, 1. Each line names the code that joins the first
    // child; code 1 would leave the second child empty, so it has no line.
    EXPECT_TRUE(printed_containing("   Between    2"));
    EXPECT_TRUE(printed_containing("   Between    3"));
    EXPECT_FALSE(printed_containing("   Between    1"));
}

TEST_F(SearchPartitionTest, ChiSquareReports) {
    write_counts(kC24);
    run({"C24", "DEP=V6/1,2,3 ANAL=CHI MIN=5 MAX=1 P=TABL", "V=V2 CO=1,2,3,4", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed("   Split on V2: GRADE Variance explained=18.4516 Significance=0.00010"));
    // A variation is -2 times the sum of n ln(n/N). Group 1 with 10, 6, 8 of 24 gives 51.7227, the
    // final groups with 9, 3, 0 and 1, 3, 8 of 12 give 13.4960 and 19.7750. The difference 18.4516
    // is 35.7 percent of the total.
    EXPECT_EQ(lines_from(" The variation explained is", 6),
              (std::vector<std::string>{" The variation explained is 35.7 percent.", " One-way Analysis of Final Groups",
                                        "   Source       Variation          DF", "   Explained  1.845164D+01          2",
                                        "   Error      3.327106D+01         20", "   Total      5.172270D+01         22"}));
    for (const char* line : {" Group 1, N=24, Variation=51.7227", " Group 2, N=12, Variation=13.4960",
                             " Group 3, N=12, Variation=19.7750"})
        EXPECT_TRUE(was_printed(line)) << line;
    // Columns are groups and rows dependent codes, so each column adds up to 100: group 2 has 9, 3
    // and 0 of 12.
    EXPECT_EQ(lines_from("  DEPENDENT VARIABLE PERCENT DISTRIBUTION", 5),
              (std::vector<std::string>{"  DEPENDENT VARIABLE PERCENT DISTRIBUTION FOR EACH GROUP (*=FINAL GROUPS)",
                                        "           1     2*     3*", "    1  41.67  75.00   8.33",
                                        "    2  25.00  25.00  25.00", "    3  33.33   0.00  66.67"}));
    // A dependent code without cases is left out of its row. The all-way figure treats the four
    // codes as four groups: their variations add up to 30.588, which leaves 40.86 percent of
    // 51.7227 explained.
    EXPECT_EQ(lines_from(" Summary Table for Group 1", 8),
              (std::vector<std::string>{" Summary Table for Group 1", " Predictor V2: GRADE",
                                        "   Code                         N  Dep var code(%)",
                                        "      1                         6 1(83.33) 2(16.67)",
                                        "      2                         6 1(66.67) 2(33.33)",
                                        "      3                         6 1(16.67) 2(33.33) 3(50.00)",
                                        "      4                         6 2(16.67) 3(83.33)",
                                        "   All-way variation explained= 40.86 percent"}));
}

TEST_F(SearchPartitionTest, TauPrintsNoOneWayTableAndNoGainMatrix) {
    write_counts(kC24);
    run({"C24", "DEP=V6/1,2,3 ANAL=TAU MIN=5 MAX=1 P=TABL", "V=V2 CO=1,2,3,4", "END"});
    ASSERT_FALSE(core::aborted());
    // The figure is Kendall's tau-b of the split: 123 concordant less 3 discordant pairs make 120,
    // divided by the square root of 144 times 188, the pairs not tied on the group and on the
    // outcome.
    EXPECT_TRUE(was_printed("   Split on V2: GRADE Variance explained=0.729325 Significance=0.00010"));
    EXPECT_FALSE(printed_containing("One-way Analysis"));
    EXPECT_FALSE(printed_containing("Percent Total Variation"));
    EXPECT_FALSE(printed_containing("All-way"));
    EXPECT_TRUE(printed_containing("DEPENDENT VARIABLE PERCENT DISTRIBUTION"));
    next_case();

    // With the codes reversed every division has a negative tau: none is chosen.
    run({"C24", "DEP=V6/1,2,3 ANAL=TAU MIN=5 MAX=1", "V=V2 CO=4,3,2,1", "END"});
    // V2 is not free here, so its codes are divided in list order. Codes 4,3 against 2,1 give the
    // same 120 pairs with the opposite sign, -0.729325. A run without a split ends as aborted.
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" The partitioning ends with 1 final groups"));
    EXPECT_EQ(printed().back(), " No splits possible");
}

TEST_F(SearchPartitionTest, RankReports) {
    write_counts(kC24);
    run({"C24", "DEP=V6/1,2,3 ANAL=RANK MIN=5 MAX=1", "V=V2 CO=1,2,3,4", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed("   Split on V2: GRADE Variance explained=11.5473 Significance=0.00311"));
    EXPECT_TRUE(was_printed(" The variation explained is 37.9 percent."));
    // The three lines must agree: 11.54727 and 18.93699 add up to 30.48426, and the first is 37.9
    // percent of the total.
    EXPECT_TRUE(was_printed("   Explained  1.154727D+01          3"));
    EXPECT_TRUE(was_printed("   Error      1.893699D+01         18"));
    EXPECT_TRUE(was_printed("   Total      3.048426D+01         21"));
}

TEST_F(SearchPartitionTest, CategoricalPartitionLinesListTheDistributions) {
    write_counts(kC24);
    run({"C24", "DEP=V6/1,2,3 ANAL=CHI MIN=5 MAX=1 P=FULL", "V=V2 CO=1,2,3,4", "END"});
    ASSERT_FALSE(core::aborted());
    // The first trial puts code 1 (5,1,0) against the other codes (5,5,8). Their variations 5.4067
    // and 38.5936 taken from 51.7227 leave 7.7224; its chi-square tail with 2 degrees of freedom
    // is exp(-3.8612) = 0.02104.
    EXPECT_EQ(lines_from(" Partition  Code       N", 3),
              (std::vector<std::string>{
                  " Partition  Code       N    CritValue  Sig(Crit) Dependent Variable Codes",
                  "   Between    1        6 0.772241E+01    0.02104  1=83.3%,2=16.7%",
                  "       And    2       18  1=27.8%,2=27.8%,3=44.4%"}));
}

}  // namespace
}  // namespace kalv::regression
