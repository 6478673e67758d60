/*
 * Exercises USTATS with group variables: one table row per group code, an ALL row below, and the
 * sort that comes first when the data are not in group order. A test writes dictionary and data,
 * runs a title and an option line through a run file, and compares the printed table, read back as
 * fields, with rows worked out by hand. The sort works through a scratch file, so tests that need
 * it also check that DATAIN names the user's file again and that the scratch file is gone, after a
 * failure too.
 */
#include "descriptive/ustats/ustats_grouped.h"

#include "core/cases/unit_sets.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "command_test_fixture.h"
#include "core/unit_set_test_fixture.h"
#include "descriptive/ustats/ustats.h"
#include "platform/os/system_info.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::TestVariable;

// USTATS with group variables, run as the statement loop runs it in batch.
class UstatsGroupedTest : public BatchCommandTest {
protected:
    UstatsGroupedTest() : BatchCommandTest("USTATS") {}

    // Score (columns 1-3), group code (4-5), weight (6).
    void write_survey(const std::vector<std::string>& lines) {
        write_dictionary({TestVariable(1, 'C', 1, 3, 0, 1500000000, 1600000000, "Score"),
                          TestVariable(2, 'C', 4, 2, 0, 1500000000, 1600000000, "Group"),
                          TestVariable(3, 'C', 6, 1, 0, 1500000000, 1600000000, "Weight")});
        write_text_data(lines);
    }

    void run(const std::string& options) {
        write_file("job.run", "Grouped\r\n" + options + "\r\n");
        // An ASSERT leaves only this helper, not the test that called it. If the run file does not
        // open, the command is not run and the caller's own checks fail next.
        ASSERT_TRUE(core::open_statement_unit(core::kMainRunfileUnit, path("job.run")));
        run_ustats_command();
    }

    // The printed table rows: label code and values, the grid's bars dropped.
    std::vector<std::vector<std::string>> table_rows() const {
        std::vector<std::vector<std::string>> rows;
        bool in_table = false;
        for (std::string line : printed()) {
            if (line.find("______") != std::string::npos) {
                // The first rule opens the table and the next one closes it. Once rows have been
                // read, a later rule cannot open it again.
                in_table = !in_table && rows.empty();
                continue;
            }
            // The ALL row stands outside the rules, so it is let through by its label.
            if (!in_table && line.find("ALL") == std::string::npos) continue;
            // The bar is removed without leaving a blank, so two values stay apart only if the
            // column has a leading blank. A value that fills its column would run into its
            // neighbour.
            std::erase(line, '|');
            std::istringstream in(line);
            std::vector<std::string> fields;
            for (std::string field; in >> field;) fields.push_back(field);
            // Drops blank lines and lines with a single word, which cannot be a label with values.
            if (fields.size() > 1) rows.push_back(fields);
        }
        return rows;
    }

    bool scratch_file_left() const {
        return std::filesystem::exists(path("-ZRX02"));
    }
};

using Rows = std::vector<std::vector<std::string>>;

// Score, group, weight. Per group (by hand): 1: 10, 4 -> mean 7, SD sqrt(18)
// = 4.243; 2: 7, 8, 3 -> mean 6, SD sqrt(7) = 2.646; 9: 5; 10: 9. All:
// 46 / 7 = 6.571, SD sqrt((344 - 46^2 / 7) / 6) = 2.637.
const std::vector<std::string> kSorted = {" 10 11", "  4 11", "  7 21", "  8 21",
                                          "  3 21", "  5 91", "  9101"};
// Each row is code, N, mean and deviation. Codes are in numeric order, 9 before 10, and a group of
// one case shows a deviation of 0.
const Rows kSortedRows = {{"1", "2", "7.000", "4.243"},  {"2", "3", "6.000", "2.646"},
                          {"9", "1", "5.000", "0.000"},  {"10", "1", "9.000", "0.000"},
                          {"ALL", "7", "6.571", "2.637"}};

TEST_F(UstatsGroupedTest, SortedDataAreReadOnce) {
    write_survey(kSorted);
    run("VARS=V2/V1 STAT=(MEAN,SDEV)");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(table_rows(), kSortedRows);
    EXPECT_FALSE(was_printed(" Sorting 7 records..."));
    EXPECT_TRUE(was_printed(" Grouping variables:"));
}

TEST_F(UstatsGroupedTest, UnsortedDataAreSortedFirst) {
    write_survey({"  5 91", "  7 21", "  9101", " 10 11", "  8 21", "  4 11", "  3 21"});
    run("VARS=V2/V1 STAT=(MEAN,SDEV)");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Sorting 7 records..."));
    EXPECT_EQ(table_rows(), kSortedRows);
    // Sorting must not leave DATAIN pointing at the sorted copy, or later commands would read a
    // file that no longer exists.
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("DATAIN.dat"));
    EXPECT_FALSE(scratch_file_left());
}

