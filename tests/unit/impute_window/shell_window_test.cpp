// impute's window on the offscreen platform: its commands, their enabling
// rules, the run window of a run, the box of a failed run, stopping a run by
// closing the window, About, and the recent files kept across starts in a
// settings file that is read and written safely.
#include "impute/window/shell_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include "impute/impute_test_support.h"
#include "impute/shell/console_shell.h"
#include "support/impute_survey.h"
#include "support/printed_pdf.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"

namespace impute::window {
namespace {

using kalv::test_support::read_file;
using kalv::test_support::ScopedEnvironment;
using kalv::test_support::ScratchDirectory;

// The engine's services for a program started as `impute` alone.
shell::ShellServices engine_services(const std::string& setup = {}) {
    static char name[] = "impute";
    static char* argv[] = {name, nullptr};
    return shell::window_services(1, argv, setup);
}

// The texts of a menu's entries ("-" for a separator).
QStringList entries(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

QMenu* menu_named(const QMainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

// A scratch folder as the user's configuration folder, for the settings.
class ShellWindowTest : public ::testing::Test {
protected:
    ScratchDirectory scratch_{"impute-window"};
    ScopedEnvironment config_{"XDG_CONFIG_HOME", scratch_.file("config").c_str()};
    ScopedEnvironment clock_{"KALV_FIXED_CLOCK", "2026-01-02 03:04:05"};

    std::string setup_file(const std::string& name, const std::string& text = "setup\n") {
        std::ofstream(scratch_.file(name)) << text;
        return scratch_.file(name);
    }

    // The files of a small run that ends well: job.ctl and its data.
    void write_small_survey() {
        test_support::SurveySpec spec;
        spec.variables = {{"A", test_support::SurveyKind::Continuous, 0.0},
                          {"B", test_support::SurveyKind::Continuous, 0.3}};
        spec.cases = 50;
        test_support::write_survey(scratch_.path(), "job", spec);
    }
};

TEST_F(ShellWindowTest, MenusAcceleratorsAndToolbar) {
    ShellWindow window(engine_services());
    EXPECT_EQ(entries(menu_named(window, "&File")),
              QStringList({"&New", "&Open...", "&Save", "Save &As...", "-", "&Print...", "Print Pre&view",
                           "P&rint Setup...", "-", "Recent File", "-", "&Run", "-", "E&xit"}));
    EXPECT_EQ(entries(menu_named(window, "&Edit")), QStringList({"&Undo", "Cu&t", "&Copy", "&Paste"}));
    EXPECT_EQ(entries(menu_named(window, "&View")), QStringList({"&Toolbar", "&Status Bar"}));
    EXPECT_EQ(entries(menu_named(window, "&Help")), QStringList({"&About Shell..."}));

    struct Keys {
        int command;
        QList<QKeySequence> keys;
    };
    const Keys keys[] = {
        {kNew, {QKeySequence("Ctrl+N")}},
        {kOpen, {QKeySequence("Ctrl+O")}},
        {kSave, {QKeySequence("Ctrl+S")}},
        {kPrint, {QKeySequence("Ctrl+P")}},
        {kRun, {QKeySequence("Ctrl+R")}},
        {kUndo, {QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}},
        {kCut, {QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")}},
        {kCopy, {QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}},
        {kPaste, {QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")}},
    };
    for (const Keys& entry : keys) EXPECT_EQ(window.command(entry.command)->shortcuts(), entry.keys) << entry.command;
    QStringList panes;
    for (const QAction* action : window.actions()) panes << action->shortcut().toString();
    EXPECT_TRUE(panes.contains("F6") && panes.contains("Shift+F6")) << panes.join(',').toStdString();

    QStringList tools;
    for (const QAction* action : window.tool_bar()->actions())
        tools << (action->isSeparator() ? QString("-") : action->toolTip());
    EXPECT_EQ(tools, QStringList({"New", "Open", "Save", "-", "Cut", "Copy", "Paste", "-", "Print", "-", "About",
                                  "-", "Run"}));
    EXPECT_EQ(window.command(kRun)->statusTip(), "Run the application");
    EXPECT_EQ(window.status_text(), "Ready");
    EXPECT_EQ(window.windowTitle(), "Untitled - Shell");
}

// New, Save and Save As stay disabled (the view is read-only); Run needs a
// document with a path; a run disables Open, Run and the recent files, and
// shows "Running" and the RunLog "<setup name> - runlog".
TEST_F(ShellWindowTest, EnablingRulesAndTheRunWindow) {
    shell::ShellServices services = engine_services();
    struct Seen {
        bool open = true, run = true, recent = true;
        QString status, caption, text;
    } seen;
    ShellWindow* shown = nullptr;
    services.run_setup = [&](const std::string& run_path, bool from_command_line, shell::LineShown show_line,
                             shell::EventsDispatched dispatch) {
        EXPECT_EQ(run_path, scratch_.file("survey.set"));
        EXPECT_FALSE(from_command_line);
        show_line("  Begin execution");
        dispatch();
        seen.open = shown->command(kOpen)->isEnabled();
        seen.run = shown->command(kRun)->isEnabled();
        seen.recent = false;
        for (const QAction* entry : shown->recent_file_actions()) seen.recent = seen.recent || entry->isEnabled();
        seen.status = shown->status_text();
        seen.caption = shown->run_log()->windowTitle();
        seen.text = shown->run_log()->text();
        EXPECT_TRUE(shown->run_log()->isVisible());
        return shell::RunEnd{};
    };
    ShellWindow window(services);
    shown = &window;
    window.show();
    for (const int command : {kNew, kSave, kSaveAs, kRun, kCut, kPaste, kUndo, kCopy})
        EXPECT_FALSE(window.command(command)->isEnabled()) << command;
    EXPECT_TRUE(window.command(kOpen)->isEnabled());

    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("survey.set", "line one\r\nline two\r\n"))));
    EXPECT_EQ(window.windowTitle(), "survey.set - Shell");
    EXPECT_EQ(window.view()->toPlainText(), "line one\nline two\n");
    EXPECT_TRUE(window.view()->isReadOnly());
    EXPECT_TRUE(window.command(kRun)->isEnabled());
    for (const int command : {kNew, kSave, kSaveAs}) EXPECT_FALSE(window.command(command)->isEnabled()) << command;
    window.view()->selectAll();
    EXPECT_TRUE(window.command(kCopy)->isEnabled());
    EXPECT_TRUE(window.recent_file_actions().front()->isEnabled());

    window.command(kRun)->trigger();
    EXPECT_FALSE(seen.open);
    EXPECT_FALSE(seen.run);
    EXPECT_FALSE(seen.recent);
    EXPECT_EQ(seen.status, "Running");
    EXPECT_EQ(seen.caption, "survey - runlog");
    EXPECT_EQ(seen.text, "  Begin execution");
    // After the run: back to "Ready", the run window gone, Run and Open again.
    EXPECT_EQ(window.status_text(), "Ready");
    EXPECT_EQ(window.run_log(), nullptr);
    EXPECT_TRUE(window.command(kRun)->isEnabled());
    EXPECT_TRUE(window.command(kOpen)->isEnabled());
    EXPECT_FALSE(window.exit_code().has_value());
}

// Ctrl+R runs the open setup; Ctrl+C copies the selected text.
TEST_F(ShellWindowTest, AcceleratorsReachTheirCommands) {
    shell::ShellServices services = engine_services();
    int runs = 0;
    services.run_setup = [&](const std::string&, bool, shell::LineShown, shell::EventsDispatched) {
        ++runs;
        return shell::RunEnd{};
    };
    ShellWindow window(services);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("survey.set", "copied text\n"))));
    window.view()->setFocus();
    QTest::keyClick(window.view(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    window.view()->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(window.view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "copied text\n");
}

// A small run started from the command line: shown, run at the first idle
// moment, its RunLog holding the log's last lines, and the program's exit
// code the run's.
TEST_F(ShellWindowTest, ASetupFromTheCommandLineRunsOnceAndEndsWithItsCode) {
    test_support::SurveySpec spec;
    spec.variables = {{"A", test_support::SurveyKind::Continuous, 0.0},
                      {"B", test_support::SurveyKind::Continuous, 0.2},
                      {"D", test_support::SurveyKind::Binary, 0.2}};
    spec.cases = 200;
    spec.control.iterations = 2;
    spec.control.seed = 5;
    test_support::write_survey(scratch_.path(), "job", spec);
    const std::string setup = setup_file("job.set");

    shell::ShellServices services = engine_services(setup);
    ShellWindow* shown = nullptr;
    QString last_shown;
    std::vector<std::string> arguments_seen;
    const auto engine = services.run_setup;
    services.run_setup = [&](const std::string& run_path, bool from_command_line, shell::LineShown show_line,
                             shell::EventsDispatched dispatch) {
        EXPECT_TRUE(from_command_line);
        EXPECT_TRUE(shown->isVisible());
        const shell::RunEnd end = engine(run_path, from_command_line, show_line, dispatch);
        last_shown = shown->run_log()->text();
        return end;
    };
    ShellWindow window(services);
    shown = &window;
    ASSERT_TRUE(window.start());
    EXPECT_EQ(window.windowTitle(), "job.set - Shell");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.exit_code().has_value(); }, 60000));
    EXPECT_EQ(*window.exit_code(), 0) << read_file(scratch_.file("job.log"));
    EXPECT_FALSE(window.isVisible());

