// DISCRIM's report of a complete analysis of fixture I30 (R values:
// tests/e2e/discrim_complete/SOURCE.md), two groups, one variable, and the
// analyses it cancels.
#include "discrim_test_fixture.h"

#include <cstdio>

namespace kalv::multivariate {
namespace {

TEST_F(DiscrimTest, CompleteAnalysisOfI30) {
    write_iris();
    run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups + " P=(MEAN,SSCP,T)"});
    ASSERT_FALSE(aborted());
    // The expected lines are a selection in printing order, and other lines may stand between
    // them. Wilks' line can be checked by hand: the root of 0.010661 is 0.10325, and (1 - 0.10325)
    // / 0.10325 * 24 / 4 = 52.11, with 2 * 4 and 2 * 24 degrees of freedom. In the chi-square
    // table the row "None" tests both functions together, and row 1 tests what is left after the
    // first root.
    EXPECT_TRUE(printed_in_order({
        " Means",
        "                Setosa Versicolor  Virginica     Sample",
        " SEPLEN  V1      4.860      6.100      6.570      5.843",
        " PETWID  V4      0.220      1.380      2.040      1.213",
        " Standard Deviations",
        " Frequencies",
        "             Setosa Versicolor  Virginica      Total",
        "     N           10         10         10         30",
        " T Matrix",
        " Among Groups SSCP",
        " Within Groups SSCP",
        " Univariate F-ratios",
        "  V1              7.80                0.42       18.57         2        27        0.5791          0.00   SEPLEN",
        "  V2              0.56                0.11        5.18         2        27        0.2773          0.01   SEPWID",
        "  V3             48.58                0.20      239.06         2        27        0.9465          0.00   PETLEN",
        "  V4              8.49                0.04      213.02         2        27        0.9404          0.00   PETWID",
        " Wilks' Lambda = 0.011  F-Ratio = 52.109  NDF1 = 8 and NDF2 = 48  Probability = 0.000",
        " Chi-square tests with successive roots removed (significance of remaining functions)",
        "       None         0.994        0.987         76.532     115.799       8    0.01       99.73       0.0000",
        "         1          0.416        0.173          0.210       4.856       3    0.83        0.27       0.1826",
        " Coefficients",
        " SEPLEN  V1    -0.2246    -2.8708",
        " SEPWID  V2    -0.2824     4.3112",
        " PETLEN  V3     0.4527     2.5980",
        " PETWID  V4     0.3663    -2.4810",
        " Standardized coefficients",
        " SEPLEN  V1    -0.2165    -2.7677",
        " PETWID  V4     0.2890    -1.9576",
        " Factor Structure",
        " SEPLEN  V1      0.765     -0.091",
        " SEPWID  V2     -0.473      0.570",
        " PETLEN  V3      0.979      0.010",
        " PETWID  V4      0.975      0.110",
        " Communalities",
        "   0.593  0.549  0.959  0.963",
        " Percentage of Trace of R accounted for by each root",
        "      67.963      8.631",
        " Centroids in 2-dimensional discriminant space",
        " Group Setosa         -1.312      0.182",
        " Group Versicolor      0.281     -0.567",
        " Group Virginica       1.031      0.385",
    }));
    EXPECT_EQ(count_lines(" Mahalanobis distance: 1.87"), 0);
}

TEST_F(DiscrimTest, TwoGroupsAndOneVariable) {
    write_iris();
    const std::string groups = "GROUP=(V5=2$Versicolor/3$Virginica)";
    run({"Iris", "VARS=V1-V4 " + groups});
    ASSERT_FALSE(aborted());
    // With two groups there is one function, and the distance is the gap between its centroids:
    // 0.935 + 0.935 = 1.87. NDF2 is 20 - 4 - 1 = 15.
    EXPECT_TRUE(printed_in_order({" Mahalanobis distance: 1.87", " Frequencies",
                                  " Wilks' Lambda = 0.081  F-Ratio = 42.825  NDF1 = 4 and NDF2 = 15  Probability = 0.000",
                                  " Centroids in 1-dimensional discriminant space", " Group Versicolor     -0.935",
                                  " Group Virginica       0.935"}));
    // With a single root no test after removing roots is left to make, so the table is omitted.
    EXPECT_FALSE(was_printed(" Chi-square tests with successive roots removed (significance of remaining functions)"));

    // The mark keeps the first run's lines out of the checks below. That run did print centroids,
    // which would make the last loop fail.
    const std::size_t from = mark();
    run({"Iris", "VARS=V1 " + groups});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(printed_in_order(
        {" Wilks' Lambda = 0.905  F-Ratio = 1.879  NDF1 = 1 and NDF2 = 18  Probability = 0.187", " Coefficients",
         " SEPLEN  V1     1.2751", " Standardized coefficients", " SEPLEN  V1     1.0000"},
        from));
    // With one variable the report keeps the coefficients but drops the factor structure and the
    // centroids.
    for (const std::string& line : printed_since(from)) {
        EXPECT_NE(line, " Factor Structure");
        EXPECT_FALSE(line.starts_with(" Centroids"));
    }
}

TEST_F(DiscrimTest, CancelledAnalyses) {
    // PETLEN constant within Setosa; V6 = V1 + V2 beside V1 and V2.
    std::vector<std::string> lines = kIrisThirty;
    for (std::string& line : lines) {
        // Characters 6 to 8 hold PETLEN. The replacement has the same width, so the fields after
        // it stay in their columns.
        if (line[12] == '1') line.replace(6, 3, "1.4");
        char sum[8];
        // The sum takes four characters after the species digit, columns 14-17, where the
        // dictionary places V6. 5.1 and 3.5, for example, give " 8.6". The values have one
        // decimal, so the printed sum is exact and the dependence on V1 and V2 is not blurred by
        // rounding.
        std::snprintf(sum, sizeof sum, "%4.1f", std::stod(line.substr(0, 3)) + std::stod(line.substr(3, 3)));
        line += sum;
    }
    write_dictionary({{1, 'C', 1, 3, 1, 1500000000, 1600000000, "SEPLEN"},
                      {2, 'C', 4, 3, 1, 1500000000, 1600000000, "SEPWID"},
                      {3, 'C', 7, 3, 1, 1500000000, 1600000000, "PETLEN"},
                      {4, 'C', 10, 3, 1, 1500000000, 1600000000, "PETWID"},
                      {5, 'C', 13, 1, 0, 1500000000, 1600000000, "SPECIES"},
                      {6, 'C', 14, 4, 1, 1500000000, 1600000000, "SEPSUM"}});
    write_text_data(lines);
    run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups});
    EXPECT_TRUE(aborted());
    // Only the Setosa records were changed, yet the analysis is cancelled: one group without
    // variance is enough, and the message names the variable.
    EXPECT_TRUE(was_printed(" ***** V3, PETLEN, has no variance. Analysis cancelled."));

    const std::size_t from = mark();
    // V3 is left out here, or its missing variance would cancel the run before the matrix is found
    // singular. Each of the four variables varies by itself, and it is their combination that
    // fails.
    run({"Iris", std::string("VARS=V1,V2,V4,V6 ") + kIrisGroups});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(printed_since_has(from, " ***** Within groups SSCP matrix is singular. Analysis cancelled."));
    // The cancellation must come before any Wilks' Lambda line is printed.
    for (const std::string& line : printed_since(from)) EXPECT_FALSE(line.starts_with(" Wilks")) << line;
}

}  // namespace
}  // namespace kalv::multivariate
