// What the open-file dialog is asked for, whichever form shows it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kalv::platform {

// One file-type filter of the open-file dialog: "DICTIONARY FILES" and its
// patterns, "*.DI?" (several separated by ';'), matched without regard to case.
struct FileFilter {
    std::string_view name;
    std::string_view patterns;
};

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

}  // namespace kalv::platform