    // The log's lines, without the empty line it opens with: the last 25.
    std::istringstream log(read_file(scratch_.file("job.log")));
    QStringList lines;
    std::string line;
    std::getline(log, line);
    while (std::getline(log, line)) lines << QString::fromStdString(line).left(80);
    ASSERT_GT(lines.size(), 5);
    EXPECT_TRUE(lines.contains("  End execution")) << lines.join('\n').toStdString();
    EXPECT_EQ(last_shown, lines.mid(std::max<qsizetype>(0, lines.size() - 25)).join('\n'));
}

// Closing the main window during a run stops the run at its next poll:
// "User interrupt" in the log, and exit code 2.
TEST_F(ShellWindowTest, ClosingTheWindowDuringARunEndsItWithCode2) {
    test_support::SurveySpec spec;
    spec.variables = {{"A", test_support::SurveyKind::Continuous, 0.0},
                      {"B", test_support::SurveyKind::Continuous, 0.3}};
    spec.cases = 100;
    spec.control.iterations = 3;
    test_support::write_survey(scratch_.path(), "job", spec);
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("job.set"))));
    bool closed = false;
    window.while_running = [&] {
        if (closed) return;
        closed = true;
        // Still open: the close is refused while the run unwinds.
        EXPECT_FALSE(window.close());
    };
    window.run_setup();
    EXPECT_TRUE(closed);
    ASSERT_TRUE(window.exit_code().has_value());
    EXPECT_EQ(*window.exit_code(), 2);
    EXPECT_NE(read_file(scratch_.file("job.log")).find("\nError: User interrupt\n"), std::string::npos);
    EXPECT_EQ(read_file(scratch_.file("job.cor")), "");
}

