// MANOVA in batch on fixture M17: the design lines, the cell means and basis,
// the contrasts, the data pass, the refusals, and the error term and tests
// against the values R gives.
#include "manova_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/options/statement_log.h"

#include <algorithm>

namespace kalv::multivariate {
namespace {

// The F line and its degrees of freedom of one multivariate test page.
std::vector<std::string> f_lines(const std::string& f, const std::string& with) {
    // The page splits the result over two lines; `with` carries everything after that word, from
    // the numerator's degrees of freedom to the probability.
    return {" F-Ratio for the likelihood ratio criterion: " + f, " with " + with};
}

// Checks the design as the program sets it up before any test is computed: the cells run with the
// second factor fastest, and the tests are the grand mean, B, A and AB in that order.
TEST_F(ManovaCommandTest, DesignMeansAndBasisOfM17) {
    write_cases(m17_cases());
    run_m17("VARS=V3,V4 PRINT=(MEAN,BASI)");
    ASSERT_FALSE(core::aborted());
    // The cell counts 3, 2, 4, 2, 3 and 3 add up to the 17 accepted cases. In the basis, row 1 is
    // the grand mean, rows 2 and 3 are B, row 4 is A, and rows 5 and 6 are the products of row 4
    // with rows 2 and 3: row 5 in cell (2,1) is 1 x -1 = -1.
    EXPECT_TRUE(printed_in_order({
        " Number of covariates: 0", " Number of factors: 2", " Error term is the within-cells sum of squares",
        " Number of tests: 4", " Factor 1 has 2 levels and Nominal contrasts",
        " Factor 2 has 3 levels and Nominal contrasts", " 17 cases accepted", " The means for each cell",
        "               1 1        1 2        1 3        2 1        2 2        2 3",
        " Y1  V3      6.000      8.500      5.000      8.500     12.000      7.000",
        " Y2  V4      3.667      5.500      2.750      5.000      7.667      3.333",
        " Cell N          3          2          4          2          3          3",
        " Basis of Design",
        "    1    1.000    1.000    1.000    1.000    1.000    1.000",
        "    2    1.000    0.000   -1.000    1.000    0.000   -1.000",
        "    3    0.000    1.000   -1.000    0.000    1.000   -1.000",
        "    4    1.000    1.000    1.000   -1.000   -1.000   -1.000",
        "    5    1.000    0.000   -1.000   -1.000    0.000    1.000",
        "    6    0.000    1.000   -1.000    0.000   -1.000    1.000",
    }));
    // A finished run must give its scratch unit set back, or the next command would find it taken.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

// Follows the whole multivariate listing for two variates, first the error term and then the four
// test pages.
TEST_F(ManovaCommandTest, ErrorTermAndTestsOfTwoVariates) {
    write_cases(m17_cases());
    run_m17("VARS=V3,V4");
    ASSERT_FALSE(core::aborted());
    // The error has 17 cases - 6 cells = 11 degrees of freedom. The other figures follow from the
    // dispersion matrix: the standard errors are the square roots of its diagonal, 0.81818 giving
    // 0.90453, and the correlation is 0.04545 / (0.90453 x 0.69085) = 0.0727. With two variates
    // the roots are 1 + 0.0727 and 1 - 0.0727, and a loading is sqrt(1.0727 / 2) = 0.7324.
    EXPECT_TRUE(printed_in_order({
        " Error Correlation Matrix", " Y2  V4   0.0727   1.0000", " Principal Components",
        " Y1  V3   0.7324   0.6809", " Y2  V4   0.7324  -0.6809", " Roots   1   1.0727   0.9273",
        " The components of Wilks and Bartletts tests are orthogonal rotations of the above",
        " Error Dispersion Matrix", " Y1  V3      0.81818", " Y2  V4      0.04545      0.47727",
        " The error dispersion matrix has 11 degrees of freedom.", " Standard Errors",
        "       0.90453      0.69085",
    }));
    // Tests from the last to the first.
    std::vector<std::string> tests = {" STATISTICS FOR TEST 4  AB", " Variates                   2",
                                      " Covariates                 0", " Hypothesis Equations       2",
                                      " Principal Components       2"};
    // For two variates and two hypothesis equations Rao's F has 2 x 2 = 4 and 2 x (11 - 1) = 20
    // degrees of freedom.
    for (const auto& line : f_lines("1.093", "4 and 20 degrees of freedom and probability 0.39")) tests.push_back(line);
    // The roots are ratios of mean squares, so Bartlett's test first takes them back to sums of
    // squares: 2.6441 x 2 / 11 = 0.4808 and 0.0162 x 2 / 11 = 0.0029. The logarithms of one plus
    // these add up to 0.3955, and times 11 + 2 - 5 / 2 = 10.5 that is 4.1526. Leaving out the
    // first root leaves (2 - 1) x (2 - 1) = 1 degree of freedom.
    for (const char* line : {"    1           2.6441", "    2           0.0162", "   V3   0.6049   0.7963",
                             "   V4   0.8382  -0.5454", "    1   0.0470  -0.5073", "    2   0.0461  -0.0237",
                             "    3  -0.0931   0.5310", "   1 through  2       4.1526            4            0.39",
                             "   2 through  2       0.0309            1            0.86",
                             " F-Ratio    0.978    1.862", "   P(F)     0.407    0.201",
                             " These ratios have 2 and 11 degrees of freedom.", " STATISTICS FOR TEST 3  A"})
        tests.emplace_back(line);
    // A has one hypothesis equation and therefore one root, from which F follows exactly: 44.4369
    // / 11 x 10 / 2 = 20.199 on 2 and 11 - 1 = 10 degrees of freedom.
    for (const auto& line : f_lines("20.199", "2 and 10 degrees of freedom and probability 0.00")) tests.push_back(line);
    for (const char* line : {"    1          44.4369", "   1 through  1      16.1735            2            0.00",
                             " F-Ratio   33.559   13.770", " These ratios have 1 and 11 degrees of freedom.",
                             " STATISTICS FOR TEST 2  B"})
        tests.emplace_back(line);
    // B has two equations like AB, so its F has the same 4 and 20 degrees of freedom.
    for (const auto& line : f_lines("15.014", "4 and 20 degrees of freedom and probability 0.00")) tests.push_back(line);
    for (const char* line : {"    1          80.2835", "    2           0.1501",
                             "   1 through  2      29.1270            4            0.00",
                             "   2 through  2       0.2827            1            0.59", " F-Ratio   41.593   44.666",
                             " STATISTICS FOR TEST 1  GRAND MEAN"})
        tests.emplace_back(line);
    // The grand mean is a test of one equation like A: 1,783.4765 / 11 x 10 / 2 = 810.671.
    for (const auto& line : f_lines("810.671", "2 and 10 degrees of freedom and probability 0.00")) tests.push_back(line);
    for (const char* line : {"    1       1,783.4765", "   1 through  1      50.9457            2            0.00",
                             " F-Ratio  1,196.412    711.888"})
        tests.emplace_back(line);
    // The expectations were gathered in page order, from test 4 down to test 1, so that one search
    // covers the order of the tests as well as their values.
    EXPECT_TRUE(printed_in_order(tests));
}

// With a single variate the univariate table takes the place of the multivariate pages.
TEST_F(ManovaCommandTest, OneVariateGivesTheAnalysisOfVarianceTable) {
    write_cases(m17_cases());
    run_m17("VARS=V3");
    ASSERT_FALSE(core::aborted());
    // Each F is the effect's mean square over the error's 9.000 / 11 = 0.818, for A 27.457 /
    // 0.81818 = 33.559. The cells are unequal, so the order of the tests matters: B's 68.061 is
    // not adjusted for A, which comes after it. The error and the three effects add up to the
    // total about the mean, 9.000 + 1.600 + 27.457 + 68.061 = 106.12.
    EXPECT_TRUE(printed_in_order({
        "                      DF   Sum Squares  Mean Squares    F-Ratio       P",
        " ANOVA Error           11        9.000        0.818",
        " AB                     2        1.600        0.800        0.978    0.407",
        " A                      1       27.457       27.457       33.559    0.000",
        " B                      2       68.061       34.030       41.593    0.000",
        " TOTAL SUM OF SQUARES 106.12",
    }));
    // These headings belong to the pages for several variates, and the grand mean has no row in
    // the table because the total is taken about the mean.
    EXPECT_FALSE(was_printed(" Error Correlation Matrix"));
    EXPECT_FALSE(was_printed(" Error Dispersion Matrix"));
    EXPECT_FALSE(was_printed(" GRAND MEAN             1"));
}

TEST_F(ManovaCommandTest, SumsOfSquaresOfAMillionCasesWidenTheirColumns) {
    // Fixed 5-byte records written at test time: Y1 (columns 1-2), Z (3), A
    // (4), B (5). Cell (1,1) holds 1,000,000 cases alternating (Y1, Z) = (0,
    // 0) and (20, 1), each other cell two cases of Y1 a mean apart by 1 and Z
    // 0: the error sum of squares is 100,000,000 + 5 x 2 on 1,000,004 degrees
    // of freedom, the total sum of squares 100,000,279.9975.
    write_dictionary({core::TestVariable(3, 'C', 1, 2, 0, 1500000000, 1600000000, "Y1"),
                      core::TestVariable(7, 'C', 3, 1, 0, 1500000000, 1600000000, "Z"),
                      core::TestVariable(10, 'C', 4, 1, 0, 1500000000, 1600000000, "A"),
                      core::TestVariable(11, 'C', 5, 1, 0, 1500000000, 1600000000, "B")},
                     5);
    // A run repeats its text the given number of times, and a text may hold several records. The
    // first holds the two 5-byte records of cell (1,1), so 500,000 repeats make 1,000,000 cases;
    // the second holds the ten cases of the other five cells.
    write_record_runs({{" 001120111", 500000}, {" 3012 5012 4013 6013 2021 4021 6022 8022 5023 7023", 1}});
    run_m17("VARS=V3 PRINT=MEAN");
    ASSERT_FALSE(core::aborted());
    // The sum of squares 100000010.000 needs one more position than the usual column has, so its
    // heading moves right by one. The total is printed to five significant digits and turns to
    // exponent form here.
    EXPECT_TRUE(printed_in_order({
        " Cell N  1,000,000          2          2          2          2          2",
        "                      DF    Sum Squares  Mean Squares    F-Ratio       P",
        " ANOVA Error      1000004 100000010.000      100.000",
        " AB                     2        83.000       41.500        0.415    0.660",
        " TOTAL SUM OF SQUARES 0.10000E+09",
    }));

    // Z takes all of cell (1,1)'s spread: within the cells 5,000,000 of
    // cross products over 250,000 of Z's squares leave an adjusted error of
    // 10 and a regression of 100,000,000.
    const std::size_t from = printed().size();
    // The same data file serves a second run; the search below starts at `from` because the first
    // run's lines are still in the listing.
    run_m17("VARS=V3 COVARS=V7");
    ASSERT_FALSE(core::aborted());
    // The covariate costs the error one degree of freedom, 1,000,004 - 1 = 1,000,003. The mean
    // square and F columns widen too, since the regression row needs them.
    EXPECT_TRUE(printed_in_order(
        {"                      DF    Sum Squares   Mean Squares          F-Ratio       P",
         " ANOVA Error      1000004 100000010.000       100.000",
         " Adjusted Error  1000003        10.000         0.000"},
        from));
    // F = 100,000,000 / (10 / 1,000,003), its last decimals left to rounding.
    const std::string regression = line_starting(" Regression ");
    // The expected text stops at the decimal point: an adjusted error of 10 left over from
    // 100,000,010 loses enough digits that the decimals of F are not fixed.
    EXPECT_TRUE(regression.starts_with(" Regression             1 100000000.000 100000000.000 10000030000000."))
        << regression;
    EXPECT_TRUE(regression.ends_with("        0.000")) << regression;
    // The length shows that the widened columns still line up, whatever the decimals of F are.
    EXPECT_EQ(regression.size(), 85u) << regression;
}

TEST_F(ManovaCommandTest, BartlettChiSquaresOfAMillionCasesWidenTheirColumn) {
    // Fixed 6-byte records written at test time: Y1 (columns 1-2), Y2 (3-4),
    // A (5), B (6). 170,000 cases in each cell, all 0 at A = 1 and 99 at A =
    // 2 but for two cases apart by 1 in cells (1,1) and (2,2): the error is
    // tiny, the effect of A vast, and its chi-square over 20,000,000.
    write_dictionary({core::TestVariable(3, 'C', 1, 2, 0, 1500000000, 1600000000, "Y1"),
                      core::TestVariable(4, 'C', 3, 2, 0, 1500000000, 1600000000, "Y2"),
                      core::TestVariable(10, 'C', 5, 1, 0, 1500000000, 1600000000, "A"),
                      core::TestVariable(11, 'C', 6, 1, 0, 1500000000, 1600000000, "B")},
                     6);
    // Each text is made of 6-byte records, so the two 12-character texts hold two cases each: in
    // cell (1,1) the pairs (1, 0) and (0, 1), in cell (2,2) the pairs (98, 99) and (99, 98).
    // Without them the error would be zero and the roots infinite.
    write_record_runs({{" 0 011", 170000},
                       {" 1 011 0 111", 1},
                       {" 0 012", 170000},
                       {" 0 013", 170000},
                       {"999921", 170000},
                       {"999922", 170000},
                       {"989922999822", 1},
                       {"999923", 170000}});
    run_m17("VARS=V3,V4");
    ASSERT_FALSE(core::aborted());
    // The heading is matched along with the test because the widened column moves it as well.
    EXPECT_TRUE(printed_in_order({" STATISTICS FOR TEST 3  A", " Cumulative Bartletts Tests on the Roots",
                                  "      Roots         Chi-Square     Deg. of Fr.    Probability"}));
    // The loop checks nothing when no row matches, so `found` makes a missing row a failure.
    bool found = false;
    for (const std::string& line : printed()) {
        // The chi-square is the error's 1,019,998 degrees of freedom, less 1, times the logarithm
        // of one plus the root, about 1,019,997 x 21.64 = 22,072,000. Seven of its digits are
        // matched and the rest are left to rounding.
        if (!line.starts_with("   1 through  1 2207199")) continue;
        found = true;
        // An ordinary row of this table has 57 characters, such as the one with 16.1735; the eight
        // digits before the decimal point take one more.
        EXPECT_EQ(line.size(), 58u) << line;
        EXPECT_TRUE(line.ends_with("            2            0.00")) << line;
    }
    EXPECT_TRUE(found);
}

// Runs one variate and then two with the same covariate, since the two cases print different
// pages.
TEST_F(ManovaCommandTest, CovariateAdjustsTheErrorAndTheTests) {
    write_cases(m17_cases());
    run_m17("VARS=V3 COVARS=V7");
    ASSERT_FALSE(core::aborted());
    // The regression takes 9.000 - 2.530 = 6.470 out of the error on one degree of freedom, and
    // its F is 6.470 / 0.253 = 25.575, with one variate and one covariate the same number as the
    // canonical root. The total now adds up over the regression, the adjusted error and the
    // adjusted effects: 6.470 + 2.530 + 0.517 + 9.887 + 5.886 = 25.290.
    EXPECT_TRUE(printed_in_order({
        " Number of covariates: 1", " Statements of regression analysis of 1 covariates",
        " The 1 roots of the canonical regression equation", "          25.5752",
        " F ratio for the likelihood ratio criterion is 25.575",
        " with 1 and 10 degrees of freedom and probability 0.00",
        " ANOVA Error           11        9.000        0.818", " Adjusted Error       10        2.530        0.253",
        " Regression             1        6.470        6.470       25.575        0.000",
        " AB                     2        0.517        0.258        1.022    0.395",
        " A                      1        9.887        9.887       39.083    0.000",
        " B                      2        5.886        2.943       11.633    0.002", " TOTAL SUM OF SQUARES 25.290",
    }));

    // The listing grows from run to run, so the second search must not find lines of the first.
    const std::size_t from = printed().size();
    write_cases(m17_cases());
    run_m17("VARS=V3,V4 COVARS=V7");
    ASSERT_FALSE(core::aborted());
    // All tests now rest on the 10 adjusted degrees of freedom, which gives 2 x (10 - 1) = 18
    // where the run without a covariate has 20. The regression's single root gives 30.1083 / 10 x
    // 9 / 2 = 13.549 on 2 and 9.
    EXPECT_TRUE(printed_in_order(
        {" Error Dispersion Matrix", " Y1  V3      0.25299", " Y2  V4     -0.08955      0.49490",
         " The error dispersion matrix has 10 degrees of freedom. and was adjusted for 1 covariates",
         " Adjusted error dispersion matrix reduced to correlations", " Y1  V3   1.0000  -0.2531",
         "          30.1083", " F ratio for the likelihood ratio criterion is 13.549",
         " with 2 and 9 degrees of freedom and probability 0.00", " The Principal Components",
         " The components of Wilks and Bartletts tests are orthogonal rotations of the above",
         " F-Ratio for the likelihood ratio criterion: 1.292", " with 4 and 18 degrees of freedom and probability 0.31",
         " F-Ratio for the likelihood ratio criterion: 26.415", " F-Ratio for the likelihood ratio criterion: 7.421",
         " with 4 and 18 degrees of freedom and probability 0.00",
         " F-Ratio for the likelihood ratio criterion: 62.579"},
        from));
}

// M17 with 1E8 added to Y1, Y2 and Z: the error term and every test but the
// grand mean's print as on the data. The grand mean's test with the covariate
// is that of the shifted data, from exact rational least squares (Z + 1E8
// and the cells' indicators centred, against Z + 1E8 and the cells): Wilks'
// F 10.322, univariate F 2.517 and 15.763.
TEST_F(ManovaCommandTest, AConstantAddedLeavesAllButTheGrandMean) {
    // Writes M17 with `shift` added to Y1, Y2 and Z, runs it, and returns the listing in two
    // parts: from the accepted cases up to the grand mean's page, and that page to the end. The
    // last page has to be apart because the shift really changes its test.
    const auto pages = [&](double shift) {
        write_dictionary({core::TestVariable(3, 'C', 1, 12, 0, 1500000000, 1600000000, "Y1"),
                          core::TestVariable(4, 'C', 13, 12, 0, 1500000000, 1600000000, "Y2"),
                          core::TestVariable(7, 'C', 25, 12, 0, 1500000000, 1600000000, "Z"),
                          core::TestVariable(10, 'C', 37, 2, 0, 1500000000, 1600000000, "A"),
                          core::TestVariable(11, 'C', 39, 2, 0, 1500000000, 1600000000, "B")});
        std::vector<std::string> lines;
        for (const ManovaCase& c : m17_cases()) {
            char line[64];
            // The widths must match the dictionary above: three fields of 12 put A in column 37
            // and B in column 39. Twelve positions hold 100,000,000 plus a value without touching
            // the next field. No decimals are written, so the values have to be whole numbers.
            std::snprintf(line, sizeof line, "%12.0f%12.0f%12.0f%2s%2s", std::stod(c.y1) + shift,
                          std::stod(c.y2) + shift, std::stod(c.z) + shift, c.a.c_str(), c.b.c_str());
            lines.push_back(line);
        }
        write_text_data(lines);
        const std::size_t from = mark();
        run_m17("VARS=V3,V4 COVARS=V7");
        EXPECT_FALSE(core::aborted());
        std::vector<std::string> printed = printed_since(from);
        // Lines before the accepted cases are left out of the comparison.
        const auto first = std::find(printed.begin(), printed.end(), " 17 cases accepted");
        const auto grand_mean = std::find(printed.begin(), printed.end(), " STATISTICS FOR TEST 1  GRAND MEAN");
        return std::pair{std::vector<std::string>(first, grand_mean), std::vector<std::string>(grand_mean, printed.end())};
    };
    // The unshifted run is the reference. It goes through the same wide records, so the shift is
    // the sole difference between the two runs.
    const auto [data, data_grand_mean] = pages(0.0);
    const auto [shifted, shifted_grand_mean] = pages(1e8);
    // Guards the comparison below, which two nearly empty listings would also pass.
    ASSERT_GT(data.size(), 100u);
    // Whole lines are compared as text, so a difference in the last printed digit of any of them
    // fails.
    EXPECT_EQ(shifted, data);
    const std::vector<std::string> expected = {" F-Ratio for the likelihood ratio criterion: 10.322",
                                               " F-Ratio    2.517   15.763"};
    // The expected values belong to the shifted data and are looked up by whole line; they are not
    // compared with the unshifted page, which is rightly different.
    for (const std::string& line : expected)
        EXPECT_NE(std::find(shifted_grand_mean.begin(), shifted_grand_mean.end(), line), shifted_grand_mean.end())
            << line;
}

// Three variates: for A (h = 1) Rao's F is the exact F on 3 and n_e - 2;
// R's manova gives 25.3091 for A, 11.9608 for B and 0.9451 for AB.
TEST_F(ManovaCommandTest, ThreeVariates) {
    // V7 is the covariate in the tests above; here it is the third variate.
    write_cases(m17_cases());
    run_m17("VARS=V3,V4,V7");
    ASSERT_FALSE(core::aborted());
    // The error keeps 17 - 6 = 11 degrees of freedom. With two equations F has 3 x 2 = 6 and 2 x
    // (11 - 2) = 18, with one equation 3 and 11 - 2 = 9. The number of principal components is
    // held down by the equations, so A has 1 in spite of its three variates.
    EXPECT_TRUE(printed_in_order({" F-Ratio for the likelihood ratio criterion: 0.945",
                                  " with 6 and 18 degrees of freedom and probability 0.49",
                                  " Principal Components       1",
                                  " F-Ratio for the likelihood ratio criterion: 25.309",
                                  " with 3 and 9 degrees of freedom and probability 0.00",
                                  " F-Ratio for the likelihood ratio criterion: 11.961",
                                  " with 6 and 18 degrees of freedom and probability 0.00"}));
}

// Regrouped degrees 1, 2, 2 on one factor of 5 levels: the last test takes
// rows 4 and 5 and is reported first. R (SOURCE.md of manova_tests): F 0.72569
// on 4 and 22 for the last two rows of the case-level basis.
TEST_F(ManovaCommandTest, RegroupedTestsFromTheLast) {
    std::vector<ManovaCase> cases = m17_cases();
    // Deals the 17 cases out to the codes 1 to 5 in turn: codes 1 and 2 get four cases, the others
    // three. No cell is empty, and the error has 17 - 5 = 12 degrees of freedom.
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].b = std::to_string(i % 5 + 1);
    write_cases(cases);
    // The degrees 1 + 2 + 2 use up the five rows of the basis in order: row 1, rows 2 and 3, rows
    // 4 and 5.
    run_m17("VARS=V3,V4", {"FACTOR=(V11,5)", "NAME='GRAND MEAN' DEGFR=1", "NAME='FIRST' DEGFR=2",
                           "NAME='SECOND' DEGFR=2"});
    ASSERT_FALSE(core::aborted());
    // The second number follows from the 12 error degrees of freedom: 2 x (12 - 1) = 22.
    EXPECT_TRUE(printed_in_order({" Number of tests: 3", " STATISTICS FOR TEST 3  SECOND",
                                  " Hypothesis Equations       2",
                                  " F-Ratio for the likelihood ratio criterion: 0.726",
                                  " with 4 and 22 degrees of freedom and probability 0.58",
                                  " STATISTICS FOR TEST 2  FIRST",
                                  " Hypothesis Equations       2", " STATISTICS FOR TEST 1  GRAND MEAN",
                                  " Hypothesis Equations       1"}));
}

// Helmert and matrix contrasts span the same effects: the same tests.
TEST_F(ManovaCommandTest, ContrastsOfTheSecondFactor) {
    // Row R1 is the constant, R2 is level 1 less level 3, and R3 is level 2 less level 3.
    matrix_file("CMAT2", "cmat.mat",
                {"MATRIX,5", "NAMES,V1 C,V2 L1,V3 L2,V4 L3", "V1 R1,1,0,0,0", "V2 R2,0,1,0,-1", "V3 R3,0,0,1,-1"});
    // `factor` is the statement for the second factor, `line` the description the listing gives of
    // it, and `rows` the two basis rows that come from it, with its three levels repeated for both
    // levels of the first factor.
    struct Case {
        std::string factor;
        std::string line;
        std::vector<std::string> rows;
    };
    // For the matrix the listing does not show the contrasts themselves but the rows that estimate
    // them. Row 2, (0.667, -0.333, -0.333), gives 1 with level 1 less level 3 and 0 with level 2
    // less level 3; row 3 does the reverse.
    const Case cases[] = {
        {"FACTOR=(V11,3) CONTRAST=(HELMERT)", " Factor 2 has 3 levels and Helmert contrasts",
         {"    2    1.000   -0.500   -0.500    1.000   -0.500   -0.500",
          "    3    0.000    1.000   -1.000    0.000    1.000   -1.000"}},
        {"FACTOR=(V11,3) CONTRAST=(CMAT=5)", " Factor 2 has 3 levels and one-way contrasts provided by matrix 5",
         {"    2    0.667   -0.333   -0.333    0.667   -0.333   -0.333",
          "    3   -0.333    0.667   -0.333   -0.333    0.667   -0.333"}},
    };
    write_cases(m17_cases());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        const std::size_t from = printed().size();
        // The status is cleared for each case so that the assertion below speaks of this run
        // alone.
        core::run_status() = core::RunStatus{};
        run_m17("VARS=V3,V4 PRINT=BASI", {"FACTOR=(V10,2)", c.factor, "NAME='GRAND MEAN'", "NAME='B'", "NAME='A'",
                                          "NAME='AB'"});
        ASSERT_FALSE(core::aborted());
        std::vector<std::string> wanted = {c.line, " Basis of Design"};
        wanted.insert(wanted.end(), c.rows.begin(), c.rows.end());
        // The same four values as with nominal contrasts, in the order of the pages: AB, A, B and
        // the grand mean.
        for (const char* f : {"1.093", "20.199", "15.014", "810.671"})
            wanted.push_back(" F-Ratio for the likelihood ratio criterion: " + std::string(f));
        EXPECT_TRUE(printed_in_order(wanted, from));
    }

