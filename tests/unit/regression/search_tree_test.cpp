// SEARCH's group tree: the outline "Group Tree Structure", its grid for the
// CSV save, the tree diagram and the residual file's statements.
#include "search_test_fixture.h"

#include "core/cases/case_reader.h"
#include "core/listing/group_tree_csv.h"
#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "support/capture_window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalv::regression {
namespace {

// Grows small trees with SEARCH and checks the forms they are reported in: the indented outline,
// the grid for the CSV save, the boxed diagram and the RECODE statements of the residual file. A
// test writes a fixture, sets the page width or delimiter it needs, runs the command and then
// reads the printed lines, the grid held by core, the listing copy or the residual file. The
// drawing routines are also called directly on a buffer with marked edges. Since all these results
// are shared state, repeated runs are separated by next_case.
const std::vector<double> kTreeScores = {10, 21, 13, 11, 19, 15, 9,  20, 14, 12, 22, 16,
                                     38, 41, 40, 42, 39, 43, 40, 44, 41, 39, 42, 45};

class SearchTreeTest : public SearchCommandTest {
protected:
    // The default page of 256 columns gives a diagram 240 columns wide with statistics in its
    // boxes. Tests of narrow pages lower the session's page width before they run the command.
    explicit SearchTreeTest(int page_width = 256) : SearchCommandTest(page_width) {}

