// What a user meets in the window's first hour: the output read back while
// the Command Screen waits, Enter after a browser, the Command field, focus,
// viewers above their dialog, Esc on the Command Screen.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/dialogs/prompts.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/desktop/window.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/session_end.h"
#include "platform/dialogs/window_backend.h"
#include "platform/terminal/output_window.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"
#include "resources/dialog_definition.h"
#include "resources/session_controls.h"
#include "robot.h"
#include "session/command_screen.h"
#include "support/printed_pdf.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

namespace kalv::platform::desktop {
namespace {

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

constexpr int kCommandDialog = 9111;
constexpr ControlDefinition kCommandControls[] = {
    {-1, ControlKind::Label, "Variables", ""},
    {30, ControlKind::Edit, "", ""},
    {-1, ControlKind::Label, "Weight", ""},
    {31, ControlKind::Edit, "", ""},
    {-1, ControlKind::Label, "Decimals", ""},
    {32, ControlKind::Edit, "", ""},
    {1, ControlKind::Button, "OK", ""},
    {2, ControlKind::Button, "Cancel", ""},
    {1006, ControlKind::Button, "HELP", ""},
};
constexpr resources::DialogDefinition kCommandDefinition{kCommandDialog, "A command", kCommandControls};

// The variable browser: a list and Add.
constexpr int kBrowserDialog = 9112;
constexpr ControlDefinition kBrowserControls[] = {
    {1544, ControlKind::List, "", ""},
    {1, ControlKind::Button, "Add", ""},
    {2, ControlKind::Button, "Cancel", ""},
};
constexpr resources::DialogDefinition kBrowserDefinition{kBrowserDialog, "ACTIVE DICTIONARY", kBrowserControls};

// A file field with its Browse button.
constexpr int kFileDialog = 9113;
constexpr ControlDefinition kFileControls[] = {
    {-1, ControlKind::Label, "File", ""},
    {40, ControlKind::Edit, "", ""},
    {41, ControlKind::Button, "Browse", ""},
    {1, ControlKind::Button, "OK", ""},
    {2, ControlKind::Button, "Cancel", ""},
};
constexpr resources::DialogDefinition kFileDefinition{kFileDialog, "Pick a file", kFileControls};

class WindowUseTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        core::session_settings().DataDirectory = scratch_.path();
        std::ofstream(scratch_.file("survey.dic")) << "";
        std::ofstream(scratch_.file("survey.dat")) << "";
        std::ofstream(scratch_.file("notes.txt")) << "first line\nsecond line\n";
        register_dialog_for_testing(kCommandDefinition);
        register_dialog_for_testing(kBrowserDefinition);
        register_dialog_for_testing(kFileDefinition);
        ASSERT_EQ(open_window(), WindowOpening::Opened);
    }
    void TearDown() override { close_window(); }

    // A field ending in "?" opens the browser, whose Add appends the
    // variable picked, as the command dialogs' fields do.
    void add_browser(Dialog& dialog, int field) {
        dialog.on(field, [this](Dialog& shown_dialog, int id, DialogEvent event) {
            events.push_back((event == DialogEvent::Focused ? "enter " : "change ") + std::to_string(id));
            if (event != DialogEvent::Changed || !shown_dialog.text(id).ends_with('?')) return;
            std::string text = shown_dialog.text(id);
            text.pop_back();
            Dialog browser(kBrowserDialog);
            browser.set_items(1544, {"    V1  Age", "    V7  Income"});
            if (browser.show() == kOk && !browser.selection(1544).empty())
                text += browser.selection(1544).front() == 0 ? "V1" : "V7";
            shown_dialog.set_text(id, text);
        });
    }

    test_support::ScratchDirectory scratch_{"kalv-window-use"};
    std::vector<std::string> events;
};

// `text` typed into the Command field, then Enter.
void enter_command(const QString& text) {
    QTest::keyClicks(command_field(), text);
    QTest::keyClick(command_field(), Qt::Key_Return);
}

// The help viewer is up and has the keyboard.
bool help_has_the_keyboard() {
    return !desktop().viewers().empty() && desktop().viewers().front()->isVisible() &&
           QApplication::activeWindow() == desktop().viewers().front();
}

// Esc in the help, whose window holds the keyboard.
void escape_from_the_help() {
    ViewerWindow* help = desktop().viewers().front();
    EXPECT_TRUE(help->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(window_of(help), Qt::Key_Escape);
}

// Shows `dialog` as a command does: again after each Help, which shows the
// notes. Returns how it ended otherwise.
int show_with_help(Dialog& dialog, const std::string& notes) {
    int code = dialog.show();
    for (; code == 1006; code = dialog.show()) view_in_window(notes, "HELP");
    return code;
}

// The output can be scrolled, selected with the mouse and copied with
// Ctrl+C while the Command Screen waits beside it; Esc there brings the
// Command Screen back to the front. (Events go through the window system, as
// a user's do, so that a blocked window would not get them.)
TEST_F(WindowUseTest, TheOutputIsReadBackWhileTheCommandScreenWaitsBesideIt) {
    for (int line = 1; line <= 300; ++line) output_window().write_line(" Result line " + std::to_string(line));
    QApplication::clipboard()->clear();
    test_support::Robot robot;
    robot.then("the Command Screen", [] { return shown_dialog(117); }, [] {
        QWidget* screen = shown_dialog(117);
        FrameWindow& frame = desktop().frame();
        QPlainTextEdit* output = frame.output();
        EXPECT_EQ(screen->parentWidget(), nullptr) << "the Command Screen belongs to the frame and blocks it";
        EXPECT_FALSE(screen->frameGeometry().intersects(QRect(output->mapToGlobal(QPoint(0, 0)),
                                                              QSize(output->fontMetrics().horizontalAdvance(
                                                                        QString(60, QLatin1Char('M'))),
                                                                    output->height()))))
            << "the Command Screen covers the output's first 60 columns";
        frame.activateWindow();
        output->setFocus();
        QScrollBar* scroll = output->verticalScrollBar();
        const int bottom = scroll->value();
        QTest::keyClick(window_of(output), Qt::Key_PageUp);
        EXPECT_LT(scroll->value(), bottom) << "the output does not scroll";
        // A drag over the first line of the view selects it.
        const QRect line = output->cursorRect(output->cursorForPosition(QPoint(4, 4)));
        const QPoint from = output->viewport()->mapTo(output->window(), QPoint(2, line.center().y()));
        const QPoint to = from + QPoint(output->fontMetrics().horizontalAdvance(QStringLiteral(" Result line")), 0);
        QTest::mousePress(window_of(output), Qt::LeftButton, {}, from);
        QTest::mouseMove(window_of(output), to);
        QTest::mouseRelease(window_of(output), Qt::LeftButton, {}, to);
        EXPECT_EQ(output->textCursor().selectedText(), " Result line");
        QTest::keyClick(window_of(output), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), " Result line");
        QTest::keyClick(window_of(output), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window_of(output), Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral("Result line 300")));
        QTest::keyClick(window_of(output), Qt::Key_Escape);
        EXPECT_EQ(QApplication::activeWindow(), screen);
        click(control(screen, 1007));
    });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "QUIT ");
    EXPECT_TRUE(robot.done());
}

