/*
 * Checks how fit cases become a packed lower triangle of cross-products, and how those sums decide
 * which columns a model keeps. Each test declares variables and cases on a DesignFixture, binds a
 * target with its predictors, and works inside run. Accumulation has to come first, since the
 * design is set up from its sums; selecting the predictors comes last and renumbers the columns
 * that remain. The results are read from the shared model workspace, directly or through the
 * fixture. Refused input shows as return code 3 and an error line in the log.
 */
#include "impute/models/model_design.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <vector>

#include "impute/models/design_fixture.h"
#include "impute/models/model_workspace.h"
#include "impute/models/predictor_selection.h"

// Expected cross-products by hand (and, for the first, R's weighted
// crossprod; SOURCE.md in the numerics tests).

namespace impute::models {
namespace {

using test_support::DesignFixture;

TEST(AddCaseToCrossproducts, CountTargetWithAnOffset) {
    DesignFixture fixture;
    const int c = fixture.add_variable("C", 4, 3);
    const int m = fixture.add_variable("M", 3);
    const int y = fixture.add_variable("Y", 5);
    const int e = fixture.add_variable("E", 1);
    fixture.add_case({0, 0.0, 2, 2});
    fixture.add_case({1, 2.5, 1, 1});
    fixture.add_case({2, 1.0, 4, 3});
    fixture.bind(y, {c, m}, e);
    EXPECT_EQ(fixture.run([&] { fixture.accumulate(); }), 0);
    // Columns: intercept, C's three categories, M's indicator and value, Y.
    // The predictors' products are times the offset; Y's row holds y - offset.
    const std::vector<double> expected = {6,
                                          2, 2,
                                          1, 0, 1,
                                          3, 0, 0, 3,
                                          4, 0, 1, 3, 4,
                                          5.5, 0, 2.5, 3, 5.5, 9.25,
                                          1, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(fixture.matrix(), expected);
}

TEST(AddCaseToCrossproducts, OffsetMustBeAboveZero) {
    // The last value is the marker the draw tests use for a value still to impute; being negative,
    // it is refused like the others.
    for (double offset : {0.0, -1.0, -DBL_MAX / 4}) {
        DesignFixture fixture;
        const int x = fixture.add_variable("X", 1);
        const int y = fixture.add_variable("Y", 5);
        const int e = fixture.add_variable("E", 1);
        // This case is valid, so the error comes from the second: one bad offset is enough to end
        // the run.
        fixture.add_case({1.0, 3, 2.0});
        fixture.add_case({2.0, 1, offset});
        fixture.bind(y, {x}, e);
        EXPECT_EQ(fixture.run([&] { fixture.accumulate(); }), 3);
        EXPECT_EQ(test_support::error_line(fixture.log()), "Error: Invalid offset value") << offset;
    }
}

TEST(AddCaseToCrossproducts, CategoricalColumnsAndTargets) {
    DesignFixture fixture;
    const int i6 = fixture.add_variable("I", 6, 3);  // numeric interaction: factor in its category column
    const int b = fixture.add_variable("B", 2, 2);
    const int t = fixture.add_variable("T", 4, 3);
    // The second list holds the factors of the type 6 variable, apart from its codes. Here code 2
    // with factor 2.5 puts 2.5 in I's third column, which gives 2.5 in the intercept's column and
    // 6.25 on the diagonal.
    fixture.add_case({2, 1, 0}, {2.5});
    fixture.add_case({0, 0, 2}, {0.0});   // factor 0: no column
    fixture.add_case({1, 1, 1}, {-1.5});

    // Polytomous target: one column per category.
    fixture.bind(t, {i6, b});
    ASSERT_EQ(fixture.run([&] { fixture.accumulate(); }), 0);
    const std::vector<double> polytomous = {3,
                                            0, 0,
                                            -1.5, 0, 2.25,
                                            2.5, 0, 0, 6.25,
                                            2, 0, -1.5, 2.5, 2,
                                            1, 0, 0, 2.5, 1, 1,
                                            1, 0, -1.5, 0, 1, 0, 1,
                                            1, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(fixture.matrix(), polytomous);

    // Binary target: 1 above its first category, nothing otherwise.
    fixture.bind(b, {i6});
    // The corner is 3 again, not 6, so a new accumulation starts from zero. B's row equals its row
    // as a predictor above, as it has the same single column in both roles.
    ASSERT_EQ(fixture.run([&] { fixture.accumulate(); }), 0);
    const std::vector<double> binary = {3,
                                        0, 0,
                                        -1.5, 0, 2.25,
                                        2.5, 0, 0, 6.25,
                                        2, 0, -1.5, 2.5, 2};
    EXPECT_EQ(fixture.matrix(), binary);
}

// 90 cases: C's four categories hold 10, 40, 40 and 0 of them; B is always
// in its second category.
DesignFixture four_category_fixture(int& c, int& b, int& y) {
    DesignFixture fixture;
    c = fixture.add_variable("C", 4, 4);
    b = fixture.add_variable("B", 2, 2);
    y = fixture.add_variable("Y", 1);
    for (int i = 0; i < 90; ++i) {
        const int category = i < 10 ? 0 : i < 50 ? 1 : 2;
        // The remainder of i by 7 spreads Y within each category, so the categories do not
        // determine it.
        fixture.add_case({static_cast<double>(category), 1, (i % 7) + 0.5 * category});
    }
    return fixture;
}

TEST(SetupRegressionDesign, ReferenceEmptyAndFullCategories) {
    int c, b, y;
    DesignFixture fixture = four_category_fixture(c, b, y);
    fixture.bind(y, {c, b});
    std::vector<ColumnFlag> design_flags;
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        setup_regression_design();
        // Copied before the selection, which rewrites the flags for the shorter list of columns.
        // The 7 are the intercept, four for C, one for B and the target.
        design_flags = fixture.flags(7);
        select_model_predictors();
    }), 0);
    // C: the second category (first of the two largest) is the reference, the
    // empty fourth goes; B's column holds every case and goes.
    EXPECT_EQ(design_flags, (std::vector<ColumnFlag>{1, 1, 0, 1, 0, 0, 2}));

