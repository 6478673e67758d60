#include "platform/desktop/dialog_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "platform/desktop/qt_text.h"
#include "platform/dialogs/dialog.h"
#include "resources/dialog_definition.h"

namespace kalv::platform::desktop {

using resources::ControlDefinition;
using resources::ControlKind;

namespace {

// Every dialog fits a screen of 1280 x 800; what does not fit scrolls.
constexpr int kMaxWidth = 1280;
constexpr int kMaxHeight = 800;
// Room a window manager's frame takes around a dialog on a real screen.
constexpr int kFrameRoom = 48;
// A combo box with more items than this shows its list open (the Command
// Screen's commands), as a drop-down list that long would hide the choice.
constexpr std::size_t kOpenComboItems = 16;
constexpr int kLabelWidth = 300;     // pixels a long label of a field wraps within
constexpr int kTextWidth = 560;      // pixels a long text of its own (a message) wraps within
constexpr int kFieldChars = 24;      // the least width of a field, in characters
constexpr int kListRows = 8;         // the least height of a list, in rows
constexpr int kOpenComboRows = 12;
constexpr std::size_t kTrailingButtons = 2;   // buttons beside a field ("Browse", "Use previous")
constexpr int kButtonsPerRow = 4;
constexpr int kBarButtonsPerRow = 5;

bool is_field(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::Combo || kind == ControlKind::List;
}

bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// A caption without the accelerator marks ("&HELP" shows HELP; "&&" is '&').
QString plain_caption(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return to_qt(shown);
}

bool is_help_caption(std::string_view text) {
    return plain_caption(text).trimmed().compare(QStringLiteral("help"), Qt::CaseInsensitive) == 0;
}

// ---- the plan: rows in the definition's order ----------------------------------

enum class RowKind { Text, Field, Boxes, Radios, Buttons };

struct Row {
    explicit Row(RowKind row_kind, std::vector<int> row_members = {})
        : kind(row_kind), members(std::move(row_members)) {}
    RowKind kind;
    std::vector<int> members;                  // the row's controls, in order
    int label = -1;                            // Field: what labels it; Radios: the box's title
    std::vector<int> trailing;                 // Field: buttons beside the fields
    std::vector<std::vector<int>> attached;    // Radios: fields beside each radio button
};

struct Plan {
    std::vector<Row> rows;
    std::vector<int> closing;   // the buttons that end the definition, in the bar
};

Plan plan_layout(const DialogDriver& dialog) {
    const int n = dialog.count();
    const auto kind = [&](int i) { return dialog.control(i).kind; };
    int closing = n;
    while (closing > 0 && kind(closing - 1) == ControlKind::Button) --closing;
    // A button right after the last field is that field's ("Browse"), not the bar's,
    // unless it is OK or Cancel.
    if (closing > 0 && closing < n && is_field(kind(closing - 1)) && dialog.control(closing).id != kOk &&
        dialog.control(closing).id != kCancel)
        ++closing;
    // A field without a caption of its own, labelled by what stands before it.
    const auto bare_field = [&](int i) { return i < closing && is_field(kind(i)) && is_blank(dialog.control(i).text); };
    const auto labels_field = [&](int i) {
        return (kind(i) == ControlKind::Label || kind(i) == ControlKind::Button) && bare_field(i + 1);
    };

    Plan plan;
    for (int i = closing; i < n; ++i) plan.closing.push_back(i);
    int i = 0;
    int title = -1;
    // Fields without labels continue the row; one or two buttons after them stay beside them.
    const auto finish_field_row = [&](Row row) {
        while (bare_field(i)) row.members.push_back(i++);
        while (i < closing && kind(i) == ControlKind::Button && !labels_field(i) &&
               row.trailing.size() < kTrailingButtons)
            row.trailing.push_back(i++);
        plan.rows.push_back(std::move(row));
    };
    while (i < closing) {
        if (labels_field(i)) {
            Row row(RowKind::Field);
            row.label = i;
            row.members.push_back(i + 1);
            i += 2;
            finish_field_row(std::move(row));
            continue;
        }
        switch (kind(i)) {
            case ControlKind::Label:
                // An unnumbered text before a radio group titles its box.
                if (i + 1 < closing && kind(i + 1) == ControlKind::RadioButton && dialog.control(i).id == -1 &&
                    !is_blank(dialog.control(i).text)) {
                    title = i++;
                } else {
                    plan.rows.emplace_back(RowKind::Text, std::vector<int>{i++});
                }
                break;
            case ControlKind::Edit:
            case ControlKind::Combo:
            case ControlKind::List: {
                Row row(RowKind::Field);
                row.members.push_back(i++);
                finish_field_row(std::move(row));
                break;
            }
            case ControlKind::CheckBox: {
                Row row(RowKind::Boxes);
                while (i < closing && kind(i) == ControlKind::CheckBox) row.members.push_back(i++);
                plan.rows.push_back(std::move(row));
                break;
            }
            case ControlKind::RadioButton: {
                Row row(RowKind::Radios);
                row.label = std::exchange(title, -1);
                const int group = dialog.control(i).group;
                while (i < closing && kind(i) == ControlKind::RadioButton && dialog.control(i).group == group) {
                    row.members.push_back(i++);
                    row.attached.emplace_back();
                }
                // A field right after the group belongs beside its last button ("File" [name]).
                while (bare_field(i)) row.attached.back().push_back(i++);
                plan.rows.push_back(std::move(row));
                break;
            }
            case ControlKind::Button: {
                Row row(RowKind::Buttons);
                while (i < closing && kind(i) == ControlKind::Button && !labels_field(i)) row.members.push_back(i++);
                plan.rows.push_back(std::move(row));
                break;
            }
        }
    }
    return plan;
}

// Check boxes in as many columns as their captions allow.
int box_columns(const DialogDriver& dialog, const std::vector<int>& boxes) {
    std::size_t longest = 0;
    for (const int i : boxes) longest = std::max(longest, dialog.control(i).text.size());
    const int columns = longest <= 12 ? 4 : longest <= 30 ? 2 : 1;
    return std::min(columns, static_cast<int>(boxes.size()));
}

// A text, measured at the label's font, keeps its line when it fits `room`
// pixels; a longer one wraps within `room` and takes the height it needs.
// (A layout does not give a wrapped text its height reliably.)
void fit_text(QLabel& label, int room) {
    QString shown = label.text();
    if (label.buddy() != nullptr) shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    int widest = 0;
    for (const QString& line : shown.split(QLatin1Char('\n')))
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(line));
    if (widest <= room) {
        label.setWordWrap(false);
        label.setMinimumSize(0, 0);
        label.setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    label.setWordWrap(true);
    label.setFixedWidth(room);
    label.setMinimumHeight(label.heightForWidth(room));
}

QStringList to_qt_list(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list.push_back(to_qt(item));
    return list;
}

QString item_text(const QListWidget& list, int row) { return list.item(row)->text(); }
QString item_text(const QComboBox& combo, int row) { return combo.itemText(row); }

// A list's or combo box's items as the dialog holds them; refilled only when
// they differ, so that the place in a long list stays.
template <class Widget>
void show_items(Widget& widget, const std::vector<std::string>& items) {
    QStringList shown;
    for (int row = 0; row < widget.count(); ++row) shown.push_back(item_text(widget, row));
    const QStringList wanted = to_qt_list(items);
    if (shown == wanted) return;
    widget.clear();
    widget.addItems(wanted);
}

}  // namespace

// ---- the dialog -------------------------------------------------------------------

DialogWindow::DialogWindow(DialogDriver& driver, QWidget* parent) : QDialog(parent), driver_(driver) {
    setObjectName(QStringLiteral("dialog-%1").arg(driver.definition().number));
    setSizeGripEnabled(true);
    click_timer_ = new QTimer(this);
    click_timer_->setSingleShot(true);
    click_timer_->setInterval(QApplication::doubleClickInterval());
    connect(click_timer_, &QTimer::timeout, this, [this] {
        if (clicked_combo_ >= 0) act([this] { commit(controls_[static_cast<std::size_t>(clicked_combo_)]); });
    });
    build();
    sync();
    // A field is entered when the focus moves to it inside the dialog; its
    // return with the window (a box closed) is no new entry.
    focus_watch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old != nullptr && old->window() == this) focus_moved(now);
    });
}

