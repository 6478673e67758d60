// The desktop backend: the frame window with the output, message boxes, the
// file chooser, the text viewer, and the dialogs (dialog_window.cpp).
#include "platform/desktop/desktop.h"
#include "platform/desktop/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/dialog_window.h"
#include "platform/desktop/qt_text.h"
#include "platform/terminal/output_window.h"

namespace kalv::platform::desktop {
namespace {

// While a command runs, the window handles its events at most this often
// (milliseconds), from the lines and the progress it is given.
constexpr int kEventInterval = 100;

// The colours of Preferences, in the system's order (BLACK, BLUE, ...).
constexpr QRgb kColours[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

constexpr const char* kProgramName = "Kalvenstat";

QColor colour(int index) { return QColor(kColours[index & 15]); }

QFont fixed_font() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// A text file as the viewer shows it: its lines without CR.
QString read_text_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::string text = bytes.str();
    std::erase(text, '\r');
    return to_qt(text);
}

}  // namespace

// ---- the frame window ---------------------------------------------------------

FrameWindow::FrameWindow() {
    setObjectName(QStringLiteral("frame"));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("output"));
    text_->setReadOnly(true);
    text_->setUndoRedoEnabled(false);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(fixed_font());
    layout->addWidget(text_, 1);

    more_bar_ = new QWidget;
    more_bar_->setObjectName(QStringLiteral("more-bar"));
    auto* bar = new QHBoxLayout(more_bar_);
    bar->addWidget(new QLabel(QStringLiteral("Page full")));
    bar->addStretch(1);
    more_ = new QPushButton(QStringLiteral("More"));
    more_->setObjectName(QStringLiteral("more"));
    more_->setAutoDefault(true);   // Enter goes on
    stop_ = new QPushButton(QStringLiteral("Stop"));
    stop_->setObjectName(QStringLiteral("stop"));
    bar->addWidget(more_);
    bar->addWidget(stop_);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), more_bar_);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, stop_, &QPushButton::click);
    more_bar_->hide();
    layout->addWidget(more_bar_);

    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("status"));
    setWindowTitle(QString::fromLatin1(kProgramName));
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    // The session ends with QUIT on the Command Screen; a running command has
    // its Stop at the end of each page.
    event->ignore();
}

bool FrameWindow::pause_for_more() {
    QEventLoop loop;
    bool more = true;
    connect(more_, &QPushButton::clicked, &loop, [&] {
        more = true;
        loop.quit();
    });
    connect(stop_, &QPushButton::clicked, &loop, [&] {
        more = false;
        loop.quit();
    });
    more_bar_->show();
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    more_->setFocus(Qt::OtherFocusReason);
    loop.exec();
    more_bar_->hide();
    return more;
}

// ---- the output window ----------------------------------------------------------

class FrameOutput final : public OutputWindow {
public:
    explicit FrameOutput(FrameWindow& frame) : frame_(frame) { since_events_.start(); }

    void write_line(std::string_view text) override {
        if (showing_progress_) {
            frame_.statusBar()->clearMessage();
            showing_progress_ = false;
        }
        frame_.output()->appendPlainText(to_qt(text));
        keep_painted();
    }
    void write_progress(std::string_view text) override {
        frame_.statusBar()->showMessage(to_qt(text).trimmed());
        showing_progress_ = true;
        keep_painted();
    }
    void clear() override { frame_.output()->clear(); }
    void set_colours(int foreground, int background) override {
        QPalette palette = frame_.output()->palette();
        palette.setColor(QPalette::Base, colour(background));
        palette.setColor(QPalette::Text, colour(foreground));
        frame_.output()->setPalette(palette);
    }
    void set_title(std::string_view title) override { frame_.setWindowTitle(to_qt(title)); }
    int rows() const override {
        const int line = QFontMetrics(frame_.output()->font()).lineSpacing();
        return std::max(frame_.output()->viewport()->height() / std::max(line, 1), 10);
    }
    int columns() const override {
        const int column = QFontMetrics(frame_.output()->font()).horizontalAdvance(QLatin1Char('M'));
        return std::max(frame_.output()->viewport()->width() / std::max(column, 1), 40);
    }
    std::optional<bool> pause_for_more() override { return frame_.pause_for_more(); }

private:
    // A command keeps the program busy: the window is painted (and scrolls)
    // between its lines, but not for every line.
    void keep_painted() {
        if (since_events_.elapsed() < kEventInterval) return;
        QCoreApplication::processEvents();
        since_events_.restart();
    }

