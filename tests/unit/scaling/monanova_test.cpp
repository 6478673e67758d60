// MONANOVA from a run file: the options and run conditions, the results of
// the fixtures, the handling of the data (order, sort, groups, records left
// out or refused) and the routines of the iteration and the plot.
#include "monanova_test_fixture.h"

#include "core/files/file_assignment.h"

#include <cmath>
#include <filesystem>
#include <numeric>
#include <sstream>

namespace kalv::scaling {
namespace {

// Fixture A crosses three levels of V3 with two of V5, and fixture B three with three; the level
// count follows the colon.
const std::string kA = "VARS=V3:3,V5:2 DEPV=1";
const std::string kB = "VARS=V3:3,V5:3 DEPV=1";
// The plot's top and bottom border: 14 blanks, a star, twenty groups of five and a closing dot and
// star, 117 characters in all. A dot falls on every fifth grid column.
const std::string kFrame = std::string(14, ' ') + "*" + [] {
    std::string grid;
    for (int i = 0; i < 20; ++i) grid += ".****";
    return grid + ".*";
}();

TEST_F(MonanovaTest, RunConditions) {
    struct Case {
        std::string statement;
        std::vector<std::string> lines;
    };
    // The first case pins the whole block with its blank lines and the default values; the later
    // ones name only the lines their options change. REPVAR= is listed as a last factor, and the
    // stress test value is printed with three decimals.
    const Case cases[] = {
        {kA,
         {" Dependent variable: V1", "",
          " Factor variables: V3 V5", "", " Max cycles: 50", "", " Stress minimum desired: 0.01", "",
          " Stress test value: 1.001", "", " Using standard regression"}},
        {kA + " REPVAR=7 MAXC=9 MIN=0.25 CONV=2", {" Factor variables: V3 V5 V7", " Max cycles: 9",
                                                  " Stress minimum desired: 0.25", " Stress test value: 2.000"}},
        {kA + " REGR=PRIMARY", {" Using block regression with primary approach"}},
        {kA + " REGR=SECONDARY", {" Using block regression with secondary approach"}},
        // A recode variable's minus sign shows as R (the run ends: no recode set 1).
        {"VARS=R5:2,V3:3 DEPV=1 RECODE=1", {" Factor variables: VR5 V3"}},
    };
    write_survey(fixture_a());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t from = mark();
        // The run's outcome is not checked here, because the recode case prints its conditions and
        // then ends.
        run(c.statement);
        EXPECT_TRUE(printed_in_order(c.lines, from));
    }
}

TEST_F(MonanovaTest, RefusedOptionsAskForTheStatementAgain) {
    struct Case {
        std::string statement;
        std::string message;
    };
    // A level count of 10 is refused just like 0, and a statement without VARS= gets the same
    // message as one with a bad level count.
    const Case cases[] = {
        {"VARS=V3:10 DEPV=1", "Invalid factor variables statement"},
        {"VARS=V3:0 DEPV=1", "Invalid factor variables statement"},
        {"DEPV=1", "Invalid factor variables statement"},
        {kA + " MAXR=0", "MAXRECORDS must be at least 1"},
        {"VARS=V3:3,V5:2", "DEPV must name the dependent variable"},
    };
    write_survey(fixture_a());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t from = mark();
        run(c.statement);
        // In batch nobody answers the replacement prompt: the command ends.
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_containing(c.message));
        // The regression line belongs to the run conditions, so its absence shows that the
        // statement was refused before the analysis began.
        EXPECT_FALSE(printed_since_has(from, " Using standard regression"));
    }
    // Thirteen pairs are more than VARS= holds: the parser refuses them.
    std::string thirteen = "VARS=";
    // Builds V1:2,V2:2 and so on up to V13:2, with a comma before each pair but the first.
    for (int i = 1; i <= 13; ++i) thirteen += (i > 1 ? "," : "") + std::string("V") + std::to_string(i) + ":2";
    const std::size_t from = mark();
    run(thirteen + " DEPV=1");
    EXPECT_TRUE(aborted());
    EXPECT_FALSE(printed_since_has(from, " Using standard regression"));
}

