/*
 * Finds files by the names users type and inspects, reads, lists, renames and deletes them.
 * Functions that look for an existing file first pass its path through resolve_existing_path,
 * which tries each exact name before one differing in case; others, such as remove_file_quietly
 * and descriptor_reached, take the path exactly as given. Failures come back as values (false, -1,
 * an empty result or an error number), so callers must check them. The session's scratch folder is
 * made once and shared, and it is recorded with the temporaries that delete_matching_files must
 * leave alone.
 */
#include "platform/os/files.h"

#include "platform/os/temporaries.h"
#include "platform/os/temporary_names.h"
#include "platform/os/terminal.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;

// As the system's own limit on links in a path (a loop ends there).
constexpr int kMostLinkHops = 40;

// Folds A to Z only, whatever the locale; the bytes of a UTF-8 letter such as É pass unchanged, so
// É and é stay different names.
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

bool path_exists(const std::string& path) {
    std::error_code ec;
    // A dangling symbolic link still names an entry; keep the name as it is.
    return fs::exists(fs::symlink_status(path, ec));
}

// The entry of `dir` whose name equals `name` ignoring case; the smallest
// such name so that the choice does not depend on directory order.
std::string find_ignoring_case(const std::string& dir, std::string_view name) {
    // A folder that can't be read gives the same empty answer as one without a match. Among
    // several matches byte order decides, and capitals sort first: Data.txt wins over data.txt.
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? std::string(".") : dir, ec);
    if (ec) return {};
    std::vector<std::string> candidates;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().filename().string();
        if (equal_ignoring_case(entry, name)) candidates.push_back(std::move(entry));
    }
    if (candidates.empty()) return {};
    return *std::min_element(candidates.begin(), candidates.end());
}

void remove_session_directory(const std::string& dir, pid_t owner) {
    // A forked child leaving through exit() must not take its parent's files.
    if (dir.empty() || getpid() != owner) return;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Makes the scratch folder when constructed and removes it when destroyed. Only the process that
// made it may remove it, which is why its process number is kept.
struct SessionDirectory {
    std::string path;     // ends with '/'
    bool created = false;
    pid_t owner = 0;

    SessionDirectory() {
        const char* env = std::getenv("TMPDIR");
        std::string base = (env != nullptr && *env != '\0') ? env : "/tmp";
        std::string templ = join_path(base, "kalv-XXXXXX");
        // mkdtemp writes the name it chose over the X's in templ itself, so templ holds the real
        // folder only after this call succeeds.
        if (mkdtemp(templ.data()) != nullptr) {
            path = templ + '/';
            created = true;
            owner = getpid();
            note_temporary_folder(templ);
        } else {
            // Without a private directory the scratch files still need a home.
            path = join_path(base, "");
        }
    }
    ~SessionDirectory() {
        // Without this test a failed mkdtemp would be fatal to others' files: path is then the
        // shared base, such as /tmp/, and remove_all would empty it.
        if (!created) return;
        forget_temporary_folder();
        remove_session_directory(path, owner);
    }
    // A copy would remove the folder when it is destroyed, while the first object's users still
    // need it.
    SessionDirectory(const SessionDirectory&) = delete;
    SessionDirectory& operator=(const SessionDirectory&) = delete;
};

// The number a name of digits stands for; -1 for any other name.
int descriptor_number(std::string_view name) {
    // The whole name must be digits that fit an int: "12" gives 12, while "12a", an empty name,
    // "-1" and a number too large all give -1.
    int number = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    return error != std::errc() || end != name.data() + name.size() || number < 0 ? -1 : number;
}

// A folder of descriptors of this process: /proc/<pid>/fd or one of its
// threads' /proc/<pid>/task/<tid>/fd.
bool is_own_descriptor_folder(const std::string& folder) {
    std::error_code ec;
    // canonical turns /proc/self into /proc/ and the process number, so both spellings pass. The
    // slash that ends `own` keeps process 12 from taking /proc/123/fd for its own.
    const std::string real = fs::canonical(folder, ec).string();
    const std::string own = "/proc/" + std::to_string(getpid()) + "/";
    return !ec && real.starts_with(own) && real.ends_with("/fd");
}

}  // namespace

