// Every dialog definition, laid out by the desktop window.
#include "platform/desktop/dialog_window.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/window.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "platform/terminal/output_window.h"
#include "resources/dialog_definition.h"
#include "resources/session_controls.h"
#include "robot.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

namespace kalv::platform::desktop {
namespace {

using namespace resources::command_screen;

using resources::ControlKind;

bool is_field(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::Combo || kind == ControlKind::List;
}

// Where a widget lies in `space` (the scrolled content, or the dialog).
QRect placed(const QWidget* widget, const QWidget* space) {
    return QRect(widget->mapTo(space, QPoint(0, 0)), widget->size());
}

// Lists and combo boxes hold what the program puts there: a few items, the
// Command Screen's 46 commands.
std::size_t items_shown(int dialog, int control) { return dialog == kCommandScreenDialog && control == kCommandList ? 46 : 3; }

// A caption without its accelerator marks, as Qt draws it.
QString drawn(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The text of a label, a button, a box or a group's title fits its widget at
// the widget's font: a line that does not wrap is not wider than the room
// the widget gives it, a wrapped text has the height it needs.
void expect_text_fits(const QWidget* widget) {
    if (const auto* label = dynamic_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty()) return;
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "cut: " << label->text().toStdString();
            return;
        }
        int widest = 0;
        for (const QString& line : drawn(label->text()).split(QLatin1Char('\n')))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        EXPECT_GE(label->contentsRect().width(), widest) << "cut: " << label->text().toStdString();
    } else if (const auto* button = dynamic_cast<const QAbstractButton*>(widget)) {
        // The size a button asks for is its measured caption and its frame.
        EXPECT_GE(button->width(), button->sizeHint().width()) << "cut: " << button->text().toStdString();
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(drawn(button->text())))
            << "cut: " << button->text().toStdString();
    } else if (const auto* box = dynamic_cast<const QGroupBox*>(widget)) {
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(drawn(box->title())))
            << "cut: " << box->title().toStdString();
    }
}

TEST(DialogLayout, EveryDefinitionShowsItsControlsLabelledApartAndWithinADesktopScreen) {
    int dialogs = 0;
    for (int number = 1; number < 10000; ++number) {
        const resources::DialogDefinition* definition = resources::find_dialog_definition(number);
        if (definition == nullptr) continue;
        ++dialogs;
        SCOPED_TRACE("dialog " + std::to_string(number) + " (" + std::string(definition->title) + ")");
        // Texts the program puts into numbered labels: a long one and a short
        // one (a box whose message is shorter than its check boxes).
        for (const char* message : {"Normal termination of FACTOR_ANALYSIS", "QUIT"}) {
        SCOPED_TRACE(message);
        Dialog dialog(number);
        for (const resources::ControlDefinition& control : definition->controls) {
            if (control.kind != ControlKind::List && control.kind != ControlKind::Combo) continue;
            std::vector<std::string> items;
            for (std::size_t k = 0; k < items_shown(number, control.id); ++k)
                items.push_back("Item " + std::to_string(k));
            dialog.set_items(control.id, items);
        }
        for (const resources::ControlDefinition& control : definition->controls)
            if (control.kind == ControlKind::Label && control.id != -1 && control.text.empty())
                dialog.set_text(control.id, message);
        DialogDriver driver = dialog.driver();
        DialogWindow window(driver, nullptr);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();   // the layout's last pass

        EXPECT_LE(window.frameGeometry().width(), 1280);
        EXPECT_LE(window.frameGeometry().height(), 800);
        const auto* scroll = window.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // Long dialogs scroll down; none is cut at the side.
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        const QWidget* content = window.scrolled_content();

        std::vector<const QWidget*> shown;   // controls and labels, each once
        for (int i = 0; i < driver.count(); ++i) {
            const resources::ControlDefinition& control = driver.control(i);
            SCOPED_TRACE("control " + std::to_string(control.id) + " \"" + std::string(control.text) + "\"");
            const QWidget* widget = window.control_widget(i);
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(widget->isVisible());
            if (control.kind != ControlKind::Label) {
                EXPECT_FALSE(widget->size().isEmpty());
            }
            if (control.id != -1) {
                EXPECT_EQ(window.findChild<QWidget*>(QString::number(control.id)), widget);
            }
            shown.push_back(widget);
            expect_text_fits(widget);
            if (!is_field(control.kind)) continue;
            expect_text_fits(window.label_widget(i));
            const QWidget* label = window.label_widget(i);
            ASSERT_NE(label, nullptr) << "a field without its label";
            EXPECT_TRUE(label->isVisible());
            const QRect field_place = placed(widget, content);
            const QRect label_place = placed(label, content);
            EXPECT_TRUE(label_place.right() < field_place.left() || label_place.bottom() < field_place.top())
                << "the label is neither beside nor above its field";
            shown.push_back(label);
        }
        std::sort(shown.begin(), shown.end());
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        // A box that holds radio buttons is not laid over them.
        std::erase_if(shown, [&](const QWidget* widget) {
            return std::any_of(shown.begin(), shown.end(),
                               [&](const QWidget* other) { return other != widget && widget->isAncestorOf(other); });
        });
        const QRect viewport = placed(scroll->viewport(), &window);
        for (std::size_t a = 0; a < shown.size(); ++a) {
            const bool a_scrolls = content->isAncestorOf(shown[a]);
            if (!a_scrolls) {
                EXPECT_FALSE(placed(shown[a], &window).intersects(viewport)) << "a button over the fields";
            }
            for (std::size_t b = a + 1; b < shown.size(); ++b) {
                if (a_scrolls != content->isAncestorOf(shown[b])) continue;
                const QWidget* space = a_scrolls ? content : static_cast<const QWidget*>(&window);
                EXPECT_FALSE(placed(shown[a], space).intersects(placed(shown[b], space)))
                    << shown[a]->objectName().toStdString() << " and " << shown[b]->objectName().toStdString()
                    << " overlap";
            }
        }
        }
    }
    EXPECT_GE(dialogs, 66);
}

class WindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        ASSERT_EQ(open_window(), WindowOpening::Opened);
    }
    void TearDown() override { close_window(); }
};

// Every shape of message box: each icon and set of buttons, with a short
// message, a long line and more lines than the screen holds. The box stays on
// the screen, its text is whole (wrapped between words) and a long one scrolls.
TEST_F(WindowLayoutTest, EveryMessageBoxShowsItsWholeTextWithinTheScreen) {
    std::string many_lines;
    for (int line = 1; line <= 80; ++line) many_lines += "Line " + std::to_string(line) + " of a long message\n";
    const std::string texts[] = {
        "RUNFILE saved",
        "Can't use CSV file here. If you want a CSV file, let output go to the screen and save it at end of the run.",
        "/home/someone/projects/a survey of many waves/with a long folder name/survey.dic\nThe path does not exist.",
        many_lines,
    };
    const BoxIcon icons[] = {BoxIcon::None, BoxIcon::Information, BoxIcon::Warning, BoxIcon::Error, BoxIcon::Question};
    for (const BoxIcon icon : icons) {
        for (const BoxButtons buttons : {BoxButtons::Ok, BoxButtons::OkCancel, BoxButtons::YesNo}) {
            for (const std::string& text : texts) {
                SCOPED_TRACE(text.substr(0, 40) + " icon " + std::to_string(static_cast<int>(icon)) + " buttons " +
                             std::to_string(static_cast<int>(buttons)));
                test_support::Robot robot;
                robot.then("the box", [] { return test_support::shown(QStringLiteral("message-box")); }, [&] {
                    auto* box = dynamic_cast<QMessageBox*>(test_support::shown(QStringLiteral("message-box")));
                    EXPECT_LE(box->frameGeometry().height(), 800);
                    EXPECT_LE(box->frameGeometry().width(), 1280);
                    auto* scroll = box->findChild<QScrollArea*>(QStringLiteral("message-scroll"));
                    EXPECT_EQ(scroll != nullptr, &text == &texts[3]) << "only the long message scrolls";
                    auto* label = scroll != nullptr ? box->findChild<QLabel*>(QStringLiteral("message-text"))
                                                    : box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                    ASSERT_NE(label, nullptr);
                    EXPECT_EQ(label->text(), box->text());
                    if (scroll != nullptr) {
                        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
                        EXPECT_GE(scroll->viewport()->width(), label->width());
                    }
                    expect_text_fits(label);
                    for (const QAbstractButton* button : box->buttons()) expect_text_fits(button);
                    QTest::keyClick(box, Qt::Key_Escape);
                });
                robot.start();
                message_box("Kalvenstat", text, icon, buttons);
                EXPECT_TRUE(robot.done());
            }
        }
    }
}