TEST_F(UstatsGroupedTest, FailureAfterTheSortRestoresDatain) {
    // Out of order, so sorted first; the negative code then stops the pass.
    write_survey({"  5 91", "  7 21", "  9-11"});
    run("VARS=V2/V1");
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" Sorting 3 records..."));
    EXPECT_TRUE(was_printed(" ***** Negative group variable values not allowed"));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("DATAIN.dat"));
    EXPECT_FALSE(scratch_file_left());
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(UstatsGroupedTest, WeightedMeans) {
    // 1: 10 (w 2), 4 -> W 3, mean 8; 2: 7, 8, 3 (w 2) -> W 4, mean 21 / 4;
    // 9: 5; 10: weight 0 adds nothing. All: W 8, mean 50 / 8.
    write_survey({" 10 12", "  4 11", "  7 21", "  8 21", "  3 22", "  5 91", "  9100"});
    run("VARS=V2/V1 STAT=(MEAN) WT=V3");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(std::ranges::any_of(printed(), [](const std::string& line) {
        return line.find("N|  WtdN|  Mean|") != std::string::npos;
    }));
    // The case with weight 0 still gives group 10 its row, but it is not counted: its N is 0 and
    // the ALL row has 2 + 3 + 1 = 6 cases, not 7.
    EXPECT_EQ(table_rows(), (Rows{{"1", "2", "3.000", "8.000"},
                                  {"2", "3", "4.000", "5.250"},
                                  {"9", "1", "1.000", "5.000"},
                                  {"10", "0", "0.000", "0.000"},
                                  {"ALL", "6", "8.000", "6.250"}}));
}

TEST_F(UstatsGroupedTest, CountsOfMillionsReadBackFromTheirColumns) {
    // Fixed 4-byte records written at test time: score (column 1), group
    // (2), weight (3-4). Group 1: 1,000,000 cases alternating 2 and 4,
    // weighing 12 each; group 2: 100,376 cases alternating 5 and 7; group 3:
    // 1, 2, 3. The weighted total is 12,100,379, its sum 36,602,262.
    write_dictionary({TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "Score"),
                      TestVariable(2, 'C', 2, 1, 0, 1500000000, 1600000000, "Group"),
                      TestVariable(3, 'C', 3, 2, 0, 1500000000, 1600000000, "Weight")},
                     4);
    // Each text is a block of whole 4-byte records with the number of times it is written.
    // "21124112" is score 2 and score 4, both group 1 with weight 12, so 500,000 blocks give
    // 1,000,000 cases and a sum of 12 * 6 * 500,000 = 36,000,000.
    write_record_runs({{"21124112", 500000}, {"52 172 1", 50188}, {"13 123 133 1", 1}});
    run("VARS=V2/V1 STAT=(SUM,MEAN) WT=V3");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(table_rows(), (Rows{{"1", "1,000,000", "12,000,000.000", "36,000,000.000", "3.000"},
                                  {"2", "100,376", "100,376.000", "602,256.000", "6.000"},
                                  {"3", "3", "3.000", "6.000", "2.000"},
                                  {"ALL", "1,100,379", "12,100,379.000", "36,602,262.000", "3.025"}}));
}

TEST_F(UstatsGroupedTest, RangeOfValuesBeyondOneAndAHalfBillion) {
    write_dictionary({TestVariable(1, 'C', 1, 11, 0, 1500000000, 1600000000, "Score"),
                      TestVariable(2, 'C', 12, 2, 0, 1500000000, 1600000000, "Group")});
    write_text_data({"-2000000000 1", "-3000000000 1", "-2500000000 2"});
    // The scores lie far below zero, so a minimum or maximum that started from a fixed limit such
    // as -1.5 billion would show up here.
    run("VARS=V2/V1 STAT=(RANGE) NDEC=0");
    ASSERT_FALSE(core::aborted());
    // These values fill their columns and leave no blank beside the bars, so whole lines are
    // compared instead of split fields. The minimum is printed before the maximum.
    EXPECT_TRUE(was_printed("   1    |             2|-3,000,000,000|-2,000,000,000|"));
    EXPECT_TRUE(was_printed("   2    |             1|-2,500,000,000|-2,500,000,000|"));
    EXPECT_TRUE(was_printed("     ALL              3 -3,000,000,000 -2,000,000,000"));
}

}  // namespace
}  // namespace kalv::descriptive
