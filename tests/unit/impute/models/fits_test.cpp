// The fits, routine by routine, on hand-built fit cases. Independent values
// from R 4.2.2 (SOURCE.md beside these tests).
#include "impute/models/model_fits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "impute/models/coefficient_perturbation.h"
#include "impute/models/design_fixture.h"
#include "impute/models/iterative_fit.h"
#include "impute/models/model_design.h"
#include "impute/models/model_workspace.h"

namespace impute::models {
namespace {

using numerics::packed_index;
using test_support::DesignFixture;
using test_support::error_line;

// The first count coefficients as the listing shows them: each whole block
// of the model's coefficients with its intercept at the predictors' 0.
std::vector<double> coefficients(int count) {
    // Call this after the fit, while the workspace still holds that fit's coefficients and
    // origins. The copy is taken first, and only the intercepts in it are replaced; the workspace
    // itself is left unchanged.
    const ModelWorkspace& ws = model_workspace();
    std::vector<double> b(ws.coefficients, ws.coefficients + count);
    // With 2 coefficients to a block, a count of 4 moves the intercepts at 0 and 2. A count of 3
    // moves only the first, since block 2 is not whole, and b[2] stays as the workspace holds it.
    // coefficient_count must be above 0, or the loop would not advance.
    for (int block = 0; block + ws.coefficient_count <= count; block += ws.coefficient_count) {
        b[block] = intercept_at_zero(ws.coefficients + block, ws.origins, ws.coefficient_count);
    }
    return b;
}

// The points lie on y = 2 + 3x, so the fit has to give back 2 and 3. It works from the accumulated
// cross-products, so no fit cases are opened here as they are for the iterative fits.
TEST(LinearFit, ExactDataLeaveNoResidual) {
    DesignFixture fixture;
    const int x = fixture.add_variable("X", 1);
    const int y = fixture.add_variable("Y", 1);
    for (double v : {1.0, 2.0, 4.0, 7.0}) fixture.add_case({v, 2 + 3 * v});
    fixture.bind(y, {x});
    std::vector<double> b;
    double residual = -1;
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        fit_linear_regression();
        const ModelWorkspace& ws = model_workspace();
        b = coefficients(3);
        // After the fit the last diagonal element, the target's own, holds the residual sum of
        // squares. The test wants exactly 0, so a remnant of rounding may not pass for residual
        // variance.
        residual = ws.matrix[packed_index(ws.model_width - 1, ws.model_width - 1)];
    }), 0) << fixture.log();
    EXPECT_NEAR(b[0], 2.0, 1e-12);
    EXPECT_NEAR(b[1], 3.0, 1e-12);
    // The model has two coefficients, so this is the place just past them.
    EXPECT_EQ(b[2], 0.0);
    EXPECT_EQ(residual, 0.0);
}

TEST(Fits, RefuseTargetsTheyCannotModel) {
    struct Case {
        const char* what;
        int target_type, categories;
        std::vector<double> target;
        void (*fit)();
        std::string error;
    };
    // The first two rows share type 1, so it is the category count of 2 that makes the target not
    // continuous. The rows with one value or one code pass the check of the type and fail on the
    // data instead.
    const Case cases[] = {
        {"linear fit of two categories", 1, 2, {1, 2, 3, 4}, fit_linear_regression, "Dependent variable not continuous"},
        {"linear fit, sum of squares 0", 1, 1, {0, 0, 0, 0}, fit_linear_regression, "No variance"},
        {"logistic fit of three categories", 4, 3, {0, 1, 2, 1}, fit_logistic_regression, "Dependent variable not binary"},
        {"logistic fit, one category", 2, 2, {1, 1, 1, 1}, fit_logistic_regression,
         "Only one code in dependent variable"},
        {"Poisson fit of a categorical target", 2, 2, {0, 1, 0, 1}, fit_poisson_regression,
         "Dependent variable categorical"},
        {"polytomous fit of two categories", 2, 2, {0, 1, 0, 1}, fit_polytomous_regression,
         "Dependent variable not polytomous"},
        {"polytomous fit, one category", 4, 3, {2, 2, 2, 2}, fit_polytomous_regression,
         "One code in dependent variable"},
    };
    for (const Case& c : cases) {
        DesignFixture fixture;
        const int x = fixture.add_variable("X", 1);
        const int y = fixture.add_variable("Y", c.target_type, c.categories);
        // X runs 1, 2, 3, 4 and so varies in each row: the refusal comes from the target, not from
        // the predictor.
        for (std::size_t k = 0; k < c.target.size(); ++k) fixture.add_case({k + 1.0, c.target[k]});
        fixture.bind(y, {x});
        const int code = fixture.run([&] {
            fixture.accumulate();
            fixture.open_fit_cases();
            c.fit();
        });
        EXPECT_EQ(code, 3) << c.what;
        EXPECT_EQ(error_line(fixture.log()), "Error: " + c.error) << c.what;
    }
}

