// Qt without a display: the offscreen platform on a screen of a desktop's
// size (its configuration file is written beside the program). Called before
// the QApplication is made; a platform the caller chose in QT_QPA_PLATFORM
// wins, except "offscreen" alone (as CI often sets it), which gets the
// screen too: its own is smaller than the tests' desktop.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <string>

namespace kalv::test_support {

inline void use_offscreen_screen(int width, int height) {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (!chosen.isEmpty() && chosen != "offscreen") return;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::string config = (program.parent_path() / "offscreen-screen.json").string();
    // Tests run side by side and each writes the file: written whole under a
    // name of its own and renamed into place, so that no test reads it half
    // written.
    const std::string written = config + "." + std::to_string(QCoreApplication::applicationPid());
    std::ofstream(written) << R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": )" << width
                           << R"(, "height": )" << height
                           << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})" << '\n';
    std::filesystem::rename(written, config);
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config));
}

// The offscreen platform's notes on what it cannot do are left out.
inline void quiet_offscreen_notes() {
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("This plugin does not support")) ||
            message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
            return;
        previous(type, context, message);
    });
}

}  // namespace kalv::test_support
