// CHANGE_RESPONSE's input: fixture T (three parties, 1000 respondents) read
// from the TABLE1, TABLE2 and PATTERN files, printed with its totals, the
// time periods and dichotomies, and the checks that end the command.
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/option_parser.h"
#include "core/session_state.h"
#include "core/text/field_format.h"
#include "change_response_test_fixture.h"
#include "factor/change_response/change_response.h"

#include <gtest/gtest.h>

namespace kalv::factor {
namespace {

// Rows hold the categories at wave 0 and columns those at wave 1, so row 1 sums to 312 + 98 + 65 =
// 475 and the whole table to 1000. The MATRIX line gives the number that a statement's TAB1
// selects, and the numbers in the V labels are the row numbers that dichotomies use.
const std::vector<std::string> kMatrixLines1 = {"MATRIX,1", "TITLE,Party at waves 0 and 1",
                                          "NAMES,V1 LEFT,V2 CENTRE,V3 RIGHT", "V1 LEFT,312,98,65",
                                          "V2 CENTRE,50,211,44", "V3 RIGHT,35,45,140"};
// The same respondents at a later wave, so the row totals 475, 305 and 220 must stay equal to
// table 1's. There is no TITLE line here, and the listing is expected to show a bare TABLE 2
// heading.
const std::vector<std::string> kMatrixLines2 = {"MATRIX,2", "NAMES,V1 LEFT,V2 CENTRE,V3 RIGHT", "V1 LEFT,248,138,89",
                                          "V2 CENTRE,58,188,59", "V3 RIGHT,37,60,123"};
// Ones everywhere allow each move, so the pattern puts no restriction on the rates expected
// further down.
const std::vector<std::string> kPattern = {"MATRIX,3", "TITLE,All moves", "NAMES,V1 LEFT,V2 CENTRE,V3 RIGHT",
                                           "V1 LEFT,1,1,1", "V2 CENTRE,1,1,1", "V3 RIGHT,1,1,1"};

// Two routes lead from the files to a result. Tests of the reading stage call run, which parses a
// statement and fills a ChangeResponseInput; tests of the analysis open a run file themselves and
// call run_change_response_command. Both need the three units assigned first, and after a restart
// the tests assign them again before the next statement.
class ChangeResponseInputTest : public ChangeResponseCommandTest {
protected:
    // Writes the lines with CR LF ends to a file named after the unit and points the unit at it.
    // Assigning a unit a second time overwrites its file, which is how a test swaps one table of
    // fixture T. The ASSERT leaves this helper alone on failure; the calling test carries on.
    void assign(const std::string& unit, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file(unit + ".mat", text);
        ASSERT_EQ(core::assign_file(unit, path(unit + ".mat")), core::AssignStatus::Done);
    }
    // The files hold matrices 1, 2 and 3, which are also the defaults of TAB1, TAB2 and PAT, so
    // statements need not name them.
    void fixture_t() {
        assign("TABLE1", kMatrixLines1);
        assign("TABLE2", kMatrixLines2);
        assign("PATTERN", kPattern);
    }
    // Gives the number of printed lines when the line is absent, so a caller must compare the
    // result with that size before using it as a position.
    std::size_t index_of(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    }
    // Reads fixture T's files (as now assigned) with this statement.
    bool run(const std::string& statement, ChangeResponseInput& input) {
        // The first line of a run file is the job title; the statement follows it.
        open_run_file({"Party", statement});
        // The options must be read before the input, because the module data they fill tells the
        // reader which matrix numbers, periods and dichotomies to use. When they are refused,
        // input is left as the caller passed it.
        if (!read_change_response_options()) return false;
        return read_change_response_input(change_response_module_data(), input);
    }
};

TEST_F(ChangeResponseInputTest, FixtureTIsReadWithItsTotals) {
    fixture_t();
    ChangeResponseInput input;
    ASSERT_TRUE(run("T=1,2,1 TS=0,1,2,5 D1=1 D2=(1,2)", input));
    ASSERT_EQ(input.table1.n, 3);
    // Cells are addressed from 1 as row, column, and the margins sit at index n + 1. With n = 3,
    // at(1, 4) is the total of row 1, at(4, 1) that of column 1 and at(4, 4) the grand total.
    const TransitionTable& t1 = input.table1;
    // An unequal pair, 98 against 50, would show up a table read with rows and columns exchanged.
    EXPECT_EQ(t1.at(1, 2), 98);
    EXPECT_EQ(t1.at(2, 1), 50);
    for (const auto& [row, total] : {std::pair{1, 475.0}, {2, 305.0}, {3, 220.0}}) EXPECT_EQ(t1.at(row, 4), total);
    // Column totals run down the waves' later categories, for example 312 + 50 + 35 = 397.
    for (const auto& [column, total] : {std::pair{1, 397.0}, {2, 354.0}, {3, 249.0}})
        EXPECT_EQ(t1.at(4, column), total);
    EXPECT_EQ(t1.at(4, 4), 1000.0);
    for (const auto& [column, total] : {std::pair{1, 343.0}, {2, 386.0}, {3, 271.0}})
        EXPECT_EQ(input.table2.at(4, column), total);
    EXPECT_EQ(input.table2.at(4, 4), 1000.0);
    EXPECT_TRUE(allows_transition(input, 1, 3));

    EXPECT_TRUE(printed_containing("CHANGE AND RESPONSE UNCERTAINTY ANALYSIS"));
    // The listing order is part of the check: both tables, the pattern, the periods, the
    // projection times, then the dichotomies with their row numbers. Table 1 and the pattern show
    // their TITLE text.
    EXPECT_TRUE(printed_in_order({" Party at waves 0 and 1", "   Total    397.000    354.000    249.000  1,000.000", " TABLE 2",
                                  " POSITIVE TRANSITION PATTERN MATRIX All moves", " Transition time periods:",
                                  "     1.0000    2.0000    1.0000", " Transition time periods for projections:",
                                  "     0.0000    1.0000    2.0000    5.0000", " Dichotomies", "   1: 1",
                                  "   2: 1 2"}));
    // A separate search, since the list above passes from the TABLE 2 heading to the pattern
    // without looking at table 2's totals.
    EXPECT_TRUE(printed_in_order({" TABLE 2", "   Total    343.000    386.000    271.000  1,000.000"}));
}

// Each case breaks one thing in fixture T, either a file or the statement, and names the message
// expected for it. An empty unit leaves the files as they are, and a case without a statement of
// its own takes the plain T=1,2,1.
TEST_F(ChangeResponseInputTest, InputsThatEndTheCommand) {
    struct Case {
        std::string message;
        std::string unit;                 // the file replaced in fixture T
        std::vector<std::string> lines;
        std::string statement = "T=1,2,1";
    };
    // The first table has three rows under two names. The fourth file has no MATRIX line and so
    // counts as matrix 1, while TAB2 asks for 2. In the dichotomies a row must lie in 1 to 3 and
    // may not be repeated: 4 and 9 are out of range, and (1,1) fails on its second 1.
    const Case cases[] = {
        {"Table 1 is not square", "TABLE1", {"MATRIX,1", "NAMES,V1 A,V2 B", "V1 A,1,2", "V2 B,3,4", "V3 C,5,6"}},
        {"Table 2 does ot match table 1", "TABLE2", {"MATRIX,2", "NAMES,V1 A,V2 B", "V1 A,1,2", "V2 B,3,4"}},
        {"Pattern matrix does not match tables", "PATTERN", {"MATRIX,3", "NAMES,V1 A,V2 B", "V1 A,1,1", "V2 B,1,1"}},
        {"File holds matrix 1, not 2", "TABLE2", {"NAMES,V1 A,V2 B,V3 C", "V1 A,1,2,3", "V2 B,1,2,3", "V3 C,1,2,3"}},
        {"Invalid row 4 in dichotomy 1", "", {}, "T=1,2,1 D1=4"},
        {"Invalid row 1 in dichotomy 1", "", {}, "T=1,2,1 D1=(1,1)"},
        {"Invalid row 9 in dichotomy 2", "", {}, "T=1,2,1 D1=3 D2=(2,9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Clears the abort and the listing of the case before; otherwise its message could satisfy
        // this one.
        restart();
        fixture_t();
        // Must follow fixture_t, which would put the good file back.
        if (!c.unit.empty()) assign(c.unit, c.lines);
        ChangeResponseInput input;
        EXPECT_FALSE(run(c.statement, input));
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(error_printed(c.message));
        // These checks come before the periods are listed, so even a bad dichotomy keeps this
        // heading out of the output.
        EXPECT_FALSE(printed_containing("Transition time periods:"));
    }
}

// Unlike the errors above, the category count is checked after the listing, so the periods and
// dichotomies are printed before the command ends. Row 1 is a valid dichotomy member even in a
// table of one category.
TEST_F(ChangeResponseInputTest, SingleCategoryEndsAfterTheDichotomies) {
    assign("TABLE1", {"MATRIX,1", "NAMES,V1 A", "V1 A,5"});
    assign("TABLE2", {"MATRIX,2", "NAMES,V1 A", "V1 A,5"});
    assign("PATTERN", {"MATRIX,3", "NAMES,V1 A", "V1 A,1"});
    ChangeResponseInput input;
    EXPECT_FALSE(run("T=1,2,1 D1=1", input));
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(printed_in_order({" Dichotomies", "   1: 1", " ***** Tables need at least two categories"}));
}

TEST_F(ChangeResponseInputTest, LongDichotomyIsKeptWholeAndPrintsOnOneLine) {
    // 101 categories: 10 on the diagonal, 1 elsewhere (not singular).
    const int n = 101;
    // Builds the lines of an n by n matrix file with the given number. With diagonal set, cell (i,
    // i) is 10 and the others 1; without it every cell is 1, which serves as a pattern allowing
    // each move.
    const auto square = [n](int matrix, bool diagonal) {
        std::vector<std::string> lines = {"MATRIX," + std::to_string(matrix)};
        std::string names = "NAMES";
        for (int i = 1; i <= n; ++i) names += ",V" + std::to_string(i) + " C";
        lines.push_back(names);
        for (int i = 1; i <= n; ++i) {
            std::string row = "V" + std::to_string(i) + " C";
            // The conditional binds last, so this reads as (diagonal and i == j) ? ",10" : ",1".
            for (int j = 1; j <= n; ++j) row += diagonal && i == j ? ",10" : ",1";
            lines.push_back(row);
        }
        return lines;
    };
    assign("TABLE1", square(1, true));
    assign("TABLE2", square(2, true));
    assign("PATTERN", square(3, false));
    ChangeResponseInput input;
    ASSERT_TRUE(run("T=1,2,1 D1=(1-101) D2=(3,2)", input));
    // The range 1-101 is expanded in full in the options; the cut at 256 characters concerns the
    // printed line alone.
    EXPECT_EQ(change_response_module_data().dichotomies[0].size(), 101u);
    // The listing's line holds 256 characters, fewer than 99 row numbers.
    std::string whole = "   1:";
    // The full line would be 301 characters: 5 for the label, 18 for rows 1 to 9, 270 for 10 to 99
    // and 8 for 100 and 101. Cut at 256, it ends after 86 with the first digit of 87.
    for (int r = 1; r <= 101; ++r) whole += " " + std::to_string(r);
    const std::vector<std::string> lines = lines_after(" Dichotomies", 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], whole.substr(0, 256));
    // The rows keep the order in which the statement gave them; they are not sorted.
    EXPECT_EQ(lines[1], "   2: 3 2");
}

TEST_F(ChangeResponseInputTest, PatternAsALowerTriangleAndOutOfRangeCells) {
    fixture_t();
    // The rows have one, two and three values, so the cells above the diagonal must come from
    // their mirror images: 0.5 at (3,1) also serves (1,3), and -1E30 at (3,2) also serves (2,3).
    // The negative value shows that the sign does not matter.
    assign("PATTERN", {"MATRIX,3", "NAMES,V1 LEFT,V2 CENTRE,V3 RIGHT", "V1 LEFT,1", "V2 CENTRE,1,1",
                       "V3 RIGHT,0.5,-1E30,1"});
    ChangeResponseInput input;
    ASSERT_TRUE(run("T=1,2,1", input));
    // Both triangles are filled; a magnitude below 1 forbids the move, a
    // huge one allows it without an int conversion.
    EXPECT_TRUE(allows_transition(input, 1, 2));
    EXPECT_TRUE(allows_transition(input, 2, 1));
    EXPECT_FALSE(allows_transition(input, 3, 1));
    EXPECT_FALSE(allows_transition(input, 1, 3));
    EXPECT_TRUE(allows_transition(input, 3, 2));
    EXPECT_TRUE(allows_transition(input, 2, 3));
}

TEST_F(ChangeResponseInputTest, FilesAreReadOverASessionCopy) {
    // Another command stored matrix 1 in the session: table 1 is still the file.
    core::MatrixContents other;
    // A 2 by 2 matrix under the same number 1, so that reading it by mistake would give n = 2
    // instead of 3.
    other.row_count = 2;
    other.column_count = 2;
    other.row_numbers = {1, 2};
    other.column_numbers = {1, 2};
    other.values = {1, 0.5, 0.5, 1};
    other.title = "Correlations";
    core::write_matrix("MATOUT", 1, "000", other);
    // Stops here if storing the other matrix failed, since the rest of the test would then prove
    // nothing.
    ASSERT_FALSE(core::aborted());
    fixture_t();
    ChangeResponseInput input;
    ASSERT_TRUE(run("T=1,2,1", input));
    EXPECT_EQ(input.table1.n, 3);
    EXPECT_EQ(input.table1.at(4, 4), 1000.0);
    // TAB1=1 TAB2=1 with two files reads each its own.
    restart();
    fixture_t();
    std::vector<std::string> second = kMatrixLines2;
    // Changes the number in a copy, leaving the shared constant intact for other tests. Now both
    // files hold a matrix 1.
    second[0] = "MATRIX,1";
    assign("TABLE2", second);
    // TAB1 defaults to 1, so both tables ask for the same number from different units. Their first
    // cells, 312 and 248, tell which file was read.
    ASSERT_TRUE(run("TAB2=1 T=1,2,1", input));
    EXPECT_EQ(input.table1.at(1, 1), 312.0);
    EXPECT_EQ(input.table2.at(1, 1), 248.0);
}

// Rates are found for table 1, for table 2 and then for the three waves together, each with its
// own iteration count. The counts 5, 8 and 3 depend on the fitting's starting values and stopping
// rule, so a change to either may move them.
TEST_F(ChangeResponseInputTest, TransitionRatesAreListed) {
    fixture_t();
    open_run_file({"Party", "T=1,2,1 TS=0,1,2,5 P=ALL"});
    run_change_response_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" FOR TABLE 1:", " Q-MATRIX (TRANSITION RATES), NUMBER OF ITERATIONS: 5",
                                  " FOR TABLE 2:", " Q-MATRIX (TRANSITION RATES), NUMBER OF ITERATIONS: 8",
                                  " TRANSITION PROBABILITIES", " FOR 3-WAVE PANEL:",
                                  " Q-MATRIX (TRANSITION RATES), NUMBER OF ITERATIONS: 3",
                                  " TRANSITION PROBABILITIES, TIME = 1.0000", " TRANSITION PROBABILITIES, TIME = 2.0000",
                                  " TRANSITION PROBABILITIES, TIME = 1.0000"}));
    // The two lines belong to the first and last entries of T=1,2,1. TS also contains 1 but must
    // not add a third line.
    EXPECT_EQ(count_lines(" TRANSITION PROBABILITIES, TIME = 1.0000"), 2);
}

