// AGGREGATION from run files: the output dictionary and records of the
// household fixture (values from R, tests/e2e/aggregation_weighted/SOURCE.md),
// weights and refused cases, the layout rules, missing data and the
// statements' errors.
#include "core/files/file_assignment.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "data_command_fixture.h"
#include "datamgmt/aggregation/aggregation.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

// The value a statistic takes when its subset has no valid case: household 3 has 99 as its only
// income, so its MIN to STD are all this number. It equals the MD1 code of the variables the
// command creates, so under the output dictionary it reads as missing.
constexpr double kMissing = 1500000000.0;

struct Household {
    int id, region, income, weight;
};

// The mix carries the tests. Household 1 has two valid incomes with unequal weights beside a
// missing 99, household 3 has nothing but 99, and household 4 starts with a case of weight 0,
// which a weighted run refuses. Cases of a household stand together because a change of key ends a
// subset. Expected numbers in several tests are worked out from these rows, so a change here moves
// them too.
const std::vector<Household> kHouseholds = {{1, 1, 10, 1}, {1, 2, 20, 2}, {1, 1, 99, 1}, {2, 3, 5, 3},
                                            {2, 3, 7, 1},  {3, 1, 99, 1}, {4, 2, 8, 0},  {4, 2, 12, 1}};

class AggregationTest : public DataCommandTest {
protected:
    AggregationTest() : DataCommandTest("AGGREGATION", run_aggregation_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        // The module data is reached by reference and outlives a run, so it goes back to its
        // defaults before each test; otherwise what one test's statements left there could reach
        // the next.
        aggregation_module_data() = AggregationModuleData{};
        write_households(kHouseholds);
        assign_files();
    }

    // Builds the label record of a variable with a single code. The span points at the local pair,
    // which is enough because the call returns a finished string.
    static std::string label_record(int variable, int code, const std::string& text) {
        const core::DictionaryLabel pair{code, text};
        return core::format_dictionary_label_record(variable, variable, std::span(&pair, 1), 10);
    }
    // V1 HOUSEHOLD (C 3), V2 REGION (C 1), V3 HOUSEHOLD INCOME (C 4, MD1 99), V4 WEIGHT (C 1).
    void write_households(const std::vector<Household>& cases, int income_md2 = 1600000000) {
        // Each label record stands right behind the record of its variable. The income's second
        // missing-data code is a parameter: the default lies far above any four-digit income,
        // while 0 makes incomes of 0 and below missing.
        write_dictionary_records({variable_record({1, 'C', 1, 3, 0, 1500000000, 1600000000, "HOUSEHOLD"}),
                                  label_record(1, 1, "First"),
                                  variable_record({2, 'C', 4, 1, 0, 1500000000, 1600000000, "REGION"}),
                                  label_record(2, 1, "North"),
                                  variable_record({3, 'C', 5, 4, 0, 99, income_md2, "HOUSEHOLD INCOME"}),
                                  label_record(3, 99, "Refused"),
                                  variable_record({4, 'C', 9, 1, 0, 1500000000, 1600000000, "WEIGHT"})});
        std::vector<std::string> lines;
        for (const Household& h : cases) {
            char line[16];
            // The widths must match the dictionary: columns 1-3, 4, 5-8 and 9. Case 1 becomes "
            // 11  101". They are minimum widths, so an income of five digits would push the weight
            // out of its column. The nine characters and the terminating null fit the buffer.
            std::snprintf(line, sizeof line, "%3d%1d%4d%1d", h.id, h.region, h.income, h.weight);
            lines.push_back(line);
        }
        write_text_data(lines);
    }

