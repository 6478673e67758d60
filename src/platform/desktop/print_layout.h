// A plain text on paper, every column on the page: kalvenstat's viewers and
// impute's window print through it. Free of both programs' own code.
#pragma once

#include <QFont>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QByteArray;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;

namespace kalv::platform::desktop {

// One printed sheet: lines of the text, drawn `scale` times smaller than
// the print size, and the text's page they belong to (counted from 1), by
// which a page range picks them.
struct PrintSheet {
    QStringList lines;
    qreal scale = 1;
    int page = 1;
};

// How a text goes on the pages of a printer.
struct PrintLayout {
    QFont font;                          // at its print size
    qreal scale = 1;                     // the widest line's; no sheet is drawn larger
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<PrintSheet> sheets;
};

// Where the pages of a listing start, told by the program that wrote it:
// the lines (counted from 0, as split here, in UTF-8) that head a page.
using PageStartFinder = std::function<std::vector<std::size_t>(const std::vector<std::string>& lines)>;

// The text's own pages: a form feed starts a new one (the rest of its line
// heads it), and so does each line `find_starts` names; tabs become blanks
// to the next multiple of 8 and CR goes. Pages without a line that shows
// are left out.
std::vector<QStringList> listing_pages(const QString& text, const PageStartFinder& find_starts = {});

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
// points; otherwise the wider one is taken (landscape). A text with pages
// of its own prints each of them on a sheet of its own, in smaller type
// where the page needs it, down to half the print size, and turns to the
// other orientation when that puts more of its pages on a sheet each. A
// longer page goes on over the next sheets; so does a text without pages,
// each sheet of it then counting as a page.
PrintLayout lay_out_listing(const QString& text, QFont font, const QPaintDevice& device, const PrintableArea& area,
                            const PageStartFinder& find_starts = {});

// Draws the sheets of `layout` with `painter` (on the device it was laid
// out for), from the top left; `next_page` is called between sheets (false
// stops), `wanted` says whether a page (counted from 1) is drawn.
void paint_listing(QPainter& painter, const PrintLayout& layout, const std::function<bool()>& next_page,
                   const std::function<bool(int)>& wanted);

// Prints `text` on `device` (a printer, a PDF file) as laid out above: the
// device turns to landscape for a wide text, and the page range it was
// given (of the text's pages) is kept. False when the device could not be
// printed on, or the range holds none of the text's pages (nothing is
// printed then, not even a blank sheet).
bool print_listing(const QString& text, const QFont& font, QPagedPaintDevice& device,
                   const PageStartFinder& find_starts = {});

// The pages `text` has on `device` as laid out above: what a page range
// counts, and the last page it can ask for.
int printed_page_count(const QString& text, const QFont& font, const QPagedPaintDevice& device,
                       const PageStartFinder& find_starts = {});

// Writes `bytes` as the whole file at `path` the way the program writes
// its outputs, so that a write that fails leaves no cut-short file behind
// and an earlier file at that name as it was. Empty, or the system's
// reason ("File too large").
using WholeFileWriter = std::function<QString(const QString& path, const QByteArray& bytes)>;

// Writes `bytes` to what stands at `path` (a device, a pipe) through a file
// whose every write is checked: empty, or the system's reason.
QString write_in_place(const QString& path, const QByteArray& bytes);

// Prints `text` as print_listing does on a printer set up by the print
// dialog, the printer's orientation left as it was. A PDF file is made
// whole in memory and written by `write_file`, since the printer's own file
// passes a failed write over and is left cut short. Empty, or why the text
// was not printed: the file and the system's reason ("/tmp/a.pdf: No space
// left on device"), a page range past the text's last page ("it has 40
// pages; pages 45 to 50 were asked for"), or the printer that could not be
// started.
QString print_on_printer(const QString& text, const QFont& font, QPrinter& printer, const WholeFileWriter& write_file,
                         const PageStartFinder& find_starts = {});

}  // namespace kalv::platform::desktop
