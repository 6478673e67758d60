// SEARCH's tree growth on fixture T (24 pupils: score, grade 1-4, region
// 1-3) and its variants: the order of the splits, rank priority, selected
// predictors, predefined splits, the summary tables and the code tables.
// Values from R in tests/e2e/search_growth/SOURCE.md.
#include "search_test_fixture.h"

#include "core/listing/listing.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// The scores lie in two clusters: the first 12 have mean 15.1667, the last 12 mean 41.1667. Within
// the first 12, every third score from the second on (21, 19, 20, 22) stands above the others,
// which is the region effect that split 2 finds. Many expected figures below follow from these
// values, so changing one score changes them.
const std::vector<double> kScores = {10, 21, 13, 11, 19, 15, 9,  20, 14, 12, 22, 16,
                                     38, 41, 40, 42, 39, 43, 40, 44, 41, 39, 42, 45};

// Runs the command on the 24 cases and offers shorthands for the printed listing and for the state
// left in search_state(). Group and predictor arguments count from 1, and predictors are numbered
// by entry: with run_t, V2 is 1 and V3 is 2.
class SearchGrowthTest : public SearchCommandTest {
protected:
    // Pages of 32000 lines keep page breaks out of the listing, so that lines_from can compare
    // runs of consecutive lines; SearchShortPageTest passes 30 instead.
    explicit SearchGrowthTest(int page_length = 32000) : SearchCommandTest(256, page_length) {}
    // V1 score, V2 grade, V3 region, V4 a weight of 1 or 2, V5 a copy of the grade.
    void SetUp() override {
        SearchCommandTest::SetUp();
        std::vector<std::vector<double>> rows;
        // Integer division puts the grades in blocks of six, while regions and weights cycle. Each
        // grade thus holds two cases of each region; i = 6, for example, has grade 2, region 1 and
        // weight 1.
        for (int i = 0; i < 24; ++i)
            rows.push_back({kScores[static_cast<std::size_t>(i)], 1.0 + i / 6, 1.0 + i % 3, 1.0 + i % 2, 1.0 + i / 6});
        write_fixture({{1, 4, 1500000000, 1600000000, "SCORE"}, {2, 4, 1500000000, 1600000000, "GRADE"},
                       {3, 4, 1500000000, 1600000000, "REGION"}, {4}, {5, 4, 1500000000, 1600000000, "GRADE2"}},
                      cells(rows));
    }
    void run_t(const std::string& options, const std::vector<std::string>& more = {}) {
        std::vector<std::string> lines = {"Fixture T", options, "V=V2 CO=1,2,3,4", "V=V3 CO=1,2,3 F"};
        lines.insert(lines.end(), more.begin(), more.end());
        lines.push_back("END");
        run(lines);
    }
    int count(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    std::vector<std::string> lines_starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : printed())
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }
    // The number of the split that divided the group, 0 if it was not searched, or -1 if it was
    // searched in vain.
    static double status(int g) { return search_state().group_row(g)[search_state().Wg - 1]; }
    // The gain of the group's best division on that predictor, as a percentage of the total
    // variation; 0 where the group was not searched.
    static double gain_entry(int g, int p) { return search_state().gain(g, p); }
};