// A run started from the window that fails tells so in a box (its exit
// code, its error line and its log file, or that the log could not be
// written), then returns the window to "Ready" with the error in the log: a
// damaged control file, a missing one, and a log that can't be opened (a
// folder at its name).
TEST_F(ShellWindowTest, AFailedRunSaysSoInABoxThenReturnsToReady) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string error_line;
        bool logged;
    };
    const std::string control = scratch_.file("job.ctl");
    const Case cases[] = {
        {"a damaged control file", [&] { std::ofstream(control) << "setup\n"; }, "Error: Can't read " + control, true},
        {"no control file", [] {}, "Error: Can't open " + control + ": No such file or directory", true},
        {"a log that can't be opened",
         [&] {
             std::ofstream(control) << "setup\n";
             std::filesystem::create_directory(scratch_.file("job.log"));
         },
         "Error: Can't open logfile " + scratch_.file("job.log") + ": Is a directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(scratch_.file("job.log"));
        std::filesystem::remove(control);
        c.plant();
        ShellWindow window(engine_services());
        window.show();
        ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("job.set"))));
        QStringList said;
        QString status_while_said;
        bool run_window_shown = false;
        window.show_error = [&](const QString& text) {
            said << text;
            status_while_said = window.status_text();
            run_window_shown = window.run_log() != nullptr && window.run_log()->isVisible();
        };
        window.run_setup();
        ASSERT_EQ(said.size(), 1);
        const std::string log = scratch_.file("job.log");
        EXPECT_EQ(said.front().toStdString(),
                  "The run ended with exit code 3.\n\n" + c.error_line +
                      (c.logged ? "\n\nLog file: " + log : "\n\nThe log file " + log + " could not be written."));
        // Said before the window is back at "Ready", beside the run's log.
        EXPECT_NE(status_while_said, "Ready");
        EXPECT_TRUE(run_window_shown);
        EXPECT_FALSE(window.exit_code().has_value());
        EXPECT_EQ(window.status_text(), "Ready");
        EXPECT_EQ(window.run_log(), nullptr);
        EXPECT_TRUE(window.command(kRun)->isEnabled());
        if (c.logged) {
            EXPECT_NE(read_file(scratch_.file("job.log")).find("\n" + c.error_line + "\n"), std::string::npos)
                << read_file(scratch_.file("job.log"));
        }
    }
    // A good run says nothing.
    std::filesystem::remove_all(scratch_.file("job.log"));
    write_small_survey();
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("job.set"))));
    QStringList said;
    window.show_error = [&](const QString& text) { said << text; };
    window.run_setup();
    EXPECT_EQ(said, QStringList()) << read_file(scratch_.file("job.log"));
    EXPECT_EQ(window.status_text(), "Ready");
}

// Memory that runs out in one of the window's actions never ends the
// program in std::terminate: outside a run the program ends as a failed run
// does (the error line on standard error, code 3); during a run the run ends
// as one that ran out of memory, said in the box and in its log.
TEST_F(ShellWindowTest, MemoryThatRunsOutInAnActionEndsAsAFailedRun) {
    auto* application = static_cast<ShellApplication*>(QCoreApplication::instance());
    const auto throw_in_an_action = [](QObject* context) {
        QTimer::singleShot(0, context, [] { throw std::bad_alloc(); });
    };
    {
        SCOPED_TRACE("no run");
        ShellWindow window(engine_services());
        window.show();
        application->memory_ran_out = [&window] { window.memory_ran_out(); };
        throw_in_an_action(&window);
        ::testing::internal::CaptureStderr();
        QCoreApplication::processEvents();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Not enough memory\n");
        EXPECT_EQ(window.exit_code(), std::optional<int>(3));
    }
    {
        SCOPED_TRACE("during a run");
        write_small_survey();
        ShellWindow window(engine_services());
        window.show();
        application->memory_ran_out = [&window] { window.memory_ran_out(); };
        ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("job.set"))));
        QStringList said;
        window.show_error = [&said](const QString& text) { said << text; };
        bool thrown = false;
        window.while_running = [&] {
            if (thrown) return;
            thrown = true;
            throw_in_an_action(&window);
        };
        window.run_setup();
        EXPECT_TRUE(thrown);
        EXPECT_EQ(said, QStringList("The run ended with exit code 3.\n\nError: Not enough memory\n\nLog file: " +
                                    QString::fromStdString(scratch_.file("job.log"))));
        EXPECT_NE(read_file(scratch_.file("job.log")).find("\nError: Not enough memory\n"), std::string::npos);
        EXPECT_EQ(window.status_text(), "Ready");
        EXPECT_FALSE(window.exit_code().has_value());
    }
    {
        SCOPED_TRACE("as the run hands its end back");
        shell::ShellServices services = engine_services();
        services.run_setup = [](const std::string&, bool, shell::LineShown, shell::EventsDispatched) -> shell::RunEnd {
            throw std::bad_alloc();
        };
        ShellWindow window(services);
        window.show();
        application->memory_ran_out = [&window] { window.memory_ran_out(); };
        ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("job.set"))));
        QStringList said;
        window.show_error = [&said](const QString& text) { said << text; };
        ::testing::internal::CaptureStderr();
        window.run_setup();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Not enough memory\n");
        EXPECT_EQ(said, QStringList("The run ended with exit code 3.\n\nError: Not enough memory"));
        EXPECT_EQ(window.status_text(), "Ready");
        EXPECT_TRUE(window.command(kRun)->isEnabled());
    }
    application->memory_ran_out = nullptr;
}