// Matches without recursion: it remembers the latest '*' and, on a mismatch, lets that star take
// one more character and tries again from there. With "a*bc" and "abxbc" the star first takes
// nothing, fails at x, then grows to "bx" and the rest matches. Going back to an earlier star is
// never needed, since the latest one can take up whatever an earlier one would.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lower_ascii(pattern[p]) == lower_ascii(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so the pattern must be too, apart from stars, which may match
    // nothing: "ab*" takes "ab", but "ab?" does not.
    return p == pattern.size();
}

bool is_absolute_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Gives a folder the system can open in each case: "a" lies in ".", "/a" in "/", and "/x/y" in
// "/x".
std::string folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// The result is a view into the caller's text and must not outlive it. A path ending in '/' has an
// empty last name.
std::string_view last_name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An empty dir leaves the name as it is, even an absolute one; otherwise the name's leading
// slashes are dropped, so "/a" and "/b" give "/a/b". An empty name only makes sure of the ending
// slash, which the folder functions here rely on.
std::string join_path(std::string_view dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    std::string result(dir);
    if (result.back() != '/') result += '/';
    result += name;
    return result;
}

// Builds the path up one component at a time, each looked for in the folder already found. With
// /data/RUN.TXT on disk, "/Data/run.txt" grows from "/" to "/data", "/data/" and then
// "/data/RUN.TXT". An exact path returns at once, so a case variant can't take its place.
std::string resolve_existing_path(std::string_view path) {
    std::string input(path);
    if (input.empty() || path_exists(input)) return input;

    std::string result = is_absolute_path(path) ? "/" : "";
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty()) continue;  // repeated or leading '/'

        std::string exact = result + std::string(part);
        if (part == "." || part == ".." || path_exists(exact)) {
            result = std::move(exact);
        } else {
            std::string found = find_ignoring_case(result, part);
            // One component without a match gives back the whole input, not a half-corrected path,
            // so a new file gets the name as typed.
            if (found.empty()) return input;
            result += found;
        }
        if (pos < path.size()) result += '/';
    }
    // The loop adds a slash only when more text follows, so the one ending "data/" is put back
    // here. After "data//" the result already ends with one and gets no second.
    if (path.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
    return result;
}

// Links are followed, so a dangling one counts as missing. Pipes and devices count as files here;
// a caller that needs a regular one must ask regular_file_identity or is_executable_file.
bool file_exists(std::string_view path) {
    std::error_code ec;
    auto status = fs::status(resolve_existing_path(path), ec);
    return fs::exists(status) && !fs::is_directory(status);
}

bool directory_exists(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(resolve_existing_path(path), ec);
}

std::string file_read_problem(std::string_view path) {
    const int error = file_read_error(path);
    if (error == 0) return {};
    if (error == ENOENT) return "does not exist";
    if (error == EISDIR) return "is a directory";
    return "cannot be read: " + std::generic_category().message(error);
}

// Returns 0 when the file can be read, else an errno number. A regular file is really opened to
// find out; anything else but a folder is only asked about with access.
int file_read_error(std::string_view path) {
    const std::string resolved = resolve_existing_path(path);
    std::error_code ec;
    const auto status = fs::status(resolved, ec);
    if (!fs::exists(status)) return ENOENT;
    if (fs::is_directory(status)) return EISDIR;
    // Cleared so that an old error can't be reported for this file; should a call fail without
    // setting errno, last_error answers EIO.
    errno = 0;
    // Opening a pipe would wait for its writer, and closing it could throw
    // away what the writer had sent before the real read.
    if (!fs::is_regular_file(status)) return ::access(resolved.c_str(), R_OK) == 0 ? 0 : last_error();
    if (std::FILE* file = std::fopen(resolved.c_str(), "rb")) {
        std::fclose(file);
        return 0;
    }
    return last_error();
}