    // A second run with another file for CMAT2 holding matrix 5 reads that
    // file, here the same contrasts stored as a lower triangle.
    matrix_file("CMAT2", "triangle.mat",
                {"MATRIX,5", "NAMES,V1 C,V2 L1,V3 L2,V4 L3", "V1 C,1", "V2 L1,0,1", "V3 L2,0,0,1", "V4 L3,0,-1,-1,3"});
    const std::size_t from = printed().size();
    run_m17("VARS=V3,V4 PRINT=BASI", {"FACTOR=(V10,2)", "FACTOR=(V11,3) CONTRAST=(CMAT=5)", "NAME='GRAND MEAN'"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({"    2    0.667   -0.333   -0.333    0.667   -0.333   -0.333"}, from));
    matrix_file("CMAT2", "other.mat",
                {"MATRIX,5", "NAMES,V1 C,V2 L1,V3 L2,V4 L3", "V1 R1,1,0,0,0", "V2 R2,0,1,-1,0", "V3 R3,0,0,1,-1"});
    // The third file holds level 1 less level 2 and level 2 less level 3 under the same matrix
    // number.
    const std::size_t second = printed().size();
    run_m17("VARS=V3,V4 PRINT=BASI", {"FACTOR=(V10,2)", "FACTOR=(V11,3) CONTRAST=(CMAT=5)", "NAME='GRAND MEAN'"});
    // Row 3 is the one to look at: row 2 comes out as 0.667, -0.333, -0.333 from all three files
    // and could not tell them apart.
    EXPECT_TRUE(printed_in_order({"    3    0.333    0.333   -0.667    0.333    0.333   -0.667"}, second));
}

TEST_F(ManovaCommandTest, DataPassCellsCodesAndMissingValues) {
    // Starts from M17 and disturbs it in ways that should leave its means and counts as they are.
    std::vector<ManovaCase> cases = m17_cases();
    cases[9].a = "2.9";  // codes (2, 1): cell 4
    // Codes 0, 3, 10^12 and missing: skipped, counted nowhere.
    for (const char* a : {"0", "3", "1000000000000", "99"}) cases.push_back({"50", "50", "50", a, "1"});
    cases.push_back({"50", "99", "50", "1", "1"});  // missing Y2
    // The added cases carry 50 in their variates, far above the cell means, so one that was let in
    // would show in the means as well as in the counts.
    write_cases(cases);
    run_m17("VARS=V3,V4 PRINT=MEAN");
    ASSERT_FALSE(core::aborted());
    // A fractional code is cut down, not rounded: 2.9 counts as 2, whereas 3 would be out of range
    // and leave 16 cases. The one deletion reported is the case with Y2 missing; the four bad
    // factor codes are not part of that number.
    EXPECT_TRUE(printed_in_order({" 17 cases accepted", " One case deleted for missing data",
                                  " Y1  V3      6.000      8.500      5.000      8.500     12.000      7.000",
                                  " Cell N          3          2          4          2          3          3"}))
        << "";
}

TEST_F(ManovaCommandTest, RepetitionGroupsAreRunsOfEqualValues) {
    std::vector<ManovaCase> cases;
    // Five copies of M17 make three groups, because a group ends where the value changes: 1, 1
    // gives 34 cases, 2, 2 gives 34, and the 1 that comes back starts a new group of 17.
    const char* runs[] = {"1", "1", "2", "2", "1"};
    for (const char* run : runs)
        for (ManovaCase c : m17_cases()) {
            c.run = run;
            cases.push_back(c);
        }
    write_cases(cases);
    run_m17("VARS=V3,V4 REPVAR=V12");
    ASSERT_FALSE(core::aborted());
    // The doubled groups differ from M17; the last one is M17.
    EXPECT_EQ(count_lines(" F-Ratio for the likelihood ratio criterion: 1.093"), 1);
    // Counts the headings whatever their value, so that a split or a merge of groups is noticed.
    int groups = 0;
    for (const std::string& line : printed())
        if (line.starts_with(" Repetition variable R: ")) ++groups;
    EXPECT_EQ(groups, 3);
    EXPECT_TRUE(printed_in_order({" Repetition variable R: 1                  34 cases",
                                  " Repetition variable R: 2                  34 cases",
                                  " Repetition variable R: 1                  17 cases"}));
    // Each group gets its own full set of test pages, down to the last one.
    EXPECT_EQ(count_lines(" STATISTICS FOR TEST 1  GRAND MEAN"), 3);
}

TEST_F(ManovaCommandTest, ReorderSwapsBasisRowsInTurn) {
    // Every element tells its place, row 1 and column 2 holding 12, so that a moved row can be
    // recognised.
    ManovaMatrix basis(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) basis(i, c) = 10 * i + c;
    const ManovaMatrix original = basis;
    // Entry i names the row, counted from 1, that changes places with row i, and the swaps are
    // made one after the other. The first 2 swaps rows 1 and 2; the second 2 swaps row 2 with
    // itself and changes nothing.
    reorder_basis_rows(basis, {2, 2, 3, 4});
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(basis(0, c), original(1, c));
        EXPECT_EQ(basis(1, c), original(0, c));
        EXPECT_EQ(basis(2, c), original(2, c));
    }
    basis = original;
    // This looks like an exchange of rows 1 and 2 but undoes itself: the first entry swaps them
    // and the second swaps them back.
    reorder_basis_rows(basis, {2, 1, 3, 4});
    EXPECT_EQ(basis.values(), original.values());
}

TEST_F(ManovaCommandTest, OneFactorBasisIsTheOneWayBasisTransposed) {
    write_cases(m17_cases());
    // With one factor the cells are its levels, so the basis has three columns, one for each
    // level.
    run_m17("VARS=V3 PRINT=BASI", {"FACTOR=(V11,3) CONTRAST=(HELMERT)", "NAME='GRAND MEAN'", "NAME='B'"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" Factor 1 has 3 levels", "    1    1.000    1.000    1.000",
                                  "    2    1.000   -0.500   -0.500", "    3    0.000    1.000   -1.000"}));
    // The line about the error term appears in the listing of a design with two factors but not
    // here.
    EXPECT_FALSE(was_printed(" Error term is the within-cells sum of squares"));
}

