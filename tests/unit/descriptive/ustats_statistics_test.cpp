#include "descriptive/ustats/ustats_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// Unweighted values; the expected statistics come from R (mean, sd, the
// bias-corrected G1 and G2, JB = n (G1^2 + G2^2 / 4) / 6, pf(JB / 2, 2, 10000)),
// see tests/e2e/ustats_basic/SOURCE.md.
struct StatisticsCase {
    const char* name;
    std::vector<double> values;
    std::array<double, kUstatsResultCount> expected;  // in the order of UstatsResult
};

UstatsVariableSums finished(const std::vector<double>& values, const std::vector<double>& weights) {
    UstatsColumn column(1);
    for (std::size_t i = 0; i < values.size(); ++i)
        add_ustats_value(column[0], values[i], weights[i]);
    finish_ustats_statistics(column);
    return column[0];
}

TEST(UstatsStatistics, RowsAgreeWithAnIndependentTool) {
    const StatisticsCase cases[] = {
        {"skewed",
         {1, 2, 3, 4, 100},
         {5, 22, 43.6176569751288, 2.23239591163646, 4.98686595720065, 9.33399960421906,
          0.00942091493928221, 1.98262077159676, 1, 100}},
        {"no valid value", {}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"one value", {5}, {1, 5, 0, 0, 0, 0, 1, 0, 5, 5}},
        // Kurtosis needs more than three values.
        {"three values",
         {1, 2, 6},
         {3, 3, 2.645751311064591, 1.457862967321305, 0, 1.06268221574344, 0.587832710488822,
          0.881917103688197, 1, 6}},
        {"constant", {4, 4, 4, 4}, {4, 4, 0, 0, 0, 0, 1, 0, 4, 4}},
        {"mean zero",
         {-3, -1, 0, 1, 3},
         {5, 0, 2.23606797749979, 0, 0.2, 0.00833333333333327, 0.995842003574001, 0, -3, 3}},
        {"negative mean",
         {-1, -2, -6, -3},
         {4, -3, 2.160246899469287, -1.190340128278995, 1.5, 1.319606413994169, 0.516975560785291,
          -0.720082299823096, -6, -1}},
    };
    for (const StatisticsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> ones(c.values.size(), 1.0);
        const std::vector<double> row = ustats_result_row(finished(c.values, ones), false);
        ASSERT_EQ(row.size(), static_cast<std::size_t>(kUstatsResultCount));
        for (std::size_t j = 0; j < c.expected.size(); ++j)
            EXPECT_NEAR(row[j], c.expected[j], 1e-9) << "statistic " << j;
    }
}

TEST(UstatsStatistics, MinimumAndMaximumStartAtTheFirstValidValue) {
    const struct {
        std::vector<double> values;
        double minimum, maximum;
    } cases[] = {
        {{-2e9, -3e9}, -3e9, -2e9},  // all below -1.5e9
        {{1.55e9, 1.52e9}, 1.52e9, 1.55e9},
        {{7}, 7, 7},
    };
    for (const auto& c : cases) {
        const std::vector<double> ones(c.values.size(), 1.0);
        const std::vector<double> row = ustats_result_row(finished(c.values, ones), false);
        EXPECT_EQ(row[kResultMinimum], c.minimum) << c.values.front();
        EXPECT_EQ(row[kResultMaximum], c.maximum) << c.values.front();
    }
}

