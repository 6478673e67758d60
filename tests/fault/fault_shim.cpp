// Preloaded into kalvenstat by the fault tests (LD_PRELOAD): makes the Nth
// write, fsync or close of a file opened for writing whose path holds a given
// text fail, as a full disk or a failing device would; or, with a signal
// named, lets that signal arrive at the Nth read or write of such a file (a
// stop at a known moment of a pass), or as its Nth open starts (a stop before
// anything was read), the call then going on. Set by
//   KALV_FAULT_PATH    text the file's path must contain
//   KALV_FAULT_CALL    write, fsync or close; open (of any file, as named
//                      to open); read (of a file opened for reading) only
//                      with a signal
//   KALV_FAULT_NTH     which of those calls fails (1 the first)
//   KALV_FAULT_ERRNO   ENOSPC or EIO; for an open also EMFILE or EACCES
//   KALV_FAULT_SIGNAL  INT, TERM or HUP: the signal instead of the failure;
//                      STOP: the process stops there, to be killed at that
//                      moment by a test that waits for it to stop
//   KALV_FAULT_LOG     a file that gets one line when the fault was injected
//   KALV_FAULT_PAUSE   text of a path: the process stops (SIGSTOP) as its
//                      first open of such a path starts, so that a test
//                      can signal it at that moment (a second stop while the
//                      first is being dealt with), then let it go on
// Only that one call fails; the program must notice it all the same.
// Without a fault it can count instead: the stat calls (stat, lstat,
// fstatat, statx) and opens of paths that hold a text, added to a file as
// each process that counted any ends ("stat N" and "open N" lines; a
// program started through another, as by timeout, adds its own), for a
// test of how much work a run does per file it reads:
//   KALV_COUNT_PATH    text the path must contain
//   KALV_COUNT_LOG     the file that gets the counts
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Call { None, Read, Write, Fsync, Close, Open };

struct Fault {
    Call call = Call::None;
    std::string path;
    long nth = 0;
    int error = ENOSPC;
    int signal = 0;  // raised instead of failing the call
    std::string log;
};

const Fault& fault() {
    static const Fault configured = [] {
        Fault f;
        const char* call = std::getenv("KALV_FAULT_CALL");
        const char* path = std::getenv("KALV_FAULT_PATH");
        const char* nth = std::getenv("KALV_FAULT_NTH");
        const char* error = std::getenv("KALV_FAULT_ERRNO");
        const char* log = std::getenv("KALV_FAULT_LOG");
        const char* signal = std::getenv("KALV_FAULT_SIGNAL");
        if (call == nullptr || path == nullptr || *path == '\0' || nth == nullptr) return f;
        if (signal != nullptr && std::strcmp(signal, "INT") == 0) f.signal = SIGINT;
        if (signal != nullptr && std::strcmp(signal, "TERM") == 0) f.signal = SIGTERM;
        if (signal != nullptr && std::strcmp(signal, "HUP") == 0) f.signal = SIGHUP;
        if (signal != nullptr && std::strcmp(signal, "STOP") == 0) f.signal = SIGSTOP;
        if (std::strcmp(call, "read") == 0 && f.signal != 0) f.call = Call::Read;
        if (std::strcmp(call, "open") == 0) f.call = Call::Open;
        if (std::strcmp(call, "write") == 0) f.call = Call::Write;
        if (std::strcmp(call, "fsync") == 0) f.call = Call::Fsync;
        if (std::strcmp(call, "close") == 0) f.call = Call::Close;
        f.path = path;
        f.nth = std::strtol(nth, nullptr, 10);
        if (error != nullptr && std::strcmp(error, "EIO") == 0) f.error = EIO;
        if (error != nullptr && std::strcmp(error, "EMFILE") == 0) f.error = EMFILE;
        if (error != nullptr && std::strcmp(error, "EACCES") == 0) f.error = EACCES;
        // An open fails only with an error named, else a signal arrives.
        if (f.call == Call::Open && f.signal == 0 && (error == nullptr || *error == '\0')) f.call = Call::None;
        if (log != nullptr) f.log = log;
        return f;
    }();
    return configured;
}

std::atomic<long> calls{0};

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);

// The log's line for the injected fault, written past this library's own
// functions.
void note(const char* target) {
    const Fault& f = fault();
    if (f.log.empty()) return;
    static auto real_open = next<OpenFunction>("open");
    static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    static auto real_close = next<int (*)(int)>("close");
    const int log = real_open(f.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return;
    const std::string line = std::string(target) + "\n";
    real_write(log, line.data(), line.size());
    real_close(log);
}

// True when this call is the one to fail: the descriptor is open for writing
// (for a read: for reading) on a path that holds the text, and it is the Nth
// such call.
bool inject(Call call, int fd) {
    const Fault& f = fault();
    if (f.call != call || fd < 0) return false;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == (call == Call::Read ? O_WRONLY : O_RDONLY)) return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    if (std::strstr(target, f.path.c_str()) == nullptr) return false;
    if (calls.fetch_add(1) + 1 != f.nth) return false;
    note(target);
    return true;
}

