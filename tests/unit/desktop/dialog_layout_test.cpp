// Every dialog definition, laid out by the desktop window.
#include "platform/desktop/dialog_window.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogs/dialog.h"
#include "resources/dialog_definition.h"

namespace kalv::platform::desktop {
namespace {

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
std::size_t items_shown(int dialog, int control) { return dialog == 117 && control == 1072 ? 46 : 3; }

TEST(DialogLayout, EveryDefinitionShowsItsControlsLabelledApartAndWithinADesktopScreen) {
    int dialogs = 0;
    for (int number = 1; number < 10000; ++number) {
        const resources::DialogDefinition* definition = resources::find_dialog_definition(number);
        if (definition == nullptr) continue;
        ++dialogs;
        SCOPED_TRACE("dialog " + std::to_string(number) + " (" + std::string(definition->title) + ")");
        Dialog dialog(number);
        for (const resources::ControlDefinition& control : definition->controls) {
            if (control.kind != ControlKind::List && control.kind != ControlKind::Combo) continue;
            std::vector<std::string> items;
            for (std::size_t k = 0; k < items_shown(number, control.id); ++k)
                items.push_back("Item " + std::to_string(k));
            dialog.set_items(control.id, items);
        }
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
            if (!is_field(control.kind)) continue;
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
    EXPECT_GE(dialogs, 66);
}

}  // namespace
}  // namespace kalv::platform::desktop
