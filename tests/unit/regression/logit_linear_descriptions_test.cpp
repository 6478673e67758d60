// The category descriptions of LOGIT_LINEAR: their grammar, the codes and
// reference category of each, the variables they add, and their refusals
// with the replacement prompt.
#include "logit_linear_test_fixture.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// One text covers all faults of grammar, range and size; only a description of the dependent
// variable has a message of its own.
constexpr std::string_view kError = "Error in category descriptions";

TEST(CategoryDescriptions, CodesAndReferenceOfEachForm) {
    struct Case {
        std::string text;
        int variable;
        std::vector<int> codes;
        int reference;
    };
    // The last code is the reference and is left out of the code list. A range is spread out
    // first, so 1-4 gives 1, 2, 3 with reference 4, and 4-1 gives the same. An R variable is held
    // as a negative number, R3 as -3. Blanks, lower case and a missing V are accepted, and in
    // -3--1 the middle minus is the range sign.
    const Case cases[] = {
        {"V3(1,2,3)", 3, {1, 2}, 3},
        {"V5(1-4)", 5, {1, 2, 3}, 4},
        {"V5(1-4,9)", 5, {1, 2, 3, 4}, 9},
        {"V5(4-1)", 5, {1, 2, 3}, 4},
        {"R3(0,1)", -3, {0}, 1},
        {"-3(0,1)", -3, {0}, 1},
        {"v5 ( 1 , 2 , 3 )", 5, {1, 2}, 3},
        {"5(7,8)", 5, {7}, 8},
        {"V5(-3--1)", 5, {-3, -2}, -1},
        {"V5(40000,1)", 5, {40000}, 1},
    };
    for (const Case& c : cases) {
        // The list: dependent V1, predictor V2.
        const CategoryDescriptions d = parse_category_descriptions(c.text, {1, 2}, 2, 1, 1000);
        ASSERT_EQ(d.Message, "") << c.text;
        EXPECT_EQ(d.CodeList, c.codes) << c.text;
        EXPECT_EQ(d.Appended, (std::vector<int>{c.variable})) << c.text;
        // One pair for each variable of the list, the appended one last: dependent, V2, then the
        // described variable. A count of 0 marks a plain predictor.
        ASSERT_EQ(d.Pairs.size(), 3u) << c.text;
        EXPECT_EQ(d.Pairs[1].Count, 0) << c.text;
        EXPECT_EQ(d.Pairs[2].Count, static_cast<int>(c.codes.size())) << c.text;
        EXPECT_EQ(d.Pairs[2].First, 1) << c.text;
        EXPECT_EQ(d.Pairs[2].Reference, c.reference) << c.text;
        EXPECT_EQ(d.CategoricalCount, 1) << c.text;
    }
}

TEST(CategoryDescriptions, TwoPredictorsOneListedOneAppended) {
    // V5 is in the list already and keeps its position; V6 is not, so it is appended after it. The
    // codes share one list, where First is a position counted from 1: V5 has the single code 1 at
    // position 1, V6 has 7 and 8 from position 2. The references 2 and 9 are held in the pairs.
    const CategoryDescriptions d = parse_category_descriptions("V5(1,2),V6(7,8,9)", {1, 2, 5}, 3, 1, 1000);
    ASSERT_EQ(d.Message, "");
    EXPECT_EQ(d.CategoricalCount, 2);
    EXPECT_EQ(d.CodeList, (std::vector<int>{1, 7, 8}));
    EXPECT_EQ(d.Appended, (std::vector<int>{6}));
    ASSERT_EQ(d.Pairs.size(), 4u);
    EXPECT_EQ(d.Pairs[2].Count, 1);  // V5, listed
    EXPECT_EQ(d.Pairs[2].First, 1);
    EXPECT_EQ(d.Pairs[3].Count, 2);  // V6, appended
    EXPECT_EQ(d.Pairs[3].First, 2);
    EXPECT_EQ(d.Pairs[3].Reference, 9);
}

