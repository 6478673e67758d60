#include "platform/terminal/output_window.h"

#include "platform/os/terminal.h"
#include "platform/terminal/session_mode.h"
#include "platform/terminal/terminal_text.h"

#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace kalv::platform {
namespace {

// The system numbers colours as the original console did; ANSI orders the
// low three bits red, green, blue the other way round.
int ansi_colour(int index) {
    static constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kLow[index & 7] + ((index & 8) ? 60 : 0);
}

int& first_error() {
    static int error = 0;
    return error;
}

// How a full page asks to go on when the screen pauses it itself.
std::function<bool()>& page_pause() {
    static std::function<bool()> ask;
    return ask;
}

// A line wider than the screen folds between its fields at the screen's
// edge, so that no number is cut or broken; the rest is indented.
constexpr std::size_t kFoldIndent = 4;

class TerminalWindow final : public OutputWindow {
public:
    void write_line(std::string_view text) override {
        end_progress();
        if (!on_terminal()) {
            put_line(text);
            return;
        }
        for (const std::string& line : folded(text, static_cast<std::size_t>(columns()), kFoldIndent)) {
            // Lines folded at a narrow screen can fill it before the page
            // ends: the pause comes there, and a stop holds the rest back.
            if (!stopped_ && pauses_itself() && rows_shown_ + 1 >= rows()) stopped_ = !pause();
            if (stopped_) continue;
            put_line(line);
            ++rows_shown_;
        }
    }
    void write_progress(std::string_view text) override {
        if (!on_terminal()) return;
        // The cursor stays after the text: an echoed ^C lands after the count.
        std::fputc('\r', stdout);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputs("\x1b[K", stdout);
        std::fflush(stdout);
        progress_showing_ = true;
    }
    void end_progress() override {
        if (!progress_showing_) return;
        progress_showing_ = false;
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    void clear() override {
        if (batch_mode() || !on_terminal()) return;
        // The next page goes on below the last one, unread lines kept.
        if (std::exchange(page_flows_on_, false)) return;
        progress_showing_ = false;
        rows_shown_ = 0;
        stopped_ = false;
        std::fputs("\x1b[2J\x1b[H", stdout);
        std::fflush(stdout);
    }
    void set_colours(int foreground, int background) override {
        if (batch_mode() || !on_terminal()) return;
        note_terminal_attributes_changed();
        std::printf("\x1b[%d;%dm", 30 + ansi_colour(foreground), 40 + ansi_colour(background));
        std::fflush(stdout);
    }
    void set_title(std::string_view title) override {
        if (batch_mode() || !on_terminal()) return;
        std::printf("\x1b]0;%.*s\x07", static_cast<int>(title.size()), title.data());
        std::fflush(stdout);
    }
    // One line at the screen's foot, where the user answers at the terminal
    // itself; a dialog script answers the more/cancel dialog. A listing page
    // often ends before the screen is full (a table kept whole starts the
    // next): the lines go on, and write_line pauses once the screen is full.
    std::optional<bool> pause_for_more() override {
        if (!pauses_itself()) return std::nullopt;
        if (stopped_) return false;
        page_flows_on_ = rows_shown_ + 1 < rows();
        return page_flows_on_ || pause();
    }
    std::optional<int> pause_rows() const override {
        if (!pauses_itself()) return std::nullopt;
        return 1;
    }
    // Asked each time: a resized terminal is followed.
    int rows() const override { return size().ws_row > 0 ? size().ws_row : 24; }
    int columns() const override { return size().ws_col > 0 ? size().ws_col : 80; }

private:
    static bool on_terminal() { return isatty(STDOUT_FILENO) != 0; }
    static winsize size() {
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
        return ws;
    }
    static bool pauses_itself() { return on_terminal() && page_pause() != nullptr; }
    bool pause() {
        std::fflush(stdout);
        const bool more = page_pause()();
        rows_shown_ = 0;
        return more;
    }
    // Each line is handed over at once, so that a full disk or a closed pipe
    // shows at the line it stopped, never only at the exit.
    static void put_line(std::string_view text) {
        errno = 0;
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (!std::ferror(stdout)) return;
        if (first_error() == 0) first_error() = errno != 0 ? errno : EIO;
        // A write that waited (a pipe whose reader stopped) and was cut short
        // by a stop: what waits in the buffer is dropped, so that no later
        // flush (a message, the exit) waits there again.
        if (errno == EINTR && pending_termination_signal() != 0) __fpurge(stdout);
    }

    bool progress_showing_ = false;
    int rows_shown_ = 0;    // since the screen was cleared or the user answered
    bool stopped_ = false;  // q at a pause within a page: until the next page
    bool page_flows_on_ = false;  // a page ended before the screen was full
};

std::unique_ptr<OutputWindow>& window_slot() {
    static std::unique_ptr<OutputWindow> window = std::make_unique<TerminalWindow>();
    return window;
}

}  // namespace

OutputWindow& output_window() { return *window_slot(); }

void pause_pages_at_terminal(std::function<bool()> ask) { page_pause() = std::move(ask); }

std::unique_ptr<OutputWindow> set_output_window(std::unique_ptr<OutputWindow> window) {
    std::fflush(stdout);
    window_slot().swap(window);
    return window;
}

void end_progress_line() { output_window().end_progress(); }

int standard_output_error() { return first_error(); }

bool standard_output_is_plain_file() {
    struct stat status {};
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

void write_diagnostic(std::string_view text) {
    end_progress_line();
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace kalv::platform
