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
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/dialog_window.h"
#include "platform/desktop/print_layout.h"
#include "platform/desktop/qt_text.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"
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

// A viewer is a dialog to the window manager, which then keeps it above the
// window it belongs to (a plain window is raised over by a click on its
// owner); it keeps the buttons of a plain window.
constexpr Qt::WindowFlags kViewerFlags = Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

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

// A box's message, laid out by QMessageBox, grows with its lines up to the
// screen's height and beyond. A message taller than half the screen is shown
// in a scrolling copy instead (the box's own label stays, hidden).
void scroll_long_message(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (label == nullptr || grid == nullptr || screen == nullptr) return;
    const int limit = screen->availableGeometry().height() / 2;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int width = std::min(widest + 1, std::min(screen->availableGeometry().width() / 2, 500));
    auto* copy = new QLabel(box.text());
    copy->setObjectName(QStringLiteral("message-text"));
    copy->setWordWrap(true);
    copy->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (copy->heightForWidth(width) <= limit) {
        delete copy;
        return;
    }
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    label->hide();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("message-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(copy);
    scroll->setMinimumSize(width + scroll->verticalScrollBar()->sizeHint().width(), limit);
    grid->addWidget(scroll, row, column, rows, columns);
}

// The chooser's Size, Type and Date columns as wide as what they show.
void show_whole_columns(QFileDialog& chooser) {
    auto* tree = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (tree == nullptr) return;
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    const int character = chooser.fontMetrics().averageCharWidth();
    chooser.resize(std::max(chooser.sizeHint().width(), character * 110), chooser.sizeHint().height());
}

// A viewer's listing pages as the print layout asks for them.
PageStartFinder finder(ListingPageStarts page_starts) {
    return page_starts != nullptr ? PageStartFinder(page_starts) : PageStartFinder();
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
    // Read back with the keys too: Shift+arrows and Ctrl+A select, Ctrl+C copies.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
    text_->installEventFilter(this);
    statusBar()->setObjectName(QStringLiteral("status"));
    setWindowTitle(QString::fromLatin1(kProgramName));
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    // The session ends with QUIT on the Command Screen; a running command has
    // its Stop at the end of each page.
    event->ignore();
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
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
    // The columns a line shows whole (the page number at its end): inside
    // the document's margins, and beside the scroll bar that a long listing
    // brings.
    int columns() const override {
        const QPlainTextEdit& text = *frame_.output();
        // Advances are fractional: a line of n characters is n times as wide.
        const qreal column = QFontMetricsF(text.font()).horizontalAdvance(QString(100, QLatin1Char('M'))) / 100;
        qreal room = text.viewport()->width() - 2 * text.document()->documentMargin() - 1;
        if (!text.verticalScrollBar()->isVisible()) room -= text.verticalScrollBar()->sizeHint().width();
        return std::max(static_cast<int>(room / std::max(column, qreal(1))), 40);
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

ViewerWindow::ViewerWindow(const QString& path, const QString& title, const QString& text, QWidget* owner,
                           ListingPageStarts page_starts)
    : QWidget(owner, kViewerFlags), path_(path), page_starts_(page_starts) {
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
    auto* print_button = new QPushButton(QStringLiteral("&Print..."));
    print_button->setObjectName(QStringLiteral("viewer-print"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    find_row->addWidget(label);
    find_row->addWidget(find_, 1);
    find_row->addWidget(next);
    find_row->addWidget(print_button);
    find_row->addWidget(close);
    layout->addLayout(find_row);
    connect(find_, &QLineEdit::returnPressed, this, &ViewerWindow::find_next);
    connect(next, &QPushButton::clicked, this, &ViewerWindow::find_next);
    connect(print_button, &QPushButton::clicked, this, &ViewerWindow::print);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* find_key = new QShortcut(QKeySequence::Find, this);
    connect(find_key, &QShortcut::activated, this, [this] { find_->setFocus(Qt::ShortcutFocusReason); });
    auto* next_key = new QShortcut(QKeySequence::FindNext, this);
    connect(next_key, &QShortcut::activated, this, &ViewerWindow::find_next);
    auto* print_key = new QShortcut(QKeySequence::Print, this);
    connect(print_key, &QShortcut::activated, this, &ViewerWindow::print);
    show_text(text);

    // On the left of the screen, where the dialogs (on the right) leave it whole.
    const QFontMetrics metrics(text_->font());
    QSize size(metrics.horizontalAdvance(QLatin1Char('M')) * 90, metrics.lineSpacing() * 40);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        size = size.boundedTo(room.size() * 9 / 10);
        move(room.left() + room.width() / 40, room.top() + (room.height() - size.height()) / 2);
    }
    resize(size);
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewerWindow::bring_to_front() {
    show();
    raise();
    text_->setFocus(Qt::OtherFocusReason);
    activateWindow();
}

// The keys go back to the window the viewer belongs to (the dialog whose
// help it showed), with that window's fields as they were; from a button
// that opened it, to the Command field.
void ViewerWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    QWidget* owner = parentWidget();
    if (owner == nullptr || !owner->isVisible()) return;
    if (auto* dialog = dynamic_cast<DialogWindow*>(owner)) {
        dialog->page_closed();
    } else {
        owner->activateWindow();
    }
}

void ViewerWindow::show_text(const QString& text) {
    text_->setPlainText(text);
    text_->moveCursor(QTextCursor::Start);
}

QString ViewerWindow::text() const { return text_->toPlainText(); }

void ViewerWindow::print() {
    QPrinter printer(QPrinter::HighResolution);
    // The dialog proposes the document's name, with .pdf, in the current
    // folder: the file's own name, never its path.
    printer.setDocName(QFileInfo(path_).fileName());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("print-dialog"));
    // A page range ends at the text's last page.
    dialog.setMinMax(1, std::max(1, printed_page_count(text_->toPlainText(), text_->font(), printer,
                                                       finder(page_starts_))));
    if (dialog.exec() != QDialog::Accepted) return;
    if (const QString problem = print_on_printer(printer); !problem.isEmpty())
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The text was not printed: %1.").arg(problem));
}

bool ViewerWindow::print_on(QPagedPaintDevice& device) const {
    return print_listing(text_->toPlainText(), text_->font(), device, finder(page_starts_));
}

QString ViewerWindow::print_on_printer(QPrinter& printer) const {
    return desktop::print_on_printer(text_->toPlainText(), text_->font(), printer, write_print_file,
                                     finder(page_starts_));
}

QString write_print_file(const QString& path, const QByteArray& bytes) {
    const int error =
        write_whole_output(from_qt(path), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return error == 0 ? QString() : to_qt(output_error_text(error, from_qt(path)));
}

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
    forget_half_typed_names();
    set_output_window(std::move(previous_output_));
    for (const QPointer<ViewerWindow>& viewer : viewers_) delete viewer.data();
    frame_.reset();
    application_.reset();
}

namespace {

// Runs `then` once `window` is up: from the event loop after its first show,
// when the window system has been asked to map it.
class AfterShown final : public QObject {
public:
    AfterShown(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                then_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> then_;
};

// Brings `viewer` to the front the first time `dialog` is activated, then
// goes.
class GiveKeyboardBack final : public QObject {
public:
    GiveKeyboardBack(QWidget* dialog, QPointer<ViewerWindow> viewer) : QObject(dialog), viewer_(std::move(viewer)) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            if (viewer_ && viewer_->isVisible()) viewer_->bring_to_front();
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<ViewerWindow> viewer_;
};

}  // namespace

QWidget* DesktopBackend::dialog_parent() const { return QApplication::activeModalWidget(); }

int DesktopBackend::show_dialog(DialogDriver& dialog) {
    QWidget* parent = dialog_parent();
    DialogWindow window(dialog, parent);
    QWidget* over = parent != nullptr ? parent : frame_.get();
    move_viewers(over, &window);
    // Once the dialog is up and has taken the keyboard (the window manager
    // gives it when it maps the dialog, later), the viewer the user asked
    // for last takes it back, above the dialog: over the frame always, over
    // another dialog only when this one is rebuilt after its Help.
    if (parent == nullptr || keyboard_viewer_after_close_) {
        if (QPointer<ViewerWindow> viewer = std::exchange(keyboard_viewer_, nullptr);
            viewer && (in_view(viewer) || viewer == unshown_viewer_))
            new GiveKeyboardBack(&window, viewer);
    }
    dialog_closed_last_ = false;
    const int code = window.run();
    dialog_closed_last_ = true;
    move_viewers(&window, over);
    return code;
}

void DesktopBackend::move_viewers(QWidget* from, QWidget* to) {
    bool waiting = false;
    for (const QPointer<ViewerWindow>& viewer : viewers_) {
        if (viewer.isNull() || viewer->parentWidget() != from) continue;
        const QRect place = viewer->geometry();
        const bool visible = in_view(viewer);
        std::erase(waiting_viewers_, viewer);
        viewer->setParent(to, kViewerFlags);
        viewer->setGeometry(place);
        if (!visible) continue;
        if (to->isVisible()) {
            viewer->show();
        } else {
            waiting_viewers_.push_back(viewer);
            waiting = true;
        }
    }
    if (waiting) new AfterShown(to, [this, to] { show_waiting_viewers(to); });
}

void DesktopBackend::show_waiting_viewers(QWidget* owner) {
    std::vector<QPointer<ViewerWindow>> shown;
    for (const QPointer<ViewerWindow>& viewer : waiting_viewers_)
        if (viewer && viewer->parentWidget() == owner) shown.push_back(viewer);
    for (const QPointer<ViewerWindow>& viewer : shown) {
        std::erase(waiting_viewers_, viewer);
        if (viewer.isNull() || viewer->isVisible()) continue;   // brought to the front meanwhile
        viewer->setAttribute(Qt::WA_ShowWithoutActivating, true);
        viewer->show();
        viewer->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

bool DesktopBackend::in_view(const ViewerWindow* viewer) const {
    return viewer->isVisible() ||
           std::any_of(waiting_viewers_.begin(), waiting_viewers_.end(),
                       [viewer](const QPointer<ViewerWindow>& waiting) { return waiting.data() == viewer; });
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
    box.setWindowModality(Qt::WindowModal);
    scroll_long_message(box);
    note_window_shown();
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
        chooser.setWindowModality(Qt::WindowModal);
        show_whole_columns(chooser);
        note_window_shown();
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

void DesktopBackend::view_text_file(const std::string& path, std::string_view title,
                                    ListingPageStarts page_starts) {
    const QString key = to_qt(path);
    const QString text = read_text_file(path);
    std::erase_if(viewers_, [](const QPointer<ViewerWindow>& viewer) { return viewer.isNull(); });
    for (const QPointer<ViewerWindow>& viewer : viewers_) {
        if (viewer->path() != key) continue;
        viewer->show_text(text);
        viewer->bring_to_front();
        keyboard_viewer_ = viewer;
        keyboard_viewer_after_close_ = dialog_closed_last_;
        return;
    }
    // Above the window that asked (F1 in a dialog), not under its modal
    // dialog; it stays open when that dialog closes. It takes the keyboard,
    // so that Esc closes it, not the dialog.
    QWidget* owner = dialog_parent();
    auto* viewer =
        new ViewerWindow(key, to_qt(title), text, owner != nullptr ? owner : frame_.get(), page_starts);
    viewers_.emplace_back(viewer);
    keyboard_viewer_ = viewer;
    keyboard_viewer_after_close_ = dialog_closed_last_;
    if (!dialog_closed_last_) {
        viewer->bring_to_front();
        return;
    }
    // A dialog closed for its Help comes back at once and the viewer moves
    // over it: mapped now and moved a moment later, it can be lost on the
    // way (the window manager misses the second mapping). It is first shown
    // once the event loop runs again, by then over the dialog.
    unshown_viewer_ = viewer;
    QTimer::singleShot(0, viewer, [this, viewer] {
        if (unshown_viewer_ != viewer) return;
        unshown_viewer_ = nullptr;
        viewer->bring_to_front();
    });
}

std::vector<ViewerWindow*> DesktopBackend::viewers() const {
    std::vector<ViewerWindow*> open;
    for (const QPointer<ViewerWindow>& viewer : viewers_)
        if (!viewer.isNull()) open.push_back(viewer.data());
    return open;
}

}  // namespace kalv::platform::desktop
