// LOGIT_LINEAR's estimation and report: the fits against R's glm
// (tests/e2e/logit_linear_models/SOURCE.md), MODEL-1, the linear model's
// bounds, weights, MATOUT and the residual file.
#include "logit_linear_test_fixture.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace kalv::regression {
namespace {

class LogitEstimateTest : public LogitLinearTest {
protected:
    // The options, the data pass and the estimation, the work kept.
    void fit(const std::vector<std::string>& lines) {
        pass(lines);
        // This leaves only the helper, not the test. A test that reads the work afterwards has to
        // check for an abort itself.
        ASSERT_FALSE(core::aborted());
        estimate_logit_linear_model();
    }
    void assign(const std::string& unit, const std::string& name) {
        ASSERT_EQ(core::assign_file(unit, path(name)), core::AssignStatus::Done);
    }
    // The trace lines' predictive powers.
    std::vector<double> trace_powers() const {
        // A trace line is known by its form: 70 characters, with the next expected iteration
        // number right-justified in the first ten. The power is the 12 characters after the first
        // 16. For "         1     1     0.53164 ..." that is "     0.53164", and stod skips the
        // blanks. A change to the print format makes lines drop out here.
        std::vector<double> powers;
        for (const std::string& line : printed())
            if (line.size() == 70 && line.compare(0, 10, std::string(10 - std::to_string(powers.size() + 1).size(), ' ') +
                                                                std::to_string(powers.size() + 1)) == 0)
                powers.push_back(std::stod(line.substr(16, 12)));
        return powers;
    }
};

// The fit in its working form: the constant at the mean age, indicators raw.
TEST_F(LogitEstimateTest, LogitFitMatchesGlm) {
    write_voting();
    fit({"Logit", "DEPV=1 VARS=V2,V3 LOGIT CAT CRITERION=1E-10 MAXI=50", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    // The effects checked at the end follow from these. Each region holds a third of the cases, so
    // the mean of the region coefficients is (0.810121 - 0.263995 + 0) / 3 = 0.182042, and the
    // reference category, with coefficient 0, lies that far below it.
    const std::vector<double> glm = {-0.188534766, 0.0614922275, 0.810121494, -0.263995435};
    for (std::size_t k = 0; k < glm.size(); ++k) EXPECT_NEAR(work().Coefficients[k], glm[k], 1e-8) << k;
    // V(2,2) and V(3,3) of glm's vcov: the age and North standard errors.
    EXPECT_NEAR(std::sqrt(work().Information[2]), 0.0457938, 1e-6);
    // After the fit this array holds the covariances, packed as a triangle. The diagonal element
    // k, counted from 1, is at k(k+1)/2 - 1, which gives index 2 for AGE and 5 for North.
    EXPECT_NEAR(std::sqrt(work().Information[5]), 1.0846300, 1e-6);
    // The power is the likelihood per case, a geometric mean: the log likelihood -15.15316604 over
    // 24 cases gives exp(-0.63138) = 0.5319, the figure in the MODEL-2 line below. Predicting 0.5
    // for every case gives 0.5000.
    EXPECT_NEAR(state().PredictivePower, std::exp(-15.15316604 / 24), 1e-8);
    EXPECT_TRUE(was_printed("         1     1     0.53164        0.00478       0.93934      0.99516"));
    EXPECT_EQ(trace_powers().size(), 3u);
    EXPECT_TRUE(was_printed("     V2     4.0       0.0615      0.0458     1.34    0.0000  AGE"));
    EXPECT_TRUE(was_printed(" MODEL-2          4             0.5319             0.5000"));
    // The proportion-weighted category effects sum to 0.
    EXPECT_NEAR(work().ReferenceEffects[0], -0.182042, 1e-6);
}

TEST_F(LogitEstimateTest, DefaultCriterionStopsAfterTheFirstIteration) {
    write_voting();
    fit({"Logit", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(1,2,3)"});
    // One iteration against three with 1E-10, yet the summary line agrees to its four printed
    // decimals. A test of further decimals needs the small criterion.
    EXPECT_EQ(trace_powers().size(), 1u);
    EXPECT_TRUE(was_printed(" MODEL-2          4             0.5319             0.5000"));
}

// B01 = b1 - V12 V22^-1 b2, not a refit; MODEL-1 scored with it.
TEST_F(LogitEstimateTest, Model1CoefficientsFromTheCovariance) {
    write_voting();
    fit({"Model 1", "DEPV=1 VARS=V2,V3,V5 MODEL1=V5 LOGIT CAT CRITERION=1E-10 MAXI=50", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    // MODEL-1 variables are printed directly after the constant, so V5 comes before V2 although it
    // is listed last. AGE is not in MODEL-1 and shows 0.0000 there. The second column of the
    // summary counts coefficients: 2 are the constant and V5, 5 add AGE and two indicators. B/SE
    // for V5 is 1.6463 / 0.6772 = 2.43.
    EXPECT_TRUE(printed_in_order({
        "    VAR  PARTIAL %  MODEL-2 B    STD ERROR   B/SE  MODEL-1 B",
        "     V1    14.3      -6.7050      4.3334    -1.55   -5.8705  Constant",
        "     V5    28.4       1.6463      0.6772     2.43    1.3890  INTEREST",
        "     V2     0.0      -0.0052      0.0814    -0.06    0.0000  AGE",
        " MODEL-0          1             0.5000             0.5000",
        " MODEL-1          2             0.7537             0.7229",
        " MODEL-2          5             0.7741             0.6975",
        // 1P,G14.2 on MODEL-1's sum of squares 3.81043; MODEL-2's 0.0305977 in plain G14.2.
        " DUE TO MODEL-1         0.254        50.7     19.70     1       3.8      63.5       0.0",
        " DUE TO MODEL-2         0.020         4.1      1.28     3      0.31E-01   0.5       0.7",
    }));
    // The raw MODEL-1 constant: B01(1) less B01(V5) times the mean of V5.
    EXPECT_NEAR(work().Model01[1], 1.38897, 1e-5);
}

// A step that would give a case a probability at or beyond 1 counts as no
// improvement, so the fit halves back and stays a probability model.
TEST_F(LogitEstimateTest, LinearFitStaysInsideTheUnitInterval) {
    write_voting();
    fit({"Linear", "DEPV=1 VARS=V2,V3,V5 MODEL1=V5 LINEAR CAT CRITERION=1E-10 MAXI=50", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing("         1     2     0.64367"));
    // A geometric mean of probabilities cannot exceed 1. A larger value would show that some step
    // was accepted with a prediction outside the interval.
    for (double power : trace_powers()) EXPECT_LE(power, 1.0);
    EXPECT_TRUE(printed_containing(" MODEL-2          5"));
}

TEST_F(LogitEstimateTest, LinearFitWithForcedPredictions) {
    write_voting();
    // With LSA, a prediction outside 0 to 1 is set to the bound and the fit goes on, where the
    // test above has the step halved. This lets the fit reach the least squares solution.
    fit({"Linear", "DEPV=1 VARS=V2,V3 LINEAR CAT CRITERION=1E-10 MAXI=50 LSA", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    const std::vector<double> glm = {0.463538821, 0.0173652420, 0.2180251492, -0.0985288853};
    for (std::size_t k = 0; k < glm.size(); ++k) EXPECT_NEAR(work().Coefficients[k], glm[k], 1e-7) << k;
    EXPECT_TRUE(was_printed("     V2     5.9       0.0174      0.0106     1.63    0.0000  AGE"));
    EXPECT_EQ(count_lines(" ***** WARNING: Predicted value forced in bounds--may affect results"), 1);
    // The counts here and in the next line add up to 25 for 24 cases, so they are gathered over
    // the iterations and are not the number of cases out of bounds at the end. The warning itself
    // is printed once.
    EXPECT_TRUE(was_printed(" 11 Predicted values less than 0 forced in bounds. Minimum value: -0.32036093"));
    EXPECT_TRUE(was_printed(" 14 Predicted values greater than 1 forced in bounds. Maximum value: 1.31185140"));
    EXPECT_NEAR(state().LinearExplainedVariance, 11.01603, 1e-4);
}

TEST_F(LogitEstimateTest, SampleWeightsWeighEveryCase) {
    write_voting();
    fit({"Weighted", "DEPV=1 VARS=V2,V3 LOGIT CAT CRITERION=1E-10 MAXI=50 SWEIGHT=4", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    // The proportion is weighted, 21 / 46 = 0.457, where the unweighted share is 0.500.
    EXPECT_TRUE(printed_in_order({
        "     V2     6.9       0.0549      0.0305     1.80    0.0000  AGE",
        "     PROPORTION OF Y=1 IN SAMPLE: 0.457",
        " MODEL-2          4             0.5321             0.5094",
    }));
}

// The weighted fit follows the unweighted one; only it writes MATOUT and the
// residual set.
TEST_F(LogitEstimateTest, PopulationWeightsFitTwiceAndWriteOnce) {
    write_voting();
    assign("MATOUT", "weighted.mat");
    assign("RESIDUAL", "weighted.rec");
    // The files are assigned before the run because the command opens them by unit name.
    run({"Population", "DEPV=1 VARS=V2,V3 LOGIT CAT CRITERION=1E-10 MAXI=50 PWEIGHT=4 IMATRIX=5 RESIDUALS",
         "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    // The weighted coefficient 0.0549 is that of the sample-weighted fit, but its error is 0.0422
    // against 0.0305 there. The ratio is sqrt(46 / 24) = 1.384: population weights count as 24
    // cases, not as their sum of 46.
    EXPECT_TRUE(printed_in_order({
        " BASED ON ORIGINAL UNWEIGHTED DATA",
        "     V2     2.2       0.0615      0.0458     1.34    0.0000  AGE",
        " Estimation begins using population weighted data:",
        " BASED ON POPULATION WEIGHTED DATA",
        "     V2     2.0       0.0549      0.0422     1.30    0.0000  AGE",
        "     PROPORTION OF Y=1 IN POPULATION: 0.457",
    }));
    const std::string matrix = contents("weighted.mat");
    EXPECT_NE(matrix.find("V1 Vector variable, -2.8141022, 0.54920321E-01, 1.1531137, 0.17532646E-01"),
              std::string::npos)
        << matrix;
    const std::string residuals = contents("weighted.rec");
    // A second set would carry the number 2. Its absence, with the weighted 0.0549203 in the line
    // checked next, shows that the unweighted fit wrote none.
    EXPECT_EQ(residuals.find("RECODE=2"), std::string::npos);
    EXPECT_NE(residuals.find("  R10000=R10000+R10002*0.0549203"), std::string::npos) << residuals;
}

TEST_F(LogitEstimateTest, ANonConvergedRunStillWritesMatout) {
    write_voting();
    assign("MATOUT", "one.mat");
    // One iteration cannot meet 1E-10, so the fit stops without converging. That is no abort: the
    // coefficients reached are still written to MATOUT, while the table is left out.
    run({"One iteration", "DEPV=1 VARS=V2,V3 LOGIT CAT CRITERION=1E-10 MAXI=1 IMATRIX=5", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Max iterations exceeded"));
    EXPECT_TRUE(was_printed(" ***** Program unable to converge: Iteration 2"));
    EXPECT_FALSE(printed_containing("TABLE OF COEFFICIENTS"));
    EXPECT_FALSE(state().BothConverged);
    EXPECT_NE(contents("one.mat").find("V1 Vector variable"), std::string::npos);
}

// A command that ends abnormally after its first residual set leaves an
// existing file as it was.
TEST_F(LogitEstimateTest, AnAbnormalEndKeepsTheOldResidualFile) {
    // Overwriting is allowed, so the old file survives because of the order of writing and not
    // because replacement is refused.
    core::session_settings().OverwriteFiles = true;
    write_voting();
    write_file("old.rec", "old\r\n");
    assign("RESIDUAL", "old.rec");
    // Assigning a path in a folder that does not exist succeeds; the failure comes only when the
    // matrix is written. By then the first model has printed its table and the comparison of the
    // two models is still to come, as the checks below confirm.
    assign("MATOUT", "no-such-folder/coef.mat");
    run({"Both", "DEPV=1 VARS=V2,V3 LOGIT LINEAR CAT RESIDUALS IMATRIX=5", "V3(1,2,3)"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(printed_containing("TABLE OF COEFFICIENTS"));
    EXPECT_FALSE(printed_containing("COMPARISON OF LOGIT AND LINEAR MODELS"));
    EXPECT_EQ(contents("old.rec"), "old\r\n");
}

TEST(LogitPackedOrder, ReversesRowsAndColumns) {
    // 3 x 3 lower triangle by rows: a; b c; d e f.
    std::vector<double> packed = {1, 2, 3, 4, 5, 6};
    // Element (i, j) moves to (4-i, 4-j), so a; b c; d e f becomes f; e c; d b a. This is not the
    // array read backwards: 3 still comes before 4, because the triangle is kept by rows.
    reverse_packed_order(packed, 3);
    EXPECT_EQ(packed, (std::vector<double>{6, 5, 3, 4, 2, 1}));
    // The reversal is its own inverse, so a second call restores the original order.
    reverse_packed_order(packed, 3);
    EXPECT_EQ(packed, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(LogitMinimalFields, NonFiniteValuesPrintAsterisks) {
    // The asterisks are five whatever number of decimals is asked for, here 2 and then 1.
    EXPECT_EQ(format_logit_minimal(std::numeric_limits<double>::infinity(), 2), "*****");
    EXPECT_EQ(format_logit_minimal(std::nan(""), 1), "*****");
    EXPECT_EQ(format_logit_minimal(1.0792, 2), "1.08");
}

// The residual set's reject lines and indicator blocks, on the voting data
// with V1 MD1 9, V2 MD2 99 and V3 MD2 0.
class LogitResidualTest : public LogitEstimateTest {
protected:
    void write_coded_voting() {
        write_dictionary({core::TestVariable(1, 'C', 1, 1, 0, 9, 1600000000, "VOTED"),
                          core::TestVariable(2, 'C', 3, 2, 0, 1500000000, 99, "AGE"),
                          core::TestVariable(3, 'C', 6, 1, 0, 1500000000, 0, "REGION"),
                          core::TestVariable(4, 'C', 8, 1, 0, 1500000000, 1600000000, "WEIGHT"),
                          core::TestVariable(5, 'C', 10, 1, 0, 1500000000, 1600000000, "INTEREST")});
        write_voting_data();
    }
    std::vector<std::string> statements(const std::vector<std::string>& lines) {
        fit(lines);
        EXPECT_FALSE(core::aborted());
        // The second argument is the number of the residual set, which appears in its RECODE line.
        return logit_residual_statements(work().Coefficients, 1);
    }
    static std::vector<std::string> starting_with(const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }
};

TEST_F(LogitResidualTest, RejectLinesFollowTheDeletions) {
    struct Case {
        const char* deletions;
        std::vector<std::string> rejects;
    };
    // The reject lines repeat the rules of the data pass for use in RECODE. MD1 tests equality.
    // MD2 tests GE for V2, whose code 99 is positive, and LE for V3, whose code is 0. Both codes
    // together become a single MDATA test. Without deletion options there are no reject lines.
    const Case cases[] = {
        {"DDELETE=MD1 DELETE=MD2",
         {"  IF V1 EQ MD1(V1) THEN REJECT", "  IF V2 GE MD2(V2) THEN REJECT", "  IF V3 LE MD2(V3) THEN REJECT"}},
        {"DDELETE=(MD1,MD2)", {"  IF MDATA(V1) THEN REJECT"}},
        {"", {}},
    };
    write_coded_voting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deletions);
        // The data file serves all rows, but the state must be new for each, or the deletions of
        // one row would stay set for the next.
        logit_linear_state() = LogitLinearState{};
        const std::vector<std::string> lines =
            statements({"Rejects", std::string("DEPV=1 VARS=V2,V3 LOGIT CAT ") + c.deletions, "V3(1,2,3)"});
        std::vector<std::string> rejects;
        for (const std::string& line : lines)
            if (line.ends_with("THEN REJECT")) rejects.push_back(line);
        EXPECT_EQ(rejects, c.rejects);
        free_both_sets();
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(LogitResidualTest, IndicatorBlocksTestTheDescribedCodes) {
    write_voting();
    // The reference, 2, stands last and gets no block. The second block tests for 3, the code as
    // described, not its position 2.
    const std::vector<std::string> lines = statements({"Order", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(1,3,2)"});
    EXPECT_EQ(starting_with(lines, "  IF TRUNC"),
              (std::vector<std::string>{"  IF TRUNC(R10002) EQ 1 THEN R10002=1 ELSE R10002=0",
                                        "  IF TRUNC(R10002) EQ 3 THEN R10002=1 ELSE R10002=0"}));
    // Nine significant digits in C's %G form, which RECODE reads back.
    std::vector<double> b = work().Coefficients;
    b[1] = 0.0000123456789;
    EXPECT_EQ(logit_residual_statements(b, 2)[1], " RECODE=2");
    // The coefficient of V2 is made small enough to force an exponent: %G changes to that form
    // below 1E-4, so 0.0000123456789 prints as 1.23456789E-05 with all nine digits kept.
    EXPECT_EQ(starting_with(logit_residual_statements(b, 1), "  R10000=R10000+R10002*")[0],
              "  R10000=R10000+R10002*1.23456789E-05");
}

}  // namespace
}  // namespace kalv::regression
