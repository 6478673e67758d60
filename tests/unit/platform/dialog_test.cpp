/*
 * Shows dialogs and message boxes with no person present and checks what they return, what their
 * controls hold and what they write to standard error. A test first picks where answers come from
 * (a script file, a string standing in for the terminal, or nothing), then builds a Dialog, fills
 * its lists and callbacks, and calls show(), which takes answers until the dialog ends or they run
 * out. The input source, batch mode, terminal size, listeners and registered dialogs are state of
 * the whole process: the fixture resets the source and batch mode around a test, while a test that
 * sets a size or a message listener puts it back itself. Mistakes that stop the program are run as
 * death tests, in a child process.
 */
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/dialogs/unattended.h"
#include "platform/terminal/session_mode.h"
#include "platform/terminal/terminal_screen.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "resources/common_controls.h"
#include "resources/core_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;
using resources::ControlDefinition;
using resources::ControlKind;
using resources::DialogDefinition;
using resources::common::kHelpButton;
using resources::more::kMoreDialog;

// The test dialogs are numbered from 9001 up, outside the range 1 to 1999 that the tests over all
// defined dialogs walk, so these made-up dialogs stay out of those checks.
constexpr int kOptionsDialog = 9001;

// A dialog with one control of every kind and two radio groups.
constexpr ControlDefinition kOptionsControls[] = {
    {1000, ControlKind::Label, "Choose the options", ""},
    {10, ControlKind::Edit, "", "start"},
    {11, ControlKind::Edit, "", ""},
    {12, ControlKind::Combo, "", ""},
    {13, ControlKind::List, "", ""},
    {14, ControlKind::CheckBox, "Print names", "1"},
    {15, ControlKind::RadioButton, "Screen", "1", 1},
    {16, ControlKind::RadioButton, "File", "", 1},
    {17, ControlKind::RadioButton, "Comma", "1", 2},
    {18, ControlKind::RadioButton, "Tab", "", 2},
    {20, ControlKind::Button, "Apply", ""},
    {1, ControlKind::Button, "OK", ""},
    {2, ControlKind::Button, "Cancel", ""},
};
// The order of the controls is the order of the terminal listing, which several tests compare
// character by character. Label 1000 stands just before field 10 and so appears as its caption:
// `Choose the options  10 [start]`. The fifth value of a radio button is its group: 15 and 16 form
// group 1, 17 and 18 form group 2. Adding or moving a control changes the expected listings and
// the count of summarised controls.
constexpr DialogDefinition kOptions{kOptionsDialog, "Options", kOptionsControls};

// Gives each test the options dialog, no input source and batch mode off, with std::cin reading
// from a string held by the fixture. A test then calls script() or terminal() to supply answers,
// and may call either again to start afresh with new ones.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_dialog_for_testing(kOptions);
        use_dialog_script("");
        set_terminal_input_for_testing(false);
        set_batch_mode(false);
        // The real buffer must be saved before the next statement replaces it, since TearDown has
        // no other way to get it back.
        saved_cin_ = std::cin.rdbuf();
        // Anything read from here by mistake would show in the tests below.
        std::cin.rdbuf(stdin_.rdbuf());
    }
    // std::cin has to leave stdin_ here, while the fixture still exists; stdin_ is a member, so
    // its buffer is gone once the fixture is destroyed, and std::cin would point at freed memory.
    void TearDown() override {
        std::cin.rdbuf(saved_cin_);
        std::cin.clear();
        use_dialog_script("");
        set_terminal_input_for_testing(false);
        set_batch_mode(false);
    }

    // Writes the text to one script file, replacing the last one, and makes it the source of
    // answers from its first line. The unnamed stream is destroyed at the end of its statement, so
    // the file is flushed and closed before use_dialog_script gets the path. The path is joined
    // without a separator, so dir_ has to end in one; the messages expected below name the file as
    // plain script.txt.
    void script(const std::string& text) {
        const std::string path = dir_ + "script.txt";
        std::ofstream(path) << text;
        use_dialog_script(path);
    }
    // Standard input as a terminal holding `input`.
    void terminal(const std::string& input) {
        set_terminal_input_for_testing(true);
        stdin_.str(input);
        stdin_.clear();
        // Reads go through std::cin, so an end of input met earlier is remembered there and not in
        // stdin_. Without this clear, a second terminal() call in one test would supply text that
        // std::cin refuses to read.
        std::cin.clear();
    }
    // Returns the next line still waiting on std::cin, which shows whether a dialog took input it
    // should have left alone.
    std::string unread_input() {
        std::string rest;
        std::getline(std::cin, rest);
        return rest;
    }

    // Must stay declared before dir_: members are initialised in the order of declaration, and
    // dir_ refers to the path held by this object.
    kalv::test_support::ScratchDirectory scratch_{"kalv-dialog"};
    const std::string& dir_ = scratch_.path();
    std::istringstream stdin_{"unread\n"};
    std::streambuf* saved_cin_ = nullptr;
};

// The returned number is that of the button pressed, whether the script names it by number or by
// caption in either case: `press CANCEL` gives 2 and `press more` gives 1. The third script also
// has a comment, an empty line and spaces around an action, all passed over. `expect` is optional,
// as the last script shows.
TEST_F(DialogTest, ScriptDrivesTheMoreDialog) {
    struct Case {
        const char* script;
        int expected;
    };
    const Case cases[] = {
        {"expect 157\npress 1\n", 1},
        {"expect 157\npress 2\n", 2},
        {"# the page pause\n\n  expect 157  \npress CANCEL\n", 2},
        {"press more\n", 1},
    };
    for (const Case& c : cases) {
        script(c.script);
        Dialog more(kMoreDialog);
        EXPECT_EQ(more.show(), c.expected) << c.script;
    }
}