// The widgets going give the focus away: no longer a DialogWindow's business.
DialogWindow::~DialogWindow() { disconnect(focus_watch_); }

QWidget* DialogWindow::control_widget(int index) const {
    return controls_.at(static_cast<std::size_t>(index)).widget;
}

QWidget* DialogWindow::label_widget(int index) const {
    return controls_.at(static_cast<std::size_t>(index)).label;
}

QWidget* DialogWindow::make_field(Control& control) {
    const ControlDefinition& definition = driver_.control(control.index);
    const QFontMetrics metrics = fontMetrics();
    const int field_width = metrics.averageCharWidth() * kFieldChars;
    switch (definition.kind) {
        case ControlKind::Edit: {
            control.edit = new FieldEdit;
            control.edit->setMinimumWidth(field_width);
            control.widget = control.edit;
            break;
        }
        case ControlKind::List:
            control.list = new QListWidget;
            control.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            control.list->setMinimumHeight(metrics.lineSpacing() * kListRows);
            control.widget = control.list;
            break;
        case ControlKind::Combo:
            if (driver_.items(control.index).size() > kOpenComboItems) {
                auto* both = new QWidget;
                auto* layout = new QVBoxLayout(both);
                layout->setContentsMargins(0, 0, 0, 0);
                control.edit = new QLineEdit;
                control.list = new QListWidget;
                control.list->setSelectionMode(QAbstractItemView::SingleSelection);
                control.list->setMinimumHeight(metrics.lineSpacing() * kOpenComboRows);
                // What an ambiguous beginning could be.
                control.hint = new QLabel;
                control.hint->setWordWrap(true);
                control.hint->hide();
                layout->addWidget(control.edit);
                layout->addWidget(control.hint);
                layout->addWidget(control.list);
                const QString name = QString::number(definition.id);
                control.edit->setObjectName(name + QStringLiteral("-field"));
                control.hint->setObjectName(name + QStringLiteral("-hint"));
                control.list->setObjectName(name + QStringLiteral("-list"));
                control.widget = both;
            } else {
                control.combo = new QComboBox;
                control.combo->setEditable(true);
                control.combo->setInsertPolicy(QComboBox::NoInsert);
                control.combo->setCompleter(nullptr);   // what is typed stays as typed
                control.combo->setMinimumWidth(field_width);
                control.edit = control.combo->lineEdit();
                control.widget = control.combo;
            }
            break;
        default: break;
    }
    return control.widget;
}

