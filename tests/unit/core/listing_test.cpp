/*
 * Drives the listing output layer and checks what each line turns into on the window, in the print
 * file and in the listing copy. A test sets the shared listing, run and session state, calls a
 * printing or reporting function, then reads back the captured window lines or the closed files
 * along with the line count and the cancel and abort flags. The fixture resets that shared state
 * and opens a fresh copy before each test. Files have to be closed before their records are read,
 * and the print file takes effect once it is both opened and chosen as the output unit.
 */
#include "core/listing/listing.h"
#include "core/listing/command_heading.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/capture_window.h"
#include "support/file_size_limit.h"
#include "support/scratch_directory.h"

#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kalv::core {
namespace {

// Text records end with CR LF.
class ListingTest : public ::testing::Test {
protected:
    // The order matters: the session is reset first, so that the listing copy is reopened under
    // fresh settings and with nothing left from the test before.
    void SetUp() override {
        test_support::reset_session();
        reopen_listing_copy();
    }
    // Closes the print file here as well, because a failed ASSERT leaves a test before its own
    // close_print_file call. Batch mode and the dialog script outlive the fixture object, so they
    // are put back by hand.
    void TearDown() override {
        close_print_file();
        close_listing_copy();
        set_batch_mode(false);
        platform::use_dialog_script("");
    }
    // Closes the copy before reading it, so that no record is still waiting in a buffer. A test
    // that prints again afterwards and wants a copy has to call reopen_listing_copy first, as the
    // loop in PrintLineConvention does.
    std::vector<std::string> copy() {
        close_listing_copy();
        auto lines = test_support::read_records(listing_copy_path());
        return lines;
    }
    std::string path(const std::string& name) { return scratch_.file(name); }

