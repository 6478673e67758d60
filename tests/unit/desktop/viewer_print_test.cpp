// A viewer's print as the user meets it: a listing kalvenstat printed with
// page breaks goes on paper a page on a sheet, its page range counting the
// listing's pages; a print to a file that can't take it says why.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/desktop/window.h"
#include "platform/dialogs/window_backend.h"
#include "robot.h"
#include "session/output_handling.h"
#include "support/printed_pdf.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

namespace kalv::platform::desktop {
namespace {

using test_support::desktop;
using test_support::shown;

class ViewerPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        ASSERT_EQ(open_window(), WindowOpening::Opened);
    }
    void TearDown() override {
        close_window();
        core::close_print_file();
        test_support::reset_session();
        core::shared_text() = core::SharedTextBuffers{};
    }

    test_support::ScratchDirectory scratch_{"kalv-viewer-print"};
};

// A listing of `pages` pages of 60 lines, 132 columns wide, as kalvenstat
// prints it to a print file with page breaks on.
void print_listing_file(const std::string& path, int pages) {
    ASSERT_TRUE(core::open_print_file(path, false));
    core::listing_state().OutputUnit = core::kPrintFileUnit;
    core::session_settings().PageBreaks = true;
    core::session_settings().PageWidth = 132;
    core::session_settings().PageLength = 60;
    core::session_state().CurrentCommandName = "LISTDATA";
    core::print_command_header("All records");
    for (int row = 1; core::listing_state().PageNumber < pages || core::listing_state().LineCount < 60; ++row)
        core::print_line(" ROW " + std::to_string(row) + std::string(120, '.') + "LAST");
    core::close_print_file();
    core::listing_state().OutputUnit = core::kWindowUnit;
}

// VIEW shows the listing; printed, each of its 40 pages goes on a sheet of
// its own, and a page range counts them: pages 39 to 41 are its last two.
// (Which lines a range prints is proven in print_layout_test.cpp.)
TEST_F(ViewerPrintTest, AListingViewedPrintsEachOfItsPagesOnASheet) {
    const std::string listing = scratch_.file("listing.lst");
    print_listing_file(listing, 40);
    core::shared_text().AuxFileNameText = listing;
    session::view_output_file();
    ASSERT_EQ(desktop().viewers().size(), 1u);
    ViewerWindow* viewer = desktop().viewers().front();

    struct Case {
        int from, to;
        std::size_t sheets;
    };
    for (const Case c : {Case{0, 0, 40}, Case{39, 41, 2}}) {
        SCOPED_TRACE(c.from);
        const std::string pdf = scratch_.file("listing" + std::to_string(c.from) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFromTo(c.from, c.to);
        EXPECT_EQ(viewer->print_on_printer(printer).toStdString(), "");
        const std::vector<test_support::PdfPageSize> sheets = test_support::pdf_page_sizes(pdf);
        EXPECT_EQ(sheets.size(), c.sheets);
        for (const test_support::PdfPageSize& sheet : sheets) EXPECT_GT(sheet.width, sheet.height);
    }
}

// Printed from its dialog to a device whose writes fail as a full disk's
// do, the viewer says in a box that the text was not printed, naming the
// file and the reason.
TEST_F(ViewerPrintTest, APrintThatCannotBeWrittenSaysWhyInABox) {
    std::ofstream(scratch_.file("notes.txt")) << "first line\nsecond line\n";
    view_in_window(scratch_.file("notes.txt"), "VIEW");
    ASSERT_EQ(desktop().viewers().size(), 1u);
    ViewerWindow* viewer = desktop().viewers().front();
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    QString said;
    test_support::Robot robot;
    robot.then("the print dialog", [] { return shown(QStringLiteral("print-dialog")); }, [] {
        auto* dialog = qobject_cast<QPrintDialog*>(shown(QStringLiteral("print-dialog")));
        ASSERT_NE(dialog, nullptr);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file_name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(printers, nullptr);
        ASSERT_NE(file_name, nullptr);
        printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
        file_name->setText(QStringLiteral("/dev/full"));
        dialog->accept();
    });
    robot.then(
        "the box",
        [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
        [&said] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            said = box->text();
            box->accept();
        });
    robot.start();
    viewer->print();
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(said, QStringLiteral("The text was not printed: /dev/full: No space left on device."));
}

}  // namespace
}  // namespace kalv::platform::desktop