QWidget* DialogWindow::make_button(Control& control) {
    const ControlDefinition& definition = driver_.control(control.index);
    switch (definition.kind) {
        case ControlKind::CheckBox: control.button = new QCheckBox; break;
        case ControlKind::RadioButton:
            // The dialog keeps a group's choice; the widgets only show it.
            control.button = new QRadioButton;
            control.button->setAutoExclusive(false);
            break;
        default: {
            auto* button = new QPushButton;
            button->setDefault(definition.id == kOk);
            // A click on QUIT leaves the keyboard in the field typed into,
            // which leaving would take (a command name opens Assign Files).
            if (control.index == driver_.quit_button()) button->setFocusPolicy(Qt::TabFocus);
            control.button = button;
            break;
        }
    }
    control.widget = control.button;
    return control.widget;
}

void DialogWindow::build() {
    controls_.resize(static_cast<std::size_t>(driver_.count()));
    for (std::size_t i = 0; i < controls_.size(); ++i) controls_[i].index = static_cast<int>(i);
    const Plan plan = plan_layout(driver_);
    const auto at = [this](int index) -> Control& { return controls_[static_cast<std::size_t>(index)]; };

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A click beside the fields (on a message) leaves the keyboard where it
    // was, in a field; the dialog's scrolling follows the field in use.
    scroll->setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget;
    auto* grid = new QGridLayout(content_);
    // Gaps of our own: with the style's, a field's button can touch the field.
    const int gap = std::max(6, fontMetrics().averageCharWidth());
    grid->setSpacing(gap);
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const Row& row : plan.rows) {
        switch (row.kind) {
            case RowKind::Text: {
                Control& control = at(row.members.front());
                control.text = new QLabel;
                control.room = kTextWidth;
                control.widget = control.text;
                grid->addWidget(control.text, r++, 0, 1, 3, Qt::AlignLeft);
                break;
            }
            case RowKind::Field: {
                QWidget* label = nullptr;
                QLabel* label_text = nullptr;
                if (row.label < 0) {
                    // The field's own caption.
                    label_text = new QLabel(plain_caption(driver_.control(row.members.front()).text));
                    label = label_text;
                } else if (driver_.control(row.label).kind == ControlKind::Label) {
                    Control& control = at(row.label);
                    control.text = label_text = new QLabel;
                    control.room = kLabelWidth;
                    control.widget = label = label_text;
                } else {
                    label = make_button(at(row.label));
                }
                if (label_text != nullptr && row.label < 0) fit_text(*label_text, kLabelWidth);
                auto* fields = new QHBoxLayout;
                fields->setSpacing(gap);
                bool tall = false;
                for (const int member : row.members) {
                    Control& field = at(member);
                    fields->addWidget(make_field(field));
                    field.label = label;
                    field.label_text = label_text;
                    tall = tall || field.list != nullptr;
                }
                if (label_text != nullptr) {
                    Control& first = at(row.members.front());
                    label_text->setBuddy(first.edit != nullptr ? static_cast<QWidget*>(first.edit) : first.widget);
                }
                // A long button caption would widen the label column for every field:
                // it goes above its field.
                if (label_text == nullptr &&
                    fontMetrics().horizontalAdvance(plain_caption(driver_.text(row.label))) > kLabelWidth) {
                    grid->addWidget(label, r++, 0, 1, 3, Qt::AlignLeft);
                } else {
                    grid->addWidget(label, r, 0, tall ? Qt::AlignTop : Qt::Alignment());
                }
                grid->addLayout(fields, r, 1);
                if (!row.trailing.empty()) {
                    auto* buttons = new QHBoxLayout;
                    buttons->setSpacing(gap);
                    for (const int button : row.trailing) {
                        buttons->addWidget(make_button(at(button)));
                        at(button).beside = row.members.front();
                    }
                    grid->addLayout(buttons, r, 2, tall ? Qt::AlignTop : Qt::Alignment());
                }
                ++r;
                break;
            }
            case RowKind::Boxes: {
                auto* boxes = new QGridLayout;
                boxes->setSpacing(gap);
                const int columns = box_columns(driver_, row.members);
                for (std::size_t k = 0; k < row.members.size(); ++k)
                    boxes->addWidget(make_button(at(row.members[k])), static_cast<int>(k) / columns,
                                     static_cast<int>(k) % columns);
                grid->addLayout(boxes, r++, 0, 1, 3);
                break;
            }
            case RowKind::Radios: {
                auto* box = new QGroupBox;
                if (row.label >= 0) {
                    at(row.label).titles_box = true;
                    at(row.label).widget = box;
                }
                auto* inner = new QGridLayout(box);
                inner->setSpacing(gap);
                const bool attached = std::any_of(row.attached.begin(), row.attached.end(),
                                                  [](const std::vector<int>& fields) { return !fields.empty(); });
                std::size_t longest = 0;
                for (const int radio : row.members) longest = std::max(longest, driver_.control(radio).text.size());
                // Short choices side by side, others one under the other.
                const bool across = !attached && row.members.size() <= 5 && longest <= 20;
                for (std::size_t k = 0; k < row.members.size(); ++k) {
                    QWidget* radio = make_button(at(row.members[k]));
                    const int line = across ? 0 : static_cast<int>(k);
                    inner->addWidget(radio, line, across ? static_cast<int>(k) : 0);
                    if (row.attached[k].empty()) continue;
                    auto* fields = new QHBoxLayout;
                    fields->setSpacing(gap);
                    for (const int member : row.attached[k]) {
                        Control& field = at(member);
                        fields->addWidget(make_field(field));
                        field.label = radio;
                    }
                    inner->addLayout(fields, line, 1);
                }
                if (across) inner->setColumnStretch(static_cast<int>(row.members.size()), 1);
                if (attached) inner->setColumnStretch(1, 1);
                grid->addWidget(box, r++, 0, 1, 3);
                break;
            }
            case RowKind::Buttons: {
                auto* buttons = new QGridLayout;
                buttons->setSpacing(gap);
                for (std::size_t k = 0; k < row.members.size(); ++k)
                    buttons->addWidget(make_button(at(row.members[k])), static_cast<int>(k) / kButtonsPerRow,
                                       static_cast<int>(k) % kButtonsPerRow);
                buttons->setColumnStretch(kButtonsPerRow, 1);
                grid->addLayout(buttons, r++, 0, 1, 3);
                break;
            }
        }
    }
    grid->setRowStretch(r, 1);
    scroll->setWidget(content_);

    bar_ = new QWidget(this);
    auto* bar = new QGridLayout(bar_);
    bar->setSpacing(gap);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setColumnStretch(0, 1);
    for (std::size_t k = 0; k < plan.closing.size(); ++k)
        bar->addWidget(make_button(at(plan.closing[k])), static_cast<int>(k) / kBarButtonsPerRow,
                       1 + static_cast<int>(k) % kBarButtonsPerRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(bar_);

    for (Control& control : controls_) {
        const int id = driver_.control(control.index).id;
        if (control.widget != nullptr && id != -1 && !control.titles_box)
            control.widget->setObjectName(QString::number(id));
        connect_control(control);
    }

    // F1 presses the dialog's Help button.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        for (const Control& control : controls_) {
            const int i = control.index;
            const ControlDefinition& definition = driver_.control(i);
            if (definition.kind == ControlKind::Button && driver_.enabled(i) && is_help_caption(driver_.text(i))) {
                press_button(i);
                return;
            }
        }
    });
}