// A setup that can't be opened as the document is named in the message,
// and start() fails (the program ends with 3); so is a pipe, unopened.
TEST_F(ShellWindowTest, ASetupThatCannotBeOpenedIsNamed) {
    ASSERT_EQ(mkfifo(scratch_.file("pipe.set").c_str(), 0600), 0);
    const std::pair<std::string, QString> cases[] = {
        {scratch_.file("missing.set"), "No such file or directory"},
        {scratch_.file("pipe.set"), "Not a regular file"},
    };
    for (const auto& [setup, reason] : cases) {
        ShellWindow window(engine_services(setup));
        QStringList said;
        window.show_error = [&](const QString& text) { said << text; };
        EXPECT_FALSE(window.start());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(said, QStringList("Cannot open " + QString::fromStdString(setup) + ": " + reason));
    }
}

// A setup dropped on the window becomes the document; the status line shows
// a command's prompt while the pointer is on it.
TEST_F(ShellWindowTest, DroppedFilesAndPrompts) {
    ShellWindow window(engine_services());
    window.show();
    const QString setup = QString::fromStdString(setup_file("dropped.set", "dropped\n"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(setup)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_EQ(window.document_path(), setup);
    EXPECT_EQ(window.windowTitle(), "dropped.set - Shell");
    EXPECT_EQ(window.view()->toPlainText(), "dropped\n");

    // As the toolbar's button and the menu entry do on hovering.
    window.command(kRun)->showStatusText(window.tool_bar());
    EXPECT_EQ(window.statusBar()->currentMessage(), "Run the application");
}

// Damaged input: a settings file of garbage and a setup of binary bytes
// open without harm; at most four recent files are taken from the file.
TEST_F(ShellWindowTest, DamagedSettingsAndSetupsAreShownWithoutHarm) {
    std::filesystem::create_directories(scratch_.file("config/Drvlib"));
    std::string garbage = "[Recent%20File%20List]\nFile1=/a.set\nFile9=/x.set\nFile2=";
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
    garbage += "\nFile3=/c.set\nFile4=/d.set\nFile5=/e.set\n[\n=\n";
    std::ofstream(scratch_.file("config/Drvlib/Shell.ini"), std::ios::binary) << garbage;
    ShellWindow window(engine_services());
    window.show();
    EXPECT_LE(window.recent_files().size(), kRecentFileCount);
    EXPECT_EQ(window.recent_files().front(), "/a.set");

    std::string binary("\0\xff\xfe\r\n\x80text\0", 11);
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("binary.set", binary))));
    EXPECT_TRUE(window.view()->toPlainText().contains("text"));
    EXPECT_TRUE(window.command(kRun)->isEnabled());
}

// Print, Print Preview and Print Setup open Qt's print dialogs; View hides
// and shows the toolbar and the status bar.
TEST_F(ShellWindowTest, PrintDialogsAndViewToggles) {
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("survey.set", "to print\n"))));
    const std::pair<int, QString> dialogs[] = {
        {kPrint, "QPrintDialog"}, {kPrintPreview, "QPrintPreviewDialog"}, {kPrintSetup, "QPageSetupDialog"}};
    for (const auto& [command, dialog_class] : dialogs) {
        QString shown;
        // The dialog is modal: it is closed once it is on the screen.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || !dialog->isVisible()) return;
            shown = dialog->metaObject()->className();
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        closer.start(20);
        window.command(command)->trigger();
        EXPECT_EQ(shown, dialog_class) << command;
    }
    window.command(kToolbar)->trigger();
    EXPECT_FALSE(window.tool_bar()->isVisible());
    window.command(kStatusBar)->trigger();
    EXPECT_FALSE(window.statusBar()->isVisible());
    window.command(kToolbar)->trigger();
    window.command(kStatusBar)->trigger();
    EXPECT_TRUE(window.tool_bar()->isVisible());
    EXPECT_TRUE(window.statusBar()->isVisible());
}

// The ways to Print: File > Print, or Print Preview and the preview's own
// Print.
enum class PrintRoute { Print, Preview };

// Print through Qt's own print dialog, its printer "Print to File (PDF)":
// `choose` sees the dialog and its file name before it is accepted.
void print_through_dialog(ShellWindow& window, const std::function<void(QPrintDialog&, QLineEdit&)>& choose,
                          PrintRoute route = PrintRoute::Print) {
    bool printed = false;
    bool print_pressed = false;
    QTimer printer_chooser;
    QObject::connect(&printer_chooser, &QTimer::timeout, [&] {
        // The preview up: its own Print, once.
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (preview != nullptr && preview->isVisible() && !print_pressed) {
            print_pressed = true;
            for (QAction* action : preview->findChildren<QAction*>())
                if (action->text() == QStringLiteral("Print"))
                    QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
            return;
        }
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || printed) return;
        printed = true;
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file_name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        EXPECT_NE(printers, nullptr);
        EXPECT_NE(file_name, nullptr);
        if (printers != nullptr && file_name != nullptr) {
            printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
            choose(*dialog, *file_name);
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    printer_chooser.start(20);
    window.command(route == PrintRoute::Print ? kPrint : kPrintPreview)->trigger();
    EXPECT_TRUE(printed);
}

// The pages Print Preview shows, once it is up; it is closed then.
int previewed_pages(ShellWindow& window) {
    int previewed = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&previewed] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (preview == nullptr || !preview->isVisible() || previewed >= 0) return;
        const auto* pages = preview->findChild<QPrintPreviewWidget*>();
        previewed = pages != nullptr ? pages->pageCount() : 0;
        QMetaObject::invokeMethod(preview, "reject", Qt::QueuedConnection);
    });
    closer.start(20);
    window.command(kPrintPreview)->trigger();
    return previewed;
}