TEST(IterativeFit, CaseTermsAtTheBounds) {
    const double two52 = 4503599627370496.0;
    // The arguments are the linear predictor, the count and the exposure, 0 standing for no
    // exposure. Only the mean is capped at 2^52; the likelihood still takes the predictor as it
    // is, 40 x 3 less the capped mean.
    const CaseTerms above = poisson_terms(40.0, 3.0, 0.0);
    EXPECT_EQ(above.weight, two52);
    EXPECT_EQ(above.residual, 3.0 - two52);
    EXPECT_EQ(above.log_likelihood, 40.0 * 3.0 - two52);
    // Far below the bound the mean is 0, and the exposure of 5 leaves no trace: the likelihood is
    // just -40 x 2.
    const CaseTerms below = poisson_terms(-40.0, 2.0, 5.0);
    EXPECT_EQ(below.weight, 0.0);
    EXPECT_EQ(below.log_likelihood, -80.0);
    // Between the bounds the exposure multiplies the mean, 4 x e^0.5 or about 6.59, and adds its
    // logarithm to the predictor in the likelihood: (0.5 + 1.386) x 2 - 6.59, about -2.82.
    const CaseTerms exposed = poisson_terms(0.5, 2.0, 4.0);
    EXPECT_DOUBLE_EQ(exposed.weight, 4.0 * std::exp(0.5));
    EXPECT_DOUBLE_EQ(exposed.log_likelihood, (0.5 + std::log(4.0)) * 2.0 - 4.0 * std::exp(0.5));

    struct Logit {
        double eta, y, weight, residual, log_likelihood;
    };
    // At 40 the probability counts as exactly 1 and at -40 as 0, so the weight is 0. A case on the
    // wrong side keeps a residual of 1 or -1 and costs kLinkBound, not 40. At 0 the probability is
    // 1/2 and the weight 1/2 x 1/2.
    const Logit logits[] = {
        {40, 1, 0, 0, 0}, {40, 0, 0, -1, -kLinkBound}, {-40, 1, 0, 1, -kLinkBound}, {-40, 0, 0, 0, 0},
        {0, 1, 0.25, 0.5, std::log(0.5)},
    };
    for (const Logit& l : logits) {
        const CaseTerms terms = logistic_terms(l.eta, l.y);
        EXPECT_EQ(terms.weight, l.weight) << l.eta << " " << l.y;
        EXPECT_EQ(terms.residual, l.residual) << l.eta << " " << l.y;
        EXPECT_DOUBLE_EQ(terms.log_likelihood, l.log_likelihood) << l.eta << " " << l.y;
    }
}

// A count of 2 over an exposure of 2 in every case: a rate of 1.
TEST(PoissonFit, ExposureOfTheCountSetsTheRate) {
    DesignFixture fixture;
    const int x = fixture.add_variable("X", 1);
    const int y = fixture.add_variable("Y", 5);
    const int e = fixture.add_variable("E", 1);
    for (double v : {1.0, 2.5, 3.0, 4.5, 6.0}) fixture.add_case({v, 2.0, 2.0});
    fixture.bind(y, {x}, e);
    std::vector<double> b;
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        fixture.open_fit_cases();
        fit_poisson_regression();
        b = coefficients(2);
    }), 0) << fixture.log();
    // The intercept is the log of the rate, log 1 = 0. Were the exposure left out, it would be log
    // 2, about 0.69.
    EXPECT_NEAR(b[0], 0.0, 1e-9);
    EXPECT_NEAR(b[1], 0.0, 1e-9);
}

// The least-squares start puts the linear predictor of the last cases far
// above the bound (700 at x = 3): their mean is capped at 2^52 and the fit goes on.
TEST(PoissonFit, HugeLinearPredictorIsCapped) {
    DesignFixture fixture;
    const int x = fixture.add_variable("X", 1);
    const int y = fixture.add_variable("Y", 5);
    // Least squares on the counts has the mean 250.25 and the slope 1500.5 / 5 = 300.1, so the
    // start is about 100 at x = 1, 400 at x = 2 and 700 at x = 3. Uncapped, e^700 is about 10^304,
    // and its products would soon overflow a double.
    for (const auto& c : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {2, 1}, {3, 1000}}) {
        fixture.add_case({c.first, c.second});
    }
    fixture.bind(y, {x});
    fixture.run([&] {
        fixture.accumulate();
        fixture.open_fit_cases();
        ModelWorkspace& ws = model_workspace();
        ws.iteration_limit = 3;
        fit_poisson_regression();
    });
    // Three iterations need not converge, so the test looks at neither the return code nor the
    // coefficients, only for an error line.
    EXPECT_EQ(error_line(fixture.log()), "") << fixture.log();
}