// "?" and Enter in a variable field opens the browser; after Add the dialog
// is back with the variable in the field and nothing else done; Enter once
// more (nothing left to take) runs the command.
TEST_F(WindowUseTest, EnterInAFieldThatOpenedTheBrowserReturnsToTheDialog) {
    Dialog dialog(kCommandDialog);
    dialog.set_text(31, "V2");
    add_browser(dialog, 30);
    test_support::Robot robot;
    robot.then("the command's dialog", [] { return shown_dialog(kCommandDialog); }, [] {
             auto* variables = control<QLineEdit>(shown_dialog(kCommandDialog), 30);
             type_into(variables, "V3,?");
             QTest::keyClick(variables, Qt::Key_Return);
         })
        .then("the browser", [] { return shown_dialog(kBrowserDialog); }, [] {
            QWidget* browser = shown_dialog(kBrowserDialog);
            test_support::click_item(control<QListWidget>(browser, 1544), "    V7  Income");
            click(control(browser, 1));
        })
        .then("the command's dialog again", [] { return shown_dialog(kCommandDialog); }, [] {
            QWidget* window = shown_dialog(kCommandDialog);
            EXPECT_EQ(control<QLineEdit>(window, 30)->text(), "V3,V7");
            EXPECT_EQ(control<QLineEdit>(window, 31)->text(), "V2");
            QTest::keyClick(control<QLineEdit>(window, 30), Qt::Key_Return);
        });
    robot.start();
    EXPECT_EQ(dialog.show(), kOk);
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(dialog.text(30), "V3,V7");
    EXPECT_EQ(dialog.text(31), "V2");
    EXPECT_EQ(events, (std::vector<std::string>{"enter 30", "change 30"}));
}

// Counts the times a viewer window is hidden.
class ViewerHides final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && dynamic_cast<ViewerWindow*>(watched) != nullptr) ++count;
        return false;
    }
};

// A command dialog rebuilt after its Help (F1) has the keyboard back in the
// field the user was in, the cursor after what was typed there. The help is
// shown once, over the rebuilt dialog: a viewer mapped and at once moved to
// another owner (hidden and shown again) can be lost by a window manager.
TEST_F(WindowUseTest, ADialogRebuiltAfterHelpResumesInTheFieldItWasIn) {
    const std::string notes = scratch_.file("notes.txt");
    Dialog dialog(kCommandDialog);
    ViewerHides hides;
    qApp->installEventFilter(&hides);
    test_support::Robot robot;
    robot.then("the dialog", [] { return shown_dialog(kCommandDialog); }, [] {
             auto* decimals = control<QLineEdit>(shown_dialog(kCommandDialog), 32);
             decimals->setFocus();
             QTest::keyClicks(decimals, QStringLiteral("4"));
             QTest::keyClick(window_of(decimals), Qt::Key_F1);
         })
        .then("the help", help_has_the_keyboard, [&hides] {
            EXPECT_EQ(desktop().viewers().front()->parentWidget(), shown_dialog(kCommandDialog));
            EXPECT_EQ(hides.count, 0) << "the help was hidden on its way over the rebuilt dialog";
            escape_from_the_help();
        })
        .then("the dialog rebuilt, with the keyboard",
              [] { return in_front(kCommandDialog); },
              [] {
                  auto* decimals = control<QLineEdit>(shown_dialog(kCommandDialog), 32);
                  EXPECT_EQ(QApplication::focusWidget(), decimals);
                  QTest::keyClicks(decimals, QStringLiteral("5"));
                  QTest::keyClick(decimals, Qt::Key_Return);
              });
    robot.start();
    EXPECT_EQ(show_with_help(dialog, notes), kOk);
    qApp->removeEventFilter(&hides);
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(dialog.text(32), "45");
}

// A field the command marked with "?" (it refused the field): typing "?"
// over it is a request for the browser like any other, although the text
// stays the same.
TEST_F(WindowUseTest, TypingQuestionMarkOverAMarkedFieldOpensTheBrowser) {
    Dialog dialog(kCommandDialog);
    dialog.set_text(30, "?");
    add_browser(dialog, 30);
    test_support::Robot robot;
    robot.then("the command's dialog", [] { return shown_dialog(kCommandDialog); }, [] {
             auto* variables = control<QLineEdit>(shown_dialog(kCommandDialog), 30);
             variables->setFocus();
             variables->selectAll();
             QTest::keyClicks(variables, QStringLiteral("?"));
             QTest::keyClick(variables, Qt::Key_Return);
         })
        .then("the browser", [] { return shown_dialog(kBrowserDialog); }, [] {
            QWidget* browser = shown_dialog(kBrowserDialog);
            test_support::click_item(control<QListWidget>(browser, 1544), "    V1  Age");
            click(control(browser, 1));
        })
        .then("the command's dialog again", [] { return shown_dialog(kCommandDialog); },
              [] { click(control(shown_dialog(kCommandDialog), 1)); });
    robot.start();
    EXPECT_EQ(dialog.show(), kOk);
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(dialog.text(30), "V1");
}

