// MNA's classification pass and report on fixture M (values from
// mna_fixture/SOURCE.md and by hand from the listed classification).
#include "mna_test_fixture.h"

#include "core/files/file_assignment.h"
#include "core/listing/csv_copy.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace kalv::regression {
namespace {

class MnaReportTest : public MnaTest {
protected:
    void SetUp() override {
        MnaTest::SetUp();
        write_fixture_m();
    }
    static const MnaWork& work() { return mna_work(); }
    void report(const std::vector<std::string>& lines) {
        steps(lines, Step::Report);
        ASSERT_FALSE(core::aborted());
    }
};

TEST_F(MnaReportTest, UnweightedReport) {
    report({"Report", "DEPV=1 VARS=V2,V3"});
    const double r2[3] = {0.1540964212, 0.1454508225, 0.208245171};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(work().RSquared[k], r2[k], 1e-9) << k;
    // n - 1 = 19 cases against K - P = 3 indicators.
    EXPECT_NEAR(work().AdjustedRSquared[2], 1.0 - (1.0 - r2[2]) * 19.0 / 16.0, 1e-9);
    EXPECT_EQ(work().AdjustedRSquared[0], 0.0);
    EXPECT_TRUE(was_printed(" Frequency         6        7        7       20"));
    // Row labels whole, their leading blanks included.
    EXPECT_TRUE(was_printed("  R-squared   0.1541   0.1455   0.2082"));
    EXPECT_TRUE(was_printed("  Adjusted    0.0000   0.0000   0.0598"));
    EXPECT_TRUE(was_printed("    ETA Squared   0.0986   0.1418   0.1261"));
    EXPECT_TRUE(was_printed("   BETA Squared   0.1068   0.1364   0.1100"));
    EXPECT_TRUE(was_printed(" Generalized R-Squared 0.1697         Multivariate Theta 0.5500"));
    EXPECT_EQ(lines_after(" CASES CORRECTLY CLASSED", 4),
              (std::vector<std::string>{"                   1        2        3",
                                        "                Left   Centre    Right",
                                        "               3.000    4.000    4.000",
                                        " PROPORTION    0.500    0.571    0.571"}));
    EXPECT_TRUE(was_printed(" Total cases correctly classified: 11 out of 20 Proportion: 0.550"));
    EXPECT_TRUE(was_printed(" Left      1|      3|      1|      2|      6|"));
    EXPECT_TRUE(was_printed(" Centre    2|      2|      4|      1|      7|"));
    EXPECT_TRUE(was_printed(" Right     3|      1|      2|      4|      7|"));
    EXPECT_TRUE(was_printed("       Total       6       7       7      20"));
    EXPECT_TRUE(was_printed(" Generalized ETA Squared  0.1228"));
    EXPECT_TRUE(was_printed(" Bivariate THETA          0.5500"));
}

TEST_F(MnaReportTest, WeightedReport) {
    report({"Weighted", "DEPV=1 VARS=V2,V3 WT=4"});
    const double r2[3] = {0.325841364, 0.239851742, 0.2502660407};
    const double adjusted[3] = {0.1994, 0.0973, 0.1097};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(work().RSquared[k], r2[k], 1e-9) << k;
        EXPECT_NEAR(work().AdjustedRSquared[k], adjusted[k], 5e-5) << k;
    }
    EXPECT_TRUE(was_printed(" Generalized R-Squared 0.2724         Multivariate Theta 0.6552"));
    EXPECT_EQ(lines_after(" CASES CORRECTLY CLASSED", 4)[2], " WEIGHTED      8.000    7.000    4.000");
    EXPECT_EQ(lines_after(" CASES CORRECTLY CLASSED", 4)[3], " PROPORTION    0.800    0.700    0.444");
    EXPECT_TRUE(was_printed(" Total cases correctly classified: 19 out of 29 Proportion: 0.655"));
}

