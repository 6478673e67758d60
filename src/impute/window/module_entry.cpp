// The module's entry: the window opens only where its display and Qt's
// platform answer, tried first as kalvenstat's window tries them (Qt would
// end the program otherwise).
#include "impute/window/shell_window.h"
#include "platform/desktop/display_check.h"

namespace impute::window {
namespace {

int open_shell_window(const shell::ShellServices& services, std::string& problem) {
    problem = kalv::platform::desktop::unreachable_display();
    if (problem.empty()) problem = kalv::platform::desktop::platform_cannot_start();
    if (!problem.empty()) return -1;
    return show_shell_window(services, problem);
}

}  // namespace
}  // namespace impute::window

extern "C" __attribute__((visibility("default"))) impute::shell::WindowShell impute_window_shell() {
    return impute::window::open_shell_window;
}
