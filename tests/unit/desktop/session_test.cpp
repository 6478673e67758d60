// A whole session in the desktop window, driven by simulated clicks and keys.
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/window.h"
#include "platform/os/process.h"
#include "platform/dialogs/window_backend.h"
#include "robot.h"
#include "session/session.h"
#include "support/scratch_directory.h"
#include "support/small_survey.h"
#include "support/session_reset.h"

namespace kalv::platform::desktop {
namespace {

using test_support::click;
using test_support::control;
using test_support::desktop;
using test_support::shown;
using test_support::shown_dialog;
using test_support::type_into;

// SetUp writes this as ustats.run and the test compares the file with it at the end, so that a
// refused overwrite is shown to have left the contents alone.
constexpr const char* kKeptRunfile = "LISTDICT DICTIN=old.dic\r\n";

// The lines of a text that hold something, without CR and trailing blanks.
// (A command from the Command Screen spaces its heading as the terminal
// shows it, a line more than in batch.)
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With <= the text after the last newline is taken too. "a\r\n\nb" is cut into "a\r", "" and
    // "b" and gives {"a", "b"}; a text that ends in a newline yields one more empty piece, which
    // is dropped, and an empty text gives no lines.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Leading blanks stay, because listing_body looks for lines that begin with one.
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The body of a batch listing: from the files it used to the line before
// the citation.
std::vector<std::string> listing_body(const std::vector<std::string>& listing) {
    // Without a dictionary line both iterators are the end and the body is empty; without a
    // citation the body runs to the end of the listing. The caller has to check the size.
    const auto first = std::find_if(listing.begin(), listing.end(),
                                    [](const std::string& line) { return line.starts_with(" Using dictionary"); });
    const auto last = std::find_if(first, listing.end(),
                                   [](const std::string& line) { return line.starts_with(" Kalvenstat 0.1"); });
    return {first, last};
}

std::string output_text() { return desktop().frame().output()->toPlainText().toStdString(); }

// Finds a viewer by its contents, where viewer_of goes by the title. The steps also wait for
// nullptr here, as the sign that a viewer has gone.
ViewerWindow* viewer_holding(const std::string& text) {
    for (ViewerWindow* viewer : desktop().viewers())
        if (viewer->isVisible() && viewer->text().toStdString().find(text) != std::string::npos) return viewer;
    return nullptr;
}

// Null if the box is no message box or lacks that button. click() passes over null, so a wrong
// button shows up only when a later step is never reached.
QAbstractButton* box_button(QWidget* box, QMessageBox::StandardButton which) {
    auto* message_box = dynamic_cast<QMessageBox*>(box);
    return message_box != nullptr ? message_box->button(which) : nullptr;
}

bool box_says(const std::string& text) {
    auto* box = dynamic_cast<QMessageBox*>(shown(QStringLiteral("message-box")));
    return box != nullptr && box->text().toStdString().find(text) != std::string::npos;
}

// The names the chooser lists, once it has read the directory.
std::vector<std::string> listed_files(QWidget* chooser) {
    std::vector<std::string> names;
    // Qt's own file dialog gives its list this object name, and fileNameEdit to the field used
    // further down; a native chooser would have no such children.
    auto* view = chooser->findChild<QListView*>(QStringLiteral("listView"));
    if (view == nullptr || view->model() == nullptr) return names;
    // The model fills in the background, so an early call may return few names or none; the step
    // that uses this polls until enough are there.
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        names.push_back(view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
    // Sorted by bytes, whatever order the view shows: capitals come first, so "Other.DIC" stands
    // before "survey.dic".
    std::sort(names.begin(), names.end());
    return names;
}

class DesktopSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        write("survey.dic", test_support::kSurveyDictionary);
        write("survey.dat", test_support::kSurveyData);
        // The capital extension tests that the chooser's pattern ignores case, and notes.txt below
        // gives it something to leave out.
        write("Other.DIC", test_support::kSurveyDictionary);
        write("notes.txt", "not a dictionary\n");
        write("ustats.run", kKeptRunfile);
        // The steps type bare names such as "survey.dic", which are looked up in the current
        // directory. If this fails, the test body must not run, or it would work in the directory
        // the tests were started from.
        ASSERT_EQ(chdir(dir().c_str()), 0);
    }
    void TearDown() override {
        // Leaves the scratch directory while scratch_ still exists, since the fixture's members
        // are destroyed only after TearDown.
        ASSERT_EQ(chdir(previous_.c_str()), 0);
        close_window();
    }
    void write(const std::string& name, const std::string& text) {
        // Binary mode keeps "\r\n" as given. The stream is a temporary that closes at the end of
        // the statement, so the file is complete on return.
        std::ofstream(scratch_.file(name), std::ios::binary) << text;
    }
    // Expected paths are built as dir() + "survey.dic", so they count on a separator at the end of
    // this path.
    std::string dir() const { return scratch_.path(); }
    // `kalvenstat --window` until the robot quits it.
    void run_session() {
        char program[] = "kalvenstat";
        char window[] = "--window";
        // Laid out as main() gets it: writable strings and a closing null that the count of 2
        // leaves out.
        char* arguments[] = {program, window, nullptr};
        // Must come before run_session, which blocks until the session ends; the robot's timer
        // then fires inside the session's event loops. The patience for the first step counts from
        // here.
        robot_.start();
        EXPECT_EQ(session::run_session(2, arguments), 0);
        // An exit code of 0 would also come from a session that ended early; this shows that the
        // last step was reached.
        EXPECT_TRUE(robot_.done());
    }

