#include "descriptive/scatterplot/scatterplot.h"

#include "core/cases/case_reader.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/sort/command_work_arrays.h"
#include "command_test_fixture.h"
#include "core/unit_set_test_fixture.h"
#include "platform/os/system_info.h"
#include "support/failing_allocation.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::TestVariable;

// SCATTERPLOT as the statement loop runs it in batch on an 80 x 66 page.
class ScatterplotCommandTest : public BatchCommandTest {
protected:
    ScatterplotCommandTest() : BatchCommandTest("SCATTERPLOT", 80, 66) {}
    void TearDown() override {
        core::free_command_work_arrays();
        BatchCommandTest::TearDown();
    }

    // Four two-column variables, 99 missing.
    void write_data(const std::vector<std::string>& lines) {
        write_dictionary({TestVariable(1, 'C', 1, 2, 0, 99, 1600000000, "Income"),
                          TestVariable(2, 'C', 3, 2, 0, 99, 1600000000, "Age"),
                          TestVariable(3, 'C', 5, 2, 0, 99, 1600000000, "Savings"),
                          TestVariable(4, 'C', 7, 2, 0, 99, 1600000000, "Weight")});
        write_text_data(lines);
    }

    void open_run(const std::vector<std::string>& lines) {
        open_run_file(lines);
    }

    // The printed grid rows of the first (or last) plot: from the top border to the bottom border.
    std::vector<std::string> grid_rows(bool last = false) const {
        const std::vector<std::string> lines = printed();
        const auto is_top = [](const std::string& l) { return l.starts_with("        Y +"); };
        auto top = std::find_if(lines.begin(), lines.end(), is_top);
        if (last) {
            const auto from_end = std::find_if(lines.rbegin(), lines.rend(), is_top);
            top = from_end == lines.rend() ? lines.end() : std::prev(from_end.base());
        }
        std::vector<std::string> rows;
        for (auto it = top == lines.end() ? top : top + 1; it != lines.end(); ++it) {
            if (it->starts_with(" +")) break;
            rows.push_back(*it);
        }
        return rows;
    }
};

TEST_F(ScatterplotCommandTest, EachXPairsWithEachYInOrder) {
    write_data({" 1 2 3 4", " 2 3 4 5"});
    open_run({"Pairs", "R=0", "X=V1,V2 Y=V3,V4 WT=V4 L='Pairs'", "END"});
    read_scatterplot_options();
    ASSERT_FALSE(core::aborted());
    const ScatterplotModuleData& data = scatterplot_module_data();
    ASSERT_EQ(data.PlotCount, 4);
    const int expected[4][2] = {{1, 3}, {1, 4}, {2, 3}, {2, 4}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(data.Plots[static_cast<std::size_t>(k)].XVariable, expected[k][0]);
        EXPECT_EQ(data.Plots[static_cast<std::size_t>(k)].YVariable, expected[k][1]);
        EXPECT_EQ(data.Plots[static_cast<std::size_t>(k)].PlotWeightVariable, 4);
        EXPECT_EQ(data.Plots[static_cast<std::size_t>(k)].PlotLabel, "Pairs");
    }
    // V4 is both a Y and the weight variable: once in the list.
    EXPECT_EQ(data.VariableList, (std::vector<int>{1, 2, 3, 4}));
    core::end_data_pass(data.PlotInputSet, 3);
}

TEST_F(ScatterplotCommandTest, ScalesAreKeptAsGiven) {
    write_data({" 1 2 3 4"});
    open_run({"Scales", "R=0", "X=V1 Y=V2 XS=(0,10,2) YS=(-1,1.5,0.5)", "END"});
    read_scatterplot_options();
    ASSERT_FALSE(core::aborted());
    const PlotRecord& record = scatterplot_module_data().Plots.at(0);
    EXPECT_EQ(record.XScale, (std::array<double, 3>{0, 10, 2}));
    EXPECT_EQ(record.YScale, (std::array<double, 3>{-1, 1.5, 0.5}));
    core::end_data_pass(scatterplot_module_data().PlotInputSet, 3);
}