    // The statistics of a record from `loc` on, `count` of them.
    static std::vector<double> reals(const std::string& record, int loc, int count) {
        // Locations count from 1 as in the dictionary, and each value is an 8-byte real: from 9
        // on, the values start at 9, 17, 25 and so on.
        std::vector<double> values;
        for (int i = 0; i < count; ++i) values.push_back(real_at(record, loc + 8 * i));
        return values;
    }
    static void expect_values(const std::vector<double>& values, const std::vector<double>& expected,
                              const std::string& what) {
        // The sizes must agree before the loop indexes both vectors. A failed ASSERT leaves only
        // this helper; the calling test goes on, which is why the text in `what` has to tell which
        // record was meant.
        ASSERT_EQ(values.size(), expected.size()) << what;
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(close_to(values[i], expected[i])) << what << " value " << i << ": " << values[i]
                                                          << " expected " << expected[i];
    }

    static const std::vector<std::string> kAllStatistics;
};

// The first string is the title line, left empty in other tests. TRANS carries V2 into the output
// unaggregated, and WT=4 names the weight variable by its number alone.
const std::vector<std::string> AggregationTest::kAllStatistics = {
    "Households", "IDVARS=V1 WT=4 PRINT=(N)", "STATS=(N,WTN,MIN,MAX,SUM,MEAN,VAR,STD) VARS=V3", "TRANS VARS=V2", "END"};

TEST_F(AggregationTest, WeightedSubsetsDictionaryAndRecords) {
    run(kAllStatistics);
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" First aggregate variable number: V3"));

    // The dictionary: the transferred variables keep their fields and labels.
    const std::vector<std::string> dictionary = records("out.dic");
    ASSERT_FALSE(dictionary.empty());
    EXPECT_EQ(dictionary[0].substr(20, 5), "    0");  // header: data record length 0
    const std::vector<core::DictionaryVariable> v = variables("out.dic");
    ASSERT_EQ(v.size(), 12u);
    struct Expected {
        int number;
        std::string name;
        char type;
        int loc, width, ndec, ref;
    };
    // The key and the region take 4 bytes, padded to 8, so the subset count starts at 9 and each
    // value lies 8 bytes further. The last column is the input variable a value comes from: 4 for
    // the weight sum, 3 for the income statistics, 0 for the subset count, which belongs to no
    // variable. MEAN, VAR and STD have two decimals.
    const std::vector<Expected> expected = {
        {1, "HOUSEHOLD", 'C', 1, 3, 0, 1},
        {2, "REGION", 'C', 4, 1, 0, 2},
        {3, "N for subset", 'F', 9, 8, 0, 0},
        {4, "WEIGHT SUM", 'F', 17, 8, 0, 4},
        {5, "HOUSEHOLD INCOME N", 'F', 25, 8, 0, 3},
        {6, "HOUSEHOLD INCOME WTN", 'F', 33, 8, 0, 3},
        {7, "HOUSEHOLD INCOME MIN", 'F', 41, 8, 0, 3},
        {8, "HOUSEHOLD INCOME MAX", 'F', 49, 8, 0, 3},
        {9, "HOUSEHOLD INCOME SUM", 'F', 57, 8, 0, 3},
        {10, "HOUSEHOLD INCOME MEAN", 'F', 65, 8, 2, 3},
        {11, "HOUSEHOLD INCOME VAR", 'F', 73, 8, 2, 3},
        {12, "HOUSEHOLD INCOME STD", 'F', 81, 8, 2, 3},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(v[i].number, e.number);
        EXPECT_EQ(std::string(core::trim_right(v[i].name)), e.name) << e.number;
        EXPECT_EQ(v[i].type, e.type) << e.number;
        EXPECT_EQ(v[i].loc, e.loc) << e.number;
        EXPECT_EQ(v[i].width, e.width) << e.number;
        EXPECT_EQ(v[i].ndec, e.ndec) << e.number;
        EXPECT_EQ(v[i].ref, e.ref) << e.number;
        // The first two entries are input variables carried over; the missing-data codes are
        // checked from the third on, where the command creates the variables itself.
        if (i >= 2) {
            EXPECT_EQ(v[i].md1, 1500000000) << e.number;  // blank
            EXPECT_EQ(v[i].md2, 1600000000) << e.number;
        }
    }
    // Labels of the transferred variables follow them; the aggregated variable's do not.
    std::vector<char> kinds;
    // Starts at 1 to leave out the header record. The first character tells a variable record (T)
    // from a label record (L).
    for (std::size_t i = 1; i < dictionary.size(); ++i) kinds.push_back(dictionary[i][0]);
    EXPECT_EQ(std::string(kinds.begin(), kinds.end()), "TLTLTTTTTTTTTT");

    // One record per subset: key and region, subset N and weight sum, then V3's statistics.
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 4u);
    // 8 bytes for key, region and padding, then ten reals of 8 bytes.
    ASSERT_EQ(data[0].size(), 88u);
    const std::vector<std::string> keys = {"  11", "  23", "  31", "  42"};
    // Subset 1: three cases weigh 4, but the two valid incomes weigh 3. The sum is 10*1 + 20*2 =
    // 50 and the mean 50/3. The weighted squared deviations add up to 66.67; divided by the weight
    // 3 and multiplied by n/(n-1) = 2/1 they give the variance 44.44. Here n counts valid cases,
    // not weights. Subset 4 has one accepted case, hence a spread of 0 and not a missing value.
    const std::vector<std::vector<double>> values = {
        {3, 4, 2, 3, 10, 20, 50, 16.66666666666667, 44.44444444444442, 6.66666666666667},
        {2, 4, 2, 4, 5, 7, 22, 5.5, 1.5, 1.22474487139159},
        {1, 1, 0, 0, kMissing, kMissing, kMissing, kMissing, kMissing, kMissing},
        {1, 1, 1, 1, 12, 12, 12, 12, 0, 0},
    };
    for (std::size_t s = 0; s < data.size(); ++s) {
        EXPECT_EQ(data[s].substr(0, 4), keys[s]);
        EXPECT_EQ(data[s].substr(4, 4), std::string(4, '\0'));  // padding
        expect_values(reals(data[s], 9, 10), values[s], "subset " + std::to_string(s + 1));
    }

    // The refused case is the first of household 4, yet it stands on the line of subset 3: it is
    // refused before its key can open a new subset. A blank line follows subset 3, so the line of
    // subset 4 is looked up by itself below.
    EXPECT_EQ(lines_from("                  REJECTED", 6),
              (std::vector<std::string>{"                  REJECTED", " SUBSET      N    MD ON WT",
                                        "      1      3        0", "      2      2        0", "      3      1        1",
                                        " "}));
    EXPECT_TRUE(was_printed("      4      1        0"));
    EXPECT_EQ(lines_from(" TOTAL       7        1", 1).size(), 1u);
    // The new files are the input of the next command.
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("out.dic"));
    // Since a finished run leaves both input names on its own output, a test that runs the command
    // again has to call assign_files first.
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("out.dat"));
}

