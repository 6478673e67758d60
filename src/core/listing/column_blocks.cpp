#include "core/listing/column_blocks.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"

#include <algorithm>

namespace kalv::core {

namespace {

constexpr std::size_t kCaptionReach = 5;

}  // namespace

void print_in_column_blocks(const std::vector<std::string>& lines, std::size_t key,
                            std::span<const std::size_t> ends) {
    const auto width = static_cast<std::size_t>(std::max(session_settings().PageWidth, 1));
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    if (longest <= width || key >= width || ends.empty()) {
        for (const std::string& line : lines) {
            if (aborted() || run_status().CancelFlag) return;
            print_line(line);
        }
        return;
    }
    // A heading's caption may reach a column or two past its numbers: each
    // cut goes to the first column after an end where every line is blank.
    const auto blank_at = [&lines](std::size_t at) {
        return std::all_of(lines.begin(), lines.end(),
                           [at](const std::string& line) { return at >= line.size() || line[at] == ' '; });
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
        for (const std::string& line : lines) {
            if (aborted() || run_status().CancelFlag) return;
            std::string part = line.substr(0, key);
            if (line.size() > first) part += line.substr(first, last - first);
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