void DialogWindow::connect_control(Control& control) {
    const int i = control.index;
    if (control.button != nullptr) {
        connect(control.button, &QAbstractButton::clicked, this, [this, i] {
            const long long before = windows_shown();
            press_button(i);
            // After Browse's chooser the keyboard is back in the field: Enter is OK.
            const int field = controls_[static_cast<std::size_t>(i)].beside;
            if (field >= 0 && !driver_.ended() && windows_shown() != before) {
                activateWindow();
                focus_field(field);
            }
        });
    }
    if (control.edit != nullptr) {
        connect(control.edit, &QLineEdit::textEdited, this,
                [this, i] { controls_[static_cast<std::size_t>(i)].retyped = true; });
        // Known now: the signal also comes while the dialog is taken down.
        const bool command_field = i == driver_.default_list();
        connect(control.edit, &QLineEdit::editingFinished, this, [this, i, command_field] {
            const auto take = [this, i] { act([this, i] { commit(controls_[static_cast<std::size_t>(i)]); }); };
            // A field left for another window (a viewer clicked) is taken
            // once the focus has moved: a window its callback opens must not
            // run inside Qt's change of windows, whose target may be gone
            // when it returns. Within the dialog it is taken at once, before
            // the next field is entered; left for one of its buttons, it is
            // the button's to take or leave when it is pressed. A name in the
            // Command field is taken only in the dialog: the window left for
            // a page or the output, it waits for OK or Enter.
            const QWidget* next = QApplication::focusWidget();
            if (next != nullptr && next->window() == window()) {
                if (qobject_cast<const QAbstractButton*>(next) == nullptr) take();
            } else if (!command_field) {
                QTimer::singleShot(0, this, take);
            }
        });
        control.edit->installEventFilter(this);
    }
    if (control.combo != nullptr) {
        connect(control.combo, &QComboBox::activated, this, [this, i](int item) {
            act([this, i, item] {
                // Picking the item already chosen changes nothing.
                const std::vector<int> picked{item};
                const QComboBox& combo = *controls_[static_cast<std::size_t>(i)].combo;
                if (driver_.selection(i) == picked && to_qt(driver_.text(i)) == combo.itemText(item)) return;
                driver_.pick(i, picked);
            });
        });
    }
    if (control.list == nullptr) return;
    control.list->installEventFilter(this);
    control.list->viewport()->installEventFilter(this);
    QListWidget* list = control.list;
    if (control.edit == nullptr) {
        connect(list, &QListWidget::itemSelectionChanged, this, [this, i, list] {
            act([this, i, list] {
                std::vector<int> picked;
                for (const QModelIndex& item : list->selectionModel()->selectedRows()) picked.push_back(item.row());
                std::sort(picked.begin(), picked.end());
                driver_.pick(i, std::move(picked));
            });
        });
        return;
    }
    // An open combo box: moving in the list fills the field; a click takes
    // the item once it is clear that no double click follows, and a double
    // click (or Enter) takes it and presses the default button.
    QLineEdit* edit = control.edit;
    connect(list, &QListWidget::currentRowChanged, this, [this, list, edit](int row) {
        if (busy_ || row < 0) return;
        const QSignalBlocker blocker(edit);
        edit->setText(list->item(row)->text());
    });
    connect(list, &QListWidget::itemClicked, this, [this, i] {
        if (busy_) return;
        clicked_combo_ = i;
        click_timer_->start();
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, i] {
        click_timer_->stop();
        act([this, i] { take_and_go_on(i); });
    });
}

