/*
 * Runs the text-to-CSV command on small print files in a scratch folder and compares the records
 * it writes with lists worked out by hand. Most tests go the whole way: the statements are saved
 * as a run file, opened as the main source and executed by the statement loop in batch mode. The
 * last two assign the files and call the command directly, so that a dialog can come into play.
 * Session state, file slots, clock and batch mode are shared by the process, so they are set
 * before each test and undone after it.
 */
#include "session/text_to_csv.h"

#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/os/system_info.h"
#include "session/runfiles.h"
#include "session/statement_loop.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kalv::session {
namespace {

// Serves as the session's citation and as the last line of a saved listing, so the two must stay
// identical, leading blank included, for the test of the saved citation to mean anything.
const std::string kCsvCitation = " Kalvenstat 0.1, statistics from the command line.";
// The date is the one SetUp fixes the clock at, 2026-01-02 03:04:05; change the two together.
const std::string kHeading = "\"Kalvenstat TEXT-TO-CSV Output Fri Jan 2 03:04:05 2026\"";

// A saved print file: a form feed before its first line, a table without
// cell marks, a rule line.
const std::string kSavedListing =
    "\f                  *** USTATS -- Income survey ***\r\n"
    "\r\n"
    " Income          1234.50        3.25\r\n"
    " ----------   --------\r\n"
    " Jan  12\r\n";

// The records the converter makes of it, checked by hand: the first line is
// one text cell; a blank line a blank cell; runs of blanks split cells, a
// text cell keeps the blank after its last word; rule lines vanish.
const std::vector<std::string> kConvertedRecords = {
    "\"*** USTATS -- Income survey ***\"",
    "\" \"",
    "\"Income \",1234.50,3.25",
    "\"Jan \",12",
};

class TextToCsvTest : public ::testing::Test {
protected:
    // The reset comes first so that the settings made after it stand.
    void SetUp() override {
        test_support::reset_session();
        // Statements give bare names such as OLD.PRT while the tests look in the scratch folder,
        // so both have to lead to the same place.
        core::session_settings().DataDirectory = scratch_.path();
        core::shared_text() = core::SharedTextBuffers{};
        core::session_state().CitationLine = kCsvCitation;
        core::clear_file_assignments();
        core::close_file_slots(core::kFirstFileSlot, core::kLastFileSlot);
        platform::fix_clock_for_testing({2026, 1, 2, 3, 4, 5, 0});
        // Binary mode keeps the form feed and the CR LF pairs as written. The temporary stream
        // closes at the end of the statement, so the file is complete before a test reads it.
        std::ofstream(file("OLD.PRT"), std::ios::binary) << kSavedListing;
    }
    // Slots are closed while the scratch folder still exists, since the members are destroyed only
    // after this. The batch mode and dialog script that single tests turn on would otherwise carry
    // over into the next one.
    void TearDown() override {
        core::close_file_slots(core::kFirstFileSlot, core::kLastFileSlot);
        core::clear_file_assignments();
        core::set_batch_mode(false);
        platform::unfix_clock_for_testing();
        platform::use_dialog_script("");
    }

    std::string file(const std::string& name) const { return scratch_.file(name); }

    // Runs the statements as a batch run file; returns standard error.
    std::string run(const std::string& statements) {
        std::ofstream(file("job.run"), std::ios::binary) << statements;
        core::set_batch_mode(true);
        core::reset_statement_reader();
        // A fatal ASSERT cannot stand in a function that returns a value, so a failed open is
        // recorded and the loop still runs.
        EXPECT_TRUE(open_runfile(file("job.run"), core::kMainRunfileSource));
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_statement_loop(), 0);
        core::close_statement_unit(core::kMainRunfileSource);
        return ::testing::internal::GetCapturedStderr();
    }

    // Puts the expected file together: heading, body, then a blank cell and the quoted citation.
    // Three heading records and an empty body give five records.
    static std::vector<std::string> framed(const std::vector<std::string>& heading,
                                           const std::vector<std::string>& body) {
        std::vector<std::string> records = heading;
        records.insert(records.end(), body.begin(), body.end());
        records.push_back("\" \"");
        records.push_back("\"" + kCsvCitation + "\"");
        return records;
    }

    // Constructed with the fixture, so the window is in place before SetUp and until after
    // TearDown.
    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-text-to-csv"};
};

