/*
 * Checks how a command's listing becomes a saved file or is shown in a pager, along with the page
 * sizes and the CSV name test that go with it. Most tests print lines into the session's listing
 * copy, script the dialog answers, call save_command_output or view_output_file, and compare the
 * files, the text on stderr and the session state. The two functions meet in AuxFileNameText,
 * which a save sets and a view reads. The script has to be installed before the call that opens a
 * box.
 */
#include "session/output_handling.h"

#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/os/files.h"
#include "platform/os/system_info.h"
#include "platform/terminal/session_mode.h"
#include "session/runfiles.h"
#include "session/statement_loop.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kalv::session {
namespace {

namespace fs = std::filesystem;

const std::string kCitation = " Kalvenstat 0.1, statistics from the command line.";

TEST(ConfigureOutputWindowTest, PageSizesFromTheRequestOrTheWindow) {
    test_support::ScopedCaptureWindow window;  // 80 columns, 24 rows
    struct Case {
        int width, length;
        int expected_width, expected_length;
    };
    const Case cases[] = {
        {40, 30, 60, 30},    // raised to the least width
        {-1, -1, 80, 18},    // the window's columns; its rows less 6
        {132, 50, 132, 50},  // wider than the terminal: the terminal wraps
        {60, -1, 60, 18},
    };
    // Both sizes are passed by reference and overwritten with the result, so each case works on
    // copies and the table keeps the request for the failure message.
    for (const Case& c : cases) {
        int width = c.width;
        int length = c.length;
        configure_output_window("Title", width, length, 1, 15);
        EXPECT_EQ(width, c.expected_width) << c.width;
        EXPECT_EQ(length, c.expected_length) << c.length;
    }
    // One clear for each of the four cases.
    EXPECT_EQ(window->clears, 4);
}

TEST(CsvFileNameTest, EndsInCsvWithOrWithoutAppend) {
    struct Case {
        const char* name;
        bool csv;
    };
    // Case is ignored and only the end of the name counts, after a trailing (APPEND) is set aside:
    // "OUT.CSV(APPEND)" passes and "OUT.CSV.TXT" does not. Something must stand before the
    // extension, so ".CSV" alone fails.
    const Case cases[] = {
        {"OUT.CSV", true},          {"out.csv", true},         {"/data/Out.Csv", true},
        {"OUT.CSV(APPEND)", true},  {"out.csv(append)", true}, {"OUT.CSV.TXT", false},
        {"OUT.CSVX", false},        {"CSV", false},            {".CSV", false},
        {"OUT.TXT(APPEND)", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_csv_file_name(c.name), c.csv) << c.name;
}

// An interactive session after a command: its listing copy, the data
// directory in a scratch folder, dialogs answered from a script.
class SavedOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        core::session_settings().DataDirectory = scratch_.path();
        core::shared_text() = core::SharedTextBuffers{};
        // The command name shows up in results: it begins the proposed file names, as in
        // USTATS_SURVEY.PRT, and stands in the CSV title line.
        core::session_state().CurrentCommandName = "USTATS";
        core::session_state().CitationLine = kCitation;
        core::clear_file_assignments();
        core::close_file_slots(core::kFirstFileSlot, core::kLastFileSlot);
        // The CSV title carries the date and time, so an exact comparison needs a clock that
        // stands still.
        platform::fix_clock_for_testing({2026, 1, 2, 3, 4, 5, 0});
        core::reopen_listing_copy();
    }
    // The clock, terminal flag, dialog script, file slots and PAGER are all process-wide and would
    // otherwise reach the next test.
    void TearDown() override {
        core::close_listing_copy();
        core::close_file_slots(core::kFirstFileSlot, core::kLastFileSlot);
        core::clear_file_assignments();
        platform::unfix_clock_for_testing();
        platform::use_dialog_script("");
        platform::set_terminal_input_for_testing(false);
        if (saved_pager_) {
            setenv("PAGER", saved_pager_->c_str(), 1);
        } else {
            unsetenv("PAGER");
        }
    }