void DialogWindow::size_to_content() {
    const auto* scroll = findChild<QScrollArea*>();
    QSize limit(kMaxWidth, kMaxHeight);
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        limit = limit.boundedTo(screen->availableGeometry().size() - QSize(kFrameRoom / 3, kFrameRoom));

    const QMargins margins = layout()->contentsMargins();
    const QSize around(margins.left() + margins.right(),
                       margins.top() + margins.bottom() + layout()->spacing() + bar_->sizeHint().height());
    const QSize wanted = content_->sizeHint().expandedTo(content_->minimumSizeHint());
    QSize inside(std::min(std::max(wanted.width(), bar_->sizeHint().width()), limit.width() - around.width()),
                 wanted.height());
    // Wrapped texts take the height the width leaves them.
    if (content_->layout()->hasHeightForWidth())
        inside.setHeight(std::max(inside.height(), content_->layout()->totalHeightForWidth(inside.width())));
    if (inside.height() + around.height() > limit.height())
        inside.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
    resize(inside.grownBy(QMargins(0, 0, around.width(), around.height())).boundedTo(limit));
    // Centred on the window it belongs to, or on the screen.
    const QRect over = parentWidget() != nullptr ? parentWidget()->frameGeometry()
                                                 : (screen != nullptr ? screen->availableGeometry() : QRect());
    if (over.isValid()) {
        QPoint corner = over.center() - rect().center();
        // A dialog of its own (the Command Screen) stands at the right, beside
        // the output, which begins at the left.
        if (parentWidget() == nullptr) corner.setX(over.right() - width() - kFrameRoom / 3);
        if (screen != nullptr) {
            const QRect room = screen->availableGeometry();
            corner.setX(std::clamp(corner.x(), room.left(), std::max(room.left(), room.right() - width())));
            corner.setY(std::clamp(corner.y(), room.top(), std::max(room.top(), room.bottom() - height())));
        }
        move(corner);
    }
}

