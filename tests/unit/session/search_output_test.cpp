// SEARCH's outputs seen by the session: the listing saved as a CSV file,
// whose group tree becomes the grid SEARCH left, and the residual file
// compiled by RECODE and read back through the compiled set.
#include "regression/search_test_fixture.h"

#include "core/cases/case_access.h"
#include "core/cases/getdic.h"
#include "core/files/file_assignment.h"
#include "core/listing/group_tree_csv.h"
#include "core/listing/listing.h"
#include "core/options/statement_input.h"
#include "core/session_state.h"
#include "session/output_handling.h"
#include "session/recode/recode_command.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace kalv::session {
namespace {

// One score per case, in case order. The first twelve average 182/12 = 15.1667 and the last twelve
// 494/12 = 41.1667, so a split between grades 2 and 3 stands out; within the first twelve, region
// 2 averages 82/4 = 20.5 against 12.5 for the other two regions.
const std::vector<double> kScores = {10, 21, 13, 11, 19, 15, 9,  20, 14, 12, 22, 16,
                                     38, 41, 40, 42, 39, 43, 40, 44, 41, 39, 42, 45};

// The tests share one path: a SEARCH run on a small fixture, then either the saved listing read
// back as records or the residual file compiled and its results read case by case.
class SearchOutputTest : public regression::SearchCommandTest {
protected:
    // The group tree, the listing copy and the delimiter outlive a test, so they are put back
    // before the base class cleans up; otherwise the semicolon of one test would separate the
    // cells of the next.
    void TearDown() override {
        core::clear_group_tree_csv();
        core::close_listing_copy();
        core::session_state().CsvDelimiter = ',';
        SearchCommandTest::TearDown();
    }
    // Fixture T: V1 SCORE, V2 GRADE, V3 REGION.
    void run_t(const std::string& options) {
        std::vector<std::vector<double>> rows;
        // Integer division puts six cases in each grade, and the remainder cycles through the
        // regions: case index 7 becomes score 20, grade 2, region 2.
        for (int i = 0; i < 24; ++i) rows.push_back({kScores[static_cast<std::size_t>(i)], 1.0 + i / 6, 1.0 + i % 3});
        write_fixture({{1, 4, 1500000000, 1600000000, "SCORE"}, {2, 4, 1500000000, 1600000000, "GRADE"},
                       {3, 4, 1500000000, 1600000000, "REGION"}},
                      cells(rows));
        run({"Fixture T", options, "V=V2 CO=1,2,3,4", "V=V3 CO=1,2,3 F", "END"});
        // The command's run file is closed here so that a caller can go on to save the listing
        // without it.
        core::close_statement_unit(core::kMainRunfileUnit);
    }
    // Saves the listing under `name`, as the termination box does.
    std::vector<std::string> save(const std::string& name) {
        // The answers have to be in place before save_command_output runs, since it takes the file
        // name from its dialog.
        script({"expect 208", "set 1550 " + name, "press 1"});
        // What the save writes to stderr is captured and dropped, to keep it out of the test
        // output.
        testing::internal::CaptureStderr();
        save_command_output(0);
        testing::internal::GetCapturedStderr();
        return records(name);
    }
    std::vector<std::string> records(const std::string& name) const {
        std::vector<std::string> lines;
        // Binary mode leaves the carriage returns in, so the loop strips one from each record. A
        // file that cannot be opened gives no records, which the callers notice when their search
        // finds nothing.
        std::ifstream in(path(name), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // Reads the listed variables of every case through recode set 1.
    std::vector<std::vector<double>> read_through_recode_set(std::vector<int> list) {
        // The columns of each returned row follow the order of list, where a negative number names
        // a recode result: -98 is R98.
        int count = static_cast<int>(list.size());
        int set = 0;
        core::getdic(set, "IN  ", core::kGetdicRealsWithLabels, 0, count, list, core::kReplaceMissingData, 1);
        // This cannot be an ASSERT, because a fatal assertion returns without a value and the
        // function has to return its cases.
        EXPECT_FALSE(core::aborted());
        core::setdic(set);
        const std::vector<int> locs = core::output_locs(set, count);
        std::vector<std::vector<double>> cases;
        for (bool end = core::read_next_case(set); !end; end = core::read_next_case(set)) {
            std::vector<double> values;
            for (int loc : locs) values.push_back(core::value_at(loc));
            cases.push_back(values);
        }
        core::end_data_pass(set, 3);
        return cases;
    }
    // RECODE on the statements of the residual file, as &INCLUDE runs them.
    void compile_residual_file(const std::string& name) {
        regression::release_search_run();  // SEARCH is over, its input set free
        const std::vector<std::string> lines = records(name);
        // The header is matched as a whole record, with its four leading blanks; the records
        // before it are not passed to RECODE.
        const auto first = std::find(lines.begin(), lines.end(), "    RECODE=1");
        ASSERT_NE(first, lines.end());
        core::session_state().CurrentCommandName = "RECODE";
        open_run_file(std::vector<std::string>(first, lines.end()));
        test_support::ScopedCaptureWindow window;
        run_recode_command();
        ASSERT_FALSE(core::aborted());
        core::close_statement_unit(core::kMainRunfileUnit);
    }
};

TEST_F(SearchOutputTest, CsvSaveTakesTheTreeGrid) {
    // The copy is opened before the run so that it holds the listing the command prints, which is
    // what the save works from.
    core::reopen_listing_copy();
    run_t("DEP=V1 MIN=3 MAX=2 P=TABL");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> saved = save("T.CSV");
    const auto tree = std::find(saved.begin(), saved.end(), "\"Group Tree\"");
    ASSERT_NE(tree, saved.end());
    // The listing before the outline: the summary and code tables among it.
    EXPECT_NE(std::find(saved.begin(), tree, "\"Split Summary Table\""), tree);
    EXPECT_NE(std::find(saved.begin(), tree, "\"Summary Table for Group \",1"), tree);
    // The grid begins with a blank cell one record above its title, hence the step back.
    const std::vector<std::string> after(tree - 1, saved.end());
    // Nine records are compared below, so fewer than ten would make the range invalid or leave no
    // tail to look through.
    ASSERT_GE(after.size(), 10u);
    // The leading delimiters place the boxes: group 1 is in column 5, its halves in columns 3 and
    // 7, and groups 4 and 5, split from group 2, in columns 4 and 5.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 9),
              (std::vector<std::string>{
                  "\" \"", "\"Group Tree\"", "\" \"",
                  "\" \",\"To complete the formatting of the tree, select all Group cells and center, wrap text, and "
                  "box. Adjust widths to accomodate means or codes as desired.\"",
                  "\" \",\"Select empty cells between each pair of boxes on the same row and add top border to connect "
                  "the splits. Compact by shifting branches left where possible.\"",
                  "\" \"", ",,,,\"Group 1 All Cases N=24 Mean=28.1667\"",
                  ",,\"Group 2 V2 N=12 (50.0%) Mean=15.1667 GRADE CODES 1,2\",,,,\"Group 3 V2 N=12 (50.0%) "
                  "Mean=41.1667 GRADE CODES 3,4\"",
                  ",,,\"Group 4 V3 N=8 (33.3%) Mean=12.5000 REGION CODES 1,3\",\"Group 5 V3 N=4 (16.7%) "
                  "Mean=20.5000 REGION CODES 2\""}));
    // Nothing of the outline itself, only the file's end.
    for (auto line = after.begin() + 9; line != after.end(); ++line)
        EXPECT_EQ(line->find("Group "), std::string::npos) << *line;
}

TEST_F(SearchOutputTest, SemicolonSeparatesTheGridCells) {
    // With one split the tree is narrower: group 1 is in column 3 and groups 2 and 3 in columns 3
    // and 4. The commas in the code lists stay, as they are text inside a quoted cell and not
    // delimiters.
    core::session_state().CsvDelimiter = ';';
    core::reopen_listing_copy();
    run_t("DEP=V1 MIN=3 MAX=1");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> saved = save("T.CSV");
    EXPECT_NE(std::find(saved.begin(), saved.end(), ";;\"Group 1 All Cases N=24 Mean=28.1667\""), saved.end());
    EXPECT_NE(std::find(saved.begin(), saved.end(),
                        ";;\"Group 2 V2 N=12 (50.0%) Mean=15.1667 GRADE CODES 1,2\";\"Group 3 V2 N=12 (50.0%) "
                        "Mean=41.1667 GRADE CODES 3,4\""),
              saved.end());
}

TEST_F(SearchOutputTest, RegressionResidualsAreThoseOfLmInEachFinalGroup) {
    const std::vector<double> y = {3.1, 4.0, 5.2, 5.9, 9.4, 9.1, 8.4, 8.1, 9.6, 8.9, 8.6, 7.9};
    std::vector<std::vector<double>> rows;
    // V2 is 1, 2 or 3 for four cases each, and the covariate V3 runs from 1 to 4 within each code.
    for (int i = 0; i < 12; ++i) rows.push_back({y[static_cast<std::size_t>(i)], 1.0 + i / 4, 1.0 + i % 4});
    write_fixture({{1}, {2}, {3}}, cells(rows));
    ASSERT_EQ(core::assign_file("RESIDUAL", path("z12.rec")), core::AssignStatus::Done);
    run({"Z12", "DEP=V1 COV=V3 ANAL=REGR MIN=4 MAX=1 RESI=R99 G=R98", "V=V2 CO=1,2,3", "END"});
    ASSERT_FALSE(core::aborted());
    core::close_statement_unit(core::kMainRunfileUnit);
    compile_residual_file("z12.rec");

    // residuals(lm(y ~ z)) within groups 2 (code 1) and 3 (codes 2, 3).
    const double residuals[] = {-0.01, -0.07, 0.17, -0.09, -0.1, 0.1, -0.1, 0.1, 0.1, -0.1, 0.1, -0.1};
    const std::vector<std::vector<double>> cases = read_through_recode_set({-98, -99});
    // Has to be fatal, since the loop indexes residuals by case.
    ASSERT_EQ(cases.size(), 12u);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        EXPECT_EQ(cases[k][0], k < 4 ? 2.0 : 3.0) << k;
        EXPECT_NEAR(cases[k][1], residuals[k], 1e-9) << k;
    }
}

TEST_F(SearchOutputTest, SeveralDependentsHaveResidualsOfMeanZeroInEachFinalGroup) {
    // The cells follow the order of the variable list, not of the numbers: V7, V8, then the
    // grouping variable V2, with three cases for each code.
    write_fixture({{7}, {8}, {2}}, cells({{3, 1, 1}, {4, 0, 1}, {2, 2, 1}, {1, 3, 2}, {0, 4, 2}, {1, 2, 2}}));
    ASSERT_EQ(core::assign_file("RESIDUAL", path("counts.rec")), core::AssignStatus::Done);
    run({"Counts", "DEP=V7,V8 ANAL=CHI MIN=3 MAX=1 RESI=R11,R12 G=R98", "V=V2 CO=1,2", "END"});
    ASSERT_FALSE(core::aborted());
    core::close_statement_unit(core::kMainRunfileUnit);
    compile_residual_file("counts.rec");
    std::map<double, std::vector<double>> sums;  // by group: R11, R12, cases
    for (const std::vector<double>& c : read_through_recode_set({-98, -11, -12})) {
        std::vector<double>& s = sums[c[0]];
        // The first case of a group finds an empty vector and gets three zeros; for later cases
        // the resize changes nothing and the sums are kept.
        s.resize(3, 0.0);
        s[0] += c[1];
        s[1] += c[2];
        s[2] += 1.0;
    }
    ASSERT_EQ(sums.size(), 2u);
    for (const auto& [group, s] : sums) {
        // The count is checked as well as the means, because residuals could average zero even
        // with cases put in the wrong group.
        EXPECT_EQ(s[2], 3.0) << group;
        EXPECT_NEAR(s[0] / s[2], 0.0, 1e-9) << group;
        EXPECT_NEAR(s[1] / s[2], 0.0, 1e-9) << group;
    }
}

}  // namespace
}  // namespace kalv::session
