// The display is tried before Qt starts: the platforms Qt would try, in its
// order, against servers that answer or not.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/desktop/desktop.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"

namespace kalv::platform::desktop {
namespace {

std::string display_without_server() {
    for (int number = 99;; ++number)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
            return ":" + std::to_string(number);
}

// A socket that accepts connections, as a Wayland compositor's does.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
    }
    ~ListeningSocket() { close(fd_); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

private:
    int fd_ = -1;
};

TEST(DisplayCheck, TheDisplayQtWouldUseIsTriedFirst) {
    test_support::ScratchDirectory scratch("kalv-display");
    const std::string compositor = scratch.file("wayland-test");
    const ListeningSocket listening(compositor);
    const std::string x = display_without_server();
    const std::string gone = scratch.file("wayland-gone");
    struct Case {
        const char* platform;   // QT_QPA_PLATFORM
        std::string display;    // DISPLAY
        std::string wayland;    // WAYLAND_DISPLAY
        std::string problem;    // expected
    };
    const Case cases[] = {
        {nullptr, x, "", "DISPLAY=" + x + ": the display cannot be opened"},
        {"xcb", "", "", "DISPLAY is not set: the display cannot be opened"},
        {"offscreen", x, "", ""},                     // no server to reach
        {"wayland", x, gone, "WAYLAND_DISPLAY=" + gone + ": the Wayland display cannot be opened"},
        {nullptr, x, compositor, ""},                 // a Wayland session is tried first
        {"wayland;xcb", x, gone,
         "WAYLAND_DISPLAY=" + gone + " and DISPLAY=" + x + ": neither the Wayland display nor the display can be opened"},
        // The variable that is set is named, not the one that is not.
        {nullptr, "", gone, "WAYLAND_DISPLAY=" + gone + ": the Wayland display cannot be opened"},
        {nullptr, x, gone,
         "WAYLAND_DISPLAY=" + gone + " and DISPLAY=" + x + ": neither the Wayland display nor the display can be opened"},
        {"xcb;offscreen", x, "", ""},                 // Qt goes on to the next
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform ? c.platform : "(no QT_QPA_PLATFORM)") + " DISPLAY=" + c.display +
                     " WAYLAND_DISPLAY=" + c.wayland);
        const test_support::ScopedEnvironment platform("QT_QPA_PLATFORM", c.platform);
        const test_support::ScopedEnvironment display("DISPLAY", c.display.empty() ? nullptr : c.display.c_str());
        const test_support::ScopedEnvironment wayland("WAYLAND_DISPLAY",
                                                      c.wayland.empty() ? nullptr : c.wayland.c_str());
        const test_support::ScopedEnvironment session("XDG_SESSION_TYPE", nullptr);
        EXPECT_EQ(unreachable_display(), c.problem);
    }
}

}  // namespace
}  // namespace kalv::platform::desktop