// The size is taken when the dialog is first shown: only then has the style
// seen every widget, so that the sizes the layout asks for are the real ones.
void DialogWindow::showEvent(QShowEvent* event) {
    if (!sized_) {
        sized_ = true;
        // Captions measured again once styled (check boxes under a short message overlapped).
        for (Control& control : controls_) {
            if (control.button == nullptr) continue;
            control.button->setMinimumWidth(0);
            control.button->setMinimumWidth(control.button->sizeHint().width());
        }
        content_->layout()->activate();
        size_to_content();
    }
    QDialog::showEvent(event);
}

// ---- keeping the widgets and the dialog in step ---------------------------------

void DialogWindow::sync() {
    setWindowTitle(to_qt(driver_.title()));
    for (Control& control : controls_) {
        const int i = control.index;
        const bool enabled = driver_.enabled(i);
        if (control.text != nullptr) {
            QString text = plain_caption(driver_.text(i));
            // A label with a field takes '&' as the mark of a shortcut.
            if (control.text->buddy() != nullptr) text.replace(QLatin1Char('&'), QStringLiteral("&&"));
            control.text->setText(text);
            if (control.room > 0) fit_text(*control.text, control.room);
        }
        if (control.titles_box) static_cast<QGroupBox*>(control.widget)->setTitle(plain_caption(driver_.text(i)));
        if (control.button != nullptr) {
            const QSignalBlocker blocker(control.button);
            control.button->setText(to_qt(driver_.text(i)));
            // No layout squeezes a caption below its measured width.
            control.button->setMinimumWidth(0);
            control.button->setMinimumWidth(control.button->sizeHint().width());
            if (control.button->isCheckable()) control.button->setChecked(driver_.checked(i));
        }
        if (control.list != nullptr) {
            const QSignalBlocker blocker(control.list);
            show_items(*control.list, driver_.items(i));
            const std::vector<int>& selection = driver_.selection(i);
            for (int row = 0; row < control.list->count(); ++row) {
                const bool selected = std::find(selection.begin(), selection.end(), row) != selection.end();
                control.list->item(row)->setSelected(selected);
            }
            if (control.edit != nullptr && !selection.empty()) control.list->setCurrentRow(selection.front());
        }
        if (control.combo != nullptr) {
            const QSignalBlocker blocker(control.combo);
            show_items(*control.combo, driver_.items(i));
            const std::vector<int>& selection = driver_.selection(i);
            control.combo->setCurrentIndex(selection.empty() ? -1 : selection.front());
        }
        // An ambiguous beginning stays as typed, and so does a text typed
        // and not yet taken, unless the dialog put another there meanwhile.
        if (control.edit != nullptr && (control.hint == nullptr || control.hint->isHidden())) {
            const QSignalBlocker blocker(control.edit);
            const QString text = to_qt(driver_.text(i));
            if (control.edit->text() != text && (!control.retyped || text != control.given)) {
                control.edit->setText(text);
                control.retyped = false;
            }
            control.given = text;
        }
        if (control.widget != nullptr && !control.titles_box) control.widget->setEnabled(enabled);
        if (control.label_text != nullptr) control.label_text->setEnabled(enabled);
    }
}

