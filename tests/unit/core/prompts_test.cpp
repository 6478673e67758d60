/*
 * Checks the prompts that ask for replacement text, a file name or a help page by driving them
 * without a user. A test writes a short script of dialog numbers, field values and button presses,
 * calls the prompt, then compares the returned button, the string passed in and out, and the
 * shared prompt state. With neither script nor terminal, the prompts give up at once and leave
 * their words on standard error, which several tests capture. Settings, session and prompt state
 * are shared by the whole process, so they are reset before each test, and a script has to be
 * installed before the call that consumes it.
 */
#include "core/dialogs/prompts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/dialogs/prompt_state.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "support/scratch_directory.h"
#include "support/terminal_input.h"

namespace kalv::core {
namespace {

// Gives each test the same start: no script, no terminal, batch mode off. A test that installs
// nothing therefore gets the "nobody answers" behaviour.
class PromptsTest : public ::testing::Test {
protected:
    // The accessors return references to state that outlives a test, so assigning fresh objects is
    // what keeps a help topic or file filter left by one test out of the next.
    void SetUp() override {
        prompt_state() = PromptState{};
        session_settings() = SessionSettings{};
        // The trailing slash matters: the browse tests expect the directory and a relative name to
        // be joined as they stand, "/home/user/data/" and "scores.csv" giving
        // "/home/user/data/scores.csv".
        session_settings().DataDirectory = "/home/user/data/";
        session_state() = SessionState{};
        // The help tests rely on this name: the topic "%SETKEY" and an empty topic both resolve to
        // the current command.
        session_state().CurrentCommandName = "USTATS";
        set_batch_mode(false);
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
    }
    // Batch mode and the script are set outside the fixture, so they would otherwise leak into
    // whatever test runs next.
    void TearDown() override {
        set_batch_mode(false);
        platform::use_dialog_script("");
    }

    // Answers the next dialogs from `lines`.
    void script(const std::string& lines) {
        const std::string path = scratch_.file("dialogs.txt");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed over. A named stream could still hold the text in its
        // buffer at that point.
        std::ofstream(path) << lines;
        platform::use_dialog_script(path);
    }

