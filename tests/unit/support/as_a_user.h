// What a user who is not root gets: root writes in any folder, so a test of
// a folder that refuses its user runs the act in a child process that has
// taken the user nobody's ids when the test runs as root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace kalv::test_support {

// What `act` returns, run as that user; "the child failed" when it could not run.
inline std::string as_a_user(const std::function<std::string()>& act) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
        const std::string said = act();
        const ssize_t written = write(ends[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    close(ends[1]);
    std::string said;
    char block[512];
    for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;) said.append(block, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child failed";
}

}  // namespace kalv::test_support
