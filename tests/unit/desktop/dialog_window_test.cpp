// What the user does in a dialog of the desktop window reaches the dialog's
// callbacks exactly as the dialog API says.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/session_settings.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "resources/core_controls.h"
#include "resources/dialog_definition.h"
#include "resources/session_controls.h"
#include "robot.h"
#include "session/command_screen.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

namespace kalv::platform::desktop {
namespace {

using namespace resources::assign_files;
using namespace resources::command_screen;

using resources::ControlDefinition;
using resources::ControlKind;
using test_support::click;
using test_support::control;
using test_support::shown_dialog;
using test_support::type_into;

constexpr int kTestDialog = 9101;
// Each field follows an unnumbered label (-1) that names it. The last string is the state a
// control starts in: "start" is the text of field 10, and "1" turns on check box 14 and radio
// button 15. The closing 1 of controls 15 and 16 puts them in one group, so choosing one clears
// the other.
constexpr ControlDefinition kControls[] = {
    {-1, ControlKind::Label, "Name", ""},
    {10, ControlKind::Edit, "", "start"},
    {-1, ControlKind::Label, "Copy", ""},
    {11, ControlKind::Edit, "", ""},
    {-1, ControlKind::Label, "Separator", ""},
    {12, ControlKind::Combo, "", ""},
    {-1, ControlKind::Label, "Variables", ""},
    {13, ControlKind::List, "", ""},
    {14, ControlKind::CheckBox, "Print names", "1"},
    {15, ControlKind::RadioButton, "Screen", "1", 1},
    {16, ControlKind::RadioButton, "File", "", 1},
    {20, ControlKind::Button, "Apply", ""},
    {1, ControlKind::Button, "OK", ""},
    {2, ControlKind::Button, "Cancel", ""},
    {1006, ControlKind::Button, "&Help", ""},
};
constexpr resources::DialogDefinition kDefinition{kTestDialog, "Options", kControls};

// Opens the desktop window anew for each test and collects in `events` what the dialog's callbacks
// report. Tests that compare `events` call prepare() on their dialog first; the others run without
// callbacks.
class DialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        core::session_settings().DataDirectory = scratch_.path();
        // The command list test types this name without a folder, so the file has to lie in the
        // data directory set above. Its content does not matter.
        std::ofstream(scratch_.file("survey.dic")) << "";
        register_dialog_for_testing(kDefinition);
        // If the window does not open, this fatal failure keeps the test's body from running;
        // TearDown still runs.
        ASSERT_EQ(open_window(), WindowOpening::Opened);
    }
    void TearDown() override { close_window(); }

    // The dialog with every control reporting to `events`; 10's change
    // copies its text into 11.
    void prepare(Dialog& dialog) {
        dialog.set_items(12, {",", ";"});
        // Selections are reported as positions counted from 0, so V1 and V3 together appear as "0
        // 2".
        dialog.set_items(13, {"V1", "V2", "V3"});
        for (const ControlDefinition& control : kControls) {
            // Labels, OK, Cancel and Help get no callback. A button without one ends the dialog,
            // and show() returns its number.
            if (control.id < 10 || control.id == 1006) continue;
            dialog.on(control.id, [this](Dialog& shown, int id, DialogEvent event) {
                const char* what = event == DialogEvent::Changed   ? "change"
                                   : event == DialogEvent::Pressed ? "press"
                                                                   : "enter";
                std::string state;
                // The state is read while the callback runs, so an event records what the program
                // would see at that moment. Button 20 has no state and gives just "press 20".
                if (id == 10 || id == 11 || id == 12) state = " " + shown.text(id);
                if (id == 14 || id == 15 || id == 16) state = shown.checked(id) ? " on" : " off";
                if (id == 13)
                    for (const int item : shown.selection(id)) state += " " + std::to_string(item);
                events.push_back(std::string(what) + " " + std::to_string(id) + state);
                // The event is recorded before the copy is made. Text set by the program is not a
                // user's change: the tests expect no "change 11" from this line.
                if (id == 10 && event == DialogEvent::Changed) shown.set_text(11, "copy of " + shown.text(10));
            });
        }
    }

