#include "platform/terminal/terminal_text.h"

#include <algorithm>

namespace kalv::platform {

std::vector<std::string> folded(std::string_view text, std::size_t width, std::size_t indent) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    indent = std::min(indent, width / 2);
    std::vector<std::string> lines;
    std::string margin;  // the first line's leading blanks are part of its text
    for (;;) {
        const std::size_t room = std::max<std::size_t>(width - margin.size(), 1);
        if (text.size() <= room) {
            lines.push_back(margin + std::string(text));
            return lines;
        }
        // The last blank within the room that ends a word; none: cut the word.
        const std::size_t words = std::min(text.find_first_not_of(' '), room);
        std::size_t cut = text.rfind(' ', room);
        while (cut != std::string_view::npos && cut > words && text[cut - 1] == ' ') --cut;
        if (cut == std::string_view::npos || cut <= words) {
            // Only blanks before a word that runs past the edge (a column's
            // heading): the word starts the next line whole, where it fits.
            const std::size_t word_end = std::min(text.find(' ', words), text.size());
            if (words > 0 && word_end - words <= std::max<std::size_t>(width - indent, 1)) {
                text.remove_prefix(words);
                margin.assign(indent, ' ');
                continue;
            }
            cut = room;
        }
        lines.push_back(margin + std::string(text.substr(0, cut)));
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (text.empty()) return lines;
        margin.assign(indent, ' ');
    }
}

}  // namespace kalv::platform
