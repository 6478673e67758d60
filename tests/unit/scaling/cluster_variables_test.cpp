// Clustering of variables and its diagram. Fixture R's lines agree with R's
// hclust() and Cronbach's alpha of the data, fixture E's with hclust() on the
// points (SOURCE.md of tests/e2e/cluster_variables_mona); the three-variable
// example and the covariance matrix are worked by hand.
#include "cluster_test_fixture.h"

#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "scaling/cluster/cluster_variables.h"

#include <cctype>
#include <cmath>
#include <numeric>
#include <sstream>

namespace kalv::scaling {
namespace {

// Both headings are compared as whole lines, so their blanks count. They also fix where a step
// line holds its Index when it is split into words counted from 0: word 3 under this heading, word
// 2 under the distance heading.
const std::string kAlphaHeading = "  Level  Alpha        RBAR       Index       Alpha";
const std::string kDistanceHeading = "    Level    F         Index        MSE";

// A full square matrix of variables V1... as a matrix file.
std::vector<std::string> square_file(int number, const std::vector<std::vector<double>>& rows) {
    std::vector<std::string> lines = {"MATRIX," + std::to_string(number)};
    std::string names = "NAMES";
    for (std::size_t j = 1; j <= rows.size(); ++j) names += ",V" + std::to_string(j) + " X" + std::to_string(j);
    lines.push_back(names);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line = "V" + std::to_string(i + 1) + " X" + std::to_string(i + 1);
        for (const double value : rows[i]) {
            char field[32];
            // Seventeen significant digits bring a double back unchanged from text, so the
            // clustering works on the very values given here.
            std::snprintf(field, sizeof field, ",%.17g", value);
            line += field;
        }
        lines.push_back(line);
    }
    return lines;
}

// Fixture E: six points in the plane; their distances, squared or not.
std::vector<std::vector<double>> fixture_e(bool squared) {
    // The points form a group near the origin (1, 2 and 6), a close pair (3 and 4) and a lone
    // point 5. Points 3 and 4 differ by 0.6 and 0.8, a squared distance of 1.00; points 1 and 2 by
    // 1 and 0.2, which gives 1.04. That fixes the first two merges.
    const double points[6][2] = {{0, 0}, {1, 0.2}, {5, 4.1}, {5.6, 3.3}, {9.4, 0.3}, {0.3, 1.4}};
    std::vector<std::vector<double>> rows(6, std::vector<double>(6));
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            const double dx = points[i][0] - points[j][0];
            const double dy = points[i][1] - points[j][1];
            rows[i][j] = squared ? dx * dx + dy * dy : std::sqrt(dx * dx + dy * dy);
        }
    }
    return rows;
}

