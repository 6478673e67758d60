// SEARCH's data pass and group model: which cases are rejected and under
// which count, the case records, group 1's sums and row, and the application
// of a split to the cases with its outlier listing.
#include "search_test_fixture.h"

#include "platform/os/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

namespace kalv::regression {
namespace {

class SearchDataTest : public SearchCommandTest {
protected:
    // The 12 usable cases of S12 unweighted: V1 score, V2 grade, V3 ID.
    void write_twelve_scores() {
        std::vector<std::vector<double>> rows;
        for (std::size_t i = 0; i < kTwelveScores.size(); ++i)
            rows.push_back({kTwelveScores[i][0], kTwelveScores[i][1], 101.0 + static_cast<double>(i)});
        write_fixture({{1}, {2}, {3}}, cells(rows));
    }
    // The sums of group g's row 0: N, Sw, Sy, Syy, mean.
    static std::vector<double> totals_of(int g) { return sums_of(search_state().GroupSums[static_cast<std::size_t>(g)].data()); }
    // A MEANS accumulator row's N, Sw, Sy, Syy and mean as raw sums about 0,
    // from its mean about the origin of Y and its squares about that mean.
    static std::vector<double> sums_of(const double* row) {
        const double Sw = row[1];
        const double mean = search_shown_mean(row[2]);
        return {row[0], Sw, Sw * mean, row[3] + Sw * mean * mean, mean};
    }
    // The sums agree to rounding: means and squares are updated case by case.
    static void expect_sums(const std::vector<double>& sums, const std::vector<double>& expected) {
        ASSERT_EQ(sums.size(), expected.size());
        for (std::size_t s = 0; s < sums.size(); ++s) EXPECT_NEAR(sums[s], expected[s], 1e-9) << s;
    }
};

TEST_F(SearchDataTest, RejectionRules) {
    enum Counter { Accepted, Weight, Dependent, Code };
    struct Case {
        std::string statement;
        std::vector<SearchVariable> variables;  // V1 Y, V2 predictor, V3 weight, V4 covariate, V5 Y2
        std::vector<std::string> row;
        Counter counter;
    };
    const auto with = [](int number, int md1, int md2) {
        std::vector<SearchVariable> variables = {{1}, {2}, {3}, {4}, {5}};
        variables[static_cast<std::size_t>(number - 1)].md1 = md1;
        variables[static_cast<std::size_t>(number - 1)].md2 = md2;
        return variables;
    };
    const int blank1 = 1500000000;
    const int blank2 = 1600000000;
    const std::string means = "DEP=V1 WT=V3 MIN=1";
    const Case cases[] = {
        {means, with(1, 99, blank2), {"99", "1", "1"}, Dependent},
        {means, with(1, 99, blank2), {"98", "1", "1"}, Accepted},
        // A value equal to a positive MD2 is missing (mend).
        {means, with(1, blank1, 90), {"90", "1", "1"}, Dependent},
        {means, with(1, blank1, 90), {"89", "1", "1"}, Accepted},
        {means, with(1, blank1, -5), {"-5", "1", "1"}, Dependent},
        {means, with(1, blank1, -5), {"-4", "1", "1"}, Accepted},
        // An unreadable dependent is missing, not 1.6e9 (mend).
        {means, with(1, blank1, blank2), {"X", "1", "1"}, Dependent},
        // Without a weight the covariate lies where d2 is written: read first (mend).
        {"DEP=V1 COV=V4 MIN=1", with(4, 0, blank2), {"5", "1", "", "0"}, Dependent},
        {"DEP=V1 COV=V4 MIN=1", with(4, 0, blank2), {"5", "1", "", "1"}, Accepted},
        {"DEP=V1 COV=V4 ANAL=REGR MIN=1", with(4, 7, blank2), {"5", "1", "", "7"}, Dependent},
        {means, with(3, blank1, blank2), {"5", "1", "0"}, Weight},
        {means, with(3, blank1, blank2), {"5", "1", "-1"}, Weight},
        {means, with(3, 9, blank2), {"5", "1", "9"}, Weight},
        {means, with(3, 9, blank2), {"5", "1", "X"}, Weight},
        // The weight is tested first.
        {means, with(1, 99, blank2), {"99", "7", "0"}, Weight},
        // A listed missing-data code of the one categorical dependent is a category.
        {"DEP=V1 ANAL=CHI MIN=1", with(1, 9, blank2), {"9", "1"}, Accepted},
        {"DEP=V1 ANAL=CHI MIN=1", with(1, 9, blank2), {"12", "1"}, Code},
        // Several dependents: is_md_missing with MD2 0 rejects values of 0 and below.
        {"DEP=V1,V5 ANAL=CHI MIN=1", with(1, blank1, 0), {"2", "1", "", "", "3"}, Accepted},
        {"DEP=V1,V5 ANAL=CHI MIN=1", with(1, blank1, 0), {"0", "1", "", "", "3"}, Dependent},
        {"DEP=V1,V5 ANAL=CHI MIN=1", with(1, blank1, blank2), {"0", "1", "", "", "0"}, Dependent},
        {"DEP=V1 MIN=1", with(1, blank1, blank2), {"5", "1"}, Accepted},
        {"DEP=V1 MIN=1", with(1, blank1, blank2), {"5", "3"}, Code},
    };
    for (const Case& c : cases) {
        write_fixture(c.variables, {c.row});
        read({"Rules", c.statement, "V=V2 CO=1,2"});
        ASSERT_FALSE(core::aborted()) << c.statement << " " << c.row[0];
        allocate_search_arrays();
        read_search_data();
        const SearchState& state = search_state();
        const std::vector<int> counts = {state.CasesAccepted, state.RejectedWeight, state.RejectedDependent,
                                         state.RejectedCode};
        std::vector<int> expected(4, 0);
        expected[static_cast<std::size_t>(c.counter)] = 1;
        EXPECT_EQ(counts, expected) << c.statement << " row " << c.row[0] << "," << c.row[1];
        search_state().CaseFile.close();
        next_case();
    }
}

TEST_F(SearchDataTest, CaseUnlistedForTwoPredictorsIsCountedOnce) {
    write_fixture({{1}, {2}, {3}}, {{"5", "3", "3"}, {"5", "1", "2"}});
    read({"Codes", "DEP=V1 MIN=1", "V=V2,V3 CO=1,2"});
    allocate_search_arrays();
    read_search_data();
    EXPECT_EQ(search_state().RejectedCode, 1);
    EXPECT_EQ(search_state().CasesAccepted, 1);
    EXPECT_TRUE(was_printed(" 1 cases rejected:"));
    EXPECT_TRUE(was_printed("         1 for code outside range"));
}

TEST_F(SearchDataTest, CaseRecords) {
    struct Case {
        std::string statement;
        std::vector<std::string> row;  // V1, V2 predictor, V3 weight, V4 second dependent
        std::vector<double> doubles;   // the record's leading doubles
        int code_index;                // the first 4 bytes, for one categorical dependent
    };
    // MEANS keeps Y, the weight and Y about the first case's value: a case of
    // Y = 3 comes first.
    const Case cases[] = {
        {"DEP=V1 WT=V3 MIN=1", {"5", "1", "2"}, {5, 2, 2}, 0},
        {"DEP=V1 MIN=1", {"5", "1", "2"}, {5, 1, 2}, 0},
        {"DEP=V1/1,2,3 ANAL=CHI WT=V3 MIN=1", {"3", "1", "2"}, {}, 3},
        {"DEP=V1,V4 ANAL=CHI MIN=1", {"2", "1", "", "6"}, {0.25, 0.75}, 0},
        {"DEP=V1,V4 ANAL=CHI WT=V3 MIN=1", {"2", "1", "2", "6"}, {0.5, 1.5, 2}, 0},
    };
    for (const Case& c : cases) {
        write_fixture({{1}, {2}, {3}, {4}}, {{"3", "1", "1", "3"}, c.row});
        read({"Records", c.statement, "V=V2 CO=1,2"});
        allocate_search_arrays();
        read_search_data();
        SearchCaseFile& file = search_state().CaseFile;
        ASSERT_TRUE(file.rewind()) << c.statement;
        ASSERT_NE(file.next(), nullptr) << c.statement;
        const double* record = file.next();
        ASSERT_NE(record, nullptr) << c.statement;
        EXPECT_EQ(std::vector<double>(record, record + c.doubles.size()), c.doubles) << c.statement;
        if (c.code_index != 0) {
            EXPECT_EQ(record_code_index(record, 1), c.code_index) << c.statement;
        }
        // The predictor's code 1 is its first code index.
        EXPECT_EQ(record_code_index(record, search_state().predictor(1).ValueSlot), search_state().K() + 1)
            << c.statement;
        EXPECT_EQ(file.next(), nullptr) << c.statement;
        search_state().CaseFile.close();
        next_case();
    }
}

TEST_F(SearchDataTest, TwiceTheMinimumIsEnough) {
    write_twelve_scores();
    prepare({"Enough", "DEP=V1 MIN=6", "V=V2 CO=1,2,3"});
    EXPECT_FALSE(printed_containing("less than the minimum"));
}

TEST_F(SearchDataTest, FewerThanTwiceTheMinimumEndsThePass) {
    write_twelve_scores();
    read({"Too few", "DEP=V1 MIN=7", "V=V2 CO=1,2,3"});
    allocate_search_arrays();
    read_search_data();
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(lines_from(" 0 cases rejected:", 3),
              (std::vector<std::string>{" 0 cases rejected:", " Number of cases: 12",
                                        " Number of cases less than the minimum required"}));
}

TEST_F(SearchDataTest, AllCasesRejected) {
    write_fixture({{1}, {2}}, {{"5", "7"}, {"6", "8"}});
    run({"None", "DEP=V1", "V=V2 CO=1,2"});
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(lines_from(" 2 cases rejected:", 4),
              (std::vector<std::string>{" 2 cases rejected:", "         2 for code outside range",
                                        " Number of cases: 0", " Number of cases less than the minimum required"}));
}

TEST_F(SearchDataTest, TheCommandReleasesItsRunWhetherItEndsWellOrNot) {
    const std::string case_file = platform::session_temp_directory() + "search.cases";
    for (const std::string minimum : {"MIN=2", "MIN=7"}) {
        write_twelve_scores();
        open_run_file({"Release", "DEP=V1 " + minimum + " MAX=1", "V=V2 CO=1,2,3", "END"});
        run_search_command();
        EXPECT_EQ(core::aborted(), minimum == "MIN=7") << minimum;
        const SearchState& state = search_state();
        EXPECT_EQ(state.InputSet, 0) << minimum;
        EXPECT_FALSE(state.CaseFile.is_open()) << minimum;
        EXPECT_FALSE(std::filesystem::exists(case_file)) << minimum;
        // Freed, not merely emptied.
        EXPECT_EQ(state.GroupTable.capacity() + state.SplitTable.capacity() + state.GroupSums.capacity() +
                      state.GroupMap.capacity() + state.GainTable.capacity() + state.Accumulators.capacity(),
                  0u)
            << minimum;
        next_case();
    }
}

TEST_F(SearchDataTest, GroupOneOfTheTwelveScores) {
    write_twelve_scores();
    prepare({"Group 1", "DEP=V1 MIN=2", "V=V2 CO=1,2,3"});
    const SearchState& state = search_state();
    const double* row = state.group_row(1);
    const std::vector<double> expected = {12, 12, 5, 62.0 / 11.0, 62, 0};
    for (int s = 0; s < 6; ++s)
        EXPECT_NEAR(search_shown_value(row, s), expected[static_cast<std::size_t>(s)], 1e-12) << s;
    EXPECT_NEAR(state.Options.Threshold, 0.496, 1e-12);
    expect_sums(totals_of(1), {12, 12, 60, 362, 5});
    // Per code: N, Sw, Sy, Syy, mean.
    expect_sums(sums_of(state.row(state.GroupSums[1], 2)), {4, 4, 24, 146, 6});
    EXPECT_FALSE(printed_containing("correction factor"));
}

TEST_F(SearchDataTest, TauKeepsTheThresholdAsAFraction) {
    write_fixture({{1}, {2}}, {{"1", "1"}, {"2", "1"}, {"1", "2"}, {"3", "2"}});
    prepare({"Tau", "DEP=V1/1,2,3 ANAL=TAU MIN=2", "V=V2 CO=1,2"});
    EXPECT_DOUBLE_EQ(search_state().Options.Threshold, 0.008);
    // S squared less the squared category weights: 16 - (4 + 1 + 1).
    EXPECT_DOUBLE_EQ(search_state().group_row(1)[search_state().Wg - 2], 10.0);
}

TEST_F(SearchDataTest, ApplyingASplitListsOutliersAndMovesTheCases) {
    write_twelve_scores();
    prepare({"Split", "DEP=V1 MIN=2 OUTD=1 ID=V3 P=TRAC", "V=V2 CO=1,2,3"});
    SearchState& state = search_state();
    set_division(1, 1);
    state.CurrentSplit.Divides = true;
    state.GroupCount = 3;
    apply_search_split();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_from("   Cases outside range", 6),
              (std::vector<std::string>{"   Cases outside range 2.626 to 7.374", "              ID           Y",
                                        "             101     1.00000", "             102     2.00000",
                                        "             104     2.00000", "             111     8.00000"}));
    // The limits line is followed by an empty line.
    const std::vector<std::string> lines = printed();
    const auto limits = std::find(lines.begin(), lines.end(), "   Cases outside range 2.626 to 7.374");
    ASSERT_NE(limits, lines.end());
    EXPECT_EQ(*(limits + 1), "");
    expect_sums(totals_of(2), {4, 4, 8, 18, 2});
    expect_sums(totals_of(3), {8, 8, 52, 344, 6.5});
    EXPECT_EQ(state.GroupMap, (std::vector<std::int16_t>{2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3}));
}

TEST_F(SearchDataTest, NoOutlierListingWithoutCasesOutsideTheLimits) {
    write_twelve_scores();
    prepare({"Split", "DEP=V1 MIN=2 OUTD=5 P=TRAC", "V=V2 CO=1,2,3"});
    set_division(1, 2);
    search_state().CurrentSplit.Divides = true;
    search_state().GroupCount = 3;
    apply_search_split();
    EXPECT_FALSE(printed_containing("Cases outside range"));
    expect_sums(totals_of(2), {8, 8, 32, 164, 4});
}

TEST_F(SearchDataTest, WeightedOutlierLinesShowTheWeight) {
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 0; i < kTwelveScores.size(); ++i)
        rows.push_back({kTwelveScores[i][0], kTwelveScores[i][1], static_cast<double>(1 + i % 2)});
    write_fixture({{1}, {2}, {3}}, cells(rows));
    prepare({"Weighted", "DEP=V1 WT=V3 MIN=2 OUTD=1 P=TRAC", "V=V2 CO=1,2,3"});
    set_division(1, 1);
    search_state().CurrentSplit.Divides = true;
    search_state().GroupCount = 3;
    apply_search_split();
    // Without an ID variable the ID column shows Y truncated.
    EXPECT_TRUE(was_printed("              ID           Y          WT"));
    EXPECT_TRUE(was_printed("               1     1.00000         1.00000"));
}

