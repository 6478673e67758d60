// The desktop backend's windows. Included only by the backend and its tests.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/window_backend.h"
#include "platform/terminal/output_window.h"

class QApplication;
class QLineEdit;
class QPagedPaintDevice;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace kalv::platform::desktop {

// The frame: the output in a scrolling monospace text, the More / Stop bar
// of a full page, and the progress of long passes in the status bar. The
// dialogs do not block it: the output can be scrolled, selected and copied
// while the Command Screen waits beside it, and Esc in the output brings the
// dialog back to the front.
class FrameWindow final : public QMainWindow {
public:
    FrameWindow();
    QPlainTextEdit* output() const { return text_; }
    QWidget* more_bar() const { return more_bar_; }
    // Shows the bar until More (true) or Stop (false) is pressed.
    bool pause_for_more();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* text_ = nullptr;
    QWidget* more_bar_ = nullptr;
    QPushButton* more_ = nullptr;
    QPushButton* stop_ = nullptr;
};

// A text file in a window of its own: monospace, with Find and Print
// (Ctrl+F, Ctrl+P); Esc closes it.
// It belongs to the window that asked for it and stays above it. Shown, it
// takes the keyboard; closed, it gives it back to the window it belongs to.
class ViewerWindow final : public QWidget {
public:
    // `page_starts` (may be null) finds the pages of a listing in the text.
    ViewerWindow(const QString& path, const QString& title, const QString& text, QWidget* owner,
                 ListingPageStarts page_starts = nullptr);
    const QString& path() const { return path_; }
    void show_text(const QString& text);
    QString text() const;
    void find_next();
    // Asks for the printer in the print dialog, then prints the text; a
    // box says why when it was not printed.
    void print();
    // The text on `device` (a printer, a PDF file), in the viewer's font,
    // every column on the page and each of the text's own pages on a sheet;
    // false when the device could not be printed on.
    bool print_on(QPagedPaintDevice& device) const;
    // The same on a printer the print dialog set up: empty, or why the text
    // was not printed (the file and the reason).
    QString print_on_printer(QPrinter& printer) const;
    // Shows it in front, with the keyboard in its text.
    void bring_to_front();

protected:
    void keyPressEvent(QKeyEvent* event) override;   // Esc closes
    void closeEvent(QCloseEvent* event) override;

private:
    QString path_;
    QPlainTextEdit* text_ = nullptr;
    QLineEdit* find_ = nullptr;
    ListingPageStarts page_starts_ = nullptr;
};

// A printed file written as the program writes its outputs (beside the
// file, in its place once whole; a device where it stands): empty, or the
// system's reason.
QString write_print_file(const QString& path, const QByteArray& bytes);

class DesktopBackend final : public WindowBackend {
public:
    DesktopBackend();   // uses the program's QApplication when there is one
    ~DesktopBackend() override;

    int show_dialog(DialogDriver& dialog) override;
    int message_box(std::string_view title, std::string_view text, BoxIcon icon, BoxButtons buttons) override;
    void beep() override;
    std::string choose_file(const FileChoice& choice) override;
    void view_text_file(const std::string& path, std::string_view title, ListingPageStarts page_starts) override;

    FrameWindow& frame() const { return *frame_; }
    std::vector<ViewerWindow*> viewers() const;

private:
    // Dialogs and boxes belong to the dialog shown last; the first of them
    // to nobody, so that the frame stays usable beside it.
    QWidget* dialog_parent() const;
    // The viewers of `from` go to `to`, those in view staying in view. A
    // dialog that opens takes those of the window it opens over (the
    // frame's, VIEW's, for the first one; its own help for a dialog rebuilt
    // after Help over another dialog), which it would otherwise block; when
    // it closes, they go back. Those in view go over a window that is not
    // up yet once it is: mapped before it, a viewer would not be known to
    // the window manager as its own, and be left under it.
    void move_viewers(QWidget* from, QWidget* to);
    // Shows the viewers that wait for `owner` to be up, without taking the
    // keyboard from it.
    void show_waiting_viewers(QWidget* owner);
    // In view, or to be shown once its owner is up.
    bool in_view(const ViewerWindow* viewer) const;

    int argument_count_ = 1;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<FrameWindow> frame_;
    std::unique_ptr<OutputWindow> previous_output_;
    std::vector<QPointer<ViewerWindow>> viewers_;
    // The viewer shown last, which keeps the keyboard when the dialog that
    // asked for it is rebuilt (F1) or the Command Screen comes back.
    QPointer<ViewerWindow> keyboard_viewer_;
    QPointer<ViewerWindow> unshown_viewer_;  // opened while a dialog is rebuilt, shown once it is
    std::vector<QPointer<ViewerWindow>> waiting_viewers_;  // moved to a window not up yet, shown once it is
    // Whether a dialog had just closed when it was shown: the one rebuilt
    // next is the dialog that asked for it, at any depth.
    bool keyboard_viewer_after_close_ = false;
    bool dialog_closed_last_ = false;  // the last dialog event was a close, not a show
};

}  // namespace kalv::platform::desktop
