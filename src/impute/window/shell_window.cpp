/*
 * Shows a setup file read-only in a Qt main window, runs it through the services it is handed,
 * prints it, and remembers recent files. The window's constructor builds commands first, since
 * menus and tool bar only look them up by number; opening a file fills the view, and the enabling
 * rules follow from path, selection and running state. A run is one long call on the GUI thread
 * that dispatches events whenever it polls, so handlers check the running flag first. Ending goes
 * one way: the exit code is stored, the frame hidden, the event loop left.
 */
#include "impute/window/shell_window.h"

#include "platform/desktop/print_layout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "impute/runtime/run_guard.h"

#if QT_CONFIG(xcb)
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

namespace impute::window {
namespace {

constexpr const char* kAppTitle = "Shell";
constexpr const char* kUntitled = "Untitled";
constexpr const char* kFilter = "Shell Files (*.set)";
// Used twice: for the count of numbers the run log opens with and for the most lines it keeps, so
// the label's height fits a full log.
constexpr int kRunLogLines = 25;

// Dialog units (of the dialog's font) in pixels.
QSize dialog_units(const QWidget& widget, int across, int down) {
    // A unit is a quarter of the average character width and an eighth of the font height. The
    // product is taken before the division, so little is lost to rounding: with characters 8 wide
    // and 16 high, 300 by 200 units give 600 by 400 pixels.
    const QFontMetrics metrics(widget.font());
    return {across * metrics.averageCharWidth() / 4, down * metrics.height() / 8};
}

// The length comes from the view, so the text needs no terminating zero.
QString from_utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// One row of the command table. The number is the key under which build_commands stores the action
// and by which menus, tool bar and enabling rules find it again.
struct CommandText {
    int number;
    const char* text;
    const char* prompt;  // status line prompt, then the tool tip after '\n'
};

// A number used in a menu, on the tool bar or in update_commands needs a row here, because
// command() returns null for one that has none and its callers do not check.
constexpr CommandText kCommandTexts[] = {
    {kNew, "&New", "Create a new document\nNew"},
    {kOpen, "&Open...", "Open an existing document\nOpen"},
    {kSave, "&Save", "Save the active document\nSave"},
    {kSaveAs, "Save &As...", "Save the active document under a new name\nSave As"},
    {kPrint, "&Print...", "Print the active document\nPrint"},
    {kPrintPreview, "Print Pre&view", "Show the pages as they will be printed\nPrint Preview"},
    {kPrintSetup, "P&rint Setup...", "Change the printer and its options\nPrint Setup"},
    {kRun, "&Run", "Run the application\nRun"},
    {kExit, "E&xit", "Quit the application\nExit"},
    {kUndo, "&Undo", "Undo the last change\nUndo"},
    {kCut, "Cu&t", "Cut the selection to the clipboard\nCut"},
    {kCopy, "&Copy", "Copy the selection to the clipboard\nCopy"},
    {kPaste, "&Paste", "Insert the clipboard's contents\nPaste"},
    {kToolbar, "&Toolbar", "Show or hide the toolbar\nToggle Toolbar"},
    {kStatusBar, "&Status Bar", "Show or hide the status bar\nToggle Status Bar"},
    {kAbout, "&About Shell...", "Show the program's title, version and makers\nAbout"},
};

// Accelerators 100, the first of each command being the one the menu shows.
QList<QKeySequence> accelerators(int number) {
    // Commands without a case get an empty list and so no shortcut.
    switch (number) {
        case kNew: return {QKeySequence(Qt::CTRL | Qt::Key_N)};
        case kOpen: return {QKeySequence(Qt::CTRL | Qt::Key_O)};
        case kSave: return {QKeySequence(Qt::CTRL | Qt::Key_S)};
        case kPrint: return {QKeySequence(Qt::CTRL | Qt::Key_P)};
        case kRun: return {QKeySequence(Qt::CTRL | Qt::Key_R)};
        case kUndo: return {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)};
        case kCut: return {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)};
        case kCopy: return {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)};
        case kPaste: return {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)};
        default: return {};
    }
}

// The desktop's icon theme comes first, then, where a second argument is given, a picture from the
// widget style. Cut, Copy, Paste and Print have no such second choice, and commands without a case
// get a null icon.
QIcon command_icon(const QStyle& style, int number) {
    switch (number) {
        case kNew: return QIcon::fromTheme("document-new", style.standardIcon(QStyle::SP_FileIcon));
        case kOpen: return QIcon::fromTheme("document-open", style.standardIcon(QStyle::SP_DialogOpenButton));
        case kSave: return QIcon::fromTheme("document-save", style.standardIcon(QStyle::SP_DialogSaveButton));
        case kCut: return QIcon::fromTheme("edit-cut");
        case kCopy: return QIcon::fromTheme("edit-copy");
        case kPaste: return QIcon::fromTheme("edit-paste");
        case kPrint: return QIcon::fromTheme("document-print");
        case kAbout: return QIcon::fromTheme("help-about", style.standardIcon(QStyle::SP_MessageBoxInformation));
        case kRun: return QIcon::fromTheme("system-run", style.standardIcon(QStyle::SP_MediaPlay));
        default: return {};
    }
}

}  // namespace

