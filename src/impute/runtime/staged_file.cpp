#include "impute/runtime/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>

namespace impute::runtime {
namespace {

// Enough for a name some other program keeps re-planting to lose the race.
constexpr int kCreationAttempts = 100;
// As many links as the system follows in one path.
constexpr int kMostLinkHops = 40;
constexpr std::string_view kStagedInfix = ".kalvnew-";

int error_or_eio() { return errno > 0 ? errno : EIO; }

// The descriptor of an open made with O_NONBLOCK, kept when it is a plain
// file and made to wait as usual again; else closed, -1 and kNotAPlainFile.
int keep_if_plain_file(int fd) {
    if (fd < 0) {
        // A pipe nobody reads (or a socket) cannot be opened for writing
        // without waiting; no plain file ever says this.
        if (errno == ENXIO) errno = kNotAPlainFile;
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = kNotAPlainFile;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// name opened with flags; where that fails with `taken` (something stands at
// the name that must not be written through), it is removed and the open
// tried again.
int open_in_place_of(const std::string& name, int flags, int taken) {
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        const int fd = ::open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != taken) return fd;
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Six letters or digits nobody can guess ahead.
std::string unguessable_letters() {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::random_device source;
    std::string letters;
    for (int i = 0; i < 6; ++i) letters += kLetters[source() % kLetters.size()];
    return letters;
}

// The text of the link at name; empty when none stands there.
std::string link_text(const std::string& name) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return {};
    std::string text(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
    const ssize_t length = ::readlink(name.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return {};
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// After a rename the folder's entry must reach the disk too.
void sync_folder_of(const std::string& path) {
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_behind_links(const std::string& name) {
    std::string at = name;
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        const std::string target = link_text(at);
        if (target.empty()) return at;
        // A relative link leads from the folder the link stands in.
        const std::string folder = folder_of(at);
        at = target.front() == '/' ? target : (folder == "/" ? "" : folder) + "/" + target;
    }
    return name;
}

int create_fresh_file(const std::string& name) {
    // O_EXCL fails on anything at the name, a link too, dangling or not.
    return open_in_place_of(name, O_WRONLY | O_CREAT | O_EXCL, EEXIST);
}

std::FILE* open_for_appending(const std::string& name) {
    // O_NOFOLLOW fails with ELOOP on a link at the name; O_NONBLOCK keeps a
    // pipe at the name from holding the open up.
    const int fd = keep_if_plain_file(open_in_place_of(name, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, ELOOP));
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, "a");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

int open_plain_file(const std::string& name, int flags) {
    // A pipe is refused before it is opened: even an open that does not wait
    // would let a writer blocked on it go on, into a pipe nobody reads. The
    // check after the open catches what was put at the name in between.
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : kNotAPlainFile;
        return -1;
    }
    return keep_if_plain_file(::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666));
}

int create_staged_file(const std::string& target, std::string& staged_name) {
    struct stat existing {};
    const bool replaces = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const std::string prefix = target + std::string(kStagedInfix) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        std::string name = prefix + unguessable_letters();
        // A file that replaces another starts private and takes the other's
        // permissions through its descriptor, never through a path.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              replaces ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        if (replaces) ::fchmod(fd, existing.st_mode & 07777);
        staged_name = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int write_all(int fd, const char* from, std::int64_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, from, static_cast<std::size_t>(count));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return EIO;
        from += put;
        count -= put;
    }
    return 0;
}

int commit_staged_file(int fd, const std::string& staged_name, const std::string& target) {
    int error = 0;
    if (::fsync(fd) != 0) error = error_or_eio();
    // The descriptor is gone whatever close says; what it says still counts
    // (a network file system or a full disk may report only there).
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = error_or_eio();
    if (error == 0 && ::rename(staged_name.c_str(), target.c_str()) != 0) error = error_or_eio();
    if (error != 0) {
        ::unlink(staged_name.c_str());
        return error;
    }
    sync_folder_of(target);
    return 0;
}

}  // namespace impute::runtime