TEST_F(SearchGrowthTest, TwoSplitsInTheOrderOfTheirVariation) {
    run_t("DEP=V1 MIN=3 MAX=2 P=TRAC");
    ASSERT_FALSE(core::aborted());
    const SearchState& state = search_state();
    ASSERT_EQ(state.SplitsMade, 2);
    ASSERT_EQ(state.GroupCount, 5);
    // Split 1: group 1 on V2 after code 2.
    const SearchSplitRecord& first = state.split(1);
    EXPECT_EQ((std::vector<int>{first.Group, first.FirstChild, first.SecondChild, first.Predictor, first.FirstCount}),
              (std::vector<int>{1, 2, 3, 1, 2}));
    // With grades 1 and 2 on one side the gain is 12 * 12 / 24 * (41.1667 - 15.1667)^2 = 6 * 676 =
    // 4056.
    EXPECT_NEAR(first.Gain, 4056.0, 1e-9);
    // Split 2: group 2 (217.667 against 49.6667) on V3, its codes ordered 1, 3, 2 by their means.
    const SearchSplitRecord& second = state.split(2);
    EXPECT_EQ((std::vector<int>{second.Group, second.Predictor, second.FirstCount}), (std::vector<int>{2, 2, 2}));
    // Codes begins with the number of codes, here 3, followed by the code indices in split order.
    // V2 takes indices 1 to 4, so regions 1, 2 and 3 are 5, 6 and 7. The first FirstCount of them,
    // 5 and 7, go to group 4, and index 6 goes to group 5.
    EXPECT_EQ(std::vector<int>(second.Codes.begin(), second.Codes.begin() + 4), (std::vector<int>{3, 5, 7, 6}));
    // Regions 1 and 3 average 12.5 over 8 cases, region 2 averages 20.5 over 4: 8 * 4 / 12 * 8^2 =
    // 170.667.
    EXPECT_NEAR(second.Gain, 170.6666667, 1e-6);
    EXPECT_EQ((std::vector<double>{status(1), status(2), status(3), status(4), status(5)}),
              (std::vector<double>{1, 2, 0, 0, 0}));

    EXPECT_EQ(lines_from(" Split 2 Candidate Groups", 4),
              (std::vector<std::string>{" Split 2 Candidate Groups",
                                        "   Group         N       Mean(Y)        Var(Y)     Variation",
                                        "       2         12  0.151667E+02  0.197879E+02  0.217667E+03",
                                        "       3         12  0.411667E+02  0.451515E+01  0.496667E+02"}));
    // V2 has no eligible split here: grades 1 and 2 differ by 0.6667 in mean, a gain of 1.333,
    // while the default EXPL of .8 percent asks for 0.008 * 4323.33 = 34.587.
    EXPECT_EQ(lines_from(" Attempt to split Group 2", 7),
              (std::vector<std::string>{" Attempt to split Group 2       Variation 217.667",
                                        " Predictor V2: GRADE, Rank 1, Type M, Codes 1,2", "   NO ELIGIBLE SPLIT",
                                        " Predictor V3: REGION, Rank 1, Type F, Codes 1-3",
                                        "   Best split after Code 3, Variance explained=170.667, Significance=0.00013",
                                        " Best split for Group 2 on Predictor V3: REGION",
                                        "   Variance explained=170.667, Significance=0.00013"}));
    // This is group 1 on region, whose means are 25.125, 28.375 and 31 for codes 1, 3 and 2.
    // Cutting after code 1 gives 8 * 16 / 24 * 4.5625^2 = 111.021, more than the 96.333 after code
    // 3.
    EXPECT_EQ(count("   Best split after Code 1, Variance explained=111.021, Significance=0.45446"), 1);
    // No outlier lines: OUTD 5 gives limits no case passes.
    EXPECT_FALSE(printed_containing("Cases outside range"));
    // The gain entry of group 2 and V2 is filled although its division failed the threshold.
    EXPECT_NEAR(gain_entry(2, 1), 100.0 * 1.333333333 / 4323.333333, 1e-8);
    EXPECT_NEAR(gain_entry(1, 2), 2.567945258, 1e-8);
    EXPECT_EQ(gain_entry(3, 1), 0.0);
}