TEST_F(AggregationTest, RefusedWeightsCountInTheSubsetBeingBuilt) {
    struct Case {
        std::vector<int> zero_weights;  // cases (1-based) whose weight becomes 0
        std::size_t records;
        std::vector<std::string> lines;  // subset lines and the totals
    };
    // Case 7 has weight 0 from the start, so each list adds to it. With case 8 refused too,
    // household 4 never opens a subset, and both refusals go to subset 3. With case 1 refused, no
    // subset is open yet, and it counts in the first one, which keeps two cases. With all eight
    // refused there is no record at all.
    const std::vector<Case> cases = {
        {{8}, 3, {"      3      1        2", " TOTAL       6        2"}},
        {{1}, 4, {"      1      2        1", " TOTAL       6        2"}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 0, {" TOTAL       0        8"}},
    };
    for (const Case& c : cases) {
        std::vector<Household> households = kHouseholds;
        // The case numbers count from 1, the vector from 0.
        for (int i : c.zero_weights) households[static_cast<std::size_t>(i - 1)].weight = 0;
        write_households(households);
        assign_files();
        run(kAllStatistics);
        EXPECT_FALSE(core::aborted());
        EXPECT_EQ(records("out.dat").size(), c.records);
        for (const std::string& line : c.lines) EXPECT_TRUE(was_printed(line)) << line;
        // Even without a subset both files are handed on.
        EXPECT_EQ(core::find_assigned_file("DATAIN"), path("out.dat"));
    }
    // These two checks concern the last case of the loop, where no subset came about: the error is
    // printed, but the dictionary is still written with all its variables.
    EXPECT_TRUE(error_printed("No aggregated subsets"));
    EXPECT_EQ(variables("out.dic").size(), 12u);
}

