// DISCRIM's classification: assignment by rank with equal or observed block
// sizes, and the classification matrix of fixture I30.
#include "discrim_test_fixture.h"

#include "multivariate/discrim/discrim_analysis.h"

#include "core/files/file_assignment.h"
#include "support/failing_allocation.h"

#include <filesystem>

namespace kalv::multivariate {
namespace {

// Row r of a (G + 1) x (G + 2) column-major matrix.
std::vector<double> row_of(const std::vector<double>& matrix, int G, int r) {
    std::vector<double> row;
    for (int c = 0; c < G + 2; ++c) row.push_back(matrix[static_cast<std::size_t>(c * (G + 1) + r)]);
    return row;
}

TEST(DiscrimClassification, BlocksFromTheHighestScoreDown) {
    // Ten cases, scores 10 (group 3) down to 1 (group 1), three groups of three.
    std::vector<std::pair<double, int>> scored;
    const int actual[] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3};  // lowest score first
    for (int k = 0; k < 10; ++k) scored.emplace_back(k + 1.0, actual[k]);
    const std::vector<double> m = classify_discrim_scores(scored, 3, std::vector<int>{3, 3, 3});
    // The tenth (lowest) case goes to group 1 after the last block.
    EXPECT_EQ(row_of(m, 3, 0), (std::vector<double>{4, 0, 0, 4, 100}));
    EXPECT_EQ(row_of(m, 3, 1), (std::vector<double>{0, 3, 0, 3, 100}));
    EXPECT_EQ(row_of(m, 3, 2), (std::vector<double>{0, 0, 3, 3, 100}));
    EXPECT_EQ(row_of(m, 3, 3), (std::vector<double>{4, 3, 3, 10, 100}));

    // Observed sizes 10 and 30: the 30 highest scores are predicted group 2.
    scored.clear();
    for (int k = 0; k < 40; ++k) scored.emplace_back(k % 2 == 0 ? k : -k, k < 10 ? 1 : 2);
    const std::vector<double> proportional = classify_discrim_scores(scored, 2, std::vector<int>{10, 30});
    EXPECT_EQ(row_of(proportional, 2, 2)[0], 10);
    EXPECT_EQ(row_of(proportional, 2, 2)[1], 30);
    const std::vector<double> equal = classify_discrim_scores(scored, 2, std::vector<int>{20, 20});
    EXPECT_EQ(row_of(equal, 2, 2)[0], 20);
    EXPECT_EQ(row_of(equal, 2, 2)[1], 20);

    // Centroids not in the order of the groups (group 2 lowest, group 1
    // highest): the blocks follow the centroids, and every case is right.
    scored.clear();
    const int middle_first[] = {2, 2, 2, 2, 3, 3, 3, 1, 1, 1};  // lowest score first
    for (int k = 0; k < 10; ++k) scored.emplace_back(k + 1.0, middle_first[k]);
    const std::vector<double> unordered = classify_discrim_scores(scored, 3, std::vector<int>{3, 3, 3});
    EXPECT_EQ(row_of(unordered, 3, 3), (std::vector<double>{3, 4, 3, 10, 100}));

    // A group without a scored case: row sum 0, 0 percent correct; no case at all: 0 overall.
    const std::vector<double> empty_group = classify_discrim_scores({{2.0, 2}, {1.0, 2}}, 2, std::vector<int>{1, 1});
    EXPECT_EQ(row_of(empty_group, 2, 0), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(row_of(empty_group, 2, 2), (std::vector<double>{1, 1, 2, 50}));
    const std::vector<double> none = classify_discrim_scores({}, 2, std::vector<int>{0, 0});
    EXPECT_EQ(row_of(none, 2, 2), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(DiscrimTest, ClassificationMatrix) {
    write_iris();
    run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({
        " Classification Matrix (Actual cases in row categories classified into predicted column categories)",
        " Group Setosa    |        10|         0|         0|        10|       100|",
        " Group Versicolor|         0|        10|         0|        10|       100|",
        " Group Virginica |         0|         0|        10|        10|       100|",
        " Totals          |        10|        10|        10|        30|       100|",
        " Above table based on expected equal group size.",
    }));

    const struct {
        std::string priors;
        std::vector<std::string> lines;
    } cases[] = {
        {"PROP",
         {" Group A|      10|       0|      10|     100|", " Group B|       0|      20|      20|     100|",
          " Above table based on actual group size."}},
        {"EQUAL",
         {" Group A|      10|       0|      10|     100|", " Group B|       5|      15|      20|      75|",
          " Totals |      15|      15|      30|      83|", " Above table based on expected equal group size."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priors);
        const std::size_t from = mark();
        run({"Iris", "VARS=V1-V4 GROUP=(V5=1$A/2-3$B) " + c.priors});
        ASSERT_FALSE(aborted());
        EXPECT_TRUE(printed_in_order(c.lines, from));
    }
}

TEST_F(DiscrimTest, WithoutMemoryTheCommandGoesOnWithLess) {
    // No room for the centroids: a line says so in their place. No room for
    // the scores: no classification table and no SCORES file. Either way
    // the command ends normally.
    const std::string centroids = " Centroids in 2-dimensional discriminant space";
    const std::string centroid_line = " Insuffcient virtual memory for centroid calculation.";
    const std::string classification =
        " Classification Matrix (Actual cases in row categories classified into predicted column categories)";
    const std::string scores_line = " ***** Insufficient memory to compute classification matrix and scores.";
    struct Case {
        core::AllocationPoint point;
        bool centroids, classification;
    };
    const Case cases[] = {
        {core::AllocationPoint::DiscrimCentroids, false, true},
        {core::AllocationPoint::DiscrimScores, true, false},
    };
    write_iris();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centroids);
        std::filesystem::remove(path("scores.rec"));
        ASSERT_EQ(core::assign_file("SCORES", path("scores.rec")), core::AssignStatus::Done);
        const std::size_t from = mark();
        {
            const test_support::FailingAllocation failing(c.point);
            run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups + " SCORES"});
        }
        EXPECT_FALSE(aborted());
        EXPECT_EQ(printed_in_order({centroids}, from), c.centroids);
        EXPECT_EQ(printed_in_order({centroid_line}, from), !c.centroids);
        EXPECT_EQ(printed_in_order({classification}, from), c.classification);
        EXPECT_EQ(printed_in_order({scores_line}, from), !c.classification);
        EXPECT_EQ(std::filesystem::exists(path("scores.rec")), c.classification);
    }
}

}  // namespace
}  // namespace kalv::multivariate
