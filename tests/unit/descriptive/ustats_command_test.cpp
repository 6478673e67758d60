/*
 * Exercises the USTATS command from its input files to the printed table and the ZSCORES file, and
 * the answers of dialog 161 that start the same command. A test writes a dictionary and data,
 * supplies the statements through a run file or a scripted dialog, runs the command, then searches
 * the printed lines or reads z.rec back. Run status, run-file unit, printed lines and file
 * assignments are shared within a test, so order matters: the ZSCORES file is assigned before the
 * run, and tests that loop over requests close the run-file unit after each round.
 */
#include "descriptive/ustats/ustats.h"

#include "command_test_fixture.h"
#include "core/cases/unit_sets.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/recode/recode_set_writer.h"
#include "core/unit_set_test_fixture.h"
#include "platform/os/system_info.h"
#include "resources/common_controls.h"
#include "resources/descriptive_controls.h"
#include "support/recode_set_writer.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::TestVariable;
using namespace resources::common;
using namespace resources::ustats;

// USTATS run as the statement loop runs it in batch: the command line has
// been read and logged, the filter, title and option lines follow in the run file.
class UstatsCommandTest : public BatchCommandTest {
protected:
    UstatsCommandTest() : BatchCommandTest("USTATS") {}

    // Scores, sex (9 missing), weight (9 missing) and a run code (9 missing).
    void write_survey(const std::vector<std::string>& lines) {
        // The four variables lie side by side in columns 1-3, 4, 5 and 6, so a record such as
        // "100411" reads as score 100, sex 4, weight 1, run 1. The double blank in "Sex  code" is
        // deliberate: the table keeps it and the ZSCORES file does not.
        write_dictionary({TestVariable(1, 'C', 1, 3, 0, 999, 1600000000, "Score"),
                          TestVariable(2, 'C', 4, 1, 0, 9, 1600000000, "Sex  code"),
                          TestVariable(3, 'C', 5, 1, 0, 9, 1600000000, "Weight"),
                          TestVariable(4, 'C', 6, 1, 0, 9, 1600000000, "Run")});
        write_text_data(lines);
    }

    // Runs USTATS on these run-file lines (title and options).
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_ustats_command();
    }

    // The values printed in the `occurrence`-th row of a variable: the fields
    // after its identifier.
    std::vector<std::string> row(const std::string& name, int variable, int occurrence = 1) const {
        // The blank after the name keeps a longer name that merely begins the same way from
        // matching.
        const std::string start = " " + name + " ";
        // A name may hold several words, so the values cannot be found by a fixed field position.
        // The identifier marks where the name ends: "Sex  code" gives two fields before V2,
        // "Score" one before V1.
        const std::string id = "V" + std::to_string(variable);
        for (const std::string& line : printed()) {
            if (!line.starts_with(start)) continue;
            std::istringstream in(line);
            std::vector<std::string> fields;
            for (std::string field; in >> field;) fields.push_back(field);
            const auto at = std::find(fields.begin(), fields.end(), id);
            // The order of the two tests matters: a line that has the name but not the identifier
            // is skipped before the count goes down, so it does not use up an occurrence.
            if (at == fields.end() || --occurrence > 0) continue;
            return {at + 1, fields.end()};
        }
        // With fewer rows than asked for the result is empty. Callers index it with at(), which
        // then throws and fails the test instead of reading past the end.
        return {};
    }

    // 1-based index of the first printed line equal to `line` after `after`; 0 when none.
    int line_index(const std::string& line, int after = 0) const {
        const std::vector<std::string> lines = printed();
        // A 1-based hit is also the 0-based index of the line below it, so passing an earlier
        // result as `after` starts just past that line. An earlier result of 0 starts again from
        // the top.
        for (int i = after; i < static_cast<int>(lines.size()); ++i)
            if (lines[static_cast<std::size_t>(i)] == line) return i + 1;
        return 0;
    }

    int count_lines(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    std::vector<std::string> zscores() const { return test_support::read_records(path("z.rec")); }
};