// A table whose rates cannot be found is reported and the command goes on, whereas a singular
// table aborts it. The parts below cover table 1 failing, table 2 and the panel failing, and a
// singular table 1.
TEST_F(ChangeResponseInputTest, RatesThatDoNotSettle) {
    struct Case {
        const char* what;
        std::vector<std::string> table1_rows;
        std::vector<std::string> wanted;
        bool panel_fails;
    };
    // In both tables every row sums to 100 and the diagonal is smaller than the cells beside it. A
    // gap of 32 against 34 runs into the iteration limit, while 20 against 40 already stops on the
    // length of the series.
    const Case cases[] = {
        {"table 1 fails and the panel goes on",
         {"V1 LEFT,32,34,34", "V2 CENTRE,34,32,34", "V3 RIGHT,34,34,32"},
         {"  Q-MATRIX (TRANSITION RATES), NUMBER OF ITERATIONS: 101 FAILED TO CONVERGE", " FOR TABLE 2:"},
         false},
        {"table 1's series is too long",
         {"V1 LEFT,20,40,40", "V2 CENTRE,40,20,40", "V3 RIGHT,40,40,20"},
         {" 51 CYCLES NOT ENOUGH", " FOR TABLE 2:"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        fixture_t();
        std::vector<std::string> lines = {"MATRIX,1", "NAMES,V1 LEFT,V2 CENTRE,V3 RIGHT"};
        lines.insert(lines.end(), c.table1_rows.begin(), c.table1_rows.end());
        assign("TABLE1", lines);
        open_run_file({"Party", "T=1,2,1"});
        run_change_response_command();
        // Failing to converge is a result to list, not an error, so the run status must stay
        // clear.
        EXPECT_FALSE(core::aborted());
        EXPECT_TRUE(printed_in_order(c.wanted));
        // The heading goes with a fitted matrix, so a failed table 1 shows its failure line
        // without it.
        EXPECT_FALSE(printed_containing("FOR TABLE 1:"));
    }

    // Table 2 nearly uniform: the panel does not settle and the command ends there, normally.
    restart();
    fixture_t();
    // Nobody changes category in this table, and its rates settle in one iteration. That leaves
    // table 2 and the panel as the parts that fail.
    assign("TABLE1", {"MATRIX,1", "NAMES,V1 LEFT,V2 CENTRE,V3 RIGHT", "V1 LEFT,100,0,0", "V2 CENTRE,0,100,0",
                      "V3 RIGHT,0,0,100"});
    assign("TABLE2", {"MATRIX,2", "NAMES,V1 LEFT,V2 CENTRE,V3 RIGHT", "V1 LEFT,32,34,34", "V2 CENTRE,34,32,34",
                      "V3 RIGHT,34,34,32"});
    // P=ALL asks for the period matrices, which gives the check for no TIME line below its
    // meaning: they are missing because the panel failed, not because nobody asked.
    open_run_file({"Party", "T=1,2,1 P=ALL D1=1"});
    run_change_response_command();
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" Q-MATRIX (TRANSITION RATES), NUMBER OF ITERATIONS: 1",
                                  "  Q-MATRIX (TRANSITION RATES), NUMBER OF ITERATIONS: 101 FAILED TO CONVERGE",
                                  " TRANSITION PROBABILITIES",
                                  "  Q-MATRIX (TRANSITION RATES), NUMBER OF ITERATIONS: 101 FAILED TO CONVERGE"}));
    EXPECT_FALSE(printed_containing("TIME ="));

    // A singular table 1 ends the command with a word.
    restart();
    fixture_t();
    // Row 2 is twice row 1, so the determinant is 5 * (1 * 4 - 2 * 2) = 0.
    assign("TABLE1", {"MATRIX,1", "NAMES,V1 LEFT,V2 CENTRE,V3 RIGHT", "V1 LEFT,1,2,0", "V2 CENTRE,2,4,0",
                      "V3 RIGHT,0,0,5"});
    open_run_file({"Party", "T=1,2,1"});
    run_change_response_command();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(error_printed("Table 1 is singular"));
}

