// Factor score coefficients and the SCORES file. The numbers are R's
// (scale(X) %*% solve(R, F); tests/e2e/factor_rotations/SOURCE.md).
#include "factor_test_fixture.h"

#include "core/text/field_format.h"
#include "factor/factor_analysis/factor_work.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalv::factor {
namespace {

// Checks the score coefficients in the listing and the recode statements written to the SCORES
// file, both through full command runs and by calling factor_score_set_lines directly. A command
// test assigns the file with assign_scores(), runs the command and reads the result back with
// scores_lines(). The listing shows the standard form, then the raw form, whose coefficients and
// constant become the statements. Further tests cover the conditions under which statements or
// coefficients are left out, and an abort that must leave an existing file unchanged.
class FactorScoresTest : public FactorCommandTest {
protected:
    std::vector<std::string> scores_lines() const {
        std::vector<std::string> lines;
        const std::string text = contents("scores.rec");
        std::size_t start = 0;
        // Each CR LF ends a line and is skipped by the step of 2. Text after the last CR LF is not
        // returned, so an unterminated last line shows up as a missing one.
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    void assign_scores() {
        // Removing the file first means that its existence after a run can only come from that
        // run. A test that needs old contents has to write them after this call.
        std::filesystem::remove(path("scores.rec"));
        ASSERT_EQ(core::assign_file("SCORES", path("scores.rec")), core::AssignStatus::Done);
    }
};

TEST_F(FactorScoresTest, TwoTestsGiveOneScore) {
    assign_matrix(kTwoTests);
    assign_scores();
    run({"Two tests", "M=5", "VARS=V1-V2 KAISER SCORES=101"});
    ASSERT_FALSE(core::aborted());
    // With r = 0.6 the first eigenvalue is 1.6 and both loadings are sqrt(0.8) = 0.89443, so each
    // coefficient is 0.89443 / 1.6 = 0.55902. The raw form divides by the deviations, 0.55902 / 2
    // = 0.27951 and 0.55902 / 5 = 0.11180, and the constant takes off the means: -(0.27951 * 10 +
    // 0.11180 * 20) = -5.03115.
    EXPECT_TRUE(printed_in_order({
        " FACTOR SCORE COEFFICIENTS",
        "   (Standard Score Form)",
        " TEST A  V1      0.55902",
        " TEST B  V2      0.55902",
        "             Squared Multiple      Multiple",
        "  Factor        Correlation       Correlation",
        "      1          1.000000          1.000000",
        " FACTOR SCORE COEFFICIENTS",
        "     (Raw Score Form)",
        " TEST A  V1      0.27951",
        " TEST B  V2      0.11180",
        " Constant Term         -5.03115",
        " Factor Scoring Statements assigned RECODE 1",
    }));
    // The statements carry nine significant digits where the listing has five decimals. The score
    // starts as the constant and each later line adds one term, so their order matters.
    EXPECT_EQ(scores_lines(), (std::vector<std::string>{"RECODE", " RECODE=1   ", " IF MDATA(V1,V2) THEN REJECT",
                                                        " NAME R101' FACTOR 1               '  ",
                                                        " R101=-5.03115295", " R101=R101+0.279508497*V1",
                                                        " R101=R101+0.111803399*V2", "END"}));
}

TEST_F(FactorScoresTest, EverySolutionAppendsItsSet) {
    assign_scores();
    run({"Scores", "", "VARS=V1-V5 KAISER SCORES=101 VARIMAX=(SCORES=201)"});
    ASSERT_FALSE(core::aborted());
    // The varimax coefficients are the unrotated ones times the same transformation as the
    // loadings: for V1, 0.13284 * 0.82665 turned negative plus 0.59564 * 0.56272 gives 0.22537.
    EXPECT_TRUE(printed_in_order({
        " WORDS    V1     -0.13284     -0.59564",
        " READING  V2     -0.26739     -0.30353",
        " MIXED    V3     -0.31021     -0.06962",
        " BLOCKS   V4     -0.25931      0.39451",
        " MAZES    V5     -0.28319      0.28100",
        "      1          1.000000          1.000000",
        "      2          1.000000          1.000000",
        " Factor Scoring Statements assigned RECODE 1",
        " VARIMAX FACTOR ROTATION",
        " WORDS    V1      0.22537     -0.56713",
        " READING  V2     -0.05023     -0.40137",
        " MIXED    V3     -0.21726     -0.23211",
        " BLOCKS   V4     -0.43635      0.18020",
        " MAZES    V5     -0.39223      0.07293",
        "      1          1.000000          1.000000",
        "      2          1.000000          1.000000",
        " Factor Scoring Statements assigned RECODE 2",
    }));
    // Each solution numbers its factors upward from its own SCORES value, R101 and R102, then R201
    // and R202. An indented END separates the sets, while the one in the first column closes the
    // file and stands in place of the last set's own.
    const std::vector<std::string> expected = {
        "RECODE",
        " RECODE=1   ",
        " IF MDATA(V1,V2,V3,V4,V5) THEN REJECT",
        " NAME R101' FACTOR 1               '  ",
        " R101=3.84106556",
        " R101=R101-0.071785158*V1",
        " R101=R101-0.142615225*V2",
        " R101=R101-0.142335356*V3",
        " R101=R101-0.149900005*V4",
        " R101=R101-0.191723677*V5",
        " NAME R102' FACTOR 2               '  ",
        " R102=0.317437456",
        " R102=R102-0.321883247*V1",
        " R102=R102-0.161892562*V2",
        " R102=R102-0.0319417037*V3",
        " R102=R102+0.228056171*V4",
        " R102=R102+0.190240445*V5",
        " END",
        " RECODE=2   ",
        " IF MDATA(V1,V2,V3,V4,V5) THEN REJECT",
        " NAME R201' FACTOR 1               '  ",
        " R201=2.99657893",
        " R201=R201+0.121789135*V1",
        " R201=R201-0.0267923324*V2",
        " R201=R201-0.0996869331*V3",
        " R201=R201-0.25224625*V4",
        " R201=R201-0.265540018*V5",
        " NAME R202' FACTOR 2               '  ",
        " R202=2.42385351",
        " R202=R202-0.30647894*V1",
        " R202=R202-0.214080534*V2",
        " R202=R202-0.10649949*V3",
        " R202=R202+0.104170331*V4",
        " R202=R202+0.0493750364*V5",
        "END",
    };
    EXPECT_EQ(scores_lines(), expected);

    // R=3 on the option line numbers the sets from 4 (a matrix needs no
    // compiled set 3).
    restart();
    assign_matrix(kSixTests);
    assign_scores();
    run({"Scores", "M=6 R=3", "VARS=V1-V6 KAISER SCORES=101 VARIMAX=(SCORES=201)"});
    EXPECT_TRUE(printed_in_order({" Factor Scoring Statements assigned RECODE 4",
                                  " Factor Scoring Statements assigned RECODE 5"}));
    EXPECT_EQ(scores_lines()[1], " RECODE=4   ");
}

TEST_F(FactorScoresTest, IteratedCommunalitiesGiveMultipleCorrelationsBelowOne) {
    run({"Axes", "", "VARS=V1-V5 KAISER COMM=(SMR,MAXC=25)"});
    ASSERT_FALSE(core::aborted());
    // The second column is the square root of the first: 0.976375^2 = 0.953308. The table appears
    // without SCORES, which is needed for the statements but not for the coefficients.
    EXPECT_TRUE(printed_in_order({"      1          0.953308          0.976375",
                                  "      2          0.895945          0.946544"}));
}

TEST_F(FactorScoresTest, SetLayout) {
    // 51 variables, the 12th of them recode variable 12: two missing-data
    // statements, the first continued; zero coefficients read "+".
    std::vector<int> variables;
    // A negative number marks a recode variable, written R12 instead of V12.
    for (int v = 1; v <= 51; ++v) variables.push_back(v == 12 ? -12 : v);
    ColumnMatrix raw(51, 1);
    raw(2, 1) = -0.5;
    raw(12, 1) = 1.25;
    const std::vector<std::string> labels = {core::format_text(" FACTOR 1", kLabelLength)};
    const std::vector<double> constants = {0.0};
    const std::vector<double> means(51, 1.0);
    // The set number is 7 and the first score variable R300. One MDATA list takes 50 variables, so
    // the 51st opens a second statement; a trailing "-" marks a list that continues on the next
    // line.
    const std::vector<std::string> lines = factor_score_set_lines(7, variables, labels, raw, constants, means, 300);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], " RECODE=7   ");
    EXPECT_EQ(lines[1], " IF MDATA(V1,V2,V3,V4,V5,V6,V7,V8,V9,V10,V11,R12,V13,V14,V15,V16,V17,V18,-");
    EXPECT_EQ(lines[2], "          V19,V20,V21,V22,V23,V24,V25,V26,V27,V28,V29,V30,V31,V32,V33,V34,-");
    EXPECT_EQ(lines[3], "          V35,V36,V37,V38,V39,V40,V41,V42,V43,V44,V45,V46,V47,V48,V49,V50) THEN REJECT");
    EXPECT_EQ(lines[4], " IF MDATA(V51) THEN REJECT");
    EXPECT_EQ(lines[5], " NAME R300' FACTOR 1               '  ");
    EXPECT_EQ(lines[6], " R300=0");
    EXPECT_EQ(lines[7], " R300=R300+0*V1");
    EXPECT_EQ(lines[8], " R300=R300-0.5*V2");
    // Seven lines come before the terms, so the term of the k-th variable is at index 6 + k: 18
    // for the 12th.
    EXPECT_EQ(lines[18], " R300=R300+1.25*R12");
    EXPECT_EQ(lines.size(), 7u + 51u);
}

