// DISCRIM's data pass: which cases count, the repetition blocks, the empty
// group, and the multicollinearity check on the totals (R: cor() of fixture
// I30 and pf() of t-squared on N - 2 degrees of freedom).
#include "discrim_test_fixture.h"

namespace kalv::multivariate {
namespace {

TEST_F(DiscrimTest, MulticollinearityCheck) {
    // Header and warning are compared as whole lines, so their spacing matters.
    const std::string header = "    X      Y      Correlation Probability";
    const std::string warning = " Derived discriminant equations are biased or unstable raw, standard";
    struct Case {
        std::string level;
        std::vector<std::string> pairs;
        std::string threshold;  // as the header prints it
        bool warned = false;
    };
    // The size of a correlation counts, not its sign: LEVEL=0 lists -0.018 as well, and so all six
    // pairs of four variables. At .5 the pair with -0.338 stays out. The warning depends on the
    // level too: 0.975 is listed in each of the three cases but warned of only at .95. Without
    // LEVEL nothing is listed.
    const Case cases[] = {
        {"LEVEL=.95", {"     V4     V3       0.975       0.000"}, "0.950", true},
        {"LEVEL=.5",
         {"     V3     V1       0.877       0.000", "     V4     V1       0.806       0.000",
          "     V4     V3       0.975       0.000"},
         "0.500"},
        {"LEVEL=0",
         {"     V2     V1      -0.018       0.923", "     V3     V1       0.877       0.000",
          "     V3     V2      -0.338       0.067", "     V4     V1       0.806       0.000",
          "     V4     V2      -0.289       0.121", "     V4     V3       0.975       0.000"},
         "0.000"},
        {"", {}, ""},
    };
    write_iris();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::size_t from = mark();
        run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups + " " + c.level});
        ASSERT_FALSE(aborted());
        std::vector<std::string> pairs;
        bool after_header = false;
        // Lines that look like pairs count only once the header has gone by, since other tables
        // can also begin with a variable name.
        for (const std::string& line : printed_since(from)) {
            if (after_header && line.starts_with("     V")) pairs.push_back(line);
            after_header = after_header || line == header;
        }
        EXPECT_EQ(pairs, c.pairs);
        // The warning is checked in both directions, so a listing without it must really lack it.
        EXPECT_EQ(printed_since_has(from, warning), c.warned);
        EXPECT_EQ(printed_since_has(from, "    The following correlations were greater than " + c.threshold),
                  !c.pairs.empty());
    }
}

TEST_F(DiscrimTest, WhichCasesCount) {
    write_dictionary({{1, 'C', 1, 2, 0, 99}, {2, 'C', 3, 2, 0}, {5, 'C', 5, 1, 0}, {6, 'C', 6, 1, 0}, {7, 'C', 7, 1, 0}});
    write_text_data({
        "1020111", "1221121", "1125111", "2030211", "2531211", "2236211",
        "3333311",  // group code 3 is in no group
        "9933111",  // V1 missing
        "3036201",  // weight 0
    });
    // V1 is in columns 1-2 with 99 as its missing code, V5 in column 5 and V6, the weight, in
    // column 6. Of the nine records six are accepted and two deleted. The one with group code 3 is
    // in neither count.
    run({"", "VARS=V1,V2 GROUP=(V5=1/2) WT=V6"});
    ASSERT_FALSE(aborted());
    // Frequencies are sums of weights, not counts of cases: group 1 has weights 1 + 2 + 1 = 4 and
    // group 2 has 1 + 1 + 1 = 3, which makes 7 from six cases.
    EXPECT_TRUE(printed_in_order({" 6 cases accepted", " 2 cases deleted for missing data or invalid weights",
                                  " The sum of weights is 7.000", " Frequencies",
                                  "         1st GROUP 2nd GROUP     Total",
                                  "     N           4         3         7"}));
}

TEST_F(DiscrimTest, RepetitionCodesThatComeBackFormNewBlocks) {
    write_dictionary({{1, 'C', 1, 2, 0, 99}, {2, 'C', 3, 2, 0}, {5, 'C', 5, 1, 0}, {6, 'C', 6, 1, 0}, {7, 'C', 7, 1, 0}});
    // Codes 1, 1, 2, 2, 1; the last block has no case of group 2.
    write_text_data({"1020111", "1221111", "1125111", "2030211", "2531211", "2236211",  //
                     "1020112", "1221112", "1125112", "2030212", "2531212", "2236212",  //
                     "1020111"});
    run({"", "VARS=V1,V2 GROUP=(V5=1/2) REPVAR=V7"});
    EXPECT_FALSE(aborted());
    // A change of code ends a block, so the returning code 1 is reported again with its single
    // case and not added to the first block's six.
    EXPECT_TRUE(printed_in_order({" Repetition variable Var 7: 1                  6 cases",
                                  " Repetition variable Var 7: 2                  6 cases",
                                  " Repetition variable Var 7: 1                  one case"}));
    // Exactly one such message is expected, from the last block. An empty group within a
    // repetition block doesn't abort the run, in contrast to the same situation without REPVAR.
    EXPECT_EQ(count_lines(" No entries for 2nd GROUP"), 1);
}

TEST_F(DiscrimTest, AGroupWithoutCasesEndsTheRun) {
    write_dictionary({{1, 'C', 1, 2, 0, 99}, {2, 'C', 3, 2, 0}, {5, 'C', 5, 1, 0}});
    // Both records of group 2 have 99, the missing code, in V1. The group is thus present in the
    // data but empty once the missing cases are gone.
    write_text_data({"10201", "12221", "99302", "99352"});
    run({"", "VARS=V1,V2 GROUP=(V5=1$Male/2$Female)"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(printed_in_order({" 2 cases accepted", " No entries for Group Female"}));
}

}  // namespace
}  // namespace kalv::multivariate