// The Command field takes a list number, a name in any case or unique first
// letters, each opening the command's Assign Files; an ambiguous beginning
// lists what it could be and stays.
TEST_F(WindowUseTest, TheCommandFieldTakesANumberANameOrFirstLetters) {
    for (const char* typed : {"UST", "43", "ustats"}) {
        SCOPED_TRACE(typed);
        test_support::Robot robot;
        robot.then("the Command Screen", [] { return shown_dialog(117); }, [] {
                 auto* field = control<QLineEdit>(shown_dialog(117), "1072-field");
                 EXPECT_EQ(QApplication::focusWidget(), field) << "the Command Screen opens in its Command field";
                 QTest::keyClicks(field, QStringLiteral("LIST"));
                 QTest::keyClick(field, Qt::Key_Return);
                 auto* hint = control<QLabel>(shown_dialog(117), "1072-hint");
                 EXPECT_TRUE(hint->isVisible());
                 EXPECT_EQ(hint->text(), "LIST could be LISTDATA, LISTDICT.");
                 EXPECT_EQ(field->text(), "LIST") << "what was typed is kept";
             })
            .then("the Command Screen, still", [] { return shown_dialog(117); }, [typed] {
                command_field()->selectAll();
                enter_command(QString::fromLatin1(typed));
            })
            .then("Assign Files of USTATS", [] { return shown_dialog(202); }, [] {
                type_into(control<QLineEdit>(shown_dialog(202), 1115), "survey.dic");
                type_into(control<QLineEdit>(shown_dialog(202), 1061), "survey.dat");
                click(control(shown_dialog(202), 1));
            })
            .then("the Command Screen with USTATS", [] { return shown_dialog(117); }, [] {
                QWidget* screen = shown_dialog(117);
                EXPECT_EQ(control<QLineEdit>(screen, "1072-field")->text(), "USTATS");
                EXPECT_FALSE(control<QLabel>(screen, "1072-hint")->isVisible());
                QTest::keyClick(control<QLineEdit>(screen, "1072-field"), Qt::Key_Return);
            });
        robot.start();
        EXPECT_EQ(session::show_command_screen(), "USTATS ");
        EXPECT_TRUE(robot.done());
    }
}

// OK after an ambiguous beginning takes what was typed (which the session
// then refuses), never what the field held before.
TEST_F(WindowUseTest, OkAfterAnAmbiguousBeginningTakesWhatWasTyped) {
    test_support::Robot robot;
    robot.then("the Command Screen", [] { return shown_dialog(117); }, [] {
        QWidget* screen = shown_dialog(117);
        enter_command(QStringLiteral("LIST"));
        EXPECT_TRUE(control<QLabel>(screen, "1072-hint")->isVisible());
        click(control(screen, 1));
    });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "LIST ");
    EXPECT_TRUE(robot.done());
}

// A dialog opens with the cursor in its first field, which is entered at the
// user's first key there; any other field is entered however the focus
// reaches it: a click, Tab, Shift+Tab or the program.
TEST_F(WindowUseTest, AFieldIsEnteredHoweverItGetsTheFocus) {
    Dialog dialog(kCommandDialog);
    for (const int field : {30, 31, 32})
        dialog.on(field, [this](Dialog&, int id, DialogEvent event) {
            if (event == DialogEvent::Focused) events.push_back("enter " + std::to_string(id));
        });
    test_support::Robot robot;
    robot.then("the dialog", [] { return shown_dialog(kCommandDialog); }, [this] {
        QWidget* window = shown_dialog(kCommandDialog);
        auto* first = control<QLineEdit>(window, 30);
        EXPECT_EQ(QApplication::focusWidget(), first);
        EXPECT_TRUE(events.empty());
        QTest::keyClicks(first, QStringLiteral("V1"));
        QTest::keyClick(first, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        control<QLineEdit>(window, 32)->setFocus();
        QTest::mouseClick(control<QLineEdit>(window, 31), Qt::LeftButton);
        click(control(window, 1));
    });
    robot.start();
    EXPECT_EQ(dialog.show(), kOk);
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(events, (std::vector<std::string>{"enter 30", "enter 31", "enter 30", "enter 32", "enter 31"}));
}

// DATAIN, reached by Tab, offers the name its callback derives from
// DICTIN's selected: what the user types replaces it. A click into the
// field puts the cursor into the name instead, and Ctrl+A selects it.
TEST_F(WindowUseTest, TheDataFileNameOfferedIsSelected) {
    test_support::Robot robot;
    robot.then("the Command Screen", [] { return shown_dialog(117); }, [] { enter_command(QStringLiteral("USTATS")); })
        .then("Assign Files of USTATS", [] { return shown_dialog(202); }, [] {
            QWidget* window = shown_dialog(202);
            auto* dictionary = control<QLineEdit>(window, 1115);
            QTest::keyClicks(dictionary, QStringLiteral("survey.dic"));
            while (QApplication::focusWidget() != control<QLineEdit>(window, 1061) &&
                   QApplication::focusWidget() != control(window, 1))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto* data = control<QLineEdit>(window, 1061);
            ASSERT_EQ(QApplication::focusWidget(), data);
            EXPECT_EQ(data->selectedText(), QStringLiteral("survey.dat"));
            QTest::keyClicks(data, QStringLiteral("other.dat"));
            EXPECT_EQ(data->text(), QStringLiteral("other.dat"));
            QTest::keyClick(data, Qt::Key_Backtab);
            ASSERT_NE(QApplication::focusWidget(), data);
            QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(data->width() / 8, data->height() / 2));
            ASSERT_EQ(QApplication::focusWidget(), data);
            EXPECT_TRUE(data->selectedText().isEmpty()) << "a click selects the name";
            QTest::keyClick(data, Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(data->selectedText(), QStringLiteral("other.dat"));
            QTest::keyClicks(data, QStringLiteral("third.dat"));
            EXPECT_EQ(data->text(), QStringLiteral("third.dat"));
            QTest::keyClick(window, Qt::Key_Escape);
        })
        .then("the Command Screen again", [] { return shown_dialog(117) && !shown_dialog(202); },
              [] { click(control(shown_dialog(117), 1007)); });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "QUIT ");
    EXPECT_TRUE(robot.done());
}

