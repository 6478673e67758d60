// MINISSA's iteration: distances, monotone regression, a perfect fit, and
// the configuration returned being the best one met.
#include "minissa_test_fixture.h"

#include <array>
#include <cmath>

namespace kalv::scaling {
namespace {

// The Guttman-Lingoes coefficient 1 - sum(d d*)/sum(d^2) of the configuration
// in place, with rank images d* and the data order of the preparation.
// With `weak` the targets are the monotone regression values instead.
double coefficient_of(MinissaWork& work, bool weak = false) {
    const std::vector<double> d = compute_minissa_distances(work);
    std::vector<int> by_distance;
    sort_minissa_index(0, static_cast<int>(d.size()), d, false, by_distance);
    const std::vector<double> fitted = fit_minissa_monotone_regression(d, work.pair_order);
    double o = 0.0;
    double t = 0.0;
    for (std::size_t k = 0; k < d.size(); ++k) {
        const auto pair = static_cast<std::size_t>(work.pair_order[k]);
        const double target = weak ? fitted[pair] : d[static_cast<std::size_t>(by_distance[k])];
        o += d[pair] * d[pair];
        t += d[pair] * target;
    }
    return 1.0 - t / o;
}

const std::vector<std::string> kM9File = {
    "MATRIX,9", "NAMES,V1,V2,V3,V4,V5,V6,V7,V8,V9", "V1,0", "V2,2.87,0", "V3,3.84,2.91,0",
    "V4,3.04,4.96,3.23,0", "V5,3.15,6.16,6.07,3.93,0", "V6,3.86,4.47,6.16,7.56,5.10,0",
    "V7,5.74,3.03,3.27,7.19,9.98,6.94,0", "V8,4.80,5.91,7.68,6.73,3.54,2.91,10.21,0",
    "V9,3.54,2.40,6.23,7.45,6.70,2.28,5.19,5.50,0"};

class MinissaIterationTest : public MinissaTest {
protected:
    // n points in two dimensions with these dissimilarities per pair, as the
    // preparation would leave them (complete data, no ties).
    static void set_up(MinissaWork& work, const std::vector<std::pair<double, double>>& points,
                       const std::vector<double>& data) {
        MinissaOptions& options = minissa_options();
        options = MinissaOptions{};
        options.similarities = false;
        MinissaState& state = minissa_state();
        state = MinissaState{};
        state.n = static_cast<int>(points.size());
        state.stride = state.n + 1;
        state.n_real = state.n;
        state.pair_count = state.n * (state.n - 1) / 2;
        state.pairs_used = state.pair_count;
        state.current_dims = 2;
        work.configuration.assign(static_cast<std::size_t>(state.stride) * kMinissaMostDimensions, 0.0);
        for (int i = 0; i < state.n; ++i) {
            work.configuration[static_cast<std::size_t>(i)] = points[static_cast<std::size_t>(i)].first;
            work.configuration[static_cast<std::size_t>(state.stride + i)] = points[static_cast<std::size_t>(i)].second;
        }
        work.pair_values2 = data;
        work.used_pairs.clear();
        for (int p = 0; p < state.pair_count; ++p) work.used_pairs.push_back(p);
        sort_minissa_index(0, state.pair_count, data, false, work.pair_order);
        work.tie_blocks.clear();
    }
};

TEST_F(MinissaIterationTest, DistancesAreFlooredAtTheBound) {
    MinissaWork work;
    set_up(work, {{1.0, 2.0}, {1.0, 2.0}, {4.0, 6.0}}, {1, 2, 3});
    std::vector<double> d = compute_minissa_distances(work);
    EXPECT_EQ(d[0], 0.000001);
    EXPECT_DOUBLE_EQ(d[1], 5.0);
    minissa_options().euclidean = false;
    d = compute_minissa_distances(work);
    EXPECT_DOUBLE_EQ(d[1], 7.0);
    EXPECT_DOUBLE_EQ(d[2], 7.0);
}

TEST_F(MinissaIterationTest, MonotoneRegressionPoolsViolators) {
    struct Case {
        std::vector<double> values;
        std::vector<int> order;
        std::vector<double> fitted;
    };
    const Case cases[] = {
        {{1, 3, 2, 4}, {0, 1, 2, 3}, {1, 2.5, 2.5, 4}},
        {{1, 2, 2, 3}, {0, 1, 2, 3}, {1, 2, 2, 3}},  // equal values pooled, same mean
        {{4, 3, 2, 1}, {0, 1, 2, 3}, {2.5, 2.5, 2.5, 2.5}},
        {{5, 1, 3}, {1, 2, 0}, {5, 1, 3}},  // taken in the given order: 1, 3, 5
        {{1, 5, 3, 0}, {0, 1, 2, 3}, {1, 8.0 / 3, 8.0 / 3, 8.0 / 3}},
    };
    for (const Case& c : cases) {
        const std::vector<double> fitted = fit_minissa_monotone_regression(c.values, c.order);
        ASSERT_EQ(fitted.size(), c.fitted.size());
        for (std::size_t k = 0; k < fitted.size(); ++k) EXPECT_NEAR(fitted[k], c.fitted[k], 1e-12) << k;
    }
}

TEST_F(MinissaIterationTest, PerfectFitReturnsAtTheFirstIteration) {
    const std::vector<std::pair<double, double>> points = {{0.0, 0.0}, {3.1, 1.2}, {1.4, 4.3}, {-2.2, 2.9}, {-3.3, -1.1}};
    std::vector<double> data;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j)
            data.push_back(std::hypot(points[i].first - points[j].first, points[i].second - points[j].second));
    MinissaWork work;
    set_up(work, points, data);
    iterate_minissa_configuration(work);
    EXPECT_EQ(minissa_state().iteration_count, 1);
    EXPECT_LT(minissa_state().best_coefficient, 1e-12);
}

TEST_F(MinissaIterationTest, ReturnsTheBestConfigurationMet) {
    // Nine points with three tied pairs: no perfect fit in two dimensions.
    matrix_file(kM9File, "m9.mat");
    run({"Job", "M=9"});
    for (const int cap : {100, 6}) {
        SCOPED_TRACE(cap);
        MinissaWork work;
        prepare({"Job", "M=9 DISS"}, work);
        ASSERT_FALSE(aborted());
        MinissaState& state = minissa_state();
        state.current_dims = 2;
        state.iteration_cap = cap;
        const double start = coefficient_of(work);
        iterate_minissa_configuration(work);
        EXPECT_LE(state.iteration_count, cap);
        // Both ways end with failures at 2: the cap, or a second failure (n <= 9 goes on after the first).
        EXPECT_EQ(state.failures, 2);
        EXPECT_LE(state.best_coefficient, start);
        EXPECT_NEAR(coefficient_of(work), state.best_coefficient, 1e-12);
    }
}

// Points in three dimensions scaled in two: above nine points the first
// failure stops the iteration, up to nine only the second.
TEST_F(MinissaIterationTest, FailuresThatStop) {
    for (const auto& [n, failures] : {std::pair{8, 2}, {10, 1}}) {
        SCOPED_TRACE(n);
        std::vector<std::array<double, 3>> points;
        for (int i = 0; i < n; ++i) points.push_back({double(i % 4), double((i * i) % 7), double((i * i * i) % 5)});
        std::vector<double> data;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                data.push_back(std::hypot(points[i][0] - points[j][0], points[i][1] - points[j][1],
                                          points[i][2] - points[j][2]) + 0.001 * (i + j));
        std::vector<std::pair<double, double>> start;
        for (const auto& point : points) start.emplace_back(point[0], point[1]);
        MinissaWork work;
        set_up(work, start, data);
        iterate_minissa_configuration(work);
        const MinissaState& state = minissa_state();
        EXPECT_LT(state.iteration_count, state.iteration_cap);
        EXPECT_GT(state.best_coefficient, 0.000001);
        EXPECT_EQ(state.failures, failures);
    }
}

// The other rules: city-block distances and the weak phase keep the best
// configuration met; local monotonicity keeps its coefficient.
TEST_F(MinissaIterationTest, OtherRulesKeepTheBest) {
    matrix_file(kM9File, "m9.mat");
    run({"Job", "M=9"});
    for (const std::string statement : {"M=9 DISS CITY", "M=9 DISS MONO=LOC", "M=9 DISS KMIN"}) {
        SCOPED_TRACE(statement);
        MinissaWork work;
        prepare({"Job", statement}, work);
        ASSERT_FALSE(aborted());
        MinissaState& state = minissa_state();
        state.current_dims = 2;
        const bool weak = statement.ends_with("KMIN");
        if (weak) {
            iterate_minissa_configuration(work);  // the semi-strong solution first
            state.weak_phase = true;
        }
        const double start = coefficient_of(work, weak);
        iterate_minissa_configuration(work);
        for (double x : work.configuration) ASSERT_TRUE(std::isfinite(x));
        if (!minissa_options().global_monotonicity) {
            EXPECT_EQ(state.best_local, state.best_coefficient);
            EXPECT_LT(state.best_coefficient, 1.0);
            continue;
        }
        EXPECT_LE(state.best_coefficient, start + 1e-12);
        EXPECT_NEAR(coefficient_of(work, weak), state.best_coefficient, 1e-12);
    }
}

TEST_F(MinissaIterationTest, AdditionalPointMovesAlone) {
    matrix_file(kK4File, "k4.mat");
    write_file("add9.mat", "MATRIX,9\r\nNAMES,V1 P,V2 Q,V3 R,V4 S\r\nV11 NEW,1.5,2.5,1,3\r\n");
    ASSERT_EQ(core::assign_file("ADDPTS", path("add9.mat")), core::AssignStatus::Done);
    MinissaWork work;
    prepare({"Job", "CM=3 AM=9 DISS MAXD=2"}, work);
    ASSERT_FALSE(aborted());
    MinissaState& state = minissa_state();
    state.current_dims = 2;
    const std::vector<double> before = work.configuration;
    iterate_minissa_configuration(work);
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < state.n; ++i) {
            const auto k = static_cast<std::size_t>(d * state.stride + i);
            EXPECT_EQ(work.configuration[k], before[k]) << i;
        }
    // The point left R, where it started, and fits the order of its values.
    const auto x = static_cast<std::size_t>(state.n);
    const auto y = static_cast<std::size_t>(state.stride + state.n);
    EXPECT_TRUE(work.configuration[x] != before[x] || work.configuration[y] != before[y]);
    EXPECT_LE(state.best_coefficient, coefficient_of(work) + 1e-12);
}

}  // namespace
}  // namespace kalv::scaling