    test_support::ScratchDirectory scratch_{"kalv-desktop"};
    // Taken when the fixture is constructed, before SetUp changes the directory.
    std::string previous_ = std::filesystem::current_path().string();
    test_support::Robot robot_;
};

// USTATS chosen, its files named (DATAIN filled in on entry), its dialog
// filled, its help read on F1; the run file saved (a name taken already is
// refused with No), the output saved and viewed; then USTATS again with
// its dictionary picked in the chooser, cancelled with Esc, and QUIT.
TEST_F(DesktopSessionTest, UstatsFromTheCommandScreenListsWhatItsSavedRunFileListsInBatch) {
    const auto ustats_chosen = [] {
        // The dialog is tested first because control() records a test failure on a null dialog,
        // and the robot asks this again at each poll.
        return shown_dialog(117) && control<QLineEdit>(shown_dialog(117), "1072-field")->text() == "USTATS";
    };
    std::string window_listing;
    // Handlers are tried before the steps, so a full page is stored and passed on before the next
    // step is looked at. They do not restart the patience clock.
    robot_.whenever([] { return desktop().frame().more_bar()->isVisible(); },
                    [&] {
                        // The page is stored before the click lets the output go on. The newline
                        // keeps its last line apart from the first of the next page; lines_of
                        // drops any blank line this makes.
                        window_listing += output_text() + "\n";
                        click(desktop().frame().findChild<QPushButton*>(QStringLiteral("more")));
                    });
    // Nothing runs yet: these calls only queue the steps. An action that opens a dialog may return
    // only after later steps have run, so each step looks its dialog up afresh, and the locals
    // captured by reference must outlive run_session.
    robot_
        .then("the Command Screen", [] { return shown_dialog(117); },
              [] { test_support::click_item(control<QListWidget>(shown_dialog(117), "1072-list"), "USTATS"); })
        .then("Assign Files for USTATS", [] { return shown_dialog(202); },
              [&] {
                  QWidget* files = shown_dialog(202);
                  type_into(control<QLineEdit>(files, 1115), "survey.dic");
                  auto* datain = control<QLineEdit>(files, 1061);
                  // Checked before the click, to show that typing DICTIN alone does not fill
                  // DATAIN.
                  EXPECT_EQ(datain->text(), "");
                  click(datain);   // entering DATAIN fills it in from DICTIN
                  EXPECT_EQ(datain->text(), "survey.dat");
                  click(control(files, 1));
              })
        .then("the Command Screen with USTATS chosen", ustats_chosen, [] { click(control(shown_dialog(117), 1)); })
        .then("the USTATS dialog", [] { return shown_dialog(161); },
              [] { QTest::keyClick(shown_dialog(161), Qt::Key_F1); })
        .then("its help page in the viewer", [] { return viewer_holding("USTATS") && shown_dialog(161); },
              [] {
                  ViewerWindow* viewer = viewer_holding("USTATS");
                  std::ifstream page(std::string(KALV_HELP_DIR) + "/USTATS.txt", std::ios::binary);
                  std::string expected((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
                  // The viewer's text is expected with bare line feeds, so the file's carriage
                  // returns go before the comparison.
                  std::erase(expected, '\r');
                  EXPECT_EQ(viewer->text().toStdString(), expected);
                  type_into(viewer->findChild<QLineEdit*>(QStringLiteral("viewer-find")), "NDEC");
                  QTest::keyClick(viewer->findChild<QLineEdit*>(QStringLiteral("viewer-find")), Qt::Key_Return);
                  EXPECT_EQ(viewer->findChild<QPlainTextEdit*>()->textCursor().selectedText(), "NDEC");
                  // Sent to the viewer, not to the dialog: Esc has to close the help page and
                  // leave the USTATS dialog open, which the next step waits for.
                  QTest::keyClick(viewer, Qt::Key_Escape);
                  EXPECT_FALSE(viewer->isVisible());
              })
        .then("the USTATS dialog again", [] { return shown_dialog(161) && !viewer_holding("USTATS"); },
              [] {
                  QWidget* ustats = shown_dialog(161);
                  // These two entries come back in the saved run file as "VARS=V1,V2 NDEC=4".
                  type_into(control<QLineEdit>(ustats, 1129), "V1,V2");
                  type_into(control<QLineEdit>(ustats, 1220), "4");
                  click(control(ustats, 1));
              })
        .then("the end of USTATS", [] { return shown_dialog(211); },
              [&] {
                  QWidget* end = shown_dialog(211);
                  EXPECT_TRUE(control<QLabel>(end, 1580)->text().startsWith("Normal termination of USTATS"));
                  // The last page, which has no More bar to trigger the handler; the full pages
                  // before it are already stored.
                  window_listing += output_text();
                  // Both are clicked before the dialog is left with control 1; the names of the
                  // run file and of the output are then asked for in turn.
                  click(control(end, 1578));
                  click(control(end, 1581));
                  click(control(end, 1));
              })
        .then("the run file's name", [] { return shown_dialog(208); },
              [] {
                  QWidget* name = shown_dialog(208);
                  EXPECT_EQ(control<QLineEdit>(name, 1550)->text(), "USTATS.RUN");
                  // The file on disk is in small letters. Where file names are case-sensitive, the
                  // proposed USTATS.RUN would not clash with it and the overwrite question would
                  // not come.
                  type_into(control<QLineEdit>(name, 1550), "ustats.run");
                  click(control(name, 1));
              })
        .then("the question whether to overwrite ustats.run", [] { return box_says("Do you want to overwrite it?"); },
              [] { click(box_button(shown(QStringLiteral("message-box")), QMessageBox::No)); })
        .then("another name for the run file", [] { return shown_dialog(208) || shown_dialog(199); },
              [] {
                  // The name may be asked for again in either dialog; both are handled through
                  // field 1550 and control 1.
                  QWidget* name = shown_dialog(208) != nullptr ? shown_dialog(208) : shown_dialog(199);
                  type_into(control<QLineEdit>(name, 1550), "ustats2.run");
                  click(control(name, 1));
              })
        .then("RUNFILE saved", [] { return box_says("RUNFILE saved"); },
              [] { click(box_button(shown(QStringLiteral("message-box")), QMessageBox::Ok)); })
        .then("the output's name", [] { return shown_dialog(208); },
              [] { click(control(shown_dialog(208), 1)); })
        .then("Output saved", [] { return box_says("Output saved as text file."); },
              [] { click(box_button(shown(QStringLiteral("message-box")), QMessageBox::Ok)); })
        .then("the Command Screen after USTATS", [] { return shown_dialog(117); },
              [] { click(control(shown_dialog(117), 1127)); })
        .then("the View File box", [] { return shown_dialog(200); },
              [] {
                  // No file of this name is written by the fixture; the word brings up the last
                  // output, as the next step checks.
                  type_into(control<QLineEdit>(shown_dialog(200), 1115), "CURRENT");
                  click(control(shown_dialog(200), 1));
              })
        .then("the last output in the viewer", [] { return viewer_holding("Sex of respondent") && shown_dialog(117); },
              [] {
                  ViewerWindow* viewer = viewer_holding("Sex of respondent");
                  EXPECT_NE(viewer->text().toStdString().find("Using data file"), std::string::npos);
                  viewer->close();
              })
        .then("the Command Screen once more", [] { return shown_dialog(117) && !viewer_holding("Sex of respondent"); },
              [] { test_support::click_item(control<QListWidget>(shown_dialog(117), "1072-list"), "USTATS"); })
        .then("Assign Files with the files of before", [] { return shown_dialog(202); },
              [&] {
                  EXPECT_EQ(control<QLineEdit>(shown_dialog(202), 1061)->text(), "survey.dat");
                  click(control(shown_dialog(202), 1540));
              })
        .then("the chooser with the dictionaries",
              [] {
                  QWidget* chooser = shown(QStringLiteral("file-chooser"));
                  // At least two, not exactly two: a file listed by mistake then fails the
                  // comparison below at once instead of letting the robot's patience run out.
                  return chooser != nullptr && listed_files(chooser).size() >= 2;
              },
              [] {
                  QWidget* chooser = shown(QStringLiteral("file-chooser"));
                  // *.DI? in any case; nothing else.
                  EXPECT_EQ(listed_files(chooser), (std::vector<std::string>{"Other.DIC", "survey.dic"}));
                  auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  type_into(name, "Other.DIC");
                  QTest::keyClick(name, Qt::Key_Return);
              })
        .then("Assign Files with the file picked",
              [&] { return shown_dialog(202) && control<QLineEdit>(shown_dialog(202), 1115)->text() != "survey.dic"; },
              [&] {
                  // The chooser's pick arrives as a full path, where the first round typed a bare
                  // name.
                  EXPECT_EQ(control<QLineEdit>(shown_dialog(202), 1115)->text().toStdString(), dir() + "Other.DIC");
                  click(control(shown_dialog(202), 1));
              })
        .then("the Command Screen to run USTATS again", ustats_chosen,
              [] { click(control(shown_dialog(117), 1)); })
        .then("the USTATS dialog, to be cancelled", [] { return shown_dialog(161); },
              [] { QTest::keyClick(shown_dialog(161), Qt::Key_Escape); })
        .then("USTATS cancelled", [] { return shown_dialog(211); },
              [] {
                  EXPECT_EQ(control<QLabel>(shown_dialog(211), 1580)->text(), "USTATS cancelled by user");
                  click(control(shown_dialog(211), 1));
              })
        .then("the Command Screen, to quit", [] { return shown_dialog(117); },
              [] { click(control(shown_dialog(117), 1007)); });
    // All the steps above run inside this call; what follows checks the files they left behind.
    run_session();

    EXPECT_EQ(test_support::read_file(scratch_.file("ustats.run")), kKeptRunfile);
    const std::vector<std::string> saved = test_support::read_records(scratch_.file("ustats2.run"));
    // The names were typed bare but are saved with their full paths.
    EXPECT_EQ(saved, (std::vector<std::string>{"USTATS DICTIN=" + dir() + "survey.dic DATAIN=" + dir() + "survey.dat",
                                               "", "VARS=V1,V2 NDEC=4"}));
    // The output's name was accepted as proposed, so this is the default name.
    EXPECT_TRUE(std::filesystem::exists(scratch_.file("USTATS_survey.PRT")));

    EXPECT_EQ(run_program_and_wait({KALVENSTAT_BINARY, scratch_.file("ustats2.run"), scratch_.file("batch.lst")}), 0);
    const std::vector<std::string> body = listing_body(lines_of(test_support::read_file(scratch_.file("batch.lst"))));
    // std::search finds an empty sequence at the very start, so an empty body would let the
    // comparison below pass without comparing anything.
    ASSERT_GT(body.size(), 5u);
    const std::vector<std::string> shown_lines = lines_of(window_listing);
    // The body must appear as one unbroken run of lines, so a line lost, repeated or moved where
    // pages join fails here. Headings and citation lie outside the body and may differ.
    EXPECT_NE(std::search(shown_lines.begin(), shown_lines.end(), body.begin(), body.end()), shown_lines.end())
        << "the window showed:\n" << window_listing << "\nthe batch run's body:\n" << testing::PrintToString(body);
}

}  // namespace
}  // namespace kalv::platform::desktop