TEST_F(MonanovaTest, ExactlyAdditiveRatingsReachZeroStress) {
    write_survey(fixture_a());
    run(kA);
    ASSERT_FALSE(aborted());
    // The starting coefficients already reproduce the order of the ratings, so a single iteration
    // line is printed before the stop. The squared coefficients add to the five levels: 2 x 1.534²
    // + 2 x 0.383² = 4.71 + 0.29.
    EXPECT_EQ(block_from(" ITERATION   STRESS", 4),
              (std::vector<std::string>{" ITERATION   STRESS", "      1     0.000000", "", " Zero stress reached"}));
    EXPECT_EQ(block_from(" FINAL CONFIGURATION HAS STRESS OF 0.0 PERCENT.", 6),
              (std::vector<std::string>{" FINAL CONFIGURATION HAS STRESS OF 0.0 PERCENT.", "",
                                        "     FACTOR                     LEVELS   COEFFICIENTS", "",
                                        factor_line("V3", "PRICE", 3, {"-1.534", "0.000", "1.534"}),
                                        factor_line("V5", "BRAND", 2, {"-0.383", "0.383"})}));
    EXPECT_TRUE(printed_containing("*.****.****.****"));  // the fit plot's frame
    // The command must give back its file units; a unit kept open would be missing for the next
    // command.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(MonanovaTest, AdditiveRatingsWithTiesReachZeroStressAtOnce) {
    // Ratings that are a sum of level effects, with ties: the tied cells'
    // fitted values are equal but for their last bits. The first pass has
    // no stress to reduce, under every regression type and with MIN=0.
    struct Design {
        int price_levels;
        int brand_levels;
        int price_weight;
        int brand_weight;
    };
    // Each design produces ties between different cells. With {3, 4, 2, 1}, price 1 with brand 3
    // and price 2 with brand 1 are both rated 5.
    const Design designs[] = {{2, 4, 1, 1}, {3, 4, 2, 1}, {4, 2, 3, 3}, {4, 4, 1, 1}, {4, 4, 3, 1}, {3, 3, 1, 1}};
    for (const Design& d : designs) {
        std::vector<std::string> records;
        // Price varies slowest, which writes the records already in the sort order of the factors.
        for (int price = 1; price <= d.price_levels; ++price)
            for (int brand = 1; brand <= d.brand_levels; ++brand)
                records.push_back(conjoint_record(d.price_weight * price + d.brand_weight * brand, price, brand));
        write_survey(records);
        const std::string vars = "VARS=V3:" + std::to_string(d.price_levels) + ",V5:" + std::to_string(d.brand_levels);
        for (const std::string options : {"", " MIN=0", " REGR=PRIMARY", " REGR=SECONDARY MIN=0"}) {
            SCOPED_TRACE(vars + options);
            const std::size_t from = mark();
            run(vars + " DEPV=1" + options);
            ASSERT_FALSE(aborted());
            // Searching from the mark keeps the blocks of the earlier runs, which look the same,
            // from satisfying this check.
            EXPECT_EQ(block_from(" ITERATION   STRESS", 4, from),
                      (std::vector<std::string>{" ITERATION   STRESS", "      1     0.000000", "", " Zero stress reached"}));
            EXPECT_TRUE(printed_since_has(from, " FINAL CONFIGURATION HAS STRESS OF 0.0 PERCENT."));
        }
    }
}

TEST_F(MonanovaTest, StopTestsOnFixtureB) {
    struct Case {
        std::string options;
        std::string stop;
    };
    // Even MAXC=0 computes and prints the first pass, so all three cases show the same stress;
    // they differ only in the test that stops them. MIN=0.5 stops because 0.031129 is already
    // below it.
    const Case cases[] = {
        {" MAXC=0", " Maximum number of iterations used"},
        {" MIN=0.5", " Requested stress reached"},
        // A negative count stops at once instead of never.
        {" MAXC=-1", " Maximum number of iterations used"},
    };
    write_survey(fixture_b());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::size_t from = mark();
        run(kB + c.options);
        ASSERT_FALSE(aborted());
        EXPECT_EQ(block_from(" ITERATION   STRESS", 4, from),
                  (std::vector<std::string>{" ITERATION   STRESS", "      1     0.031129", "", c.stop}));
        // These are the starting coefficients: level means less the grand mean, scaled so that the
        // squares add to 6. The price means 2, 5.667 and 7.333 lie -3, 0.667 and 2.333 from the
        // mean 5, and the factor sqrt(6 / 19.11) = 0.5603 turns them into -1.681, 0.374 and 1.307.
        EXPECT_TRUE(printed_in_order({" FINAL CONFIGURATION HAS STRESS OF 3.1 PERCENT.",
                                      factor_line("V3", "PRICE", 3, {"-1.681", "0.374", "1.307"}),
                                      factor_line("V5", "BRAND", 3, {"-0.934", "0.560", "0.374"})},
                                     from));
    }
}

