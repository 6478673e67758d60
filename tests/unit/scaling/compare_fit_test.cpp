// The configuration fit: exact cases whose transformation is known, the
// generic fixture against R (tests/e2e/compare/SOURCE.md), the translation
// under each origin, and the angles.
#include "compare_test_fixture.h"

#include <cmath>

namespace kalv::scaling {
namespace {

using Rows = std::vector<std::vector<double>>;
using CompareFitTest = CompareTest;

// The rows, padded to `ld` rows, by columns.
std::vector<double> by_columns(const Rows& rows, int ld) {
    // The width comes from the first row, so `rows` must not be empty and no later row may be
    // shorter. With more than `ld` rows a column would run into the next one. Rows {1, 0} and {0,
    // 3} with `ld` 3 give 1, 0, 0, 0, 3, 0.
    const std::size_t m = rows.front().size();
    std::vector<double> values(static_cast<std::size_t>(ld) * m, 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < m; ++j) values[j * static_cast<std::size_t>(ld) + i] = rows[i][j];
    return values;
}

// Indices count from 0, and `ld` must be the one the values were stored with: max_rows for
// configurations and residuals, the number of dimensions for the transformation.
double element(const std::vector<double>& values, int i, int j, int ld) {
    return values[static_cast<std::size_t>(j) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(i)];
}

// Keeps the shape beside the results, because the tests need its max_rows and matched_rows to
// index them.
struct Fitted {
    FitShape shape;
    std::vector<double> best;    // B over the problem
    std::vector<double> target;  // as it came back
    ConfigurationFit fit;
};

// Builds the shape from the sizes of the two configurations and fits them. The problem goes in
// through `best` and is overwritten there by the fitted rows. Rows pair by position, so only the
// first matched_rows of the longer configuration have a partner.
Fitted fit_rows(const Rows& problem, const Rows& target, bool center_problem, bool center_target, bool contract) {
    Fitted f;
    f.shape.problem_rows = static_cast<int>(problem.size());
    f.shape.target_rows = static_cast<int>(target.size());
    f.shape.max_rows = std::max(f.shape.problem_rows, f.shape.target_rows);
    f.shape.matched_rows = std::min(f.shape.problem_rows, f.shape.target_rows);
    // Taken from the problem alone, so the target must have the same number of columns.
    f.shape.dimensions = static_cast<int>(problem.front().size());
    f.shape.center_problem = center_problem;
    f.shape.center_target = center_target;
    f.shape.contract = contract;
    // Both arrays get max_rows as their leading dimension, the shorter one filled up with zeros,
    // so that one stride serves both.
    f.best = by_columns(problem, f.shape.max_rows);
    f.target = by_columns(target, f.shape.max_rows);
    // Several fits run within one test; a fresh status keeps an abort in one from showing in the
    // aborted() check of the next.
    core::run_status() = core::RunStatus{};
    fit_configuration(f.shape, f.best, f.target, f.fit);
    return f;
}

// For a 2 x 2 matrix by columns: 1 for a rotation, -1 for a reflection. The quarter turn 0, 1, -1,
// 0 gives 0 x 0 - (-1) x 1 = 1, the swap 0, 1, 1, 0 gives -1.
double determinant2(const std::vector<double>& t) { return t[0] * t[3] - t[2] * t[1]; }

TEST_F(CompareFitTest, ExactCases) {
    const Rows asymmetric = {{1, 2}, {3, -1}, {-2, 0.5}, {0.5, -3}, {2, 2}};
    Rows mirrored = asymmetric;
    for (auto& row : mirrored) row[0] = -row[0];
    Rows doubled = asymmetric;
    for (auto& row : doubled)
        for (double& x : row) x *= 2;
    const Rows square = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // Each row is the square's row times T, rows on the left: (1, 1) with T by columns 0, 1, -1, 0
    // becomes (1, -1).
    const Rows turned = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    struct Case {
        const char* name;
        Rows problem, target;
        bool centred, contract;
        std::vector<double> t;  // by columns
        // The expected contraction, which stays 1 when the case does not ask for one.
        double c;
        // Whether the fit can reach the target; a doubled target is out of reach while the scale
        // is kept.
        bool exact;
    };
    const Case cases[] = {
        // Positional pairing of two eigen runs would leave T = I and a sum of squares of 20.
        {"swap about the origin", {{1, 0}, {0, 3}}, {{0, 1}, {3, 0}}, false, false, {0, 1, 1, 0}, 1, true},
        // ... and T = I with 16 here.
        {"quarter turn", square, turned, true, false, {0, 1, -1, 0}, 1, true},
        {"mirror", asymmetric, mirrored, true, false, {-1, 0, 0, 1}, 1, true},
        {"double kept in scale", asymmetric, doubled, true, false, {1, 0, 0, 1}, 1, false},
        {"double contracted", asymmetric, doubled, true, true, {1, 0, 0, 1}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fitted f = fit_rows(c.problem, c.target, c.centred, c.centred, c.contract);
        ASSERT_FALSE(aborted());
        for (std::size_t e = 0; e < 4; ++e) EXPECT_NEAR(f.fit.transformation[e], c.t[e], 1e-12) << e;
        EXPECT_NEAR(determinant2(f.fit.transformation), determinant2(c.t), 1e-12);
        EXPECT_NEAR(f.fit.contraction, c.c, 1e-12);
        // The target has to come back in its own coordinates, in the centred cases too.
        for (int i = 0; i < f.shape.matched_rows; ++i)
            for (int j = 0; j < 2; ++j)
                EXPECT_NEAR(element(f.target, i, j, f.shape.max_rows), c.target[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1e-15);
        if (c.exact) {
            for (double e : f.fit.residuals) EXPECT_NEAR(e, 0.0, 1e-12);
            EXPECT_LT(f.fit.mean_square_error, 1e-12);
            EXPECT_LT(f.fit.normalized_symmetric_error, 1e-12);
            EXPECT_LT(f.fit.root_mean_square_distance, 1e-12);
            // The best fit is the target.
            for (int i = 0; i < f.shape.matched_rows; ++i)
                for (int j = 0; j < 2; ++j)
                    EXPECT_NEAR(element(f.best, i, j, f.shape.max_rows), c.target[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1e-12);
        } else {
            EXPECT_GT(f.fit.root_mean_square_distance, 1.0);
        }
    }
    // The quarter turn's angles: column 1 90 and 0, column 2 180 and 90.
    const Fitted f = fit_rows(square, turned, true, true, false);
    EXPECT_NEAR(rotation_degrees(f.fit.transformation[0]), 90.0, 1e-3);
    EXPECT_NEAR(rotation_degrees(f.fit.transformation[1]), 0.0, 1e-3);
    EXPECT_NEAR(rotation_degrees(f.fit.transformation[2]), 180.0, 1e-3);
    EXPECT_NEAR(rotation_degrees(f.fit.transformation[3]), 90.0, 1e-3);
    // Both squares have their centroid at the origin, so nothing is left to translate.
    for (double g : f.fit.translation) EXPECT_NEAR(g, 0.0, 1e-12);
}

// Doubles just above 1 are about 2.2e-16 apart, so 1 + 1e-15 really is stored as more than 1 and
// lies outside the domain of acos.
TEST_F(CompareFitTest, AnglesOfElementsAtAndPastOne) {
    EXPECT_EQ(rotation_degrees(1.0), 0.0);
    EXPECT_NEAR(rotation_degrees(-1.0), 180.00006, 1e-5);  // pi x 57.2958
    // Rounding past 1 must not give NaN.
    EXPECT_EQ(rotation_degrees(1.0 + 1e-15), 0.0);
    EXPECT_NEAR(rotation_degrees(-1.0 - 1e-15), 180.00006, 1e-5);
}

TEST_F(CompareFitTest, GenericFixtureAgainstR) {
    const Fitted f = fit_rows(rows_of(kGenericProblem), rows_of(kGenericTarget), true, true, false);
    ASSERT_FALSE(aborted());
    // Written row by row, unlike the by-column lists of the exact cases; element() bridges the
    // two.
    const double t[3][3] = {{0.81008161623, -0.58568638220, -0.02718890861},
                            {0.58631697431, 0.80917631820, 0.03828957696},
                            {-0.00042506284, -0.04695900102, 0.99889672717}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(element(f.fit.transformation, i, j, 3), t[i][j], 1e-10);
    // The mean square error is per element and the distance per row, so over 3 dimensions the
    // distance is the root of 3 x 0.2370 = 0.7110, or 0.8432.
    EXPECT_NEAR(f.fit.mean_square_error, 0.2370151531, 1e-10);
    EXPECT_NEAR(f.fit.normalized_symmetric_error, 0.1572342468, 1e-10);
    EXPECT_NEAR(f.fit.root_mean_square_distance, 0.8432351151, 1e-10);
    EXPECT_NEAR(element(f.best, 0, 0, 8), -0.41282300980, 1e-10);
    // Residuals are target minus best fit: here -2.35 - (-1.10766) = -1.24234.
    EXPECT_NEAR(element(f.fit.residuals, 1, 2, 8), -1.24234017970, 1e-10);

    const Fitted contracted = fit_rows(rows_of(kGenericProblem), rows_of(kGenericTarget), true, true, true);
    EXPECT_NEAR(contracted.fit.contraction, 1.50383563, 1e-8);
    EXPECT_NEAR(contracted.fit.mean_square_error, 0.009618925771, 1e-12);
    EXPECT_NEAR(contracted.fit.normalized_symmetric_error, 0.006381130189, 1e-12);
    EXPECT_NEAR(contracted.fit.root_mean_square_distance, 0.1698728269, 1e-10);
}

TEST_F(CompareFitTest, TranslationUnderEachOrigin) {
    struct Case {
        bool center_problem, center_target;
        std::array<double, 3> gamma;
    };
    // Centring the problem alone already gives the same T, so the first and last cases differ just
    // by the target's column means: 0.4374 - 0.2249 = 0.2125 in column 1.
    const Case cases[] = {
        {true, true, {0.4374224327, -0.2759366946, 1.1020951980}},
        {false, false, {0, 0, 0}},
        // Only the problem centred: gamma = -c T' mP.
        {true, false, {0.2249224327, 0.1790633054, -0.1441548020}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.center_problem) + std::to_string(c.center_target));
        const Fitted f = fit_rows(rows_of(kGenericProblem), rows_of(kGenericTarget), c.center_problem,
                                  c.center_target, false);
        ASSERT_FALSE(aborted());
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(f.fit.translation[k], c.gamma[k], 1e-9) << k;
    }
}

TEST_F(CompareFitTest, ExtraProblemRowsAreFittedButNotMatched) {
    Rows problem = rows_of(kGenericProblem);
    problem.push_back({0.5, 0.5, 0.5});
    problem.push_back({0, 0, 0});
    const Fitted f = fit_rows(problem, rows_of(kGenericTarget), true, true, false);
    ASSERT_FALSE(aborted());
    // The extra row goes through the T and translation found from the 8 matched rows: 0.5 x
    // (0.81008 + 0.58632 - 0.00043) + 0.43742 = 1.13541.
    EXPECT_NEAR(element(f.best, 8, 0, 10), 1.1354091965, 1e-9);
    EXPECT_NEAR(element(f.best, 8, 1, 10), -0.1876712271, 1e-9);
    EXPECT_NEAR(element(f.best, 8, 2, 10), 1.6070938958, 1e-9);
    // The same errors as without the extra rows, which therefore enter neither the centroid nor
    // the averages.
    EXPECT_NEAR(f.fit.mean_square_error, 0.2370151531, 1e-10);
    EXPECT_NEAR(f.fit.root_mean_square_distance, 0.8432351151, 1e-10);
    // Rows 8 and 9 have no target row to be compared with, so their residuals are exactly zero.
    for (int j = 0; j < 3; ++j)
        for (int i = 8; i < 10; ++i) EXPECT_EQ(element(f.fit.residuals, i, j, 10), 0.0);
}

// A column of zeros leaves the cross products with rank 2, so the data do not settle the sign of
// one direction. That sign affects only the third row of T, which multiplies the zeros: the error
// figures cannot show it, the elements can. The expected T has determinant 1.
TEST_F(CompareFitTest, PaddedDimensionGivesAProperRotation) {
    Rows problem = rows_of(kGenericProblem);
    for (auto& row : problem) row[2] = 0.0;
    const Fitted f = fit_rows(problem, rows_of(kGenericTarget), true, true, false);
    ASSERT_FALSE(aborted());
    const double t[3][3] = {{0.6331608280, -0.6097709576, -0.4767459965},
                            {0.2883652492, 0.7574250337, -0.5857924559},
                            {0.7182985793, 0.2334238583, 0.6554086156}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(element(f.fit.transformation, i, j, 3), t[i][j], 1e-9);
    EXPECT_NEAR(f.fit.mean_square_error, 0.8086185195, 1e-9);
    EXPECT_NEAR(f.fit.normalized_symmetric_error, 0.4022513316, 1e-9);
    EXPECT_NEAR(f.fit.root_mean_square_distance, 1.5575158293, 1e-9);
}

TEST_F(CompareFitTest, ConfigurationsWithoutSpreadAreRefused) {
    struct Case {
        Rows problem, target;
        bool centred;
        const char* which;
    };
    const Rows points = {{0.5, 1}, {2, -1}, {-1, 3}};
    const Case cases[] = {
        {{{2, 2}, {2, 2}, {2, 2}}, points, true, "problem"},
        // Centred residues of about 1e-16 are no spread either.
        {{{0.1, 0.7}, {0.1, 0.7}, {0.1, 0.7}}, points, true, "problem"},
        {points, {{0.1, 0.7}, {0.1, 0.7}, {0.1, 0.7}}, true, "target"},
        {{{0, 0}, {0, 0}, {0, 0}}, points, false, "problem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        const Fitted f = fit_rows(c.problem, c.target, c.centred, c.centred, true);
        EXPECT_TRUE(aborted());
        // A refused fit leaves the transformation unfilled, so callers must check aborted() before
        // they index it.
        EXPECT_TRUE(f.fit.transformation.empty());
    }
}

TEST_F(CompareFitTest, ChangeLeadingDimensionKeepsTheCommonBlock) {
    std::vector<double> m = {1, 2, 3, 4, 5, 6};  // 3 x 2
    // The arguments are the old rows and columns, then the new ones. Growing puts a zero under
    // each column and adds a column of zeros.
    change_leading_dimension(m, 3, 2, 4, 3);
    EXPECT_EQ(m, (std::vector<double>{1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0}));
    // Shrinking drops the third row, and with it 3 and 6, and cuts the vector to the 4 values
    // left.
    change_leading_dimension(m, 4, 3, 2, 2);
    EXPECT_EQ(m, (std::vector<double>{1, 2, 4, 5}));
}

}  // namespace
}  // namespace kalv::scaling
