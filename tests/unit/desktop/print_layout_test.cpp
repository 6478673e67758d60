// A text on paper: every column of a wide listing drawn inside the page, the
// listing's own page breaks kept. The drawing is recorded by a paint engine
// of the test's own, which keeps where each text is drawn.
#include "platform/desktop/print_layout.h"

#include <QFontDatabase>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/printed_pdf.h"
#include "support/scratch_directory.h"

namespace kalv::platform::desktop {
namespace {

// A drawn text and the box it covers on its sheet (counted from 1).
struct DrawnText {
    int sheet;
    QString text;
    QRectF box;
};

class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        drawn.push_back({sheet, item.text(), transform_.mapRect(box)});
    }
    Type type() const override { return QPaintEngine::User; }

    int sheet = 1;
    std::vector<DrawnText> drawn;

private:
    QTransform transform_;
};

// A page of `size` pixels at `dpi` that keeps what is drawn on it.
class RecordingPage final : public QPaintDevice {
public:
    RecordingPage(QSizeF size, int dpi) : size_(size.toSize()), dpi_(dpi) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    RecordingEngine& engine() { return engine_; }
    QRectF rect() const { return {QPointF(0, 0), QSizeF(size_)}; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return static_cast<int>(size_.width() * 25.4 / dpi_);
            case PdmHeightMM: return static_cast<int>(size_.height() * 25.4 / dpi_);
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return dpi_;
            case PdmDepth: return 32;
            case PdmNumColors: return INT_MAX;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    QSize size_;
    int dpi_;
    mutable RecordingEngine engine_;
};

// Line `row` of a listing `width` columns wide: its number at the left, and
// "END" with the number in its last columns.
QString listing_line(int row, int width) {
    QString line = QStringLiteral(" ROW%1").arg(row, 3, 10, QLatin1Char('0'));
    const QString end = QStringLiteral("END%1").arg(row, 3, 10, QLatin1Char('0'));
    line += QString(width - line.size() - end.size(), QLatin1Char('.')) + end;
    return line;
}

// `pages` listing pages of `rows` lines each, parted by form feeds.
QString listing(int pages, int rows, int width) {
    QString text;
    int row = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0) text += QLatin1Char('\f');
        for (int line = 0; line < rows; ++line) text += listing_line(++row, width) + QLatin1Char('\n');
    }
    return text;
}

QFont listing_font() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// Lays `text` out for an A4 printer's page and draws it on recording pages
// of the orientation chosen.
struct Printed {
    PrintLayout layout;
    QRectF page;
    std::vector<DrawnText> drawn;
    int sheets = 0;
};

Printed print_recorded(const QString& text, QPageLayout::Orientation chosen = QPageLayout::Portrait) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(chosen);
    const PrintableArea area = printable_area(printer);
    Printed printed;
    // Measured at the printer's resolution, as print_listing measures on the printer.
    RecordingPage measured(QPageLayout::Landscape == chosen ? area.landscape : area.portrait, printer.resolution());
    printed.layout = lay_out_listing(text, listing_font(), measured, area);
    RecordingPage sheet(printed.layout.orientation == QPageLayout::Landscape ? area.landscape : area.portrait,
                        printer.resolution());
    printed.page = sheet.rect();
    QPainter painter(&sheet);
    paint_listing(painter, printed.layout, [&sheet] { return ++sheet.engine().sheet, true; }, [](int) { return true; });
    painter.end();
    printed.drawn = sheet.engine().drawn;
    printed.sheets = sheet.engine().sheet;
    return printed;
}

// Where a text was drawn; null when it was not.
const DrawnText* find_drawn(const Printed& printed, const QString& text) {
    for (const DrawnText& drawn : printed.drawn)
        if (drawn.text.contains(text)) return &drawn;
    return nullptr;
}

void expect_all_on_the_page(const Printed& printed) {
    ASSERT_FALSE(printed.drawn.empty());
    for (const DrawnText& drawn : printed.drawn) {
        EXPECT_TRUE(printed.page.contains(drawn.box))
            << drawn.text.toStdString() << " drawn at " << drawn.box.left() << "," << drawn.box.top() << " to "
            << drawn.box.right() << "," << drawn.box.bottom() << ", the page ends at " << printed.page.right() << ","
            << printed.page.bottom();
    }
}

