// KALVDATA: the template found and opened in the (fake) spreadsheet program,
// the saved CSV's name asked for and converted.
#include "import_test_fixture.h"
#include "spreadsheet_program_fixture.h"

#include "core/files/file_assignment.h"
#include "core/text/text_utils.h"
#include "datamgmt/spreadsheet/spreadsheet_commands.h"
#include "platform/dialogs/script_backend.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalv::datamgmt {
namespace {

namespace fs = std::filesystem;

// A saved template: two variables and two cases.
const std::string kSavedTemplate =
    "To Save your data choose Save As,,\r\n"
    "VARIABLE NUMBER,V1,V2\r\n"
    "NAME,AGE,CITY\r\n"
    "TYPE,,A\r\n"
    "MD1,99,\r\n"
    "MD2,,\r\n"
    "NDEC,0,\r\n"
    "WIDTH,,6\r\n"
    "LABELS,,\r\n"
    "DATA,34,Oslo\r\n"
    "DATA,45,Bergen\r\n";

// Stands in for a user who opens the template, fills it in and saves it as CSV. saved.csv holds
// what the user is supposed to have typed, and the fake program copies it into the data directory
// under the chosen name. run() then answers the dialogs that ask for that name, and the tests look
// at the converted dataset and at the path the program was started with.
class KalvdataTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        // Replaces the IMPORT that the base class's SetUp has just stored, so it must come after
        // that call.
        core::session_state().CurrentCommandName = "KALVDATA";
        // Points into the scratch directory, so a template installed on the machine is not found
        // there and each test decides which templates exist.
        core::session_state().ProgramDirectory = folder("program/");
        write_file("saved.csv", kSavedTemplate);
    }

    // A folder under the scratch directory, made now; its path ends with '/'.
    std::string folder(const std::string& name) const {
        fs::create_directories(path(name));
        return path(name);
    }
    // The content does not matter, because the fake program does not open the workbook; the search
    // needs a file of this name. The temporary stream is closed at the end of the statement, so
    // the file is complete on return.
    static void put_template(const std::string& folder) { std::ofstream(folder + "KALVDATA.XLS") << "workbook"; }

    // The fake program saves the template's CSV as `name` in the data directory.
    void user_saves_as(const std::string& name) {
        // The data directory is read now, not when the program runs, so a test that changes
        // DataDirectory must do so before this call. The single quotes keep blanks and a ';' in a
        // path from splitting the shell command.
        calc_.install("cp '" + path("saved.csv") + "' '" + core::session_settings().DataDirectory + name + "'");
    }

    // The script and a clear status come first, and the held outputs are settled last, so a test
    // may look at the files and assignments as soon as this returns.
    void run(const std::vector<std::string>& actions) {
        script(actions);
        core::run_status() = core::RunStatus{};
        run_kalvdata_command();
        core::finish_held_outputs(!core::aborted());
    }

    FakeSpreadsheetProgram calc_;
};

TEST_F(KalvdataTest, TheTemplateInTheDataDirectoryAndTheSavedCsv) {
    // The data directory's path holds a blank and a ';': still one argument.
    core::session_settings().DataDirectory = folder("my data;1/");
    put_template(core::session_settings().DataDirectory);
    user_saves_as("SURVEY.CSV");
    run({"expect 208", "set 1550 SURVEY.CSV", "press 1"});
    ASSERT_FALSE(core::aborted());
    // One argument holding the whole path: a command line split at the blank or the ';' would give
    // several, or a shortened one.
    EXPECT_EQ(calc_.arguments(), std::vector<std::string>{path("my data;1/KALVDATA.XLS")});

    const std::vector<std::string> lines = printed();
    const std::vector<std::string> waiting = {
        "", " Waiting for Excel to finish...",
        " (If Excel fails to start you may already have it open and need to close it to proceed.)"};
    // Searches for the three lines in a row, so their order and the blank line before them are
    // checked wherever they stand in the listing.
    EXPECT_NE(std::search(lines.begin(), lines.end(), waiting.begin(), waiting.end()), lines.end());
    EXPECT_TRUE(was_printed(" 2 variables and 2 cases"));

    const std::vector<core::DictionaryVariable> variables = this->variables("my data;1/SURVEY.DIC");
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(core::trim(variables[1].name), "CITY");
    const std::vector<std::string> cases = records("my data;1/SURVEY.DAT");
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(real_at(cases[1], 1), 45.0);
    // AGE takes the first 8 bytes as a real, so CITY with its width of 6 begins at offset 8 and
    // fills the rest of the record.
    EXPECT_EQ(cases[1].substr(8), "Bergen");
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("my data;1/SURVEY.DIC"));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("my data;1/SURVEY.DAT"));
}

