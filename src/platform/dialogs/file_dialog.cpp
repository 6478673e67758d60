#include "platform/dialogs/file_dialog.h"

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/terminal_file_chooser.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/files.h"
#include "platform/terminal/terminal_text.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"

#include <string_view>

namespace kalv::platform {
namespace {

// The open-file dialog as scripts drive it.
using resources::common::kDataDirectoryLine;
using resources::common::kFileNameField;
using resources::open_file::kFileTypeLine;
using resources::open_file::kOpenFileDialog;

std::string choose_file_by_definition(const OpenFileRequest& request) {
    Dialog box(kOpenFileDialog);
    if (!request.title.empty()) box.set_title(request.title);
    box.set_text(kDataDirectoryLine, request.directory);
    const FileFilter& filter = request.filter();
    box.set_text(kFileTypeLine, std::string(filter.name) + " (" + std::string(filter.patterns) + ")");
    if (box.show() == kCancel) return {};
    const std::string answer(trim(box.text(kFileNameField)));
    if (answer.empty() || is_absolute_path(answer)) return answer;
    return request.directory + answer;
}

}  // namespace

std::string open_file_dialog(const OpenFileRequest& request) {
    const FileChoice choice{request.title, request.directory, request.filters, request.chosen_filter,
                            request.default_suffix};
    if (std::string chosen; choose_file_in_window(choice, chosen)) return chosen;
    if (input_source() == InputSource::Terminal) return choose_file_at_terminal(request);
    return choose_file_by_definition(request);
}

}  // namespace kalv::platform
