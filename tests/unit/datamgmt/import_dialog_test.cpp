// Dialog 153: what it shows on opening, the file-type buttons, the answers
// it takes and the fields it refuses. The terminal backend shows the dialog
// as a person would see it; a script answers it as a run file's script does.
#include "import_test_fixture.h"

#include "core/dialogs/prompt_state.h"
#include "core/files/file_assignment.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace kalv::datamgmt {
namespace {

// Two ways lead to the dialog. on_terminal feeds typed lines through std::cin and returns the text
// shown, for tests of what a person sees; the script helpers of ImportTest answer it without a
// terminal, for tests of what the answers lead to. TearDown undoes the terminal settings, which
// are global to the test program.
class ImportDialogTest : public ImportTest {
protected:
    void TearDown() override {
        // Put back before the fixture is destroyed: std::cin would otherwise keep a pointer into
        // terminal_'s buffer, which goes away with the object.
        std::cin.rdbuf(saved_cin_);
        std::cin.clear();
        platform::set_terminal_input_for_testing(false);
        ImportTest::TearDown();
    }

    // Runs IMPORT with a terminal holding `input` (its end cancels the
    // dialog); returns what the terminal showed.
    std::string on_terminal(const std::string& input) {
        // The script is emptied so that the typed lines, not answers left from before, drive the
        // dialog.
        platform::use_dialog_script("");
        platform::set_terminal_input_for_testing(true);
        // str() replaces the text and starts reading at its beginning, so the fixture can run the
        // dialog several times.
        terminal_.str(input);
        terminal_.clear();
        std::cin.rdbuf(terminal_.rdbuf());
        std::cin.clear();
        // Reset so that the CancelFlag a test looks at comes from this run.
        core::run_status() = core::RunStatus{};
        testing::internal::CaptureStderr();
        run_import_command();
        return testing::internal::GetCapturedStderr();
    }
    // A control as the terminal shows it: its number and state, on a line
    // it may share with others.
    static bool shows(const std::string& shown, const std::string& control) {
        return shown.find(control) != std::string::npos;
    }