// Runs the same tables without and with P=ALL. The P(I0,J0) matrices belong to the plain listing;
// the period matrices and the statistics need the option.
TEST_F(ChangeResponseInputTest, ResponseAnalysisListing) {
    fixture_t();
    open_run_file({"Party", "T=1,2,1"});
    run_change_response_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" P(I0,J0) USING P(I0,J1) AND TRANSITION PROBABILITIES FOR TIME 0-1",
                                  " P(I0,J0)/(P(I0)*P(J0))",
                                  " P(I0,J0) USING P(I0,J2) AND TRANSITION PROBABILITIES FOR TIME 0-2",
                                  " P(I0,J0)/(P(I0)*P(J0))"}));
    // Without PRINT=ALL: no statistics.
    EXPECT_FALSE(printed_containing("COVARIANCES"));
    EXPECT_FALSE(printed_containing("TIME = "));

    restart();
    fixture_t();
    open_run_file({"Party", "T=1,2,1 P=ALL"});
    run_change_response_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" TRANSITION PROBABILITIES, TIME = 1.0000", " P(I0,J0)/(P(I0)*P(J0))", " COVARIANCES",
                                  " M*, NUMBER OF INDEPENDENT ELEMENTS IN RESPONSE",
                                  " CONTAGION PARAMETER FOR ELEMENTS (C)", " RELATIVE MARGINALS (Pi/(Pi+Pj)",
                                  " TRANSITION PROBABILITIES, TIME = 2.0000"}));
    // Two blocks of statistics, matching the two spans 0-1 and 0-2, although T lists three
    // periods.
    EXPECT_EQ(count_lines(" COVARIANCES"), 2);
}

