#include "platform/modules/module_loader.h"

#include "platform/modules/module_digest.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

// The running program's own ELF header, placed by the linker: the module must
// be built for the same machine.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;

// Reads `count` bytes at `offset`; false when the file holds fewer.
bool read_at(int fd, std::uint64_t offset, void* into, std::size_t count) {
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
        const ssize_t got = pread(fd, bytes, count, static_cast<off_t>(offset));
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// `offset` + `count` * `each` bytes fit a file of `size` bytes.
bool within(std::uint64_t size, std::uint64_t offset, std::uint64_t count, std::uint64_t each) {
    if (offset > size) return false;
    return each == 0 || count <= (size - offset) / each;
}

std::string cut_short(const std::string& path, std::uint64_t size, const char* what) {
    return path + " is cut short: its " + std::to_string(size) + " bytes end before its " + what;
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// `path` opened for reading when it is a regular file; else -1, with
// `problem` saying why. A pipe or a device is never opened: a pipe would
// hold the open up until somebody writes it. The check after the open
// catches one put there in between, which O_NONBLOCK keeps from blocking.
int open_regular_file(const std::string& path, std::string& problem, bool* missing = nullptr) {
    const std::string irregular = path + " is not a regular file";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (missing != nullptr) *missing = errno == ENOENT;
        problem = path + ": " + std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = irregular;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        problem = path + ": " + std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        problem = irregular;
        return -1;
    }
    return fd;
}

// The digest the build wrote beside the module at `path`; nothing, with
// `problem` saying why, when it is missing or is no digest file.
std::optional<std::uint64_t> recorded_digest(const std::string& path, std::string& problem) {
    const std::string digest_path = path + kModuleDigestSuffix;
    bool missing = false;
    const Descriptor file{open_regular_file(digest_path, problem, &missing)};
    if (file.fd < 0) {
        if (missing) problem = path + " cannot be checked: its digest " + digest_path + " is missing";
        return std::nullopt;
    }
    // One byte more than a digest file holds, so that a longer one shows.
    char text[18];
    const ssize_t got = pread(file.fd, text, sizeof text, 0);
    const auto digest =
        got < 0 ? std::nullopt : parse_digest_text(std::string_view(text, static_cast<std::size_t>(got)));
    if (!digest) problem = digest_path + " holds no digest of the module";
    return digest;
}

// incomplete_module of the file open at `fd` (`path` names it in the answer).
std::string incomplete_module_at(int fd, const std::string& path) {
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) return path + ": " + std::strerror(errno);
    const auto size = static_cast<std::uint64_t>(end);

    ElfW(Ehdr) header{};
    if (!read_at(fd, 0, &header, sizeof header)) return cut_short(path, size, "ELF header");
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return path + " is not a shared library (no ELF header)";
    // dlopen says "No such file or directory" of a library for another
    // machine: it was looking for one that fits, which is not what happened.
    if (header.e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA] || header.e_machine != __ehdr_start.e_machine ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return path + " is not a library of this machine's kind";
    if (!within(size, header.e_phoff, header.e_phnum, header.e_phentsize))
        return cut_short(path, size, "program headers");
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!segments.empty() && !read_at(fd, header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr))))
        return cut_short(path, size, "program headers");
    for (const ElfW(Phdr)& segment : segments)
        if (!within(size, segment.p_offset, 1, segment.p_filesz)) return cut_short(path, size, "segments");
    if (header.e_shoff != 0 && !within(size, header.e_shoff, header.e_shnum, header.e_shentsize))
        return cut_short(path, size, "section headers");
    return {};
}

// unverified_module of the file open at `fd`.
std::string unverified_module_at(int fd, const std::string& path) {
    std::string problem;
    const std::optional<std::uint64_t> recorded = recorded_digest(path, problem);
    if (!recorded) return problem;
    const std::optional<std::uint64_t> digest = digest_of_file(fd);
    if (!digest) return path + ": " + std::strerror(errno);
    if (*digest != *recorded)
        return path + " is damaged: it does not match its digest in " + fs::path(path).filename().string() +
               kModuleDigestSuffix;
    return {};
}

// The user a file's owner is, by name where there is one.
std::string user_called(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "number " + std::to_string(user);
}

// A group of its owner alone: named after the owner and without other
// members, as a user's own group is where each user has one.
bool group_of_owner_alone(gid_t group, uid_t owner) {
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    const std::string owner_name = user_called(owner);
    if (owner_name != found->gr_name) return false;
    for (char** member = found->gr_mem; *member != nullptr; ++member)
        if (owner_name != *member) return false;
    return true;
}

// Why someone besides the program's own user or root could change `status`'s
// file (`path`, `what` says which): it is theirs, or its mode lets another
// user, or a group of others, write it. Empty when nobody can.
std::string writable_by_others(const struct stat& status, const std::string& path, const char* what) {
    const uid_t owner = status.st_uid;
    if (owner != 0 && owner != geteuid())
        return what + std::string(" ") + path + " belongs to the user " + user_called(owner) +
               ", who could change it";
    const bool by_others = (status.st_mode & S_IWOTH) != 0;
    const bool by_group = (status.st_mode & S_IWGRP) != 0 && !group_of_owner_alone(status.st_gid, owner);
    if (!by_others && !by_group) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return what + std::string(" ") + path + " can be written by other users (mode " + mode + ")";
}