    // Stands in for the window: what would be shown is collected in its lines and progress
    // vectors, which tests read and clear through the arrow operator.
    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-listing"};
};

TEST_F(ListingTest, PrintLineConvention) {
    // 300 characters with the leading blank. The window case below expects 256 of them, the copy
    // all 300.
    const std::string long_text = " " + std::string(299, 'x');
    // One input text with the records expected on the window and in the copy, and how far
    // LineCount moves from 0. Window and copy are listed apart because they treat markers
    // differently.
    struct Case {
        std::string text;
        std::vector<std::string> shown;
        std::vector<std::string> copied;
        int lines_counted;
    };
    // The first character controls spacing: a blank prints one line, 0 puts an empty line before
    // it, a minus two. A backslash ends a line when another control character or the end follows,
    // so "\0Means\" gives an empty line, then an empty line and " Means" for the 0, then one more
    // empty line: four in all. The backslashes in C:\DATA\X.DIC start no new line. On the window
    // quotes vanish and ` and ? turn into blanks, while the copy keeps them; trailing blanks go in
    // both.
    const Case cases[] = {
        {"", {""}, {""}, 1},
        {" ", {""}, {""}, 1},
        {"0Total", {"", " Total"}, {"", " Total"}, 2},
        {"-Total", {"", "", " Total"}, {"", "", " Total"}, 3},
        {"\\0Means\\", {"", "", " Means", ""}, {"", "", " Means", ""}, 4},
        {" A\\ B", {" A", " B"}, {" A", " B"}, 2},
        {" C:\\DATA\\X.DIC_", {" C:\\DATA\\X.DIC"}, {" C:\\DATA\\X.DIC"}, 1},
        {"1", {}, {}, 1},
        {"[PLOT]\\", {}, {"[PLOT]"}, 0},
        {"[END]", {}, {"[END]"}, 0},
        {" \"Mean\"?", {" Mean"}, {" \"Mean\"?"}, 1},
        {" a`b?c  ", {" a b c"}, {" a`b?c"}, 1},
        {" V1 \x1b[2J\xff", {" V1  [2J"}, {" V1 ?[2J?"}, 1},  // no raw control bytes

        // The window gets the whole line (it folds what its screen cannot hold).
        {long_text, {" " + std::string(255, 'x')}, {" " + std::string(299, 'x')}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: '" + c.text.substr(0, 20) + "'");
        window_->lines.clear();
        // Needed on each pass, since copy() closed the listing copy at the end of the pass before.
        reopen_listing_copy();
        listing_state().LineCount = 0;
        // Set beforehand so that the check after the call proves print_line clears the flag,
        // rather than finding it clear already.
        run_status().AbortFlag = true;
        print_line(c.text);
        EXPECT_FALSE(run_status().AbortFlag);
        EXPECT_EQ(window_->lines, c.shown);
        EXPECT_EQ(copy(), c.copied);
        EXPECT_EQ(listing_state().LineCount, c.lines_counted);
    }
}

// With CancelFlag set, print_line leaves before it does anything else: it neither clears
// AbortFlag, as it does otherwise, nor sets it. Both starting values are tried, because one alone
// could not tell "kept" from "cleared" or "set".
TEST_F(ListingTest, CancelledPrintsNothingAndKeepsAbortFlag) {
    for (bool abort : {false, true}) {
        run_status().CancelFlag = true;
        run_status().AbortFlag = abort;
        print_line("0Total");
        EXPECT_EQ(run_status().AbortFlag, abort);
    }
    EXPECT_TRUE(window_->lines.empty());
    EXPECT_TRUE(copy().empty());
    EXPECT_EQ(listing_state().LineCount, 0);
}

// LineCount has reached PageLength, so the next line first starts page 2. The heading is two
// records, the product line and the header line with the page number, and goes to the print file
// alone; the copy holds just the line that was asked for.
TEST_F(ListingTest, PageBreakOnPrintFileWritesHeaderOutsideTheCopy) {
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    session_settings().PageLength = 10;
    listing_state().PageNumber = 1;
    listing_state().LineCount = 10;
    // Position 0 is left alone because it holds the control character, which comes out as 1 in the
    // file. The heading text starts right after it.
    listing_state().PageHeaderLine.replace(1, 7, "HEADING");

    print_line(" X");
    close_print_file();

    const auto lines = test_support::read_records(path("out.lst"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " Kalvenstat");
    // An ASSERT, since substr(76, 4) would throw on a line shorter than 76 characters. The page
    // number sits right-aligned in the last four of the 80 columns.
    ASSERT_EQ(lines[1].size(), 80u);
    EXPECT_EQ(lines[1].substr(0, 8), "1HEADING");
    EXPECT_EQ(lines[1].substr(76, 4), "   2");
    EXPECT_EQ(lines[2], " X");
    // The heading uses up part of the new page: the count stands at 5 after one line of text,
    // though the file has just three records.
    EXPECT_EQ(listing_state().LineCount, 5);
    EXPECT_EQ(listing_state().PageNumber, 2);
    EXPECT_EQ(copy(), std::vector<std::string>{" X"});
    EXPECT_TRUE(window_->lines.empty());
}

// A width of 70 leaves the control blank and 69 of the 100 x's, so the blank counts as a column.
// The copy is not cut and keeps all 101 characters.
TEST_F(ListingTest, ThePrintFileCutsALineToThePageWidth) {
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    session_settings().PageWidth = 70;
    print_line(" " + std::string(100, 'x'));
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")), std::vector<std::string>{" " + std::string(69, 'x')});
    EXPECT_EQ(copy(), std::vector<std::string>{" " + std::string(100, 'x')});
}

// The cut counts what prints: the quotes around a table's label take no
// room, so a row that fits the page keeps its last digit.
TEST_F(ListingTest, TheCutLeavesOutTheQuotesThatDoNotPrint) {
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    session_settings().PageWidth = 30;
    // Printed without quotes and with ` as a blank, the label part is 9 characters; 18 nines make
    // 27, so three more digits fit in 30 and 45 is cut off. Counting the two quotes would lose two
    // further digits.
    print_line(" \"A LABEL\"`" + std::string(18, '9') + "12345");
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")),
              std::vector<std::string>{" A LABEL " + std::string(18, '9') + "123"});
}

TEST_F(ListingTest, PrintFileWithoutPageBreaksStillStartsItsPages) {
    // A batch run: no header, but the lines of the new page count from 0,
    // so that a block kept together is not pushed to a new page line by line.
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    session_settings().PageBreaks = false;
    session_settings().PageLength = 10;
    // Well past the page length of 10, so the line has to start a new page. The count restarts at
    // 0 and the one line brings it to 1; had it just gone on, it would be 26.
    listing_state().LineCount = 25;
    print_line(" X");
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")), std::vector<std::string>{" X"});
    EXPECT_EQ(listing_state().LineCount, 1);
}

// Calls start_new_page directly, so no text line follows the heading. With a width of -1 there is
// no right edge to place the number at, and the header line shrinks to its control character 1.
TEST_F(ListingTest, PageBreakWithUnknownWidthWritesNoPageNumber) {
    listing_state().OutputUnit = kPrintFileUnit;
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    session_settings().PageWidth = -1;
    session_settings().PageLength = 5;
    listing_state().LineCount = 5;
    start_new_page();
    close_print_file();
    const auto lines = test_support::read_records(path("out.lst"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "1");
}

// The pages of a listing printed with page breaks are found where they
// start (each command's heading, each later page), so that every line falls
// in the page it was printed on.
TEST_F(ListingTest, ThePagesOfAPrintedListingAreFoundWhereTheyStart) {
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    session_settings().PageBreaks = true;
    session_settings().PageWidth = 132;
    session_settings().PageLength = 12;
    // Expected page for each row, indexed by the row number that is printed in the row itself.
    // PageNumber counts within one command, so the pages of the commands before are added.
    std::vector<int> page_of_row;  // counted over the whole listing
    int pages = 0;
    for (const char* command : {"USTATS", "CORRELATIONS"}) {
        session_state().CurrentCommandName = command;
        print_command_header("A title");
        for (int row = 0; row < 20; ++row) {
            print_line(" ROW " + std::to_string(page_of_row.size()));
            // Read after print_line, because that call may have started a new page first, and the
            // row then belongs to the new page.
            page_of_row.push_back(pages + listing_state().PageNumber);
        }
        pages += listing_state().PageNumber;
    }
    close_print_file();
    // Both commands together fill six pages. Checked before the file is read, so that a change in
    // paging shows up here and not as a wrong result of listing_page_starts.
    ASSERT_EQ(pages, 6);
    const std::vector<std::string> lines = test_support::read_records(path("out.lst"));
    const std::vector<std::size_t> starts = listing_page_starts(lines);
    ASSERT_EQ(starts.size(), 6u);
    EXPECT_EQ(starts.front(), 0u);
    int rows = 0;
    // Looks at the rows alone; heading lines are skipped. The text " ROW " is five characters
    // long, so the number starts at index 5.
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (!lines[at].starts_with(" ROW ")) continue;
        ++rows;
        const auto page = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin();
        EXPECT_EQ(page, page_of_row[static_cast<std::size_t>(std::stoi(lines[at].substr(5)))]) << lines[at];
    }
    // Makes sure the loop above compared all 40 rows, two commands of 20, and did not pass by
    // finding none.
    EXPECT_EQ(rows, 40);
}

// Lines that only look like a listing's start no page: a header without the
// product line above it, one cut short, a product line last, bytes of every
// kind.
TEST_F(ListingTest, ADamagedListingHasPagesOnlyWhereTheyWereWhole) {
    // A whole header line: weekday, date, time and year, then title, command and page number. The
    // cases below cut it or change it to see how much of it must be intact.
    const std::string header = " Fri Jan  2 03:04:05 2026      A title      USTATS    2";
    std::string bytes;
    // Every byte value from 0 to 255 once, including NUL and bytes that are no valid text, to show
    // that the search copes with them.
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::size_t> starts;
    };
    // A start is the index of the product line, not of the header below it: with " x" in front it
    // is 1. Capitals and trailing blanks in the product line are accepted. The header cut to 24
    // characters ends in "202", one digit short of a full year, and that is enough to refuse it.
    const Case cases[] = {
        {"a first page without its heading", {" KALVENSTAT", header}, {0}},
        {"a later page, blanks after its product line", {" x", " Kalvenstat  ", header}, {1}},
        {"a header alone", {header, " x"}, {}},
        {"a header cut short", {" Kalvenstat", header.substr(0, 24)}, {}},
        {"a header's date not a date", {" Kalvenstat", " Fri Jan  2 03:04:05 20x6"}, {}},
        {"a product line last", {" x", " Kalvenstat"}, {}},
        {"bytes of every kind", {bytes, " Kalvenstat", bytes, "", bytes.substr(1, 30)}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listing_page_starts(c.lines), c.starts);
    }
}

// On the window, outside batch mode, a full page brings up a pause box before the next line.
// Cancelling it sets both flags, and the line that caused the pause is dropped.
TEST_F(ListingTest, PauseBoxCancelStopsPrinting) {
    const std::string script = path("cancel.script");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before use_dialog_script is given its path.
    std::ofstream(script) << "expect 157\npress 2\n";
    platform::use_dialog_script(script);
    session_settings().PageLength = 10;
    listing_state().LineCount = 10;

    print_line(" X");
    EXPECT_TRUE(run_status().CancelFlag);
    EXPECT_TRUE(run_status().AbortFlag);
    // The cancel lasts beyond the line that met it: this second line goes nowhere either, and the
    // script has no second answer to give.
    print_line(" Y");
    EXPECT_TRUE(window_->lines.empty());
    EXPECT_TRUE(copy().empty());
}

// The same full page with the other answer: the run goes on and the waiting line is printed. Page
// breaks are off, so no heading comes before it on the window.
TEST_F(ListingTest, PauseBoxMoreGoesOnWithANewPage) {
    const std::string script = path("more.script");
    std::ofstream(script) << "expect 157\npress 1\n";
    platform::use_dialog_script(script);
    session_settings().PageLength = 10;
    session_settings().PageBreaks = false;
    listing_state().LineCount = 10;

    print_line(" X");
    EXPECT_FALSE(run_status().CancelFlag);
    EXPECT_EQ(window_->lines, std::vector<std::string>{" X"});
    // The count starts over on the new page but stands at 2 after one line, whereas the print file
    // without page breaks ends at 1.
    EXPECT_EQ(listing_state().LineCount, 2);
}

TEST_F(ListingTest, BatchWindowNeverPauses) {
    set_batch_mode(true);  // no script, no terminal: a pause would cancel
    session_settings().PageLength = 10;
    listing_state().LineCount = 10;
    print_line(" X");
    EXPECT_FALSE(run_status().CancelFlag);
    // back() on an empty vector is undefined, hence the ASSERT. Only the last line is compared,
    // because page breaks are not switched off here and heading lines may come before it.
    ASSERT_FALSE(window_->lines.empty());
    EXPECT_EQ(window_->lines.back(), " X");
}

// The field keeps its width: each comma uses up one leading blank. "  1234567" has two blanks for
// its two commas and fills all nine columns; "12345" has none and stays as it is.
TEST_F(ListingTest, ThousandsSeparators) {
    // Digits after the decimal point are not grouped, so 1234.5678 gets one comma. A minus sign
    // moves left with the number, and -123 gets no comma between sign and digits.
    const std::pair<std::string, std::string> cases[] = {
        {"1234567", "1234567"},
        {"  1234567", "1,234,567"},
        {"   -1234", "  -1,234"},
        {" -123456", "-123,456"},
        {"    12345.67", "   12,345.67"},
        {"   123", "   123"},
        {"  -123", "  -123"},
        {"        ", "        "},
        {" 12345", "12,345"},
        {"12345", "12345"},            // no room for the comma
        {"      1234.5678", "     1,234.5678"},
    };
    for (const auto& [in, out] : cases) {
        std::string field = in;
        insert_thousands_separators(field);
        EXPECT_EQ(field, out) << "'" << in << "'";
    }
    // With the setting off, a field that has room for both commas is left untouched.
    session_settings().ThousandsSeparators = false;
    std::string field = "  1234567";
    insert_thousands_separators(field);
    EXPECT_EQ(field, "  1234567");
}

// Maps a status to a result: 0 gives 0, -1 gives 1 without aborting, and 29 stands for a real
// error, which gives -1 and sets AbortFlag.
TEST_F(ListingTest, CheckIoStatus) {
    struct Case {
        int io_status;
        int result;
        bool aborts;
    };
    for (const Case& c : {Case{0, 0, false}, Case{-1, 1, false}, Case{29, -1, true}}) {
        // Cleared on each pass, so that the flag found afterwards comes from this status and not
        // from an earlier one.
        run_status().AbortFlag = false;
        run_status().IoStatus = c.io_status;
        EXPECT_EQ(check_io_status(), c.result) << c.io_status;
        EXPECT_EQ(run_status().AbortFlag, c.aborts) << c.io_status;
    }
}

// The leading blank is the control character of a printed line. It stays in print file records;
// the standard error test strips it with substr(1).
constexpr const char* kMemoryMessage =
    " ***** Insufficient virtual memory; reduce max variables, max matrix dimension or problem "
    "parameters.";

TEST_F(ListingTest, AllocationFailureInBatchGoesToThePrintFile) {
    set_batch_mode(true);
    // The message is 101 characters long and the print file cuts lines at the page width, so the
    // width is raised to see it whole.
    session_settings().PageWidth = 256;
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;

    EXPECT_EQ(check_allocation(0), 0);
    EXPECT_FALSE(run_status().AbortFlag);
    // A status other than 0 is a failure: it returns -1, sets AbortFlag and prints the message
    // after two empty lines. The call with 0 before it adds nothing to the file.
    EXPECT_EQ(check_allocation(12), -1);
    EXPECT_TRUE(run_status().AbortFlag);
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")), (std::vector<std::string>{"", "", kMemoryMessage}));
}

// With no print file to write to, a batch error goes to standard error as one line, and the window
// stays empty.
TEST_F(ListingTest, BatchErrorWithoutPrintFileReachesStandardError) {
    set_batch_mode(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(check_allocation(1), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string(kMemoryMessage).substr(1) + "\n");
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_TRUE(window_->lines.empty());
}

TEST_F(ListingTest, ErrorFromDialogModeIsNotPrinted) {
    // Marks the statement as coming from the command screen. The error then goes to a box,
    // although a print file is open and chosen as the output.
    session_state().StatementSourceUnit = kCommandScreenSource;
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    ::testing::internal::CaptureStderr();  // the headless ERROR box
    report_error("Something failed   ");
    const std::string err = ::testing::internal::GetCapturedStderr();
    close_print_file();
    EXPECT_TRUE(test_support::read_records(path("out.lst")).empty());
    EXPECT_NE(err.find("Something failed"), std::string::npos);
}

TEST_F(ListingTest, ErrorMessageBackslashIsNoLineBreak) {
    set_batch_mode(true);
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    // Error text is taken literally, so the path stays on one line. A break is asked for with a
    // newline, as in the next test.
    report_error("Cannot open C:\\DATA\\X.DIC");
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")),
              (std::vector<std::string>{"", "", " ***** Cannot open C:\\DATA\\X.DIC"}));
}

// Only the first line gets the stars. The second is given a control blank of its own and no empty
// lines before it.
TEST_F(ListingTest, ErrorMessageLineBreakPrintsTwoLines) {
    set_batch_mode(true);
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    report_error("Error in definition: V3=1/ near 3=1/\nValue missing");
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")),
              (std::vector<std::string>{"", "", " ***** Error in definition: V3=1/ near 3=1/",
                                        " Value missing"}));
}

