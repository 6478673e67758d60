// Paths and files, POSIX style. Names keep the case the user typed; an
// existing file is also found when its components differ only in case.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::platform {

bool is_absolute_path(std::string_view path);           // begins with '/'
std::string join_path(std::string_view dir, std::string_view name);  // one '/' between
// The folder a path names its file in ("." for a bare name, "/" at the root)
// and the name after its last '/'.
std::string folder_of(std::string_view path);
std::string_view last_name_of(std::string_view path);

// The path as it exists on disk: the exact path when it exists, else each
// component matched without regard to case (first match wins). When nothing
// matches, the path is returned unchanged.
std::string resolve_existing_path(std::string_view path);
bool file_exists(std::string_view path);       // after case resolution
bool directory_exists(std::string_view path);  // after case resolution
// Why a file cannot be read (after case resolution): "does not exist", "is a
// directory" or "cannot be read: " and the system's reason; empty when it can.
std::string file_read_problem(std::string_view path);
// Why a file cannot be opened and read (after case resolution): 0 when it
// can, ENOENT when nothing is there, else the system's error number (EISDIR
// for a directory).
int file_read_error(std::string_view path);
// The error number of the system call that just failed: errno, or EIO when
// errno says nothing.
int last_error();
// The system's text for an error number, first letter upper case ("No space
// left on device").
std::string error_text(int error);
long long file_size(std::string_view path);    // -1 when missing
// The file behind a path, links followed, also to a file not there yet;
// the path itself when that cannot be told (a missing file, a loop).
std::string file_behind_links(std::string_view path);
// Which plain file a path names, links followed: two paths with the same
// identity name one file (a hard link, a link, a path of another spelling).
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the plain file at a path (after case resolution); nothing
// when there is none (a device or a pipe has none).
std::optional<FileIdentity> regular_file_identity(std::string_view path);
// A plain file as it stands: its identity, size and modification time. Two
// equal versions of a path name the same file, not written in between.
struct FileVersion {
    FileIdentity identity;
    long long size = 0;
    long long modified_seconds = 0;
    long long modified_nanoseconds = 0;
    bool operator==(const FileVersion&) const = default;
};
// The version of the plain file at a path (after case resolution, links
// followed); nothing when there is none.
std::optional<FileVersion> regular_file_version(std::string_view path);
// Where a path leads, links at its name followed: a folder and a name in
// it. Two paths with the same place name one entry of one folder, whether a
// file stands there yet or not. Nothing when the folder does not exist.
struct FilePlace {
    FileIdentity folder;
    std::string name;
    bool operator==(const FilePlace&) const = default;
};
std::optional<FilePlace> file_place(std::string_view path);

// What a name reaches through /proc: the descriptors of a process are links
// there (/dev/stdout, /dev/fd/1, /proc/self/fd/1 lead to one).
struct DescriptorReach {
    bool through_proc = false;  // the name passes through /proc
    int own_descriptor = -1;    // the descriptor of this process it reaches; -1: none
};
DescriptorReach descriptor_reached(std::string_view path);
// True when output to `path` belongs where the name leads rather than in a
// file put in the name's place: the name reaches a descriptor of a process,
// or something that is no plain file (a terminal or another device, a pipe,
// a socket, a folder).
bool is_stream_path(std::string_view path);

// True when something stands at the name, or behind a link at it, that is
// no plain file (a pipe, a device, a socket, a folder). Told without opening
// anything, so that a pipe nobody writes cannot hold the program up. A
// missing name, a plain file and a link to either: false.
bool holds_other_than_plain_file(std::string_view path);

// Up to `limit` bytes from the start of the plain file at `path` (after case
// resolution), read without waiting on anything: what is no plain file is
// never opened for reading. 0; ENOENT when nothing is there;
// kNotAPlainFile; or the system's error number.
inline constexpr int kNotAPlainFile = -1;
int read_start_of_plain_file(std::string_view path, std::size_t limit, std::string& bytes);

// Everything a pipe at `path` (a FIFO, a process substitution, /dev/stdin
// fed by a pipe; after case resolution) holds, read to its end for a reader
// that needs all of it at once. The open waits for a writer; a stop signal
// (pending_termination_signal) ends that wait and the read. 0; ENOENT when
// nothing is there; kNotAPlainFile for anything but a pipe; EFBIG past
// `limit` bytes; EINTR after a stop; or the system's error number.
int read_whole_pipe(std::string_view path, std::size_t limit, std::string& bytes);

// A regular file (after case resolution) that this process may execute.
bool is_executable_file(std::string_view path);
// Renames a file within its file system; false, changing nothing, when the
// source is missing or the target exists (also in another case).
bool rename_without_replacing(std::string_view from, std::string_view to);

// Removes a plain file or a link itself (never a directory or a device); a
// failure is passed over.
void remove_file_quietly(const std::string& path);

// Removes the file at `path` when it is an empty plain file (a link, a
// folder or a file that holds anything stays).
void remove_empty_plain_file(const std::string& path);

// What a directory holds for the open-file dialog: its subfolders (hidden
// ones left out) and the files whose names match one of the patterns
// ("*.DA?;*.POR": ';' between patterns, '*' and '?' wildcards, case
// ignored, "*.*" any name), each kind sorted by name without regard to case.
struct DirectoryEntry {
    std::string name;
    bool folder = false;
};
std::vector<DirectoryEntry> list_directory(std::string_view directory, std::string_view patterns);

// A file name against a pattern: '*' matches any run of characters, '?' any
// one; letters ignore case.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The plain files in the pattern's directory whose names match its last
// component ('*' and '?' wildcards, case-insensitive), sorted: the files
// delete_matching_files would look at.
std::vector<std::string> matching_files(std::string_view pattern);

// Deletes the files in the pattern's directory whose names match its last
// component ('*' and '?' wildcards, case-insensitive); returns how many went.
// A temporary a running writer still works on (is_live_temporary) never
// goes, nor a file `spared` says to keep (given its path).
int delete_matching_files(std::string_view pattern,
                          const std::function<bool(const std::string&)>& spared = {});

// Directory of the running executable, ending with '/'.
std::string program_directory();
// Current working directory, ending with '/'.
std::string current_directory();

// A private temporary directory for this session (created on first use,
// removed at exit), ending with '/'.
std::string session_temp_directory();

}  // namespace kalv::platform

// For sets and maps keyed by which plain file a path names.
template <>
struct std::hash<kalv::platform::FileIdentity> {
    std::size_t operator()(const kalv::platform::FileIdentity& identity) const noexcept {
        return std::hash<unsigned long long>()(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
    }
};
