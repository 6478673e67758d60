// MINISSA's additional points: placed one at a time into the fixed
// configuration K6, printed in its frame, plotted with it; and the points
// that cannot be placed.
#include "minissa_test_fixture.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

// Three points against K6's six, similarities 10 - the distance in the
// plane from (1, 1), (-2, 0.5) and (0.5, -2.5).
const std::vector<std::string> kA7File = {
    "MATRIX,7", "TITLE,A7", "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E,V6 F", "V11 NEW1,8.59,7.89,6.68,6.28,5.21,5.44",
    "V12 NEW2,7.94,4.85,4.90,7.59,7.94,4.27", "V13 NEW3,7.45,5.48,3.14,3.96,5.95,8.08"};

class MinissaAdditionalTest : public MinissaTest {
protected:
    void addpts_file(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file("a7.mat", text);
        ASSERT_EQ(core::assign_file("ADDPTS", path("a7.mat")), core::AssignStatus::Done);
    }
};

TEST_F(MinissaAdditionalTest, ThreePointsPrintedThenPlottedWithTheConfiguration) {
    matrix_file(k6_file(), "k6.mat");
    addpts_file(kA7File);
    const std::size_t from = mark();
    run({"Job", "CM=1 AM=7 MAXD=2"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed_since(from);
    const auto count = [&](auto predicate) { return std::count_if(lines.begin(), lines.end(), predicate); };
    EXPECT_EQ(count([](const std::string& l) { return l == " ADDITIONAL POINTS:"; }), 1);
    EXPECT_EQ(count([](const std::string& l) { return l.starts_with(" Stress =") && l.find(" in ") != std::string::npos && l.ends_with(" iterations"); }), 3);
    const auto first_table = std::find(lines.begin(), lines.end(), " ADDITIONAL POINTS:");
    const auto first_stress = std::find_if(first_table, lines.end(), [](const std::string& l) { return l.starts_with(" Stress ="); });
    const auto second_row = std::find_if(first_stress, lines.end(), [](const std::string& l) { return l.starts_with(" NEW2  V12 "); });
    // Each later point has a blank title and its row follows the stress line of the one before.
    EXPECT_NE(second_row, lines.end());
    // One dimensionality, no solution report; one set of plots of nine points.
    EXPECT_EQ(count([](const std::string& l) { return l.find("COORDINATES FOR M") != std::string::npos; }), 0);
    EXPECT_EQ(count([](const std::string& l) { return l == " PLOT LABEL  VARIABLE    NAME"; }), 1);
    EXPECT_EQ(count([](const std::string& l) { return l.starts_with(" Vector "); }), 1);
    const std::vector<std::string> list = lines_after(" PLOT LABEL  VARIABLE    NAME", 9, from);
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[6], "     7         V11   NEW1");
    EXPECT_EQ(list[8], "     9         V13   NEW3");
}

// The pieces as the command runs them: each placed point is row n + 1 plus
// the column means, kept after the configuration's points.
TEST_F(MinissaAdditionalTest, PlacedPointsInTheFrameOfTheConfiguration) {
    matrix_file(k6_file(), "k6.mat");
    addpts_file(kA7File);
    MinissaWork work;
    prepare({"Job", "CM=1 AM=7 MAXD=2"}, work);
    ASSERT_FALSE(aborted());
    MinissaState& state = minissa_state();
    EXPECT_NEAR(work.column_means[0], (0.0 + 3.1 + 1.4 - 2.2 - 3.3 + 2.2) / 7.0, 1e-12);
    std::vector<std::vector<double>> placed;
    for (bool another = true; another;) {
        ++state.current_dims;
        state.fresh_distance_sort = true;
        iterate_minissa_configuration(work);
        const std::vector<double> expected = {work.configuration[minissa_at(6, 0, state.stride)] + work.column_means[0],
                                              work.configuration[minissa_at(6, 1, state.stride)] + work.column_means[1]};
        another = report_additional_point(work);
        ASSERT_FALSE(aborted());
        if (another) {
            EXPECT_EQ(work.stored_points.back(), expected);
            prepare_minissa_data(work);
            ASSERT_FALSE(aborted());
        }
        placed.push_back(expected);
    }
    ASSERT_EQ(placed.size(), 3u);
    // Read back: nine rows, K6's as read, then the three placed points.
    ASSERT_EQ(state.stride, 9);
    for (int i = 0; i < 6; ++i)
        for (int d = 0; d < 2; ++d) EXPECT_DOUBLE_EQ(work.configuration[minissa_at(i, d, 9)], kK6[i][d]);
    for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 2; ++d) EXPECT_DOUBLE_EQ(work.configuration[minissa_at(6 + k, d, 9)], placed[k][d]);
    // NEW3 is most similar to F and least to C: it lies nearer F.
    const auto distance = [&](int a, int b) {
        return std::hypot(work.configuration[minissa_at(a, 0, 9)] - work.configuration[minissa_at(b, 0, 9)],
                          work.configuration[minissa_at(a, 1, 9)] - work.configuration[minissa_at(b, 1, 9)]);
    };
    EXPECT_LT(distance(8, 5), distance(8, 2));
}

TEST_F(MinissaAdditionalTest, PointsThatCannotBePlaced) {
    matrix_file(k6_file(), "k6.mat");
    // Equal values: one tie block over all six.
    addpts_file({"MATRIX,7", "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E,V6 F", "V11 FLAT,5,5,5,5,5,5"});
    MinissaWork work;
    prepare({"Job", "CM=1 AM=7 MAXD=2"}, work);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(work.tie_blocks, (std::vector<int>{6, 1}));

    // With a missing-data code, a second point with one usable value ends the command.
    matrix_file(k6_file(), "k6.mat");
    addpts_file({"MATRIX,7", "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E,V6 F", "V11 NEW1,8.59,7.89,6.68,6.28,5.21,5.44",
                 "V12 LONE,99.999,99.999,4.2,99.999,99.999,99.999"});
    run({"Job", "CM=1 AM=7 MAXD=2 MDCODE=99.999"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("Too few variables"));
    EXPECT_TRUE(printed_containing(" NEW1  V11 "));
}

}  // namespace
}  // namespace kalv::scaling