TEST(CategoryDescriptions, RefusedTexts) {
    struct Case {
        std::string text;
        std::string_view message;
    };
    const Case cases[] = {
        {"V5(1,2", kError},
        {"V5(1,V2)", kError},
        {"V5(3)", kError},            // a variable without a column
        {"V5(3-3)", kError},
        {"V5(1,2),V5(1,3)", kError},  // described twice
        {"V5(1-100000,0)", kError},   // more codes than a list holds
        {"V5(1,2),", kError},
        {"V5(1,2)X", kError},
        {"V5(1,R2)", kError},
        {"V5()", kError},
        {"V(1,2)", kError},
        {"V5(1,2,3", kError},
        {"V5(1-,2)", kError},
        {"V5(99999999999,1)", kError},
        {"", kError},
        {"V1(1,2)", "Dependent variable can't be predictor"},
    };
    for (const Case& c : cases) {
        const CategoryDescriptions d = parse_category_descriptions(c.text, {1, 2}, 2, 1, 1000);
        EXPECT_EQ(d.Message, c.message) << c.text;
        // A refusal hands back nothing of what was read before the fault, as in "V5(1,2),V5(1,3)",
        // whose first part is valid by itself.
        EXPECT_TRUE(d.CodeList.empty() && d.Appended.empty()) << c.text;
    }
    // The columns count too: 2 + 999 - 1 of them.
    EXPECT_EQ(parse_category_descriptions("V5(1-999,0)", {1, 2}, 2, 1, 1000).Message, kError);
    // The same text with one code less is accepted, so the two calls hold the limit from both
    // sides.
    EXPECT_EQ(parse_category_descriptions("V5(1-998,0)", {1, 2}, 2, 1, 1000).Message, "");
}

class LogitDescriptionRunTest : public LogitLinearTest {
protected:
    void SetUp() override {
        LogitLinearTest::SetUp();
        write_voting();
    }
};

TEST_F(LogitDescriptionRunTest, ADescribedVariableJoinsThePredictors) {
    open_run_file({"Appended", "DEPV=1 VARS=V2 LOGIT CAT", "V3(1,2,3)"});
    read_logit_linear_options();
    ASSERT_FALSE(core::aborted());
    // A copy, because the state is reset before the second run that it is compared with.
    const LogitColumnMap appended = state().Columns;
    EXPECT_EQ(state().VariableList, (std::vector<int>{1, 2, 3}));
    free_both_sets();
    core::close_statement_unit(core::kMainRunfileUnit);

    logit_linear_state() = LogitLinearState{};
    open_run_file({"Listed", "DEPV=1 VARS=V2,V3 LOGIT CAT", "V3(1,2,3)"});
    read_logit_linear_options();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().Columns.Variables, appended.Variables);
    EXPECT_EQ(state().Columns.Categories, appended.Categories);
    // V3 appears twice, one column for each code that is not the reference. Whether it was listed
    // or only described makes no difference to the columns.
    EXPECT_EQ(state().Columns.Variables, (std::vector<int>{1, 2, 3, 3}));
}

TEST_F(LogitDescriptionRunTest, AFaultyDescriptionAsksForAnother) {
    // The answer is parsed from its start.
    script({"expect 123", "set 1081 V3(1,2,3)", "press 1"});
    // V1 is the dependent variable, so this description is refused and prompt 123 appears. The
    // answer replaces the faulty text in the options as well, not only in the columns.
    open_run_file({"Corrected", "DEPV=1 VARS=V2 LOGIT CAT", "V1(1,2)"});
    read_logit_linear_options();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(state().Columns.Variables, (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(state().Options.Description, "V3(1,2,3)");
}

TEST_F(LogitDescriptionRunTest, WithoutAnAnswerTheCommandEnds) {
    // No answer is scripted here, so each refusal, one of grammar and one of the dependent
    // variable, has to end in a cancel.
    for (const std::string description : {"V3(1,2", "V1(1,2)"}) {
        testing::internal::CaptureStderr();
        open_run_file({"Refused", "DEPV=1 VARS=V2 LOGIT CAT", description});
        read_logit_linear_options();
        // The capture is closed in each round before the checks, because googletest allows only
        // one capture of stderr at a time.
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(core::aborted() && core::run_status().CancelFlag) << description;
        const std::string message =
            description == "V1(1,2)" ? "Dependent variable can't be predictor" : std::string(kError);
        EXPECT_NE(shown.find(message), std::string::npos) << shown;
        // The unit, the run status and the state outlast a round. The second description would
        // otherwise start from a cancelled command.
        core::close_statement_unit(core::kMainRunfileUnit);
        core::run_status() = core::RunStatus{};
        logit_linear_state() = LogitLinearState{};
    }
}

}  // namespace
}  // namespace kalv::regression
