/*
 * Drives the CSV copy of a listing through a real file: an output is opened on an assigned unit,
 * lines are fed in, the output is closed, and the records are read back and compared. Opening
 * writes a heading block and closing writes a blank record and the citation, so each expected file
 * has converted lines framed by those records. The tests share session, listing and run status
 * state as well as the assigned output path, which the fixture sets before each test. Writing
 * needs an open output; without one the abort flag is raised.
 */
#include "core/listing/csv_copy.h"

#include "core/files/file_assignment.h"
#include "file_test_fixture.h"
#include "platform/os/system_info.h"

#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

// Appears in two roles: as the closing record, where its leading blank is kept inside the quotes,
// and as a listing line that the conversion must drop.
const std::string kCitation = " Kalvenstat 0.1, statistics from the command line.";

class CsvCopyTest : public FileLayerTest {
protected:
    void SetUp() override {
        close_csv_output();
        FileLayerTest::SetUp();
        session_state().CurrentCommandName = "USTATS";
        session_state().CitationLine = kCitation;
        // A one-digit day, so that the heading test can show the date with a single blank before
        // the 4, where a listing page header has two.
        platform::fix_clock_for_testing({2026, 12, 4, 6, 41, 8, 0});
        ASSERT_EQ(assign_file("OUTPUT", csv_path()), AssignStatus::Done);
    }
    void TearDown() override {
        // Closing writes the final records, so it comes before the clock is released and the base
        // fixture is torn down.
        close_csv_output();
        platform::unfix_clock_for_testing();
        FileLayerTest::TearDown();
    }

    std::string csv_path() const { return path("out.csv"); }

    std::vector<std::string> csv_records() const { return test_support::read_records(csv_path()); }

    // The records converted from the listing lines, without heading and citation.
    std::vector<std::string> convert(const std::vector<std::string>& lines) {
        // Tests call this once per case on the same path; removing the file first keeps records of
        // an earlier case out of the result.
        std::filesystem::remove(csv_path());
        open_csv_output("OUTPUT");
        EXPECT_FALSE(run_status().AbortFlag);
        for (const std::string& line : lines) convert_listing_line_to_csv(line);
        close_csv_output();
        std::vector<std::string> records = csv_records();
        // Without a job title the frame is three records in front (blank, heading, blank) and two
        // behind (blank, citation). Exactly five therefore means that no line gave a record, and
        // the slice below is empty; fewer would make its iterators cross.
        if (records.size() < 5) {
            ADD_FAILURE() << "no heading or citation";
            return {};
        }
        EXPECT_EQ(records.back(), "\"" + kCitation + "\"");
        return std::vector<std::string>(records.begin() + 3, records.end() - 2);
    }
};

TEST_F(CsvCopyTest, HeadingAndCitation) {
    // A job title adds two records, itself and a blank, between the heading block and the closing
    // pair: 3 + 2 + 2 = 7.
    session_state().JobTitle = "Income survey";
    open_csv_output("OUTPUT");
    ASSERT_FALSE(run_status().AbortFlag);
    EXPECT_TRUE(csv_output_state().open);
    close_csv_output();
    close_csv_output();  // the citation is written once

    const std::vector<std::string> expected = {
        "\" \"",
        "\"Kalvenstat USTATS Output Fri Dec 4 06:41:08 2026\"",  // blanks squeezed
        "\" \"",
        "\"Income survey\"",
        "\" \"",
        "\" \"",
        "\"" + kCitation + "\"",
    };
    EXPECT_EQ(csv_records(), expected);
    EXPECT_FALSE(csv_output_state().open);
}

TEST_F(CsvCopyTest, TextToCsvNamesItsSource) {
    write_file("survey.dat", "1\n");
    ASSERT_EQ(assign_file("DATAIN", path("survey.dat")), AssignStatus::Done);
    ASSERT_EQ(assign_file("CSV FILE", csv_path()), AssignStatus::Done);
    session_state().CurrentCommandName = "TEXT-TO-CSV";
    open_csv_output("CSV FILE");
    ASSERT_FALSE(run_status().AbortFlag);
    close_csv_output();

    const std::vector<std::string> records = csv_records();
    // The source line and its blank stand where the job title would: 3 + 2 + 2 records.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[3], "\"Source: " + path("survey.dat") + "\"");
    EXPECT_EQ(records[4], "\" \"");
}

