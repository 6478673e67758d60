// DISCRIM's stepwise selection on fixture I30: forward by F levels, backward
// by probabilities, forward by probability with AOUT following AIN, and the
// stepping summary. Partial F from the lambda ratios with N - q - G + 2.
#include "discrim_test_fixture.h"

#include "multivariate/discrim/discrim_analysis.h"

namespace kalv::multivariate {
namespace {

// The listing lines of the selection: steps, tables and the summary.
std::vector<std::string> stepping_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.starts_with(" STEP") || line.starts_with(" ALL VARIABLES") || line.starts_with(" ADDED") ||
            line.starts_with(" REMOVED") || line.starts_with(" CONDITIONAL") || line.starts_with("     V") ||
            line.starts_with(" Stepping Summary") || (line.size() > 4 && line.starts_with("   ") && line[3] != ' ') ||
            line.starts_with(" Wilks"))
            kept.push_back(line);
    return kept;
}

TEST_F(DiscrimTest, ForwardByFLevels) {
    write_iris();
    run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups + " STEP FIN=4 FOUT=3.9"});
    ASSERT_FALSE(aborted());
    EXPECT_EQ(stepping_lines(printed()),
              (std::vector<std::string>{
                  " STEP 1",
                  " ADDED V3  PETLEN",
                  " Wilks' Lambda = 0.053  F-Ratio = 239.055  NDF1 = 2 and NDF2 = 27  Probability = 0.000",
                  " CONDITIONAL LEVELS TO ADD (F-LEVEL > 4.000)",
                  "     V1      0.016     32.256     0.0000  SEPLEN",
                  "     V2      0.028     12.329     0.0002  SEPWID",
                  "     V4      0.043      3.253     0.0542  PETWID",
                  " STEP 2",
                  " ADDED V1, F 32.256, Alpha 0.000  SEPLEN",
                  " Wilks' Lambda = 0.016  F-Ratio = 90.517  NDF1 = 4 and NDF2 = 52  Probability = 0.000",
                  " CONDITIONAL LEVELS TO REMOVE (F-LEVEL <= 3.900)",
                  "     V1      0.053     32.256      0.000  SEPLEN",
                  "     V3      0.421    346.796      0.000  PETLEN",
                  " CONDITIONAL LEVELS TO ADD (F-LEVEL > 4.000)",
                  "     V2      0.012      3.545     0.0435  SEPWID",
                  "     V4      0.015      0.450     0.6423  PETWID",
                  " Stepping Summary",
                  "   1   239.06         0.000         0.053         0.947         0.973      Added V3     PETLEN",
                  "   2    90.52         0.000         0.016         0.984         0.992      Added V1     SEPLEN",
              }));
    // Step 1 enters the largest univariate F without a criterion; 3.545 does
    // not pass FIN, so there is no third step.
    EXPECT_TRUE(was_printed(" Stepwise discriminant analysis completed"));
}

TEST_F(DiscrimTest, BackwardByProbabilities) {
    write_iris();
    run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups + " STEP=BACKWARD"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({
        " STEP 1",
        " ALL VARIABLES",
        " Wilks' Lambda = 0.011  F-Ratio = 52.109  NDF1 = 8 and NDF2 = 48  Probability = 0.000",
        " CONDITIONAL LEVELS TO REMOVE (ALPHA > 0.025)",
        "     V1      0.014      4.366      0.024  SEPLEN",
        "     V2      0.015      5.372      0.011  SEPWID",
        "     V3      0.017      7.924      0.002  PETLEN",
        "     V4      0.012      2.029      0.153  PETWID",
        " STEP 2",
        " REMOVED V4, F 2.029, Alpha 0.153  PETWID",
        " STEP 3",
        " REMOVED V2, F 3.545, Alpha 0.044  SEPWID",
        " CONDITIONAL LEVELS TO ADD (ALPHA < 0.025)",
        "     V2      0.012      3.545     0.0435  SEPWID",
        " Stepping Summary",
        "   1    52.11         0.000         0.011         0.989         0.994      All variables",
        "   2    66.53         0.000         0.012         0.988         0.993      Removed V4   PETWID",
        "   3    90.52         0.000         0.016         0.984         0.992      Removed V2   SEPWID",
    }));
    EXPECT_FALSE(was_printed(" STEP 4"));
    // The classification uses the final model {V1, V3}.
    EXPECT_EQ(discrim_module_data().FinalModel, (std::vector<int>{0, 2}));
}

TEST_F(DiscrimTest, ForwardByProbabilityWithRemovalFollowingEntry) {
    write_iris();
    run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups + " STEP AIN=.1"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" ADDED V3  PETLEN", " ADDED V1, F 32.256, Alpha 0.000  SEPLEN",
                                  " CONDITIONAL LEVELS TO REMOVE (ALPHA > 0.100)", " ADDED V2, F 3.545, Alpha 0.044  SEPWID",
                                  " CONDITIONAL LEVELS TO ADD (ALPHA < 0.100)",
                                  "     V4      0.011      2.029     0.1525  PETWID", " Stepping Summary",
                                  "   3    66.53         0.000         0.012         0.988         0.993      Added V2     SEPWID"}));
    EXPECT_FALSE(was_printed(" STEP 4"));
}

}  // namespace
}  // namespace kalv::multivariate