TEST_F(MonanovaTest, TiedRatingsUnderTheThreeRegressions) {
    // Fixture B's cells rated 1 2 2 2 5 5 5 9 8; first-pass stress by R (SOURCE.md).
    std::vector<std::string> records;
    const int ratings[] = {1, 2, 2, 2, 5, 5, 5, 9, 8};
    // Record i gets price i / 3 + 1 and brand i % 3 + 1, so brand varies fastest; record 5 is
    // price 2 with brand 3.
    for (int i = 0; i < 9; ++i) records.push_back(conjoint_record(ratings[i], i / 3 + 1, i % 3 + 1));
    write_survey(records);
    // The additive fits of the cells rated 5 are 5, 4.667 and 5.667 in record order. The standard
    // approach pools the first two, the primary one reorders the ties and finds no violation, and
    // the secondary one forces all three to their mean 5.111. Together with the cells rated 2 this
    // leaves squares of 0.130, 0 and 0.593 over a total of 61.33, whose roots are the three
    // stresses.
    const std::pair<std::string, std::string> cases[] = {
        {"STANDARD", "      1     0.045973"}, {"PRIMARY", "      1     0.000000"}, {"SECONDARY", "      1     0.098295"}};
    for (const auto& [regression, first_line] : cases) {
        SCOPED_TRACE(regression);
        const std::size_t from = mark();
        run(kB + " MAXC=0 REGR=" + regression);
        ASSERT_FALSE(aborted());
        EXPECT_TRUE(printed_in_order({" ITERATION   STRESS", first_line}, from));
    }
}

// Stress formula 2 of these coefficients on fixture B, with the monotone
// regression as a plain pool-adjacent-violators fit (the ratings are distinct).
double fixture_b_stress(const std::vector<double>& price, const std::vector<double>& brand) {
    const int ratings[] = {1, 3, 2, 4, 6, 7, 5, 9, 8};
    std::vector<double> z(9);
    // Stores the fitted values by rating, not by record: record 4 is rated 6 and has price 2 and
    // brand 2, so its sum goes to z[5]. This works only because the ratings are 1 to 9 without
    // ties.
    for (int i = 0; i < 9; ++i) z[static_cast<std::size_t>(ratings[i] - 1)] = price[static_cast<std::size_t>(i / 3)] + brand[static_cast<std::size_t>(i % 3)];
    std::vector<std::pair<double, int>> blocks;  // sum, size
    for (double v : z) {
        blocks.push_back({v, 1});
        // One merge can lower the last block below the one before it, so merging goes on backwards
        // until the block means rise strictly.
        while (blocks.size() > 1) {
            const auto& b = blocks.back();
            const auto& a = blocks[blocks.size() - 2];
            if (a.first / a.second < b.first / b.second) break;
            // The sums are copied before pop_back, because b refers to the block that is about to
            // be removed.
            const std::pair<double, int> merged{a.first + b.first, a.second + b.second};
            blocks.pop_back();
            blocks.back() = merged;
        }
    }
    std::vector<double> d;
    // Spreads every block mean over its members again, so that d lines up with z entry by entry.
    for (const auto& [sum, size] : blocks) d.insert(d.end(), static_cast<std::size_t>(size), sum / size);
    const double mean = std::accumulate(z.begin(), z.end(), 0.0) / 9;
    double s = 0.0;
    double t = 0.0;
    for (std::size_t i = 0; i < 9; ++i) {
        s += (z[i] - d[i]) * (z[i] - d[i]);
        t += (z[i] - mean) * (z[i] - mean);
    }
    // The ratio does not depend on the scale of the coefficients. With fixture B's starting
    // effects only ratings 6 and 7 are out of order, at 1.667 and 1.333; pooling them at 1.5
    // leaves s = 0.0556 against t = 57.33, which gives the first-pass stress 0.031129.
    return std::sqrt(s / t);
}

