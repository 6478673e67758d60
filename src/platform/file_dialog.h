// The open-file dialog behind every Browse button: at the terminal a list of
// the folder's files to pick from, for a dialog script (and where nobody can
// answer) the dialog definition 900 with the name field 1550.
#pragma once

#include <string>

namespace kalv::platform {

struct OpenFileRequest {
    std::string title;        // "ASSIGN FILES"
    std::string directory;    // the folder it starts in, ending with '/'
    std::string filter_name;  // "DATA FILES"
    std::string patterns;     // "*.DA?;*.POR"
    bool folder_must_exist = true;  // a typed name's folder must exist
    bool file_must_exist = false;   // the file itself must exist
    bool offer_to_create = true;    // a missing file is taken when the user agrees
};

// The chosen file: a path typed relative to the folder gets the folder in
// front, an absolute one is kept. Blank on Cancel.
std::string open_file_dialog(const OpenFileRequest& request);

}  // namespace kalv::platform