TEST_F(ListingTest, ErrorMessagePrintsAsItStandsWithControlBytesAsQuestionMarks) {
    set_batch_mode(true);
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    // Unlike print_line on the window, this keeps the quote, ? and ` of the message. The bytes 01,
    // 1b and ff each become a question mark, while c3 bc is a valid two-byte UTF-8 character and
    // is left alone.
    report_error(std::string("Invalid record: T \"A?`\x01\x1b[2J\xff M\xc3\xbcller"));
    close_print_file();
    const std::string shown = " ***** Invalid record: T \"A?`??[2J? M\xc3\xbcller";  // UTF-8 stays
    EXPECT_EQ(test_support::read_records(path("out.lst")), (std::vector<std::string>{"", "", shown}));
    EXPECT_EQ(copy(), (std::vector<std::string>{"", "", shown}));
}

TEST_F(ListingTest, BatchReasonsReachStandardErrorAndThePrintFileWhateverTheFlags) {
    set_batch_mode(true);
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    run_status().CancelFlag = true;  // a cancelled prompt prints nothing through print_line
    run_status().AbortFlag = true;
    // The counter is compared with its earlier value, so the test does not depend on messages
    // reported before it.
    const long long before = reported_message_count();
    ::testing::internal::CaptureStderr();
    // Goes to both standard error and the print file, whereas record_in_print_file below writes to
    // the file alone. The second line is indented by six blanks to stand under the text after the
    // stars; in the file the control blank makes it seven.
    report_batch_reason("XYZ is not a valid keyword\nVARS=V1 XYZ=3");
    record_in_print_file("Abnormal termination of USTATS");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "***** XYZ is not a valid keyword\n      VARS=V1 XYZ=3\n");
    // One for each of the two calls; the line break in the first does not count as a second
    // message. The flags set above are neither obeyed nor changed.
    EXPECT_EQ(reported_message_count(), before + 2);
    EXPECT_TRUE(run_status().CancelFlag);
    EXPECT_TRUE(run_status().AbortFlag);
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")),
              (std::vector<std::string>{"", " ***** XYZ is not a valid keyword", "       VARS=V1 XYZ=3", "",
                                        " ***** Abnormal termination of USTATS"}));
}

