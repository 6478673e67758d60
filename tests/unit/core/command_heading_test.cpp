#include "core/listing/command_heading.h"

#include "core/cases/case_filter.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/scratch_copy.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/group_definitions.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/system_info.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"

#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

using Lines = std::vector<std::string>;

class CommandHeadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        session_state().CurrentCommandName = "USTATS";
        shared_text() = SharedTextBuffers{};
        group_definition_state() = GroupDefinitionState{};
        clear_case_filter();
        clear_file_assignments();
        // Monday, 14 December 2026.
        platform::fix_clock_for_testing({2026, 12, 14, 6, 41, 8, 0});
    }
    void TearDown() override {
        platform::unfix_clock_for_testing();
        clear_file_assignments();
        clear_case_filter();
    }
    // An existing file in the scratch directory (input units must exist).
    std::string existing(const std::string& name) {
        const std::string file = scratch_.file(name);
        std::ofstream(file) << "x\n";
        return file;
    }
    Lines& shown() { return window_->lines; }

    test_support::ScopedCaptureWindow window_;
    test_support::ScratchDirectory scratch_{"kalv-heading"};
};

TEST_F(CommandHeadingTest, HeadingIsCentredAndPageHeaderHasItsColumns) {
    session_state().JobTitle = "Panel wave 3";
    listing_state().PageNumber = 7;
    listing_state().LineCount = 40;

    print_command_header("Income survey");

    // 31 characters centred in columns 3-78: (76 - 31 + 1) div 2 = 23 after column 3.
    const std::string heading = std::string(25, ' ') + "*** USTATS -- Income survey ***";
    // Date in 2-25; job title (12) centred in 26-55 from column 35; USTATS in
    // 70-75; "1" in column 80.
    const std::string header = " Mon Dec 14 06:41:08 2026" + std::string(9, ' ') + "Panel wave 3" +
                               std::string(23, ' ') + "USTATS" + std::string(4, ' ') + "1";
    ASSERT_EQ(header.size(), 80u);
    EXPECT_EQ(shown(), (Lines{heading, " KALVENSTAT", header}));
    EXPECT_EQ(listing_state().PageHeaderLine.size(), 256u);
    EXPECT_EQ(listing_state().PageHeaderLine.substr(0, 80), header);
    EXPECT_EQ(listing_state().PageNumber, 1);
    EXPECT_EQ(listing_state().LineCount, 4);  // reset to 1, then three lines
    EXPECT_EQ(window_->clears, 1);
}

TEST_F(CommandHeadingTest, BlankTitleAndBlankJobTitle) {
    print_command_header("   ");

    // "*** USTATS     ***" squeezed to 14 characters: (76 - 14 + 1) div 2 = 31.
    EXPECT_EQ(shown().at(0), std::string(33, ' ') + "*** USTATS ***");
    EXPECT_EQ(shown().at(2), " Mon Dec 14 06:41:08 2026" + std::string(44, ' ') + "USTATS" +
                                 std::string(4, ' ') + "1");
}

TEST_F(CommandHeadingTest, LongHeadingRewritesTheTitleFromColumn13) {
    // 39 characters of title: a heading of 57 starts in column 13, left as it is.
    const std::string title39 = "Household income and expenditure survey";
    print_command_header(title39);
    EXPECT_EQ(shown().at(0), std::string(12, ' ') + "*** USTATS -- " + title39 + " ***");

    // 40 characters: the heading of 58 starts in column 12, so the title is
    // written again from column 13, over the heading, and nothing follows it.
    shown().clear();
    const std::string title40 = "Household income and expenditure surveys";
    print_command_header(title40);
    EXPECT_EQ(shown().at(0), std::string(11, ' ') + "*" + title40);
}

TEST_F(CommandHeadingTest, HeaderFollowsTheBatchPageWidth) {
    session_settings().PageWidth = 256;
    session_state().CurrentCommandName = "CORRELATIONS";
    print_command_header("Pearson");
    const std::string& header = listing_state().PageHeaderLine;
    EXPECT_EQ(header.substr(1, 24), "Mon Dec 14 06:41:08 2026");
    EXPECT_EQ(header.substr(238, 13), " CORRELATIONS");  // ends in column 251
    EXPECT_EQ(header.substr(251, 5), "    1");
}

