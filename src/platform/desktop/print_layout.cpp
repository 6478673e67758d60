#include "platform/desktop/print_layout.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace kalv::platform::desktop {
namespace {

// A listing's size on paper: 132 columns fill a landscape A4 page at it.
constexpr qreal kPrintPoints = 10;
// A page is made smaller to go on one sheet down to half the print size:
// what the widest listing (256 columns) gets on a landscape sheet anyway.
constexpr qreal kSmallestPageScale = 0.5;
constexpr int kTabStop = 8;

bool shows_nothing(const QString& line) { return line.trimmed().isEmpty(); }

// The text's pages, and whether it marks any: a text without a page start
// of its own is one page that simply runs on.
struct TextPages {
    std::vector<QStringList> pages;
    bool marked = false;
};

TextPages text_pages(const QString& text, const PageStartFinder& find_starts) {
    QStringList lines;
    std::vector<qsizetype> starts;  // the lines that head a page
    QString line;
    bool fed = false;  // a form feed ended the page, and nothing came after it on its line
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\r': break;
            case u'\n':
                // A line that holds only the form feed is the page break, not a blank line.
                if (!(fed && line.isEmpty())) lines.push_back(line);
                line.clear();
                fed = false;
                break;
            case u'\f':
                if (!line.isEmpty()) lines.push_back(line);
                line.clear();
                starts.push_back(lines.size());
                fed = true;
                break;
            case u'\t': line += QString(kTabStop - line.size() % kTabStop, QLatin1Char(' ')); break;
            default: line += c;
        }
    }
    if (!line.isEmpty()) lines.push_back(line);
    if (find_starts) {
        std::vector<std::string> utf8;
        utf8.reserve(static_cast<std::size_t>(lines.size()));
        for (const QString& each : lines) utf8.push_back(each.toStdString());
        for (const std::size_t start : find_starts(utf8))
            if (start < utf8.size()) starts.push_back(static_cast<qsizetype>(start));
    }
    std::sort(starts.begin(), starts.end());

    TextPages paged;
    paged.marked = !starts.empty();
    qsizetype first = 0;
    starts.push_back(lines.size());
    for (const qsizetype end : starts) {
        QStringList page = lines.mid(first, end - first);
        // Blank lines at a page's end would only start a sheet of their own.
        while (!page.isEmpty() && shows_nothing(page.back())) page.removeLast();
        if (!page.isEmpty()) paged.pages.push_back(page);
        first = end;
    }
    return paged;
}

// How the lines go on sheets of one orientation's printable size.
class SheetFit {
public:
    SheetFit(const QFontMetricsF& metrics, QSizeF paper, qreal widest)
        : spacing_(metrics.lineSpacing()), height_(metrics.height()), paper_(paper),
          width_scale_(widest > paper.width() ? paper.width() / widest : 1) {}

    qreal width_scale() const { return width_scale_; }

    // The scale that puts a page of `lines` on one sheet; 0 when it would
    // print smaller than a page is ever made.
    qreal one_sheet_scale(qsizetype lines) const {
        // The last line's descent stays on the paper too.
        const qreal needed = static_cast<qreal>(lines - 1) * spacing_ + height_;
        const qreal scale = std::min(width_scale_, paper_.height() / needed);
        return scale >= std::min(width_scale_, kSmallestPageScale) ? scale : 0;
    }

    // The lines a sheet holds at the width's scale.
    qsizetype lines_per_sheet() const {
        const qreal spacing = spacing_ * width_scale_;
        const qreal height = height_ * width_scale_;
        return paper_.height() < height ? 1
                                        : static_cast<qsizetype>(std::floor((paper_.height() - height) / spacing)) + 1;
    }

private:
    qreal spacing_;
    qreal height_;
    QSizeF paper_;
    qreal width_scale_;
};