// Print puts every column of a setup on the page: one wider than a portrait
// page prints on landscape pages, and its form feeds start new pages. With
// "Selection" chosen, the selection alone is printed, as it is laid out.
TEST_F(ShellWindowTest, PrintKeepsEveryColumnAndThePageBreaks) {
    std::string setup;
    for (int page = 1; page <= 2; ++page) {
        if (page > 1) setup += "\f";
        for (int line = 1; line <= 3; ++line) setup += "page " + std::to_string(page) + std::string(130, ' ') + "last\n";
    }
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("wide.set", setup))));
    struct Case {
        const char* name;
        int selected;  // characters selected from the start
        std::size_t pages;
        bool landscape;
    };
    for (const Case& c : {Case{"all", 0, 2, true}, Case{"a narrow selection", 6, 1, false}}) {
        SCOPED_TRACE(c.name);
        QTextCursor cursor(window.view()->document());
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, c.selected);
        window.view()->setTextCursor(cursor);
        const std::string pdf = setup_file(std::string(c.name) + ".pdf", "");
        print_through_dialog(window, [&](QPrintDialog& dialog, QLineEdit& file_name) {
            file_name.setText(QString::fromStdString(pdf));
            auto* selection = dialog.findChild<QRadioButton*>(QStringLiteral("printSelection"));
            ASSERT_NE(selection, nullptr);
            EXPECT_EQ(!selection->isHidden(), c.selected > 0) << "Selection offered";
            if (c.selected > 0) selection->setChecked(true);
        });
        const std::vector<kalv::test_support::PdfPageSize> pages = kalv::test_support::pdf_page_sizes(pdf);
        EXPECT_EQ(pages.size(), c.pages);
        for (const kalv::test_support::PdfPageSize& page : pages) EXPECT_EQ(page.width > page.height, c.landscape);
    }
}

// "Selection" is for the print it was chosen for: once it is printed,
// Print offers the whole setup again and prints it, and so does Print
// Preview (an 80-line setup: two portrait sheets, not the one blank sheet
// of an empty selection), also while a word is selected for copying (not
// the one sheet of that word): the preview shows what Print prints.
TEST_F(ShellWindowTest, AfterASelectionIsPrintedTheWholeSetupIsOfferedAgain) {
    std::string setup;
    for (int line = 1; line <= 80; ++line) setup += "line " + std::to_string(line) + "\n";
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("long.set", setup))));
    const std::string selected = setup_file("selected.pdf", "");
    // Two lines selected and printed, then the selection cleared.
    const auto print_selection = [&] {
        QTextCursor cursor(window.view()->document());
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
        window.view()->setTextCursor(cursor);
        print_through_dialog(window, [&](QPrintDialog& dialog, QLineEdit& file_name) {
            file_name.setText(QString::fromStdString(selected));
            auto* selection = dialog.findChild<QRadioButton*>(QStringLiteral("printSelection"));
            ASSERT_NE(selection, nullptr);
            selection->setChecked(true);
        });
        EXPECT_EQ(kalv::test_support::pdf_page_sizes(selected).size(), 1u);
        window.view()->setTextCursor(QTextCursor(window.view()->document()));
    };
    const std::string whole = setup_file("whole.pdf", "");
    const auto print_whole = [&] {
        bool all_offered = false;
        print_through_dialog(window, [&](QPrintDialog& dialog, QLineEdit& file_name) {
            file_name.setText(QString::fromStdString(whole));
            const auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("printAll"));
            all_offered = all != nullptr && all->isChecked();
        });
        EXPECT_TRUE(all_offered) << "All pages not ticked";
        EXPECT_EQ(kalv::test_support::pdf_page_sizes(whole).size(), 2u);
    };
    print_selection();
    print_whole();
    print_selection();
    EXPECT_EQ(previewed_pages(window), 2);
    print_selection();
    QTextCursor word(window.view()->document());
    word.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 4);
    word.select(QTextCursor::WordUnderCursor);
    window.view()->setTextCursor(word);
    ASSERT_EQ(window.view()->textCursor().selectedText(), "line");
    EXPECT_EQ(previewed_pages(window), 2) << "the preview shows the word alone";
    print_whole();
}