// A terminal narrower than 80 columns gives a narrower page: the heading is
// centred on it and the header keeps the command name and page number.
TEST_F(CommandHeadingTest, NarrowPagesKeepTheCommandNameAndThePageNumber) {
    struct Case {
        int width;
        std::string heading;
        std::string header;
    };
    const std::string date = " Mon Dec 14 06:41:08 2026";
    const Case cases[] = {
        // "*** USTATS -- Wave 3 ***" (24) in columns 3-68: (66 - 24 + 1) div 2 = 21
        // after column 3; "Wave 3" centred in 26-45; USTATS in 60-65, "1" in 70.
        {70, std::string(23, ' ') + "*** USTATS -- Wave 3 ***",
         date + std::string(7, ' ') + "Wave 3" + std::string(21, ' ') + "USTATS" + std::string(4, ' ') + "1"},
        // The narrowest page: the title field is 26-35, USTATS in 50-55, "1" in 60.
        {60, std::string(18, ' ') + "*** USTATS -- Wave 3 ***",
         date + std::string(2, ' ') + "Wave 3" + std::string(16, ' ') + "USTATS" + std::string(4, ' ') + "1"},
    };
    for (const Case& c : cases) {
        session_settings().PageWidth = c.width;
        session_state().JobTitle = "Wave 3";
        shown().clear();
        print_command_header("Wave 3");
        ASSERT_EQ(c.header.size(), static_cast<std::size_t>(c.width));
        ASSERT_EQ(shown().size(), 3u);
        EXPECT_EQ(shown()[0], c.heading) << c.width;
        EXPECT_EQ(shown()[2].substr(0, static_cast<std::size_t>(c.width)), c.header) << c.width;
    }
}

// A job title longer than its field is cut with a blank left on either side:
// it never runs into the date or the command name.
TEST_F(CommandHeadingTest, LongJobTitleKeepsItsNeighboursApart) {
    const std::string date = " Mon Dec 14 06:41:08 2026";
    struct Case {
        int width;
        std::string job_title;
        std::string shown_title;  // what columns 27 to width - 26 hold
    };
    const Case cases[] = {
        // The field 26-55 holds 30; the title keeps 28 of its 31 characters.
        {80, "Example survey: all respondents", "Example survey: all responde"},
        // 28 characters still fit with a blank on either side, centred as before.
        {80, "Example survey: all responde", "Example survey: all responde"},
        {60, "Household income and expenditure", "Househol"},
    };
    for (const Case& c : cases) {
        session_settings().PageWidth = c.width;
        session_state().JobTitle = c.job_title;
        shown().clear();
        print_command_header("x");
        const std::string header = shown().at(2);
        EXPECT_EQ(header.substr(0, 25), date) << c.width;
        EXPECT_EQ(header[25], ' ') << c.width;
        const std::size_t field = static_cast<std::size_t>(c.width) - 52;
        EXPECT_EQ(header.substr(26, field), c.shown_title) << c.width;
        EXPECT_EQ(header[static_cast<std::size_t>(c.width) - 26], ' ') << c.width;
    }
}

