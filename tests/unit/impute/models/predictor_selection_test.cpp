#include "impute/models/predictor_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "impute/models/design_fixture.h"
#include "impute/models/model_design.h"
#include "impute/models/model_workspace.h"
#include "impute/runtime/fp_traps.h"
#include "impute/stepwise_fixture.h"

// Reference values from R 4.2.2 (lm; SOURCE.md in the numerics tests).

namespace impute::models {
namespace {

using test_support::DesignFixture;

void expect_relative(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected)) << what;
}

// The intercept of the reduced matrix's target row as the model is written,
// at the predictors' 0 (the row holds it at the origins, less the target's).
double written_intercept(int target) {
    const ModelWorkspace& ws = model_workspace();
    std::vector<double> b(static_cast<std::size_t>(target));
    for (int j = 0; j < target; ++j) b[j] = ws.matrix[numerics::packed_index(target, j)];
    b[0] += ws.origins[target];
    return intercept_at_zero(b.data(), ws.origins, target);
}

// Accumulates, lays out and selects.
int fit_design(DesignFixture& fixture) {
    return fixture.run([&] {
        fixture.accumulate();
        setup_regression_design();
        select_model_predictors();
    });
}

// The stepwise fixture: X1 ... X5 are variables 0 ... 4, Y is 5.
DesignFixture stepwise_fixture() {
    DesignFixture fixture;
    for (const char* name : {"X1", "X2", "X3", "X4", "X5"}) fixture.add_variable(name, 1);
    fixture.add_variable("Y", 1);
    for (std::size_t i = 0; i < test_support::kStepwiseCases; ++i) {
        std::vector<double> values;
        for (const auto& x : test_support::kStepwisePredictors) values.push_back(x[i]);
        values.push_back(test_support::kStepwiseTarget[i]);
        fixture.add_case(values);
    }
    return fixture;
}