// Without WT each case counts once: WTN equals N and the variance divides by n-1. Household 1 has
// 10 and 20, so the mean is 15 and the variance (25 + 25)/1 = 50.
TEST_F(AggregationTest, UnweightedStatisticsAreTheSampleOnes) {
    run({"", "IDVARS=V1 PRINT=N", "STATS=(N,WTN,MIN,MAX,SUM,MEAN,VAR,STD) VARS=V3", "END"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 4u);
    // One real less than in the weighted run: 8 bytes for the key and its padding, then nine
    // values.
    ASSERT_EQ(data[0].size(), 80u);  // no weight sum
    const std::vector<std::vector<double>> values = {
        {3, 2, 2, 10, 20, 30, 15, 50, 7.07106781186548},
        {2, 2, 2, 5, 7, 12, 6, 2, 1.4142135623731},
        {1, 0, 0, kMissing, kMissing, kMissing, kMissing, kMissing, kMissing},
        {2, 2, 2, 8, 12, 20, 10, 8, 2.82842712474619},
    };
    for (std::size_t s = 0; s < data.size(); ++s)
        expect_values(reals(data[s], 9, 9), values[s], "subset " + std::to_string(s + 1));
    const std::vector<core::DictionaryVariable> v = variables("out.dic");
    // V1, the subset count and the eight statistics. No TRANS statement is given, so the region is
    // left out and the count becomes variable 2.
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[1].loc, 9);
    EXPECT_EQ(v[1].number, 2);  // V1 alone is transferred
    EXPECT_EQ(v[2].loc, 17);
    // Without a weight the heading loses its last column, but the count of refused cases is still
    // printed and stays 0. Case 7 is now accepted, so household 4 has two cases and the total is
    // 8.
    EXPECT_EQ(lines_from(" SUBSET      N", 5),
              (std::vector<std::string>{" SUBSET      N", "      1      3        0", "      2      2        0",
                                        "      3      1        0", " "}));
    EXPECT_TRUE(was_printed("      4      2        0"));
    EXPECT_TRUE(was_printed(" TOTAL       8"));
}

// The squares are about 1.5e18, where neighbouring doubles lie 256 apart, so a variance near 2
// would vanish in a difference of such sums. The expected values come from 1, 2 and 4: unweighted,
// the squared deviations from 7/3 add up to 14/3, and half of that is 7/3; weighted, they add up
// to 4.75 around 2.25, and 4.75/4 * 3/2 = 1.78125.
TEST_F(AggregationTest, ValuesSharingTheirLeadingDigitsKeepTheirSpread) {
    // 1234567891, 1234567892, 1234567894 with weights 1, 2, 1: the statistics
    // of 1, 2, 4 with the mean and the sum moved; raw sums of squares lose them.
    write_dictionary({{1, 'C', 1, 1, 0, 1500000000, 1600000000, "ID"},
                      {2, 'C', 2, 10, 0, 1500000000, 1600000000, "VALUE"},
                      {3, 'C', 12, 1, 0, 1500000000, 1600000000, "WEIGHT"}});
    write_text_data({"112345678911", "112345678922", "112345678941"});
    struct Case {
        std::string weight;
        int loc;  // of the first statistic
        std::vector<double> expected;  // SUM, MEAN, VAR, STD
    };
    // The one-byte key is padded to 8 and the subset count stands at 9. The statistics follow at
    // 17, or at 25 when the weight sum comes between.
    const Case cases[] = {
        {"", 17, {3703703677.0, 1234567892.0 + 1.0 / 3.0, 7.0 / 3.0, std::sqrt(7.0 / 3.0)}},
        {" WT=V3", 25, {4938271569.0, 1234567892.25, 1.78125, std::sqrt(1.78125)}},
    };
    for (const Case& c : cases) {
        assign_files();
        run({"Large values", "IDVARS=V1" + c.weight + " PRINT=N", "STATS=(SUM,MEAN,VAR,STD) VARS=V2", "END"});
        ASSERT_FALSE(core::aborted()) << c.weight;
        const std::vector<std::string> data = records("out.dat");
        ASSERT_EQ(data.size(), 1u) << c.weight;
        const std::vector<double> values = reals(data[0], c.loc, 4);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(close_to(values[i], c.expected[i], 1e-15))
                << c.weight << " value " << i << ": " << values[i] << " expected " << c.expected[i];
    }
}

