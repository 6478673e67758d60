// A text on paper: every column of a wide listing drawn inside the page, the
// listing's own page breaks kept. The drawing is recorded by a paint engine
// of the test's own, which keeps where each text is drawn.
#include "platform/desktop/print_layout.h"
#include "platform/desktop/window.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf_printer.h"
#include "support/file_size_limit.h"
#include "support/printed_pdf.h"
#include "support/scratch_directory.h"

namespace kalv::platform::desktop {
namespace {

using test_support::pdf_printer;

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

// `wanted`: the pages drawn (all when empty).
Printed print_recorded(const QString& text, QPageLayout::Orientation chosen = QPageLayout::Portrait,
                       const PageStartFinder& find_starts = {}, std::function<bool(int)> wanted = {}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(chosen);
    const PrintableArea area = printable_area(printer);
    Printed printed;
    // Measured at the printer's resolution, as print_listing measures on the printer.
    RecordingPage measured(QPageLayout::Landscape == chosen ? area.landscape : area.portrait, printer.resolution());
    printed.layout = lay_out_listing(text, listing_font(), measured, area, find_starts);
    RecordingPage sheet(printed.layout.orientation == QPageLayout::Landscape ? area.landscape : area.portrait,
                        printer.resolution());
    printed.page = sheet.rect();
    QPainter painter(&sheet);
    if (!wanted) wanted = [](int) { return true; };
    paint_listing(painter, printed.layout, [&sheet] { return ++sheet.engine().sheet, true; }, wanted);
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

// The row a listing_line() shows; 0 for none.
int row_of(const QString& text) {
    const qsizetype at = text.indexOf(QStringLiteral("ROW"));
    return at < 0 ? 0 : text.mid(at + 3).section(QLatin1Char('.'), 0, 0).toInt();
}

TEST(PrintLayoutTest, TheListingsPagesAreItsFormFeeds) {
    struct Case {
        const char* name;
        QString text;
        std::vector<QStringList> pages;
        std::vector<std::size_t> found = {};  // the page starts the program that wrote it finds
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
        {"a page start found", "a\nb\nc\n", {{"a"}, {"b", "c"}}, {1}},
        {"starts found beside a form feed, twice, past the end", "a\n\fb\nc\nd\n", {{"a"}, {"b"}, {"c", "d"}},
         {2, 2, 9}},
        // A setup's lines may begin with "1": no page break of its own.
        {"the first line found, a 1 in the first column", "1a\n1b\n1c\n", {{"1a", "1b"}, {"1c"}}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageStartFinder finder = [&c](const std::vector<std::string>&) { return c.found; };
        EXPECT_EQ(listing_pages(c.text, finder), c.pages);
    }
}

// Each page of a listing goes on a sheet of its own, whole: in smaller type
// where it is longer than a sheet holds at the print size (down to half of
// it), turned where the other orientation puts more pages on a sheet each.
// A text without pages of its own runs on over the sheets.
TEST(PrintLayoutTest, EachPageOfAListingGoesOnASheetOfItsOwn) {
    struct Case {
        const char* name;
        int pages, rows, width;
        QPageLayout::Orientation chosen;
        QPageLayout::Orientation printed;
    };
    // Pages longer than a sheet holds at the print size.
    const Case cases[] = {
        {"40 pages of 60 lines, 132 columns", 40, 60, 132, QPageLayout::Portrait, QPageLayout::Landscape},
        {"100-line pages of 80 columns", 3, 100, 80, QPageLayout::Landscape, QPageLayout::Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed printed = print_recorded(listing(c.pages, c.rows, c.width), c.chosen);
        EXPECT_EQ(printed.layout.orientation, c.printed);
        EXPECT_EQ(printed.sheets, c.pages);
        expect_all_on_the_page(printed);
        int rows_drawn = 0;
        for (const DrawnText& drawn : printed.drawn) {
            if (const int row = row_of(drawn.text); row > 0) {
                ++rows_drawn;
                EXPECT_EQ(drawn.sheet, (row - 1) / c.rows + 1) << "row " << row;
            }
        }
        EXPECT_EQ(rows_drawn, c.pages * c.rows);
        // Smaller than their width alone asks for.
        for (const PrintSheet& sheet : printed.layout.sheets) EXPECT_LT(sheet.scale, printed.layout.scale);
    }
    // Without pages of its own a text keeps the print size and runs on.
    const Printed printed = print_recorded(listing(1, 150, 80));
    EXPECT_EQ(printed.layout.orientation, QPageLayout::Portrait);
    ASSERT_GT(printed.layout.sheets.size(), 1u);
    for (const PrintSheet& sheet : printed.layout.sheets) EXPECT_EQ(sheet.scale, 1);
    EXPECT_EQ(printed.layout.sheets.front().lines.front(), listing_line(1, 80));
    EXPECT_EQ(printed.layout.sheets.back().lines.back(), listing_line(150, 80));
}

// A page range counts the listing's own pages: pages 2 to 3 are the whole
// of its second and third pages, whether form feeds part them or the
// program that wrote it finds where they start. In a text without pages it
// counts sheets.
TEST(PrintLayoutTest, APageRangeCountsTheListingsPages) {
    struct Case {
        const char* name;
        QString text;
        PageStartFinder find_starts;
    };
    const PageStartFinder every_60 = [](const std::vector<std::string>& lines) {
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < lines.size(); at += 60) starts.push_back(at);
        return starts;
    };
    const Case cases[] = {
        {"form feeds", listing(5, 60, 132), {}},
        {"pages found", listing(1, 300, 132), every_60},
    };
    const auto pages_2_to_3 = [](int page) { return page == 2 || page == 3; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed printed = print_recorded(c.text, QPageLayout::Portrait, c.find_starts, pages_2_to_3);
        EXPECT_EQ(printed.sheets, 2);
        std::vector<int> rows;
        for (const DrawnText& drawn : printed.drawn) rows.push_back(row_of(drawn.text));
        ASSERT_EQ(rows.size(), 120u);
        EXPECT_EQ(rows.front(), 61);
        EXPECT_EQ(rows.back(), 180);
    }
    const Printed text = print_recorded(listing(1, 300, 80), QPageLayout::Portrait, {}, pages_2_to_3);
    const int per_sheet = static_cast<int>(text.layout.sheets.front().lines.size());
    EXPECT_EQ(text.sheets, 2);
    EXPECT_EQ(row_of(text.drawn.front().text), per_sheet + 1);
    EXPECT_EQ(row_of(text.drawn.back().text), 3 * per_sheet);
}

// A listing 132 columns wide goes on landscape pages whole: the last column
// of every line on the page; each of its pages starts a sheet, and a page
// longer than a sheet holds even in half-size type goes on over the next.
TEST(PrintLayoutTest, AWideListingIsPrintedWholeOnLandscapePages) {
    const int rows = 200;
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
    EXPECT_GT(per_listing_page, 1) << "200 lines fit one landscape sheet";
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

// The sizes the README, the Introduction and VIEW's page give are those a
// print on A4 takes, in the font they name: each page's lines drawn at the
// print size times its sheet's scale.
TEST(PrintLayoutTest, TheDocumentsSayWhatSizeAPagePrintsAt) {
    QFont font(QStringLiteral("Noto Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    if (QFontInfo(font).family() != QStringLiteral("Noto Sans Mono")) GTEST_SKIP() << "no Noto Sans Mono here";
    const auto printed = [&font](const QString& text) {
        const std::unique_ptr<QPrinter> printer = pdf_printer("unused.pdf");
        return lay_out_listing(text, font, *printer, printable_area(*printer));
    };
    struct Figure {
        const char* said;
        QString text;
        double points;     // of the first sheet
        double within;     // half the last digit said
        std::size_t sheets;
        QPageLayout::Orientation orientation;
    };
    const Figure figures[] = {
        {"text prints at 10 points", listing(1, 20, 80), 10, 0, 1, QPageLayout::Portrait},
        {"a 60-line page of 132 columns prints at about 7 points on a landscape A4 sheet", listing(2, 60, 132), 7,
         0.5, 2, QPageLayout::Landscape},
        {"a 66-line page at about 6.4", listing(2, 66, 132), 6.4, 0.05, 2, QPageLayout::Landscape},
        // 130 lines would need 4.9 points on a portrait sheet, 3.4 on a landscape one.
        {"would need less than 5 points goes on over the next sheets at 10 points", listing(2, 130, 80), 10, 0, 6,
         QPageLayout::Portrait},
        {"200 lines of 132 columns take 5 landscape sheets", listing(1, 200, 132), 10, 0, 5, QPageLayout::Landscape},
    };
    for (const char* document : {"/../README.md", "/Introduction.txt", "/VIEW.txt"}) {
        std::ifstream file(std::string(KALV_HELP_DIR) + document);
        std::string text, word;
        while (file >> word) text += word + " ";
        ASSERT_FALSE(text.empty()) << document;
        EXPECT_NE(text.find("in Noto Sans Mono"), std::string::npos) << document;
        for (const Figure& figure : figures)
            EXPECT_NE(text.find(figure.said), std::string::npos) << document << ": " << figure.said;
    }
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.said);
        const PrintLayout layout = printed(figure.text);
        ASSERT_FALSE(layout.sheets.empty());
        EXPECT_NEAR(layout.font.pointSizeF() * layout.sheets.front().scale, figure.points, figure.within);
        EXPECT_EQ(layout.sheets.size(), figure.sheets);
        EXPECT_EQ(layout.orientation, figure.orientation);
    }
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Printed to a PDF file, a print says why it failed, naming the file: a
// device whose writes fail as a full disk's do, a file that grows past its
// size limit, one in a folder that is not there. What failed leaves no file
// cut short: nothing new, and a file that was there as it was. The printer
// stays as the print dialog set it up, and a file that takes the print is
// titled with the document's name.
TEST(PrintLayoutTest, APrintToAFileSaysWhyItFailed) {
    const test_support::ScratchDirectory scratch("kalv-print-fails");
    std::ofstream(scratch.file("earlier.pdf")) << "earlier print";
    struct Case {
        const char* name;
        QString file;
        rlim_t size_limit;  // 0: none
        QString reason;
    };
    const Case cases[] = {
        {"a full device", QStringLiteral("/dev/full"), 0, QStringLiteral("No space left on device")},
        {"a file past its size limit", QString::fromStdString(scratch.file("limited.pdf")), 4096,
         QStringLiteral("File too large")},
        {"an earlier file past the size limit", QString::fromStdString(scratch.file("earlier.pdf")), 4096,
         QStringLiteral("File too large")},
        {"a folder that is not there", QString::fromStdString(scratch.file("no such folder/listing.pdf")), 0,
         QStringLiteral("No such file or directory")},
        {"a file that takes it", QString::fromStdString(scratch.file("whole.pdf")), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QPrinter> printer = pdf_printer(c.file.toStdString());
        printer->setDocName(QStringLiteral("job.lst"));
        std::optional<test_support::FileSizeLimit> limit;
        if (c.size_limit > 0) limit.emplace(c.size_limit);
        const QString problem = print_on_printer(listing(3, 60, 132), listing_font(), *printer, write_print_file);
        limit.reset();
        EXPECT_EQ(problem.toStdString(),
                  c.reason.isEmpty() ? std::string() : (c.file + QStringLiteral(": ") + c.reason).toStdString());
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
    }
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"earlier.pdf", "whole.pdf"}));
    EXPECT_TRUE(test_support::read_file(scratch.file("earlier.pdf")) == "earlier print")
        << "the earlier print was written over";
    const std::string whole = scratch.file("whole.pdf");
    const std::vector<test_support::PdfPageSize> pages = test_support::pdf_page_sizes(whole);
    EXPECT_EQ(pages.size(), 3u);
    for (const test_support::PdfPageSize& page : pages) EXPECT_GT(page.width, page.height);
    EXPECT_EQ(test_support::pdf_title(whole), "job.lst");
}

// A page range past the last page prints nothing, not even a blank sheet,
// and says how many pages there are; one that reaches into the text
// prints what it holds. A listing's pages are its own (40 here), a text
// without pages counts its sheets.
TEST(PrintLayoutTest, APageRangePastTheLastPageSaysHowManyPagesThereAre) {
    const test_support::ScratchDirectory scratch("kalv-print-range");
    const QString forty = listing(40, 60, 132);
    struct Case {
        const char* name;
        int from, to;
        QString said;
        std::size_t sheets;
    };
    const Case cases[] = {
        {"45 to 50", 45, 50, QStringLiteral("it has 40 pages; pages 45 to 50 were asked for"), 0},
        {"41 alone", 41, 41, QStringLiteral("it has 40 pages; page 41 was asked for"), 0},
        {"39 to 45", 39, 45, QString(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromStdString(scratch.file(std::string(c.name) + ".pdf"));
        const std::unique_ptr<QPrinter> printer = pdf_printer(file.toStdString());
        printer->setFromTo(c.from, c.to);
        EXPECT_EQ(printed_page_count(forty, listing_font(), *printer), 40);
        EXPECT_EQ(print_on_printer(forty, listing_font(), *printer, write_print_file).toStdString(),
                  c.said.toStdString());
        EXPECT_EQ(test_support::pdf_page_sizes(file.toStdString()).size(), c.sheets);
        // Straight on the printer: nothing drawn, no file.
        const QString direct = QString::fromStdString(scratch.file(std::string(c.name) + " direct.pdf"));
        const std::unique_ptr<QPrinter> device = pdf_printer(direct.toStdString());
        device->setFromTo(c.from, c.to);
        EXPECT_EQ(print_listing(forty, listing_font(), *device), c.said.isEmpty());
        EXPECT_EQ(std::filesystem::exists(direct.toStdString()), c.said.isEmpty());
    }
    const QString text = listing(1, 150, 80);
    const std::unique_ptr<QPrinter> printer = pdf_printer(scratch.file("text.pdf"));
    const int sheets = printed_page_count(text, listing_font(), *printer);
    EXPECT_GT(sheets, 1);
    printer->setFromTo(sheets + 1, sheets + 1);
    EXPECT_EQ(print_on_printer(text, listing_font(), *printer, write_print_file).toStdString(),
              QStringLiteral("it has %1 pages; page %2 was asked for").arg(sheets).arg(sheets + 1).toStdString());
}

}  // namespace
}  // namespace kalv::platform::desktop