TEST_F(CommandHeadingTest, FileLinesFollowTheCommandsUnitTable) {
    session_settings().PageWidth = 256;  // keep the scratch paths uncut
    const std::string dictionary = existing("in.dic");
    const std::string data = existing("in.dat");
    const std::string matrix = existing("in.mat");
    const std::string out = scratch_.file("out.mat");
    const std::string scores = scratch_.file("z.run");

    struct Case {
        const char* command;
        std::vector<std::pair<std::string, std::string>> assignments;
        Lines expected;
    };
    const Case cases[] = {
        {"USTATS",
         {{"ZSCORES", scores}, {"DATAIN", data}, {"DICTIN", dictionary}},
         {"", " Using dictionary " + dictionary, " Using data file " + data, "",
          " Using ZSCORES file: " + scores}},
        {"USTATS", {{"DICTIN", dictionary}}, {"", " Using dictionary " + dictionary}},
        // -MATOUT is looked up without its mark.
        {"MATRANS",
         {{"MATIN", matrix}, {"MATOUT", out}},
         {"", " Using MATIN file: " + matrix, "", " Creating matrix file " + out}},
        // '+' units are looked up with the mark and never found.
        {"CANCORR", {{"DICTIN", dictionary}, {"DATAIN", data}, {"MATIN", matrix}}, {}},
        {"SORTDATA",
         {{"DATAOUT", out}},
         {" Creating data file " + out}},
        {"EXPORT", {{"CSV FILE", out}}, {}},  // "+CSV FILE"
        {"TEXT-TO-CSV", {{"CSV FILE", out}}, {"", " Creating CSV file " + out}},
        {"PROBABILITY", {{"DICTIN", dictionary}}, {}},
        {"USTATS_GROUPED", {{"DICTIN", dictionary}}, {}},  // not in the unit table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        clear_file_assignments();
        for (const auto& [unit, file] : c.assignments)
            ASSERT_EQ(assign_file(unit, file), AssignStatus::Done);
        session_state().CurrentCommandName = c.command;
        shown().clear();
        print_command_files();
        EXPECT_EQ(shown(), c.expected);
    }
}

TEST_F(CommandHeadingTest, OutputsTheRunDoesNotWriteAreNotNamed) {
    session_settings().PageWidth = 256;
    session_state().CurrentCommandName = "LOGIT_LINEAR";  // DICTIN DATAIN -RESIDUAL -MATIN -MATOUT
    const std::string residuals = scratch_.file("resid.rec");
    const std::string out = scratch_.file("out.mat");
    ASSERT_EQ(assign_file("RESIDUAL", residuals), AssignStatus::Done);
    ASSERT_EQ(assign_file("MATOUT", out), AssignStatus::Done);
    const Lines residual_line = {"", " Creating residual file " + residuals};
    const Lines matrix_line = {"", " Creating matrix file " + out};

    shown().clear();
    print_command_files({{"RESIDUAL", false}, {"MATOUT", true}});
    EXPECT_EQ(shown(), matrix_line);
    shown().clear();
    print_command_files({{"RESIDUAL", true}, {"MATOUT", false}});
    EXPECT_EQ(shown(), residual_line);
    // The weighting and other lines still follow the file lines.
    shown().clear();
    print_run_conditions(5, 0, {{"RESIDUAL", false}, {"MATOUT", false}});
    EXPECT_EQ(shown(), (Lines{"", " Weighting the data by variable V5"}));
    // Not marked: named as assigned; the assignments themselves stay.
    shown().clear();
    print_command_files();
    Lines both = residual_line;
    both.insert(both.end(), matrix_line.begin(), matrix_line.end());
    EXPECT_EQ(shown(), both);
}

TEST_F(CommandHeadingTest, FilePathWithBackslashIsNotSplit) {
    session_settings().PageWidth = 256;
    session_state().CurrentCommandName = "MATRANS";
    const std::string out = scratch_.file("a\\b.mat");
    ASSERT_EQ(assign_file("MATOUT", out), AssignStatus::Done);
    print_command_files();
    EXPECT_EQ(shown(), (Lines{"", " Creating matrix file " + out}));
}

