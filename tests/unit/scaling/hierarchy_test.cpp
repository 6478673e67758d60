// Agglomerative nesting, divisive analysis and the banner. Fixture O's and
// fixture D's orderings and levels agree with R's agnes() and diana()
// (SOURCE.md of tests/e2e/cluster_hierarchies); the banner's bars and the
// tied cases are worked by hand from the rules.
#include "cluster_test_fixture.h"

#include "core/text/field_format.h"
#include "scaling/cluster/hierarchy.h"

#include <array>
#include <cmath>
#include <sstream>
#include <tuple>

namespace kalv::scaling {
namespace {

// Labels are padded to 24 characters, so the banner tests also cover how trailing blanks are
// handled when a label is placed against either edge.
std::vector<std::string> object_labels(int n) {
    std::vector<std::string> labels;
    for (int i = 1; i <= n; ++i) labels.push_back(core::format_text("OBJ" + std::to_string(i), 24));
    return labels;
}

// Packed distances between points on a line.
std::vector<double> on_a_line(const std::vector<double>& x) {
    // Rows of the lower triangle including the zero diagonal: d(1,1), d(2,1), d(2,2), d(3,1) and
    // so on, n(n + 1) / 2 values in all.
    std::vector<double> packed;
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j <= i; ++j) packed.push_back(std::fabs(x[i] - x[j]));
    return packed;
}

// Adds searches by line prefix to the listing checks and measures banner bars. Tests that print
// more than once take mark() first and pass it as `from`, so that an earlier banner is not
// matched.
class HierarchyTest : public ClusterTest {
protected:
    // The line after the first line that starts with `prefix`, from `from`.
    std::string line_after_prefix(const std::string& prefix, std::size_t offset = 1, std::size_t from = 0) const {
        // An empty string comes back both when nothing matches and when the offset would run past
        // the last line, so the result looks the same as a blank line.
        const std::vector<std::string> lines = printed_since(from);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].starts_with(prefix) && i + offset < lines.size()) return lines[i + offset];
        return {};
    }
    std::vector<std::string> lines_starting(const std::string& prefix, std::size_t from = 0) const {
        std::vector<std::string> found;
        for (const std::string& line : printed_since(from))
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }
    // The positions (from 1, the carriage control being 1) of the first and
    // last star of a line, and their count.
    static std::tuple<std::size_t, std::size_t, std::size_t> stars(const std::string& line) {
        // Positions are the string index plus 1. A line without stars gives 0, 0 and 0, because
        // npos + 1 wraps around to 0, and this can't be mistaken for a bar.
        const std::size_t first = line.find('*');
        const std::size_t last = line.rfind('*');
        return {first + 1, last + 1, static_cast<std::size_t>(std::count(line.begin(), line.end(), '*'))};
    }
};

