// The nominal statistics of TABLES on dense tables, against their formulas
// evaluated in R (tests/e2e/tables_nominal_kappa_gini/SOURCE.md).
#include "tables_statistics_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using NominalTest = TableStatisticsTest;

// T4 has row totals 16, 16, 17, column totals 23, 15, 11 and N = 49. The row maxima 10 + 9 + 10 =
// 29 give LAMBDA A = (29 - 23)/(49 - 23) = 6/26; the column maxima 10 + 9 + 5 = 24 give LAMBDA B =
// (24 - 17)/(49 - 17) = 7/32. The symmetric LAMBDA adds both numerators and both denominators:
// 13/58.
TEST_F(NominalTest, LambdaTauAndLeikD) {
    // T4: one modal row, one modal column. Lambdas 13/58, 6/26, 7/32; ASE
    // 0.124241, 0.116855, 0.091610; Leik D 0.170935.
    compute_nominal_statistics(two_way({{10, 4, 2}, {3, 9, 4}, {10, 2, 5}}));
    // The blank lines are compared here too, so this test fixes the spacing of the report. Each Z
    // is lambda over its ASE, as 0.2241/0.1242 = 1.804. Agreement is the diagonal share 24/49; the
    // Lijphart index adds half of the 13 cases one code apart: 100 * 30.5/49 = 62.245.
    EXPECT_EQ(new_lines(),
              (std::vector<std::string>{"", "", " NOMINAL SCALE STATISTICS", "",
                                        " Goodman-Kruskal tau A = 0.109 tau B = 0.124", "",
                                        " Marginally corrected Leik D (nom-nom) = 0.171",
                                        " Proportion free of marginal restraints = 1.",
                                        std::string(35, ' ') + "Root = 0.413", "",
                                        "     LAMBDA 0.2241      LAMBDA A 0.2308    LAMBDA B 0.2188", "",
                                        "     ASE(L) =0.1242    ASE(LA) = 0.1169    ASE(LB) = 0.0916", "",
                                        "       Z(L) =1.8041    Z(LA) = 1.9748    Z(LB) = 2.3878", "",
                                        "  Prob Z(L) =0.0712    Prob Z(LA) = 0.0483    Prob Z(LB) = 0.0169", "",
                                        " Agreement coefficient 0.490  Lijphart index 62.245"}));
}

TEST_F(NominalTest, LambdasWithoutStandardErrors) {
    // Each stratum in a column of its own: every lambda 1, none with an ASE.
    compute_nominal_statistics(two_way({{10, 0, 0}, {0, 8, 0}, {0, 0, 5}}));
    // An ASE of 0 must not become a divisor: Z is then printed as 0 and its probability as 1, even
    // though the association is perfect.
    EXPECT_EQ(new_text(), (std::vector<std::string>{
                              " NOMINAL SCALE STATISTICS", " Goodman-Kruskal tau A = 1.000 tau B = 1.000",
                              " Marginally corrected Leik D (nom-nom) = 1.000",
                              " Proportion free of marginal restraints = 1.", std::string(35, ' ') + "Root = 1.000",
                              "     LAMBDA 1.0000      LAMBDA A 1.0000    LAMBDA B 1.0000",
                              "     ASE(L) =0.0000    ASE(LA) = 0.0000    ASE(LB) = 0.0000",
                              "       Z(L) =0.0000    Z(LA) = 0.0000    Z(LB) = 0.0000",
                              "  Prob Z(L) =1.0000    Prob Z(LA) = 1.0000    Prob Z(LB) = 1.0000",
                              " Agreement coefficient 1.000  Lijphart index 100.000"}));

    // Proportional rows: no association at all.
    compute_nominal_statistics(two_way({{10, 20, 30}, {5, 10, 15}}));
    // The row maxima 30 + 15 equal the largest column total 45, and the column maxima 10 + 20 + 30
    // equal the largest row total 60, so both numerators vanish. A 2 x 3 table is not square, so a
    // message takes the place of the agreement line.
    EXPECT_EQ(new_text(), (std::vector<std::string>{
                              " NOMINAL SCALE STATISTICS", " Goodman-Kruskal tau A = 0.000 tau B = 0.000",
                              " Marginally corrected Leik D (nom-nom) = 0.000",
                              " Proportion free of marginal restraints = 1.", std::string(35, ' ') + "Root = 0.000",
                              "     LAMBDA 0.0000      LAMBDA A 0.0000    LAMBDA B 0.0000",
                              "     ASE(L) =0.0000    ASE(LA) = 0.0000    ASE(LB) = 0.0000",
                              "       Z(L) =0.0000    Z(LA) = 0.0000    Z(LB) = 0.0000",
                              "  Prob Z(L) =1.0000    Prob Z(LA) = 1.0000    Prob Z(LB) = 1.0000",
                              " Table must be 2 x 2 or 3 x 3 for agreement tests"}));
}

// Row totals 16, 16 and 10 leave the modal row tied, while column total 16 is the largest alone.
// Every lambda is 8/26, or 16/52 for the symmetric one, so only the standard errors depend on the
// tie.
TEST_F(NominalTest, TwoModalRowsAverageTheStandardErrors) {
    // ASE 0.136472, 0.150102, 0.146610: each the mean of two evaluations.
    compute_nominal_statistics(two_way({{10, 4, 2}, {3, 9, 4}, {2, 3, 5}}));
    const std::vector<std::string> lines = new_text();
    // The size is asserted because the checks below index the lines: 5 holds the lambdas and 6
    // their ASEs.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[5], "     LAMBDA 0.3077      LAMBDA A 0.3077    LAMBDA B 0.3077");
    EXPECT_EQ(lines[6], "     ASE(L) =0.1365    ASE(LA) = 0.1501    ASE(LB) = 0.1466");
}

// The refusal of the lambdas does not end the report: the agreement message still follows, while
// no tau or Leik line appears before it.
TEST_F(NominalTest, OneRowIsRefusedButGetsTheAgreementLine) {
    compute_nominal_statistics(one_way({4, 5, 6}));
    EXPECT_EQ(new_lines(), (std::vector<std::string>{"", "", " NOMINAL SCALE STATISTICS", "", "",
                                                     " ***** Table must be at least 2 x 2 for Lambda statistics.", "",
                                                     " Table must be 2 x 2 or 3 x 3 for agreement tests"}));
}

}  // namespace
}  // namespace kalv::descriptive