TEST_F(ChangeResponseInputTest, DialogRunAndItsSavedStatementPrintOneListing) {
    fixture_t();
    // Sends the option reader to the dialog instead of a run file; the script below then answers
    // it.
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    core::session_state().BatchModeFlag = false;
    script({"expect 218", "press 1694", "set 1122 1,2,1", "set 1131 0,1,2,5", "set 1699 1", "set 1698 1,2",
            "press 1"});
    // Keeps what the dialog writes to stderr out of the test's own output.
    testing::internal::CaptureStderr();
    run_change_response_command();
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(core::aborted());
    // Copied now, because the restart below empties the listing.
    const std::vector<std::string> from_dialog = printed();
    const std::vector<std::string> statements = logged_statements();
    ASSERT_EQ(statements.size(), 1u);
    // The logged statement spells out the matrix numbers even though the script did not set them,
    // and the text must match to the blank.
    EXPECT_EQ(statements[0], "TAB1=1 TAB2=2 PAT=3 T=(1,2,1) TS=(0,1,2,5)  PRINT=ALL D1=(1) D2=(1,2)");
    EXPECT_TRUE(printed_containing(" PROJECTION FOR DICHOTOMY 2"));

    restart();
    fixture_t();
    // Switches from the command screen back to the run file, so that the logged statement is
    // parsed and no dialog is shown.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    open_run_file({"", statements[0]});
    run_change_response_command();
    ASSERT_FALSE(core::aborted());
    // Compares whole listings line by line, so a value lost or altered on its way through the
    // logged statement shows wherever it affects the output.
    EXPECT_EQ(printed(), from_dialog);
}