// With no source of answers, show() and message_box must return at once instead of waiting. A box
// with just OK counts as acknowledged; the others give kCancel, even the Yes/No box, which has no
// Cancel button.
TEST_F(DialogTest, NothingToAnswerCancelsAtOnceAndSaysSo) {
    struct Case {
        BoxButtons buttons;
        int expected;
    };
    const Case cases[] = {
        {BoxButtons::Ok, kOk},
        {BoxButtons::OkCancel, kCancel},
        {BoxButtons::YesNo, kCancel},  // no answer, which a question can tell from No
    };
    // The rest of the test means nothing if a script or terminal is active, so it stops here in
    // that case.
    ASSERT_EQ(input_source(), InputSource::None);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(message_box("ERROR", "File not found", BoxIcon::Error, c.buttons), c.expected);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: File not found\n");
    }
    // A dialog that only shows text says it; one with fields says which was cancelled.
    testing::internal::CaptureStderr();
    Dialog more(kMoreDialog);
    EXPECT_EQ(more.show(), kCancel);
    Dialog options(kOptionsDialog);
    EXPECT_EQ(options.show(), kCancel);
    // One capture covers both dialogs, so this also fixes that each writes a single line and in
    // the order shown.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "More: Page full\nOptions: cancelled, no terminal to answer it\n");
    // The line put into stdin_ when the fixture was built is still whole, so none of the boxes and
    // dialogs above read from standard input.
    EXPECT_EQ(unread_input(), "unread");
}

// The listener hears what went by without an answer. Of the five messages raised here it gets
// three: the first box, the cancelled dialog and the batch box. The question answered by `y` at
// the terminal is not reported. It gets the message without the box title: `File not found`, where
// standard error has `ERROR: File not found`.
TEST_F(DialogTest, WhatNobodyAnswersReachesTheListener) {
    std::vector<std::string> heard;
    set_unattended_message_listener([&](std::string_view text) { heard.emplace_back(text); });
    testing::internal::CaptureStderr();
    message_box("ERROR", "File not found", BoxIcon::Error, BoxButtons::Ok);
    Dialog(kOptionsDialog).show();
    terminal("y\n");
    message_box("Save", "Replace?", BoxIcon::Question, BoxButtons::YesNo);  // answered
    set_batch_mode(true);
    message_box("CONVERTED", "Done", BoxIcon::Information, BoxButtons::Ok);  // batch never waits
    testing::internal::GetCapturedStderr();
    // The listener holds a reference to the local vector `heard`, and it outlives this test unless
    // removed. Left in place, the next unanswered message would be written into a destroyed
    // vector.
    set_unattended_message_listener(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"File not found", "Options: cancelled, no terminal to answer it",
                                               "Done"}));
}

// A terminal whose input has ended is treated like one where the user cancels, so a closed input
// cannot leave a dialog asking for ever. The box with just OK still returns kOk, because that is
// the one result it can give.
TEST_F(DialogTest, EndOfTerminalInputCancels) {
    terminal("");
    testing::internal::CaptureStderr();
    Dialog more(kMoreDialog);
    EXPECT_EQ(more.show(), kCancel);
    EXPECT_EQ(message_box("Save", "Replace the file?", BoxIcon::Question, BoxButtons::YesNo), kCancel);
    EXPECT_EQ(message_box("Save", "Go on?", BoxIcon::Question, BoxButtons::OkCancel), kCancel);
    EXPECT_EQ(message_box("Note", "Done", BoxIcon::Information, BoxButtons::Ok), kOk);
    testing::internal::GetCapturedStderr();
}

TEST_F(DialogTest, EndOfScriptCancelsAfterTheActionsItHad) {
    script("expect 9001\nset 10 x\npress OK\n");
    Dialog options(kOptionsDialog);
    int ok_presses = 0;
    // A callback on a button takes over from its default action. This one counts the press and
    // does not call end(), so the dialog stays open after `press OK`, asks for another action and
    // finds the script at its end.
    options.on(1, [&](Dialog&, int, DialogEvent) { ++ok_presses; });   // OK that does not end
    testing::internal::CaptureStderr();
    EXPECT_EQ(options.show(), kCancel);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "the dialog script script.txt ended while dialog 9001 (Options) was still shown (OK did not close it)\n"
              "Options: Choose the options\n");
    EXPECT_EQ(ok_presses, 1);
    // Cancelling through the end of the script does not undo what the script set before.
    EXPECT_EQ(options.text(10), "x");

    testing::internal::CaptureStderr();
    // The script stays exhausted: whatever asks after it, a box or the same dialog shown again, is
    // cancelled as well.
    EXPECT_EQ(message_box("Q", "Go on?", BoxIcon::Question, BoxButtons::OkCancel), kCancel);
    EXPECT_EQ(options.show(), kCancel);
    testing::internal::GetCapturedStderr();
}

// One script serves three show() calls, each going on from the line where the last one stopped.
// `press Apply` ends the plain dialog with the button's own number, 20. `press apply` reaches the
// callback, which ends the dialog with 1563, a number that belongs to no control. `press 1` then
// ends the same object, shown a second time, with kOk.
TEST_F(DialogTest, ButtonsEndWithTheirNumberUnlessACallbackDecides) {
    script("press Apply\n" "press apply\n" "press 1\n");
    Dialog plain(kOptionsDialog);
    EXPECT_EQ(plain.show(), 20);

    Dialog handled(kOptionsDialog);
    handled.on(20, [](Dialog& dialog, int, DialogEvent event) {
        if (event == DialogEvent::Pressed) dialog.end(1563);
    });
    EXPECT_EQ(handled.show(), 1563);
    handled.on(20, {});
    EXPECT_EQ(handled.show(), kOk);
}