    std::string dir() const { return scratch_.path(); }
    std::string file(const std::string& name) const { return scratch_.file(name); }
    std::vector<std::string> records(const std::string& name) const {
        return test_support::read_records(file(name));
    }

    void script(const std::vector<std::string>& lines) const {
        std::ofstream out(file("dialogs.script"));
        for (const std::string& line : lines) out << line << '\n';
        // The stream is still in scope when the script is installed, so it is closed by hand to
        // get its lines onto disk first.
        out.close();
        platform::use_dialog_script(file("dialogs.script"));
    }

    // Saves with mode 0, answering the file-name box with `name`.
    std::string save_as(const std::string& name) {
        // Box 208 asks for the file name, field 1550 takes it and button 1 accepts. The text
        // returned is what the save wrote to stderr, which is where the box messages appear in
        // these tests.
        script({"expect 208", "set 1550 " + name, "press 1"});
        ::testing::internal::CaptureStderr();
        save_command_output(0);
        return ::testing::internal::GetCapturedStderr();
    }

    // A pager that appends its arguments, one a line, to args.log and copies
    // the file it is given to seen.txt.
    void install_pager(const std::string& extra_words = "") {
        const std::string stub = file("pager.sh");
        const std::string log = file("args.log");
        // The single quotes keep a path with blanks whole. The second loop leaves `last` holding
        // the final argument, so options ahead of the file name are skipped. args.log grows with
        // each run of the pager, while seen.txt is replaced and shows only the latest view.
        std::ofstream(stub) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n"
                               "for a in \"$@\"; do last=\"$a\"; done\n"
                               "cat \"$last\" > '" + file("seen.txt") + "'\n";
        fs::permissions(stub, fs::perms::owner_all);
        const char* pager = std::getenv("PAGER");
        // Only the value from before the first install is kept, so a second install cannot save
        // the stub's own path. The copy is taken before setenv, which may invalidate the pointer
        // from getenv.
        if (pager != nullptr && !saved_pager_) saved_pager_ = pager;
        // The extra words become part of PAGER itself, so a test using them also checks that the
        // value is split into a program and its arguments.
        setenv("PAGER", (stub + extra_words).c_str(), 1);
        platform::use_dialog_script("");
        // Without a terminal the viewer refuses to start, and a test run may have none.
        platform::set_terminal_input_for_testing(true);
    }

    // A listing as a command prints it: the copy keeps the field marks.
    static void print_listing() {
        core::print_line(" USTATS heading");
        // The leading 0 asks for a blank line first. In the saved text the quotes vanish while ?
        // and ` each turn into a blank: the two blanks, the ? and two more blanks make the five
        // between Income and 12.5.
        core::print_line("0 \"Income\"  ?  12.5`   3`   ");
        core::print_line("[PLOT]");
        core::print_line(" * *");
        core::print_line("[END]");
        // Here [END] stands inside ordinary text. Like the bare marker lines, this line is missing
        // from the saved text, whereas the plot row between the markers stays.
        core::print_line(" see [END] here");
    }

    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-output"};
    std::optional<std::string> saved_pager_;
};

TEST_F(SavedOutputTest, TextFileDropsMarksPlotsAndTrailingBlanks) {
    print_listing();
    EXPECT_EQ(save_as("OUT.TXT"), "OUT.TXT: Output saved as text file.\n");
    const std::vector<std::string> expected = {
        " USTATS heading", " ", "  Income     12.5    3", " * *", " ", kCitation,
    };
    EXPECT_EQ(records("OUT.TXT"), expected);
    // Both places keep the name as it was typed, without the data directory, and no OUTPUT
    // assignment remains after the save.
    EXPECT_EQ(core::session_state().PrintOutputFileName, "OUT.TXT");
    EXPECT_EQ(core::shared_text().AuxFileNameText, "OUT.TXT");
    EXPECT_EQ(core::find_assigned_file("OUTPUT"), "");
    EXPECT_FALSE(core::aborted());
}