TEST_F(ScatterplotCommandTest, DescribeTableAndGrid) {
    // Ten cases at (1,1), eleven at (5,5); V2 is always missing, V4 constant.
    std::vector<std::string> lines(10, " 199 1 7");
    lines.insert(lines.end(), 11, " 599 5 7");
    write_data(lines);
    open_run({"Grid", "R=0", "X=V1 Y=V3", "X=V2 Y=V4", "END"});
    run_scatterplot_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 21 cases accepted"));
    // Mean 65/21; SD sqrt((21*285 - 65^2) / (21*20)) = sqrt(1760/420) = 2.04706.
    // The names lie beyond the 80-column page.
    EXPECT_TRUE(was_printed("     V1         21         3.0952         2.0471         1.0000"
                            "         5.0000"));
    EXPECT_TRUE(was_printed("     V4         21         7.0000         0.0000         7.0000"
                            "         7.0000"));
    for (const std::string& line : printed()) EXPECT_FALSE(line.starts_with("     V2 ")) << line;

    const std::vector<std::string> rows = grid_rows();
    ASSERT_EQ(rows.size(), 51u);
    // Grid columns 1 and 53 (line columns 12 and 64): 13 columns per unit.
    EXPECT_EQ(rows.back().substr(10, 2), "+X");
    EXPECT_EQ(rows[10].at(63), '*');  // row 41 of 51: 10 rows per unit
    EXPECT_EQ(rows.front().size(), 78u);
    EXPECT_TRUE(was_printed(" ***** PLOT2 - NO POINTS"));
}

TEST_F(ScatterplotCommandTest, FarValuesKeepEveryNumberWholeAndApart) {
    // X near 1E9 needs up to 13 columns a label: the first label takes columns
    // from the grid, the others move apart, and the statistics go on in a
    // second block rather than past the page edge.
    struct Case {
        std::vector<std::string> x;  // one implied decimal
        std::string first_label;
        std::string maximum;
    };
    const Case cases[] = {
        {{"10000000015", "10000000020", "10000000031", "10000000044", "10000000050", "10000000062"},
         "1000000001.5", "1000000006.2000"},
        {{"-10000000015", "-10000000020", "-10000000031", "-10000000044", "-10000000050", "-10000000062"},
         "-1000000006.2", "-1000000001.5000"},
        // One unit apart the labels would touch.
        {{"-14999999985", "-14999999970", "-14999999960", "-14999999950", "-14999999946"},
         "-1499999998.5", "-1499999994.6000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_label);
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        core::free_command_work_arrays();
        const std::size_t before = mark();
        write_dictionary({TestVariable(1, 'C', 1, 12, 1, 1500000000, 1600000000, "X"),
                          TestVariable(2, 'C', 13, 4, 1, 1500000000, 1600000000, "Y")});
        std::vector<std::string> records;
        for (std::size_t k = 0; k < c.x.size(); ++k)
            records.push_back(std::string(12 - c.x[k].size(), ' ') + c.x[k] + "  " + std::to_string(10 + k));
        write_text_data(records);
        open_run({"Far", "R=0", "X=V1 Y=V2", "END"});
        run_scatterplot_command();
        ASSERT_FALSE(core::aborted());
        const std::vector<std::string> lines = printed_since(before);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "     V1          " + std::to_string(c.x.size()) + " " +
                                                            c.maximum + "  X"),
                  lines.end());
        const auto bottom = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with(" +") && line.ends_with("+ X");
        });
        ASSERT_NE(bottom, lines.end());
        ASSERT_NE(bottom + 1, lines.end());
        // Labels that touch or are cut are not numbers of their own.
        std::istringstream labels(*(bottom + 1));
        std::vector<std::string> tokens(std::istream_iterator<std::string>{labels}, {});
        ASSERT_GE(tokens.size(), 2u) << *(bottom + 1);
        EXPECT_EQ(tokens.front(), c.first_label) << *(bottom + 1);
        for (std::size_t k = 1; k < tokens.size(); ++k) {
            std::size_t used = 0;
            const double value = std::stod(tokens[k], &used);
            EXPECT_EQ(used, tokens[k].size()) << *(bottom + 1);
            EXPECT_GT(std::abs(value), 1e9) << *(bottom + 1);
        }
    }
}

