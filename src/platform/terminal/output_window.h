// The output window: the terminal screen (or the desktop window) in an
// interactive session, standard output in batch. Tests install a window of
// their own.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace kalv::platform {

class OutputWindow {
public:
    virtual ~OutputWindow() = default;
    virtual void write_line(std::string_view text) = 0;
    // A progress text followed by a carriage return, no line feed; shown on a
    // terminal only.
    virtual void write_progress(std::string_view text) = 0;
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
};

OutputWindow& output_window();
// Replaces the window (tests); returns the previous one.
std::unique_ptr<OutputWindow> set_output_window(std::unique_ptr<OutputWindow> window);

// A diagnostic line on standard error (failures that must never be silent).
void write_diagnostic(std::string_view text);

}  // namespace kalv::platform