TEST_F(SavedOutputTest, CsvNameWritesTheCsvCopyWithoutTheHeadingLine) {
    core::print_line(" USTATS heading");
    core::print_line(" Income   12.5   3");
    // Neither this heading nor the line after it appears among the expected CSV records.
    core::print_line(" Group Tree Structure");
    core::print_line(" Left out   7");
    EXPECT_EQ(save_as("out.csv"), "out.csv: Output saved as CSV file.\n");
    // The listing's own heading gives way to a dated title. In the data row the label is quoted
    // and keeps one trailing blank, the numbers are bare, and the runs of blanks between them
    // become commas.
    const std::vector<std::string> expected = {
        "\" \"", "\"Kalvenstat USTATS Output Fri Jan 2 03:04:05 2026\"", "\" \"",
        "\"Income \",12.5,3", "\" \"", "\"" + kCitation + "\"",
    };
    EXPECT_EQ(records("out.csv"), expected);
    EXPECT_EQ(core::session_state().PrintOutputFileName, "out.csv");
}

TEST_F(SavedOutputTest, CsvInsideTheNameIsNotACsvFile) {
    core::print_line(" Income   12.5   3");
    EXPECT_EQ(save_as("OUT.CSV.TXT"), "OUT.CSV.TXT: Output saved as text file.\n");
    // The row keeps its column spacing, which shows that no CSV conversion took place.
    EXPECT_EQ(records("OUT.CSV.TXT"), (std::vector<std::string>{" Income   12.5   3", " ", kCitation}));
}

TEST_F(SavedOutputTest, ProposedNameFromCommandAndDataFile) {
    std::ofstream(file("SURVEY.DAT")) << "1\n";
    std::ofstream(file("m.mat")) << "1\n";
    struct Case {
        const char* datain;
        const char* matin;
        const char* proposed;
    };
    // The data file's name goes in without its .DAT, the matrix file's name goes in whole, and
    // with neither assigned the command name stands alone.
    const Case cases[] = {
        {"SURVEY.DAT", "", "USTATS_SURVEY.PRT"},
        {"", "m.mat", "USTATS_m.mat.PRT"},
        {"", "", "USTATS.PRT"},
    };
    for (const Case& c : cases) {
        // An empty listing would leave no file, so each case prints a line of its own.
        core::print_line(" Mean 3");
        // Both names are assigned every time, empty ones included, so that a name from the case
        // before cannot decide the proposal.
        core::assign_file("DATAIN", c.datain);
        core::assign_file("MATIN", c.matin);
        script({"expect 208", "press 1"});  // takes the name proposed
        ::testing::internal::CaptureStderr();
        save_command_output(0);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string(c.proposed) + ": Output saved as text file.\n");
        EXPECT_TRUE(fs::exists(file(c.proposed))) << c.proposed;
    }
}

TEST_F(SavedOutputTest, NothingPrintedLeavesNoFile) {
    // The box is answered as for a normal save, so it is the empty listing and not a cancel that
    // keeps the file from appearing.
    save_as("EMPTY.TXT");
    EXPECT_FALSE(fs::exists(file("EMPTY.TXT")));
}

// The session's listing copy removed under it (its temporary folder
// cleaned away): nothing is saved, and the box says so.
TEST_F(SavedOutputTest, AListingCopyThatIsGoneIsNotReportedSaved) {
    core::print_line(" Mean 3");
    fs::remove(core::listing_copy_path());
    // Text and CSV output are both tried, since each has to notice the lost copy.
    for (const std::string name : {"OUT.TXT", "out.csv"}) {
        EXPECT_EQ(save_as(name), "Output not saved\n") << name;
        EXPECT_FALSE(fs::exists(file(name))) << name;
    }
    // A save that fails is reported but does not put the session into its aborted state.
    EXPECT_FALSE(core::aborted());
}

