// Kappa of TABLES on dense tables, against the formulas of Fleiss, Cohen and
// Everitt evaluated in R (tests/e2e/tables_nominal_kappa_gini/SOURCE.md).
#include "tables_statistics_fixture.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "support/capture_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// TK: rater A in the rows, rater B in the columns.
const std::vector<std::vector<double>> kRatings = {{20, 5, 1}, {4, 15, 3}, {1, 2, 9}};

class KappaTest : public TableStatisticsTest {
protected:
    void SetUp() override {
        TableStatisticsTest::SetUp();
        core::set_batch_mode(true);
    }

    // Matrix 5 on MATIN: its rows and columns numbered from `first`.
    void weight_matrix(const std::vector<std::vector<double>>& rows, int first = 1) {
        std::string names = "NAMES";
        for (std::size_t k = 0; k < rows.size(); ++k) names += "," + std::to_string(first + static_cast<int>(k)) + " C";
        std::string text = "MATRIX,5\r\n" + names + "\r\n";
        for (std::size_t k = 0; k < rows.size(); ++k) {
            text += std::to_string(first + static_cast<int>(k)) + " C";
            for (double value : rows[k]) text += "," + std::to_string(value);
            text += "\r\n";
        }
        write_file("weights.mat", text);
        ASSERT_EQ(core::assign_file("MATIN", path("weights.mat")), core::AssignStatus::Done);
        tables_state().CurrentAnalysis.KappaMatrixNumber = 5;
    }

    // Kappa with the range the dispatch hands over; the lines from KAPPA on.
    std::vector<std::string> kappa_lines(const DenseTable& table) {
        compute_kappa(table, kappa_code_range(table));
        std::vector<std::string> lines = new_text();
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.starts_with(" KAPPA = "); });
        return std::vector<std::string>(at, lines.end());
    }

    static std::vector<std::string> kappa(const char* value, const char* variance, const char* null_variance) {
        return {std::string(" KAPPA = ") + value + "  VARIANCE = " + variance,
                std::string(" FOR H:KW=0, VARIANCE = ") + null_variance};
    }
};

TEST_F(KappaTest, CohensKappaPrintsProportionsWeightsAndVariances) {
    // kappa 0.584416, variance 0.00795021, under Kappa = 0 0.00876839 (as the
    // textbook's unweighted formulas give).
    compute_kappa(two_way(kRatings), 3);
    const std::vector<std::string> lines = new_text();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " TABLE OF PROPORTIONS"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), " TABLE OF WEIGHTS"), lines.end());
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), kappa("0.58", "0.008", "0.009"));
}

TEST_F(KappaTest, WeightMatrixTakesTheRowsAndColumnsOfTheCodes) {
    // Disagreement weights |a - b| become 1 - |a - b| / 2: 0.633650, 0.00719742, 0.01018894.
    weight_matrix({{0, 1, 2}, {1, 0, 1}, {2, 1, 0}});
    EXPECT_EQ(kappa_lines(two_way(kRatings)), kappa("0.63", "0.007", "0.010"));
    // Raters who used codes 2 to 4 of a 1..5 scale: rows and columns 2..4 are taken.
    std::vector<std::vector<double>> scale(5, std::vector<double>(5));
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) scale[a][b] = std::abs(a - b);
    weight_matrix(scale);
    EXPECT_EQ(kappa_lines(two_way(kRatings, {2, 3, 4}, {2, 3, 4})), kappa("0.63", "0.007", "0.010"));
    // Agreement weights are divided by their largest element.
    weight_matrix({{4, 2, 0}, {2, 4, 2}, {0, 2, 4}});
    EXPECT_EQ(kappa_lines(two_way(kRatings)), kappa("0.63", "0.007", "0.010"));
}

TEST_F(KappaTest, BadWeightMatricesAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> weights;
        int first;
    };
    const Case cases[] = {
        {"a negative element", {{0, 1, -2}, {1, 0, 1}, {-2, 1, 0}}, 1},
        {"unequal diagonal", {{0, 1, 2}, {1, 1, 1}, {2, 1, 0}}, 1},
        {"agreement diagonal below the largest", {{1, 2, 0}, {2, 1, 0}, {0, 0, 1}}, 1},
        {"all zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1},
        {"no row for code 1", {{0, 1, 2}, {1, 0, 1}, {2, 1, 0}}, 2},
    };
    for (const Case& c : cases) {
        weight_matrix(c.weights, c.first);
        compute_kappa(two_way(kRatings), 3);
        const std::vector<std::string> lines = new_text();
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines.back(), " ***** Bad KAPPA matrix 5") << c.what;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), " TABLE OF PROPORTIONS"), 0) << c.what;
        EXPECT_FALSE(core::aborted()) << c.what;
    }
    // All ones: pe is 1 but for rounding.
    weight_matrix({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    compute_kappa(two_way(kRatings), 3);
    EXPECT_EQ(new_text().back(), " *** Divisor zero, no KAPPA possible");
}

TEST_F(KappaTest, RatersAlignOnCodeValues) {
    // Rows 1..3 against columns 2..4: a scale of 4 codes on which only equal
    // codes agree (po 0.100): -0.162958, 0.00188775, 0.00322828.
    const DenseTable shifted = two_way(kRatings, {1, 2, 3}, {2, 3, 4});
    EXPECT_EQ(kappa_code_range(shifted), 4);
    EXPECT_EQ(kappa_lines(shifted), kappa("-0.16", "0.002", "0.003"));

    // Every case on codes 2 and 2: pe = 1.
    compute_kappa(two_way({{7}}, {2}, {2}), 1);
    EXPECT_EQ(new_text().back(), " *** Divisor zero, no KAPPA possible");
    // Every case on row code 1, column code 2: a scale of 2, no agreement expected or seen.
    EXPECT_EQ(kappa_lines(two_way({{7}}, {1}, {2})), kappa("0.00", "0.000", "0.000"));

    // A scale beyond SET MAXD is refused before anything is allocated for it.
    const DenseTable apart = two_way(kRatings, {1, 2, 3}, {1000001, 1000002, 1000003});
    EXPECT_EQ(kappa_code_range(apart), 1000003);
    compute_kappa(apart, kappa_code_range(apart));
    EXPECT_EQ(new_text(), std::vector<std::string>{
                              " ***** Insufficient virtual memory to calulate KAPPA; reduce number of tables"});
    EXPECT_FALSE(core::aborted());
}

TEST_F(KappaTest, CancelDuringTheProportionsEndsKappa) {
    test_support::ScopedCaptureWindow window;
    core::set_batch_mode(false);
    core::listing_state().OutputUnit = core::kWindowUnit;
    // The table starts a page of its own and does not fit on it.
    core::session_settings().PageLength = 10;
    script({"expect 157", "press 1", "expect 157", "press 2"});
    compute_kappa(two_way(kRatings), 3);
    EXPECT_TRUE(core::run_status().CancelFlag);
    bool proportions = false, weights = false, kappa = false;
    for (const std::string& line : window->lines) {
        proportions = proportions || line.find("TABLE OF PROPORTIONS") != std::string::npos;
        weights = weights || line.find("TABLE OF WEIGHTS") != std::string::npos;
        kappa = kappa || line.find("KAPPA =") != std::string::npos;
    }
    EXPECT_TRUE(proportions);
    EXPECT_FALSE(weights);
    EXPECT_FALSE(kappa);
}

}  // namespace
}  // namespace kalv::descriptive
