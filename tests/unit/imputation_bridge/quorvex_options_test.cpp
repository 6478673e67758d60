// QUORVEX's option statement from a run file: defaults and values, the
// layout of the analysis variables and sub-lists, refusals with the
// replacement prompt, the duplicate check and the input set.
#include "quorvex_test_fixture.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"

#include <gtest/gtest.h>

#include <functional>

namespace kalv::imputation_bridge {
namespace {

using QuorvexOptionsTest = QuorvexCommandTest;

// Only VARS= is given, so every other value checked here is what an option holds when the
// statement leaves it out. A changed default shows up here first.
TEST_F(QuorvexOptionsTest, DefaultsWithTheContinuousVariablesAlone) {
    read_options({"Title", "VARS=V1-V3"});
    ASSERT_FALSE(core::aborted());
    const QuorvexOptions& options = quorvex_options();
    EXPECT_EQ(options.root_name, "MYDATA");
    EXPECT_EQ(options.seed, -1);
    EXPECT_EQ(options.iterations, 2);
    EXPECT_EQ(options.multiples, 0);
    // The limits are held as text: MAXLOGI starts as "50", while the three below start empty, so
    // an absent limit can be told from a given one.
    EXPECT_EQ(options.maxlogi_text, "50");
    EXPECT_EQ(options.mincodi_text, "");
    EXPECT_EQ(options.maxp_text, "");
    EXPECT_EQ(options.minrsqd_text, "");
    EXPECT_EQ(options.print_statement, "PRINT STANDARD;");
    // The trailing blanks count. Each link statement is padded to nine characters, the length of
    // "LOGISTIC;", and the comparison is exact.
    EXPECT_EQ(options.link_statement, "LINEAR;  ");
    EXPECT_FALSE(options.perturb_sir);
    EXPECT_FALSE(options.describe_requested);
    EXPECT_FALSE(options.regress_requested);
    EXPECT_EQ(analysis_variables(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(options.continuous_count, 3);
    // Eight bytes for each analysis variable: 3 * 8 = 24.
    EXPECT_EQ(options.record_length, 24);
    // Only inequality with 0 is checked, since 0 is what a refused statement leaves here; the
    // actual number is of no interest.
    EXPECT_NE(options.input_set, 0);
}

// One row for each option. VARS=V1-V12 is put before each statement, so a variable's position
// equals its number: CENSOR=(V9,2) gives position 9 and OFFSETS=(V7,V8) gives code position 8.
TEST_F(QuorvexOptionsTest, ValuesOfTheStatement) {
    struct Case {
        std::string statement;
        // Turns the field under test into a string, so that text, numbers and flags can share one
        // table and one expected column.
        std::function<std::string(const QuorvexOptions&)> field;
        std::string expected;
    };
    // The member pointer is captured by value, because the returned lambda is called long after
    // this helper has returned.
    const auto text = [](std::string QuorvexOptions::*member) {
        return [member](const QuorvexOptions& o) { return o.*member; };
    };
    // Takes int members only. A pointer to a member of another type does not convert to this one,
    // so the flags in the table bring their own lambdas.
    const auto number = [](int QuorvexOptions::*member) {
        return [member](const QuorvexOptions& o) { return std::to_string(o.*member); };
    };
    // Quoted text loses its outer quotes and is stored in upper case: 'v1 >= 0' becomes V1 >= 0.
    // The RESTRICT length counts what is left, so V2="a" has 6 characters, inner quotes included.
    const Case cases[] = {
        {"PRINT=(DETA)", text(&QuorvexOptions::print_statement), "PRINT DETAILS;"},
        {"PRINT=(STAN)", text(&QuorvexOptions::print_statement), "PRINT STANDARD;"},
        {"PRINT=(COEF)", [](const QuorvexOptions& o) { return std::to_string(o.display_coefficients); }, "1"},
        {"MAXLOGI=20", text(&QuorvexOptions::maxlogi_text), "20"},
        {"MAXP=10", text(&QuorvexOptions::maxp_text), "10"},
        // As the user gave them, not rounded to two decimals.
        {"MINCODI=0.001", text(&QuorvexOptions::mincodi_text), "0.001"},
        {"MINRSQD=0.05", text(&QuorvexOptions::minrsqd_text), "0.05"},
        {"LINK=LOGI", text(&QuorvexOptions::link_statement), "LOGISTIC;"},
        {"LINK=LOG", text(&QuorvexOptions::link_statement), "LOG;     "},
        {"LINK=PHREG", text(&QuorvexOptions::link_statement), "PHREG;   "},
        {"CENSOR=(V9)", text(&QuorvexOptions::censor_code_text), "0"},
        {"CENSOR=(V9,2)", number(&QuorvexOptions::censor_position), "9"},
        {"OFFSETS=(V7,V8)", number(&QuorvexOptions::offset_code_position), "8"},
        {"NAME=Survey_2", text(&QuorvexOptions::root_name), "Survey_2"},
        {"NAME=DATA", text(&QuorvexOptions::root_name), "DATA"},
        {"SEED=0", number(&QuorvexOptions::seed), "0"},
        {"ITERATIONS=5 MULTIPLES=3", number(&QuorvexOptions::multiples), "3"},
        {"PERTURB=SIR", [](const QuorvexOptions& o) { return std::to_string(o.perturb_sir); }, "1"},
        {"BOUNDS='v1 >= 0'", text(&QuorvexOptions::bounds_text), "V1 >= 0"},
        {"RESTRICT='V2=\"a\"'", number(&QuorvexOptions::restrict_length), "6"},
        {"ESTIMATES='v3'", text(&QuorvexOptions::estimates_text), "V3"},
        {"MEANS=V2 PAIR=(1 2)", [](const QuorvexOptions& o) { return std::to_string(o.describe_requested); }, "1"},
        {"DEPV=V1 PRED=V2 WRITE=(PRED,ESTI,ID=V5)",
         [](const QuorvexOptions& o) {
             // Five fields run together as one digit each: PRED on (1), no REPOUT (0), ESTI on
             // (1), ID at position 5, regression requested (1), hence "10151". This reads clearly
             // only while the ID position stays below 10.
             return std::to_string(o.write_predout) + std::to_string(o.write_repout) +
                    std::to_string(o.write_estout) + std::to_string(o.id_position) +
                    std::to_string(o.regress_requested);
         },
         "10151"},
        {"NOINTER", [](const QuorvexOptions& o) { return std::to_string(o.no_intercept); }, "1"},
    };
    for (const Case& c : cases) {
        restart();
        read_options({"Title", "VARS=V1-V12 " + c.statement});
        // An abort stops the whole table, as the options could not be relied on; a wrong value
        // below only marks its own row and lets the others run.
        ASSERT_FALSE(core::aborted()) << c.statement;
        EXPECT_EQ(c.field(quorvex_options()), c.expected) << c.statement;
    }
}

// The statement names STRATUM, CLUSTER and WT in that order, but the layout is fixed: the analysis
// lists first, then weight, cluster and stratum. So V9 lands at position 7, V8 at 8 and V7 at 9.
TEST_F(QuorvexOptionsTest, AnalysisVariablesInTheDialogsOrder) {
    read_options({"", "VARS=V1,V2 CATV=V3 COUNT=V4 MIXV=V5 TRANS=V6 STRATUM=V7 CLUSTER=V8 WT=V9"});
    ASSERT_FALSE(core::aborted());
    const QuorvexOptions& options = quorvex_options();
    EXPECT_EQ(analysis_variables(), (std::vector<int>{1, 2, 3, 4, 5, 6, 9, 8, 7}));
    EXPECT_EQ(options.weight_position, 7);
    EXPECT_EQ(options.cluster_position, 8);
    EXPECT_EQ(options.stratum_position, 9);
    // Each sub-list is a first index and a count, which entries() turns back into the numbers
    // stored there.
    EXPECT_EQ(entries(options.categorical_first, options.categorical_count), std::vector<int>{3});
    EXPECT_EQ(entries(options.count_vars_first, options.count_vars_count), std::vector<int>{4});
    EXPECT_EQ(entries(options.mixed_first, options.mixed_count), std::vector<int>{5});
    EXPECT_EQ(entries(options.transfer_first, options.transfer_count), std::vector<int>{6});
    // The weight, cluster and stratum variables take room in the record too: 9 variables * 8 bytes
    // = 72.
    EXPECT_EQ(options.record_length, 72);
}

// A weight that is already in VARS= is found there and not appended, so the list stays at three
// entries. Unlike a variable repeated in CATV=, this is not a duplicate.
TEST_F(QuorvexOptionsTest, AWeightAmongTheAnalysisVariablesKeepsItsPosition) {
    read_options({"", "VARS=V1-V3 WT=V2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(analysis_variables(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(quorvex_options().weight_position, 2);
    EXPECT_FALSE(printed_containing("used twice"));
    // The package weights; the run conditions name no weight.
    EXPECT_FALSE(printed_containing("Weighting"));
}

// V5 with R5 and R5 with R5 get different messages: the first clashes across the two kinds of
// variable, the second is the same variable named twice.
TEST_F(QuorvexOptionsTest, DuplicatesEndTheCommandBeforeTheDictionaryIsRead) {
    const struct {
        std::string statement;
        std::string line;
    } cases[] = {
        {"VARS=V1-V3 CATV=V3", " V3 is used twice and would cause a duplicate in the output dictionary"},
        {"VARS=V5 CATV=R5", " R5 matches an input variable and will cause a duplicate in the output dictionary"},
        {"VARS=R5 CATV=R5", " R5 is used twice and would cause a duplicate in the output dictionary"},
    };
    for (const auto& c : cases) {
        restart();
        read_options({"", c.statement});
        EXPECT_TRUE(core::aborted()) << c.statement;
        // The input set is still 0, which shows that the check ended the command before any input
        // was opened.
        EXPECT_EQ(quorvex_options().input_set, 0) << c.statement;
        const std::vector<std::string> lines = printed();
        const auto at = std::find(lines.begin(), lines.end(), c.line);
        ASSERT_NE(at, lines.end()) << c.statement;
        // The message is set off by a blank line, so the line just ahead of it must be empty.
        EXPECT_EQ(*(at - 1), "") << c.statement;
    }
}

TEST_F(QuorvexOptionsTest, SubListsArePositionsOfTheAnalysisVariables) {
    read_options({"", "VARS=V1-V4 DEPV=V4 PREDICTORS=V1,V2 CATP=V3 INTERACT=(V1*V2) PAIR=(1 2) DIFF=(1 3)"});
    ASSERT_FALSE(core::aborted());
    const QuorvexOptions& o = quorvex_options();
    EXPECT_EQ(o.dependent_position, 4);
    // The predictor list is PREDICTORS= followed by CATP=, so V3 appears here as well as in the
    // categorical list below.
    EXPECT_EQ(entries(o.predictor_first, o.predictor_count), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(entries(o.categorical_predictor_first, o.categorical_predictor_count), std::vector<int>{3});
    // A 0 between two positions stands for the asterisk: V1*V2 is kept as 1, 0, 2. Position
    // numbers start at 1, so the two cannot be confused.
    EXPECT_EQ(entries(o.interact_first, o.interact_count), (std::vector<int>{1, 0, 2}));
    // Kept without BY=: the setup writes the pair list whenever it has entries.
    EXPECT_EQ(entries(o.pair_first, o.pair_count), (std::vector<int>{1, 2}));
    EXPECT_EQ(entries(o.diff_first, o.diff_count), (std::vector<int>{1, 3}));
    EXPECT_TRUE(o.regress_requested);
    // The statement has neither MEANS= nor TABLE=, yet the describe step is requested.
    EXPECT_TRUE(o.describe_requested);

    restart();
    read_options({"", "VARS=V1-V4 DEPV=V4 PREDICTORS=V1,V2 CATP=V2"});
    ASSERT_FALSE(core::aborted());
    // V2 is in both PREDICTORS= and CATP= and is entered once. The reference o was taken before
    // the restart, so this line relies on it still naming the options that the second read filled.
    EXPECT_EQ(entries(o.predictor_first, o.predictor_count), (std::vector<int>{1, 2}));
}

// Eight categorical predictors are added to the two plain ones, so the predictor list grows from 2
// entries to 10. The lists stored after it must keep their own entries, which the categorical and
// BYVARS checks show.
TEST_F(QuorvexOptionsTest, ManyCategoricalPredictorsDoNotOverwriteTheNextList) {
    read_options({"", "VARS=V1-V12 DEPV=V12 PREDICTORS=V1,V2 CATP=V3-V10 BYVARS=V11"});
    ASSERT_FALSE(core::aborted());
    const QuorvexOptions& o = quorvex_options();
    EXPECT_EQ(entries(o.predictor_first, o.predictor_count), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(entries(o.categorical_predictor_first, o.categorical_predictor_count),
              (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(entries(o.regress_by_first, o.regress_by_count), std::vector<int>{11});
}

TEST_F(QuorvexOptionsTest, RefusedStatementsAskForAReplacement) {
    const std::string root = "Invalid root name; use 1 to 24 letters, digits or underscores";
    // The root name cases stand on the limits: 25 letters is one too many, and a step name at the
    // end is refused in lower case and with a number after it (s_mult2). OFFSETS=(0,V8) gives only
    // the missing-variable message although V8 is not in VARS=, so that test comes first.
    const struct {
        std::string statement;
        std::vector<std::string> messages;  // as printed, in order
    } cases[] = {
        {"VARS=V1-V3 MEANS=V99", {"MEANS variable 99 invalid or not available", "CHKVARS means"}},
        {"VARS=V1-V3 TABLE=V4", {"TABLE variable 4 invalid or not available", "CHKVARS table"}},
        {"VARS=V1-V3 INTERACT=(V1*V5)", {"INTERACTION variable 5 invalid or not available", "CHKVARS interAct"}},
        {"VARS=V1-V3 DEPV=V99 PRED=V1", {"Dependent variable 99 invalid or not available", "CHKVARS depv"}},
        {"VARS=V1-V3 DEPV=V1 PRED=V1 CATP=V7", {"CATEGORICAL variable 7 invalid or not available", "CHKVARS cat"}},
        {"VARS=V1-V3 CENSOR=(V9)", {"CENSOR variable 9 invalid or not available", "CHKVARS censor"}},
        {"VARS=V1-V3 OFFSETS=(V1,V8)", {"OFFSET CODE variable 8 invalid or not available", "CHKVARS offset"}},
        {"VARS=V1-V3 WRITE=(ID=V8)", {"ID variable 8 invalid or not available", "CHKVARS ID"}},
        {"NAME=X", {"No variables!"}},
        {"VARS=V1 OFFSETS=(0,V8)", {"Missing OFFSET variable."}},
        {"VARS=V1 OFFSETS=(V7)", {"Missing OFFSET variable."}},
        {"VARS=V1 NAME=MY*DATA", {root}},
        {"VARS=V1 NAME=../x", {root}},
        {"VARS=V1 NAME=''", {root}},
        {"VARS=V1 NAME=" + std::string(25, 'A'), {root}},
        {"VARS=V1 NAME=SURVEY_DATA", {"Root name may not end in a step name"}},
        {"VARS=V1 NAME=s_mult2", {"Root name may not end in a step name"}},
        {"VARS=V1 BOUNDS='V1>0;RUN'", {"BOUNDS may not contain ; or %"}},
        {"VARS=V1 RESTRICT='V1>0%X'", {"RESTRICT may not contain ; or %"}},
        {"VARS=V1 ESTIMATES='V1;'", {"ESTIMATES may not contain ; or %"}},
    };
    for (const auto& c : cases) {
        // Every case here ends aborted with its messages printed, and the exact comparison below
        // would fail if those of the case before were still there.
        restart();
        read_options({"", c.statement});
        // Nobody answers the prompt: the command ends before its heading.
        EXPECT_TRUE(core::aborted()) << c.statement;
        std::vector<std::string> errors;
        for (const std::string& line : printed())
            if (line.starts_with(" ***** ")) errors.push_back(line.substr(7));
        // Compares the whole list, so an additional message or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(errors, c.messages) << c.statement;
        EXPECT_FALSE(printed_containing("INTERFACE")) << c.statement;
    }
}

TEST_F(QuorvexOptionsTest, TheReplacementIsCheckedAgain) {
    // Two rounds are scripted: the name A_DATA is refused, the first replacement is refused for
    // MEANS=V8, which is not in VARS=, and the second passes.
    script({"expect 123", "set 1081 VARS=V1-V3 MEANS=V8", "press 1",
            "expect 123", "set 1081 VARS=V1-V3 MEANS=V2 NAME=Wave1", "press 1"});
    read_options({"", "VARS=V1-V3 NAME=A_DATA"});
    ASSERT_FALSE(core::aborted());
    const QuorvexOptions& o = quorvex_options();
    EXPECT_EQ(o.root_name, "Wave1");
    // Holds V2 alone: nothing of the refused V8 is left in the list.
    EXPECT_EQ(entries(o.means_first, o.means_count), std::vector<int>{2});
    EXPECT_EQ(analysis_variables(), (std::vector<int>{1, 2, 3}));
}

TEST_F(QuorvexOptionsTest, HeadingRunConditionsAndDictionaryListing) {
    read_options({"Wave 1", "VARS=V1,V2 CATV=V3 WT=V9 PRINT=(DICT)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing("*** QUORVEX -- INTERFACE ***"));
    EXPECT_TRUE(was_printed(" Using dictionary " + path("DICTIN.dic")));
    EXPECT_TRUE(was_printed(" Using data file " + path("DATAIN.dat")));
    EXPECT_FALSE(printed_containing("Weighting"));
    // The weight variable V9 is listed though it stands in none of the variable lists, since it
    // was added to the analysis variables.
    EXPECT_TRUE(printed_containing("     V9 Wave "));
    // PRINT=(DICT) lists the variables without their code labels; the next read, with
    // PRINT=(CODE), brings the labels out.
    EXPECT_FALSE(printed_containing("Female"));

    restart();
    read_options({"", "VARS=V1-V3 PRINT=(CODE)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(printed_containing("Female"));

    restart();
    read_options({"", "VARS=V1-V3"});
    EXPECT_FALSE(printed_containing("     V1 Age "));
}

TEST_F(QuorvexOptionsTest, TheInputSetDeliversFilteredCasesWithMissingValuesReplaced) {
    read_options({"INCLUDE V3=1", "", "VARS=V1,V2 CATV=V3"});
    ASSERT_FALSE(core::aborted());
    const QuorvexOptions& o = quorvex_options();
    // Where each of the three analysis variables is delivered, in their order: V1, V2, V3. The
    // values change with each case read.
    const std::vector<int> locs = core::output_locs(o.input_set, 3);
    // False means that a case was delivered; true, as in the last line of this test, means that
    // the data have ended.
    ASSERT_FALSE(core::read_next_case(o.input_set));
    // The first case is excluded; the second has V1 = 999, its MD1.
    EXPECT_EQ(core::value_at(locs[0]), core::MissingValue);
    EXPECT_EQ(core::value_at(locs[1]), 20.0);
    EXPECT_EQ(core::value_at(locs[2]), 1.0);
    ASSERT_FALSE(core::read_next_case(o.input_set));
    // A valid V1 comes through unchanged, so the replacement made for the case before does not
    // carry over.
    EXPECT_EQ(core::value_at(locs[0]), 7.0);
    EXPECT_TRUE(core::read_next_case(o.input_set));
}

}  // namespace
}  // namespace kalv::imputation_bridge