TEST_F(SavedOutputTest, CancelSavesNothing) {
    core::print_line(" Mean 3");
    // A name left from earlier is planted here so that the check below can show that cancelling
    // empties it.
    core::shared_text().AuxFileNameText = "earlier.txt";
    script({"expect 208", "press 2"});
    ::testing::internal::CaptureStderr();
    save_command_output(0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Output not saved\n");
    EXPECT_EQ(core::shared_text().AuxFileNameText, "");
    // With no data or matrix file assigned, this is the name the box would have proposed.
    EXPECT_FALSE(fs::exists(file("USTATS.PRT")));
}

TEST_F(SavedOutputTest, FileThatCannotBeWrittenAsksAgain) {
    core::print_line(" Mean 3");
    // The file layer's own prompt is cancelled; the name is asked for again.
    script({"expect 208", "set 1550 nodir/x.txt", "press 1", "expect 208", "press 2", "expect 208",
            "set 1550 good.txt", "press 1"});
    ::testing::internal::CaptureStderr();
    save_command_output(0);
    const std::string boxes = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(boxes.find("Output not saved\n"), std::string::npos) << boxes;
    // The success message must come last, after the report of the failed first try.
    EXPECT_TRUE(boxes.ends_with("good.txt: Output saved as text file.\n")) << boxes;
    EXPECT_EQ(records("good.txt"), (std::vector<std::string>{" Mean 3", " ", kCitation}));
}

TEST_F(SavedOutputTest, CsvPrintFileIsConvertedAndAppendedTo) {
    core::print_line(" USTATS heading");
    core::print_line(" Income   12.5   3");
    std::ofstream(file("print.csv"), std::ios::binary) << "old\r\n";
    // With mode 1 the target comes from this field, so no answers are scripted. The (APPEND)
    // suffix keeps the "old" record and is gone from the field after the save.
    core::session_state().PrintOutputFileName = "print.csv(APPEND)";
    ::testing::internal::CaptureStderr();
    save_command_output(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "print.csv: Output saved as CSV file.\n");
    const std::vector<std::string> saved = records("print.csv");
    // One old record and six new ones: blank, title, blank, the Income row, blank, citation. The
    // Income row is therefore at index 4. The assertion ends the test before a shorter vector
    // could be indexed out of range.
    ASSERT_EQ(saved.size(), 7u);
    EXPECT_EQ(saved[0], "old");
    EXPECT_EQ(saved[4], "\"Income \",12.5,3");
    EXPECT_EQ(core::session_state().PrintOutputFileName, "print.csv");
}

TEST_F(SavedOutputTest, ViewWithoutFileOrWithAMissingOne) {
    ::testing::internal::CaptureStderr();
    // SetUp has just reset the shared text, so this first call finds no name at all; the second
    // finds a name with no file behind it. Neither may enter the recent list.
    view_output_file();
    core::shared_text().AuxFileNameText = file("missing.txt");
    view_output_file();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "No VIEW file specfied\nFile Error: File does not exist\n");
    EXPECT_TRUE(core::session_state().RecentOutputList.empty());
}

TEST_F(SavedOutputTest, ViewerNeedsATerminal) {
    install_pager();
    // This has to follow install_pager, which turns the terminal flag on.
    platform::set_terminal_input_for_testing(false);
    std::ofstream(file("a.txt")) << "x\n";
    core::shared_text().AuxFileNameText = file("a.txt");
    ::testing::internal::CaptureStderr();
    view_output_file();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VIEW: A viewer needs a terminal\n");
    // The stub logs its arguments whenever it runs, so a missing log proves that it was never
    // started.
    EXPECT_FALSE(fs::exists(file("args.log")));
}

