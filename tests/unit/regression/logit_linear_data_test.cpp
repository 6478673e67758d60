// LOGIT_LINEAR's data pass: the outcome, the case records, the deletions for
// missing data and weights, the starting coefficients (least squares or
// MATIN) and the refusals of singular or separated data. The independent
// values come from R (tests/e2e/logit_linear_front/SOURCE.md).
#include "logit_linear_test_fixture.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// The expected values are typed with nine or more decimals, so this absolute bound tests the first
// six decimals and leaves the rounding of the literals out of it (1/3 typed to nine decimals is
// off by about 3E-10).
constexpr double kTolerance = 5e-7;

// The size check comes first because the loop indexes both vectors by the expected length. A fatal
// failure here returns from this helper alone, so the calling test goes on. The index after the
// label tells which element differed.
void expect_near(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(actual[k], expected[k], kTolerance) << what << " " << k;
}

class LogitDataTest : public LogitLinearTest {};

TEST_F(LogitDataTest, OutcomeAndRecordsOfEachAcceptedCase) {
    write_voting();
    // The last code of the description, 3, is the reference: it gets no column. A record is
    // therefore the outcome, AGE, and the indicators of regions 1 and 2, four values in all, and a
    // case of region 3 has 0 in both indicators.
    pass({"Records", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().CasesAccepted, 24);
    EXPECT_EQ(state().RecordLength(), 4);
    // Fatal on purpose: the loop below indexes 24 records.
    ASSERT_EQ(work().Records.size(), 24u);
    double yes = 0;
    for (int r = 0; r < 24; ++r) {
        const VotingCase& c = kVotingCases[static_cast<std::size_t>(r)];
        const double* record = work().Records[static_cast<std::size_t>(r)];
        // Only a dependent value of exactly 1 is Y = 1.
        EXPECT_EQ(record[0], c.voted == 1 ? 1.0 : 0.0) << r;
        EXPECT_EQ(record[1], c.age) << r;
        EXPECT_EQ(record[2], c.region == 1 ? 1.0 : 0.0) << r;
        EXPECT_EQ(record[3], c.region == 2 ? 1.0 : 0.0) << r;
        yes += record[0];
    }
    // Counted from the records themselves and then compared with the total the pass keeps, so the
    // two cannot drift apart. 12 of 24 cases also gives the outcome mean of 0.5 that the starting
    // coefficients rest on.
    EXPECT_EQ(yes, 12);
    EXPECT_EQ(state().WeightedYes, 12);
    // Names are padded with blanks to a fixed width and compared with the padding. Position 0
    // names the constant, while the same position of a record holds the outcome; position 3 is the
    // second REGION indicator.
    EXPECT_EQ(work().Names[0], "Constant                ");
    EXPECT_EQ(work().Names[3], "REGION                  ");
}

TEST_F(LogitDataTest, WeightedRecordsCarryTheWeightLast) {
    write_voting();
    // The weight, V4, follows the outcome, AGE and two indicators, so it sits at index 4 and the
    // record grows from 4 to 5 values. The predictor columns keep their places.
    pass({"Weighted", "DEPV=1 VARS=V2,V3 LOGIT CAT SWEIGHT=4", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().RecordLength(), 5);
    ASSERT_EQ(work().Records.size(), 24u);
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(work().Records[static_cast<std::size_t>(r)][4], kVotingCases[static_cast<std::size_t>(r)].weight);
    EXPECT_DOUBLE_EQ(state().SumOfWeights, 46.0);
}

// The two starts are tied by the outcome's mean p = 0.5. The slopes of the logit start are the
// linear ones divided by p(1-p) = 0.25: 0.01408527 * 4 = 0.05634107. The constant is (0.45715731 -
// 0.5) * 4 = -0.17137075, as the logit of 0.5 adds nothing.
TEST_F(LogitDataTest, StartingCoefficientsOfBothModels) {
    write_voting();
    pass({"Logit start", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    expect_near(work().Means, {0.5, 41.083333333, 1.0 / 3, 1.0 / 3}, "means");
    // The deviations divide by the number of cases, not by one less: an indicator with mean 1/3
    // gives sqrt(1/3 * 2/3) = 0.4714, and the outcome sqrt(0.5 * 0.5) = 0.5.
    expect_near(work().Deviations, {0.5, 10.0578189595, 0.4714045208, 0.4714045208}, "deviations");
    expect_near(work().Coefficients, {-0.17137075013, 0.05634106854, 0.74649217485, -0.23237992445}, "logit");
    free_both_sets();
    core::close_statement_unit(core::kMainRunfileUnit);

    // Both passes work on the same state object, so it goes back to its defaults before the second
    // model; otherwise values of the LOGIT pass could reach the LINEAR one.
    logit_linear_state() = LogitLinearState{};
    pass({"Linear start", "DEPV=1 VARS=V2,V3 LINEAR CAT", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    expect_near(work().Coefficients, {0.45715731247, 0.01408526713, 0.18662304371, -0.05809498111}, "linear");
    // The first step of the constant: the start less the outcome's mean.
    EXPECT_NEAR(work().InitialStep[0], 0.45715731247 - 0.5, kTolerance);
    // The other steps are the coefficients themselves, with nothing subtracted: only the constant
    // is measured from the mean of the outcome.
    expect_near({work().InitialStep.begin() + 1, work().InitialStep.end()},
                {0.01408526713, 0.18662304371, -0.05809498111}, "step");
}

TEST_F(LogitDataTest, AgesFarFromZeroGiveTheSameStart) {
    // AGE + 1E8: the start and the deviation are those of the ages
    // themselves, the mean moves by the constant.
    write_dictionary({core::TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "VOTED"),
                      core::TestVariable(2, 'C', 3, 10, 0, 1500000000, 1600000000, "AGE"),
                      core::TestVariable(3, 'C', 14, 1, 0, 1500000000, 1600000000, "REGION")});
    std::vector<std::string> lines;
    for (const VotingCase& c : kVotingCases) {
        char line[32];
        // The layout must match the dictionary above: one digit in column 1, AGE right-justified
        // in columns 3 to 12, REGION in column 14. The shifted ages have nine digits, so the
        // ten-column field never overflows and REGION stays in place.
        std::snprintf(line, sizeof line, "%d %10d %d", c.voted, 100000000 + c.age, c.region);
        lines.emplace_back(line);
    }
    write_text_data(lines);
    pass({"Logit start", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    // Near 1E8 neighbouring doubles lie about 1.5E-8 apart, so a bound of 1e-6 is still meaningful
    // at this size.
    EXPECT_NEAR(work().Means[1], 100000041.083333333, 1e-6);
    // A squared age is about 1E16 here, where doubles step by 2, and the variance looked for is
    // only about 101. Sums of raw squares would lose it, so the pass has to keep its sums about a
    // value near the data.
    EXPECT_NEAR(work().Deviations[1], 10.0578189595, kTolerance);
    expect_near(work().Coefficients, {-0.17137075013, 0.05634106854, 0.74649217485, -0.23237992445}, "logit");
}

TEST_F(LogitDataTest, SampleAndPopulationWeightsInTheStart) {
    write_voting();
    pass({"Sample", "DEPV=1 VARS=V2,V3 LINEAR CAT SWEIGHT=4", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    // Weighted least squares, the constant at the weighted mean of V2.
    expect_near(work().Coefficients, {0.368444402491, 0.012392351896, 0.263614073067, 0.006084149339}, "sample");
    EXPECT_NEAR(work().Means[1], 40.58695652, kTolerance);
    // With sample weights the count of Y = 1 is a sum of weights: 21 of the 46.
    EXPECT_DOUBLE_EQ(state().WeightedYes, 21.0);
    free_both_sets();
    core::close_statement_unit(core::kMainRunfileUnit);

    logit_linear_state() = LogitLinearState{};
    // The slopes are those of the unweighted LINEAR start; only the constant moves, as it is taken
    // at the weighted mean age. That mean is 40.58696 against 41.08333, so the constant becomes
    // 0.45715731 + 0.01408527 * (40.58696 - 41.08333) = 0.4501657.
    pass({"Population", "DEPV=1 VARS=V2,V3 LINEAR CAT PWEIGHT=4", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    // Unweighted least squares about the population means.
    expect_near(work().Coefficients, {0.45016571248, 0.01408526713, 0.18662304371, -0.05809498111}, "population");
    // The weighted share of Y = 1, 21 / 46. The means and deviations are weighted although the
    // least squares fit is not.
    EXPECT_NEAR(work().Means[0], 0.4565217391, kTolerance);
    EXPECT_NEAR(work().Deviations[1], 10.91384459, kTolerance);
    // Unlike the sample weights above, population weights leave this a plain count of cases, 12,
    // while the sum of weights is still 46. Code that divides one by the other must know which
    // kind is in force.
    EXPECT_DOUBLE_EQ(state().WeightedYes, 12.0);
    EXPECT_DOUBLE_EQ(state().SumOfWeights, 46.0);
}

TEST_F(LogitDataTest, StartFromAMatrixOfTheCommandsOwnLayout) {
    write_voting();
    write_file("beta.mat",
               "MATRIX,5\r\nTITLE,Logit run\r\nCASES,24\r\nNAMES,V1 Constant,V2 AGE,V3 REGION,V3 REGION\r\n"
               "V1 Vector variable, -2.7148404, 0.61492228E-01, 0.81012149, -0.26399543\r\n");
    // The assignment has to precede the pass, which reads the starting values through MATIN.
    // MATRIX=5 in the options selects the matrix by the number on the file's first line.
    ASSERT_EQ(core::assign_file("MATIN", path("beta.mat")), core::AssignStatus::Done);
    pass({"Matrix", "DEPV=1 VARS=V2,V3 LOGIT CAT MATRIX=5", "V3(1,2,3)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Using matrix 5  Logit run"));
    // The raw constant moves to the mean of V2; no logit transform follows.
    expect_near(work().Coefficients, {-0.1885349, 0.061492228, 0.81012149, -0.26399543}, "matrix");
    // The constant was given, not estimated, so it has no first step, unlike the least squares
    // start above.
    EXPECT_EQ(work().InitialStep[0], 0.0);
    EXPECT_EQ(state().Options.MatrixTitle, "Logit run");
}

// The deletions, on six cases that leave the outcomes unseparated and one
// more that holds the value tried.
class LogitMissingDataTest : public LogitLinearTest {
protected:
    // The defaults lie far above every value written, so a variable left at them loses no case to
    // its missing-data codes under either option.
    struct Codes {
        int md1 = 1500000000;
        int md2 = 1600000000;
    };
    // The values of the seventh case come as text so that a row can hold something that is not a
    // number, such as "abc".
    void write_cases(Codes dependent, Codes predictor, Codes weight, const std::string& y, const std::string& x,
                     const std::string& w) {
        // Three fields of 12 columns, starting at 1, 13 and 25. The format below pads to 12 but
        // does not cut, so a longer text would shift the fields after it.
        write_dictionary({core::TestVariable(1, 'C', 1, 12, 0, dependent.md1, dependent.md2, "Y"),
                          core::TestVariable(2, 'C', 13, 12, 0, predictor.md1, predictor.md2, "X"),
                          core::TestVariable(3, 'C', 25, 12, 0, weight.md1, weight.md2, "W")});
        std::vector<std::string> lines;
        const auto line = [](const std::string& a, const std::string& b, const std::string& c) {
            char text[64];
            std::snprintf(text, sizeof text, "%12s%12s%12s", a.c_str(), b.c_str(), c.c_str());
            return std::string(text);
        };
        // Each outcome occurs once at X = 1, 2 and 3. The ranges of the two outcomes coincide, so
        // these six still give a start when the seventh case is deleted.
        for (const auto& [a, b] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {1, 3}, {2, 1}, {1, 2}, {2, 3}})
            lines.push_back(line(std::to_string(a), std::to_string(b), "1"));
        lines.push_back(line(y, x, w));
        write_text_data(lines);
    }
};

TEST_F(LogitMissingDataTest, DeletionsOfPredictorsDependentAndWeight) {
    struct Case {
        std::string options;
        Codes dependent, predictor, weight;
        std::string y, x, w;
        int deleted;
    };
    const Codes blank;
    // MD1 deletes on equality: 98 goes, 97 stays. MD2 is a bound whose direction follows its sign:
    // with 5, the values 5 and 6 go and 4 stays; with 0, the values 0 and -1 go and 1 stays; with
    // -5, the value -5 goes and -4 stays. Text that is no number is deleted too. Without a
    // deletion option the code 98 is kept, but a weight of 0, below 0 or equal to its MD1 is
    // deleted with no option at all.
    const Case cases[] = {
        {"DELETE=MD1", blank, {98, 1600000000}, blank, "1", "98", "1", 1},
        {"DELETE=MD1", blank, {98, 1600000000}, blank, "1", "97", "1", 0},
        {"DELETE=MD1", blank, {98, 1600000000}, blank, "1", "abc", "1", 1},
        {"DELETE=MD2", blank, {1500000000, 5}, blank, "1", "5", "1", 1},
        {"DELETE=MD2", blank, {1500000000, 5}, blank, "1", "6", "1", 1},
        {"DELETE=MD2", blank, {1500000000, 5}, blank, "1", "4", "1", 0},
        {"DELETE=MD2", blank, {1500000000, 0}, blank, "1", "0", "1", 1},
        {"DELETE=MD2", blank, {1500000000, 0}, blank, "1", "-1", "1", 1},
        {"DELETE=MD2", blank, {1500000000, 0}, blank, "1", "1", "1", 0},
        {"DELETE=MD2", blank, {1500000000, -5}, blank, "1", "-5", "1", 1},
        {"DELETE=MD2", blank, {1500000000, -5}, blank, "1", "-4", "1", 0},
        {"DELETE=(MD1,MD2)", blank, {98, 5}, blank, "1", "98", "1", 1},
        {"DELETE=(MD1,MD2)", blank, {98, 5}, blank, "1", "7", "1", 1},
        {"DDELETE=MD2", {1500000000, 0}, blank, blank, "1", "2", "1", 0},
        {"DDELETE=MD2", {1500000000, 0}, blank, blank, "0", "2", "1", 1},
        {"DDELETE=MD1", {9, 1600000000}, blank, blank, "9", "2", "1", 1},
        {"", blank, {98, 1600000000}, blank, "1", "98", "1", 0},
        {"SWEIGHT=3", blank, blank, {1500000000, 0}, "1", "2", "2", 0},
        {"SWEIGHT=3", blank, blank, blank, "1", "2", "0", 1},
        {"SWEIGHT=3", blank, blank, blank, "1", "2", "-1", 1},
        {"SWEIGHT=3", blank, blank, {9, 1600000000}, "1", "2", "9", 1},
    };
    int deletion_lines = 0;  // the print file keeps every run's lines
    for (const Case& c : cases) {
        const std::string what = c.options + " value " + c.y + "/" + c.x + "/" + c.w;
        logit_linear_state() = LogitLinearState{};
        write_cases(c.dependent, c.predictor, c.weight, c.y, c.x, c.w);
        pass({"Deletions", "DEPV=1 VARS=V2 LINEAR " + c.options});
        EXPECT_EQ(state().CasesDeleted, c.deleted) << what;
        EXPECT_EQ(state().CasesAccepted, 7 - c.deleted) << what;
        deletion_lines += c.deleted;
        // The print file grows through all rows, so the expected number is a running sum, not the
        // row's own count.
        EXPECT_EQ(count_lines(" One case deleted for missing data"), deletion_lines) << what;
        free_both_sets();
        core::close_statement_unit(core::kMainRunfileUnit);
        // An abort in one row must not carry over and stop the rows after it.
        core::run_status() = core::RunStatus{};
    }
}

TEST_F(LogitDataTest, ACategoryWithoutCasesLeavesTheStartSingular) {
    write_voting();
    // Code 4 is described but no case has it, so its indicator is 0 throughout. A column without
    // variation makes the matrix of the least squares start singular, and the command ends there.
    run({"Singular", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(1,2,4,3)"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" **** Initial matrix could not be inverted"));
}

TEST_F(LogitDataTest, APredictorThatSeparatesTheOutcomes) {
    write_dictionary({core::TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "OUTCOME"),
                      core::TestVariable(2, 'C', 3, 1, 0, 1500000000, 1600000000, "SCORE")});
    // An outcome of 2 counts as Y = 0. Its scores run from 1 to 3 and those of Y = 1 from 5 to 7,
    // so the ranges do not meet and any cut between 3 and 5 predicts every case.
    write_text_data({"1 5", "1 6", "1 7", "2 1", "2 2", "2 3"});
    run({"Separated", "DEPV=1 VARS=V2 LOGIT"});
    EXPECT_TRUE(core::aborted());
    const std::vector<std::string> lines = printed();
    const auto message = std::find(
        lines.begin(), lines.end(),
        " Computation not possible due to to perfect association of Y with CATEGORY 0 OF VARIABLE V2  SCORE");
    ASSERT_NE(message, lines.end());
    // The four lines after the message are a blank, a heading and the score range of each outcome.
    // The check before this one is fatal because these iterators are valid only when the message
    // was found.
    EXPECT_EQ(std::vector<std::string>(message + 1, message + 5),
              (std::vector<std::string>{"", "             MIN            MAX", " Y=1    5.00000        7.00000",
                                        " Y=0    1.00000        3.00000"}));
}

TEST_F(LogitDataTest, OneOutcomeOnlyNamesThePlainPredictorAndTheReferenceCategory) {
    write_voting();
    // The filter keeps only cases with Y = 1. The message for V2 does not stop the scan: V3 is
    // reported as well, through its reference category. A predictor without categories is shown as
    // category 0.
    run({"INCLUDE V1=1", "Yes only", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(1,2,3)"});
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(lines_starting(" Computation not possible"),
              (std::vector<std::string>{
                  " Computation not possible due to to perfect association of Y with CATEGORY 0 OF VARIABLE V2  AGE",
                  " Computation not possible due to to perfect association of Y with CATEGORY 3 OF VARIABLE V3  REGION"}));
}

TEST_F(LogitDataTest, ACategoryOfOneCase) {
    std::vector<VotingCase> cases = kVotingCases;
    cases.push_back({1, 40, 4, 1, 1});
    write_voting(cases);
    // Region 4 has the one added case, so its outcome is known from its category. The message
    // gives the position in the description, not the code: 4 is listed first and is reported as
    // CATEGORY 1.
    run({"One case", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(4,1,2,3)"});
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(lines_starting(" Computation not possible"),
              (std::vector<std::string>{
                  " Computation not possible due to to perfect association of Y with CATEGORY 1 OF VARIABLE V3  REGION"}));
}

TEST_F(LogitDataTest, PopulationWeightsCountTheReferenceCategoryByWeight) {
    // The categories' weighted counts against the unweighted count of Y = 1
    // would find a reference category without Y = 1 cases here.
    write_voting();
    pass({"Population", "DEPV=1 VARS=V2,V3 LOGIT CAT PWEIGHT=4", "V3(1,2,3)"});
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(lines_starting(" Computation not possible").empty());
}

TEST_F(LogitDataTest, InvertLeadingPivotsInvertsTheLeadingBlock) {
    // Packed upper triangle of [[4, 2, 9], [2, 3, 9], [9, 9, 9]]; the block is 2 x 2.
    std::vector<double> packed = {4, 2, 3, 9, 9, 9};
    // The triangle is packed by columns: 4, then 2 3, then 9 9 9. The inverse replaces the leading
    // block in place. The determinant is 8, so the first three values become 0.375, -0.25 and 0.5.
    ASSERT_TRUE(invert_leading_pivots(packed, 2));
    const double det = 4 * 3 - 2 * 2;
    EXPECT_NEAR(packed[0], 3 / det, 1e-15);
    EXPECT_NEAR(packed[1], -2 / det, 1e-15);
    EXPECT_NEAR(packed[2], 4 / det, 1e-15);
    // [[1, 1], [1, 1]] has determinant 0, and the refusal is told by the return value.
    std::vector<double> singular = {1, 1, 1};
    EXPECT_FALSE(invert_leading_pivots(singular, 2));
}

}  // namespace
}  // namespace kalv::regression