// F1 in a dialog opens the help viewer above that dialog, usable while the
// dialog waits; it stays open after the dialog. A viewer asked for with no
// dialog shown (VIEW) belongs to the frame.
TEST_F(WindowUseTest, ViewersOpenAboveTheWindowThatAskedAndAreNotBlockedByIt) {
    const std::string notes = scratch_.file("notes.txt");
    ViewerWindow* help = nullptr;
    Dialog dialog(kCommandDialog);
    dialog.on(1006, [&](Dialog&, int, DialogEvent) { view_in_window(notes, "HELP"); });
    test_support::Robot robot;
    robot.then("the dialog", [] { return shown_dialog(kCommandDialog); },
               [] { QTest::keyClick(shown_dialog(kCommandDialog), Qt::Key_F1); })
        .then("the viewer", [] { return !desktop().viewers().empty(); }, [&] {
            help = desktop().viewers().front();
            QWidget* window = shown_dialog(kCommandDialog);
            EXPECT_EQ(help->parentWidget(), window);
            EXPECT_TRUE(help->isWindow());
            EXPECT_EQ(help->windowHandle()->transientParent(), window->windowHandle());
            auto* find = help->findChild<QLineEdit*>(QStringLiteral("viewer-find"));
            help->activateWindow();
            find->setFocus();
            for (const char key : std::string("second")) QTest::keyClick(window_of(find), key);
            EXPECT_EQ(find->text(), "second") << "the viewer is blocked by the dialog";
            click(control(window, 1));
        });
    robot.start();
    EXPECT_EQ(dialog.show(), kOk);
    EXPECT_TRUE(robot.done());
    ASSERT_EQ(desktop().viewers().size(), 1u);
    EXPECT_EQ(desktop().viewers().front(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), &desktop().frame());
    help->close();
    QCoreApplication::processEvents();

    view_in_window(notes, "VIEW");
    ASSERT_EQ(desktop().viewers().size(), 1u);
    EXPECT_EQ(desktop().viewers().front()->parentWidget(), &desktop().frame());
}

// F1 opens the help with the keyboard in it; Esc closes it and the dialog
// is back in front with what was typed. Esc that reaches the dialog while
// its help is open (a window manager left the keyboard there) closes the
// help too, never the dialog.
TEST_F(WindowUseTest, TheHelpTakesTheKeyboardAndEscGivesItBackToTheDialog) {
    const std::string notes = scratch_.file("notes.txt");
    Dialog dialog(kCommandDialog);
    dialog.on(1006, [&](Dialog&, int, DialogEvent) { view_in_window(notes, "HELP"); });
    test_support::Robot robot;
    robot.then("the dialog", [] { return shown_dialog(kCommandDialog); }, [] {
             auto* variables = control<QLineEdit>(shown_dialog(kCommandDialog), 30);
             QTest::keyClicks(variables, QStringLiteral("V1-V3"));
             QTest::keyClick(window_of(variables), Qt::Key_F1);
         })
        .then("the help, with the keyboard", help_has_the_keyboard, [] {
            const QPointer<ViewerWindow> help = desktop().viewers().front();
            escape_from_the_help();
            EXPECT_TRUE(help.isNull() || !help->isVisible());
        })
        .then("the dialog again, with the keyboard",
              [] { return in_front(kCommandDialog); },
              [] {
                  QWidget* window = shown_dialog(kCommandDialog);
                  auto* variables = control<QLineEdit>(window, 30);
                  EXPECT_EQ(variables->text(), "V1-V3");
                  EXPECT_EQ(QApplication::focusWidget(), variables);
                  QTest::keyClick(window_of(variables), Qt::Key_F1);
              })
        .then("the help once more", help_has_the_keyboard, [] { QTest::keyClick(shown_dialog(kCommandDialog), Qt::Key_Escape); })
        .then("the dialog, still",
              [] {
                  const std::vector<ViewerWindow*> open = desktop().viewers();
                  return shown_dialog(kCommandDialog) &&
                         std::none_of(open.begin(), open.end(), [](ViewerWindow* viewer) { return viewer->isVisible(); });
              },
              [] {
                  QWidget* window = shown_dialog(kCommandDialog);
                  EXPECT_EQ(control<QLineEdit>(window, 30)->text(), "V1-V3");
                  click(control(window, 1));
              });
    robot.start();
    EXPECT_EQ(dialog.show(), kOk);
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(dialog.text(30), "V1-V3");
}