// The logit of y = 1 with an iteration limit of 1 keeps its starting values,
// 4 x the least-squares coefficients of y - 1/2 (R: -1.778841829581227, 0.181711830080921).
TEST(LogisticFit, IterationLimitsAndTolerance) {
    const double xs[] = {1.2, 2.5, 3.1, 4.8, 5.0, 6.3, 7.7, 8.1, 9.4, 10.0, 11.6, 12.2, 13.9, 14.1, 15.5, 16.8, 17.0,
                         18.3, 19.9, 20.4};
    const int ys[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1};
    struct Case {
        int limit;
        double tolerance;
        std::vector<double> b;
        bool warned;
    };
    // Near 0 the logistic curve is about 1/2 + eta / 4, hence the factor 4 in the starting values.
    // A limit of 0 acts like 1. With tolerance 0 no change is small enough to stop, so the limit
    // of 5 brings the warning although the coefficients already agree with the converged ones.
    const Case cases[] = {
        {1, 1e-10, {-1.778841829581227, 0.181711830080921}, true},
        {0, 1e-10, {-1.778841829581227, 0.181711830080921}, true},
        {5, 0.0, {-2.19873226662883, 0.22794057383222}, true},
        {100, 1e-10, {-2.19873226662883, 0.22794057383222}, false},
    };
    for (const Case& c : cases) {
        DesignFixture fixture;
        const int x = fixture.add_variable("x", 1);
        const int y = fixture.add_variable("y", 2, 2);
        for (int k = 0; k < 20; ++k) fixture.add_case({xs[k], static_cast<double>(ys[k])});
        fixture.bind(y, {x});
        std::vector<double> b;
        ASSERT_EQ(fixture.run([&] {
            ModelWorkspace& ws = model_workspace();
            // Both settings must be in place before the fit, which reads them from the workspace.
            ws.iteration_limit = c.limit;
            ws.tolerance = c.tolerance;
            fixture.accumulate();
            fixture.open_fit_cases();
            fit_logistic_regression();
            b = coefficients(2);
        }), 0) << fixture.log();
        EXPECT_NEAR(b[0], c.b[0], 1e-9 * std::fabs(c.b[0])) << c.limit;
        EXPECT_NEAR(b[1], c.b[1], 1e-9 * std::fabs(c.b[1])) << c.limit;
        const bool warned = fixture.log().find("  Warning: Too many iterations, probably due to\n"
                                               "           colinearity with dependent variable\n") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.limit << "\n" << fixture.log();
    }
}

// Separated data: the coefficient keeps growing until the limit.
TEST(LogisticFit, SeparatedDataRunToTheLimit) {
    DesignFixture fixture;
    const int x = fixture.add_variable("x", 1);
    const int y = fixture.add_variable("y", 2, 2);
    // Cases 1 to 4 are 0 and 5 to 8 are 1, so a steeper slope always fits better and no finite
    // maximum exists. The start is 4 x 8 / 42, about 0.76; the slope must pass 3 within the limit,
    // and the run still ends with 0.
    for (int k = 1; k <= 8; ++k) fixture.add_case({static_cast<double>(k), k > 4 ? 1.0 : 0.0});
    fixture.bind(y, {x});
    std::vector<double> b;
    ASSERT_EQ(fixture.run([&] {
        model_workspace().iteration_limit = 8;
        fixture.accumulate();
        fixture.open_fit_cases();
        fit_logistic_regression();
        b = coefficients(2);
    }), 0) << fixture.log();
    EXPECT_NE(fixture.log().find("  Warning: Too many iterations, probably due to"), std::string::npos) << fixture.log();
    EXPECT_GT(b[1], 3.0);
}

// Codes 0, 1, 2 with 2 the most frequent (the reference): category 0 over
// every case, category 1 over the cases not of category 0, where 2 counts as past.
TEST(PolytomousFit, CategoryModelsInOrder) {
    DesignFixture fixture;
    const int x = fixture.add_variable("x", 1);
    const int y = fixture.add_variable("y", 4, 3);
    // Codes 0, 1 and 2 hold 5, 10 and 7 cases, so code 1, the second category, becomes the
    // reference.
    const int codes[] = {0, 0, 1, 0, 1, 1, 0, 1, 2, 1, 1, 2, 1, 0, 2, 1, 2, 2, 1, 2, 1, 2};
    // As in the end-to-end fixture: codes 1, 2, 3 there, 2 the reference.
    for (int k = 0; k < 22; ++k) fixture.add_case({k + 1.0, static_cast<double>(codes[k])});
    fixture.bind(y, {x});
    std::vector<double> b;
    std::vector<int> marks;
    int width = 0;
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        fixture.open_fit_cases();
        fit_polytomous_regression();
        const ModelWorkspace& ws = model_workspace();
        b = coefficients(4);
        for (int k = 0; k < 3; ++k) marks.push_back(ws.column_map[ws.target_map_start + k]);
        width = ws.model_width;
    }), 0) << fixture.log();
    // The reference is marked -2; codes 0 and 2 have columns 2 and 3, after the intercept and x.
    // The width of 5 is those two and one place for each of the three categories, the reference
    // included.
    EXPECT_EQ(marks, (std::vector<int>{2, -2, 3}));
    EXPECT_EQ(width, 5);
    // Intercept and slope of each model, for the logit of being past its category. Code 0 sits at
    // low x, so the first slope is positive. The second sets code 2 (mean x 16.1) against the
    // reference, code 1 (mean x 11.2), so being past code 2 grows less likely with x and the slope
    // is negative.
    const double expected[] = {-1.158320177671747, 0.264710168120245, 2.788194085724272, -0.176673669486016};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[k], expected[k], 1e-9 * std::fabs(expected[k])) << k;
}

}  // namespace
}  // namespace impute::models
