// Dialogs 195 to 197: the main parameters, one predictor set and one
// predefined split per showing, the statements logged for a saved run file,
// refused fields, help and cancel.
#include "search_test_fixture.h"

#include "core/dialogs/options_dialog.h"
#include "core/dialogs/prompt_state.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <gtest/gtest.h>

namespace kalv::regression {
namespace {

// Dialogs are answered in two ways: script() feeds commands such as "expect 195" or "press 1",
// while answer_in_terminal types raw text and returns what was shown. The tests then look at the
// run status, the logged statements or search_state().
class SearchDialogTest : public SearchCommandTest {
protected:
    // Each pair of V2 and V6 codes comes up four times, so V2 below 2 holds 40 cases and the rest
    // 60, both above the default MIN of 25. V7 is 1 or 3 in 24 cases each and 2 in the other 52.
    void SetUp() override {
        SearchCommandTest::SetUp();
        // 100 cases: V2 and V6 predictor codes 0-4, V7 a dependent code 1-3 that
        // depends on both, so that splits of 25 cases on each side exist.
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < 100; ++i) {
            const int v2 = i % 5;
            const int v6 = (i / 5) % 5;
            rows.push_back({static_cast<double>(v2), static_cast<double>(v6), 1.0 + (v2 >= 2) + (v6 >= 3)});
        }
        write_fixture({{2}, {6}, {7}}, cells(rows));
        // Makes the command take its parameters from the dialogs; ARunIsLoggedAndReplayed sets the
        // unit to the run file before its second run.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }

    // The statements after the command line and the filter line.
    static std::vector<std::string> logged() { return test_support::logged_statements(); }

    // Answers the dialogs from a terminal holding `input` (its end cancels
    // the dialog shown then); returns what the terminal showed.
    std::string answer_in_terminal(const std::string& input) {
        // Batch mode is turned off so that the dialogs are put to the terminal, which has to
        // outlive the command that reads from it.
        core::set_batch_mode(false);
        test_support::ScopedTerminalInput terminal;
        terminal.type(input);
        testing::internal::CaptureStderr();
        run_search_command();
        return testing::internal::GetCapturedStderr();
    }

    // The listing from the analysis type line on, without the page headers
    // (the job title is the run file's alone).
    std::vector<std::string> listing_from_analysis(std::size_t skip) const {
        // skip is the number of lines printed before the run of interest and may not exceed the
        // lines printed.
        std::vector<std::string> lines = printed();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skip));
        // Without the heading the result is empty. Two empty listings would compare equal, which
        // is why the caller first asserts that its listing has lines.
        const auto first = std::find(lines.begin(), lines.end(), " ANALYSIS TYPE: CHI");
        std::vector<std::string> listing;
        for (auto line = first; line != lines.end(); ++line)
            if (!line->starts_with(" Fri Jan  2 03:04:05 2026")) listing.push_back(*line);
        return listing;
    }
};

// The tests also play prefixes of this script: the first 11 entries end with the predictor set
// accepted, the first 18 with the predefined split accepted. Adding or removing an entry means
// adjusting those counts in ListDialogsNumberTheirShowings.
const std::vector<std::string> kChiRun = {
    "expect 195", "press Chi", "press Trace", "set 1911 V7/1,2,3", "press 1",
    "expect 196", "set 1129 V2,V6", "set 1952 4", "press Free", "set 1956 2", "press 1",
    "expect 196", "press 1563",
    "expect 197", "set 1972 1", "set 1973 V2", "set 1974 1,2", "press 1",
    "expect 197", "press 1563"};