// changeable_by_others of the module open at `fd`.
std::string changeable_by_others_at(int fd, const std::string& path) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return path + ": " + std::strerror(errno);
    if (std::string problem = writable_by_others(status, path, "the module"); !problem.empty()) return problem;
    // Its folder: whoever may write it may put another file at the name.
    const std::string folder = fs::path(path).parent_path().string();
    if (stat(folder.c_str(), &status) != 0) return folder + ": " + std::strerror(errno);
    return writable_by_others(status, folder, "the program's folder");
}

// The platform Qt starts first: QT_QPA_PLATFORM is a list ("xcb;offscreen")
// whose entries may carry options ("offscreen:configfile=...").
std::string first_platform(const std::string& list) {
    std::size_t start = 0;
    while (start < list.size() && list[start] == ';') ++start;
    const std::size_t end = list.find_first_of(";:", start);
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Qt's platforms that draw into memory only: a window there is on no screen.
bool shows_nothing(const std::string& platform) {
    for (const char* hidden : {"offscreen", "minimal"})
        if (strcasecmp(platform.c_str(), hidden) == 0) return true;
    return false;
}

}  // namespace

bool display_present() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

bool window_to_be_tried(bool asked, std::string& why) {
    const char* value = std::getenv("QT_QPA_PLATFORM");
    const std::string platform = value != nullptr ? value : "";
    if (display_present()) {
        if (asked || !shows_nothing(first_platform(platform))) return true;
        why = "QT_QPA_PLATFORM=" + platform +
              " names a platform that shows the window nowhere (--window opens it there)";
        return false;
    }
    if (asked && !platform.empty()) return true;
    why = kNoDisplay;
    return false;
}

std::string module_missing_reason(const std::string& path) {
    return "the window's module was not found beside the program (looked for " + path + ")";
}

std::string module_not_loaded_reason(const std::string& problem) {
    return "the window could not be loaded (" + problem + ")";
}

// The module is looked for only in the program's own folder: never in the
// working directory or a path from outside.
std::string path_beside_program(const char* name) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return {};
    return (program.parent_path() / name).string();
}

// Anything at the name counts: what is no regular file is said to be one
// when it is loaded, not taken for a module that was never installed.
bool module_present(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

namespace {

// A check of the module at `path`, on the file opened there.
std::string check_opened(const std::string& path, std::string (*check)(int, const std::string&)) {
    std::string problem;
    const Descriptor file{open_regular_file(path, problem)};
    if (file.fd < 0) return problem;
    return check(file.fd, path);
}

}  // namespace

std::string incomplete_module(const std::string& path) { return check_opened(path, incomplete_module_at); }

std::string unverified_module(const std::string& path) { return check_opened(path, unverified_module_at); }

std::string changeable_by_others(const std::string& path) { return check_opened(path, changeable_by_others_at); }

int open_checked_module(const std::string& path, std::string& problem) {
    Descriptor file{open_regular_file(path, problem)};
    if (file.fd < 0) return -1;
    // The loader maps what the headers describe: a file cut short would end
    // the program with SIGBUS when a page beyond its end is touched.
    problem = incomplete_module_at(file.fd, path);
    // Damage inside a whole file (code, relocations, the dynamic section)
    // would crash the program as the loader maps and relocates it.
    if (problem.empty()) problem = unverified_module_at(file.fd, path);
    // Someone else who can write it could change it after the checks.
    if (problem.empty()) problem = changeable_by_others_at(file.fd, path);
    if (!problem.empty()) return -1;
    return std::exchange(file.fd, -1);
}

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void* load_checked_module(const std::string& path, const char* entry, std::string& problem) {
    if (path.empty()) {
        problem = "the program's folder is unknown";
        return nullptr;
    }
    const Descriptor checked{open_checked_module(path, problem)};
    if (checked.fd < 0) return nullptr;
    // The file checked is the one loaded, through its descriptor: a module
    // put at the name since (renamed over it) is never mapped. Every symbol
    // is bound now, so that a module that does not fit this program fails
    // here rather than when the window calls into it. The module stays
    // loaded for the life of the program: Qt is not made to be unloaded.
    const std::string loaded = descriptor_path(checked.fd);
    void* module = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        problem = why != nullptr ? why : path + ": cannot be loaded";
        // Said of the module's own name, not the descriptor's.
        if (const std::size_t at = problem.find(loaded); at != std::string::npos)
            problem.replace(at, loaded.size(), path);
        return nullptr;
    }
    void* symbol = dlsym(module, entry);
    if (symbol == nullptr) problem = path + ": no " + entry;
    return symbol;
}

}  // namespace kalv::platform