TEST_F(HierarchyTest, BannerBarsAndCoefficient) {
    // levels[0] belongs to no pair of neighbours; levels[i] lies between the objects at places i
    // and i + 1 of the ordering. Five objects therefore have four bars.
    const std::vector<double> levels = {0, 3, 8, 1, 2};
    const std::vector<int> ordering = {1, 2, 3, 4, 5};
    const std::vector<std::string> labels = object_labels(5);
    // Each object counts with the smaller of the levels beside it: 3, 3, 1, 1, 2. The coefficient
    // is the mean of 1 - level / 8, that is (0.625 + 0.625 + 0.875 + 0.875 + 0.75) / 5 = 0.75.
    EXPECT_DOUBLE_EQ(banner_coefficient(levels), 0.75);

    using Stars = std::tuple<std::size_t, std::size_t, std::size_t>;
    struct Case {
        BannerKind kind;
        std::string scale, frame;
        std::vector<Stars> bars;  // levels 3, 8, 1, 2
        std::vector<std::string> closing;
    };
    // The two kinds mirror each other. An agglomerative bar starts at 2 plus the whole part of 75
    // * level / 8 and ends at 79: level 3 gives 2 + 28 = 30. A divisive bar starts at 3 and ends
    // at 5 plus the whole part of 75 * (1 - level / 8): level 3 gives 5 + 46 = 51. The highest
    // level still leaves three stars.
    const Case cases[] = {
        {BannerKind::Divisive, "   1    .92   .84   .76   .68   .60   .52   .44   .36   .28   .20   .12   .04 0",
         " --+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+--+",
         {{3, 51, 49}, {3, 5, 3}, {3, 70, 68}, {3, 61, 59}},
         {"", " Actual diameter of this data set: 8.0000", " Divisive coefficient: 0.75"}},
        {BannerKind::Agglomerative, " 0    .08   .16   .24   .32   .40   .48   .56   .64   .72   .80   .88   .96 1",
         " +-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+--+--+",
         {{30, 79, 50}, {77, 79, 3}, {11, 79, 69}, {20, 79, 60}},
         {"", "", " Actual highest level 8.000000", "", " Agglomerative coefficient 0.75"}},
    };
    for (const Case& c : cases) {
        const std::size_t from = mark();
        print_banner(levels, ordering, labels, c.kind);
        const std::vector<std::string> lines = printed_since(from);
        const auto title = std::find(lines.begin(), lines.end(), " DISSIMILARITY BANNER");
        ASSERT_NE(title, lines.end());
        EXPECT_EQ(*(title - 1), "");
        EXPECT_EQ(*(title + 1), "");
        EXPECT_EQ(*(title + 2), c.scale);
        EXPECT_EQ(*(title + 3), c.frame);
        // Object lines and bars alternate below the frame, from title + 4 for the first object to
        // title + 12 for the fifth, which has no bar. The closing frame therefore sits at title +
        // 13.
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::string& object = *(title + 4 + 2 * static_cast<std::ptrdiff_t>(i));
            // These are string indexes, one less than the positions used for the stars: the label
            // starts right after the left edge in a divisive banner and ends right before the
            // right edge in an agglomerative one.
            EXPECT_EQ(object.find("OBJ" + std::to_string(i + 1)),
                      c.kind == BannerKind::Divisive ? 2u : 75u);
            EXPECT_EQ(stars(*(title + 5 + 2 * static_cast<std::ptrdiff_t>(i))), c.bars[i]);
        }
        EXPECT_EQ(*(title + 13), c.frame);
        EXPECT_EQ(*(title + 14), c.scale);
        EXPECT_EQ(std::vector<std::string>(title + 15, title + 15 + static_cast<std::ptrdiff_t>(c.closing.size())),
                  c.closing);
    }
    // The object lines: "|" at 2 and 79 (divisive) or 80 (agglomerative).
    EXPECT_EQ(line_after_prefix(" --+", 1), " |OBJ1" + std::string(72, ' ') + "|");
    EXPECT_EQ(line_after_prefix(" +---", 1), " |" + std::string(73, ' ') + "OBJ1|");
}