// XDG_CONFIG_HOME counts only when it holds an absolute path; unset, empty or relative, it gives
// way to .config in the home folder. With the home folder /home/u that makes
// /home/u/.config/Drvlib/Shell.ini. The folder may not exist yet: save_recent creates it before
// writing.
QString settings_file_path() {
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) folder = QDir::homePath() + "/.config";
    return folder + "/Drvlib/Shell.ini";
}

namespace {

// The settings file in the INI form Qt's settings write: the section
// [Recent%20File%20List] with File1 to File4, each value quoted, with
// backslash escapes.
constexpr const char* kRecentSection = "Recent File List";

// Undoes ini_quoted. Quotes that are not escaped are dropped wherever they stand, and a backslash
// takes the next character with it: "a\\b\"c" in quotes reads as a\b"c. A lone backslash at the
// very end has nothing to escape and is kept.
QString ini_value(QStringView raw) {
    raw = raw.trimmed();
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'"') continue;
        if (c == u'\\' && i + 1 < raw.size()) {
            // Stepping past the escaped character here keeps an escaped quote from being dropped
            // as a delimiter in the next round.
            const QChar next = raw[++i];
            value += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next == u't' ? QChar(u'\t') : next;
            continue;
        }
        value += c;
    }
    // A leading '@' is written doubled: alone it would announce a typed value.
    if (value.startsWith(u"@@")) value.remove(0, 1);
    return value;
}

// The quotes protect blanks at either end of a path from the trimming done on reading. Line breaks
// must be escaped, since recent_files_in splits the text at them before it looks at values.
QString ini_quoted(const QString& value) {
    // A leading '@' is written here once more, before the loop adds the value's own: @x becomes
    // "@@x", which ini_value turns back into @x.
    QString text = value.startsWith(u'@') ? QStringLiteral("\"@") : QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == u'\\' || c == u'"') {
            text += u'\\';
            text += c;
        } else if (c == u'\n') {
            text += u"\\n";
        } else if (c == u'\r') {
            text += u"\\r";
        } else {
            text += c;
        }
    }
    return text + u'"';
}

}  // namespace

// Reads the entries into numbered slots first, so their order in the file does not matter and a
// number given twice keeps its last value. Lines outside the section, without '=' or with another
// key are passed over.
QStringList recent_files_in(const QString& text) {
    // One empty string per slot, so that a slot can be assigned by index and an empty one means no
    // entry.
    QStringList entries(kRecentFileCount);
    bool in_section = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // The name between the brackets is decoded before it is compared, so the section is
            // found with its blanks written as %20 or as they are.
            const QString name = QUrl::fromPercentEncoding(line.mid(1, line.size() - 2).toUtf8());
            in_section = name == QLatin1String(kRecentSection);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!in_section || equals < 0) continue;
        const QStringView key = line.left(equals).trimmed();
        bool number = false;
        // "File3" gives 3 and goes to slot 2. A key that does not start with "File", or goes on
        // with something other than a number, leaves the flag false; the range test then keeps
        // File0 or too high a number out of the list.
        const int index = key.startsWith(u"File") ? key.mid(4).toInt(&number) : 0;
        if (number && index >= 1 && index <= kRecentFileCount) entries[index - 1] = ini_value(line.mid(equals + 1));
    }
    // Empty slots are left out, so the entries close up: a file with only File2 and File4 gives a
    // list of two, which the next save numbers 1 and 2.
    QStringList files;
    for (const QString& file : entries)
        if (!file.isEmpty()) files << file;
    return files;
}

// Gives the whole content of the settings file, this one section, as save_recent replaces the file
// with it. The path is filled in last, so a "%2" inside a path is not taken for a placeholder.
QString recent_files_text(const QStringList& files) {
    QString text = QString("[%1]\n").arg(QString::fromLatin1(QUrl::toPercentEncoding(kRecentSection)));
    for (int i = 0; i < files.size() && i < kRecentFileCount; ++i)
        text += QString("File%1=%2\n").arg(i + 1).arg(ini_quoted(files[i]));
    return text;
}

// --- RunLog ---------------------------------------------------------------

RunLogDialog::RunLogDialog(QWidget* parent, const QString& caption) : QDialog(parent) {
    setObjectName("RunLog");
    setWindowTitle(caption);
    // Not modal, so that the frame still takes events during a run and closing it can ask the run
    // to stop.
    setModal(false);
    text_ = new QLabel(this);
    text_->setObjectName("RunLogText");
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Log lines are shown as they are; with automatic detection, a line that looks like markup
    // could be rendered instead.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The numbers give the label all its rows before the first log line, so the size hint used for
    // the resize below already has room for them.
    QStringList numbers;
    for (int i = 1; i <= kRunLogLines; ++i) numbers << QString::number(i);
    text_->setText(numbers.join('\n'));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    text_->setMinimumSize(dialog_units(*this, 300, 200));
    // The size in dialog units is the wish, the layout's hint the lower bound: a font that needs
    // more room makes the dialog larger.
    resize(dialog_units(*this, 316, 216).expandedTo(sizeHint()));
}

