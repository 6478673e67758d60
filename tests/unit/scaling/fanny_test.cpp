// Fuzzy clustering on fixture O (numbers from R's fanny() with tol = 1e-6,
// SOURCE.md of tests/e2e/cluster_partitioning), its start, its limits and
// the closest hard clustering.
#include "cluster_test_fixture.h"

#include "scaling/cluster/fanny.h"

#include <cmath>
#include <sstream>

namespace kalv::scaling {
namespace {

// Tests reach the clustering in two ways: a whole command run whose listing is then searched, or
// an ObjectData built by ten_objects and handed straight to fuzzy_cluster and
// print_fuzzy_clustering. A `from` argument is a line position in the listing, which lets a test
// pick one clustering out of several.
class FannyTest : public ClusterTest {
protected:
    // The words of the first line starting with `prefix` after `from`.
    std::vector<std::string> words_of(const std::string& prefix, std::size_t from) const { return row(prefix, from); }

    // The iteration lines after the heading that follows `from`.
    std::vector<std::string> iterations(std::size_t from) const {
        // Only the first table at or after `from` is read, up to the next empty line. A missing
        // heading gives an empty vector instead of a failure, so callers notice it through their
        // own check of the size or content.
        const std::vector<std::string> lines = printed_since(from);
        auto at = std::find(lines.begin(), lines.end(), " ITERATION     OBJECTIVE FUNCTION");
        std::vector<std::string> found;
        if (at == lines.end()) return found;
        for (++at; at != lines.end() && !at->empty(); ++at) found.push_back(*at);
        return found;
    }