TEST_F(SearchGrowthTest, SummaryTables) {
    run_t("DEP=V1 MIN=3 MAX=2");
    ASSERT_FALSE(core::aborted());
    // 4226.667 is the sum of both gains, 4056 + 170.667, and the error is what remains within the
    // three final groups: 49.667 + 42 + 5. Three groups of 24 cases give 3 - 1 = 2 and 24 - 3 = 21
    // degrees of freedom.
    EXPECT_EQ(lines_from(" The partitioning ends with 3 final groups", 7),
              (std::vector<std::string>{" The partitioning ends with 3 final groups",
                                        " The variation explained is 97.8 percent.", " One-way Analysis of Final Groups",
                                        "   Source       Variation          DF", "   Explained  4.226667D+03          2",
                                        "   Error      9.666667D+01         21", "   Total      4.323333D+03         23"}));
    EXPECT_EQ(lines_from(" Split Summary Table", 11),
              (std::vector<std::string>{" Split Summary Table", " Group 1, N=24",
                                        "   Mean(Y)=28.1667 Var(Y)=187.971 Variation=4323.33",
                                        "   Split on V2: GRADE Variance explained=4056.00 Significance=0.00010",
                                        "   Into Group 2, Codes 1,2", "    And Group 3, Codes 3,4", " Group 2, N=12",
                                        "   Mean(Y)=15.1667 Var(Y)=19.7879 Variation=217.667",
                                        "   Split on V3: REGION Variance explained=170.667 Significance=0.00013",
                                        "   Into Group 4, Codes 1,3", "    And Group 5, Codes 2"}));
    EXPECT_EQ(lines_from(" Final Group Summary Table", 7),
              (std::vector<std::string>{" Final Group Summary Table", " Group 3, N=12",
                                        "   Mean(Y)=41.1667 Var(Y)=4.51515 Variation=49.6667", " Group 4, N=8",
                                        "   Mean(Y)=12.5000 Var(Y)=6.00000 Variation=42.0000", " Group 5, N=4",
                                        "   Mean(Y)=20.5000 Var(Y)=1.66667 Variation=5.00000"}));
    // The entries are shares of the total variation of group 1, not of the group in the column, so
    // group 2's 170.667 shows as 3.95 percent. Groups 3 to 5 were not searched and show 0.
    EXPECT_EQ(lines_from("  Percent Total Variation Explained", 4),
              (std::vector<std::string>{
                  "  Percent Total Variation Explained by Best Split for Each Group (*=Final Groups)",
                  "         1      2     3*     4*     5*", " V2  93.82   0.03   0.00   0.00   0.00",
                  " V3   2.57   3.95   0.00   0.00   0.00"}));
    // MEANS has no distribution of dependent codes; no code tables were asked for.
    EXPECT_FALSE(printed_containing("PERCENT DISTRIBUTION"));
    EXPECT_FALSE(printed_containing("Summary Table for Group"));
}

TEST_F(SearchGrowthTest, SearchedGroupsWithoutASplitStayFinal) {
    // A third split is allowed, but with MIN=3 a group needs 6 cases to be searched. Group 3
    // offers at most a gain of 12.04 and group 4 at most 32, both under the threshold of 34.587,
    // so the growth ends at two splits.
    run_t("DEP=V1 MIN=3 MAX=3 P=TRAC");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count(" NO ELIGIBLE SPLIT FOR GROUP 3"), 1);
    EXPECT_EQ(count(" NO ELIGIBLE SPLIT FOR GROUP 4"), 1);
    // Group 5 has fewer than twice MIN cases and is never searched.
    EXPECT_FALSE(printed_containing("Attempt to split Group 5"));
    EXPECT_EQ(count(" No splits possible"), 1);
    EXPECT_EQ(search_state().SplitsMade, 2);
    EXPECT_EQ((std::vector<double>{status(3), status(4), status(5)}), (std::vector<double>{-1, -1, 0}));
    EXPECT_EQ(count(" The partitioning ends with 3 final groups"), 1);
    EXPECT_TRUE(was_printed(" V2  93.82   0.03   0.12   0.01   0.00"));
    EXPECT_TRUE(was_printed(" V3   2.57   3.95   0.28   0.74   0.00"));
}