    test_support::ScratchDirectory scratch_{"kalv-dialog-window"};
    std::vector<std::string> events;
    test_support::Robot robot_;
};

TEST_F(DialogWindowTest, TheUsersActionsRunTheCallbacksOnceEachAndTheWindowShowsWhatTheyChange) {
    Dialog dialog(kTestDialog);
    prepare(dialog);
    // show() does not return until the dialog ends, so the user's steps are queued here and
    // started before it. A step runs once its condition holds.
    robot_.then("the dialog", [] { return shown_dialog(kTestDialog); }, [this] {
        QWidget* window = shown_dialog(kTestDialog);
        EXPECT_TRUE(events.empty()) << "the field focused as the dialog opens was not entered by the user";
        auto* name = control<QLineEdit>(window, 10);
        EXPECT_EQ(name->text(), "start");
        type_into(name, "abc");
        // Leaving the field is what reports its change, once for the whole text and not for each
        // letter. The copy is made before field 11 is entered, hence "enter 11 copy of abc".
        QTest::keyClick(name, Qt::Key_Tab);   // to the next field
        EXPECT_EQ(control<QLineEdit>(window, 11)->text(), "copy of abc");
        // The key goes straight to the combo box without moving the focus there, so a change is
        // expected but no "enter 12". Nothing was chosen before, and Down takes the first item,
        // the comma.
        QTest::keyClick(control<QComboBox>(window, 12), Qt::Key_Down);
        auto* list = control<QListWidget>(window, 13);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, test_support::item_point(list, "V1"));
        // Control adds V3 to the selection; a plain click would replace V1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, test_support::item_point(list, "V3"));
        click(control(window, 14));
        // Choosing 16 also turns 15 off, but only the button clicked reports: "change 16 on"
        // stands alone in the expected events.
        click(control(window, 16));
        EXPECT_FALSE(control<QRadioButton>(window, 15)->isChecked());
        click(control(window, 20));
        EXPECT_TRUE(window->isVisible()) << "a button with a callback leaves the dialog open";
        type_into(control<QLineEdit>(window, 11), "typed");
        // Enter must take the text still being edited before OK closes the dialog, which makes
        // "change 11 typed" the last event.
        QTest::keyClick(control<QLineEdit>(window, 11), Qt::Key_Return);   // OK
    });
    robot_.start();
    EXPECT_EQ(dialog.show(), kOk);
    EXPECT_TRUE(robot_.done());
    // The whole list is compared in order, so a callback that is missing, repeated or early fails
    // the test.
    const std::vector<std::string> expected = {
        "enter 10 start", "change 10 abc", "enter 11 copy of abc", "change 12 ,",  "enter 13",
        "change 13 0",    "change 13 0 2", "change 14 off",        "change 16 on", "press 20",
        "enter 11 copy of abc", "change 11 typed",
    };
    EXPECT_EQ(events, expected);
    // The dialog keeps its values after its window has closed, and callers read them from there.
    EXPECT_EQ(dialog.text(11), "typed");
    EXPECT_EQ(dialog.selection(13), (std::vector<int>{0, 2}));
    EXPECT_TRUE(dialog.checked(16));
    EXPECT_FALSE(dialog.checked(15));
}