    FrameWindow& frame_;
    QElapsedTimer since_events_;
    bool showing_progress_ = false;
};

// ---- the viewer -------------------------------------------------------------------

ViewerWindow::ViewerWindow(const QString& path, const QString& title, const QString& text) : path_(path) {
    setObjectName(QStringLiteral("viewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title + QStringLiteral(" - ") + QString::fromLatin1(kProgramName));
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("viewer-text"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(fixed_font());
    layout->addWidget(text_, 1);
    auto* find_row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Find:"));
    find_ = new QLineEdit;
    find_->setObjectName(QStringLiteral("viewer-find"));
    label->setBuddy(find_);
    auto* next = new QPushButton(QStringLiteral("&Next"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    find_row->addWidget(label);
    find_row->addWidget(find_, 1);
    find_row->addWidget(next);
    find_row->addWidget(close);
    layout->addLayout(find_row);
    connect(find_, &QLineEdit::returnPressed, this, &ViewerWindow::find_next);
    connect(next, &QPushButton::clicked, this, &ViewerWindow::find_next);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* find_key = new QShortcut(QKeySequence::Find, this);
    connect(find_key, &QShortcut::activated, this, [this] { find_->setFocus(Qt::ShortcutFocusReason); });
    auto* next_key = new QShortcut(QKeySequence::FindNext, this);
    connect(next_key, &QShortcut::activated, this, &ViewerWindow::find_next);
    show_text(text);

    const QFontMetrics metrics(text_->font());
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * 90, metrics.lineSpacing() * 40);
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewerWindow::show_text(const QString& text) {
    text_->setPlainText(text);
    text_->moveCursor(QTextCursor::Start);
}

QString ViewerWindow::text() const { return text_->toPlainText(); }

// The next place of the text sought, from the cursor on and then from the
// start; the text stays where it is when it is not found.
void ViewerWindow::find_next() {
    const QString sought = find_->text();
    if (sought.isEmpty()) return;
    if (text_->find(sought)) return;
    const QTextCursor kept = text_->textCursor();
    text_->moveCursor(QTextCursor::Start);
    if (!text_->find(sought)) {
        text_->setTextCursor(kept);
        QApplication::beep();
    }
}

// ---- the backend ------------------------------------------------------------------

namespace {

char program_argument[] = "kalvenstat";

}  // namespace

DesktopBackend::DesktopBackend() {
    if (QApplication::instance() == nullptr) {
        static char* arguments[] = {program_argument, nullptr};
        application_ = std::make_unique<QApplication>(argument_count_, arguments);
    }
    QApplication::setApplicationName(QStringLiteral("kalvenstat"));
    QApplication::setQuitOnLastWindowClosed(false);
    frame_ = std::make_unique<FrameWindow>();
    // The frame is maximised, as the system's frame is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) frame_->resize(screen->availableGeometry().size());
    frame_->showMaximized();
    QCoreApplication::processEvents();
    previous_output_ = set_output_window(std::make_unique<FrameOutput>(*frame_));
}

DesktopBackend::~DesktopBackend() {
    set_output_window(std::move(previous_output_));
    for (const QPointer<ViewerWindow>& viewer : viewers_) delete viewer.data();
    frame_.reset();
    application_.reset();
}

QWidget* DesktopBackend::dialog_parent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return frame_.get();
}

int DesktopBackend::show_dialog(DialogDriver& dialog) {
    DialogWindow window(dialog, dialog_parent());
    return window.run();
}

int DesktopBackend::message_box(std::string_view title, std::string_view text, BoxIcon icon,
                                BoxButtons buttons) {
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    switch (icon) {
        case BoxIcon::None: break;
        case BoxIcon::Information: shown = QMessageBox::Information; break;
        case BoxIcon::Warning: shown = QMessageBox::Warning; break;
        case BoxIcon::Error: shown = QMessageBox::Critical; break;
        case BoxIcon::Question: shown = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons offered = QMessageBox::Ok;
    QMessageBox::StandardButton first = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    if (buttons == BoxButtons::OkCancel) {
        offered = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
    } else if (buttons == BoxButtons::YesNo) {
        offered = QMessageBox::Yes | QMessageBox::No;
        first = QMessageBox::Yes;
        escape = QMessageBox::No;
    }
    QWidget* parent = dialog_parent();
    QMessageBox box(shown, title.empty() ? QString::fromLatin1(kProgramName) : to_qt(title), to_qt(text), offered,
                    parent);
    box.setObjectName(QStringLiteral("message-box"));
    box.setDefaultButton(first);
    box.setEscapeButton(escape);
    if (parent != nullptr) box.setWindowModality(Qt::WindowModal);
    switch (box.exec()) {
        case QMessageBox::Cancel: return kCancel;
        case QMessageBox::Yes: return kYes;
        case QMessageBox::No: return kNo;
        default: return kOk;
    }
}

void DesktopBackend::beep() { QApplication::beep(); }

std::string DesktopBackend::choose_file(const FileChoice& choice) {
    QStringList filters;
    for (const FileFilter& filter : choice.filters) {
        QString patterns = to_qt(filter.patterns);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.push_back(to_qt(filter.name) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    QString directory = to_qt(choice.directory);
    for (;;) {
        QWidget* parent = dialog_parent();
        QFileDialog chooser(parent, to_qt(choice.title), directory);
        chooser.setObjectName(QStringLiteral("file-chooser"));
        // Qt's own chooser: its patterns ignore case, as the system's do.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::AnyFile);
        chooser.setAcceptMode(QFileDialog::AcceptOpen);
        chooser.setNameFilters(filters);
        if (choice.chosen_filter >= 0 && choice.chosen_filter < filters.size())
            chooser.selectNameFilter(filters[choice.chosen_filter]);
        if (parent != nullptr) chooser.setWindowModality(Qt::WindowModal);
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
        QFileInfo file(chooser.selectedFiles().front());
        // The default suffix goes to a new name typed without one, never to
        // an existing file.
        if (!file.exists() && !file.fileName().contains(QLatin1Char('.')) && !choice.default_suffix.empty())
            file.setFile(file.absoluteFilePath() + QLatin1Char('.') + to_qt(choice.default_suffix));
        directory = file.absolutePath();
        if (!file.dir().exists()) {
            message_box(choice.title, from_qt(file.absolutePath()) + "\nThe path does not exist.", BoxIcon::Warning,
                        BoxButtons::Ok);
            directory = to_qt(choice.directory);
            continue;
        }
        if (!file.exists() && message_box(choice.title,
                                          from_qt(file.fileName()) + "\nThis file does not exist.\nCreate the file?",
                                          BoxIcon::Question, BoxButtons::YesNo) != kYes)
            continue;
        return from_qt(file.absoluteFilePath());
    }
}

void DesktopBackend::view_text_file(const std::string& path, std::string_view title) {
    const QString key = to_qt(path);
    const QString text = read_text_file(path);
    std::erase_if(viewers_, [](const QPointer<ViewerWindow>& viewer) { return viewer.isNull(); });
    for (const QPointer<ViewerWindow>& viewer : viewers_) {
        if (viewer->path() != key) continue;
        viewer->show_text(text);
        viewer->raise();
        viewer->activateWindow();
        return;
    }
    // A window of its own, not a child of a dialog: it stays usable while
    // dialogs come and go, as the system's viewers did.
    auto* viewer = new ViewerWindow(key, to_qt(title), text);
    viewers_.emplace_back(viewer);
    viewer->show();
    viewer->activateWindow();
}

std::vector<ViewerWindow*> DesktopBackend::viewers() const {
    std::vector<ViewerWindow*> open;
    for (const QPointer<ViewerWindow>& viewer : viewers_)
        if (!viewer.isNull()) open.push_back(viewer.data());
    return open;
}

void offer_window() {
    offer_window_factory([]() -> std::unique_ptr<WindowBackend> { return std::make_unique<DesktopBackend>(); });
}

}  // namespace kalv::platform::desktop
