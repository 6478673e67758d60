// Fitted models in whole runs: the coefficient tables in the listing, with
// and without perturbation, and the layout a mixed fit leaves. Independent
// values from R 4.2.2 (tests/e2e/impute_fits/SOURCE.md).
#include <gtest/gtest.h>

#include <algorithm>

#include "impute/models/coefficient_perturbation.h"
#include "impute/models/model_fits.h"
#include "impute/models/model_workspace.h"
#include "impute/procedure/engine_fixture.h"
#include "impute/procedure/model_data.h"
#include "impute/procedure/model_dispatch.h"
#include "impute/runtime/block_file.h"

namespace impute::procedure {
namespace {

using test_support::DataValue;
using test_support::EngineFixture;
using test_support::error_line;
using test_support::kFixedTime;
using test_support::missing;

// The fixed time keeps this heading the same from run to run, so a test can compare a whole first
// page with it; the two newlines leave one blank line before the body.
const std::string kHeader =
    std::string("Quorvex Iterative Imputation Procedure, ") + kFixedTime + "                 1\n\n";

// Y on X, Y missing in cases 9 and 10; R's lm(Y ~ X): 2.03571428571429 + 2.99761904761905 X.
EngineFixture linear_setup(int print_level, int seed) {
    EngineFixture fixture;
    fixture.control.variables = {{"X", 1}, {"Y", 1}};
    fixture.control.print_level = print_level;
    fixture.control.seed = seed;
    // tolerance_index is a position in constants, so 0 picks the 1e-10; change the two lines
    // together.
    fixture.control.constants = {1e-10};
    fixture.control.tolerance_index = 0;
    const double y[] = {5.1, 7.9, 11.2, 13.8, 17.1, 20.2, 22.8, 26.1};
    // X has no gaps, while k < 8 keeps the index inside y and leaves Y missing in the last two
    // cases, which gives the run something to impute.
    for (int k = 0; k < 10; ++k) fixture.records.push_back({k + 1.0, k < 8 ? DataValue(y[k]) : missing()});
    return fixture;
}

TEST(FitListing, InverseMatrixAtPrintLevel511) {
    const auto outcome = linear_setup(511, 0).run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    // The matrix can be checked by hand: X is 1 to 8 in the fitted cases, with mean 4.5 and
    // squared deviations summing to 42. So the slope entry is 1/42 = 0.0238, the cross entry
    // -4.5/42 = -0.1071 and the intercept entry 1/8 + 4.5 * 4.5/42 = 0.6071. The upper triangle is
    // left blank.
    EXPECT_EQ(outcome.first_page(), kHeader +
                                   "Impute Y\n"
                                   "\n"
                                   "Coefficients\n"
                                   "\n"
                                   "Intercept       2.035714286\n"
                                   "        X       2.997619048\n"
                                   "\n"
                                   "Inverse Matrix\n"
                                   "\n"
                                   "                  Intercept                 X\n"
                                   "Intercept      0.6071428571\n"
                                   "        X     -0.1071428571     0.02380952381\n");
}

// With seed 7 the table holds the fitted and the perturbed values, after the
// perturbed residual scale.
TEST(FitListing, PerturbedCoefficientsBesideTheFittedOnes) {
    const auto outcome = linear_setup(3, 7).run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    std::vector<std::string> lines;
    const std::string page = outcome.first_page();
    // Blank lines become empty entries, and the fixed indexes below count them.
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t end = page.find('\n', at);
        lines.push_back(page.substr(at, end - at));
        at = end + 1;
    }
    // Stops the test here on a short page, since the checks below index up to lines[9].
    ASSERT_EQ(lines.size(), 10u) << outcome.listing;
    EXPECT_EQ(lines[4].substr(0, 26), "Perturbed residual error: ");
    EXPECT_EQ(lines[4].size(), 26u + 18u);
    // The perturbed scale depends on the random draw, so its field width of 18 and its size, from
    // 0.1 to below 1, are checked instead of its digits.
    EXPECT_NE(lines[4].find("e-01"), std::string::npos);
    EXPECT_EQ(lines[6], "Unperturbed and perturbed coefficients");
    EXPECT_EQ(lines[8].substr(0, 27), "Intercept       2.035714286");
    EXPECT_EQ(lines[9].substr(0, 27), "        X       2.997619048");
    EXPECT_EQ(lines[8].size(), 45u);
    // The first 27 characters hold the name and the fitted value, the other 18 the perturbed one.
    // The text compared here is the fitted value in the second column's width, so equality would
    // mean that nothing was perturbed.
    EXPECT_NE(lines[8].substr(27), "       2.035714286");
}

// Codes 0, 1 and 2 with 2 the most frequent: the blocks of categories 0 and 1.
TEST(FitListing, PolytomousBlocksAreHeadedByTheirCodes) {
    EngineFixture fixture;
    fixture.control.variables = {{"x", 1}, {"y", 4}};
    fixture.control.print_level = 3;
    // Code 0 occurs 5 times, code 1 7 times and code 2 10 times; the case added after the loop has
    // no y and makes y a target.
    const int codes[] = {0, 1, 2, 0, 2, 1, 0, 2, 1, 2, 2, 1, 2, 0, 0, 2, 1, 1, 2, 1, 2, 2};
    for (int k = 0; k < 22; ++k) fixture.records.push_back({k + 1.0, static_cast<double>(codes[k])});
    fixture.records.push_back({3.5, missing()});
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    const std::size_t first = outcome.listing.find("\nCode: 0\n");
    const std::size_t second = outcome.listing.find("\nCode: 1\n");
    EXPECT_NE(first, std::string::npos) << outcome.listing;
    EXPECT_NE(second, std::string::npos) << outcome.listing;
    // npos is the largest size_t, so a missing second block would satisfy this comparison; the two
    // checks against npos are needed as well.
    EXPECT_LT(first, second);
    EXPECT_EQ(outcome.listing.find("Code: 2"), std::string::npos);
}

TEST(FitListing, LogisticFitAtItsIterationLimit) {
    EngineFixture fixture;
    fixture.control.variables = {{"x", 1}, {"y", 2}};
    fixture.control.print_level = 3;
    fixture.control.fit_iteration_limit = 1;
    const double xs[] = {1.2, 2.5, 3.1, 4.8, 5.0, 6.3, 7.7, 8.1, 9.4, 10.0, 11.6, 12.2, 13.9, 14.1, 15.5, 16.8, 17.0,
                         18.3, 19.9, 20.4};
    const int ys[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1};
    for (int k = 0; k < 20; ++k) fixture.records.push_back({xs[k], static_cast<double>(ys[k])});
    fixture.records.push_back({5.5, missing()});
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    const std::vector<std::string> expected = {"  Logistic regression", "  Warning: Too many iterations, probably due to",
                                               "           colinearity with dependent variable", "  Correct data"};
    const auto steps = outcome.steps();
    // Searches for the four entries as one unbroken run. "Correct data" directly after the warning
    // shows that reaching the limit does not stop the imputation.
    EXPECT_NE(std::search(steps.begin(), steps.end(), expected.begin(), expected.end()), steps.end()) << outcome.log;
    // These are the coefficients after one Newton step from zero: four times the least squares
    // slope, 4 * 30.91 / 680.418 = 0.18171, and 4 * (0.55 - 0.5) - 0.18171 * 10.89 = -1.77884,
    // where 0.55 and 10.89 are the means of y and x.
    EXPECT_NE(outcome.listing.find("Intercept       -1.77884183\n        x      0.1817118301\n"), std::string::npos)
        << outcome.listing;
}

// The two parts of a mixed fit: C's category 2 (index 2) holds only zero
// amounts, so the amount part leaves it out (map -1) and has C's category 0
// as its only column beside the intercept; the zero-or-not part has C's
// categories 1 and 2 (0 is its reference).
TEST(MixedFit, LayoutOfTheTwoParts) {
    EngineFixture fixture;
    fixture.control.variables = {{"C", 2}, {"M", 3}};
    // Codes 10, 20 and 30 get the indexes 0, 1 and 2 in order of appearance. Code 10 has three
    // nonzero amounts, 20 has four and 30 has none.
    const double rows[][2] = {{10, 0}, {10, 1.5}, {20, 2.5}, {10, 3.0}, {20, 0}, {30, 0}, {20, 4.0},
                              {10, 2.0}, {20, 3.5}, {30, 0}, {10, 0}, {20, 5.0}};
    for (const auto& row : rows) fixture.records.push_back({row[0], row[1]});
    fixture.records.push_back({10, missing()});
    models::MixedLayout layout;
    std::vector<int> map;
    std::vector<double> amount;
    const auto outcome = fixture.prepare_and([&] {
        ImputeRun& run = impute_run();
        set_current_target(1);
        // The predictor list is filled by hand, with C alone, before prepare_target_model builds
        // the model for the target set above.
        run.predictor_list[0] = 0;
        run.predictor_count = 1;
        prepare_target_model();
        update_model_data();
        // bopen returns the handle to use from here on, so fit_cases is assigned after this call
        // and not before it.
        run.fit_file = runtime::bopen("", run.fit_file, runtime::BlockRead, 0, 0);
        models::ModelWorkspace& ws = models::model_workspace();
        ws.fit_cases = run.fit_file;
        models::fit_mixed_regression();
        layout = ws.mixed;
        map.assign(ws.column_map, ws.column_map + 8);
        amount.assign(ws.coefficients + layout.amount_intercept, ws.coefficients + layout.amount_intercept + 2);
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // Counts variables, not columns: C is one predictor here although it has two columns in this
    // part.
    EXPECT_EQ(layout.zero_predictors, 1);
    EXPECT_EQ(layout.amount_intercept, 4);
    EXPECT_EQ(layout.amount_map_start, 4);
    EXPECT_EQ(layout.amount_predictors, 1);
    EXPECT_EQ(layout.amount_width, 3);
    // Entries 0 to 3 belong to the zero-or-not part and entries from amount_map_start = 4 to the
    // amount part. There category 0 maps to 5, right after the intercept at 4, and category 1 is
    // -1 as the reference; positions 4 to 6 make the width of 3.
    EXPECT_EQ(map, (std::vector<int>{-1, 1, 2, 3, 5, -1, -1, 6}));
    // Amounts of category 1 (20): mean 3.75; of category 0 (10): 6.5 / 3.
    EXPECT_NEAR(amount[0], 3.75, 1e-12);
    // The intercept is the mean of reference category 1, so this coefficient is a difference of
    // means, 2.1667 - 3.75 = -1.5833.
    EXPECT_NEAR(amount[1], 6.5 / 3 - 3.75, 1e-12);
}

}  // namespace
}  // namespace impute::procedure