TEST_F(HierarchyTest, BannerEdgeLevels) {
    const std::vector<std::string> labels = object_labels(3);
    const std::vector<int> ordering = {1, 2, 3};
    struct Case {
        std::vector<double> levels;
        BannerKind kind;
        std::tuple<std::size_t, std::size_t, std::size_t> first_bar;
        std::string coefficient;
    };
    // For levels 0 and 4 the three objects count with 0, 0 and 4, so the coefficient is (1 + 1 +
    // 0) / 3 = 0.67. When the highest level is itself 0 there is nothing to divide by, and the
    // coefficient prints as stars.
    const Case cases[] = {
        // A level of 0 runs over the far "|".
        {{0, 0, 4}, BannerKind::Divisive, {3, 80, 78}, " Divisive coefficient: 0.67"},
        {{0, 0, 4}, BannerKind::Agglomerative, {2, 79, 78}, " Agglomerative coefficient 0.67"},
        // Equal levels: the coefficient is 0.
        {{0, 2, 2}, BannerKind::Divisive, {3, 5, 3}, " Divisive coefficient: 0.00"},
        // Every level 0: full bars, and no coefficient.
        {{0, 0, 0}, BannerKind::Divisive, {3, 80, 78}, " Divisive coefficient: ****"},
        {{0, 0, 0}, BannerKind::Agglomerative, {2, 79, 78}, " Agglomerative coefficient ****"},
    };
    for (const Case& c : cases) {
        const std::size_t from = mark();
        print_banner(c.levels, ordering, labels, c.kind);
        // The frame's first characters tell the two kinds apart. The first match after `from` is
        // the upper frame; offset 1 from it is the first object and offset 2 the first bar.
        const std::string frame = c.kind == BannerKind::Divisive ? " --+" : " +---";
        EXPECT_EQ(stars(line_after_prefix(frame, 2, from)), c.first_bar);
        EXPECT_TRUE(printed_since_has(from, c.coefficient)) << c.coefficient;
    }
}

TEST_F(HierarchyTest, AgglomerativeNestingOfFixtureO) {
    matrix_file(ten_objects_file());
    run({"Fixture O", "MATRIX=1 TYPE=AGGL VARS=V1,V2"});
    ASSERT_FALSE(aborted());
    const std::string heading = " FINAL ORDERING OF OBJECTS AND DISSIMILARITIES BETWEEN THEM";
    // A block holds six objects and the five levels between them. The second block repeats object
    // 6, so that the level 2.857 between 6 and 10 stands between both its objects. The largest
    // level, 6.735, returns below the banner as 6.734926.
    EXPECT_EQ(lines_after(heading, 8),
              (std::vector<std::string>{
                  " Objects           1           2           3           4           5           6",
                  std::string(20, ' ') + "\\        /  \\        /  \\        /  \\        /  \\        /",
                  std::string(21, ' ') + "\\      /    \\      /    \\      /    \\      /    \\      /",
                  " Dissimilarities      0.640       1.061       6.735       0.943       1.255",
                  " Objects           6          10           7           8           9",
                  std::string(20, ' ') + "\\        /  \\        /  \\        /  \\        /",
                  std::string(21, ' ') + "\\      /    \\      /    \\      /    \\      /",
                  " Dissimilarities      2.857       5.273       0.860       1.351",
              }));
    EXPECT_TRUE(printed_in_order({heading, " DISSIMILARITY BANNER", " Actual highest level 6.734926", "",
                                  " Agglomerative coefficient 0.83"}));
}

TEST_F(HierarchyTest, AgglomerationOfThreeObjects) {
    struct Case {
        // The diagonal zeros sit at indexes 0, 2 and 5, so the three distances are at 1, 3 and 4.
        std::vector<double> packed;  // d(1,2), d(1,3), d(2,3) in place
        std::vector<int> ordering;
        std::vector<double> levels;
    };
    // The second join is the mean distance to the pair already formed: in the second case object 1
    // meets {2,3} at (5 + 1) / 2 = 3, and in the last one object 2 meets {1,3} at (5 + 4) / 2 =
    // 4.5. Levels follow the final ordering, not the order of joining, hence 3 before 1 in the
    // second case.
    const Case cases[] = {
        {{0, 1, 0, 2, 2, 0}, {1, 2, 3}, {0, 1, 2}},
        // d(1,3) and d(2,3) tie: the pair scanned last, (2,3), joins first.
        {{0, 5, 0, 1, 1, 0}, {1, 2, 3}, {0, 3, 1}},
        // d(1,2) and d(1,3) tie: (1,3) joins first.
        {{0, 1, 0, 1, 5, 0}, {1, 3, 2}, {0, 1, 3}},
        // 3 joins 1 before 2 does: its run moves next to 1's.
        {{0, 5, 0, 1, 4, 0}, {1, 3, 2}, {0, 1, 4.5}},
    };
    for (const Case& c : cases) {
        // The case is const, so agglomerate gets a copy of its own and the table stays as written.
        std::vector<double> packed = c.packed;
        const Hierarchy hierarchy = agglomerate(packed, 3);
        EXPECT_EQ(hierarchy.ordering, c.ordering);
        EXPECT_EQ(hierarchy.levels, c.levels);
    }
}

