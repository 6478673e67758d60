// How the engine's files come into being on disk, so that nothing standing
// at their names beforehand (a file, or a symbolic link planted there) is
// ever written through: work files are created anew, the output is written
// beside its name and renamed over it once it is whole, and the listing and
// log are appended to only when they are no link. A call that fails returns
// -1 (nullptr) with errno set, or an error number, and leaves nothing behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace impute::runtime {

// A new, empty file at name, open for writing. Whatever stood at the name
// (the previous run's file, a link) is removed, never written through.
int create_fresh_file(const std::string& name);

// The error number of an open refused because what stands at the name is
// no plain file (a pipe, a device, a socket): "Not a regular file".
inline constexpr int kNotAPlainFile = 0x10000;

// name open for appending as a stream, created when missing. A symbolic link
// at the name is replaced by a new file instead of being followed. What is
// no plain file is refused (kNotAPlainFile) without waiting on it: a pipe
// nobody reads would hold the run up in the open.
std::FILE* open_for_appending(const std::string& name);

// An existing file opened where it stands (flags as for open(2)) without
// waiting on anything; what is no plain file is refused (kNotAPlainFile, a
// folder EISDIR), a pipe or a device before it is opened.
// -1, with errno set, when it cannot be opened.
int open_plain_file(const std::string& name, int flags);

// The folder a path names its file in ("." for a bare name, "/" at the root).
std::string folder_of(const std::string& path);

// Where a name the user gave leads: the file behind a symbolic link standing
// there (through a chain of links), also one not there yet; the name itself
// where no link stands or the links go round in a loop.
std::string file_behind_links(const std::string& name);

// A new file "<target>.kalvnew-<pid>-XXXXXX" beside target, created
// exclusively, with target's permissions when target is a regular file.
// Sets staged_name.
int create_staged_file(const std::string& target, std::string& staged_name);

// count bytes from `from` written through fd, a write cut short by a signal
// taken up again: 0, or the error number of the write that failed.
int write_all(int fd, const char* from, std::int64_t count);

// The staged file, all of it written through fd, reaches the disk, is closed
// and takes target's place in one rename, so that a reader sees either file
// whole. 0, or the first error number; the staged file is then removed.
int commit_staged_file(int fd, const std::string& staged_name, const std::string& target);

}  // namespace impute::runtime
