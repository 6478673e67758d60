#include "core/recode/generated_statements.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

// Nine digits, unless the term reaches 100: then the value reads back whole.
TEST(GeneratedStatements, ConstantsKeepTheDigitsTheirTermNeeds) {
    struct Case {
        double value;
        double scale;
        const char* text;
    };
    const Case cases[] = {
        {0.123456789012345, 1.0, "0.123456789"},
        {-0.0, 1.0, "0"},
        {12.3456789012345, 1.0, "12.3456789"},
        {1234.56789012345, 1.0, "1234.56789012345"},
        {0.00445426512345678, 1e6, "0.00445426512345678"},
        {100000026.6636364, 1.0, "100000026.6636364"},
        {0.5, 1e8, "0.5"},
        {0.123456789012345, 1e8, "0.123456789012345"},
        {1.0 / 3.0, 1e5, "0.3333333333333333"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_recode_constant(c.value, c.scale), c.text) << c.value << " x " << c.scale;
        if (std::string(c.text).size() > 12) {
            EXPECT_EQ(std::strtod(c.text, nullptr), c.value);
        }
    }
}

// A text with fewer digits is kept where it reads back or its term stays
// below 100; otherwise the shortest text that reads back replaces it (the
// expected texts are Python's repr of the doubles).
TEST(GeneratedStatements, TextsGetTheDigitsThatReadBackWhereTheirTermNeedsThem) {
    struct Case {
        double value;
        const char* text;  // as written with 15 digits
        double scale;
        const char* result;
    };
    const Case cases[] = {
        {100000000.51428571, "100000000.514286", 1.0 / 0.279455254408238, "100000000.51428571"},
        {100000000.51428571, "100000000.514286", 1.0 / 1e7, "100000000.514286"},
        {1.875, "1.87500000000000", 1.0 / 0.834522960396280, "1.87500000000000"},
        {100.0, "100.000000000000", 1.0, "100.000000000000"},
        {2.0 / 3.0, "0.666666666666667", 1e3, "0.6666666666666666"},
        {-1234.5678901234567, "-1234.56789012346", 1.0, "-1234.5678901234567"},
        {1e300 / 3.0, "0.333333333333333E+300", 1.0, "3.3333333333333335E+299"},
    };
    for (const Case& c : cases) {
        const std::string result = with_round_trip_digits(c.value, c.text, 15, c.scale);
        EXPECT_EQ(result, c.result) << c.text << " x " << c.scale;
        if (result != c.text) {
            EXPECT_EQ(std::strtod(result.c_str(), nullptr), c.value) << result;
        }
    }
}

TEST(GeneratedStatements, ListsAreSplitIntoShortStatements) {
    EXPECT_TRUE(split_statements(" IF MDATA(", {}, ",", ") THEN REJECT").empty());
    EXPECT_EQ(split_statements(" IF MDATA(", {"V5", "V5", "V2", "V9"}, ",", ") THEN REJECT"),
              (std::vector<std::string>{" IF MDATA(V5,V5,V2,V9) THEN REJECT"}));

    // 40 items of 5 characters: as many per statement as 120 columns hold.
    std::vector<std::string> items;
    for (int v = 1001; v <= 1040; ++v) items.push_back("V" + std::to_string(v));
    const std::vector<std::string> statements = split_statements(" IF MDATA(", items, ",", ") THEN REJECT");
    std::string joined;
    for (const std::string& statement : statements) {
        EXPECT_LE(statement.size(), kGeneratedStatementLength) << statement;
        EXPECT_TRUE(statement.starts_with(" IF MDATA(V") && statement.ends_with(") THEN REJECT")) << statement;
        const std::string list = statement.substr(10, statement.size() - 10 - 13);
        // Nothing more would have fitted.
        if (&statement != &statements.back()) {
            EXPECT_GT(statement.size() + 6, kGeneratedStatementLength) << statement;
        }
        joined += (joined.empty() ? "" : ",") + list;
    }
    std::string all;
    for (const std::string& item : items) all += (all.empty() ? "" : ",") + item;
    EXPECT_EQ(joined, all);

    // An item longer than a statement stands alone.
    const std::string long_item(130, 'X');
    EXPECT_EQ(split_statements("  NAME ", {"R1'A'", long_item, "R2'B'"}, ", ", ""),
              (std::vector<std::string>{"  NAME R1'A'", "  NAME " + long_item, "  NAME R2'B'"}));
}

}  // namespace
}  // namespace kalv::core
