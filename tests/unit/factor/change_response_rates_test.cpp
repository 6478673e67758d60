// Transition rates fitted to turnover tables and their exp(Q t): fixture T's
// tables, restricted and empty patterns, an estimate that does not settle and
// one whose series is too long. Reference values: SOURCE.md beside the
// CHANGE_RESPONSE end-to-end case.
#include "factor/change_response/change_response.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalv::factor {
namespace {

// Takes the n x n counts in reading order and adds the margins: row totals in column n + 1, column
// totals in row n + 1 and the grand total in the corner. For kTable1 the first row total is 312 +
// 98 + 65 = 475 and the corner is 1000.
TransitionTable table_of(int n, const std::vector<double>& rows) {
    TransitionTable table;
    table.n = n;
    // The cells must start at zero, because the margins below are accumulated with += as each
    // count is visited.
    table.cells.assign(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const double count = rows[static_cast<std::size_t>((i - 1) * n + j - 1)];
            table.at(i, j) = count;
            table.at(i, n + 1) += count;
            table.at(n + 1, j) += count;
            table.at(n + 1, n + 1) += count;
        }
    return table;
}

// Turns a pattern typed by rows into the column-major order that the estimator is given. With n =
// 3, the entry for row 1, column 3 is read from index 2 and stored at index 6. Unlike a table, a
// pattern has no margin row or column.
std::vector<double> pattern_of(int n, const std::vector<double>& rows) {
    std::vector<double> pattern(static_cast<std::size_t>(n * n));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            pattern[static_cast<std::size_t>((j - 1) * n + i - 1)] = rows[static_cast<std::size_t>((i - 1) * n + j - 1)];
    return pattern;
}

// Rates are also stored by columns, but with a stride of n + 1 instead of n, so the pattern's
// index formula cannot be reused here. For n = 3, row 1, column 2 is at index 4.
double q_at(const RateEstimate& e, int i, int j) { return e.q[static_cast<std::size_t>((j - 1) * (e.n + 1) + i - 1)]; }

// A 1 lets the rate from the row category to the column category be fitted; a 0 holds it at zero,
// as the restricted cases below expect.
const std::vector<double> kAllMoves = {1, 1, 1, 1, 1, 1, 1, 1, 1};
// Both tables have the row totals 475, 305 and 220, so they start from the same distribution. The
// panel test depends on this, so edits to the counts must keep those totals equal.
const std::vector<double> kTable1 = {312, 98, 65, 50, 211, 44, 35, 45, 140};
const std::vector<double> kTable2 = {248, 138, 89, 58, 188, 59, 37, 60, 123};

TEST(ChangeResponseRates, FittedRatesAsPrinted) {
    struct Case {
        const char* what;
        std::vector<double> table;
        std::vector<double> pattern;
        int iterations;
        bool converged;
        std::vector<double> q;  // by rows, 3 decimals
    };
    // In the nearly uniform case the diagonal proportion is 0.32. Equal off-diagonal rates give
    // exp(Q) a diagonal of at least 1/3, so no such rates reproduce it and the estimate is
    // expected not to settle. Only its first row of rates is listed.
    const Case cases[] = {
        {"table 1", kTable1, kAllMoves, 5, true, {-0.474, 0.288, 0.187, 0.228, -0.429, 0.201, 0.218, 0.284, -0.502}},
        {"table 2", kTable2, kAllMoves, 8, true, {-0.773, 0.483, 0.290, 0.318, -0.624, 0.307, 0.258, 0.435, -0.693}},
        {"no moves between the ends", kTable1, {1, 1, 0, 1, 1, 1, 0, 1, 1}, 5, true,
         {-0.287, 0.287, 0.000, 0.228, -0.429, 0.201, 0.000, 0.284, -0.284}},
        {"no moves at all", kTable1, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, true, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"nearly uniform rows", {32, 34, 34, 34, 32, 34, 34, 34, 32}, kAllMoves, 101, false,
         {-3.908, 1.954, 1.954}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RateEstimate e = estimate_transition_rates(table_of(3, c.table), pattern_of(3, c.pattern), RateLimits{});
        // Failing to settle and having too long a series are separate outcomes: even the case that
        // does not converge must leave this flag clear.
        EXPECT_FALSE(e.series_too_long);
        EXPECT_EQ(e.iterations, c.iterations);
        EXPECT_EQ(e.converged, c.converged);
        // The bound is the number of listed rates, so a case may give fewer than nine. Index k
        // runs by rows: k = 5 is row 2, column 3. The tolerance is half a unit in the third
        // printed decimal.
        for (std::size_t k = 0; k < c.q.size(); ++k)
            EXPECT_NEAR(q_at(e, static_cast<int>(k / 3) + 1, static_cast<int>(k % 3) + 1), c.q[k], 5e-4) << k;
    }
    // The diagonal proportion drops further here, to 0.2 against 0.4 elsewhere, which ends in the
    // other failure. Only the flags are checked, not the rates.
    const RateEstimate e =
        estimate_transition_rates(table_of(3, {20, 40, 40, 40, 20, 40, 40, 40, 20}), pattern_of(3, kAllMoves), {});
    EXPECT_TRUE(e.series_too_long);
    EXPECT_FALSE(e.converged);
}

TEST(ChangeResponseRates, TransitionProbabilities) {
    const TransitionTable table = table_of(3, kTable1);
    const RateEstimate e = estimate_transition_rates(table, pattern_of(3, kAllMoves), RateLimits{});
    ASSERT_TRUE(e.converged);
    // Probabilities come back by columns with a margin row and column, hence the stride of 4 for
    // three categories. The margins can therefore be read with index 4, as in the checks below.
    const auto at = [](const std::vector<double>& p, int i, int j) { return p[static_cast<std::size_t>((j - 1) * 4 + i - 1)]; };
    // exp(Q) gives back the observed proportions, within the looseness of
    // the convergence test; rows sum to 1, the column totals to n.
    const std::vector<double> one = compute_transition_probabilities(e, 1.0, RateLimits{});
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(one, i, j), table.at(i, j) / table.at(i, 4), 0.002) << i << j;
        EXPECT_EQ(at(one, i, 4), 1.0);
    }
    EXPECT_NEAR(at(one, 4, 4), 3.0, 1e-12);
    // Time 0 is the identity.
    const std::vector<double> zero = compute_transition_probabilities(e, 0.0, RateLimits{});
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(at(zero, i, j), i == j ? 1.0 : 0.0);
}

