// What a click does while a field holds what was typed and not yet taken:
// a command name half typed on the Command Screen stays as typed while any
// button but OK does its own action, and Cancel after "?" in a variable
// field cancels the dialog as Esc does, without the variables' list.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/session_settings.h"
#include "platform/desktop/window.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"
#include "resources/dialog_definition.h"
#include "resources/session_controls.h"
#include "robot.h"
#include "session/command_screen.h"
#include "session/session.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"
#include "support/small_survey.h"

namespace kalv::platform::desktop {
namespace {

using namespace resources::command_screen;
using resources::ControlDefinition;
using resources::ControlKind;
using test_support::click;
using test_support::command_field;
using test_support::control;
using test_support::desktop;
using test_support::in_front;
using test_support::shown;
using test_support::shown_dialog;
using test_support::type_into;
using test_support::viewer_of;
using test_support::window_of;

constexpr int kHelpButton = resources::common::kHelpButton;
constexpr int kVariablesField = resources::common::kVariablesField;

// Assign Files, whatever its rows.
QWidget* assign_files() {
    for (int number = resources::assign_files::kOneFileDialog; number <= 205; ++number)
        if (QWidget* shown_files = shown_dialog(number)) return shown_files;
    return nullptr;
}

class HalfTypedTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        core::session_settings().DataDirectory = scratch_.path();
        ASSERT_EQ(open_window(), WindowOpening::Opened);
    }
    void TearDown() override { close_window(); }

    test_support::ScratchDirectory scratch_{"kalv-half-typed"};
};

// A Command Screen button clicked while UST is half typed in the Command
// field. `action` is what the button shows (nothing for a button that only
// ends the screen with its statement), `finish` closes it; the screen stays,
// or comes back at once, unless it returns a statement other than QUIT.
struct ButtonCase {
    const char* name;
    int button;
    std::function<bool()> action;
    std::function<void()> finish;
    const char* statement;  // what the screen returns first
};

bool page_shown(const char* topic) { return viewer_of(QString::fromLatin1(topic)) != nullptr; }
void close_page(const char* topic) { QTest::keyClick(window_of(viewer_of(QString::fromLatin1(topic))), Qt::Key_Escape); }

// Each button does what it says and leaves the name as typed: in the field
// when the screen stays, in the field of the screen shown next when the
// button ends it (the manual, Preferences, VIEW, Import Data, ...). None of
// them opens Assign Files for USTATS.
TEST_F(HalfTypedTest, EveryCommandScreenButtonDoesItsOwnActionAndKeepsAHalfTypedName) {
    const auto closed_by = [](int dialog, int button) {
        return [dialog, button] { click(control(shown_dialog(dialog), button)); };
    };
    const auto box = [](int number) { return [number] { return shown_dialog(number) != nullptr; }; };
    const ButtonCase cases[] = {
        {"HELP", kHelpButton, [] { return page_shown("Introduction"); }, [] { close_page("Introduction"); }, "QUIT "},
        {"About", kAboutButton, box(kAboutDialog), closed_by(kAboutDialog, kOk), "QUIT "},
        {"the manual", kManualButton, [] { return page_shown("MANUAL"); }, [] { close_page("MANUAL"); }, "QUIT "},
        {"What Statistic to use?", kDecisionTreeButton, [] { return page_shown("TREE"); }, [] { close_page("TREE"); },
         "QUIT "},
        {"the run file's Browse", kBrowseButton, [] { return shown(QStringLiteral("file-chooser")) != nullptr; },
         [] { QMetaObject::invokeMethod(shown(QStringLiteral("file-chooser")), "reject", Qt::QueuedConnection); },
         "QUIT "},
        {"Preferences", kPreferencesButton, box(resources::preferences::kPreferencesDialog),
         closed_by(resources::preferences::kPreferencesDialog, kCancel), "QUIT "},
        {"View/Print Output", kViewButton, box(resources::assign_files::kOneFileDialog),
         closed_by(resources::assign_files::kOneFileDialog, kCancel), "VIEW "},
        {"Data Entry", kDataEntryButton, {}, {}, "KALVDATA "},
        {"Import Data", kImportButton, {}, {}, "IMPORT "},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool assign_files_opened = false;
        // USTATS' Assign Files: three rows.
        const auto watch = [&assign_files_opened](test_support::Robot& robot) {
            using resources::assign_files::kThreeFilesDialog;
            robot.whenever([] { return shown_dialog(kThreeFilesDialog) != nullptr; }, [&assign_files_opened] {
                assign_files_opened = true;
                QTest::keyClick(shown_dialog(kThreeFilesDialog), Qt::Key_Escape);
            });
        };
        // The screen with UST in its field, still not taken: QUIT ends it.
        const auto name_kept = [] {
            EXPECT_EQ(command_field()->text(), "UST");
            click(control(shown_dialog(kCommandScreenDialog), kQuitButton));
        };
        test_support::Robot robot;
        watch(robot);
        robot.then("the Command Screen", [] { return in_front(kCommandScreenDialog); }, [&c] {
            QTest::keyClicks(command_field(), QStringLiteral("UST"));
            click(control(shown_dialog(kCommandScreenDialog), c.button));
        });
        const bool screen_stays = std::string(c.statement) == "QUIT ";
        if (c.action) robot.then("the button's action", c.action, c.finish);
        if (screen_stays) robot.then("the Command Screen again", [] { return in_front(kCommandScreenDialog); }, name_kept);
        robot.start();
        EXPECT_EQ(session::show_command_screen(), c.statement);
        EXPECT_TRUE(robot.done());
        if (!screen_stays) {
            test_support::Robot next;
            watch(next);
            next.then("the next Command Screen", [] { return in_front(kCommandScreenDialog); }, name_kept);
            next.start();
            EXPECT_EQ(session::show_command_screen(), "QUIT ");
            EXPECT_TRUE(next.done());
        }
        EXPECT_FALSE(assign_files_opened) << "Assign Files opened for the name half typed";
        for (ViewerWindow* viewer : desktop().viewers()) viewer->close();
    }
}

