// DISCRIM's option statement: what each keyword sets, the criteria and their
// checks, the stepwise method line, the variable order and the group labels.
#include "discrim_test_fixture.h"

#include "core/options/group_definitions.h"

namespace kalv::multivariate {
namespace {

TEST_F(DiscrimTest, StatementSetsTheOptions) {
    write_iris();
    run({"Iris", std::string("VARS=V4,V2,V1,V3 ") + kIrisGroups + " P=(MEAN,SSCP,T) WT=V1 REPVAR=V2 LEVEL=.95 SCORES PROP"});
    ASSERT_FALSE(aborted());
    const DiscrimModuleData& data = discrim_module_data();
    EXPECT_EQ(data.VariableCount, 4);
    // The analysis variables come first, in ascending order and not as typed, followed by the
    // group, weight and repetition variables. V1 and V2 appear twice because each has two roles
    // here.
    EXPECT_EQ(data.VariableList, (std::vector<int>{1, 2, 3, 4, 5, 1, 2}));
    // Positions count from 1 in VariableList: four analysis variables put the group at 5, the
    // weight at 6 and the repetition variable at 7.
    EXPECT_EQ(data.GroupPosition, 5);
    EXPECT_EQ(data.WeightPosition, 6);
    EXPECT_EQ(data.RepetitionPosition, 7);
    EXPECT_EQ(data.ListedCount, 7);
    EXPECT_EQ(data.GroupVariable, 5);
    EXPECT_EQ(data.GroupCount, 3);
    EXPECT_TRUE(data.PrintMeans && data.PrintSscp && data.PrintTotal);
    EXPECT_EQ(data.ListingLevel, 0);
    EXPECT_DOUBLE_EQ(data.Level, 0.95);
    EXPECT_TRUE(data.Scores);
    EXPECT_TRUE(data.Proportional);
    EXPECT_FALSE(data.Stepwise);
    // Without STEP no stepwise criteria are set, not even the default alpha levels.
    EXPECT_EQ(data.Ain + data.Aout + data.Fin + data.Fout, 0.0);
    EXPECT_EQ(data.GroupLabels,
              (std::vector<std::string>{"Group Setosa", "Group Versicolor", "Group Virginica", "Pooled Sample"}));

    // Printed lines are matched character for character, including the spelling in the heading.
    EXPECT_TRUE(printed_in_order({"                                        *** DISCRIM -- MULTIVARIATE DISCIMINANT ANALYSIS ***",
                                  " Weighting the data by variable V1",
                                  " Group definitions: V5=1$Setosa/2$Versicolor/3$Virginica SPECIES"}));

    // Defaults: equal groups, no output options, LEVEL 1.
    run({"Iris", std::string("V=V3,V1 ") + kIrisGroups + " P=COV"});
    ASSERT_FALSE(aborted());
    // This second run in the same test also shows that the weight, the scores and the print
    // options of the first run don't carry over.
    EXPECT_EQ(discrim_module_data().VariableList, (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(discrim_module_data().Proportional || discrim_module_data().Scores);
    EXPECT_FALSE(discrim_module_data().PrintMeans || discrim_module_data().PrintSscp || discrim_module_data().PrintTotal);
    EXPECT_EQ(discrim_module_data().Level, 1.0);
    EXPECT_EQ(discrim_module_data().WeightPosition, 0);
}

TEST_F(DiscrimTest, CriteriaAndTheirChecks) {
    struct Case {
        std::string options;
        std::string outcome;  // the method line, "" for none, or "***** " and the refusal
        double ain = 0, aout = 0, fin = 0, fout = 0;
    };
    // FIN must be given and be greater than FOUT, so 2 and 2 is refused. For probabilities equal
    // levels pass, and an AOUT below AIN is refused. Bare STEP uses 0.025 for both. A backward run
    // prints just its removal criterion but still keeps the one for entry: FIN=2 FOUT=1 leaves Fin
    // at 2. LEVEL is checked without STEP too.
    const Case cases[] = {
        {"STEP FIN=4 FOUT=3.9", " Forward stepwise with F-level to enter 4.000 F-level to remove 3.900", 0, 0, 4, 3.9},
        {"STEP FOUT=2", "***** Inconsistent FIN and FOUT"},
        {"STEP FIN=2 FOUT=2", "***** Inconsistent FIN and FOUT"},
        // Without AOUT removal is as easy as entry.
        {"STEP AIN=.1", " Forward stepwise with alpha-level to enter 0.100 alpha-level to remove 0.100", 0.1, 0.1},
        {"STEP", " Forward stepwise with alpha-level to enter 0.025 alpha-level to remove 0.025", 0.025, 0.025},
        {"STEP AIN=.1 AOUT=.05", "***** Inconsistent AIN and AOUT"},
        {"STEP AIN=.05 AOUT=.05", " Forward stepwise with alpha-level to enter 0.050 alpha-level to remove 0.050", 0.05,
         0.05},
        {"STEP=BACKWARD", " Backward stepwise with alpha-level to remove 0.025", 0.025, 0.025},
        {"STEP=BACK FIN=2 FOUT=1", " Backward stepwise with F-level to remove 1.000", 0, 0, 2, 1},
        // Complete analyses check no criteria and keep none.
        {"FOUT=2", ""},
        {"AIN=.1 AOUT=.05", ""},
        {"LEVEL=1.5", "***** Invalid LEVEL"},
        {"LEVEL=-.1", "***** Invalid LEVEL"},
    };
    write_iris();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // All cases share one listing, so each looks only at lines printed after its own mark.
        // Otherwise a method line from an earlier case could satisfy a later one.
        const std::size_t from = mark();
        run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups + " " + c.options});
        const DiscrimModuleData& data = discrim_module_data();
        if (c.outcome.starts_with("*")) {
            EXPECT_TRUE(aborted());
            EXPECT_TRUE(printed_since_has(from, " " + c.outcome));
            // A refusal must come before the title is printed, hence no line of this run may hold
            // the heading's word.
            for (const std::string& line : printed_since(from)) EXPECT_EQ(line.find("DISCIMINANT"), std::string::npos);
            // After a refusal the option values are not checked.
            continue;
        }
        // The listing is gathered just to be shown if the run aborts unexpectedly.
        std::string listing;
        for (const std::string& line : printed_since(from)) listing += line + "\n";
        ASSERT_FALSE(aborted()) << listing;
        // An empty outcome stands for a complete analysis, so the expected method line also tells
        // whether Stepwise must be set.
        EXPECT_EQ(data.Stepwise, !c.outcome.empty());
        EXPECT_NEAR(data.Ain, c.ain, 1e-7);
        EXPECT_NEAR(data.Aout, c.aout, 1e-7);
        EXPECT_NEAR(data.Fin, c.fin, 1e-6);
        EXPECT_NEAR(data.Fout, c.fout, 1e-6);
        if (!c.outcome.empty()) {
            EXPECT_TRUE(printed_since_has(from, c.outcome));
            // The expected line serves as the source for the flags as well: "alpha" in it means
            // probability criteria, and its first word gives the direction.
            EXPECT_EQ(data.ProbabilityCriteria, c.outcome.find("alpha") != std::string::npos);
            EXPECT_EQ(data.Backward, c.outcome.starts_with(" Backward"));
        } else {
            // A complete analysis must print no method line of either direction.
            for (const std::string& line : printed_since(from)) EXPECT_EQ(line.find("stepwise with"), std::string::npos);
        }
    }
}

// Each statement lacks one part: the first has groups but no variables, the second defines a
// single group where two are the minimum, and the third has no GROUP at all. The last two get the
// same refusal.
TEST_F(DiscrimTest, MissingVariablesAndGroupsAreRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {kIrisGroups, "You didn't specify any variables"},
        {"VARS=V1-V4 GROUP=(V5=1)", "You didn't specify enough groups"},
        {"VARS=V1-V4", "You didn't specify enough groups"},
    };
    write_iris();
    for (const auto& [statement, refusal] : cases) {
        SCOPED_TRACE(statement);
        const std::size_t from = mark();
        run({"Iris", statement});
        // These are EXPECT checks, so one failing statement doesn't keep the others from running.
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_since_has(from, " ***** " + refusal));
    }
}

