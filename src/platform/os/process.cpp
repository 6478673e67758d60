#include "platform/os/process.h"

#include "platform/os/terminal.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <mutex>

extern char** environ;

namespace kalv::platform {
namespace {

// The status a child gives when its program could not be executed.
constexpr int kExecFailedStatus = 127;

std::mutex started_mutex;
std::vector<pid_t> started_children;  // started and not yet reaped

// Collects the children of earlier starts that have ended, so that no
// zombies pile up in a long session.
void reap_finished_children() {
    std::lock_guard lock(started_mutex);
    std::erase_if(started_children, [](pid_t pid) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno != EINTR);
    });
}

// Spawns argv[0] through PATH without a shell, with `attributes` when
// given; 0 when it could not start.
pid_t spawn(const std::vector<std::string>& argv, const posix_spawnattr_t* attributes = nullptr) {
    if (argv.empty() || argv.front().empty()) return 0;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, attributes, args.data(), environ) != 0) return 0;
    return pid;
}

// What a child's wait status says, as run_program_and_wait returns it.
int program_result(int status) {
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        return code == kExecFailedStatus ? -1 : code;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // as a shell reports it
    return -1;
}

// How long one look at a waited-for group lasts at most: the end of the
// program wakes it at once where the system can say so (pidfd).
constexpr int kGroupLookMilliseconds = 50;

// True while a process of the group runs: one that has ended but waits to
// be reaped (a zombie, perhaps an orphan nobody reaps soon) no longer counts.
bool group_runs(pid_t group) {
    if (kill(-group, 0) != 0 && errno == ESRCH) return false;
    std::error_code ec;
    std::filesystem::directory_iterator processes("/proc", ec);
    if (ec) return true;
    for (const std::filesystem::directory_iterator end; processes != end; processes.increment(ec)) {
        if (ec) return true;
        const std::string name = processes->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::optional<ProcessStatus> status = process_status(static_cast<pid_t>(std::stol(name)));
        if (status && status->group == group && !status->ended()) return true;
    }
    return false;
}

// Spawns argv[0] through PATH as the leader of a new process group, with the
// signals the group may be sent at their default actions.
pid_t spawn_group_leader(const std::vector<std::string>& argv) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return 0;
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal_number);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    const pid_t pid = spawn(argv, &attributes);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

}  // namespace

std::optional<ProcessStatus> process_status(pid_t pid) {
    std::string line;
    if (!std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), line)) return std::nullopt;
    // The program's name, in parentheses, may hold blanks and parentheses.
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(name_end + 1));
    ProcessStatus status;
    long parent = 0;
    long group = 0;
    if (!(fields >> status.state >> parent >> group)) return std::nullopt;
    status.group = static_cast<pid_t>(group);
    return status;
}

bool start_program(const std::vector<std::string>& argv) {
    reap_finished_children();
    pid_t pid = spawn(argv);
    if (pid <= 0) return false;
    std::lock_guard lock(started_mutex);
    started_children.push_back(pid);
    return true;
}

int run_program_and_wait(const std::vector<std::string>& argv, const std::function<void()>& started) {
    reap_finished_children();
    // The program has the terminal now: Ctrl-C is its own.
    const ForegroundProgram in_foreground;
    pid_t pid = spawn(argv);
    if (pid <= 0) return -1;
    if (started) started();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return program_result(status);
}

int run_program_group_and_wait(const std::vector<std::string>& argv, std::chrono::milliseconds grace) {
    using Clock = std::chrono::steady_clock;
    reap_finished_children();
    const pid_t pid = spawn_group_leader(argv);
    if (pid <= 0) return -1;
    note_child_group(pid);
    // Wakes when the program ends; without it each look just times out.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    bool reaped = false;
    bool stopping = false;
    bool killed = false;
    Clock::time_point deadline;
    for (;;) {
        if (!reaped) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                reaped = true;
            } else if (done < 0 && errno != EINTR) {
                break;
            }
        }
        if (!stopping) {
            if (reaped) break;
            if (const int signal_number = pending_termination_signal(); signal_number != 0) {
                kill(-pid, signal_number);
                stopping = true;
                deadline = Clock::now() + grace;
            }
        } else {
            // Stopping: every process of the group must be gone, the
            // program's own helpers too.
            if (!group_runs(pid)) {
                if (reaped) break;
            } else if (!killed && Clock::now() >= deadline) {
                kill(-pid, SIGKILL);
                killed = true;
            }
            if (killed && reaped) break;
        }
        pollfd watch{ended, POLLIN, 0};
        if (ended >= 0 && !reaped) {
            ::poll(&watch, 1, kGroupLookMilliseconds);
        } else {
            ::poll(nullptr, 0, kGroupLookMilliseconds);
        }
    }
    note_child_group(0);
    if (ended >= 0) ::close(ended);
    return reaped ? program_result(status) : -1;
}

std::vector<std::string> environment_command(const char* variable) {
    std::vector<std::string> words;
    const char* value = std::getenv(variable);
    std::string_view rest = value != nullptr ? value : "";
    for (;;) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const std::size_t blank = std::min(rest.find(' '), rest.size());
        words.emplace_back(rest.substr(0, blank));
        rest.remove_prefix(blank);
    }
    return words;
}

}  // namespace kalv::platform