// How many of the text's pages run on over several sheets (none in a text
// without pages: it simply runs on).
std::size_t pages_run_on(const SheetFit& fit, const TextPages& paged) {
    if (!paged.marked) return 0;
    const auto runs_on = [&fit](const QStringList& page) { return fit.one_sheet_scale(page.size()) == 0; };
    return static_cast<std::size_t>(std::count_if(paged.pages.begin(), paged.pages.end(), runs_on));
}

}  // namespace

std::vector<QStringList> listing_pages(const QString& text, const PageStartFinder& find_starts) {
    return text_pages(text, find_starts).pages;
}

PrintLayout lay_out_listing(const QString& text, QFont font, const QPaintDevice& device, const PrintableArea& area,
                            const PageStartFinder& find_starts) {
    PrintLayout layout;
    font.setPointSizeF(kPrintPoints);
    layout.font = font;
    const TextPages paged = text_pages(text, find_starts);
    const QFontMetricsF metrics(font, &device);
    qreal widest = 0;
    for (const QStringList& page : paged.pages)
        for (const QString& line : page) widest = std::max(widest, metrics.horizontalAdvance(line));

    const auto paper = [&area](QPageLayout::Orientation orientation) {
        return orientation == QPageLayout::Landscape ? area.landscape : area.portrait;
    };
    const QPageLayout::Orientation wider =
        area.landscape.width() > area.portrait.width() ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QPageLayout::Orientation by_width = widest > paper(area.chosen).width() ? wider : area.chosen;
    const QPageLayout::Orientation other =
        by_width == QPageLayout::Landscape ? QPageLayout::Portrait : QPageLayout::Landscape;
    layout.orientation = pages_run_on(SheetFit(metrics, paper(other), widest), paged) <
                                 pages_run_on(SheetFit(metrics, paper(by_width), widest), paged)
                             ? other
                             : by_width;

    const SheetFit fit(metrics, paper(layout.orientation), widest);
    layout.scale = fit.width_scale();
    const qsizetype per_sheet = fit.lines_per_sheet();
    int page_number = 0;
    for (const QStringList& page : paged.pages) {
        ++page_number;
        if (const qreal scale = paged.marked ? fit.one_sheet_scale(page.size()) : 0; scale > 0) {
            layout.sheets.push_back({page, scale, page_number});
            continue;
        }
        // A page that runs on; a text without pages (one that runs on) counts its sheets.
        for (qsizetype first = 0; first < page.size(); first += per_sheet) {
            const int counted = paged.marked ? page_number : static_cast<int>(layout.sheets.size()) + 1;
            layout.sheets.push_back({page.mid(first, per_sheet), layout.scale, counted});
        }
    }
    return layout;
}

void paint_listing(QPainter& painter, const PrintLayout& layout, const std::function<bool()>& next_page,
                   const std::function<bool(int)>& wanted) {
    painter.save();
    painter.setFont(layout.font);
    const QFontMetricsF metrics(layout.font, painter.device());
    bool first = true;
    for (const PrintSheet& sheet : layout.sheets) {
        if (!wanted(sheet.page)) continue;
        if (!first && !next_page()) break;
        first = false;
        painter.save();
        painter.scale(sheet.scale, sheet.scale);
        qreal baseline = metrics.ascent();
        for (const QString& line : sheet.lines) {
            painter.drawText(QPointF(0, baseline), line);
            baseline += metrics.lineSpacing();
        }
        painter.restore();
    }
    painter.restore();
}

PrintableArea printable_area(const QPagedPaintDevice& device) {
    QPageLayout page = device.pageLayout();
    const int resolution = device.logicalDpiX();
    PrintableArea area;
    area.chosen = page.orientation();
    page.setOrientation(QPageLayout::Portrait);
    area.portrait = page.paintRectPixels(resolution).size();
    page.setOrientation(QPageLayout::Landscape);
    area.landscape = page.paintRectPixels(resolution).size();
    return area;
}