TEST_F(SearchGrowthTest, OneSplit) {
    run_t("DEP=V1 MIN=3 MAX=1 P=TRAC");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(search_state().SplitsMade, 1);
    EXPECT_EQ(lines_starting(" Split 1 Candidate Groups").size(), 1u);
    EXPECT_FALSE(printed_containing("Split 2 Candidate Groups"));
    EXPECT_TRUE(was_printed("         1     2*     3*"));
}

TEST_F(SearchGrowthTest, RankPriority) {
    struct Case {
        std::vector<std::string> sets;
        int predictor;     // entry of the split made
        int variable;      // its variable
        double gain;
        std::vector<double> entries;  // group 1's gain entries, in entry order
    };
    const Case cases[] = {
        // A lower rank wins whatever its gain; V2, now the second entry, still shows its share.
        {{"V=V2 CO=1,2,3,4 RANK=2", "V=V3 CO=1,2,3 F RANK=1"}, 1, 3, 111.0208333, {2.57, 93.82}},
        // Rank 0 is reported but never chosen.
        {{"V=V2 CO=1,2,3,4 RANK=0", "V=V3 CO=1,2,3 F"}, 2, 3, 111.0208333, {93.82, 2.57}},
        // Of two equal gains of equal rank the earlier predictor stays.
        {{"V=V2 CO=1,2,3,4", "V=V5 CO=1,2,3,4"}, 1, 2, 4056.0, {93.82, 93.82}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"Ranks", "DEP=V1 MIN=3 MAX=1"};
        lines.insert(lines.end(), c.sets.begin(), c.sets.end());
        lines.push_back("END");
        run(lines);
        ASSERT_FALSE(core::aborted()) << c.sets[0];
        const SearchState& state = search_state();
        EXPECT_EQ(state.split(1).Predictor, c.predictor) << c.sets[0];
        // Predictor is an entry number, which depends on the ranks, so the variable is looked up
        // through ListPosition: entry 1 is V3 in the first case and V2 in the third.
        EXPECT_EQ(state.variable_at(state.predictor(c.predictor).ListPosition), c.variable) << c.sets[0];
        EXPECT_NEAR(state.split(1).Gain, c.gain, 1e-6) << c.sets[0];
        for (std::size_t p = 0; p < c.entries.size(); ++p)
            EXPECT_NEAR(gain_entry(1, static_cast<int>(p) + 1), c.entries[p], 0.005) << c.sets[0] << " " << p;
        next_case();
    }
}

