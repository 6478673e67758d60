// Monothetic analysis: fixture B (orderings from R's mona(), SOURCE.md of
// tests/e2e/cluster_variables_mona), the estimation of missing codes (worked
// by hand), the refusals and the layout of the ordering and the plot.
#include "cluster_test_fixture.h"

#include "scaling/cluster/mona.h"

namespace kalv::scaling {
namespace {

// Fixture B: eight objects S01-S08 by five binary variables Q01-Q05.
const std::vector<std::vector<int>> kFixtureB = {
    {1, 0, 1, 1, 0}, {1, 0, 1, 0, 0}, {0, 1, 1, 1, 1}, {0, 1, 0, 1, 1},
    {1, 1, 0, 0, 0}, {0, 0, 0, 1, 1}, {1, 0, 1, 0, 1}, {0, 1, 0, 0, 1},
};

// A matrix file of these objects by rows, objects S01..., variables Q01...
std::vector<std::string> binary_file(int number, const std::vector<std::vector<int>>& rows) {
    std::vector<std::string> lines = {"MATRIX," + std::to_string(number)};
    std::string names = "NAMES";
    for (std::size_t j = 0; j < rows.front().size(); ++j)
        names += ",V" + std::to_string(j + 1) + " Q0" + std::to_string(j + 1);
    lines.push_back(names);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line = "V" + std::to_string(i + 1) + " S" + (i < 9 ? "0" : "") + std::to_string(i + 1);
        for (const int code : rows[i]) line += "," + std::to_string(code);
        lines.push_back(line);
    }
    return lines;
}

// Codes by columns, as monothetic_cluster takes them.
std::vector<int> codes_by_columns(const std::vector<std::vector<int>>& rows) {
    std::vector<int> codes;
    for (std::size_t j = 0; j < rows.front().size(); ++j)
        for (const auto& row : rows) codes.push_back(row[j]);
    return codes;
}

std::vector<std::string> labels(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(stem + (i < 10 ? "0" : "") + std::to_string(i));
    return names;
}

class MonaTest : public ClusterTest {};

// Wide enough for the longest message.
class MonaRefusalTest : public ClusterTest {
protected:
    MonaRefusalTest() : ClusterTest(132) {}
};

TEST_F(MonaTest, FixtureBWithTrace) {
    matrix_file(binary_file(120, kFixtureB));
    run({"Fixture B", "MATRIX=120 TYPE=MONO PRINT=TRAC"});
    ASSERT_FALSE(aborted());
    // Q02 and Q03 tie at 5 in both clusters of step 2: the first wins.
    EXPECT_TRUE(printed_in_order({
        " STEP 1",
        " Cluster S01 S02 S03 S04 S05 S06 S07 S08",
        " is divided into 4 and 4 objects, using variable Q01",
        " STEP 2",
        " Cluster S01 S02 S05 S07",
        " is divided into 3 and 1 objects, using variable Q02",
        " Cluster S03 S04 S06 S08",
        " is divided into 3 and 1 objects, using variable Q02",
        " STEP 3",
        " Cluster S01 S02 S07",
        " is divided into 1 and 2 objects, using variable Q04",
        " Cluster S03 S04 S08",
        " is divided into 1 and 2 objects, using variable Q03",
        " STEP 4",
        " Cluster S02 S07",
        " is divided into 1 and 1 objects, using variable Q05",
        " Cluster S04 S08",
        " is divided into 1 and 1 objects, using variable Q04",
    }));
    EXPECT_EQ(count_of(" STEP 5"), 0);
    // Two empty lines before the heading.
    const std::vector<std::string> lines = printed();
    const auto heading = std::find(lines.begin(), lines.end(), " FINAL ORDERING OF OBJECTS");
    ASSERT_GE(heading - lines.begin(), 2);
    EXPECT_EQ(*(heading - 1), "");
    EXPECT_EQ(*(heading - 2), "");
    EXPECT_EQ(lines_after(" FINAL ORDERING OF OBJECTS", 3),
              (std::vector<std::string>{"    S01   S02   S07   S05   S03   S04   S08   S06",
                                        " Step   3     4     2     1     3     4     2",
                                        "  By   Q04   Q05   Q02   Q01   Q03   Q04   Q02"}));

    // The plot: the title in positions 34-48, the scale numbers ending at
    // 26, 43, 60 and 78, bars of 20, 37, 54 and 72 stars for steps 1-4.
    const std::string title = std::string(33, ' ') + "SEPARATION PLOT";
    const std::string scale = std::string(24, ' ') + " 1" + std::string(15, ' ') + " 2" + std::string(15, ' ') +
                              " 3" + std::string(16, ' ') + " 4";
    EXPECT_EQ(lines_after(title, 17),
              (std::vector<std::string>{
                  scale,
                  "      S01",
                  "  Q04 " + std::string(54, '*'),
                  "      S02",
                  "  Q05 " + std::string(72, '*'),
                  "      S07",
                  "  Q02 " + std::string(37, '*'),
                  "      S05",
                  "  Q01 " + std::string(20, '*'),
                  "      S03",
                  "  Q03 " + std::string(54, '*'),
                  "      S04",
                  "  Q04 " + std::string(72, '*'),
                  "      S08",
                  "  Q02 " + std::string(37, '*'),
                  "      S06",
                  scale,
              }));
}

TEST_F(MonaTest, MissingCodesAreEstimatedFromTheMostAssociatedCompleteVariable) {
    std::vector<std::vector<int>> rows = kFixtureB;
    rows[2][4] = 9;  // S03's Q05
    rows[5][2] = 9;  // S06's Q03
    rows[7][4] = 9;  // S08's Q05
    matrix_file(binary_file(121, rows));
    run({"Fixture B, three codes missing", "MATRIX=121 TYPE=MONO"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" Number of variables with missing values: 2", " 1 missing values for variable Q03",
                                  " 2 missing values for variable Q05", " Number of missing values estimated: 3"}));
    EXPECT_EQ(count_of(" More than 80% of the variables have missing values; Consider dropping some."), 0);
    EXPECT_EQ(count_of(" STEP 1"), 0);  // no trace without PRINT=TRAC
    EXPECT_EQ(lines_after(" FINAL ORDERING OF OBJECTS", 3),
              (std::vector<std::string>{"    S01   S02   S07   S05   S03   S06   S04   S08",
                                        " Step   3     4     2     1     3     2     3",
                                        "  By   Q04   Q05   Q02   Q01   Q02   Q03   Q04"}));

