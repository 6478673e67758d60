// How the window is opened: by the program through the module's entry, or
// by the desktop tests through offer_window.
#include "platform/desktop/desktop.h"
#include "platform/desktop/window.h"
#include "platform/dialogs/window_backend.h"

namespace kalv::platform::desktop {
namespace {

std::unique_ptr<WindowBackend> open_desktop_window(std::string& problem) {
    problem = unreachable_display();
    if (problem.empty()) problem = platform_cannot_start();
    if (!problem.empty()) return nullptr;
    return std::make_unique<DesktopBackend>();
}

}  // namespace

void offer_window() { offer_window_factory(open_desktop_window); }

}  // namespace kalv::platform::desktop

extern "C" __attribute__((visibility("default"))) kalv::platform::WindowFactory kalv_window_factory() {
    return kalv::platform::desktop::open_desktop_window;
}
