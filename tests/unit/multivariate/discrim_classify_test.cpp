// DISCRIM's classification: the nearest centroid with equal or observed
// priors, and the classification matrix of fixture I30.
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

TEST(DiscrimClassification, MatrixOfActualAndPredictedGroups) {
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {1, 1}, {1, 2}, {2, 2}, {3, 1}, {3, 3}, {3, 3}, {3, 3}};
    const std::vector<double> m = discrim_classification_matrix(cases, 3);
    EXPECT_EQ(row_of(m, 3, 0), (std::vector<double>{2, 1, 0, 3, 100.0 * 2 / 3}));
    EXPECT_EQ(row_of(m, 3, 1), (std::vector<double>{0, 1, 0, 1, 100}));
    EXPECT_EQ(row_of(m, 3, 2), (std::vector<double>{1, 0, 3, 4, 75}));
    EXPECT_EQ(row_of(m, 3, 3), (std::vector<double>{3, 2, 3, 8, 75}));

    // A group without a classified case: row sum 0, 0 percent correct; no case at all: 0 overall.
    const std::vector<std::pair<int, int>> second_only = {{2, 2}, {2, 1}};
    const std::vector<double> empty_group = discrim_classification_matrix(second_only, 2);
    EXPECT_EQ(row_of(empty_group, 2, 0), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(row_of(empty_group, 2, 2), (std::vector<double>{1, 1, 2, 50}));
    const std::vector<double> none = discrim_classification_matrix({}, 2);
    EXPECT_EQ(row_of(none, 2, 2), (std::vector<double>{0, 0, 0, 0}));
}

// Three groups of 15 around the corners of a triangle of side 10, SD 1
// (G, X, Y; X and Y with three decimals): apart on the two functions
// together, not on the first alone.
const std::vector<std::string> kTriangle = {
    " 1 -1179 -1148", " 2 10669 -2294", " 3  4857  6404", " 1  1101   203", " 2 11356  -504", " 3  5398  8374",
    " 1  -738   145", " 2  8743  -355", " 3  5697  8718", " 1  -410  2189", " 2 10058  -587", " 3  5160  8137",
    " 1  -385  -350", " 2 12025    23", " 3  5176  9334", " 1  2017  -224", " 2  9376  2475", " 3  3540  8293",
    " 1   667  2284", " 2  9050 -2428", " 3  5662  8138", " 1  -387   461", " 2 10224   291", " 3  4569  9949",
    " 1  1505    32", " 2  9548   733", " 3  5478  7620", " 1  -460  1049", " 2  9904  -329", " 3  5212  8626",
    " 1    -2 -1931", " 2 11749   199", " 3  4123  9640", " 1   309    18", " 2 11048  2261", " 3  5554 10245",
    " 1  2157 -1021", " 2  9477   776", " 3  3292  8393", " 1  1293  1043", " 2 10579 -1895", " 3  7351  9211",
    " 1   767   495", " 2  8284 -1435", " 3  3783 10578"
};

TEST_F(DiscrimTest, SeparatedGroupsAreClassifiedWhateverTheOrderOfTheirCentroids) {
    write_dictionary({
        {1, 'C', 1, 2, 0, 1500000000, 1600000000, "G"},
        {2, 'C', 3, 6, 3, 1500000000, 1600000000, "X"},
        {3, 'C', 9, 6, 3, 1500000000, 1600000000, "Y"},
    });
    write_text_data(kTriangle);
    // Every order of the groups puts their centroids on the first function
    // in another order; R's MASS::lda classifies all 45 cases right.
    for (const char* groups : {"1$a/2$b/3$c", "1$a/3$b/2$c", "2$a/1$b/3$c", "2$a/3$b/1$c", "3$a/1$b/2$c",
                               "3$a/2$b/1$c"}) {
        SCOPED_TRACE(groups);
        const std::size_t from = mark();
        run({"Triangle", std::string("VARS=V2,V3 GROUP=(V1=") + groups + ")"});
        ASSERT_FALSE(aborted());
        EXPECT_TRUE(printed_in_order({" Group a|      15|       0|       0|      15|     100|",
                                      " Group b|       0|      15|       0|      15|     100|",
                                      " Group c|       0|       0|      15|      15|     100|",
                                      " Totals |      15|      15|      15|      45|     100|"},
                                     from));
    }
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
        // R: lda(X, h) and lda(X, h, prior = c(.5, .5)), h 1 for Setosa and Versicolor.
        {"PROP",
         {" Group A|      18|       2|      20|      90|", " Group B|       0|      10|      10|     100|",
          " Totals |      18|      12|      30|      93|", " Above table based on actual group size."}},
        {"EQUAL",
         {" Group A|      17|       3|      20|      85|", " Group B|       0|      10|      10|     100|",
          " Totals |      17|      13|      30|      90|", " Above table based on expected equal group size."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priors);
        const std::size_t from = mark();
        run({"Iris", "VARS=V1-V4 GROUP=(V5=1-2$A/3$B) " + c.priors});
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