    // The grid and the listing copy are held by core, not by this object, so they are cleared here
    // before the base class releases the run; otherwise one test's lines could reach the next.
    void TearDown() override {
        core::clear_group_tree_csv();
        core::close_listing_copy();
        SearchCommandTest::TearDown();
    }
    // Fixture T: V1 SCORE, V2 GRADE, V3 REGION.
    void write_t() {
        std::vector<std::vector<double>> rows;
        // The integer division gives six cases in a row the same grade, while the region cycles
        // through 1, 2, 3. In grades 1 and 2 the cases of region 2 score 21, 19, 20 and 22,
        // clearly above the rest, which produces the second split.
        for (int i = 0; i < 24; ++i) rows.push_back({kTreeScores[static_cast<std::size_t>(i)], 1.0 + i / 6, 1.0 + i % 3});
        write_fixture({{1, 4, 1500000000, 1600000000, "SCORE"}, {2, 4, 1500000000, 1600000000, "GRADE"},
                       {3, 4, 1500000000, 1600000000, "REGION"}},
                      cells(rows));
    }
    void run_t(const std::string& options) {
        write_t();
        // Only V3 is free. That is what lets regions 1 and 3 form a group without region 2.
        run({"Fixture T", options, "V=V2 CO=1,2,3,4", "V=V3 CO=1,2,3 F", "END"});
    }
    // Fixture C24: V6 OUTCOME codes 1-3 by V2 GRADE codes 1-4.
    void write_c24() {
        const int counts[4][3] = {{5, 1, 0}, {4, 2, 0}, {1, 2, 3}, {0, 1, 5}};
        std::vector<std::vector<double>> rows;
        for (int code = 1; code <= 4; ++code)
            for (int k = 1; k <= 3; ++k)
                for (int n = 0; n < counts[code - 1][k - 1]; ++n)
                    rows.push_back({static_cast<double>(k), static_cast<double>(code)});
        write_fixture({{6, 4, 1500000000, 1600000000, "OUTCOME"}, {2, 4, 1500000000, 1600000000, "GRADE"}},
                      cells(rows));
    }
    // Fixture Z12: V1 y, V2 the predictor, V3 the covariate z.
    void write_z12() {
        const std::vector<double> y = {3.1, 4.0, 5.2, 5.9, 9.4, 9.1, 8.4, 8.1, 9.6, 8.9, 8.6, 7.9};
        std::vector<std::vector<double>> rows;
        // Each predictor code meets the covariate values 1 to 4 once, so the covariate mean is 2.5
        // in every group and the slopes can be worked out by hand.
        for (int i = 0; i < 12; ++i) rows.push_back({y[static_cast<std::size_t>(i)], 1.0 + i / 4, 1.0 + i % 4});
        write_fixture({{1}, {2}, {3}}, cells(rows));
    }
    // This refers to the grid itself and is no copy: after another run it shows the new lines.
    static const std::vector<std::string>& grid() { return core::group_tree_csv().lines; }
    std::vector<std::string> copy_lines() const {
        std::vector<std::string> lines;
        std::ifstream copy(core::listing_copy_path(), std::ios::binary);
        for (std::string line; std::getline(copy, line);) {
            // The file is read in binary mode, so a carriage return before the line end stays in
            // the text and is removed here for the comparisons.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(SearchTreeTest, OutlineOfTheGroups) {
    run_t("DEP=V1 MIN=3 MAX=2");
    ASSERT_FALSE(core::aborted());
    // Groups follow depth first, so 4 and 5 stand under 2 and before 3, two columns further in per
    // level. Percentages refer to all 24 cases, not to the parent: group 4 has 8 cases, 33.3
    // percent.
    EXPECT_EQ(lines_from(" Group Tree Structure", 6),
              (std::vector<std::string>{" Group Tree Structure", " Group 1 All Cases N=24 Mean=28.1667",
                                        "   Group 2  V2 N=12 (50.0%) Mean=15.1667  GRADE CODES 1,2",
                                        "     Group 4  V3 N=8 (33.3%) Mean=12.5000  REGION CODES 1,3",
                                        "     Group 5  V3 N=4 (16.7%) Mean=20.5000  REGION CODES 2",
                                        "   Group 3  V2 N=12 (50.0%) Mean=41.1667  GRADE CODES 3,4"}));
}

TEST_F(SearchTreeTest, GridOfTheTree) {
    run_t("DEP=V1 MIN=3 MAX=2");
    ASSERT_FALSE(core::aborted());
    // Eight heading lines come before one line for each level. The leading delimiters place the
    // boxes: group 1 in column 5, between group 2 in column 3 and group 3 in column 7. Unlike the
    // outline, a cell has single blanks between its parts.
    EXPECT_EQ(grid(), (std::vector<std::string>{
                          "CSV_QLINE", " ", "Group Tree", " ",
                          " \",\"To complete the formatting of the tree, select all Group cells and center, wrap text, "
                          "and box. Adjust widths to accomodate means or codes as desired.",
                          " \",\"Select empty cells between each pair of boxes on the same row and add top border to "
                          "connect the splits. Compact by shifting branches left where possible.",
                          " ", "CSV_LINE", ",,,,\"Group 1 All Cases N=24 Mean=28.1667\"",
                          ",,\"Group 2 V2 N=12 (50.0%) Mean=15.1667 GRADE CODES 1,2\",,,,\"Group 3 V2 N=12 (50.0%) "
                          "Mean=41.1667 GRADE CODES 3,4\"",
                          ",,,\"Group 4 V3 N=8 (33.3%) Mean=12.5000 REGION CODES 1,3\",\"Group 5 V3 N=4 (16.7%) "
                          "Mean=20.5000 REGION CODES 2\""}));
    next_case();

    // The session's delimiter separates the cells.
    core::session_state().CsvDelimiter = ';';
    run_t("DEP=V1 MIN=3 MAX=1");
    ASSERT_FALSE(core::aborted());
    // Eight heading lines and the two levels of a single split. The size is asserted first because
    // the next checks index the last two lines.
    ASSERT_EQ(grid().size(), 10u);
    EXPECT_EQ(grid()[8], ";;\"Group 1 All Cases N=24 Mean=28.1667\"");
    EXPECT_EQ(grid()[9], ";;\"Group 2 V2 N=12 (50.0%) Mean=15.1667 GRADE CODES 1,2\";\"Group 3 V2 N=12 (50.0%) "
                         "Mean=41.1667 GRADE CODES 3,4\"");
}

TEST_F(SearchTreeTest, CategoricalLinesListTheDependentCodes) {
    write_c24();
    run({"C24", "DEP=V6/1,2,3 ANAL=CHI MIN=5 MAX=1", "V=V2 CO=1,2,3,4", "END"});
    ASSERT_FALSE(core::aborted());
    // The dependent's totals 10, 6 and 8 of 24 cases.
    EXPECT_TRUE(was_printed(" Group 1 All Cases N=24 Dependent codes: 1=41.7%,2=25.0%,3=33.3%"));
    // Code 3 is below 0.1 percent in group 2.
    EXPECT_TRUE(was_printed("   Group 2  V2 N=12 (50.0%) Dependent codes: 1=75.0%,2=25.0%  GRADE CODES 1,2"));
    // In the grid the code list follows the split description.
    EXPECT_EQ(grid().back(), ",,\"Group 2 V2 N=12 (50.0%) GRADE CODES 1,2 Dependent codes: 1=75.0%,2=25.0%\","
                             "\"Group 3 V2 N=12 (50.0%) GRADE CODES 3,4 Dependent codes: 1=8.3%,2=25.0%,3=66.7%\"");
}

TEST_F(SearchTreeTest, WeightedCountsShowOneDecimal) {
    // Eight cases of weight 5.696 and one of 5.695: 45.567 in all.
    std::vector<std::vector<std::string>> rows;
    // The loop writes eight cases in all, the first with weight 5.695 and seven with 5.696, which
    // add up to 45.567. Scores 0-3 and 10-13 separate the two predictor codes.
    for (int i = 0; i < 8; ++i)
        rows.push_back({std::to_string(10 * (i / 4) + i % 4), std::to_string(1 + i / 4), i == 0 ? "5.695" : "5.696"});
    // V3 needs the wider field because its weights have five characters, one more than the default
    // width.
    write_fixture({{1}, {2}, {3, 6}}, rows);
    run({"Weights", "DEP=V1 WT=V3 MIN=2 MAX=1", "V=V2 CO=1,2", "END"});
    ASSERT_FALSE(core::aborted());
    // The expected sum is 45.5, where rounding 45.567 would give 45.6. N still counts the cases
    // and not their weights.
    EXPECT_TRUE(printed_containing(" Group 1 All Cases N=8 Sum(WT)=45.5 Mean="));
}

TEST_F(SearchTreeTest, LongLinesGoOnUnderTheirListOrTheirGroup) {
    core::session_settings().PageWidth = 80;
    write_c24();
    run({"C24", "DEP=V6/1,2,3 ANAL=CHI MIN=5 MAX=1", "V=V2 CO=1,2,3,4", "END"});
    // The first line has 67 characters, and the next word would take it past 70. Its list of
    // dependent codes begins in column 46, hence the 45 blanks before the rest.
    ASSERT_FALSE(core::aborted());
    // 70 characters at most: the rest of group 3's line under its first dependent code.
    EXPECT_EQ(lines_from("   Group 3", 2),
              (std::vector<std::string>{"   Group 3  V2 N=12 (50.0%) Dependent codes: 1=8.3%,2=25.0%,3=66.7%",
                                        std::string(45, ' ') + "GRADE CODES 3,4"}));
}

TEST_F(SearchTreeTest, FiveHundredSplitsKeepTheirTree) {
    // 10,000 cases of two predictors of 100 codes, the dependent varied.
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 10000; ++i) {
        // 37 and 53 have no factor in common with 100, so both predictors run through all their
        // codes in every 100 cases. The term i / 100 shifts b by one per block, and over the
        // 10,000 cases each pair of codes occurs exactly once.
        const int a = (i * 37) % 100;
        const int b = (i * 53 + i / 100) % 100;
        rows.push_back({static_cast<double>((a * 7 + b * 3 + i % 11) % 97), static_cast<double>(a), static_cast<double>(b)});
    }
    write_fixture({{1}, {2}, {3}}, cells(rows));
    run({"Large", "DEP=V1 MIN=2 MAX=500 EXPL=0", "V=V2 CO=0-99", "V=V3 CO=0-99 F", "END"});
    ASSERT_FALSE(core::aborted());
    // The run has to reach MAX: each split adds two groups to the first one, so 500 splits make
    // the 1001 groups counted below.
    EXPECT_EQ(search_state().SplitsMade, 500);
    EXPECT_FALSE(printed_containing("Tree skipped."));
    // The outline is the last report: a line for each of the 1001 groups.
    const std::vector<std::string> lines = printed();
    const auto outline = std::find(lines.begin(), lines.end(), " Group Tree Structure");
    ASSERT_NE(outline, lines.end());
    // Counting starts after the heading, which contains "Group " itself.
    EXPECT_EQ(std::count_if(outline + 1, lines.end(), [](const std::string& line) {
                  return line.find("Group ") != std::string::npos;
              }),
              1001);
    // With eight heading lines, more than nine lines means that at least two levels were written.
    EXPECT_GT(grid().size(), 9u);
}

TEST_F(SearchTreeTest, CancelledPageWritesNeitherGridNorResidualFile) {
    // The file exists with known contents before the run, so that any write to it would show at
    // the end.
    write_file("resid.rec", "old\r\n");
    ASSERT_EQ(core::assign_file("RESIDUAL", path("resid.rec")), core::AssignStatus::Done);
    write_t();
    // The phases are called one by one so that the tree is complete while no report has been
    // printed yet; each report can then be cancelled on its own.
    prepare({"T", "DEP=V1 MIN=3 MAX=2 RESI=R99 G=R98", "V=V2 CO=1,2,3,4", "V=V3 CO=1,2,3 F", "END"});
    run_search_splits();
    ASSERT_FALSE(core::aborted());

    // The outline's page cancelled: no outline, and no grid (not even an earlier one).
    core::group_tree_csv().lines = {"CSV_LINE", "an earlier grid"};
    test_support::ScopedCaptureWindow window;
    // A page can only be cancelled at a prompt, so the output goes to a window and batch mode is
    // turned off. The script with the answer must be in place before the report is called.
    core::listing_state().OutputUnit = core::kWindowUnit;
    core::set_batch_mode(false);
    script({"expect 157", "press 2"});
    print_search_group_tree();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(grid().empty());
    EXPECT_TRUE(window->lines.empty());

    // A page cancelled among the reports: the earlier residual file stays as it was.
    core::run_status() = core::RunStatus{};
    // The status has just been reset; with the first cancellation still set, the check for an
    // abort below would hold without a second one.
    script({"expect 157", "press 2"});
    print_search_reports();
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(contents("resid.rec"), "old\r\n");
    // The output returns to the print file while the capture window still exists.
    core::listing_state().OutputUnit = core::kPrintFileUnit;
}

// ---- the diagram ----

TEST_F(SearchTreeTest, DiagramOfFixtureT) {
    // The copy has to be open before the run, because the marks checked below are written during
    // it.
    core::reopen_listing_copy();
    run_t("DEP=V1 MIN=3 MAX=2 P=TREE");
    ASSERT_FALSE(core::aborted());
    // The plot marks reach the listing copy only.
    const std::vector<std::string> copy = copy_lines();
    // One pair of marks, since the three levels of this tree fit in a single band.
    EXPECT_EQ(std::count(copy.begin(), copy.end(), "[PLOT]"), 1);
    EXPECT_EQ(std::count(copy.begin(), copy.end(), "[END]"), 1);
    EXPECT_FALSE(printed_containing("[PLOT]"));

    // The 40 is an upper limit: the lines are taken from the legend onwards, as far as there are
    // any.
    const std::vector<std::string> band = lines_from(" N=NUMBER OF CASES", 40);
    std::string all;
    for (const std::string& line : band) all += line + "\n";
    for (const char* text : {"GROUP 1", "GROUP 2", "GROUP 3", "GROUP 4", "GROUP 5", "N=24", "SPLIT 1", "ON V2",
                             "SPLIT 2", "ON V3", "C=1,2", "C=3,4", "C=1,3", "C=2", "C=PREDICTOR CODES"})
        EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
    EXPECT_EQ(std::count(band.begin(), band.end(), std::string()), 0);  // no blank band line
    // Counts occurrences and not lines, because boxes of the same level share a line. Groups 3, 4
    // and 5 are final.
    const std::size_t finals = [&all] {
        std::size_t n = 0;
        for (std::size_t at = all.find("FINAL"); at != std::string::npos; at = all.find("FINAL", at + 1)) ++n;
        return n;
    }();
    EXPECT_EQ(finals, 3u);
    // The legend names the dependent variable from column 20; group 1 is centred on column 121.
    EXPECT_EQ(band[1].substr(0, 24), " Y=DEP. VAR. MEAN, SCORE");
    const std::string& group1 = *std::find_if(band.begin(), band.end(), [](const std::string& line) {
        return line.find("GROUP 1") != std::string::npos;
    });
    // The box is 15 characters wide. From offset 113 it covers columns 114 to 128, whose middle is
    // 121.
    EXPECT_EQ(group1.find("|   GROUP 1   |"), 113u);
    EXPECT_TRUE(printed_containing("|Y= 28.167    |"));
}

TEST_F(SearchTreeTest, DiagramBoxesByAnalysis) {
    // RANK and TAU draw CHI's boxes: no statistic lines, a legend of N and C.
    int bands = 0;
    for (const std::string analysis : {"CHI", "RANK", "TAU"}) {
        write_c24();
        run({"C24", "DEP=V6/1,2,3 ANAL=" + analysis + " MIN=5 MAX=1 P=TREE", "V=V2 CO=1,2,3,4", "END"});
        ASSERT_FALSE(core::aborted()) << analysis;
        const std::vector<std::string> lines = printed();
        // Printed lines of earlier analyses remain, so the number of legends grows by one with
        // each pass: 1, 2, 3.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.starts_with(" C=PREDICTOR CODES"); }),
                  ++bands)
            << analysis;
        EXPECT_FALSE(printed_containing("|Y=")) << analysis;
        EXPECT_FALSE(printed_containing("Y=DEP. VAR. MEAN")) << analysis;
        EXPECT_FALSE(printed_containing("Z=COVARIATE MEAN")) << analysis;
        next_case();
    }

