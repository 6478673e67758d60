// MINISSA's configuration plots: the size chosen from the page, where points
// land, the frame, shared cells, the list of points and the pairs of
// dimensions.
#include "minissa_test_fixture.h"

#include "core/session_settings.h"

#include <algorithm>
#include <limits>

namespace kalv::scaling {
namespace {

class MinissaPlotTest : public MinissaTest {
protected:
    // Plots these points (two or more columns, stride = point count) on a page of this size.
    std::vector<std::string> plot(const std::vector<std::vector<double>>& columns, int width = 80, int length = 60,
                                  std::vector<int> numbers = {}) {
        core::session_settings().PageWidth = width;
        core::session_settings().PageLength = length;
        const int points = static_cast<int>(columns[0].size());
        std::vector<double> coordinates;
        for (const auto& column : columns) coordinates.insert(coordinates.end(), column.begin(), column.end());
        std::vector<std::string> names;
        for (int j = 0; j < points; ++j) names.push_back("Point " + std::to_string(j + 1));
        if (numbers.empty())
            for (int j = 0; j < points; ++j) numbers.push_back(j + 1);
        const std::size_t from = mark();
        plot_minissa_configuration(numbers, coordinates, points, points, static_cast<int>(columns.size()), names);
        return printed_since(from);
    }

    // The plot rows (between the frame lines) of the first plot.
    static std::vector<std::string> rows_of(const std::vector<std::string>& lines) {
        const auto top = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("     ---"); });
        const auto bottom = std::find_if(top + 1, lines.end(), [](const std::string& l) { return l.starts_with("     ---"); });
        return {top + 1, bottom};
    }
};

TEST_F(MinissaPlotTest, SizeFollowsThePage) {
    struct Case {
        int width;
        int length;
        std::size_t frame;  // d
        int rows;
        int axis_row;
        std::size_t centre;  // column of the vertical axis
    };
    const Case cases[] = {
        {80, 200, 68, 31, 16, 37}, {112, 100, 88, 41, 21, 48}, {113, 61, 88, 41, 21, 48},
        {98, 52, 88, 41, 21, 48},  {98, 51, 68, 31, 16, 37},   {113, 62, 108, 51, 26, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
        const std::vector<std::string> lines = plot({{5.0}, {5.0}}, c.width, c.length);  // one point, off the plot
        const std::vector<std::string> rows = rows_of(lines);
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
        const auto frame = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("     ---"); });
        EXPECT_EQ(frame->size(), c.frame);
        EXPECT_EQ(frame->find_last_not_of('-'), 4u);
        // The point (5, 5) is held at the top right corner.
        std::string top = "  100" + std::string(c.frame - 5, ' ') + " 100";
        top[c.centre - 1] = '|';
        top[c.frame - 1] = '|';
        top[c.frame - 3] = '1';
        EXPECT_EQ(rows[0], top);
        const std::string& axis = rows[static_cast<std::size_t>(c.axis_row - 1)];
        EXPECT_EQ(axis.substr(0, 7), "    0 -");
        EXPECT_EQ(axis.substr(c.frame - 2), "-|   0");
        EXPECT_EQ(rows.back().substr(0, 5), " -100");
    }
}

TEST_F(MinissaPlotTest, PointsLandInTheirCells) {
    // 1 at the origin; 2 and 3 beyond the frame; 4 and 5 share a cell; 6 and
    // 7 are not numbers and stay off the plot.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::string> lines =
        plot({{0.0, -1.5, 1.2, 0.5, 0.51, nan, 0.0}, {0.0, 2.0, -1.01, -0.5, -0.52, 0.0, inf}});
    const std::vector<std::string> rows = rows_of(lines);
    ASSERT_EQ(rows.size(), 31u);
    // The origin: axis row 16, label at column 35, two left of the centre bar.
    EXPECT_EQ(rows[15].substr(33, 5), "-1 --");
    EXPECT_EQ(rows[15][34], '1');
    // Held at the frame: row 1 column 7, and row 31 column d - 2 = 66.
    EXPECT_EQ(rows[0][6], '2');
    EXPECT_EQ(rows[30][65], '3');
    // Row of y = -0.5: 32 - 50/6.45 = 24.25 -> 24; column of x = 0.5: 2 * int(150/6.45) + 5 = 51.
    EXPECT_EQ(rows[23].substr(50, 2), "5 ");
    EXPECT_EQ(std::count_if(rows[23].begin(), rows[23].end(), [](char ch) { return ch == '4'; }), 0);
    EXPECT_EQ(rows[23].substr(0, 5), "  -53");
    EXPECT_EQ(rows[23].substr(68), " -53");
    for (const std::string& row : rows) EXPECT_EQ(row.substr(5, 63).find_first_of("67"), std::string::npos) << row;
}

TEST_F(MinissaPlotTest, PairsOfDimensionsAndTheListOfPoints) {
    std::vector<double> first(100);
    for (std::size_t j = 0; j < first.size(); ++j) first[j] = -0.99 + 0.0198 * static_cast<double>(j);
    first[99] = 1.5;
    std::vector<int> numbers(100);
    for (int j = 0; j < 100; ++j) numbers[static_cast<std::size_t>(j)] = j + 1;
    numbers[1] = -3;
    const std::vector<std::string> lines = plot({first, first, first}, 80, 1000, numbers);
    EXPECT_TRUE(printed_in_order({" Vector 2(row) plotted against vector 1(column)/",
                                  " Vector 3(row) plotted against vector 1(column)/",
                                  " Vector 3(row) plotted against vector 2(column)/"},
                                 mark() - lines.size()));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with(" Vector "); }), 3);
    const std::vector<std::string> list = lines_after(" PLOT LABEL  VARIABLE    NAME", 100, mark() - lines.size());
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0], "     1          V1   Point 1");
    EXPECT_EQ(list[1], "     2          R3   Point 2");
    EXPECT_EQ(list[99], "   100        V100   Point 100");
    // Point 100, at the top right, shows as "**"; point 99 is under it.
    const std::vector<std::string> rows = rows_of(lines);
    EXPECT_EQ(rows[0].substr(65, 2), "**");
}

}  // namespace
}  // namespace kalv::scaling
