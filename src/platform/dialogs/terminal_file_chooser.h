// The terminal backend of the open-file dialog (file_dialog.h).
#pragma once

#include <string>

#include "platform/dialogs/file_request.h"

namespace kalv::platform {

// Lists the folder's subfolders and matching files, numbered, in columns,
// and takes a number or a typed path until one names a file; blank on Cancel.
std::string choose_file_at_terminal(const OpenFileRequest& request);

}  // namespace kalv::platform