// Scores 1 2 3 4 100; sex 1 2 1 2 4; weight and run code 1.
const std::vector<std::string> kFiveCases = {"  1111", "  2211", "  3111", "  4211", "100411"};

TEST_F(UstatsCommandTest, PrintsHeadingCountsAndTheTable) {
    write_survey(kFiveCases);
    run({"Income survey", "VARS=V1,V2 NDEC=4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 5 cases accepted"));
    // NDEC=4 shapes all values but the count, which stays "5". The mean is 110 / 5 = 22, and the
    // eighth value is deviation over mean, 43.6177 / 22 = 1.9826; the last two are minimum and
    // maximum.
    EXPECT_EQ(row("Score", 1),
              (std::vector<std::string>{"5", "22.0000", "43.6177", "2.2324", "4.9869", "9.3340",
                                        "0.0094", "1.9826", "1.0000", "100.0000"}));
    // The name's two blanks stay in the table.
    EXPECT_EQ(row("Sex  code", 2).at(1), "2.0000");
    // The command must give its unit set back when it ends, on success as well as after the errors
    // tested further down.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(UstatsCommandTest, WeightsAndDeletedCases) {
    // Weights 2, 2, then 0 and missing (9): those two cases are deleted.
    write_survey({"  1 22", "  3 22", "  5 02", "  7 92"});
    // The sex column is blank in these records, which does no harm because the request names only
    // V1 and V3.
    run({"Weights", "VARS=V1 WT=V3 NDEC=4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Weighting the data by variable V3"));
    EXPECT_TRUE(was_printed(" 2 cases accepted"));
    EXPECT_TRUE(was_printed(" 2 cases deleted for missing data"));
    const std::vector<std::string> values = row("Score", 1);
    ASSERT_GE(values.size(), 4u);
    // Weighting puts an extra column in front, so each later value moves one place to the right.
    // Here W = 2 + 2 = 4, N = 2, the mean is (1 * 2 + 3 * 2) / 4 = 2 and the deviation is the
    // square root of 2.
    EXPECT_EQ(values[0], "4.0000");  // Weighted N
    EXPECT_EQ(values[1], "2");
    EXPECT_EQ(values[2], "2.0000");
    EXPECT_EQ(values[3], "1.4142");
}

TEST_F(UstatsCommandTest, RepvarRunsEachGetCountsAndATable) {
    // Codes 1 1 2 (missing) 2 2 1: three runs; the missing code is deleted in run 2.
    write_survey({"  1111", "  2111", "  3112", "  4119", "  5112", "  6112", "  7111"});
    // A run ends where the code changes, not where a code is used up: code 1 comes back in the
    // last case and gets a table of its own.
    run({"Runs", "VARS=V1 REPVAR=V4 NDEC=1"});
    ASSERT_FALSE(core::aborted());
    const std::string label(16, ' ');
    const int first = line_index(" Repetition variable Run: 1 " + label + " 2 cases");
    // Each search starts after the previous hit. Without that, the third lookup could not tell the
    // second run of code 1 from the first by position.
    const int second = line_index(" Repetition variable Run: 2 " + label + " 3 cases", first);
    const int third = line_index(" Repetition variable Run: 1 " + label + " one case", second);
    EXPECT_GT(first, 0);
    // A heading that is not found gives 0, so these comparisons catch a missing line as well as a
    // wrong order.
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    // Searching from the first heading and landing two lines below the second also shows that run
    // 1 printed no such line.
    EXPECT_EQ(line_index(" One case deleted for missing data", first), second + 2);
    EXPECT_EQ(row("Score", 1, 1).at(1), "1.5");
    EXPECT_EQ(row("Score", 1, 2).at(1), "4.7");  // 3, 5 and 6
    EXPECT_EQ(row("Score", 1, 3).at(1), "7.0");
    // The deleted case counts as read: 2 + 3 + 1 accepted and 1 deleted make 7.
    EXPECT_TRUE(was_printed("          7 cases read for all repetitions"));
}

