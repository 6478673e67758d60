// Preloaded into kalvenstat by the fault tests (LD_PRELOAD): makes the Nth
// write, fsync or close of a file opened for writing whose path holds a given
// text fail, as a full disk or a failing device would; or, with a signal
// named, lets that signal arrive at the Nth read or write of such a file (a
// stop at a known moment of a pass), or as its Nth open starts (a stop before
// anything was read), the call then going on. Set by
//   KALV_FAULT_PATH    text the file's path must contain
//   KALV_FAULT_CALL    write, fsync or close; read (of a file opened for
//                      reading) and open (of any file, as named to open)
//                      only with a signal
//   KALV_FAULT_NTH     which of those calls fails (1 the first)
//   KALV_FAULT_ERRNO   ENOSPC or EIO
//   KALV_FAULT_SIGNAL  INT, TERM or HUP: the signal instead of the failure;
//                      STOP: the process stops there, to be killed at that
//                      moment by a test that waits for it to stop
//   KALV_FAULT_LOG     a file that gets one line when the fault was injected
//   KALV_FAULT_PAUSE   text of a path: the process stops (SIGSTOP) as its
//                      first open of such a path starts, so that a test
//                      can signal it at that moment (a second stop while the
//                      first is being dealt with), then let it go on
// Only that one call fails; the program must notice it all the same.
#include <dlfcn.h>
#include <fcntl.h>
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
        if (std::strcmp(call, "open") == 0 && f.signal != 0) f.call = Call::Open;
        if (std::strcmp(call, "write") == 0) f.call = Call::Write;
        if (std::strcmp(call, "fsync") == 0) f.call = Call::Fsync;
        if (std::strcmp(call, "close") == 0) f.call = Call::Close;
        f.path = path;
        f.nth = std::strtol(nth, nullptr, 10);
        if (error != nullptr && std::strcmp(error, "EIO") == 0) f.error = EIO;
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

// The signal, when this open of `path` is the Nth of a path that holds the
// text; the open then goes on.
void opening(const char* path) {
    pause_at(path);
    const Fault& f = fault();
    if (f.call != Call::Open || path == nullptr || std::strstr(path, f.path.c_str()) == nullptr) return;
    if (calls.fetch_add(1) + 1 != f.nth) return;
    note(path);
    raise(f.signal);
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
    va_list arguments;
    va_start(arguments, flags);
    const int mode = mode_of(flags, arguments);
    va_end(arguments);
    opening(path);
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static auto real = next<OpenFunction>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = mode_of(flags, arguments);
    va_end(arguments);
    opening(path);
    return real(path, flags, mode);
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