TEST_F(HierarchyTest, MovedRunsKeepTheirLevels) {
    // 1 and 4 are close, 2 and 3 are close; 5 far out. After (2,3) and
    // (1,4) the run 4 moves before 2 3, which keep their level.
    const std::vector<double> x = {0, 10, 10.5, 0.7, 30};
    std::vector<double> packed = on_a_line(x);
    const Hierarchy hierarchy = agglomerate(packed, 5);
    EXPECT_EQ(hierarchy.ordering, (std::vector<int>{1, 4, 2, 3, 5}));
    ASSERT_EQ(hierarchy.levels.size(), 5u);
    EXPECT_DOUBLE_EQ(hierarchy.levels[1], 0.7);
    // The mean runs over all four pairs between {1,4} and {2,3}: 39.6 / 4 = 9.9. In the same way
    // object 5 joins at 98.8 / 4 = 24.7. The level 0.5 of the pair 2 and 3 must have moved along
    // with the pair to place 3.
    EXPECT_DOUBLE_EQ(hierarchy.levels[2], (10 + 10.5 + 9.3 + 9.8) / 4);
    EXPECT_DOUBLE_EQ(hierarchy.levels[3], 0.5);
    EXPECT_DOUBLE_EQ(hierarchy.levels[4], (30 + 20 + 19.5 + 29.3) / 4);
}

TEST_F(HierarchyTest, DivisiveAnalysisOfFixtureO) {
    matrix_file(ten_objects_file());
    run({"Fixture O", "MATRIX=1 TYPE=DIVI VARS=V1,V2"});
    ASSERT_FALSE(aborted());
    const std::string heading = " FINAL ORDERING OF OBJECTS AND DIAMETERS OF THE CLUSTERS";
    EXPECT_TRUE(printed_in_order({" At the first step the 10 objects are divided into groups of 6 and 4", heading}));
    // A level here is the diameter of the cluster that is split at that place. 9.223, the diameter
    // of the whole set, stands between 6 and 7 and so marks the first split into 6 and 4; 6.389
    // then parts the first six into 1 to 3 and 4 to 6.
    EXPECT_EQ(lines_after(heading, 8),
              (std::vector<std::string>{
                  " Objects     1           2           3           4           5           6",
                  std::string(14, ' ') + "\\        /  \\        /  \\        /  \\        /  \\        /",
                  std::string(15, ' ') + "\\      /    \\      /    \\      /    \\      /    \\      /",
                  " Diameters       0.640       1.360       6.389       0.943       1.393",
                  " Objects     6           7           8           9          10",
                  std::string(14, ' ') + "\\        /  \\        /  \\        /  \\        /",
                  std::string(15, ' ') + "\\      /    \\      /    \\      /    \\      /",
                  " Diameters       9.223       0.860       1.780       4.391",
              }));
    EXPECT_TRUE(printed_in_order({heading, " DISSIMILARITY BANNER", " Actual diameter of this data set: 9.2228",
                                  " Divisive coefficient: 0.85"}));
}

