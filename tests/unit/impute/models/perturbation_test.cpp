// Coefficient perturbation: the posterior draw of a linear model, the normal
// draw and the importance resampling of the other models, and the labels.
#include "impute/models/coefficient_perturbation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "impute/models/design_fixture.h"
#include "impute/models/iterative_fit.h"
#include "impute/models/model_design.h"
#include "impute/models/model_fits.h"
#include "impute/models/model_workspace.h"
#include "impute/numerics/random_numbers.h"

namespace impute::models {
namespace {

using numerics::packed_index;
using test_support::DesignFixture;
using test_support::error_line;

// n = 200 cases of an intercept and two predictors; the errors from a fixed
// stream of normal deviates.
struct LinearDesign {
    // The three vectors are parallel: entry k of each belongs to case k.
    std::vector<double> x1, x2, y;
    LinearDesign() {
        // Each normal draw advances this state, so the same start value gives the same errors in
        // every run, and the tolerances of the test are met or missed reproducibly.
        std::int32_t state = 4711;
        for (int k = 0; k < 200; ++k) {
            x1.push_back(std::sin(0.37 * k) * 3.0);
            x2.push_back(std::cos(1.7 * k) + 0.01 * k);
            // The two predictors of this case must already be pushed, since back() reads the
            // values just added.
            y.push_back(1.0 + 2.0 * x1.back() - x2.back() + 0.8 * numerics::draw_normal_deviate(state));
        }
    }
    // (X'X)^-1 by cofactors.
    std::vector<double> inverse_crossproducts() const {
        // Sums the outer product of each case's row (1, x1, x2), so a[0][0] ends as the number of
        // cases, 200, and the rest as sums and cross-products.
        double a[3][3] = {};
        for (std::size_t k = 0; k < y.size(); ++k) {
            const double row[3] = {1.0, x1[k], x2[k]};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) a[i][j] += row[i] * row[j];
            }
        }
        // Only the diagonal of the inverse is formed, because the test compares variances and no
        // covariances. Each diagonal element is the 2 by 2 minor left after striking its own row
        // and column, divided by the determinant.
        const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
        const double c11 = a[0][0] * a[2][2] - a[0][2] * a[2][0];
        const double c22 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
        const double det = a[0][0] * c00 - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        return {c00 / det, c11 / det, c22 / det};
    }
};

// b* = b + sigma* F'z with sigma*^2 = RSS / chi-square(df): over seeds 1 ...
// 4000 the draws have mean b and covariance RSS/(df - 2) (X'X)^-1.
TEST(LinearPerturbation, DrawsFromThePosterior) {
    const LinearDesign design;
    DesignFixture fixture;
    const int x1 = fixture.add_variable("X1", 1);
    const int x2 = fixture.add_variable("X2", 1);
    const int y = fixture.add_variable("Y", 1);
    // The values of a case go in the order in which the variables were added: X1, X2, Y.
    for (std::size_t k = 0; k < design.y.size(); ++k) fixture.add_case({design.x1[k], design.x2[k], design.y[k]});
    fixture.bind(y, {x1, x2});
    std::vector<double> b(3), sum(3, 0.0), sum_of_squares(3, 0.0);
    double rss = 0.0;
    double scale_sum = 0.0;
    const int draws = 4000;
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        fit_linear_regression();
        ModelWorkspace& ws = model_workspace();
        ws.candidate_count = 2;
        // The intercept as written, at the predictors' 0, whose variance (X'X)^-1 gives.
        b.assign(ws.coefficients, ws.coefficients + 3);
        // The fitted intercept is held at the predictors' origins. The estimate and each draw are
        // both moved to the predictors' 0, otherwise their means and variances would refer to
        // different quantities.
        b[0] = intercept_at_zero(ws.coefficients, ws.origins, 3);
        // The target's diagonal element, after the three coefficient columns 0 to 2, holds
        // sqrt(RSS), hence the square.
        rss = std::pow(ws.matrix[packed_index(3, 3)], 2);
        double perturbed[3];
        for (int seed = 1; seed <= draws; ++seed) {
            // The fit is done once and only the seed changes, so the spread over the loop comes
            // from the perturbation alone.
            fixture.seed = seed;
            perturb_linear_coefficients(perturbed);
            perturbed[0] = intercept_at_zero(perturbed, ws.origins, 3);
            scale_sum += ws.residual_scale * ws.residual_scale;
            for (int i = 0; i < 3; ++i) {
                sum[i] += perturbed[i];
                sum_of_squares[i] += perturbed[i] * perturbed[i];
            }
        }
    }), 0) << fixture.log();
    // With 200 cases and 3 coefficients df is 197, and the mean of RSS / chi-square(197) is RSS /
    // 195.
    const double variance = rss / (200 - 3 - 2);
    const std::vector<double> inverse = design.inverse_crossproducts();
    // One draw of sigma*^2 has a relative standard deviation of about sqrt(2 / 193) = 0.10. Over
    // 4000 draws that leaves about 0.0016 for the mean, so 2 percent is a wide margin.
    EXPECT_NEAR(scale_sum / draws, variance, 0.02 * variance);
    for (int i = 0; i < 3; ++i) {
        const double expected = variance * inverse[i];
        const double mean = sum[i] / draws;
        const double sample = (sum_of_squares[i] - draws * mean * mean) / (draws - 1);
        // The bound is four standard errors of a mean over 4000 draws, about 0.063 of the
        // coefficient's posterior standard deviation.
        EXPECT_NEAR(mean, b[i], 4.0 * std::sqrt(expected / draws)) << i;
        // A variance estimated from 4000 draws has a relative error of about sqrt(2 / 4000) =
        // 0.022, so 10 percent is about four and a half of these.
        EXPECT_NEAR(sample, expected, 0.1 * expected) << i;
    }
}