// File > Print and the preview's own Print go one way: a file that cannot
// be written is named with the reason in a box, and nothing cut short is
// left, neither a new file nor over an earlier one; a file that can is
// printed whole. Print's page range ends at the setup's last page.
TEST_F(ShellWindowTest, BothPrintsSayWhyAndLeaveNoFileCutShort) {
    std::string setup;
    for (int line = 1; line <= 80; ++line) setup += "line " + std::to_string(line) + "\n";
    const std::string prints = scratch_.file("prints");
    std::filesystem::create_directory(prints);
    const std::string earlier = prints + "/earlier.pdf";
    std::ofstream(earlier) << "earlier print";
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("long.set", setup))));
    QStringList said;
    window.show_error = [&said](const QString& text) { said << text; };
    struct Case {
        const char* name;
        std::string file;
        rlim_t size_limit;  // 0: none
        QString reason;     // empty: printed
    };
    const Case cases[] = {
        {"a full device", "/dev/full", 0, "/dev/full: No space left on device"},
        {"a new file past the size limit", prints + "/limited.pdf", 4096,
         QString::fromStdString(prints) + "/limited.pdf: File too large"},
        {"an earlier file past the size limit", earlier, 4096, QString::fromStdString(earlier) + ": File too large"},
        {"a file that takes it", prints + "/whole.pdf", 0, {}},
    };
    for (const PrintRoute route : {PrintRoute::Print, PrintRoute::Preview}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route == PrintRoute::Print ? "File > Print, " : "the preview's Print, ") + c.name);
            said.clear();
            std::filesystem::remove(prints + "/whole.pdf");
            int last_page = 0;
            std::optional<test_support::FileSizeLimit> limit;
            if (c.size_limit > 0) limit.emplace(c.size_limit);
            print_through_dialog(
                window,
                [&c, &last_page](QPrintDialog& dialog, QLineEdit& file_name) {
                    file_name.setText(QString::fromStdString(c.file));
                    if (const auto* to = dialog.findChild<QSpinBox*>(QStringLiteral("to"))) last_page = to->maximum();
                },
                route);
            limit.reset();
            if (route == PrintRoute::Print) {
                EXPECT_EQ(last_page, 2) << "Print's page range passes the last page";
            }
            EXPECT_EQ(said,
                      c.reason.isEmpty() ? QStringList() : QStringList("The setup was not printed: " + c.reason + "."));
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(prints))
                left.push_back(entry.path().filename().string());
            std::sort(left.begin(), left.end());
            EXPECT_EQ(left, c.reason.isEmpty() ? (std::vector<std::string>{"earlier.pdf", "whole.pdf"})
                                               : std::vector<std::string>{"earlier.pdf"});
            EXPECT_TRUE(read_file(earlier) == "earlier print") << "the earlier print was written over";
        }
        EXPECT_EQ(kalv::test_support::pdf_page_sizes(prints + "/whole.pdf").size(), 2u);
    }
}

// A print that cannot be written says so, naming the file and the reason:
// here a device whose writes fail as a full disk's do.
TEST_F(ShellWindowTest, APrintThatCannotBeWrittenSaysWhy) {
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("survey.set", "to print\n"))));
    QStringList said;
    window.show_error = [&said](const QString& text) { said << text; };
    print_through_dialog(window, [](QPrintDialog&, QLineEdit& file_name) { file_name.setText("/dev/full"); });
    EXPECT_EQ(said, QStringList("The setup was not printed: /dev/full: No space left on device."));
}

// A print to a name that is a link the user keeps there (to a file there or
// not there yet, through a chain) is written behind the link: the file it
// leads to gets the new print, whole, and the link stays, from File > Print
// and from the preview's own Print alike.
TEST_F(ShellWindowTest, BothPrintsAreWrittenBehindALinkAtTheName) {
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("survey.set", "to print\n"))));
    QStringList said;
    window.show_error = [&said](const QString& text) { said << text; };
    const std::string archive = scratch_.file("archive/");
    struct Case {
        const char* name;
        const char* link;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it leads to
        const char* behind;                                        // in archive/
    };
    const Case cases[] = {
        {"a link to a print there", "report.pdf", {{"report.pdf", "archive/real.pdf"}}, "real.pdf"},
        {"a link to a print not there yet", "fresh.pdf", {{"fresh.pdf", "archive/fresh.pdf"}}, "fresh.pdf"},
        {"a chain of links", "chain.pdf", {{"chain.pdf", "report.pdf"}, {"report.pdf", "archive/real.pdf"}},
         "real.pdf"},
        {"an absolute link", "absolute.pdf", {{"absolute.pdf", archive + "real.pdf"}}, "real.pdf"},
    };
    for (const PrintRoute route : {PrintRoute::Print, PrintRoute::Preview}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route == PrintRoute::Print ? "File > Print, " : "the preview's Print, ") + c.name);
            said.clear();
            std::filesystem::remove_all(archive);
            std::filesystem::create_directories(archive);
            std::ofstream(archive + "real.pdf") << "old print";
            std::filesystem::permissions(archive + "real.pdf", std::filesystem::perms(0640));
            for (const auto& [name, target] : c.links) {
                std::filesystem::remove(scratch_.file(name));
                std::filesystem::create_symlink(target, scratch_.file(name));
            }
            const std::string printed = scratch_.file(c.link);
            print_through_dialog(
                window,
                [&printed](QPrintDialog&, QLineEdit& file_name) { file_name.setText(QString::fromStdString(printed)); },
                route);
            EXPECT_EQ(said, QStringList());
            for (const auto& [name, target] : c.links) {
                EXPECT_TRUE(std::filesystem::is_symlink(scratch_.file(name))) << name << " was replaced";
                if (std::filesystem::is_symlink(scratch_.file(name))) {
                    EXPECT_EQ(std::filesystem::read_symlink(scratch_.file(name)).string(), target);
                }
            }
            const std::string behind = archive + c.behind;
            EXPECT_EQ(kalv::test_support::pdf_page_sizes(behind).size(), 1u) << "no new print behind the link";
            EXPECT_EQ(std::filesystem::status(archive + "real.pdf").permissions(), std::filesystem::perms(0640));
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(archive))
                left.push_back(entry.path().filename().string());
            std::sort(left.begin(), left.end());
            const std::vector<std::string> kept = std::string(c.behind) == "real.pdf"
                                                      ? std::vector<std::string>{"real.pdf"}
                                                      : std::vector<std::string>{c.behind, "real.pdf"};
            EXPECT_EQ(left, kept);
            for (const auto& [name, target] : c.links) std::filesystem::remove(scratch_.file(name));
        }
    }
}

