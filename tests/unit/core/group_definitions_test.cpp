#include "core/options/group_definitions.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kalv::core {
namespace {

// Errors go to a print file (batch, so no box waits).
class GroupDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        run_status() = RunStatus{};
        listing_state() = ListingState{};
        session_settings() = SessionSettings{};
        session_state() = SessionState{};
        session_state().StatementSourceUnit = kMainRunfileSource;
        shared_text() = SharedTextBuffers{};
        group_definition_state() = GroupDefinitionState{};
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
        set_batch_mode(true);
        // Appended to, so written in place: the tests read it while it is open.
        ASSERT_TRUE(open_print_file(scratch_.file("print.lst"), true));
        listing_state().OutputUnit = kPrintFileUnit;
    }
    void TearDown() override {
        close_print_file();
        set_batch_mode(false);
    }

    std::string printed() const { return test_support::read_file(scratch_.file("print.lst")); }

    // Parses `text` into the session's definition; true when it was accepted.
    bool parse(std::string text) {
        variable_ = -99;
        groups_ = -99;
        bool error = true;
        parse_group_definition(definition(), text, variable_, groups_, error);
        return !error;
    }
    GroupDefinition& definition() { return group_definition_state().Definition; }

    test_support::ScratchDirectory scratch_{"kalv-groups"};
    int variable_ = 0;
    int groups_ = 0;
};

// "1/2/.../n" or "1,2,...,n".
std::string numbers(int n, char separator) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) text += separator;
        text += std::to_string(i);
    }
    return text;
}

TEST_F(GroupDefinitionTest, FindsTheGroupOfEachValue) {
    struct Case {
        std::string text;
        int variable;
        int groups;
        std::vector<std::pair<int, int>> value_groups;  // value, expected group
        std::vector<std::string> labels;                // of groups 1, 2, ...
    };
    const Case cases[] = {
        {"V3=1$One/2$Two", 3, 2, {{1, 1}, {2, 2}, {3, 0}}, {"One", "Two"}},
        {"V5=1$Small car/2$Large car", 5, 2, {{1, 1}, {2, 2}}, {"Small car", "Large car"}},
        {"V2=5-1", 2, 1, {{0, 0}, {1, 1}, {3, 1}, {5, 1}, {6, 0}}, {""}},
        {"V4=1,2/3-4", 4, 2, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 0}}, {"", ""}},
        {"v7=10", 7, 1, {{10, 1}, {7, 0}}, {""}},
        {"R2=1/2", -2, 2, {{1, 1}, {2, 2}}, {"", ""}},
        {"V1=-5--1/0", 1, 2, {{-6, 0}, {-5, 1}, {-3, 1}, {-1, 1}, {0, 2}}, {"", ""}},
        // The first match wins; a label runs to the next '/'.
        {"V1=1-9$Low/5$Five,9", 1, 2, {{5, 1}, {9, 1}}, {"Low", "Five,9"}},
        // A label keeps its case and is cut to 24 characters.
        {"V1=1$abcdefghijklmnopqrstuvwxyz", 1, 1, {{1, 1}}, {"abcdefghijklmnopqrstuvwx"}},
        // Runs of blanks shrink to one; blanks before commas and at the start go.
        {"   V6=1 ,  2/3$  Old   people", 6, 2, {{2, 1}, {3, 2}}, {"", " Old people"}},
        {"V1=-32767/32767", 1, 2, {{-32767, 1}, {32767, 2}}, {"", ""}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(parse(c.text)) << c.text;
        EXPECT_EQ(variable_, c.variable) << c.text;
        EXPECT_EQ(definition().Variable, c.variable) << c.text;
        EXPECT_EQ(groups_, c.groups) << c.text;
        for (const auto& [value, group] : c.value_groups)
            EXPECT_EQ(find_value_group(value, definition()), group) << c.text << " value " << value;
        for (std::size_t g = 0; g < c.labels.size(); ++g)
            EXPECT_EQ(get_group_label(static_cast<int>(g) + 1, definition()), c.labels[g]) << c.text;
    }
    EXPECT_TRUE(printed().empty());
}