TEST(ChangeResponseRates, PanelProbabilitiesAndTheirRates) {
    TransitionTable panel;
    // The panel matrix P carries table 1 into table 2, so table 1 times P gives back table 2. For
    // the first cell, 312 x 0.758 + 98 x 0.085 + 65 x 0.047 is about 248, the count in kTable2.
    ASSERT_TRUE(compute_panel_probabilities(table_of(3, kTable1), table_of(3, kTable2), panel));
    const std::vector<double> p = {0.758, 0.156, 0.085, 0.085, 0.828, 0.086, 0.047, 0.123, 0.829};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(panel.at(i, j), p[static_cast<std::size_t>((i - 1) * 3 + j - 1)], 5e-4);
        EXPECT_NEAR(panel.at(i, 4), 1.0, 1e-12);  // both tables hold the same wave-0 rows
    }
    const RateEstimate e = estimate_transition_rates(panel, pattern_of(3, kAllMoves), RateLimits{});
    EXPECT_TRUE(e.converged);
    EXPECT_EQ(e.iterations, 3);
    const std::vector<double> q = {-0.289, 0.191, 0.098, 0.105, -0.205, 0.100, 0.052, 0.144, -0.197};
    for (std::size_t k = 0; k < q.size(); ++k)
        EXPECT_NEAR(q_at(e, static_cast<int>(k / 3) + 1, static_cast<int>(k % 3) + 1), q[k], 5e-4) << k;
    const auto at = [](const std::vector<double>& m, int i, int j) { return m[static_cast<std::size_t>((j - 1) * 4 + i - 1)]; };
    // Time 2 is two steps of the fitted process, so the result lies close to the panel matrix
    // squared. The first cell of that square is about 0.592, against 0.594 here, because the
    // fitted rates reproduce the panel only approximately.
    const std::vector<double> two = compute_transition_probabilities(e, 2.0, RateLimits{});
    const std::vector<double> p2 = {0.594, 0.258, 0.149, 0.139, 0.711, 0.150, 0.086, 0.211, 0.703};
    for (std::size_t k = 0; k < p2.size(); ++k)
        EXPECT_NEAR(at(two, static_cast<int>(k / 3) + 1, static_cast<int>(k % 3) + 1), p2[k], 5e-4) << k;
}

TEST(ChangeResponseRates, SingularTableOneHasNoPanelProbabilities) {
    // Rows 1 2 0 / 2 4 0 / 0 0 5.
    TransitionTable panel;
    // Row 2 is twice row 1, so table 1 has no inverse and the panel matrix cannot be solved for.
    // The caller learns this from the return value.
    EXPECT_FALSE(compute_panel_probabilities(table_of(3, {1, 2, 0, 2, 4, 0, 0, 0, 5}), table_of(3, kTable2), panel));
}

