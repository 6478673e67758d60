// The statistics of TABLES on dense tables: the chi-square family and the
// goodness-of-fit tests against values from R (tests/e2e/tables_chi_square/
// SOURCE.md), and the order and stop rules of the statistics after a table.
#include "tables_statistics_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// Yates's part starts at a fixed offset of 46 characters, whatever the length of the chi-square
// part, so that part is padded with blanks first. A first part longer than 46 characters would be
// cut by the resize.
std::string with_yates(const std::string& chi_square, const std::string& yates) {
    std::string line = chi_square;
    line.resize(46, ' ');
    return line + yates;
}

// Each table is checked with its blank lines, so the spacing of the block counts as well as its
// numbers. In the second table the expected counts are 15, 20 and 25 in both rows, X2 = 2 x (25/15
// + 0 + 25/25) = 5.3333, and V = sqrt(5.3333 / 120) = 0.21.
TEST_F(TableStatisticsTest, ChiSquareFamily) {
    struct Case {
        std::vector<std::vector<double>> rows;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // X2 6.666667 p 0.009823; Yates 5.4 p 0.020137; G2 6.795961 p 0.009136; V 0.333333.
        // A 2 x 2 table's CC comes from Yates's value: sqrt(5.4 / 65.4) = 0.287348
        // (from X2 it would be 0.316228).
        {{{20, 10}, {10, 20}},
         {"", " Degrees of Freedom 1", "",
          with_yates(" Chi-Square 6.6667  Probability 0.01", " Yates's Correction 5.40  Probability0.02"), "",
          " Likelihood Ratio (G-Square) 6.80  Probability 0.01", "",
          " Cramer's V 0.33  Contingency Coefficient 0.29"}},
        // X2 5.333333 p 0.069483; G2 5.411532 p 0.066819; V 0.210819; CC 0.206284; no Yates part.
        {{{10, 20, 30}, {20, 20, 20}},
         {"", " Degrees of Freedom 2", "", " Chi-Square 5.3333  Probability 0.07", "",
          " Likelihood Ratio (G-Square) 5.41  Probability 0.07", "",
          " Cramer's V 0.21  Contingency Coefficient 0.21"}},
        // Independent: every statistic 0, never a negative rounding residue.
        {{{10, 20, 30}, {5, 10, 15}},
         {"", " Degrees of Freedom 2", "", " Chi-Square 0.0000  Probability 1.00", "",
          " Likelihood Ratio (G-Square) 0.00  Probability 1.00", "",
          " Cramer's V 0.00  Contingency Coefficient 0.00"}},
        // A 2 x 2 table prints Yates's part even when it is 0.
        {{{10, 10}, {10, 10}},
         {"", " Degrees of Freedom 1", "",
          with_yates(" Chi-Square 0.0000  Probability 1.00", " Yates's Correction 0.00  Probability1.00"), "",
          " Likelihood Ratio (G-Square) 0.00  Probability 1.00", "",
          " Cramer's V 0.00  Contingency Coefficient 0.00"}},
    };
    for (const Case& c : cases) {
        // Element 3 is the chi-square line, which names the failing table in the test output.
        SCOPED_TRACE(c.lines[3]);
        test_chi_square(two_way(c.rows));
        EXPECT_EQ(new_lines(), c.lines);
    }
    // A one-row table is refused with a message, and the abort flag stays unset.
    test_chi_square(one_way({30, 20}));
    EXPECT_EQ(new_lines(), (std::vector<std::string>{"", "", " ***** Need at least a 2 x 2 table for chi-square"}));
    EXPECT_FALSE(core::aborted());
}