    // REGRESSION boxes show Y, Z and S: 11 columns of general form, five
    // decimals, four for a negative value.
    write_z12();
    run({"Z12", "DEP=V1 COV=V3 ANAL=REGR MIN=4 MAX=1 P=TREE", "V=V2 CO=1,2,3", "END"});
    ASSERT_FALSE(core::aborted());
    // All cases have a covariate mean of 2.5 and a slope of -0.2/15 = -0.01333, shown with an
    // exponent. Code 1 has the mean 4.55 and the slope 4.8/5 = 0.96; codes 2 and 3 together have
    // -5/10 = -0.5.
    for (const char* text : {"|Y= 4.5500    |", "|Z= 2.5000    |", "|S=0.96000    |", "|S=-0.5000    |",
                             "|S=-0.1333E-01|"})
        EXPECT_TRUE(printed_containing(text)) << text;
    const std::vector<std::string> lines = printed();
    // The search goes backwards because the legends of the three earlier analyses are still among
    // the lines. The base of a reverse iterator is one past its element, hence the - 1.
    const auto legend = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
                            return line.starts_with(" N=NUMBER OF CASES");
                        }).base() - 1;
    // The comparison below reads the four lines after the legend's first, so they must exist.
    ASSERT_LE(legend + 5, lines.end());
    EXPECT_EQ((std::vector<std::string>{legend[1].substr(0, 18), legend[2].substr(0, 17), legend[3].substr(0, 8),
                                        legend[4].substr(0, 18)}),
              (std::vector<std::string>{" Y=DEP. VAR. MEAN,", " Z=COVARIATE MEAN", " S=SLOPE", " C=PREDICTOR CODES"}));
}