// The same in a dialog opened from another one and rebuilt after its Help
// (the filter's): the help is not blocked by the rebuilt dialog, takes the
// keyboard, and Esc gives it back to that dialog.
TEST_F(WindowUseTest, TheHelpOfANestedDialogGivesTheKeyboardBack) {
    const std::string notes = scratch_.file("notes.txt");
    Dialog outer(kFileDialog);
    std::string typed;
    outer.on(41, [&](Dialog&, int, DialogEvent event) {
        if (event != DialogEvent::Pressed) return;
        Dialog inner(kCommandDialog);
        if (show_with_help(inner, notes) == kOk) typed = inner.text(30);
    });
    test_support::Robot robot;
    robot.then("the outer dialog", [] { return shown_dialog(kFileDialog); },
               [] { click(control(shown_dialog(kFileDialog), 41)); })
        .then("the inner dialog", [] { return shown_dialog(kCommandDialog); }, [] {
            auto* variables = control<QLineEdit>(shown_dialog(kCommandDialog), 30);
            QTest::keyClicks(variables, QStringLiteral("V1"));
            QTest::keyClick(window_of(variables), Qt::Key_F1);
        })
        .then("the help, with the keyboard", help_has_the_keyboard, escape_from_the_help)
        .then("the inner dialog again, with the keyboard",
              [] { return in_front(kCommandDialog); },
              [] {
                  auto* variables = control<QLineEdit>(shown_dialog(kCommandDialog), 30);
                  EXPECT_EQ(QApplication::focusWidget(), variables);
                  for (const char key : std::string("-V3")) QTest::keyClick(window_of(variables), key);
                  QTest::keyClick(window_of(variables), Qt::Key_Return);
              })
        .then("the outer dialog again", [] { return shown_dialog(kFileDialog) && !shown_dialog(kCommandDialog); },
              [] { click(control(shown_dialog(kFileDialog), 2)); });
    robot.start();
    EXPECT_EQ(outer.show(), kCancel);
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(typed, "V1-V3");
}
// After Browse, clicked with the mouse, and Enter in the chooser, the
// keyboard is back in the file field: the next Enter is OK, not Browse.
TEST_F(WindowUseTest, AfterBrowseTheKeyboardIsBackInTheField) {
    Dialog dialog(kFileDialog);
    int choosers = 0;
    dialog.on(41, [&](Dialog& shown_dialog, int, DialogEvent event) {
        if (event != DialogEvent::Pressed) return;
        ++choosers;
        constexpr FileFilter kFilters[] = {{"TEXT FILES", "*.txt"}};
        std::string chosen;
        choose_file_in_window(FileChoice{"PICK", scratch_.path(), kFilters, 0, ""}, chosen);
        shown_dialog.set_text(40, chosen);
    });
    test_support::Robot robot;
    robot.then("the dialog", [] { return shown_dialog(kFileDialog); },
               [] { click(control(shown_dialog(kFileDialog), 41)); })
        .then("the chooser", [] { return shown(QStringLiteral("file-chooser")); }, [] {
            auto* name = shown(QStringLiteral("file-chooser"))->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, QStringLiteral("notes.txt"));
            QTest::keyClick(window_of(name), Qt::Key_Return);
        })
        .then("the dialog with the file, in front", [] {
                  QWidget* window = shown_dialog(kFileDialog);
                  return window != nullptr && QApplication::activeWindow() == window &&
                         control<QLineEdit>(window, 40)->text().endsWith(QStringLiteral("notes.txt"));
              },
              [] {
                  auto* field = control<QLineEdit>(shown_dialog(kFileDialog), 40);
                  EXPECT_EQ(QApplication::focusWidget(), field);
                  QTest::keyClick(window_of(field), Qt::Key_Return);
              });
    robot.start();
    EXPECT_EQ(dialog.show(), kOk);
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(choosers, 1);
    EXPECT_EQ(dialog.text(40), scratch_.file("notes.txt"));
}

// The Command Screen that comes back after a cancelled command has the
// command's name selected: what is typed replaces it.
TEST_F(WindowUseTest, TheCommandFieldComesBackSelected) {
    test_support::Robot robot;
    robot.then("the Command Screen", [] { return shown_dialog(117); }, [] { enter_command(QStringLiteral("USTATS")); })
        .then("Assign Files of USTATS", [] { return shown_dialog(202); },
              [] { QTest::keyClick(shown_dialog(202), Qt::Key_Escape); })
        .then("the Command Screen again, in front",
              [] { return in_front(117); }, [] {
            auto* field = control<QLineEdit>(shown_dialog(117), "1072-field");
            EXPECT_EQ(QApplication::focusWidget(), field);
            EXPECT_FALSE(field->text().isEmpty());
            EXPECT_EQ(field->selectedText(), field->text());
            for (const char key : std::string("QUIT")) QTest::keyClick(window_of(field), key);
            EXPECT_EQ(field->text(), "QUIT");
            QTest::keyClick(window_of(field), Qt::Key_Return);
        });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "QUIT ");
    EXPECT_TRUE(robot.done());
}

// Esc on the About box opens the README page (as its Support button does)
// and leaves the box up. After About's OK the keyboard is back in the
// Command field: what is typed goes there and Enter takes it, never About
// again.
TEST_F(WindowUseTest, AfterAboutTheKeyboardIsBackInTheCommandField) {
    using resources::command_screen::kAboutButton;
    using resources::command_screen::kAboutDialog;
    const auto readme = [] {
        for (ViewerWindow* viewer : desktop().viewers())
            if (viewer->isVisible() && viewer->windowTitle().startsWith(QStringLiteral("README - "))) return viewer;
        return static_cast<ViewerWindow*>(nullptr);
    };
    test_support::Robot robot;
    robot.then("the Command Screen", [] { return shown_dialog(117); },
               [] { click(control(shown_dialog(117), kAboutButton)); })
        .then("the About box", [] { return shown_dialog(kAboutDialog); },
              [] { QTest::keyClick(shown_dialog(kAboutDialog), Qt::Key_Escape); })
        .then("the README page over the About box", [&] { return shown_dialog(kAboutDialog) && readme(); },
              [&] { readme()->close(); })
        .then("the About box, in front", [&] { return in_front(kAboutDialog) && !readme(); },
              [] { click(control(shown_dialog(kAboutDialog), 1)); })
        .then("the Command Screen again, in front", [] { return in_front(117) && !shown_dialog(kAboutDialog); },
              [] {
                  auto* field = control<QLineEdit>(shown_dialog(117), "1072-field");
                  ASSERT_EQ(QApplication::focusWidget(), field);
                  for (const char key : std::string("UST")) QTest::keyClick(window_of(field), key);
                  QTest::keyClick(window_of(field), Qt::Key_Return);
              })
        .then("Assign Files of USTATS", [] { return shown_dialog(202); },
              [] { QTest::keyClick(shown_dialog(202), Qt::Key_Escape); })
        .then("the Command Screen once more", [] { return in_front(117); },
              [] { click(control(shown_dialog(117), 1007)); });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "QUIT ");
    EXPECT_TRUE(robot.done());
}

