// The desktop window of an interactive session, seen from the rest of the
// platform layer: when it is open, dialogs, message boxes, the open-file
// dialog and the text viewers go to it instead of the terminal. The window
// itself (Qt, platform/desktop/) is a module beside the program, loaded only
// when the window opens, so that batch runs and the terminal form map no GUI
// library.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog_backend.h"
#include "platform/dialogs/file_request.h"
#include "platform/dialogs/window_module.h"

namespace kalv::platform {

// Where the pages of a listing start among its lines (counted from 0), as
// the program that printed it tells: for printing it a page on a sheet.
using ListingPageStarts = std::vector<std::size_t> (*)(const std::vector<std::string>& lines);

struct FileChoice {
    std::string title;
    std::string directory;               // where the chooser opens
    std::span<const FileFilter> filters;
    int chosen_filter = 0;                // 0-based, preselected
    std::string default_suffix;           // added to a name typed without one
};

// The window shows dialogs as a DialogBackend (show_dialog), and all else
// the terminal forms would show.
class WindowBackend : public DialogBackend {
public:
    virtual int message_box(std::string_view title, std::string_view text, BoxIcon icon,
                            BoxButtons buttons) = 0;
    virtual void beep() = 0;
    // The path of the file picked (which may be new: the user is asked
    // first); blank on Cancel.
    virtual std::string choose_file(const FileChoice& choice) = 0;
    // Shows a text file in a viewer window titled `title`; `page_starts`
    // (may be null) finds the pages of a listing in it.
    virtual void view_text_file(const std::string& path, std::string_view title,
                                ListingPageStarts page_starts) = 0;
};

// The window, while it is open; nullptr in batch and in the terminal form.
WindowBackend* window_backend();

// A window of the caller's own (the desktop tests link it in); without one,
// open_window loads the module beside the program.
void offer_window_factory(WindowFactory factory);

// True when a window was offered, or this program was built with one (its
// module may still be missing).
bool window_built();

enum class WindowOpening { Opened, NotBuilt, ModuleMissing, NoDisplay, NotLoaded, Unreachable };
// Opens the window. NotBuilt: this program was built without a window;
// ModuleMissing: its module is not beside the program (`problem` is where it
// was looked for); NoDisplay: neither DISPLAY, WAYLAND_DISPLAY nor
// QT_QPA_PLATFORM is set; NotLoaded: the module could not be loaded;
// Unreachable: the display or Qt's platform for it can't be opened. The last
// two set `problem`.
WindowOpening open_window(std::string& problem);
WindowOpening open_window();
// Closes the window and everything it shows (the end of the session).
void close_window();

// For the shared services: what the window does in place of the terminal
// forms, and false without a window.
bool view_in_window(const std::string& path, std::string_view title, ListingPageStarts page_starts = nullptr);
bool choose_file_in_window(const FileChoice& choice, std::string& chosen);

}  // namespace kalv::platform