// Statements refused or ending the command, with the message each gives.
TEST_F(ManovaCommandTest, RefusalsAndEnds) {
    // A matrix of 5 rows and columns, one short of what the six cells of a 2 by 3 design need.
    matrix_file("DMATRIX", "design.mat",
                {"MATRIX,2", "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E", "V1 A,1,1,1,1,1", "V2 B,1,-1,0,0,0",
                 "V3 C,0,1,-1,0,0", "V4 D,0,0,1,-1,0", "V5 E,0,0,0,1,-1"});
    // Two factors and seven test names, one test more than the design has cells.
    const std::vector<std::string> seven = {"FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='1'", "NAME='2'", "NAME='3'",
                                            "NAME='4'",       "NAME='5'",       "NAME='6'", "NAME='7'"};
    // Dropping the last two lines keeps both factors and the first five names.
    const std::vector<std::string> five(seven.begin(), seven.end() - 2);
    // `message` may be a part of the printed line; the search below looks for it anywhere in the
    // line.
    struct Case {
        std::vector<std::string> lines;  // after the title
        std::string message;
    };
    // The limits follow from the design. Two factors of 2 and 3 levels make six cells, so estimate
    // 7 does not exist, and V11 alone makes three, so 9 does not either. The list of factors holds
    // 13 entries, one over the limit. Two factors of 100,000 levels make 10,000,000,000 cells, a
    // count beyond 32 bits. In the last case 1 + 6 = 7 degrees exceed the six cells.
    const Case cases[] = {
        {{"PRINT=MEAN", "VARS=V3"}, "You didn't specify any variables"},
        {{"VARS=V3", "NAME='GRAND MEAN'"}, "NAME is not a valid keyword"},
        {{"VARS=V3", "FACTOR=(V10,0)"}, "Maximum code must be at least 1"},
        {{"VARS=V3", "FACTOR=(V10,2)", "FACTOR=(V11,3)", "FACTOR=(V12,2)", "FACTOR=(V3,2)", "FACTOR=(V4,2)",
          "FACTOR=(V7,2)", "FACTOR=(V10,2)", "FACTOR=(V11,2)", "FACTOR=(V12,2)", "FACTOR=(V3,2)", "FACTOR=(V4,2)",
          "FACTOR=(V7,2)", "FACTOR=(V10,2)"},
         "More than 12 factors"},
        {{"VARS=V3 DMATRIX=2", "FACTOR=(V10,2)", "NAME='X'"},
         "You must specify DEGFR for each factor when providing a design matrix."},
        {{"VARS=V3 DMATRIX=2", "FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='X' DEGFR=6"},
         "Matrix 2 is too small: 6 rows and 6 columns needed"},
        {{"VARS=V3"}, "You need at least one factor variable"},
        {{"VARS=V3", "FACTOR=(V10,2)", "FACTOR=(V11,3)"}, "No test names specified"},
        {{"VARS=V3", "FACTOR=(V10,2)", "FACTOR=(V11,3)", "END"}, "No test names specified"},
        {{"VARS=V3 ERROR=(AUGMENT=(7))", "FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='G'"},
         "Can't augment by non-existent estimate or more than once for each cell"},
        {{"VARS=V3 ERROR=(AUGMENT=(5,5))", "FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='G'"},
         "Can't augment by non-existent estimate or more than once for each cell"},
        {{"VARS=V3 ERROR=(AUGMENT=(9))", "FACTOR=(V11,3)", "NAME='G'"},
         "Can't augment by non-existent estimate or more than once for each cell"},
        {{"VARS=V3 REORDER=(2,1,3,4)", "FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='1'", "NAME='2'", "NAME='3'",
          "NAME='4'"},
         "Number of tests must match number of cells when reordering"},
        {{"VARS=V3 REORDER=(0,2,3,4,5,6)", "FACTOR=(V11,3)", "NAME='1'", "NAME='2'", "NAME='3'"},
         "Can't reorder non-existent test or more times than there are tests"},
        {{"VARS=V3 REORDER=(1,2,3,4,5,9)", "FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='1'", "NAME='2'", "NAME='3'",
          "NAME='4'", "NAME='5'", "NAME='6'"},
         "Can't reorder non-existent test or more times than there are tests"},
        {{"VARS=V3", "FACTOR=(V10,100000)", "FACTOR=(V11,100000)", "NAME='G'"},
         "Insufficient virtual memory for this problem; too many cells(10000000000)"},
        {{"VARS=V3", "FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='G' DEGFR=1", "NAME='B' DEGFR=6"},
         "Test degrees of freedom must be at least 1 and add up to at most the number of cells"},
    };
    write_cases(m17_cases());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case ends in an abort, which would otherwise carry over and make the next case pass
        // without a refusal.
        core::run_status() = core::RunStatus{};
        // Restricts the search to this case's lines; several cases share a message, and an earlier
        // one would be found.
        const std::size_t from = printed().size();
        std::vector<std::string> lines = {"M17"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        testing::internal::CaptureStderr();
        run(lines);
        // Option errors go to standard error in batch, the others to the listing too.
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(core::aborted());
        const std::vector<std::string> listing = printed();
        // The message is looked for in the new part of the listing first; the check after it
        // accepts standard error as well.
        const bool found = std::any_of(listing.begin() + static_cast<std::ptrdiff_t>(from), listing.end(),
                                       [&](const std::string& line) { return line.find(c.message) != std::string::npos; });
        EXPECT_TRUE(found || errors.find(c.message) != std::string::npos) << errors;
        // A refusal has to give the unit set back just as a complete run does.
        EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
    }

    // Seven tests on six cells; five natural tests on six cells (the fifth
    // would have no degree of freedom).
    for (const auto* design : {&seven, &five}) {
        // The natural degrees are 1, 2, 1 and 2 for the grand mean, B, A and AB. They use up all
        // six cells, so a fifth test is left with none.
        core::run_status() = core::RunStatus{};
        run_m17("VARS=V3", *design);
        EXPECT_TRUE(core::aborted());
    }
    EXPECT_TRUE(error_printed("Can't have more tests than cells"));
    EXPECT_TRUE(error_printed("Test degrees of freedom must be at least 1 and add up to at most the number of cells"));

    // AUGMENT=(6) on six cells runs: n_e 12.
    core::run_status() = core::RunStatus{};
    // Estimate 6 is one row of the interaction; moved into the error it raises the 11 degrees of
    // freedom to 12.
    run_m17("VARS=V3,V4 ERROR=(AUGMENT=(6)) PRINT=COR");
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" The error dispersion matrix has 12 degrees of freedom."));
    // The option statement must reach the statement log exactly as it was written.
    const auto log = core::statement_log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "VARS=V3,V4 ERROR=(AUGMENT=(6)) PRINT=COR"), log.end());

    // Three tests leave the interaction untested.
    core::run_status() = core::RunStatus{};
    // These tests use 1 + 2 + 1 = 4 of the six degrees of freedom, and using fewer than there are
    // cells is allowed.
    run_m17("VARS=V3,V4", {"FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='GRAND MEAN'", "NAME='B'", "NAME='A'"});
    EXPECT_FALSE(core::aborted());
}