// A dialog whose field holds ALL and lists the variables for "?": Cancel
// after "?" typed there cancels it as Esc does, the field as it was, and
// nothing else runs; Enter after "?" still opens the list.
constexpr int kOptionsDialog = 9121;
constexpr ControlDefinition kOptionsControls[] = {
    {-1, ControlKind::Label, "Variables", ""},
    {kVariablesField, ControlKind::Edit, "", ""},
    {-1, ControlKind::Label, "Decimals", ""},
    {32, ControlKind::Edit, "", ""},
    {1, ControlKind::Button, "OK", ""},
    {2, ControlKind::Button, "Cancel", ""},
};
constexpr resources::DialogDefinition kOptionsDefinition{kOptionsDialog, "Options", kOptionsControls};
constexpr int kListDialog = 9122;
constexpr ControlDefinition kListControls[] = {
    {1544, ControlKind::List, "", ""},
    {1, ControlKind::Button, "Add", ""},
    {2, ControlKind::Button, "Cancel", ""},
};
constexpr resources::DialogDefinition kListDefinition{kListDialog, "ACTIVE DICTIONARY", kListControls};

TEST_F(HalfTypedTest, CancelAfterAQuestionMarkCancelsTheDialogAsEscDoes) {
    register_dialog_for_testing(kOptionsDefinition);
    register_dialog_for_testing(kListDefinition);
    enum class Way { CancelClicked, CancelByKeys, Enter };
    for (const Way way : {Way::CancelClicked, Way::CancelByKeys, Way::Enter}) {
        SCOPED_TRACE(static_cast<int>(way));
        Dialog dialog(kOptionsDialog);
        dialog.set_text(kVariablesField, "ALL");
        int lists = 0;
        std::vector<std::string> changes;
        dialog.on(kVariablesField, [&](Dialog& shown_options, int id, DialogEvent event) {
            if (event != DialogEvent::Changed) return;
            changes.push_back(shown_options.text(id));
            if (!shown_options.text(id).ends_with('?')) return;
            ++lists;
            Dialog list(kListDialog);
            list.set_items(1544, {"    V1  Age"});
            list.show();
            shown_options.set_text(id, "");
        });
        test_support::Robot robot;
        robot.whenever([] { return shown_dialog(kListDialog) != nullptr; },
                       [] { click(control(shown_dialog(kListDialog), 2)); });
        robot.then("the dialog", [] { return in_front(kOptionsDialog); }, [way] {
            QWidget* options = shown_dialog(kOptionsDialog);
            auto* variables = control<QLineEdit>(options, kVariablesField);
            QTest::mouseClick(variables, Qt::LeftButton);
            variables->end(false);
            QTest::keyClicks(variables, QStringLiteral("?"));
            switch (way) {
                case Way::CancelClicked: click(control(options, kCancel)); break;
                // Shift+Tab to Cancel, then Space: a field left for a button is the button's to take.
                case Way::CancelByKeys:
                    QTest::keyClick(variables, Qt::Key_Backtab);
                    ASSERT_EQ(QApplication::focusWidget(), control(options, kCancel));
                    QTest::keyClick(control(options, kCancel), Qt::Key_Space);
                    break;
                case Way::Enter: QTest::keyClick(variables, Qt::Key_Return); break;
            }
        });
        if (way == Way::Enter)
            robot.then("the dialog after the list", [] { return in_front(kOptionsDialog); },
                       [] { click(control(shown_dialog(kOptionsDialog), kCancel)); });
        robot.start();
        EXPECT_EQ(dialog.show(), kCancel);
        EXPECT_TRUE(robot.done());
        EXPECT_EQ(lists, way == Way::Enter ? 1 : 0);
        EXPECT_EQ(dialog.text(kVariablesField), way == Way::Enter ? "" : "ALL");
        EXPECT_EQ(changes.size(), way == Way::Enter ? 1u : 0u);
    }
}