TEST_F(HierarchyTest, SplinterGroupsOnALine) {
    // Fixture D: 100, 9, 1, 2, 11. Within {2,3,4,5} the group starts with 5,
    // takes 2, is held as 2, 5 and comes before {3,4}.
    const std::vector<std::string> labels = object_labels(5);
    // In {2,3,4,5}, at 9, 1, 2 and 11, the mean distances to the others are 5.67, 6.33, 5.67 and
    // 7, so object 5 leaves first. Object 2 follows because it is 7.5 from the remaining two on
    // average but only 2 from object 5.
    const ObjectData data = packed_objects(on_a_line({100, 9, 1, 2, 11}), 5, labels);
    std::array<int, 2> first_split{};
    const Hierarchy hierarchy = divide(data, first_split);
    // The two sizes are in the order in which the groups are printed: object 1, at 100, stands
    // alone before the other four.
    EXPECT_EQ(first_split, (std::array<int, 2>{1, 4}));
    EXPECT_EQ(hierarchy.ordering, (std::vector<int>{1, 2, 5, 3, 4}));
    // 99 is the diameter of the whole set, 10 that of {2,3,4,5}, 2 that of {2,5} and 1 that of
    // {3,4}.
    EXPECT_EQ(hierarchy.levels, (std::vector<double>{0, 99, 2, 10, 1}));
    // The objects count with 99, 2, 2, 1 and 1, which sum to 105; the divisor is 5 objects times
    // the highest level, 5 * 99 = 495.
    EXPECT_NEAR(banner_coefficient(hierarchy.levels), 1.0 - 105.0 / 495.0, 1e-12);

    // A far object last: the rest comes first, 3 and 1.
    const ObjectData four = packed_objects(on_a_line({0, 1, 2, 50}), 4, labels);
    EXPECT_EQ(divide(four, first_split).ordering, (std::vector<int>{1, 2, 3, 4}));
    // The outlying object is the one split off, yet its size comes second. In the splits worked in
    // this test, the group with the lowest object number leads.
    EXPECT_EQ(first_split, (std::array<int, 2>{3, 1}));
}

TEST_F(HierarchyTest, ElevenObjectsPrintInTwoBlocks) {
    std::vector<double> x;
    // The squares 0 to 100 leave a different gap between each pair of neighbours. Only the layout
    // is under test, so the ordering itself is not checked.
    for (int i = 0; i < 11; ++i) x.push_back(i * i);
    const std::vector<std::string> labels = object_labels(11);
    std::vector<double> packed = on_a_line(x);
    print_agglomerative_ordering(agglomerate(packed, 11));
    // The distances are computed afresh here, since `packed` has already been handed to
    // agglomerate.
    const ObjectData data = packed_objects(on_a_line(x), 11, labels);
    std::array<int, 2> first_split{};
    print_divisive_ordering(divide(data, first_split));
    // Blocks 1-6 and 6-11, every level between neighbours once.
    const std::vector<std::string> objects = lines_starting(" Objects");
    // Two listings with two blocks each. Eleven objects need the second block, and object 6 of the
    // ordering appears in both, which makes six numbers on each line.
    ASSERT_EQ(objects.size(), 4u);
    for (const std::string& line : objects) {
        // " Objects" is 8 characters long, so the stream starts at the numbers; reading stops at
        // the first word that is not one.
        std::istringstream words(line.substr(8));
        std::vector<int> numbers;
        for (int number; words >> number;) numbers.push_back(number);
        EXPECT_EQ(numbers.size(), 6u) << line;
    }
    EXPECT_EQ(lines_starting(" Dissimilarities").size(), 2u);
    EXPECT_EQ(lines_starting(" Diameters").size(), 2u);
    for (const std::string& prefix : {std::string(" Dissimilarities"), std::string(" Diameters")}) {
        // Summed over both blocks: 5 + 5 = 10 levels for 11 objects, so the repeated object brings
        // no repeated level.
        int levels = 0;
        for (const std::string& line : lines_starting(prefix)) {
            std::istringstream words(line.substr(prefix.size()));
            for (double level; words >> level;) ++levels;
        }
        EXPECT_EQ(levels, 10) << prefix;
    }
}

}  // namespace
}  // namespace kalv::scaling