TEST_F(FactorScoresTest, LargeTermsAreWrittenWithEveryDigit) {
    // A variable near 1E8: its term and the constant that cancels it keep
    // every digit, or the score would lose its own; small terms keep nine.
    ColumnMatrix raw(2, 1);
    raw(1, 1) = 0.123456789012345;
    raw(2, 1) = -0.987654321012345;
    const std::vector<int> variables = {1, 2};
    const std::vector<std::string> labels = {core::format_text(" FACTOR 1", kLabelLength)};
    const std::vector<double> constants = {-12345678.9012345};
    // At the mean of 1E8 the first term is 12345678.9012345 and this constant cancels it. Nine
    // digits of the coefficient would lose 0.0012345 there. The second term is about -2.96 at its
    // mean, so nine digits are enough.
    const std::vector<double> means = {1e8, 3.0};
    const std::vector<std::string> lines = factor_score_set_lines(1, variables, labels, raw, constants, means, 101);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], " R101=-12345678.9012345");
    EXPECT_EQ(lines[4], " R101=R101+0.123456789012345*V1");
    EXPECT_EQ(lines[5], " R101=R101-0.987654321*V2");
}

TEST_F(FactorScoresTest, SetsThatCouldNotCompileAreNotWritten) {
    assign_scores();
    run({"Too far", "", "VARS=V1-V5 KAISER SCORES=32767"});
    ASSERT_FALSE(core::aborted());
    // Two factors starting at R32767 would need R32768, past the limit. The coefficients are still
    // printed; the note replaces the statements, and the file is not created.
    EXPECT_TRUE(printed_in_order({" Constant Term          3.84107      0.31744",
                                  " Note: no factor scoring statements for this solution: score variables go up to R32767"}));
    EXPECT_FALSE(printed_containing("Factor Scoring Statements assigned"));
    EXPECT_FALSE(std::filesystem::exists(path("scores.rec")));

    // One factor still fits at R32767.
    restart();
    assign_scores();
    run({"Last", "", "VARS=V1-V5 KAISER MAXF=1 SCORES=32767"});
    // The NAME line is filled to a fixed width: R32767 is two characters longer than R101, so the
    // two blanks after the closing quote are gone.
    EXPECT_EQ(scores_lines()[3], " NAME R32767' FACTOR 1               '");
}

