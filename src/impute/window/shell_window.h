// impute's window (Qt 6 Widgets): a frame with menus, toolbar and status
// bar around a read-only view of the setup file, the About box and the run
// window (RunLog) a run shows its log lines in. Built into the module the
// program loads (module_entry.cpp) and linked into the window's tests.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "impute/shell/window_shell.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QToolBar;

namespace impute::window {

// The window's commands, by their resource numbers.
enum Command : int {
    kNew = 57600,
    kOpen = 57601,
    kSave = 57603,
    kSaveAs = 57604,
    kPrintSetup = 57606,
    kPrint = 57607,
    kPrintPreview = 57609,
    kAbout = 57664,
    kExit = 57665,
    kUndo = 57643,
    kCut = 57635,
    kCopy = 57634,
    kPaste = 57637,
    kToolbar = 59392,
    kStatusBar = 59393,
    kRun = 32771,
};

inline constexpr int kRecentFileCount = 4;

// The settings file that stands for the registry key "Drvlib": Drvlib/Shell.ini
// in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
QString settings_file_path();
// The recent files that settings text holds, in order; and the text that
// holds these.
QStringList recent_files_in(const QString& text);
QString recent_files_text(const QStringList& files);

// What a box says of a run that failed: its exit code, its error line and
// its log file's name, or that the log could not be written.
QString failed_run_text(const shell::RunEnd& end);

// Dialog 501: the log lines of the run in progress, the last 25.
class RunLogDialog : public QDialog {
public:
    RunLogDialog(QWidget* parent, const QString& caption);
    void add_line(std::string_view line);
    QString text() const;
    // While a run goes on the window stays: the log writer holds it.
    void set_running(bool running) { running_ = running; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* text_;
    QStringList lines_;
    bool running_ = false;
};

// Dialog 500: the program's title, its version and its makers.
class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent);
    // Field 1000, 1001 or 1002.
    QString field(int number) const;

private:
    std::map<int, QLabel*> fields_;
};

// The program's Qt application. Qt's event loop cannot carry an exception:
// memory that runs out in one of the window's actions is caught here and
// handed to memory_ran_out (unset: the error line on standard error and the
// event loop ended with 3).
class ShellApplication : public QApplication {
public:
    ShellApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    std::function<void()> memory_ran_out;
};

class ShellWindow : public QMainWindow {
public:
    explicit ShellWindow(shell::ShellServices services);
    ~ShellWindow() override;

    // Shows the window. With a setup from the command line: opens it as the
    // document and runs it at the first idle moment; false, having said
    // why, when it cannot be opened (the program then ends with 3).
    bool start();

    // The setup at `path` as the document; false, having said why, when it
    // cannot be read.
    bool open_document(const QString& path);
    void new_document();
    void run_setup();
    void show_about();
    // Memory ran out in one of the window's actions: a run in progress ends
    // at its next poll as one that ran out of memory; otherwise the program
    // ends as a failed run does (the error line on standard error, code 3).
    void memory_ran_out();

    QAction* command(int number) const;
    // The recent-file entries of the File menu, in order.
    QList<QAction*> recent_file_actions() const;
    QStringList recent_files() const { return recent_; }
    QToolBar* tool_bar() const { return tool_bar_; }
    QPlainTextEdit* view() const { return view_; }
    QString status_text() const;
    QString document_path() const { return document_path_; }
    bool running() const { return running_; }
    RunLogDialog* run_log() const { return run_log_; }
    // The program's exit code, once the window has ended it.
    std::optional<int> exit_code() const { return exit_code_; }

    // How errors are shown: a message box unless replaced (by the tests).
    std::function<void(const QString& text)> show_error;
    // Called while a run's interrupt poll dispatches the window's events.
    std::function<void()> while_running;
    // Ends the program's event loop with the exit code (the program's
    // window sets it; the tests read exit_code() instead, since an ended
    // loop would end every later one at once).
    std::function<void(int code)> leave_event_loop;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_commands();
    void build_menus();
    void build_tool_bar();
    void build_status_bar();
    void update_commands();
    void update_lock_indicators();
    void rebuild_recent_menu();
    void remember_recent(const QString& path);
    void save_recent();
    void set_document(const QString& path, const QString& text);
    void set_status(const QString& text);
    void end_program(int code);
    void prepare_printer();
    void print_document();
    void print_on(QPrinter& target);
    void preview_document();
    void set_up_printer();
    QPrinter& printer();

    shell::ShellServices services_;
    std::map<int, QAction*> commands_;
    QMenu* file_menu_ = nullptr;
    QAction* recent_anchor_ = nullptr;  // the separator after the recent files
    QList<QAction*> recent_actions_;
    QToolBar* tool_bar_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* caps_ = nullptr;
    QLabel* num_ = nullptr;
    QLabel* scroll_ = nullptr;
    RunLogDialog* run_log_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    QStringList recent_;
    QString document_path_;
    QString run_path_;
    bool from_command_line_ = false;
    bool running_ = false;
    bool quit_asked_ = false;
    bool memory_out_ = false;  // during a run: the run's next poll ends it
    bool read_only_ = true;
    bool save_failed_ = false;  // the last save of the recent files failed, and said so
    std::optional<int> exit_code_;
};

// The whole window: starts Qt, shows the window and returns the program's
// exit code; -1, with `problem`, when no window can open.
int show_shell_window(const shell::ShellServices& services, std::string& problem);

}  // namespace impute::window
