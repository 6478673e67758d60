#include "core/recode/generated_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::core {
namespace {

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