// The same in the commands' own dialogs, each run from the Command Screen
// on a small survey: "?" after the variables field's text, then Cancel,
// ends the command as cancelled by the user, and the list of the
// dictionary's variables never opens.
class HalfTypedSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        std::ofstream(scratch_.file("survey.dic"), std::ios::binary) << test_support::kSurveyDictionary;
        std::ofstream(scratch_.file("survey.dat"), std::ios::binary) << test_support::kSurveyData;
        ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(previous_.c_str()), 0);
        close_window();
    }

    test_support::ScratchDirectory scratch_{"kalv-half-typed-session"};
    std::string previous_ = std::filesystem::current_path().string();
};

TEST_F(HalfTypedSessionTest, CancelAfterAQuestionMarkCancelsEveryCommandsDialog) {
    struct Case {
        const char* command;
        int dialog;
        const char* third_file;  // a third unit's file, when it needs one
    };
    const Case cases[] = {{"USTATS", 161, nullptr}, {"CORRELATIONS", 162, nullptr}, {"ANOVA", 171, nullptr},
                          {"T-TEST", 170, nullptr}, {"LISTDATA", 165, nullptr},     {"SORTDATA", 141, "sorted.dat"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        test_support::reset_session();
        const QString command = QString::fromLatin1(c.command);
        int lists = 0;
        test_support::Robot robot;
        using resources::variable_browser::kBrowserDialog;
        robot.whenever([] { return shown_dialog(kBrowserDialog) != nullptr; }, [&lists] {
            ++lists;
            QTest::keyClick(shown_dialog(kBrowserDialog), Qt::Key_Escape);
        });
        robot.then("the Command Screen", [] { return in_front(kCommandScreenDialog); },
                   [&command] {
                       QTest::keyClicks(command_field(), command);
                       QTest::keyClick(command_field(), Qt::Key_Return);
                   })
            .then("Assign Files", [] { return assign_files() != nullptr; },
                  [&c] {
                      QWidget* files = assign_files();
                      using namespace resources::assign_files;
                      type_into(control<QLineEdit>(files, kRow1Field), "survey.dic");
                      type_into(control<QLineEdit>(files, kRow2Field), "survey.dat");
                      if (c.third_file != nullptr)
                          type_into(control<QLineEdit>(files, kRow3Field), QString::fromLatin1(c.third_file));
                      click(control(files, kOk));
                  })
            .then("the Command Screen with the command",
                  [&command] { return in_front(kCommandScreenDialog) && command_field()->text() == command; },
                  [] { click(control(shown_dialog(kCommandScreenDialog), kOk)); })
            .then("the command's dialog", [&c] { return in_front(c.dialog); }, [&c] {
                auto* variables = control<QLineEdit>(shown_dialog(c.dialog), kVariablesField);
                QTest::mouseClick(variables, Qt::LeftButton);
                variables->end(false);
                QTest::keyClicks(variables, QStringLiteral("?"));
                click(control(shown_dialog(c.dialog), kCancel));
            })
            .then("the command cancelled", [] { return shown_dialog(resources::termination::kTerminationDialog); },
                  [&command] {
                      QWidget* end = shown_dialog(resources::termination::kTerminationDialog);
                      EXPECT_EQ(control<QLabel>(end, resources::termination::kMessageText)->text(),
                                command + QStringLiteral(" cancelled by user"));
                      click(control(end, kOk));
                  })
            .then("the Command Screen, to quit", [] { return in_front(kCommandScreenDialog); },
                  [] { click(control(shown_dialog(kCommandScreenDialog), kQuitButton)); });
        char program[] = "kalvenstat";
        char window[] = "--window";
        char* arguments[] = {program, window, nullptr};
        robot.start();
        EXPECT_EQ(session::run_session(2, arguments), 0);
        EXPECT_TRUE(robot.done());
        EXPECT_EQ(lists, 0) << "the variables' list opened";
    }
}

}  // namespace
}  // namespace kalv::platform::desktop
