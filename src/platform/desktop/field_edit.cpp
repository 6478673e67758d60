// A field that elides a long text while the user is not in it, and the
// counts of the windows the dialogs opened and of those cancelled.
#include "platform/desktop/dialog_window.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kalv::platform::desktop {
namespace {

long long shown_windows = 0;
long long cancelled_windows = 0;

}  // namespace

void note_window_shown() { ++shown_windows; }

long long windows_shown() { return shown_windows; }

void note_window_cancelled() { ++cancelled_windows; }

long long windows_cancelled() { return cancelled_windows; }

FieldEdit::FieldEdit() { connect(this, &QLineEdit::textChanged, this, &FieldEdit::update_tip); }

QRect FieldEdit::text_room() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QMargins margins = textMargins();
    // QLineEdit keeps two pixels beside its text.
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(margins).adjusted(2, 0, -2, 0);
}

QString FieldEdit::shown_text() const {
    if (hasFocus()) return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, text_room().width());
}

void FieldEdit::update_tip() {
    const bool cut = fontMetrics().horizontalAdvance(text()) > text_room().width();
    setToolTip(cut ? text() : QString());
}

void FieldEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    update_tip();
}

void FieldEdit::paintEvent(QPaintEvent* event) {
    const QString shown = shown_text();
    if (shown == text() || echoMode() != QLineEdit::Normal) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(text_room(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

}  // namespace kalv::platform::desktop
