// SEARCH's sums of a split's children on groups of thousands of cases,
// however each child's sums are had: every code row of every child keeps
// its digits, also where the children, or a predictor's codes within them,
// lie far apart and tight, where a row's first case lies far out, with
// weights and with a covariate. The values are eighths, so the exact sums
// come from whole numbers.
#include "search_test_fixture.h"

#include "core/text/field_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace kalv::regression {
namespace {

using namespace search_slots;

constexpr int kCases = 20000;
constexpr double kFar = 1e8;

// Predictors P (codes 1, 2), Q (1-4) and R (1-5) of case i.
std::array<int, 3> codes_of(int i) { return {1 + i % 2, 1 + (i / 2) % 4, 1 + (i / 3) % 5}; }

// The bases of Y (and Z) where the children lie far apart, and where each
// child holds two far-apart parts that the codes of Q divide (the first
// case near 0, from which every mean is kept).
double far_children(int i) { return codes_of(i)[0] == 2 ? kFar : 0.0; }
double far_codes(int i) { return (codes_of(i)[0] == 1) != (codes_of(i)[1] <= 2) ? kFar : 0.0; }

// Small whole numbers of eighths: Y's and Z's offsets from their cell's base.
int y_eighths(int i) { return (i * 7) % 13 - 6; }
int z_eighths(int i) { return (i * 5) % 11; }

struct Layout {
    std::function<double(int)> base;  // of Y (and Z) by case
    std::function<double(int)> weight;  // 0: no weight variable
    double first_y = 0.0;  // case 0's Y when not 0: far out
};

// The exact sums of one code of one group: whole numbers of the eighths of
// Y and Z and of the quarters of the weight.
struct Exact {
    __int128 n = 0, W = 0, Sy = 0, Syy = 0, Sz = 0, Szz = 0, Syz = 0;
    void add(std::int64_t y, std::int64_t z, std::int64_t w) {
        ++n;
        W += w;
        Sy += w * y;
        Syy += static_cast<__int128>(w * y) * y;
        Sz += w * z;
        Szz += static_cast<__int128>(w * z) * z;
        Syz += static_cast<__int128>(w * y) * z;
    }
    // Sums of squares and cross products about the means, in units.
    double about(__int128 Sab, __int128 Sa, __int128 Sb) const {
        return static_cast<double>(W * Sab - Sa * Sb) / (256.0 * static_cast<double>(W));
    }
    double mean(__int128 S) const { return static_cast<double>(static_cast<long double>(S) / (8.0L * static_cast<long double>(W))); }
};

class SearchChildSumsTest : public SearchCommandTest {
protected:
    double y_of(const Layout& layout, int i) const {
        if (i == 0 && layout.first_y != 0.0) return layout.first_y;
        return layout.base(i) + y_eighths(i) / 8.0;
    }
    double z_of(const Layout& layout, int i) const { return layout.base(i) + z_eighths(i) / 8.0; }
    double w_of(const Layout& layout, int i) const { return layout.weight ? layout.weight(i) : 1.0; }

    // V1 Y, V2-V4 P, Q, R, V5 the weight, V6 Z, V7 a category 1-3.
    void write_cases(const Layout& layout) {
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < kCases; ++i) {
            const std::array<int, 3> c = codes_of(i);
            rows.push_back({y_of(layout, i), static_cast<double>(c[0]), static_cast<double>(c[1]),
                            static_cast<double>(c[2]), w_of(layout, i), z_of(layout, i),
                            static_cast<double>(category_of(i))});
        }
        write_fixture({{1, 16}, {2, 2}, {3, 2}, {4, 2}, {5, 6}, {6, 16}, {7, 2}}, cells(rows));
    }
    static int category_of(int i) { return 1 + (y_eighths(i) + 6) % 3; }

    // The exact sums of the code of predictor p (0-2) in the cases `in` takes.
    Exact exact(const Layout& layout, int p, int code, const std::function<bool(const std::array<int, 3>&)>& in) const {
        Exact e;
        for (int i = 0; i < kCases; ++i) {
            const std::array<int, 3> c = codes_of(i);
            if (c[static_cast<std::size_t>(p)] != code || !in(c)) continue;
            e.add(std::llround(y_of(layout, i) * 8.0), std::llround(z_of(layout, i) * 8.0),
                  std::llround(w_of(layout, i) * 4.0));
        }
        return e;
    }

