#include "platform/os/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace kalv::platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::string_view kTemporaryInfix = ".kalvnew-";
constexpr int kTemporaryAttempts = 100;

int last_error() { return errno > 0 ? errno : EIO; }

// Six letters or digits nobody can guess ahead.
std::string random_part() {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::random_device source;
    std::string part;
    for (int i = 0; i < 6; ++i) part += kLetters[source() % kLetters.size()];
    return part;
}

// After a rename the directory entry itself must reach the disk too.
void sync_directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

OutputFile::~OutputFile() { close_quietly(); }

bool OutputFile::open(const std::string& path, bool append) {
    close_quietly();
    error_ = 0;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
        error_ = last_error();
        return false;
    }
    path_ = path;
    temporary_ = false;
    return true;
}

bool OutputFile::open_temporary_beside(const std::string& target) {
    close_quietly();
    error_ = 0;
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string name = target + std::string(kTemporaryInfix) + random_part();
        // A file that replaces another starts private and takes the other's
        // permissions from its descriptor, never through a path.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              replaces ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error_ = last_error();
            return false;
        }
        if (replaces) ::fchmod(fd, existing.st_mode & 07777);
        fd_ = fd;
        path_ = std::move(name);
        temporary_ = true;
        return true;
    }
    error_ = EEXIST;
    return false;
}

void OutputFile::fail(int error) {
    if (error_ == 0) error_ = error;
}

bool OutputFile::write_out(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd_, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(last_error());
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) {
        fail(EBADF);
        return false;
    }
    if (error_ != 0) return false;
    if (buffer_.size() + bytes.size() > kBufferSize) {
        if (!flush()) return false;
        if (bytes.size() >= kBufferSize) return write_out(bytes.data(), bytes.size());
    }
    buffer_.append(bytes);
    return true;
}

bool OutputFile::flush() {
    if (fd_ < 0 || error_ != 0) {
        buffer_.clear();
        return fd_ >= 0 && error_ == 0;
    }
    const bool written = write_out(buffer_.data(), buffer_.size());
    buffer_.clear();
    return written;
}

bool OutputFile::close(bool sync) {
    if (fd_ < 0) return error_ == 0;
    flush();
    if (sync && error_ == 0 && ::fsync(fd_) != 0) fail(last_error());
    // The descriptor is gone whatever close says; what it says still counts
    // (network file systems and full disks report only there).
    if (::close(fd_) != 0 && errno != EINTR) fail(last_error());
    fd_ = -1;
    if (error_ != 0 && temporary_) ::unlink(path_.c_str());
    return error_ == 0;
}

void OutputFile::close_quietly() {
    if (fd_ >= 0) {
        if (!temporary_) flush();
        ::close(fd_);
        fd_ = -1;
        if (temporary_) ::unlink(path_.c_str());
    }
    buffer_.clear();
    path_.clear();
    temporary_ = false;
}

int replace_file(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) return last_error();
    sync_directory_of(target);
    return 0;
}

}  // namespace kalv::platform
