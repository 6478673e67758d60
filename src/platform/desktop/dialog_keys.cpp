// The dialog window's keyboard: which field has it, where it starts and
// resumes, what Enter and the first key in a field do, and which buttons
// take what was typed.
#include "platform/desktop/dialog_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

#include <map>
#include <utility>

namespace kalv::platform::desktop {
namespace {

// The names half typed in a dialog's default list when it ended, by the
// dialog's number, until it is shown again.
std::map<int, QString>& half_typed_names() {
    static std::map<int, QString> names;
    return names;
}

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

// The user is in the field now: what was typed elsewhere is taken first,
// not what waits in the field itself (it is back to go on with it). A
// value the field's callback puts in (DATAIN's name from DICTIN's) is
// selected, so that what the user types replaces it.
void DialogWindow::enter_field(int field) {
    QLineEdit* edit = controls_[static_cast<std::size_t>(field)].edit;
    const QString before = edit != nullptr ? edit->text() : QString();
    act([this, field] {
        commit_all(field);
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

// A button pressed: what was typed in the fields is taken first, as the
// button may need it. Cancel and the quit button end the dialog whatever
// was typed, as Esc does ("?" in a field would open the variables' list
// first), and a name typed into the default list and not yet taken is OK's
// alone (taken, the Command field opens Assign Files): every other button
// does what it says and leaves the name as typed.
void DialogWindow::press_button(int index) {
    act([this, index] {
        const int id = driver_.control(index).id;
        if (index != driver_.quit_button() && id != kCancel) commit_all(id == kOk ? -1 : driver_.default_list());
        if (!driver_.ended()) driver_.press(index);
    });
}

void forget_half_typed_names() { half_typed_names().clear(); }

// Kept when the dialog is shown again (the Command Screen after the manual,
// Import Data or Preferences); OK has taken it, and Cancel and the quit
// button end the session.
void DialogWindow::keep_half_typed() {
    const int list = driver_.default_list();
    const int code = driver_.exit_code();
    const int quit = driver_.quit_button();
    if (list < 0 || code == kOk || code == kCancel || (quit >= 0 && code == driver_.control(quit).id)) return;
    const Control& control = controls_[static_cast<std::size_t>(list)];
    if (control.edit != nullptr && control.retyped && pending(control))
        half_typed_names()[driver_.definition().number] = control.edit->text();
}

void DialogWindow::resume_half_typed() {
    const auto kept = half_typed_names().find(driver_.definition().number);
    if (kept == half_typed_names().end()) return;
    const QString name = kept->second;
    half_typed_names().erase(kept);
    const int list = driver_.default_list();
    if (list < 0) return;
    Control& control = controls_[static_cast<std::size_t>(list)];
    if (control.edit == nullptr || !control.edit->text().isEmpty()) return;
    const QSignalBlocker blocker(control.edit);
    control.edit->setText(name);
    control.retyped = true;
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