// Two degenerate fits of an intercept and a slope, in which sigma* cannot be drawn. Each must log
// its warning, set the residual scale to 0 and return the estimates as they are.
TEST(LinearPerturbation, NoDegreesOfFreedomOrNoResidual) {
    struct Case {
        std::vector<double> y;
        std::string warning;
    };
    // With x = 1, 2, ... both targets lie on y = 1 + 2x. Two cases leave 2 - 2 = 0 degrees of
    // freedom; three leave 1, but with a residual sum of squares of 0.
    const Case cases[] = {
        {{3.0, 5.0}, "  Warning: No degrees of freedom left for perturbations"},
        {{3.0, 5.0, 7.0}, "  Warning: No residual variance for perturbations"},
    };
    for (const Case& c : cases) {
        DesignFixture fixture;
        const int x = fixture.add_variable("X", 1);
        const int y = fixture.add_variable("Y", 1);
        for (std::size_t k = 0; k < c.y.size(); ++k) fixture.add_case({k + 1.0, c.y[k]});
        fixture.bind(y, {x});
        std::vector<double> b, perturbed(2);
        // A start value of -1 shows that the 0 expected below was really read from the workspace.
        double scale = -1.0;
        ASSERT_EQ(fixture.run([&] {
            fixture.accumulate();
            fit_linear_regression();
            ModelWorkspace& ws = model_workspace();
            ws.candidate_count = 2;
            fixture.seed = 7;
            b.assign(ws.coefficients, ws.coefficients + 2);
            perturb_linear_coefficients(perturbed.data());
            scale = ws.residual_scale;
        }), 0) << fixture.log();
        EXPECT_NE(fixture.log().find(c.warning + "\n"), std::string::npos) << fixture.log();
        EXPECT_EQ(scale, 0.0);
        // The comparison is exact, so even a rounding difference between estimate and result
        // fails.
        EXPECT_EQ(perturbed, b);
    }
}

// The logit fixture of the fits; candidates drawn from the seed.
void logistic_fixture(DesignFixture& fixture) {
    // The outcomes overlap in x, with zeros up to 17.0 and ones from 4.8 on, so no cut separates
    // them and the maximum likelihood estimates are finite.
    const double xs[] = {1.2, 2.5, 3.1, 4.8, 5.0, 6.3, 7.7, 8.1, 9.4, 10.0, 11.6, 12.2, 13.9, 14.1, 15.5, 16.8, 17.0,
                         18.3, 19.9, 20.4};
    const int ys[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1};
    const int x = fixture.add_variable("x", 1);
    const int y = fixture.add_variable("y", 2, 2);
    for (int k = 0; k < 20; ++k) fixture.add_case({xs[k], static_cast<double>(ys[k])});
    fixture.bind(y, {x});
}

// The seed is taken by value: the caller's copy stays put, and the result is the state after that
// many uniform draws.
std::int32_t advanced(std::int32_t seed, int uniforms) {
    for (int k = 0; k < uniforms; ++k) numerics::draw_uniform(seed);
    return seed;
}

// Two candidates: one normal draw per coefficient; ten: nine candidates of
// two normal draws each, and one uniform to choose among them.
TEST(SirPerturbation, CandidatesDrawnFromTheSeed) {
    for (int candidates : {2, 10}) {
        DesignFixture fixture;
        logistic_fixture(fixture);
        std::int32_t after = 0;
        std::vector<double> b, perturbed(2);
        ASSERT_EQ(fixture.run([&] {
            fixture.accumulate();
            fixture.open_fit_cases();
            fit_logistic_regression();
            ModelWorkspace& ws = model_workspace();
            ws.candidate_count = candidates;
            b.assign(ws.coefficients, ws.coefficients + 2);
            fixture.seed = 12345;
            perturb_by_sir(perturbed.data(), -1);
            after = fixture.seed;
        }), 0) << fixture.log();
        // A normal deviate takes two uniforms. Two candidates therefore use 2 coefficients x 2 =
        // 4, and ten use 9 x 2 x 2 + 1 = 37.
        const int uniforms = candidates == 2 ? 2 * 2 : 9 * 2 * 2 + 1;
        // Comparing the end state counts the draws without looking at them: one draw too many or
        // too few leaves another state.
        EXPECT_EQ(after, advanced(12345, uniforms)) << candidates;
        EXPECT_NE(perturbed, b) << candidates;
    }
}