TEST_F(DiscrimTest, OneVariableRunsACompleteAnalysis) {
    write_iris();
    const std::size_t from = mark();
    // FIN=4 FOUT=3 is a valid pair, so STEP is dropped here because there is one variable, not
    // because the criteria are wrong. The run goes on as a complete analysis with the criteria
    // back at 0.
    run({"Iris", std::string("VARS=V1 ") + kIrisGroups + " STEP FIN=4 FOUT=3"});
    ASSERT_FALSE(aborted());
    EXPECT_FALSE(discrim_module_data().Stepwise);
    EXPECT_EQ(discrim_module_data().Fin, 0.0);
    EXPECT_FALSE(printed_since_has(from, " Forward stepwise with F-level to enter 4.000 F-level to remove 3.000"));
}

// Names that are ordinals, such as First, go before the word GROUP, while other names follow
// "Group". A group without a name gets its number as an ordinal, and named and unnamed groups can
// be mixed: "1$Male/2" gives "Group Male" and "2nd GROUP".
TEST(DiscrimGroupLabels, NamesOrdinalsAndPooledSample) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"V5=1$First/2$Second", {"First GROUP", "Second GROUP", "Pooled Sample"}},
        {"V5=1$Male/2$Female", {"Group Male", "Group Female", "Pooled Sample"}},
        {"V5=1/2/3/4", {"1st GROUP", "2nd GROUP", "3rd GROUP", "4th GROUP", "Pooled Sample"}},
        {"V5=1$Male/2", {"Group Male", "2nd GROUP", "Pooled Sample"}},
        // Only the first 14 characters of a name count.
        {"V5=1$Abcdefghijklmnopq/2$B c", {"Group Abcdefghijklmn", "Group B c", "Pooled Sample"}},
    };
    for (const auto& [text, labels] : cases) {
        SCOPED_TRACE(text);
        std::string definition = text;
        int variable = 0;
        int groups = 0;
        bool error = false;
        // The parse has to come before the labels are asked for: discrim_group_label is given just
        // numbers, so the names must come from the group definition state filled here.
        core::parse_group_definition(core::group_definition_state().Definition, definition, variable, groups, error);
        ASSERT_FALSE(error);
        std::vector<std::string> got;
        // The loop runs one past the last group, because number groups + 1 is the label of the
        // pooled sample.
        for (int g = 1; g <= groups + 1; ++g) got.push_back(discrim_group_label(g, groups));
        EXPECT_EQ(got, labels);
    }
}

}  // namespace
}  // namespace kalv::multivariate