TEST_F(SearchDataTest, NextGroupIsLoadedWhenNoSplitWasFound) {
    write_twelve_scores();
    prepare({"Next", "DEP=V1 MIN=2", "V=V2 CO=1,2,3"});
    SearchState& state = search_state();
    set_division(1, 1);
    state.CurrentSplit.Divides = true;
    state.CurrentSplit.NextGroup = 3;
    state.GroupCount = 3;
    apply_search_split();
    expect_sums(sums_of(state.Accumulators.data()), {8, 8, 52, 344, 6.5});
    state.CurrentSplit.Divides = false;
    state.CurrentSplit.NextGroup = 2;
    apply_search_split();
    expect_sums(sums_of(state.Accumulators.data()), {4, 4, 8, 18, 2});
}

TEST_F(SearchDataTest, ManyCasesLandInTheirGroups) {
    // 61 cases of one predictor of two codes: the last case is code 2.
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 61; ++i) rows.push_back({static_cast<double>(i % 7), static_cast<double>(1 + (i % 3 == 0))});
    write_fixture({{1}, {2}}, cells(rows));
    prepare({"Many", "DEP=V1 MIN=2", "V=V2 CO=1,2"});
    set_division(1, 1);
    search_state().CurrentSplit.Divides = true;
    search_state().GroupCount = 3;
    apply_search_split();
    const std::vector<std::int16_t>& map = search_state().GroupMap;
    ASSERT_EQ(map.size(), 61u);
    for (std::size_t i = 0; i < map.size(); ++i) EXPECT_EQ(map[i], i % 3 == 0 ? 3 : 2) << i;
    EXPECT_EQ(search_state().GroupSums[3][0], 21.0);
}