TEST_F(AggregationTest, SubsetOfAMillionCasesWidensTheCountsFromItsLine) {
    // Fixed 3-byte records written at test time: ID (column 1), value (2),
    // weight (3). Subset 1 has 5 cases and one refused for its weight 0,
    // subset 2 has 1,000,000 cases, subset 3 two.
    write_dictionary({{1, 'C', 1, 1, 0, 1500000000, 1600000000, "ID"},
                      {2, 'C', 2, 1, 0, 1500000000, 1600000000, "VALUE"},
                      {3, 'C', 3, 1, 0, 1500000000, 1600000000, "WEIGHT"}},
                     3);
    // Each pair is a record and how often it is written. The case of weight 0 follows the five
    // good ones of subset 1, so it is counted there and the total is 5 + 1000000 + 2 = 1000007.
    write_record_runs({{"111", 5}, {"110", 1}, {"221", 1000000}, {"331", 2}});
    assign_files();
    run({"Large subset", "IDVARS=V1 WT=V3 PRINT=N", "STATS=(N,SUM) VARS=V2", "END"});
    ASSERT_FALSE(core::aborted());
    // The lines print as the subsets end: the wider N starts with a heading of its own.
    EXPECT_TRUE(printed_in_order({" SUBSET      N    MD ON WT", "      1      5        1",
                                  " SUBSET       N    MD ON WT", "      2 1000000        0",
                                  "      3       2        0", " TOTAL  1000007        1"}));
    // The narrow heading must not come back: subset 3 has only two cases, but its line keeps the
    // wider column that subset 2 brought in.
    EXPECT_EQ(count_lines(" SUBSET      N    MD ON WT"), 1);
    EXPECT_EQ(records("out.dat").size(), 3u);

    assign_files();
    // The first run's lines are still in the listing, so the search for the second run's begins
    // here. Without the weight the case of weight 0 counts, which makes 6 in subset 1 and 1000008
    // in all.
    const std::size_t from = mark();
    run({"Large subset, unweighted", "IDVARS=V1 PRINT=N", "STATS=(N,SUM) VARS=V2", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" SUBSET      N", "      1      6        0", " SUBSET       N",
                                  "      2 1000000        0", "      3       2        0", " TOTAL  1000008"},
                                 from));
}

