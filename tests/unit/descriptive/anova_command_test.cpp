// ANOVA run as the statement loop runs it in batch, on the eleven-case
// fixture: control V2 = 1 1 1 2 2 2 2 3 3 3 4, dependent V1 = 5 7 6 9 11 10
// 12 4 5 3 20. The numbers come from R (tests/e2e/anova_oneway/SOURCE.md).
#include "descriptive/anova/anova.h"

#include "command_test_fixture.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/dictionary_records.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::TestVariable;

// A case: dependent V1, control V2, weight V3, run code V4, second control V5.
struct Case {
    // Default member values let the tests list just the leading members: `{5, 1}` is a dependent
    // of 5 under code 1, with weight 1, run 1 and second control 0.
    int y = 0;
    int x = 0;
    int w = 1;
    // Written with a bare `%d` into a one-column field, so it has to stay a single digit; 10 would
    // push V5 one column to the right.
    int run = 1;
    int x2 = 0;
};

// Code 4 holds a single case, so the fixture has a row without degrees of freedom: that row is
// printed, but its case stays out of the totals. That is why tests expect 11 cases accepted beside
// a total N of 10.
std::vector<Case> fixture() {
    const std::array<int, 11> x = {1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4};
    const std::array<int, 11> y = {5, 7, 6, 9, 11, 10, 12, 4, 5, 3, 20};
    // The weights add up to 15, or 14 without the code-4 case. They reach the file in the
    // unweighted tests too, where the statements name no WT and the results must ignore them.
    const std::array<int, 11> w = {1, 2, 1, 1, 1, 2, 1, 1, 1, 3, 1};
    std::vector<Case> cases;
    for (std::size_t i = 0; i < x.size(); ++i) cases.push_back({y[i], x[i], w[i], 1, 0});
    return cases;
}

// The code rows, total row and measures of the unweighted fixture.
const std::vector<std::string> kUnweightedTable = {
    "                                                STANDARD",
    "                  CODE   N     %      MEAN     DEVIATION   SUM OF X      %  SUM OF SQUARES",
    " Lecture            1     3  30.0      6.000      1.000  1.800000E+01  25.0  1.100000E+02",
    " Seminar            2     4  40.0     10.500      1.291  4.200000E+01  58.3  4.460000E+02",
    "                    3     3  30.0      4.000      1.000  1.200000E+01  16.7  5.000000E+01",
    "                    4     1   0.0     20.000      0.000  2.000000E+01   0.0  4.000000E+02",
    "                TOTAL    10  100       7.200      3.120  7.200000E+01  100   6.060000E+02",
    " TOTAL SUM OF SQUARES           87.60000",
    " ETA                           0.9472382",
    " ETA Squared                   0.8972603",
    " ETA (adjusted)                0.9316148",
    " ETA Squared (adjusted)        0.8679061     (Kelley's epsilon)",
    " OMEGA Squared                 0.8553520",
    " OMEGA Squared effect size      2.431735",
    " Between means sum of squares   78.60000",
    " Within groups sum of squares   9.000000",
    " F(2,7)                         30.567",
    " Probability (F)                 0.000",
    " Rows with zero degrees of freedom in above table are not included in the totals or sums of squares.",
};

// Shared steps of the ANOVA tests. A test writes a dictionary and data file with `write_cases`,
// then passes statement lines to `run` for the whole command or to `read_options` for the option
// reader alone, and checks the printed lines or `anova_state()`. The dialog and large-group
// fixtures derive from it.
class AnovaCommandTest : public BatchCommandTest {
protected:
    AnovaCommandTest() : BatchCommandTest("ANOVA") {}

    // Missing-data codes as given for the dependent, the control and the weight.
    void write_cases(const std::vector<Case>& cases, std::array<int, 2> y_md = {1500000000, 1600000000},
                     std::array<int, 2> x_md = {1500000000, 1600000000},
                     std::array<int, 2> w_md = {1500000000, 1600000000}, const std::vector<std::string>& raw = {}) {
        // Only codes 1 and 2 of V2 get labels, so expected rows for codes such as 3, 4 or 0 begin
        // with blanks, as do the rows of V5, which has no labels at all.
        const std::array<core::DictionaryLabel, 2> labels = {{{1, "Lecture"}, {2, "Seminar"}}};
        // The start columns and widths here (1-3, 4-7, 8-9, 10, 11-14) must agree with the
        // `snprintf` format below; change one and the other has to follow. The label record stands
        // directly after the record of V2, the variable it names.
        write_dictionary_records({
            variable_record(TestVariable(1, 'C', 1, 3, 0, y_md[0], y_md[1], "Score")),
            variable_record(TestVariable(2, 'C', 4, 4, 0, x_md[0], x_md[1], "Method")),
            core::format_dictionary_label_record(2, 0, labels, 0),
            variable_record(TestVariable(3, 'C', 8, 2, 0, w_md[0], w_md[1], "Weight")),
            variable_record(TestVariable(4, 'C', 10, 1, 0, 1500000000, 1600000000, "Run")),
            variable_record(TestVariable(5, 'C', 11, 4, 0, 1500000000, 1600000000, "Second method")),
        });
        std::vector<std::string> lines;
        for (const Case& c : cases) {
            char line[32];
            // Field widths 3, 4, 2, 1 and 4 make a 14-character record. A width in the format is a
            // minimum, so a value with more characters than its field, such as a weight of 100,
            // would shift the fields after it.
            std::snprintf(line, sizeof line, "%3d%4d%2d%d%4d", c.y, c.x, c.w, c.run, c.x2);
            lines.push_back(line);
        }
        // Raw records follow the formatted cases and must keep the same 14-column layout. They
        // carry what a `Case` cannot, such as letters in a numeric field.
        lines.insert(lines.end(), raw.begin(), raw.end());
        write_text_data(lines);
    }

