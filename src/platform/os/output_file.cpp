#include "platform/os/output_file.h"

#include "platform/os/files.h"
#include "platform/os/temporaries.h"
#include "platform/os/temporary_names.h"
#include "platform/os/terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace kalv::platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kTemporaryAttempts = 100;

// Six letters or digits nobody can guess ahead.
std::string random_part() {
    static std::random_device source;
    std::string part;
    for (std::size_t i = 0; i < kRandomLength; ++i) part += kRandomLetters[source() % kRandomLetters.size()];
    return part;
}

// The last output its folder refused, for the message of that failure: the
// file a staged output was to replace, the error, and whether the
// temporary was made but could not take the file's place (a folder with
// the sticky bit keeps another user's file). Per thread: a failure is told
// by the thread that met it, at once; every open of an output starts it
// afresh.
struct FolderRefusal {
    std::string target;
    int error = 0;
    bool placing = false;
};

thread_local FolderRefusal last_refusal;

// What a folder's permissions, or a file system mounted read-only, refuse.
bool refused_by_folder(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// After a rename the directory entry itself must reach the disk too.
void sync_directory_of(const std::string& path) {
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void sweep_stale_temporaries(const std::string& target) {
    const std::string directory = folder_of(target);
    const std::string prefix = std::string(last_name_of(target)) + std::string(kTemporaryInfix);
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        if (temporary_writer(name.substr(prefix.size())) != TemporaryWriter::Ended) continue;
        const std::string path = join_path(directory, name);
        if (!written_lately(path)) remove_file_quietly(path);
    }
    ::closedir(listing);
}

// ---- OutputFile ---------------------------------------------------------------

OutputFile::~OutputFile() { close_quietly(); }

bool OutputFile::open(const std::string& path, bool append) {
    close_quietly();
    last_refusal = {};
    error_ = 0;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
        error_ = last_error();
        return false;
    }
    path_ = path;
    return true;
}

bool OutputFile::open_stream(const std::string& path) {
    close_quietly();
    last_refusal = {};
    error_ = 0;
    const DescriptorReach reach = descriptor_reached(path);
    if (reach.own_descriptor >= 0) {
        // Our own descriptor is written where it stands: reopened, a file
        // behind it would be written from its start, over what it held.
        fd_ = ::fcntl(reach.own_descriptor, F_DUPFD_CLOEXEC, 0);
    } else {
        // Never cut short: a device or a pipe has nothing to lose, another
        // process's file has.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (reach.through_proc ? O_APPEND : 0));
    }
    if (fd_ < 0) {
        error_ = last_error();
        return false;
    }
    path_ = path;
    return true;
}

bool OutputFile::create_new(const std::string& path, int permissions) {
    close_quietly();
    error_ = 0;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions < 0 ? 0666 : 0600);
    if (fd_ < 0) {
        error_ = last_error();
        return false;
    }
    // Set through the descriptor, never through a path.
    if (permissions >= 0) ::fchmod(fd_, static_cast<mode_t>(permissions) & 07777);
    path_ = path;
    return true;
}

void OutputFile::fail(int error) {
    if (error_ == 0) error_ = error;
}

bool OutputFile::write_out(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd_, bytes, count);
        // A write that waits (a pipe whose reader stopped) and is cut short
        // by a stop gives up: waiting on, the stop would never be taken.
        if (written < 0 && errno == EINTR && pending_termination_signal() == 0) continue;
        if (written < 0) {
            fail(last_error());
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        if (count > 0 && pending_termination_signal() != 0) {
            fail(EINTR);
            return false;
        }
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

void OutputFile::make_read_only() {
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0)
        ::fchmod(fd_, status.st_mode & 07777 & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
}

bool OutputFile::close(bool sync) {
    if (fd_ < 0) return error_ == 0;
    flush();
    if (sync && error_ == 0 && ::fsync(fd_) != 0) fail(last_error());
    // The descriptor is gone whatever close says; what it says still counts
    // (network file systems and full disks report only there).
    if (::close(fd_) != 0 && errno != EINTR) fail(last_error());
    fd_ = -1;
    return error_ == 0;
}

void OutputFile::close_quietly() {
    if (fd_ >= 0) {
        flush();
        ::close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
    path_.clear();
}

// ---- StagedFile -----------------------------------------------------------------

StagedFile::~StagedFile() { drop(); }

bool StagedFile::open(const std::string& target) {
    drop();
    target_ = target;
    kept_ = false;
    error_ = 0;
    last_refusal = {};
    sweep_stale_temporaries(target);
    struct stat existing {};
    const bool replaces = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const int permissions = replaces ? static_cast<int>(existing.st_mode & 07777) : -1;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        // Noted before it exists: a stop that ends the program at once finds it.
        const std::string name = staged_name(target);
        note_temporary(name);
        if (file_.create_new(name, permissions)) {
            path_ = file_.path();
            return true;
        }
        forget_temporary(name);
        if (file_.error() != EEXIST) {
            if (refused_by_folder(file_.error())) last_refusal = {target, file_.error(), false};
            return false;
        }
    }
    return false;
}

bool StagedFile::finish() {
    if (!file_.is_open()) return false;
    if (file_.close(true)) return true;
    if (!kept_) remove_file_quietly(path_);
    return false;
}

bool StagedFile::commit() {
    if (!finish()) return false;
    if (kept_) return true;
    error_ = place_staged_file(path_, target_);
    return error_ == 0;
}

void StagedFile::drop() {
    if (!file_.is_open()) return;
    file_.close_quietly();
    if (!kept_) remove_file_quietly(path_);
}

bool StagedFile::keep_as(const std::string& name) {
    if (!file_.is_open() || kept_ || !rename_without_replacing(path_, name)) return false;
    forget_temporary(path_);
    path_ = name;
    target_ = name;
    kept_ = true;
    return true;
}

std::string staged_name(const std::string& target) {
    return target + std::string(kTemporaryInfix) + machine_tag() + "-" + std::to_string(::getpid()) + "-" +
           random_part();
}

int write_whole_output(const std::string& path, std::string_view bytes) {
    if (is_stream_path(path)) {
        OutputFile stream;
        if (!stream.open_stream(path)) return stream.error();
        stream.write(bytes);
        return stream.close(false) ? 0 : stream.error();
    }
    StagedFile staged;
    if (!staged.open(file_behind_links(path))) return staged.error();
    staged.write(bytes);
    return staged.commit() ? 0 : staged.error();
}

int place_staged_file(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = last_error();
        remove_file_quietly(temporary);
        if (refused_by_folder(error)) last_refusal = {target, error, true};
        return error;
    }
    forget_temporary(temporary);
    sync_directory_of(target);
    return 0;
}

std::string folder_problem(int error, std::string_view path) {
    const FolderRefusal& refusal = last_refusal;
    if (refusal.error == 0 || refusal.error != error) return {};
    const std::string_view refused = last_name_of(refusal.target);
    const std::string behind = file_behind_links(path);
    if (last_name_of(path) != refused && last_name_of(behind) != refused) return {};
    // Named as a user finds it, from the root.
    std::error_code unknown;
    std::string folder = std::filesystem::absolute(folder_of(refusal.target), unknown).lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return "the folder " + folder + (refusal.placing ? " does not let the file be replaced" : " cannot be written") +
           " (an output is written beside its file first, then put in its place)";
}

std::string output_error_text(int error, std::string_view path) {
    const std::string folder = folder_problem(error, path);
    return error_text(error) + (folder.empty() ? "" : "; " + folder);
}

}  // namespace kalv::platform