    // GoogleTest builds a new fixture object for each test, so each has its own directory object.
    // Calling script() twice in one test overwrites the same dialogs.txt.
    test_support::ScratchDirectory scratch_{"kalv-prompts"};
};

// Whether a prompt shown now gets an answer: a dialog script answers while
// it has an action left, a terminal always, nobody without either. The look
// over a run asks this before the run, which asks it again at the prompt.
TEST_F(PromptsTest, APromptGetsNoAnswerFromNobodyOrAnEndedScript) {
    struct Case {
        const char* script;  // nullptr: none
        bool terminal;
        bool unanswered;
    };
    // The comment-only script is paired with a terminal and still counts as unanswered: once a
    // script is installed it decides alone, and the terminal is no fallback for it.
    const Case cases[] = {
        {nullptr, false, true},
        {nullptr, true, false},
        {"", false, true},
        {"# only a comment\n", true, true},
        {"expect 123\npress 1\n", false, false},
    };
    for (const Case& c : cases) {
        platform::set_terminal_input_for_testing(c.terminal);
        if (c.script != nullptr) {
            script(c.script);
        } else {
            // Removes the script altogether, which differs from installing an empty file: with a
            // terminal, no script means an answer, while a script without actions means none.
            platform::use_dialog_script("");
        }
        EXPECT_EQ(prompt_gets_no_answer(), c.unanswered) << (c.script ? c.script : "no script") << c.terminal;
    }
    // TearDown does not reset this flag, so the test puts it back itself.
    platform::set_terminal_input_for_testing(false);
}

TEST_F(PromptsTest, ChooseFileFilterByUnitOrFileName) {
    struct Case {
        const char* name;
        int previous;
        int expected;
    };
    // The previous index differs from the expected one wherever a name should match, so a match
    // can't be confused with the fallback. "DICT.DAT" fits both dictionaries (1) and data files
    // (2) and ends at 2, because the later test wins.
    const Case cases[] = {
        {"DICTIN", 8, 1},
        {"x.dic", 8, 1},
        {"DATAIN", 1, 2},
        {"CSV FILE", 1, 3},
        {"BOOK.XLSX", 1, 4},
        {"JOB.RUN", 1, 5},
        {"MATIN", 1, 6},
        {"CORR.MTX", 1, 6},
        {"/home/user/survey.por", 1, 7},
        {"SPSS", 1, 7},
        {"TEXTFILE", 1, 8},
        {"BATCH", 1, 8},
        {"SCORES", 5, 5},   // nothing applies: the previous index stays
        {"", 3, 3},
        // Later tests override earlier ones.
        {"DICT.DAT", 1, 2},
        {"MATRIX.CSV", 1, 6},
        {"RUN.XLS", 1, 5},
        {"OLD.XLS CSV", 1, 4},
        {"MATIN.RUN", 1, 6},
        {"SPSS MATRIX", 1, 7},
        {"DATA.POR", 1, 7},
        {"ALL MATRICES.POR", 1, 8},
    };
    for (const Case& c : cases) {
        // The stored index is an input as well as a result: "SCORES" matches nothing and returns
        // the 5 placed here.
        prompt_state().ChosenFileFilter = c.previous;
        EXPECT_EQ(choose_file_filter(c.name), c.expected) << c.name;
        EXPECT_EQ(prompt_state().ChosenFileFilter, c.expected) << c.name;
    }
}

// "SCORES" matches no filter, so the 1 comes from the freshly reset prompt state.
TEST_F(PromptsTest, ChosenFileFilterStartsAtDictionaries) {
    EXPECT_EQ(choose_file_filter("SCORES"), 1);
}

TEST_F(PromptsTest, ReplacementPromptOkReturnsTheTextWithoutTrailingBlanks) {
    script("expect 123\nset 1081 VARS=1-3 ND=4\npress 1\n");
    std::string text = "VARS=1-3 NX=4        ";
    EXPECT_EQ(prompt_replacement("NX is not a valid keyword", "Please enter replacement(s)", text, "%SETKEY"),
              platform::kOk);
    // The string is both the initial field content and the answer. It comes back at its new
    // length, not padded to the length it had with its blanks.
    EXPECT_EQ(text, "VARS=1-3 ND=4");
}

// Cancel still overwrites the caller's text, so a caller that wants the old statement back must
// keep a copy. The file name box behaves differently and leaves the name alone on Cancel.
TEST_F(PromptsTest, ReplacementPromptReadsTheFieldBackOnCancel) {
    script("expect 123\nset 1081 P=CODE\npress 2\n");
    std::string text = "P=DI P=XX";
    EXPECT_EQ(prompt_replacement("XX is invalid after P", "Please enter replacement(s)", text, "%SETKEY"),
              platform::kCancel);
    EXPECT_EQ(text, "P=CODE");
}

// A message of blanks counts as no message, which selects dialog 131 instead of 123. The script
// leaves the field untouched, yet the trailing blanks of the text are still dropped.
TEST_F(PromptsTest, ReplacementPromptWithoutMessageUsesTheOptionsBox) {
    script("expect 131\npress 1\n");
    std::string text = "VARS=ALL  ";
    EXPECT_EQ(prompt_replacement("    ", "Enter options", text, "USTATS"), platform::kOk);
    EXPECT_EQ(text, "VARS=ALL");
}

// The script presses the button by its caption, which works because the request ends in "or END".
// The caller sees an ordinary kCancel and needs no separate case for END.
TEST_F(PromptsTest, PromptEndingOrEndOffersAnEndButtonThatCancels) {
    script("expect 123\npress END\n");
    std::string text = "AGE GT 3O";
    EXPECT_EQ(prompt_replacement("Filter error", "Correct the filter or END", text, "Filters"),
              platform::kCancel);
    EXPECT_EQ(text, "AGE GT 3O");
}

TEST_F(PromptsTest, PromptEndingOrEndIsShownWithOrPressEnd) {
    // The script ends with the box open: standard error says so, then shows its texts.
    script("expect 123\n");
    std::string text = "AGE GT 3O";
    ::testing::internal::CaptureStderr();
    const int button = prompt_replacement("Filter error", "Correct the filter or END", text, "Filters");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(button, platform::kCancel);
    // The first line names the script by file name only, without its scratch path. In the second,
    // "or END" from the request has become "or press END".
    EXPECT_EQ(shown, "the dialog script dialogs.txt ended before OK was pressed in dialog 123 (ERROR)\n"
                     "ERROR: Filter error Correct the filter or press END\n");
}

// Pressing a missing control ends the whole process, so the call runs as a death test, where the
// exit code and the message can be checked without stopping the other tests.
TEST_F(PromptsTest, PromptNotEndingOrEndIsShownAsGiven) {
    script("expect 123\npress END\n");
    std::string text = "X";
    // No button is captioned END, so the script cannot press it.
    EXPECT_EXIT(prompt_replacement("Error", "Please enter replacement(s)", text, ""),
                ::testing::ExitedWithCode(platform::kDialogFailureExitCode), "no control \"END\"");
}

TEST_F(PromptsTest, HelpShowsTheKeywordErrorBoxThenThePromptWithTheEditedText) {
    // Help does not end the prompt: dialog 123 gives way to the keyword error box 138 and then
    // returns. The second showing only presses OK, so the expected text proves that the edit made
    // before Help was carried over.
    script(
        "expect 123\n"
        "set 1081 VARS=1-3 W=2\n"
        "press 1006\n"
        "expect 138\n"
        "press 1\n"
        "expect 123\n"
        "press 1\n");
    std::string text = "VARS=1-3 BADWORD=1";
    EXPECT_EQ(prompt_replacement("BADWORD is not a valid keyword", "Please enter replacement(s)", text,
                                 "%SETKEY"),
              platform::kOk);
    EXPECT_EQ(text, "VARS=1-3 W=2");
    EXPECT_EQ(prompt_state().HelpTopic, "USTATS");
}

TEST_F(PromptsTest, HelpRefillsTheFieldUpToTheLengthTheTextHadAtTheCall) {
    script(
        "expect 123\n"
        "set 1081 P=CODE\n"
        "press 1006\n"
        "expect 138\n"
        "press 1\n"
        "expect 123\n"
        "press 1\n");
    // The text has four characters at the call, so "P=CODE" is cut to "P=CO" when the field is
    // refilled after Help. The preceding test avoids the cut, as its 12-character edit fits within
    // the original 18.
    std::string text = "P=DI";
    EXPECT_EQ(prompt_replacement("Error", "Please enter replacement(s)", text, "%SETKEY"), platform::kOk);
    EXPECT_EQ(text, "P=CO");
}

TEST_F(PromptsTest, HelpWithAnotherTopicShowsNoKeywordErrorBox) {
    // No "expect 138" stands between the two showings of 131: the keyword error box belongs to the
    // topic "%SETKEY", and other topics go straight to their help page.
    script("expect 131\npress 1006\nexpect 131\npress 2\n");
    std::string text = "AGE GT 30";
    EXPECT_EQ(prompt_replacement("", "Enter options", text, "Filters"), platform::kCancel);
    EXPECT_EQ(prompt_state().HelpTopic, "Filters");
}

// With neither script nor terminal the prompt must not wait for input. It returns kCancel with the
// text unchanged, and the report on standard error is the only trace.
TEST_F(PromptsTest, ReplacementPromptWithoutAnyoneToAnswerCancelsAtOnce) {
    std::string text = "VARS=1-3 NX=4";
    ::testing::internal::CaptureStderr();
    const int button = prompt_replacement("NX is not a valid keyword", "Please enter replacement(s)", text,
                                          "%SETKEY");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(button, platform::kCancel);
    EXPECT_EQ(text, "VARS=1-3 NX=4");
    // What is wrong and the statement, not the request to correct it.
    EXPECT_EQ(shown, "***** NX is not a valid keyword\n      VARS=1-3 NX=4\n");
}

// Batch mode alone does not suppress the prompt; what counts is whether something can answer, and
// here the script does.
TEST_F(PromptsTest, ReplacementPromptIsShownInBatchToo) {
    set_batch_mode(true);
    script("expect 123\nset 1081 ND=2\npress 1\n");
    std::string text = "ND=X";
    EXPECT_EQ(prompt_replacement("Error", "Please enter replacement(s)", text, "%SETKEY"), platform::kOk);
    EXPECT_EQ(text, "ND=2");
}

// A label selects dialog 199. The typed name is returned as entered, without the data directory in
// front, unlike a name that comes from Browse.
TEST_F(PromptsTest, FileNameBoxWithLabelTakesTheNewName) {
    script("expect 199\nset 1550 ages.dic\npress 1\n");
    std::string name = "/home/user/data/age.dic";
    EXPECT_EQ(ask_file_name("/home/user/data/age.dic does not exist", "Enter a new file name for DICTIN", name),
              platform::kOk);
    EXPECT_EQ(name, "ages.dic");
}

TEST_F(PromptsTest, FileNameBoxShowsLabelMessageAndDataDirectory) {
    script("expect 199\n");  // a script that ends leaves the box's texts on standard error
    std::string name = "old.dat";
    ::testing::internal::CaptureStderr();
    const int button = ask_file_name("old.dat does not exist", "Enter a new file name for DATAIN", name);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(button, platform::kCancel);
    EXPECT_EQ(name, "old.dat");
    // Skips the first line, the notice that the script ended, to compare just the box's own texts.
    // If there were no newline, npos + 1 would wrap to 0 and the whole output would be compared.
    EXPECT_EQ(shown.substr(shown.find('\n') + 1),
              "File: old.dat does not exist Enter a new file name for DATAIN /home/user/data/\n");
}

TEST_F(PromptsTest, FileNameBoxWithoutAnyoneToAnswerReportsOnlyItsLabel) {
    struct Case {
        const char* label;
        const char* shown;
    };
    const Case cases[] = {
        {"old.dat is a directory", "***** old.dat is a directory\n"},
        {"  ", ""},  // a blank label follows a failure reported already
    };
    // Both cases cancel and keep the name; they differ only in the report, so a blank label must
    // print nothing at all, not even the leading stars.
    for (const Case& c : cases) {
        std::string name = "old.dat";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ask_file_name(c.label, "Enter a new file name for DATAIN", name), platform::kCancel);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.shown);
        EXPECT_EQ(name, "old.dat");
    }
}