TEST_F(ListingTest, BoxesNobodyAnswersInBatchAreRecordedInThePrintFile) {
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    ::testing::internal::CaptureStderr();
    // Shown before batch mode is on, so it must not appear in the file; the one after
    // set_batch_mode must. Both run with the same open print file, which leaves the mode as the
    // only difference.
    platform::message_box("ERROR", "Shown interactively only", platform::BoxIcon::Error,
                          platform::BoxButtons::Ok);
    set_batch_mode(true);
    platform::message_box("ERROR", "Not a recognizable command. FOO", platform::BoxIcon::Error,
                          platform::BoxButtons::Ok);
    ::testing::internal::GetCapturedStderr();
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")),
              (std::vector<std::string>{"", " ***** Not a recognizable command. FOO"}));
}

// A print file takes the place of an earlier one only when it is closed whole.
TEST_F(ListingTest, ThePrintFileReplacesAnEarlierOneWhenClosed) {
    std::ofstream(path("out.lst"), std::ios::binary) << "earlier\r\n";
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    print_line(" new");
    // While the listing is still open, its name holds the earlier content. The new content takes
    // that place at close_print_file.
    EXPECT_EQ(test_support::read_file(path("out.lst")), "earlier\r\n");
    close_print_file();
    EXPECT_EQ(test_support::read_records(path("out.lst")), std::vector<std::string>{" new"});
    // Lists the directory to show that closing leaves no working file beside the print file.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.lst"});
}