// A field left for another window (here: for none) is taken once the focus
// has moved, not inside Qt's change of focus: a window its callback opens
// there (Assign Files from the Command field) left Qt with a stale target.
TEST_F(DialogWindowTest, AFieldLeftForAnotherWindowIsTakenAfterTheFocusMoved) {
    Dialog dialog(kTestDialog);
    prepare(dialog);
    robot_.then("the dialog", [] { return shown_dialog(kTestDialog); }, [this] {
              auto* name = control<QLineEdit>(shown_dialog(kTestDialog), 10);
              type_into(name, "abc");
              name->clearFocus();
              // Checked in the same step as clearFocus(), before control returns to the event
              // loop. The next step waits for the change to arrive, then sends Esc to the window
              // itself, since no field has the focus any more.
              EXPECT_EQ(events, std::vector<std::string>{"enter 10 start"}) << "taken inside the change of focus";
          })
        .then("the field taken", [this] { return events == std::vector<std::string>{"enter 10 start", "change 10 abc"}; },
              [] { QTest::keyClick(shown_dialog(kTestDialog)->windowHandle(), Qt::Key_Escape); });
    robot_.start();
    EXPECT_EQ(dialog.show(), kCancel);
    EXPECT_TRUE(robot_.done());
}

TEST_F(DialogWindowTest, KeysEndTheDialogAsItsButtonsDo) {
    struct Case {
        const char* what;
        int dialog;
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {"Enter presses OK", kTestDialog, Qt::Key_Return, kOk},
        {"Esc presses Cancel", kTestDialog, Qt::Key_Escape, kCancel},
        {"F1 presses Help", kTestDialog, Qt::Key_F1, 1006},
        {"Esc cancels a dialog without a Cancel button", 122, Qt::Key_Escape, kCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dialog(c.dialog);
        test_support::Robot robot;
        // The key goes to whichever widget has the focus, as a user's would, so it must work from
        // inside a field too.
        robot.then("the dialog", [&] { return shown_dialog(c.dialog); },
                   [&] { QTest::keyClick(QApplication::focusWidget(), c.key); });
        robot.start();
        EXPECT_EQ(dialog.show(), c.expected);
        EXPECT_TRUE(robot.done());
    }
}

// The Command Screen's commands: a double click, or Enter on the one moved
// to, chooses the command and runs it once its files are named; Esc in
// Assign File leaves the Command Screen up, the command not run.
TEST_F(DialogWindowTest, ACommandRunsOnADoubleClickOrEnterInTheCommandList) {
    for (const bool double_click : {true, false}) {
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(std::string(double_click ? "double click" : "Enter") + (cancelled ? ", cancelled" : ""));
            test_support::Robot robot;
            robot.then("the Command Screen", [] { return shown_dialog(kCommandScreenDialog); }, [double_click] {
                     auto* list = control<QListWidget>(shown_dialog(kCommandScreenDialog), "1072-list");
                     if (double_click) {
                         test_support::double_click_item(list, "LISTDICT");
                     } else {
                         // Only moves to the command; the Enter that follows has to both choose
                         // and run it.
                         list->setCurrentItem(list->findItems("LISTDICT", Qt::MatchExactly).front());
                         QTest::keyClick(list, Qt::Key_Return);
                     }
                 })
                .then("Assign File", [] { return shown_dialog(kOneFileDialog); }, [cancelled] {
                    QWidget* assign = shown_dialog(kOneFileDialog);
                    if (cancelled) {
                        QTest::keyClick(assign, Qt::Key_Escape);
                        return;
                    }
                    type_into(control<QLineEdit>(assign, kRow1Field), "survey.dic");
                    click(control(assign, kOk));
                });
            // Only a cancelled run comes back to the Command Screen; otherwise this step would
            // stay undone and fail the check of the robot. The condition holds off while Assign
            // File is still up, so Quit is not clicked behind it.
            if (cancelled)
                robot.then("the Command Screen again",
                           [] { return shown_dialog(kOneFileDialog) ? nullptr : shown_dialog(kCommandScreenDialog); },
                           [] { click(control(shown_dialog(kCommandScreenDialog), kQuitButton)); });
            robot.start();
            // The cancelled run returns the Quit button's command, which shows that LISTDICT was
            // not run.
            EXPECT_EQ(session::show_command_screen(), cancelled ? "QUIT " : "LISTDICT ");
            EXPECT_TRUE(robot.done());
        }
    }
}

}  // namespace
}  // namespace kalv::platform::desktop
