#include "platform/os/terminal.h"

#include "platform/os/temporaries.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kalv::platform {
namespace {

constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";
constexpr long long kDoubleInterruptNanoseconds = 1'000'000'000;

// Shared with the signal handlers: flags and lock-free atomics only.
volatile std::sig_atomic_t interrupt_pending = 0;
volatile std::sig_atomic_t termination_stops = 0;    // stop_at_termination_signals
volatile std::sig_atomic_t termination_pending = 0;  // the signal's number
volatile std::sig_atomic_t attributes_changed = 0;
volatile std::sig_atomic_t child_group = 0;          // note_child_group
std::atomic<int> foreground_programs{0};
volatile std::sig_atomic_t saved_modes_valid = 0;
std::atomic<long long> last_interrupt{-1};
static_assert(std::atomic<long long>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
termios saved_modes{};
bool installed = false;

// A batch run's end at a second stop, set up before any signal can come:
// the marker and the temporary it is written in, the exit code, and the
// first stop's signal.
constexpr std::size_t kLongestMarkerPath = 4096;
char stop_marker[kLongestMarkerPath];
char stop_marker_temporary[kLongestMarkerPath];
int stop_code = 0;
volatile std::sig_atomic_t first_stop = 0;

// The terminal form's last line at a signal's end, kept where a handler
// reaches it without building anything.
constexpr std::size_t kLongestSignalEndLine = 128;
char signal_end_line[kLongestSignalEndLine];
volatile std::sig_atomic_t signal_end_line_set = 0;

long long monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_from_handler() {
    if (attributes_changed) {
        ssize_t written = write(STDOUT_FILENO, kResetSequence, sizeof kResetSequence - 1);
        (void)written;
    }
    if (saved_modes_valid) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

bool is_stop(int signal_number) {
    return signal_number == SIGINT || signal_number == SIGHUP || signal_number == SIGTERM;
}

void say(const char* text) {
    ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

// The line and the status, on a line of its own. System calls only.
void say_signal_end(int signal_number) {
    if (!signal_end_line_set) return;
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return;
    char line[kLongestSignalEndLine + 8] = "\r\n";
    std::size_t length = 2;
    for (const char* c = signal_end_line; *c != '\0'; ++c) line[length++] = *c;
    const int status = 128 + signal_number;
    char digits[4];
    int count = 0;
    for (int rest = status; rest > 0 && count < 4; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
    while (count > 0) line[length++] = digits[--count];
    line[length++] = '\r';
    line[length++] = '\n';
    ssize_t written = write(STDOUT_FILENO, line, length);
    (void)written;
}

// Standard error takes a line without waiting: not a pipe nobody reads,
// which would hold the end up for ever.
bool can_say() {
    pollfd error{STDERR_FILENO, POLLOUT, 0};
    return poll(&error, 1, 0) == 1 && (error.revents & POLLOUT) != 0;
}

const char* stopped_by(int signal_number) {
    switch (signal_number) {
        case SIGINT: return "the user";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

// A program in a group of its own goes with this one: a stop is passed on,
// any other end asks it to end.
void end_child_group(int signal_number) {
    if (child_group > 0) kill(-child_group, is_stop(signal_number) ? signal_number : SIGTERM);
}

// A second stop before the first was dealt with: the run ends now, but
// leaves no temporary, writes its marker and says why. System calls only.
[[noreturn]] void end_at_second_stop(int signal_number) {
    end_child_group(signal_number);
    remove_temporaries_now();
    const int marker = open(stop_marker_temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (marker >= 0) {
        fsync(marker);
        close(marker);
        if (rename(stop_marker_temporary, stop_marker) != 0) unlink(stop_marker_temporary);
    }
    if (can_say()) {
        say("***** Stopped by ");
        say(stopped_by(first_stop));
        say(", then again by ");
        say(stopped_by(signal_number));
        say(": the run ends at once\n");
    }
    restore_from_handler();
    _exit(stop_code);
}

// Ends the program by the signal, as if it had not been caught; a program
// in a group of its own goes with it (asked to end, whatever our own fault).
[[noreturn]] void die_by(int signal_number) {
    end_child_group(signal_number);
    // A stop leaves no temporary behind; a fault may have spoiled their list.
    if (is_stop(signal_number)) remove_temporaries_now();
    say_signal_end(signal_number);
    restore_from_handler();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

void on_termination(int signal_number);

void on_interrupt(int signal_number) {
    // A session's program in a group of its own no longer hears the terminal.
    if (child_group > 0 && !termination_stops) {
        kill(-child_group, signal_number);
        return;
    }
    if (foreground_programs > 0) return;
    // A batch run stops as at SIGTERM; a prompt at a terminal is cancelled too.
    if (termination_stops) {
        interrupt_pending = 1;
        on_termination(signal_number);
        return;
    }
    const long long now = monotonic_nanoseconds();
    const long long last = last_interrupt.exchange(now);
    if (last >= 0 && now - last < kDoubleInterruptNanoseconds) die_by(signal_number);
    interrupt_pending = 1;
}

void on_termination(int signal_number) {
    // A stop not yet taken while a program's group is being ended: the wait
    // for the group is bounded, and ending here would orphan the group.
    if (termination_stops && termination_pending > 0 && child_group > 0) return;
    if (!termination_stops) die_by(signal_number);
    if (termination_pending != 0) end_at_second_stop(signal_number);
    first_stop = signal_number;
    termination_pending = signal_number;
}

void on_fatal_signal(int signal_number) { die_by(signal_number); }

// A reader that quit (less, head) makes the write fail with EPIPE instead,
// which ends the run as any failed write does: outputs removed, marker
// written. A handler, not SIG_IGN: programs started later get the default.
void on_broken_pipe(int) {}

// The other signals that end a program and can be caught; the program's
// faults only while nobody else (a sanitizer) handles them.
constexpr int kEndingSignals[] = {SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR};
constexpr int kFaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

void handle(int signal_number, void (*handler)(int), bool restart = true) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Reads and writes of files go on through a Ctrl-C; the terminal's
    // reader waits in poll(2), which a signal always interrupts.
    action.sa_flags = restart ? SA_RESTART : 0;
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_terminal_handling() {
    if (installed) return;
    installed = true;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_modes) == 0) saved_modes_valid = 1;
    handle(SIGINT, on_interrupt);
    handle(SIGTERM, on_termination);
    handle(SIGHUP, on_termination);
    if (struct sigaction current {}; sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
        handle(SIGPIPE, on_broken_pipe);
    for (const int signal_number : kEndingSignals) {
        struct sigaction current {};
        // A signal ignored when the program started stays ignored.
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            handle(signal_number, on_fatal_signal);
    }
    for (const int signal_number : kFaultSignals) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            (current.sa_flags & SA_SIGINFO) == 0)
            handle(signal_number, on_fatal_signal);
    }
    std::atexit(restore_terminal);
}

void stop_at_termination_signals(const SecondStopEnd& end) {
    // Kept where a handler reaches them without building anything.
    if (end.marker.size() < kLongestMarkerPath && end.temporary.size() < kLongestMarkerPath) {
        std::memcpy(stop_marker, end.marker.c_str(), end.marker.size() + 1);
        std::memcpy(stop_marker_temporary, end.temporary.c_str(), end.temporary.size() + 1);
    }
    stop_code = end.code;
    termination_stops = 1;
    // Not restarted: an open that waits for the other end of a pipe gives
    // up (EINTR) instead of holding the stop off. Every loop that writes or
    // waits on purpose retries.
    if (!installed) return;
    handle(SIGINT, on_interrupt, false);
    handle(SIGTERM, on_termination, false);
    handle(SIGHUP, on_termination, false);
}

std::string take_termination_signal() {
    const int signal_number = termination_pending;
    if (signal_number <= 0) return {};
    // Taken once; a second signal still ends the program at once.
    termination_pending = -1;
    switch (signal_number) {
        case SIGHUP: return "SIGHUP";
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        default: return "";
    }
}

int pending_termination_signal() { return termination_pending > 0 ? static_cast<int>(termination_pending) : 0; }

void note_child_group(int group) { child_group = group; }

void say_at_signal_end(const std::string& message) {
    signal_end_line_set = 0;
    if (message.empty() || message.size() >= kLongestSignalEndLine) return;
    std::memcpy(signal_end_line, message.c_str(), message.size() + 1);
    signal_end_line_set = 1;
}

bool take_interrupt() {
    if (!interrupt_pending) return false;
    interrupt_pending = 0;
    return true;
}

void discard_interrupt() { interrupt_pending = 0; }

void note_terminal_attributes_changed() { attributes_changed = 1; }

void restore_terminal() {
    std::fflush(stdout);
    std::fflush(stderr);
    restore_from_handler();
    attributes_changed = 0;
}

ForegroundProgram::ForegroundProgram() { ++foreground_programs; }

ForegroundProgram::~ForegroundProgram() {
    --foreground_programs;
    discard_interrupt();
}

}  // namespace kalv::platform