TEST_F(UstatsCommandTest, SingleRepvarCaseIsReadAsOneCase) {
    write_survey({"  1111"});
    run({"One", "VARS=V1 REPVAR=V4"});
    ASSERT_FALSE(core::aborted());
    // The singular has an extra blank after it, which keeps the words that follow in the same
    // column as after "cases".
    EXPECT_TRUE(was_printed("          1 case  read for all repetitions"));
}

TEST_F(UstatsCommandTest, RepetitionGroupsGiveGroupNoGroupAndAllColumns) {
    write_survey(kFiveCases);
    run({"Groups", "VARS=V1 REPETITION=(V2=1$Male/2$Female) NDEC=2"});
    ASSERT_FALSE(core::aborted());
    // Once from the run conditions, once before the tables.
    EXPECT_EQ(count_lines(" Repetition statement: V2=1$Male/2$Female"), 2);
    // Sex 4 belongs to neither group, so the single case with score 100 goes to the "Not in any
    // repetition" column, and the All column follows with all five.
    const int male = line_index(" Repetition 1: Male 2 cases");
    const int female = line_index(" Repetition 2: Female 2 cases", male);
    const int none = line_index(" Not in any repetition: 1 case", female);
    const int all = line_index(" All: 5 cases", none);
    EXPECT_GT(male, 0);
    EXPECT_GT(female, male);
    EXPECT_GT(none, female);
    EXPECT_GT(all, none);
    EXPECT_EQ(row("Score", 1, 1).at(1), "2.00");  // 1 and 3
    EXPECT_EQ(row("Score", 1, 2).at(1), "3.00");  // 2 and 4
    EXPECT_EQ(row("Score", 1, 3).at(1), "100.00");
    // The All column takes in the case outside both groups: 110 / 5 = 22, where the two groups
    // alone would give 10 / 4 = 2.5.
    EXPECT_EQ(row("Score", 1, 4).at(1), "22.00");
}