// The process stops as it first opens a path that holds KALV_FAULT_PAUSE.
void pause_at(const char* path) {
    static const char* const pause = std::getenv("KALV_FAULT_PAUSE");
    static std::atomic<bool> paused{false};
    if (pause == nullptr || *pause == '\0' || path == nullptr || std::strstr(path, pause) == nullptr) return;
    if (paused.exchange(true)) return;
    raise(SIGSTOP);
}

// When this open of `path` is the Nth of a path that holds the text: the
// signal, the open then going on; or, without one, true: the open fails.
bool opening(const char* path) {
    pause_at(path);
    const Fault& f = fault();
    if (f.call != Call::Open || path == nullptr || std::strstr(path, f.path.c_str()) == nullptr) return false;
    if (calls.fetch_add(1) + 1 != f.nth) return false;
    note(path);
    if (f.signal == 0) return true;
    raise(f.signal);
    return false;
}

// The calls counted on paths that hold KALV_COUNT_PATH.
std::atomic<long> stat_calls{0};
std::atomic<long> open_calls{0};

void count_call(std::atomic<long>& calls_of_kind, const char* path) {
    static const char* const text = std::getenv("KALV_COUNT_PATH");
    if (text == nullptr || *text == '\0' || path == nullptr || std::strstr(path, text) == nullptr) return;
    ++calls_of_kind;
}

__attribute__((destructor)) void write_counts() {
    const char* log = std::getenv("KALV_COUNT_LOG");
    if (log == nullptr || *log == '\0' || (stat_calls.load() == 0 && open_calls.load() == 0)) return;
    static auto real_open = next<OpenFunction>("open");
    static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    static auto real_close = next<int (*)(int)>("close");
    const int fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string lines =
        "stat " + std::to_string(stat_calls.load()) + "\nopen " + std::to_string(open_calls.load()) + "\n";
    real_write(fd, lines.data(), lines.size());
    real_close(fd);
}

// The mode argument, there only when the flags create a file.
int mode_of(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, int) : 0;
}

// True when this call fails. With a signal named it never does: the signal
// arrives (on this thread, its handler done before the call goes on).
bool fails(Call call, int fd) {
    if (!inject(call, fd)) return false;
    if (fault().signal == 0) return true;
    raise(fault().signal);
    return false;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static auto real = next<OpenFunction>("open");
    count_call(open_calls, path);
    va_list arguments;
    va_start(arguments, flags);
    const int mode = mode_of(flags, arguments);
    va_end(arguments);
    if (opening(path)) {
        errno = fault().error;
        return -1;
    }
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static auto real = next<OpenFunction>("open64");
    count_call(open_calls, path);
    va_list arguments;
    va_start(arguments, flags);
    const int mode = mode_of(flags, arguments);
    va_end(arguments);
    if (opening(path)) {
        errno = fault().error;
        return -1;
    }
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = mode_of(flags, arguments);
    va_end(arguments);
    count_call(open_calls, path);
    return real(folder, path, flags, mode);
}

int stat(const char* path, struct stat* status) {
    static auto real = next<int (*)(const char*, struct stat*)>("stat");
    count_call(stat_calls, path);
    return real(path, status);
}

int lstat(const char* path, struct stat* status) {
    static auto real = next<int (*)(const char*, struct stat*)>("lstat");
    count_call(stat_calls, path);
    return real(path, status);
}

int fstatat(int folder, const char* path, struct stat* status, int flags) {
    static auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    count_call(stat_calls, path);
    return real(folder, path, status, flags);
}

int stat64(const char* path, struct stat64* status) {
    static auto real = next<int (*)(const char*, struct stat64*)>("stat64");
    count_call(stat_calls, path);
    return real(path, status);
}

int lstat64(const char* path, struct stat64* status) {
    static auto real = next<int (*)(const char*, struct stat64*)>("lstat64");
    count_call(stat_calls, path);
    return real(path, status);
}

int fstatat64(int folder, const char* path, struct stat64* status, int flags) {
    static auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    count_call(stat_calls, path);
    return real(folder, path, status, flags);
}

int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* status) {
    static auto real = next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    count_call(stat_calls, path);
    return real(folder, path, flags, mask, status);
}

ssize_t read(int fd, void* bytes, size_t count) {
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    fails(Call::Read, fd);
    return real(fd, bytes, count);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fails(Call::Write, fd)) {
        errno = fault().error;
        return -1;
    }
    return real(fd, bytes, count);
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    if (fails(Call::Fsync, fd)) {
        errno = fault().error;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    if (fails(Call::Fsync, fd)) {
        errno = fault().error;
        return -1;
    }
    return real(fd);
}

int close(int fd) {
    static auto real = next<int (*)(int)>("close");
    // As on a network file system: the descriptor is gone, the error reported.
    if (fails(Call::Close, fd)) {
        real(fd);
        errno = fault().error;
        return -1;
    }
    return real(fd);
}

}  // extern "C"
