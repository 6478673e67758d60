// CANCORR's option statement: the keyword slots, the partitions split at the
// slash, the refusals, and the correlation request for raw data.
#include "cancorr_test_fixture.h"

#include "core/shared_text.h"
#include "resources/cancorr_keywords.h"

namespace kalv::multivariate {
namespace {

using namespace resources;

// Ties the slot constants to the keyword table. A keyword added or moved in the table without its
// constant would make the command read another keyword's value.
TEST(CancorrKeywords, SlotsMatchTheTable) {
    core::OptionValues values;
    core::begin_option_parse(200);
    core::shared_text().StatementText = "VARS=V1,V2/V3,V4 MATRIX=7 DELETE=CASES RECODE=3 WT=V9";
    core::parse_option_text(CancorrKeywordTable, values);
    ASSERT_FALSE(values.Cancelled);
    // For these keywords the slot holds a position, and the integer itself is read from that
    // position in the value store.
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    // The slot after the variables slot holds the number of entries: V1, V2, 0, V3, V4 makes 5,
    // and the 0 is the third, at offset 2.
    EXPECT_EQ(values.slot(kCancorrVariablesSlot + 1), 5);  // the slash is a 0 entry
    EXPECT_EQ(values.variable_at(values.slot(kCancorrVariablesSlot) + 2), 0);
    EXPECT_EQ(integer(kCancorrMatrixSlot), 7);
    // DELETE is a choice, so its slot holds the option's number directly: 2 for CASES, and 1 when
    // the keyword is absent, as checked below.
    EXPECT_EQ(values.slot(kCancorrDeleteSlot), 2);
    EXPECT_EQ(integer(kCancorrRecodeSlot), 3);
    EXPECT_EQ(integer(kCancorrWeightSlot), 9);

    // A fresh value object, so that nothing from the first statement can pass for a default.
    core::OptionValues defaults;
    core::begin_option_parse(200);
    core::shared_text().StatementText = "V=V1/V2";
    core::parse_option_text(CancorrKeywordTable, defaults);
    EXPECT_EQ(defaults.slot(kCancorrDeleteSlot), 1);
    EXPECT_EQ(defaults.integer_at(defaults.slot(kCancorrMatrixSlot)), 0);
    EXPECT_EQ(defaults.integer_at(defaults.slot(kCancorrRecodeSlot)), 0);
    EXPECT_EQ(defaults.integer_at(defaults.slot(kCancorrWeightSlot)), 0);
}

TEST_F(CancorrTest, StatementsAcceptedOrRefused) {
    struct Case {
        std::string statement;
        std::string refusal;  // empty: accepted
        // The defaults from here on let a refused case give only its statement and the expected
        // text.
        int p = 0;
        std::vector<int> variables = {};
        int deletion = 1;
    };
    const std::string separate = "You need to separate the variables list into two partitions with a slash";
    const std::string unequal = "Partitions must have the same number of variables.";
    // Accepted lists keep the order of the statement and lose the slash: V4,V1/V2,V3 becomes 4, 1,
    // 2, 3 with two variables on each side. The separator is tested before the sizes, so V1,V2/ is
    // reported as a missing partition and not as an unequal one.
    const Case cases[] = {
        {"V=V1,V2/V3,V4", "", 2, {1, 2, 3, 4}, 1},
        {"VARS=V4,V1/V2,V3 DELETE=CASES", "", 2, {4, 1, 2, 3}, 2},
        {"V=V2/V4 DEL=PAIR", "", 1, {2, 4}, 1},
        {"V=V1,V2,V3", separate},
        {"V=V1,V2/", separate},
        {"V=V1/", separate},
        {"V=ALL", separate},
        // A second slash would put a 0 among the variables.
        {"V=V1,V2/V3/V4", separate},
        {"V=V1/V2,V3", unequal},
        // An empty first partition passes the separator test.
        {"V=/V1", "You need to specify at least 2 variables."},
        {"V=/V1,V2", unequal},
    };
    write_fixture_d();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Taken anew for each statement, since the listing grows over the loop and an earlier case
        // could otherwise satisfy a later check.
        const std::size_t from = mark();
        run({"Options", c.statement});
        if (c.refusal.empty()) {
            EXPECT_FALSE(aborted());
            EXPECT_EQ(cancorr_options().p1, c.p);
            EXPECT_EQ(cancorr_options().p2, c.p);
            EXPECT_EQ(cancorr_options().variables, c.variables);
            EXPECT_EQ(cancorr_options().deletion_mode, c.deletion);
            EXPECT_TRUE(printed_since_has(from, std::string(" Missing-data option: ") +
                                                    (c.deletion == 2 ? "CASE" : "PAIR") + "-WISE deletion"));
            EXPECT_TRUE(printed_since_has(from, " Number of cases: 8"));
        } else {
            EXPECT_TRUE(aborted());
            EXPECT_TRUE(printed_since_has(from, " ***** " + c.refusal));
            // Nobody answers the replacement prompt: no data are read.
            EXPECT_FALSE(printed_since_has(from, " Number of cases: 8"));
        }
    }
}

TEST_F(CancorrTest, RawDataGoThroughTheCorrelationEngine) {
    write_fixture_d();
    // WT=0 and R=0 are written out and must act as if the keywords were absent: the run ends
    // normally.
    run({"Raw data", "V=V1,V2/V3,V4 DEL=CASE WT=0 R=0"});
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" Missing-data option: CASE-WISE deletion"));
    EXPECT_EQ(core::correlation_variable_list().front(), 1);
    // The statement names no matrix, yet the options hold a matrix number afterwards: raw data are
    // first turned into correlations, which are then analysed like a matrix.
    EXPECT_EQ(cancorr_options().matrix_number, 999);
    // cancor() of the eight cases: 0.9733858667 and 0.1540749230.
    const std::vector<std::string> roots =
        lines_after(" Roots Removed   Canonical R   R-squared  Chi-Square   DF    Wilks' Lambda  Prob", 2);
    // Two variables on each side give two roots, the larger first. The size is asserted before the
    // rows are indexed; 0.97339 and 0.15407 round to the printed 0.9734 and 0.1541.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].substr(0, 26), "          0         0.9734");
    EXPECT_EQ(roots[1].substr(0, 26), "          1         0.1541");
}

}  // namespace
}  // namespace kalv::multivariate