TEST(SelectModelPredictors, APredictorIdenticalToAnotherIsDropped) {
    DesignFixture fixture;
    const int x = fixture.add_variable("X1", 1);
    const int copy = fixture.add_variable("Copy", 1);
    const int y = fixture.add_variable("Y", 1);
    for (std::size_t i = 0; i < test_support::kStepwiseCases; ++i) {
        const double value = test_support::kStepwisePredictors[0][i];
        fixture.add_case({value, value, test_support::kStepwiseTarget[i]});
    }
    fixture.bind(y, {x, copy});
    ASSERT_EQ(fit_design(fixture), 0);
    EXPECT_EQ(fixture.predictors(), (std::vector<std::int16_t>{static_cast<std::int16_t>(x)}));
    EXPECT_EQ(fixture.map(2), (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(fixture.flags(3), (std::vector<ColumnFlag>{1, 1, 2}));
    EXPECT_EQ(model_workspace().model_width, 3);
    // lm(y ~ x1)
    expect_relative(written_intercept(2), 15.9009157509158, "intercept");
    expect_relative(fixture.element(2, 1), 1.00209314495029, "x1");
    expect_relative(fixture.element(2, 2), 24.7811769711902, "sqrt(RSS)");
}

TEST(SelectModelPredictors, MixedPredictorKeepsEachColumnByItsOwnFlag) {
    // Never 0: the indicator equals the intercept and goes; the value stays
    // and the reduced matrix holds lm(y ~ m).
    DesignFixture fixture;
    const int m = fixture.add_variable("M", 3);
    const int y = fixture.add_variable("Y", 1);
    const double ms[] = {1.5, 2.0, 3.2, 0.7, 4.1, 2.6};
    const double ys[] = {3.1, 4.0, 6.9, 1.8, 8.8, 5.0};
    for (int i = 0; i < 6; ++i) fixture.add_case({ms[i], ys[i]});
    fixture.bind(y, {m});
    ASSERT_EQ(fit_design(fixture), 0);
    EXPECT_EQ(fixture.predictors(), (std::vector<std::int16_t>{static_cast<std::int16_t>(m)}));
    EXPECT_EQ(fixture.map(3), (std::vector<std::int16_t>{-1, 1, 2}));
    EXPECT_EQ(model_workspace().coefficient_count, 2);
    EXPECT_EQ(model_workspace().model_width, 3);
    expect_relative(written_intercept(2), 0.0178242301640806, "intercept");
    expect_relative(fixture.element(2, 1), 2.09170600134862, "m");

    // With some 0 values both columns are kept.
    DesignFixture with_zeros;
    with_zeros.add_variable("M", 3);
    with_zeros.add_variable("Y", 1);
    const double zs[] = {0.0, 2.0, 3.2, 0.0, 4.1, 2.6};
    for (int i = 0; i < 6; ++i) with_zeros.add_case({zs[i], ys[i]});
    with_zeros.bind(y, {m});
    ASSERT_EQ(fit_design(with_zeros), 0);
    EXPECT_EQ(with_zeros.map(3), (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_EQ(model_workspace().model_width, 4);
}

TEST(SearchStepwisePredictors, StepwiseFixture) {
    // Gains over the raw sum of squares 12977.39: first x3 (0.044965, ahead
    // of x5 0.044355); after x3, x1 0.003174 leads.
    struct Case {
        int limit;
        double minimum_gain;
        std::vector<std::int16_t> kept;
        std::vector<double> target_row;  // coefficients, then sqrt(RSS)
    };
    const Case cases[] = {
        {2, 0.0, {0, 2}, {2.95326125966, 0.822106602692, 1.41000986833, 7.12769512318}},  // lm(y ~ x1 + x3)
        {5, 0.004, {2}, {6.30144585686, 1.43258002155, 9.59110748157}},                    // lm(y ~ x3)
        {5, 0.05, {}, {20.25, 25.9906714034}},                                             // the mean alone
    };
    for (const Case& c : cases) {
        DesignFixture fixture = stepwise_fixture();
        fixture.bind(5, {0, 1, 2, 3, 4});
        model_workspace().predictor_limit = c.limit;
        model_workspace().minimum_gain = c.minimum_gain;
        ASSERT_EQ(fit_design(fixture), 0);
        EXPECT_EQ(fixture.predictors(), c.kept) << c.limit << " " << c.minimum_gain;
        const int target = static_cast<int>(c.kept.size()) + 1;
        EXPECT_EQ(model_workspace().model_width, target + 1);
        expect_relative(written_intercept(target), c.target_row[0], "intercept");
        for (int j = 1; j < target; ++j) expect_relative(fixture.element(target, j), c.target_row[j], "coefficient");
        expect_relative(fixture.element(target, target), c.target_row.back(), "sqrt(RSS)");
        EXPECT_EQ(fixture.log().find("Warning"), std::string::npos);
    }
}

TEST(SearchStepwisePredictors, CategoricalPredictorGainOverItsColumns) {
    // R: C (three categories) gains 0.119531 of the raw sum of squares, X 0.018865.
    DesignFixture fixture;
    const int x = fixture.add_variable("X", 1);
    const int c = fixture.add_variable("C", 4, 3);
    const int y = fixture.add_variable("Y", 1);
    const int cs[] = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2};
    const double xs[] = {2.1, 3.5, 1.2, 4.4, 2.8, 3.3, 1.9, 4.0, 2.5, 3.1, 3.8, 1.5};
    const double ys[] = {5.2, 5.9, 4.8, 8.1, 7.6, 8.4, 7.9, 8.8, 3.1, 2.6, 3.9, 3.3};
    for (int i = 0; i < 12; ++i) fixture.add_case({xs[i], static_cast<double>(cs[i]), ys[i]});
    fixture.bind(y, {x, c});
    model_workspace().predictor_limit = 1;
    ASSERT_EQ(fit_design(fixture), 0);
    EXPECT_EQ(fixture.predictors(), (std::vector<std::int16_t>{static_cast<std::int16_t>(c)}));
    EXPECT_EQ(fixture.map(4), (std::vector<std::int16_t>{1, -1, 2, 3}));
    // lm(y ~ C) with the most frequent category (1) as the reference.
    expect_relative(written_intercept(3), 8.16, "intercept");
    expect_relative(fixture.element(3, 1), -2.86, "C.0");
    expect_relative(fixture.element(3, 2), -4.935, "C.2");
}

TEST(SearchStepwisePredictors, PolytomousTargetSumsItsCategoryColumns) {
    // The gain sums the lower triangle of the explained cross-products of the
    // non-reference category columns: X2 0.1134 ahead of X1 0.0458 (R), while
    // their diagonals alone would put X1 first (0.0898 and 0.0802).
    DesignFixture fixture;
    const int x1 = fixture.add_variable("X1", 1);
    const int x2 = fixture.add_variable("X2", 1);
    const int t = fixture.add_variable("T", 4, 3);
    const int ts[] = {0, 0, 1, 0, 2, 1, 1, 0, 2, 1, 1, 1, 1, 2, 0};
    const double x1s[] = {0.7, 1.7, -0.6, -0.2, 0.9, 0.6, 0.8, 2.1, -1.7, -0.2, -1.7, 1.3, 0.5, -1, -0.6};
    const double x2s[] = {0.7, 1.9, -0.4, -0.7, 0.9, -0.7, 0, -0.9, -0.1, -1.5, -0.2, 0.1, -2.1, 0.5, 1.5};
    for (int i = 0; i < 15; ++i) fixture.add_case({x1s[i], x2s[i], static_cast<double>(ts[i])});
    fixture.bind(t, {x1, x2});
    model_workspace().predictor_limit = 1;
    ASSERT_EQ(fit_design(fixture), 0);
    EXPECT_EQ(fixture.predictors(), (std::vector<std::int16_t>{static_cast<std::int16_t>(x2)}));
    EXPECT_EQ(fixture.map(4), (std::vector<std::int16_t>{1, 2, -2, 3}));
}

TEST(SearchStepwisePredictors, TargetWithNothingToExplainEntersNoPredictor) {
    // A count target equal to its offset in every case: its row (y - offset)
    // and sum of squares are 0, so every gain is 0 (not 0 / 0).
    DesignFixture fixture;
    const int x = fixture.add_variable("X", 1);
    const int y = fixture.add_variable("Y", 5);
    const int e = fixture.add_variable("E", 1);
    const double es[] = {1, 2, 3, 2, 1};
    const double xs[] = {0.5, 1.5, 2.0, 3.5, 1.0};
    for (int i = 0; i < 5; ++i) fixture.add_case({xs[i], es[i], es[i]});
    fixture.bind(y, {x}, e);
    model_workspace().minimum_gain = 0.01;
    ASSERT_EQ(fixture.run([&] {
        runtime::enable_fp_traps();
        fixture.accumulate();
        setup_regression_design();
        select_model_predictors();
    }), 0) << fixture.log();
    EXPECT_TRUE(fixture.predictors().empty());
    EXPECT_EQ(model_workspace().model_width, 2);
    EXPECT_EQ(fixture.element(1, 0), 0.0);
}

TEST(SelectModelPredictors, NoInvertibleIntercept) {
    // Offsets that sum to 5e-9: every pivot is below 1e-8. Asked
    // for a selection, the search cannot run and the intercept alone is tried.
    struct Case {
        int limit;
        std::string log_tail;
    };
    const Case cases[] = {
        {1, "  Warning: Minimum R-squared not met; using only intercept\n\nError: Can't invert initial crossproducts matrix\n\n"},
        {2, "\nError: Can't invert initial crossproducts matrix\n\n"},
    };
    for (const Case& c : cases) {
        DesignFixture fixture;
        const int x1 = fixture.add_variable("X1", 1);
        const int x2 = fixture.add_variable("X2", 1);
        const int y = fixture.add_variable("Y", 5);
        const int e = fixture.add_variable("E", 1);
        const double x2s[] = {0.5, 0.1, 0.4, 0.2, 0.3};
        for (int i = 0; i < 5; ++i) fixture.add_case({0.1 * (i + 1), x2s[i], 3.0, 1e-9});
        fixture.bind(y, {x1, x2}, e);
        model_workspace().predictor_limit = c.limit;
        EXPECT_EQ(fit_design(fixture), 3);
        EXPECT_EQ(fixture.log(), "\n  Update data\n" + c.log_tail) << c.limit;
    }
}

}  // namespace
}  // namespace impute::models
