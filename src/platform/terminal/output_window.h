// The output window: the terminal screen (or the desktop window) in an
// interactive session, standard output in batch. Tests install a window of
// their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace kalv::platform {

class OutputWindow {
public:
    virtual ~OutputWindow() = default;
    virtual void write_line(std::string_view text) = 0;
    // A progress text that the next one replaces; shown on a terminal only.
    virtual void write_progress(std::string_view text) = 0;
    // What comes after a progress text starts on a line of its own (a
    // Ctrl-C the terminal echoes stays after the count, not over it).
    virtual void end_progress() {}
    virtual void clear() = 0;
    // Colour indices 0-15 in the system's order (BLAC, BLUE, GREE, CYAN, RED, ...).
    virtual void set_colours(int foreground, int background) = 0;
    virtual void set_title(std::string_view title) = 0;
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    // The pause of a full page, when the window shows it itself (the desktop
    // window's More / Stop bar): true goes on, false stops. Nothing: the
    // pause is the more/cancel dialog.
    virtual std::optional<bool> pause_for_more() { return std::nullopt; }
    // The rows that pause takes below a page, when the window shows it itself.
    virtual std::optional<int> pause_rows() const { return std::nullopt; }
};

OutputWindow& output_window();
// Replaces the window (tests); returns the previous one.
std::unique_ptr<OutputWindow> set_output_window(std::unique_ptr<OutputWindow> window);

// The terminal's screen pauses its full pages itself where the user answers
// at the terminal: `ask` is true to go on. Without it the more/cancel dialog
// pauses them (a dialog script answers it).
void pause_pages_at_terminal(std::function<bool()> ask);

// Ends a progress text still showing, before the terminal is written to
// otherwise (a box, a prompt, a dialog).
void end_progress_line();

// A diagnostic line on standard error (failures that must never be silent).
void write_diagnostic(std::string_view text);

// The reason (an errno value) the first line of the listing could not be
// written to standard output; 0 while every line went.
int standard_output_error();

// True when standard output is a plain file (`>> run.log`), not a terminal,
// a pipe or a device.
bool standard_output_is_plain_file();

}  // namespace kalv::platform