    ObjectData ten_objects(std::vector<std::string>& labels) {
        labels.clear();
        std::vector<double> x;
        for (const auto& point : kTenObjects) x.push_back(point.first);
        for (const auto& point : kTenObjects) x.push_back(point.second);
        // The zero in P01 to P09 matters because rows are looked up by prefix: " P1" would also
        // match the row of P10.
        for (int i = 1; i <= 10; ++i) labels.push_back("P" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        ObjectData data;
        data.n = 10;
        data.m = 2;
        // 55 is 10 * 11 / 2, the lower triangle with its diagonal. The vector gets its size before
        // the dissimilarities are computed into it, and the maximum is taken last because it reads
        // the filled values.
        data.dissimilarities.assign(55, 0.0);
        compute_object_dissimilarities(x, 10, 2, data.dissimilarities, labels);
        data.object_labels = labels;
        data.max_dissimilarity = max_dissimilarity(data.dissimilarities);
        return data;
    }
};

TEST_F(FannyTest, TenObjectsInTwoAndThreeClusters) {
    matrix_file(ten_objects_file());
    run({"Fixture O", "MATRIX=1 TYPE=FUZZ MINC=2 MAXC=3 VARS=V1,V2"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed();
    // When the heading is absent, find returns the end and `three` equals lines.size(), which the
    // ASSERT_LT below catches. Otherwise `three` serves as the `from` position for every check on
    // the second clustering.
    const auto three = static_cast<std::size_t>(
        std::find(lines.begin(), lines.end(), " Number of clusters: 3") - lines.begin());
    ASSERT_LT(three, lines.size());
    ASSERT_TRUE(was_printed(" Number of clusters: 2"));

    // Searching from 0 finds the table for two clusters, since MINC=2 is printed before MAXC=3.
    const std::vector<std::string> two_iterations = iterations(0);
    ASSERT_EQ(two_iterations.size(), 16u);
    EXPECT_EQ(two_iterations.front(), "     1             9.83383");
    EXPECT_EQ(two_iterations.back(), "    16             9.53621");
    // First column of the two-cluster table. Only P01 to P03 lie above one half, which is why the
    // hard clustering checked below has sizes 3 and 7; P06 with 0.4171 comes nearest to changing
    // sides.
    const std::vector<std::string> first = {"0.9428", "0.9147", "0.9156", "0.3607", "0.3110",
                                            "0.4171", "0.1434", "0.1255", "0.1912", "0.2643"};
    for (std::size_t i = 0; i < first.size(); ++i) {
        const std::vector<std::string> memberships = words_of(" " + std::string(i < 9 ? "P0" : "P") + std::to_string(i + 1), 0);
        ASSERT_EQ(memberships.size(), 2u) << i;
        EXPECT_EQ(memberships[0], first[i]) << i;
    }
    EXPECT_TRUE(was_printed(" Non-fuzzyness index of Libert 0.38"));
    EXPECT_TRUE(was_printed(" Partition coefficient of Dunn 0.70"));
    // For k clusters the normalized form of Dunn's F is (kF - 1) / (k - 1). It comes from the
    // unrounded F, so the printed 0.70 may go with 0.41; for three clusters, (3 * 0.75 - 1) / 2 =
    // 0.625 goes with 0.63.
    EXPECT_TRUE(was_printed(" Its normalized version 0.41"));
    EXPECT_EQ(lines_after("  Cluster    Size    Objects", 2),
              (std::vector<std::string>{"     1        3     P01 P02 P03",
                                        "     2        7     P04 P05 P06 P07 P08 P09 P10"}));
    EXPECT_EQ(lines_after(" Clustering vector", 1), (std::vector<std::string>{"    1   1   1   2   2   2   2   2   2   2"}));
    // The silhouettes of the hard clustering are PAM's for k = 2.
    EXPECT_TRUE(was_printed(" For the entire data set the average silhouette width is 0.56"));

    const std::vector<std::string> three_iterations = iterations(three);
    ASSERT_EQ(three_iterations.size(), 7u);
    EXPECT_EQ(three_iterations.back(), "     7             3.88182");
    // The largest of the three memberships is the second, so P10 ends in cluster 2, as the last
    // entry of the clustering vector below shows.
    EXPECT_EQ(words_of(" P10", three), (std::vector<std::string>{"0.2041", "0.4706", "0.3253"}));
    EXPECT_TRUE(printed_since_has(three, " Non-fuzzyness index of Libert 0.49"));
    EXPECT_TRUE(printed_since_has(three, " Partition coefficient of Dunn 0.75"));
    EXPECT_TRUE(printed_since_has(three, " Its normalized version 0.63"));
    EXPECT_EQ(lines_after(" Clustering vector", 1, three),
              (std::vector<std::string>{"    1   1   1   2   2   2   3   3   3   2"}));
}

TEST(FannyStart, BlocksOfNOverKObjects) {
    const std::vector<double> p = starting_memberships(10, 3);
    ASSERT_EQ(p.size(), 30u);
    // The memberships are stored cluster by cluster, ten objects at a time, while i and v count
    // from 1: object 4 in cluster 2 is at index 10 + 4 - 1 = 13.
    const auto at = [&p](int i, int v) { return p[static_cast<std::size_t>((v - 1) * 10 + i - 1)]; };
    for (int i = 1; i <= 10; ++i) {
        // With 10 / 3 = 3 objects to a block, the last block also takes the remainder, objects 7
        // to 10. Each object's row sums to 1: 0.9 in its own cluster and 0.1 shared by the other
        // two, 0.05 each.
        const int block = i <= 3 ? 1 : i <= 6 ? 2 : 3;
        for (int v = 1; v <= 3; ++v) EXPECT_DOUBLE_EQ(at(i, v), v == block ? 0.9 : 0.05) << i << " " << v;
    }
}

TEST_F(FannyTest, IterationLimitsAndOneCluster) {
    std::vector<std::string> labels;
    const ObjectData data = ten_objects(labels);

    // Stopped early, the memberships still print.
    FuzzyClustering result;
    fuzzy_cluster(data, 2, result, 3);
    EXPECT_EQ(result.iterations, 3);
    EXPECT_TRUE(was_printed(" Max iterations reached (3)"));
    int hard_count = 0;
    std::vector<int> hard;
    print_fuzzy_clustering(data, 2, result, hard_count, hard);
    EXPECT_EQ(hard_count, 2);
    EXPECT_EQ(row(" P01").size(), 2u);

    // One cluster converges at the first iteration: one line, the sum of the
    // 45 dissimilarities over n (R: sum(dist(O)) / 10 = 22.30594).
    const std::size_t from = mark();
    // `result` still holds the two-cluster memberships from the stopped run. The loop below, which
    // wants 1 everywhere, would also fail on values left over from it.
    fuzzy_cluster(data, 1, result);
    EXPECT_EQ(iterations(from), (std::vector<std::string>{"     1             22.3059"}));
    // One cluster: every membership 1, Dunn's F 1; Libert's index and the
    // normalized F divide 0 by 0.
    for (const double p : result.memberships) EXPECT_DOUBLE_EQ(p, 1.0);
    print_fuzzy_clustering(data, 1, result, hard_count, hard);
    EXPECT_TRUE(printed_since_has(from, " Non-fuzzyness index of Libert *"));
    EXPECT_TRUE(printed_since_has(from, " Partition coefficient of Dunn 1.00"));
    EXPECT_TRUE(printed_since_has(from, " Its normalized version *"));
    EXPECT_EQ(hard_count, 1);
}

TEST_F(FannyTest, EqualObjectsAreRefused) {
    // Six objects with the single value 2 have no distance between them. The run must abort before
    // the heading of the first clustering is printed, which the last check confirms.
    matrix_file({"MATRIX,110", "NAMES,V1 X", "V1 A,2", "V2 B,2", "V3 C,2", "V4 D,2", "V5 E,2", "V6 F,2"});
    run({"Equal objects", "MATRIX=110 TYPE=FUZZ MINC=2 MAXC=3"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** All dissimilarities are 0; fuzzy clustering is not possible"));
    EXPECT_FALSE(was_printed(" Number of clusters: 2"));
}

TEST_F(FannyTest, EmptyClustersFollowTheHardOnes) {
    // The largest memberships fall in clusters 1, 3, 1, 3.
    const std::vector<std::string> labels = {"A", "B", "C", "D"};
    ObjectData data;
    data.n = 4;
    // Lower triangle by rows with the diagonal, 4 * 5 / 2 = 10 values. A and C are 1 apart, B and
    // D are 1 apart, and the other pairs are 5 apart, in line with the memberships set below.
    data.dissimilarities = {0, 5, 0, 1, 5, 0, 5, 1, 5, 0};
    data.object_labels = labels;
    data.max_dissimilarity = 5.0;
    FuzzyClustering result;
    //                   A    B    C    D     cluster 1, 2, 3 by columns
    result.memberships = {0.7, 0.1, 0.6, 0.2,
                          0.2, 0.3, 0.3, 0.1,
                          0.1, 0.6, 0.1, 0.7};
    int hard_count = 0;
    std::vector<int> hard;
    print_fuzzy_clustering(data, 3, result, hard_count, hard);
    EXPECT_EQ(hard_count, 2);
    // Cluster 2 is nobody's largest membership, so old cluster 3 is renumbered to 2 and the hard
    // clusters count up without a gap.
    EXPECT_EQ(hard, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_TRUE(was_printed("  For this hard clustering, only the first 2 clusters are non-empty."));
    // The columns in the new order: old 1, 3, 2.
    EXPECT_EQ(row(" A"), (std::vector<std::string>{"0.7000", "0.1000", "0.2000"}));
    EXPECT_EQ(row(" B"), (std::vector<std::string>{"0.1000", "0.6000", "0.3000"}));
}

}  // namespace
}  // namespace kalv::scaling