// A print to a file the user may write, in a folder the user may not: the
// box names the folder and why it matters, as the print is made there
// first and then put in the file's place; the earlier print stays.
TEST_F(ShellWindowTest, APrintInAFolderThatCannotBeWrittenNamesTheFolder) {
    // Root writes in any folder; console_shell_test checks the writer as another user.
    if (geteuid() == 0) GTEST_SKIP() << "root may write in any folder";
    ShellWindow window(engine_services());
    window.show();
    ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("survey.set", "to print\n"))));
    QStringList said;
    window.show_error = [&said](const QString& text) { said << text; };
    const std::string shut = scratch_.file("shut");
    std::filesystem::create_directories(shut);
    std::ofstream(shut + "/exist.pdf") << "earlier print";
    std::filesystem::permissions(shut, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    for (const PrintRoute route : {PrintRoute::Print, PrintRoute::Preview}) {
        said.clear();
        print_through_dialog(
            window, [&shut](QPrintDialog&, QLineEdit& file_name) { file_name.setText(QString::fromStdString(shut + "/exist.pdf")); },
            route);
        EXPECT_EQ(said.join('\n').toStdString(),
                  "The setup was not printed: " + shut + "/exist.pdf: its folder " + shut +
                      " cannot be written (Permission denied): a new file is written there first, then put in the "
                      "file's place.");
        EXPECT_EQ(read_file(shut + "/exist.pdf"), "earlier print");
    }
    std::filesystem::permissions(shut, std::filesystem::perms::owner_all);
}

// The print job is named by the setup's name, as kalvenstat's viewer names
// its file: the PDF is titled with it, and the setup opened next has its
// own name proposed, in the folder printed to last.
TEST_F(ShellWindowTest, APrintIsNamedBySetup) {
    ShellWindow window(engine_services());
    window.show();
    struct Case {
        const char* setup;
        QString proposed;  // the file name the dialog shows
    };
    const QString first = QString::fromStdString(scratch_.file("printed.pdf"));
    const QString second = QString::fromStdString(scratch_.file("second.pdf"));
    for (const Case& c : {Case{"survey.set", {}}, Case{"second.set", second}}) {
        SCOPED_TRACE(c.setup);
        ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file(c.setup))));
        QString job;
        QString proposed;
        print_through_dialog(window, [&](QPrintDialog& dialog, QLineEdit& file_name) {
            job = dialog.printer()->docName();
            proposed = file_name.text();
            if (c.proposed.isEmpty()) file_name.setText(first);
        });
        EXPECT_EQ(job.toStdString(), c.setup);
        if (!c.proposed.isEmpty()) {
            EXPECT_EQ(proposed.toStdString(), c.proposed.toStdString());
        }
        EXPECT_EQ(kalv::test_support::pdf_title((c.proposed.isEmpty() ? first : c.proposed).toStdString()), c.setup);
    }
}

TEST_F(ShellWindowTest, AboutShowsTheProgramAndItsVersion) {
    AboutDialog about(nullptr);
    EXPECT_EQ(about.windowTitle(), "About Application");
    EXPECT_TRUE(about.field(1000).startsWith("Impute - Quorvex Iterative Imputation Procedure"));
    EXPECT_EQ(about.field(1001), "Version 2.0");
    EXPECT_FALSE(about.field(1002).isEmpty());
}

// Four recent files, newest first, kept in Drvlib's settings file across
// starts; a start alone writes nothing there.
TEST_F(ShellWindowTest, RecentFilesAreKeptAcrossStarts) {
    const QString settings = QString::fromStdString(scratch_.file("config/Drvlib/Shell.ini"));
    EXPECT_EQ(settings_file_path(), settings);
    {
        ShellWindow window(engine_services());
        window.show();
        EXPECT_FALSE(QFileInfo::exists(settings));
        for (const char* name : {"a.set", "b.set", "c.set", "d.set", "e.set", "b.set"})
            ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file(name))));
    }
    ShellWindow again(engine_services());
    const QString folder = QString::fromStdString(scratch_.path());
    EXPECT_EQ(again.recent_files(),
              QStringList({folder + "b.set", folder + "e.set", folder + "d.set", folder + "c.set"}));
    QStringList texts;
    for (const QAction* entry : again.recent_file_actions()) texts << entry->text();
    EXPECT_EQ(texts.front(), "&1 " + folder + "b.set");
    ASSERT_EQ(texts.size(), 4);
    // An entry opens its file; one whose file is gone says so and leaves.
    again.recent_file_actions()[2]->trigger();
    EXPECT_EQ(again.document_path(), folder + "d.set");
    EXPECT_EQ(again.recent_files().front(), folder + "d.set");
    std::filesystem::remove(scratch_.file("c.set"));
    QStringList said;
    again.show_error = [&](const QString& text) { said << text; };
    again.recent_file_actions()[3]->trigger();
    EXPECT_EQ(said, QStringList("Cannot open " + folder + "c.set: No such file or directory"));
    EXPECT_EQ(again.recent_files(), QStringList({folder + "d.set", folder + "b.set", folder + "e.set"}));
    EXPECT_EQ(ShellWindow(engine_services()).recent_files(), again.recent_files());
}

