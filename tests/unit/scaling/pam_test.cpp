// Partitioning around medoids on fixture O (numbers from R's pam(), SOURCE.md
// of tests/e2e/cluster_partitioning), its edge cases and the layout of its
// cluster lines.
#include "cluster_test_fixture.h"

#include "scaling/cluster/pam.h"

#include <sstream>

namespace kalv::scaling {
namespace {

// Turns one flag per object into the one-based numbers of the flagged objects, in ascending order:
// flags {0, 0, 0, 0, 1, 1} give {5, 6}. Any non-zero flag counts, and flags that are all zero give
// an empty list.
std::vector<int> medoids_of(const std::vector<int>& flags) {
    std::vector<int> medoids;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] != 0) medoids.push_back(static_cast<int>(i) + 1);
    return medoids;
}

class PamTest : public ClusterTest {
protected:
    // The listing of one number of clusters: from its heading to the next.
    std::vector<std::string> section(int k) const {
        const std::vector<std::string> lines = printed();
        const std::string heading = " Number of representative objects: " + std::to_string(k);
        auto start = std::find(lines.begin(), lines.end(), heading);
        // The search for the next heading starts one line after this one, or it would stop at the
        // heading just found and give an empty section. A missing heading leaves start at the end
        // of the listing, where adding 1 would be out of range; 0 is added instead and the section
        // comes back empty. The last section runs to the end of the listing.
        auto end = std::find_if(start + (start == lines.end() ? 0 : 1), lines.end(), [](const std::string& line) {
            return line.starts_with(" Number of representative objects:");
        });
        std::vector<std::string> found(start, end);
        // Without the blank lines a row stands directly under its title, which values_after relies
        // on, and the tests don't depend on vertical spacing.
        std::erase(found, std::string());
        return found;
    }
    // Compares whole lines, leading blanks and decimals included, so an EXPECT_FALSE on it rules
    // out just that exact text.
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The words of the line after `title`.
    static std::vector<std::string> values_after(const std::vector<std::string>& lines, const std::string& title) {
        // Takes the first line equal to the title. A title that is missing or last gives an empty
        // list, which fails the comparison instead of reading past the end. Splitting at blanks
        // leaves the column widths unchecked.
        auto at = std::find(lines.begin(), lines.end(), title);
        if (at == lines.end() || at + 1 == lines.end()) return {};
        std::vector<std::string> words;
        std::istringstream row(*(at + 1));
        for (std::string word; row >> word;) words.push_back(word);
        return words;
    }
};