TEST_F(ScatterplotCommandTest, PlotsWithoutRoomForTheirCellsAreSkipped) {
    // Memory runs out at the second of three plots: the first is drawn, the
    // other two are skipped and the command ends normally.
    write_data({" 1 2 3 4", " 2 3 4 5"});
    open_run({"Short of memory", "R=0", "X=V1 Y=V3", "X=V1 Y=V2", "X=V3 Y=V1", "END"});
    {
        const test_support::FailingAllocation failing(core::AllocationPoint::PlotCellList, 1);
        run_scatterplot_command();
    }
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Insuffcient memory; last   2 plots skipped"));
    const std::vector<std::string> lines = printed();
    const auto titles = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with(" PLOT ");
    });
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(grid_rows().size(), 51u);
}

TEST_F(ScatterplotCommandTest, WeightedCellShowsItsWeightSum) {
    // Weights 2 and 2 at (1,3); a third case of weight 0 at (5,5) is left out.
    write_data({" 1 2 3 4", " 1 2 3 4", " 5 0 5 9", " 5 2 4 9"});
    open_run({"Weights", "R=0", "X=V1 Y=V3 WT=V2", "END"});
    run_scatterplot_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> rows = grid_rows();
    ASSERT_EQ(rows.size(), 51u);
    // One cell with the digit 4 at grid row 1, column 1; Y 5 (row 51) stays empty.
    EXPECT_EQ(rows.back().at(11), '4') << rows.back();
    EXPECT_EQ(rows.front().find_first_not_of(' ', 12), rows.front().size() - 1) << rows.front();
}

TEST_F(ScatterplotCommandTest, PageTooShortForAPlotEndsTheCommand) {
    // Pages of up to 12 lines leave no grid row above row 1: once a negative
    // height or a write past the axis.
    struct Case {
        int page_length;
        bool plots;
    };
    for (const Case c : {Case{0, false}, Case{5, false}, Case{11, false}, Case{12, false},
                         Case{13, true}}) {
        SCOPED_TRACE(c.page_length);
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        core::free_command_work_arrays();
        core::session_settings().PageLength = c.page_length;
        write_data({" 1 2 3 4", " 5 2 5 4"});
        open_run({"Short page", "R=0", "X=V1 Y=V3", "END"});
        const std::size_t before = printed().size();
        run_scatterplot_command();
        EXPECT_EQ(core::aborted(), !c.plots);
        const std::vector<std::string> lines = printed();
        const bool refused = std::find(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                                       " ***** Page length too small for a plot") != lines.end();
        EXPECT_EQ(refused, !c.plots);
        if (c.plots) {
            EXPECT_EQ(grid_rows(true).size(), 2u);
        }
    }
}