    std::istringstream terminal_;
    // Taken when the fixture is constructed, before on_terminal can replace the buffer.
    std::streambuf* saved_cin_ = std::cin.rdbuf();
};

TEST_F(ImportDialogTest, OpensWithFixedValuesEveryTime) {
    for (const char delimiter : {',', ';'}) {
        SCOPED_TRACE(delimiter);
        core::session_state().CsvDelimiter = delimiter;
        // A previous run's choices are not shown again.
        const std::string shown = on_terminal("1724\n1544\n1220\n1167\n1591\n1184 '\n");
        EXPECT_TRUE(core::run_status().CancelFlag);
        // Keeps what was shown before the help text, that is, the state on opening. The choices
        // typed afterwards would otherwise be found in the later output.
        const std::string opening = shown.substr(0, shown.find("NUMBER acts"));
        EXPECT_TRUE(shows(opening, "\n" + core::session_settings().DataDirectory + "\n")) << opening;
        EXPECT_TRUE(shows(opening, "1184 [\"]")) << opening;
        // The delimiter button follows CsvDelimiter of the session, and just one of the pair may
        // be marked. The other values are the same for both delimiters.
        EXPECT_TRUE(shows(opening, delimiter == ',' ? "1202 (*) Comma" : "1202 ( ) Comma"));
        EXPECT_TRUE(shows(opening, delimiter == ',' ? "1203 ( ) Semicolon" : "1203 (*) Semicolon"));
        EXPECT_TRUE(shows(opening, "1591 ( ) Tab"));
        EXPECT_TRUE(shows(opening, "1198 (*) CSV or txt"));
        EXPECT_TRUE(shows(opening, "1247 (*) Double precision (Retain 15 significant digits, width 8)"));
        EXPECT_TRUE(shows(opening, "1167 ( ) Single precision (Retain 7 significant digits, width 4)"));
        for (const char* box : {"1724 [ ] Use long names", "1544 [ ] Names in first row",
                                "1220 [ ] Decimals for display in second row"})
            EXPECT_TRUE(shows(opening, box)) << box;
        EXPECT_EQ(opening.find("(disabled)"), std::string::npos);
        EXPECT_EQ(core::prompt_state().ChosenFileFilter, 3);  // CSV files
    }
}

TEST_F(ImportDialogTest, PortableFilesDisableTheDelimitedTextControls) {
    platform::Dialog dialog(153);
    // The alphabetic lengths, the three delimiters, the quote character and the two options about
    // the first rows. Long names, 1724, is left out because it applies to both file types and must
    // stay enabled.
    const int delimited[] = {1186, 1202, 1203, 1591, 1184, 1544, 1220};
    // The handler is called directly, as if the button had been pressed, so no terminal or script
    // is needed. Pressing 1198 afterwards must undo all that 1197 changed.
    handle_import_dialog(dialog, 1197, platform::DialogEvent::Changed);
    for (int control : delimited) EXPECT_FALSE(dialog.enabled(control)) << control;
    EXPECT_TRUE(dialog.enabled(1724));
    EXPECT_EQ(core::prompt_state().ChosenFileFilter, 7);  // SPSS portable files
    handle_import_dialog(dialog, 1198, platform::DialogEvent::Changed);
    for (int control : delimited) EXPECT_TRUE(dialog.enabled(control)) << control;
    EXPECT_TRUE(dialog.enabled(1724));
    EXPECT_EQ(core::prompt_state().ChosenFileFilter, 3);
}

TEST_F(ImportDialogTest, AlphabeticLengthsArePairs) {
    // Seven fields, so that V7 in the first case names a variable that exists.
    write_file("in.csv", "1,abc,x,y,z,w,v\n");
    struct Case {
        const char* text;
        std::vector<int> pairs;
    };
    const Case cases[] = {
        {"V2:8,V7:20", {2, 8, 7, 20}},
        {"", {}},
        {"V2:999", {2, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        import("in.csv", {std::string("set 1186 ") + c.text});
        EXPECT_FALSE(core::aborted());
        // The list is flat, variable then length: "V2:8,V7:20" gives 2, 8, 7, 20 and a pair count
        // of 2, half the list's size. An empty field gives no pairs and is no error.
        EXPECT_EQ(import_module_data().VariableList, c.pairs);
        EXPECT_EQ(import_module_data().AlphabeticPairCount, static_cast<int>(c.pairs.size() / 2));
    }
    // Looks at the dictionary of the last case, where V2 (index 1) was given 999. That is the
    // widest length accepted; 1000 is refused in the next test.
    EXPECT_EQ(variables("in.dic")[1].width, 999);
}

TEST_F(ImportDialogTest, FieldsThatDoNotParseAreMarkedInFront) {
    struct Case {
        std::string input;   // terminal lines; an empty line is OK
        std::string marked;  // the field shown again
    };
    // The question mark goes in front of the user's own text, which is kept for correction. The
    // first case is OK with no file name, so the mark stands alone. Lengths that are absent, zero,
    // negative, not a number or above 999 are each refused.
    const Case cases[] = {
        {"\n", "1550 [?]"},
        {"1550 in.csv\n1186 V2,V7\n\n", "1186 [?V2,V7]"},
        {"1550 in.csv\n1186 ALL\n\n", "1186 [?ALL]"},
        {"1550 in.csv\n1186 V2:0\n\n", "1186 [?V2:0]"},
        {"1550 in.csv\n1186 V2:-5\n\n", "1186 [?V2:-5]"},
        {"1550 in.csv\n1186 V2:R5\n\n", "1186 [?V2:R5]"},
        {"1550 in.csv\n1186 V2:1000\n\n", "1186 [?V2:1000]"},  // wider than a dictionary field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string shown = on_terminal(c.input);
        EXPECT_NE(shown.find(c.marked), std::string::npos) << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
        // A refused field leaves nothing behind, even though the file name beside it had been
        // filled in.
        EXPECT_EQ(core::find_assigned_file("DATAIN"), "");
        EXPECT_EQ(core::find_assigned_file("EXCELDAT"), "");
    }
}

TEST_F(ImportDialogTest, CancelAssignsAndPrintsNothing) {
    write_file("earlier.dat", "x");
    core::assign_file("DATAIN", "earlier.dat");
    script({"expect 153", "set 1550 in.csv", "press 2"});
    run_import_command();
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(printed().empty());
    // The file name was already set when Cancel was pressed, so this shows that the assignments
    // change on OK and not while the dialog is being filled in.
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("earlier.dat"));
    EXPECT_EQ(core::file_assignment_table().entries.size(), 1u);
}

TEST_F(ImportDialogTest, ARefusedPortableFileKeepsTheEarlierInput) {
    // The file holds these eight characters and nothing more, so the reader runs out of input,
    // which is the message expected below.
    write_file("survey.por", "SPSSPORT");
    write_file("earlier.dat", "x");
    core::assign_file("DATAIN", "earlier.dat");
    import("survey.por", {"press 1197"});
    EXPECT_TRUE(core::aborted());
    // An abort caused by the file is kept apart from a cancel by the user: both set the abort, but
    // CancelFlag stays off here.
    EXPECT_FALSE(core::run_status().CancelFlag);
    EXPECT_TRUE(was_printed(" Creating a Kalvenstat dataset from an SPSS portable file."));
    EXPECT_TRUE(was_printed(" ***** Premature end of file."));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("earlier.dat"));
    EXPECT_EQ(core::find_assigned_file("EXCELDAT"), "");
}

TEST_F(ImportDialogTest, AMissingInputFileIsAskedForAgain) {
    write_file("real.csv", "1,2\n");
    // A name that cannot be found leads to dialog 199, which asks again in the same run; dialog
    // 153 is not shown a second time.
    script({"expect 153", "set 1550 missing.csv", "press 1", "expect 199", "set 1550 real.csv", "press 1"});
    run_import_command();
    // This test calls the command itself and not import(), so it must settle the held outputs
    // before checking the result.
    core::finish_held_outputs(!core::aborted());
    ASSERT_FALSE(core::aborted());
    // The outputs take their names from the file finally found, not from missing.csv.
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("real.dat"));
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("real.dic"));
}

}  // namespace
}  // namespace kalv::datamgmt