TEST_F(PamTest, TenObjectsFromOneToFourClusters) {
    matrix_file(ten_objects_file());
    run({"Fixture O", "MATRIX=1 TYPE=PAM MINC=1 MAXC=4 PRINT=TRAC VARS=V1,V2"});
    ASSERT_FALSE(aborted());

    // A single cluster has no other to be separated from, so the separations, the clustering
    // vector and the characteristics heading must be absent, while the diameter and the distances
    // to the medoid are still shown.
    const std::vector<std::string> one = section(1);
    EXPECT_TRUE(has(one, " Final average distance = 3.470"));
    EXPECT_TRUE(has(one, "     1    P10         10  P01 P02 P03 P04 P05 P06 P07 P08 P09 P10"));
    EXPECT_FALSE(has(one, " Clustering vector"));
    EXPECT_FALSE(has(one, " CLUSTERING CHARACTERISTICS"));
    EXPECT_FALSE(has(one, " Separation of each cluster"));
    EXPECT_FALSE(has(one, " Average distance, initial build = 3.470"));
    EXPECT_EQ(values_after(one, " Diameter of each cluster"), (std::vector<std::string>{"9.22"}));
    EXPECT_EQ(values_after(one, " Average distance to each medoid"), (std::vector<std::string>{"3.47"}));
    EXPECT_EQ(values_after(one, " Maximum distance to each medoid"), (std::vector<std::string>{"5.35"}));

    // The vector holds a cluster number for each object in input order; the four lists at the end
    // hold one value per cluster, in cluster order.
    struct Case {
        int k;
        std::string build, final_distance;
        std::vector<std::string> cluster_lines;
        std::vector<std::string> vector;
        std::vector<std::string> isolated_lines;
        std::vector<std::string> diameters, separations, averages, maxima;
    };
    // The final average is the mean over objects, so it follows from the cluster sizes and
    // averages: for k = 3, (3 x 0.47 + 4 x 1.11 + 3 x 0.59) / 10 = 0.762. That case is also the
    // one where the final average lies below the one of the initial build (1.176), so it covers
    // the swaps; for k = 2 and k = 4 the two agree.
    const Case cases[] = {
        {2, "2.071", "2.071",
         {"     1    P01          3  P01 P02 P03", "     2    P10          7  P04 P05 P06 P07 P08 P09 P10"},
         {"1", "1", "1", "2", "2", "2", "2", "2", "2", "2"},
         {" Cluster 1 an isolated L*-Cluster with diameter 1.36 and separation 4.85",
          " Number of isolated clusters: 1"},
         {"1.36", "7.50"}, {"4.85", "4.85"}, {"0.47", "2.76"}, {"0.76", "4.39"}},
        {3, "1.176", "0.762",
         {"     1    P01          3  P01 P02 P03", "     2    P04          4  P04 P05 P06 P10",
          "     3    P07          3  P07 P08 P09"},
         {"1", "1", "1", "2", "2", "2", "3", "3", "3", "2"},
         {" Cluster 1 an isolated L*-Cluster with diameter 1.36 and separation 4.85",
          " Cluster 3 an isolated L*-Cluster with diameter 1.78 and separation 2.82",
          " Number of isolated clusters: 2"},
         {"1.36", "3.49", "1.78"}, {"4.85", "2.82", "2.82"}, {"0.47", "1.11", "0.59"}, {"0.76", "2.38", "0.92"}},
        {4, "0.525", "0.525",
         {"     1    P01          3  P01 P02 P03", "     2    P04          3  P04 P05 P06",
          "     3    P07          3  P07 P08 P09", "     4    P10          1  P10"},
         {"1", "1", "1", "2", "2", "2", "3", "3", "3", "4"},
         {" Cluster 4 is an isolated singleton object P10, separation 2.38", " Number of isolated clusters: 4"},
         {"1.36", "1.39", "1.78", "0.00"}, {"4.85", "2.38", "2.82", "2.38"}, {"0.47", "0.69", "0.59", "0.00"},
         {"0.76", "1.12", "0.92", "0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const std::vector<std::string> lines = section(c.k);
        EXPECT_TRUE(has(lines, " Average distance, initial build = " + c.build));
        EXPECT_TRUE(has(lines, " Final average distance = " + c.final_distance));
        auto at = std::find(lines.begin(), lines.end(), "  Cluster   Medoid   Size  Objects");
        // An assertion, because the next check reads the k lines after this heading and can't
        // start from the end of the section. It expects one line per cluster, which holds while
        // the members fit without a continuation line.
        ASSERT_NE(at, lines.end());
        EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + static_cast<std::ptrdiff_t>(c.k)), c.cluster_lines);
        EXPECT_EQ(values_after(lines, " Clustering vector"), c.vector);
        // The clusters listed as isolated have a diameter below their separation. For k = 3
        // clusters 1 (1.36 < 4.85) and 3 (1.78 < 2.82) qualify, but cluster 2 doesn't (3.49 >
        // 2.82), hence a count of 2. For k = 4 just the singleton's line and the count are
        // checked.
        for (const std::string& line : c.isolated_lines) EXPECT_TRUE(has(lines, line)) << line;
        EXPECT_EQ(values_after(lines, " Diameter of each cluster"), c.diameters);
        EXPECT_EQ(values_after(lines, " Separation of each cluster"), c.separations);
        EXPECT_EQ(values_after(lines, " Average distance to each medoid"), c.averages);
        EXPECT_EQ(values_after(lines, " Maximum distance to each medoid"), c.maxima);
    }
    // The coordinates of k = 2's medoids, as measured.
    const std::vector<std::string> two = section(2);
    ASSERT_TRUE(has(two, " COORDINATES OF MEDOIDS"));
    EXPECT_TRUE(has(two, " P01      1.00      1.20"));
    EXPECT_TRUE(has(two, " P10      6.00      2.60"));
}