    // Q03 from Q02 (association -9: reversed), Q05 from Q01 (-6: reversed).
    std::vector<int> codes = codes_by_columns(rows);
    estimate_missing_codes(codes, 8, 5, labels("S", 8), labels("Q", 5));
    ASSERT_FALSE(aborted());
    EXPECT_EQ(codes[2 * 8 + 5], 1);  // S06's Q03
    EXPECT_EQ(codes[4 * 8 + 2], 1);  // S03's Q05
    EXPECT_EQ(codes[4 * 8 + 7], 1);  // S08's Q05
    // Counted over the objects with both codes: a missing code is no 0.
    const std::vector<int> everyone = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(binary_association(codes_by_columns(rows), 8, 2, 3, everyone), -9);
    EXPECT_EQ(binary_association(codes_by_columns(rows), 8, 1, 5, everyone), -6);
}

TEST_F(MonaRefusalTest, Refusals) {
    auto with = [](std::vector<std::pair<int, int>> missing, std::vector<std::vector<int>> rows = kFixtureB) {
        for (const auto& [object, variable] : missing) rows[static_cast<std::size_t>(object - 1)][static_cast<std::size_t>(variable - 1)] = 9;
        return rows;
    };
    std::vector<std::vector<int>> all_q01_one = with({{2, 4}});
    for (auto& row : all_q01_one) row[0] = 1;
    std::vector<std::vector<int>> two_columns;
    for (const auto& row : kFixtureB) two_columns.push_back({row[0], row[1]});

    struct Case {
        std::string what;
        std::vector<std::vector<int>> rows;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"two variables", two_columns, {" ***** At least 3 variables needed for association analysis."}},
        {"half missing", with({{1, 3}, {2, 3}, {3, 3}, {4, 3}}),
         {" ***** Variable Q03 has 4 missing values, which", " is at least 50 percent of the objects."}},
        {"no zero", all_q01_one, {" ***** No valid data for variable Q01; it must be removed."}},
        {"empty object", with({{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}),
         {" ***** Delete object S03; all its values are missing."}},
        {"every variable", with({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}),
         {" ***** All variables have missing values. Select an important variable with relatively few",
          "       missing values and remove all objects for which this variable was not given."}},
    };
    int number = 122;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::run_status() = core::RunStatus{};
        matrix_file(binary_file(number, c.rows));
        const std::size_t from = mark();
        run({"Refused", "MATRIX=" + std::to_string(number++) + " TYPE=MONO"});
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_in_order(c.message, from));
        EXPECT_FALSE(printed_since_has(from, " FINAL ORDERING OF OBJECTS"));
    }

    // Three of eight missing is below half: estimated.
    core::run_status() = core::RunStatus{};
    matrix_file(binary_file(number, with({{1, 3}, {2, 3}, {3, 3}})));
    const std::size_t from = mark();
    run({"Estimated", "MATRIX=" + std::to_string(number) + " TYPE=MONO"});
    EXPECT_FALSE(aborted());
    EXPECT_TRUE(printed_since_has(from, " Number of missing values estimated: 3"));
}