// The first line of a run replaces the numbers the window opens with.
void RunLogDialog::add_line(std::string_view line) {
    // The list starts empty, so the first call drops all the opening numbers at once. A line is
    // cut to 80 characters, and the 26th line pushes out the first.
    lines_ << from_utf8(line).left(80);
    while (lines_.size() > kRunLogLines) lines_.removeFirst();
    text_->setText(lines_.join('\n'));
}

QString RunLogDialog::text() const { return text_->text(); }

// Escape comes here without a close event, while the title bar's button sends one; both paths need
// the check to keep the log on the screen until the run is over.
void RunLogDialog::reject() {
    if (!running_) QDialog::reject();
}

void RunLogDialog::closeEvent(QCloseEvent* event) {
    if (running_) {
        // An event that is ignored leaves the dialog open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// --- About ----------------------------------------------------------------

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("About");
    setWindowTitle("About Application");
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    // The numbers become the labels' object names and the keys by which field() finds their text.
    const std::pair<int, const char*> texts[] = {
        {1000, "Impute - Quorvex Iterative Imputation Procedure\nThe imputation engine of Kalvenstat"},
        {1001, "Version 2.0"},
        {1002, "Written by the Kalvenstat developers"},
    };
    auto* fields = new QVBoxLayout;
    for (const auto& [number, text] : texts) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setObjectName(QString::number(number));
        fields->addWidget(label);
        fields_[number] = label;
    }
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(fields, 1);
    top->addWidget(ok, 0, Qt::AlignTop);
    setLayout(top);
}

// An unknown number gives an empty string, not an error.
QString AboutDialog::field(int number) const {
    const auto found = fields_.find(number);
    return found == fields_.end() ? QString() : found->second->text();
}

// --- The frame ------------------------------------------------------------

ShellWindow::ShellWindow(shell::ShellServices services) : services_(std::move(services)) {
    // The order of the build steps matters: actions must exist before menus and tool bar take
    // them, the File menu before the recent files are put in, and all commands before new_document
    // sets their enabled state.
    setObjectName("Shell");
    // Errors go through this replaceable function; show_shell_window wraps it while the command
    // line's setup is being opened.
    show_error = [this](const QString& text) { QMessageBox::warning(this, kAppTitle, text); };
    view_ = new QPlainTextEdit(this);
    view_->setObjectName("SetupView");
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Drops land on the frame, not in the text.
    view_->setAcceptDrops(false);
    // The viewport is a widget of its own that takes the events over the text, so it has to refuse
    // drops as well.
    view_->viewport()->setAcceptDrops(false);
    setCentralWidget(view_);
    setAcceptDrops(true);
    build_commands();
    build_menus();
    build_tool_bar();
    build_status_bar();
    // Only a regular file is read: a pipe there is never opened, so that
    // nobody's pipe can hold the window up.
    std::string settings;
    // A blank answer means the file was read. A missing or unreadable settings file just leaves
    // the list empty, without a message.
    if (services_.read_file && services_.read_file(settings_file_path().toStdString(), settings).empty())
        recent_ = recent_files_in(QString::fromUtf8(settings.data(), static_cast<qsizetype>(settings.size())));
    rebuild_recent_menu();
    // A change between selection and none must reach the enabling rules, which turn Copy on and
    // off by it.
    QObject::connect(view_, &QPlainTextEdit::copyAvailable, this, [this](bool) { update_commands(); });
    new_document();
    resize(640, 480);
}