TEST_F(MonanovaTest, IterationKeepsTheNormalisationAndReportsItsStress) {
    write_survey(fixture_b());
    run(kB);
    ASSERT_FALSE(aborted());
    // The command leaves the stress it reached in these shared options, where it can be read after
    // the run; it may not be above the first pass's value.
    MonanovaOptions& options = monanova_options();
    // Each factor's coefficients add to 0, all squares to the 6 levels.
    EXPECT_LE(options.iteration.stress, 0.0311286);
    std::vector<std::vector<double>> printed_coefficients;
    for (const char* head : {" V3    PRICE", " V5    BRAND"}) {
        const std::string line = line_starting(head);
        ASSERT_FALSE(line.empty());
        // Skips the name, label and level count, which fill the first 37 columns, and reads the
        // numbers after them as coefficients.
        std::istringstream in(line.substr(37));
        std::vector<double> c;
        for (double x; in >> x;) c.push_back(x);
        ASSERT_EQ(c.size(), 3u);
        printed_coefficients.push_back(c);
    }
    // The stress printed agrees with the printed coefficients.
    const double recomputed = fixture_b_stress(printed_coefficients[0], printed_coefficients[1]);
    // The printed coefficients carry three decimals only, so the recomputed stress is compared
    // after rounding to one decimal of a percent, as the report prints it.
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f", 100.0 * recomputed);
    EXPECT_TRUE(was_printed(" FINAL CONFIGURATION HAS STRESS OF " + std::string(percent) + " PERCENT."));

    // The stress lines: at most 51, then one of the stop lines.
    const std::vector<std::string> lines = printed();
    auto at = std::find(lines.begin(), lines.end(), " ITERATION   STRESS");
    ASSERT_NE(at, lines.end());
    int stress_lines = 0;
    // A stress line is 20 characters wide, as in "      1     0.031129"; the blank line after the
    // last one ends the count.
    for (++at; at != lines.end() && at->size() == 20; ++at) ++stress_lines;
    EXPECT_GE(stress_lines, 1);
    // MAXC=0 already prints one line, so the default of 50 cycles allows 51.
    EXPECT_LE(stress_lines, 51);
    ASSERT_NE(at, lines.end());
    // Steps over the blank line between the last stress line and the reason for stopping.
    ++at;
    const std::vector<std::string> stops = {" Zero stress reached", " Minimum achieved", " Approximate minimum reached",
                                            " Requested stress reached", " Maximum number of iterations used"};
    EXPECT_NE(std::find(stops.begin(), stops.end(), *at), stops.end()) << *at;
}

TEST_F(MonanovaTest, CoefficientsOfTheFinalIterationAreNormalised) {
    write_survey(fixture_b());
    run(kB);
    ASSERT_FALSE(aborted());
    // The last design is gone; the same group analysed at routine level.
    ConjointDesign design;
    const std::vector<int> levels = {3, 3};
    design.reset(levels);
    const int ratings[] = {1, 3, 2, 4, 6, 7, 5, 9, 8};
    for (int i = 0; i < 9; ++i) design.add_record(ratings[i], std::vector<int>{i / 3 + 1, i % 3 + 1});
    // The iteration expects the record order by rating to be ready: the index must be numbered
    // from 0 and sorted before the call.
    design.value_order.resize(9);
    std::iota(design.value_order.begin(), design.value_order.end(), 0);
    sort_index_by_values(design.value_order, design.values);
    // A copy, so that this iteration does not overwrite the stress of the command's run, with
    // which it is compared at the end.
    MonanovaOptions options = monanova_options();
    iterate_monotone_stress(design, options);
    ASSERT_FALSE(aborted());
    double squares = 0.0;
    for (int k = 0; k < 2; ++k) {
        double sum = 0.0;
        for (int l = 1; l <= 3; ++l) {
            sum += design.coefficient(k, l);
            squares += design.coefficient(k, l) * design.coefficient(k, l);
        }
        EXPECT_NEAR(sum, 0.0, 1e-9);
    }
    // The squares are summed over both factors, so 6 is 3 + 3 levels; a single factor need not
    // reach 3 on its own.
    EXPECT_NEAR(squares, 6.0, 1e-9);
    // The routine called directly must reach the same stress as the command did through the survey
    // file.
    EXPECT_DOUBLE_EQ(options.iteration.stress, monanova_options().iteration.stress);
}

TEST_F(MonanovaTest, ShuffledDataAreSortedOnceAndTheUnitsRestored) {
    // The two swaps put the records in the order 6, 4, 3, 2, 5, 1, which breaks the factor order
    // from the start.
    std::vector<std::string> shuffled = fixture_a();
    std::swap(shuffled[0], shuffled[5]);
    std::swap(shuffled[1], shuffled[3]);
    // Sorting may borrow the file assignments, so the test runs once with the user's own DATAOUT
    // in place and once without any, and expects each state back.
    for (bool dataout : {true, false}) {
        SCOPED_TRACE(dataout ? "DATAOUT assigned" : "DATAOUT unassigned");
        write_survey(shuffled);
        core::assign_file("DATAOUT", dataout ? path("keep.dat") : "");
        const std::string datain = core::find_assigned_file("DATAIN");
        const std::size_t from = mark();
        run(kA);
        ASSERT_FALSE(aborted());
        // The same coefficients as for the unshuffled fixture: the sort must carry each rating
        // along with its levels.
        EXPECT_TRUE(printed_in_order({" FINAL CONFIGURATION HAS STRESS OF 0.0 PERCENT.",
                                      factor_line("V3", "PRICE", 3, {"-1.534", "0.000", "1.534"}),
                                      factor_line("V5", "BRAND", 2, {"-0.383", "0.383"})},
                                     from));
        EXPECT_EQ(core::find_assigned_file("DATAIN"), datain);
        EXPECT_EQ(core::find_assigned_file("DATAOUT"), dataout ? path("keep.dat") : "");
        // The temporary file must be gone after the command, whether DATAOUT was assigned or not.
        EXPECT_FALSE(std::filesystem::exists(path("-ZRX02")));
        EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
    }
}