// A file field too narrow for its path shows it elided in the middle, the
// whole path as its tool tip; in the field the whole path is edited.
TEST_F(WindowLayoutTest, ALongPathIsElidedInTheMiddleWithTheWholePathAsToolTip) {
    const std::string path = "/home/someone/projects/a survey of many waves/with a long folder name/survey.dic";
    Dialog dialog(200);
    dialog.set_text(1115, path);
    dialog.set_text(1062, "DICTIN");
    dialog.set_text(1114, "/home/someone/");
    test_support::Robot robot;
    robot.then("Assign File", [] { return test_support::shown_dialog(200); }, [&] {
        QWidget* window = test_support::shown_dialog(200);
        auto* field = test_support::control<FieldEdit>(window, 1115);
        test_support::control(window, 2)->setFocus();
        const QString shown_text = field->shown_text();
        EXPECT_NE(shown_text, field->text());
        EXPECT_TRUE(shown_text.startsWith(QStringLiteral("/home/")));
        EXPECT_TRUE(shown_text.endsWith(QStringLiteral(".dic")));
        EXPECT_TRUE(shown_text.contains(QChar(0x2026)));
        EXPECT_LE(field->fontMetrics().horizontalAdvance(shown_text), field->width());
        EXPECT_EQ(field->toolTip().toStdString(), path);
        field->setFocus();
        EXPECT_EQ(field->shown_text().toStdString(), path);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    robot.start();
    EXPECT_EQ(dialog.show(), kCancel);
    EXPECT_TRUE(robot.done());
}

// The chooser's Size, Type and Date columns show their texts whole.
TEST_F(WindowLayoutTest, TheFileChoosersColumnsShowTheirTextsWhole) {
    test_support::ScratchDirectory folder("kalv-chooser-columns");
    std::ofstream(folder.file("survey.dic")) << std::string(492, 'x');
    std::ofstream(folder.file("a rather long data file name.dat")) << std::string(123456, 'x');
    constexpr FileFilter kFilters[] = {{"ALL FILES", "*.*"}};
    const FileChoice choice{"ASSIGN FILES", folder.path(), kFilters, 0, "TXT"};
    test_support::Robot robot;
    const auto loaded = [] {
        auto* chooser = dynamic_cast<QFileDialog*>(test_support::shown(QStringLiteral("file-chooser")));
        if (chooser == nullptr) return false;
        auto* tree = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
        return tree != nullptr && tree->model()->rowCount(tree->rootIndex()) == 2;
    };
    robot.then("the chooser", [] { return test_support::shown(QStringLiteral("file-chooser")); }, [] {
             dynamic_cast<QFileDialog*>(test_support::shown(QStringLiteral("file-chooser")))
                 ->setViewMode(QFileDialog::Detail);
         })
        .then("its files", loaded, [] {
            QWidget* chooser = test_support::shown(QStringLiteral("file-chooser"));
            auto* tree = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
            QTest::qWait(50);   // the sizes and dates arrive after the names
            for (int row = 0; row < 2; ++row) {
                for (int column = 1; column < 4; ++column) {
                    const QModelIndex cell = tree->model()->index(row, column, tree->rootIndex());
                    const QString text = cell.data().toString();
                    SCOPED_TRACE(text.toStdString());
                    EXPECT_GE(tree->visualRect(cell).width(), tree->fontMetrics().horizontalAdvance(text));
                    EXPECT_GE(tree->header()->sectionSize(column),
                              tree->header()->fontMetrics().horizontalAdvance(
                                  tree->model()->headerData(column, Qt::Horizontal).toString()));
                }
            }
            EXPECT_LE(chooser->frameGeometry().right(), 1280);
            QTest::keyClick(chooser, Qt::Key_Escape);
        });
    robot.start();
    std::string chosen;
    EXPECT_TRUE(choose_file_in_window(choice, chosen));
    EXPECT_TRUE(robot.done());
}

// A listing's line as wide as the window says it holds (the page number at
// its right end) is shown whole, also once the scroll bar is there.
TEST_F(WindowLayoutTest, ALineAsWideAsTheOutputWindowSaysIsShownWhole) {
    QPlainTextEdit* output = test_support::desktop().frame().output();
    const int columns = output_window().columns();
    const std::string line(static_cast<std::size_t>(columns), 'M');
    for (int count = 0; count < 200; ++count) output_window().write_line(line);
    QCoreApplication::processEvents();
    ASSERT_TRUE(output->verticalScrollBar()->isVisible());
    const int text_width = output->fontMetrics().horizontalAdvance(QString(columns, QLatin1Char('M')));
    EXPECT_LE(text_width + 2 * output->document()->documentMargin(), output->viewport()->width());
    EXPECT_FALSE(output->horizontalScrollBar()->isVisible());
}

}  // namespace
}  // namespace kalv::platform::desktop
