#include "descriptive/scatterplot/scatterplot.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace kalv::descriptive {
namespace {

TEST(ScatterplotSymbolTest, WeightSumsMapToTheirSymbols) {
    struct Case {
        double sum;
        char expected;
    };
    const Case cases[] = {{0.8, ' '}, {0.99, ' '}, {1.0, '1'}, {1.5, '1'}, {9.0, '9'},
                          {9.99, '9'}, {10.0, 'X'}, {10.5, 'X'}, {11.0, '*'}, {500.0, '*'}};
    for (const Case& c : cases) EXPECT_EQ(plot_symbol(c.sum), c.expected) << c.sum;
}

TEST(ScatterplotGeometryTest, HeightAndSpans) {
    // 66 lines: 50 rows above row 1, so 51 grid rows.
    EXPECT_EQ(plot_height(66), 50);
    EXPECT_EQ(plot_height(40), 28);
    // A span of at least 1 counts both ends; a narrower one is widened by a tenth.
    EXPECT_DOUBLE_EQ(plot_span(1.0, 5.0), 5.0);
    EXPECT_DOUBLE_EQ(plot_span(2.0, 3.0), 2.0);
    EXPECT_NEAR(plot_span(0.2, 0.7), 0.55, 1e-12);
}

core::ShiftedMoments moments_of(std::initializer_list<double> values) {
    core::ShiftedMoments moments;
    for (double x : values) moments.add(x, 1.0);
    return moments;
}

TEST(ScatterplotStatisticsTest, StandardDeviationIsNeverImaginaryAndKeepsItsDigits) {
    // 1, 2, 3, 4: variance 5/3.
    EXPECT_NEAR(plot_standard_deviation(moments_of({1, 2, 3, 4})), 1.2909944, 1e-7);
    EXPECT_EQ(plot_standard_deviation(moments_of({3})), 0.0);
    EXPECT_EQ(plot_standard_deviation(moments_of({})), 0.0);
    // 0.7 five times: raw sums of squares would round below zero.
    EXPECT_EQ(plot_standard_deviation(moments_of({0.7, 0.7, 0.7, 0.7, 0.7})), 0.0);
    // The same values 1E8 higher: the same deviation to every digit printed.
    EXPECT_NEAR(plot_standard_deviation(moments_of({1e8 + 1, 1e8 + 2, 1e8 + 3, 1e8 + 4})), 1.2909944, 1e-7);
}

}  // namespace
}  // namespace kalv::descriptive