TEST_F(FactorScoresTest, ZeroDeviationStopsTheRawForm) {
    std::vector<std::string> lines = kTwoTests;
    // The shared fixture is copied, and the copy gets a zero deviation for the second test. The
    // standard form does not use deviations, but the raw form divides by them, so the run prints
    // the first, stops before the second and writes no statements.
    lines.back() = "STD,2.0000000,0";
    assign_matrix(lines);
    assign_scores();
    run({"Constant", "M=5", "VARS=V1-V2 KAISER SCORES=101"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({"   (Standard Score Form)",
                                  " ***** Standard Deviation = 0; Can't compute coefficient in raw score form."}));
    EXPECT_FALSE(printed_containing("Raw Score Form"));
    EXPECT_FALSE(printed_containing("Constant Term"));
    EXPECT_FALSE(std::filesystem::exists(path("scores.rec")));
}

TEST_F(FactorScoresTest, SingularMatrixHasNoScoreCoefficients) {
    // V6 is the sum of V1 and V2, so the correlation matrix has no inverse. The loadings can still
    // be rotated, but the coefficients need the inverse and are left out even though SCORES asks
    // for them.
    write_five_tests_with_their_sum();
    run({"Singular", "", "VARS=V1-V6 KAISER VARIMAX SCORES=1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing("VARIMAX ROTATED FACTOR MATRIX"));
    EXPECT_FALSE(printed_containing("SCORE COEFFICIENTS"));
}

TEST_F(FactorScoresTest, FailedCommandLeavesTheOldFile) {
    core::session_settings().OverwriteFiles = true;
    assign_scores();
    // Written after assign_scores(), which would delete it.
    write_file("scores.rec", "old contents\r\n");
    // The first option line asks for scores and the second makes the command abort. The old
    // contents survive only if the new statements do not replace the file before the whole command
    // has succeeded.
    run({"Fails", "", "VARS=V1-V5 KAISER SCORES=101", "VARS=V1-V3 KAISER FMATRIX=1000"});
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(contents("scores.rec"), "old contents\r\n");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
        files.push_back(entry.path().filename().string());
    // No temporary is left beside it.
    for (const std::string& file : files)
        if (file.find("scores") != std::string::npos) {
            EXPECT_EQ(file, "scores.rec");
        }
    // The setting belongs to the shared session, so it is put back for the tests that follow.
    core::session_settings().OverwriteFiles = false;
}

}  // namespace
}  // namespace kalv::factor
