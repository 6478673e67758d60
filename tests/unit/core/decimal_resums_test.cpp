#include "core/correlation/pair_statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalv::core {
namespace {

// Three variables near 1E8 whose cases are read again from the decimals:
// per case each value, a missing one as 0 with `present` false.
struct Case {
    double x[3];
    bool present[3];
    double w;
};

std::vector<PairSummary> resum(const std::vector<Case>& cases, bool weighted) {
    std::vector<DecimalPairSums> pairs = {{0, 1, 2}, {1, 1, 3}, {2, 2, 3}};
    DecimalResums sums(pairs, 3, weighted);
    std::vector<const DecimalValue*> row(3);
    for (const Case& c : cases) {
        for (int k = 1; k <= 3; ++k) row[k - 1] = c.present[k - 1] ? &sums.value(k, c.x[k - 1]) : nullptr;
        sums.add(row, c.w);
    }
    sums.finish();
    std::vector<PairSummary> summaries;
    for (const DecimalPairSums& pair : pairs) summaries.push_back(pair.summary(weighted));
    return summaries;
}

TEST(DecimalResums, SumsKeptOnceForAllPairsEqualEachPairsOwn) {
    // Places that grow after the first case, a missing value, and (in the
    // last table) a value with more digits than a double holds, which ends
    // the exact sums mid-way.
    const std::vector<Case> ordinary = {
        {{100000012.5, 99999987.25, 100000003.0}, {true, true, true}, 1.0},
        {{100000013.125, 99999986.5, 100000001.75}, {true, true, true}, 1.0},
        {{100000011.375, 0.0, 100000004.5}, {true, false, true}, 1.0},
        {{100000014.25, 99999985.125, 100000002.625}, {true, true, true}, 1.0},
        {{100000010.875, 99999988.375, 100000005.25}, {true, true, true}, 1.0},
    };
    std::vector<Case> inexact(ordinary);
    inexact.insert(inexact.begin() + 3, {{100000012.123456789, 99999986.0, 100000003.5}, {true, true, true}, 1.0});
    for (const std::vector<Case>* cases : {&ordinary, static_cast<const std::vector<Case>*>(&inexact)}) {
        // Weighted, each pair keeps all its own sums; unweighted, the
        // variables' sums are kept once while the cases allow.
        const std::vector<PairSummary> own = resum(*cases, true);
        const std::vector<PairSummary> shared = resum(*cases, false);
        for (std::size_t p = 0; p < own.size(); ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(shared[p].count, own[p].count);
            EXPECT_EQ(shared[p].exact, own[p].exact);
            EXPECT_EQ(shared[p].held_mean_x.hi, own[p].held_mean_x.hi);
            EXPECT_EQ(shared[p].held_mean_y.hi, own[p].held_mean_y.hi);
            EXPECT_EQ(shared[p].pair.r, own[p].pair.r);
            EXPECT_EQ(shared[p].sd_x, own[p].sd_x);
        }
    }
    // The exact sums hold the means of the decimals: pair (1, 2) over the
    // four cases with both values.
    const PairSummary s = resum(ordinary, false)[0];
    EXPECT_TRUE(s.exact);
    EXPECT_EQ(s.count, 4.0);
    EXPECT_EQ(s.held_mean_x.hi, 100000012.6875);
    EXPECT_EQ(s.held_mean_y.hi, 99999986.8125);
    EXPECT_FALSE(resum(inexact, false)[0].exact);
}

}  // namespace
}  // namespace kalv::core