// Calls the response analysis directly with probabilities that cannot be inverted, bypassing the
// file reading and the earlier test for a singular table.
TEST_F(ChangeResponseInputTest, SingularProbabilitiesEndTheCommand) {
    const std::vector<double> counts = {312, 98, 65, 50, 211, 44, 35, 45, 140};
    // Room for 4 by 4 values, the three categories and a margin; the loop fills the cells and
    // leaves the margins at zero.
    TransitionTable table{3, std::vector<double>(16, 0.0)};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) table.at(i, j) = counts[static_cast<std::size_t>((i - 1) * 3 + j - 1)];
    std::vector<double> singular(16, 0.0);
    // Only one line of the matrix has values other than zero, so it has no inverse.
    for (int i = 0; i < 3; ++i) singular[static_cast<std::size_t>(i)] = 1.0;
    EXPECT_FALSE(run_response_analysis(table, singular, 1, false));
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(error_printed("Matrix is singular"));
}

TEST_F(ChangeResponseInputTest, DichotomyListing) {
    fixture_t();
    open_run_file({"Party", "T=1,2,1 TS=0,1,2,5 D1=1 D2=(1,2)"});
    run_change_response_command();
    ASSERT_FALSE(core::aborted());
    // The first row of figures follows p(t) = 0.2232 + (0.4752 - 0.2232) * exp(-0.3721 * t), which
    // gives 0.3969 at t = 1 and 0.2624 at t = 5. The ACTUAL line for rows 1 and 2 comes from the
    // tables: (475 + 305) / 1000 = 0.78, and 312 + 98 + 50 + 211 = 671 gives 0.67. Its P1010
    // column is blank. TOTAL is rounded by itself, hence 0.1489 beside two values of 0.0744.
    EXPECT_TRUE(printed_in_order({" PROJECTION FOR DICHOTOMY 1", "    DAYS IN FUTURE",
                                  "              0.00    1.00    2.00    5.00",
                                  "            0.4752  0.3969  0.3429  0.2624",
                                  "            0.4048  0.3120  0.2480  0.1525",
                                  " EQUILIBRIUM P = 0.2232  MOVEMENT (K) = 0.3721  POLARIZATION (C) = 2.5467",
                                  " AVERAGE INDIVIDUAL CHANGE",
                                  "   POSITIVE = 0.0744  NEGATIVE = -0.0744  TOTAL = 0.1489",
                                  " PROJECTION FOR DICHOTOMY 2",
                                  " EQUILIBRIUM P = 0.6652  MOVEMENT (K) = 0.2961  POLARIZATION (C) = 2.0098",
                                  "               P10    P11    P12   P1010  P1011  P1012",
                                  " ACTUAL        0.78   0.75   0.73          0.67   0.63",
                                  " CALCULATED    0.78   0.75   0.73   0.72   0.67   0.63",
                                  "   POSITIVE = 0.0413  NEGATIVE = -0.0413  TOTAL = 0.0825"}));
}

