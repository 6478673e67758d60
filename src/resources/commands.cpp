/*
 * Checks the command and statement tables while the program is compiled, and adds nothing that
 * runs. Each constexpr function walks the tables and returns false at the first entry that breaks
 * its rule; the static_asserts turn that into a build error.
 */
#include "resources/commands.h"

namespace kalv::resources {

namespace {

// Row i holds command number i + 1: the enumeration and the positions agree.
constexpr bool rows_are_numbered_by_position() {
    for (std::size_t i = 0; i < CommandTable.size(); ++i)
        if (static_cast<std::size_t>(CommandTable[i].command) != i + 1) return false;
    return true;
}

// Each name is compared only with the rows before it, so a pair is met once. INDEX_RELIABILITY has
// 17 characters, exactly the limit.
constexpr bool names_fit_and_are_distinct() {
    for (std::size_t i = 0; i < CommandTable.size(); ++i) {
        const std::string_view name = CommandTable[i].name;
        if (name.empty() || name.size() > kCommandNameLength) return false;
        if (name.find(' ') != std::string_view::npos) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (CommandTable[j].name == name) return false;
        for (const StatementRow& statement : OtherStatementTable)
            if (statement.name == name) return false;
    }
    return true;
}

constexpr bool unit_slots_are_well_formed() {
    for (const CommandRow& row : CommandTable) {
        bool gap = false;
        for (const std::string_view slot : row.units) {
            if (slot.empty()) {
                gap = true;
                continue;
            }
            if (gap || slot.size() > kUnitSlotLength) return false;
            const std::string_view name =
                slot.front() == '-' || slot.front() == '+' ? slot.substr(1) : slot;
            // The limit without the mark is 8 characters: an unmarked name of 9 passes the size
            // check above but fails here, and so does a mark with no name after it.
            if (name.empty() || name.size() > kUnitSlotLength - 1) return false;
        }
    }
    return true;
}

constexpr bool every_statement_has_a_help_topic() {
    for (const CommandRow& row : CommandTable)
        if (row.help_topic.empty()) return false;
    for (const StatementRow& row : OtherStatementTable)
        if (row.help_topic.empty()) return false;
    return true;
}

}  // namespace

// The table is read by position and compared blank-padded: check its shape once.
static_assert(rows_are_numbered_by_position());
static_assert(names_fit_and_are_distinct());
static_assert(unit_slots_are_well_formed());
static_assert(every_statement_has_a_help_topic());
// QUIT is in OtherStatementTable, not among the commands, so its number is 0.
static_assert(command_number("AGGREGATION") == 1 && command_number("USTATS") == 43 &&
              command_number("TEST") == kCommandCount && command_number("QUIT") == 0);

}  // namespace kalv::resources