TEST_F(SearchDialogTest, ARunIsLoggedAndReplayed) {
    script(kChiRun);
    run_search_command();
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    // The script leaves MIN, MAX, EXPL and OUTD alone, yet they are logged with the dialog's
    // defaults, so the saved run states its values outright.
    EXPECT_EQ(statements, (std::vector<std::string>{"ANALYSIS=CHI, PRINT=(TRAC) DEPV=V7/1,2,3 MIN=25 MAX=25 EXPL=.8 OUTD=5",
                                                    "VARS=V2,V6 CODES=4 F RANK=2", "GNUM=1 CODES=1,2 VAR=V2", "END"}));
    const SearchState& state = search_state();
    EXPECT_EQ(state.Options.Analysis, SearchAnalysis::Chi);
    EXPECT_EQ(state.Options.K, 3);
    EXPECT_TRUE(state.Options.Trace);
    ASSERT_EQ(state.predictor_count(), 2);
    EXPECT_EQ(state.predictor(1).Type, kFreePredictor);
    EXPECT_EQ(state.predictor(1).Rank, 2);
    ASSERT_EQ(state.PredefinedSplits.size(), 1u);
    EXPECT_EQ(state.PredefinedSplits[0].FirstCount, 2);
    const std::vector<std::string> from_dialogs = listing_from_analysis(0);
    ASSERT_FALSE(from_dialogs.empty());

    // The saved run file repeats the same run.
    const std::size_t before = printed().size();
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    std::vector<std::string> lines = {"Replayed"};
    lines.insert(lines.end(), statements.begin(), statements.end());
    run(lines);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(listing_from_analysis(before), from_dialogs);
    // One split, not two: the replay must not add to the list of the first run.
    EXPECT_EQ(search_state().PredefinedSplits.size(), 1u);
}

// A script that stops at an expect leaves that dialog unanswered, which writes it to standard
// error and sets the cancel flag. This makes the title of the second showing readable: after one
// accepted set it is "Predictor set 2".
TEST_F(SearchDialogTest, ListDialogsNumberTheirShowings) {
    std::vector<std::string> lines(kChiRun.begin(), kChiRun.begin() + 11);
    lines.push_back("expect 196");  // and nobody answers
    script(lines);
    testing::internal::CaptureStderr();
    run_search_command();
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Predictor set 2"), std::string::npos) << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);

    // DONE ends the sets only once one exists.
    core::run_status() = core::RunStatus{};
    // Pressing a disabled control ends the process with kDialogFailureExitCode, so this part needs
    // a death test, whose child process leaves the state of this one alone.
    EXPECT_EXIT(
        {
            script({"expect 195", "set 1911 V7", "press 1", "expect 196", "press 1563"});
            run_search_command();
        },
        testing::ExitedWithCode(platform::kDialogFailureExitCode), "control 1563 is disabled");

    core::run_status() = core::RunStatus{};
    lines.assign(kChiRun.begin(), kChiRun.begin() + 18);
    lines.push_back("expect 197");
    script(lines);
    testing::internal::CaptureStderr();
    run_search_command();
    shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Split 2"), std::string::npos) << shown;
}

TEST_F(SearchDialogTest, MainDialogOpensWithItsDefaults) {
    // Empty input ends at once, so the dialog is shown as it opens and then cancelled. In the
    // terminal form (*) marks the chosen button, [ ] a box left off, and a number with brackets a
    // field and its value.
    const std::string shown = answer_in_terminal("");
    for (const char* control : {"(*) Means", "( ) Regression", "(*) No dictionary", "[ ] Trace", "[ ] Tree diagram",
                                "1911 []", "1914 [25]", "1915 [25]", "1916 [.8]", "1919 [5]", "1187 []"})
        EXPECT_NE(shown.find(control), std::string::npos) << control << "\n" << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);
}

TEST_F(SearchDialogTest, FieldsThatDoNotReadAreMarked) {
    struct Case {
        std::string input;
        std::string marked;
    };
    // Each input names a field by its number with the new text, then an empty line submits the
    // dialog. The refused field comes back with a question mark before its text, and the end of
    // the input cancels that second showing.
    const Case cases[] = {
        {"1911 V7\n1914 abc\n\n", "1914 [?abc]"},
        // MAX must lie in 1..9997; blank would size the split table at 0 (mend).
        {"1911 V7\n1915\n-\n\n", "1915 [?]"},  // the field entered and cleared
        {"1911 V7\n1915 9998\n\n", "1915 [?9998]"},
        {"1911 V7\n1187 W\n\n", "1187 [?W]"},
    };
    for (const Case& c : cases) {
        // The previous input left the cancel flag set, which would otherwise satisfy the check
        // below by itself.
        core::run_status() = core::RunStatus{};
        const std::string shown = answer_in_terminal(c.input);
        EXPECT_NE(shown.find(c.marked), std::string::npos) << c.input << "\n" << shown;
        EXPECT_TRUE(core::run_status().CancelFlag) << c.input;
    }
}