// The n x n part by rows, against 3-decimal printed values.
void expect_rows(const std::vector<double>& m, int n, const std::vector<double>& rows, const char* what) {
    // The two sides are indexed differently: m is stored by columns with a stride of n + 1 for its
    // margins, while the expected values are typed by rows with a stride of n.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            EXPECT_NEAR(m[static_cast<std::size_t>((j - 1) * (n + 1) + i - 1)],
                        rows[static_cast<std::size_t>((i - 1) * n + j - 1)], 5e-4)
                << what << " " << i << "," << j;
}

TEST(ChangeResponseResponse, JointDistributionAtTimesOneAndTwo) {
    const TransitionTable t1 = table_of(3, kTable1);
    const TransitionTable t2 = table_of(3, kTable2);
    TransitionTable panel;
    ASSERT_TRUE(compute_panel_probabilities(t1, t2, panel));
    const RateEstimate rates = estimate_transition_rates(panel, pattern_of(3, kAllMoves), RateLimits{});
    ASSERT_TRUE(rates.converged);

    ResponseEstimate one;
    // The joint distribution PJ is the matrix which, multiplied by the transition probabilities,
    // gives the observed proportions. For the first cell, 0.405 x 0.758 + 0.037 x 0.085 + 0.033 x
    // 0.047 is about 0.312, or 312 of 1000.
    ASSERT_TRUE(estimate_response(t1, compute_transition_probabilities(rates, 1.0, RateLimits{}), one));
    expect_rows(one.pj, 3, {0.405, 0.037, 0.033, 0.037, 0.244, 0.024, 0.033, 0.024, 0.163}, "PJ 1");
    // PR agrees with each PJ cell divided by the square root of the product of its two marginals:
    // 0.033 / sqrt(0.475 x 0.220) is 0.102.
    expect_rows(one.pr, 3, {0.852, 0.098, 0.102, 0.097, 0.800, 0.092, 0.103, 0.092, 0.740}, "PR 1");
    ResponseEstimate two;
    ASSERT_TRUE(estimate_response(t2, compute_transition_probabilities(rates, 2.0, RateLimits{}), two));
    expect_rows(two.pj, 3, {0.404, 0.038, 0.033, 0.037, 0.244, 0.024, 0.033, 0.024, 0.163}, "PJ 2");
    expect_rows(two.pr, 3, {0.851, 0.099, 0.102, 0.098, 0.800, 0.092, 0.103, 0.093, 0.740}, "PR 2");

    // The printed values are linked: C agrees with 1 / (M* - 1), as in 1 / 0.392 = 2.55, and R
    // with the row category's share of the two marginals, as in 0.475 / (0.475 + 0.305) = 0.609.
    const ResponseStatistics s = compute_response_statistics(one.pj, 3);
    expect_rows(s.independent_elements, 3, {1.392, 1.347, 1.460, 1.344, 1.404, 1.551, 1.467, 1.553, 1.500}, "M*");
    expect_rows(s.contagion, 3, {2.550, 2.880, 2.175, 2.905, 2.478, 1.814, 2.140, 1.808, 2.001}, "C");
    expect_rows(s.relative_marginals, 3, {0.500, 0.609, 0.683, 0.391, 0.500, 0.581, 0.317, 0.419, 0.500}, "R");
}

TEST(ChangeResponseResponse, IdentityAndSingularProbabilities) {
    const TransitionTable t1 = table_of(3, kTable1);
    std::vector<double> identity(16, 0.0);
    // With no movement the joint distribution must equal the observed proportions. Only the 3 x 3
    // part is filled in; the margin entries stay zero.
    for (int i = 0; i < 3; ++i) identity[static_cast<std::size_t>(i * 4 + i)] = 1.0;
    ResponseEstimate e;
    ASSERT_TRUE(estimate_response(t1, identity, e));
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_DOUBLE_EQ(e.pj[static_cast<std::size_t>((j - 1) * 4 + i - 1)], t1.at(i, j) / 1000);
    EXPECT_DOUBLE_EQ(e.pj[15], 1.0);

    std::vector<double> singular(16, 0.0);
    // Indexes 0 to 2 are the first column in this layout. The three rows become identical, so the
    // matrix has no inverse and the estimate must be refused.
    for (int i = 0; i < 3; ++i) singular[static_cast<std::size_t>(i)] = 1.0;  // every row goes to category 1
    EXPECT_FALSE(estimate_response(t1, singular, e));
}

// The same tables with their counts times a common factor, as weighted
// tables have them (totals 1000.7 and 0.7): no proportion moves.
std::vector<double> scaled(const std::vector<double>& counts, double factor) {
    std::vector<double> cells;
    for (const double count : counts) cells.push_back(count * factor);
    return cells;
}

