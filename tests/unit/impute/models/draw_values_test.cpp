// Drawing new values: each model's draw at the bounds of its linear
// predictor, within the target's bounds, and the distributions of the
// random draws. Models are set up by hand: an intercept-only model whose
// intercept is the linear predictor.
#include "impute/models/draw_values.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "impute/models/design_fixture.h"
#include "impute/models/model_workspace.h"

namespace impute::models {
namespace {

using test_support::DesignFixture;
using test_support::error_line;

constexpr double kTwo52 = 4503599627370496.0;
constexpr double kMarker = -DBL_MAX / 4;

// A target of the given type and three numeric variables beside it (model
// variables 1 to 3), one case holding their values.
struct DrawFixture {
    DesignFixture design;
    std::vector<std::int16_t> bounds;
    std::vector<double> constants;
    int target;

    DrawFixture(int type, int categories, std::vector<double> values = {1.0, 2.0, 3.0}) {
        target = design.add_variable("Y", type, categories);
        for (const char* name : {"U", "V", "W"}) design.add_variable(name, 1);
        design.add_case({0.0, values[0], values[1], values[2]});
        design.bind(target, {});
    }
    // Bounds of the target: its start word, then the clauses.
    void set_bounds(std::vector<std::int16_t> clauses, std::vector<double> table) {
        bounds = {4, 0, 0, 0};
        bounds.insert(bounds.end(), clauses.begin(), clauses.end());
        constants = std::move(table);
    }
    // Inside the run: the intercept-only model and the bounds.
    void prepare(std::vector<double> coefficients, double scale = 0.0) {
        ModelWorkspace& ws = model_workspace();
        for (std::size_t k = 0; k < coefficients.size(); ++k) ws.coefficients[k] = coefficients[k];
        ws.coefficient_count = 1;
        ws.model_width = 2;
        ws.predictor_count = 0;
        ws.residual_scale = scale;
        if (!bounds.empty()) {
            ws.bounds_program = bounds.data();
            ws.bounds_word_count = static_cast<int>(bounds.size());
            ws.bounds_start = 4;
            ws.constants = constants.data();
        }
    }
    const unsigned char* record() const { return design.record(0); }
};

TEST(DrawValues, BinaryCodesBeyondTheLinkBound) {
    for (std::int32_t seed : {0, 1, 99}) {
        DrawFixture fixture(2, 2);
        int high = -1, low = -1;
        ASSERT_EQ(fixture.design.run([&] {
            fixture.design.seed = seed;
            fixture.prepare({40.0});
            high = draw_binary_code(fixture.record());
            fixture.prepare({-40.0});
            low = draw_binary_code(fixture.record());
        }), 0);
        EXPECT_EQ(high, 1) << seed;
        EXPECT_EQ(low, 0) << seed;
    }
}

TEST(DrawValues, CountsAtTheBoundAndCutByBounds) {
    DrawFixture fixture(5, 1);
    double capped = -1, cut = -1;
    ASSERT_EQ(fixture.design.run([&] {
        fixture.design.seed = 7;
        fixture.prepare({40.0});
        capped = draw_count_value(fixture.record());
        fixture.set_bounds({3, 1, 0, 0, -1}, {-1.0});  // at most -1
        fixture.prepare({40.0});
        cut = draw_count_value(fixture.record());
    }), 0);
    EXPECT_EQ(capped, kTwo52);
    EXPECT_EQ(cut, 0.0);
}

// A zero-or-not part that says 0 (eta -40), but bounds above 0.
TEST(DrawValues, MixedValueNeverZeroWhenBoundsExcludeIt) {
    for (bool bounded : {false, true}) {
        DrawFixture fixture(3, 1);
        if (bounded) fixture.set_bounds({4, 1, 0, 0, -1}, {0.0});  // greater than 0
        std::vector<double> values;
        ASSERT_EQ(fixture.design.run([&] {
            fixture.prepare({-40.0, 5.0}, 1.0);
            ModelWorkspace& ws = model_workspace();
            ws.mixed = MixedLayout{};
            ws.mixed.amount_intercept = 1;
            for (std::int32_t seed = 1; seed <= 200; ++seed) {
                fixture.design.seed = seed;
                values.push_back(draw_mixed_value(fixture.record()));
            }
        }), 0) << fixture.design.log();
        for (double value : values) {
            if (bounded) {
                EXPECT_GT(value, 0.0);
            } else {
                EXPECT_EQ(value, 0.0);
            }
        }
    }
}

// Categories 0, 1 and 2, 2 the final one: the category models in turn.
TEST(DrawValues, PolytomousCodeFromTheCategoryModels) {
    struct Case {
        double first, second;
        int code;
    };
    for (const Case& c : {Case{40, 40, 2}, Case{-40, 40, 0}, Case{40, -40, 1}}) {
        DrawFixture fixture(4, 3);
        int code = -1;
        ASSERT_EQ(fixture.design.run([&] {
            fixture.prepare({c.first, c.second});
            ModelWorkspace& ws = model_workspace();
            ws.model_width = 1 + 3;
            ws.target_map_start = 0;
            ws.column_map[0] = 1;
            ws.column_map[1] = 2;
            ws.column_map[2] = -2;
            fixture.design.seed = 5;
            code = draw_polytomous_code(fixture.record());
        }), 0);
        EXPECT_EQ(code, c.code) << c.first << " " << c.second;
    }
}

TEST(DrawValues, ContinuousPredictionCutToItsBounds) {
    struct Case {
        std::vector<std::int16_t> clauses;
        double value;
    };
    const Case cases[] = {
        {{}, 10.0},
        {{3, 1, 0, 0, -1}, 7.0},    // at most 7
        {{5, 1, 0, 1, -1}, 12.0},   // at least 12
    };
    for (const Case& c : cases) {
        DrawFixture fixture(1, 1);
        if (!c.clauses.empty()) fixture.set_bounds(c.clauses, {7.0, 12.0});
        double value = 0;
        ASSERT_EQ(fixture.design.run([&] {
            fixture.prepare({10.0});
            value = draw_linear_value(fixture.record());
        }), 0);
        EXPECT_EQ(value, c.value);
    }
}

// mu 0.5, sigma* 1, bounds [0, +DBL_MAX): the normal truncated at 0 has the
// mean mu + phi(a) / (1 - Phi(a)) with a = -0.5 (R: 1.00916).
TEST(DrawValues, TruncatedNormalDraws) {
    DrawFixture fixture(1, 1);
    fixture.set_bounds({5, 1, 0, 0, -1}, {0.0});
    const int draws = 100000;
    double sum = 0.0, smallest = 1.0;
    ASSERT_EQ(fixture.design.run([&] {
        fixture.prepare({0.5}, 1.0);
        fixture.design.seed = 2026;
        for (int k = 0; k < draws; ++k) {
            const double value = draw_linear_value(fixture.record());
            sum += value;
            smallest = std::min(smallest, value);
        }
    }), 0);
    EXPECT_GE(smallest, 0.0);
    EXPECT_NEAR(sum / draws, 1.00916, 0.009);
}

// The mean 0.4 is drawn as it stands: a share e^-0.4 of zeros, mean 0.4.
// (Rounded first it would always give 0.) The generator's stream from seed
// 12345, simulated independently (SOURCE.md), gives the mean 0.40816 (4.1
// standard errors above 0.4: its 10^5 uniforms average 0.50240) and the
// share 0.66527; the test takes those exactly and 4.5 standard errors about
// the distribution's own.
TEST(DrawValues, PoissonDrawsWithASmallMean) {
    DrawFixture fixture(5, 1);
    const int draws = 100000;
    double sum = 0.0;
    int zeros = 0;
    double predicted_low = -1, predicted_high = -1;
    ASSERT_EQ(fixture.design.run([&] {
        fixture.prepare({std::log(0.4)});
        fixture.design.seed = 12345;
        for (int k = 0; k < draws; ++k) {
            const double value = draw_count_value(fixture.record());
            sum += value;
            zeros += value == 0.0 ? 1 : 0;
        }
        fixture.design.seed = 0;
        predicted_low = draw_count_value(fixture.record());
        fixture.prepare({std::log(0.6)});
        predicted_high = draw_count_value(fixture.record());
    }), 0);
    EXPECT_EQ(sum, 40816.0);
    EXPECT_EQ(zeros, 66527);
    EXPECT_NEAR(sum / draws, 0.4, 0.009);
    EXPECT_NEAR(static_cast<double>(zeros) / draws, std::exp(-0.4), 0.006);
    EXPECT_EQ(predicted_low, 0.0);  // seed 0: the mean rounded
    EXPECT_EQ(predicted_high, 1.0);
}

// A case to impute draws with its exposure as it stands (imputed when it was
// missing); one that is no positive number gives 0 and is counted, and the
// run goes on: only a fit case's exposure must be valid.
TEST(DrawValues, CountWithoutItsExposure) {
    struct Case {
        double exposure;
        double value;
        int without_exposure;
    };
    const Case cases[] = {{2.0, 3.0, 0},  // seed 0: floor(1.5 x 2 + 1/2)
                          {0.4, 1.0, 0},
                          {0.0, 0.0, 1},
                          {-1.5, 0.0, 1},
                          {kMarker, 0.0, 1}};
    for (const Case& c : cases) {
        DrawFixture fixture(5, 1, {c.exposure, 2.0, 3.0});
        double value = -1;
        int without_exposure = -1;
        const int code = fixture.design.run([&] {
            fixture.prepare({std::log(1.5)});
            model_workspace().offset_slot = model_workspace().slot_offsets[1];
            value = draw_count_value(fixture.record());
            without_exposure = model_workspace().cases_without_exposure;
        });
        EXPECT_EQ(code, 0) << c.exposure << ": " << error_line(fixture.design.log());
        EXPECT_EQ(value, c.value) << c.exposure;
        EXPECT_EQ(without_exposure, c.without_exposure) << c.exposure;
    }
}

TEST(Bounds, ClausesOfTheBoundsProgram) {
    const double eps = 2.220446049250313e-16;
    struct Case {
        const char* what;
        std::vector<double> values;  // of U, V, W (model variables 1 to 3)
        std::vector<std::int16_t> clauses;
        double lower, upper;
    };
    const Case cases[] = {
        {"greater than 0", {1, 2, 3}, {4, 1, 0, 0, -1}, eps, DBL_MAX},
        {"at most twice W", {1, 2, 3}, {3, 2, 0, -4, 4, 1, -1}, -DBL_MAX, 6.0},
        {"less than U + V", {1, 2, 3}, {2, 2, 0, -2, 2, -3, -1}, -DBL_MAX, 3.0 - eps},
        {"at least -(V - 5) / 2", {1, 2, 3}, {5, 3, 1, -3, 2, 2, 5, 1, -1}, 1.5, DBL_MAX},
        {"a clause starting from 0", {1, 2, 3}, {3, 1, 2, 2, -1}, -DBL_MAX, 5.0},
        {"two clauses", {1, 2, 3}, {5, 1, 0, -2, 3, 1, 0, -4, -1}, 1.0, 3.0},
        {"W still to impute", {1, 2, kMarker}, {3, 2, 0, -4, 4, 1, 5, 1, 0, -2, -1}, 1.0, DBL_MAX},
        {"W not applying", {1, 2, -DBL_MAX / 2}, {3, 1, 0, -4, -1}, -DBL_MAX, DBL_MAX},
    };
    for (const Case& c : cases) {
        DrawFixture fixture(1, 1, c.values);
        fixture.set_bounds(c.clauses, {0.0, 2.0, 5.0});
        double lower = 0, upper = 0;
        ASSERT_EQ(fixture.design.run([&] {
            fixture.prepare({0.0});
            compute_bounds(fixture.record(), lower, upper);
        }), 0) << c.what;
        EXPECT_EQ(lower, c.lower) << c.what;
        EXPECT_EQ(upper, c.upper) << c.what;
    }
}

TEST(Bounds, DivisionByZeroAndContradictoryBounds) {
    DrawFixture divide(1, 1, {1, 0, 3});
    divide.set_bounds({3, 2, 0, 0, 5, -3, -1}, {4.0});  // at most 4 / V, V = 0
    EXPECT_EQ(divide.design.run([&] {
        double lower, upper;
        divide.prepare({0.0});
        compute_bounds(divide.record(), lower, upper);
    }), 3);
    EXPECT_EQ(error_line(divide.design.log()), "Error:  Bounds divide by zero");

    DrawFixture contradiction(1, 1);
    contradiction.set_bounds({5, 1, 0, 0, 3, 1, 0, 1, -1}, {5.0, 3.0});  // at least 5, at most 3
    double value = 0;
    ASSERT_EQ(contradiction.design.run([&] {
        contradiction.prepare({4.0});
        value = draw_linear_value(contradiction.record());
    }), 0);
    EXPECT_NE(contradiction.design.log().find("\nBounds error for Y: min=5, max=3\n"), std::string::npos)
        << contradiction.design.log();
    EXPECT_EQ(value, 5.0);  // cut to the lower bound first
}

}  // namespace
}  // namespace impute::models