// The keyword-error prompt shown again after its Help (the explanation, then
// the command's page above the prompt, with the keyboard): a click on the
// prompt gives the keyboard to its correction field, where the correction
// is typed and Enter takes it.
TEST_F(WindowUseTest, AClickOnTheKeywordErrorPromptAfterItsHelpGivesTheFieldTheKeyboard) {
    using namespace resources::prompts;
    core::session_state().CurrentCommandName = "USTATS";
    test_support::Robot robot;
    robot.then("the prompt", [] { return shown_dialog(kErrorPromptDialog); },
               [] { click(control(shown_dialog(kErrorPromptDialog), resources::common::kHelpButton)); })
        .then("the explanation of keyword errors", [] { return shown_dialog(kKeywordErrorDialog); },
              [] { click(control(shown_dialog(kKeywordErrorDialog), 1)); })
        .then("the help above the prompt, with the keyboard",
              [] { return shown_dialog(kErrorPromptDialog) && help_has_the_keyboard(); },
              [] {
                  QWidget* prompt = shown_dialog(kErrorPromptDialog);
                  auto* message = control(prompt, kMessageLine);
                  // The window manager gives a window clicked into the keyboard.
                  prompt->activateWindow();
                  QTest::mouseClick(window_of(prompt), Qt::LeftButton, {},
                                    message->mapTo(prompt, message->rect().center()));
              })
        .then("the prompt, with the keyboard", [] { return in_front(kErrorPromptDialog); }, [] {
            QWidget* prompt = shown_dialog(kErrorPromptDialog);
            auto* field = control<QLineEdit>(prompt, kReplacementField);
            ASSERT_EQ(QApplication::focusWidget(), field);
            QTest::keyClick(window_of(field), Qt::Key_A, Qt::ControlModifier);
            for (const char key : std::string("WEIGHT=V2")) QTest::keyClick(window_of(field), key);
            QTest::keyClick(window_of(field), Qt::Key_Return);
        });
    robot.start();
    std::string text = "WIEGHT=V2";
    EXPECT_EQ(core::prompt_replacement("Unknown keyword WIEGHT", "Enter the corrected keywords", text, "%SETKEY"), kOk);
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(text, "WEIGHT=V2");
}

// The end of a session in the window: a status other than 0 is said in a
// box in front of the output, which can still be read, and the window
// closes after it; 0 (QUIT) closes the window at once.
TEST_F(WindowUseTest, AnEndWithAStatusOtherThanZeroIsSaidBeforeTheWindowCloses) {
    for (const int status : {90, 70, 0}) {
        SCOPED_TRACE(status);
        ASSERT_EQ(open_window(), WindowOpening::Opened);
        set_termination_message("Kalvenstat Terminated with status ");
        output_window().write_line(" The last result");
        const long long boxes = windows_shown();
        test_support::Robot robot;
        if (status != 0)
            robot.then("the box", [] { return shown(QStringLiteral("message-box")); }, [status] {
                auto* box = dynamic_cast<QMessageBox*>(shown(QStringLiteral("message-box")));
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), QStringLiteral("Kalvenstat Terminated with status %1").arg(status));
                EXPECT_TRUE(desktop().frame().isVisible());
                EXPECT_TRUE(desktop().frame().output()->toPlainText().contains(QStringLiteral(" The last result")));
                click(box->button(QMessageBox::Ok));
            });
        robot.start();
        end_interactive_session(status);
        EXPECT_TRUE(robot.done());
        EXPECT_EQ(windows_shown() - boxes, status != 0 ? 1 : 0);
        EXPECT_EQ(window_backend(), nullptr) << "the window stays open";
        // Once: a failure on the way out says nothing more.
        end_interactive_session(status);
    }
}