// A label of blanks selects dialog 208. The script's "other.run" is discarded on Cancel, but the
// file filter has already been set to 5 and stays so.
TEST_F(PromptsTest, FileNameBoxWithoutLabelKeepsTheNameOnCancel) {
    script("expect 208\nset 1550 other.run\npress 2\n");
    std::string name = "USTATS.RUN";
    EXPECT_EQ(ask_file_name("   ", "Enter the name for the runfile:", name), platform::kCancel);
    EXPECT_EQ(name, "USTATS.RUN");
    EXPECT_EQ(prompt_state().ChosenFileFilter, 5);
}

// A name of blanks becomes an empty field, and OK returns it as an empty string, so callers can
// meet kOk together with no name.
TEST_F(PromptsTest, FileNameBoxStartsBlankForABlankName) {
    script("expect 208\npress 1\n");
    std::string name = "   ";
    EXPECT_EQ(ask_file_name("", "Enter file name for DATAIN: ", name), platform::kOk);
    EXPECT_EQ(name, "");
}

TEST_F(PromptsTest, FileNameBoxChoosesTheFilterByLabelThenMessage) {
    // The label alone would choose data files; the message names the unit.
    std::string name = "mydata.dic";
    ::testing::internal::CaptureStderr();
    // Nobody answers these calls and their results are ignored: the filter is chosen even when the
    // box is cancelled at once.
    ask_file_name("mydata.dic does not exist", "Enter a new file name for DICTIN", name);
    EXPECT_EQ(prompt_state().ChosenFileFilter, 1);
    // Starts from the 1 left by the call above, so the 3 must come from this message. Its ".CSV"
    // decides, although "Excel" appears as well.
    ask_file_name("", "Enter the output file name (use .CSV suffix for Excel file):", name);
    EXPECT_EQ(prompt_state().ChosenFileFilter, 3);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(PromptsTest, BrowseFillsTheFileNameBox) {
    // The first "press 1" closes the browse dialog 900, the second the file name box beneath it.
    // Field 1550 is filled in the inner dialog, and its answer reaches the outer box with the data
    // directory in front.
    script(
        "expect 199\n"
        "press Browse\n"
        "expect 900\n"
        "set 1550 survey/wave1.dic\n"
        "press 1\n"
        "press 1\n");
    std::string name = "wave0.dic";
    EXPECT_EQ(ask_file_name("wave0.dic does not exist", "Enter a new file name for DICTIN", name), platform::kOk);
    EXPECT_EQ(name, "/home/user/data/survey/wave1.dic");
}

// Cancelling the browse dialog returns to the file name box rather than ending it. The entered
// "other.dat" is dropped, and the later OK returns the name the box started with.
TEST_F(PromptsTest, BrowseCancelledKeepsTheName) {
    script(
        "expect 208\n"
        "press 1549\n"
        "expect 900\n"
        "set 1550 other.dat\n"
        "press 2\n"
        "press 1\n");
    std::string name = "first.dat";
    EXPECT_EQ(ask_file_name("", "Enter file name for DATAIN: ", name), platform::kOk);
    EXPECT_EQ(name, "first.dat");
}

TEST_F(PromptsTest, BrowseAnswerIsRelativeToTheDataDirectory) {
    struct Case {
        const char* script;
        const char* expected;
    };
    // An absolute path is kept as it is. An empty result stands for both Cancel and OK with
    // nothing entered, so a caller can't tell them apart.
    const Case cases[] = {
        {"expect 900\nset 1550 scores.csv\npress 1\n", "/home/user/data/scores.csv"},
        {"expect 900\nset 1550 /tmp/scores.csv\npress 1\n", "/tmp/scores.csv"},
        {"expect 900\npress 1\n", ""},
        {"expect 900\nset 1550 scores.csv\npress 2\n", ""},
    };
    for (const Case& c : cases) {
        script(c.script);
        EXPECT_EQ(browse_for_file(), c.expected) << c.script;
    }
}

TEST_F(PromptsTest, BrowseListsTheChosenFilter) {
    // Has to come before browsing, which takes its title and patterns from the stored filter;
    // "MATIN" selects 6, the matrix files.
    choose_file_filter("MATIN");
    test_support::ScopedTerminalInput terminal;
    // A bare newline is an empty answer, so the call returns an empty string instead of waiting
    // for more input.
    terminal.type("\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(browse_for_file(), "");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // Searches for the heading rather than comparing the whole output, since other text may
    // surround it on the terminal.
    EXPECT_NE(shown.find("== ASSIGN FILES ==\nMATRIX FILES (*.MTX;*.MAT) in /home/user/data/\n"), std::string::npos)
        << shown;
}

TEST_F(PromptsTest, CommandHelpTopics) {
    struct Case {
        const char* command;
        const char* topic;
        const char* script;
        const char* expected_topic;
    };
    // The scripts answer dialog 138 just where "%SETKEY" brings it up. An empty topic also falls
    // back to the command but shows no such box, and a command without a differently named page,
    // such as "XYZZY", is used unchanged.
    const Case cases[] = {
        {"USTATS", "%SETKEY", "expect 138\npress 1\n", "USTATS"},
        {"USTATS", "", "", "USTATS"},
        {"USTATS", "Filters", "", "Filters"},
        {"USTATS", "RECODE", "", "RECODE"},
        // A command's page named otherwise than the command.
        {"LOGIT_LINEAR", "%SETKEY", "expect 138\npress 1\n", "LOGLINEAR"},
        {"MONANOVA", "", "", "CONJOINT"},
        {"FIXDICT", "", "", "FIXDATA"},
        {"XYZZY", "", "", "XYZZY"},
    };
    for (const Case& c : cases) {
        session_state().CurrentCommandName = c.command;
        // Installed even when empty, so that no script from the previous case remains.
        script(c.script);
        ::testing::internal::CaptureStderr();
        show_command_help(c.topic);
        // No help pages ship with the tests: the viewer's box names the topic,
        // and no other box is left unanswered.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("Help: No help page for ") + c.expected_topic + "\n")
            << c.topic;
        EXPECT_EQ(prompt_state().HelpTopic, c.expected_topic) << c.topic;
    }
}

// No script is installed, so both boxes write their texts to standard error. The comparison is
// exact, spacing included, and also fixes the order: the keyword error first, then the help page.
TEST_F(PromptsTest, KeywordErrorBoxKeepsTheSystemsWording) {
    ::testing::internal::CaptureStderr();
    show_command_help("%SETKEY");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Keyword error: One or more keyword errors were detected in your last last control statement.  "
              "This may be because you mispelled a keyword, specified an undefined or inappropriate option, "
              "omitted a required keyword, or committed a syntax error. To  correct these errors, enter new "
              "keywords or delete them and press RETURN to ignore the keywords flagged as errors.  If you "
              "CANCEL, control will return to the command prompt screen and a new Kalvenstat command may be "
              "issued. If a syntax error has occurred, you must re-enter ALL keywords which appear on the "
              "current line in the dialog box.\n"
              "Help: No help page for USTATS\n");
}

}  // namespace
}  // namespace kalv::core