class VariablesTest : public ClusterTest {
protected:
    // The number of clusters in I5, then a blank.
    static bool is_step_line(const std::string& line) {
        // The number fills indexes 0 to 4, so index 5 must be blank. A diagram row such as "
        // 6" also has a blank there, but its number stands at index 7 and the test on the first
        // nonblank turns it away.
        if (line.size() < 6 || line[5] != ' ') return false;
        const std::size_t digits = line.find_first_not_of(' ');
        return digits >= 1 && digits < 5 &&
               std::all_of(line.begin() + static_cast<std::ptrdiff_t>(digits), line.begin() + 5,
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    }
    // The step lines of the run since `from`: the lines under the heading
    // that start with the number of clusters.
    std::vector<std::string> step_lines(std::size_t from, const std::string& heading) const {
        std::vector<std::string> lines = printed_since(from);
        std::vector<std::string> steps;
        // Without the heading the search ends at once and the list is empty, which the refused
        // runs rely on. Headings repeated on later pages and blank lines are passed over because
        // they are no step lines.
        auto at = std::find(lines.begin(), lines.end(), heading);
        for (; at != lines.end(); ++at) {
            // The diagram title or an error line ends the table of steps.
            if (at->starts_with("  Cluster Diagram") || at->starts_with(" *****")) break;
            if (is_step_line(*at)) steps.push_back(*at);
        }
        return steps;
    }
    // The Index column of the step lines.
    std::vector<std::string> indexes(std::size_t from, const std::string& heading, std::size_t column) const {
        std::vector<std::string> values;
        for (const std::string& line : step_lines(from, heading)) {
            std::istringstream words(line);
            std::vector<std::string> fields;
            for (std::string word; words >> word;) fields.push_back(word);
            // A step line with too few words makes at() throw, which fails the test instead of
            // reading past the end.
            values.push_back(fields.at(column));
        }
        return values;
    }
};

// X1 and X2 merge first, at 0.9, with alpha 2 x 0.9 / (1 + 0.9) = 0.94737. X3 then joins at the
// smaller of its links 0.5 and 0.7 under MAX and at the larger under MIN. The three together have
// a mean correlation of 0.7, so alpha is 3 x 0.7 / (1 + 2 x 0.7) = 0.87500 whichever type is used.
// The level's own alpha follows from RBAR in the same way: two clusters at 0.5 give 1.0 / 1.5 =
// 0.66667.
TEST_F(VariablesTest, ThreeVariables) {
    matrix_file(square_file(130, {{1, 0.9, 0.5}, {0.9, 1, 0.7}, {0.5, 0.7, 1}}), "three.mat");
    struct Case {
        std::string type;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"MAX",
         {"    2   0.66667     0.50000     0.90000     0.94737", "    1   0.00000     0.00000     0.50000     0.87500"}},
        {"MIN",
         {"    2   0.66667     0.50000     0.90000     0.94737", "    1   0.00000     0.00000     0.70000     0.87500"}},
        // ALPH: the Index is the new cluster's alpha.
        {"ALPH",
         {"    2   0.66667     0.50000     0.94737     0.94737", "    1   0.00000     0.00000     0.87500     0.87500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The run status outlives a run, so it is reset here; aborted() then speaks for this case
        // and not for an earlier one.
        core::run_status() = core::RunStatus{};
        const std::size_t from = mark();
        run({"Three variables", "MATRIX=130 TYPE=" + c.type});
        ASSERT_FALSE(aborted());
        EXPECT_EQ(step_lines(from, kAlphaHeading), c.lines);
    }
}

TEST_F(VariablesTest, EqualLinksMergeTheLastPairFirst) {
    // With the three links equal, the order of merging depends on how ties are settled. Taking the
    // first pair instead would join places 1 and 2 in the row of level 2.
    matrix_file(square_file(131, {{1, 0.4, 0.4}, {0.4, 1, 0.4}, {0.4, 0.4, 1}}), "equal.mat");
    run({"Equal links", "MATRIX=131 TYPE=MAX"});
    ASSERT_FALSE(aborted());
    // (3, 2) first: the junction of level 2 is variable 2.
    EXPECT_EQ(lines_after("   Clusters", 4),
              (std::vector<std::string>{"       3       .     .     .", "       2       .     XXXXXXX",
                                        "       1       XXXXXXXXXXXXX", "  VARIABLE:    1     2     3"}));
}

TEST_F(VariablesTest, FixtureRByEachMethod) {
    write_fixture_r();
    // The step to five clusters is the same under MAX and MIN: the strongest pair merges at
    // 0.97838, with alpha 2 x 0.97838 / 1.97838 = 0.98907.
    const std::string max_first = "    5   0.94156     0.76315     0.97838     0.98907";
    const std::vector<std::string> min_lines = {
        max_first,
        "    4   0.84919     0.58467     0.94851     0.98327",
        "    3   0.70236     0.44027     0.93015     0.98123",
        "    2   0.49598     0.32977     0.92051     0.98117",
        "    1   0.00000     0.00000     0.88701     0.97671",
    };
    // VECT and ALPH merge in the same order as MIN here, so their lines differ from MIN's in the
    // Index alone. That number takes the 7 characters from index 32; a change in the column widths
    // of the step lines must be followed here.
    auto with_index = [&](const std::vector<std::string>& indexes) {
        std::vector<std::string> lines = min_lines;
        for (std::size_t i = 0; i < lines.size(); ++i) lines[i].replace(32, 7, indexes[i]);
        return lines;
    };
    struct Case {
        std::string statement;
        std::vector<std::string> lines;
    };
    // MAXP reverses V4 and V6, which makes every correlation positive.
    const Case cases[] = {
        {"TYPE=MAX ABS VARS=V1-V6",
         {max_first, "    4   0.92740     0.76155     0.93015     0.96381",
          "    3   0.87361     0.69733     0.90378     0.97114", "    2   0.49598     0.32977     0.85176     0.98117",
          "    1   0.00000     0.00000     0.73393     0.97671"}},
        {"TYPE=MIN ABS VARS=V1-V6", min_lines},
        {"TYPE=VECT ABS VARS=V1-V6", with_index({"0.97838", "0.94308", "0.92143", "0.91240", "0.82923"})},
        {"TYPE=ALPH ABS VARS=V1-V6", with_index({"0.98907", "0.98327", "0.98123", "0.98117", "0.97671"})},
        {"TYPE=MIN MAXP VARS=V1-V6", min_lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        core::run_status() = core::RunStatus{};
        const std::size_t from = mark();
        run({"Fixture R", c.statement});
        ASSERT_FALSE(aborted());
        EXPECT_TRUE(printed_in_order({"", "", "  Cluster", kAlphaHeading}, from));
        EXPECT_EQ(step_lines(from, kAlphaHeading), c.lines);
        // The message has to appear in the MAXP case and stay away in the others; comparing the
        // two truth values checks both.
        EXPECT_EQ(printed_since_has(from, " The following rows/columns had the signs of their entries reversed:"),
                  c.statement.find("MAXP") != std::string::npos);
    }
    EXPECT_EQ(lines_after(" The following rows/columns had the signs of their entries reversed:", 1),
              (std::vector<std::string>{"  4 6"}));

    // MAX's diagram: final order 1 6 3 4 5 2.
    core::run_status() = core::RunStatus{};
    const std::size_t from = mark();
    run({"Fixture R", "TYPE=MAX ABS VARS=V1-V6"});
    EXPECT_TRUE(printed_in_order({"  Cluster Diagram", "   Clusters"}, from));
    // A run of X ties together the variables below it. Read downwards, 4 and 5 join first, then 1
    // and 6, then 3 joins 1 and 6, then these two groups meet, and 2 comes last. The final order
    // places the members of a cluster side by side, so no run has to cross a stranger.
    EXPECT_EQ(lines_after("   Clusters", 7, from),
              (std::vector<std::string>{
                  "       6       .     .     .     .     .     .",
                  "       5       .     .     .     XXXXXXX     .",
                  "       4       XXXXXXX     .     XXXXXXX     .",
                  "       3       XXXXXXXXXXXXX     XXXXXXX     .",
                  "       2       XXXXXXXXXXXXXXXXXXXXXXXXX     .",
                  "       1       XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
                  "  VARIABLE:    1     6     3     4     5     2",
              }));
}

TEST_F(VariablesTest, FixtureEDistances) {
    matrix_file(square_file(132, fixture_e(true)), "squared.mat");
    // The Index is the squared distance between the centroids that merge. Points 1 and 2 have
    // their centroid at (0.5, 0.1), and point 6 at (0.3, 1.4) lies 0.04 + 1.69 = 1.73 away. The
    // MSE is the mean squared distance of a cluster's points from its centroid: for 3 and 4, 0.25
    // each way.
    const std::vector<std::string> centroid = {
        "    5    34.028     1.00000     0.25000", "    4    41.446     1.04000     0.26000",
        "    3    38.373     1.73000     0.55778", "    2     6.116    28.37000     6.47111",
        "    1     0.000    42.98889    14.26167"};
    std::size_t from = mark();
    run({"Fixture E", "MATRIX=132 DISS TYPE=CENT"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({"", "", "   Cluster", kDistanceHeading, ""}, from));
    EXPECT_EQ(step_lines(from, kDistanceHeading), centroid);

    // MEAN merges in the same order, its Index the new cluster's MSE.
    core::run_status() = core::RunStatus{};
    from = mark();
    run({"Fixture E", "MATRIX=132 DISS TYPE=MEAN"});
    ASSERT_FALSE(aborted());
    std::vector<std::string> mean = centroid;
    // The 11 characters from 28 hold the MSE, those from 16 the Index; both fields end on the last
    // digit, so the copy keeps the columns aligned, also for a wide value such as 14.26167.
    for (std::string& line : mean) line.replace(16, 11, line.substr(28, 11));
    EXPECT_EQ(step_lines(from, kDistanceHeading), mean);

    // On plain distances MAX and MIN are complete and single linkage.
    matrix_file(square_file(133, fixture_e(false)), "plain.mat");
    // Point 6 joins 1 and 2 at its larger distance under MAX, the root of 2.05 = 1.43178, and at
    // its smaller one under MIN, the root of 1.93 = 1.38924. Likewise point 5 joins 3 and 4 at
    // 5.81378 or at 4.84149.
    const std::pair<std::string, std::vector<std::string>> linkages[] = {
        {"MAX", {"1.00000", "1.01980", "1.43178", "5.81378", "9.40479"}},
        {"MIN", {"1.00000", "1.01980", "1.38924", "4.84149", "5.42033"}},
    };
    for (const auto& [type, heights] : linkages) {
        SCOPED_TRACE(type);
        core::run_status() = core::RunStatus{};
        from = mark();
        run({"Fixture E", "MATRIX=133 DISS TYPE=" + type});
        ASSERT_FALSE(aborted());
        // MAX and MIN print the alpha heading for distances too, hence word 3 and not word 2.
        EXPECT_EQ(indexes(from, kAlphaHeading, 3), heights);
    }
}

// Alpha comes from the variances on the diagonal: for V1 and V2 it is 2 x 2.4 / (3.7 + 2.4) =
// 0.78689, and for the three 1.5 x 5.4 / (5.2 + 5.4) = 0.76415. Taking the diagonal as 1 would
// give the first pair 2.4 / 2.2, which is more than 1.
TEST_F(VariablesTest, CovarianceAlphaUsesTheRealTraces) {
    matrix_file(square_file(134, {{2.7, 1.2, 0.9}, {1.2, 1.0, 0.6}, {0.9, 0.6, 1.5}}), "cov.mat");
    run({"Covariances", "MATRIX=134 TYPE=ALPH"});
    ASSERT_FALSE(aborted());
    EXPECT_EQ(indexes(0, kAlphaHeading, 3), (std::vector<std::string>{"0.78689", "0.76415"}));
    EXPECT_EQ(indexes(0, kAlphaHeading, 4), (std::vector<std::string>{"0.78689", "0.76415"}));
}

TEST_F(VariablesTest, NothingToMerge) {
    struct Case {
        std::string what;
        std::vector<std::vector<double>> rows;
        std::string type;
        std::vector<std::string> steps;
        std::string message;
    };
    const Case cases[] = {
        {"one variable", {{1}}, "MAX", {}, " ***** At least 2 variables needed for clustering of variables"},
        // V3 has no variance: no criterion with it is a number.
        {"zero variance",
         {{1, 0.5, 0}, {0.5, 1, 0}, {0, 0, 0}},
         "VECT",
         {"    2   0.00000     0.00000     0.50000     0.66667"},
         " ***** No clusters can be merged with the Central vector method"},
    };
    // Matrix numbers count up from 135, one for each case. 137 belongs to the page test below, so
    // a third case would need other numbers.
    int number = 135;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::run_status() = core::RunStatus{};
        matrix_file(square_file(number, c.rows), "refused.mat");
        const std::size_t from = mark();
        // The number moves on only after the matrix file and the statement have both used it.
        run({"Refused", "MATRIX=" + std::to_string(number++) + " TYPE=" + c.type});
        EXPECT_TRUE(aborted());
        // The refusal for zero variance comes in the middle of the work: V1 and V2 have merged and
        // their line is printed before V3 stops the run. With one variable not even the heading
        // appears.
        EXPECT_EQ(step_lines(from, kAlphaHeading), c.steps);
        EXPECT_TRUE(printed_since_has(from, c.message));
        EXPECT_EQ(printed_since_has(from, kAlphaHeading), !c.steps.empty());
        EXPECT_FALSE(printed_since_has(from, "  Cluster Diagram"));
    }
}

TEST_F(VariablesTest, HeadingRepeatsAtTheFootOfAPage) {
    // 25 points on a line, squared distances: 24 steps on pages of 20 lines.
    std::vector<std::vector<double>> rows(25, std::vector<double>(25));
    // The points lie at i to the power 1.5, so the gaps between neighbours keep growing: 1, 1.83,
    // 2.37 and so on. Even spacing would fill the matrix with ties.
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j) rows[i][j] = std::pow(std::pow(i, 1.5) - std::pow(j, 1.5), 2);
    matrix_file(square_file(137, rows), "line.mat");
    core::session_settings().PageLength = 20;
    run({"Short pages", "MATRIX=137 DISS TYPE=CENT"});
    ASSERT_FALSE(aborted());
    EXPECT_EQ(step_lines(0, kDistanceHeading).size(), 24u);
    // Every page of steps opens with the heading, and a step line follows it.
    const std::vector<std::string> lines = printed();
    int headings = 0;
    for (auto at = lines.begin(); at != lines.end(); ++at) {
        if (*at != kDistanceHeading) continue;
        ++headings;
        // The heading takes two lines and a blank one, and a page break must not split them. The
        // steps start two lines below the line found here.
        EXPECT_EQ(*(at - 1), "   Cluster");
        EXPECT_EQ(*(at + 1), "");
        EXPECT_TRUE((at + 2)->starts_with("   ")) << *(at + 2);
    }
    // Twenty-four steps cannot fit on one page of 20 lines, so at least one repeat is certain; the
    // loop above would pass unnoticed if no heading were found.
    EXPECT_GE(headings, 2);
}

// These tests hand a merge history straight to the diagram printer, without a CLUSTER run, so that
// the layout can be checked for chosen numbers of variables and page sizes.
class DiagramTest : public ClusterTest {
protected:
    // The variables 1..n in order, each merge joining the last two clusters:
    // the junction of the merge from k clusters is place k - 1.
    static std::vector<int> chain_junctions(int n) {
        // The vector is indexed by the number of clusters before the merge, from 2 to n; elements
        // 0 and 1 are filler. For n = 3 it is 0, 0, 1, 2: the first merge closes the gap after
        // place 2, the next the gap after place 1.
        std::vector<int> junctions(static_cast<std::size_t>(n) + 1, 0);
        for (int k = 2; k <= n; ++k) junctions[static_cast<std::size_t>(k)] = k - 1;
        return junctions;
    }
    static std::vector<int> one_to(int n) {
        std::vector<int> numbers(static_cast<std::size_t>(n));
        std::iota(numbers.begin(), numbers.end(), 1);
        return numbers;
    }
    // A block or page of the diagram closes with one such line, so their count is the count of
    // blocks.
    std::vector<std::string> variable_lines() const {
        std::vector<std::string> found;
        for (const std::string& line : printed())
            if (line.starts_with("  VARIABLE:")) found.push_back(line);
        return found;
    }
};

TEST_F(DiagramTest, TwoVariables) {
    print_cluster_diagram(chain_junctions(2), one_to(2), one_to(2));
    EXPECT_EQ(lines_after("   Clusters", 3),
              (std::vector<std::string>{"       2       .     .", "       1       XXXXXXX",
                                        "  VARIABLE:    1     2"}));
    // Positions from 1: "." at 16 and 22, "X" from 16 to 22, numbers ending there.
    const std::string two = lines_after("   Clusters", 1).at(0);
    EXPECT_EQ(two.find('.'), 15u);
    EXPECT_EQ(two.rfind('.'), 21u);
}

TEST_F(DiagramTest, WidePagesTakeTwentyPlacesThenTwentyOne) {
    core::session_settings().PageWidth = 140;
    print_cluster_diagram(chain_junctions(40), one_to(40), one_to(40));
    const std::vector<std::string> blocks = variable_lines();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].ends_with("    19    20"));
    // The label takes 11 characters, the first number 5 and each further number 6. Twenty places
    // make 130 characters. The second block repeats variable 20 ahead of 21 to 40, so it has 21
    // places and 136 characters, still within the page of 140.
    EXPECT_EQ(blocks[0].size(), 11u + 5u + 19u * 6u);
    EXPECT_TRUE(blocks[1].starts_with("  VARIABLE:   20    21"));
    EXPECT_EQ(blocks[1].size(), 11u + 5u + 20u * 6u);
    EXPECT_EQ(count_of("  Cluster Diagram - continued"), 1);
}