// Items 4 and 6 form the second cluster, so the clusters don't follow the order of the variables,
// and the average falls from 0.168 to 0.150 after the build.
TEST_F(PamTest, VariablesOfRawDataClusteredByTheirCorrelations) {
    write_fixture_r();
    run({"Fixture R", "TYPE=PAM MINC=2 MAXC=2 PRINT=TRAC VARS=V1-V6"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = section(2);
    EXPECT_TRUE(has(lines, " Average distance, initial build = 0.168"));
    EXPECT_TRUE(has(lines, " Final average distance = 0.150"));
    EXPECT_TRUE(has(lines, "     1    Item 1       4  Item 1 Item 2 Item 3 Item 5"));
    EXPECT_TRUE(has(lines, "     2    Item 6       2  Item 4 Item 6"));
    EXPECT_EQ(values_after(lines, " Clustering vector"), (std::vector<std::string>{"1", "1", "1", "2", "1", "2"}));
    EXPECT_TRUE(has(lines, " Cluster 1 an isolated L*-Cluster with diameter 0.42 and separation 4.26"));
    EXPECT_TRUE(has(lines, " Cluster 2 an isolated L*-Cluster with diameter 0.16 and separation 4.26"));
    EXPECT_TRUE(has(lines, " For the entire data set the average silhouette width is 0.94"));
}

// Six objects need 6 x 7 / 2 = 21 packed distances, diagonal included. With all of them 0 every
// choice of medoids is equally good, so the result shows the tie rule alone. The objective starts
// at -1 so that a 0 afterwards must have been set by the call.
TEST_F(PamTest, EqualObjectsTakeTheLastMedoidsAndNeverSwap) {
    const std::vector<std::string> labels(6, "O");
    const ObjectData data = packed_objects(std::vector<double>(21, 0.0), 6, labels);
    cluster_options().print_trace = false;
    std::vector<int> flags;
    double objective = -1.0;
    EXPECT_EQ(find_medoids(data, 2, flags, objective), 0);  // no swap
    EXPECT_EQ(medoids_of(flags), (std::vector<int>{5, 6}));
    EXPECT_EQ(objective, 0.0);

    // A swap that lowers the objective by rounding only is not made.
    struct Case {
        // The cost is the change a swap would make to the objective, negative when it improves it.
        // The bound grows with the objective: against 1e6 a gain of 1e-9 is refused and one of
        // 1e-8 is taken. Comparing the two sums wouldn't do, since doubles near 1e6 are about
        // 1e-10 apart and would still show the smaller gain.
        double cost, objective;
        bool swapped;
    };
    const Case cases[] = {
        {-1e-17, 1.0, false}, {-1e-3, 1.0, true}, {0.0, 1.0, false}, {-1e-9, 1e6, false}, {-1e-8, 1e6, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(swap_lowers_objective(c.cost, c.objective), c.swapped) << c.cost << " " << c.objective;
}

TEST_F(PamTest, CountsUpToTheObjects) {
    // Three objects on a line; MAXC=4 becomes 3, and k = 3 (every cluster a
    // singleton) has no silhouettes.
    matrix_file({"MATRIX,100", "NAMES,V1 X", "V1 A,0", "V2 B,1", "V3 C,3"});
    run({"Three objects", "MATRIX=100 TYPE=PAM MINC=2 MAXC=4"});
    ASSERT_FALSE(aborted());
    EXPECT_EQ(count_of(" Number of representative objects: 2"), 1);
    EXPECT_EQ(count_of(" Number of representative objects: 3"), 1);
    EXPECT_EQ(count_of(" Number of representative objects: 4"), 0);
    // For k = 2 the clusters are {A, B} and {C}. A has width 1 - 1/3 = 0.67, B has 1 - 1/2 = 0.50
    // and the singleton C counts 0, so the average is 1.17 / 3 = 0.39.
    EXPECT_EQ(count_of(" For the entire data set the average silhouette width is 0.39"), 1);
    const std::vector<std::string> three = section(3);
    EXPECT_FALSE(has(three, "                                          SILHOUETTES"));
    EXPECT_TRUE(has(three, " Cluster 1 is an isolated singleton object A, separation 1.00"));
    EXPECT_TRUE(has(three, " Number of isolated clusters: 3"));
}

TEST_F(PamTest, ASingletonBesideAnEqualObjectIsNotIsolated) {
    // A and B are equal; each its own medoid.
    const std::vector<std::string> labels = {"A", "B", "C"};
    // The packed rows are (A,A), (B,A) (B,B), (C,A) (C,B) (C,C): A and B lie 0 apart and C lies 5
    // from both. A singleton needs a separation above 0 to be isolated, which leaves C alone. The
    // flags are passed in directly, so no medoid search takes part.
    const ObjectData data = packed_objects({0, 0, 0, 5, 5, 0}, 3, labels);
    MedoidClustering clustering;
    print_medoid_clustering(data, 3, {1, 1, 1}, clustering);
    EXPECT_TRUE(was_printed(" Cluster 1 is a non-isolated singleton consisting of object A"));
    EXPECT_TRUE(was_printed(" Cluster 2 is a non-isolated singleton consisting of object B"));
    EXPECT_TRUE(was_printed(" Cluster 3 is an isolated singleton object C, separation 5.00"));
    EXPECT_TRUE(was_printed(" Number of isolated clusters: 1"));
    EXPECT_EQ(clustering.clusters, (std::vector<int>{1, 2, 3}));
}

TEST_F(PamTest, LongClustersGoOnContinuationLines) {
    // Label width 3 at page width 80: (80 - 26) / 4 = 13 labels a line; the
    // medoid's label is cut to its column of 8, a member's to the width.
    std::vector<std::string> labels = {"LONGLABEL9"};
    // Padding to two digits makes each of these labels exactly 3 characters, so the cut to the
    // label width shows on the first label alone.
    for (int i = 2; i <= 30; ++i) labels.push_back("O" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    const ObjectData data = packed_objects(std::vector<double>(30 * 31 / 2, 0.0), 30, labels);
    cluster_options().label_width = 3;
    std::vector<int> flags(30, 0);
    flags[0] = 1;
    MedoidClustering clustering;
    print_medoid_clustering(data, 1, flags, clustering);
    // A member takes its 3 characters and a blank. The 30 members therefore fill lines of 13, 13
    // and 4, and continuation lines are indented by 26 to stay under the first member.
    EXPECT_EQ(lines_after("  Cluster   Medoid   Size  Objects", 3),
              (std::vector<std::string>{
                  "     1    LONGLABE    30  LON O02 O03 O04 O05 O06 O07 O08 O09 O10 O11 O12 O13",
                  std::string(26, ' ') + "O14 O15 O16 O17 O18 O19 O20 O21 O22 O23 O24 O25 O26",
                  std::string(26, ' ') + "O27 O28 O29 O30"}));
}

}  // namespace
}  // namespace kalv::scaling
