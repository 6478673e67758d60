/*
 * Picks the form that asks for a file and returns its path. The window is tried first, then the
 * terminal, and otherwise the dialog definition is shown through the ordinary dialog path.
 */
#include "platform/dialogs/file_dialog.h"

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/terminal_file_chooser.h"
#include "platform/dialogs/window_backend.h"
#include "platform/os/files.h"
#include "platform/terminal/terminal_text.h"

#include <string_view>

namespace kalv::platform {
namespace {

// The open-file dialog as scripts drive it.
constexpr int kOpenFileDialog = 900;
constexpr int kDirectoryLine = 1114;
constexpr int kFileTypeLine = 1005;
constexpr int kFileNameField = 1550;

std::string choose_file_by_definition(const OpenFileRequest& request) {
    Dialog box(kOpenFileDialog);
    if (!request.title.empty()) box.set_title(request.title);
    box.set_text(kDirectoryLine, request.directory);
    // Indexes the filters unchecked, so the request must offer at least one and chosen_filter must
    // be within them.
    const FileFilter& filter = request.filter();
    box.set_text(kFileTypeLine, std::string(filter.name) + " (" + std::string(filter.patterns) + ")");
    if (box.show() == kCancel) return {};
    const std::string answer(trim(box.text(kFileNameField)));
    // A blank answer stays blank instead of becoming the bare folder. With folder "data/", "A.DIC"
    // gives "data/A.DIC".
    if (answer.empty() || is_absolute_path(answer)) return answer;
    return request.directory + answer;
}

}  // namespace

std::string open_file_dialog(const OpenFileRequest& request) {
    const FileChoice choice{request.title, request.directory, request.filters, request.chosen_filter,
                            request.default_suffix};
    // The returned flag decides, not the text: a blank choice from the window is final too.
    if (std::string chosen; choose_file_in_window(choice, chosen)) return chosen;
    if (input_source() == InputSource::Terminal) return choose_file_at_terminal(request);
    return choose_file_by_definition(request);
}

}  // namespace kalv::platform
