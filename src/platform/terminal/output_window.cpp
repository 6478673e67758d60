#include "platform/terminal/output_window.h"

#include "platform/os/terminal.h"
#include "platform/terminal/session_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kalv::platform {
namespace {

// The system numbers colours as the original console did; ANSI orders the
// low three bits red, green, blue the other way round.
int ansi_colour(int index) {
    static constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kLow[index & 7] + ((index & 8) ? 60 : 0);
}

class TerminalWindow final : public OutputWindow {
public:
    void write_line(std::string_view text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
    void write_progress(std::string_view text) override {
        if (!on_terminal()) return;
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\r', stdout);
        std::fflush(stdout);
    }
    void clear() override {
        if (batch_mode() || !on_terminal()) return;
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
    int rows() const override { return size().ws_row > 0 ? size().ws_row : 24; }
    int columns() const override { return size().ws_col > 0 ? size().ws_col : 80; }

private:
    static bool on_terminal() { return isatty(STDOUT_FILENO) != 0; }
    static winsize size() {
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
        return ws;
    }
};

std::unique_ptr<OutputWindow>& window_slot() {
    static std::unique_ptr<OutputWindow> window = std::make_unique<TerminalWindow>();
    return window;
}

}  // namespace

OutputWindow& output_window() { return *window_slot(); }

std::unique_ptr<OutputWindow> set_output_window(std::unique_ptr<OutputWindow> window) {
    std::fflush(stdout);
    window_slot().swap(window);
    return window;
}

void write_diagnostic(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace kalv::platform
