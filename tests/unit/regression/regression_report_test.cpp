// The standard regression and its report, against R's lm on the fixture
// (tests/e2e/regression_standard/SOURCE.md holds the script and its output).
#include "regression_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/session_settings.h"

#include <gtest/gtest.h>

#include <utility>

namespace kalv::regression {
namespace {

// Runs the regression command on small data sets and compares the printed listing with reference
// figures. A test writes its cases, hands the run file's lines to run, checks that the session did
// not abort and then searches the listing for whole lines, line beginnings or counts. The listing
// grows across runs, so tests that loop over data sets either take a mark before each run or count
// over the total, and they close the main run file's unit before the next pass. Near the end, one
// test calls the row formatters directly and another repeats the report at page width 135.
class RegressionReportTest : public RegressionCommandTest {
protected:
    // V1 X, whole, and V2 Y in tenths, 12 columns each.
    void write_origin_cases(const std::vector<std::pair<long long, long long>>& cases) {
        // The columns must match the format used for the lines below. Y carries one decimal, so a
        // stored 1000023 is read as 100002.3.
        write_dictionary({core::TestVariable(1, 'C', 1, 12, 0, 1500000000, 1600000000, "X"),
                          core::TestVariable(2, 'C', 13, 12, 1, 1500000000, 1600000000, "Y")});
        std::vector<std::string> lines;
        for (const auto& [x, tenths] : cases) {
            // 24 characters and the terminator fit easily. The field widths are minimums, so a
            // value over 12 characters would shift the columns; the largest used here,
            // 10000014000, has 11 digits.
            char line[40];
            std::snprintf(line, sizeof line, "%12lld%12lld", x, tenths);
            lines.emplace_back(line);
        }
        write_text_data(lines);
    }
};

// The figures of a row hang together: t is B over SIGMA(B), 0.90289 / 0.61012 = 1.48, and the
// marginal RSQD is the square of the part correlation, 0.087 squared = 0.0075. The last column is
// the predictor's R-squared on the other predictors: 0.53494 squared times (1 - 0.9736) gives
// 0.0075 again.
const std::string kV2Row =
    "    V2    Lessons                  0.90289      0.61012      0.53494      0.36148       0.464"
    "   0.087  0.0075   1.4798(0.177)   0.9736";
// B is positive although V3's simple correlation with V1 is -0.7980: the three predictors are
// strongly correlated, so the sign here is no slip.
const std::string kV3Row =
    "    V3    Errors                   0.49973      0.45645      0.14943      0.13649       0.361"
    "   0.064  0.0041   1.0948(0.305)   0.8151";
// SIGMA(B) is the square root of V4's diagonal entry in the coefficient covariance matrix:
// 0.036936 gives 0.19219.
const std::string kV4Row =
    "    V4    Hours                    0.26092      0.19219      0.58026      0.42741       0.433"
    "   0.080  0.0063   1.3576(0.212)   0.9811";

// Twelve cases and three predictors leave 12 - 3 - 1 = 8 degrees of freedom, from which the
// adjusted figure follows: 1 - (1 - 0.9725) * 11 / 8 = 0.962. The dependent variable comes last in
// the correlation matrix, whatever its number.
TEST_F(RegressionReportTest, StandardRegressionMatchesLm) {
    write_cases(kTwelveCases);
    run({"Standard", "PRINT=(U,COR,BC,DW)", "DEPV=1 VARS=2-4"});
    ASSERT_FALSE(core::aborted());
    for (const std::string& line :
         {std::string(" 12 cases accepted"), std::string(" STANDARD REGRESSION"),
          std::string(" DEPENDENT VARIABLE IS V1: Score"),
          std::string("      STANDARD ERROR OF ESTIMATE                 0.49"),
          std::string("      F-RATIO FOR THE REGRESSION               94.130    PROBABILITY  0.00"),
          std::string("      MULTIPLE CORRELATION COEFFICIENT         0.9861    ADJUSTED   0.9809"),
          std::string("      FRACTION OF EXPLAINED VARIANCE           0.9725    ADJUSTED   0.9621"),
          std::string("      DETERMINANT OF THE CORRELATION MATRIX   0.00614"),
          std::string("      RESIDUAL DEGREES OF FREEDOM (N-K-1)           8"),
          std::string("      CONSTANT TERM    2.4608                         STD. ERROR   4.49238"),
          std::string("      DURBIN-WATSON 1.849"), kV2Row, kV3Row, kV4Row,
          // Means and deviations (n - 1), correlations, vcov.
          std::string(" Score                                     V1     13.1750          2.5060"),
          std::string(" Errors                                    V3      2.9833          0.7493"),
          std::string(" Hours    V4     0.9833    -0.8758     1.0000"),
          std::string(" Score    V1     0.9828    -0.7980     0.9754     1.0000"),
          std::string(" Lessons  V2      0.372252"),
          std::string(" Errors   V3     -0.126547      0.208346"),
          std::string(" Hours    V4     -0.112413      0.057683      0.036936")})
        EXPECT_TRUE(was_printed(line)) << line;
    EXPECT_TRUE(was_printed(" B-COEFFICIENT COVARIANCE MATRIX"));
    // The command has to give its unit set back when it ends; no printed figure would show that it
    // was still held.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

// The printed standard error is the one that weights scaled to a mean of 1 would give, hence the
// factor sqrt(12 / 17) = 0.840. A common factor on the weights leaves B, SIGMA(B), F and R-squared
// as they are, so those compare with lm directly.
TEST_F(RegressionReportTest, WeightedRegressionMatchesWeightedLm) {
    write_cases(kTwelveCases);
    run({"Weighted", "WT=6", "DEPV=1 VARS=2-4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" The sum of weights is 17.000"));
    // sigma of lm(weights=) times sqrt(12 / 17).
    EXPECT_TRUE(was_printed("      STANDARD ERROR OF ESTIMATE                 0.47"));
    // The degrees of freedom come from the 12 cases, not from the weights' sum of 17: (0.9768 / 3)
    // / (0.0232 / 8) is about 112, while 13 degrees of freedom would give about 182.
    EXPECT_TRUE(was_printed("      F-RATIO FOR THE REGRESSION              112.462    PROBABILITY  0.00"));
    EXPECT_TRUE(was_printed("      FRACTION OF EXPLAINED VARIANCE           0.9768    ADJUSTED   0.9682"));
    EXPECT_TRUE(was_printed("      CONSTANT TERM    2.4905                         STD. ERROR   4.34565"));
    EXPECT_TRUE(line_starting("    V2    Lessons                  0.99201      0.56734").size() > 0);
    EXPECT_TRUE(line_starting("    V3    Errors                   0.56282      0.44122").size() > 0);
    EXPECT_TRUE(line_starting("    V4    Hours                    0.24442      0.18184").size() > 0);
}

// Squares of values near 1E9 are near 1E18, beyond the 2^53 (about 9E15) up to which a double
// holds every whole number. Sums taken about zero would lose the small differences between cases
// that determine B.
TEST_F(RegressionReportTest, VariableNearOneBillionKeepsItsCoefficient) {
    write_cases(kTwelveCases);
    run({"Shifted", "", "DEPV=1 VARS=2,3,8"});
    ASSERT_FALSE(core::aborted());
    // Shift invariance: only the constant moves, by 1e9 times V4's B.
    EXPECT_TRUE(line_starting("    V8    Shifted                  0.26092      0.19219").size() > 0);
    EXPECT_TRUE(line_starting("    V2    Lessons                  0.90289      0.61012").size() > 0);
    EXPECT_TRUE(was_printed("      FRACTION OF EXPLAINED VARIANCE           0.9725    ADJUSTED   0.9621"));
    EXPECT_TRUE(line_starting("      CONSTANT TERM  -0.26092E+09").size() > 0);
}

TEST_F(RegressionReportTest, DummyRegressionMatchesLmWithIndicators) {
    write_cases(kTwelveCases);
    // With CAT in the options, the line that lists the codes of V5 comes before the regression
    // statement. The three codes enter as two indicators: when each case has one of the codes, a
    // third indicator would be 1 minus the other two and make the equations singular.
    run({"Dummies", "CAT PRINT=(COR,U,DW)", "V5(1,2,3)", "DEPV=1 VARS=2,5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(line_starting("    V5-1  Group                    0.51952").size() > 0);
    EXPECT_TRUE(line_starting("    V5-2  Group                    0.77500").size() > 0);
    EXPECT_TRUE(line_starting("    V2    Lessons                   1.6370").size() > 0);
    EXPECT_TRUE(was_printed("      CONSTANT TERM    8.2418                         STD. ERROR  0.272034"));
    EXPECT_TRUE(was_printed("      FRACTION OF EXPLAINED VARIANCE           0.9838    ADJUSTED   0.9777"));
    // The means come before the dummies get their display identifiers.
    EXPECT_EQ(count_lines(" Group                                     V5      0.3333          0.4924"), 2);
    EXPECT_TRUE(was_printed("                            V5-1          V5-2            V2            V1"));
    // Each indicator is 1 in a third of the cases and they never coincide, so their correlation is
    // (-1/9) / (2/9) = -0.5.
    EXPECT_TRUE(was_printed(" Group        V5-2       -0.5000        1.0000"));
    // DW is in the PRINT list, yet a run with CAT does not print the statistic.
    EXPECT_FALSE(printed_containing("DURBIN-WATSON"));
}

TEST_F(RegressionReportTest, ZeroInterceptMatchesLmThroughTheOrigin) {
    write_cases(kTwelveCases);
    run({"Zero", "", "DEPV=1 VARS=2,3 ZERO"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(line_starting("    V2    Lessons                   2.5931      0.14774").size() > 0);
    EXPECT_TRUE(line_starting("    V3    Errors                    1.9999      0.14906").size() > 0);
    EXPECT_TRUE(was_printed("      CONSTANT TERM    0.0000                         STD. ERROR   0.00000"));
    // No constant is estimated, so this is 12 - 2 = 10 in spite of the label's formula. The
    // adjusted R-squared below still takes n - 1 = 11 on top: 1 - 0.1180 * 11 / 10 = 0.8702.
    EXPECT_TRUE(was_printed("      RESIDUAL DEGREES OF FREEDOM (N-K-1)          10"));
    // The squared correlation of V1 with the fitted values, not the uncentred R-squared.
    EXPECT_TRUE(was_printed("      FRACTION OF EXPLAINED VARIANCE           0.8820    ADJUSTED   0.8702"));
}

TEST_F(RegressionReportTest, ZeroInterceptFarFromTheOrigin) {
    // X = M + i, Y = M + 2i + noise; lm(y ~ 0 + x) in
    // tests/e2e/regression_origin_far/SOURCE.md. From M = 1e6 on the residual
    // is less than 1e-10 of Y's sum of squares about 0. The squared
    // correlation with the fitted values does not move with M.
    const int noise[] = {3, -2, 5, -4, 1, 0, -3, 2, 4, -6};
    struct Case {
        long long M;
        std::string coefficients;  // B, SIGMA(B) and the start of t
    };
    // SIGMA(B) is the standard error over the root of the sum of squared x, about 2.953 /
    // (sqrt(10) * M). Ten times the M therefore gives a tenth of SIGMA(B) and ten times the t.
    const Case cases[] = {
        {100000, "1.0001      0.93382E-05   1.0000      0.93377E-05   1.000   1.000  1.0000 107092.36"},
        {1000000, "1.0000      0.93392E-06   1.0000      0.93391E-06   1.000   1.000  1.0000 1070763.6"},
        {1000000000, "1.0000      0.93393E-09   1.0000      0.93393E-09   1.000   1.000  1.0000 10707459"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<long long, long long>> data;
        // Y goes in as tenths: for M = 100000 and i = 1 it is 10 * 100002 + 3 = 1000023, read as
        // 100002.3.
        for (int i = 1; i <= 10; ++i) data.emplace_back(c.M + i, 10 * (c.M + 2 * i) + noise[i - 1]);
        write_origin_cases(data);
        // The standard error, F and R-squared expected below are the same for each M, so without
        // this mark the first run's lines would satisfy the later passes too.
        const std::size_t from = mark();
        run({"Far", "", "DEPV=2 VARS=1 ZERO"});
        core::close_statement_unit(core::kMainRunfileUnit);
        ASSERT_FALSE(core::aborted()) << c.M;
        // F is not the square of t here, though there is one predictor. It follows from the
        // squared correlation with the fitted values and 9 degrees of freedom: 0.996515 / 0.003485
        // * 9 is about 2573.3.
        EXPECT_TRUE(printed_in_order(
            {"      STANDARD ERROR OF ESTIMATE                 2.95",
             "      F-RATIO FOR THE REGRESSION             2573.329    PROBABILITY  0.00",
             "      FRACTION OF EXPLAINED VARIANCE           0.9965    ADJUSTED   0.9965"},
            from))
            << c.M;
        bool row = false;
        for (const std::string& line : printed_since(from))
            row = row || line.starts_with("    V1    X                         " + c.coefficients);
        EXPECT_TRUE(row) << c.M;
    }
}

// Y is exactly 2X, since 20x tenths are 2x. The residual has to count as zero even when the sums
// are huge; a rounding remainder taken for a real residual would print a fit with an enormous t
// instead of the message.
TEST_F(RegressionReportTest, PerfectFitThroughTheOriginAtAnyMagnitude) {
    for (const long long M : {0LL, 1000000LL, 500000000LL}) {
        std::vector<std::pair<long long, long long>> data;
        for (int i = 1; i <= 10; ++i) data.emplace_back(M + 7 * i * i, 20 * (M + 7 * i * i));
        write_origin_cases(data);
        const std::size_t from = mark();
        run({"Perfect", "", "DEPV=2 VARS=1 ZERO"});
        core::close_statement_unit(core::kMainRunfileUnit);
        ASSERT_FALSE(core::aborted()) << M;
        // The message rejects this one regression; the session itself must not be marked as
        // aborted, as checked above.
        EXPECT_TRUE(printed_since_has(from, " ***** Invalid regression: standard error <= 0")) << M;
    }
}

TEST_F(RegressionReportTest, NearPerfectFitReadsItsGroupAgain) {
    // Group 1: Y = 3 + 2X + 1E-4 noise, 1 - R^2 about 6E-10, which the swept
    // sums hold to three digits at most; its cases, read again from the
    // middle of the pass, give F and t whole. Group 2: the same with 0.3
    // noise, from the sums. Exact values for the data as written (rational
    // arithmetic of the decimals): F 1559870715.0796 and 159.973, t
    // 39495.1986 and 12.6480; the doubles nearest the decimals would give
    // F 1559870715.0773. A step-wise regression reads its cases again at
    // each step.
    write_dictionary({core::TestVariable(1, 'C', 1, 2, 0, 1500000000, 1600000000, "Group"),
                      core::TestVariable(2, 'C', 3, 2, 0, 1500000000, 1600000000, "X"),
                      core::TestVariable(3, 'D', 5, 12, 8, 1500000000, 1600000000, "Y")});
    // Columns 1-2 hold the group, 3-4 X and 5-16 Y with its decimal point. Both groups use the
    // same noise pattern (3, -2, 5, -4, 1, 0, -3, 2), in units of 1E-4 and of 0.3: at X = 1, Y is
    // 5 + 0.0003 and 5 + 0.9.
    write_text_data({" 1 1  5.00030000", " 1 2  6.99980000", " 1 3  9.00050000", " 1 4 10.99960000",
                     " 1 5 13.00010000", " 1 6 15.00000000", " 1 7 16.99970000", " 1 8 19.00020000",
                     " 2 1  5.90000000", " 2 2  6.40000000", " 2 3 10.50000000", " 2 4  9.80000000",
                     " 2 5 13.30000000", " 2 6 15.00000000", " 2 7 16.10000000", " 2 8 19.60000000"});
    // With a single predictor the step-wise regression ends at the same equation as the standard
    // one, so each group's figures are expected twice.
    run({"Groups", "REPV=1", "DEPV=3 VARS=2", "DEPV=3 VARS=2 STEP"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines("      F-RATIO FOR THE REGRESSION       1559870715.080    PROBABILITY  0.00"), 2);
    EXPECT_EQ(count_lines("      F-RATIO FOR THE REGRESSION              159.973    PROBABILITY  0.00"), 2);
    // The blank at the start of the searched text and the probability right after it pin both ends
    // of t, so a longer number cannot match.
    const auto t_ratios = [&](const std::string& t) {
        int rows = 0;
        for (const std::string& line : printed())
            if (line.starts_with("    V2    X ") && line.find(t + "(0.000)") != std::string::npos) ++rows;
        return rows;
    };
    EXPECT_EQ(t_ratios(" 39495.1986"), 2);
    EXPECT_EQ(t_ratios("  12.6480"), 2);
    EXPECT_TRUE(printed_containing(" Repetition variable Group: 2                  8 cases"));
}

// Each group's sums must start afresh: a difference between the last residual of one group and the
// first of the next would change the second statistic.
TEST_F(RegressionReportTest, DurbinWatsonOfEachRepetitionGroup) {
    write_cases(kTwelveCases);
    // Each group's own lm residuals: sum of squared differences over sum of squares.
    run({"Groups", "REPV=7 PRINT=DW", "DEPV=1 VARS=2"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = printed();
    std::vector<std::string> statistics;
    // The prefix is 20 characters long, so the rest of the line is the number. Comparing the whole
    // list checks the groups' order and that there is no third statistic.
    for (const std::string& line : lines)
        if (line.starts_with("      DURBIN-WATSON ")) statistics.push_back(line.substr(20));
    EXPECT_EQ(statistics, (std::vector<std::string>{"2.374", "1.660"}));
    EXPECT_TRUE(was_printed("      CONSTANT TERM    8.9500                         STD. ERROR  0.525595"));
    EXPECT_TRUE(line_starting("    V2    Lessons                   1.5750").size() > 0);
}

TEST_F(RegressionReportTest, DurbinWatsonOfAlternatingResiduals) {
    // V2 = 1, 2, 2, 1 and V1 = 3, 3, 5, 1 leave residuals 1, -1, 1, -1: 12 / 4.
    write_cases({{3, 1, 1, 1, 1, 1, 1}, {3, 2, 1, 1, 1, 1, 1}, {5, 2, 1, 1, 1, 1, 1},
                 {1, 1, 1, 1, 1, 1, 1}});
    // The fit passes through the means of V1, 2 at V2 = 1 and 4 at V2 = 2, so it is V1 = 2 * V2.
    // The three differences are 2 in size, 12 in squares, over four squared residuals of 1.
    run({"Alternating", "PRINT=DW", "DEPV=1 VARS=2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed("      DURBIN-WATSON 3.000"));
}

TEST_F(RegressionReportTest, EquationsThatCannotBeSolved) {
    struct Case {
        std::vector<FixtureCase> data;
        std::string statement;
        std::string message;
    };
    // Four cases with three predictors and a constant leave 4 - 3 - 1 = 0 degrees of freedom.
    std::vector<FixtureCase> four(kTwelveCases.begin(), kTwelveCases.begin() + 4);
    std::vector<FixtureCase> identical = kTwelveCases;
    for (FixtureCase& c : identical) c.v3 = c.v2;
    std::vector<FixtureCase> exact = kTwelveCases;
    for (FixtureCase& c : exact) c.v1 = 2 * c.v2;
    const Case cases[] = {
        {four, "DEPV=1 VARS=2-4", " ***** No degress of freedom--too few cases"},
        {identical, "DEPV=1 VARS=2,3", " ***** Matrix is singular"},
        {exact, "DEPV=1 VARS=2,4", " ***** Invalid regression: standard error <= 0"},
    };
    for (const Case& c : cases) {
        write_cases(c.data);
        // The second statement has a single predictor and can be solved on all three data sets,
        // with 2 degrees of freedom even on the four cases. It shows that a failed regression does
        // not spoil the next.
        run({"Unsolvable", "PRINT=BC", c.statement, "DEPV=1 VARS=3"});
        core::close_statement_unit(core::kMainRunfileUnit);
        ASSERT_FALSE(core::aborted()) << c.message;
        // The count covers the whole listing so far. Each message belongs to one data set, so 1
        // also means that the second regression did not fail in the same way.
        EXPECT_EQ(count_lines(c.message), 1) << c.message;
        // The next regression still runs.
        EXPECT_EQ(count_lines(" STANDARD REGRESSION") % 2, 0) << c.message;
    }
    // Only the second regressions reach their coefficient covariances.
    EXPECT_EQ(count_lines(" B-COEFFICIENT COVARIANCE MATRIX"), 3);
}

// To three decimals 0.9995 would round up to 1.000; the formatters hold such values at 0.999,
// while 0.9984 is rounded as usual. Both row formats are checked because each writes the
// probability itself, after a t column of its own width.
TEST(CoefficientRow, ProbabilityAtOrAbove999PrintsAs999) {
    CoefficientRow row;
    row.Label = "    V2   ";
    // A blank and 24 columns of name, after the label's 9, fill the 34 columns that precede the
    // figures.
    row.Name = " " + std::string(24, ' ');
    for (const double p : {1.0, 0.9995, 0.999}) {
        row.Probability = p;
        EXPECT_NE(format_wide_coefficient_row(row).find("   0.0000(0.999)"), std::string::npos) << p;
        EXPECT_NE(format_narrow_statistics_row(row).find("  0.0000(0.999)"), std::string::npos) << p;
    }
    row.Probability = 0.9984;
    EXPECT_NE(format_wide_coefficient_row(row).find("(0.998)"), std::string::npos);
}

class NarrowReportTest : public RegressionCommandTest {
protected:
    // The width goes to the base fixture's constructor, so it is set before the test body runs.
    NarrowReportTest() : RegressionCommandTest(135) {}
};

// The wide row is cut after SIGMA(BETA), and the label and name are repeated in the second block.
// The figures are those of the wide rows above, in narrower columns, so a change to the expected
// values there applies here too.
TEST_F(NarrowReportTest, PageWidth135PrintsTwoBlocks) {
    write_cases(kTwelveCases);
    run({"Narrow", "", "DEPV=1 VARS=2-4"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" VARIABLE     NAME                    B         SIGMA(B)      BETA       SIGMA(BETA)"));
    EXPECT_TRUE(was_printed(
        "    V2    Lessons                  0.90289      0.61012      0.53494      0.36148"));
    EXPECT_TRUE(was_printed("    V2    Lessons                  0.464  0.087  0.0075   1.4798(0.177)   0.9736"));
    EXPECT_TRUE(was_printed("    V4    Hours                    0.433  0.080  0.0063   1.3576(0.212)   0.9811"));
    EXPECT_FALSE(printed_containing("PARTIAL"));
}

}  // namespace
}  // namespace kalv::regression
