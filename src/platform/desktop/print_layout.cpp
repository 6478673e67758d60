#include "platform/desktop/print_layout.h"

#include <QFontMetricsF>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kalv::platform::desktop {
namespace {

// A listing's size on paper: 132 columns fill a landscape A4 page at it.
constexpr qreal kPrintPoints = 10;
constexpr int kTabStop = 8;

bool shows_nothing(const QString& line) { return line.trimmed().isEmpty(); }

}  // namespace

std::vector<QStringList> listing_pages(const QString& text) {
    std::vector<QStringList> pages(1);
    QString line;
    bool fed = false;  // a form feed ended the page, and nothing came after it on its line
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\r': break;
            case u'\n':
                // A line that holds only the form feed is the page break, not a blank line.
                if (!(fed && line.isEmpty())) pages.back().push_back(line);
                line.clear();
                fed = false;
                break;
            case u'\f':
                if (!line.isEmpty()) pages.back().push_back(line);
                line.clear();
                pages.emplace_back();
                fed = true;
                break;
            case u'\t': line += QString(kTabStop - line.size() % kTabStop, QLatin1Char(' ')); break;
            default: line += c;
        }
    }
    if (!line.isEmpty()) pages.back().push_back(line);
    // Blank lines at a page's end would only start a sheet of their own.
    for (QStringList& page : pages)
        while (!page.isEmpty() && shows_nothing(page.back())) page.removeLast();
    std::erase_if(pages, [](const QStringList& page) { return page.isEmpty(); });
    return pages;
}

PrintLayout lay_out_listing(const QString& text, QFont font, const QPaintDevice& device, const PrintableArea& area) {
    PrintLayout layout;
    font.setPointSizeF(kPrintPoints);
    layout.font = font;
    const std::vector<QStringList> pages = listing_pages(text);
    const QFontMetricsF metrics(font, &device);
    qreal widest = 0;
    for (const QStringList& page : pages)
        for (const QString& line : page) widest = std::max(widest, metrics.horizontalAdvance(line));

    const QSizeF chosen = area.chosen == QPageLayout::Landscape ? area.landscape : area.portrait;
    layout.orientation = area.chosen;
    if (widest > chosen.width())
        layout.orientation = area.landscape.width() > area.portrait.width() ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait;
    const QSizeF paper = layout.orientation == QPageLayout::Landscape ? area.landscape : area.portrait;
    if (widest > paper.width()) layout.scale = paper.width() / widest;

    // The last line's descent stays on the paper too.
    const qreal spacing = metrics.lineSpacing() * layout.scale;
    const qreal height = metrics.height() * layout.scale;
    const auto per_sheet = static_cast<qsizetype>(
        paper.height() < height ? 1 : std::floor((paper.height() - height) / spacing) + 1);
    for (const QStringList& page : pages)
        for (qsizetype first = 0; first < page.size(); first += per_sheet)
            layout.sheets.push_back(page.mid(first, per_sheet));
    return layout;
}

void paint_listing(QPainter& painter, const PrintLayout& layout, const std::function<bool()>& next_page,
                   const std::function<bool(int)>& wanted) {
    painter.save();
    painter.setFont(layout.font);
    painter.scale(layout.scale, layout.scale);
    const QFontMetricsF metrics(layout.font, painter.device());
    bool first = true;
    for (std::size_t sheet = 0; sheet < layout.sheets.size(); ++sheet) {
        if (!wanted(static_cast<int>(sheet) + 1)) continue;
        if (!first && !next_page()) break;
        first = false;
        qreal baseline = metrics.ascent();
        for (const QString& line : layout.sheets[sheet]) {
            painter.drawText(QPointF(0, baseline), line);
            baseline += metrics.lineSpacing();
        }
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

bool print_listing(const QString& text, const QFont& font, QPagedPaintDevice& device) {
    const PrintableArea area = printable_area(device);
    const PrintLayout layout = lay_out_listing(text, font, device, area);
    if (layout.orientation != area.chosen) device.setPageOrientation(layout.orientation);

    QPainter painter;
    if (!painter.begin(&device)) return false;
    const QPageRanges ranges = device.pageRanges();
    paint_listing(painter, layout, [&device] { return device.newPage(); },
                  [&ranges](int sheet) { return ranges.isEmpty() || ranges.contains(sheet); });
    return painter.end();
}

}  // namespace kalv::platform::desktop