TEST_F(TextToCsvTest, RunFileConvertsASavedListing) {
    EXPECT_EQ(run("TEXT-TO-CSV TEXTFILE=OLD.PRT CSV FILE=OLD.CSV\r\n"),
              "CONVERTED: File converted to CSV format\n");
    EXPECT_EQ(test_support::read_records(file("OLD.CSV")),
              framed({"\" \"", kHeading, "\" \""}, kConvertedRecords));
    // The assignment is gone after the run, so a later command would not pick up this output file.
    EXPECT_EQ(core::find_assigned_file("CSV FILE"), "");
}

TEST_F(TextToCsvTest, SavedCitationIsNotCopiedASecondTime) {
    // Opening truncates, so this replaces the listing SetUp wrote.
    std::ofstream(file("OLD.PRT"), std::ios::binary) << kSavedListing << " \r\n" << kCsvCitation << "\r\n";
    run("TEXT-TO-CSV TEXTFILE=OLD.PRT CSV FILE=OLD.CSV\r\n");
    std::vector<std::string> body = kConvertedRecords;
    body.push_back("\" \"");  // the blank line above the saved citation
    // Two blank cells stand before the single citation: one converted from the listing, one added
    // by framed().
    EXPECT_EQ(test_support::read_records(file("OLD.CSV")), framed({"\" \"", kHeading, "\" \""}, body));
}

TEST_F(TextToCsvTest, SourceNamedOnlyWithADataOrMatrixFile) {
    std::ofstream(file("SURVEY.DAT")) << "1\r\n";
    run("TEXT-TO-CSV TEXTFILE=OLD.PRT CSV FILE=NEW.csv DATAIN=SURVEY.DAT\r\n");
    // The statement names the data file bare, but the record shows its full path, followed by a
    // blank cell of its own.
    EXPECT_EQ(test_support::read_records(file("NEW.csv")),
              framed({"\" \"", kHeading, "\" \"", "\"Source: " + file("SURVEY.DAT") + "\"", "\" \""},
                     kConvertedRecords));
}

TEST_F(TextToCsvTest, EmptyTextFileGivesHeadingAndClosingOnly) {
    // Opening and closing the stream is enough to create a file of no bytes.
    std::ofstream(file("EMPTY.PRT"), std::ios::binary);
    EXPECT_EQ(run("TEXT-TO-CSV TEXTFILE=EMPTY.PRT CSV FILE=EMPTY.CSV\r\n"),
              "CONVERTED: File converted to CSV format\n");
    EXPECT_EQ(test_support::read_records(file("EMPTY.CSV")), framed({"\" \"", kHeading, "\" \""}, {}));
}

// Without run() batch mode stays off, so the refused name leads to a dialog that the script
// answers with OLD.csv.
TEST_F(TextToCsvTest, CsvFileMustEndInCsv) {
    core::session_state().CurrentCommandName = "TEXT-TO-CSV";
    core::assign_file("TEXTFILE", "OLD.PRT");
    core::assign_file("CSV FILE", "OLD.TXT");
    // The file layer refuses the name and asks for another.
    const std::string script = file("dialogs.script");
    std::ofstream(script) << "expect 199\nset 1550 OLD.csv\npress 1\n";
    platform::use_dialog_script(script);
    ::testing::internal::CaptureStderr();
    run_text_to_csv_command();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("CSV FILE file must end in .csv or .csv(append)"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("CONVERTED: File converted to CSV format\n")) << shown;
    // The refused name must not have been created on the way.
    EXPECT_FALSE(std::filesystem::exists(file("OLD.TXT")));
    EXPECT_EQ(test_support::read_records(file("OLD.csv")),
              framed({"\" \"", kHeading, "\" \""}, kConvertedRecords));
}

TEST_F(TextToCsvTest, MissingTextFileIsNotConverted) {
    core::session_state().CurrentCommandName = "TEXT-TO-CSV";
    core::assign_file("TEXTFILE", "NONE.PRT");
    core::assign_file("CSV FILE", "OUT.CSV");
    // Nobody answers the file layer's prompt for another name.
    ::testing::internal::CaptureStderr();
    run_text_to_csv_command();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shown.ends_with("CONVERTED: File not converted\n")) << shown;
    EXPECT_TRUE(core::aborted());
    EXPECT_FALSE(std::filesystem::exists(file("OUT.CSV")));
    // The assignment is dropped after a failure as well as after a conversion.
    EXPECT_EQ(core::find_assigned_file("CSV FILE"), "");
}

}  // namespace
}  // namespace kalv::session