// The settings text keeps every path as it was, whatever it holds, and reads
// what Qt's own settings wrote before (the section's name escaped, values
// unquoted).
TEST(RecentFilesText, PathsComeBackAsTheyWere) {
    const QStringList paths = {"/plain/a.set",      "/with space/b.set", "/quote\"and\\back/c.set",
                               "/comma,semi;colon", "/new\nline\r.set",   "@/at.set"};
    EXPECT_EQ(recent_files_in(recent_files_text(paths)), paths.mid(0, kRecentFileCount));
    EXPECT_EQ(recent_files_in(recent_files_text(paths.mid(4))), paths.mid(4));
    EXPECT_EQ(recent_files_in(QString::fromUtf8("[General]\nFile1=/other.set\n"
                                                 "[Recent%20File%20List]\r\nFile2=/b.set\r\nFile1=/a \xc3\xa9.set\r\n")),
              QStringList({QString::fromUtf8("/a \xc3\xa9.set"), "/b.set"}));
}

// The settings file is read only where it is a regular file and written
// through the staged writer: a pipe there is never opened (the window goes
// on) and is replaced by the file on the first save; a link there is
// replaced, its target untouched.
TEST_F(ShellWindowTest, TheSettingsFileIsReadOnlyWhereItIsARegularFile) {
    const std::string folder = scratch_.file("config/Drvlib/");
    const std::string settings = folder + "Shell.ini";
    std::filesystem::create_directories(folder);
    {
        SCOPED_TRACE("a pipe");
        ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
        // Should the window wait on the pipe, a writer that comes after a
        // bounded wait lets it go on, and the test fails instead of hanging.
        std::mutex mutex;
        std::condition_variable changed;
        bool made = false;
        bool rescued = false;
        std::thread rescuer([&] {
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, std::chrono::seconds(60), [&] { return made; })) return;
            rescued = true;
            const int writer = ::open(settings.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        });
        auto window = std::make_unique<ShellWindow>(engine_services());
        {
            const std::lock_guard lock(mutex);
            made = true;
        }
        changed.notify_one();
        rescuer.join();
        EXPECT_FALSE(rescued) << "the window waited on the pipe";
        window->show();
        EXPECT_EQ(window->recent_files(), QStringList());
        EXPECT_EQ(window->status_text(), "Ready");
        ASSERT_TRUE(window->open_document(QString::fromStdString(setup_file("a.set"))));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(settings)));
        EXPECT_EQ(window->status_text(), "Ready");
        EXPECT_EQ(ShellWindow(engine_services()).recent_files(), QStringList(QString::fromStdString(scratch_.file("a.set"))));
        std::filesystem::remove(settings);
    }
    {
        SCOPED_TRACE("a link");
        const std::string target = scratch_.file("elsewhere.ini");
        const std::string before = "[Recent%20File%20List]\nFile1=\"/kept.set\"\n";
        std::ofstream(target) << before;
        std::filesystem::create_symlink(target, settings);
        ShellWindow window(engine_services());
        // Read through the link, as the file it names.
        EXPECT_EQ(window.recent_files(), QStringList("/kept.set"));
        ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("b.set"))));
        EXPECT_FALSE(std::filesystem::is_symlink(settings));
        EXPECT_EQ(read_file(target), before);
        EXPECT_EQ(ShellWindow(engine_services()).recent_files(),
                  QStringList({QString::fromStdString(scratch_.file("b.set")), "/kept.set"}));
    }
    // Nothing is left beside it.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"Shell.ini"});
}

// A save of the recent files that fails (a folder where the file should be,
// a folder that can't be written) is said on the status line once, not at
// every later save; the list stays for the session.
TEST_F(ShellWindowTest, ASaveThatFailsIsSaidOnceOnTheStatusLine) {
    const std::string folder = scratch_.file("config/Drvlib/");
    const std::string settings = folder + "Shell.ini";
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::function<void()> clear;
        QString reason;
    };
    std::vector<Case> cases = {
        {"a folder at its name", [&] { std::filesystem::create_directories(settings); },
         [&] { std::filesystem::remove_all(scratch_.file("config")); }, "Is a directory"},
    };
    // Root writes in any folder.
    if (geteuid() != 0)
        cases.push_back({"a read-only folder",
                         [&] {
                             std::filesystem::create_directories(folder);
                             std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                                      std::filesystem::perms::owner_exec);
                         },
                         [&] {
                             std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
                             std::filesystem::remove_all(scratch_.file("config"));
                         },
                         "its folder " + QString::fromStdString(scratch_.file("config/Drvlib")) +
                             " cannot be written (Permission denied): a new file is written there first, then "
                             "put in the file's place"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        shell::ShellServices services = engine_services();
        services.run_setup = [](const std::string&, bool, shell::LineShown, shell::EventsDispatched) {
            return shell::RunEnd{};
        };
        ShellWindow window(services);
        window.show();
        ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("a.set"))));
        EXPECT_EQ(window.status_text(), "Recent files not saved: " + QString::fromStdString(settings) + ": " + c.reason);
        window.run_setup();
        EXPECT_EQ(window.status_text(), "Ready");
        ASSERT_TRUE(window.open_document(QString::fromStdString(setup_file("b.set"))));
        EXPECT_EQ(window.status_text(), "Ready");
        EXPECT_EQ(window.recent_files(), QStringList({QString::fromStdString(scratch_.file("b.set")),
                                                      QString::fromStdString(scratch_.file("a.set"))}));
        c.clear();
    }
}

}  // namespace
}  // namespace impute::window
