// The open-file dialog behind every Browse button: the window's file chooser
// when the window is open, at the terminal a list of the folder's files to
// pick from, for a dialog script (and where nobody can answer) the dialog
// definition 900 with the name field 1550.
#pragma once

#include <span>
#include <string>

#include "platform/window_backend.h"

namespace kalv::platform {

struct OpenFileRequest {
    std::string title;      // "ASSIGN FILES"
    std::string directory;  // the folder it starts in, ending with '/'
    std::span<const FileFilter> filters;  // the file types offered
    int chosen_filter = 0;                // 0-based: the one shown first
    std::string default_suffix;           // the window adds it to a name typed without one
    bool folder_must_exist = true;  // a typed name's folder must exist
    bool file_must_exist = false;   // the file itself must exist
    bool offer_to_create = true;    // a missing file is taken when the user agrees

    const FileFilter& filter() const { return filters[static_cast<std::size_t>(chosen_filter)]; }
};

// The chosen file: a path typed relative to the folder gets the folder in
// front, an absolute one is kept. Blank on Cancel.
std::string open_file_dialog(const OpenFileRequest& request);

}  // namespace kalv::platform
