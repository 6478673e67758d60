// Qt ends the program (abort) when none of its platforms can open a display,
// the platform it is asked for can't be loaded, or it has no screen for a
// window, so these are tried here first, before the program makes Qt's
// application object.
#include "platform/desktop/display_check.h"

#include <QApplication>
#include <QWidget>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::platform::desktop {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The platforms Qt tries, in its order: QT_QPA_PLATFORM's list, else
// Wayland in a Wayland session and then X.
std::vector<std::string> platforms_tried() {
    std::vector<std::string> names;
    const std::string chosen = environment("QT_QPA_PLATFORM");
    if (chosen.empty()) {
        if (!environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland")
            names.emplace_back("wayland");
        names.emplace_back("xcb");
        return names;
    }
    std::size_t start = 0;
    while (start <= chosen.size()) {
        std::size_t end = chosen.find(';', start);
        if (end == std::string::npos) end = chosen.size();
        if (end > start) names.push_back(chosen.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool x_display_opens() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

// The compositor's socket, where a Wayland client connects.
std::string wayland_socket() {
    std::string name = environment("WAYLAND_DISPLAY");
    if (name.empty()) name = "wayland-0";
    if (name.starts_with('/')) return name;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + "/" + name;
}

bool wayland_display_opens() {
    const std::string path = wayland_socket();
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_fd < 0) return false;
    const bool opened = connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(socket_fd);
    return opened;
}

// "DISPLAY=:99", or "DISPLAY is not set": the user's own words to look for.
std::string variable_named(const char* variable) {
    const std::string value = environment(variable);
    return value.empty() ? std::string(variable) + " is not set" : std::string(variable) + "=" + value;
}

// A child that starts Qt ends here instead of aborting.
void leave_on_fatal_message(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) _exit(1);
}

}  // namespace

std::string unreachable_display() {
    bool tried_x = false;
    bool tried_wayland = false;
    for (const std::string& platform : platforms_tried()) {
        if (platform.starts_with("xcb")) {
            if (x_display_opens()) return {};
            tried_x = true;
        } else if (platform.starts_with("wayland")) {
            if (wayland_display_opens()) return {};
            tried_wayland = true;
        } else {
            // offscreen, vnc, eglfs, ...: no display server to reach.
            return {};
        }
    }
    // The display of each variable that is set; of the one tried when
    // neither is.
    const bool x_named = !environment("DISPLAY").empty();
    const bool wayland_named = !environment("WAYLAND_DISPLAY").empty();
    struct Display {
        std::string variable;
        const char* kind;
    };
    std::vector<Display> displays;
    if (tried_wayland && (wayland_named || !tried_x || !x_named))
        displays.push_back({variable_named("WAYLAND_DISPLAY"), "the Wayland display"});
    if (tried_x && (x_named || !tried_wayland || !wayland_named))
        displays.push_back({variable_named("DISPLAY"), "the display"});
    if (displays.size() == 1) return displays[0].variable + ": " + displays[0].kind + " cannot be opened";
    if (displays.size() == 2)
        return displays[0].variable + " and " + displays[1].variable + ": neither " + displays[0].kind + " nor " +
               displays[1].kind + " can be opened";
    return "no platform for the window";
}

std::string platform_cannot_start() {
    if (QCoreApplication::instance() != nullptr) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    // Without a child to try it in, Qt is tried here, as it always was.
    if (child < 0) return {};
    if (child == 0) {
        // Qt's own lines about the failure are not the user's business: the
        // program says it in one line.
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        qInstallMessageHandler(leave_on_fatal_message);
        static int argument_count = 1;
        static char name[] = "kalvenstat";
        static char* arguments[] = {name, nullptr};
        const QApplication trial(argument_count, arguments);
        // A platform may start without a screen (linuxfb without a frame
        // buffer): Qt then aborts at the first window, so one is made here.
        if (QGuiApplication::primaryScreen() == nullptr) _exit(1);
        QWidget probe;
        probe.winId();
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    const std::string chosen = environment("QT_QPA_PLATFORM");
    if (!chosen.empty()) return "Qt cannot start the window's platform \"" + chosen + "\" (QT_QPA_PLATFORM)";
    return "Qt cannot start the window's platform \"" + platforms_tried().front() + "\"";
}

}  // namespace kalv::platform::desktop