TEST(SirPerturbation, ImportanceWeights) {
    // Both arrays are on the log scale, and a weight is exp(v) with v the log likelihood less the
    // log proposal, relative to the first candidate. The equal likelihoods of -5 cancel, so v is
    // 0, 0.3, 1.2 and 40.
    const double equal[] = {-5.0, -5.0, -5.0, -5.0};
    const double proposal[] = {0.0, -0.3, -1.2, -40.0};
    double cumulative[4];
    importance_weights(equal, proposal, 4, cumulative);
    EXPECT_EQ(cumulative[0], 1.0);
    EXPECT_DOUBLE_EQ(cumulative[1], 1.0 + std::exp(0.3));
    EXPECT_DOUBLE_EQ(cumulative[2], 1.0 + std::exp(0.3) + std::exp(1.2));
    EXPECT_DOUBLE_EQ(cumulative[3], cumulative[2] + kLargestMean);  // v = 40 is above the bound

    const double likelihoods[] = {0.0, -50.0};
    const double none[] = {0.0, 0.0};
    importance_weights(likelihoods, none, 2, cumulative);
    EXPECT_EQ(cumulative[1], 1.0);  // v = -50 weighs 0
}

// Labels of the model columns: a mixed predictor's two, a categorical one's
// non-reference codes; the width is the longest label, at least 9.
TEST(CoefficientLabels, OnePerModelColumn) {
    DesignFixture fixture;
    const int m = fixture.add_variable("amount", 3);
    const int c = fixture.add_variable("c", 4, 4);
    const int y = fixture.add_variable("Y", 1);
    fixture.set_codes(c, {1, 2, 3, 4});
    // Each row is amount, the category index of c, and Y. Index 1 occurs four times and the others
    // twice each. Amount is 0 in four rows, so its indicator varies and keeps its column.
    const double rows[][3] = {{0, 0, 1.0}, {2.5, 1, 2.0}, {0, 1, 1.5}, {3.0, 2, 4.0}, {1.0, 3, 2.5},
                              {0, 1, 3.0}, {4.0, 0, 5.5}, {2.0, 1, 2.0}, {0, 3, 1.0}, {1.5, 2, 4.5}};
    for (const auto& row : rows) fixture.add_case({row[0], row[1], row[2]});
    fixture.bind(y, {m, c});
    std::vector<std::string> labels;
    int width = 0;
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        fit_linear_regression();
        labels = build_coefficient_labels(width);
    }), 0) << fixture.log();
    // c's code 2 (index 1) is the most frequent: the reference.
    EXPECT_EQ(labels, (std::vector<std::string>{"Intercept", "amount.binary", "amount.value", "c.1", "c.3", "c.4"}));
    // The longest label is amount.binary, 6 + 7 = 13 characters.
    EXPECT_EQ(width, 13);
}

// A mixed predictor that is never 0 among the fit cases: its indicator is
// the intercept's column and is dropped; the value's coefficient is lm's
// (R: lm(Y ~ m) gives 0.07 and 0.91; SOURCE.md).
TEST(CoefficientLabels, MixedPredictorWithoutZeros) {
    DesignFixture fixture;
    const int m = fixture.add_variable("m", 3);
    const int y = fixture.add_variable("Y", 1);
    // The means are 3 and 2.8, and the cross-products give a slope of 9.1 / 10 = 0.91 and an
    // intercept of 2.8 - 3 x 0.91 = 0.07.
    const double rows[][2] = {{1, 1.0}, {2, 2.0}, {3, 2.5}, {4, 3.9}, {5, 4.6}};
    for (const auto& row : rows) fixture.add_case({row[0], row[1]});
    fixture.bind(y, {m});
    std::vector<std::string> labels;
    std::vector<double> b;
    int count = 0;
    ASSERT_EQ(fixture.run([&] {
        fixture.accumulate();
        fit_linear_regression();
        int width = 0;
        labels = build_coefficient_labels(width);
        const ModelWorkspace& ws = model_workspace();
        count = ws.coefficient_count;
        b.assign(ws.coefficients, ws.coefficients + ws.coefficient_count);
        b[0] = intercept_at_zero(ws.coefficients, ws.origins, ws.coefficient_count);
    }), 0) << fixture.log();
    EXPECT_EQ(labels, (std::vector<std::string>{"Intercept", "m.value"}));
    // This has to stop the test on a wrong count, because b[1] is read below.
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(b[0], 0.07, 1e-12);
    EXPECT_NEAR(b[1], 0.91, 1e-12);
}

}  // namespace
}  // namespace impute::models