TEST_F(GroupDefinitionTest, RangeIsStoredLowThenHigh) {
    ASSERT_TRUE(parse("V2=5-1"));
    ASSERT_EQ(definition().ValueCount, 2);
    EXPECT_EQ(definition().Values[0], 1);
    EXPECT_EQ(definition().Values[1], 5);
    EXPECT_EQ(definition().Separators[0], '/');
    EXPECT_EQ(definition().Separators[1], '-');

    ASSERT_TRUE(parse("V4=1,2/3-4"));
    ASSERT_EQ(definition().ValueCount, 4);
    EXPECT_EQ(std::string(definition().Separators.data(), 4), "/0/-");
}

TEST_F(GroupDefinitionTest, KeepsTheSqueezedTextAndBlanksUnusedLabels) {
    ASSERT_TRUE(parse("V3=1$One/2$Two"));
    std::string text = "  v5=1 ,2/3";
    bool error = true;
    parse_group_definition(definition(), text, variable_, groups_, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(text, "V5=1,2/3");
    EXPECT_EQ(get_group_definition_text(), "V5=1,2/3");
    // The labels of the earlier definition are gone.
    EXPECT_EQ(get_group_label(1, definition()), "");
    EXPECT_EQ(get_group_label(2, definition()), "");
    EXPECT_EQ(get_group_label(0, definition()), "");
    EXPECT_EQ(get_group_label(26, definition()), "");
}

TEST_F(GroupDefinitionTest, LimitsOf25GroupsAnd126Values) {
    EXPECT_TRUE(parse("V1=" + numbers(25, '/')));
    EXPECT_EQ(groups_, 25);
    EXPECT_EQ(find_value_group(25, definition()), 25);
    EXPECT_TRUE(parse("V1=" + numbers(126, ',')));
    EXPECT_EQ(groups_, 1);
    EXPECT_EQ(definition().ValueCount, 126);
    EXPECT_TRUE(printed().empty());

    // The message is longer than a printed line; the box shows all of it
    // (on standard error when nobody can answer).
    set_batch_mode(false);
    const std::string too_many = "\nToo many values (> 126) or repetitions/groups (>25)";
    for (const std::string& text : {"V1=" + numbers(26, '/'), "V1=" + numbers(127, ',')}) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(parse(text));
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find(too_many), std::string::npos) << shown;
    }
}

TEST_F(GroupDefinitionTest, FaultsAreReportedWithWhereTheyWereFound) {
    struct Case {
        std::string text;
        std::string message;  // after "Error in repetition/group definition: "
    };
    const Case cases[] = {
        {"V3 =1", "V3 =1 near V3 =1\nInvalid variable number"},
        {"VX=1", "VX=1 near VX=1\nInvalid variable number"},
        {"X3=1", "X3=1 near X3=1\nMissing or invalid variable number"},
        {"V=1", "V=1 near V=1\nMissing or invalid variable number"},
        {"V3", "V3 near V3\nMissing or invalid variable number"},
        {"", " near\nMissing or invalid variable number"},  // printed lines lose trailing blanks
        {"V3=", "V3= near =\nNo variable categories found"},
        {"V3=1 2/3", "V3=1 2/3 near =1 2/3\nMissing or invalid category value"},
        {"V3=1,,2", "V3=1,,2 near ,,2\nMissing or invalid category value"},
        {"V3=1/40000", "V3=1/40000 near /40000\nMissing or invalid category value"},
        {"V3=1/-32768", "V3=1/-32768 near /-3276\nMissing or invalid category value"},
        {"V3=A", "V3=A near =A\nMissing or invalid category value"},
        {"V3=$One", "V3=$One near =$One\nMissing or invalid category value"},
        // A range after a range's upper end has no reason of its own.
        {"V3=1-5-9", "V3=1-5-9 near -5-9"},
    };
    for (const Case& c : cases) {
        close_print_file();
        std::filesystem::remove(scratch_.file("print.lst"));
        ASSERT_TRUE(open_print_file(scratch_.file("print.lst"), true));
        EXPECT_FALSE(parse(c.text)) << c.text;
        EXPECT_EQ(variable_, -99) << c.text;
        EXPECT_EQ(groups_, -99) << c.text;
        // The reason prints on a line of its own.
        std::string message = c.message;
        if (const size_t brk = message.find('\n'); brk != std::string::npos)
            message.replace(brk, 1, "\r\n ");
        const std::string expected =
            " ***** Error in repetition/group definition: " + message + "\r\n";
        EXPECT_NE(printed().find(expected), std::string::npos) << c.text << "\n" << printed();
    }
}

}  // namespace
}  // namespace kalv::core