TEST_F(MonanovaTest, RespondentsAreAnalysedInTurn) {
    std::vector<std::string> records = fixture_a(1);
    // The second respondent's ratings are exchanged within each price. The price means stay as
    // they are while the brand means trade places, so only the sign of the BRAND coefficients
    // turns.
    for (const std::string& record : fixture_a(2, {2, 1, 4, 3, 6, 5})) records.push_back(record);
    write_survey(records);
    run(kA + " REPVAR=7");
    ASSERT_FALSE(aborted());
    EXPECT_EQ(count_lines(" Zero stress reached"), 2);
    // The plot's border between the two lines shows that the first respondent's plot is printed
    // before the second one's coefficients.
    EXPECT_TRUE(printed_in_order({factor_line("V5", "BRAND", 2, {"-0.383", "0.383"}), kFrame,
                                  factor_line("V5", "BRAND", 2, {"0.383", "-0.383"})}));
    EXPECT_EQ(count_lines(factor_line("V3", "PRICE", 3, {"-1.534", "0.000", "1.534"})), 2);
}

TEST_F(MonanovaTest, DataOutOfOrderWithinARespondentEndTheCommand) {
    std::vector<std::string> records = fixture_a(1);
    std::vector<std::string> second = fixture_a(2);
    // Exchanges the third and fifth records of the second respondent, whose prices are 2 and 3;
    // the first respondent's records stay in order.
    std::swap(second[2], second[4]);
    records.insert(records.end(), second.begin(), second.end());
    write_survey(records);
    run(kA + " REPVAR=7");
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** Data not in sort order by factor variables."));
    // The first respondent was analysed before the disorder was met, so one result stands although
    // the command ends.
    EXPECT_EQ(count_lines(" Zero stress reached"), 1);
    EXPECT_FALSE(std::filesystem::exists(path("-ZRX02")));
}