TEST_F(SearchTreeTest, CodesOfAChildUnderItsPosition) {
    write_t();
    // Reading the options is enough, since only the code table is used. V1 has no codes of its
    // own: V2's sixteen get the indices 1 to 16 and V3's four get 17 to 20.
    read({"Codes", "DEP=V1 MIN=3", "V=V2 CO=1,3,5,7,9,11,13,15,17,19,21,23,25,27,29,31", "V=V3 CO=1,2,3,5", "END"});
    ASSERT_FALSE(core::aborted());
    // A band of two lines of 20 columns inside a larger buffer.
    std::vector<char> buffer(80, '#');
    // The band covers characters 20 to 59 of the buffer. The 20 marks on either side show any
    // write outside it.
    const SearchDiagramBand band{std::span<char>(buffer.data() + 20, 40), 20, 2};
    const auto draw = [&band](std::vector<int> indices) {
        // Without clearing, characters of a longer list drawn before would remain beside a shorter
        // one.
        band.clear();
        draw_search_diagram_codes(band, 1, 10, 7, indices);
    };
    // The field is columns 4-16; a list too long for two lines ends in "....".
    std::vector<int> odd;
    for (int i = 1; i <= 16; ++i) odd.push_back(i);
    draw(odd);
    // "C=1,3,5,7,9," ends in column 15, and "11," would pass column 16. On the second line
    // "11,13,15,...." fills the 13 columns exactly.
    EXPECT_EQ(std::string(band.line(1)), "   C=1,3,5,7,9,     ");
    EXPECT_EQ(std::string(band.line(2)), "   11,13,15,....    ");
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 20), std::string(20, '#'));
    EXPECT_EQ(std::string(buffer.begin() + 60, buffer.end()), std::string(20, '#'));
    // A list of one line is centred; runs are compressed.
    draw({17, 18, 19, 20});
    EXPECT_EQ(std::string(band.line(1)), "      C=1-3,5       ");
    draw({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(std::string(band.line(1)), "   C=1,3,5,7,9,     ");
    // The remainder of a list is centred as well: two digits in columns 9 and 10.
    EXPECT_EQ(std::string(band.line(2)), "        11          ");
}

TEST_F(SearchTreeTest, BandClipsEveryWrite) {
    std::vector<char> buffer(30, '#');
    // Two lines of 10 columns between 5 marks on each side.
    const SearchDiagramBand band{std::span<char>(buffer.data() + 5, 20), 10, 2};
    band.clear();
    // Columns count from 1, so A to D fall on columns -3 to 0 and are dropped, while E to H land
    // in columns 1 to 4.
    band.put(1, -3, "ABCDEFGH");     // columns -3 to 4
    // The W for column 11 must be dropped; carried on, it would overwrite the first mark behind
    // the band.
    band.put(2, 8, "XYZW");          // columns 8 to 11
    band.put(3, 1, "BEYOND");        // no line 3
    band.put(0, 1, "BEFORE");
    EXPECT_EQ(std::string(band.line(1)), "EFGH      ");
    EXPECT_EQ(std::string(band.line(2)), "       XYZ");
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "#####");
    EXPECT_EQ(std::string(buffer.begin() + 25, buffer.end()), "#####");
}

