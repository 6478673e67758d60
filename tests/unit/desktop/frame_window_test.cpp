// The frame window: the output, its page pause, the progress of long passes,
// and the message boxes.
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/dialogs/prompts.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "platform/terminal/output_window.h"
#include "robot.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

namespace kalv::platform::desktop {
namespace {

using test_support::desktop;
using test_support::shown;

// Each test starts from a reset session with its own open window, and closes that window
// afterwards, so output, colours or a status message left by one test cannot reach the next.
class FrameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        // An ASSERT, because the tests go straight to desktop().frame(). When the window does not
        // open, GoogleTest skips the test's body but still runs TearDown.
        ASSERT_EQ(open_window(), WindowOpening::Opened);
    }
    void TearDown() override { close_window(); }
};

TEST_F(FrameWindowTest, AFullPagePausesOnTheMoreStopBar) {
    struct Case {
        const char* what;
        // Object name of the button in the frame, not its caption.
        const char* button;   // clicked; nullptr: the key is typed
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {"More", "more", Qt::Key_unknown, core::kMoreButton},
        {"Stop", "stop", Qt::Key_unknown, core::kCancelButton},
        {"Enter goes on", nullptr, Qt::Key_Return, core::kMoreButton},
        {"Esc stops", nullptr, Qt::Key_Escape, core::kCancelButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fetched before the pause and looked at again after it: the bar is part of the frame and
        // is shown and hidden, not made anew for each pause.
        QWidget* bar = desktop().frame().more_bar();
        test_support::Robot robot;
        // The step has to be registered and the robot started before show_more_dialog(), which
        // returns only when the pause is answered. The lambda may capture the loop's locals by
        // reference because the pause ends within the same iteration.
        robot.then("the bar", [bar] { return bar->isVisible(); }, [&] {
            auto* more = desktop().frame().findChild<QPushButton*>(QStringLiteral("more"));
            if (c.button != nullptr) {
                test_support::click(desktop().frame().findChild<QPushButton*>(QString::fromLatin1(c.button)));
            } else {
                QTest::keyClick(more, c.key);   // More has the focus
            }
        });
        robot.start();
        EXPECT_EQ(core::show_more_dialog(), c.expected);
        // Catches a pause that returned the right value without the bar ever having been seen.
        EXPECT_TRUE(robot.done());
        EXPECT_FALSE(bar->isVisible());
    }
}

TEST_F(FrameWindowTest, TheOutputShowsTheListingInThePreferencesColours) {
    core::print_line(" Test score         V1            6      26.6667");
    const QString shown = desktop().frame().output()->toPlainText();
    // The leading blank belongs to the listing and is kept; a single line shows no newline after
    // it.
    EXPECT_EQ(shown.toStdString(), " Test score         V1            6      26.6667");
    struct Case {
        int foreground, background;
        QRgb text, base;
    };
    // Foreground and background are colour numbers, the other two the RGB values expected for
    // them: 15 on 1 is 0xFFFFFF on 0x000080.
    const Case cases[] = {{15, 1, 0xFFFFFF, 0x000080}, {0, 7, 0x000000, 0xC0C0C0}, {14, 12, 0xFFFF00, 0xFF0000}};
    for (const Case& c : cases) {
        output_window().set_colours(c.foreground, c.background);
        const QPalette palette = desktop().frame().output()->palette();
        // QColor::rgb() carries the alpha in its top byte, so opaque white is 0xFFFFFFFF; the mask
        // leaves 0xFFFFFF to compare with the table.
        EXPECT_EQ(palette.color(QPalette::Text).rgb() & 0xFFFFFF, c.text);
        EXPECT_EQ(palette.color(QPalette::Base).rgb() & 0xFFFFFF, c.base);
    }
    output_window().clear();
    EXPECT_TRUE(desktop().frame().output()->toPlainText().isEmpty());
    // The page the session takes from the window: a desktop screen's worth.
    EXPECT_GE(output_window().columns(), 120);
    EXPECT_GE(output_window().rows(), 30);
}

// A long pass keeps the window painted: between its progress lines the
// window handles its events, but no more often than every 100 ms.
TEST_F(FrameWindowTest, ALongPassShowsItsProgressAndHandlesEventsEveryHundredMilliseconds) {
    int passes = 0;   // a zero timer fires once each time events are handled
    QTimer handled;
    // The lambda writes to `passes` by reference, so `passes` is declared before the timer and
    // outlives it.
    QObject::connect(&handled, &QTimer::timeout, &handled, [&passes] { ++passes; });
    // Nothing else in the loop below runs the event loop, so a timeout can be delivered only from
    // inside write_progress().
    handled.start(0);
    QElapsedTimer clock;
    clock.start();
    long long cases = 0;
    // Until the events have been handled three times (a minute at most, should
    // they never be): however busy the machine, that takes 200 ms or more.
    while (passes < 3 && clock.elapsed() < 60000)
        output_window().write_progress(" Reading data... " + std::to_string(++cases) + "\r");
    // Read before anything else is called, so that it measures the writing loop alone.
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(passes, 3);
    // The 1 allows for a first handling at the very start. Three passes need 200 ms: at 250 ms the
    // limit is 250 / 100 + 1 = 3, at 199 ms it is 2 and the test fails.
    EXPECT_LE(passes, elapsed / 100 + 1);
    const QString progress = desktop().frame().statusBar()->currentMessage();
    // The message has lost the leading blank and the "\r". Its number is that of the last write,
    // so a write that handles no events must still set the message.
    EXPECT_EQ(progress.toStdString(), "Reading data... " + std::to_string(cases));
    output_window().write_line(" 8 cases accepted");
    // An ordinary output line ends the progress display.
    EXPECT_TRUE(desktop().frame().statusBar()->currentMessage().isEmpty());
}

TEST_F(FrameWindowTest, MessageBoxesAnswerAsTheTerminalsDo) {
    struct Case {
        BoxButtons buttons;
        BoxIcon icon;
        QMessageBox::StandardButton clicked;   // NoButton: Esc
        QMessageBox::Icon shown_icon;
        int expected;
    };
    // Esc answers differently by button set: kOk where OK is the only button, kCancel with OK and
    // Cancel, and kNo, not kCancel, with Yes and No.
    const Case cases[] = {
        {BoxButtons::Ok, BoxIcon::Error, QMessageBox::Ok, QMessageBox::Critical, kOk},
        {BoxButtons::Ok, BoxIcon::Information, QMessageBox::NoButton, QMessageBox::Information, kOk},
        {BoxButtons::OkCancel, BoxIcon::Warning, QMessageBox::Ok, QMessageBox::Warning, kOk},
        {BoxButtons::OkCancel, BoxIcon::Warning, QMessageBox::NoButton, QMessageBox::Warning, kCancel},
        {BoxButtons::YesNo, BoxIcon::Question, QMessageBox::Yes, QMessageBox::Question, kYes},
        {BoxButtons::YesNo, BoxIcon::Question, QMessageBox::No, QMessageBox::Question, kNo},
        {BoxButtons::YesNo, BoxIcon::Question, QMessageBox::NoButton, QMessageBox::Question, kNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.clicked));
        test_support::Robot robot;
        robot.then("the box", [] { return shown(QStringLiteral("message-box")); }, [&] {
            // Looked up inside the step, since the box does not exist yet when the step is
            // registered.
            auto* box = dynamic_cast<QMessageBox*>(shown(QStringLiteral("message-box")));
            EXPECT_EQ(box->windowTitle(), "Save");
            EXPECT_EQ(box->text(), "Replace OUT.DAT?");
            EXPECT_EQ(box->icon(), c.shown_icon);
            if (c.clicked == QMessageBox::NoButton) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                test_support::click(box->button(c.clicked));
            }
        });
        robot.start();
        EXPECT_EQ(message_box("Save", "Replace OUT.DAT?", c.icon, c.buttons), c.expected);
        EXPECT_TRUE(robot.done());
    }
}