TEST_F(KalvdataTest, OutputNamesFollowTheSavedCsv) {
    struct Case {
        std::string saved, dictionary, data;
    };
    // An extension is replaced in the same case: .CSV gives .DIC and .DAT, .csv gives .dic and
    // .dat. A name without one gets .DIC and .DAT added, and digits at its end are part of the
    // name.
    const Case cases[] = {
        {"SURVEY.CSV", "SURVEY.DIC", "SURVEY.DAT"},
        {"survey.csv", "survey.dic", "survey.dat"},
        {"DATA", "DATA.DIC", "DATA.DAT"},
        {"ENTRY2024", "ENTRY2024.DIC", "ENTRY2024.DAT"},
        {"Copy of KALVDATA.CSV", "Copy of KALVDATA.DIC", "Copy of KALVDATA.DAT"},  // the name offered
    };
    put_template(core::session_settings().DataDirectory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // Names differing in case only would find the files of the case before.
        for (const std::string& file : files())
            if (file != "saved.csv" && file != "KALVDATA.XLS" && file != "program") fs::remove(path(file));
        user_saves_as(c.saved);
        if (c.saved.starts_with("Copy of")) {
            // No name is set, so OK accepts the one dialog 208 offers.
            run({"expect 208", "press 1"});
        } else {
            run({"expect 208", "set 1550 " + c.saved, "press 1"});
        }
        ASSERT_FALSE(core::aborted());
        EXPECT_EQ(core::find_assigned_file("DICTIN"), path(c.dictionary));
        EXPECT_EQ(core::find_assigned_file("DATAIN"), path(c.data));
        EXPECT_EQ(records(c.data).size(), 2u);
    }
}

TEST_F(KalvdataTest, TheTemplateBesideTheProgramComesFirst) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;  // holding a template
        std::string used;
    };
    // The folders are searched in the order program/data, data directory, program. Each case takes
    // away the one that won before, so the next in line must be used. The empty name stands for
    // the data directory itself.
    const Case cases[] = {
        {"all three", {"program/data/", "", "program/"}, "program/data/KALVDATA.XLS"},
        {"data directory and program", {"", "program/"}, "KALVDATA.XLS"},
        {"program only", {"program/"}, "program/KALVDATA.XLS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Templates from the case before would still win the search. The program folder is made
        // again straight away because ProgramDirectory goes on naming it.
        fs::remove_all(path("program"));
        fs::remove(path("KALVDATA.XLS"));
        folder("program/");
        for (const std::string& where : c.folders) put_template(folder(where));
        user_saves_as("SURVEY.CSV");
        run({"expect 208", "set 1550 SURVEY.CSV", "press 1"});
        ASSERT_FALSE(core::aborted());
        // The arguments of earlier cases are still in the list, so this run's is the last.
        EXPECT_EQ(calc_.arguments().back(), path(c.used));
    }
}

TEST_F(KalvdataTest, WithoutATemplateTheUserNamesItsFolder) {
    const std::string elsewhere = folder("elsewhere/");
    put_template(elsewhere);
    folder("empty/");
    user_saves_as("SURVEY.CSV");
    // The folder named first exists but has no template, so dialog 199 comes back. The second is
    // given without its final "/", yet the program must receive a proper path to the file in it.
    run({"expect 199", "set 1550 " + path("empty"), "press 1",  // not there: asked again
         "expect 199", "set 1550 " + path("elsewhere"), "press 1",  // "/" is added
         "expect 208", "set 1550 SURVEY.CSV", "press 1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(calc_.arguments(), std::vector<std::string>{elsewhere + "KALVDATA.XLS"});
    EXPECT_EQ(records("SURVEY.DAT").size(), 2u);
}

TEST_F(KalvdataTest, CancelAndABlankNameWriteNothing) {
    struct Case {
        const char* what;
        bool template_found;
        std::vector<std::string> actions;
        bool cancelled;
    };
    const Case cases[] = {
        {"the template search cancelled", false, {"expect 199", "press 2"}, true},
        {"the CSV name cancelled", true, {"expect 208", "press 2"}, true},
        {"a blank CSV name", true, {"expect 208", "set 1550  ", "press 1"}, false},
    };
    user_saves_as("SURVEY.CSV");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("KALVDATA.XLS"));
        if (c.template_found) put_template(core::session_settings().DataDirectory);
        // Removed before the listing is taken and left out of the one after, since whether it
        // appears depends on the case: the fake program does not run when the template search is
        // cancelled.
        fs::remove(path("SURVEY.CSV"));
        const std::vector<std::string> before = files();
        run(c.actions);
        EXPECT_TRUE(core::aborted());
        // A blank name also ends the run, but as an error and not as the user's cancel, so
        // CancelFlag must be off.
        EXPECT_EQ(core::run_status().CancelFlag, c.cancelled);
        std::vector<std::string> after = files();
        std::erase(after, "SURVEY.CSV");  // what the fake program saved
        EXPECT_EQ(after, before);
        EXPECT_EQ(core::find_assigned_file("DICTIN"), "");
    }
    // Nobody to answer: the search's question says why the run stops.
    fs::remove(path("KALVDATA.XLS"));
    // An empty script and batch mode leave the question without anyone to answer it.
    platform::use_dialog_script("");
    core::session_state().BatchModeFlag = true;
    testing::internal::CaptureStderr();
    run_kalvdata_command();
    testing::internal::GetCapturedStderr();
    // The status was not reset for this run, but the last case above ended with CancelFlag off, so
    // a set flag comes from here.
    EXPECT_TRUE(core::run_status().CancelFlag);
    // The reason must be in the print file; what went to stderr is captured and dropped.
    EXPECT_TRUE(was_printed(" ***** Can't find the Kalvenstat Excel data entry template"));
}

