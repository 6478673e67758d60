// A dialog definition shown as a Qt dialog. Included only by the desktop
// backend and its tests.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <vector>

#include "platform/dialogs/window_backend.h"

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QWidget;

namespace kalv::platform::desktop {

// Windows of the desktop backend shown so far (dialogs, boxes, choosers):
// tells a dialog whether its own action opened another window.
void note_window_shown();
long long windows_shown();
// Dialogs of the desktop backend that ended with Cancel so far: a choice
// whose own dialog was cancelled (Assign Files) does not go on to OK.
void note_window_cancelled();
long long windows_cancelled();
// The names half typed in the Command field that wait for its next showing
// are dropped (the window closes).
void forget_half_typed_names();

// A field that, while the user is not in it, shows a text too long for it
// elided in the middle ("/home/.../survey.dic"), the whole text as its tool
// tip.
class FieldEdit final : public QLineEdit {
public:
    FieldEdit();
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect text_room() const;
    void update_tip();
};

// Laid out from the definition in its order: fields beside their labels
// (a static text, a button or a radio button just before them, or their own
// caption), radio groups boxed, runs of check boxes in columns, buttons in
// rows, the closing buttons in a bar below; the rest scrolls when it does
// not fit. Each control's widget is named by its number. The widgets follow
// the dialog's controls after every action of the user, which reaches the
// dialog as the terminal's would: Changed when a field's text is taken
// (Enter, leaving it for another field, or a button that takes it: every
// one but Cancel and the quit button, and OK alone for the Command field)
// or an item picked, Pressed for a button, Focused when a field gets the
// focus (a click, Tab, a shortcut or the program; not its return with the
// window). The dialog opens with the cursor in its first
// field. Enter in a field whose text the dialog took up (a browser opened,
// the text changed) stays in the dialog; elsewhere it presses OK.
class DialogWindow final : public QDialog {
public:
    DialogWindow(DialogDriver& driver, QWidget* parent);
    ~DialogWindow() override;

    // Modal until the dialog ends; returns its exit code.
    int run();

    // The widget of the control at `index` of the definition, and what shows
    // its label (a field's label, a list's, ...; nullptr for other controls).
    QWidget* control_widget(int index) const;
    QWidget* label_widget(int index) const;
    // The widget that scrolls (the buttons of the closing bar are outside it).
    QWidget* scrolled_content() const { return content_; }
    // An action of the user still runs here (a callback, perhaps in a dialog
    // of its own that is closing): the dialog takes no other input meanwhile.
    bool acting() const { return busy_; }
    // A page it opened (its help, the manual) has closed: the keyboard comes
    // back to it as from About's box.
    void page_closed();

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        int index = 0;
        QWidget* widget = nullptr;          // named by the control's number
        QLabel* text = nullptr;             // a static text
        QAbstractButton* button = nullptr;  // button, check box, radio button
        QLineEdit* edit = nullptr;          // a field, or the field of a combo box
        QComboBox* combo = nullptr;         // a drop-down combo box
        QListWidget* list = nullptr;        // a list, or the open list of a combo box
        QWidget* label = nullptr;           // what labels a field
        QLabel* label_text = nullptr;       // that label when it is a static text
        int room = 0;                       // pixels a static text wraps within when longer
        QLabel* hint = nullptr;             // the candidates of a prefix typed into the default list
        bool titles_box = false;            // a static text shown as a radio box's title
        int beside = -1;                    // a button beside a field ("Browse"): that field
        bool retyped = false;               // edited by the user since its text was last taken
        QString given;                      // the dialog's text as the field was last shown it
    };

    void build();
    QWidget* make_field(Control& control);
    QWidget* make_button(Control& control);
    void connect_control(Control& control);
    void size_to_content();

    void sync();
    bool pending(const Control& control) const;
    void commit(Control& control);
    // A double click or Enter in an open combo list: the item is taken and
    // the default button pressed, unless a dialog the choice opened was
    // cancelled.
    void take_and_go_on(int index);
    bool enter_key(Control& control);
    void focus_moved(QWidget* now);
    int field_of(const QWidget* widget) const;
    void focus_first_field();
    bool resume_focus();
    // The keyboard to a field, its text selected or the cursor at its end;
    // false when the field cannot take it.
    bool focus_field(int index, bool select = true);
    bool close_help();
    // What was typed in every field but `except` is taken.
    void commit_all(int except = -1);
    // A name half typed in the default list (the Command field) when the
    // dialog ends by another button outlives it: the dialog's next showing
    // has it in that field, as typed, not yet taken.
    void keep_half_typed();
    void resume_half_typed();
    void act(const std::function<void()>& action);
    void keyboard_back();
    void enter_field(int field);
    void press_button(int index);
    void press_default();

    DialogDriver& driver_;
    std::vector<Control> controls_;
    QWidget* content_ = nullptr;
    QWidget* bar_ = nullptr;
    QTimer* click_timer_ = nullptr;   // a single click on an open combo's list waits for a double one
    int clicked_combo_ = -1;
    int entered_ = -1;                // the field that has the focus and was entered
    QLineEdit* resumed_edit_ = nullptr;  // the field shown again with the keyboard, until used
    QMetaObject::Connection focus_watch_;
    bool sized_ = false;
    bool busy_ = false;               // an action runs: the widgets' own signals are not the user's
};

}  // namespace kalv::platform::desktop