TEST_F(SearchGrowthTest, SelectedPredictorSetsOneCodeAgainstTheRest) {
    run({"Selected", "DEP=V1 MIN=3 MAX=2 P=TRAC", "V=V2 CO=1,2,3,4", "V=V3 CO=1,2,3 S", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_from(" Split Group 2 on V3", 3),
              (std::vector<std::string>{" Split Group 2 on V3: REGION Variance explained=170.667 Significance=0.00013",
                                        "   Into Group 4, Codes 2", "    And Group 5, Codes 1,3"}));
    const SearchSplitRecord& split = search_state().split(2);
    // Type S sets a single code against the others, so region 2 alone forms the first child. The
    // division and its gain equal those of the free predictor in
    // TwoSplitsInTheOrderOfTheirVariation, with the two children exchanged.
    EXPECT_EQ(split.FirstCount, 1);
    // Code indices of 2, 1, 3.
    EXPECT_EQ(std::vector<int>(split.Codes.begin(), split.Codes.begin() + 4), (std::vector<int>{3, 6, 5, 7}));
}

TEST_F(SearchGrowthTest, FullTraceShowsThePartitions) {
    run_t("DEP=V1 MIN=3 MAX=2 P=FULL");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> group2 = lines_from(" Attempt to split Group 2", 20);
    const auto from = std::find(group2.begin(), group2.end(), " Predictor V3: REGION, Rank 1, Type F, Codes 1-3");
    ASSERT_NE(from, group2.end());
    // The codes are taken in the order of their means, 1, 3, 2, and a Between row is cumulative:
    // the second one, labelled 3, covers codes 1 and 3 with 8 cases. The And row below it holds
    // the remainder. The first cut gives 4 * 8 / 12 * 7^2 = 130.667.
    EXPECT_EQ(std::vector<std::string>(from + 1, from + 6),
              (std::vector<std::string>{
                  " Partition  Code        N     Mean(Y)      Var(Y)     Var Expl    Sig(Var)",
                  "   Between    1         4 0.105000E+02 0.166667E+01 0.130667E+03      0.00308",
                  "       And    3         8 0.175000E+02 0.117143E+02",
                  "   Between    3         8 0.125000E+02 0.600000E+01 0.170667E+03      0.00013",
                  "       And    2         4 0.205000E+02 0.166667E+01"}));
}

TEST_F(SearchGrowthTest, PredefinedSplits) {
    run_t("DEP=V1 MIN=5 P=TABL", {"G=1 V=V2 CO=1,2", "G=2 V=V3 CO=2"});
    ASSERT_FALSE(core::aborted());
    // The second split would leave 4 cases in a child: the phase ends with
    // one split made, and the reports show two final groups.
    EXPECT_EQ(count(" Uusuccessful predefined split"), 1);
    EXPECT_EQ(search_state().SplitsMade, 1);
    EXPECT_TRUE(was_printed("   Explained  4.056000D+03          1"));
    EXPECT_TRUE(was_printed("   Error      2.673333D+02         22"));
    EXPECT_EQ(lines_starting(" Summary Table for Group"),
              (std::vector<std::string>{" Summary Table for Group 3", " Summary Table for Group 2",
                                        " Summary Table for Group 1"}));
    next_case();

    // A predefined split below the threshold is made, its probability computed.
    run_t("DEP=V1 MIN=5 MAX=1", {"G=1 V=V3 CO=3"});
    ASSERT_FALSE(core::aborted());
    // Region 3 averages 28.375 and the others 28.0625, so the gain is 8 * 16 / 24 * 0.3125^2 =
    // 0.520833, far under the 34.587 that a searched split would need.
    EXPECT_TRUE(was_printed("   Split on V3: REGION Variance explained=0.520833 Significance=0.95940"));
}

TEST_F(SearchGrowthTest, NoDivisionReachesTheThreshold) {
    // The best division of group 1 explains 4056 of 4323.33, or 93.8 percent, which falls short of
    // 99. The command ends aborted, yet the analysis of the single group is printed before the
    // message.
    run_t("DEP=V1 MIN=3 EXPL=99");
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(lines_from(" The partitioning ends with 1 final groups", 8),
              (std::vector<std::string>{" The partitioning ends with 1 final groups",
                                        " The variation explained is 0.0 percent.", " One-way Analysis of Final Groups",
                                        "   Source       Variation          DF", "   Explained  0.000000D+00          0",
                                        "   Error      4.323333D+03         23", "   Total      4.323333D+03         23",
                                        " No splits possible"}));
    EXPECT_FALSE(printed_containing("Split Summary Table"));
}

TEST_F(SearchGrowthTest, CodeTablesOfTheChosenGroups) {
    struct Case {
        std::string words;
        std::vector<std::string> groups;
    };
    // The tables come from the highest group number down. After two splits groups 3, 4 and 5 are
    // final, so only TABL takes in the divided group 2.
    const Case cases[] = {
        {"FIRS", {"1"}},
        {"FINA", {"5", "4", "3"}},
        {"(FIRS,FINA)", {"5", "4", "3", "1"}},
        {"TABL", {"5", "4", "3", "2", "1"}},
    };
    for (const Case& c : cases) {
        // Tables of earlier cases remain in the listing; they are counted here and skipped in the
        // comparison.
        const std::size_t before = lines_starting(" Summary Table for Group").size();
        run_t("DEP=V1 MIN=3 MAX=2 P=" + c.words);
        ASSERT_FALSE(core::aborted()) << c.words;
        std::vector<std::string> expected;
        for (const std::string& g : c.groups) expected.push_back(" Summary Table for Group " + g);
        const std::vector<std::string> tables = lines_starting(" Summary Table for Group");
        EXPECT_EQ(std::vector<std::string>(tables.begin() + static_cast<std::ptrdiff_t>(before), tables.end()), expected)
            << c.words;
        next_case();
    }
}

TEST_F(SearchGrowthTest, CodeTableOfGroupOne) {
    run_t("DEP=V1 MIN=3 MAX=2 P=FIRS");
    ASSERT_FALSE(core::aborted());
    // The all-way figure is the variation between all codes of the predictor at once, so it is no
    // less than its best two-way split: for V2, 4062.667 of 4323.33 is 93.97 percent, where the
    // split after code 2 reaches 93.82.
    EXPECT_EQ(lines_from(" Summary Table for Group 1", 9),
              (std::vector<std::string>{" Summary Table for Group 1", " Predictor V2: GRADE",
                                        "   Code                       N      Mean(Y)       Var(Y)",
                                        "    1                         6 1.483333D+01 1.936667D+01",
                                        "    2                         6 1.550000D+01 2.390000D+01",
                                        "    3                         6 4.050000D+01 3.500000D+00",
                                        "    4                         6 4.183333D+01 5.366667D+00",
                                        "   All-way variation explained= 93.97 percent", " Predictor V3: REGION"}));
    EXPECT_TRUE(was_printed("   All-way variation explained= 3.21 percent"));
}

TEST_F(SearchGrowthTest, WeightsAddTheirColumns) {
    // Both print options are needed to see the three headings in one run: FULL brings the
    // partition table and TABL the code table.
    run_t("DEP=V1 WT=V4 MIN=3 MAX=2 P=(FULL,TABL)");
    ASSERT_FALSE(core::aborted());
    for (const std::string& heading :
         {std::string("   Group         N      Sum(WT)        Mean(Y)        Var(Y)     Variation"),
          std::string(" Partition  Code        N     Sum(WT)     Mean(Y)      Var(Y)     Var Expl    Sig(Var)"),
          std::string("   Code                       N       Sum(WT)     Mean(Y)       Var(Y)")})
        EXPECT_TRUE(was_printed(heading)) << heading;
    // 12 cases of weight 1 and 12 of weight 2.
    EXPECT_TRUE(was_printed(" Group 1, N=24, Sum(WT)=36.0000"));
    EXPECT_TRUE(printed_containing("       1         24  0.360000E+02"));
    // Grade 1 in group 1: six cases of weight 1, 2, 1, 2, 1, 2.
    EXPECT_TRUE(printed_containing("                         6 9.000000D+00"));
}

TEST_F(SearchGrowthTest, SymmetryGivesUpAShareOfTheGain) {
    // Fixture T2: group 3's best is V4 {1} (79.5675); the mirror of group
    // 2's split, V3 {1, 3}, gains 67.0004 there, 0.158 less.
    const std::vector<double> last = {45.5, 50, 45.3, 44.8, 45.2, 45.2, 40.1, 50.5, 39.7, 40, 44.9, 40.5};
    // In the first 12 cases V4 alternates, which leaves V3 the best predictor for group 2; in the
    // last 12 its code 1 goes with the higher scores on average, which makes it the best for group
    // 3.
    const std::vector<double> v4 = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 1, 1, 1, 2, 1, 2, 1, 2, 2, 2, 2};
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 24; ++i) {
        const double y = i < 12 ? kScores[static_cast<std::size_t>(i)] : last[static_cast<std::size_t>(i - 12)];
        rows.push_back({y, 1.0 + i / 6, 1.0 + i % 3, v4[static_cast<std::size_t>(i)]});
    }
    write_fixture({{1, 6}, {2}, {3}, {4}}, cells(rows));
    struct Case {
        std::string symmetry;
        int variable;  // of split 3
        double gain;
    };
    // SYM is the percentage of the best gain that may be given up for the mirrored split. Of
    // 79.5675, SYM=20 accepts anything down to 63.654, which 67.0004 passes; SYM=10 asks for
    // 71.611, so V4 stays, as it does without SYM.
    const Case cases[] = {{"SYM=20", 3, 67.00041667}, {"SYM=10", 4, 79.5675}, {"", 4, 79.5675}};
    for (const Case& c : cases) {
        run({"T2", "DEP=V1 MIN=3 MAX=3 " + c.symmetry, "V=V2 CO=1,2,3,4", "V=V3 CO=1,2,3 F", "V=V4 CO=1,2", "END"});
        ASSERT_FALSE(core::aborted()) << c.symmetry;
        const SearchState& state = search_state();
        ASSERT_EQ(state.SplitsMade, 3) << c.symmetry;
        EXPECT_NEAR(state.split(1).Gain, 5095.420417, 1e-6) << c.symmetry;
        const SearchSplitRecord& third = state.split(3);
        EXPECT_EQ(third.Group, 3) << c.symmetry;
        EXPECT_EQ(state.variable_at(state.predictor(third.Predictor).ListPosition), c.variable) << c.symmetry;
        EXPECT_NEAR(third.Gain, c.gain, 1e-6) << c.symmetry;
        next_case();
    }
}

