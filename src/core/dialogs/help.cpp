/*
 * Finds a topic's text page under the program directory and puts it in front of the user. The
 * desktop window's viewer gets the first chance; when it declines, an external pager runs in the
 * terminal, provided input comes from one. A missing page or a missing terminal ends in an
 * information box instead.
 */
#include "core/dialogs/help.h"

#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

// The words of $PAGER, then less, then more: the first that starts shows the page.
void run_pager(const std::string& path) {
    std::vector<std::vector<std::string>> viewers;
    if (std::vector<std::string> pager = platform::environment_command("PAGER"); !pager.empty())
        viewers.push_back(std::move(pager));
    viewers.push_back({"less"});
    viewers.push_back({"more"});
    for (std::vector<std::string>& argv : viewers) {
        argv.push_back(path);
        // A negative result means the viewer did not start, so the next one is tried; when none
        // starts, the page is silently not shown.
        if (platform::run_program_and_wait(argv) >= 0) return;
    }
}

}  // namespace

void show_help_topic(std::string_view topic) {
    const std::string name(trim(topic));
    const std::string path =
        platform::resolve_existing_path(session_state().ProgramDirectory + "help/" + name + ".txt");
    // An empty topic would give the path help/.txt, so the name is tested as well as the file.
    if (name.empty() || !platform::file_exists(path)) {
        platform::message_box("Help", "No help page for " + name, platform::BoxIcon::Information,
                              platform::BoxButtons::Ok);
        return;
    }
    if (platform::view_in_window(path, name)) return;
    // The pager shares the terminal; without one there is nobody to read it.
    if (platform::input_source() != platform::InputSource::Terminal) {
        platform::message_box("Help", "A viewer needs a terminal", platform::BoxIcon::Information,
                              platform::BoxButtons::Ok);
        return;
    }
    run_pager(path);
}

}  // namespace kalv::core
