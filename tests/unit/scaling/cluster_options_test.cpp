// CLUSTER's option statement: the keyword slots, the checks, the cluster
// ranges after the read, the correlation request, the label defaults and the
// run description.
#include "cluster_test_fixture.h"

#include "core/shared_text.h"
#include "resources/cluster_keywords.h"

namespace kalv::scaling {
namespace {

using namespace resources;

// A matrix of `rows` objects on one variable, values 1, 2, 4, 8, ...
std::vector<std::string> objects_file(int number, int rows) {
    std::vector<std::string> lines = {"MATRIX," + std::to_string(number), "TITLE,ROWS", "NAMES,V1 X"};
    double value = 1.0;
    // Row i gets 1.5 to the power i - 1, so no two objects coincide and there are as many distinct
    // objects as rows. That matters to the range test, which asks for up to one cluster per
    // object.
    for (int i = 1; i <= rows; ++i, value *= 1.5)
        lines.push_back("V" + std::to_string(i) + " O" + std::to_string(i) + "," + std::to_string(value));
    return lines;
}

// Parses the option text directly, without running the command, and reads the slots that the
// command's code relies on. The second half parses a statement without keywords to fix the
// defaults.
TEST(ClusterKeywords, SlotsMatchTheTable) {
    core::OptionValues values;
    core::begin_option_parse(200);
    core::shared_text().StatementText =
        "VARS=V1-V3 PRINT=(MAT,STAN) MATRIX=4 TYPE=FUZZ MDVAL= -1.5 DIST=CITY MINC=3 MAXC=7 "
        "dissimilarities STAND SQUARE ABS MAXP DELETE=CASES RECODE=2 WT=6";
    core::parse_option_text(ClusterKeywordTable, values);
    ASSERT_FALSE(values.Cancelled);
    // A numeric keyword's slot holds a position among the parsed values, so reading it takes two
    // steps. Keywords that choose from a list keep the number of the choice in the slot itself.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    // A list takes two slots, the position of its first element and its length. V1-V3 is expanded
    // to three entries, so the third is at the start plus 2.
    EXPECT_EQ(values.slot(kClusterVariablesSlot + 1), 3);
    EXPECT_EQ(values.variable_at(values.slot(kClusterVariablesSlot) + 2), 3);
    // PRINT has one slot for each of its choices, in table order, so several can be on at once.
    EXPECT_EQ(values.slot(kClusterPrintSlot), 0);      // TRAC
    EXPECT_EQ(values.slot(kClusterPrintSlot + 1), 1);  // MAT
    EXPECT_EQ(values.slot(kClusterPrintSlot + 2), 0);  // DISS
    EXPECT_EQ(values.slot(kClusterPrintSlot + 3), 1);  // STAN
    EXPECT_EQ(integer(kClusterMatrixSlot), 4);
    EXPECT_EQ(values.slot(kClusterTypeSlot), kFuzzyMethod);
    // The second slot tells whether a code was given at all, which the value cannot do, since any
    // number may serve as the code.
    EXPECT_EQ(values.slot(kClusterMissingSlot + 1), 1);
    EXPECT_DOUBLE_EQ(values.real_at(values.slot(kClusterMissingSlot)), -1.5);
    EXPECT_EQ(values.slot(kClusterDistanceSlot), kCityBlock);
    EXPECT_EQ(integer(kClusterMinimumSlot), 3);
    EXPECT_EQ(integer(kClusterMaximumSlot), 7);
    // Given in lower case and spelled out in the statement, which the parser has to accept as well
    // as DISS.
    EXPECT_EQ(values.slot(kClusterElementsSlot), kDissimilarities);
    for (int slot : {kClusterStandardizeSlot, kClusterSquareSlot, kClusterAbsoluteSlot, kClusterMaximizeSlot})
        EXPECT_EQ(values.slot(slot), 1) << slot;
    // The second choice, case-wise; pair-wise is the first and the default.
    EXPECT_EQ(values.slot(kClusterDeleteSlot), 2);
    EXPECT_EQ(integer(kClusterRecodeSlot), 2);
    EXPECT_EQ(integer(kClusterWeightSlot), 6);

    // Defaults: MAX, euclidean, similarities, pair-wise, 2 to 20 clusters, no MD.
    core::OptionValues defaults;
    core::begin_option_parse(200);
    core::shared_text().StatementText = "";
    core::parse_option_text(ClusterKeywordTable, defaults);
    EXPECT_EQ(defaults.slot(kClusterTypeSlot), kMaximumMethod);
    EXPECT_EQ(defaults.slot(kClusterDistanceSlot), kEuclidean);
    EXPECT_EQ(defaults.slot(kClusterElementsSlot), kSimilarities);
    EXPECT_EQ(defaults.slot(kClusterDeleteSlot), 1);
    // Defaults are stored like given values, so the same two-step reading works when the keyword
    // is absent.
    EXPECT_EQ(defaults.integer_at(defaults.slot(kClusterMinimumSlot)), 2);
    EXPECT_EQ(defaults.integer_at(defaults.slot(kClusterMaximumSlot)), 20);
    // Zero here means that no code was given, and in the list length below that no variables were
    // named.
    EXPECT_EQ(defaults.slot(kClusterMissingSlot + 1), 0);
    EXPECT_EQ(defaults.slot(kClusterVariablesSlot + 1), 0);
}

// Wide enough for the longest refusal.
class ClusterOptionsTest : public ClusterTest {
protected:
    ClusterOptionsTest() : ClusterTest(132) {}
};

TEST_F(ClusterOptionsTest, ChecksRefuseOrAcceptTheStatement) {
    struct Case {
        std::string statement;
        std::string refusal;  // empty: accepted, the matrix is read
    };
    // The count for TYPE=MONO is taken from VARS=: two named variables are refused, yet the same
    // two-column matrix passes when VARS= is left out. Matrix 999 is refused like raw data, whose
    // elements are correlations, even though DISS is given.
    const Case cases[] = {
        {"MATRIX=1 TYPE=MONO VARS=V1,V2", "You need to specify at least 3 variables."},
        {"MATRIX=1 TYPE=MONO", ""},
        {"MATRIX=999 DISS TYPE=CENT", "Centroid method method not possible if matrix elements are similarities"},
        // Raw data are correlations too.
        {"TYPE=CENT DISS", "Centroid method method not possible if matrix elements are similarities"},
        {"MATRIX=1 TYPE=ALPH DISS", "Alpha method method not possible if matrix elements are dissimilarities"},
        {"MATRIX=1 TYPE=VECT DISS",
         "Central vector method method not possible if matrix elements are dissimilarities"},
        {"MATRIX=1 TYPE=MEAN", "Using Mean method method not possible if matrix elements are similarities"},
        {"MATRIX=1 TYPE=MONO DISS",
         "Monothetic analysis method not possible if matrix elements are dissimilarities"},
        {"MATRIX=1 TYPE=CENT DISS", ""},
        {"MATRIX=1 TYPE=ALPH", ""},
    };
    matrix_file(ten_objects_file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Every round ends aborted, so the status is reset to keep one case from deciding the
        // next.
        core::run_status() = core::RunStatus{};
        const std::size_t from = mark();
        run({"Checks", c.statement});
        // Accepted statements end aborted in this test too, so the line about the matrix being
        // used, not the status, tells acceptance from refusal.
        EXPECT_TRUE(aborted());
        if (c.refusal.empty()) {
            EXPECT_TRUE(printed_since_has(from, " Using matrix 1  TEN OBJECTS"));
        } else {
            EXPECT_TRUE(printed_since_has(from, " ***** " + c.refusal));
            // Nobody answers the replacement prompt: nothing is read.
            EXPECT_FALSE(printed_since_has(from, " Using matrix 1  TEN OBJECTS"));
        }
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(ClusterOptionsTest, ClusterRangesAfterTheRead) {
    struct Case {
        int rows;
        std::string counts;
        int minimum, maximum;
    };
    // A maximum below the minimum is raised to it, so 15 and 10 give 15 and 15. A maximum above
    // the number of rows is cut to it: 20 becomes 6, and the default 20 becomes 10 where only
    // MINC=0 is given. Values below 1 become 1.
    const Case cases[] = {
        {20, "MINC=15 MAXC=10", 15, 15},
        {6, "MINC=2 MAXC=20", 2, 6},
        {10, "MINC=0", 1, 10},
        {10, "MINC=-7 MAXC=-5", 1, 1},
    };
    int number = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts);
        core::run_status() = core::RunStatus{};
        // The number goes up before use, so the cases read matrices 31 to 34 and none meets an
        // earlier one's rows.
        matrix_file(objects_file(++number, c.rows));
        const std::size_t from = mark();
        run({"Ranges", "MATRIX=" + std::to_string(number) + " TYPE=PAM " + c.counts});
        // The run writes the corrected limits back to the shared options, and the listing has to
        // show the same numbers.
        EXPECT_EQ(cluster_options().min_clusters, c.minimum);
        EXPECT_EQ(cluster_options().max_clusters, c.maximum);
        EXPECT_TRUE(printed_since_has(from, " MIN clusters = " + std::to_string(c.minimum) +
                                                "   MAX clusters = " + std::to_string(c.maximum)));
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(ClusterOptionsTest, RawDataAskTheEngineForCorrelations) {
    struct Case {
        std::string statement;
        std::string request;
        std::string deletion_line;
    };
    // After 999 come the first variable, the number of variables, the recode set and the weight
    // variable, each four columns wide. V1,V2,V4 with WT=5 gives 1, 3 and 5; V2-V5 gives 2 and 4.
    // A count of -1 stands for every variable.
    const Case cases[] = {
        {"TYPE=PAM VARS=V1-V3", " 999   1   3   0   0FFFFFF", " Missing-data option: PAIR-WISE deletion"},
        {"TYPE=PAM DEL=PAIR VARS=V1,V2,V4 WT=5", " 999   1   3   0   5FFFFFF",
         " Missing-data option: PAIR-WISE deletion"},
        {"TYPE=PAM DELETE=CASES VARS=V2-V5", " 999   2   4   0   0FFFFFF",
         " Missing-data option: CASE-WISE deletion"},
        // Without VARS=, or with ALL, every variable of the dictionary.
        {"TYPE=PAM", " 999   1  -1   0   0FFFFFF", " Missing-data option: PAIR-WISE deletion"},
        {"TYPE=PAM VARS=ALL", " 999   1  -1   0   0FFFFFF", " Missing-data option: PAIR-WISE deletion"},
    };
    write_fixture_r();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        core::run_status() = core::RunStatus{};
        const std::size_t from = mark();
        run({"Raw data", c.statement});
        // The request is built again from the options the run left behind, so it shows what the
        // statement was turned into.
        EXPECT_EQ(core::format_correlation_request(cluster_correlation_request(cluster_options())),
                  c.request);
        EXPECT_TRUE(printed_since_has(from, c.deletion_line));
        // Reached only if the correlations came back and clustering started.
        EXPECT_TRUE(printed_since_has(from, " Number of representative objects: 2"));
        core::close_statement_unit(core::kMainRunfileUnit);
        free_both_sets();
    }
    // A recode set the engine does not know ends the command there.
    core::run_status() = core::RunStatus{};
    run({"Raw data", "TYPE=PAM RECODE=3 VARS=V1-V3"});
    // The recode number is passed on in the request as given; the run aborts only afterwards.
    EXPECT_EQ(core::format_correlation_request(cluster_correlation_request(cluster_options())),
              " 999   1   3   3   0FFFFFF");
    EXPECT_TRUE(aborted());
}

TEST_F(ClusterOptionsTest, BlankLabelsAndTitleGetDefaults) {
    // No title, no names: rows by position, columns by their variable numbers.
    matrix_file({"MATRIX,40", "NAMES,V3,R2", "V1,1,2", "V2,3,5", "V3,6,9"});
    run({"Labels", "MATRIX=40 TYPE=PAM VARS=V3,R2 PRINT=MAT"});
    // Four lines are the column heading and three rows. Rows are numbered from 001 by position,
    // while the columns show V3 and R2, the names used in VARS=.
    EXPECT_EQ(lines_after(" Input matrix - INPUT MATRIX", 4),
              (std::vector<std::string>{"        V3    R2", " 001  1.00  2.00", " 002  3.00  5.00",
                                        " 003  6.00  9.00"}));
    EXPECT_EQ(cluster_options().label_width, 3);

    // Beyond 999 rows the position takes the digits it needs (MAXD bounds
    // the rows a matrix may have, so it is raised to hold them).
    core::close_statement_unit(core::kMainRunfileUnit);
    core::run_status() = core::RunStatus{};
    core::session_settings().MaxMatrixDimension = 1000;
    std::vector<std::string> rows = {"MATRIX,41", "NAMES,V1"};
    // The values repeat from 0 to 6; row 1000 gets 1000 - 142 * 7 = 6, which is checked below.
    for (int i = 1; i <= 1000; ++i) rows.push_back("V" + std::to_string(i) + "," + std::to_string(i % 7));
    matrix_file(rows);
    const std::size_t from = mark();
    run({"Labels", "MATRIX=41 TYPE=PAM PRINT=MAT"});
    // The mark keeps the search within the second run, away from the rows of matrix 40.
    EXPECT_EQ(row(" 1000", from), (std::vector<std::string>{"6.00"}));
    // The fourth digit widens the label for the whole run, up from the usual three.
    EXPECT_EQ(cluster_options().label_width, 4);
}

TEST_F(ClusterOptionsTest, RunDescriptionHeadsTheListing) {
    matrix_file(ten_objects_file());
    run({"Run description", "MATRIX=1 TYPE=PAM MINC=2 MAXC=4 VARS=V1,V2"});
    // These five lines have to follow the matrix line directly and in this order, so an added or
    // dropped line fails the test.
    EXPECT_EQ(lines_after(" Using matrix 1  TEN OBJECTS", 5),
              (std::vector<std::string>{" Partition around medoids",
                                        " The input matrix consists of similarities with 2 variables and 10 objects",
                                        " Missing data value: 99.999", " Distances are euclidean",
                                        " MIN clusters = 2   MAX clusters = 4"}));

    struct Case {
        std::string statement;
        std::vector<std::string> lines;  // after the "Using matrix" line
    };
    // Fuzzy clustering keeps the medoid heading and adds its own line under it. The agglomerative
    // list runs on to the missing-value count to show that no line with cluster limits comes
    // between. A code of -9 is printed with three decimals.
    const Case cases[] = {
        {"MATRIX=1 TYPE=FUZZ STAND MD=-9 MINC=3 MAXC=3",
         {" Partition around medoids", " with fuzzy clustering",
          " The input matrix consists of similarities with 2 variables and 10 objects",
          " Missing data value: -9.000", " Distances are euclidean", " The input was standardized",
          " MIN clusters = 3   MAX clusters = 3"}},
        {"MATRIX=1 TYPE=MONO DIST=CITY",
         {" Monothetic analysis",
          " (Divisive hierarchical clustering for binary data using association analysis)",
          " The input matrix consists of similarities with 2 variables and 10 objects",
          " Missing data value: 99.999"}},
        {"MATRIX=1 TYPE=AGGL DIST=CITY",
         {" Agglomerative hierarchical clustering",
          " The input matrix consists of similarities with 2 variables and 10 objects",
          " Missing data value: 99.999", " Distances are city block", " Number of missing values found: 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Closed at the start of each round because the run above the table has already used the
        // unit.
        core::close_statement_unit(core::kMainRunfileUnit);
        core::run_status() = core::RunStatus{};
        const std::size_t from = mark();
        run({"Run description", c.statement});
        // As many lines are taken as the case lists, so whatever follows them is not checked. The
        // monothetic case therefore says nothing about a distance line after its last entry.
        EXPECT_EQ(lines_after(" Using matrix 1  TEN OBJECTS", static_cast<int>(c.lines.size()), from), c.lines);
    }
}

}  // namespace
}  // namespace kalv::scaling