namespace kalv::multivariate {
namespace {

// The sums of I30 with V6 = V1 + V2 as a third variable after V1 and V2.
DiscrimSums sums_with_sum_variable() {
    DiscrimSums sums;
    sums.reset(3, 3);
    for (const std::string& line : kIrisThirty) {
        const double v1 = std::stod(line.substr(0, 3));
        const double v2 = std::stod(line.substr(3, 3));
        sums.add(line[12] - '0', std::vector<double>{v1, v2, v1 + v2}, 1.0);
    }
    sums.finish();
    return sums;
}

TEST_F(DiscrimTest, OfEqualUnivariateFTheFirstListedEnters) {
    // Within each group V2 holds V1's values in another order: the same group
    // means and within sums of squares, so the same F to the last bit (the
    // sums of small integers are exact). V3 separates the groups less.
    write_dictionary({{1, 'C', 1, 2, 0, 1500000000, 1600000000, "A"},
                      {2, 'C', 3, 2, 0, 1500000000, 1600000000, "B"},
                      {3, 'C', 5, 2, 0, 1500000000, 1600000000, "C"},
                      {4, 'C', 7, 1, 0, 1500000000, 1600000000, "G"}});
    write_text_data({" 1 2 31", " 2 5 11", " 4 1 41", " 5 4 11", " 3 5 52", " 5 8 92", " 6 3 22", " 8 6 62",
                     " 7 8 53", " 8111 33", "10 7 53", "1110 83"});
    run({"Equal", "VARS=V2,V1,V3 GROUP=(V4=1/2/3) STEP"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order({" STEP 1", " ADDED V1  A"}));
}

TEST_F(DiscrimTest, ACollinearCandidateIsNeverEntered) {
    const DiscrimSums sums = sums_with_sum_variable();
    DiscrimModuleData& data = discrim_module_data();
    data.VariableList = {1, 2, 6, 5};
    data.VariableCount = 3;
    data.GroupCount = 3;
    data.GroupLabels = {"Group Setosa", "Group Versicolor", "Group Virginica", "Pooled Sample"};
    data.Stepwise = true;
    data.Fin = 0.5;
    data.Fout = 0.1;
    DiscrimStatistics full;
    ASSERT_EQ(compute_discrim_statistics(sums, std::vector<int>{0, 1, 2}, full), DiscrimStatus::Singular);
    DiscrimStepping stepping;
    stepping.step = 0;
    run_discrim_stepwise(data, sums, full, stepping);
    ASSERT_FALSE(aborted());
    // V1 (F 18.57) enters, then V6 (F of V1 + V2 given V1) or V2; the last
    // trial, into a model whose sum it would complete, is all asterisks.
    int asterisks = 0;
    for (const std::string& line : printed())
        if (line.starts_with("     V") && line.find("*****") != std::string::npos) ++asterisks;
    EXPECT_EQ(asterisks, 1);
    EXPECT_EQ(stepping.lines.size(), 2u);
    EXPECT_EQ(data.FinalModel.size(), 2u);
    EXPECT_TRUE(was_printed(" Stepping Summary"));
}

TEST_F(DiscrimTest, AModelThatWouldRecurEndsTheStepping) {
    // AOUT below AIN, which the options refuse: V2 (p 0.0435) would enter
    // and leave for ever.
    DiscrimSums sums;
    sums.reset(4, 3);
    for (const std::string& line : kIrisThirty) {
        std::vector<double> x;
        for (std::size_t k = 0; k < 4; ++k) x.push_back(std::stod(line.substr(3 * k, 3)));
        sums.add(line[12] - '0', x, 1.0);
    }
    sums.finish();
    DiscrimModuleData& data = discrim_module_data();
    data.VariableList = {1, 2, 3, 4, 5};
    data.VariableCount = 4;
    data.GroupCount = 3;
    data.GroupLabels = {"Group Setosa", "Group Versicolor", "Group Virginica", "Pooled Sample"};
    data.Stepwise = true;
    data.ProbabilityCriteria = true;
    data.Ain = 0.1;
    data.Aout = 0.025;
    DiscrimStatistics full;
    ASSERT_EQ(compute_discrim_statistics(sums, std::vector<int>{0, 1, 2, 3}, full), DiscrimStatus::Done);
    DiscrimStepping stepping;
    run_discrim_stepwise(data, sums, full, stepping);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(stepping.entries, (std::vector<int>{3, 1, 2, -2}));
    EXPECT_TRUE(printed_in_order({" STEP 4", " REMOVED V2, F 3.545, Alpha 0.044", " Stepping Summary"}));
    EXPECT_FALSE(was_printed(" STEP 5"));
    EXPECT_EQ(data.FinalModel, (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace kalv::multivariate