    // Every code row of group g against the exact sums of its cases.
    void expect_rows(const Layout& layout, int g, const std::function<bool(const std::array<int, 3>&)>& in,
                     const std::string& what) const {
        const SearchState& state = search_state();
        const bool regression = state.Options.Analysis == SearchAnalysis::Regression;
        const std::vector<double>& sums = state.GroupSums[static_cast<std::size_t>(g)];
        if (state.categorical()) {
            expect_category_rows(layout, g, in, what);
            return;
        }
        for (int p = 0; p < 3; ++p) {
            const SearchPredictorEntry& entry = state.predictor(p + 1);
            for (int code = 1; code <= entry.CodeCount; ++code) {
                const Exact e = exact(layout, p, code, in);
                const double* row = state.row(sums, entry.FirstCodeOffset + code);
                const std::string where = what + " group " + std::to_string(g) + " predictor " +
                                          std::to_string(p + 1) + " code " + std::to_string(code);
                ASSERT_EQ(row[kN], static_cast<double>(e.n)) << where;
                if (e.n == 0) continue;
                EXPECT_NEAR(row[kSw], static_cast<double>(e.W) / 4.0, 1e-12 * row[kSw]) << where;
                const double SSy = e.about(e.Syy, e.Sy, e.Sy);
                const double mean = e.mean(e.Sy);
                EXPECT_NEAR(row[kSSy], SSy, 1e-11 * SSy) << where;
                // A mean far from the run's first case keeps the digits of its
                // distance from it; near it, those of its spread.
                const double spread = std::sqrt(SSy / row[kSw]);
                const double far = 1e-15 * (std::abs(mean) + std::abs(state.OriginY));
                EXPECT_NEAR(search_shown_mean(row[kMeanY]), mean, far + 1e-11 * spread) << where;
                if (!regression) continue;
                const double SSz = e.about(e.Szz, e.Sz, e.Sz);
                EXPECT_NEAR(row[kSSz], SSz, 1e-11 * SSz) << where;
                EXPECT_NEAR(row[kSPyz], e.about(e.Syz, e.Sy, e.Sz), 1e-11 * std::sqrt(SSy * SSz)) << where;
                EXPECT_NEAR(search_shown_mean(row[kMeanZ], true), e.mean(e.Sz),
                            1e-15 * (std::abs(e.mean(e.Sz)) + std::abs(state.OriginZ)) + 1e-11 * std::sqrt(SSz / row[kSw]))
                    << where;
            }
        }
    }

    // The category weights of every code row of group g: exact where the
    // weights are whole, else within the roundings of their sums.
    void expect_category_rows(const Layout& layout, int g, const std::function<bool(const std::array<int, 3>&)>& in,
                              const std::string& what) const {
        const SearchState& state = search_state();
        const std::vector<double>& sums = state.GroupSums[static_cast<std::size_t>(g)];
        for (int p = 0; p < 3; ++p) {
            const SearchPredictorEntry& entry = state.predictor(p + 1);
            for (int code = 1; code <= entry.CodeCount; ++code) {
                std::array<long double, 3> weights{};
                double n = 0.0;
                bool whole = true;
                for (int i = 0; i < kCases; ++i) {
                    const std::array<int, 3> c = codes_of(i);
                    if (c[static_cast<std::size_t>(p)] != code || !in(c)) continue;
                    ++n;
                    weights[static_cast<std::size_t>(category_of(i) - 1)] += w_of(layout, i);
                    whole = whole && w_of(layout, i) == std::trunc(w_of(layout, i));
                }
                const double* row = state.row(sums, entry.FirstCodeOffset + code - state.K());
                const std::string where = what + " group " + std::to_string(g) + " predictor " +
                                          std::to_string(p + 1) + " code " + std::to_string(code);
                EXPECT_EQ(row[kN], n) << where;
                for (int k = 0; k < 3; ++k) {
                    const auto weight = static_cast<double>(weights[static_cast<std::size_t>(k)]);
                    EXPECT_NEAR(row[2 + k], weight, whole ? 0.0 : 1e-13 * weight) << where << " category " << k + 1;
                }
            }
        }
    }

    // Group 1 split on P (code 1 to group 2), then group 3 on Q (codes 1
    // and 2 to group 4), each child's rows checked.
    void split_twice(const Layout& layout, const std::string& statement) {
        write_cases(layout);
        prepare({"Children", statement, "V=V2 CO=1,2", "V=V3 CO=1,2,3,4", "V=V4 CO=1,2,3,4,5"});
        SearchState& state = search_state();
        set_division(1, 1);
        state.CurrentSplit.Divides = true;
        state.GroupCount = 3;
        apply_search_split();
        ASSERT_FALSE(core::aborted()) << statement;
        expect_rows(layout, 2, [](const auto& c) { return c[0] == 1; }, statement);
        expect_rows(layout, 3, [](const auto& c) { return c[0] == 2; }, statement);

        state.Accumulators = state.GroupSums[3];
        SearchSplitRecord& record = state.CurrentSplit;
        record.Group = 3;
        record.FirstChild = 4;
        record.SecondChild = 5;
        record.Predictor = 2;
        record.Codes[0] = 4;
        for (int i = 1; i <= 4; ++i) record.Codes[static_cast<std::size_t>(i)] = state.predictor(2).FirstCodeOffset + i;
        record.FirstCount = 2;
        state.GroupCount = 5;
        apply_search_split();
        ASSERT_FALSE(core::aborted()) << statement;
        expect_rows(layout, 4, [](const auto& c) { return c[0] == 2 && c[1] <= 2; }, statement);
        expect_rows(layout, 5, [](const auto& c) { return c[0] == 2 && c[1] > 2; }, statement);
    }
};

