/*
 * Drives the listing through whole guarded runs and compares the resulting file byte by byte.
 * Opening stores the title and subtitle, the first printed line or an explicit header call starts
 * page one, and later lines either follow after blank lines or move to a new page. The shared
 * listing state carries the line count that decides between the two. A fixed clock makes the time
 * in the header predictable.
 */
#include "impute/runtime/listing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "impute/runtime/log_file.h"
#include "impute/impute_test_support.h"

namespace impute::runtime {
namespace {

using test_support::FixedClock;
using test_support::kFixedTime;
using test_support::read_file;
using test_support::run_guarded;
using test_support::ScratchDirectory;

const std::string kTitle = "Quorvex Iterative Imputation Procedure";
// The header fills 82 columns: 38 for the title, 2 for the comma and blank, 24 for the time, 14
// blanks and a right-aligned page number of 4.
const std::string kHeader = kTitle + ", " + kFixedTime + std::string(14, ' ') + "   1";

// The bases job.set and job.ctl both lead to job.lst. The second run therefore appends, with a
// form feed before its header because the file already has content, and its page number starts
// again at 1.
TEST(ListingFile, FirstLineStartsPageOneAndASecondRunAppends) {
    FixedClock clock;
    ScratchDirectory scratch("impute");
    auto print_a = [] {
        open_listing_file(kTitle, "");
        print_listing_line("A", 1);
    };
    EXPECT_EQ(run_guarded(scratch.file("job.set"), print_a), 0);
    ASSERT_EQ(kHeader.size(), 82u);
    EXPECT_EQ(read_file(scratch.file("job.lst")), kHeader + "\n\nA\n");

    EXPECT_EQ(run_guarded(scratch.file("job.ctl"), print_a), 0);
    EXPECT_EQ(read_file(scratch.file("job.lst")), kHeader + "\n\nA\n\f" + kHeader + "\n\nA\n");
}

// The title gets at most 51 columns, as 51 + 2 + 24 + 1 + 4 makes 82. Cutting the 60-character
// title there leaves one trailing blank, which is dropped too. A blank title leaves out the comma.
// In the subtitle a backslash followed by n breaks the line, other backslashes stay, blanks around
// each line go, a line is cut at 82, and a final break adds no extra line.
TEST(ListingFile, HeaderTitleAndSubtitle) {
    const std::string sixty = std::string(50, 't') + "  " + std::string(8, 'u');  // blanks at the cut
    const std::string date_line = std::string(kFixedTime) + std::string(54, ' ') + "   1";
    struct Case {
        std::string title, subtitle, page;
    };
    const Case cases[] = {
        {sixty, "", std::string(50, 't') + ", " + kFixedTime + std::string(2, ' ') + "   1\n\n"},
        {std::string(51, 'w') + "x", "", std::string(51, 'w') + ", " + kFixedTime + "    1\n\n"},
        {"", "", date_line + "\n\n"},
        {"  ", "first\\nsecond", date_line + "\n\nfirst\nsecond\n\n"},
        {"", "a\\xb", date_line + "\n\na\\xb\n\n"},
        {"", "  " + std::string(90, 's') + "  ", date_line + "\n\n" + std::string(82, 's') + "\n\n"},
        {"", "one   \\ntwo\\n", date_line + "\n\none\ntwo\n\n"},
    };
    FixedClock clock;
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        int lines = 0;
        run_guarded(scratch.file("job.set"), [&] {
            open_listing_file(c.title, c.subtitle);
            print_page_header();
            lines = listing_file_state().lines_used;
        });
        EXPECT_EQ(read_file(scratch.file("job.lst")), c.page) << c.title << "|" << c.subtitle;
        // The line count must equal the newlines written, since page breaks are decided from it;
        // the two-line subtitle page counts 5.
        EXPECT_EQ(lines, static_cast<int>(std::count(c.page.begin(), c.page.end(), '\n')));
    }
}

// A page holds 55 lines: 52 + 3 still fits, 53 + 3 does not. A line printed with spacing 3 is
// preceded by two blank lines, which are dropped when it opens a new page.
TEST(ListingFile, BlankLinesOrANewPage) {
    FixedClock clock;
    const std::string header = std::string(kFixedTime) + std::string(54, ' ');
    struct Case {
        int lines_used;
        bool ensure;  // ensure_listing_lines(3) instead of print_listing_line("T", 3)
        std::string written;
        bool new_page;
    };
    const Case cases[] = {
        {53, false, "\f" + header + "   2\n\nT\n", false},
        {52, false, "\n\nT\n", false},
        {10, false, "\n\nT\n", false},
        {53, true, "\f" + header + "   2\n\n", true},
        {52, true, "", false},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        std::string before;
        bool started = false;
        int used = 0;
        run_guarded(scratch.file("job.set"), [&] {
            open_listing_file("", "");
            print_listing_line("first", 1);
            // The file is read back while the run still has it open, so buffered output must reach
            // it first, or the later substr would start too early.
            std::fflush(listing_file_state().file);
            before = read_file(scratch.file("job.lst"));
            // Setting the count directly stands in for printing dozens of lines to reach the page
            // end.
            listing_file_state().lines_used = c.lines_used;
            if (c.ensure) {
                started = ensure_listing_lines(3);
            } else {
                print_listing_line("T", 3);
            }
            used = listing_file_state().lines_used;
        });
        const std::string after = read_file(scratch.file("job.lst"));
        EXPECT_EQ(after.substr(before.size()), c.written) << c.lines_used << " ensure " << c.ensure;
        EXPECT_EQ(started, c.new_page);
        // A new page uses 2 lines for the header and its blank line, plus 1 if T was printed.
        // Without a new page, printing adds 3 and ensuring adds nothing.
        EXPECT_EQ(used, c.lines_used == 53 ? (c.ensure ? 2 : 3) : c.lines_used + (c.ensure ? 0 : 3));
    }
}

TEST(ListingFile, CannotBeOpened) {
    // A pipe at the name is refused without waiting for a reader that never comes.
    struct Case {
        const char* what;
        void (*plant)(const std::string& path);
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "Is a directory"},
        {"a pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "Not a regular file"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        c.plant(scratch.file("job.lst"));
        const int code = run_guarded(scratch.file("job.set"), [] {
            // An error line goes to the log only once the log has been opened, so a line is
            // written before the failure.
            write_log_line(false, "  Step");
            open_listing_file("Title", "");
        });
        EXPECT_EQ(code, 3) << c.what;
        EXPECT_EQ(test_support::error_line(read_file(scratch.file("job.log"))),
                  "Error: Can't open lstfile " + scratch.file("job.lst") + ": " + c.reason);
    }
}

}  // namespace
}  // namespace impute::runtime