TEST_F(ScatterplotCommandTest, ScaleTheGridCannotShowIsRefused) {
    // Each once kept the tick loops going for hours or for ever.
    struct Case {
        const char* options;
        std::string message;  // empty: the plot is drawn
    };
    const Case cases[] = {
        {"X=V1 Y=V3 YSCALE=(0,1E30,1)", "YSCALE increment too small for the plot"},
        {"X=V1 Y=V3 XSCALE=(0,1E12,.001)", "XSCALE increment too small for the plot"},
        // The step no longer changes the minimum, though the ticks would fit.
        {"X=V1 Y=V3 XSCALE=(1E20,1.0000000000002E20,5000)", "XSCALE increment too small for the plot"},
        {"X=V1 Y=V3 XSCALE=(-1E308,1E308,1)", "XSCALE range too wide for the plot"},
        {"X=V1 Y=V3 YSCALE=(-1E308,1E308,0)", "YSCALE range too wide for the plot"},
        // One tick per grid column (66) or row (51) is still drawn.
        {"X=V1 Y=V3 XSCALE=(0,65,1) YSCALE=(0,50,1)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        core::free_command_work_arrays();
        write_data({" 1 2 3 4", " 5 2 5 4"});
        open_run({"Scales", "R=0", c.options, "END"});
        const std::size_t before = printed().size();
        run_scatterplot_command();
        EXPECT_EQ(core::aborted(), !c.message.empty());
        const std::vector<std::string> lines = printed();
        if (c.message.empty()) {
            EXPECT_EQ(grid_rows(true).size(), 51u);
        } else {
            EXPECT_NE(std::find(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                                " ***** " + c.message),
                      lines.end());
        }
    }
}

TEST_F(ScatterplotCommandTest, NoOptionsStatement) {
    write_data({" 1 2 3 4"});
    open_run({"Title only"});
    read_scatterplot_options();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(error_printed("No options statement"));
}


TEST_F(ScatterplotCommandTest, FullCellListsGrow) {
    // Two cases start a list of capacity 1, three of capacity 2: each needs one more cell.
    for (const std::vector<std::string>& data :
         {std::vector<std::string>{" 1 2 1 4", " 5 2 5 4"},
          std::vector<std::string>{" 1 2 1 4", " 3 2 3 4", " 5 2 5 4"}}) {
        write_data(data);
        open_run({"Growth", "R=0", "X=V1 Y=V3", "END"});
        run_scatterplot_command();
        ASSERT_FALSE(core::aborted());
        core::close_statement_unit(core::kMainRunfileUnit);
        const std::vector<std::string> rows = grid_rows(true);
        ASSERT_EQ(rows.size(), 51u);
        EXPECT_EQ(rows.back().at(11), '1');   // (1,1)
        EXPECT_EQ(rows[10].at(63), '1');      // (5,5): row 41, grid column 53
        if (data.size() == 3) {
            EXPECT_EQ(rows[30].at(37), '1');  // (3,3): row 21, grid column 27
        }
    }
}

TEST_F(ScatterplotCommandTest, PlotIsFramedInTheListingCopyOnly) {
    write_data({" 1 2 3 4", " 2 3 4 5"});
    core::reopen_listing_copy();
    open_run({"Frame", "R=0", "X=V1 Y=V3", "END"});
    run_scatterplot_command();
    ASSERT_FALSE(core::aborted());
    core::close_listing_copy();
    const std::string copy = test_support::read_file(core::listing_copy_path());
    const std::size_t plot = copy.find("[PLOT]");
    ASSERT_NE(plot, std::string::npos) << copy;
    EXPECT_NE(copy.find("PLOT 1", plot), std::string::npos);
    EXPECT_NE(copy.find("[END]", plot), std::string::npos);
    EXPECT_FALSE(was_printed("[PLOT]") || was_printed(" [PLOT]"));
    EXPECT_FALSE(was_printed("[END]") || was_printed(" [END]"));
}

// ---- dialog 183 ----

TEST_F(ScatterplotCommandTest, DialogStatementsReplayTheSamePlot) {
    write_data({" 1 2 3 4", " 4 2 5 4", " 8 2 4 4"});
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    core::reset_statement_log();
    core::begin_command_statement_log();
    script({"expect 183", "set 1407 V1", "set 1130 V3", "set 1070 0", "set 1062 1O", "press 1",
            "expect 183", "set 1062 10", "set 1064 2.5", "press 1",  // the maximum corrected
            "expect 183", "press 1563"});
    run_scatterplot_command();
    ASSERT_FALSE(core::aborted());
    const auto log = core::statement_log_lines();
    ASSERT_GE(log.size(), 4u);
    const std::vector<std::string> tail(log.end() - 3, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "X=V1 Y=V3 XSCALE=(0,10,2.5)", "END"}));
    const std::vector<std::string> plotted = grid_rows();
    ASSERT_EQ(plotted.size(), 51u);
    // X scale 0 to 10 of span 11: X = 8 lies in grid column round(8 x 65/11) + 1 = 48
    // (line column 59); Y = 4 of 3 to 5 in row round(50/3) + 1 = 18, the 34th from the top.
    EXPECT_EQ(plotted[33].at(58), '1') << plotted[33];

    core::session_state().StatementSourceUnit = core::kMainRunfileUnit;
    core::reset_statement_log();
    core::begin_command_statement_log();
    std::vector<std::string> replay = {"Replay"};
    replay.insert(replay.end(), tail.begin(), tail.end());
    open_run(replay);
    run_scatterplot_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(grid_rows(true), plotted);
}

}  // namespace
}  // namespace kalv::descriptive
