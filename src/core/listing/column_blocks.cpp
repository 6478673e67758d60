#include "core/listing/column_blocks.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"

#include <algorithm>
#include <string_view>

namespace kalv::core {

namespace {

constexpr std::size_t kCaptionReach = 5;

// One printed line of a table in the columns the page gives it, and where
// each column stands in the text handed to print_line: a quote takes no
// room in print, but the listing copy keeps it.
struct ShownLine {
    std::string text;
    std::string shown;
    std::vector<std::size_t> at;  // the text's index of each shown column

    explicit ShownLine(std::string_view line) : text(line) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') continue;
            shown += line[i];
            at.push_back(i);
        }
    }
    // The text of shown columns [from, to); a quote goes with the column
    // before it.
    std::string columns(std::size_t from, std::size_t to) const {
        const auto index = [this](std::size_t column) {
            return column == 0 ? 0 : column < at.size() ? at[column] : text.size();
        };
        return text.substr(index(from), index(to) - index(from));
    }
};

// The lines as print_line prints them: a line break in a text starts a new
// line, with its own carriage control (one that leads a text starts none).
std::vector<ShownLine> shown_lines(const std::vector<std::string>& lines) {
    std::vector<ShownLine> shown;
    for (std::string_view rest : lines) {
        for (;;) {
            const std::size_t end = rest.find('\\');
            if (end != 0) shown.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    return shown;
}

}  // namespace

void print_in_column_blocks(const std::vector<std::string>& texts, std::size_t key,
                            std::span<const std::size_t> ends) {
    const auto width = static_cast<std::size_t>(std::max(session_settings().PageWidth, 1));
    const std::vector<ShownLine> lines = shown_lines(texts);
    std::size_t longest = 0;
    for (const ShownLine& line : lines) longest = std::max(longest, line.shown.size());
    if (longest <= width || key >= width || ends.empty()) {
        for (const ShownLine& line : lines) {
            if (aborted() || run_status().CancelFlag) return;
            print_line(line.text);
        }
        return;
    }
    // A heading's caption may reach a column or two past its numbers: each
    // cut goes to the first column after an end where every line is blank.
    const auto blank_at = [&lines](std::size_t at) {
        return std::all_of(lines.begin(), lines.end(), [at](const ShownLine& line) {
            return at >= line.shown.size() || line.shown[at] == ' ';
        });
    };
    const auto cut_after = [&blank_at](std::size_t end) {
        std::size_t cut = end;
        while (cut < end + kCaptionReach && !blank_at(cut)) ++cut;
        return blank_at(cut) ? cut : end;
    };
    std::vector<std::size_t> cuts;
    for (const std::size_t end : ends) cuts.push_back(cut_after(end));
    key = cut_after(key);
    std::size_t first = key;
    while (first < longest) {
        // The last cut that fits; at least one column, cut at the edge if need be.
        std::size_t last = first + (width - key);
        const auto fitting = std::upper_bound(cuts.begin(), cuts.end(), last);
        if (fitting != cuts.begin() && *(fitting - 1) > first) last = *(fitting - 1);
        const bool later_block = first > key;
        for (const ShownLine& line : lines) {
            if (aborted() || run_status().CancelFlag) return;
            std::string part = line.columns(0, key);
            if (line.shown.size() > first) part += line.columns(first, last);
            if (later_block && &line == &lines.front() && !part.empty()) part.front() = '0';
            print_line(part);
        }
        first = last;
    }
}

std::vector<std::size_t> column_ends(std::size_t key, std::span<const int> widths) {
    std::vector<std::size_t> ends;
    std::size_t at = key;
    for (const int w : widths) ends.push_back(at += static_cast<std::size_t>(std::max(w, 0)));
    return ends;
}

}  // namespace kalv::core