TEST_F(SearchChildSumsTest, EveryRowOfEveryChildKeepsItsDigits) {
    struct Case {
        std::string name;
        Layout layout;
    };
    const auto none = [](int) { return 0.0; };
    const auto whole = [](int i) { return 1.0 + i % 3; };
    const auto quarters = [](int i) { return 0.25 * (1 + i % 7); };
    const Case cases[] = {
        {"alike", {none, {}}},
        {"children far apart", {far_children, {}}},
        {"codes far apart", {far_codes, {}}},
        {"first case far out", {none, {}, 1e7}},
        {"whole weights", {none, whole}},
        {"quarter weights, codes far apart", {far_codes, quarters}},
    };
    for (const Case& c : cases) {
        const std::string weight = c.layout.weight ? " WT=V5" : "";
        for (const std::string analysis : {"", " ANAL=REGR COV=V6"}) {
            split_twice(c.layout, "DEP=V1 MIN=2" + weight + analysis);
            if (HasFatalFailure()) return;
            next_case();
        }
    }
}

TEST_F(SearchChildSumsTest, CategoryWeightsOfEveryChild) {
    const std::function<double(int)> weights[] = {{}, [](int i) { return 1.0 + i % 3; },
                                                  [](int i) { return 0.1 * (1 + i % 3); }};
    for (const auto& weight : weights) {
        const Layout layout{far_children, weight};
        for (const std::string analysis : {"ANAL=CHI", "ANAL=TAU"}) {
            split_twice(layout, "DEP=V7/1,2,3 MIN=2 " + analysis + (weight ? " WT=V5" : ""));
            if (HasFatalFailure()) return;
            next_case();
        }
    }
}

TEST_F(SearchChildSumsTest, FarApartChildrenPrintTheirCodeTablesRight) {
    // Group 1 split on P; the code tables of both final groups, Q's rows
    // tight wherever they lie.
    for (const auto base : {far_children, far_codes}) {
        const Layout layout{base, {}};
        write_cases(layout);
        const std::size_t before = printed().size();
        run({"Tables", "DEP=V1 MIN=2 MAX=1 P=FINA", "V=V2 CO=1,2", "V=V3 CO=1,2,3,4", "V=V4 CO=1,2,3,4,5",
             "G=1 V=V2 CO=1", "END"});
        ASSERT_FALSE(core::aborted());
        for (int p = 1; p <= 2; ++p) {
            std::vector<std::string> expected = {" Summary Table for Group " + std::to_string(p + 1),
                                                 " Predictor V2: VAR2",
                                                 "   Code                       N      Mean(Y)       Var(Y)"};
            for (int predictor = 0; predictor < 2; ++predictor) {
                if (predictor == 1)
                    expected.insert(expected.end(), {" Predictor V3: VAR3",
                                                     "   Code                       N      Mean(Y)       Var(Y)"});
                for (int code = 1; code <= (predictor == 0 ? 2 : 4); ++code) {
                    const Exact e = exact(layout, predictor, code, [p](const auto& c) { return c[0] == p; });
                    if (e.n == 0) continue;
                    const double N = static_cast<double>(e.n);
                    const double variance = e.about(e.Syy, e.Sy, e.Sy) / (N - 1.0);
                    expected.push_back(core::format_int(code, 5) + std::string(17, ' ') +
                                       core::format_int(static_cast<long long>(e.n), 9) +
                                       search_exponent(e.mean(e.Sy), 13, 6, 'D', true) +
                                       search_exponent(variance, 13, 6, 'D', true));
                }
            }
            // The table's lines, without the blank lines and the shares explained.
            const std::vector<std::string> lines = printed_since(before);
            std::vector<std::string> table;
            for (auto line = std::find(lines.begin(), lines.end(), expected.front());
                 line != lines.end() && table.size() < expected.size(); ++line)
                if (!line->empty() && !line->starts_with("   All-way")) table.push_back(*line);
            EXPECT_EQ(table, expected) << "group " << p + 1;
        }
        next_case();
    }
}

}  // namespace
}  // namespace kalv::regression