    const ModelWorkspace& ws = model_workspace();
    EXPECT_EQ(fixture.predictors(), (std::vector<std::int16_t>{static_cast<std::int16_t>(c)}));
    // The map goes from the old columns to the new ones, C's four categories first, then B and Y,
    // with -1 for a dropped column. B has none left, so it is no longer among the predictors.
    EXPECT_EQ(fixture.map(5), (std::vector<std::int16_t>{1, -1, 2, -1, 3}));
    EXPECT_EQ(fixture.flags(4), (std::vector<ColumnFlag>{1, 1, 1, 2}));
    EXPECT_EQ(ws.coefficient_count, 3);
    EXPECT_EQ(ws.model_width, 4);
    EXPECT_EQ(ws.target_map_start, 4);
}

TEST(SetupRegressionDesign, PolytomousTargetReferenceAndEmptyCategory) {
    DesignFixture fixture;
    const int x = fixture.add_variable("X", 1);
    const int t = fixture.add_variable("T", 4, 3);
    const double xs[] = {1.5, 2.0, 0.5, 3.0, 2.5, 1.0, 4.0, 3.5};
    const int ts[] = {0, 1, 0, 1, 1, 0, 1, 1};  // 3, 5 and 0 cases
    for (int i = 0; i < 8; ++i) fixture.add_case({xs[i], static_cast<double>(ts[i])});
    fixture.bind(t, {x});
    std::vector<ColumnFlag> design_flags;
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        setup_regression_design();
        design_flags = fixture.flags(5);
        select_model_predictors();
    }), 0);
    // The second category has the most cases, 5, and is the reference, marked -2 rather than
    // dropped as 0. The map keeps that difference: -2 for the reference, -1 for the empty
    // category.
    EXPECT_EQ(design_flags, (std::vector<ColumnFlag>{1, 1, 2, -2, 0}));
    const ModelWorkspace& ws = model_workspace();
    EXPECT_EQ(ws.target_map_start, 1);
    EXPECT_EQ(fixture.map(4), (std::vector<std::int16_t>{1, 2, -2, -1}));
    EXPECT_EQ(fixture.flags(3), (std::vector<ColumnFlag>{1, 1, 2}));
    EXPECT_EQ(ws.coefficient_count, 2);
    // The intercept, X and the first category: the reference takes no column here.
    EXPECT_EQ(ws.model_width, 3);
}

TEST(SetupRegressionDesign, InteractionFactorsAreNotCaseCounts) {
    // Type-6 columns hold factors: a sum of squares beyond the case count is
    // no reason to drop a column; only the first (reference) and an empty one go.
    DesignFixture fixture;
    const int i6 = fixture.add_variable("I", 6, 4);
    const int y = fixture.add_variable("Y", 1);
    const int codes[] = {0, 0, 1, 1, 2, 2, 3};
    // The sums of squares are 25, 61, 113 and 0 over 7 cases. Read as counts, the first three
    // would look like columns holding every case.
    const double factors[] = {3, 4, 5, 6, 7, 8, 0};
    for (int i = 0; i < 7; ++i) fixture.add_case({static_cast<double>(codes[i]), 1.0 + i}, {factors[i]});
    fixture.bind(y, {i6});
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        setup_regression_design();
    }), 0);
    EXPECT_EQ(fixture.flags(6), (std::vector<ColumnFlag>{1, 0, 1, 1, 0, 2}));
}

TEST(SetupRegressionDesign, NoCasesAndNoCodes) {
    struct Case {
        bool with_cases;
        int x_categories;
        int y_categories;
        const char* error;
    };
    // In the last two rows the cases do hold codes 0 and 1; it is the declared number of
    // categories, 0, that is refused, for a predictor and a target alike.
    const Case cases[] = {
        {false, 2, 1, "Error: No cases"},
        {true, 0, 1, "Error: No codes for variable Xvar"},
        {true, 2, 0, "Error: No codes for variable Yvar"},
    };
    for (const Case& c : cases) {
        DesignFixture fixture;
        const int x = fixture.add_variable("Xvar", 2, c.x_categories);
        const int y = fixture.add_variable("Yvar", 2, c.y_categories);
        if (c.with_cases) {
            fixture.add_case({0, 1});
            fixture.add_case({1, 0});
        }
        fixture.bind(y, {x});
        EXPECT_EQ(fixture.run([&] {
            fixture.accumulate();
            setup_regression_design();
        }), 3);
        EXPECT_EQ(test_support::error_line(fixture.log()), c.error);
    }
}

}  // namespace
}  // namespace impute::models
