// The kinds of option line against the help pages' registry: a command whose
// page documents more than one keyword table reads more than one kind of
// line, and each of those tables has its line kind, so that the option
// parser can name the line a misplaced keyword belongs on.
#include "resources/option_lines.h"

#include "resources/help_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace kalv::resources {
namespace {

TEST(OptionLines, EveryCommandOfSeveralKindsOfLineHasThem) {
    std::map<std::string, std::set<const OptionKeywordTable*>> documented;
    for (const CommandHelpPage& page : CommandHelpPages) {
        if (page.keywords != nullptr) documented[std::string(page.command)].insert(page.keywords);
    }
    std::map<std::string, std::set<const OptionKeywordTable*>> kinds;
    std::map<std::string, std::set<int>> ranks;
    for (const OptionLineKind& kind : CommandOptionLines) {
        kinds[std::string(kind.command)].insert(kind.keywords);
        ranks[std::string(kind.command)].insert(kind.rank);
        EXPECT_FALSE(kind.line.empty()) << kind.command;
        EXPECT_TRUE(kind.rank == 1 || !kind.may_be_empty) << kind.command << ": only the first line may be left empty";
    }
    for (const auto& [command, tables] : documented) {
        if (tables.size() < 2) continue;
        for (const OptionKeywordTable* table : tables) {
            EXPECT_EQ(kinds[command].count(table), 1u) << command << " reads a table that has no kind of line";
        }
    }
    // TABLES and NONPARAMETRIC are one command.
    EXPECT_EQ(kinds["NONPARAMETRIC"], kinds["TABLES"]);
    for (const auto& [command, numbers] : ranks) {
        EXPECT_GE(numbers.size(), 2u) << command << " has one kind of line";
        EXPECT_EQ(*numbers.begin(), 1) << command;
    }
}

}  // namespace
}  // namespace kalv::resources