    // In these tests the first line is a title, the second the general options (empty for none)
    // and the rest are analysis statements. The run-file unit is closed afterwards so that a test
    // can call this again with other lines.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_anova_command();
        core::close_statement_unit(core::kMainRunfileUnit);
    }

    // Only the options: the records of the analyses read.
    void read_options(const std::vector<std::string>& lines) {
        // The option reader is called without the command around it, so the variable capacity is
        // set by hand first. The parsed records stay in `anova_state()` for the test to inspect.
        open_run_file(lines);
        anova_state().VariableCapacity = 1000;
        read_anova_options();
        core::close_statement_unit(core::kMainRunfileUnit);
    }
};

// The expected figures can be followed by hand over the 10 counted cases: total 606 - 72²/10 =
// 87.6, between 18²/3 + 42²/4 + 12²/3 - 518.4 = 78.6, within 9. F is (78.6/2) / (9/7) = 30.567,
// and omega squared is (78.6 - 2·9/7) / (87.6 + 9/7) = 0.85535.
TEST_F(AnovaCommandTest, OneWayTableOfTheFixture) {
    write_cases(fixture());
    run({"Methods", "", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({"  TABLE   CONTROL   DEPENDENT", "    1        V2         V1", " 11 cases accepted",
                                  " TABLE    1", " CONTROL VARIABLE V2     Method", " DEPEND. VARIABLE V1     Score"}));
    EXPECT_TRUE(printed_in_order(kUnweightedTable));
    EXPECT_FALSE(was_printed(" WEIGHT VARIABLE  V3     Weight"));
    // After a normal end the command must have given back its unit set.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

// Code 1 has weights 1, 2, 1 on 5, 7, 6: weighted N 4, sum 25, mean 6.25, sum of squares 159. The
// deviation divides by W(N - 1)/N, here 4·2/3, so sqrt(2.75 / 2.6667) = 1.016. F keeps the
// unweighted degrees of freedom: (117.2071/2) / (11.15/7) = 36.791.
TEST_F(AnovaCommandTest, WeightedTableHasTheWeightedNColumn) {
    write_cases(fixture());
    run({"Weighted", "WT=V3", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({
        " Weighting the data by variable V3", " The sum of weights is 15.000", " WEIGHT VARIABLE  V3     Weight",
        "                             WEIGHTED                     STANDARD",
        "                  CODE   N       N       %      MEAN     DEVIATION   SUM OF X      %  SUM OF SQUARES",
        " Lecture            1     3      4.00  28.6      6.250      1.016  2.500000E+01  26.3  1.590000E+02",
        "                TOTAL    10     14.00  100       6.786      3.192  9.500000E+01  100   7.730000E+02",
        " TOTAL SUM OF SQUARES           128.3571", " Between means sum of squares   117.2071",
        " Within groups sum of squares   11.15000", " F(2,7)                         36.791",
        " Significance tests are not appropriate for F with weighted data."}));
    // With weights the probability line gives way to the note on significance tests, so the line
    // seen in the unweighted table must not appear.
    EXPECT_FALSE(was_printed(" Probability (F)                 0.000"));
}

// A share is the row sum over the total sum, so the signs cancel: -18 of -72 is 25.0 percent.
// Means and sums change sign while deviations and sums of squares stay as they were.
TEST_F(AnovaCommandTest, SharesOfTheSumHoldForNegativeData) {
    std::vector<Case> cases = fixture();
    for (Case& c : cases) c.y = -c.y;
    write_cases(cases);
    run({"Negative", "", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    // 18, 42 and 12 of 72, as for the positive fixture.
    EXPECT_TRUE(printed_in_order({
        " Lecture            1     3  30.0     -6.000      1.000 -1.800000E+01  25.0  1.100000E+02",
        " Seminar            2     4  40.0    -10.500      1.291 -4.200000E+01  58.3  4.460000E+02",
        "                    3     3  30.0     -4.000      1.000 -1.200000E+01  16.7  5.000000E+01",
        "                TOTAL    10  100      -7.200      3.120 -7.200000E+01  100   6.060000E+02"}));
}

// On a narrow page the code table goes on in blocks of whole columns, each
// led by the labels and codes: no number is cut at the page edge.
TEST_F(AnovaCommandTest, NarrowPageFoldsTheCodeTableIntoWholeColumns) {
    // With its sum-of-squares column a row is wider than 80 characters, and without it about 75.
    // The last column therefore moves to a second block; the width has to be set before the
    // command runs.
    core::session_settings().PageWidth = 80;
    write_cases(fixture());
    run({"Narrow", "", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    // The second block starts again with label and code, including the row of code 4 and the
    // total, and the statistics come after the last block.
    EXPECT_TRUE(printed_in_order({
        "                  CODE   N     %      MEAN     DEVIATION   SUM OF X      %",
        " Lecture            1     3  30.0      6.000      1.000  1.800000E+01  25.0",
        "                TOTAL    10  100       7.200      3.120  7.200000E+01  100",
        "                  CODE SUM OF SQUARES",
        " Lecture            1   1.100000E+02",
        "                    4   4.000000E+02",
        "                TOTAL   6.060000E+02",
        " TOTAL SUM OF SQUARES           87.60000"}));
}

// Both groups have mean 6, so between is 0 and within equals the total of 4. Adjusted eta squared
// is 1 - (4/4)/(4/5) = -0.25 and omega squared (0 - 1)/(4 + 1) = -0.2. The squared measures print
// their negative values, while the adjusted ETA and the effect size, being roots, print as 0.
TEST_F(AnovaCommandTest, EqualMeansGiveNegativeCorrections) {
    write_cases({{5, 1}, {6, 1}, {7, 1}, {6, 2}, {5, 2}, {7, 2}});
    run({"Equal means", "", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" The correction of ETA squared for the number of sub classes was too large",
                                  " ETA (adjusted)                 0.000000",
                                  " ETA Squared (adjusted)       -0.2500000     (Kelley's epsilon)",
                                  " OMEGA Squared                -0.2000000",
                                  " OMEGA Squared effect size      0.000000", " F(1,4)                          0.000",
                                  " Probability (F)                 1.000"}));
}

TEST_F(AnovaCommandTest, TablesWithoutDegreesOfFreedom) {
    struct Example {
        std::vector<Case> cases;
        std::string note;  // printed after the rows; empty: the total row instead
    };
    // The first example has one case under each of three codes, so no row has degrees of freedom.
    // The second has one code, which still gives a total row but no between-group comparison. In
    // the third, both dependents equal the MD1 of 99.
    const Example examples[] = {
        {{{5, 1}, {6, 2}, {7, 3}}, " Not enough data for further calculation."},
        {{{5, 1}, {6, 1}, {7, 1}}, ""},                            // one code: no sums of squares
        {{{99, 1}, {99, 2}}, " No entries made in this table"},  // every dependent missing
    };
    for (const Example& e : examples) {
        // The dependent MD1 of 99 is given to all three examples, but only the last one holds that
        // value.
        write_cases(e.cases, {99, 1600000000});
        // Printed lines pile up over the examples of the loop. The count taken before the run lets
        // the check drop what earlier examples printed.
        const std::size_t before = printed().size();
        run({"Little", "", "VARS=V2 DEPV=V1"});
        ASSERT_FALSE(core::aborted()) << e.note;
        std::vector<std::string> lines = printed();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
        if (e.note.empty()) {
            // The single code holds 5, 6 and 7: sum 18, mean 6, deviation 1, sum of squares 25 +
            // 36 + 49 = 110.
            EXPECT_TRUE(has("                TOTAL     3  100       6.000      1.000  1.800000E+01  100   1.100000E+02"));
        } else {
            EXPECT_TRUE(has(e.note)) << e.note;
        }
        EXPECT_FALSE(has(" TOTAL SUM OF SQUARES           87.60000") || has(" F(2,7)                         30.567"));
        // Compared by prefix rather than by whole line, so a total sum of squares with whatever
        // value would be noticed.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.starts_with(" TOTAL SUM OF SQUARES"); }),
                  0)
            << e.note;
    }
}

// V5 starts as a copy of V2, so both tables would match but for the two extra cases. Those have V2
// code 2 and dependent 8: table 1 shows 4 + 2 = 6 cases, sum 42 + 16 = 58 and squares 446 + 128 =
// 574, while table 2 keeps 4, 42 and 446.
TEST_F(AnovaCommandTest, ControlCodesOutsideTheCellsLeaveOnlyTheirTable) {
    std::vector<Case> cases = fixture();
    for (Case& c : cases) c.x2 = c.x;
    // Codes above MAXC and below 0 in V5 only: V2's table still counts those cases.
    cases.push_back({8, 2, 1, 1, 11});
    cases.push_back({8, 2, 1, 1, -1});
    write_cases(cases);
    run({"Outside", "", "VARS=V2,V5 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order(
        {" TABLE    1", " Seminar            2     6  50.0      9.667      1.633  5.800000E+01  65.9  5.740000E+02",
         " TABLE    2", " CONTROL VARIABLE V5     Second method",
         "                    2     4  40.0     10.500      1.291  4.200000E+01  58.3  4.460000E+02",
         "                TOTAL    10  100       7.200      3.120  7.200000E+01  100   6.060000E+02"}));
}

TEST_F(AnovaCommandTest, RepvarRunsNumberTheirTables) {
    std::vector<Case> cases = fixture();
    // The first six cases form run 1 and the other five run 2, already in run order in the file.
    // The tables are then numbered 1.1 and 1.2, each under a heading with its own case count.
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].run = i < 6 ? 1 : 2;
    write_cases(cases);
    run({"Runs", "REPVAR=V4", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" Repetition variable Run: 1 " + std::string(16, ' ') + " 6 cases", " TABLE    1.1",
                                  " Repetition variable Run: 2 " + std::string(16, ' ') + " 5 cases",
                                  " TABLE    1.2"}));
}

// Two kinds of exclusion are told apart. A missing dependent still counts as an accepted case and
// is left out of the table only, while a bad weight deletes the case before it is accepted.
TEST_F(AnovaCommandTest, MissingDataAndWeights) {
    constexpr int kNone = 1500000000;   // a blank MD1
    constexpr int kBlank = 1600000000;  // a blank MD2
    struct Example {
        const char* what;
        std::vector<Case> cases;
        std::vector<std::string> raw;  // records written as they stand
        // MD1 and MD2, in that order, for the dependent, the control and the weight.
        std::array<int, 2> y_md, x_md, w_md;
        // The general options go on the second run-file line and the analysis on the third; the
        // title is fixed in the loop.
        std::string general;
        std::string analysis;
        std::vector<std::string> printed;
    };
    // Two cases for each of the codes 0, 9 and 1, so the code removed by DELETE shows directly in
    // the rows left. With MD1 9 and MD2 0, DELETE=MD1 keeps 0 and 1 (sum 3 + 5 + 7 + 9 = 24), and
    // DELETE=MD2 keeps 9 and 1 (sum 10 + 16 = 26).
    const std::vector<Case> controls = {{3, 0}, {5, 0}, {4, 9}, {6, 9}, {7, 1}, {9, 1}};
    // An MD2 of zero or less works downwards: with MD2 0 the dependents -1 and 0 both drop out,
    // leaving 4 of 6 cases. In the weight example 0, -2 and the MD1 value 9 are refused, and the
    // remaining weights 1 + 2 + 1 + 2 give 6.
    const Example examples[] = {
        {"dependent MD2 0 leaves out -1 and 0", {{-1, 1}, {0, 1}, {3, 1}, {3, 1}, {5, 2}, {7, 2}}, {},
         {kNone, 0}, {kNone, kBlank}, {kNone, kBlank}, "", "VARS=V2 DEPV=V1",
         {" 6 cases accepted", " Lecture            1     2  50.0      3.000      0.000  6.000000E+00  33.3  1.800000E+01",
          "                TOTAL     4  100       4.500      1.915  1.800000E+01  100   9.200000E+01"}},
        {"an unreadable dependent with MD2 -5", {{3, 1}, {3, 1}, {5, 2}, {7, 2}}, {" xx   1 11   0"},
         {kNone, -5}, {kNone, kBlank}, {kNone, kBlank}, "", "VARS=V2 DEPV=V1",
         {" 5 cases accepted", " Lecture            1     2  50.0      3.000      0.000  6.000000E+00  33.3  1.800000E+01",
          "                TOTAL     4  100       4.500      1.915  1.800000E+01  100   9.200000E+01"}},
        {"DELETE=MD1 with control MD1 9, MD2 0", controls, {}, {kNone, kBlank}, {9, 0}, {kNone, kBlank}, "",
         "DELETE=MD1 VARS=V2 DEPV=V1",
         {"                    0     2  50.0      4.000      1.414  8.000000E+00  33.3  3.400000E+01",
          "                TOTAL     4  100       6.000      2.582  2.400000E+01  100   1.640000E+02"}},
        {"DELETE=MD2 with control MD1 9, MD2 0", controls, {}, {kNone, kBlank}, {9, 0}, {kNone, kBlank}, "",
         "DELETE=MD2 VARS=V2 DEPV=V1",
         {" Lecture            1     2  50.0      8.000      1.414  1.600000E+01  61.5  1.300000E+02",
          "                    9     2  50.0      5.000      1.414  1.000000E+01  38.5  5.200000E+01"}},
        {"weights MD1 9, MD2 0", {{3, 1, 1}, {5, 1, 2}, {6, 2, 1}, {8, 2, 2}, {9, 1, 0}, {9, 1, -2}, {9, 1, 9}}, {},
         {kNone, kBlank}, {kNone, kBlank}, {9, 0}, "WT=V3", "VARS=V2 DEPV=V1",
         {" 4 cases accepted", " 3 cases deleted for missing data or invalid weights", " The sum of weights is 6.000"}},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.what);
        write_cases(e.cases, e.y_md, e.x_md, e.w_md, e.raw);
        // Taken just before the run so that the expected lines are looked for in this example's
        // output, not in that of an earlier one.
        const std::size_t before = printed().size();
        run({"Missing", e.general, e.analysis});
        ASSERT_FALSE(core::aborted());
        EXPECT_TRUE(printed_in_order(e.printed, before));
    }
}

// Checks that extreme input neither ends the command abnormally nor stops the tables from coming
// out. The figures themselves are not compared.
TEST_F(AnovaCommandTest, HostileValuesStayWithinTheTables) {
    write_dictionary({TestVariable(1, 'D', 1, 12, 0, 1500000000, 1600000000, "Wide"),
                      TestVariable(2, 'C', 13, 12, 0, 1500000000, -2147483647, "Code"),
                      TestVariable(3, 'D', 25, 12, 0, 1500000000, 1600000000, "Weight")});
    // Right-justifies each field in 12 columns, matching the three 12-wide variables. A field must
    // not exceed 12 characters: the unsigned subtraction would wrap round to a huge length.
    const auto line = [](std::vector<std::string> fields) {
        std::string text;
        for (const std::string& field : fields) text += std::string(12 - field.size(), ' ') + field;
        return text;
    };
    // The values sit at the limits of the number types: 1E308 overflows a double when squared,
    // -2147483648 has no positive counterpart in a 32-bit int, and some fields are no number at
    // all. Codes 998 and 0 also occur in the repetition list.
    write_text_data({line({"1E308", "2147483647", "1E-30"}), line({"-1E308", "-2147483648", "1E+30"}),
                     line({"99999999999", "abc", "0.5"}), line({"#%", "0", "3E38"}), line({"1", "1", "nan"}),
                     line({"2", "998", "2"}), line({"3", "0", "1"}), line({"4", "0", "1"})});
    // One largest code is negative and the other is the largest 32-bit int, to which one more
    // cannot be added for a cell count without overflow.
    for (const char* largest : {"MAXC=-5", "MAXC=2147483647"}) {
        run({"Hostile", std::string("WT=V3 REPETITION=(V2=0/998/-5--1) ") + largest,
             "DELETE=(MD1,MD2) VARS=V1,V2 DEPV=V1,V2", "VARS=V2 DEPV=V1"});
        ASSERT_FALSE(core::aborted()) << largest;
    }
    EXPECT_GE(count_lines(" No entries made in this table"), 1);
    // The first analysis pairs V1 with V2 and V2 with V1, and a variable paired with itself gives
    // no table, so the second analysis is table 3. There is one run for each MAXC value, hence at
    // least two such lines.
    EXPECT_GE(count_lines(" TABLE    3"), 2);
}

// ---- options ----

TEST_F(AnovaCommandTest, EveryControlAndDependentPairIsATable) {
    write_cases(fixture());
    run({"Pairs", "", "VARS=V2,V3 DEPV=V3,V4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({"  TABLE   CONTROL   DEPENDENT", "    1        V2         V3", "    2        V2         V4",
                                  "    3        V3         V4", " TABLE    3"}));
    EXPECT_FALSE(was_printed(" TABLE    4"));
    EXPECT_EQ(anova_state().TableSlots, 4);  // (V3,V3) counts in the slots
    EXPECT_EQ(anova_state().TableCount, 3);
    // V3 is both control and dependent but is listed once, so the list holds distinct variables.
    EXPECT_EQ(anova_state().VariableList, (std::vector<int>{2, 3, 4}));
}

TEST_F(AnovaCommandTest, AnalysisStatementsAndTheirOptions) {
    write_cases(fixture());
    // The second analysis lacks DEPV: it gets a message and is passed over without ending the
    // command, so five statements leave four records. The last one follows a DELETE=MD2 statement
    // and must still come out as keep-all, because the option does not carry over.
    read_options({"Options", "MAXC=1000", "DELETE=MD1 VARS=V2 DEPV=V1", "VARS=V2", "DELETE=(MD1,MD2) VARS=V5 DEPV=V1",
                  "DELETE=MD2, VARS=V2 DEPV=V1", "VARS=V5 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Need both variable lists"));
    const AnovaState& state = anova_state();
    // MAXC=1000 is above the limit and is cut down rather than refused.
    EXPECT_EQ(state.CodeCells, kMaxAnovaCodeCells);  // codes 0 to 998
    ASSERT_EQ(state.Records.size(), 4u);
    const int options[] = {kAnovaDeleteMd1, kAnovaDeleteBoth, kAnovaDeleteMd2, kAnovaKeepAll};
    for (std::size_t i = 0; i < state.Records.size(); ++i)
        EXPECT_EQ(state.Records[i].MissingDataOption, options[i]) << i;
    // Index 1 is the third statement, since the incomplete one before it left no record.
    EXPECT_EQ(state.Records[1].Independent, std::vector<int>{5});
    EXPECT_EQ(state.Records[1].Dependent, std::vector<int>{1});
}

// Codes 998 and 999 lie on either side of the largest cell even though MAXC asks for 1000. Code
// 998 gets a row, with percentages of 0.0 as it holds one case, and 999 gets none.
TEST_F(AnovaCommandTest, LargestCodeBoundsTheCodeCells) {
    std::vector<Case> cases = fixture();
    cases.push_back({8, 998});
    cases.push_back({8, 999});
    write_cases(cases);
    run({"Codes", "MAXC=1000", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines("                  998     1   0.0      8.000      0.000  8.000000E+00   0.0  6.400000E+01"), 1);
    EXPECT_FALSE(was_printed("                  999     1   0.0      8.000      0.000  8.000000E+00   0.0  6.400000E+01"));
}

// The refusal comes from the size of the problem, not of the data: the file holds one record of
// 220 ones, and the product 110·110·999·25 is 302,197,500.
TEST_F(AnovaCommandTest, SumsBeyondAnyRunAreRefusedAsMemory) {
    // 110 controls by 110 dependents, 999 code cells, 25 groups: 3.0E8 cells.
    std::vector<TestVariable> variables;
    // Each variable is one column wide and starts at the column of its own number, so V1 to V220
    // fill a 220-character record.
    for (int v = 1; v <= 220; ++v) variables.emplace_back(v, 'C', v, 1);
    write_dictionary(variables);
    write_text_data({std::string(220, '1')});
    run({"Too many", "MAXC=998 REPETITION=(V1=1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/18/19/20/21/22/23/24/25)",
         "VARS=V1-V110 DEPV=V111-V220"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(
        " ***** Insufficient virtual memory; reduce max variables, max matrix dimension or problem parameters."));
    // The unit set must be given back on this abnormal end as well.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(AnovaCommandTest, TotalRowOfManyCasesLeavesNoStrayDigits) {
    // N needs more than its 5 columns and the column widens; an unweighted
    // table shows nothing of the weighted N (100000.00 or 1000000.00) before
    // the 100 of the percentages. Half the cases are (2, code 1), half (4,
    // code 2): mean 3, SD sqrt(N / (N - 1)), sum 3N, sum of squares 10N.
    struct Size {
        int cases;
        std::string total;
    };
    const Size sizes[] = {
        {100000, "                TOTAL 100000  100       3.000      1.000  3.000000E+05  100   1.000000E+06"},
        {1000000, "                TOTAL 1000000  100       3.000      1.000  3.000000E+06  100   1.000000E+07"},
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.cases);
        std::vector<Case> cases;
        cases.reserve(static_cast<std::size_t>(size.cases));
        // Alternating the two kinds keeps the halves equal for the even sizes used here, which the
        // round expected mean and sums depend on.
        for (int i = 0; i < size.cases; ++i) cases.push_back(i % 2 == 0 ? Case{2, 1} : Case{4, 2});
        write_cases(cases);
        // The mark confines the search to this run, so the row of the first size cannot satisfy
        // the check for the second.
        const std::size_t from = mark();
        run({"Many cases", "", "VARS=V2 DEPV=V1"});
        ASSERT_FALSE(core::aborted());
        EXPECT_TRUE(printed_since_has(from, size.total));
    }
}

// Groups of 1,000,000 and 100,376 cases (the first weighted 12 each, for a
// weighted total over 10,000,000) and one of 3, as fixed 4-byte records
// written at test time: y (column 1), control (2), weight (3-4). The code-1
// cases alternate y = 2 and 4 (mean 3, sum of squares 10 per case), the
// code-2 cases y = 5 and 7 (mean 6, 37 per case), the code-3 cases are 1, 2, 3.
class AnovaLargeGroupsTest : public AnovaCommandTest {
protected:
    void write_large_groups() {
        // The closing 4 is the record length and has to match the records below: one column for y,
        // one for the control, two for the weight.
        write_dictionary({TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "Score"),
                          TestVariable(2, 'C', 2, 1, 0, 1500000000, 1600000000, "Method"),
                          TestVariable(3, 'C', 3, 2, 0, 1500000000, 1600000000, "Weight")},
                         4);
        // Each pair is a piece of text and how often it is repeated. `21124112` is two records,
        // 2112 (y 2, code 1, weight 12) and 4112, so 500,000 repeats give 1,000,000 cases; the
        // next piece gives 2·50,188 = 100,376.
        write_record_runs({{"21124112", 500000}, {"52 172 1", 50188}, {"13 123 133 1", 1}});
    }

    // The lines from the table heading to the total row, blank lines left out.
    std::vector<std::string> table_lines(std::size_t from) const {
        // Collecting starts at the first heading line with STANDARD and ends with the total row,
        // which is stored before the loop stops. The result can thus be compared with a whole
        // expected table, where an extra or absent row fails.
        std::vector<std::string> lines;
        bool in_table = false;
        for (const std::string& line : printed_since(from)) {
            if (line.find("STANDARD") != std::string::npos) in_table = true;
            if (in_table && !line.empty()) lines.push_back(line);
            // The total row has its word at offset 16, behind the blank label field. The
            // statistics line that starts with TOTAL SUM has it at offset 1 and does not match.
            if (line.find("TOTAL ") == 16) break;
        }
        return lines;
    }
};

// Unlike a single-case row, the row of code 3 counts in the totals: its three cases are in
// 1,000,000 + 100,376 + 3 = 1,100,379, and its 0.0 percent is just rounding.
TEST_F(AnovaLargeGroupsTest, CountsOfMillionsWidenTheirColumns) {
    write_large_groups();
    std::size_t from = mark();
    run({"Large groups", "", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    // N and the code never touch; the headings move with the column.
    const std::vector<std::string> unweighted = {
        "                                                  STANDARD",
        "                  CODE     N     %      MEAN     DEVIATION   SUM OF X      %  SUM OF SQUARES",
        "                    1 1000000  90.9      3.000      1.000  3.000000E+06  83.3  1.000000E+07",
        "                    2  100376   9.1      6.000      1.000  6.022560E+05  16.7  3.713912E+06",
        "                    3       3   0.0      2.000      1.000  6.000000E+00   0.0  1.400000E+01",
        "                TOTAL 1100379  100       3.274      1.321  3.602262E+06  100   1.371393E+07",
    };
    EXPECT_EQ(table_lines(from), unweighted);

    // The same data with weights: the code-1 cases count 12 times, so their weighted N is
    // 12,000,000 and the total 12,100,379, while the plain N column still shows the unweighted
    // counts.
    write_large_groups();
    from = mark();
    run({"Large groups, weighted", "WT=V3", "VARS=V2 DEPV=V1"});
    ASSERT_FALSE(core::aborted());
    // The weighted N of over 10,000,000 widens its own column too.
    const std::vector<std::string> weighted = {
        "                                 WEIGHTED                     STANDARD",
        "                  CODE     N         N       %      MEAN     DEVIATION   SUM OF X      %  SUM OF SQUARES",
        "                    1 1000000 12000000.00  99.2      3.000      1.000  3.600000E+07  98.4  1.200000E+08",
        "                    2  100376   100376.00   0.8      6.000      1.000  6.022560E+05   1.6  3.713912E+06",
        "                    3       3        3.00   0.0      2.000      1.000  6.000000E+00   0.0  1.400000E+01",
        "                TOTAL 1100379 12100379.00  100       3.025      1.036  3.660226E+07  100   1.237139E+08",
    };
    EXPECT_EQ(table_lines(from), weighted);
}

TEST_F(AnovaLargeGroupsTest, LargeValuesWidenTheirColumns) {
    // Scores with exact binary fractions (two decimals): codes 1 and 2 hold
    // 1E8 + (0, .25, .5) and 1E8 + 100 + (0, .25, .5), code 3 1E8 and 1.4E8;
    // then -1000, -1000 and 1000, 1000.25, whose sum 0.25 makes shares of
    // -800000 percent. The sums of squares come from the deviations, whole;
    // the numbers (exact arithmetic) keep a blank before them.
    struct Example {
        // Data as one string of 14-byte records set end to end, the expected table from heading to
        // total row, and the expected F line, which is printed after the table and so is checked
        // apart.
        std::string lines;
        std::vector<std::string> table;
        std::string f;
    };
    // Six records without separators: two columns of code, then twelve of score with two implied
    // decimals, so 10000000025 reads as 100000000.25. The leading blanks belong to the fields and
    // must stay.
    const std::string twelve = " 1 10000000000 1 10000000025 1 10000000050 2 10000010000 2 10000010025 2 10000010050";
    // In the first example the group means are 100 apart: between is 6·50² = 15000, within 0.25 on
    // 4 degrees of freedom, so F is 15000 / 0.0625 = 240000. In the last, -2000 over a total of
    // 0.25 is the share of -800000 percent.
    const Example examples[] = {
        {twelve,
         {"                                                   STANDARD",
          "                  CODE   N     %         MEAN     DEVIATION   SUM OF X      %  SUM OF SQUARES",
          "                    1     3  50.0 100000000.250      0.250  3.000000E+08  50.0  3.000000E+16",
          "                    2     3  50.0 100000100.250      0.250  3.000003E+08  50.0  3.000006E+16",
          "                TOTAL     6  100  100000050.250     54.773  6.000003E+08  100   6.000006E+16"},
         " F(1,4)                        240000.000"},
        {twelve + " 3 10000000000 3 14000000000",
         {"                                                     STANDARD",
          "                  CODE   N     %         MEAN       DEVIATION   SUM OF X      %  SUM OF SQUARES",
          "                    1     3  37.5 100000000.250        0.250  3.000000E+08  35.7  3.000000E+16",
          "                    2     3  37.5 100000100.250        0.250  3.000003E+08  35.7  3.000006E+16",
          "                    3     2  25.0 120000000.000 28284271.247  2.400000E+08  28.6  2.960000E+16",
          "                TOTAL     8  100  105000037.688 14142120.396  8.400003E+08  100   8.960006E+16"},
         " F(2,5)                          1.875"},
        {" 1     -100000 1     -100000 2      100000 2      100025",
         {"                                                STANDARD",
          "                  CODE   N     %      MEAN     DEVIATION   SUM OF X          %  SUM OF SQUARES",
          "                    1     2  50.0  -1000.000      0.000 -2.000000E+03 -800000.0  2.000000E+06",
          "                    2     2  50.0   1000.125      0.177  2.000250E+03  800100.0  2.000500E+06",
          "                TOTAL     4  100       0.063   1154.773  2.500000E-01      100   4.000500E+06"},
         " F(1,2)                        256032001.000"},
    };
    for (const Example& example : examples) {
        write_dictionary({TestVariable(1, 'C', 1, 2, 0, 1500000000, 1600000000, "Method"),
                          TestVariable(2, 'C', 3, 12, 2, 1500000000, 1600000000, "Score")},
                         14);
        write_record_runs({{example.lines, 1}});
        const std::size_t from = mark();
        run({"Large values", "", "VARS=V1 DEPV=V2"});
        ASSERT_FALSE(core::aborted());
        EXPECT_EQ(table_lines(from), example.table);
        EXPECT_TRUE(printed_since_has(from, example.f));
    }
}

// Groups 1E8 apart with a spread of about 1 inside (1, 2, 4 and 1E8 + 3, 4,
// 7): omega squared rounds to 1, and the effect size sqrt((F - 1) / 6) with
// F = 4500000210000002.5 is 27386128.51 (Python's fractions); taken from 1
// less omega squared it printed 2.739708E+07.
TEST_F(AnovaLargeGroupsTest, GroupsFarApartKeepTheirEffectSize) {
    write_dictionary({TestVariable(1, 'C', 1, 2, 0, 1500000000, 1600000000, "Method"),
                      TestVariable(2, 'C', 3, 12, 2, 1500000000, 1600000000, "Score")},
                     14);
    // With two implied decimals 100, 200 and 400 are scores 1, 2 and 4. Within the groups the
    // squares are 21 - 49/3 = 4.6667 and, measured from 1E8, 74 - 196/3 = 8.6667, together the
    // 13.33333 expected below.
    write_record_runs({{" 1         100 1         200 1         400 2 10000000300 2 10000000400 2 10000000700", 1}});
    run({"Far apart", "", "VARS=V1 DEPV=V2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" OMEGA Squared                  1.000000",
                                  " OMEGA Squared effect size      2.738613E+07",
                                  " Within groups sum of squares   13.33333"}));
}

// Valid general options followed at once by END leave nothing to compute, which counts as an
// error, yet the unit set must still be given back.
TEST_F(AnovaCommandTest, NoAnalysisEndsAbnormally) {
    write_cases(fixture());
    run({"Nothing", "WT=V3", "END"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** No analysis statements."));
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

// ---- dialog 171 ----

class AnovaDialogTest : public AnovaCommandTest {
protected:
    // Sets the statement source to the command screen, so the options come from the scripted
    // dialog instead of a run file. The base set-up runs first and the source is changed on top of
    // it.
    void SetUp() override {
        AnovaCommandTest::SetUp();
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        write_cases(fixture());
    }
};

// Takes a dialog session to its logged statements and back through the batch path. Pressing 1
// accepts a showing and pressing 1563 on a later one ends the list, logged as END. The log also
// writes out MAXC=10, which the script never set.
TEST_F(AnovaDialogTest, AnswersAreLoggedAndReplay) {
    script({"expect 171", "set 1187 V3", "set 1129 V2", "set 1446 V1", "press 1",
            "expect 171", "press 1320", "set 1129 V2,V5", "set 1446 V1", "press 1",
            "expect 171", "press 1563"});
    run_anova_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged_statements();
    const std::vector<std::string> expected = {"MAXC=10 WT=3", "VARS=V2 DEPV=V1", "DELETE=MD2, VARS=V2,V5 DEPV=V1",
                                               "END"};
    EXPECT_EQ(statements, expected);
    // Marks where the output of the dialog run stops and that of the replay begins.
    const std::size_t before = printed().size();

    // The logged statements as a run file give the same options and tables.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    read_options({"Replay", statements[0], statements[1], statements[2], statements[3]});
    ASSERT_FALSE(core::aborted());
    ASSERT_EQ(anova_state().Records.size(), 2u);
    EXPECT_EQ(anova_state().Records[1].MissingDataOption, kAnovaDeleteMd2);
    // The option reader was run by itself, so the unit sets are freed and the run status is put
    // back to its initial state before the complete command runs on the same statements.
    free_both_sets();
    core::run_status() = core::RunStatus{};
    run({"Replay", statements[0], statements[1], statements[2], statements[3]});
    ASSERT_FALSE(core::aborted());
    std::vector<std::string> lines = printed();
    // Cuts out the first table from its heading up to the next " Kalvenstat" line, starting the
    // search at the given position.
    const auto first_table = [](const std::vector<std::string>& all, std::size_t from) {
        const auto at = std::find(all.begin() + static_cast<std::ptrdiff_t>(from), all.end(), " TABLE    1");
        return std::vector<std::string>(at, std::find(at, all.end(), " Kalvenstat"));
    };
    const std::vector<std::string> replayed = first_table(lines, before);
    // Dropping the replay's lines leaves the dialog run alone for the comparison. The replayed
    // table must be taken before this, as it lies in the part cut off.
    lines.resize(before);
    EXPECT_EQ(replayed, first_table(lines, 0));
    // Two analyses with one and two controls make three tables, so table 3 appears once in the
    // dialog run and once in the replay.
    EXPECT_EQ(count_lines(" TABLE    3"), 2);
}

TEST_F(AnovaDialogTest, LaterShowingsCountTheTableSlots) {
    // Two controls by three dependents: six slots, the next showing is the seventh.
    script({"expect 171", "set 1129 V2,V5", "set 1446 V1,V3,V4", "press 1", "expect 171"});
    // The dialog's showing is written to standard error, so it is captured there to read the
    // analysis number.
    testing::internal::CaptureStderr();
    run_anova_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Analysis 7"), std::string::npos) << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);

    // On the first showing there is no analysis yet, so the control that ends the list is
    // disabled. Pressing a disabled control exits the process, which is why this runs as an exit
    // test.
    EXPECT_EXIT((script({"expect 171", "press 1563"}), run_anova_command()),
                testing::ExitedWithCode(platform::kDialogFailureExitCode), "control 1563 is disabled");
    // These controls are refused once the first analysis has been accepted. Among them is 1187,
    // which takes the weight variable on the first showing: the weight holds for the whole
    // command.
    for (const char* control : {"1217", "1187", "1188", "1447", "1131", "1162", "1166", "1263"}) {
        const std::vector<std::string> lines = {"expect 171", "set 1129 V2", "set 1446 V1", "press 1", "expect 171",
                                                std::string("press ") + control};
        EXPECT_EXIT((script(lines), run_anova_command()), testing::ExitedWithCode(platform::kDialogFailureExitCode),
                    std::string("control ") + control + " is disabled");
    }
}

// Cancelling after a control was entered must not leave a half-filled analysis behind: the command
// counts as aborted, the cancel flag is set and no record is stored.
TEST_F(AnovaDialogTest, CancelEndsTheCommand) {
    script({"expect 171", "set 1129 V2", "press 2"});
    run_anova_command();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(anova_state().Records.empty());
}

}  // namespace
}  // namespace kalv::descriptive
