// FACTOR_ANALYSIS's drivers: the input matrix from MATIN or the engine, its
// checks, and the analyses cut out of the union matrix.
#include "factor_test_fixture.h"

#include "core/options/statement_input.h"
#include "core/session_state.h"

#include <gtest/gtest.h>

namespace kalv::factor {
namespace {

class FactorDriverTest : public FactorCommandTest {};

TEST_F(FactorDriverTest, MatrixInputNamesTheMatrixTwice) {
    assign_matrix(kTwoTests);
    run({"Two tests", "M=5", "VARS=V1-V2 KAISER"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" Using matrix 5  Two tests", " Input matrix 5, based on 50 cases  Two tests",
                                  " PRINCIPAL COMPONENTS ANALYSIS"}));

    // From data the engine's matrix 999 is used, with no input line.
    restart();
    run({"From data", "", "VARS=V1-V5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing(" Using matrix 999"));
    EXPECT_FALSE(printed_containing("Input matrix"));
}

TEST_F(FactorDriverTest, MatrixWithoutMeansAndDeviationsIsRefused) {
    std::vector<std::string> lines(kTwoTests.begin(), kTwoTests.end() - 2);
    assign_matrix(lines);
    run({"Two tests", "M=5", "VARS=V1-V2 KAISER"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Means and standard deviations required but not present in matrix file"));
    EXPECT_FALSE(printed_containing("CHARACTERISTIC ROOTS"));
}

TEST_F(FactorDriverTest, FullSquareFileReadsAsTheLowerTriangle) {
    assign_matrix(kTwoTests);
    run({"Two tests", "M=5", "VARS=V1-V2 KAISER"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> triangle = printed();

    restart();
    std::vector<std::string> square = kTwoTests;
    square[4] = "V1 TEST A, 1.0000000, 0.60000000";
    assign_matrix(square);
    run({"Two tests", "M=5", "VARS=V1-V2 KAISER"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(printed(), triangle);
    EXPECT_TRUE(was_printed(" TEST A  V1   0.89443"));
}

TEST_F(FactorDriverTest, UndefinedCorrelationsSkipTheAnalysis) {
    // Every correlation of V4-V6 with another variable is undefined (99).
    assign_matrix({
        "MATRIX,12",
        "TITLE,Undefined",
        "CASES,30",
        "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E,V6 F",
        "V1 A,1",
        "V2 B,0.5,1",
        "V3 C,0.4,0.3,1",
        "V4 D,99,99,99,1",
        "V5 E,99,99,99,99,1",
        "V6 F,99,99,99,99,99,1",
        "MEANS,0,0,0,0,0,0",
        "STD,1,1,1,1,1,1",
    });
    run({"Undefined", "M=12", "VARS=V1-V6 KAISER", "VARS=V1-V3 KAISER"});
    ASSERT_FALSE(core::aborted());
    std::vector<std::string> messages;
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{
             {4, 1}, {4, 2}, {4, 3}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {6, 1}, {6, 2}, {6, 3}})
        messages.push_back(" ***** Correlation between variables " + std::to_string(a) + " and " +
                           std::to_string(b) + " is undefined.");
    messages.push_back(" *****  2 additional undefined correlations found");
    // The second analysis counts the skipped one.
    messages.insert(messages.end(), {" ANALYSIS 2", " NUMBER OF VARIABLES = 3", " PRINCIPAL COMPONENTS ANALYSIS"});
    EXPECT_TRUE(printed_in_order(messages));
    EXPECT_EQ(count_lines(" PRINCIPAL COMPONENTS ANALYSIS"), 1);
    EXPECT_FALSE(printed_containing("Correlation between variables 6 and 4"));
}

TEST_F(FactorDriverTest, AnalysisVariablesStandInAscendingOrder) {
    run({"Order", "", "VARS=V5,V2 KAISER"});
    ASSERT_FALSE(core::aborted());
    // r25 = 0.459573: one factor, loadings sqrt((1 + r) / 2).
    EXPECT_TRUE(printed_in_order({" READING  V2   0.85428", " MAZES    V5   0.85428"}));
}

TEST_F(FactorDriverTest, CorrelationsOfTheUnionPrintFirst) {
    run({"Union", "P=COR", "VARS=V1-V3", "VARS=V4-V5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_in_order({" CORRELATIONS", " WORDS    V1    1.0000",
                                  " MAZES    V5    0.0333    0.4596    0.7060    0.8539    1.0000",
                                  " PRINCIPAL COMPONENTS ANALYSIS"}));
}

TEST_F(FactorDriverTest, HostileMatricesEndInMessagesNotInFaults) {
    // Each a matrix of three variables whose correlations a matrix file can
    // hold but no data give; every analysis runs to its end or is skipped.
    struct Case {
        std::vector<std::string> rows;
        std::string message;  // a line the listing must hold
        bool skipped;         // every analysis is skipped
    };
    const Case cases[] = {
        // Not positive semi-definite: a negative root, hence singular.
        {{"V1 A,1", "V2 B,0.9,1", "V3 C,-0.9,0.9,1"}, " ***** Correlation matrix is singular; SMR's can't be used for",
         false},
        // Rank one: roots 3, 0, 0.
        {{"V1 A,1", "V2 B,1,1", "V3 C,1,1,1"}, " ***** Correlation matrix is singular; SMR's can't be used for", false},
        // A diagonal beyond 1 is an undefined correlation of a variable with itself.
        {{"V1 A,2", "V2 B,0.5,1", "V3 C,0.5,0.5,1"}, " ***** Correlation between variables 1 and 1 is undefined.", true},
        // Values far beyond 1.
        {{"V1 A,1", "V2 B,1E30,1", "V3 C,-1E30,0.5,1"}, " ***** Correlation between variables 2 and 1 is undefined.",
         true},
        // Zeros everywhere: the diagonal gets its communalities, an identity.
        {{"V1 A,0", "V2 B,0,0", "V3 C,0,0,0"}, " No factors retained", false},
    };
    for (const Case& c : cases) {
        restart();
        std::vector<std::string> lines = {"MATRIX,30", "TITLE,Hostile", "CASES,10", "NAMES,V1 A,V2 B,V3 C"};
        lines.insert(lines.end(), c.rows.begin(), c.rows.end());
        lines.insert(lines.end(), {"MEANS,0,0,0", "STD,0,1,2"});
        assign_matrix(lines);
        run({"Hostile", "M=30 P=(SQL,VECT)", "VARS=V1-V3 KAISER COMM=(SMR,MAXC=5) NRES=3",
             "VARS=V1-V3 COMM=(ESTI=(2,-1,0.5),MAXC=5) MINV=99 NRES=3", "VARS=V1-V3 MAXF=-2 COMM=(HSQ,MAXC=3)"});
        EXPECT_FALSE(core::aborted()) << c.message;
        EXPECT_TRUE(was_printed(c.message)) << c.message;
        if (c.skipped) {
            EXPECT_EQ(count_lines(c.message), 3) << c.message;
        } else {
            EXPECT_TRUE(was_printed(" ANALYSIS 3")) << c.message;
        }
        EXPECT_FALSE(printed_containing("nan")) << c.message;
        EXPECT_FALSE(printed_containing("inf")) << c.message;
    }
}

}  // namespace
}  // namespace kalv::factor