TEST_F(UstatsCommandTest, OneGroupHoldingEveryCasePrintsOnlyItsTable) {
    write_survey(kFiveCases);
    ASSERT_EQ(core::assign_file("ZSCORES", path("z.rec")), core::AssignStatus::Done);
    // The range 1-4 covers each sex code in the data. No case is left over and an All column would
    // repeat the group, so neither is printed.
    run({"Groups", "VARS=V1 REPETITION=(V2=1-4$Both) ZSCORES"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Repetition 1: Both 5 cases"));
    EXPECT_TRUE(row("Score", 1, 2).empty());
    EXPECT_EQ(line_index(" All: 5 cases"), 0);
    const std::vector<std::string> file = zscores();
    // One column gives one numbered block. The indented END separates a block from the next one,
    // so a single block has none and only the outer END closes the file.
    EXPECT_EQ(std::count(file.begin(), file.end(), "  RECODE=1"), 1);
    EXPECT_EQ(std::count(file.begin(), file.end(), "  END"), 0);
    EXPECT_EQ(file.back(), "END");
}

TEST_F(UstatsCommandTest, AllVariablesMakeOneTable) {
    write_survey(kFiveCases);
    run({"All", "VARS=ALL"});
    ASSERT_FALSE(core::aborted());
    for (const auto& [name, v] :
         {std::pair<std::string, int>{"Score", 1}, {"Sex  code", 2}, {"Weight", 3}, {"Run", 4}})
        EXPECT_EQ(row(name, v).at(0), "5") << name;
}

TEST_F(UstatsCommandTest, DecimalsAreKeptWithinZeroToEight) {
    struct Case {
        const char* ndec;
        const char* mean;
    };
    // Both requests lie outside the range and are moved to its nearest end, 8 and 0 decimals. With
    // 0 decimals the point goes too, so the mean prints as "22".
    const Case cases[] = {{"NDEC=12", "22.00000000"}, {"NDEC=-1", "22"}};
    int occurrence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ndec);
        write_survey(kFiveCases);
        run({"Decimals", std::string("VARS=V1 ") + c.ndec});
        ASSERT_FALSE(core::aborted());
        // Printed lines pile up over the rounds, so round two has to look at the second Score row;
        // the first still shows the eight decimals of round one.
        EXPECT_EQ(row("Score", 1, ++occurrence).at(1), c.mean);
        // The run file is closed here because the next round opens a new one.
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(UstatsCommandTest, FailuresEndTheCommandAndFreeTheSet) {
    struct Case {
        const char* options;
        const char* message;
    };
    // The dictionary ends at V4, so V9 is unknown in each of the first three requests. V1-V11
    // makes 11 group variables, one over the limit, and that message is expected although V5 to
    // V11 are not in the dictionary either.
    const Case cases[] = {
        {"VARS=ALL REPVAR=V9", "REPVAR variable not in dictionary"},
        {"VARS=ALL WT=V9", "WEIGHT variable not in dictionary"},
        {"VARS=ALL REPETITION=(V9=1$A)", "REPETITION variable not in dictionary"},
        {"VARS=V1-V11/V12", "Can't have more than 10 group variables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Each round ends aborted. A fresh status keeps that result from carrying over and making
        // the next round's check pass by itself.
        core::run_status() = core::RunStatus{};
        write_survey(kFiveCases);
        run({"Failure", c.options});
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(error_printed(c.message));
        EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(UstatsCommandTest, GroupedRequestPrintsItsHeading) {
    write_survey(kFiveCases);
    // The slash separates the group variable V2 from the analysed variable V1 and turns the
    // request into a grouped one.
    run({"Grouped", "VARS=V2/V1"});
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(std::ranges::any_of(printed(), [](const std::string& line) {
        return line.find("*** USTATS -- GROUPED DESCRIPTIVE STATISTICS ***") != std::string::npos;
    }));
}

// ---- the ZSCORES file ----

TEST_F(UstatsCommandTest, ZscoresFileForTwoVariables) {
    write_survey(kFiveCases);
    ASSERT_EQ(core::assign_file("ZSCORES", path("z.rec")), core::AssignStatus::Done);
    run({"Z-scores", "VARS=V1,V2 ZSCORES"});
    ASSERT_FALSE(core::aborted());
    // Six lines starting with & repeat the date, the command line, the title and the options. The
    // date is a literal, so the test counts on a clock held at that time. Constants have 15
    // significant digits: sex has mean 2 and squared deviations summing to 6, so its deviation is
    // sqrt(6 / 4) = 1.22474487139159. The new name has one blank where the dictionary has two.
    const std::vector<std::string> expected = {
        "&Fri Jan  2 03:04:05 2026",
        "&ZSCORES FROM:",
        "&*USTATS DICTIN=A.DIC DATAIN=A.DAT",
        "&*Z-scores",
        "&*VARS=V1,V2 ZSCORES",
        "&",
        "RECODE",
        "  MDATA R1,R2(9)",
        "  IF MDATA(V1) THEN R1=9 ELSE R1=(V1-22.0000000000000)/43.6176569751288",
        "  IF MDATA(V2) THEN R2=9 ELSE R2=(V2-2.00000000000000)/1.22474487139159",
        "  NAME R1'Score-Z', R2'Sex code-Z'",
        "END",
    };
    EXPECT_EQ(zscores(), expected);
    EXPECT_TRUE(was_printed(" Using ZSCORES file: " + path("z.rec")));
}

TEST_F(UstatsCommandTest, ZeroDeviationHasNoDivision) {
    write_survey({"  4111", "  4211"});
    ASSERT_EQ(core::assign_file("ZSCORES", path("z.rec")), core::AssignStatus::Done);
    run({"Constant", "VARS=V1 ZSCORES"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> file = zscores();
    // Two equal scores have deviation 0, and dividing by it would have no result. The formula
    // stops after the subtraction, which gives 0 for both cases.
    EXPECT_NE(std::find(file.begin(), file.end(),
                        "  IF MDATA(V1) THEN R1=9 ELSE R1=(V1-4.00000000000000)"),
              file.end());
}

// Seven readings near 1E8 spread over 0.8: the Z-scores computed from the
// file's constants average 0 within the data's rounding, which the mean in
// 15 digits (1.4E-7 off, moving each Z-score by 5E-7) does not give.
TEST_F(UstatsCommandTest, ZscoresOfDataFarFromZeroAverageZero) {
    const std::vector<std::string> readings = {"100000000.1", "100000000.3", "100000000.4", "100000000.5",
                                               "100000000.6", "100000000.8", "100000000.9"};
    write_dictionary({TestVariable(1, 'C', 1, 11, 1, 1500000000, 1600000000, "Reading")});
    write_text_data(readings);
    ASSERT_EQ(core::assign_file("ZSCORES", path("z.rec")), core::AssignStatus::Done);
    run({"Far", "VARS=V1 ZSCORES"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> file = zscores();
    const auto line = std::find_if(file.begin(), file.end(), [](const std::string& r) { return r.starts_with("  IF "); });
    ASSERT_NE(line, file.end());
    const std::string head = "  IF MDATA(V1) THEN R1=9 ELSE R1=(V1-";
    ASSERT_TRUE(line->starts_with(head)) << *line;
    // The search begins behind the fixed text, so the hit is the end of the mean and the length
    // taken below cannot go negative. A deviation of 0 would leave no ")/" to find.
    const std::size_t close = line->find(")/", head.size());
    ASSERT_NE(close, std::string::npos) << *line;
    const std::string mean = line->substr(head.size(), close - head.size());
    const std::string deviation = line->substr(close + 2);
    EXPECT_EQ(mean, "100000000.51428571");  // 700000003.6 / 7, the double's digits
    EXPECT_EQ(deviation, "0.279455254408238");  // 15 digits, as before
    // The Z-scores are worked out from the text in the file, as a reader of the file would get
    // them, and not from the command's own numbers.
    double sum = 0.0;
    for (const std::string& reading : readings)
        sum += (std::strtod(reading.c_str(), nullptr) - std::strtod(mean.c_str(), nullptr)) /
               std::strtod(deviation.c_str(), nullptr);
    // The 17 digits leave the mean about 4E-9 off, which moves a Z-score by some 1.5E-8. That and
    // the rounding of the readings themselves stay below this bound.
    EXPECT_LT(std::abs(sum / 7), 1e-7);
}

TEST_F(UstatsCommandTest, ZscoresIgnoredWithRecodeSetOrRepvar) {
    core::LoadedRecodeSet set;
    set.variables = {1};
    // The set holds nothing but its end instruction. It is there so that RECODE=3 names a stored
    // set and the run does not fail for another reason.
    set.instructions = {test_support::end_instruction()};
    core::store_recode_set(3, core::serialise_recode_set(set));
    for (const char* options : {"VARS=V1 ZSCORES RECODE=3", "VARS=V1 ZSCORES REPVAR=V4"}) {
        SCOPED_TRACE(options);
        write_survey(kFiveCases);
        ASSERT_EQ(core::assign_file("ZSCORES", path("z.rec")), core::AssignStatus::Done);
        run({"No Z-scores", options});
        // The clash is no error: ZSCORES is dropped, the command runs on, and the assigned file is
        // not even created.
        EXPECT_FALSE(core::aborted());
        EXPECT_FALSE(ustats_module_data().ZscoresRequested);
        EXPECT_FALSE(std::filesystem::exists(path("z.rec")));
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(UstatsCommandTest, ZscoresBlocksPerRepetitionColumn) {
    write_survey(kFiveCases);
    ASSERT_EQ(core::assign_file("ZSCORES", path("z.rec")), core::AssignStatus::Done);
    run({"Blocks", "VARS=V1 REPETITION=(V2=1$Male/2$Female) ZSCORES"});
    ASSERT_FALSE(core::aborted());
    std::vector<std::string> file = zscores();
    // Guards the step over the six header lines below, which would run past the end of a shorter
    // file.
    ASSERT_GE(file.size(), 7u);
    const std::vector<std::string> body(file.begin() + 6, file.end());  // after the header
    // The blocks are numbered in the order of the printed columns. Male scores 1 and 3 give mean 2
    // and deviation sqrt(2), written to 15 digits with its final zero. The third block holds one
    // case, so its deviation is 0 and the division is left out.
    const std::vector<std::string> expected = {
        "RECODE",
        "  RECODE=1",
        "!Repetition 1: Male 2 cases",
        "  MDATA R1(9)",
        "  IF MDATA(V1) THEN R1=9 ELSE R1=(V1-2.00000000000000)/1.41421356237310",
        "  NAME R1'Score-Z'",
        "  END",
        "  RECODE=2",
        "!Repetition 2: Female 2 cases",
        "  MDATA R1(9)",
        "  IF MDATA(V1) THEN R1=9 ELSE R1=(V1-3.00000000000000)/1.41421356237310",
        "  NAME R1'Score-Z'",
        "  END",
        "  RECODE=3",
        "!Not in any repetition: 1 case",
        "  MDATA R1(9)",
        "  IF MDATA(V1) THEN R1=9 ELSE R1=(V1-100.000000000000)",
        "  NAME R1'Score-Z'",
        "  END",
        "  RECODE=4",
        "!All: 5 cases",
        "  MDATA R1(9)",
        "  IF MDATA(V1) THEN R1=9 ELSE R1=(V1-22.0000000000000)/43.6176569751288",
        "  NAME R1'Score-Z'",
        "END",
    };
    EXPECT_EQ(body, expected);
}

TEST_F(UstatsCommandTest, LongListsAreSplitAndLargeNumbersLeftOut) {
    std::vector<TestVariable> variables;
    std::string line;
    for (int v = 1; v <= 30; ++v) {
        variables.emplace_back(v, 'C', v, 1, 0, 1500000000, 1600000000,
                               "A rather long name " + std::to_string(v));
        // The digits run from 1 to 9 and are never 0: variable 8 gets 9, variable 9 starts again
        // at 1.
        line += std::to_string(v % 9 + 1);
    }
    variables.emplace_back(40000, 'C', 31, 1, 0, 1500000000, 1600000000, "Beyond");
    write_dictionary(variables);
    // The two cases differ only in column 31, which belongs to V40000. The other thirty variables
    // are constant.
    write_text_data({line + "5", line + "6"});
    ASSERT_EQ(core::assign_file("ZSCORES", path("z.rec")), core::AssignStatus::Done);
    run({"Many", "VARS=V1-V30,V40000 ZSCORES"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(
        " Note: V40000 is left out of the ZSCORES file (recode variables go up to R32767)"));

    std::string mdata;
    std::string names;
    int if_lines = 0;
    for (const std::string& record : zscores()) {
        // The header quotes the option line, V40000 included, so it has to be passed over before
        // the check for that number.
        if (record.starts_with("&")) continue;  // the header repeats the statements
        EXPECT_LE(record.size(), 120u) << record;
        EXPECT_EQ(record.find("40000"), std::string::npos) << record;
        if (record.starts_with("  MDATA ")) {
            EXPECT_TRUE(record.ends_with("(9)"));
            // Cuts 8 characters of "  MDATA " in front and 3 of "(9)" behind, 11 in all. Joining
            // the pieces with a comma gives the same list wherever the command split it.
            mdata += record.substr(8, record.size() - 11) + ",";
        }
        if (record.starts_with("  NAME ")) names += record.substr(7) + ", ";
        if (record.starts_with("  IF ")) ++if_lines;
    }
    std::string want_mdata;
    std::string want_names;
    for (int v = 1; v <= 30; ++v) {
        want_mdata += "R" + std::to_string(v) + ",";
        want_names +=
            "R" + std::to_string(v) + "'A rather long name " + std::to_string(v) + "-Z', ";
    }
    EXPECT_EQ(mdata, want_mdata);
    EXPECT_EQ(names, want_names);
    // Formulas are not merged or dropped by the splitting: one for each of V1 to V30, none for
    // V40000.
    EXPECT_EQ(if_lines, 30);
}

// ---- dialog 161 ----

class UstatsDialogTest : public UstatsCommandTest {
protected:
    void SetUp() override {
        UstatsCommandTest::SetUp();
        // Makes the command take its statements from the dialog and not from a run file. It
        // follows the base set-up so that nothing there can set it back.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
    // The option statement the dialog logged (the last line of the log).
    std::string logged() const {
        const auto lines = core::statement_log_lines();
        return lines.empty() ? std::string() : lines.back();
    }
};

TEST_F(UstatsDialogTest, AnswersRunTheCommandAndAreLoggedAsAStatement) {
    write_survey(kFiveCases);
    // X is no valid weight, so OK brings the dialog back. The second round corrects only that
    // field, and the logged statement shows that the other answers were kept.
    script({"expect 161", "set 1129 V1,V2", "set 1220 2", "set 1187 X", "press OK",
            // the weight field was marked; the dialog is shown again
            "expect 161", "set 1187 V3", "press 1162", "press OK"});
    run_ustats_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), "VARS=V1,V2 NDEC=2 WT=3 PRINT=(DI)");
    EXPECT_TRUE(was_printed(" Weighting the data by variable V3"));
    // The weight adds a column in front, so the mean is at index 2 and not 1. All weights are 1,
    // which leaves it at 22.
    EXPECT_EQ(row("Score", 1).at(2), "22.00");
}

TEST_F(UstatsDialogTest, GroupVariablesEnableTheStatistics) {
    write_survey(kFiveCases);
    script({"expect 161", "set 1432 V1", "set 1129 V5-V9", "press 1231", "press 1322", "set 1220 2",
            "set 1187 4", "press OK"});
    run_ustats_command();
    EXPECT_TRUE(core::aborted());  // V5-V9 are not in the dictionary
    // The answers are logged as a statement even though the command then fails. Group variables
    // come before the slash, and the two pressed boxes become the STAT list.
    EXPECT_EQ(logged(), "VARS=V1/V5-V9 STAT=(MEAN,SDEV) NDEC=2 WT=4");
}

TEST_F(UstatsDialogTest, CancelEndsAsCancelled) {
    script({"expect 161", "press Cancel"});
    run_ustats_command();
    // Cancelling sets its own flag besides the aborted state, which is how it can be told from an
    // error.
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(core::aborted());
}

TEST_F(UstatsDialogTest, CallbacksKeepZscoresAndGroupsApart) {
    platform::Dialog dialog(kUstatsDialog);
    dialog.set_checked(kZscoresBox, true);
    // No dialog loop runs here, so the handler is called by hand after each change.
    handle_ustats_dialog(dialog, kZscoresBox, platform::DialogEvent::Changed);
    EXPECT_FALSE(dialog.enabled(resources::common::kRecodeField));
    EXPECT_FALSE(dialog.enabled(kRepvarField));
    dialog.set_checked(kZscoresBox, false);
    handle_ustats_dialog(dialog, kZscoresBox, platform::DialogEvent::Changed);
    EXPECT_TRUE(dialog.enabled(kRepvarField));

    // The exclusion works both ways: a recode number locks the Z-scores box, and emptying the
    // field frees it again.
    dialog.set_text(resources::common::kRecodeField, "2");
    handle_ustats_dialog(dialog, resources::common::kRecodeField, platform::DialogEvent::Changed);
    EXPECT_FALSE(dialog.enabled(kZscoresBox));
    dialog.set_text(resources::common::kRecodeField, "");
    handle_ustats_dialog(dialog, resources::common::kRecodeField, platform::DialogEvent::Changed);
    EXPECT_TRUE(dialog.enabled(kZscoresBox));

    dialog.set_text(kGroupVariablesField, "V1");
    handle_ustats_dialog(dialog, kGroupVariablesField, platform::DialogEvent::Changed);
    // Naming a group variable empties the variable list, locks the options that grouped runs do
    // not combine with, and opens the statistics boxes.
    EXPECT_EQ(dialog.text(kVariablesField), "");
    EXPECT_FALSE(dialog.enabled(kZscoresBox));
    EXPECT_FALSE(dialog.enabled(kRepetitionField));
    EXPECT_TRUE(dialog.enabled(resources::ustats::kMeanBox));
}

}  // namespace
}  // namespace kalv::descriptive