// Ctrl+P in a viewer opens the print dialog over it; what it prints is the
// viewer's text, here to a PDF file.
TEST_F(WindowUseTest, AViewerPrintsItsText) {
    view_in_window(scratch_.file("notes.txt"), "VIEW");
    ASSERT_EQ(desktop().viewers().size(), 1u);
    ViewerWindow* viewer = desktop().viewers().front();
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    const QString pdf = QString::fromStdString(scratch_.file("notes.pdf"));
    test_support::Robot robot;
    robot.then("the print dialog", [] { return shown(QStringLiteral("print-dialog")); }, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(shown(QStringLiteral("print-dialog")));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), viewer);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file_name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(printers, nullptr);
        ASSERT_NE(file_name, nullptr);
        // Qt's own dialog: its printer "Print to File (PDF)", its file name.
        const int to_file = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
        ASSERT_GE(to_file, 0);
        printers->setCurrentIndex(to_file);
        // The document is named by the file's name, not its path: the name
        // the dialog proposes (on xcb) goes in the current folder.
        EXPECT_EQ(dialog->printer()->docName(), QStringLiteral("notes.txt"));
        file_name->setText(pdf);
        dialog->accept();
    });
    robot.start();
    QTest::keyClick(window_of(viewer), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(robot.done());
    std::ifstream printed(pdf.toStdString(), std::ios::binary);
    std::string head(4, '\0');
    printed.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF") << "nothing printed to " << pdf.toStdString();

    // The text itself, in the viewer's font.
    const QString direct = QString::fromStdString(scratch_.file("direct.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(direct);
    viewer->print_on(printer);
    std::ifstream file(direct.toStdString(), std::ios::binary | std::ios::ate);
    EXPECT_GT(static_cast<long long>(file.tellg()), 100);
}

// A listing wider than a portrait page (132 columns, the system's print
// width) prints on landscape pages, and its form feeds start new pages.
// Where its last columns are drawn is proven in print_layout_test.cpp.
TEST_F(WindowUseTest, AViewerPrintsAWideListingOnLandscapePagesWithItsPageBreaks) {
    std::string listing;
    for (int page = 1; page <= 3; ++page) {
        if (page > 1) listing += "\f";
        for (int line = 1; line <= 5; ++line)
            listing += " PAGE " + std::to_string(page) + std::string(120, '.') + "LAST COL\r\n";
    }
    std::ofstream(scratch_.file("wide.lst"), std::ios::binary) << listing;
    view_in_window(scratch_.file("wide.lst"), "VIEW");
    ASSERT_EQ(desktop().viewers().size(), 1u);
    const std::string pdf = scratch_.file("wide.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(desktop().viewers().front()->print_on(printer));
    const std::vector<test_support::PdfPageSize> pages = test_support::pdf_page_sizes(pdf);
    ASSERT_EQ(pages.size(), 3u);
    for (const test_support::PdfPageSize& page : pages) EXPECT_GT(page.width, page.height) << "a portrait page";
}

// The windows of the application in the order they are shown: the order in
// which the window system is asked to map them.
class ShownWindows final : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    // When `window` was shown last: its place in the order; -1 for never.
    int last_shown(const QWindow* window) const {
        for (int at = static_cast<int>(order_.size()) - 1; at >= 0; --at)
            if (order_[static_cast<std::size_t>(at)] == window) return at;
        return -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* window = qobject_cast<QWindow*>(watched)) order_.push_back(window);
        return false;
    }

private:
    std::vector<const QWindow*> order_;
};

// The viewer is a dialog to the window manager, transient for `owner`: kept
// above it.
void expect_kept_above(const ViewerWindow* viewer, const QWidget* owner) {
    EXPECT_EQ(viewer->windowType(), Qt::Dialog) << "a plain window: raised over by a click on its owner";
    EXPECT_EQ(viewer->parentWidget(), owner);
    ASSERT_NE(viewer->windowHandle(), nullptr);
    EXPECT_EQ(viewer->windowHandle()->transientParent(), owner->windowHandle());
}

// Every viewer the Command Screen opens (the manual, the decision tree, the
// help, About's page) is transient for the window it belongs to: the
// Command Screen, or the About box while that is open; when the session
// goes on without a dialog, the frame.
TEST_F(WindowUseTest, EveryViewerIsTransientForTheWindowItBelongsTo) {
    using namespace resources::command_screen;
    struct Case {
        const char* topic;
        int button;
    };
    const Case cases[] = {{"MANUAL", kManualButton}, {"TREE", kDecisionTreeButton}, {"Introduction", 1006}};
    test_support::Robot robot;
    const auto screen_with = [](const char* topic) {
        return [topic] { return shown_dialog(117) && viewer_of(QString::fromLatin1(topic)); };
    };
    robot.then("the Command Screen", [] { return shown_dialog(117); },
               [&] { click(control(shown_dialog(117), cases[0].button)); });
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        const int next = c + 1 < std::size(cases) ? cases[c + 1].button : kAboutButton;
        robot.then(std::string("the Command Screen and ") + cases[c].topic, screen_with(cases[c].topic), [&, c, next] {
            SCOPED_TRACE(cases[c].topic);
            expect_kept_above(viewer_of(QString::fromLatin1(cases[c].topic)), shown_dialog(117));
            click(control(shown_dialog(117), next));
        });
    }
    robot.then("the About box", [] { return shown_dialog(kAboutDialog); },
               [] { click(control(shown_dialog(kAboutDialog), 2)); })
        .then("About's page over the About box",
              [] { return shown_dialog(kAboutDialog) && viewer_of(QStringLiteral("README")); },
              [] {
                  expect_kept_above(viewer_of(QStringLiteral("README")), shown_dialog(kAboutDialog));
                  click(control(shown_dialog(kAboutDialog), 1));
              })
        .then("the Command Screen after About", [] { return shown_dialog(117) && !shown_dialog(kAboutDialog); },
              [] {
                  expect_kept_above(viewer_of(QStringLiteral("README")), shown_dialog(117));
                  click(control(shown_dialog(117), 1007));
              });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "QUIT ");
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(desktop().viewers().size(), std::size(cases) + 1);
    for (const ViewerWindow* viewer : desktop().viewers()) {
        SCOPED_TRACE(viewer->windowTitle().toStdString());
        EXPECT_TRUE(viewer->isVisible());
        expect_kept_above(viewer, &desktop().frame());
    }
}

// After a page that a Command Screen button opened (HELP, the manual) is
// closed, the keyboard is back in the Command field, as after About: what
// is typed goes there and Enter takes it, never the button again.
TEST_F(WindowUseTest, AfterAButtonsPageIsClosedTheKeyboardIsBackInTheCommandField) {
    using namespace resources::command_screen;
    struct Case {
        const char* topic;
        int button;
    };
    for (const Case& c : {Case{"Introduction", 1006}, Case{"MANUAL", kManualButton}}) {
        SCOPED_TRACE(c.topic);
        const QString topic = QString::fromLatin1(c.topic);
        test_support::Robot robot;
        robot.then("the Command Screen", [] { return shown_dialog(117); },
                   [&c] { click(control(shown_dialog(117), c.button)); })
            .then("the page, with the keyboard",
                  [&topic] {
                      ViewerWindow* page = viewer_of(topic);
                      return shown_dialog(117) && page != nullptr && QApplication::activeWindow() == page;
                  },
                  [&topic] { QTest::keyClick(window_of(viewer_of(topic)), Qt::Key_Escape); })
            .then("the Command Screen, in front", [&topic] { return in_front(117) && !viewer_of(topic); }, [] {
                EXPECT_EQ(QApplication::focusWidget(), command_field());
                enter_command(QStringLiteral("QUIT"));
            });
        robot.start();
        EXPECT_EQ(session::show_command_screen(), "QUIT ");
        EXPECT_TRUE(robot.done());
    }
}

