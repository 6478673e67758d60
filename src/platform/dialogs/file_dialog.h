// The open-file dialog behind every Browse button: the window's file chooser
// when the window is open, at the terminal a list of the folder's files to
// pick from, for a dialog script (and where nobody can answer) the dialog
// definition 900 with the name field 1550.
#pragma once

#include <string>

#include "platform/dialogs/file_request.h"

namespace kalv::platform {

// The chosen file: a path typed relative to the folder gets the folder in
// front, an absolute one is kept. Blank on Cancel.
std::string open_file_dialog(const OpenFileRequest& request);

}  // namespace kalv::platform
