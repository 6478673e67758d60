// A plain text on paper, every column on the page: kalvenstat's viewers and
// impute's window print through it. Free of both programs' own code.
#pragma once

#include <QFont>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace kalv::platform::desktop {

// How a text goes on the pages of a printer.
struct PrintLayout {
    QFont font;                          // at its print size
    qreal scale = 1;                     // the text is drawn this much smaller (at most 1)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<QStringList> sheets;     // the lines of each printed page
};

// The text's own pages: a form feed starts a new one (the rest of its line
// heads it); tabs become blanks to the next multiple of 8 and CR goes.
// Pages without a line that shows are left out.
std::vector<QStringList> listing_pages(const QString& text);

// The printable area of a page in either orientation, in the device's units.
struct PrintableArea {
    QSizeF portrait;
    QSizeF landscape;
    QPageLayout::Orientation chosen = QPageLayout::Portrait;  // the device's own
};

// The device's printable area, in its pixels.
PrintableArea printable_area(const QPagedPaintDevice& device);

// Lays `text` out in `font` (monospace) on pages measured on `device`. The
// font prints at 10 points, or smaller so that the longest line fits the
// page's width. The chosen orientation stays when that line fits it at 10
// points; otherwise the wider one is taken (landscape). A listing's page
// longer than the paper goes on over the next sheets; each of its pages
// starts a sheet.
PrintLayout lay_out_listing(const QString& text, QFont font, const QPaintDevice& device, const PrintableArea& area);

// Draws the sheets of `layout` with `painter` (on the device it was laid
// out for), from the top left; `next_page` is called between sheets (false
// stops), `wanted` says whether a sheet (counted from 1) is drawn.
void paint_listing(QPainter& painter, const PrintLayout& layout, const std::function<bool()>& next_page,
                   const std::function<bool(int)>& wanted);

// Prints `text` on `device` (a printer, a PDF file) as laid out above: the
// device turns to landscape for a wide text, and the page range it was
// given is kept. False when the device could not be printed on.
bool print_listing(const QString& text, const QFont& font, QPagedPaintDevice& device);

}  // namespace kalv::platform::desktop
