// The dispatch by command name: every command of the table reaches a
// routine through its number, the few other statements by their names.
#include "session/dispatch.h"

#include "resources/commands.h"

#include <gtest/gtest.h>

namespace kalv::session {
namespace {

TEST(DispatchTest, EveryCommandAndTheOtherStatementsReachARoutine) {
    for (const resources::CommandRow& row : resources::CommandTable)
        EXPECT_NE(find_command_entry(row.name), nullptr) << row.name;
    for (const char* name : {"KALVDATA", "XYZZY", "PLUGH"}) EXPECT_NE(find_command_entry(name), nullptr) << name;
}

TEST(DispatchTest, NamesSharingARoutineAndNamesOfNone) {
    EXPECT_EQ(find_command_entry("NONPARAMETRIC"), find_command_entry("TABLES"));
    EXPECT_EQ(find_command_entry("FIXDICT"), find_command_entry("FIXDATA"));
    EXPECT_EQ(find_command_entry("CONJOINT"), find_command_entry("MONANOVA"));
    EXPECT_EQ(find_command_entry("PLUGH"), find_command_entry("XYZZY"));
    EXPECT_NE(find_command_entry("ANOVA"), find_command_entry("ANOVAR"));
    // QUIT is the statement loop's own; names are compared whole and in upper case.
    for (const char* name : {"QUIT", "", "ustats", "USTATS ", "USTAT", "SET"})
        EXPECT_EQ(find_command_entry(name), nullptr) << '"' << name << '"';
}

}  // namespace
}  // namespace kalv::session