TEST_F(MonanovaTest, RecordsLeftOutAndGroupsRefused) {
    struct Case {
        std::string name;
        std::vector<std::string> records;
        std::string options;
        bool aborts;
        std::vector<std::string> lines;
    };
    std::vector<std::string> outside = fixture_a();
    // Four prices outside 1 to 3, among them one too large for a 32-bit integer. They must be
    // counted and left out without touching the six good records.
    for (const char* price : {"0", "4", "1000000000000", "99"}) outside.push_back(conjoint_record("7", price, 1));
    // Two records are too few for an analysis. Alone they end the command; as the first of two
    // respondents they are only skipped.
    std::vector<std::string> two = {conjoint_record(1, 1, 1), conjoint_record(2, 1, 2)};
    std::vector<std::string> two_then_a = two;
    for (const std::string& record : fixture_a(2)) two_then_a.push_back(record);
    std::vector<std::string> no_price_3 = fixture_a();
    // Keeps the four records of prices 1 and 2, so that level 3 of PRICE has no entry.
    no_price_3.resize(4);
    std::vector<std::string> seventh = fixture_a(1);
    // The seventh record takes respondent 1 over MAXR=6, while the six of respondent 2 just fit
    // and are analysed.
    seventh.push_back(conjoint_record(6, 3, 2, 1));
    for (const std::string& record : fixture_a(2, {2, 1, 4, 3, 6, 5})) seventh.push_back(record);
    // The same fault ends the command when the whole sample is one group, but with REPVAR= it
    // costs only that respondent. In the last case the ratings 1, 2, 2, 1 give every level the
    // mean 1.5, so there are no effects to scale.
    const Case cases[] = {
        {"outside the factor range", outside, kA, false,
         {" Cases outside factor range 4", " FINAL CONFIGURATION HAS STRESS OF 0.0 PERCENT."}},
        {"two records", two, kA, true, {" ***** Not enough data to continue"}},
        {"two records of a respondent", two_then_a, kA + " REPVAR=7", false,
         {" ***** Not enough data to continue", " Zero stress reached"}},
        {"an empty level", no_price_3, kA, true, {" ***** Can't have cells with 0 entries"}},
        {"too many records", fixture_a(), kA + " MAXR=5", true,
         {" ***** Too many records; try setting MAXRECORDS to an appropriate number."}},
        {"too many records of a respondent", seventh, kA + " REPVAR=7 MAXR=6", false,
         {" ***** Too many records; try setting MAXRECORDS to an appropriate number.",
          factor_line("V5", "BRAND", 2, {"0.383", "-0.383"})}},
        {"no variation", {conjoint_record(1, 1, 1), conjoint_record(2, 1, 2), conjoint_record(2, 2, 1),
                          conjoint_record(1, 2, 2)},
         "VARS=V3:2,V5:2 DEPV=1", true, {" ***** No variation in the level means"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_survey(c.records);
        const std::size_t from = mark();
        run(c.options);
        EXPECT_EQ(aborted(), c.aborts);
        EXPECT_TRUE(printed_in_order(c.lines, from));
        if (c.aborts) {
            EXPECT_FALSE(printed_since_has(from, " FINAL CONFIGURATION HAS STRESS OF 0.0 PERCENT."));
        }
    }
    // The skipped respondent leaves no results of its own.
    EXPECT_EQ(count_lines(" Zero stress reached"), 3);
}

TEST_F(MonanovaTest, RecordsKeepTheirOwnLevels) {
    // Without the (2,2) record the later cells keep their levels.
    std::vector<std::string> records = fixture_a();
    // Removes the record of price 2 and brand 2 and leaves the ratings 1, 2, 3, 5 and 6.
    records.erase(records.begin() + 3);
    write_survey(records);
    run(kA + " MAXC=0");
    ASSERT_FALSE(aborted());
    // The price means are now 1.5, 3 and 5.5, centred on their own unweighted mean 3.333, and the
    // brand means are 3 and 4. The factor sqrt(5 / 8.667) = 0.7596 turns -1.833, -0.333 and 2.167
    // into the printed values. Levels taken from a record's position would shift the last two
    // records and change these means.
    EXPECT_TRUE(printed_in_order({factor_line("V3", "PRICE", 3, {"-1.393", "-0.253", "1.646"}),
                                  factor_line("V5", "BRAND", 2, {"-0.380", "0.380"})}));
}

TEST(MonanovaDesign, CellsAreRunsOfEqualLevels) {
    ConjointDesign design;
    const std::vector<int> levels = {2, 2};
    design.reset(levels);
    for (const auto& cell : std::vector<std::vector<int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}) design.add_record(1.0, cell);
    EXPECT_EQ(design.cell_counts, (std::vector<int>{1, 1, 1, 1}));
    // Resetting a used design must drop its records and cell counts; otherwise the next
    // expectation would still see the first four cells.
    design.reset(levels);
    for (const auto& cell : std::vector<std::vector<int>>{{1, 1}, {1, 2}, {1, 2}}) design.add_record(1.0, cell);
    EXPECT_EQ(design.cell_counts, (std::vector<int>{1, 2}));
    // Record and factor both count from 0, while levels count from 1: the third record's second
    // factor has level 2.
    EXPECT_EQ(design.level(2, 1), 2);
}

TEST(MonanovaRoutines, SortIndexByValues) {
    struct Case {
        std::vector<double> values;
        std::vector<int> order;
    };
    // The expected lists hold record numbers, not values: 3, 1, 2 sorts to records 1, 2, 0. The
    // sort is not stable; for 2, 1, 2, 1, 2 a stable one would give 1, 3, 0, 2, 4.
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 0}},
        {{2, 1}, {1, 0}},  // two entries are sorted too
        {{5, 5, 5, 5}, {0, 1, 2, 3}},
        // Gaps 3 then 1: the first pass moves record 3 before record 1, and
        // the tied records keep that order (the standard approach's tie order).
        {{2, 1, 2, 1, 2}, {3, 1, 2, 0, 4}},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        std::vector<int> index(c.values.size());
        // The sort only rearranges the entries it is given, so the index must first hold each
        // record number once.
        std::iota(index.begin(), index.end(), 0);
        sort_index_by_values(index, c.values);
        EXPECT_EQ(index, c.order);
    }
}