TEST_F(MnaReportTest, CasesOfInvalidWeightsLeaveTheListingAsWithoutThem) {
    // Weights 0, -1 and the weight's MD1 9 are deleted: the whole listing
    // equals fixture M's but for the count of those cases.
    const std::pair<int, int> md1_9 = {9, 1600000000};
    write_fixture_m(kFixtureM, {kBlank, kBlank, kBlank, md1_9});
    std::size_t from = mark();
    run({"Weighted", "DEPV=1 VARS=V2,V3 WT=4"});
    ASSERT_FALSE(core::aborted());
    std::vector<std::string> plain = printed_since(from);
    core::close_statement_unit(core::kMainRunfileUnit);

    std::vector<MnaCase> cases = kFixtureM;
    cases.insert(cases.begin() + 3, {1, 1, 1, 0});
    cases.insert(cases.begin() + 10, {2, 2, 2, -1});
    cases.push_back({3, 3, 1, 9});
    write_fixture_m(cases, {kBlank, kBlank, kBlank, md1_9});
    from = mark();
    run({"Weighted", "DEPV=1 VARS=V2,V3 WT=4"});
    ASSERT_FALSE(core::aborted());
    std::vector<std::string> with_invalid = printed_since(from);
    const auto count_line = std::find(plain.begin(), plain.end(), " 0 cases deleted for invalid weights.");
    ASSERT_NE(count_line, plain.end());
    *count_line = " 3 cases deleted for invalid weights.";
    EXPECT_GT(plain.size(), 100u);
    EXPECT_EQ(with_invalid, plain);
}

TEST_F(MnaReportTest, CodesOutsideTheUsualRangeFitAsTheirCategories) {
    // V2's codes 1, 2, 3 as -5, 1000, 2000: the same categories in the same
    // order, so the same fit and classification.
    report({"Report", "DEPV=1 VARS=V2,V3 WT=4"});
    const MnaWork usual = work();
    std::vector<MnaCase> cases = kFixtureM;
    for (MnaCase& c : cases) c.social_class = c.social_class == 1 ? -5 : c.social_class == 2 ? 1000 : 2000;
    write_fixture_m(cases);
    core::end_data_pass(state().UnitSet, 3);
    state().UnitSet = 0;
    core::close_statement_unit(core::kMainRunfileUnit);
    report({"Wide codes", "DEPV=1 VARS=V2,V3 WT=4"});
    EXPECT_EQ(work().CategoryCodes, (std::vector<std::int32_t>{-5, 1000, 2000, 1, 2}));
    ASSERT_EQ(work().Coefficients.size(), usual.Coefficients.size());
    for (std::size_t i = 0; i < usual.Coefficients.size(); ++i)
        EXPECT_DOUBLE_EQ(work().Coefficients[i], usual.Coefficients[i]) << i;
    EXPECT_EQ(work().Classification, usual.Classification);
    EXPECT_EQ(work().RSquared, usual.RSquared);
}

TEST_F(MnaReportTest, PagesKeepACategorysLinesAndABlocksHeadingsTogether) {
    // Over many page lengths: no page starts inside a category's lines or
    // between a block's headings and its first category. V2 has 8 codes,
    // so that its table runs over pages.
    std::vector<MnaCase> cases;
    for (int i = 0; i < 32; ++i) cases.push_back({1 + i * 7 % 3, 1 + i % 8, 1 + i / 8 % 2, 1 + i % 3});
    write_fixture_m(cases);
    int breaks_before_a_group = 0;
    for (const char* weight : {"", " WT=4"}) {
        for (int length = 18; length <= 60; ++length) {
            core::session_settings().PageLength = length;
            const std::size_t from = mark();
            report({"Pages", std::string("DEPV=1 VARS=V2,V3") + weight});
            bool together = false;  // within lines that must share a page
            bool page_start = false;
            for (const std::string& line : printed_since(from)) {
                if (line == " Kalvenstat") {
                    EXPECT_FALSE(together) << "page length " << length << weight;
                    page_start = true;
                    continue;
                }
                const bool heading = line.starts_with(" Code           Y");
                const bool category = line.find("Percent") == 23 && !line.starts_with("      ");
                if (page_start && !line.empty() && !line.starts_with(" Fri Jan")) {
                    if (heading || category) ++breaks_before_a_group;
                    page_start = false;
                }
                if (heading || category) together = true;
                if (line.starts_with("      Pct ")) together = false;
            }
            core::end_data_pass(state().UnitSet, 3);
            state().UnitSet = 0;
            core::close_statement_unit(core::kMainRunfileUnit);
        }
    }
    EXPECT_GT(breaks_before_a_group, 0);
}