TEST_F(SavedOutputTest, ViewPassesTheNameAsOneArgument) {
    install_pager(" -R");
    // A shell given this name unquoted would end the command at the semicolon. One whole line in
    // args.log shows that the name arrived intact.
    std::ofstream(file("a;b.txt")) << "x\n";
    std::ofstream(file("job.run"), std::ios::binary) << "VIEW a;b.txt\r\n";
    core::set_batch_mode(true);
    core::reset_statement_reader();
    ASSERT_TRUE(open_runfile(file("job.run"), core::kMainRunfileSource));
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    EXPECT_EQ(run_statement_loop(), 0);
    // The fixture's TearDown neither closes this unit nor leaves batch mode, so the test does both
    // itself.
    core::close_statement_unit(core::kMainRunfileSource);
    core::set_batch_mode(false);

    // The relative name in the VIEW statement is resolved against the data directory, and the -R
    // from PAGER arrives ahead of it as an argument of its own.
    EXPECT_EQ(test_support::read_file(file("args.log")), "-R\n" + dir() + "a;b.txt\n");
    EXPECT_EQ(core::session_state().RecentOutputList, std::vector<std::string>{dir() + "a;b.txt"});
}

// A relative name that begins with '-' reaches the pager as a path, never
// as an option.
TEST_F(SavedOutputTest, ViewNeverHandsThePagerAnOption) {
    install_pager();
    std::ofstream(file("-x.lst")) << "x\n";
    // The bare name is looked up from the working directory, so the test moves there for the call
    // and goes back before its checks.
    const fs::path previous = fs::current_path();
    fs::current_path(dir());
    core::shared_text().AuxFileNameText = "-x.lst";
    view_output_file();
    fs::current_path(previous);
    EXPECT_EQ(test_support::read_file(file("args.log")), "./-x.lst\n");
    EXPECT_EQ(test_support::read_file(file("seen.txt")), "x\n");
}

TEST_F(SavedOutputTest, ViewCurrentShowsTheLastListingAndLeavesNoFile) {
    install_pager();
    print_listing();
    std::ofstream(file("CURRENT.TXT")) << "a file of its own\n";
    // The word is recognised in lower case and behind a directory. CURRENT.TXT exists at the same
    // time so that a mix-up of the two would show in seen.txt.
    core::shared_text().AuxFileNameText = dir() + "current";
    view_output_file();
    // The same clean-up as for a saved text file applies, but the lines end in \r\n.
    EXPECT_EQ(test_support::read_file(file("seen.txt")),
              " USTATS heading\r\n \r\n  Income     12.5    3\r\n * *\r\n \r\n" + kCitation + "\r\n");
    // The temporary file's name contains a blank and still reaches the pager as one argument. This
    // check comes before the second view because the log only grows.
    EXPECT_EQ(test_support::read_file(file("args.log")),
              platform::session_temp_directory() + "Kalvenstat Output\n");
    // The temporary file is gone by the time the view returns, and the listing is not entered
    // among the recent files.
    EXPECT_FALSE(fs::exists(platform::session_temp_directory() + "Kalvenstat Output"));
    EXPECT_EQ(core::shared_text().AuxFileNameText, "");
    EXPECT_TRUE(core::session_state().RecentOutputList.empty());

    // CURRENT is the whole name only.
    core::shared_text().AuxFileNameText = file("CURRENT.TXT");
    view_output_file();
    EXPECT_EQ(test_support::read_file(file("seen.txt")), "a file of its own\n");
}

TEST_F(SavedOutputTest, SixthViewedFileTakesTheFifthPlace) {
    ::testing::internal::CaptureStderr();  // no terminal: nothing is started
    std::vector<std::string> names;
    for (int k = 1; k <= 6; ++k) {
        names.push_back(file("f" + std::to_string(k) + ".txt"));
        std::ofstream(names.back()) << "x\n";
    }
    // The first five names fill the list, f1 seen again adds nothing, and f6 then replaces f5,
    // giving f1, f2, f3, f4, f6. Files are recorded even though no viewer could start.
    for (const std::string& name : {names[0], names[1], names[2], names[3], names[4], names[0], names[5]}) {
        core::shared_text().AuxFileNameText = name;
        view_output_file();
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(core::session_state().RecentOutputList,
              (std::vector<std::string>{names[0], names[1], names[2], names[3], names[5]}));
}

}  // namespace
}  // namespace kalv::session
