// Silhouettes: the plot of fixture O's partitions (widths from R's pam(),
// SOURCE.md of tests/e2e/cluster_partitioning), the star counts, the
// judgements and the neighbour on ties.
#include "cluster_test_fixture.h"

#include "scaling/cluster/silhouette.h"

namespace kalv::scaling {
namespace {

class SilhouetteTest : public ClusterTest {};

TEST_F(SilhouetteTest, PlotsOfTheTenObjects) {
    matrix_file(ten_objects_file());
    run({"Fixture O", "MATRIX=1 TYPE=PAM MINC=2 MAXC=4 VARS=V1,V2"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed();
    const auto first = std::find(lines.begin(), lines.end(), std::string(42, ' ') + "SILHOUETTES");
    ASSERT_NE(first, lines.end());
    // The heading, the scale from position 26 and the frame, then P01.
    EXPECT_EQ(*(first + 1), std::string(25, ' ') + "0   .1   .2   .3   .4   .5   .6   .7   .8   .9    1");
    EXPECT_EQ(*(first + 2), "   CLU  NEIG  S(I)       +----+----+----+----+----+----+----+----+----+----+");
    EXPECT_EQ(*(first + 3), "    1     2   0.90   P01 |" + std::string(44, '*') + "     |");
    EXPECT_EQ((first + 3)->size(), 76u);
    EXPECT_EQ(*(first + 4), "    1     2   0.85   P02 |" + std::string(42, '*') + std::string(7, ' ') + "|");
    EXPECT_EQ(*(first + 6), std::string(25, ' ') + "|" + std::string(49, ' ') + "|");
    EXPECT_TRUE(was_printed("        Cluster 1 has average silhouette width 0.86"));
    EXPECT_TRUE(was_printed("        Cluster 2 has average silhouette width 0.43"));
    EXPECT_TRUE(was_printed(" For the entire data set the average silhouette width is 0.56"));
    EXPECT_TRUE(was_printed(" indicating a reasonable structure was found."));

    // k = 3: cluster 2 by decreasing width, P05 and P10 nearest to cluster 3.
    EXPECT_EQ(lines_after("    1     2   0.81   P03 |" + std::string(40, '*') + std::string(9, ' ') + "|", 5),
              (std::vector<std::string>{
                  std::string(25, ' ') + "|" + std::string(49, ' ') + "|",
                  "    2     1   0.72   P04 |" + std::string(36, '*') + std::string(13, ' ') + "|",
                  "    2     3   0.69   P05 |" + std::string(34, '*') + std::string(15, ' ') + "|",
                  "    2     1   0.65   P06 |" + std::string(32, '*') + std::string(17, ' ') + "|",
                  "    2     3   0.20   P10 |" + std::string(10, '*') + std::string(39, ' ') + "|"}));
    EXPECT_TRUE(was_printed("        Cluster 3 has average silhouette width 0.77"));
    EXPECT_TRUE(was_printed(" For the entire data set the average silhouette width is 0.71"));
    EXPECT_TRUE(was_printed(" indicating a strong structure was found."));

    // k = 4: the singleton shows 0.00 and no stars, and counts 0.
    EXPECT_TRUE(was_printed("    4     2   0.00   P10 |" + std::string(49, ' ') + "|"));
    EXPECT_TRUE(was_printed("        Cluster 4 has average silhouette width 0.00"));
    EXPECT_TRUE(was_printed(" For the entire data set the average silhouette width is 0.62"));
}

TEST(SilhouetteRules, StarsAndJudgements) {
    const std::pair<double, int> stars[] = {{1.0, 49}, {0.5, 25}, {0.02, 1}, {0.01, 0}, {-0.3, 0}, {0.8966, 44}};
    for (const auto& [width, count] : stars) EXPECT_EQ(silhouette_stars(width), count) << width;
    const std::pair<double, std::string_view> judgements[] = {
        {0.71, "a strong"}, {0.51, "a reasonable"}, {0.26, "a weak and possibly artificial"},
        {0.25, "no substantial"}, {-0.2, "no substantial"}};
    for (const auto& [width, words] : judgements) EXPECT_EQ(silhouette_judgement(width), words) << width;
}

TEST_F(SilhouetteTest, TheLowerClusterIsTheNeighbourOnTies) {
    // Object 1 (cluster 1, with 2) lies at 4 from both other clusters.
    const std::vector<std::string> labels = {"A", "B", "C", "D"};
    //               (1,1) (2,1) (2,2) (3,1) (3,2) (3,3) (4,1) (4,2) (4,3) (4,4)
    const ObjectData data = packed_objects({0, 1, 0, 4, 5, 0, 4, 6, 9, 0}, 4, labels);
    const Silhouettes result = compute_silhouettes(data, 3, {1, 1, 2, 3});
    ASSERT_EQ(result.objects.size(), 4u);
    // Cluster 1 by decreasing width: B (0.80, neighbour C at 5) before A.
    EXPECT_EQ(result.objects[0].object, 2);
    EXPECT_EQ(result.objects[1].object, 1);
    EXPECT_EQ(result.objects[1].neighbour, 2);
    EXPECT_DOUBLE_EQ(result.objects[1].width, 1.0 - 1.0 / 4.0);
    // Singletons have width 0 and count 0 in both averages.
    EXPECT_EQ(result.objects[2].width, 0.0);
    EXPECT_EQ(result.cluster_widths[1], 0.0);
    EXPECT_DOUBLE_EQ(result.overall_width, (0.75 + (1.0 - 1.0 / 5.0)) / 4.0);
}

}  // namespace
}  // namespace kalv::scaling