// The user typed in a field and has not yet left it: its text differs from
// the dialog's, or was typed over with the same ("?" over the "?" with which
// the command marked the field, a request for the browser).
bool DialogWindow::pending(const Control& control) const {
    return control.edit != nullptr &&
           (control.retyped || control.edit->text() != to_qt(driver_.text(control.index)));
}

void DialogWindow::commit(Control& control) {
    if (!pending(control)) return;
    control.retyped = false;
    const QString typed = control.edit->text();
    if (control.hint != nullptr) control.hint->hide();
    if (control.index == driver_.default_list()) {
        // As at the terminal: a number, a name or first letters pick an
        // item; an ambiguous beginning lists what it could be. Any other
        // text, an ambiguous one too, is taken as typed (a whole statement;
        // OK must not take the item the field held before).
        const std::vector<int> matches = driver_.match_items(control.index, from_qt(typed));
        if (matches.size() == 1) {
            driver_.pick(control.index, matches);
            return;
        }
        if (matches.size() > 1 && control.hint != nullptr) {
            control.hint->setText(to_qt(driver_.unmatched(control.index, from_qt(typed), matches)) + QLatin1Char('.'));
            control.hint->show();
        }
    } else if (control.list != nullptr) {
        // An open combo box: a typed item is picked.
        const std::vector<std::string>& items = driver_.items(control.index);
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (to_qt(items[k]) == typed) {
                driver_.pick(control.index, {static_cast<int>(k)});
                return;
            }
        }
    }
    driver_.type(control.index, from_qt(typed));
}

