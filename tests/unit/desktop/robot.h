// A user at the desktop window, for tests: steps taken one after another,
// each when the window shows what it waits for. The session runs as in real
// life, blocked in its modal dialogs; the robot acts from timers, so that an
// action may open a dialog and wait in it while the next steps go on.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/dialog_window.h"
#include "platform/desktop/window.h"
#include "platform/dialogs/window_backend.h"

// Texts of widgets as text in the tests' messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kalv::test_support {

class Robot {
public:
    using Check = std::function<bool()>;
    using Action = std::function<void()>;

    Robot() {
        poll_.setInterval(20);
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { poll(); });
    }
    ~Robot() { poll_.stop(); }

    // The next step: when `ready` holds, `act`.
    Robot& then(std::string name, Check ready, Action act) {
        steps_.push_back({std::move(name), std::move(ready), std::move(act)});
        return *this;
    }
    // Between the steps, whenever `ready` holds (a full page's More bar, say).
    Robot& whenever(Check ready, Action act) {
        handlers_.push_back({"", std::move(ready), std::move(act)});
        return *this;
    }
    void start() {
        since_step_.start();
        poll_.start();
    }
    bool done() const { return next_ == steps_.size(); }

private:
    struct Step {
        std::string name;
        Check ready;
        Action act;
    };

    void poll() {
        // Nothing to look at until the window is open.
        if (posted_ || platform::window_backend() == nullptr) return;
        if (given_up_) {
            escape();
            return;
        }
        const QWidget* modal = QApplication::activeModalWidget();
        if (since_step_.elapsed() > kPatienceMs && (!done() || modal != nullptr)) {
            ADD_FAILURE() << (done() ? "the window still waits after the last step"
                                     : "the window never showed what this step waits for: " + steps_[next_].name)
                          << "; in front: "
                          << (modal != nullptr ? (modal->objectName() + QStringLiteral(" \"") + modal->windowTitle() +
                                                  QLatin1Char('"'))
                                                     .toStdString()
                                               : std::string("no dialog"));
            given_up_ = true;
            return;
        }
        // Not from inside an action's own handling of events (QTest's keys
        // are handled at once): only once it has returned, or in a dialog
        // it opened and waits in.
        if (!acting_levels_.empty() && QThread::currentThread()->loopLevel() <= acting_levels_.back()) return;
        for (const Step& handler : handlers_) {
            if (handler.ready()) {
                post(handler.act);
                return;
            }
        }
        if (!done() && steps_[next_].ready()) {
            since_step_.restart();
            post(steps_[next_++].act);
        }
    }

    // The action runs from a timer of its own: when it opens a dialog and
    // waits in it, the polling goes on.
    void post(const Action& action) {
        posted_ = true;
        QTimer::singleShot(0, &poll_, [this, action] {
            posted_ = false;
            acting_levels_.push_back(QThread::currentThread()->loopLevel());
            action();
            acting_levels_.pop_back();
        });
    }

    // After a failure every dialog is cancelled and every page stopped, so
    // that the session ends instead of waiting for ever.
    static void escape() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // "End the session?" is answered Yes, or Esc on the Command
            // Screen would ask for ever.
            if (auto* box = dynamic_cast<QMessageBox*>(modal); box != nullptr && box->button(QMessageBox::Yes)) {
                QMetaObject::invokeMethod(box->button(QMessageBox::Yes), "click", Qt::QueuedConnection);
                return;
            }
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        auto* backend = dynamic_cast<platform::desktop::DesktopBackend*>(platform::window_backend());
        if (backend == nullptr) return;
        auto* stop = backend->frame().findChild<QAbstractButton*>(QStringLiteral("stop"));
        if (stop != nullptr && stop->isVisible()) stop->click();
    }

    static constexpr qint64 kPatienceMs = 60000;
    QTimer poll_;
    QElapsedTimer since_step_;
    std::vector<Step> steps_;
    std::vector<Step> handlers_;
    std::size_t next_ = 0;
    bool posted_ = false;
    std::vector<int> acting_levels_;  // the event loop level each running action began in
    bool given_up_ = false;
};

// ---- what the user looks at and does --------------------------------------------

// The dialog in front: dialog NUMBER of the definitions, or a box or chooser
// of the window, named by its object name.
inline QWidget* shown(const QString& name) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || modal->objectName() != name) return nullptr;
    // Not while the callback of a click there still runs (the dialog it
    // opened has closed, its loop not yet ended): the click would be lost.
    const auto* dialog = dynamic_cast<const platform::desktop::DialogWindow*>(modal);
    return dialog != nullptr && dialog->acting() ? nullptr : modal;
}
inline QWidget* shown_dialog(int number) { return shown(QStringLiteral("dialog-%1").arg(number)); }

template <class Widget = QWidget>
Widget* control(QWidget* dialog, const QString& name) {
    Widget* widget = dialog != nullptr ? dialog->findChild<Widget*>(name) : nullptr;
    EXPECT_NE(widget, nullptr) << "no control " << name.toStdString();
    return widget;
}
template <class Widget = QWidget>
Widget* control(QWidget* dialog, int number) {
    return control<Widget>(dialog, QString::number(number));
}

// A check box or radio button takes clicks on its box and caption only,
// which need not reach the middle of a wide widget.
inline void click(QWidget* widget) {
    if (widget == nullptr) return;
    const auto* button = dynamic_cast<QAbstractButton*>(widget);
    const bool box = button != nullptr && button->isCheckable();
    QTest::mouseClick(widget, Qt::LeftButton, {}, box ? QPoint(8, widget->height() / 2) : QPoint());
}

// Clicks into a field (the user enters it), replaces its text and leaves
// the text there, as typed.
inline void type_into(QLineEdit* field, const QString& text) {
    if (field == nullptr) return;
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, text);
}

// The item's place in a list, scrolled into view.
inline QPoint item_point(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    EXPECT_FALSE(found.isEmpty()) << "no item " << text.toStdString();
    if (found.isEmpty()) return {};
    list->scrollToItem(found.front());
    return list->visualItemRect(found.front()).center();
}

inline void click_item(QListWidget* list, const QString& text) {
    if (list != nullptr) QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item_point(list, text));
}

// As a mouse sends it: a click, then the second press as a double click.
inline void double_click_item(QListWidget* list, const QString& text) {
    if (list == nullptr) return;
    const QPoint point = item_point(list, text);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, point);
}

inline platform::desktop::DesktopBackend& desktop() {
    return *dynamic_cast<platform::desktop::DesktopBackend*>(platform::window_backend());
}

inline QWindow* window_of(QWidget* widget) { return widget->window()->windowHandle(); }

// Dialog `number` is up, in front, with the keyboard.
inline bool in_front(int number) {
    return shown_dialog(number) != nullptr && QApplication::activeWindow() == shown_dialog(number);
}

// The Command Screen's Command field.
inline QLineEdit* command_field() { return control<QLineEdit>(shown_dialog(117), "1072-field"); }

// The viewer in view whose title begins with `topic`.
inline platform::desktop::ViewerWindow* viewer_of(const QString& topic) {
    for (platform::desktop::ViewerWindow* viewer : desktop().viewers())
        if (viewer->isVisible() && viewer->windowTitle().startsWith(topic + QStringLiteral(" - "))) return viewer;
    return nullptr;
}

}  // namespace kalv::test_support