TEST_F(SearchDialogTest, BlankFieldsAreLoggedWithTheValuesTheRunUses) {
    // The three blanked fields of dialog 195 are logged as 0, while the untouched MAX keeps its
    // 25. The blank code and rank fields of dialog 196 are left out of the statement altogether.
    script({"expect 195", "set 1911 V7", "set 1914 ", "set 1916 ", "set 1919 ", "press Trace", "press 1",
            "expect 196", "set 1129 V2", "set 1956 ", "press 1", "expect 196", "press 1563",
            "expect 197", "press 1563"});
    run_search_command();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"ANALYSIS=MEANS, PRINT=(TRAC) DEPV=V7 MIN=0 MAX=25 EXPL=0 OUTD=0",
                                                  "VARS=V2 M", "END"}));
    const SearchOptions& o = search_state().Options;
    // The MIN=0 of the log is raised to 2 for the run.
    EXPECT_EQ(o.MinCases, 2);
    EXPECT_EQ(o.OutlierDistance, 0.0);
    // No threshold.
    EXPECT_EQ(o.Threshold, 0.0);
    // A blank rank is the default, as a statement without RANK= has it.
    EXPECT_EQ(search_state().predictor(1).Rank, 1);
}

TEST_F(SearchDialogTest, RefusedOptionsShowTheDialogAgain) {
    core::set_batch_mode(false);
    testing::internal::CaptureStderr();
    // Each "answer 1" dismisses an error box, after which the same dialog is expected again. The
    // refusals are, in turn, a listed dependent under the default Means, a code of 100, and group
    // 2 named as the first split.
    script({"expect 195", "set 1911 V7/1,2,3", "press 1", "answer 1",
            "expect 195", "set 1911 V7/1,2,3", "press Chi", "press 1",
            "expect 196", "set 1129 V2", "set 1952 100", "press 1", "answer 1",
            "expect 196", "set 1129 V2", "set 1952 4", "press 1",
            "expect 196", "press 1563",
            "expect 197", "set 1972 2", "set 1973 V2", "set 1974 1", "press 1", "answer 1",
            "expect 197", "set 1972 1", "set 1973 V2", "set 1974 1,2", "press 1",
            "expect 197", "press 1563"});
    run_search_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(core::aborted()) << shown;
    for (const char* message : {"ERROR: This dependent variable requires CHI-Square or TAU",
                                "ERROR: Predictor code outside valid range: 100", "ERROR: Error in group specification"})
        EXPECT_NE(shown.find(message), std::string::npos) << message << "\n" << shown;
    // Just the accepted answers are logged: neither the code 100 nor group 2 leaves a statement
    // behind.
    EXPECT_EQ(logged(), (std::vector<std::string>{"ANALYSIS=CHI, DEPV=V7/1,2,3 MIN=25 MAX=25 EXPL=.8 OUTD=5",
                                                  "VARS=V2 CODES=4 M RANK=1", "GNUM=1 CODES=1,2 VAR=V2", "END"}));
}

TEST_F(SearchDialogTest, HelpAndCancel) {
    testing::internal::CaptureStderr();
    script({"expect 195", "press HELP", "expect 195", "press 2"});
    run_search_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    // The page (or "No help page for SEARCH" without one) in the help box.
    EXPECT_NE(shown.find("Help: "), std::string::npos) << shown;
    EXPECT_EQ(core::prompt_state().HelpTopic, "SEARCH");
    EXPECT_TRUE(core::run_status().CancelFlag && core::aborted());

    // Here cancel comes after earlier dialogs were accepted, once at the second predictor set and
    // once at the predefined split, when the command already holds parameters.
    const std::vector<std::vector<std::string>> cancels = {
        {"expect 195", "set 1911 V7", "press 1", "expect 196", "press 2"},
        {"expect 195", "set 1911 V7", "press 1", "expect 196", "set 1129 V2", "press 1", "expect 196",
         "press 1563", "expect 197", "press 2"},
    };
    for (const std::vector<std::string>& lines : cancels) {
        core::run_status() = core::RunStatus{};
        script(lines);
        run_search_command();
        EXPECT_TRUE(core::run_status().CancelFlag && core::aborted()) << lines.back();
        // The input must not stay assigned after a cancel, however far the dialogs had got.
        EXPECT_EQ(search_state().InputSet, 0);
    }
}

}  // namespace
}  // namespace kalv::regression
