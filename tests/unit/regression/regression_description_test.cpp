// The dummy-variable description: each listed code but the last of a
// categorical variable becomes a 0/1 predictor.
#include "regression_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/session_settings.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

namespace kalv::regression {
namespace {

// Feeds category descriptions to parse_dummy_description and compares what it leaves in
// regression_state() with exact tables, with the MaxVariables limit and with random text. The
// other tests run the whole command, where a bad description leads to a prompt that a script
// answers or nobody does. The listing keeps growing within one test, so expected message counts
// are running totals.
class DummyDescriptionTest : public RegressionCommandTest {};

TEST_F(DummyDescriptionTest, DescriptionsAndErrors) {
    struct Case {
        std::string text;
        bool valid;
        std::vector<std::pair<int, int>> dummies;  // variable, code
        int categorical;
        // Includes the last code, which gets no dummy: V5(1,2,3) makes two dummies but counts 3.
        int largest_code_count;
    };
    // A lone code is valid and makes no dummy, while the range 1-1 is refused. R7 and -7 both give
    // variable -7, and a comma after the closing parenthesis is tolerated.
    const Case cases[] = {
        {"V5(1,2,3)", true, {{5, 1}, {5, 2}}, 1, 3},
        {"V5(1)", true, {}, 1, 1},
        {"V5(1-2)", true, {{5, 1}}, 1, 2},
        {"5(1,2)", true, {{5, 1}}, 1, 2},
        {"-7(0,1)", true, {{-7, 0}}, 1, 2},
        {"v5 (1, 2, 3), R7(1-4)", true, {{5, 1}, {5, 2}, {-7, 1}, {-7, 2}, {-7, 3}}, 2, 4},
        {"V5(1-3,4)", true, {{5, 1}, {5, 2}, {5, 3}}, 1, 4},
        {"V5(1-1)", false, {}, 0, 0},
        {"V5(1,2", false, {}, 0, 0},
        {"V5(1,2)X", false, {}, 0, 0},
        {"V5(1,2),", true, {{5, 1}}, 1, 2},
        {"V5(1,", false, {}, 0, 0},
        {"VR5(1,2)", false, {}, 0, 0},
        {"V5(1,2)(3)", false, {}, 0, 0},
    };
    int errors = 0;
    for (const Case& c : cases) {
        const bool valid = parse_dummy_description(c.text);
        EXPECT_EQ(valid, c.valid) << c.text;
        if (!valid) {
            // Each refusal must add exactly one line to the listing, so the expected total grows
            // with it.
            EXPECT_EQ(count_lines(" Error in CATEGORY descriptions"), ++errors) << c.text;
            continue;
        }
        const RegressionState& state = regression_state();
        std::vector<std::pair<int, int>> dummies;
        // The two lists run in parallel here because no regression statement has yet added plain
        // variables behind the dummies.
        for (std::size_t k = 0; k < state.VariableList.size(); ++k)
            dummies.emplace_back(state.VariableList[k], state.DummyCodes[k]);
        EXPECT_EQ(dummies, c.dummies) << c.text;
        EXPECT_EQ(state.DummyEntryCount, static_cast<int>(c.dummies.size())) << c.text;
        EXPECT_EQ(state.CategoricalCount, c.categorical) << c.text;
        EXPECT_EQ(state.LargestCodeCount, c.largest_code_count) << c.text;
    }
}

TEST_F(DummyDescriptionTest, MoreDummiesThanMaxvAreTooMany) {
    // Four codes need three dummies and just fit; five codes need four and do not.
    core::session_settings().MaxVariables = 3;
    EXPECT_TRUE(parse_dummy_description("V5(1,2,3,4)"));
    EXPECT_FALSE(parse_dummy_description("V5(1,2,3,4,5)"));
    // A range of a billion codes must meet the same limit and message as the short list above.
    EXPECT_FALSE(parse_dummy_description("V5(1-1000000000)"));
    EXPECT_EQ(count_lines(" Too many CATEGORIES"), 2);
    // The refusal leaves no dummies behind, not even the three accepted first.
    EXPECT_EQ(regression_state().DummyEntryCount, 0);
}

TEST_F(DummyDescriptionTest, ErrorAsksForANewDescription) {
    write_cases(kTwelveCases);
    // Dialog 131 is the prompt for a new description; the run then goes on to the DEPV line, where
    // VARS=5 stands for both dummies.
    script({"expect 131", "set 1081 V5(1,2,3)", "press 1"});
    run({"Corrected", "CAT", "V5(1,2", "DEPV=1 VARS=5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Error in CATEGORY descriptions"));
    EXPECT_EQ(regression_state().DummyCodes, (std::vector<int>{1, 2}));
    EXPECT_TRUE(line_starting("    V5-2  Group                    0.77500").size() > 0);
}

TEST_F(DummyDescriptionTest, UnansweredPromptEndsTheCommand) {
    write_cases(kTwelveCases);
    testing::internal::CaptureStderr();
    run({"Unanswered", "CAT", "V5(1-1)", "DEPV=1 VARS=5"});
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_NE(shown.find("Enter new categorical variable description:"), std::string::npos) << shown;
}

TEST_F(DummyDescriptionTest, CategoryStatementWithoutDescription) {
    write_cases(kTwelveCases);
    run({"Missing", "CAT"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Missing or bad categorical statement"));
}

TEST_F(DummyDescriptionTest, GarbledDescriptionsAreRefusedWithoutHarm) {
    // Texts made of the description's own characters, and a few others.
    const std::string alphabet = "VR-(),0123456789 \"x+.";
    // The fixed seed repeats the same texts on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(21);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    int accepted = 0;
    for (int k = 0; k < 3000; ++k) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
        if (!parse_dummy_description(text)) continue;
        ++accepted;
        const RegressionState& state = regression_state();
        ASSERT_EQ(state.VariableList.size(), state.DummyCodes.size()) << text;
        ASSERT_LE(state.DummyEntryCount, core::session_settings().MaxVariables) << text;
    }
    // Without one accepted text the assertions in the loop would never have been reached.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace kalv::regression