ShellWindow::~ShellWindow() {
    // Undoes the installation in build_status_bar. qApp is null when no application object exists
    // any more.
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

void ShellWindow::build_commands() {
    for (const CommandText& entry : kCommandTexts) {
        auto* action = new QAction(QString::fromUtf8(entry.text), this);
        // The part before the line break becomes the status tip, the part after it the tool tip;
        // value() gives an empty string where a part is lacking.
        const QStringList prompt = QString::fromUtf8(entry.prompt).split('\n');
        action->setStatusTip(prompt.value(0));
        action->setToolTip(prompt.value(1));
        action->setShortcuts(accelerators(entry.number));
        action->setIcon(command_icon(*style(), entry.number));
        action->setData(entry.number);
        // The window owns the actions as their parent; the map only points to them.
        commands_[entry.number] = action;
    }
    // The handler checks the state again, apart from the action being disabled by update_commands.
    QObject::connect(command(kNew), &QAction::triggered, this, [this] {
        if (!read_only_ && !running_) new_document();
    });
    QObject::connect(command(kOpen), &QAction::triggered, this, [this] {
        if (running_) return;
        // The dialog starts beside the open document, or in the current folder when there is none.
        // A cancelled dialog returns an empty path, which changes nothing.
        const QString start = document_path_.isEmpty() ? QDir::currentPath() : QFileInfo(document_path_).path();
        const QString path =
            QFileDialog::getOpenFileName(this, "Open", start, QString(kFilter) + ";;All Files (*)");
        if (!path.isEmpty()) open_document(path);
    });
    QObject::connect(command(kRun), &QAction::triggered, this, [this] { run_setup(); });
    QObject::connect(command(kExit), &QAction::triggered, this, [this] { close(); });
    QObject::connect(command(kCopy), &QAction::triggered, view_, &QPlainTextEdit::copy);
    QObject::connect(command(kUndo), &QAction::triggered, view_, &QPlainTextEdit::undo);
    QObject::connect(command(kCut), &QAction::triggered, view_, &QPlainTextEdit::cut);
    QObject::connect(command(kPaste), &QAction::triggered, view_, &QPlainTextEdit::paste);
    QObject::connect(command(kPrint), &QAction::triggered, this, [this] { print_document(); });
    QObject::connect(command(kPrintPreview), &QAction::triggered, this, [this] { preview_document(); });
    QObject::connect(command(kPrintSetup), &QAction::triggered, this, [this] { set_up_printer(); });
    QObject::connect(command(kAbout), &QAction::triggered, this, [this] { show_about(); });
    // The checks are set before the toggled signals are connected below: tool_bar_ is built only
    // later, and the handler would use it too early.
    for (const int number : {kToolbar, kStatusBar}) {
        command(number)->setCheckable(true);
        command(number)->setChecked(true);
    }
    QObject::connect(command(kToolbar), &QAction::toggled, this, [this](bool on) { tool_bar_->setVisible(on); });
    QObject::connect(command(kStatusBar), &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    // F6 and Shift+F6 go to the next and previous pane: the view is the only one.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        auto* pane = new QAction(this);
        pane->setShortcut(key);
        QObject::connect(pane, &QAction::triggered, this, [this] { view_->setFocus(); });
        // These actions are in no menu, so they must be added to the window itself for their
        // shortcuts to work.
        addAction(pane);
    }
}

// Null for a number that is not in the table.
QAction* ShellWindow::command(int number) const {
    const auto found = commands_.find(number);
    return found == commands_.end() ? nullptr : found->second;
}

void ShellWindow::build_menus() {
    file_menu_ = menuBar()->addMenu("&File");
    for (const int number : {kNew, kOpen, kSave, kSaveAs}) file_menu_->addAction(command(number));
    file_menu_->addSeparator();
    for (const int number : {kPrint, kPrintPreview, kPrintSetup}) file_menu_->addAction(command(number));
    file_menu_->addSeparator();
    // Recent files are inserted in front of this separator, so the pointer is kept: it marks their
    // place however often the entries are replaced.
    recent_anchor_ = file_menu_->addSeparator();
    file_menu_->addAction(command(kRun));
    file_menu_->addSeparator();
    file_menu_->addAction(command(kExit));
    QMenu* edit = menuBar()->addMenu("&Edit");
    for (const int number : {kUndo, kCut, kCopy, kPaste}) edit->addAction(command(number));
    QMenu* view = menuBar()->addMenu("&View");
    for (const int number : {kToolbar, kStatusBar}) view->addAction(command(number));
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(command(kAbout));
}

void ShellWindow::build_tool_bar() {
    tool_bar_ = addToolBar("Standard");
    tool_bar_->setObjectName("Toolbar");
    tool_bar_->setIconSize(QSize(16, 15));
    tool_bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A 0 stands for a separator, so it cannot also be the number of a command on the bar.
    const int layout[] = {kNew, kOpen, kSave, 0, kCut, kCopy, kPaste, 0, kPrint, 0, kAbout, 0, kRun};
    for (const int number : layout) {
        if (number == 0) {
            tool_bar_->addSeparator();
        } else {
            tool_bar_->addAction(command(number));
        }
    }
    // Hidden from the View menu's check by closing it with its own handle.
    QObject::connect(tool_bar_, &QToolBar::visibilityChanged, this, [this](bool visible) {
        // Hiding the frame makes the bar invisible too, and that must not clear the check as if
        // the user had closed the bar. Setting the check to the value it already has sends no
        // toggled signal, so the two handlers do not chase each other.
        if (!isHidden()) command(kToolbar)->setChecked(visible);
    });
}

void ShellWindow::build_status_bar() {
    // The state has a label of its own because status tips are temporary messages that cover it:
    // when a tip goes, "Ready" or "Running" is there again.
    message_ = new QLabel(this);
    message_->setObjectName("MessagePane");
    statusBar()->addWidget(message_, 1);
    int index = 0;
    // Goes through the addresses of the three members so that one loop creates them; their order
    // must match the names.
    for (QLabel** indicator : {&caps_, &num_, &scroll_}) {
        static const char* const names[] = {"CAP", "NUM", "SCRL"};
        *indicator = new QLabel(this);
        (*indicator)->setObjectName(names[index]);
        (*indicator)->setFrameShape(QFrame::Panel);
        (*indicator)->setFrameShadow(QFrame::Sunken);
        (*indicator)->setMinimumWidth((*indicator)->fontMetrics().horizontalAdvance(QString(" %1 ").arg(names[index])));
        (*indicator)->setAlignment(Qt::AlignCenter);
        // Permanent widgets stay in view while a temporary message covers the rest of the bar.
        statusBar()->addPermanentWidget(*indicator);
        ++index;
    }
    set_status("Ready");
    // Installed on the application, not the frame, so that a key released in one of its dialogs
    // updates the panes as well.
    qApp->installEventFilter(this);
    update_lock_indicators();
}

// Caps Lock, Num Lock and Scroll Lock as the X server's keyboard lights
// show them; other platforms do not report them, and the panes stay blank.
void ShellWindow::update_lock_indicators() {
    unsigned lights = 0;
#if QT_CONFIG(xcb)
    // Being built with xcb does not mean running on it: the platform is chosen at start, so it is
    // asked for here.
    if (QGuiApplication::platformName() == "xcb") {
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* connection = x11->connection();
            // This waits for the server's answer; null means it gave none, and the lights then
            // count as off.
            xcb_get_keyboard_control_reply_t* reply =
                xcb_get_keyboard_control_reply(connection, xcb_get_keyboard_control(connection), nullptr);
            if (reply != nullptr) {
                lights = reply->led_mask;
                // The reply was allocated by xcb with malloc and belongs to the caller.
                std::free(reply);
            }
        }
    }
#endif
    // One bit for each light: a mask of 3 shows CAP and NUM and leaves the third pane blank.
    caps_->setText((lights & 1U) != 0 ? "CAP" : "");
    num_->setText((lights & 2U) != 0 ? "NUM" : "");
    scroll_->setText((lights & 4U) != 0 ? "SCRL" : "");
}

