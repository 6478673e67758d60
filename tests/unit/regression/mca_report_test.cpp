// MCA's report on fixture C: the summary, the category tables with eta and
// beta, R-squared and the ranked betas; the one-way analysis of a single
// predictor; the runs that stop.
#include "mca_test_fixture.h"

#include "core/files/file_assignment.h"

#include <gtest/gtest.h>

#include <algorithm>


namespace kalv::regression {
namespace {

// Each test writes its own data and compares printed lines. Tests that run the command more than
// once call next_run in between.
class McaReportTest : public McaTest {
protected:
    // Closing the run file lets the next run open its own, and the new status clears an abort left
    // by the run before.
    void next_run() {
        core::close_statement_unit(core::kMainRunfileUnit);
        core::run_status() = core::RunStatus{};
    }
};

TEST_F(McaReportTest, UnweightedReport) {
    write_fixture();
    // The small criterion makes the iteration go on until the digits printed below no longer
    // depend on where it stopped.
    run({"Report", "DEPV=1 VARS=V2,V3 TEST=CUTOFF CRIT=1E-10"});
    ASSERT_FALSE(core::aborted());
    // The figures check one another. The mean is 299.5 / 16 = 18.71875 and the total sum of
    // squares 5954.75 - 299.5 * 299.5 / 16 = 348.4844, which is also 332.2951 + 16.18929. An
    // adjusted mean is the grand mean plus the coefficient, 18.71875 - 5.083482 = 13.63527. Eta
    // squared is 305.509 / 348.4844 = 0.87668. R-squared is adjusted by 15 / 12 = 1.25: 1 - 1.25 *
    // (1 - 0.95354) = 0.94193.
    EXPECT_TRUE(printed_in_order({
        " DEPENDENT VARIABLE (Y) V1      SCORE",
        " MEAN                     18.71875",
        " STANDARD DEVIATION       4.819989",
        " SUM OF Y                 299.5000",
        " SUM OF Y SQUARE          5954.750",
        " TOTAL SUM OF SQUARES     348.4844",
        " EXPLAINED SUM OF SQUARES 332.2951",
        " RESIDUAL SUM OF SQUARES  16.18929",
        " NUMBER OF CASES                     16",
        " PREDICTOR V2    GROUP",
        "                                        UNADJUSTED",
        "         NO OF           CLASS       DEVIATION FROM                                       STANDARD",
        "  CLASS  CASES   %        MEAN          GRAND MEAN       COEFFICIENT    ADJUSTED MEAN     DEVIATION",
        "     1      5  31.3     13.20000        -5.518750        -5.083482         13.63527        1.680774",
        "     2      5  31.3     18.20000       -0.5187500       -0.6191964         18.09955        1.604681",
        "     3      6  37.5     23.75000         5.031250         4.752232         23.47098        2.067607",
        " ETA-SQUARED                    0.876680        BETA SQUARED       0.765108",
        " ETA                            0.936312        BETA               0.874705",
        " ETA SQUARED (ADJ)              0.857708",
        " ETA (ADJ)                      0.926125",
        " UNADJUSTED DEVIATION SS        305.509",
        " ADJUSTED DEVIATION SS          266.628",
        " PREDICTOR V3    SEX",
        "     0      7  43.8     16.21429        -2.504464        -1.506696         17.21205        4.299779",
        "     1      9  56.3     20.66667         1.947917         1.171875         19.89063        4.465143",
        " ETA-SQUARED                    0.223987        BETA SQUARED       0.810669E-01",
        " ETA                            0.473272        BETA               0.284723",
        " ETA SQUARED (ADJ)              0.168557",
        " ETA (ADJ)                      0.410557",
        " UNADJUSTED DEVIATION SS        78.0558",
        " ADJUSTED DEVIATION SS          28.2506",
        " ANALYSIS SUMMARY STATISTICS",
        " DEPENDENT VARIABLE (Y) V1     SCORE",
        " R-SQUARED(UNADJUSTED) 0.95354 (PROP. OF VARIATION EXPLAINED BY FITTED MODEL)",
        " ADJUSTMENT FOR DEGREES OF FREEDOM:  1.25000",
        " MULTIPLE R (ADJUSTED): 0.97053    MULTIPLE R-SQUARED (ADJUSTED): 0.94193",
        " LISTING OF BETAS IN DESCENDING ORDER",
        "  RANK    VAR. NO.      NAME                               BETA",
    }));
    // The rows of the ranking are looked for in a second call. They run from the larger beta to
    // the smaller, which here is also the order of the predictors in the statement.
    EXPECT_TRUE(printed_in_order({"    1        V2       GROUP                             0.874705",
                                  "    2        V3       SEX                               0.284723"}));
}

TEST_F(McaReportTest, WeightedReport) {
    write_fixture();
    run({"Weighted", "DEPV=1 VARS=V2,V3 WT=4 TEST=CUTOFF CRIT=1E-10"});
    ASSERT_FALSE(core::aborted());
    // Percentages and means go by weight: class 1 has 7 / 23 = 30.4 percent, although it holds 5
    // of 16 cases. The degrees of freedom still count cases, so the adjustment stays 1.25. The
    // variance divides the weighted sum of squares, 525.1087, by 23 * 15 / 16 = 21.5625, which
    // gives 24.35286 and the deviation 4.934862.
    EXPECT_TRUE(printed_in_order({
        " MEAN                     18.63043",
        " STANDARD DEVIATION       4.934862",
        " NUMBER OF CASES                     16",
        " SUM OF WEIGHTS           23.00000",
        "                                                 UNADJUSTED",
        "         NO OF  SUM OF            CLASS       DEVIATION FROM                                       STANDARD",
        "  CLASS  CASES  WEIGHTS   %        MEAN          GRAND MEAN       COEFFICIENT    ADJUSTED MEAN     DEVIATION",
        "     1      5        7  30.4     13.28571        -5.344720        -5.099542         13.53089        1.459487",
        "     2      5        8  34.8     17.62500        -1.005435       -0.6192792         18.01116        1.647678",
        "     3      6        8  34.8     24.31250         5.682065         5.081379         23.71181        2.102454",
        " ETA-SQUARED                    0.888076        BETA SQUARED       0.745881",
        " ETA-SQUARED                    0.268290        BETA SQUARED       0.756885E-01",
        " R-SQUARED(UNADJUSTED) 0.95519 (PROP. OF VARIATION EXPLAINED BY FITTED MODEL)",
        " MULTIPLE R (ADJUSTED): 0.97159    MULTIPLE R-SQUARED (ADJUSTED): 0.94399",
    }));
}

TEST_F(McaReportTest, NarrowPageFoldsTheClassTablesIntoBlocksOfWholeColumns) {
    // On an 80-column page the last columns go on in a block led by the
    // class codes, rather than being cut at the edge.
    struct Case {
        std::string statement;
        std::vector<std::string> lines;
    };
    // The first case folds the table of several predictors, where the eta line fits the page and
    // stays whole. The second folds the weighted one-way table, whose TOTAL row must go on in the
    // second block just like the codes: 2956.25 + 5552 = 8508.25.
    const Case cases[] = {
        {"DEPV=1 VARS=V2,V3 TEST=CUTOFF CRIT=1E-10",
         {"  CLASS  CASES   %        MEAN          GRAND MEAN       COEFFICIENT",
          "     1      5  31.3     13.20000        -5.518750        -5.083482",
          "                           STANDARD",
          "  CLASS  ADJUSTED MEAN     DEVIATION",
          "     1      13.63527        1.680774",
          "     3      23.47098        2.067607",
          " ETA-SQUARED                    0.876680        BETA SQUARED       0.765108"}},
        {"DEPV=1 VARS=V3 WT=4",
         {"  CODE   CASES  WEIGHTS   %      MEAN     DEVIATION   SUM OF Y    %",
          "     0      7 0.11E+02  47.8     16.045      3.630  0.17650E+03  41.2",
          " TOTAL    16    23.00 100.0     18.630      4.935  0.42850E+03 100.0",
          "          SUM OF",
          "  CODE   Y-SQUARE",
          "     0  0.295625E+04",
          "     1  0.555200E+04",
          " TOTAL 8.508250E+03",
          " *** SUMMARY STATISTICS EXCLUDE CODES WITH LESS THAN TWO CASES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Called at the top of the loop, this also clears up after the case before; on the first
        // turn there is nothing to clear.
        next_run();
        core::session_settings().PageWidth = 80;
        write_fixture();
        // Both cases print to the same output, so only lines from here on count for this one.
        const std::size_t from = mark();
        run({"Narrow", c.statement});
        EXPECT_TRUE(printed_in_order(c.lines, from));
    }
}

// 8-byte reals keep 16777217 and 16777219 apart (mend).
TEST_F(McaReportTest, LargeScoresKeepTheirUnits) {
    std::vector<McaRow> rows;
    // The last digit of the score picks the group, '7' for group 1 and '9' for group 2. Both sexes
    // occur equally often in each group, so the second predictor explains nothing and the group
    // deviations stand alone.
    for (const char* score : {"16777217", "16777219"})
        for (const char* sex : {"0", "1", "0", "1"})
            rows.push_back({score, score[7] == '7' ? "1" : "2", sex, "1"});
    write_fixture(rows);
    run({"Large", "DEPV=1 VARS=V2,V3 TEST=CUTOFF"});
    ASSERT_FALSE(core::aborted());
    // The grand mean is 16777218, so the groups lie 1 below and 1 above it. As 4-byte reals the
    // scores would become 16777216 and 16777220, and the deviations 2. The blanks in the searched
    // text keep a longer number from matching.
    EXPECT_NE(line_starting("     1      4  50.0").find("        -1.000000 "), std::string::npos);
    EXPECT_NE(line_starting("     2      4  50.0").find("         1.000000 "), std::string::npos);
}

TEST_F(McaReportTest, AClassFarFromTheFirstCaseKeepsItsDeviation) {
    // Class 2 holds 1e8 + 10, 13, 11, 19 after a first case of 0 in class 1:
    // its standard deviation is sqrt(16.25) = 4.0311289 (Python's fractions).
    struct Case {
        std::string statement;
        std::string deviation;
    };
    // The one-way table prints the deviation with three decimals and the table of several
    // predictors with seven digits, so each analysis has its own text to look for.
    const Case cases[] = {
        {"DEPV=1 VARS=V2", "      4.031 "},
        {"DEPV=1 VARS=V2,V3 TEST=CUTOFF", " 4.031129"},
    };
    for (const Case& c : cases) {
        // The first score is 0, so squares taken about it would add up to about 4e16 for class 2.
        // Doubles are 8 apart there, too coarse for a spread whose squares sum to 48.75.
        std::vector<McaRow> rows = {{"0", "1", "0", "1"}};
        // The sex alternates over the rows, so both codes occur in both classes and the second
        // statement has two predictors that are not confounded.
        int sex = 1;
        for (const char* score : {"100000001", "100000002", "100000004", "100000007"})
            rows.push_back({score, "1", std::to_string(sex++ % 2), "1"});
        for (const char* score : {"100000010", "100000013", "100000011", "100000019"})
            rows.push_back({score, "2", std::to_string(sex++ % 2), "1"});
        write_fixture(rows);
        const std::size_t from = mark();
        run({"Far", c.statement});
        ASSERT_FALSE(core::aborted()) << c.statement;
        const std::vector<std::string> lines = printed_since(from);
        // Class and deviation have to be on the same line. Class 2 holds 4 of the 9 cases, hence
        // the 44.4 in the prefix.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&c](const std::string& line) {
            return line.starts_with("     2      4  44.4") && line.find(c.deviation) != std::string::npos;
        })) << c.statement;
        next_run();
    }
}

TEST_F(McaReportTest, NoVariationStopsAfterTheFirstPredictor) {
    std::vector<McaRow> rows = kFixtureC;
    // With every score the same the total sum of squares is 0, and eta and beta would divide by
    // it.
    for (McaRow& row : rows) row[0] = "20.0";
    write_fixture(rows);
    // An earlier file stays as it was.
    write_file("residuals.rec", "earlier\r\n");
    // The residual file is assigned before the run, so the command could write to it. The run
    // stops first, and the check at the end shows that the file was not even emptied.
    ASSERT_EQ(core::assign_file("RESIDUAL", path("residuals.rec")), core::AssignStatus::Done);
    run({"Constant", "DEPV=1 VARS=V2,V3 RESIDUALS"});
    EXPECT_TRUE(core::aborted());
    // The heading of the first predictor is already out when the run stops, so it precedes the
    // message, while the second predictor is never reached.
    EXPECT_TRUE(printed_in_order({" PREDICTOR V2    GROUP", " ANALYSIS NOT POSSIBLE; TSS = 0."}));
    EXPECT_FALSE(printed_containing("PREDICTOR V3"));
    EXPECT_EQ(contents("residuals.rec"), "earlier\r\n");
}

TEST_F(McaReportTest, OnePredictorIsAOneWayAnalysis) {
    // more holds rows added to fixture C, and absent is a text that no line of the case may
    // contain.
    struct Case {
        std::vector<McaRow> more;
        std::string statement;
        std::vector<std::string> lines;
        std::string absent;
    };
    // In the first case code 4 has one case. It keeps its row but is left out of the totals, and
    // the percentages are based on the other 16 cases, so it shows 1 / 16 = 6.3. F is (305.509 /
    // 2) / (42.975 / 13) = 46.2. In the second case code 40 has two cases and counts: 2 / 18 =
    // 11.1 percent, 4 categories, and a within sum of squares of 42.975 + 2 = 44.975.
    const Case cases[] = {
        {{{"30.0", "4", "0", "1"}},
         "DEPV=1 VARS=V2",
         {" CATEGORY STATISTICS FOR PREDICTOR V2      GROUP",
          "         NO OF                   STANDARD                       SUM OF",
          "  CODE   CASES   %      MEAN     DEVIATION   SUM OF Y    %     Y-SQUARE",
          "     1      5  31.3     13.200      1.681  0.66000E+02  22.0  0.882500E+03",
          "     4      1   6.3     30.000      0.000  0.30000E+02  10.0  0.900000E+03",
          " TOTAL    16  100.0     18.719      4.820  0.29950E+03 100.0  5.954750E+03",
          " *** SUMMARY STATISTICS EXCLUDE CODES WITH LESS THAN TWO CASES",
          " ONE-WAY ANALYSIS OF VARIANCE SUMMARY STATISTICS",
          " ETA SQUARED (UNADJUSTED) = PROPORTION OF VARIATION EXPLAINED FOR 3 CATEGORIES = 0.8767",
          " ADJUSTMENT FOR DEGREES OF FREEDOM:  1.15385",
          " ETA (ADJUSTED)0.92613    ETA SQUARED (ADJUSTED)0.85771",
          "         TOTAL SUM OF SQUARES  348.484",
          " BETWEEN MEANS SUM OF SQUARES  305.509",
          " WITHIN GROUPS SUM OF SQUARES  42.9750",
          "          F(2,13) =    46.2      PROB. = 0.00"},
         "Maximum iterations"},
        {{{"29.0", "40", "0", "1"}, {"31.0", "40", "1", "1"}},
         "DEPV=1 VARS=V2",
         {"    40      2  11.1     30.000      1.414  0.60000E+02  16.7  0.180200E+04",
          " ETA SQUARED (UNADJUSTED) = PROPORTION OF VARIATION EXPLAINED FOR 4 CATEGORIES = 0.9220",
          " ADJUSTMENT FOR DEGREES OF FREEDOM:  1.21429",
          " ETA (ADJUSTED)0.95148    ETA SQUARED (ADJUSTED)0.90531",
          "         TOTAL SUM OF SQUARES  576.736",
          " BETWEEN MEANS SUM OF SQUARES  531.761",
          " WITHIN GROUPS SUM OF SQUARES  44.9750",
          "          F(3,14) =    55.2      PROB. = 0.00"},
         "RESULTS BASED ON ITERATION"},
        // Weighted: the between sum of squares over the categories of more
        // than one case, as the totals (mend), and no F test.
        {{{"30.0", "4", "0", "3"}},
         "DEPV=1 VARS=V2 WT=4",
         {"  CODE   CASES  WEIGHTS   %      MEAN     DEVIATION   SUM OF Y    %     Y-SQUARE",
          " ETA SQUARED (UNADJUSTED) = PROPORTION OF VARIATION EXPLAINED FOR 3 CATEGORIES = 0.8881"},
         "F("},
    };
    for (const Case& c : cases) {
        // The fixture is rewritten for each case, so the added rows of one case do not reach the
        // next.
        write_fixture(fixture_c_with(c.more));
        const std::size_t from = mark();
        run({"One predictor", c.statement});
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_TRUE(printed_in_order(c.lines, from)) << c.statement;
        for (const std::string& line : printed_since(from))
            EXPECT_EQ(line.find(c.absent), std::string::npos) << c.statement << ": " << line;
        next_run();
    }
}

// No variation within the groups: no F test, and no probability (mend).
TEST_F(McaReportTest, OnePredictorWithoutWithinVariation) {
    // Each group repeats a single score, so the within sum of squares is exactly 0. The line still
    // names the degrees of freedom: 2 - 1 = 1 between and 6 - 2 = 4 within.
    write_fixture({{"10", "1", "0", "1"}, {"10", "1", "0", "1"}, {"10", "1", "0", "1"},
                   {"20", "2", "0", "1"}, {"20", "2", "0", "1"}, {"20", "2", "0", "1"}});
    run({"Exact", "DEPV=1 VARS=V2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" WITHIN GROUPS SUM OF SQUARES  0.00000", "          F(1,4) not possible: no variation within the groups"}));
    EXPECT_FALSE(printed_in_order({"PROB."}));
}

// Categories 1E8 apart with a spread of about 1 inside: the within sum of
// squares is the categories' own, 42/9 + 78/9 = 13.33333, and F(1,4) =
// 1.5000000700000008E16 / (40/12) = 4.500E+15 (Python's fractions); the
// total less the between printed 18.0000.
TEST_F(McaReportTest, OnePredictorCategoriesFarApartKeepTheirSpread) {
    write_fixture({{"1", "1", "0", "1"}, {"2", "1", "0", "1"}, {"4", "1", "0", "1"},
                   {"100000003", "2", "0", "1"}, {"100000004", "2", "0", "1"}, {"100000007", "2", "0", "1"}});
    run({"Far apart", "DEPV=1 VARS=V2"});
    ASSERT_FALSE(core::aborted());
    // The within figure cannot be had by subtraction: near 1.5E16 neighbouring doubles are 2
    // apart, so a difference there could never show 13.3333.
    EXPECT_TRUE(printed_in_order({" BETWEEN MEANS SUM OF SQUARES  1.500000E+16", " WITHIN GROUPS SUM OF SQUARES  13.3333",
                                  "          F(1,4) =   4.500E+15  PROB. = 0.00"}));
}

// 100,000 cases, half of them 1E8 above the rest: the TOTAL row's count
// (I6), the means and the deviations (F11.3) widen their columns, headings
// with them, rather than run into "TOTAL" or turn into asterisks. The
// total's mean and deviation are 50000001.5 and 50000250.001875 (Python's
// fractions on the data).
TEST_F(McaReportTest, OnePredictorTableWidensForLargeCountsAndDeviations) {
    std::vector<McaRow> rows;
    // Each turn adds one case to either category, and the scores alternate between two
    // neighbouring values. Category 1 thus has 25,000 ones and 25,000 twos: mean 1.5, deviation
    // 0.500, sum 75,000 and sum of squares 125,000.
    for (int c = 0; c < 50000; ++c) {
        rows.push_back({c % 2 == 0 ? "1" : "2", "1", "0", "1"});
        rows.push_back({c % 2 == 0 ? "100000001" : "100000002", "2", "0", "1"});
    }
    write_fixture(rows);
    run({"Large", "DEPV=1 VARS=V2"});
    ASSERT_FALSE(core::aborted());
    // The widening is seen in the exact blanks of headings and rows. The count 100000 fills six
    // places and still needs a blank after TOTAL, and 50000250.002 takes twelve places where F11.3
    // has eleven.
    EXPECT_TRUE(printed_in_order(
        {"          NO OF                        STANDARD                       SUM OF",
         "  CODE    CASES   %         MEAN       DEVIATION   SUM OF Y    %     Y-SQUARE",
         "     1   50000  50.0         1.500        0.500  0.75000E+05   0.0  0.125000E+06",
         "     2   50000  50.0 100000001.500        0.500  0.50000E+13 100.0  0.500000E+21",
         " TOTAL 100000  100.0  50000001.500 50000250.002  0.50000E+13 100.0  5.000000E+20"}));
}

TEST_F(McaReportTest, OnePredictorFTestAndItsDegreesOfFreedom) {
    // anova(lm): F 3.375 on 1 and 4 degrees of freedom, Pr(>F) 0.1401.
    write_fixture({{"10", "1", "0", "1"}, {"12", "1", "0", "1"}, {"14", "1", "0", "1"},
                   {"13", "2", "0", "1"}, {"15", "2", "0", "1"}, {"17", "2", "0", "1"}});
    run({"Two groups", "DEPV=1 VARS=V2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed("          F(1,4) =    3.38      PROB. = 0.14"));
    next_run();
    // One category of more than one case leaves no degree of freedom.
    write_fixture({{"10", "1", "0", "1"}, {"12", "1", "0", "1"}, {"30", "2", "0", "1"}});
    run({"One group", "DEPV=1 VARS=V2"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ANALYSIS NOT POSSIBLE: ONLY ONE D. F."));
}

}  // namespace
}  // namespace kalv::regression