TEST_F(SearchDataTest, FarGroupsKeepTheirDigits) {
    // Y (and Z) of code 1: offsets 1 2 4 7 (Z 1 3 2 5); of code 2: 10 13 11
    // 19 (Z 2 4 7 9). The variations are those of the offsets, computed
    // exactly with Python's fractions: MEANS 21 and 48.75 (parent 259.875,
    // gain 190.125); REGRESSION 206/35 and 1203/58 (parent 80908/859.8...,
    // gain 57933641/858690).
    struct Case {
        std::string statement;
        double first;    // the first case's Y and Z
        int first_code;  // 9 is rejected
        double base1, base2;  // added to code 1's and code 2's offsets
        std::vector<double> variations;  // groups 1, 2 and 3; 0 for group 1 where far apart
        double gain;
    };
    const double far = 1e8;
    const Case cases[] = {
        {"DEP=V1 MIN=2 MAX=1 EXPL=0", 0, 9, far, far, {259.875, 21, 48.75}, 190.125},
        {"DEP=V1 MIN=2 MAX=1 EXPL=0", far, 9, 0, 0, {259.875, 21, 48.75}, 190.125},
        // Groups far apart: the gain is 2 (1e8 + 9.75)^2 + 190.125.
        {"DEP=V1 MIN=2 MAX=1 EXPL=0", 1, 1, 0, far, {0, 21, 48.75}, 2 * (far + 9.75) * (far + 9.75) + 190.125},
        {"DEP=V1 COV=V3 ANAL=REGR MIN=2 MAX=1 EXPL=0", 0, 9, far, far,
         {39802.0 / 423.0, 206.0 / 35.0, 1203.0 / 58.0}, 57933641.0 / 858690.0},
    };
    const std::vector<double> y1 = {1, 2, 4, 7}, z1 = {1, 3, 2, 5}, y2 = {10, 13, 11, 19}, z2 = {2, 4, 7, 9};
    for (const Case& c : cases) {
        std::vector<std::vector<double>> rows = {{c.first, static_cast<double>(c.first_code), c.first}};
        for (std::size_t i = 0; i < 4; ++i) rows.push_back({c.base1 + y1[i], 1, c.base1 + z1[i]});
        for (std::size_t i = 0; i < 4; ++i) rows.push_back({c.base2 + y2[i], 2, c.base2 + z2[i]});
        if (c.first_code == 1) rows.erase(rows.begin());  // code 1's first offset is the first case
        write_fixture({{1, 12}, {2, 2}, {3, 12}}, cells(rows));
        run({"Far", c.statement, "V=V2 CO=1,2"});
        ASSERT_FALSE(core::aborted()) << c.statement;
        const SearchState& state = search_state();
        ASSERT_EQ(state.SplitsMade, 1) << c.statement;
        for (int g = 1; g <= 3; ++g) {
            const double expected = c.variations[static_cast<std::size_t>(g - 1)];
            if (expected != 0.0) {
                EXPECT_NEAR(state.group_row(g)[variation_slot(state)], expected, 1e-9 * expected)
                    << c.statement << " group " << g;
            }
        }
        EXPECT_NEAR(state.split(1).Gain, c.gain, 1e-9 * c.gain) << c.statement;
        next_case();
    }
}

}  // namespace
}  // namespace kalv::regression