bool ShellWindow::eventFilter(QObject* watched, QEvent* event) {
    // Activation counts too, because a lock may have been switched while another program had the
    // keyboard. The filter only watches: the event goes on through the base class.
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::WindowActivate) update_lock_indicators();
    return QMainWindow::eventFilter(watched, event);
}

void ShellWindow::set_status(const QString& text) { message_->setText(text); }

QString ShellWindow::status_text() const { return message_->text(); }

// Enabling rules: Run for a saved, unchanged document when nothing runs;
// Open and the recent files when nothing runs; New, Save and Save As only
// for an editable view, which this never is.
void ShellWindow::update_commands() {
    // Nothing is remembered between calls, so this must run after each change of path, selection,
    // running state or recent list.
    const bool has_path = !document_path_.isEmpty();
    const bool modified = view_->document()->isModified();
    command(kRun)->setEnabled(!running_ && has_path && !modified);
    command(kOpen)->setEnabled(!running_);
    for (const int number : {kNew, kSave, kSaveAs}) command(number)->setEnabled(!read_only_ && !running_);
    const bool has_selection = view_->textCursor().hasSelection();
    command(kCopy)->setEnabled(has_selection);
    command(kCut)->setEnabled(!read_only_ && has_selection);
    command(kPaste)->setEnabled(!read_only_);
    command(kUndo)->setEnabled(!read_only_ && view_->document()->isUndoAvailable());
    // With an empty list the only entry is the placeholder, which has to stay disabled when a run
    // ends.
    for (QAction* entry : recent_actions_) entry->setEnabled(!running_ && !recent_.isEmpty());
}

QList<QAction*> ShellWindow::recent_file_actions() const { return recent_actions_; }

