#include "core/listing/number_column.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

struct ColumnCase {
    int width;
    int decimals;
    std::vector<double> values;  // fitted in this order
    int extra;
    double shown;
    const char* field;
};

TEST(NumberColumn, WidensOnlyForAValueThatLeavesNoBlankBeforeIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ColumnCase cases[] = {
        {6, NumberColumn::kInteger, {3, 99999}, 0, 99999, " 99999"},
        {6, NumberColumn::kInteger, {100376}, 1, 100376, " 100376"},
        {6, NumberColumn::kInteger, {100376, 7}, 1, 7, "      7"},
        {6, NumberColumn::kInteger, {1000000, 100376}, 2, 100376, "  100376"},
        {7, NumberColumn::kInteger, {10000000}, 2, 10000000, " 10000000"},
        {6, NumberColumn::kInteger, {-99999}, 1, -99999, " -99999"},
        {10, 2, {999999.99}, 0, 999999.99, " 999999.99"},
        {10, 2, {999999.996}, 1, 999999.996, " 1000000.00"},
        {10, 2, {12100379}, 2, 12100379, " 12100379.00"},
        {11, 0, {20000000}, 0, 20000000, "  20000000."},
        // A value that is not finite is asterisks after the column's blank and widens nothing.
        {10, 1, {nan, 5}, 0, nan, " *********"},
        {10, 1, {12345678, nan}, 1, nan, " **********"},
    };
    for (const ColumnCase& c : cases) {
        NumberColumn column(c.width, c.decimals);
        for (double value : c.values) column.fit(value);
        SCOPED_TRACE(c.field);
        EXPECT_EQ(column.extra(), c.extra);
        EXPECT_EQ(column.field(c.shown), c.field);
    }
}

TEST(NumberColumn, AFigureCarriedFurtherPrintsTheDigitsItHolds) {
    NumberColumn column(16, 5);
    column.fit(59408822926715536.0);
    EXPECT_EQ(column.extra(), 8);
    // 59408822926715536 + 1.83: 15 digits of the sum, zeros after them.
    EXPECT_EQ(column.field(59408822926715536.0, 1.83, 15), " 59408822926715500.00000");
    EXPECT_EQ(column.field(59408822926715536.0, 1.83, 17), " 59408822926715538.00000");
    EXPECT_EQ(column.field(2.5, 0.0, 15), column.field(2.5));
    // Not finite: asterisks after the column's blank, as field() gives them.
    EXPECT_EQ(column.field(std::numeric_limits<double>::infinity(), 0.0, 15),
              column.field(std::numeric_limits<double>::infinity()));
}

TEST(NumberColumn, FitTellsWhetherTheColumnWidened) {
    NumberColumn column(7);
    EXPECT_FALSE(column.fit(999999));
    EXPECT_TRUE(column.fit(1000000));
    EXPECT_FALSE(column.fit(2000000));
    EXPECT_TRUE(column.fit(10000000));
    EXPECT_EQ(column.extra(), 2);
}

TEST(NumberColumn, RowsWithTheirOwnFieldWidthWidenTheColumnAlike) {
    // A DF column whose room depends on the label before it: I13 after a
    // short label, I9 after a long one.
    NumberColumn df(8);
    df.fit(12345678, 13);
    EXPECT_EQ(df.extra(), 0);
    df.fit(12345678, 9);
    EXPECT_EQ(df.extra(), 0);
    df.fit(123456789, 9);
    EXPECT_EQ(df.extra(), 1);
    EXPECT_EQ(df.field(123456789, 9), " 123456789");
    EXPECT_EQ(df.field(2, 13), "             2");
    EXPECT_EQ(df.field(2), "        2");
}

TEST(NumberColumn, HeadingsWidenWhereTheColumnStarts) {
    NumberColumn column(6);
    EXPECT_EQ(column.widen("CODE   N", 4), "CODE   N");
    column.fit(1000000);
    EXPECT_EQ(column.extra(), 2);
    EXPECT_EQ(column.widen("CODE   N", 4), "CODE     N");
    // A heading that ends at or before the column is left alone.
    EXPECT_EQ(column.widen("CODE", 4), "CODE");
    EXPECT_EQ(column.widen("", 0), "");
}

}  // namespace
}  // namespace kalv::core