TEST_F(DiagramTest, LongDiagramsGoOnOverPages) {
    core::session_settings().PageLength = 9;  // four rows a page
    print_cluster_diagram(chain_junctions(6), one_to(6), one_to(6));
    // Levels 6-3, 2-1: each page closes with the variables and the next
    // opens with the continued title.
    EXPECT_EQ(variable_lines().size(), 2u);
    EXPECT_TRUE(printed_in_order({"  Cluster Diagram", "   Clusters", "       6       .     .     .     .     .     .",
                                  "       5       .     .     .     .     XXXXXXX",
                                  "       4       .     .     .     XXXXXXXXXXXXX",
                                  "       3       .     .     XXXXXXXXXXXXXXXXXXX",
                                  "  VARIABLE:    1     2     3     4     5     6", "  Cluster Diagram - continued",
                                  "   Clusters", "       2       .     XXXXXXXXXXXXXXXXXXXXXXXXX"}));
    // The second page has room for four rows but two levels are left; a row 0 would show that the
    // printer filled the page instead of stopping at level 1.
    for (const std::string& line : printed()) EXPECT_FALSE(line.starts_with("       0")) << line;
}

TEST_F(DiagramTest, TinyPagesShowARowEach) {
    // Nine lines hold four rows, so five go to the titles and the variables. Five lines leave no
    // room at all, and the printer must still put out one row a page or it would not advance:
    // three levels, three pages, two of them continued.
    core::session_settings().PageLength = 5;
    print_cluster_diagram(chain_junctions(3), one_to(3), one_to(3));
    EXPECT_EQ(variable_lines().size(), 3u);
    EXPECT_EQ(count_of("  Cluster Diagram - continued"), 2);
    EXPECT_EQ(count_of("       1       XXXXXXXXXXXXX"), 1);
}

}  // namespace
}  // namespace kalv::scaling
