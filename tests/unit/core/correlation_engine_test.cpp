// The correlation engine on more cases than one block of pair sums holds and
// an odd number of variables: each pair's sums must grow run after run of 64
// cases, each run summed from 0 and joining the total with its rounding
// carried, so that the stored correlations equal, bit for bit, those of sums
// taken that way, whatever the number of threads and wherever the first
// missing value falls (blocks without one sum only the cross-products).
#include "core/correlation/correlation_engine.h"

#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/matrix/shifted_sums.h"
#include "core/session_settings.h"
#include "core/unit_set_test_fixture.h"
#include "platform/os/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

constexpr int kItems = 35;          // enough pairs per value for helpers; runs of two leave one over
constexpr int kWeight = kItems + 1;
constexpr int kCases = 4500;        // a full block of 4096 cases and a part of one
constexpr int kRun = 64;            // the cases whose sums join the totals at once
constexpr double kMissing = 99.0;   // MD1 of every item

class CorrelationEngineTest : public UnitSetTest {
protected:
    void SetUp() override {
        UnitSetTest::SetUp();
        session_settings().PageWidth = 132;
        session_settings().PageLength = 32000;
        correlation_module_data() = CorrelationModuleData{};
        std::vector<TestVariable> variables;
        for (int v = 1; v <= kItems; ++v) variables.emplace_back(v, 'C', 6 * v - 5, 6, 2, 99);
        variables.emplace_back(kWeight, 'C', 6 * kWeight - 5, 6, 2);
        write_dictionary(variables);
    }
    void TearDown() override {
        platform::set_worker_count(0);
        UnitSetTest::TearDown();
    }

    // Values of two decimals: the first item missing in case `first_missing`
    // (0-based), about one value in twenty after it; every weight valid.
    void write_cases(int first_missing) {
        std::mt19937 generator(20260102);
        std::uniform_int_distribution<int> hundredths(0, 2000);
        std::uniform_int_distribution<int> percent(0, 99);
        std::vector<std::string> lines;
        values_.assign(static_cast<std::size_t>(kCases), std::vector<double>(kWeight));
        for (int c = 0; c < kCases; ++c) {
            std::vector<double>& values = values_[static_cast<std::size_t>(c)];
            const int base = hundredths(generator);
            std::string line;
            for (int v = 1; v <= kWeight; ++v) {
                int value = v == kWeight ? 50 + hundredths(generator) / 10 : base * (v % 3) / 2 + hundredths(generator) / 4;
                const bool missing = c == first_missing ? v == 1 : percent(generator) < 5 && c > first_missing;
                if (v < kWeight && missing) value = 9900;
                char field[16];
                std::snprintf(field, sizeof field, "%6.2f", value / 100.0);
                line += field;
                values[static_cast<std::size_t>(v - 1)] = std::strtod(field, nullptr);
            }
            lines.push_back(line);
        }
        write_text_data(lines);
    }

    // r of items i and j as the engine computes it from sums over the cases in
    // file order (case-wise: the cases with every item present), each value
    // taken less its variable's first value, then less that deviation of the
    // pair's first case with both values; each run of 64 of those cases
    // summed from 0, then added to the totals with its rounding carried.
    double reference(int i, int j, bool weighted, bool case_wise) const {
        std::array<CompensatedSum, 6> sums{};  // w, sx, sy, sxx, syy, sxy
        std::array<double, 6> run{};
        double ox = 0, oy = 0, px = 0, py = 0;
        bool x_seen = false, y_seen = false, pair_seen = false;
        int taken = 0;
        const auto end_run = [&] {
            for (std::size_t k = 0; k < sums.size(); ++k) sums[k].add(run[k]);
            run.fill(0.0);
        };
        for (const auto& values : values_) {
            const auto value = [&values](int v) { return values[static_cast<std::size_t>(v - 1)]; };
            if (case_wise && std::any_of(values.begin(), values.begin() + kItems,
                                         [](double x) { return x == kMissing; }))
                continue;
            if (taken++ % kRun == 0) end_run();
            const double w = weighted ? value(kWeight) : 1.0;
            if (!x_seen && value(i) != kMissing) ox = value(i), x_seen = true;
            if (!y_seen && value(j) != kMissing) oy = value(j), y_seen = true;
            if (value(i) == kMissing || value(j) == kMissing) continue;
            if (!pair_seen) px = value(i) - ox, py = value(j) - oy, pair_seen = true;
            const double x = (value(i) - ox) - px;
            const double y = (value(j) - oy) - py;
            run[0] += w;
            run[1] += w * x;
            run[2] += w * y;
            run[3] += w * x * x;
            run[4] += w * y * y;
            run[5] += w * x * y;
        }
        end_run();
        const double w_sum = sums[0].value(), sx = sums[1].value(), sy = sums[2].value();
        const double sxx = sums[3].value(), syy = sums[4].value(), sxy = sums[5].value();
        const double a = std::max(w_sum * (sxx - sx * (sx / w_sum)), 0.0);
        const double b = std::max(w_sum * (syy - sy * (sy / w_sum)), 0.0);
        double r = w_sum * (sxy - sx * (sy / w_sum)) / std::sqrt(a * b);
        if (std::fabs(r) > 1.0) r = std::copysign(1.0, r);
        return r;
    }

    // Every stored r equals reference().
    void expect_reference_correlations(int deletion, bool weighted) {
        std::vector<int> items(kItems);
        for (int v = 1; v <= kItems; ++v) items[static_cast<std::size_t>(v - 1)] = v;
        request_correlations(
            {.DeletionMode = deletion, .VariableCount = kItems, .WeightVariable = weighted ? kWeight : 0}, items);
        ASSERT_FALSE(aborted());
        MatrixContents stored;
        read_matrix_file("MATIN", 999, "N2", stored, true);
        ASSERT_FALSE(aborted());
        ASSERT_EQ(stored.row_count, kItems);
        for (int j = 2; j <= kItems; ++j) {
            for (int i = 1; i < j; ++i) {
                const double r = stored.values[static_cast<std::size_t>((j - 1) * kItems + i - 1)];
                EXPECT_EQ(r, reference(i, j, weighted, deletion == 2)) << i << ", " << j;
            }
        }
    }

    std::vector<std::vector<double>> values_;  // per case, variables 1..kWeight
};

TEST_F(CorrelationEngineTest, PairSumsGrowRunAfterRunAtAnyThreadCount) {
    struct Case {
        int deletion;
        bool weighted;
    };
    const Case cases[] = {{1, false}, {1, true}, {2, true}};
    // Missing everywhere; nowhere; from the second block on; in the last case only.
    for (const int first_missing : {0, kCases, 4096, kCases - 1}) {
        write_cases(first_missing);
        for (const Case& c : cases) {
            for (const int threads : {1, 4}) {
                SCOPED_TRACE(testing::Message() << "missing from case " << first_missing << ", deletion "
                                                << c.deletion << (c.weighted ? ", weighted" : "") << ", threads "
                                                << threads);
                platform::set_worker_count(threads);
                expect_reference_correlations(c.deletion, c.weighted);
            }
        }
    }
}

}  // namespace
}  // namespace kalv::core