void DialogWindow::commit_all(int except) {
    for (Control& control : controls_) {
        if (driver_.ended()) return;
        if (control.index != except) commit(control);
    }
}

void DialogWindow::press_default() {
    for (const Control& control : controls_) {
        const int i = control.index;
        if (driver_.control(i).id == kOk && driver_.control(i).kind == ControlKind::Button && driver_.enabled(i)) {
            driver_.press(i);
            return;
        }
    }
}

// One action of the user: the dialog runs its callbacks, then the widgets
// show what they changed. Signals the widgets send meanwhile (a field left
// as another dialog opens) are not the user's.
void DialogWindow::act(const std::function<void()>& action) {
    if (busy_ || driver_.ended()) return;
    busy_ = true;
    const long long before = windows_shown();
    action();
    sync();
    busy_ = false;
    if (driver_.ended()) {
        // Help ends a command's dialog, which is shown again as it was; any
        // other end starts the next showing (another analysis) afresh.
        const int closing = driver_.find(driver_.exit_code());
        const bool help = closing >= 0 && driver_.control(closing).kind == ControlKind::Button &&
                          is_help_caption(driver_.text(closing));
        driver_.keep_resume_field(help ? field_of(focusWidget()) : -1);
        keep_half_typed();
        done(driver_.exit_code());
        return;
    }
    if (windows_shown() != before) keyboard_back();
    // The focus moved meanwhile (its field disabled): the field it reached is entered.
    focus_moved(QApplication::focusWidget());
}

// Back from another window: the keyboard is the dialog's, the Command
// field's name selected. A button whose window has closed (About, the help,
// the manual) gives it to the Command field, where the next command is
// typed.
void DialogWindow::keyboard_back() {
    activateWindow();
    const int list = driver_.default_list();
    if (list < 0) return;
    QLineEdit* edit = controls_[static_cast<std::size_t>(list)].edit;
    const auto* button = qobject_cast<const QPushButton*>(focusWidget());
    if (edit != nullptr && button != nullptr) {
        focus_field(list);
    } else if (edit != nullptr && focusWidget() == edit) {
        edit->selectAll();
    }
}

void DialogWindow::page_closed() {
    if (busy_ || driver_.ended()) return;
    keyboard_back();
    focus_moved(focusWidget());
}

// Closes the help viewers this dialog opened; true when there were any.
bool DialogWindow::close_help() {
    bool closed = false;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() || child->objectName() != QLatin1String("viewer") || !child->isVisible()) continue;
        child->close();
        closed = true;
    }
    if (closed) activateWindow();
    return closed;
}

void DialogWindow::reject() {
    click_timer_->stop();
    if (busy_ || driver_.ended()) return;
    // Esc meant for the help closes the help, not the dialog with what was typed.
    if (close_help()) return;
    // Esc on the Command Screen would end the session: asked first. The field
    // left for the question is not taken meanwhile (busy): a command name
    // typed there would open Assign Files before the question. After No the
    // dialog is as it was, the keyboard back in that field.
    const std::string& question = driver_.cancel_question();
    if (!question.empty()) {
        busy_ = true;
        const int answer = message_box(driver_.title(), question, BoxIcon::Question, BoxButtons::YesNo);
        busy_ = false;
        if (answer != kYes) {
            activateWindow();
            return;
        }
    }
    act([this] { driver_.cancel(); });
}

int DialogWindow::run() {
    sync();
    resume_half_typed();
    if (!resume_focus()) focus_first_field();
    setWindowModality(Qt::WindowModal);
    note_window_shown();
    exec();
    click_timer_->stop();
    if (driver_.exit_code() == kCancel) note_window_cancelled();
    return driver_.exit_code();
}

}  // namespace kalv::platform::desktop