TEST_F(ChangeResponseInputTest, TwoCategoriesAndNoTimeBetweenWaves) {
    // Fixture T with CENTRE and RIGHT merged: 98 + 65 = 163, 50 + 35 = 85 and 211 + 44 + 45 + 140
    // = 440. The results must therefore equal those of dichotomy 1 in the three-party tables.
    assign("TABLE1", {"MATRIX,1", "NAMES,V1 LEFT,V2 OTHER", "V1 LEFT,312,163", "V2 OTHER,85,440"});
    assign("TABLE2", {"MATRIX,2", "NAMES,V1 LEFT,V2 OTHER", "V1 LEFT,248,227", "V2 OTHER,95,430"});
    assign("PATTERN", {"MATRIX,3", "NAMES,V1 LEFT,V2 OTHER", "V1 LEFT,1,1", "V2 OTHER,1,1"});
    open_run_file({"Party", "T=1,2,1 TS=0,1,2,5 D1=2"});
    run_change_response_command();
    ASSERT_FALSE(core::aborted());
    // D1 names category 2, yet the projection starts at 0.4752, the share of category 1. With two
    // categories the heading carries no dichotomy number.
    EXPECT_TRUE(printed_in_order({" Dichotomies", "   1: 2", " PROJECTION", "            0.4752  0.3969  0.3429  0.2624",
                                  " EQUILIBRIUM P = 0.2232  MOVEMENT (K) = 0.3721  POLARIZATION (C) = 2.5467"}));
    // A two-category table goes to the projection without listing any rates.
    EXPECT_FALSE(printed_containing("Q-MATRIX"));

    // No time between waves 1 and 2: what depends on K is not a number.
    restart();
    fixture_t();
    // The first two entries are the times of waves 1 and 2, equal here instead of 1 and 2. The
    // equilibrium still has a value; K and C print as an asterisk.
    open_run_file({"Party", "T=1,1 D1=1"});
    run_change_response_command();
    EXPECT_TRUE(printed_containing(" EQUILIBRIUM P = 0.2232  MOVEMENT (K) = *  POLARIZATION (C) = *")) ;
}

