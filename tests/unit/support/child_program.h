// A program run as a user runs it, for the tests that watch one from
// outside: its own process, standard input from /dev/null, its output in
// files, its environment changed only in the child.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace kalv::test_support {

struct ChildProgram {
    std::vector<std::string> words;        // the program, then its arguments
    std::string folder;                    // where it runs
    std::string out = "/dev/null";         // where standard output goes
    std::string err = "/dev/null";         // and standard error
    std::vector<std::string> environment;  // "NAME=value" sets, "NAME=" clears; in order
    // More than 0: a program still running after this many seconds is taken
    // to wait for good and is killed (ChildEnd::killed), so that a test of a
    // program that must end ends too.
    int end_within_seconds = 0;
};

struct ChildEnd {
    int status = -1;  // the wait status
    int code = -1;    // the exit code; -1 when a signal ended it
    bool killed = false;  // it did not end within end_within_seconds
    std::string out, err;
};

inline ChildEnd run_child(ChildProgram program) {
    std::vector<char*> argv;
    for (std::string& word : program.words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        for (const std::string& change : program.environment) {
            const std::size_t equals = change.find('=');
            const std::string name = change.substr(0, equals);
            if (equals + 1 == change.size()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), change.c_str() + equals + 1, 1);
            }
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(program.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(program.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(program.folder.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildEnd ended;
    if (child > 0 && program.end_within_seconds > 0) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(program.end_within_seconds);
        while (waitpid(child, &ended.status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                ended.killed = true;
                kill(child, SIGKILL);
                waitpid(child, &ended.status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } else if (child > 0) {
        waitpid(child, &ended.status, 0);
    }
    ended.code = WIFEXITED(ended.status) ? WEXITSTATUS(ended.status) : -1;
    if (program.out != "/dev/null") ended.out = read_file(program.out);
    if (program.err != "/dev/null") ended.err = read_file(program.err);
    return ended;
}

// The libraries the processes traced into `folder` loaded (LD_DEBUG=files,
// LD_DEBUG_OUTPUT in that folder): each "file=NAME [0];" line.
inline std::vector<std::string> loaded_libraries(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream trace(entry.path());
        std::string line;
        while (std::getline(trace, line)) {
            const std::size_t at = line.find("file=");
            if (at == std::string::npos) continue;
            const std::size_t first = at + 5;
            const std::size_t end = line.find_first_of(" \t", first);
            if (end != std::string::npos && end > first && line.compare(end, 2, " [") == 0)
                names.push_back(line.substr(first, end - first));
        }
    }
    return names;
}

}  // namespace kalv::test_support
