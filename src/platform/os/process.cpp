#include "platform/os/process.h"

#include "platform/os/terminal.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// Spawns argv[0] through PATH without a shell; 0 when it could not start.
pid_t spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return 0;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return 0;
    return pid;
}

}  // namespace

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
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        return code == kExecFailedStatus ? -1 : code;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // as a shell reports it
    return -1;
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