TEST_F(ChangeResponseInputTest, LongListsWrap) {
    fixture_t();
    // 9 periods print as 7 and 2; 20 projection times as blocks of 17 and 3.
    std::string times;
    for (int t = 1; t <= 20; ++t) times += (t > 1 ? "," : "") + std::to_string(t);
    // T already ends in 1, so no period is appended and the count stays at nine.
    open_run_file({"Party", "T=1,2,3,4,5,6,7,8,1 TS=(" + times + ") D1=1"});
    run_change_response_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" Transition time periods:", "",
                                  "     1.0000    2.0000    3.0000    4.0000    5.0000    6.0000    7.0000",
                                  "     8.0000    1.0000"}));
    const std::size_t block = index_of("    DAYS IN FUTURE");
    // Guards the next call against the size that index_of returns for a missing line.
    ASSERT_LT(block, printed().size());
    const std::vector<std::string> lines = printed_since(block);
    std::string first = "         ";
    // Each time takes eight columns after the margin, in line with the values printed below it.
    for (int t = 1; t <= 17; ++t) first += core::format_fixed(t, 8, 2);
    // The search starts at the heading, so earlier lines cannot match.
    EXPECT_TRUE(printed_in_order({" " + first, "", " " + std::string(9, ' ') + "   18.00   19.00   20.00"}, block));
    // Each block has its M and J lines: four lines of eight-column values.
    int value_lines = 0;
    // The prefix of twelve blanks is the ten-column margin plus the two blanks that fill a value
    // such as 0.4752 to eight columns. The headings start with whole numbers from 1 up and do not
    // match.
    for (const std::string& line : lines)
        if (line.starts_with("            0.")) ++value_lines;
    EXPECT_EQ(value_lines, 4);
}