// Callbacks run for what the user does, not for what a callback itself changes. If set_text ran
// them too, the callback on 10 would call itself without end and 11 would record a Changed event.
TEST_F(DialogTest, UserActionsRunCallbacksOnceWithoutReentering) {
    script(
        "expect 9001\n"
        "focus 11\n"
        "set 10 abc\n"
        "select 13 0 2\n"
        "press 14\n"
        "press 1\n");
    Dialog options(kOptionsDialog);
    options.set_items(13, {"A", "B", "C"});
    std::vector<std::pair<int, DialogEvent>> events;
    // A shared recorder: the callbacks on 10, 11, 13 and 14 append to one list, so the check below
    // covers the order between controls and not just the count for each.
    const auto record = [&](Dialog&, int control, DialogEvent event) { events.emplace_back(control, event); };
    options.on(10, [&](Dialog& dialog, int control, DialogEvent event) {
        record(dialog, control, event);
        dialog.set_text(10, dialog.text(10) + "?");   // its own control
        dialog.set_text(11, "from 10");               // another control with a callback
    });
    options.on(11, record);
    options.on(13, record);
    options.on(14, record);

    EXPECT_EQ(options.show(), kOk);
    // One event for each script line from `focus` to `press 14`. Selecting two items in list 13 is
    // a single change, and a script's `set 10` gives Changed without a Focused before it, unlike
    // `10 TEXT` typed at the terminal, which gives both.
    const std::vector<std::pair<int, DialogEvent>> expected = {
        {11, DialogEvent::Focused},
        {10, DialogEvent::Changed},
        {13, DialogEvent::Changed},
        {14, DialogEvent::Changed},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(options.text(10), "abc?");
    EXPECT_EQ(options.text(11), "from 10");
    EXPECT_EQ(options.selection(13), (std::vector<int>{0, 2}));
    // Check box 14 starts ticked, so one press unticks it.
    EXPECT_FALSE(options.checked(14));
}

// Three runs of one dialog object, each ended by `press 1`, with the controls keeping their values
// in between. An item is named by index or by full text, which may contain a space, as `V2 SEX`
// does. `select 13 2 V1` mixes both and is reported in list order as 0 and 2. `select 13` with
// nothing after it clears the list.
TEST_F(DialogTest, ListsAndCombosSelectByIndexOrText) {
    script(
        "select 13 V2 SEX\nselect 12 NINES\npress 1\n"
        "select 13 2 V1\nset 12 99\npress 1\n"
        "select 13\nset 12 NONE\npress 1\n");
    Dialog options(kOptionsDialog);
    options.set_items(12, {"NONE", "NINES"});
    options.set_items(13, {"V1", "V2 SEX", "V3"});

    // This and the later ASSERTs stop the test when a run ends wrongly, since the next run would
    // then start from the wrong script line and its checks would mislead.
    ASSERT_EQ(options.show(), kOk);
    EXPECT_EQ(options.selection(13), (std::vector<int>{1}));
    EXPECT_EQ(options.text(12), "NINES");
    EXPECT_EQ(options.selection(12), (std::vector<int>{1}));

    ASSERT_EQ(options.show(), kOk);
    EXPECT_EQ(options.selection(13), (std::vector<int>{0, 2}));
    EXPECT_EQ(options.text(12), "99");   // a typed code that is no item
    EXPECT_TRUE(options.selection(12).empty());

    ASSERT_EQ(options.show(), kOk);
    EXPECT_TRUE(options.selection(13).empty());
    // A combo box's selection follows its text: `set 12 NONE` matches item 0 and selects it, just
    // as 99 in the run before matched none and left the selection empty.
    EXPECT_EQ(options.selection(12), (std::vector<int>{0}));
}

// Ticking one radio button clears the others of its group, whether the program does it with
// set_checked or the script with `press`.
TEST_F(DialogTest, RadioButtonsOfOneGroupExcludeEachOther) {
    Dialog options(kOptionsDialog);
    EXPECT_TRUE(options.checked(15));
    EXPECT_TRUE(options.checked(17));
    options.set_checked(16, true);
    EXPECT_FALSE(options.checked(15));
    EXPECT_TRUE(options.checked(16));
    EXPECT_TRUE(options.checked(17));   // the other group keeps its choice

    // Starts with 16 and 17 on. `press Tab` moves group 2 from 17 to 18, and the first `press 15`
    // moves group 1 from 16 to 15. The second `press 15` leaves it on, because a radio button does
    // not toggle as a check box does.
    script("press Tab\npress 15\npress 15\npress 1\n");
    EXPECT_EQ(options.show(), kOk);
    EXPECT_TRUE(options.checked(15));
    EXPECT_FALSE(options.checked(16));
    EXPECT_FALSE(options.checked(17));
    EXPECT_TRUE(options.checked(18));
    EXPECT_TRUE(options.checked(14));   // a check box is in no group
}

// An answer is a button's caption in either case or its number: `answer 2` is Cancel. The box is
// written to standard error even when the script answers it.
TEST_F(DialogTest, MessageBoxesTakeAnswersFromTheScript) {
    script("answer yes\nanswer 2\nanswer OK\nexpect 157\npress 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(message_box("Save", "Replace?", BoxIcon::Question, BoxButtons::YesNo), kYes);
    EXPECT_EQ(message_box("Save", "Go on?", BoxIcon::Question, BoxButtons::OkCancel), kCancel);
    EXPECT_EQ(message_box("Note", "Saved", BoxIcon::Information, BoxButtons::Ok), kOk);
    // An OK-only box leaves a line that is no answer for the next dialog.
    EXPECT_EQ(message_box("Note", "Saved again", BoxIcon::Information, BoxButtons::Ok), kOk);
    // This dialog finds `expect 157` still unread, which proves that the second OK box did not use
    // it up.
    Dialog more(kMoreDialog);
    EXPECT_EQ(more.show(), kOk);
    EXPECT_EQ(message_box("Save", "Replace?", BoxIcon::Question, BoxButtons::YesNo), kCancel);   // script ended
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Save: Replace?\nSave: Go on?\nNote: Saved\nNote: Saved again\nSave: Replace?\n");
}

// In batch a box with just OK is written and passed without reading input; a question still reads
// its answer. Had the first box taken the line `no`, the question would have met the end of input
// and returned kCancel instead of kNo.
TEST_F(DialogTest, BatchWritesOkBoxesAndStillAsksQuestions) {
    set_batch_mode(true);
    terminal("no\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(message_box("Assign", "File not found", BoxIcon::Error, BoxButtons::Ok), kOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Assign: File not found\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(message_box("Save", "Replace?", BoxIcon::Question, BoxButtons::YesNo), kNo);
    testing::internal::GetCapturedStderr();
}

// A script that must stop the program, with what it must say. The message is a regular expression,
// so literal parentheses and question marks are escaped. It matches anywhere in the output unless
// `^` or `$` ties it to the start or end.
struct ScriptMistake {
    const char* script;
    const char* message;   // expected on standard error
};

TEST_F(DialogTest, ScriptMistakesStopTheProgram) {
    const ScriptMistake mistakes[] = {
        {"expect 123\n", "^kalvenstat: dialog script script.txt, line 1: `expect 123` waits for dialog 123, "
                          "but dialog 9001 \\(Options\\) is shown\n$"},
        {"# header\nexpect 9001\npress 99\n",
         "line 3: `press 99`: dialog 9001 \\(Options\\) has no control \"99\"\n$"},
        {"press Nothing\n", "line 1: `press Nothing`: dialog 9001 \\(Options\\) has no control \"Nothing\""},
        {"press 20\n", "`press 20`: control 20 is disabled in dialog 9001 \\(Options\\)"},
        {"set 14 on\n", "`set 14 on`: control 14 is a check box; set needs a field or combo box"},
        {"press 10\n", "control 10 is a field; press needs a button"},
        {"select 12 0 1\n", "`select 12 0 1`: combo box 12 takes one item"},
        {"select 13 7\n", "no item \"7\" in list 13"},
        {"set 1000 x\n", "control 1000 is a label in dialog 9001 \\(Options\\); it cannot be set"},
        {"set 10 x\nanswer OK\n", "line 2: `answer OK` answers a message box, and no message box is open; "
                                 "dialog 9001 \\(Options\\) is waiting\n$"},
        {"expect 9001\nexpect 157\n", "line 2: `expect 157` waits for another dialog, but dialog 9001 "
                                       "\\(Options\\) is still shown \\(a press of OK or Cancel closes it\\)"},
        {"click 1\n", "`click 1` is no action; a line is expect, set, focus, press, select or answer"},
    };
    for (const ScriptMistake& mistake : mistakes) {
        script(mistake.script);
        // The dialog is built inside the death test statement, so the child process sets it up and
        // dies with it. The items and the disabled button matter to the cases: `select 13 7` has
        // to fail because there is no item 7 among two, and `press 20` because 20 is disabled,
        // although the control exists.
        EXPECT_EXIT(
            {
                Dialog options(kOptionsDialog);
                options.set_items(12, {"NONE", "NINES"});
                options.set_items(13, {"V1", "V2"});
                options.enable(20, false);
                options.show();
            },
            testing::ExitedWithCode(kDialogFailureExitCode), mistake.message)
            << mistake.script;
    }
}

// An open box accepts just an `answer` line that names one of its buttons. `press 1` is the wrong
// kind of action; `answer yes` is the right kind but fits no button of an OK/Cancel box. Both
// messages quote the box and list the answers it would take.
TEST_F(DialogTest, QuestionBoxNeedsAnAnswerLine) {
    const ScriptMistake mistakes[] = {
        {"press 1\n", "line 1: a message box is open \\(\"Q: Go on\\?\"\\), and `press 1` does not answer it; it "
                      "wants `answer OK` or `answer CANCEL`"},
        {"answer yes\n", "line 1: `answer yes` does not fit the message box that is open \\(\"Q: Go on\\?\"\\); it "
                         "wants `answer OK` or `answer CANCEL`"},
    };
    for (const ScriptMistake& mistake : mistakes) {
        script(mistake.script);
        EXPECT_EXIT(message_box("Q", "Go on?", BoxIcon::Question, BoxButtons::OkCancel),
                    testing::ExitedWithCode(kDialogFailureExitCode), mistake.message)
            << mistake.script;
    }
}

// A dialog the script did not foresee, an error prompt above all, is quoted
// with what the program wrote in it: the message says why the script went
// astray. The dialog's own captions are left out.
TEST_F(DialogTest, AnUnforeseenDialogIsQuotedWithItsMessage) {
    // Added to each expected message below, and closes it with `$`. The text written into label
    // 1000 holds a line break and a trailing space; the quotation has a space in place of the
    // break and nothing at the end, so it stays on one line.
    const char* said = "; it says \"VARS=V1-V3 MIN=1.5: MIN takes a whole number\"\n$";
    const ScriptMistake mistakes[] = {
        {"expect 198\n", "line 1: `expect 198` waits for dialog 198, but dialog 9001 \\(Options\\) is shown"},
        {"set 1129 V1-V3\n", "line 1: `set 1129 V1-V3`: dialog 9001 \\(Options\\) has no control \"1129\""},
        {"answer OK\n", "line 1: `answer OK` answers a message box, and no message box is open; dialog 9001 "
                        "\\(Options\\) is waiting"},
    };
    for (const ScriptMistake& mistake : mistakes) {
        script(mistake.script);
        EXPECT_EXIT(
            {
                Dialog options(kOptionsDialog);
                options.set_text(1000, "VARS=V1-V3 MIN=1.5:\nMIN takes a whole number ");
                options.show();
            },
            testing::ExitedWithCode(kDialogFailureExitCode), std::string(mistake.message) + said)
            << mistake.script;
    }
}

// Program errors rather than script errors: building a Dialog of an unknown number, or asking for
// a control it lacks, ends the process in the same way as a script mistake. The second message has
// no script or line in it, because none is involved.
TEST_F(DialogTest, UndefinedDialogOrControlStopsTheProgram) {
    EXPECT_EXIT(Dialog(4242), testing::ExitedWithCode(kDialogFailureExitCode), "dialog 4242 is not defined");
    EXPECT_EXIT(Dialog(kMoreDialog).text(77), testing::ExitedWithCode(kDialogFailureExitCode),
                "dialog 157 \\(More\\) has no control 77");
}

// At a terminal, a number alone acts on a control and a number with text fills or picks. A wrong
// or disabled number is reported and the dialog goes on asking, where a script would stop the
// program.
TEST_F(DialogTest, TerminalTakesNumberedActions) {
    terminal(
        "14\n"               // toggle the check box
        "10 hello world\n"   // fill a field
        "16\n"               // pick a radio button
        "13 1\n"             // select a list item
        "99\n"               // no such control
        "20\n"               // disabled
        "?\n"
        "\n");               // Enter presses OK
    Dialog options(kOptionsDialog);
    options.set_items(13, {"A", "B"});
    options.enable(20, false);
    std::vector<std::pair<int, DialogEvent>> events;
    options.on(10, [&](Dialog&, int control, DialogEvent event) { events.emplace_back(control, event); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(options.show(), kOk);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(options.checked(14));
    EXPECT_EQ(options.text(10), "hello world");
    EXPECT_TRUE(options.checked(16));
    EXPECT_FALSE(options.checked(15));
    EXPECT_EQ(options.selection(13), (std::vector<int>{1}));
    // Typing `10 hello world` enters the field and changes it in one step, so both callbacks run,
    // Focused first.
    const std::vector<std::pair<int, DialogEvent>> expected = {{10, DialogEvent::Focused},
                                                               {10, DialogEvent::Changed}};
    EXPECT_EQ(events, expected);
    // Each action shows what it changed.
    EXPECT_NE(shown.find("> 14 [ ] Print names\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("> Choose the options  10 [hello world]\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("> 15 ( ) Screen   16 (*) File\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("> 13 [1]\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("> There is no control 99.\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("> Control 20 is disabled.\n"), std::string::npos) << shown;
    // The star marks the selected item. B was picked after the dialog opened, so this line cannot
    // come from the first listing.
    EXPECT_NE(shown.find("  0 A  1*B\n"), std::string::npos) << shown;  // the list again after "?"
}

// Static texts label the fields after them, captions lose their accelerator
// marks, items stand in columns without the empty one, and buttons share lines.
constexpr ControlDefinition kLayoutControls[] = {
    {-1, ControlKind::Label, "Variables", ""},
    {30, ControlKind::Edit, "", "V1-V3"},
    {31, ControlKind::Edit, "Weight", ""},
    {32, ControlKind::Combo, "", ""},
    {-1, ControlKind::Label, "A note that stands alone above the boxes", ""},
    {33, ControlKind::CheckBox, "&Append", ""},
    {34, ControlKind::Button, "Save && go", ""},
    {kHelpButton, ControlKind::Button, "&HELP", ""},
    {1, ControlKind::Button, "OK", ""},
};
constexpr DialogDefinition kLayout{9002, "Layout", kLayoutControls};

// Has both a HELP and a Cancel button, which the tests of the Esc and F1 keys need together: the
// options dialog has no HELP button and the layout dialog no Cancel.
constexpr ControlDefinition kHelpAndCancelControls[] = {
    {10, ControlKind::Edit, "Name", ""},
    {kHelpButton, ControlKind::Button, "&HELP", ""},
    {1, ControlKind::Button, "OK", ""},
    {2, ControlKind::Button, "Cancel", ""},
};
constexpr DialogDefinition kLayoutWithCancel{9003, "Keys", kHelpAndCancelControls};

TEST_F(DialogTest, TerminalListingReadsLikeTheDialog) {
    register_dialog_for_testing(kLayout);
    // A narrow screen, so that wrapping shows. The note above the boxes is exactly 40 characters
    // long and is still folded before its last word.
    set_terminal_size_for_testing(40, 24);
    terminal("help\nsave && go\n\n");  // a caption as shown or as defined names its button
    Dialog layout(9002);
    layout.set_items(32, {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSI\x1b" "LON", ""});  // no raw escape
    int helped = 0;
    layout.on(kHelpButton, [&](Dialog&, int, DialogEvent) { ++helped; });
    layout.on(34, [&](Dialog&, int, DialogEvent) { ++helped; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(layout.show(), kOk);
    const std::string shown = testing::internal::GetCapturedStderr();
    // The fixture does not reset the size, so each test that sets one returns it to 0, 0 before
    // its checks.
    set_terminal_size_for_testing(0, 0);
    // Two presses: `help` matches `&HELP` without its mark, and `save && go` matches the caption
    // as it is defined. The empty third line is Enter, which presses OK.
    EXPECT_EQ(helped, 2);
    // The listing as the dialog opened: all up to the first prompt, with the `+ 1` keeping the
    // line break before it. Items run down the columns, so 1 BETA stands under 0 ALPHA.
    EXPECT_EQ(shown.substr(0, shown.find("\n> ") + 1),
              "== Layout ==\n"
              "Variables  30 [V1-V3]\n"
              "Weight  31 []\n"
              "32 []\n"
              "  0 ALPHA  2 GAMMA  4 EPSI?LON\n"
              "  1 BETA   3 DELTA\n"
              "A note that stands alone above the\n"
              "boxes   33 [ ] Append   34 <Save & go>\n"
              "1006 <HELP>   1 <OK>\n"
              "NUMBER acts; NUMBER TEXT fills/picks; ?\n"  // the keys, wrapped to the width too
              "lists; Enter is OK, Esc Cancel, F1 Help\n");
}

// As it opens, a dialog fits the screen and never pauses: its longest
// lists are counted instead of listed, so Enter is OK at once.
TEST_F(DialogTest, TerminalFitsADialogToTheScreenWithoutAPause) {
    const std::string head = "== Options ==\nChoose the options  10 [start]";
    const std::string keys = "20 <Apply>   1 <OK>   2 <Cancel>\n"
                             "NUMBER acts; NUMBER TEXT fills/picks; ? lists; Enter is OK, Esc Cancel, F1 Help\n> ";
    struct Case {
        int rows;
        std::string shown;
    };
    // In the first case the ten lines and the prompt fill the 11 rows exactly. With 9 rows that is
    // too much, so field 11 joins field 10 on one line and controls 13 to 18 become `(6 more
    // controls, ? lists them)`.
    const Case cases[] = {
        // Room enough once the long list is counted.
        {11, head + "\n11 []\n12 []\n  0 one  1 two\n13 []\n  (26 items: ? lists them)\n"
                    "14 [x] Print names   15 (*) Screen   16 ( ) File   17 (*) Comma   18 ( ) Tab\n" + keys},
        // Fields share lines, then the end is summarised; the closing buttons stay.
        {9, head + "   11 []\n12 []\n  0 one  1 two\n(6 more controls, ? lists them)\n" + keys},
    };
    for (const Case& c : cases) {
        set_terminal_size_for_testing(80, c.rows);
        terminal("\n");
        Dialog options(kOptionsDialog);
        // The list has 27 entries, but the last is empty and is not counted, hence the 26 in the
        // expected text.
        options.set_items(13, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
                               "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", ""});
        options.set_items(12, {"one", "two"});  // one line of items stays
        testing::internal::CaptureStderr();
        EXPECT_EQ(options.show(), kOk);
        const std::string shown = testing::internal::GetCapturedStderr();
        set_terminal_size_for_testing(0, 0);
        EXPECT_EQ(shown, c.shown) << c.rows << " rows";
    }
}

TEST_F(DialogTest, TerminalPagesAListingLongerThanTheScreen) {
    set_terminal_size_for_testing(80, 6);
    terminal("?\n\nq\n\n");  // ? lists everything: Enter goes on, q stops the rest, Enter presses OK
    Dialog options(kOptionsDialog);
    options.set_items(13, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
                           "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(options.show(), kOk);
    std::string shown = testing::internal::GetCapturedStderr();
    set_terminal_size_for_testing(0, 0);
    const std::string asked = "F1 Help\n> ";
    // Cuts the output just after the first prompt, so that the comparison starts with the listing
    // that `?` asked for.
    shown.erase(0, shown.find(asked) + asked.size());  // the dialog as it opened
    const std::string more = "-- more: Enter goes on, q stops --";
    // Pages of rows - 2 lines; q leaves out the rest, and the dialog waits for an action.
    EXPECT_EQ(shown, "== Options ==\nChoose the options  10 [start]\n11 []\n12 []\n" + more + "13 []\n"
                     "   0 A   2 C   4 E   6 G   8 I  10 K  12 M  14 O  16 Q  18 S  20 U  22 W  24 Y\n"
                     "   1 B   3 D   5 F   7 H   9 J  11 L  13 N  15 P  17 R  19 T  21 V  23 X  25 Z\n"
                     "14 [x] Print names   15 (*) Screen   16 ( ) File   17 (*) Comma   18 ( ) Tab\n" +
                         more + "> ");
}

// At a page pause an action typed runs in place of going on, and Esc leaves
// the listing, not the dialog: what was typed before stays.
TEST_F(DialogTest, AnActionOrEscAtAPagePause) {
    // In both cases box 14, ticked at first, is toggled once and Enter gives kOk. The first
    // toggles it at the pause itself, and its changed line follows the pause text. The second
    // toggles it before the listing; if Esc had cancelled the dialog instead of the listing,
    // show() would return kCancel.
    const struct {
        const char* what;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"an action", "?\n14\n\n", "-- more: Enter goes on, q stops --14 [ ] Print names\n"},  // toggles 14, Enter is OK
        {"Esc", "14\n?\n\x1b\n\n", "-- more: Enter goes on, q stops --"},  // 14 unticked first, Enter is OK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_terminal_size_for_testing(80, 6);
        terminal(c.typed);
        Dialog options(kOptionsDialog);
        testing::internal::CaptureStderr();
        EXPECT_EQ(options.show(), kOk);
        const std::string shown = testing::internal::GetCapturedStderr();
        set_terminal_size_for_testing(0, 0);
        EXPECT_FALSE(options.checked(14)) << shown;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
}

TEST_F(DialogTest, AfterAnotherDialogTheWholeDialogIsListedAgain) {
    terminal("20\n1\n\n");  // Apply opens the pause box, "more" closes it, Enter is OK
    Dialog options(kOptionsDialog);
    options.on(20, [](Dialog&, int, DialogEvent) { Dialog(kMoreDialog).show(); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(options.show(), kOk);
    const std::string shown = testing::internal::GetCapturedStderr();
    const std::string title = "== Options ==";
    // Looks for the title after the pause box. If the pause box was not shown, the inner find
    // gives npos, the outer one then finds nothing, and the next check fails as it should.
    const size_t second = shown.find(title, shown.find("== More =="));
    EXPECT_NE(second, std::string::npos) << shown;
    // Listed once more, not twice: Enter afterwards must not bring the dialog up again.
    EXPECT_EQ(shown.find(title, second + 1), std::string::npos) << shown;
}

TEST_F(DialogTest, AMessageAHandlerWritesIsShown) {
    terminal("20\n\n");
    Dialog options(kOptionsDialog);
    options.on(20, [](Dialog& dialog, int, DialogEvent) { dialog.set_text(1000, "Name a file first"); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(options.show(), kOk);
    const std::string shown = testing::internal::GetCapturedStderr();
    // The label stands alone between two prompts, so just the changed text is written, without the
    // rest of the dialog or the field it captions.
    EXPECT_NE(shown.find("\n> Name a file first\n> "), std::string::npos) << shown;
}

// Every dialog fits the screens a terminal commonly has as it opens: its
// title and first control stay in sight above the prompt, whatever its
// lists hold.
TEST_F(DialogTest, EveryDialogFitsTheScreenItOpensOn) {
    struct Size {
        int columns;
        int rows;
    };
    for (const Size size : {Size{80, 24}, Size{50, 30}}) {
        set_terminal_size_for_testing(size.columns, size.rows);
        // Numbers without a definition are skipped, so a dialog added in this range is checked
        // without touching the test.
        for (int number = 1; number < 2000; ++number) {
            const DialogDefinition* definition = resources::find_dialog_definition(number);
            if (definition == nullptr) continue;
            // Input that has already ended makes show() list the dialog and then cancel, so the
            // loop needs no answers that suit each dialog.
            terminal("");
            Dialog dialog(number);
            for (const ControlDefinition& control : definition->controls) {
                // Fills each list and combo box with 46 items, far more than 24 or 30 rows can
                // hold, so that fitting relies on the lists being counted or summarised.
                if (control.kind != ControlKind::List && control.kind != ControlKind::Combo) continue;
                std::vector<std::string> items;
                for (int i = 0; i < 46; ++i) items.push_back("ITEM_NAME_" + std::to_string(i));
                dialog.set_items(control.id, std::move(items));
            }
            testing::internal::CaptureStderr();
            dialog.show();
            const std::string shown = testing::internal::GetCapturedStderr();
            const std::string listing = shown.substr(0, shown.find("\n> ") + 1);
            const auto lines = std::count(listing.begin(), listing.end(), '\n');
            // Strictly less, because the prompt takes one more row: on 24 rows the listing may
            // have 23 lines.
            EXPECT_LT(lines, size.rows) << size.columns << "x" << size.rows << " dialog " << number << "\n" << listing;
            // Each line fits the width (a longer one would take another row),
            // the title folded between its words where it must.
            const std::string title = "== " + std::string(definition->title) + " ==";
            std::string joined;
            std::istringstream rows(listing);
            for (std::string row; std::getline(rows, row);) {
                EXPECT_LE(static_cast<int>(row.size()), size.columns) << row;
                // Joins rows with a space until they are as long as the title. A title folded over
                // two rows is put together again and must equal the definition exactly; if
                // anything else came first or a word was lost, the comparison fails.
                if (joined.size() < title.size()) joined += (joined.empty() ? "" : " ") + row;
            }
            EXPECT_EQ(joined, title) << listing;
        }
    }
    set_terminal_size_for_testing(0, 0);
}

// A field the dialog refused is shown again marked "?"; however many boxes
// are ticked, the summary of the dialog's end never hides it, and the
// dialog still fits the screen.
TEST_F(DialogTest, ARefusedFieldStaysInSight) {
    // Each edit field of each dialog gets a fresh dialog in which it alone is refused, so that a
    // field near the end, where the summary would fall, is tried as well.
    set_terminal_size_for_testing(80, 24);
    for (int number = 1; number < 2000; ++number) {
        const DialogDefinition* definition = resources::find_dialog_definition(number);
        if (definition == nullptr) continue;
        for (const ControlDefinition& refused : definition->controls) {
            if (refused.kind != ControlKind::Edit) continue;
            terminal("");
            Dialog dialog(number);
            for (const ControlDefinition& control : definition->controls)
                if (control.kind == ControlKind::CheckBox) dialog.set_checked(control.id, true);
            // The leading `?` in the value is what marks a field as refused; the test writes it
            // directly instead of having a handler reject a value.
            dialog.set_text(refused.id, "?bad");
            testing::internal::CaptureStderr();
            dialog.show();
            const std::string shown = testing::internal::GetCapturedStderr();
            const std::string listing = shown.substr(0, shown.find("\n> ") + 1);
            EXPECT_NE(listing.find(std::to_string(refused.id) + " [?bad]"), std::string::npos)
                << "dialog " << number << "\n" << listing;
            EXPECT_LT(std::count(listing.begin(), listing.end(), '\n'), 24) << "dialog " << number << "\n" << listing;
        }
    }
    set_terminal_size_for_testing(0, 0);
}

// The terminal has no mouse: no dialog asks for clicks.
TEST(DialogDefinitions, SpeakOfWhatTheTerminalOffers) {
    for (int number = 1; number < 2000; ++number) {
        const DialogDefinition* definition = resources::find_dialog_definition(number);
        if (definition == nullptr) continue;
        for (const ControlDefinition& control : definition->controls) {
            std::string text(control.text);
            // The cast to unsigned char is needed because tolower is undefined for a negative
            // value, which a plain char can have for a character outside ASCII.
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(text.find("click"), std::string::npos) << number << ": " << control.text;
            EXPECT_EQ(text.find("ctrl"), std::string::npos) << number << ": " << control.text;
        }
    }
}

// Enter closes the dialog at once; its result is not looked at, since the listing is what matters.
// Each label must begin a line and stand before its own field. The second pattern stops at the
// bracket, so another control may share the line with the job title.
TEST_F(DialogTest, FilterAndJobTitleFieldsShowTheirLabels) {
    terminal("\n");
    Dialog filter(121);
    testing::internal::CaptureStderr();
    filter.show();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("\nFilter, e.g., INCLUDE V1=1-5 (? to browse)  1076 []\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nJob title  1075 []"), std::string::npos) << shown;
}

// `maybe` fits no button, so the choices are asked again without repeating the box's text. `y` is
// enough for yes, and the empty line left over answers the second box with its default, OK.
TEST_F(DialogTest, TerminalBoxAsksAgainUntilAnswered) {
    terminal("maybe\ny\n\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(message_box("Save", "Replace?", BoxIcon::Question, BoxButtons::YesNo), kYes);
    EXPECT_EQ(message_box("Save", "Go on?", BoxIcon::Question, BoxButtons::OkCancel), kOk);   // Enter
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.find("Save: Replace?\nyes or no? (Enter: yes)\n> yes or no? (Enter: yes)\n> "), 0u) << shown;
}

// The bell character is written when there is a terminal and batch mode is off. In batch, or with
// output going where nobody listens, it would just be a stray control character.
TEST_F(DialogTest, BeepOnlyOnAnInteractiveTerminal) {
    struct Case {
        bool terminal;
        bool batch;
        const char* expected;
    };
    const Case cases[] = {{true, false, "\a"}, {true, true, ""}, {false, false, ""}};
    for (const Case& c : cases) {
        set_terminal_input_for_testing(c.terminal);
        set_batch_mode(c.batch);
        testing::internal::CaptureStderr();
        beep();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.terminal << c.batch;
    }
}

// KALV_DIALOG_SCRIPT is read at the first use; the check runs in a fresh
// process so that no earlier test has chosen the input already.
TEST_F(DialogTest, AScriptFailureReachesTheListenerBeforeTheEnd) {
    script("expect 9001\nset 10 x\nanswer OK\n");
    EXPECT_EXIT(
        {
            set_dialog_failure_listener([](std::string_view message) { std::cerr << "heard: " << message << "\n"; });
            Dialog(kOptionsDialog).show();
        },
        testing::ExitedWithCode(kDialogFailureExitCode),
        "heard: dialog script script.txt, line 3: `answer OK` answers a message box, and no message box is open; "
        "dialog 9001 \\(Options\\) is waiting\n$");
}

// Differs from a script that pressed OK without closing the dialog: here OK was not pressed at
// all, and the message says so. The field had been set, yet the result is still kCancel.
TEST_F(DialogTest, AScriptThatEndsBeforeOkSaysSo) {
    script("expect 9001\nset 10 x\n");
    std::vector<std::string> heard;
    set_unattended_message_listener([&](std::string_view text) { heard.emplace_back(text); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(Dialog(kOptionsDialog).show(), kCancel);
    // The reason, also for the print file; then, for the script's writer, what the dialog shows.
    const std::string message = "the dialog script script.txt ended before OK was pressed in dialog 9001 (Options)";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message + "\nOptions: Choose the options\n");
    // The listener gets the reason alone; the dialog's text goes to standard error and not to the
    // listener.
    EXPECT_EQ(heard, std::vector<std::string>{message});
    set_unattended_message_listener(nullptr);
}

// Esc, Ctrl-C and F1 as plain input delivers them: a line of their own.
TEST_F(DialogTest, TerminalKeysPressCancelAndHelp) {
    struct Case {
        const char* input;
        int expected;
        int helps;
    };
    const Case cases[] = {
        {"\x1b\n", kCancel, 0},
        {"\x03\n", kCancel, 0},
        {"\x1bOP\n\n", kOk, 1},      // F1 presses HELP; the dialog stays
        {"\x1b[11~\n\x1b\n", kCancel, 1},
    };
    register_dialog_for_testing(kLayoutWithCancel);
    for (const Case& c : cases) {
        terminal(c.input);
        Dialog layout(kLayoutWithCancel.number);
        int helps = 0;
        layout.on(kHelpButton, [&](Dialog&, int, DialogEvent) { ++helps; });
        testing::internal::CaptureStderr();
        EXPECT_EQ(layout.show(), c.expected) << c.input;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(helps, c.helps) << c.input;
    }
    // A Cancel button with a handler decides; a dialog without one ends with Cancel.
    terminal("\x1b\n\n");
    // The Cancel callback counts and does not end the dialog, so Esc leaves it open and the Enter
    // that follows returns kOk.
    Dialog options(kOptionsDialog);
    int cancels = 0;
    options.on(2, [&](Dialog&, int, DialogEvent) { ++cancels; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(options.show(), kOk);
    EXPECT_EQ(cancels, 1);
    // New input for the same capture. The pause dialog has no HELP button, so F1 writes a notice
    // and the dialog keeps asking until Esc.
    terminal("\x1bOP\n\x1b\n");
    Dialog more(kMoreDialog);
    EXPECT_EQ(more.show(), kCancel);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("This dialog has no Help."), std::string::npos);
}

// Esc and Ctrl-C give kCancel even for a Yes/No box, so a caller can tell them from No. A box with
// just OK returns kOk for Esc, since it has no other result.
TEST_F(DialogTest, EscAndCtrlCAnswerABoxAsCancel) {
    struct Case {
        const char* input;
        BoxButtons buttons;
        int expected;
    };
    const Case cases[] = {
        {"\x1b\n", BoxButtons::YesNo, kCancel},
        {"\x03\n", BoxButtons::OkCancel, kCancel},
        {"\x1b\n", BoxButtons::Ok, kOk},
        {"\x1bOP\nyes\n", BoxButtons::YesNo, kYes},  // no Help in a box: it asks again
    };
    for (const Case& c : cases) {
        terminal(c.input);
        testing::internal::CaptureStderr();
        EXPECT_EQ(message_box("Save", "Replace?", BoxIcon::Question, c.buttons), c.expected) << c.input;
        testing::internal::GetCapturedStderr();
    }
}

// NUMBER alone enters a field: its Focused callback runs, and the field then
// keeps what the callback put there unless the user types another value.
TEST_F(DialogTest, EnteringAFieldKeepsWhatItsCallbackSet) {
    struct Case {
        const char* input;
        const char* expected;
        std::vector<DialogEvent> events;
    };
    // The first line enters field 11, the second answers its own prompt, and the third presses OK.
    // Esc needs just two lines, because at the field's prompt it cancels the whole dialog, while
    // the text the callback set stays.
    const Case cases[] = {
        {"11\n\n\n", "survey.dat", {DialogEvent::Focused}},                         // Enter keeps it
        {"11\nwave2.dat\n\n", "wave2.dat", {DialogEvent::Focused, DialogEvent::Changed}},
        {"11\n-\n\n", "", {DialogEvent::Focused, DialogEvent::Changed}},           // - clears it
        {"11\n\x1b\n", "survey.dat", {DialogEvent::Focused}},                       // Esc cancels the dialog
    };
    for (const Case& c : cases) {
        terminal(c.input);
        Dialog options(kOptionsDialog);
        std::vector<DialogEvent> events;
        options.on(11, [&](Dialog& dialog, int control, DialogEvent event) {
            events.push_back(event);
            // The check for Focused is essential. Clearing the field with `-` raises Changed with
            // an empty text; a callback that looked at the text alone would fill in survey.dat
            // again and the field could not be emptied.
            if (event == DialogEvent::Focused && dialog.text(control).empty()) dialog.set_text(control, "survey.dat");
        });
        testing::internal::CaptureStderr();
        options.show();
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(options.text(11), c.expected) << c.input;
        EXPECT_EQ(events, c.events) << c.input;
        EXPECT_NE(shown.find("11 [survey.dat]  (Enter keeps it, - clears it)\n11> "), std::string::npos) << shown;
    }
}

// The numbers shown beside a list's items pick them, also in a combo box;
// in a dialog with a default list a number, a name or unique first letters
// typed alone pick from it, a number before a control of that number.
TEST_F(DialogTest, ItemsArePickedByNumberNameOrFirstLetters) {
    struct Case {
        const char* input;
        const char* picked;   // the combo's text afterwards
        const char* message;  // on the terminal, when one is expected
    };
    const Case cases[] = {
        {"3\n\n", "BETA", nullptr},
        {"beta\n\n", "BETA", nullptr},
        {"ALPI\n\n", "ALPINE", nullptr},
        {"1\n\n", "ALPHA", nullptr},                    // item 1, not OK (control 1)
        {"12 2\n\n", "ALPINE", nullptr},                // a combo's item by its number
        {"12 ALPHA\n\n", "ALPHA", nullptr},
        {"AL\n\n", "AL", "AL could be ALPHA, ALPINE.\n"},   // kept as typed
        {"GAMMA\n\n", "", "Nothing in 12 begins with GAMMA.\n"},
        {"9\n\n", "", "There is no control 9.\n"},
        {"12 9\n\n", "9", nullptr},                     // no such item: the text itself
    };
    for (const Case& c : cases) {
        terminal(c.input);
        Dialog options(kOptionsDialog);
        // The empty first entry still takes number 0, so ALPHA is 1, ALPINE 2 and BETA 3.
        options.set_items(12, {"", "ALPHA", "ALPINE", "BETA"});
        options.set_default_list(12);
        int changes = 0;
        options.on(12, [&](Dialog&, int, DialogEvent event) { changes += event == DialogEvent::Changed; });
        testing::internal::CaptureStderr();
        EXPECT_EQ(options.show(), kOk) << c.input;
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(options.text(12), c.picked) << c.input;
        // One change for each input that altered the text, including a text that is no item. An
        // input that was refused leaves the combo empty and runs no callback.
        EXPECT_EQ(changes, std::string(c.picked).empty() ? 0 : 1) << c.input;
        if (c.message != nullptr) {
            EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        }
    }
}

// A plain TEST, since the fixture's SetUp would choose an input source and the variable would then
// not be the one to decide.
TEST(DialogScriptVariable, NamesTheScriptReadAtFirstUse) {
    // The threadsafe style starts the test program anew for the death test, so the child has not
    // yet looked for a script when it sets the variable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = testing::TempDir() + "kalv-dialog-variable-script.txt";
    std::ofstream(path) << "expect 157\npress more\n";
    // setenv has to come before the dialog is shown, because the script is looked up at the first
    // use. The result of show() becomes the exit code, which carries it out of the child: `press
    // more` must give kOk.
    EXPECT_EXIT(
        {
            setenv("KALV_DIALOG_SCRIPT", path.c_str(), 1);
            Dialog more(kMoreDialog);
            std::exit(more.show());
        },
        testing::ExitedWithCode(kOk), "");
    fs::remove(path);
}

}  // namespace
}  // namespace kalv::platform
