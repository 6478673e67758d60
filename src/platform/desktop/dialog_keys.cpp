// The dialog window's keyboard: which field has it, where it starts and
// resumes, and what Enter and the first key in a field do.
#include "platform/desktop/dialog_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <utility>

namespace kalv::platform::desktop {
namespace {

// The keys that move between fields or end the dialog, not edit a field.
bool is_moving_key(int key) {
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Escape || key == Qt::Key_F1 || key == Qt::Key_Shift || key == Qt::Key_Control ||
           key == Qt::Key_Alt || key == Qt::Key_Meta;
}

}  // namespace

int DialogWindow::field_of(const QWidget* widget) const {
    if (widget == nullptr) return -1;
    for (const Control& control : controls_) {
        if (control.edit == nullptr && control.list == nullptr) continue;
        if (control.widget == widget || control.widget->isAncestorOf(widget)) return control.index;
    }
    return -1;
}

void DialogWindow::focus_moved(QWidget* now) {
    if (busy_ || driver_.ended() || now == nullptr || now->window() != this) return;
    const int field = field_of(now);
    if (field == entered_) return;
    entered_ = field;
    if (field >= 0) enter_field(field);
}

// The user is in the field now: what was typed elsewhere is taken first. A
// value the field's callback puts in (DATAIN's name from DICTIN's) is
// selected, so that what the user types replaces it.
void DialogWindow::enter_field(int field) {
    QLineEdit* edit = controls_[static_cast<std::size_t>(field)].edit;
    const QString before = edit != nullptr ? edit->text() : QString();
    act([this, field] {
        commit_all();
        if (!driver_.ended()) driver_.enter(field);
    });
    if (edit != nullptr && !driver_.ended() && focusWidget() == edit && edit->text() != before) edit->selectAll();
}

// The cursor starts in the first field, its text selected; the field is
// entered once the user clicks or types there.
void DialogWindow::focus_first_field() {
    for (const Control& control : controls_) {
        if ((control.edit == nullptr && control.list == nullptr) || !driver_.enabled(control.index)) continue;
        focus_field(control.index);
        return;
    }
}

// Shown again (after Help): the keyboard goes back to the field it was in,
// the cursor at the end of its text.
bool DialogWindow::resume_focus() {
    const int index = driver_.resume_field();
    if (index < 0 || index >= static_cast<int>(controls_.size()) || !driver_.enabled(index)) return false;
    if (!focus_field(index, false)) return false;
    resumed_edit_ = controls_[static_cast<std::size_t>(index)].edit;
    return true;
}

bool DialogWindow::focus_field(int index, bool select) {
    const Control& control = controls_.at(static_cast<std::size_t>(index));
    QWidget* target = control.edit != nullptr ? static_cast<QWidget*>(control.edit) : control.list;
    if (target == nullptr || !target->isEnabled()) return false;
    const bool was_busy = std::exchange(busy_, true);
    target->setFocus(Qt::OtherFocusReason);
    if (control.edit != nullptr) {
        if (select) {
            control.edit->selectAll();
        } else {
            control.edit->end(false);
        }
    }
    busy_ = was_busy;
    return true;
}

void DialogWindow::take_and_go_on(int index) {
    const long long cancelled = windows_cancelled();
    commit(controls_[static_cast<std::size_t>(index)]);
    if (!driver_.ended() && windows_cancelled() == cancelled) press_default();
}

// Enter in a field takes its text. When that opened another window (the
// variable browser) or the dialog changed the text, the user is shown the
// result and Enter ends there; else it goes on to OK.
bool DialogWindow::enter_key(Control& control) {
    if (!pending(control)) return false;
    const long long before = windows_shown();
    const QString typed = control.edit->text();
    act([this, &control] { commit(control); });
    if (driver_.ended()) return true;
    const bool hinted = control.hint != nullptr && control.hint->isVisible();
    return windows_shown() != before || control.edit->text() != typed || hinted;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool typed = event->type() == QEvent::KeyPress;
    const int key = typed ? static_cast<QKeyEvent*>(event)->key() : 0;
    // A window manager's focus on activation may select the resumed field's
    // text, which the next key would replace: the cursor stays at its end
    // until the user types or clicks there.
    if (event->type() == QEvent::FocusIn && watched == resumed_edit_)
        QTimer::singleShot(0, resumed_edit_, [edit = resumed_edit_] { edit->end(false); });
    if (typed || event->type() == QEvent::MouseButtonPress) {
        resumed_edit_ = nullptr;
        // The field the dialog opened in is entered at the first click or key there.
        const int field = field_of(qobject_cast<QWidget*>(watched));
        if (field >= 0 && field != entered_ && !(typed && is_moving_key(key))) {
            entered_ = field;
            enter_field(field);
            if (driver_.ended()) return true;
        }
    }
    if (typed) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (Control& control : controls_) {
                if (watched == control.edit) return enter_key(control);
                if (watched != control.list || control.edit == nullptr) continue;
                click_timer_->stop();
                const int i = control.index;
                act([this, i] { take_and_go_on(i); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kalv::platform::desktop