// The cells of a CSV record: quoted texts and bare numbers between commas.
std::vector<std::string> csv_cells(const std::string& record) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (const char c : record) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

TEST_F(MnaReportTest, CategoryTablesKeepTheirColumnsInTheCsvCopy) {
    // A weighted run with an unlabelled category (AREA 3): every line of a
    // category table, the two headings and the weight line included, has
    // four cells before the first dependent category's.
    std::vector<MnaCase> cases = kFixtureM;
    for (const std::size_t i : {4, 8, 13, 18}) cases[i].area = 3;
    write_fixture_m(cases);
    core::reopen_listing_copy();
    report({"Csv", "DEPV=1 VARS=V2,V3 WT=4"});
    core::close_listing_copy();
    const std::vector<std::string> copy = test_support::read_records(core::listing_copy_path());

    ASSERT_EQ(core::assign_file("OUTPUT", path("mna.csv")), core::AssignStatus::Done);
    core::open_csv_output("OUTPUT");
    ASSERT_FALSE(core::aborted());
    for (const std::string& line : copy) core::convert_listing_line_to_csv(line);
    core::close_csv_output();
    const std::vector<std::string> records = test_support::read_records(path("mna.csv"));

    // From each table's "Code" heading (not the distribution's, whose next
    // cell is a code) to the two blank records after the table.
    const std::string blank = "\" \"";
    std::vector<std::vector<std::string>> table;
    bool in_table = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].starts_with("\"Code \",\" \"")) in_table = true;
        if (in_table && records[i] == blank && i + 1 < records.size() && records[i + 1] == blank) in_table = false;
        if (in_table && records[i] != blank) table.push_back(csv_cells(records[i]));
    }
    // V2: 2 headings + 3 categories x 4 lines; V3: 2 + 2 x 4 + 3 (no label:
    // its weight shares the Percent line).
    ASSERT_EQ(table.size(), 14u + 13u);
    for (const std::vector<std::string>& cells : table) {
        std::string joined;
        for (const std::string& cell : cells) joined += "[" + cell + "]";
        // A labelled category's own line ends in "Percent"; its values follow on the weight line.
        const bool label_line = cells.size() == 4 && cells[3] == "Percent";
        EXPECT_TRUE(cells.size() == 7u || label_line) << joined;
    }
    EXPECT_EQ(table[2], (std::vector<std::string>{"1", "Low ", " ", "Percent"}));
    EXPECT_EQ(table[3], (std::vector<std::string>{" ", "Sum W ", "9.", "Percent ", "66.67", "22.22", "11.11"}));
    EXPECT_EQ(table[4], (std::vector<std::string>{" ", "N ", "6", "Adj Pct ", "65.23", "23.66", "11.11"}));
    EXPECT_EQ(table[5], (std::vector<std::string>{" ", "Pct ", "31.03", "Coeff. ", "30.75", "-10.82", "-19.93"}));
    EXPECT_EQ(table.back(), (std::vector<std::string>{" ", "Pct ", "17.24", "Coeff. ", "-16.80", "-16.87", "33.67"}));
    EXPECT_EQ(table[table.size() - 3],
              (std::vector<std::string>{"3", "Sum W ", "5.", "Percent ", "20.00", "20.00", "60.00"}));
    EXPECT_EQ(table[0], (std::vector<std::string>{"Code ", " ", "Y ", " ", "1", "2", "3"}));
    EXPECT_EQ(table[1], (std::vector<std::string>{" ", " ", " ", " ", "Left ", "Centre ", "Right"}));
}

TEST_F(MnaReportTest, TwoCodesPredictComplementaryProportions) {
    std::vector<MnaCase> cases = kFixtureM;
    for (MnaCase& c : cases) c.party = c.party == 1 ? 1 : 2;
    write_fixture_m(cases);
    report({"Two codes", "DEPV=1 VARS=V2,V3"});
    // Both categories explain the same: their residuals mirror each other.
    EXPECT_NEAR(work().Explained[0], work().Explained[1], 1e-12);
    EXPECT_NEAR(work().RSquared[0], work().RSquared[1], 1e-12);
}

}  // namespace
}  // namespace kalv::regression
