// Writes PNG pictures of the Command Screen and five command dialogs as the
// desktop window shows them, drawn offscreen (no display needed), for the
// README:
//   desktop_screenshots DIRECTORY
// tools/screenshots.sh builds and runs it into docs/screenshots/.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>
#include <utility>

#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/desktop/desktop.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/files.h"
#include "session/command_screen.h"
#include "support/offscreen_screen.h"

namespace {

// The dialog shown next is drawn into FILE and then cancelled.
void picture_next_dialog(const QString& file) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, file] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog->grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    timer->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    kalv::test_support::use_offscreen_screen(1280, 800);
    kalv::test_support::quiet_offscreen_notes();
    QApplication application(argc, argv);
    kalv::platform::desktop::offer_window();
    if (kalv::platform::open_window() != kalv::platform::WindowOpening::Opened) return 1;
    // A user's data directory, the same on every machine that draws the pictures.
    kalv::core::session_settings().DataDirectory = "/home/user/survey/";
    kalv::core::session_state().ProgramDirectory = kalv::platform::program_directory();

    picture_next_dialog(directory + QStringLiteral("command-screen.png"));
    kalv::session::show_command_screen();

    const std::pair<int, const char*> dialogs[] = {
        {161, "ustats"}, {175, "tables"}, {206, "regression"}, {192, "factor-analysis"}, {179, "cluster"},
    };
    for (const auto& [number, name] : dialogs) {
        kalv::platform::Dialog dialog(number);
        picture_next_dialog(directory + QString::fromLatin1(name) + QStringLiteral(".png"));
        dialog.show();
    }
    kalv::platform::close_window();
    return 0;
}