TEST_F(ChangeResponseInputTest, SeriesTooLongForAProbability) {
    fixture_t();
    open_run_file({"Party", "T=1,2,100,1 P=ALL"});
    run_change_response_command();
    ASSERT_FALSE(core::aborted());
    // One message for each of the three rows at time 100; the shorter periods give none, and the
    // command still ends normally.
    EXPECT_EQ(count_lines("      50 TERMS NOT ENOUGH"), 3);
    // The rows' series are summed before the matrix prints.
    EXPECT_TRUE(printed_in_order({" TRANSITION PROBABILITIES, TIME = 2.0000", "      50 TERMS NOT ENOUGH",
                                  " TRANSITION PROBABILITIES, TIME = 100.0000", " TRANSITION PROBABILITIES, TIME = 1.0000"}));
}

TEST_F(ChangeResponseInputTest, CorruptedTablesEndInMessagesNotFaults) {
    // Each replaces table 1; the command ends with a message or runs through
    // on what the arithmetic gives, never reading outside its tables.
    const std::vector<std::vector<std::string>> tables = {
        {"MATRIX,1", "NAMES,V1 A,V2 B,V3 C", "V1 A,1,2", "V2 B,3", "V3 C,4,5,6"},
        {"MATRIX,1", "NAMES,V1 A,V2 B,V3 C", "V1 A,x,2,3", "V2 B,1,y,3", "V3 C,1,2,z"},
        {"MATRIX,1", "NAMES,V1 A,V2 B,V3 C", "V1 A,1E308,1E308,1E308", "V2 B,0,0,0", "V3 C,-5,1E-308,7"},
        {"MATRIX,1", "NAMES,V1 A,V2 B,V3 C", "V1 A,NaN,1,1", "V2 B,1,inf,1", "V3 C,1,1,1"},
        {"MATRIX,1", "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E", "V1 A,1,2,3"},
        {"MATRIX,1"},
        {"MATRIX,1", "NAMES,"},
    };
    // The tables cover short rows, text in place of numbers, extreme values, NaN and infinity,
    // missing rows, and files without data or names. In the third, 1E308 three times sums past the
    // largest double, about 1.8E308, so that total becomes infinite.
    for (std::size_t k = 0; k < tables.size(); ++k) {
        SCOPED_TRACE(k);
        restart();
        fixture_t();
        assign("TABLE1", tables[k]);
        // Asks for projections, two dichotomies and the full listing, so a table that passes the
        // checks goes through the later stages too.
        open_run_file({"Party", "T=1,2,1 TS=0,1 D1=1 D2=(1,2) P=ALL"});
        run_change_response_command();
        // Both outcomes are accepted, since bad numbers may still give a computable table. What
        // must hold is that an abort leaves a ***** message in the listing.
        if (core::aborted()) {
            EXPECT_TRUE(printed_containing("***** ")) << "ended without a word";
        }
    }
}

}  // namespace
}  // namespace kalv::factor