TEST_F(CommandHeadingTest, WeightingFilterAndRecodeLines) {
    session_settings().PageWidth = 256;
    session_state().CurrentCommandName = "PROBABILITY";  // no units
    session_settings().DataDirectory = scratch_.path();
    ASSERT_EQ(assign_file("R  3", "the console"), AssignStatus::Done);
    const std::string recode_file = scratch_.file("recode.run");
    ASSERT_EQ(assign_file("R 12", recode_file), AssignStatus::Done);

    shared_text().FilterText = "INCLUDE V5=1-3";
    ASSERT_EQ(compile_filter_statement("INCLUDEV5=1-3", case_filter()), "");

    struct Case {
        int weight;
        int recode;
        Lines expected;
    };
    const Case cases[] = {
        {-3, 0, {"", " Weighting the data by variable R3", "", " Including V5=1-3"}},
        {7, 3,
         {"", " Weighting the data by variable V7", "", " Including V5=1-3", "",
          " Transforming the data by RECODE 3 read from the console"}},
        {0, 12,
         {"", " Including V5=1-3", "",
          " Transforming the data by RECODE 12 read from " + recode_file}},
        {32767, 4, {"", " Including V5=1-3", "", " Transforming the data by RECODE 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        shown().clear();
        print_run_conditions(c.weight, c.recode);
        EXPECT_EQ(shown(), c.expected);
    }
    EXPECT_EQ(shared_text().FilterText, "INCLUDE V5=1-3");  // shown, not changed
}

TEST_F(CommandHeadingTest, FilterLineOnlyForAFilterInForce) {
    shared_text().FilterText = "EXCLUDE V2=9";
    print_run_conditions(0, 0);
    EXPECT_TRUE(shown().empty());

    ASSERT_EQ(compile_filter_statement("EXCLUDEV2=9", case_filter()), "");
    print_run_conditions(0, 0);
    EXPECT_EQ(shown(), (Lines{"", " Excluding V2=9"}));
}

TEST_F(CommandHeadingTest, CaseCounts) {
    struct Case {
        int accepted;
        int deleted;
        double sum_of_weights;
        Lines expected;
    };
    const Case cases[] = {
        {1, 1, 0.0, {"", " one case accepted", "", " One case deleted for missing data"}},
        {11, 0, 0.0, {"", " 11 cases accepted"}},
        {21, 11, 0.0, {"", " 21 cases accepted", "", " 11 cases deleted for missing data"}},
        {120, 5, 98.5,
         {"", " 120 cases accepted", "", " 5 cases deleted for missing data or invalid weights",
          "", " The sum of weights is 98.500"}},
        // A sum equal to the count is no weighting.
        {40, 2, 40.0, {"", " 40 cases accepted", "", " 2 cases deleted for missing data"}},
        {1, 0, 2.25, {"", " one case accepted", "", " The sum of weights is 2.250"}},
        {0, 0, 0.0, {"", " 0 cases accepted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accepted);
        shown().clear();
        print_case_counts(1, 0, 0, c.accepted, c.deleted, c.sum_of_weights);
        EXPECT_EQ(shown(), c.expected);
    }
}

// A narrow label record of variable 7: codes in 16-20 and 30-34, labels in
// 21-28 and 35-42.
std::string narrow_label_record() {
    std::string record(80, ' ');
    record.replace(0, 6, "L    7");
    record.replace(15, 13, "    1Men     ");
    record.replace(29, 13, "    2Women   ");
    return record;
}

TEST_F(CommandHeadingTest, CaseCountsOfARepetitionGroup) {
    VariableTable& table = unit_set(1).variables;
    table.entries.resize(3);
    table.entries[0].number = 3;
    table.entries[1].number = 7;
    table.entries[2].number = -4;
    table.names = {"Income", "Sex                     ", "Recode variable R4"};
    DictionaryScratchCopy& copy = dictionary_scratch_copy(1);
    copy.exists = true;
    copy.records = {narrow_label_record()};

    struct Case {
        int position;
        int code;
        int accepted;
        int deleted;
        Lines expected;
    };
    const Case cases[] = {
        // The label fills 16 columns; "1 cases" only for a count of 1.
        {2, 1, 12, 0, {"", "", " Repetition variable Sex: 1 Men" + std::string(14, ' ') + "12 cases"}},
        {2, 2, 1, 3,
         {"", "", " Repetition variable Sex: 2 Women" + std::string(12, ' ') + "one case", "",
          " 3 cases deleted for missing data"}},
        {2, 9, 11, 0, {"", "", " Repetition variable Sex: 9" + std::string(18, ' ') + "11 cases"}},
        {3, 5, 2, 0, {"", "", " Repetition variable R4: 5" + std::string(18, ' ') + "2 cases"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        shown().clear();
        print_case_counts(1, c.position, c.code, c.accepted, c.deleted, 0.0);
        EXPECT_EQ(shown(), c.expected);
    }
    unit_set(1).variables = VariableTable{};
    copy = DictionaryScratchCopy{};
}

TEST_F(CommandHeadingTest, RepetitionCount) {
    struct Case {
        int variable;
        int number;
        int count;
        const char* label;
        const char* expected;
    };
    const Case cases[] = {
        {-12, 2, 1, "Men", " REPETITION 2: Men (R12) 1 case"},
        {4, 3, 11, "Women  over   60", " REPETITION 3: Women over 60 (V4) 11 cases"},
        {4, 1, -1, "Men", " REPETITION 1: Men (V4)"},  // count unknown
        {7, 10, 0, "", " REPETITION 10: (V7) 0 cases"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        shown().clear();
        listing_state().LineCount = 0;
        print_repetition_count(c.variable, c.number, c.count, c.label);
        // One blank line, then two more before the text.
        EXPECT_EQ(shown(), (Lines{"", "", "", c.expected}));
        EXPECT_EQ(listing_state().LineCount, 4);
    }
}

TEST_F(CommandHeadingTest, SpecialVariablesAreAppended) {
    group_definition_state().RepetitionStatementText = "V9=1/2$Men";
    std::vector<int> list = {3, 5};
    int count = 2;
    int repetition = 9;
    int second = 0;
    add_special_variables(repetition, second, 7, count, list);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(list, (std::vector<int>{3, 5, 9, 7}));
    EXPECT_EQ(repetition, 3);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(shown(), (Lines{"", " Repetition statement: V9=1/2$Men"}));

    // No repetition variable: no line; the second takes its position.
    shown().clear();
    list = {3, 5, 0, 0, 0};  // room beyond the count is overwritten
    count = 2;
    repetition = 0;
    second = -4;
    add_special_variables(repetition, second, 0, count, list);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list[2], -4);
    EXPECT_EQ(second, 3);
    EXPECT_TRUE(shown().empty());
}

// Packed lower triangle by rows: (1,1) (2,1) (2,2) (3,1) (3,2) (3,3) ...
TEST_F(CommandHeadingTest, ReversedSignsListRowTwo) {
    std::vector<double> matrix = {1.0, -0.5, 1.0, 0.3, -0.4, 1.0};
    report_reversed_signs(matrix, 3);
    EXPECT_EQ(matrix, (std::vector<double>{1.0, 0.5, 1.0, 0.3, 0.4, 1.0}));
    EXPECT_EQ(shown(), (Lines{"", " The following rows/columns had the signs of their entries reversed:",
                              "", "  2"}));
}

TEST_F(CommandHeadingTest, ReversedSignsNeedAHalfOfTheRow) {
    // Row 4 has one negative entry of four: 2 x 1 < 4, nothing is reflected.
    std::vector<double> matrix = {1.0, 0.2, 1.0, 0.3, 0.1, 1.0, -0.2, 0.4, 0.5, 1.0};
    const std::vector<double> before = matrix;
    report_reversed_signs(matrix, 4);
    EXPECT_EQ(matrix, before);
    EXPECT_EQ(shown(), (Lines{"", " No rows needed the signs of their entries reversed"}));
}

TEST_F(CommandHeadingTest, ReversedSignsListRowsInAscendingOrder) {
    //        1     2     3     4     5
    // 1   1.0
    // 2   -.2   1.0
    // 3    .3   -.1   1.0
    // 4   -.4    .5   -.6   1.0
    // 5    .7    .8   -.9   .15   1.0
    // Negatives per row: 2 2 3 2 1. Row 3 goes first: its (3,1) turns negative,
    // so row 1 has three of five and goes next; then row 5 has one: stop.
    std::vector<double> matrix = {1.0, -0.2, 1.0,  0.3, -0.1, 1.0, -0.4, 0.5,
                                  -0.6, 1.0, 0.7, 0.8, -0.9, 0.15, 1.0};
    report_reversed_signs(matrix, 5);
    EXPECT_EQ(matrix, (std::vector<double>{1.0, 0.2, 1.0, 0.3, 0.1, 1.0, 0.4, 0.5, 0.6, 1.0,
                                           -0.7, 0.8, 0.9, 0.15, 1.0}));
    EXPECT_EQ(shown().back(), "  1 3");
}

}  // namespace
}  // namespace kalv::core
