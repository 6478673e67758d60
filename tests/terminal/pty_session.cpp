/*
 * Runs a program on a pseudo-terminal of its own, so that a test can type to it and see what it
 * shows. What the program writes is added to output_ only by read_some, which the waiting
 * functions call; screen() and lines() work out their text anew from all of output_ and show
 * nothing newer than the last wait. seen_ is a position in the text of screen() and moves past
 * each match, so successive waits find successive texts. status_ stays -1 until the program has
 * been reaped.
 */
#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kalv::test_support {

namespace {

// The test's environment with `changes` (NAME=value) put over it.
std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        bool replaced = false;
        // Whole names are compared, up to the "=", so a change to TERM leaves TERMINFO alone.
        for (const std::string& change : changes) replaced = replaced || change.substr(0, change.find('=')) == name;
        if (!replaced) result.push_back(variable);
    }
    for (const std::string& change : changes)
        if (change.back() != '=') result.push_back(change);  // "NAME=" unsets
    return result;
}

}  // namespace

PtySession::PtySession(const Options& options) {
    // The pointer lists refer to the strings in `argv` and `environment`, which must stay alive
    // and unchanged until execve. Both lists end with a null pointer, as execve requires.
    std::vector<std::string> argv{options.program};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = environment_with(options.environment);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& variable : environment) env.push_back(variable.data());
    env.push_back(nullptr);

    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
        // _exit leaves without running the test's exit handlers or flushing its copied stdio
        // buffers. 126 means the directory could not be entered, 127 that the program could not be
        // started. execve does not search PATH.
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
}

PtySession::~PtySession() {
    // Once the program has been reaped its process number may belong to another process, so the
    // kill depends on status_ still being -1.
    if (child_ > 0 && status_ == -1) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtySession::send(std::string_view keys) {
    while (!keys.empty()) {
        // write may take only part of the keys; the loop sends the rest. An error other than EINTR
        // drops what is left.
        const ssize_t written = write(master_, keys.data(), keys.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        keys.remove_prefix(static_cast<std::size_t>(written));
    }
}

void PtySession::read_some(int milliseconds) {
    pollfd ready{master_, POLLIN, 0};
    // Waits only for the first bytes. After that, each read follows a poll that does not wait, so
    // the loop takes what is there and never blocks.
    if (poll(&ready, 1, milliseconds) <= 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count <= 0) return;  // EIO once the program has ended
        output_.append(buffer, static_cast<std::size_t>(count));
        pollfd more{master_, POLLIN, 0};
        if (poll(&more, 1, 0) <= 0) return;
    }
}

bool PtySession::wait_for(std::string_view text, std::chrono::seconds timeout) {
    return wait_for_any({text}, timeout) == 0;
}

int PtySession::wait_for_any(const std::vector<std::string_view>& texts, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool ended = false;
    bool last_look = false;
    for (;;) {
        const std::string shown = screen();
        std::size_t first = std::string::npos;
        int which = -1;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t found = shown.find(texts[i], seen_);
            // The earliest match wins, not the first in the list: texts found at 40 and 25 return
            // index 1. Equal positions go to the lower index, and npos is never less than `first`.
            if (found < first) {
                first = found;
                which = static_cast<int>(i);
            }
        }
        if (which >= 0) {
            seen_ = first + texts[static_cast<std::size_t>(which)].size();
            return which;
        }
        if (ended || last_look) return -1;
        // Past the deadline, one look at what has come by then.
        last_look = std::chrono::steady_clock::now() >= deadline;
        const std::size_t before = output_.size();
        read_some(last_look ? 0 : 50);
        // The program is checked for its end only when no output came. What it wrote just before
        // ending is read once more and searched on the next turn.
        if (output_.size() == before && status_ == -1) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                status_ = status;
                read_some(0);
                ended = true;  // one more look at what it wrote last
            }
        }
    }
}

// Returns the raw wait status, to be taken apart with WIFEXITED and its kin, or -1 if the program
// still runs at the deadline. Output is read meanwhile, or a program that fills the terminal's
// buffer could never end. A timeout of zero looks once without waiting.
int PtySession::wait_for_exit(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (status_ == -1) {
        read_some(timeout.count() > 0 ? 50 : 0);
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) == child_) status_ = status;
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    read_some(0);
    return status_;
}

// Goes to the program alone, not to its process group as a key such as Ctrl-C would.
void PtySession::signal(int signal_number) { kill(child_, signal_number); }

void PtySession::resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // Setting a new size makes the kernel send SIGWINCH to the terminal's foreground process
    // group.
    ioctl(master_, TIOCSWINSZ, &size);
}

// Lays out the output as lines with a write position: "abc\rX" becomes "Xbc". Of the CSI sequences
// only K and J have an effect; colours and cursor moves are skipped. Columns count bytes, so a
// UTF-8 character may take several.
std::vector<std::string> PtySession::lines() const {
    std::vector<std::string> shown(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < output_.size(); ++i) {
        const char c = output_[i];
        // Taken anew for each character, because emplace_back may move the strings; it must not be
        // used after one.
        std::string& line = shown.back();
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            shown.emplace_back();
            column = 0;
        } else if (c == '\x1b' && i + 1 < output_.size() && output_[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < output_.size() && !(output_[end] >= 0x40 && output_[end] <= 0x7E)) ++end;
            // Whatever its parameter, K cuts the line at the write position.
            if (end < output_.size() && output_[end] == 'K') line.resize(std::min(line.size(), column));
            if (end < output_.size() && output_[end] == 'J') {
                shown.emplace_back();  // the screen cleared: what follows starts at its top
                column = 0;
            }
            i = end;
        } else if (c == '\x1b' && i + 1 < output_.size() && output_[i + 1] == ']') {
            while (i + 1 < output_.size() && output_[i + 1] != '\a') ++i;
            ++i;
        } else if (static_cast<unsigned char>(c) >= ' ' || c == '\t') {
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    return shown;
}

// Gives the output in the order written, without escape sequences and carriage returns;
// overwritten text stays in it. Earlier text does not change as output grows, which keeps seen_
// valid.
std::string PtySession::screen() const {
    std::string text;
    for (std::size_t i = 0; i < output_.size(); ++i) {
        const char c = output_[i];
        if (c == '\r') continue;
        if (c != '\x1b') {
            text += c;
            continue;
        }
        // A sequence cut off at the end of the output adds nothing; a later call sees it whole.
        if (i + 1 >= output_.size()) break;
        const char kind = output_[++i];
        if (kind == '[') {  // CSI: parameters up to a final byte
            while (i + 1 < output_.size() && !(output_[i + 1] >= 0x40 && output_[i + 1] <= 0x7E)) ++i;
            ++i;
        } else if (kind == ']') {  // OSC: up to BEL or ESC backslash
            while (i + 1 < output_.size() && output_[i + 1] != '\a' && output_[i + 1] != '\x1b') ++i;
            ++i;
            if (i < output_.size() && output_[i] == '\x1b') ++i;
        }
    }
    return text;
}

bool PtySession::echoes() const {
    termios modes{};
    // The master side reports the terminal's settings, so this turns false when the program
    // switches echo off, as for a password.
    return tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

}  // namespace kalv::test_support