TEST_F(CsvCopyTest, ListingLinesBecomeRecords) {
    // The text is 28 characters, padded with 228 blanks to 256. The matching line below has no
    // trailing blanks and no date, yet is dropped as the current header.
    listing_state().PageHeaderLine = " Current page header  USTATS" + std::string(228, ' ');
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> records;
    };
    // Plain numbers stay bare, while 1,234 is quoted for its comma and a cell ending in a backtick
    // is quoted even without one. A lone question mark becomes a blank cell, and a rule of dashes
    // or underscores gives no record. The four plot lines give 3 + 1 + 1 + 2 = 7 records, with the
    // spacing of the plot row kept. The Jan and Dec lines show that a month name alone does not
    // make a page header.
    const Case cases[] = {
        // A heading: one text cell.
        {{"                  *** USTATS -- Income survey ***"},
         {"\"*** USTATS -- Income survey ***\""}},
        // A label and two numbers; a text cell keeps the blank after its last word.
        {{" Income          1234.50        3.25"}, {"\"Income \",1234.50,3.25"}},
        {{" Mean    ?     4.5"}, {"\"Mean \",\" \",4.5"}},
        {{" V12      AGE        24.5"}, {"V12,\"AGE \",24.5"}},
        {{" ----------   --------", " ____________"}, {}},
        {{"[PLOT]", " *   *", "", "[END]"},
         {"\" \"", "\"[Change to monospace font, like Consolas, for plot]\"", "\" \"", "\" *   *\"",
          "\" \"", "\" \"", "\"[End use of monospace font]\""}},
        {{" Jan  12", " Dec totals 5"}, {"\"Jan \",12", "\"Dec totals \",5"}},
        // Page headers, the product line and every line naming the product
        // (the citation of a saved listing) are dropped, other lines kept.
        {{" Fri Dec  4 06:41:08 2026            Income survey            USTATS    1",
          " Current page header  USTATS", " Kalvenstat", " KALVENSTAT", kCitation,
          " Kalvenstat is great", " Mean   5"},
         {"\"Mean \",5"}},
        // A matrix row: label, identifier, then bordered cells.
        {{" \"Income\"   V1`  1,234.50`     3.00`"}, {"\"Income \",V1,\"1,234.50\",\"3.00\""}},
        {{" Total       1,234"}, {"\"Total \",\"1,234\""}},
        {{""}, {"\" \""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(convert(c.lines), c.records);
    }
}

TEST_F(CsvCopyTest, SemicolonReplacesOnlyTheDelimitersWritten) {
    // The commas inside 1,234.50 and 1,234 are data and must survive, and those cells stay quoted
    // although the comma no longer separates cells.
    session_state().CsvDelimiter = ';';
    const std::vector<std::string> lines = {
        " Income          1234.50        3.25",
        " \"Income\"   V1`  1,234.50`     3.00`",
        " Total       1,234",
    };
    const std::vector<std::string> expected = {
        "\"Income \";1234.50;3.25",
        "\"Income \";V1;\"1,234.50\";\"3.00\"",
        "\"Total \";\"1,234\"",
    };
    EXPECT_EQ(convert(lines), expected);
}

TEST_F(CsvCopyTest, LongLinesAreWrittenWhole) {
    std::string line = " Values";
    std::string record = "\"Values \"";
    // Each value adds 7 characters to the record, a comma and six like 1000.5, so it reaches 9 +
    // 150 x 7 = 1059, past the 1024 checked below.
    for (int k = 0; k < 150; ++k) {
        line += "  " + std::to_string(1000 + k) + ".5";
        record += "," + std::to_string(1000 + k) + ".5";
    }
    ASSERT_GT(record.size(), 1024u);
    EXPECT_EQ(convert({line}), std::vector<std::string>{record});
}

TEST_F(CsvCopyTest, WritingWhileClosedSetsAbortFlag) {
    write_csv_quoted_line("x");
    EXPECT_TRUE(run_status().AbortFlag);
    // Cleared so that the second call has to raise the flag by itself.
    run_status().AbortFlag = false;
    convert_listing_line_to_csv(" Income   12");
    EXPECT_TRUE(run_status().AbortFlag);
    EXPECT_FALSE(std::filesystem::exists(csv_path()));
}

TEST_F(CsvCopyTest, QuotedAndRawLines) {
    std::filesystem::remove(csv_path());
    open_csv_output("OUTPUT");
    // One trailing underscore is an end mark and is dropped, in the raw line together with the
    // blanks after it; a raw line that is only an underscore is kept. The four lines and the frame
    // of five make nine records.
    write_csv_quoted_line("Group tree_");
    write_csv_quoted_line("   ");
    write_csv_raw_line("1,2,\"a\"_  ");
    write_csv_raw_line("_");
    close_csv_output();
    const std::vector<std::string> records = csv_records();
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(records[3], "\"Group tree\"");
    EXPECT_EQ(records[4], "\" \"");
    EXPECT_EQ(records[5], "1,2,\"a\"");
    EXPECT_EQ(records[6], "_");
}

}  // namespace
}  // namespace kalv::core