TEST_F(SearchTreeTest, DeepTreeHeadsASecondBand) {
    // Codes 1-6 of two cases each, Y growing tenfold: each split peels off the top code.
    std::vector<std::vector<double>> rows;
    double y = 10;
    for (int code = 1; code <= 6; ++code, y *= 10) {
        rows.push_back({y, static_cast<double>(code)});
        rows.push_back({y + 1, static_cast<double>(code)});
    }
    write_fixture({{1, 9}, {2}}, cells(rows));
    // Each split divides the first child of the one before: 1 into 2 and 3, 2 into 4 and 5, 4 into
    // 6 and 7, 6 into 8 and 9. Four splits therefore make five levels, one more than the first
    // band holds.
    run({"Deep", "DEP=V1 MIN=2 MAX=4 EXPL=0 P=TREE", "V=V2 CO=1-6", "END"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = printed();
    // Level 4 holds group 6: it closes the first band and heads the second.
    int group6 = 0;
    // The capitals restrict the count to the diagram's boxes; the outline writes "Group 6".
    for (const std::string& line : lines)
        if (line.find("GROUP 6") != std::string::npos) ++group6;
    EXPECT_EQ(group6, 2);
    const auto is_legend = [](const std::string& line) { return line.starts_with(" N=NUMBER OF CASES"); };
    const auto legend = std::find_if(lines.begin(), lines.end(), is_legend);
    ASSERT_NE(legend, lines.end());
    const auto second = std::find_if(legend + 1, lines.end(), is_legend);
    ASSERT_NE(second, lines.end());
    // The second band's first line, the branch from the first, is a "|" in column W/2 + 1.
    const auto branch = std::find_if(legend + 1, second, [](const std::string& line) {
        return line == std::string(120, ' ') + "|";
    });
    EXPECT_NE(branch, second);
}

TEST_F(SearchTreeTest, NarrowPagesDrawBoxesWithoutStatistics) {
    core::session_settings().PageWidth = 80;
    run_t("DEP=V1 MIN=3 MAX=2 P=TREE");
    ASSERT_FALSE(core::aborted());
    EXPECT_FALSE(printed_containing("|Y="));
    EXPECT_FALSE(printed_containing("Y=DEP. VAR. MEAN"));
    // The boxes and the first legend line stay; only the statistics and their legend give way to
    // the narrow page.
    EXPECT_TRUE(printed_containing("GROUP 5"));
    EXPECT_TRUE(printed_containing(" N=NUMBER OF CASES"));
}

TEST_F(SearchTreeTest, NarrowPagesClipLongNamesAndLabels) {
    // Four levels under a predictor of a 24-character name, at page width 80
    // (W 64, h 3): the centred name and the labels reach past the band.
    core::session_settings().PageWidth = 80;
    std::vector<std::vector<double>> rows;
    // Each code has four scores ten above those of the code before: 1-4, 11-14, 21-24 and so on.
    // The splits halve the codes evenly, so seven of them separate all eight codes on four levels.
    for (int i = 0; i < 32; ++i) rows.push_back({static_cast<double>(1 + i / 4 * 10 + i % 4), static_cast<double>(1 + i / 4)});
    write_fixture({{1}, {2, 4, 1500000000, 1600000000, "A PREDICTOR OF LONG NAME"}}, cells(rows));
    run({"Narrow", "DEP=V1 MIN=2 MAX=7 EXPL=0 P=TREE", "V=V2 CO=1-8", "END"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(search_state().SplitsMade, 7);
    // The band's lines keep within its 64 columns (the sanitizer build checks the writes).
    for (const std::string& line : printed()) {
        // Capitals and underscores pick out the diagram's lines; those of the outline may be
        // longer than 64 columns.
        if (line.find("GROUP") != std::string::npos || line.find("___") != std::string::npos) {
            EXPECT_LE(line.size(), 64u) << line;
        }
    }
    EXPECT_TRUE(printed_containing("A PREDICTOR OF LONG NAME"));
    // A MEANS line too long for the page goes on two columns after its "Group".
    EXPECT_EQ(lines_from("   Group 2", 2), (std::vector<std::string>{
                                                 "   Group 2  V2 N=16 (50.0%) Mean=17.5000  A PREDICTOR OF LONG NAME",
                                                 "     CODES 1-4"}));
    // The break can fall at any blank, even inside the predictor's name. "Group" begins in column
    // 8 here, which puts the rest in column 10.
    EXPECT_EQ(lines_from("       Group 10", 2),
              (std::vector<std::string>{"       Group 10  V2 N=4 (12.5%) Mean=22.5000  A PREDICTOR OF LONG",
                                        "         NAME CODES 3"}));
}

// ---- the residual file ----

TEST_F(SearchTreeTest, ResidualStatements) {
    struct Case {
        std::string name;
        std::function<void()> write;
        std::vector<std::string> lines;
        std::vector<std::string> statements;  // after "    RECODE=1"
    };
    // The expected constants are means of the cases' proportions, not pooled counts. For V2 = 2
    // the shares of V7 are 1/4, 0 and 1/3, with mean 0.194444444, whereas the pooled counts would
    // give 2/11.
    const auto counts = [this] {
        // V7 and V8 counts of two categories, by V2.
        write_fixture({{7}, {8}, {2}}, cells({{3, 1, 1}, {4, 0, 1}, {2, 2, 1}, {1, 3, 2}, {0, 4, 2}, {1, 2, 2}}));
    };
    // Z12 subtracts each group's line: 4.55 - 0.96*2.5 = 2.15 and 8.75 + 0.5*2.5 = 10. In
    // "Several" R12 first holds the sum of the counts, so R11 must be computed before R12 is
    // replaced by its own residual. "No residuals" names the group variable without an R and gets
    // V98. In "Two splits" the jump keeps cases outside group 2 from being divided by V3.
    const Case cases[] = {
        {"Z12", [this] { write_z12(); }, {"Z12", "DEP=V1 COV=V3 ANAL=REGR MIN=4 MAX=1 RESI=R99 G=R98", "V=V2 CO=1,2,3", "END"},
         {"    IF TRUNC(V2) IN(1) THEN R98=2 ELSE R98=3", "    IF MDATA(V1,V3) THEN GO TO 3", "    R99=V1",
          "    IF R98 EQ 2 THEN R99 = V1 - V3*0.96 - 2.15", "    IF R98 EQ 3 THEN R99 = V1 - V3*-0.5 - 10",
          "3   CONTINUE", "END"}},
        {"C24", [this] { write_c24(); },
         {"C24", "DEP=V6/1,2,3 ANAL=CHI MIN=5 MAX=1 RESI=R11,R12,R13 G=R98", "V=V2 CO=1,2,3,4", "END"},
         {"    IF TRUNC(V2) IN(1,2) THEN R98=2 ELSE R98=3", "    IF TRUNC(V6) EQ 1 THEN R11=1 ELSE R11=0",
          "    IF TRUNC(V6) EQ 2 THEN R12=1 ELSE R12=0", "    IF TRUNC(V6) EQ 3 THEN R13=1 ELSE R13=0",
          "    IF R98 EQ 2 THEN R11=R11-0.75", "    IF R98 EQ 3 THEN R11=R11-0.0833333333",
          "    IF R98 EQ 2 THEN R12=R12-0.25", "    IF R98 EQ 3 THEN R12=R12-0.25", "    IF R98 EQ 2 THEN R13=R13-0",
          "    IF R98 EQ 3 THEN R13=R13-0.666666667", "END"}},
        {"Several", counts, {"Counts", "DEP=V7,V8 ANAL=CHI MIN=3 MAX=1 RESI=R11,R12 G=R98", "V=V2 CO=1,2", "END"},
         {"    IF TRUNC(V2) IN(1) THEN R98=2 ELSE R98=3", "    IF MDATA(V7,V8) THEN GO TO 3", "    R12=V7+V8",
          "    IF R98 EQ 1 THEN R11=V7/R12", "    IF R98 EQ 2 THEN R11=V7/R12-0.75",
          "    IF R98 EQ 3 THEN R11=V7/R12-0.194444444", "    IF R98 EQ 1 THEN R12=V8/R12",
          "    IF R98 EQ 2 THEN R12=V8/R12-0.25", "    IF R98 EQ 3 THEN R12=V8/R12-0.805555556", "3   CONTINUE",
          "END"}},
        {"No residuals", [this] { write_t(); }, {"T", "DEP=V1 MIN=3 MAX=1 G=98", "V=V2 CO=1,2,3,4", "END"},
         {"    IF TRUNC(V2) IN(1,2) THEN V98=2 ELSE V98=3", "2   CONTINUE", "END"}},
        {"Two splits", [this] { write_t(); }, {"T", "DEP=V1 MIN=3 MAX=2 G=R98", "V=V2 CO=1,2,3,4", "V=V3 CO=1,2,3 F", "END"},
         {"    IF TRUNC(V2) IN(1,2) THEN R98=2 ELSE R98=3", "    IF R98 NE 2 THEN GO TO 3",
          "    IF TRUNC(V3) IN(1,3) THEN R98=4 ELSE R98=5", "3   CONTINUE", "END"}},
    };
    for (const Case& c : cases) {
        c.write();
        // The assignment has to come before the run, which writes the file.
        ASSERT_EQ(core::assign_file("RESIDUAL", path("resid.rec")), core::AssignStatus::Done);
        run(c.lines);
        ASSERT_FALSE(core::aborted()) << c.name;
        std::vector<std::string> expected = {"RECODE", "    RECODE=1"};
        expected.insert(expected.end(), c.statements.begin(), c.statements.end());
        // The statements are built from the finished tree, so they are compared before next_case
        // releases it.
        EXPECT_EQ(search_residual_statements(), expected) << c.name;
        // The file holds them after its header, and no temporary file is left beside it.
        std::vector<std::string> file;
        std::ifstream in(path("resid.rec"), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Header lines begin with "&" and are left out; what remains must equal the statements
            // exactly.
            if (!line.starts_with("&")) file.push_back(line);
        }
        EXPECT_EQ(file, expected) << c.name;
        int files = 0;
        // Files are counted by the start of their name, so a leftover with another extension would
        // make the count 2.
        for (const auto& entry : std::filesystem::directory_iterator(path("")))
            if (entry.path().filename().string().starts_with("resid")) ++files;
        EXPECT_EQ(files, 1) << c.name;
        // Removing the file makes the next case create its own; an old one could otherwise be
        // mistaken for its result.
        std::filesystem::remove(path("resid.rec"));
        next_case();
    }
}

}  // namespace
}  // namespace kalv::regression