void ShellWindow::rebuild_recent_menu() {
    for (QAction* entry : recent_actions_) {
        file_menu_->removeAction(entry);
        // Deleted later, not at once: this function can be running inside the triggered signal of
        // the very entry it removes.
        entry->deleteLater();
    }
    recent_actions_.clear();
    if (recent_.isEmpty()) {
        auto* placeholder = new QAction("Recent File", this);
        placeholder->setEnabled(false);
        file_menu_->insertAction(recent_anchor_, placeholder);
        recent_actions_ << placeholder;
        // The placeholder is already disabled, so the enabling rules are not needed here.
        return;
    }
    for (int i = 0; i < recent_.size(); ++i) {
        // The entry's handler keeps its own copy of the path, since the list can change order
        // before the entry is clicked.
        const QString path = recent_[i];
        auto* entry = new QAction(QString("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)), this);
        entry->setStatusTip("Open this document");
        // A file that can no longer be opened leaves the list.
        QObject::connect(entry, &QAction::triggered, this, [this, path] {
            // On success open_document has already moved the path to the front and rebuilt the
            // menu; only a failure, which it has reported, goes on to remove the entry.
            if (running_ || open_document(path)) return;
            recent_.removeAll(path);
            save_recent();
            rebuild_recent_menu();
        });
        file_menu_->insertAction(recent_anchor_, entry);
        recent_actions_ << entry;
    }
    update_commands();
}

void ShellWindow::remember_recent(const QString& path) {
    // Removing before prepending keeps a path from appearing twice: opening C with A, B, C in the
    // list gives C, A, B. Only then is the list cut to its limit.
    recent_.removeAll(path);
    recent_.prepend(path);
    while (recent_.size() > kRecentFileCount) recent_.removeLast();
    save_recent();
    rebuild_recent_menu();
}

// Written whole through the program's staged writer, so that a link at the
// name is replaced and a reader never sees half a file. A save that fails
// is said on the status line, once until a save succeeds again: the list
// is kept for this session only.
void ShellWindow::save_recent() {
    const QString path = settings_file_path();
    // On a first save the folder may not exist, and the writer needs it there to put its file in.
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray text = recent_files_text(recent_).toUtf8();
    const std::string problem = services_.save_file
                                    ? services_.save_file(path.toStdString(), text.toStdString())
                                    : std::string("cannot be written");
    if (problem.empty()) {
        save_failed_ = false;
        return;
    }
    // The flag is cleared by the next good save, so a later failure is reported again.
    if (save_failed_) return;
    save_failed_ = true;
    set_status("Recent files not saved: " + path + ": " + QString::fromStdString(problem));
}

// The one place where path, text and title change together. /data/a.set gives the title "a.set -
// Shell"; an empty path gives "Untitled - Shell" and leaves Run disabled.
void ShellWindow::set_document(const QString& path, const QString& text) {
    document_path_ = path;
    view_->setPlainText(text);
    // Must come before update_commands, because Run is offered only for an unmodified document.
    view_->document()->setModified(false);
    const QString title = path.isEmpty() ? QString(kUntitled) : QFileInfo(path).fileName();
    setWindowTitle(title + " - " + kAppTitle);
    update_commands();
}

void ShellWindow::new_document() { set_document({}, {}); }

// The file is read before anything is changed, so a failure leaves the document shown before, its
// path and the recent list as they were.
bool ShellWindow::open_document(const QString& path) {
    std::string text;
    // Made absolute so that a later run or a recent entry does not depend on the current folder.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::string problem = services_.read_file ? services_.read_file(absolute.toStdString(), text)
                                                    : std::string("cannot be read");
    if (!problem.empty()) {
        show_error("Cannot open " + path + ": " + QString::fromStdString(problem));
        return false;
    }
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Only the shown copy is changed; the run gets the path, not this text.
    shown.replace("\r\n", "\n");
    set_document(absolute, shown);
    remember_recent(absolute);
    return true;
}

// Returns false, without showing the window, when the setup from the command line cannot be
// opened. Without such a setup it shows the empty document and waits for the user.
bool ShellWindow::start() {
    const QString setup = QString::fromStdString(services_.command_line_setup);
    if (!setup.isEmpty()) {
        from_command_line_ = true;
        run_path_ = setup;
        if (!open_document(setup)) return false;
    }
    show();
    // The run starts from the event loop, not here: such a run ends the program when it is over,
    // and leaving a loop that has not started would have no effect.
    if (from_command_line_) QTimer::singleShot(0, this, [this] { run_setup(); });
    return true;
}

void ShellWindow::run_setup() {
    // The action's enabled state serves as the test for a saved, unchanged document, so
    // update_commands must have run since the last change.
    if (running_ || !command(kRun)->isEnabled() || !services_.run_setup) return;
    if (!from_command_line_) run_path_ = document_path_;
    run_log_ = new RunLogDialog(this, QString::fromStdString(shell::run_window_caption(run_path_.toStdString())));
    // Set before the dialog is shown, so there is no moment at which the user could close it.
    run_log_->set_running(true);
    run_log_->show();
    set_status("Running");
    // From here on the handlers refuse to open a file or start another run, which matters because
    // events are dispatched below and at each poll.
    running_ = true;
    // Cleared before the first dispatch, so that a close during it is kept and the run's first
    // poll returns it.
    quit_asked_ = false;
    memory_out_ = false;
    update_commands();
    // The run window is on the screen before the run's first step.
    QCoreApplication::processEvents();
    RunLogDialog* log = run_log_;
    shell::RunEnd end;
    // What runs out once the run's guard has let go ends it the same way.
    try {
        end = services_.run_setup(
            run_path_.toStdString(), from_command_line_, [log](std::string_view line) { log->add_line(line); },
            [this] {
                // Handles what is pending and returns without waiting for more, so a poll with
                // nothing to do does not hold the run up.
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                if (while_running) while_running();
                // Out of the event loop, the shortage goes on in the run, whose
                // guard ends it.
                if (memory_out_) {
                    // Cleared before the throw, so one shortage is thrown once.
                    memory_out_ = false;
                    throw std::bad_alloc();
                }
                return quit_asked_;
            });
    } catch (const std::bad_alloc&) {
        // The result is put together by hand, with no log file named, so failed_run_text gives the
        // code and the error line only.
        end = {runtime::end_program_without_memory(), std::string("Error: ") + runtime::kNoMemoryMessage, {}, true};
    }
    running_ = false;
    run_log_->set_running(false);
    // A stopped run ends the program with 2, and a run from the command line ends it with its own
    // code, good or bad; only a run started in the window goes back to "Ready".
    if (end.code == 2 || from_command_line_) {
        end_program(end.code);
        return;
    }
    // Back at "Ready" a failed run would look like a good one.
    if (end.code != 0) show_error(failed_run_text(end));
    // The log is deleted only after the error box is answered, so its last lines can be read
    // beside it. Had the user closed it meanwhile, it would only be hidden, and the pointer still
    // holds.
    delete run_log_;
    run_log_ = nullptr;
    set_status("Ready");
    update_commands();
}

// Code 3 with the error line "Error: x" and the log /tmp/a.log gives three paragraphs: the code,
// "Error: x" and "Log file: /tmp/a.log". If the log was not fully written, the last one says so;
// an empty error line or log name leaves its paragraph out.
QString failed_run_text(const shell::RunEnd& end) {
    QString text = QString("The run ended with exit code %1.").arg(end.code);
    if (!end.error_line.empty()) text += "\n\n" + QString::fromStdString(end.error_line);
    if (end.log_file.empty()) return text;
    const QString log = QString::fromStdString(end.log_file);
    text += end.logged ? "\n\nLog file: " + log : "\n\nThe log file " + log + " could not be written.";
    return text;
}

// Called from ShellApplication::notify, in the middle of event handling. During a run it only
// leaves a mark, which the run's poll turns into an exception; otherwise the program ends here
// with the error code.
void ShellWindow::memory_ran_out() {
    if (running_) {
        memory_out_ = true;
        return;
    }
    runtime::end_program_without_memory();
    end_program(static_cast<int>(runtime::RunExitCode::Error));
}

void ShellWindow::end_program(int code) {
    // Stored first: closeEvent looks at it and does not end the program a second time, with 0 in
    // place of this code.
    exit_code_ = code;
    if (run_log_ != nullptr) {
        delete run_log_;
        run_log_ = nullptr;
    }
    hide();
    // Hiding the window does not end the event loop, as quitting on the last closed window is
    // switched off; this call does.
    if (leave_event_loop) leave_event_loop(code);
}

// Closing the window during a run stops it at its next poll: the run ends
// with "User interrupt" and the program with code 2.
void ShellWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        quit_asked_ = true;
        event->ignore();
        return;
    }
    event->accept();
    if (!exit_code_) end_program(0);
}

void ShellWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here brings no drop, so text without a URL, or a drag during a
    // run, is turned away at the edge.
    if (!running_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ShellWindow::dropEvent(QDropEvent* event) {
    // Checked again, because a run may have begun since the drag entered.
    if (running_) return;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Web addresses are passed over. The first local file is opened and the rest of the drop
        // ignored, even when that file cannot be read.
        if (!url.isLocalFile()) continue;
        event->acceptProposedAction();
        activateWindow();
        open_document(url.toLocalFile());
        return;
    }
}

void ShellWindow::show_about() {
    AboutDialog about(this);
    about.exec();
}

namespace {

// What a print takes: the selection alone when the print dialog was asked
// for it, else the whole setup.
QString text_to_print(const QPlainTextEdit& view, const QPrinter& target) {
    if (target.printRange() != QPrinter::Selection) return view.toPlainText();
    QString text = view.textCursor().selectedText();
    // Qt separates the lines of a selection with U+2029, not with a line feed; without this the
    // printed selection would not break where the setup does.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// A printed file as the program writes its files: a plain file (or a new
// one) through the program's staged writer, beside it first and in its
// place once whole, behind a link the user keeps at its name; a device or a
// pipe where it stands.
kalv::platform::desktop::WholeFileWriter print_file_writer(const shell::ShellServices& services) {
    // The service is copied into the writer, which therefore does not depend on how long the
    // services object lives.
    return [save = services.save_output](const QString& path, const QByteArray& bytes) {
        const QFileInfo target(path);
        // A device such as /dev/null must not be replaced by a regular file, which is what the
        // staged writer's rename would do.
        if (target.exists() && !target.isFile()) return kalv::platform::desktop::write_in_place(path, bytes);
        if (!save) return QStringLiteral("cannot be written");
        return QString::fromStdString(save(path.toStdString(), bytes.toStdString()));
    };
}

// The preview draws on a printer whose engine records the pages; any other
// engine is the printer itself, the preview's own Print.
bool drawn_for_preview(const QPrinter& target) {
    const QPaintEngine* engine = target.paintEngine();
    return engine != nullptr && engine->type() == QPaintEngine::Picture;
}

}  // namespace

QPrinter& ShellWindow::printer() {
    // Created at the first use and kept as long as the window, so printer, paper and output file
    // chosen once are offered again.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

// "Selection" holds for the print it was chosen for: each print, and the
// preview, offer the whole setup first. The job is named by the setup's
// name, and a file the last setup was printed to gives way to one named by
// this one, in the same folder.
void ShellWindow::prepare_printer() {
    QPrinter& target = printer();
    if (target.printRange() == QPrinter::Selection) target.setPrintRange(QPrinter::AllPages);
    const QString name = document_path_.isEmpty() ? QString(kUntitled) : QFileInfo(document_path_).fileName();
    // Same name, same job: a file name the user chose for it stays. Only the name is compared, not
    // the folder.
    if (target.docName() == name) return;
    target.setDocName(name);
    // After printing a.set to /out/a.pdf, preparing b.set sets /out/b.pdf. A printer with another
    // format or no file name is left alone.
    const QFileInfo printed(target.outputFileName());
    if (target.outputFormat() == QPrinter::PdfFormat && !printed.fileName().isEmpty())
        target.setOutputFileName(printed.dir().filePath(QFileInfo(name).completeBaseName() + ".pdf"));
}

void ShellWindow::print_document() {
    prepare_printer();
    QPrintDialog dialog(&printer(), this);
    // The choice is offered only when something is selected; text_to_print reads the range the
    // user picked back from the printer.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, view_->textCursor().hasSelection());
    // A page range ends at the setup's last page.
    dialog.setMinMax(1, std::max(1, kalv::platform::desktop::printed_page_count(view_->toPlainText(), view_->font(),
                                                                                printer())));
    if (dialog.exec() != QDialog::Accepted) return;
    print_on(printer());
}

// File > Print and the preview's own Print go this one way: the file is
// written as the program writes its files, and a box says why nothing was
// printed.
void ShellWindow::print_on(QPrinter& target) {
    // A blank answer means it was printed. The text is chosen by the target's own range, so a
    // selection picked in the preview's Print counts too.
    const QString problem = kalv::platform::desktop::print_on_printer(text_to_print(*view_, target), view_->font(),
                                                                     target, print_file_writer(services_));
    if (!problem.isEmpty()) show_error("The setup was not printed: " + problem + ".");
}

// The preview shows what Print prints unless told otherwise: the whole
// setup. A wide setup turns the printer to landscape for the preview only:
// the orientation chosen stays the printer's.
void ShellWindow::preview_document() {
    prepare_printer();
    // The dialog works on the window's own printer, so a page turned for the preview would
    // otherwise stay turned for the next print.
    const QPageLayout::Orientation chosen = printer().pageLayout().orientation();
    QPrintPreviewDialog preview(&printer(), this);
    // Sent whenever the preview needs its pages drawn and also for its Print button; the target
    // tells the two apart.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        if (drawn_for_preview(*target)) {
            kalv::platform::desktop::print_listing(text_to_print(*view_, *target), view_->font(), *target);
        } else {
            print_on(*target);
        }
    });
    preview.exec();
    printer().setPageOrientation(chosen);
}