TEST(MonanovaRoutines, MonotoneRegressionAndTies) {
    // Ratings 1, 2, 2, 3: records 1 and 2 are tied.
    struct Case {
        std::vector<double> fitted;
        int type;
        std::vector<double> disparities;
    };
    // The standard approach pools 3 and 2 because it keeps the tied records in their order, the
    // primary one may exchange them and fits exactly, and the secondary one averages ties even
    // when the fit already rises. In the last case 5 and 4 pool to 4.5, and the 0 then pulls all
    // three to 9 / 3 = 3.
    const Case cases[] = {
        {{1, 3, 2, 4}, kStandardRegression, {1, 2.5, 2.5, 4}},
        {{1, 3, 2, 4}, kPrimaryApproach, {1, 3, 2, 4}},
        {{1, 3, 2, 4}, kSecondaryApproach, {1, 2.5, 2.5, 4}},
        {{1, 2, 3, 4}, kStandardRegression, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, kPrimaryApproach, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, kSecondaryApproach, {1, 2.5, 2.5, 4}},
        // Pooling reaches back over several blocks.
        {{4, 3, 2, 1}, kStandardRegression, {2.5, 2.5, 2.5, 2.5}},
        {{1, 5, 4, 0}, kStandardRegression, {1, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Built anew for every case, because the fit may rearrange the order within ties.
        std::vector<int> order = {0, 1, 2, 3};
        // Each record carries the size of its tie group, so both records of the tied pair hold 2.
        const std::vector<int> ties = {1, 2, 2, 1};
        std::vector<double> d(4);
        fit_monotone_regression(c.fitted, d, ties, order, c.type);
        // Exact comparison is possible because all expected values are whole numbers or halves.
        EXPECT_EQ(d, c.disparities);
    }
}

TEST_F(MonanovaTest, StressPrintsWithOneDecimal) {
    ConjointDesign design;  // no factors
    // 0.1234 is 12.34 percent, which must print as 12.3.
    monanova_options().iteration.stress = 0.1234;
    print_monanova_results(design, monanova_options());
    EXPECT_TRUE(was_printed(" FINAL CONFIGURATION HAS STRESS OF 12.3 PERCENT."));
}

TEST(MonanovaPlot, ScalesAndMarks) {
    std::vector<double> values;
    for (int v = 1; v <= 11; ++v) values.push_back(v);
    // Disparities 0 .. 10 apart from the fitted values, except at 1 and 11.
    std::vector<double> fitted(values.begin(), values.end());
    std::vector<double> d(values.begin(), values.end());
    d[5] = 3.0;  // shares a cell with nothing
    const std::vector<std::string> lines = monotone_fit_plot_lines(values, d, fitted);
    // Two lines of scale at the top and at the bottom, and between them the two borders around 55
    // rows.
    ASSERT_EQ(lines.size(), 2u + 1 + 55 + 1 + 2);
    // The axis reaches 5 percent of the range beyond the data on each side: the ratings span 10,
    // so it runs from 0.5 to 11.5.
    EXPECT_EQ(lines[1].substr(0, 20), std::string(14, ' ') + "0.5000");
    EXPECT_TRUE(lines[1].ends_with("11.5000"));
    EXPECT_EQ(lines[0].substr(0, 16), "0" + std::string(14, ' ') + ".");
    EXPECT_EQ(lines[2].size(), 117u);
    // Grid column c is line column 15 + c (1-based), so index 14 + c.
    const auto cell = [&](int row, int column) { return lines[static_cast<std::size_t>(2 + row)][static_cast<std::size_t>(14 + column)]; };
    // Rows: 11.5 at the top, 11 / 54 each: y in row floor((11.5 - y) * 54 / 11 + 1.5).
    EXPECT_EQ(cell(53, 6), 'X');  // disparity and fitted value in one cell
    // A rating x falls in column floor((x - 0.5) * 100 / 11 + 1.5). For 11 this is floor(96.95) =
    // 96, and the row rule gives floor(2.45 + 1.5) = 3.
    EXPECT_EQ(cell(3, 96), 'X');
    // Value 6: fitted 6 in row 28, disparity 3 in row 43.
    EXPECT_EQ(cell(28, 51), 'X');
    // A disparity that shares its cell with no other mark shows as 0; for y = 3 the row is
    // floor(41.73 + 1.5) = 43.
    EXPECT_EQ(cell(43, 51), '0');
    // The legend reads down rows 16 to 41.
    std::string legend;
    // The legend stands in the third character of the line, one letter a row; its 26 characters
    // fill exactly these 26 rows.
    for (int w = 16; w <= 41; ++w) legend += lines[static_cast<std::size_t>(2 + w)][2];
    EXPECT_EQ(legend, "THE X ARE THE LINEAR MODEL");
    // Border and tick characters.
    EXPECT_EQ(lines[3].substr(13, 2), " .");
    EXPECT_EQ(lines[4].substr(13, 2), " *");
    EXPECT_EQ(lines[6].substr(13, 2), "..");
}

TEST(MonanovaPlot, SharedDisparityCells) {
    // Two records on one disparity cell: "+", unless an "X" lands there.
    const std::vector<double> values = {1, 1, 2, 3};
    const std::vector<double> d = {2, 2, 2, 4};
    const std::vector<double> fitted = {1, 1, 3, 4};
    const std::vector<std::string> lines = monotone_fit_plot_lines(values, d, fitted);
    // The disparities and fitted values span 1 to 4, so 5 percent on each side puts the top at
    // 4.15 and makes the height 3.3, divided into 54 steps.
    const auto row_of = [&](double y) { return static_cast<int>(std::floor((4.15 - y) / (3.3 / 54) + 1.5)); };
    const auto cell = [&](int row, int column) { return lines[static_cast<std::size_t>(2 + row)][static_cast<std::size_t>(14 + column)]; };
    EXPECT_EQ(cell(row_of(2), 6), '+');
    // Both records also share this fitted cell, but fitted values are not counted: the mark stays
    // a single X.
    EXPECT_EQ(cell(row_of(1), 6), 'X');
    const std::vector<double> over = {2, 2, 2, 4};
    const std::vector<double> fitted_over = {1, 2, 3, 4};
    const std::vector<std::string> marked = monotone_fit_plot_lines(values, over, fitted_over);
    // Index 20 is grid column 6, where both ratings of 1 fall. The second record's fitted value 2
    // lands on the shared disparity cell, and its X replaces the plus sign.
    EXPECT_EQ(marked[static_cast<std::size_t>(2 + row_of(2))][20], 'X');
}

TEST(MonanovaPlot, LargeRatingsKeepTheirTicksApart) {
    // Ratings of 1E8 and more: the ticks lose decimals, then take the E-form,
    // but stay under their grid columns with a blank before each.
    const std::vector<double> fitted = {1, 2, 3, 4};
    // The four ratings differ by 3 at most while their size is 1E8 or more, so neighbouring ticks
    // differ only in their last digits. The negative base adds the width of a sign.
    for (const double base : {1e8, -1e8, 1e12}) {
        SCOPED_TRACE(base);
        const std::vector<double> values = {base + 1, base + 2, base + 3, base + 4};
        const std::vector<std::string> lines = monotone_fit_plot_lines(values, fitted, fitted);
        // The dots' line: 16 columns, then ten ticks of 9 and a dot; the
        // values' line: 10 columns, then eleven values of 10.
        for (const auto& [at, size] : {std::pair{std::size_t{0}, 116u}, std::pair{std::size_t{1}, 120u},
                                       std::pair{lines.size() - 2, 116u}, std::pair{lines.size() - 1, 120u}}) {
            const std::string& line = lines[at];
            EXPECT_EQ(line.find('*'), std::string::npos) << line;
            EXPECT_EQ(line.size(), size) << line;
        }
        // Eleven values across, each with a blank before it.
        std::istringstream values_line(lines[1]);
        // Reading by blanks makes two values that run together count as one, so a missing
        // separator shows as fewer than eleven.
        int count = 0;
        for (std::string token; values_line >> token;) ++count;
        EXPECT_EQ(count, 11);
    }
}

TEST(MonanovaPlot, EqualValuesDrawFrameAndLabelsOnly) {
    const std::vector<double> values = {4, 4, 4};
    // With all ratings equal the horizontal range is 0 and no column can be computed. The plot
    // must stay empty both when the fitted values vary and when they are equal too.
    for (const std::vector<double>& fitted : {std::vector<double>{1, 2, 3}, std::vector<double>{2, 2, 2}}) {
        const std::vector<std::string> lines = monotone_fit_plot_lines(values, fitted, fitted);
        ASSERT_EQ(lines.size(), 61u);
        for (int w = 1; w <= 55; ++w) {
            const std::string& line = lines[static_cast<std::size_t>(2 + w)];
            // The 101 grid columns lie between the left border at index 14 and the right one at
            // 116; no mark may appear there in any of the 55 rows.
            EXPECT_EQ(line.substr(15, 101), std::string(101, ' ')) << w;
        }
    }
}

}  // namespace
}  // namespace kalv::scaling