// Expected counts are the percentages applied to N. With 40 cases and 50, 25 and 25 percent they
// are 20, 10 and 10, so the counts 30, 0 and 10 give 100/20 + 100/10 + 0 = 15.
TEST_F(TableStatisticsTest, GoodnessOfFit) {
    struct Case {
        std::vector<double> counts;
        std::vector<int> percents;
        std::string chi_square;
        std::string g;
    };
    const Case cases[] = {
        // 2.000000 p 0.572407; 2.013551 p 0.569599.
        {{30, 20, 25, 25}, {25, 25, 25, 25}, "   Chi-Square  2.0000  Probability 0.57",
         "   G           2.0136  Probability 0.57"},
        {{25, 25, 25, 25}, {25, 25, 25, 25}, "   Chi-Square  0.0000  Probability 1.00",
         "   G           0.0000  Probability 1.00"},
        // 1.875000 p 0.598752; 1.809980 p 0.612766.
        {{35, 30, 25, 10}, {40, 30, 20, 10}, "   Chi-Square  1.8750  Probability 0.60",
         "   G           1.8100  Probability 0.61"},
        // An empty code adds nothing to G: 2 * 30 ln(30/20) = 24.328; chi-square 5 + 10 + 0.
        {{30, 0, 10}, {50, 25, 25}, "   Chi-Square  15.000  Probability 0.00",
         "   G           24.328  Probability 0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chi_square);
        // The percentages are read from the current analysis in the shared state, not passed in,
        // so they must be in place before each call.
        tables_state().CurrentAnalysis.ExpectedPercents = c.percents;
        test_goodness_of_fit(one_way(c.counts));
        EXPECT_EQ(new_lines(), (std::vector<std::string>{"", "", " Goodness of fit tests:", "", c.chi_square, c.g}));
    }

    test_goodness_of_fit(two_way({{1, 2}, {3, 4}}));
    EXPECT_EQ(new_lines(),
              (std::vector<std::string>{"", "", " ***** Goodness of Fit impossible with more than one stratum."}));
    const std::string refusal = " ***** Goodness of Fit needs a positive expected percentage for each code";
    // Three ways to miss a percentage for three codes: too few values, a zero that would make an
    // expected count 0, and no values at all. All of them end in the same message instead of a
    // division by zero.
    for (const std::vector<int>& percents : {std::vector<int>{50, 50}, std::vector<int>{50, 0, 50},
                                             std::vector<int>{}}) {
        tables_state().CurrentAnalysis.ExpectedPercents = percents;
        test_goodness_of_fit(one_way({10, 20, 30}));
        EXPECT_EQ(new_lines(), (std::vector<std::string>{"", "", refusal}));
    }
    EXPECT_FALSE(core::aborted());
}

// ---- the order of the statistics ----

constexpr int kNtiles = 16;  // order 13 when Kappa is not asked for

class DispatchTest : public TableStatisticsTest {
protected:
    // Stand-ins that record their order; those in `aborting` set AbortFlag.
    TableStatistics recorders(std::vector<int> aborting = {}) {
        const auto make = [this, aborting](int order) {
            return [this, aborting, order](const DenseTable&, TableWork&) {
                calls_.push_back(order);
                if (std::find(aborting.begin(), aborting.end(), order) != aborting.end()) core::set_abort_flag();
            };
        };
        TableStatistics routines;
        // The position of a slot here decides its number, and the numbers follow the expected
        // order of running. A slot that is moved or added needs the lists in the tests changed to
        // match.
        TableStatistic* slots[] = {&routines.ChiSquare,    &routines.GoodnessOfFit, &routines.FisherExact,
                                   &routines.Spearman,     &routines.KendallWFriedman,
                                   &routines.KolmogorovSmirnov, &routines.RankSums, &routines.MannWhitney,
                                   &routines.CochranQ,     &routines.KruskalWallis, &routines.Ordinal,
                                   &routines.SignWilcoxon, &routines.Kappa,         &routines.Gini,
                                   &routines.Nominal};
        const int orders[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        for (std::size_t k = 0; k < std::size(slots); ++k) *slots[k] = make(orders[k]);
        routines.Ntiles = make(kNtiles);
        return routines;
    }

    // The defaults ask for no printed ranks and no ntiles; an NtileCount of 0 means that NTILES
    // does not run.
    static TablesAnalysisRecord asking(std::vector<TableTest> tests, bool ranks = false, int ntiles = 0) {
        TablesAnalysisRecord analysis;
        for (TableTest t : tests) analysis.set_test(t, true);
        analysis.PrintRanks = ranks;
        analysis.NtileCount = ntiles;
        return analysis;
    }

    std::vector<int> run(const TablesAnalysisRecord& analysis, std::vector<int> aborting = {}) {
        calls_.clear();
        core::run_status() = core::RunStatus{};
        TableWork work;
        run_table_statistics(two_way({{1, 2}, {3, 4}}), analysis, work, recorders(std::move(aborting)));
        return calls_;
    }

    std::vector<int> calls_;
};

// Sixteen tests fill fifteen slots: Friedman and Kendall's W share one, Sign and Wilcoxon share
// another, and the rank sums have a slot but no test of their own. The list is not in running
// order, so the order seen in the tests comes from the dispatcher.
const std::vector<TableTest> kAllTests = {
    TableTest::ChiSquare, TableTest::CochranQ,    TableTest::FisherExact, TableTest::Friedman,
    TableTest::Gini,      TableTest::GoodnessOfFit, TableTest::Kappa,     TableTest::KolmogorovSmirnov,
    TableTest::KendallW,  TableTest::KruskalWallis, TableTest::MannWhitney, TableTest::Nominal,
    TableTest::Ordinal,   TableTest::Sign,        TableTest::Spearman,    TableTest::Wilcoxon};

// The full request also sets four ntiles, yet 16 is missing from the expected calls because Kappa
// is asked for.
TEST_F(DispatchTest, StatisticsRunInTheirOrder) {
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(run(asking(kAllTests, true, 4)), all);  // Kappa takes the place of NTILES

    struct Case {
        const char* what;
        TablesAnalysisRecord analysis;
        std::vector<int> calls;
    };
    // The single requests show what the dispatcher adds or merges. Mann-Whitney and Kruskal-Wallis
    // pull in the rank sums (7) before themselves, printed ranks alone need 7 as well, and either
    // test of a shared slot is enough to run it. NTILES runs ahead of Gini.
    const Case cases[] = {
        {"nothing asked", asking({}), {}},
        {"NTILES without Kappa", asking({TableTest::Gini}, false, 4), {kNtiles, 14}},
        {"Friedman alone", asking({TableTest::Friedman}), {5}},
        {"Kendall's W alone", asking({TableTest::KendallW}), {5}},
        {"ranks for Mann-Whitney", asking({TableTest::MannWhitney}), {7, 8}},
        {"ranks for Kruskal-Wallis", asking({TableTest::KruskalWallis}), {7, 10}},
        {"ranks printed alone", asking({}, true), {7}},
        {"sign test alone", asking({TableTest::Sign}), {12}},
        {"Wilcoxon alone", asking({TableTest::Wilcoxon}), {12}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.analysis), c.calls) << c.what;
}

// The flag is looked at only at some points, after slots 7, 10 and 13. Set by slot 11, it still
// lets 12 and 13 run; set by slot 2, it lets everything up to 7 run.
TEST_F(DispatchTest, AbortFlagStopsTheRestAtItsTests) {
    const TablesAnalysisRecord all = asking(kAllTests, true);
    EXPECT_EQ(run(all, {7}), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(run(all, {10}), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(run(all, {11}), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // Elsewhere the flag stops nothing until it is tested.
    EXPECT_EQ(run(all, {2}), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Nothing runs after a table whose printing was cancelled.
    calls_.clear();
    // This calls run_table_statistics directly because the run helper would reset the status and
    // clear the flag.
    core::set_abort_flag();
    TableWork work;
    run_table_statistics(two_way({{1, 2}, {3, 4}}), all, work, recorders());
    EXPECT_TRUE(calls_.empty());
}

// Uses the real routines to show that each slot is wired to its own statistic. Many of them refuse
// this 3 x 3 table, but a refusal has its own wording and identifies the routine as well as a
// result would.
TEST_F(DispatchTest, EachSlotRunsItsStatistic) {
    TablesAnalysisRecord analysis = asking(kAllTests, true, 3);
    // The analysis is both passed as an argument and stored in the shared state, where routines
    // such as the goodness-of-fit test look for their settings. The case count of 60 is the sum of
    // the cells.
    tables_state().CurrentAnalysis = analysis;
    tables_state().TableCaseCount = 60;
    TableWork work;
    run_table_statistics(two_way({{20, 5, 1}, {4, 15, 3}, {1, 2, 9}}), analysis, work, table_statistics());
    EXPECT_FALSE(core::aborted());
    // The first line of each statistic, in the order of running.
    const std::vector<std::string> expected = {
        "Degrees of Freedom",       "Goodness of Fit impossible", "Table not 2 x 2",
        "Spearman Rho",             "Data are not ranks",         "Kolmogorov-Smirnov two-sample test requires",
        "STRATUM  FREQUENCY",       "Mann-Whitney impossible",    "Table size inconsistent for Cochran",
        "KRUSKAL-WALLIS H",         "ORDINAL SCALE STATISTICS",   "Sign Test",
        "Wilcoxon Signed Ranks",    "TABLE OF PROPORTIONS",       "KAPPA = ",
        "GINI Coefficient not possible with strata", "NOMINAL SCALE STATISTICS"};
    // next moves on only when the text it points at is found, and by at most one per line, so the
    // texts must appear in this order with any other lines between them. A text printed too early
    // counts as missing, and the failure message names the first one not found.
    std::size_t next = 0;
    for (const std::string& line : new_lines())
        if (next < expected.size() && line.find(expected[next]) != std::string::npos) ++next;
    EXPECT_EQ(next, expected.size()) << "missing: " << (next < expected.size() ? expected[next] : "");
}

}  // namespace
}  // namespace kalv::descriptive