// The print file never takes the place of a file the session reads: one
// read already is refused, and one read later keeps the listing beside it,
// under the name the message gives, and ends the command abnormally.
TEST_F(ListingTest, APrintFileIsNeverAFileTheSessionReads) {
    std::ofstream(path("job.run"), std::ios::binary) << "USTATS\r\n";
    std::ofstream(path("in.dat"), std::ios::binary) << "data\r\n";
    // Takes the first name the listing would fall back to, so that the listing has to move on to
    // in.dat.1.lst and this file can be checked for staying as it was.
    std::ofstream(path("in.dat.lst"), std::ios::binary) << "someone's\r\n";
    // A second name for the same file. The refusal below shows that files are compared by identity
    // and not by their path text.
    std::filesystem::create_hard_link(path("job.run"), path("hard.lst"));
    note_input_file(path("job.run"), "the run file");
    std::string reason;
    EXPECT_FALSE(open_print_file(path("hard.lst"), false, reason));
    EXPECT_EQ(reason, "it is the run file " + path("job.run") + ", which this run reads");
    EXPECT_FALSE(open_print_file(path("job.run"), true, reason));

    ::testing::internal::CaptureStderr();  // the headless ERROR box
    // Allowed, because in.dat has not been read yet. It becomes an input at the note_input_file
    // call below, while the listing is already open.
    ASSERT_TRUE(open_print_file(path("in.dat"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    print_line(" before");
    note_input_file(path("in.dat"), "the DATAIN file");
    print_line(" after");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the listing is kept in " + path("in.dat.1.lst")),
              std::string::npos);
    // The move alone does not set the flag. end_command_listing does so once the command has
    // finished, and until then lines go on being written.
    EXPECT_FALSE(run_status().AbortFlag);
    end_command_listing();
    EXPECT_TRUE(run_status().AbortFlag);
    close_print_file();
    const std::vector<std::string> kept = test_support::read_records(path("in.dat.1.lst"));
    // At least the two printed lines; the message about the move may stand between them, so only
    // the first and the last are compared.
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.front(), " before");
    EXPECT_EQ(kept.back(), " after");
    EXPECT_EQ(test_support::read_file(path("in.dat")), "data\r\n");
    EXPECT_EQ(test_support::read_file(path("in.dat.lst")), "someone's\r\n");
    EXPECT_EQ(test_support::read_file(path("job.run")), "USTATS\r\n");
}

// A batch run whose print file cannot be written says why on standard error
// and stops with code 50; the earlier print file stays as it was.
TEST_F(ListingTest, APrintFileThatCannotBeWrittenStopsABatchRun) {
    std::ofstream(path("out.lst"), std::ios::binary) << "earlier\r\n";
    struct Case {
        const char* what;
        std::string print_file;
        const char* said;
    };
    const Case cases[] = {
        {"a full disk", "/dev/full", "\\*\\*\\*\\*\\* No space left on device /dev/full"},
        {"a file-size limit", path("out.lst"), "\\*\\*\\*\\*\\* File too large .*out.lst"},
    };
    const std::filesystem::path previous = std::filesystem::current_path();
    // The stop marker KALV_STOP50 is looked for by a relative name, so the test works inside the
    // scratch directory. The child process of EXPECT_EXIT inherits it.
    std::filesystem::current_path(scratch_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The body runs in a child process, so batch mode, the size limit and the open print file
        // do not reach this process. Each printed line takes 24 bytes with its CR LF, 24,000 in
        // all against a limit of 4,096. The exit codes 1 and 0 tell a failed open and an unnoticed
        // write error apart from the expected 50.
        EXPECT_EXIT(
            {
                set_batch_mode(true);
                test_support::FileSizeLimit limit(4096);
                if (!open_print_file(c.print_file, false)) std::exit(1);
                listing_state().OutputUnit = kPrintFileUnit;
                for (int i = 0; i < 1000; ++i) print_line(" a line of the listing");
                std::exit(0);
            },
            ::testing::ExitedWithCode(50), c.said);
        EXPECT_TRUE(std::filesystem::exists("KALV_STOP50"));
        // Removed so that the next case has to create its own marker, and so that the directory
        // check at the end finds the print file alone.
        std::filesystem::remove("KALV_STOP50");
    }
    std::filesystem::current_path(previous);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.lst"});
    EXPECT_EQ(test_support::read_file(path("out.lst")), "earlier\r\n");
}

// In a session a print file or listing copy that cannot be written is
// reported at once and ends the command abnormally once it has returned; the
// listing goes on on the window.
TEST_F(ListingTest, AFailedListingEndsTheCommandAbnormally) {
    ::testing::internal::CaptureStderr();  // the headless ERROR boxes
    ASSERT_TRUE(open_print_file("/dev/full", false));
    listing_state().OutputUnit = kPrintFileUnit;
    // The write to /dev/full fails on this line. The output unit switches back to the window, so
    // the next line appears there, but this one is not repeated.
    print_line(" lost");
    print_line(" shown");
    EXPECT_EQ(listing_state().OutputUnit, kWindowUnit);
    EXPECT_FALSE(print_file_is_open());
    EXPECT_EQ(window_->lines, std::vector<std::string>{" shown"});
    // Not set yet: print_line clears AbortFlag, so a flag set at the failure would be lost with
    // the next line. The failure is remembered until end_command_listing turns it into an abort.
    EXPECT_FALSE(run_status().AbortFlag);
    end_command_listing();
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("No space left on device /dev/full"),
              std::string::npos);

    // After a reset of the run status a second call leaves the flag clear, so a failure ends one
    // command and is not carried over to the next.
    run_status() = RunStatus{};
    end_command_listing();
    EXPECT_FALSE(run_status().AbortFlag);

    // The listing copy beyond a file-size limit.
    ::testing::internal::CaptureStderr();
    {
        // Held in a block of its own, so that the limit is lifted before the checks. No print file
        // is open now, and the 1,000 lines of 24 bytes overrun it in the listing copy.
        test_support::FileSizeLimit limit(4096);
        for (int i = 0; i < 1000; ++i) print_line(" a line of the listing");
    }
    end_command_listing();
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("File too large " + listing_copy_path()),
              std::string::npos);
}