// Weights 2 and 2 on the values 1 and 3: W = 4 and n = 2; the moments use W,
// the standard deviation's correction n. Hand computation: S1 = 8, S2 = 20,
// S3 = 56, S4 = 164; sd = sqrt(2 (20/4 - 2^2) / 1); k2 = 4/3, k3 = 0,
// k4 = -256/24, so kurtosis -6 (as for the four values 1 1 3 3); JB = 4 (36/4) / 6.
TEST(UstatsStatistics, WeightsCountInWButNotInTheDeviationsCorrection) {
    const std::vector<double> row = ustats_result_row(finished({1, 3}, {2, 2}), true);
    ASSERT_EQ(row.size(), static_cast<std::size_t>(kUstatsResultCount + 1));
    EXPECT_DOUBLE_EQ(row[0], 4.0);  // Weighted N
    EXPECT_DOUBLE_EQ(row[1 + kResultN], 2.0);
    EXPECT_DOUBLE_EQ(row[1 + kResultMean], 2.0);
    EXPECT_NEAR(row[1 + kResultDeviation], std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(row[1 + kResultSkewness], 0.0, 1e-12);
    EXPECT_NEAR(row[1 + kResultKurtosis], -6.0, 1e-12);
    EXPECT_NEAR(row[1 + kResultJarqueBera], 6.0, 1e-12);
    // P(F(2, 10000) > 3) = (1 + 2 * 3 / 10000)^-5000.
    EXPECT_NEAR(row[1 + kResultJarqueBeraP], std::pow(1.0006, -5000.0), 1e-12);
}

// The NIST StRD univariate sets NumAcc1-4 (certified mean and standard
// deviation): NumAcc3 and 4 are NumAcc2 plus 1E6 and 1E7, so their skewness
// (0, the data are symmetric) and kurtosis are NumAcc2's. NumAcc2's
// kurtosis by hand: n = 1001, m4 / m2^2 = 1.001, g2 = -1.999, and
// ((n + 1) g2 + 6)(n - 1) / ((n - 2)(n - 3)) = -1996998 / 997002. The values
// 10000000.1 and .3 are not doubles: the deviation of the doubles read is
// within 1E-8 of the certified 0.1, and their third moment is rounding
// noise that must print as the exact 0 (an E-form column shows any noise).
std::vector<double> numacc(double centre, double offset, int pairs) {
    // Each value as a data file's text gives it: the double nearest the decimal.
    const auto read = [](double x) {
        char text[40];
        std::snprintf(text, sizeof text, "%.6f", x);
        return std::strtod(text, nullptr);
    };
    std::vector<double> values = {read(centre)};
    for (int i = 0; i < pairs; ++i) {
        values.push_back(read(centre - offset));
        values.push_back(read(centre + offset));
    }
    return values;
}

TEST(UstatsStatistics, CertifiedValuesOfTheReferenceSets) {
    const struct {
        const char* name;
        std::vector<double> values;
        double mean, deviation, kurtosis;
    } cases[] = {
        {"NumAcc1", {10000001, 10000003, 10000002}, 10000002, 1, 0},
        {"NumAcc2", numacc(1.2, 0.1, 500), 1.2, 0.1, -1996998.0 / 997002.0},
        {"NumAcc3", numacc(1000000.2, 0.1, 500), 1000000.2, 0.1, -1996998.0 / 997002.0},
        {"NumAcc4", numacc(10000000.2, 0.1, 500), 10000000.2, 0.1, -1996998.0 / 997002.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> ones(c.values.size(), 1.0);
        const std::vector<double> row = ustats_result_row(finished(c.values, ones), false);
        EXPECT_NEAR(row[kResultMean], c.mean, 1e-14 * c.mean);
        EXPECT_NEAR(row[kResultDeviation], c.deviation, 1e-8 * c.deviation);
        EXPECT_EQ(row[kResultSkewness], 0.0);
        EXPECT_NEAR(row[kResultKurtosis], c.kurtosis, 1e-7);
    }
}

// Grouped USTATS joins the sums of its groups into the ALL row: the joined
// sums give what one pass over all values gives, also when the groups lie far
// apart and each keeps its own origin.
TEST(UstatsStatistics, JoinedGroupsGiveTheStatisticsOfOnePass) {
    const std::vector<std::vector<double>> groups = {
        {1e8 + 5.1, 1e8 + 4.9, 1e8 + 4.7}, {1e8 + 7.0, 1e8 + 6.4}, {1e8 - 3.2, 1e8 + 6.9, 1e8 + 5.5, 1e8 + 6.5}};
    const std::vector<double> weights = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    UstatsColumn all(1);
    UstatsColumn joined(1);
    std::size_t k = 0;
    for (const std::vector<double>& group : groups) {
        UstatsColumn part(1);
        for (double x : group) {
            add_ustats_value(part[0], x, weights[k]);
            add_ustats_value(all[0], x, weights[k]);
            ++k;
        }
        merge_ustats_sums(joined[0], part[0]);
    }
    finish_ustats_statistics(all);
    finish_ustats_statistics(joined);
    const std::vector<double> one_pass = ustats_result_row(all[0], true);
    const std::vector<double> row = ustats_result_row(joined[0], true);
    ASSERT_EQ(row.size(), one_pass.size());
    for (std::size_t j = 0; j < row.size(); ++j)
        EXPECT_NEAR(row[j], one_pass[j], 1e-10 * std::max(1.0, std::abs(one_pass[j]))) << "column " << j;
    EXPECT_EQ(joined[0].minimum, 1e8 - 3.2);
    EXPECT_EQ(joined[0].maximum, 1e8 + 7.0);
}

}  // namespace
}  // namespace kalv::descriptive