TEST(ChangeResponseDichotomy, FixtureTDichotomies) {
    struct Case {
        // The categories that together form one side of the dichotomy: {1} starts at 475 / 1000
        // and {1, 2} at (475 + 305) / 1000.
        std::vector<int> rows;
        double p0, pe, k, pol, positive;
        std::vector<double> m, j;  // at times 0, 1, 2, 5 (dichotomy 1)
    };
    const Case cases[] = {
        {{1}, 0.475, 0.2232, 0.3721, 2.5467, 0.0744, {0.4752, 0.3969, 0.3429, 0.2624}, {0.4048, 0.3120, 0.2480, 0.1525}},
        {{1, 2}, 0.78, 0.6652, 0.2961, 2.0098, 0.0413, {}, {}},
    };
    // The smallest factor brings the grand total below 1, so the fit may not rely on whole counts
    // or on a total of at least one.
    for (const double factor : {1.0, 1.0007, 0.0007}) {
        SCOPED_TRACE(factor);
        const TransitionTable t1 = table_of(3, scaled(kTable1, factor));
        const TransitionTable t2 = table_of(3, scaled(kTable2, factor));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rows.size());
            const DichotomyFit f = fit_dichotomy(t1, t2, c.rows, 1.0, 1.0);
            // This is the observed starting share, 0.475. The fitted curve starts at 0.4752
            // instead, which is why p0 is compared with the table and not with project(0).
            EXPECT_NEAR(f.p0, c.p0, 1e-12);
            EXPECT_NEAR(f.equilibrium, c.pe, 5e-5);
            EXPECT_NEAR(f.movement, c.k, 5e-5);
            EXPECT_NEAR(f.polarization, c.pol, 5e-5);
            // The curve is equilibrium + departure x exp(-movement x t). For dichotomy 1 at time
            // 2, 0.2232 + 0.2520 x exp(-0.7442) is 0.3429. The second case lists no projections,
            // so this loop skips it.
            const double times[] = {0, 1, 2, 5};
            for (std::size_t k = 0; k < c.m.size(); ++k) {
                EXPECT_NEAR(f.project(times[k]).m, c.m[k], 5e-5) << times[k];
                EXPECT_NEAR(f.project(times[k]).j, c.j[k], 5e-5) << times[k];
            }
            // The fitted P10 and P11 lie on the projected curve.
            EXPECT_NEAR(f.equilibrium + f.departure, f.project(0).m, 1e-12);
            EXPECT_NEAR(f.equilibrium + f.departure * f.decay, f.project(1.0).m, 1e-12);
            // Positive and negative changes balance.
            const DichotomyFit::Change change = f.individual_change();
            EXPECT_NEAR(change.positive, c.positive, 5e-5);
            EXPECT_NEAR(change.negative, -change.positive, 1e-12);
        }
    }
}

TEST(ChangeResponseDichotomy, PolyaWeights) {
    // No contagion: the binomial probabilities of 100 trials.
    const std::vector<double> binomial = compute_polya_weights(0.3, 0.0, 101);
    for (const int k : {0, 1, 30, 50, 100}) {
        // lgamma(101) is the logarithm of 100!, so the binomial coefficient and the powers are
        // combined as logarithms and exponentiated once.
        const double expected = std::exp(std::lgamma(101.0) - std::lgamma(k + 1.0) - std::lgamma(101.0 - k) +
                                         k * std::log(0.3) + (100 - k) * std::log(0.7));
        // The absolute term covers the far tails, where the values are minute: 0.7 to the power
        // 100 is about 3e-16.
        EXPECT_NEAR(binomial[static_cast<std::size_t>(k)], expected, 1e-15 + 1e-12 * expected) << k;
    }
    // Any contagion: weights sum to 1 with the mean 100 p.
    for (const double contagion : {0.0, 0.5, 2.5467}) {
        // The share and the largest contagion value are the fitted start and polarization of
        // dichotomy 1 above. The 101 weights stand for 0 to 100 positive elements.
        const std::vector<double> w = compute_polya_weights(0.4752, contagion, 101);
        double sum = 0, mean = 0;
        for (std::size_t k = 0; k < w.size(); ++k) {
            sum += w[k];
            mean += static_cast<double>(k) * w[k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << contagion;
        // The tolerance is wider than for the sum because each weight's rounding error is
        // multiplied by its k, up to 100.
        EXPECT_NEAR(mean, 47.52, 1e-9) << contagion;
    }
}

}  // namespace
}  // namespace kalv::factor
