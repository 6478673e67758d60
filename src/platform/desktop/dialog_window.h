// A dialog definition shown as a Qt dialog. Included only by the desktop
// backend and its tests.
#pragma once

#include <QDialog>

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

// Laid out from the definition in its order: fields beside their labels
// (a static text, a button or a radio button just before them, or their own
// caption), radio groups boxed, runs of check boxes in columns, buttons in
// rows, the closing buttons in a bar below; the rest scrolls when it does
// not fit. Each control's widget is named by its number. The widgets follow
// the dialog's controls after every action of the user, which reaches the
// dialog as the terminal's would: Changed when a field's text is taken (Enter
// or leaving it) or an item picked, Pressed for a button, Focused when the
// user enters a field.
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
        bool titles_box = false;            // a static text shown as a radio box's title
    };

    void build();
    QWidget* make_field(Control& control);
    QWidget* make_button(Control& control);
    void connect_control(Control& control);
    void size_to_content();

    void sync();
    bool pending(const Control& control) const;
    void commit(Control& control);
    void commit_all();
    template <class Action>
    void act(Action&& action);
    void press_default();

    DialogDriver& driver_;
    std::vector<Control> controls_;
    QWidget* content_ = nullptr;
    QWidget* bar_ = nullptr;
    QTimer* click_timer_ = nullptr;   // a single click on an open combo's list waits for a double one
    int clicked_combo_ = -1;
    bool sized_ = false;
    bool busy_ = false;               // an action runs: the widgets' own signals are not the user's
};

}  // namespace kalv::platform::desktop