namespace {

// The text laid out for `device`, the device turned as the layout asks.
PrintLayout lay_out_on(const QString& text, const QFont& font, QPagedPaintDevice& device,
                       const PageStartFinder& find_starts) {
    const PrintableArea area = printable_area(device);
    PrintLayout layout = lay_out_listing(text, font, device, area, find_starts);
    if (layout.orientation != area.chosen) device.setPageOrientation(layout.orientation);
    return layout;
}

// Why a page range prints nothing of the text: it holds none of its pages.
// Empty when it prints some, or when there is no range.
QString range_problem(const PrintLayout& layout, const QPageRanges& ranges) {
    if (ranges.isEmpty() || layout.sheets.empty()) return {};
    for (const PrintSheet& sheet : layout.sheets)
        if (ranges.contains(sheet.page)) return {};
    const int pages = layout.sheets.back().page;
    QString problem = pages == 1 ? QStringLiteral("it has 1 page") : QStringLiteral("it has %1 pages").arg(pages);
    const int first = ranges.firstPage();
    const int last = ranges.lastPage();
    return problem + (first == last ? QStringLiteral("; page %1 was asked for").arg(first)
                                    : QStringLiteral("; pages %1 to %2 were asked for").arg(first).arg(last));
}

bool paint_on(const PrintLayout& layout, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const QPageRanges ranges = device.pageRanges();
    paint_listing(painter, layout, [&device] { return device.newPage(); },
                  [&ranges](int page) { return ranges.isEmpty() || ranges.contains(page); });
    return painter.end();
}

}  // namespace

bool print_listing(const QString& text, const QFont& font, QPagedPaintDevice& device,
                   const PageStartFinder& find_starts) {
    const PrintLayout layout = lay_out_on(text, font, device, find_starts);
    // A range past the last page would print one blank sheet.
    return range_problem(layout, device.pageRanges()).isEmpty() && paint_on(layout, device);
}

int printed_page_count(const QString& text, const QFont& font, const QPagedPaintDevice& device,
                       const PageStartFinder& find_starts) {
    const PrintLayout layout = lay_out_listing(text, font, device, printable_area(device), find_starts);
    return layout.sheets.empty() ? 0 : layout.sheets.back().page;
}

QString write_in_place(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return file.errorString();
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) return file.errorString();
        done += written;
    }
    file.close();
    return file.error() != QFileDevice::NoError ? file.errorString() : QString();
}

QString print_on_printer(const QString& text, const QFont& font, QPrinter& printer, const WholeFileWriter& write_file,
                         const PageStartFinder& find_starts) {
    const QString path = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || path.isEmpty()) {
        const QPageLayout::Orientation chosen = printer.pageLayout().orientation();
        const PrintLayout layout = lay_out_on(text, font, printer, find_starts);
        QString problem = range_problem(layout, printer.pageRanges());
        if (problem.isEmpty() && !paint_on(layout, printer))
            problem = QStringLiteral("the printer %1 could not be started").arg(printer.printerName());
        printer.setPageOrientation(chosen);
        return problem;
    }
    // Made whole first, then written out as the program writes its files,
    // so that the write a disk stops short in is followed by the one that
    // says why, and nothing cut short stays.
    QBuffer made;
    made.open(QIODevice::WriteOnly);
    QPdfWriter writer(&made);
    writer.setPageLayout(printer.pageLayout());
    writer.setResolution(printer.resolution());
    writer.setPageRanges(printer.pageRanges());
    writer.setPdfVersion(printer.pdfVersion());
    writer.setTitle(printer.docName());
    writer.setCreator(printer.creator());
    const PrintLayout layout = lay_out_on(text, font, writer, find_starts);
    if (QString problem = range_problem(layout, writer.pageRanges()); !problem.isEmpty()) return problem;
    if (!paint_on(layout, writer)) return path + QStringLiteral(": it could not be made");
    const QString reason = write_file ? write_file(path, made.data()) : QStringLiteral("nothing can write it");
    return reason.isEmpty() ? QString() : path + QStringLiteral(": ") + reason;
}

}  // namespace kalv::platform::desktop