// Goes through groups that cannot be analysed or give infinite values. The rule checked is that
// such a group ends the command when it stands alone but is passed over when a repetition variable
// brings another group after it.
TEST_F(ManovaCommandTest, DegenerateGroups) {
    // One case per cell: no error degrees of freedom; with a repetition
    // variable the next group is analysed.
    std::vector<ManovaCase> single;
    // Six cases in six cells leave 6 - 6 = 0 degrees of freedom for the error.
    for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 3; ++b)
            single.push_back({std::to_string(a + b), std::to_string(a * b), "1", std::to_string(a), std::to_string(b), "1"});
    write_cases(single);
    run_m17("VARS=V3,V4");
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Not enough degress of freedom to proceed"));

    // The group's cases, then M17 as the second run.
    const auto then_m17 = [](std::vector<ManovaCase> cases) {
        // The given cases keep run 1, so the value 2 marks where M17 begins as a group of its own.
        for (ManovaCase c : m17_cases()) {
            c.run = "2";
            cases.push_back(c);
        }
        return cases;
    };
    core::run_status() = core::RunStatus{};
    // The same single cases that ended the command above are now followed by a second group.
    write_cases(then_m17(single));
    run_m17("VARS=V3,V4 REPVAR=V12");
    EXPECT_FALSE(core::aborted());
    // One analysis is expected, that of M17; the first group gives no test page.
    EXPECT_EQ(count_lines(" F-Ratio for the likelihood ratio criterion: 1.093"), 1);

    // An empty cell: the first group is skipped, the second analysed.
    core::run_status() = core::RunStatus{};
    std::vector<ManovaCase> gap;
    // Leaving out level 2 of B empties the cells (1,2) and (2,2), while the design still declares
    // three levels.
    for (ManovaCase c : m17_cases())
        if (c.b != "2") gap.push_back(c);
    write_cases(then_m17(gap));
    run_m17("VARS=V3,V4 REPVAR=V12");
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(error_printed("Can't have cells with 0 entries"));
    // The listing still holds the analysis of the run before, so this run's one analysis brings
    // the count to 2.
    EXPECT_EQ(count_lines(" F-Ratio for the likelihood ratio criterion: 1.093"), 2);

    // Y2 constant within every cell: infinite values print as asterisks and
    // the run ends normally.
    core::run_status() = core::RunStatus{};
    std::vector<ManovaCase> constant = m17_cases();
    // Y2 takes the code of B, so it differs between cells but not within them, and its error sum
    // of squares is zero.
    for (ManovaCase& c : constant) c.y2 = c.b;
    write_cases(constant);
    // Earlier runs printed a grand mean page too, so the search begins after them.
    const std::size_t from = printed().size();
    run_m17("VARS=V3,V4");
    EXPECT_FALSE(core::aborted());
    // The division by a zero error must show as asterisks in the F line and in the roots, without
    // an abort.
    EXPECT_TRUE(printed_in_order({" STATISTICS FOR TEST 1  GRAND MEAN", " F-Ratio for the likelihood ratio criterion: *", "    1 ****************"}, from));
}

}  // namespace
}  // namespace kalv::multivariate
