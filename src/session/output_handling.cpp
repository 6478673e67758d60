#include "session/output_handling.h"

#include "core/batch_stop.h"
#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/output_window.h"

#include <algorithm>

namespace kalv::session {
namespace {

constexpr int kMinimumPageWidth = 60;
constexpr int kMaximumPageWidth = 256;
constexpr int kWindowRowsBeyondPage = 6;

std::string_view last_component(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void configure_output_window(const std::string& title, int& page_width, int& page_length,
                             int background, int foreground) {
    platform::OutputWindow& window = platform::output_window();
    if (page_width >= 0) page_width = std::max(page_width, kMinimumPageWidth);
    // A terminal cannot be resized from here: what was left to the window
    // takes the terminal's size.
    if (page_length < 0) page_length = window.rows() - kWindowRowsBeyondPage;
    if (page_width < 0) page_width = std::min(window.columns(), kMaximumPageWidth);
    window.set_title(title.substr(0, 80));
    window.set_colours(foreground, background);
    window.clear();
}

bool assign_print_output(const std::string& given, int unit) {
    core::ListingState& listing = core::listing_state();
    std::string name(core::trim(given));
    // SCREEN is the whole name the user typed, never part of a file name.
    if (core::equal_ignoring_case(last_component(name), "SCREEN")) {
        core::finish_print_file();
        listing.OutputUnit = core::kWindowUnit;
        return true;
    }
    if (!name.empty() && name.back() == ':') name.pop_back();
    bool append = false;
    if (name.size() > 8 && core::ends_with_ignoring_case(name, "(APPEND)")) {
        append = true;
        name.resize(name.size() - 8);
    }
    const std::string& directory = core::session_settings().DataDirectory;
    const std::string path =
        !directory.empty() && !platform::is_absolute_path(name) ? directory + name : name;
    core::finish_print_file();
    if (name.empty() || !core::open_print_file(path, append)) {
        platform::message_box("Error", "SPRINT assignment " + given + " failed",
                              platform::BoxIcon::Information, platform::BoxButtons::Ok);
        return false;
    }
    listing.OutputUnit = unit;
    core::shared_text().AuxFileNameText = name;
    return true;
}

void view_output_file() {}

void save_command_output(int) {}

}  // namespace kalv::session