void ShellWindow::set_up_printer() {
    // The dialog changes the shared printer directly, so its result need not be looked at.
    QPageSetupDialog dialog(&printer(), this);
    dialog.exec();
}

// --- The program's window -------------------------------------------------

ShellApplication::ShellApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Events pass through here to their receivers, which makes it the place to stop a failed
// allocation: an exception must not travel through Qt's event loop.
bool ShellApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // The hook is set only while a window exists; without it the shortage is handled here and
        // the loop left with the error code.
        if (memory_ran_out) {
            memory_ran_out();
        } else {
            runtime::end_program_without_memory();
            QCoreApplication::exit(static_cast<int>(runtime::RunExitCode::Error));
        }
        return false;
    }
}

int show_shell_window(const shell::ShellServices& services, std::string& problem) {
    // QApplication keeps references to the count and the array for its whole life, hence static
    // storage. Only the program's name is passed, so Qt sees none of the user's arguments.
    static int argument_count = 1;
    static char name[] = "impute";
    static char* arguments[] = {name, nullptr};
    ShellApplication application(argument_count, arguments);
    QApplication::setApplicationName(kAppTitle);
    // The exit code must come from end_program; Qt would otherwise leave the loop with 0 when the
    // last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Declared after the application and so destroyed before it, as widgets need a living
    // application.
    ShellWindow window(services);
    application.memory_ran_out = [&window] { window.memory_ran_out(); };
    window.leave_event_loop = [](int code) { QCoreApplication::exit(code); };
    // A setup from the command line that can't be opened ends the program;
    // what is said in the box is also left on standard error.
    const auto in_box = window.show_error;
    window.show_error = [&in_box](const QString& text) {
        std::fprintf(stderr, "impute: %s\n", qPrintable(text));
        std::fflush(stderr);
        in_box(text);
    };
    // This 3 is an exit code, unlike -1, which tells the caller that no window could open. The
    // event loop has not been entered.
    if (!window.start()) return 3;
    // From now on the user is at the window, and errors go to the box alone.
    window.show_error = in_box;
    const int code = QApplication::exec();
    application.memory_ran_out = nullptr;  // the window goes first
    problem.clear();
    // The code stored by end_program comes first; the loop's own counts only if the window never
    // stored one.
    return window.exit_code().value_or(code);
}

}  // namespace impute::window
