// The file-assignment table. Tests that answer or cancel the file-name box
// need its dialogs 199 and 208.
#include "core/files/file_assignment.h"

#include "file_test_fixture.h"

namespace kalv::core {
namespace {

using FileAssignmentTest = FileLayerTest;

// Returns the unit names in table order, so a comparison with its result checks each entry's place
// as well as its presence.
std::vector<std::string> units_in_table() {
    std::vector<std::string> units;
    for (const FileAssignment& entry : file_assignment_table().entries) units.push_back(entry.unit);
    return units;
}

TEST_F(FileAssignmentTest, DataDirectoryGoesInFrontOfRelativeNames) {
    struct Case {
        const char* directory;
        const char* unit;
        const char* file_name;
        const char* stored;
    };
    // A relative name is joined to the directory as it stands, and an absolute one ignores the
    // directory. Trailing blanks are dropped, so "Report.Lst   " under "/d/" is stored as
    // "/d/Report.Lst".
    const Case cases[] = {
        {"/d/", "DATAOUT", "DATA/X.DAT", "/d/DATA/X.DAT"},
        {"/d/", "DICTOUT", "/srv/X.DAT", "/srv/X.DAT"},
        {"/d/", "DICTIN1", "data/x.dic", "/d/data/x.dic"},  // case kept; need not exist
        {"/d/", "OUTPUT", "Report.Lst   ", "/d/Report.Lst"},
        {"", "OUTPUT", "x.dat", "x.dat"},                   // no data directory yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        // Two cases share the unit OUTPUT, so the table is emptied each time to keep one case's
        // entry from reaching the next.
        clear_file_assignments();
        session_settings().DataDirectory = c.directory;
        EXPECT_EQ(assign_file(c.unit, c.file_name), AssignStatus::Done);
        EXPECT_EQ(find_assigned_file(c.unit), c.stored);
    }
}

TEST_F(FileAssignmentTest, UnitNamesAreComparedOverEightCharacters) {
    ASSERT_EQ(assign_file("LONGUNITNAME", "a.dat"), AssignStatus::Done);
    // Only the first eight characters are kept as the key: "LONGUNITNAME" is stored as "LONGUNIT",
    // and "LONGUNITXYZ" is cut to the same key when looked up.
    EXPECT_EQ(units_in_table(), std::vector<std::string>{"LONGUNIT"});
    EXPECT_EQ(find_assigned_file("LONGUNITXYZ"), path("a.dat"));
    EXPECT_EQ(find_assigned_file("LONGUNIT  "), path("a.dat"));
    // Seven characters are a different name, not a prefix that matches.
    EXPECT_EQ(find_assigned_file("LONGUNI"), "");
    EXPECT_EQ(find_assignment_index("LONGUNIT"), 0);
    EXPECT_EQ(find_assignment_index("DATAOUT"), -1);
}

TEST_F(FileAssignmentTest, ReplaceKeepsPlaceAndRemovalMovesLastEntry) {
    assign_file("DICTOUT", "a.dic");
    assign_file("DATAOUT", "a.dat");
    assign_file("RESIDUAL", "a.rec");
    // A second assignment to a unit overwrites its file name in place, so DATAOUT stays between
    // the other two and no duplicate entry appears.
    assign_file("DATAOUT", "b.dat");
    EXPECT_EQ(units_in_table(), (std::vector<std::string>{"DICTOUT", "DATAOUT", "RESIDUAL"}));
    EXPECT_EQ(find_assigned_file("DATAOUT"), path("b.dat"));

    // A blank name removes the entry, and the last one fills the gap: DICTOUT, DATAOUT, RESIDUAL
    // becomes RESIDUAL, DATAOUT. An index obtained before a removal may therefore point at another
    // unit afterwards.
    EXPECT_EQ(assign_file("DICTOUT", "   "), AssignStatus::Done);
    EXPECT_EQ(units_in_table(), (std::vector<std::string>{"RESIDUAL", "DATAOUT"}));
    EXPECT_EQ(find_assigned_file("DICTOUT"), "");

    // A blank name for a unit that has no file changes nothing.
    EXPECT_EQ(assign_file("MATIN", ""), AssignStatus::Done);
    EXPECT_EQ(units_in_table(), (std::vector<std::string>{"RESIDUAL", "DATAOUT"}));
    EXPECT_FALSE(aborted());
}

TEST_F(FileAssignmentTest, TableHoldsOneHundredEntries) {
    // Stops the test at the first failure, since the checks below need exactly U1 to U100 in the
    // table.
    for (int i = 1; i <= kMaxFileAssignments; ++i)
        ASSERT_EQ(assign_file("U" + std::to_string(i), "f" + std::to_string(i)), AssignStatus::Done);
    // A full table is reported through the status alone: nothing is stored and the abort flag
    // stays clear.
    EXPECT_EQ(assign_file("U101", "f101"), AssignStatus::TableFull);
    EXPECT_EQ(file_assignment_table().entries.size(), 100u);
    EXPECT_EQ(find_assigned_file("U101"), "");
    EXPECT_FALSE(aborted());

    // Replacing and removing still work on a full table.
    EXPECT_EQ(assign_file("U7", "g7"), AssignStatus::Done);
    EXPECT_EQ(find_assigned_file("U7"), path("g7"));
    // Removing U1 moves U100 from the end to the front and leaves 99 entries, which is why U101
    // now fits.
    EXPECT_EQ(assign_file("U1", ""), AssignStatus::Done);
    EXPECT_EQ(file_assignment_table().entries.front().unit, "U100");
    EXPECT_EQ(assign_file("U101", "f101"), AssignStatus::Done);
}

TEST_F(FileAssignmentTest, InputUnitAcceptsExistingFileFoundInAnyCase) {
    write_file("survey.dic", "x");
    EXPECT_EQ(assign_file("DICTIN", "SURVEY.DIC"), AssignStatus::Done);
    // The stored name keeps the spelling the caller gave, not the lower-case one on disk.
    EXPECT_EQ(find_assigned_file("DICTIN"), path("SURVEY.DIC"));
    EXPECT_FALSE(aborted());
}

TEST_F(FileAssignmentTest, MissingInputFileCancelledWithoutInput) {
    testing::internal::CaptureStderr();
    // The fixture leaves an empty dialog script and no terminal input, so nobody can supply
    // another name and the assignment ends as cancelled.
    EXPECT_EQ(assign_file("DICTIN", "missing.dic"), AssignStatus::Cancelled);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "***** " + path("missing.dic") + " does not exist\n");
    EXPECT_TRUE(run_status().CancelFlag);
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_TRUE(file_assignment_table().entries.empty());
}

TEST_F(FileAssignmentTest, ObliminIsAnOutputUnit) {
    // Its name ends in IN, but the file it names is written, not read.
    EXPECT_EQ(assign_file("OBLIMIN", "rotated.mat"), AssignStatus::Done);
    // The test never creates rotated.mat, so treating this unit as an input would have ended in a
    // cancellation.
    EXPECT_EQ(find_assigned_file("OBLIMIN"), path("rotated.mat"));
    EXPECT_FALSE(aborted());
}

TEST_F(FileAssignmentTest, MissingInputFileAnsweredInTheBox) {
    // This file has to exist before the call, because the last scripted answer is checked for
    // existence like the first name.
    write_file("good.dic", "x");
    script({"expect 199", "set 1550", "press 1",              // blank: asked again
            "expect 199", "set 1550 other.dic", "press 1",    // missing too: asked again
            "expect 199", "set 1550   good.dic", "press 1"});
    EXPECT_EQ(assign_file("DICTIN", "missing.dic"), AssignStatus::Done);
    EXPECT_EQ(find_assigned_file("DICTIN"), path("good.dic"));
    EXPECT_FALSE(aborted());
}

TEST_F(FileAssignmentTest, MissingInputFileCancelledInTheBox) {
    // An entry made beforehand shows that cancelling adds nothing for DATAIN and leaves the other
    // units alone.
    assign_file("DATAOUT", "x.dat");
    script({"expect 199", "press 2"});
    EXPECT_EQ(assign_file("DATAIN", "missing.dat"), AssignStatus::Cancelled);
    EXPECT_TRUE(run_status().CancelFlag);
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_EQ(units_in_table(), std::vector<std::string>{"DATAOUT"});
}

TEST_F(FileAssignmentTest, GetUnitFileReturnsAssignedFileWithoutAsking) {
    assign_file("DATAOUT", "x.dat");
    // No script is loaded here, so asking would be cancelled and give an empty name instead.
    EXPECT_EQ(get_unit_file("DATAOUT"), path("x.dat"));
    EXPECT_FALSE(aborted());
}

TEST_F(FileAssignmentTest, GetUnitFileAsksForUnassignedUnit) {
    // One script serves both calls below: DATAOUT uses up the first two boxes, the blank answer
    // and new.dat, and RESIDUAL gets the third.
    script({"expect 199", "set 1550", "press 1",  // blank: asked again
            "expect 199", "set 1550 new.dat", "press 1",
            "expect 199", "set 1550 /elsewhere/abs.dat", "press 1"});
    run_status().AbortFlag = true;  // a failure before is forgotten once the user answers
    EXPECT_EQ(get_unit_file("DATAOUT"), path("new.dat"));
    EXPECT_EQ(find_assigned_file("DATAOUT"), path("new.dat"));
    EXPECT_FALSE(aborted());
    // An absolute answer replaces the data directory.
    EXPECT_EQ(get_unit_file("RESIDUAL"), "/elsewhere/abs.dat");
}

TEST_F(FileAssignmentTest, DirectoryAsInputFileSaysSo) {
    std::filesystem::create_directory(path("adir"));
    testing::internal::CaptureStderr();
    // The name exists but cannot serve as input, so it is refused with its own message rather than
    // the "does not exist" one.
    EXPECT_EQ(assign_file("DATAIN", "adir"), AssignStatus::Cancelled);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "***** " + path("adir") + " is a directory\n");
    EXPECT_TRUE(file_assignment_table().entries.empty());
    // An output unit takes any name; opening it reports what goes wrong.
    EXPECT_EQ(assign_file("DATAOUT", "adir"), AssignStatus::Done);
}