// Never 0, because callers take 0 for success. It must be called before another system call can
// change errno.
int last_error() { return errno > 0 ? errno : EIO; }

std::string error_text(int error) {
    std::string text = std::generic_category().message(error > 0 ? error : EIO);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

long long file_size(std::string_view path) {
    std::error_code ec;
    auto size = fs::file_size(resolve_existing_path(path), ec);
    return ec ? -1 : static_cast<long long>(size);
}

// Follows links to the file they end at, even one not made yet. A path that is neither there nor a
// link comes back as given, and so does a link loop, once the hops run out.
std::string file_behind_links(std::string_view path) {
    std::error_code ec;
    fs::path at(path);
    // A link whose file is not there yet leads to where that file will be.
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        const fs::path resolved = fs::canonical(at, ec);
        if (!ec) return resolved.string();
        if (!fs::is_symlink(at, ec)) {
            if (hop == 0) break;
            const fs::path placed = fs::weakly_canonical(at, ec);
            return ec ? at.string() : placed.string();
        }
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) break;
        // A relative target counts from the link's own folder, not the working directory: /a/link
        // to "b/f" leads to /a/b/f.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return std::string(path);
}

// Device and inode together tell one file from another, so two hard links, or a link and its
// target, give the same identity though their paths differ.
std::optional<FileIdentity> regular_file_identity(std::string_view path) {
    struct stat status {};
    if (::stat(resolve_existing_path(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
}

std::optional<FileVersion> regular_file_version(std::string_view path) {
    struct stat status {};
    if (::stat(resolve_existing_path(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    FileVersion version;
    version.identity = {static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
    version.size = static_cast<long long>(status.st_size);
    version.modified_seconds = static_cast<long long>(status.st_mtim.tv_sec);
    version.modified_nanoseconds = static_cast<long long>(status.st_mtim.tv_nsec);
    return version;
}

// Names a place that may still be empty: the folder's identity and the last name in it. Different
// spellings of the folder, or a link to the file, give the same place, which comparing path texts
// would miss.
std::optional<FilePlace> file_place(std::string_view path) {
    const std::string behind = file_behind_links(resolve_existing_path(path));
    struct stat folder {};
    if (::stat(folder_of(behind).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return std::nullopt;
    return FilePlace{{static_cast<unsigned long long>(folder.st_dev), static_cast<unsigned long long>(folder.st_ino)},
                     std::string(last_name_of(behind))};
}

DescriptorReach descriptor_reached(std::string_view path) {
    // Link by link, as the system follows them, until one lies in /proc.
    constexpr int kMostLinks = 40;
    // A name in /proc counts even when nothing is there (a closed
    // descriptor): it is never a place to put a file.
    std::string current(path);
    // For example /dev/stdout: /dev is not in /proc, so its link is read and gives
    // /proc/self/fd/1. The next step finds that folder in /proc and belonging to this process, and
    // answers with descriptor 1. A full canonical path would go past that name to the file behind
    // the descriptor.
    for (int step = 0; step < kMostLinks; ++step) {
        const std::string folder = folder_of(current);
        struct statfs system {};
        if (::statfs(folder.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC) {
            DescriptorReach reach{true, -1};
            if (is_own_descriptor_folder(folder)) reach.own_descriptor = descriptor_number(last_name_of(current));
            return reach;
        }
        struct stat entry {};
        if (::lstat(current.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return {};
        std::error_code ec;
        const std::string target = fs::read_symlink(current, ec).string();
        if (ec || target.empty()) return {};
        current = is_absolute_path(target) ? target : join_path(folder, target);
    }
    return {};
}

bool is_stream_path(std::string_view path) {
    if (descriptor_reached(path).through_proc) return true;
    struct stat status {};
    return ::stat(std::string(path).c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// A missing name and a dangling link give false, as nothing is there yet. For a link that leads
// somewhere, the second stat overwrites `entry`, so the last line judges the target, not the link.
bool holds_other_than_plain_file(std::string_view path) {
    const std::string resolved = resolve_existing_path(path);
    struct stat entry {};
    if (::lstat(resolved.c_str(), &entry) != 0) return false;
    if (S_ISLNK(entry.st_mode) && ::stat(resolved.c_str(), &entry) != 0) return false;  // dangling
    return !S_ISREG(entry.st_mode);
}

// Reads at most `limit` bytes and succeeds even when the file holds more, so a full buffer doesn't
// mean the end was reached. On an error `bytes` is left empty, never half filled.
int read_start_of_plain_file(std::string_view path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    const std::string resolved = resolve_existing_path(path);
    // A device or a pipe is refused before it is opened: opening one may
    // act on it, or fail (/dev/tty without a terminal) and look unreadable.
    struct stat named {};
    if (::stat(resolved.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) return kNotAPlainFile;
    // O_NONBLOCK: a pipe put at the name since is opened without waiting for
    // a writer, and then refused like a device.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ENOENT : last_error();
    struct stat status {};
    int error = 0;
    if (::fstat(fd, &status) != 0) {
        error = last_error();
    } else if (!S_ISREG(status.st_mode)) {
        error = kNotAPlainFile;
    } else {
        // Room for the file as it stands, grown should it grow: a limit far
        // beyond a small file costs nothing.
        bytes.resize(std::min(limit, static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1));
        std::size_t got = 0;
        while (got < limit) {
            // Without more room the read would ask for 0 bytes and look like the end of the file.
            // The spare byte avoids growing in the usual case: a 10-byte file gets 11, fills 10,
            // and the next read returns 0. A file whose reported size is 0 starts with 1 byte and
            // doubles from there.
            if (got == bytes.size()) bytes.resize(std::min(limit, 2 * bytes.size()));
            const ssize_t count = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) error = last_error();
            if (count <= 0) break;
            got += static_cast<std::size_t>(count);
        }
        bytes.resize(got);
    }
    ::close(fd);
    if (error != 0) bytes.clear();
    return error;
}

// Takes everything until the writers close the pipe. What was read is gone from the pipe, so a
// second call can't get it again, not even after a failure.
int read_whole_pipe(std::string_view path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    const std::string resolved = resolve_existing_path(path);
    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0) return errno == ENOENT ? ENOENT : last_error();
    if (!S_ISFIFO(status.st_mode)) return kNotAPlainFile;
    // Waits for a writer; a stop's signal is not restarted and ends the wait.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return last_error();
    int error = 0;
    char block[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR) {
            // Other signals just repeat the read; only one that asks the program to end gives up
            // the wait.
            if (pending_termination_signal() != 0) {
                error = EINTR;
                break;
            }
            continue;
        }
        if (count < 0) error = last_error();
        if (count <= 0) break;
        // Too much is an error here, not a cut: with a limit of 100 and 64 bytes held, 36 more are
        // taken, but 40 more end in EFBIG and an empty result.
        if (bytes.size() + static_cast<std::size_t>(count) > limit) {
            error = EFBIG;
            break;
        }
        bytes.append(block, static_cast<std::size_t>(count));
    }
    ::close(fd);
    if (error != 0) bytes.clear();
    return error;
}

bool is_executable_file(std::string_view path) {
    const std::string resolved = resolve_existing_path(path);
    std::error_code ec;
    return fs::is_regular_file(resolved, ec) && access(resolved.c_str(), X_OK) == 0;
}

// Moves only a regular file, not a link to one. The target is looked up without regard to case, so
// an existing REPORT.TXT also refuses a rename to report.txt.
bool rename_without_replacing(std::string_view from, std::string_view to) {
    const std::string source = resolve_existing_path(from);
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(source, ec)) || path_exists(resolve_existing_path(to)))
        return false;
    fs::rename(source, std::string(to), ec);
    return !ec;
}

// The path is dropped from the temporaries first, whether or not anything is deleted. lstat makes
// a link count as itself, so the link goes and its target stays; folders, pipes and devices are
// left in place.
void remove_file_quietly(const std::string& path) {
    forget_temporary(path);
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0 && (S_ISREG(entry.st_mode) || S_ISLNK(entry.st_mode)))
        ::unlink(path.c_str());
}

void remove_empty_plain_file(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && entry.st_size == 0) ::unlink(path.c_str());
}

// Wildcards work only in the last component; the folder part is taken literally, apart from case.
// A pattern without a folder searches "." and gives names such as "./a.txt", and one that ends in
// '/' matches nothing.
std::vector<std::string> matching_files(std::string_view pattern) {
    std::size_t slash = pattern.rfind('/');
    std::string dir;
    std::string_view name = pattern;
    if (slash != std::string_view::npos) {
        dir = slash == 0 ? "/" : resolve_existing_path(pattern.substr(0, slash));
        name = pattern.substr(slash + 1);
    }
    if (name.empty()) return {};

    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? std::string(".") : dir, ec);
    if (ec) return {};
    std::vector<std::string> matches;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        // Regular files only: never a directory, nor what a link points at.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (wildcard_match(name, it->path().filename().string())) matches.push_back(it->path().string());
    }
    // In the same order whatever the folder's.
    std::sort(matches.begin(), matches.end());
    return matches;
}

int delete_matching_files(std::string_view pattern, const std::function<bool(const std::string&)>& spared) {
    // The names are gathered before the first deletion, so the folder isn't changed while it is
    // being read. `spared` may be an empty function, which spares nothing.
    std::vector<std::string> doomed = matching_files(pattern);
    // A staged output (the listing's above all) would lose its place.
    std::erase_if(doomed, [&](const std::string& path) { return is_live_temporary(path) || (spared && spared(path)); });
    int count = 0;
    std::error_code ec;
    for (const std::string& file : doomed)
        if (fs::remove(file, ec)) ++count;
    return count;
}

std::vector<DirectoryEntry> list_directory(std::string_view directory, std::string_view patterns) {
    std::vector<std::string_view> wanted;
    // Splits at ';' and trims blanks: "*.csv; *.dat" gives "*.csv" and "*.dat". Empty pieces are
    // dropped, and with no pattern left only folders are listed.
    for (std::size_t start = 0; start <= patterns.size();) {
        const std::size_t end = std::min(patterns.find(';', start), patterns.size());
        std::string_view pattern = patterns.substr(start, end - start);
        while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
        while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
        if (!pattern.empty()) wanted.push_back(pattern);
        start = end + 1;
    }
    const auto matches = [&](std::string_view name) {
        return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view pattern) {
            // "*.*" stands for every name here; wildcard_match would demand a dot and lose a file
            // such as README.
            return pattern == "*.*" || wildcard_match(pattern, name);
        });
    };
    std::vector<DirectoryEntry> folders;
    std::vector<DirectoryEntry> files;
    std::error_code ec;
    fs::directory_iterator it(resolve_existing_path(directory), ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // Folders are kept whatever the patterns say, so that a user can still walk into them.
        if (it->is_directory(ec)) {
            folders.push_back({name, true});
        } else if (matches(name)) {
            files.push_back({name, false});
        }
    }
    const auto by_name = [](const DirectoryEntry& a, const DirectoryEntry& b) {
        const auto lower = [](unsigned char c) { return lower_ascii(static_cast<char>(c)); };
        // Names that differ only in case are put in byte order, so the listing doesn't depend on
        // the order the folder gave them in.
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); }) ||
               (equal_ignoring_case(a.name, b.name) && a.name < b.name);
    };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

std::string program_directory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Never empty: when the program's own folder can't be found, the working directory stands in.
    // A caller that must not load from there can't tell the two apart.
    if (ec || !exe.has_parent_path()) return current_directory();
    return join_path(exe.parent_path().string(), "");
}

std::string current_directory() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return "./";
    return join_path(cwd.string(), "");
}

std::string session_temp_directory() {
    // Made on the first call and destroyed at normal exit, which removes the folder; later calls
    // return the same path.
    static SessionDirectory session;
    return session.path;
}

}  // namespace kalv::platform
