/*
 * Checks how a pass over the data delivers its cases. A test writes a dictionary and fixed-column
 * data, takes the variables it wants, calls setdic and then calls read_next_case until that
 * returns true. The values are fetched by location after each read. The conversion of a value to
 * an integer code is tested apart, without files.
 */
#include "core/cases/case_access.h"

#include "core/cases/field_values.h"
#include "unit_set_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kalv::core {
namespace {

using CaseAccessTest = UnitSetTest;

TEST_F(CaseAccessTest, APassReadsEachCaseThenEnds) {
    // V1 is missing when 99.
    write_dictionary({{1, 'C', 1, 3, 0, 99}, {2, 'C', 4, 5, 1}, {3, 'C', 9, 2}});
    // V1 fills columns 1-3, V2 columns 4-8 and V3 columns 9-10, so the first line splits into 7,
    // 12.5 and 3.
    write_text_data({"  7 12.5 3", " 99-2.75 4"});
    ASSERT_EQ(take({3, 1, 2}, "110010F", kReplaceMissingData), 1);
    setdic(1);
    ASSERT_FALSE(aborted());

    // Locations follow the order of the request, 3, 1, 2, so locs[0] belongs to V3.
    const std::vector<int> locs = output_locs(1, 3);
    ASSERT_EQ(locs.size(), 3u);
    EXPECT_EQ(locs[1], output_loc(1, 2));
    EXPECT_EQ(output_loc(1, 0), 0);  // an optional variable not given

    struct Case {
        double v3, v1, v2;
        int v1_code, v2_code;
    };
    const Case expected[] = {{3, 7, 12.5, 7, 12}, {4, MissingValue, -2.75, kMissingCode, -2}};
    for (const Case& c : expected) {
        ASSERT_FALSE(read_next_case(1));
        EXPECT_EQ(value_at(locs[0]), c.v3);
        EXPECT_EQ(value_at(locs[1]), c.v1);
        EXPECT_EQ(value_at(locs[2]), c.v2);
        EXPECT_EQ(code_at(locs[1]), c.v1_code);
        EXPECT_EQ(code_at(locs[2]), c.v2_code);
    }
    EXPECT_TRUE(read_next_case(1));
    EXPECT_FALSE(aborted());
    // Location 0, given for a variable that was not requested, reads as InvalidValue.
    EXPECT_EQ(value_at(0), InvalidValue);
}

TEST_F(CaseAccessTest, ReadingBeforeSetdicFailsAndEnds) {
    write_dictionary({{1, 'C', 1, 3}});
    write_text_data({"  1"});
    ASSERT_EQ(take({1}), 1);
    // True means that no case was delivered, so the abort flag must tell failure from the end of
    // the data.
    EXPECT_TRUE(read_next_case(1));
    EXPECT_TRUE(aborted());
}

TEST(TruncatedCode, TowardZeroWithinTheIntegerRange) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr int kLowest = std::numeric_limits<int>::min();
    constexpr int kHighest = std::numeric_limits<int>::max();
    const struct {
        double value;
        int code;
    } cases[] = {
        {2.9, 2},           {-2.9, -2},          {-0.5, 0},
        {1500000000, kMissingCode},              {3e9, kHighest},
        {-3e9, kLowest},    {kInfinity, kHighest}, {-kInfinity, kLowest},
        {std::nan(""), 0},
    };
    // Values beyond the integer range stop at its ends, and not-a-number gives 0.
    for (const auto& c : cases) EXPECT_EQ(truncated_code(c.value), c.code) << c.value;
}

}  // namespace
}  // namespace kalv::core