TEST_F(SearchGrowthTest, RegressionLinesOfTheFinalGroups) {
    // Each code of V2 has four cases, with V3 running from 1 to 4. The scores rise with V3 under
    // code 1 and fall under codes 2 and 3, so the groups differ in slope as well as in level.
    const std::vector<double> y = {3.1, 4.0, 5.2, 5.9, 9.4, 9.1, 8.4, 8.1, 9.6, 8.9, 8.6, 7.9};
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({y[static_cast<std::size_t>(i)], 1.0 + i / 4, 1.0 + i % 4});
    write_fixture({{1}, {2}, {3}}, cells(rows));
    run({"Z12", "DEP=V1 COV=V3 ANAL=REGR MIN=4 MAX=1", "V=V2 CO=1,2,3", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed("   Split on V2: VAR2 Variance explained=54.1453 Significance=0.00010"));
    // For code 1 the cross products sum to 4.8 and the squares of V3 to 5, a slope of 0.96 and an
    // intercept of 4.55 - 0.96 * 2.5 = 2.15. Codes 2 and 3 together give -5 / 10 = -0.5 and 8.75 +
    // 0.5 * 2.5 = 10.
    EXPECT_TRUE(printed_containing("   Slope=0.960000 Intercept=2.15000 Correlation="));
    EXPECT_TRUE(printed_containing("   Slope=-0.500000 Intercept=10.0000 Correlation="));
}

// Pages of 30 lines: the reports break their pages and lose no line.
class SearchShortPageTest : public SearchGrowthTest {
protected:
    SearchShortPageTest() : SearchGrowthTest(30) {}
};

TEST_F(SearchShortPageTest, ReportsBreakTheirPages) {
    run_t("DEP=V1 MIN=3 MAX=2 P=(TRAC,TABL)");
    ASSERT_FALSE(core::aborted());
    EXPECT_GT(core::listing_state().PageNumber, 5);
    // An exact count of 1 rules out both a line lost at a page break and one printed again after
    // it.
    for (const char* line : {" Split Group 2 on V3: REGION Variance explained=170.667 Significance=0.00013",
                             "   All-way variation explained= 93.97 percent", " Group 5, N=4",
                             " V3   2.57   3.95   0.00   0.00   0.00"})
        EXPECT_EQ(count(line), 1) << line;
    // A heading may start with one or two blanks here. The two prefixes exclude each other, so the
    // sum counts each of the five tables once.
    EXPECT_EQ(lines_starting(" Summary Table for Group").size() + lines_starting("  Summary Table for Group").size(), 5u);
}

}  // namespace
}  // namespace kalv::regression