TEST_F(AggregationTest, OutputLayout) {
    // A transfer width of 13 puts the subset count right after the first 16 bytes,
    // one of 16 after padding; the names' stems are 19 characters.
    write_dictionary({{1, 'C', 1, 13, 0, 1500000000, 1600000000, "ABCDEFGHIJKLMNOPQRSTUVWX"},
                      {2, 'C', 14, 3},
                      {3, 'C', 17, 2}});
    write_text_data({"0000000000001  1 5", "0000000000001  2 7", "0000000000002  3 9"});
    struct Case {
        std::vector<std::string> statements;
        int count_loc;
        std::vector<std::string> names;  // of the aggregated values, in record order
        std::vector<double> first_record;  // from the subset count on
    };
    // Statistics of one statement come in a fixed order, so (STD,N) is written as N, STD, while
    // variables keep the order given, V3 before V1. Statements follow one another. MEAN fills the
    // place of a blank and three letters, so it joins a full stem directly. In the third case key
    // and V2 take exactly 16 bytes and still get a whole word of padding, so the count stands at
    // 25 instead of 17.
    const std::vector<Case> cases = {
        {{"IDVARS=V1", "STATS=(STD,N) VARS=V3,V1", "END"}, 17,
         {"Var 3 N", "Var 3 STD", "ABCDEFGHIJKLMNOPQRS N", "ABCDEFGHIJKLMNOPQRS STD"},
         {2, 2, 1.4142135623731, 2, 0}},
        {{"IDVARS=V1", "STATS=MEAN VARS=V1,V3", "STATS=(MIN,MAX) VARS=V3", "END"}, 17,
         {"ABCDEFGHIJKLMNOPQRSMEAN", "Var 3 MEAN", "Var 3 MIN", "Var 3 MAX"},
         {2, 1, 6, 5, 7}},
        {{"IDVARS=V1", "TRANS VARS=V2", "STATS=SUM VARS=V3", "END"}, 25, {"Var 3 SUM"}, {2, 12}},
    };
    for (const Case& c : cases) {
        assign_files();
        std::vector<std::string> lines = {""};
        lines.insert(lines.end(), c.statements.begin(), c.statements.end());
        run(lines);
        ASSERT_FALSE(core::aborted());
        const std::vector<core::DictionaryVariable> v = variables("out.dic");
        // The number of variables before the subset count depends on TRANS, so its place is found
        // by name; everything behind it is an aggregated value.
        std::size_t count = 0;
        while (count < v.size() && v[count].name.substr(0, 12) != "N for subset") ++count;
        ASSERT_EQ(v.size(), count + 1 + c.names.size()) << c.statements[1];
        EXPECT_EQ(v[count].loc, c.count_loc);
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(std::string(core::trim_right(v[count + 1 + i].name)), c.names[i]);
            EXPECT_EQ(v[count + 1 + i].loc, c.count_loc + 8 * static_cast<int>(i + 1));
        }
        const std::vector<std::string> data = records("out.dat");
        ASSERT_EQ(data.size(), 2u);
        expect_values(reals(data[0], c.count_loc, static_cast<int>(c.first_record.size())), c.first_record,
                      c.statements[1]);
    }
}

TEST_F(AggregationTest, FirstAggregateVariableAndListings) {
    struct Case {
        std::string options;
        int first;  // number of the subset count
        bool labels_listed;
        bool records_listed;
    };
    // The subset count gets the number of VSTART, and the statistics count on from there. VSTART=0
    // gives 2, the first number after the transferred V1, just as leaving it out does. OUTD lists
    // the output dictionary without labels, OUTC with them.
    const std::vector<Case> cases = {
        {"IDVARS=V1 VSTART=2", 2, false, false},          // raised above V1
        {"IDVARS=V1 VSTART=0", 2, false, false},
        {"IDVARS=V1 VSTART=40 PRINT=OUTD", 40, false, true},
        {"IDVARS=V1 PRINT=OUTC", 2, true, true},
    };
    for (const Case& c : cases) {
        assign_files();
        // The listing grows over all cases of the loop, so only lines printed after this point are
        // searched; otherwise the OUTC or OUTD listing of an earlier case could satisfy a later
        // one.
        const std::size_t before = printed().size();
        run({"", c.options, "STATS=N VARS=V3", "END"});
        ASSERT_FALSE(core::aborted());
        const std::vector<core::DictionaryVariable> v = variables("out.dic");
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[1].number, c.first) << c.options;
        EXPECT_EQ(v[2].number, c.first + 1) << c.options;
        const std::vector<std::string> lines = printed();
        const auto listed = [&](const std::string& line) {
            return std::find(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(), line) != lines.end();
        };
        EXPECT_EQ(listed(" OUTPUT DICTIONARY"), c.records_listed) << c.options;
        EXPECT_EQ(listed("          1=First"), c.labels_listed) << c.options;
    }
}