// The open-file dialog: a file that exists is taken at once; a new one only
// when the user agrees to create it (a name without a suffix gets the
// default one); a folder that does not exist is refused.
TEST_F(FrameWindowTest, TheFileChooserTakesExistingFilesAndAsksBeforeNewOnes) {
    struct Case {
        const char* typed;
        const char* box;                       // the box shown then, or nullptr
        QMessageBox::StandardButton answer;    // its answer
        const char* expected;                  // relative to the folder; "" Cancel
    };
    // "new" has no suffix and becomes "new.TXT", while "new.dat" keeps its own. Answering No, or
    // naming a missing folder, leads back to the chooser, which is then cancelled.
    const Case cases[] = {
        {"survey.dic", nullptr, QMessageBox::NoButton, "survey.dic"},
        {"Other.DIC", nullptr, QMessageBox::NoButton, "Other.DIC"},
        {"new", "new.TXT\nThis file does not exist.\nCreate the file?", QMessageBox::Yes, "new.TXT"},
        {"new.dat", "new.dat\nThis file does not exist.\nCreate the file?", QMessageBox::No, ""},
        {"nowhere/x.dic", "The path does not exist.", QMessageBox::Ok, ""},
    };
    test_support::ScratchDirectory folder("kalv-chooser");
    // Only the file's existence matters. The temporary stream closes at the end of the statement,
    // so the empty file is on disk before the chooser opens.
    std::ofstream(folder.file("survey.dic")) << "";
    std::ofstream(folder.file("Other.DIC")) << "";
    constexpr FileFilter kFilters[] = {{"DICTIONARY FILES", "*.DI?"}, {"ALL FILES", "*.*"}};
    // The 0 selects the first filter, which the chooser must show as "DICTIONARY FILES (*.DI?)";
    // "TXT" is the default suffix, given without its dot.
    const FileChoice choice{"ASSIGN FILES", folder.path(), kFilters, 0, "TXT"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        test_support::Robot robot;
        robot.then("the chooser", [] { return shown(QStringLiteral("file-chooser")); }, [&] {
            auto* chooser = dynamic_cast<QFileDialog*>(shown(QStringLiteral("file-chooser")));
            // absolutePath() has no slash at its end, folder.path() has one.
            EXPECT_EQ(chooser->directory().absolutePath().toStdString() + "/", folder.path());
            EXPECT_EQ(chooser->selectedNameFilter(), "DICTIONARY FILES (*.DI?)");
            // "fileNameEdit" is the name Qt gives the field in its own file dialog; a native
            // dialog would have no such child.
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            test_support::type_into(name, QString::fromLatin1(c.typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        if (c.box != nullptr) {
            robot.then("the box", [] { return shown(QStringLiteral("message-box")); }, [&] {
                auto* box = dynamic_cast<QMessageBox*>(shown(QStringLiteral("message-box")));
                // Only the end is compared, which leaves open what stands before the file's name.
                EXPECT_TRUE(box->text().endsWith(QString::fromLatin1(c.box))) << box->text().toStdString();
                test_support::click(box->button(c.answer));
            });
        }
        // After No or the refusal the chooser is still waiting; without this Esc,
        // choose_file_in_window() would not return.
        if (std::string(c.expected).empty()) {
            robot.then("the chooser again, cancelled", [] { return shown(QStringLiteral("file-chooser")); },
                       [] { QTest::keyClick(shown(QStringLiteral("file-chooser")), Qt::Key_Escape); });
        }
        robot.start();
        // A value that is neither empty nor a path shows that a cancelled chooser really empties
        // the string instead of leaving it alone.
        std::string chosen = "untouched";
        // True is expected for a cancelled chooser too; the empty string alone tells that nothing
        // was chosen.
        EXPECT_TRUE(choose_file_in_window(choice, chosen));
        EXPECT_EQ(chosen, std::string(c.expected).empty() ? "" : folder.file(c.expected));
        EXPECT_TRUE(robot.done());
    }
}

}  // namespace
}  // namespace kalv::platform::desktop
