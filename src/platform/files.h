// Paths and files, POSIX style. Names keep the case the user typed; an
// existing file is also found when its components differ only in case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::platform {

bool is_absolute_path(std::string_view path);           // begins with '/'
std::string join_path(std::string_view dir, std::string_view name);  // one '/' between

// The path as it exists on disk: the exact path when it exists, else each
// component matched without regard to case (first match wins). When nothing
// matches, the path is returned unchanged.
std::string resolve_existing_path(std::string_view path);
bool file_exists(std::string_view path);       // after case resolution
bool directory_exists(std::string_view path);  // after case resolution
long long file_size(std::string_view path);    // -1 when missing

// Deletes the files in the pattern's directory whose names match its last
// component ('*' and '?' wildcards, case-insensitive); returns how many went.
int delete_matching_files(std::string_view pattern);

// Directory of the running executable, ending with '/'.
std::string program_directory();
// Current working directory, ending with '/'.
std::string current_directory();

// A private temporary directory for this session (created on first use,
// removed at exit), ending with '/'.
std::string session_temp_directory();

}  // namespace kalv::platform