TEST(PrintLayoutTest, TheListingsPagesAreItsFormFeeds) {
    struct Case {
        const char* name;
        QString text;
        std::vector<QStringList> pages;
    };
    const Case cases[] = {
        {"no form feed", "a\n\nb\n", {{"a", "", "b"}}},
        {"CR LF lines and tabs", "a\tb\r\n\tc\r\n", {{"a       b", "        c"}}},
        {"a form feed heading its line", "a\n\fb\nc\n", {{"a"}, {"b", "c"}}},
        {"a form feed alone on its line", "a\n\f\nb\n", {{"a"}, {"b"}}},
        {"a form feed inside a line", "a\fb\n", {{"a"}, {"b"}}},
        {"a form feed first, two in a row, one last", "\fa\n\f\fb\n\f", {{"a"}, {"b"}}},
        {"blank lines before a form feed", "a\n \n\n\fb", {{"a"}, {"b"}}},
        {"nothing but blanks", " \n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listing_pages(c.text), c.pages);
    }
}

// A listing 132 columns wide goes on landscape pages whole: the last column
// of every line on the page; each of its pages starts a sheet, and a page
// longer than the sheet goes on over the next one.
TEST(PrintLayoutTest, AWideListingIsPrintedWholeOnLandscapePages) {
    const int rows = 100;
    const Printed printed = print_recorded(listing(3, rows, 132));
    EXPECT_EQ(printed.layout.orientation, QPageLayout::Landscape);
    expect_all_on_the_page(printed);
    for (int row = 1; row <= 3 * rows; ++row) {
        const DrawnText* drawn = find_drawn(printed, QStringLiteral("END%1").arg(row, 3, 10, QLatin1Char('0')));
        ASSERT_NE(drawn, nullptr) << "line " << row << " lost its last column";
    }
    // Each listing page starts at the top of a sheet of its own.
    std::vector<int> first_sheets;
    for (const int first_row : {1, rows + 1, 2 * rows + 1}) {
        const DrawnText* drawn = find_drawn(printed, QStringLiteral("ROW%1").arg(first_row, 3, 10, QLatin1Char('0')));
        ASSERT_NE(drawn, nullptr);
        EXPECT_LT(drawn->box.top(), drawn->box.height()) << "row " << first_row << " is not at the top of its sheet";
        first_sheets.push_back(drawn->sheet);
    }
    const int per_listing_page = first_sheets[1] - first_sheets[0];
    EXPECT_GT(per_listing_page, 1) << "100 lines fit one landscape sheet";
    EXPECT_EQ(first_sheets[2] - first_sheets[1], per_listing_page);
    EXPECT_EQ(printed.sheets, 3 * per_listing_page);
    EXPECT_EQ(find_drawn(printed, QStringLiteral("ROW%1").arg(rows))->sheet, first_sheets[1] - 1);
}

// The orientation and the size come from the longest line: a narrow text
// keeps the orientation chosen at full size; a line too long for landscape
// at full size is drawn smaller, still whole on the page.
TEST(PrintLayoutTest, TheLongestLineChoosesTheOrientationAndTheSize) {
    struct Case {
        int width;
        QPageLayout::Orientation chosen;
        QPageLayout::Orientation printed;
        bool smaller;
    };
    const Case cases[] = {
        {80, QPageLayout::Portrait, QPageLayout::Portrait, false},
        {80, QPageLayout::Landscape, QPageLayout::Landscape, false},
        {140, QPageLayout::Portrait, QPageLayout::Landscape, true},
        {256, QPageLayout::Portrait, QPageLayout::Landscape, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const Printed printed = print_recorded(listing(1, 5, c.width), c.chosen);
        EXPECT_EQ(printed.layout.orientation, c.printed);
        EXPECT_EQ(printed.layout.scale < 1, c.smaller) << printed.layout.scale;
        expect_all_on_the_page(printed);
        EXPECT_NE(find_drawn(printed, QStringLiteral("END005")), nullptr);
    }
}

// Through a printer: a wide text turns the printer to landscape, and the
// page range asked for is what is printed; a printer that cannot be
// printed on says so.
TEST(PrintLayoutTest, APrinterTurnsToLandscapeAndKeepsItsPageRange) {
    const test_support::ScratchDirectory scratch("kalv-print-layout");
    struct Case {
        int from, to;
        std::size_t pages;
    };
    for (const Case c : {Case{0, 0, 3}, Case{2, 2, 1}, Case{2, 9, 2}}) {
        SCOPED_TRACE(c.from);
        const std::string pdf = scratch.file("pages" + std::to_string(c.from) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setFromTo(c.from, c.to);
        ASSERT_TRUE(print_listing(listing(3, 10, 140), listing_font(), printer));
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        const std::vector<test_support::PdfPageSize> pages = test_support::pdf_page_sizes(pdf);
        EXPECT_EQ(pages.size(), c.pages);
        for (const test_support::PdfPageSize& page : pages) EXPECT_GT(page.width, page.height);
    }
    // A file that cannot be written is reported, not passed over.
    QPrinter unwritable(QPrinter::HighResolution);
    unwritable.setOutputFormat(QPrinter::PdfFormat);
    unwritable.setOutputFileName(QString::fromStdString(scratch.file("no such folder/listing.pdf")));
    EXPECT_FALSE(print_listing(listing(1, 3, 80), listing_font(), unwritable));
}

}  // namespace
}  // namespace kalv::platform::desktop
