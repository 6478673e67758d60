// CORRELATIONS from a run file: sums, correlations, covariances, paired
// statistics, regression lines, significance, part-whole and partial
// correlations, repetition groups and the stored matrices. The expected
// values were computed independently in R (cor, cov.wt, lm, solve, pf) on the
// items of the fixture; each test states its weighting and deletion.
#include "correlations_test_fixture.h"

#include "core/files/file_assignment.h"
#include "support/session_reset.h"

#include <filesystem>

namespace kalv::descriptive {
namespace {

using core::MatrixContents;

TEST_F(CorrelationsTest, PairwiseUnweightedSumsAndStoredMatrices) {
    // Unweighted, pair-wise: V2 is missing in case 3 only.
    run_command({"Pair-wise, unweighted", "VARS=1-3 MATRIX=11 CMATRIX=12 PRINT=(XPRO,N,COV)"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" Missing-data option: PAIR-WISE deletion"));
    EXPECT_TRUE(was_printed(" 6 cases accepted"));
    EXPECT_FALSE(printed_containing("deleted"));

    const MatrixContents r = stored_matrix(11);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(r.row_numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.cases, 6);
    EXPECT_EQ(r.title.substr(0, 12), "CORRELATIONS");
    EXPECT_DOUBLE_EQ(element(r, 1, 1), 1.0);
    EXPECT_NEAR(element(r, 2, 1), 0.8837209302, 1e-9);
    EXPECT_NEAR(element(r, 3, 1), -0.9416472309, 1e-9);
    EXPECT_NEAR(element(r, 3, 2), -0.8844337726, 1e-9);
    ASSERT_EQ(r.means.size(), 3u);
    EXPECT_NEAR(r.means[1], 3.6, 1e-12);
    EXPECT_NEAR(r.deviations[0], 1.870828693, 1e-8);
    EXPECT_NEAR(r.deviations[1], 2.073644135, 1e-8);
    EXPECT_NEAR(r.deviations[2], 3.405877273, 1e-8);

    const MatrixContents cov = stored_matrix(12);
    EXPECT_EQ(cov.title.substr(0, 11), "COVARIANCES");
    EXPECT_NEAR(element(cov, 1, 1), 3.5, 1e-12);
    EXPECT_NEAR(element(cov, 2, 2), 4.3, 1e-12);
    EXPECT_NEAR(element(cov, 2, 1), 3.8, 1e-12);
    EXPECT_NEAR(element(cov, 3, 1), -6.0, 1e-12);
    EXPECT_NEAR(element(cov, 3, 2), -6.3, 1e-12);
    EXPECT_NEAR(element(cov, 3, 3), 11.6, 1e-12);

    // Raw cross-products and paired counts as lower triangles.
    EXPECT_EQ(printed_after(" CROSS-PRODUCTS", 4),
              (std::vector<std::string>{"", "                           V1            V2",
                                        " Item two    V2     80.000000",
                                        " Item three  V3     75.000000     54.000000"}));
    EXPECT_EQ(printed_after(" PAIRED N", 3),
              (std::vector<std::string>{"                           V1            V2",
                                        " Item two    V2      5.000000",
                                        " Item three  V3      6.000000      5.000000"}));
    EXPECT_EQ(printed_after(" COVARIANCES", 5)[4], " Item three  V3     -6.000000     -6.300000     11.600000");
    EXPECT_EQ(printed_after(" CORRELATIONS", 4),
              (std::vector<std::string>{"", "                     V1      V2", " Item two    V2  0.8837",
                                        " Item three  V3 -0.9416 -0.8844"}));
}

TEST_F(CorrelationsTest, PairedStatisticsRegressionLinesAndSignificance) {
    // Unweighted, pair-wise. t = r sqrt((n-2)/(1-r^2)) with p from F(1, n-2):
    // V1,V3 n 6: t -5.595, p 0.0050; V1,V2 n 5: t 3.271, p 0.0468.
    run_command({"Pair-wise, unweighted", "VARS=1-3 MATRIX=13 LEVEL=.05 PRINT=(PAIR,REGR)"});
    ASSERT_FALSE(aborted());
    EXPECT_EQ(printed_after(" PAIRED STATISTICS", 5),
              (std::vector<std::string>{
                  "",
                  "      X      Y          N       Mean X      StdDev X      Mean Y      StdDev Y    t-level   "
                  "     r       p(t)",
                  "     V1     V2          5        3.600        2.074        3.600        2.074      3.271      "
                  "0.8837     0.05",
                  "     V1     V3          6        3.500        1.871        5.000        3.406     -5.595     "
                  "-0.9416     0.01",
                  "     V2     V3          5        3.600        2.074        4.400        3.435     -3.283     "
                  "-0.8844     0.05"}));
    // Each variable on the other: slope, intercept, standard error of
    // estimate, F on (1, n-2) and its probability (lm in R).
    const std::vector<std::string> equations = printed_after("CONSTANT TERM", 7, true);
    ASSERT_EQ(equations.size(), 7u);
    EXPECT_EQ(equations[3],
              "         V1         V3        -0.51724         6.08621         0.70405        31.30435   0.01");
    EXPECT_EQ(equations[4],
              "         V3         V1        -1.71429        11.00000         1.28174        31.30435   0.01");
    EXPECT_EQ(equations[5],
              "         V2         V3        -0.53390         5.94915         1.11740        10.77557   0.05");
    EXPECT_EQ(equations[6],
              "         V3         V2        -1.46512         9.67442         1.85104        10.77557   0.05");

    EXPECT_TRUE(was_printed(" The following correlations were significant at the 0.05 level"));
    EXPECT_EQ(printed_after("    X      Y      Coefficient", 4, true),
              (std::vector<std::string>{"", "     V1     V2       0.884       3.271       0.047",
                                        "     V1     V3      -0.942      -5.595       0.005",
                                        "     V2     V3      -0.884      -3.283       0.046"}));
}

TEST_F(CorrelationsTest, NoSignificantCorrelationAtAStrictLevel) {
    // Unweighted, pair-wise: the smallest p is 0.0050.
    run_command({"", "VARS=1-3 MATRIX=14 LEVEL=.001"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" ***** No correlations significant at level 0.00"));
}

TEST_F(CorrelationsTest, CasewiseUnweightedWithPartialCorrelations) {
    // Unweighted, case-wise: case 3 is dropped.
    run_command({"Case-wise", "VARS=1-3 DELETE=CASE MATRIX=15 PRINT=PART"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" 5 cases accepted"));
    EXPECT_TRUE(was_printed(" One case deleted for missing data"));
    const MatrixContents r = stored_matrix(15);
    EXPECT_EQ(r.cases, 5);
    EXPECT_NEAR(element(r, 2, 1), 0.8837209302, 1e-9);
    EXPECT_NEAR(element(r, 3, 1), -0.9897235075, 1e-9);
    EXPECT_NEAR(element(r, 3, 2), -0.8844337726, 1e-9);

    // Betas: row i predicts variable i (solve(R) in R: -P[i,g]/P[i,i]).
    EXPECT_EQ(printed_after(" STANDARDIZED PARTIAL REGRESSION COEFFICIENTS (BETAS)", 6),
              (std::vector<std::string>{"", "                        V1         V2         V3",
                                        "                  Item one   Item two Item three",
                                        " Item one    V1     0.0000     0.0385    -0.9557",
                                        " Item two    V2     0.4096     0.0000    -0.4790",
                                        " Item three  V3    -0.9502    -0.0447     0.0000"}));
    EXPECT_EQ(printed_after(" PARTIAL CORRELATIONS (Multiple R-squares on diagonal)", 6),
              (std::vector<std::string>{"", "                        V1         V2         V3",
                                        "                  Item one   Item two Item three",
                                        " Item one    V1     0.9799",
                                        " Item two    V2     0.1255     0.7857",
                                        " Item three  V3    -0.9530    -0.1464     0.9800"}));
    EXPECT_TRUE(was_printed(" Using matrix 15  CORRELATIONS"));
    EXPECT_FALSE(printed_containing("Inconsistent triplet"));
}

TEST_F(CorrelationsTest, CasewiseWeightedWithPartialCorrelations) {
    // Weighted by V4, case-wise: five cases with weights 1, 2, 3, 1, 2.
    run_command({"Case-wise, weighted", "VARS=1-3 WT=4 DELETE=CASE MATRIX=16 PRINT=PART"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" Weighting the data by variable V4"));
    EXPECT_TRUE(was_printed(" 5 cases accepted"));
    EXPECT_TRUE(was_printed(" One case deleted for missing data or invalid weights"));
    EXPECT_TRUE(was_printed(" The sum of weights is 9.000"));
    const MatrixContents r = stored_matrix(16);
    EXPECT_NEAR(element(r, 2, 1), 0.8891565076, 1e-9);
    EXPECT_NEAR(element(r, 3, 1), -0.9835280198, 1e-9);
    EXPECT_NEAR(element(r, 3, 2), -0.9092627475, 1e-9);

    // The weight is listed with the analysis variables.
    EXPECT_EQ(printed_after("Variable    Wtd. N", 4, true),
              (std::vector<std::string>{
                  "  Item one                     V1         9          3.778          1.884",
                  "  Item two                     V2         9          3.889          2.137",
                  "  Item three                   V3         9          4.000          3.073",
                  "  Case weight                  V4         9          2.111          0.824"}));
    EXPECT_EQ(printed_after(" PARTIAL CORRELATIONS (Multiple R-squares on diagonal)", 6),
              (std::vector<std::string>{"", "                        V1         V2         V3",
                                        "                  Item one   Item two Item three",
                                        " Item one    V1     0.9675",
                                        " Item two    V2    -0.0682     0.8276",
                                        " Item three  V3    -0.9191    -0.4201     0.9731"}));
}

TEST_F(CorrelationsTest, WeightedPairwiseUsesTheUnweightedNForT) {
    // Weighted by V4, pair-wise: r(V1,V3) over all six cases; t with the
    // unweighted n 6: t -5.749, p 0.0045.
    run_command({"", "VARS=1,3 WT=4 MATRIX=17 LEVEL=.05 PRINT=(PAIR,N)"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" T-values calculated using the smallest UNWEIGHTED n for each pair"));
    EXPECT_TRUE(was_printed(" PAIRED N(WEIGHTED)"));
    EXPECT_EQ(printed_after(" PAIRED STATISTICS", 3),
              (std::vector<std::string>{
                  "",
                  "      X      Y       Wtd. N     Mean X      StdDev X      Mean Y      StdDev Y    t-level   "
                  "     r       p(t)",
                  "     V1     V3         10        3.700        1.770        4.400        3.145     -5.749     "
                  "-0.9445     0.00"}));
    EXPECT_NEAR(element(stored_matrix(17), 2, 1), -0.9444745308, 1e-9);
}

TEST_F(CorrelationsTest, InvalidWeightsSkipTheirCases) {
    // Weighted by V4, pair-wise: a weight of 0 and a missing weight (blank
    // field, not a number) leave cases 1, 2, 4 and 6.
    write_text_data({" 1 2 9 1 1 1 4", " 2 1 7 2 1 2 4", " 399 8 0 1 3 4", " 4 5 3 3 2 4 4", " 5 4 2xx 2 5 4",
                     " 6 6 1 2 2 6 4"});
    run_command({"", "VARS=1,3 WT=4 MATRIX=18"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" 4 cases accepted"));
    EXPECT_TRUE(was_printed(" 2 cases deleted for missing data or invalid weights"));
    EXPECT_TRUE(was_printed(" The sum of weights is 8.000"));
}

TEST_F(CorrelationsTest, IdenticalVariablesArePerfectlyCorrelatedAndSignificant) {
    // Unweighted, pair-wise: V6 repeats V1.
    run_command({"", "VARS=1,6 MATRIX=19 LEVEL=.05 PRINT=PAIR"});
    ASSERT_FALSE(aborted());
    EXPECT_DOUBLE_EQ(element(stored_matrix(19), 2, 1), 1.0);
    EXPECT_TRUE(was_printed("     V1     V6          6        3.500        1.871        3.500        1.871 **********"
                            "      1.0000     0.00"));
    EXPECT_TRUE(was_printed("     V1     V6       1.000 ***********       0.000"));
}

TEST_F(CorrelationsTest, ConstantVariableLeavesCorrelationsUndefined) {
    // Unweighted, pair-wise: V7 is 4 in every case.
    run_command({"", "VARS=1,3,7 MATRIX=20 PRINT=PART"});
    ASSERT_FALSE(aborted());
    const MatrixContents r = stored_matrix(20);
    EXPECT_DOUBLE_EQ(element(r, 3, 1), 99.0);
    EXPECT_DOUBLE_EQ(element(r, 3, 2), 99.0);
    EXPECT_NEAR(element(r, 2, 1), -0.9416472309, 1e-9);
    EXPECT_TRUE(was_printed(" ***** Undefined correlation detected"));
    EXPECT_TRUE(was_printed(" Partial correlations can't be computed"));
    EXPECT_FALSE(printed_containing("(BETAS)"));
}

TEST_F(CorrelationsTest, DependentVariablesAreAnInconsistentTripletAndASingularMatrix) {
    // Unweighted, pair-wise: V1, V6 and V8 are perfectly correlated.
    run_command({"", "VARS=1,6,8 MATRIX=21 PRINT=PART"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" Inconsistent triplet: V1 V6 V8"));
    EXPECT_TRUE(was_printed(" ***** Matrix is singular"));
    EXPECT_TRUE(was_printed(" Partial correlations can't be computed"));
}

TEST_F(CorrelationsTest, TwoVariablesGiveThePartialEqualToR) {
    // Unweighted, case-wise on V1 and V3 alone (no case lacks either):
    // r -0.9416, its square 0.8867.
    run_command({"", "VARS=1,3 DELETE=CASE MATRIX=22 PRINT=PART"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" 6 cases accepted"));
    const auto betas = printed_after(" STANDARDIZED PARTIAL REGRESSION COEFFICIENTS (BETAS)", 5);
    ASSERT_EQ(betas.size(), 5u);
    EXPECT_EQ(betas[3], " Item one    V1     0.0000    -0.9416");
    EXPECT_EQ(betas[4], " Item three  V3    -0.9416     0.0000");
    const auto partials = printed_after(" PARTIAL CORRELATIONS (Multiple R-squares on diagonal)", 5);
    ASSERT_EQ(partials.size(), 5u);
    EXPECT_EQ(partials[3], " Item one    V1     0.8867");
    EXPECT_EQ(partials[4], " Item three  V3    -0.9416     0.8867");
}

TEST_F(CorrelationsTest, FewerThanThreeCasesIsNotEnoughData) {
    write_text_data({" 1 2 9 1 1 1 4", " 2 1 7 2 1 2 4"});
    run_command({"", "VARS=1-3 MATRIX=23"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" 2 cases accepted"));
    EXPECT_TRUE(was_printed(" ***** Not enough data."));
    EXPECT_FALSE(was_printed(" CORRELATIONS"));
}

TEST_F(CorrelationsTest, PartWholeCorrelationsInASecondPass) {
    // Unweighted; the part-whole pass always uses complete cases: each item
    // against the sum of the other two over cases 1, 2, 4, 5, 6.
    run_command({"", "VARS=1-3 MATRIX=24 PRINT=PW"});
    ASSERT_FALSE(aborted());
    EXPECT_EQ(printed_after(" PART-WHOLE CORRELATIONS", 5),
              (std::vector<std::string>{
                  "",
                  "      X      Y          N       Mean X      StdDev X      t-level        r        p(t)",
                  "     V1    WHOLE        5        3.600        2.074       -2.657     -0.8378    0.08",
                  "     V2    WHOLE        5        3.600        2.074       -2.825     -0.8525    0.07",
                  "     V3    WHOLE        5        4.400        3.435       -6.429     -0.9656    0.01"}));
    // The first pass is the usual one.
    EXPECT_NEAR(element(stored_matrix(24), 3, 1), -0.9416472309, 1e-9);
}

TEST_F(CorrelationsTest, PartWholeNeedsThreeVariables) {
    run_command({"", "VARS=1,3 MATRIX=25 PRINT=PW"});
    ASSERT_FALSE(aborted());
    EXPECT_FALSE(printed_containing("PART-WHOLE"));
}

TEST_F(CorrelationsTest, RepetitionGroupsGetConsecutiveMatrixNumbers) {
    // Unweighted, pair-wise, by V5: cases 1-3 (r -0.5) and 4-6 (r -1).
    run_command({"", "VARS=1,3 REPVAR=5 MATRIX=26 LEVEL=.05"});
    ASSERT_FALSE(aborted());
    EXPECT_NEAR(element(stored_matrix(26), 2, 1), -0.5, 1e-12);
    EXPECT_DOUBLE_EQ(element(stored_matrix(27), 2, 1), -1.0);
    EXPECT_TRUE(printed_containing("Repetition variable Group: 1"));
    EXPECT_TRUE(printed_containing("Repetition variable Group: 2"));
    EXPECT_TRUE(was_printed(" ***** No correlations significant at level 0.05"));
    EXPECT_TRUE(was_printed("     V1     V3      -1.000 ***********       0.000"));
}

TEST_F(CorrelationsTest, ASmallRepetitionGroupStillUsesItsMatrixNumber) {
    // Unweighted, pair-wise, by V5: cases 1-2, then 3-6 (r(V1,V3) -0.9135).
    write_text_data({" 1 2 9 1 1 1 4", " 2 1 7 2 1 2 4", " 399 8 1 2 3 4", " 4 5 3 3 2 4 4", " 5 4 2 1 2 5 4",
                     " 6 6 1 2 2 6 4"});
    run_command({"", "VARS=1,3 REPVAR=5 MATRIX=28"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" ***** Not enough data."));
    const MatrixContents r = stored_matrix(29);
    EXPECT_EQ(r.cases, 4);
    EXPECT_NEAR(element(r, 2, 1), -0.9135002784, 1e-9);
}

TEST_F(CorrelationsTest, RepetitionGroupsAtDefaultNumbersTakeAPairEach) {
    // Unweighted, pair-wise, by V5 (r -0.5, then -1): at the default numbers
    // group g keeps its correlations as 2g - 1 and its covariances as 2g,
    // whether the covariances are printed or only written.
    struct Case {
        const char* options;
        const char* unit;
        const char* written;  // the unit's file, as the last group wrote it
    };
    for (const Case& c : {Case{"VARS=1,3 REPVAR=5 PRINT=COV WRITE", "MATOUT", "MATRIX,3"},
                          Case{"VARS=1,3 REPVAR=5 CWRITE", "COVAR", "MATRIX,4"}}) {
        SCOPED_TRACE(c.options);
        const std::string file = path(std::string(c.unit) + ".mat");
        ASSERT_EQ(core::assign_file(c.unit, file), core::AssignStatus::Done);
        run_status() = core::RunStatus{};
        run_command({"", c.options});
        ASSERT_FALSE(aborted());
        EXPECT_EQ(test_support::read_records(file)[0], c.written);
        EXPECT_NEAR(element(stored_matrix(1), 2, 1), -0.5, 1e-12);
        EXPECT_DOUBLE_EQ(element(stored_matrix(3), 2, 1), -1.0);
        for (const int number : {2, 4}) EXPECT_EQ(stored_matrix(number).title.substr(0, 11), "COVARIANCES");
        EXPECT_NEAR(element(stored_matrix(2), 2, 1), -0.5, 1e-12);
    }
}

TEST_F(CorrelationsTest, RepetitionGroupsAtGivenNumbersMayNotOverwriteTheOtherMatrix) {
    // Given numbers step by one: group 2 would store its correlations as 2,
    // where group 1 keeps its covariances.
    ASSERT_EQ(core::assign_file("MATOUT", path("groups.mat")), core::AssignStatus::Done);
    run_command({"", "VARS=1,3 REPVAR=5 PRINT=COV WRITE MATRIX=1"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** Matrix 2 already holds another result of this run; choose MATRIX= "
                            "and CMATRIX= further apart"));
    const MatrixContents covariances = stored_matrix(2);
    EXPECT_EQ(covariances.title.substr(0, 11), "COVARIANCES");
    EXPECT_NEAR(element(covariances, 2, 1), -0.5, 1e-12);
    EXPECT_NEAR(element(stored_matrix(1), 2, 1), -0.5, 1e-12);
    EXPECT_EQ(test_support::read_records(path("groups.mat"))[0], "MATRIX,1");

    // The same the other way round: group 2's covariances would land on
    // group 1's correlations.
    const std::size_t from = printed().size();
    run_status() = core::RunStatus{};
    run_command({"", "VARS=1,3 REPVAR=5 MATRIX=31 CMATRIX=30"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(printed_containing(" ***** Matrix 31 already holds another result of this run", from));
}

TEST_F(CorrelationsTest, WriteAndCwriteProduceMatrixFiles) {
    ASSERT_EQ(core::assign_file("MATOUT", path("corr.mat")), core::AssignStatus::Done);
    ASSERT_EQ(core::assign_file("COVAR", path("cov.mat")), core::AssignStatus::Done);
    run_command({"", "VARS=1-3 MATRIX=32 WRITE CMATRIX=33 CWRITE"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" Assigning number 33 to the covariance matrix"));
    const std::vector<std::string> lines = test_support::read_records(path("corr.mat"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "MATRIX,32");
    EXPECT_EQ(lines[3], "NAMES,V1 Item one,V2 Item two,V3 Item three");

    // The text files read back as matrices.
    ASSERT_EQ(core::assign_file("MATIN", path("corr.mat")), core::AssignStatus::Done);
    MatrixContents r;
    EXPECT_EQ(core::read_matrix_file("MATIN", 32, "N2", r, true), 6);
    ASSERT_FALSE(aborted());
    EXPECT_NEAR(element(r, 3, 1), -0.9416472309, 1e-8);
    EXPECT_EQ(r.cases, 6);
    ASSERT_EQ(core::assign_file("MATIN", path("cov.mat")), core::AssignStatus::Done);
    MatrixContents cov;
    core::read_matrix_file("MATIN", 33, "N2", cov, true);
    ASSERT_FALSE(aborted());
    EXPECT_NEAR(element(cov, 3, 2), -6.3, 1e-7);
}

TEST_F(CorrelationsTest, VarsAllTakesEveryVariable) {
    run_command({"", "VARS=ALL MATRIX=34"});
    ASSERT_FALSE(aborted());
    const MatrixContents r = stored_matrix(34);
    EXPECT_EQ(r.row_numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_DOUBLE_EQ(element(r, 6, 1), 1.0);
    EXPECT_DOUBLE_EQ(element(r, 7, 1), 99.0);
}

// ---- far from 0 and near a perfect fit --------------------------------------

// X near 1E8 with a spread of about 1; the first case has X 0 and Y missing
// (its MD1 code 999), so that X's first value lies far from the pair's.
const std::vector<std::string> kFarFirstCase = {
    "           0.000       999.000", "   100000000.512        50.412", "   100000001.377        51.106",
    "    99999999.645        49.581", "   100000000.003        50.227", "    99999998.918        48.890",
    "   100000001.904        51.634", "   100000000.260        49.973", "    99999999.231        49.458"};

TEST_F(CorrelationsTest, PairSumsAreTakenAboutThePairsOwnCases) {
    // Pair-wise the pair V1, V2 has the cases case-wise deletion keeps: the
    // same sums, the same figures and the same stored r.
    write_dictionary({{1, 'D', 1, 16, 3, 1500000000, 1600000000, "Far"}, {2, 'D', 17, 14, 3, 999, 1600000000, "Near"}});
    write_text_data(kFarFirstCase);
    const auto paired_row = [&](const std::string& deletion, int matrix) {
        run_command({"", "VARS=1,2 PRINT=(PAIR,REGR) MATRIX=" + std::to_string(matrix) + deletion});
        EXPECT_FALSE(aborted());
        std::vector<std::string> rows = printed_after("PAIRED STATISTICS", 3, true);
        const std::vector<std::string> lines = printed_after("CONSTANT TERM", 4, true);
        rows.insert(rows.end(), lines.begin(), lines.end());
        return rows;
    };
    const std::vector<std::string> pair_wise = paired_row("", 60);
    EXPECT_EQ(pair_wise, paired_row(" DELETE=CASE", 61));
    EXPECT_DOUBLE_EQ(element(stored_matrix(60), 2, 1), element(stored_matrix(61), 2, 1));
    // R on the eight cases (cor.test): means 100000000.23125 and 50.160125,
    // sd 1.0220005 and 0.8953450, r 0.9849708, t 13.968620 (F its square).
    ASSERT_EQ(pair_wise.size(), 7u);
    EXPECT_EQ(pair_wise[2],
              "     V1     V2          8 100000000.231        1.022       50.160        0.895     13.969      "
              "0.9850     0.00");
}

TEST_F(CorrelationsTest, NearAPerfectFitTAndFComeFromTheResiduals) {
    // r rounds to 1 and 1 - r^2 from the sums has no digit left: the cases
    // read again give it, and t is the square root of F. Exact for the
    // values as written (rational arithmetic of the decimals): t
    // 61237243569.579, F 3.75E21 (2^26 = 67108864 was rounding noise; the
    // doubles nearest the decimals would give t 61237238502.788).
    write_dictionary({{1, 'D', 1, 16, 10}, {2, 'D', 17, 16, 10}});
    write_text_data({"    1.0000000000    1.0000000000", "    2.0000000000    2.0000000000",
                     "    3.0000000000    3.0000000001", "    4.0000000000    4.0000000000",
                     "    5.0000000000    5.0000000000"});
    run_command({"", "VARS=1,2 PRINT=(PAIR,REGR) MATRIX=62"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_containing(" 61237243569.579      1.0000     0.00"));
    EXPECT_TRUE(printed_containing("0.00000 3750000000000000000000.00000   0.00"));
}

TEST_F(CorrelationsTest, ALargeSlopeWidensItsColumnAfterTheHeadings) {
    // Y on X has a slope of 2E9: its column widens by one, and its heading
    // with it, after "INDEPENDENT" on the first line.
    write_dictionary({{1, 'D', 1, 8, 2}, {2, 'D', 9, 16, 1}});
    write_text_data({"    0.05     100000000.0", "    0.10     200000003.0", "    0.15     299999998.0",
                     "    0.20     400000001.0"});
    run_command({"", "VARS=1,2 PRINT=REGR MATRIX=63"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed_after("REGRESSION EQUATIONS FOR RAW SCORES", 6, true);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "    DEPENDENT  INDEPENDENT   REGRESSION");
    EXPECT_EQ(lines[2].substr(0, 40), "    VARIABLE    VARIABLE     COEFFICIENT");
    EXPECT_EQ(lines[5].substr(0, 39), "         V2         V1 1999999996.00000");
}

}  // namespace
}  // namespace kalv::descriptive
