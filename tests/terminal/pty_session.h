// A program on a pseudo-terminal of a given size, for tests of the terminal
// form: keys go in as a user types them, and what the program writes is read
// back as the screen's text.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::test_support {

class PtySession {
public:
    struct Options {
        std::string program;
        std::vector<std::string> arguments;
        std::string directory;                 // where it starts
        std::vector<std::string> environment;  // NAME=value, over the test's own
        int columns = 80;
        int rows = 24;
    };

    // Generous, for the sanitizer builds; a passing test never waits it out.
    static constexpr std::chrono::seconds kTimeout{30};

    explicit PtySession(const Options& options);
    ~PtySession();  // ends the program when it still runs
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void send(std::string_view keys);
    // Waits until `text` shows after what the previous wait found, and
    // moves past it; false when it did not come in time.
    bool wait_for(std::string_view text, std::chrono::seconds timeout = kTimeout);
    // The program's wait status once it has ended; -1 when it did not end.
    int wait_for_exit(std::chrono::seconds timeout = kTimeout);
    void signal(int signal_number);
    // The terminal takes a new size; the program is told (SIGWINCH).
    void resize(int columns, int rows);
    // Waits until one of `texts` shows after what the previous wait found
    // and moves past the first to show: its index, or -1 when none came.
    int wait_for_any(const std::vector<std::string_view>& texts, std::chrono::seconds timeout = kTimeout);

    // Everything the program wrote, as sent.
    const std::string& output() const { return output_; }
    // The same without escape sequences and carriage returns.
    std::string screen() const;
    // The lines as the terminal shows them, unwrapped, all the session's: a
    // carriage return goes back to the line's start and what follows writes
    // over it.
    std::vector<std::string> lines() const;
    // The terminal's input modes as the program left them.
    bool echoes() const;

private:
    // Reads what is there, waiting up to `milliseconds` for the first byte.
    void read_some(int milliseconds);

    pid_t child_ = -1;
    int master_ = -1;
    std::string output_;
    std::size_t seen_ = 0;  // screen text already matched
    int status_ = -1;
};

}  // namespace kalv::test_support