TEST_F(FileAssignmentTest, GetUnitFileCancelledWithoutInput) {
    testing::internal::CaptureStderr();
    // An empty name is how the caller learns of the cancellation, and the message names the unit
    // because there is no file name to show.
    EXPECT_EQ(get_unit_file("DATAOUT"), "");
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "***** DATAOUT file not assigned.\n");
    EXPECT_TRUE(run_status().CancelFlag);
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_TRUE(file_assignment_table().entries.empty());
}

TEST_F(FileAssignmentTest, ReassignMovesTheFileAndSaysSo) {
    assign_file("DATAOUT", "sorted.dat");
    write_file("sorted.dat", "x");
    // Trailing blanks in the unit name are ignored, both in finding the entry and in the printed
    // line.
    reassign_unit_file("DATAOUT  ", "DATAIN");
    EXPECT_EQ(find_assigned_file("DATAOUT"), "");
    EXPECT_EQ(find_assigned_file("DATAIN"), path("sorted.dat"));
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "", " " + path("sorted.dat") + " reassigned to DATAIN from DATAOUT"}));

    // Nothing to move: nothing printed.
    reassign_unit_file("DATAOUT", "DATAIN");
    EXPECT_EQ(find_assigned_file("DATAIN"), path("sorted.dat"));
    // The count is still the two records of the first move, a blank one and the message.
    EXPECT_EQ(printed().size(), 2u);
}

TEST_F(FileAssignmentTest, ReassignMovesTheNameAsItStands) {
    // A relative data directory is put in front once, by the first assignment.
    session_settings().DataDirectory = "./";
    assign_file("DATAOUT", "out.dat");
    EXPECT_EQ(find_assigned_file("DATAOUT"), "./out.dat");
    // The test never writes out.dat, yet DATAIN receives it: a move does not make the existence
    // check that assign_file makes for an input unit.
    reassign_unit_file("DATAOUT", "DATAIN");
    // Adding the directory a second time would give "././out.dat".
    EXPECT_EQ(find_assigned_file("DATAIN"), "./out.dat");
}

}  // namespace
}  // namespace kalv::core
