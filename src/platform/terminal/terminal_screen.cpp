/*
 * Measures the terminal, fits text to it and writes listings to standard error with pauses. The
 * size comes from a test override, else from a standard stream that reports one, else from the
 * defaults. Column layout only returns lines; paging writes them, masking control bytes. Both
 * pauses share one test for q, but only the paged listing hands other typed text back to its
 * caller.
 */
#include "platform/terminal/terminal_screen.h"

#include "platform/terminal/output_window.h"
#include "platform/terminal/terminal_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <utility>

namespace kalv::platform {
namespace {

// Shared by the test setter and terminal_size; empty means the real terminal is asked.
std::optional<std::pair<int, int>>& size_override() {
    static std::optional<std::pair<int, int>> columns_and_rows;
    return columns_and_rows;
}

// q (or Q) answered at a pause.
bool says_stop(const TypedLine& answer) {
    const std::string_view typed = trim(answer.text);
    return answer.end == LineEnd::Entered && (typed == "q" || typed == "Q");
}

}  // namespace

TerminalSize terminal_size() {
    if (const auto& fixed = size_override()) return {fixed->first, fixed->second};
    // Standard error comes first because listings are written there. A redirected stream fails the
    // call, and a terminal reporting zero columns or rows is passed over too.
    for (const int fd : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
        winsize ws{};
        if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
    }
    return {};
}

void set_terminal_size_for_testing(int columns, int rows) {
    if (columns > 0 && rows > 0) {
        size_override() = std::make_pair(columns, rows);
    } else {
        size_override().reset();
    }
}

std::string terminal_line(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = '?';
    return line;
}

std::vector<std::string> in_columns(const std::vector<std::string>& cells, int width, std::size_t indent,
                                    std::size_t gap) {
    const std::size_t room = static_cast<std::size_t>(std::max(width - 1, 20));
    const auto widest_of = [&](std::size_t column, std::size_t rows) {
        std::size_t widest = 0;
        for (std::size_t i = column * rows; i < std::min(cells.size(), (column + 1) * rows); ++i)
            widest = std::max(widest, cells[i].size());
        return widest;
    };
    // Stays at one cell per row when no layout fits, so overlong cells still give a single column;
    // no cells give no rows.
    std::size_t rows = cells.size();
    // Tries the fewest rows first, which gives the most columns. Five cells of 10 characters at
    // width 40 (room 39, default indent and gap) need 60 in one row but 36 in two rows of three
    // columns, so two rows are used.
    for (std::size_t r = 1; r <= cells.size(); ++r) {
        const std::size_t columns = (cells.size() + r - 1) / r;
        std::size_t total = indent;
        for (std::size_t c = 0; c < columns; ++c) total += widest_of(c, r) + (c + 1 < columns ? gap : 0);
        if (total <= room) {
            rows = r;
            break;
        }
    }
    std::vector<std::string> lines(rows, std::string(indent, ' '));
    const std::size_t columns = rows == 0 ? 0 : (cells.size() + rows - 1) / rows;
    for (std::size_t c = 0; c < columns; ++c) {
        const std::size_t widest = widest_of(c, rows);
        for (std::size_t i = c * rows; i < std::min(cells.size(), (c + 1) * rows); ++i) {
            std::string& line = lines[i - c * rows];
            line += cells[i];
            if (c + 1 < columns) line += std::string(widest - cells[i].size() + gap, ' ');
        }
    }
    for (std::string& line : lines) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    return lines;
}

bool ask_after_full_page() {
    const TypedLine answer = read_pause_answer("-- Page full: Enter goes on, q stops --");
    return answer.end != LineEnd::Cancel && answer.end != LineEnd::Closed && !says_stop(answer);
}

std::optional<TypedLine> write_paged(const std::vector<std::string>& lines, const TerminalSize& size) {
    end_progress_line();
    // At 24 rows a page is 22 lines, leaving space for the pause. Up to 23 lines are written
    // without stopping; 24 lines pause once, before the 23rd.
    const std::size_t page = static_cast<std::size_t>(std::max(size.rows - 2, 3));
    const bool paging = lines.size() + 1 > static_cast<std::size_t>(size.rows);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (paging && i > 0 && i % page == 0) {
            TypedLine answer = read_pause_answer("-- more: Enter goes on, q stops --");
            // Esc leaves the listing, as q does, not the dialog it lists.
            if (answer.end == LineEnd::Closed || answer.end == LineEnd::Cancel || says_stop(answer))
                return std::nullopt;
            if (answer.end != LineEnd::Entered || !trim(answer.text).empty()) return answer;
        }
        std::cerr << terminal_line(lines[i]) << '\n';
    }
    return std::nullopt;
}

}  // namespace kalv::platform