// Progress goes to the window's progress text, apart from its lines. A count of 7500 shows
// nothing; 10000 shows a text ending in a carriage return, so that the next one can write over it.
TEST_F(ListingTest, ReadProgress) {
    report_read_progress(7500);
    EXPECT_TRUE(window_->progress.empty());
    EXPECT_TRUE(window_->lines.empty());

    report_read_progress(10000);
    EXPECT_EQ(window_->progress, std::vector<std::string>{" Reading data... 10000\r"});
    EXPECT_TRUE(window_->lines.empty());

    // With lines already on the page, this report puts an empty line on the window and moves the
    // count from 3 to 5. None of it goes into the copy.
    listing_state().LineCount = 3;
    report_read_progress(5000);
    EXPECT_EQ(window_->lines, std::vector<std::string>{""});
    EXPECT_EQ(listing_state().LineCount, 5);
    EXPECT_TRUE(copy().empty());
}

// With the print file as the output, reports still go to the window but leave the file empty and
// LineCount at 3, so they cannot shift its page breaks.
TEST_F(ListingTest, ReadProgressNeverEntersThePrintFile) {
    ASSERT_TRUE(open_print_file(path("out.lst"), false));
    listing_state().OutputUnit = kPrintFileUnit;
    listing_state().LineCount = 3;
    report_read_progress(5000);
    report_read_progress(15000);
    close_print_file();
    EXPECT_TRUE(test_support::read_records(path("out.lst")).empty());
    EXPECT_EQ(listing_state().LineCount, 3);
    EXPECT_EQ(window_->progress.size(), 1u);
}

}  // namespace
}  // namespace kalv::core
