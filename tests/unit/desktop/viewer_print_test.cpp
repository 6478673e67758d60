// A viewer's print as the user meets it: a listing kalvenstat printed with
// page breaks goes on paper a page on a sheet, its page range counting the
// listing's pages; a print to a file that can't take it says why.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
#include "pdf_printer.h"
#include "robot.h"
#include "support/as_a_user.h"
#include "session/output_handling.h"
#include "support/file_size_limit.h"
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

    // VIEW of a listing of `pages` pages kalvenstat printed: its viewer.
    ViewerWindow* view_listing(int pages);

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

ViewerWindow* ViewerPrintTest::view_listing(int pages) {
    const std::string listing = scratch_.file("listing.lst");
    print_listing_file(listing, pages);
    core::shared_text().AuxFileNameText = listing;
    session::view_output_file();
    return desktop().viewers().size() == 1 ? desktop().viewers().front() : nullptr;
}

// VIEW shows the listing; printed, each of its 40 pages goes on a sheet of
// its own, and a page range counts them: pages 39 to 41 are its last two.
// (Which lines a range prints is proven in print_layout_test.cpp.)
TEST_F(ViewerPrintTest, AListingViewedPrintsEachOfItsPagesOnASheet) {
    ViewerWindow* viewer = view_listing(40);
    ASSERT_NE(viewer, nullptr);

    struct Case {
        int from, to;
        std::size_t sheets;
    };
    for (const Case c : {Case{0, 0, 40}, Case{39, 41, 2}}) {
        SCOPED_TRACE(c.from);
        const std::string pdf = scratch_.file("listing" + std::to_string(c.from) + ".pdf");
        const std::unique_ptr<QPrinter> printer = test_support::pdf_printer(pdf);
        printer->setFromTo(c.from, c.to);
        EXPECT_EQ(viewer->print_on_printer(*printer).toStdString(), "");
        const std::vector<test_support::PdfPageSize> sheets = test_support::pdf_page_sizes(pdf);
        EXPECT_EQ(sheets.size(), c.sheets);
        for (const test_support::PdfPageSize& sheet : sheets) EXPECT_GT(sheet.width, sheet.height);
    }
}

// The print dialog's page range ends at the listing's last page (40), and
// a range past it, asked for all the same, prints nothing and says how many
// pages there are, never one blank sheet.
TEST_F(ViewerPrintTest, APageRangeCannotPassTheListingsLastPage) {
    ViewerWindow* viewer = view_listing(40);
    ASSERT_NE(viewer, nullptr);
    int last_from = 0;
    int last_to = 0;
    test_support::Robot robot;
    robot.then("the print dialog", [] { return shown(QStringLiteral("print-dialog")); }, [&] {
        QWidget* dialog = shown(QStringLiteral("print-dialog"));
        if (const auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"))) last_from = from->maximum();
        if (const auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"))) last_to = to->maximum();
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    robot.start();
    viewer->print();
    EXPECT_TRUE(robot.done());
    EXPECT_EQ(last_from, 40);
    EXPECT_EQ(last_to, 40);

    const std::string pdf = scratch_.file("pages 45-50.pdf");
    const std::unique_ptr<QPrinter> printer = test_support::pdf_printer(pdf);
    printer->setFromTo(45, 50);
    EXPECT_EQ(viewer->print_on_printer(*printer).toStdString(), "it has 40 pages; pages 45 to 50 were asked for");
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A print to a file that stops at the file-size limit leaves no file cut
// short: the file printed to before is there as it was, and nothing else.
TEST_F(ViewerPrintTest, APrintThatFailsLeavesNoFileCutShort) {
    std::ofstream(scratch_.file("notes.txt")) << "first line\nsecond line\n";
    std::ofstream(scratch_.file("notes.pdf")) << "the earlier print";
    view_in_window(scratch_.file("notes.txt"), "VIEW");
    ASSERT_EQ(desktop().viewers().size(), 1u);
    const std::unique_ptr<QPrinter> printer = test_support::pdf_printer(scratch_.file("notes.pdf"));
    QString problem;
    {
        const test_support::FileSizeLimit limit(1024);
        problem = desktop().viewers().front()->print_on_printer(*printer);
    }
    EXPECT_EQ(problem.toStdString(), scratch_.file("notes.pdf") + ": File too large");
    EXPECT_TRUE(test_support::read_file(scratch_.file("notes.pdf")) == "the earlier print")
        << "the earlier print was written over";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.pdf", "notes.txt"}));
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

// A print to a writable file in a folder its user cannot write: the reason
// names the folder and why (a print is written beside the file first, then
// put in its place), not only "Permission denied", which blames the file.
// The file stays as it was.
TEST_F(ViewerPrintTest, APrintToAFolderThatCannotBeWrittenNamesTheFolder) {
    namespace fs = std::filesystem;
    fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string folder = scratch_.file("locked");
    fs::create_directory(folder);
    const std::string exist = folder + "/exist.pdf";
    std::ofstream(exist) << "earlier";
    fs::permissions(exist, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    // Root owns it, so the user nobody cannot write in it; a user takes away its own permission.
    fs::permissions(folder, geteuid() == 0 ? fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec
                                           : fs::perms::owner_read | fs::perms::owner_exec);
    const std::string said = test_support::as_a_user(
        [&] { return write_print_file(QString::fromStdString(exist), QByteArrayLiteral("%PDF-1.4")).toStdString(); });
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(said, "Permission denied; the folder " + folder +
                        " cannot be written (an output is written beside its file first, then put in its place)");
    EXPECT_EQ(test_support::read_file(exist), "earlier");
}

}  // namespace
}  // namespace kalv::platform::desktop
