// The variable checks against the analysis variables, and the refusals of
// root names and statement texts.
#include "quorvex_test_fixture.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

namespace kalv::imputation_bridge {
namespace {

// Variables are held as numbers, with a negative number for a recode variable: -2 is R2. The
// checks replace such a number by its position in the list of analysis variables, counted from 1.
class QuorvexChecksTest : public QuorvexCommandTest {
protected:
    // The analysis variables V3, V7 and R2, then the sub-list.
    void set_list(std::vector<int> sub_list) {
        QuorvexOptions& options = quorvex_options();
        options.variable_list = {3, 7, -2};
        options.variable_count = 3;
        options.variable_list.insert(options.variable_list.end(), sub_list.begin(), sub_list.end());
        options.list_end = static_cast<int>(options.variable_list.size());
    }
    // Collects the error lines without their seven-character prefix. They add up over a whole
    // test, so tests compare counts or expect the full list.
    std::vector<std::string> errors() const {
        std::vector<std::string> lines;
        for (const std::string& line : printed())
            if (line.starts_with(" ***** ")) lines.push_back(line.substr(7));
        return lines;
    }
};

TEST_F(QuorvexChecksTest, OneVariableBecomesItsPosition) {
    struct Case {
        int value;
        std::string_view name;
        int position;  // the value afterwards
        int status;
        std::string message;
    };
    // A 0 means no variable was named: it passes and stays 0. A variable that isn't found keeps
    // its number and returns -1. For example, 7 is second in the list 3, 7, -2 and becomes 2.
    const Case cases[] = {
        {7, "Dependent", 2, 0, ""},
        {-2, "Dependent", 3, 0, ""},
        {0, "Dependent", 0, 0, ""},
        {9, "Dependent", 9, -1, "Dependent variable 9 invalid or not available"},
        {-4, "Regression catergorical predictor", -4, -1,
         "Regression catergorical predictor variable R4 invalid or not available"},
        // The sign matters: V2 is not R2.
        {2, "ID", 2, -1, "ID variable 2 invalid or not available"},
    };
    set_list({});
    for (const Case& c : cases) {
        // Messages of earlier cases are still in the listing, so each case is judged by what it
        // adds.
        const std::size_t before = errors().size();
        int value = c.value;
        EXPECT_EQ(find_selected_variable(value, c.name), c.status) << c.value;
        EXPECT_EQ(value, c.position) << c.value;
        const std::vector<std::string> now = errors();
        if (c.message.empty()) {
            EXPECT_EQ(now.size(), before) << c.value;
        } else {
            ASSERT_EQ(now.size(), before + 1) << c.value;
            EXPECT_EQ(now.back(), c.message);
        }
    }
}

TEST_F(QuorvexChecksTest, SubListsBecomePositionsAndEveryMissingEntryIsReported) {
    // A 0 inside a sub-list, here between the terms of an interaction, is kept as 0, while 3 and 7
    // become positions 1 and 2.
    set_list({3, 0, 7});
    EXPECT_EQ(find_selected_variables(4, 3, "INTERACTION"), 0);
    EXPECT_EQ(entries(4, 3), (std::vector<int>{1, 0, 2}));

    set_list({7, 9, 8});
    // The search goes on after the first failure: 7 is still converted, 9 and 8 keep their
    // numbers, and each gets its own message. The abort flag isn't set here; the caller learns of
    // the failure from the return value.
    EXPECT_EQ(find_selected_variables(4, 3, "MEANS"), -1);
    EXPECT_EQ(entries(4, 3), (std::vector<int>{2, 9, 8}));
    EXPECT_EQ(errors(), (std::vector<std::string>{"MEANS variable 9 invalid or not available",
                                                  "MEANS variable 8 invalid or not available"}));
    EXPECT_FALSE(core::aborted());
}

// With no analysis variables even a 0 is reported, unlike in the test before.
TEST_F(QuorvexChecksTest, WithoutAnalysisVariablesEveryEntryIsReported) {
    QuorvexOptions& options = quorvex_options();
    options.variable_list = {3, 0};
    options.variable_count = 0;
    options.list_end = 2;
    EXPECT_EQ(find_selected_variables(1, 2, "TABLE"), -1);
    EXPECT_EQ(errors(), (std::vector<std::string>{"TABLE variable 3 invalid or not available",
                                                  "TABLE variable 0 invalid or not available"}));
}

TEST_F(QuorvexChecksTest, AVariableOfTwoTypesIsRefusedOnce) {
    set_list({5, 7});
    // Looks at two entries from position 4 on. V5 is new, while V7 already stands at position 2,
    // so there is one message and the run is aborted.
    reject_already_selected("CATV", 4, 2);
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(errors(), (std::vector<std::string>{"CATV variable 7 already included; can't be more than one type."}));
    // While the flag stands nothing is checked.
    set_list({3});
    // V3 is already at position 1 and would be refused, but the abort flag is still set, so the
    // count of messages stays at 1.
    reject_already_selected("COUNT", 4, 1);
    EXPECT_EQ(errors().size(), 1u);

    // V5 and R5 are different variables here (the duplicate check finds them).
    core::run_status().AbortFlag = false;
    // The flag has to be cleared first, or this check would pass without looking at anything.
    QuorvexOptions& options = quorvex_options();
    options.variable_list = {5, -5};
    options.variable_count = 1;
    reject_already_selected("CATV", 2, 1);
    EXPECT_FALSE(core::aborted());
}

TEST(QuorvexNames, RootNamesAreRefusedUnlessTheyNameOneRunsFiles) {
    const std::string invalid = "Invalid root name; use 1 to 24 letters, digits or underscores";
    const std::string step = "Root name may not end in a step name";
    const struct {
        std::string root;
        std::string refusal;
    } cases[] = {
        {"MYDATA", ""},
        {"SURVEY_2", ""},
        {"DATA", ""},
        {"wave_1_mult", ""},  // a step name needs the multiple's number
        {std::string(24, 'A'), ""},
        {std::string(25, 'A'), invalid},
        {"", invalid},
        {"MY*DATA", invalid},
        {"../x", invalid},
        {"MY DATA", invalid},
        {"SURVEY_DATA", step},
        {"s_mult2", step},
        {"A_Impute", step},
        {"A_DESCRIBE", step},
        {"A_regress", step},
        {"A_MULT12", step},
    };
    for (const auto& c : cases) EXPECT_EQ(root_name_refusal(c.root), c.refusal) << c.root;
}

// A semicolon or percent sign is refused outside double quotes and allowed within them. In the
// third text the quoted semicolon passes, but the percent sign after the closing quote does not.
TEST(QuorvexNames, StatementTextsMayNotEndTheSetupStatement) {
    EXPECT_EQ(statement_text_refusal("BOUNDS", "V1>0;RUN"), "BOUNDS may not contain ; or %");
    EXPECT_EQ(statement_text_refusal("RESTRICT", "V1>0%X"), "RESTRICT may not contain ; or %");
    EXPECT_EQ(statement_text_refusal("ESTIMATES", "V1 \"a;b\" %"), "ESTIMATES may not contain ; or %");
    EXPECT_EQ(statement_text_refusal("ESTIMATES", "V1 \"a;b%\""), "");
    EXPECT_EQ(statement_text_refusal("BOUNDS", "V3 >= 0, V4 <= 10"), "");
}

}  // namespace
}  // namespace kalv::imputation_bridge