TEST_F(KalvdataTest, NoSpreadsheetProgram) {
    put_template(core::session_settings().DataDirectory);
    const std::string message = " ***** No spreadsheet program found (install LibreOffice Calc or set KALV_SPREADSHEET)";
    calc_.missing();
    // No answers are supplied: with a template found but no program to open it, the run has to
    // stop before asking for the name of the saved CSV.
    run({});
    EXPECT_TRUE(core::aborted());
    EXPECT_FALSE(core::run_status().CancelFlag);
    EXPECT_TRUE(was_printed(message));
    EXPECT_FALSE(was_printed(" Waiting for Excel to finish..."));

    // Unset, and no soffice on the search path.
    unsetenv("KALV_SPREADSHEET");
    // Copied into a string, because the pointer from getenv may no longer hold the old value once
    // setenv has changed the variable.
    const std::string search_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // A new, empty folder as the whole search path, so an office program installed on the machine
    // cannot be found.
    setenv("PATH", folder("bin").c_str(), 1);
    // Also an empty folder, which keeps the settings of whoever runs the tests out of the result.
    setenv("XDG_CONFIG_HOME", folder("config").c_str(), 1);
    run({});
    setenv("PATH", search_path.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(core::aborted());
    const std::vector<std::string> lines = printed();
    // The print file covers both runs, so two lines mean that each run gave the message once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), message), 2);
}

TEST_F(KalvdataTest, WhatTheSavedFileHoldsDecides) {
    struct Case {
        const char* what;
        std::string saved;
        std::string message;
        std::size_t cases;
    };
    // The refused case has to stand first. SURVEY.DIC is not removed between cases, so after the
    // accepted one it would be found whatever the refused run did.
    const Case cases[] = {
        {"saved without its WIDTH row",
         "To Save\r\nVARIABLE NUMBER,V1\r\nNAME,AGE\r\nTYPE,\r\nMD1,\r\nMD2,\r\nNDEC,\r\nDATA,34\r\n",
         " ***** Invalid Kalvenstat Excel CSV file", 0},
        {"saved without DATA lines",
         "To Save\r\nVARIABLE NUMBER,V1\r\nNAME,AGE\r\nTYPE,\r\nMD1,\r\nMD2,\r\nNDEC,\r\nWIDTH,\r\nLABELS,\r\n",
         " 1 variables and 0 cases", 0},
    };
    put_template(core::session_settings().DataDirectory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again before the run, as the fake program copies saved.csv at the moment it is
        // started.
        write_file("saved.csv", c.saved);
        user_saves_as("SURVEY.CSV");
        run({"expect 208", "set 1550 SURVEY.CSV", "press 1"});
        EXPECT_TRUE(was_printed(c.message));
        // The stars mark an error line. A file without cases is accepted: it gives a dictionary
        // and an empty dataset, and the run is not aborted.
        const bool refused = c.message.find("*****") != std::string::npos;
        EXPECT_EQ(core::aborted(), refused);
        EXPECT_EQ(fs::exists(path("SURVEY.DIC")), !refused);
        if (!refused) {
            EXPECT_EQ(contents("SURVEY.DAT").size(), 10u);  // the header only
        }
    }
}

}  // namespace
}  // namespace kalv::datamgmt