// Of 0, -3, 5 and 99 only 5 is valid: the subset count is still 4, but the income has N = 1 and
// SUM = 5.
TEST_F(AggregationTest, MissingDataCodes) {
    // MD2 = 0: 0 and below are missing; MD1 99 as well.
    write_households({{1, 1, 0, 1}, {1, 1, -3, 1}, {1, 1, 5, 1}, {1, 1, 99, 1}}, 0);
    run({"", "IDVARS=V1", "STATS=(N,SUM) VARS=V3", "END"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 1u);
    expect_values(reals(data[0], 9, 3), {4, 1, 5}, "MD2 0");
}

// The second line has 12x4 as its income, and the third ends one column before the income does, so
// its 3 is not taken as a value. Both cases still count in the subset, which gives 3 cases, one
// valid income and the sum 10, and both are in the number of invalid data reported.
TEST_F(AggregationTest, UnreadableAndShortFieldsAreMissing) {
    // An income that is no number and a line cut inside the income.
    write_text_data({"  11  101", "  1112x41", "  11  3", "  21  402"});
    run({"", "IDVARS=V1", "STATS=(N,SUM) VARS=V3", "END"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 2u);
    expect_values(reals(data[0], 9, 3), {3, 1, 10}, "unreadable income");
    expect_values(reals(data[1], 9, 3), {1, 1, 40}, "second subset");
    EXPECT_TRUE(error_printed(" 2 occurrences of invalid data found"));
}

// The transferred region is that of the subset's first case: household 1 begins with regions 1 and
// 2, and its record holds 1.
TEST_F(AggregationTest, SubsetsAndStatements) {
    // Keys 1, 1, 2, 1: a key that returns opens a subset of its own. The
    // TRANS-only statement adds V2 and no statistic; one valid value has no spread.
    write_households({{1, 1, 10, 1}, {1, 2, 20, 1}, {2, 3, 5, 1}, {1, 4, 7, 1}});
    run({"", "IDVARS=V1", "TRANS VARS=V2", "STATS=(N,VAR,STD) VARS=V3", "END"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> data = records("out.dat");
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].substr(0, 4), "  11");
    EXPECT_EQ(data[1].substr(0, 4), "  23");
    EXPECT_EQ(data[2].substr(0, 4), "  14");
    expect_values(reals(data[0], 9, 4), {2, 2, 50, 7.07106781186548}, "first subset");
    expect_values(reals(data[1], 9, 4), {1, 1, 0, 0}, "one value");
    // V1, V2, the subset count, N, VAR and STD.
    EXPECT_EQ(variables("out.dic").size(), 6u);
}

// A replacement supplies only the keyword that was lacking: VARS=V3 completes STATS=N, and
// STATS=SUM completes VARS=V3. What the refused statement already gave therefore has to be kept.
// V1-V11 is eleven variables, one above the limit of ten.
TEST_F(AggregationTest, RefusedStatementsAskForAReplacement) {
    struct Case {
        std::vector<std::string> statements;
        std::string message;
        std::string replacement;
    };
    const std::vector<Case> cases = {
        {{"PRINT=N", "STATS=N VARS=V3", "END"}, "You need to specify some ID variables", "IDVARS=V1"},
        {{"IDVARS=V1", "STATS=N", "END"}, "What variables?", "VARS=V3"},
        {{"IDVARS=V1", "VARS=V3", "END"}, "Nothing requested...", "STATS=SUM"},
        {{"IDVARS=V1-V11", "STATS=N VARS=V3", "END"}, "IDVARS can have only 10 items", "IDVARS=V1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {""};
        lines.insert(lines.end(), c.statements.begin(), c.statements.end());
        assign_files();
        // Without an answer the run ends abnormally.
        run(lines);
        // This run comes before any script is set, so that its prompt finds no answer. The same
        // lines are run again once the answer is ready.
        EXPECT_TRUE(core::aborted()) << c.message;
        EXPECT_TRUE(core::run_status().CancelFlag) << c.message;
        // A scripted replacement carries on.
        script({"expect 123", "set 1081 " + c.replacement, "press 1"});
        run(lines);
        EXPECT_FALSE(core::aborted()) << c.message;
        EXPECT_EQ(records("out.dat").size(), 4u) << c.message;
    }
}

// After the ID's first word, one 8-byte word per count and statistic: 7,999
// of them make a record of 64,000 bytes, written whole; one more is refused
// before anything is written.
TEST_F(AggregationTest, RecordOfTheLongestLengthIsWrittenAndALongerOneRefused) {
    // The two STATS statements name 999 + 1 = 1000 variables, which has to stay within this limit
    // so that the record length alone decides the outcome.
    core::session_settings().MaxVariables = 2000;
    std::vector<core::TestVariable> dictionary = {{1, 'C', 1, 3}};
    // V1 fills columns 1-3, so V2 stands in column 4 and each later variable one column further.
    for (int v = 2; v <= 1001; ++v) dictionary.push_back({v, 'C', v + 2, 1});
    write_dictionary(dictionary);
    write_text_data({"  1" + std::string(1000, '5'), "  2" + std::string(1000, '7')});
    for (const bool longer : {false, true}) {
        SCOPED_TRACE(longer);
        assign_files();
        // 999 x 8 statistics, the subset count and 6 (or 7) more.
        run({"", "IDVARS=V1", "STATS=(N,WTN,MIN,MAX,SUM,MEAN,VAR,STD) VARS=V2-V1000",
             std::string("STATS=(N,WTN,MIN,MAX,SUM,MEAN") + (longer ? ",VAR)" : ")") + " VARS=V1001", "END"});
        if (longer) {
            EXPECT_TRUE(core::aborted());
            EXPECT_TRUE(error_printed("Record length exceeds maximum allowed"));
            EXPECT_FALSE(exists("out.dic"));
            EXPECT_FALSE(exists("out.dat"));
            continue;
        }
        ASSERT_FALSE(core::aborted());
        const std::vector<std::string> data = records("out.dat");
        ASSERT_EQ(data.size(), 2u);
        // 999 * 8 + 1 + 6 = 7999 values of 8 bytes and the 8 bytes of the padded key make 64000.
        // VAR for V1001 would bring it to 64008.
        ASSERT_EQ(data[1].size(), 64000u);
        EXPECT_EQ(real_at(data[1], 9), 1.0);        // the subset count
        // The last value starts 7 bytes before the end of the record, at 63993. Every digit of the
        // second case is 7, so the mean is 7.
        EXPECT_EQ(real_at(data[1], 64000 - 7), 7.0);  // V1001's mean
        EXPECT_EQ(variables("out.dic").back().loc, 64000 - 7);
        // The next pass checks that neither file exists, which would fail on the files left by
        // this one.
        std::filesystem::remove(path("out.dic"));
        std::filesystem::remove(path("out.dat"));
    }
}

TEST_F(AggregationTest, StatementsBeyondMaxVariablesAreRefused) {
    core::session_settings().MaxVariables = 1000;
    // 400 variables per statement: two statements stay within 1000 with 800, and the third reaches
    // 1200. The dictionary ends at V4, yet the message expected is the one about the limit, not
    // one about unknown variables.
    const std::string statement = "STATS=N VARS=V3-V402";
    run({"", "IDVARS=V1", statement, statement, statement, "END"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(error_printed("Too many items or variables specified"));
    EXPECT_FALSE(exists("out.dic"));
    EXPECT_FALSE(exists("out.dat"));
}

}  // namespace
}  // namespace kalv::datamgmt