// A viewer that VIEW opened stays above the Command Screen made after it,
// usable, until it is closed. It goes over that screen once the screen is
// up: shown first, a window manager would not know it as the screen's own.
TEST_F(WindowUseTest, AViewerOfViewStaysAboveTheCommandScreenAfterIt) {
    view_in_window(scratch_.file("notes.txt"), "VIEW");
    ASSERT_EQ(desktop().viewers().size(), 1u);
    ViewerWindow* viewer = desktop().viewers().front();
    expect_kept_above(viewer, &desktop().frame());
    const ShownWindows shown_windows;
    test_support::Robot robot;
    robot.then("the Command Screen and the viewer", [viewer] { return shown_dialog(117) && viewer->isVisible(); }, [&] {
        QWidget* screen = shown_dialog(117);
        expect_kept_above(viewer, screen);
        EXPECT_GT(shown_windows.last_shown(viewer->windowHandle()), shown_windows.last_shown(screen->windowHandle()))
            << "the viewer was shown before the Command Screen it belongs to";
        auto* find = viewer->findChild<QLineEdit*>(QStringLiteral("viewer-find"));
        viewer->activateWindow();
        find->setFocus();
        for (const char key : std::string("second")) QTest::keyClick(window_of(find), key);
        EXPECT_EQ(find->text(), "second") << "the viewer is blocked by the Command Screen";
        click(control(screen, 1007));
    });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "QUIT ");
    EXPECT_TRUE(robot.done());
    EXPECT_TRUE(viewer->isVisible());
    expect_kept_above(viewer, &desktop().frame());
}

// Esc on the Command Screen asks before it ends the session: No stays,
// Yes quits. Esc in another dialog stays Cancel (KeysEndTheDialogAsItsButtonsDo).
TEST_F(WindowUseTest, EscOnTheCommandScreenAsksBeforeEndingTheSession) {
    const auto asked = [] {
        auto* box = dynamic_cast<QMessageBox*>(shown(QStringLiteral("message-box")));
        return box != nullptr && box->text() == "End the session?" ? box : nullptr;
    };
    test_support::Robot robot;
    robot.then("the Command Screen", [] { return shown_dialog(117); },
               [] { QTest::keyClick(shown_dialog(117), Qt::Key_Escape); })
        .then("the question", [&] { return asked(); },
              [&] { click(asked()->button(QMessageBox::No)); })
        .then("the Command Screen, still", [&] { return shown_dialog(117) && !asked(); },
              [] { QTest::keyClick(shown_dialog(117), Qt::Key_Escape); })
        .then("the question again", [&] { return asked(); }, [&] { click(asked()->button(QMessageBox::Yes)); });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "QUIT ");
    EXPECT_TRUE(robot.done());
}

// A command name half typed in the Command field (no Enter) is left alone
// by Esc, the close button and QUIT, which end the session as the Command
// Screen's QUIT does: Esc and closing ask first, and No leaves the screen as
// it was, the name as typed and the keyboard in the field; Yes and QUIT
// end the session. None of them opens Assign Files for the command.
TEST_F(WindowUseTest, EscCloseAndQuitLeaveAHalfTypedCommandAlone) {
    enum class Way { Esc, Close, Quit };
    const auto end_by = [](Way way) {
        QWidget* screen = shown_dialog(117);
        switch (way) {
            case Way::Esc: QTest::keyClick(window_of(screen), Qt::Key_Escape); break;
            case Way::Close: screen->close(); break;   // what the close button sends
            case Way::Quit: click(control(screen, 1007)); break;
        }
    };
    const auto asked = [] {
        auto* box = dynamic_cast<QMessageBox*>(shown(QStringLiteral("message-box")));
        return box != nullptr && box->text() == "End the session?" ? box : nullptr;
    };
    for (const Way way : {Way::Esc, Way::Close, Way::Quit}) {
        SCOPED_TRACE(way == Way::Esc ? "Esc" : way == Way::Close ? "the close button" : "QUIT");
        bool assign_files = false;
        test_support::Robot robot;
        robot.whenever([] { return shown_dialog(202) != nullptr; },
                       [&] {
                           assign_files = true;
                           QTest::keyClick(shown_dialog(202), Qt::Key_Escape);
                       })
            .then("the Command Screen", [] { return in_front(117); }, [&] {
                QTest::keyClicks(command_field(), QStringLiteral("UST"));
                end_by(way);
            });
        if (way != Way::Quit) {
            robot.then("the question", [&] { return asked(); }, [&] { click(asked()->button(QMessageBox::No)); })
                .then("the Command Screen as it was", [&] { return in_front(117) && !asked(); },
                      [&] {
                          EXPECT_EQ(command_field()->text(), "UST");
                          EXPECT_EQ(QApplication::focusWidget(), command_field());
                          end_by(way);
                      })
                .then("the question again", [&] { return asked(); },
                      [&] { click(asked()->button(QMessageBox::Yes)); });
        }
        robot.start();
        EXPECT_EQ(session::show_command_screen(), "QUIT ");
        EXPECT_TRUE(robot.done());
        EXPECT_FALSE(assign_files) << "Assign Files opened for the name half typed";
    }
}

// The Command Screen's HELP page describes the window: its mouse and keys
// and where the output goes.
TEST_F(WindowUseTest, TheCommandScreensHelpDescribesTheWindow) {
    test_support::Robot robot;
    robot.then("the Command Screen", [] { return shown_dialog(117); },
               [] { click(control(shown_dialog(117), 1006)); })
        .then("the Introduction page", [] { return !desktop().viewers().empty() && shown_dialog(117); }, [] {
            const QString page = desktop().viewers().front()->text();
            for (const char* said : {"THE WINDOW", "Ctrl+C", "double click", "More", "Esc"})
                EXPECT_TRUE(page.contains(QLatin1String(said))) << said;
            desktop().viewers().front()->close();
            click(control(shown_dialog(117), 1007));
        });
    robot.start();
    EXPECT_EQ(session::show_command_screen(), "QUIT ");
    EXPECT_TRUE(robot.done());
}

}  // namespace
}  // namespace kalv::platform::desktop