TEST_F(MonaTest, IdenticalObjectsStayTogether) {
    // S02 and S03 agree on every variable; S01 differs from both on Q01.
    const std::vector<std::vector<int>> rows = {{0, 1, 0}, {1, 0, 1}, {1, 0, 1}};
    const std::vector<std::string> objects = labels("S", 3);
    const std::vector<std::string> variables = labels("Q", 3);
    const MonotheticSplits splits = split_binary_objects(codes_by_columns(rows), 3, 3, objects, variables);
    EXPECT_EQ(splits.ordering, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(splits.sizes, (std::vector<int>{1, -2, 0}));
    EXPECT_EQ(splits.steps, (std::vector<int>{0, 1, 0}));
    // A variable constant over the cluster is no candidate; the pair is
    // never split, its step is blank and it has no bar.
    print_final_ordering(splits, objects, variables);
    print_separation_plot(splits, objects, variables);
    EXPECT_EQ(lines_after(" FINAL ORDERING OF OBJECTS", 3),
              (std::vector<std::string>{"    S01   S02   S03", " Step   1", "  By   Q01"}));
    EXPECT_EQ(lines_after("      S02", 1), (std::vector<std::string>{"      S03"}));
}

TEST_F(MonaTest, FourteenObjectsPrintInTwoBlocks) {
    std::vector<std::vector<int>> rows;
    for (int i = 0; i < 14; ++i) rows.push_back({i % 2, (i / 2) % 2, (i / 4) % 2, (i / 8) % 2});
    const std::vector<std::string> objects = labels("T", 14);
    const std::vector<std::string> variables = labels("Q", 4);
    const MonotheticSplits splits = split_binary_objects(codes_by_columns(rows), 14, 4, objects, variables);
    print_final_ordering(splits, objects, variables);
    std::vector<std::string> blocks;
    for (const std::string& line : printed())
        if (line.starts_with("    T")) blocks.push_back(line);
    ASSERT_EQ(blocks.size(), 2u);
    // 13 a block at width 80, the second starting with the first's last.
    EXPECT_EQ(blocks[0].size(), 1u + 13u * 6u);
    EXPECT_EQ(blocks[1].size(), 1u + 2u * 6u);
    EXPECT_EQ(blocks[1].substr(4, 3), blocks[0].substr(blocks[0].size() - 3));
}

}  // namespace
}  // namespace kalv::scaling
