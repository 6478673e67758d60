/*
 * Unpacks one object's dissimilarities from the packed lower triangle, and lays out label lists
 * and page breaks from the settings in force at each call.
 */
#include "scaling/cluster/partition_listing.h"

#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "scaling/cluster/cluster.h"

#include <algorithm>

namespace kalv::scaling {
namespace {

constexpr int kDefaultPageWidth = 256;  // before the output window is configured

}  // namespace

void copy_dissimilarity_row(const ObjectData& data, int i, std::vector<double>& row) {
    const auto n = static_cast<std::size_t>(data.n);
    row.resize(n);
    const auto object = static_cast<std::size_t>(i);
    // Elements (i, 1..i) lie together; (i, j) for j > i one row further each.
    const std::size_t start = object * (object - 1) / 2;
    for (std::size_t j = 0; j < object; ++j) row[j] = data.dissimilarities[start + j];
    // Skips the i - 1 elements of row i + 1 that precede column i. With i = 2 and n = 4 the row
    // comes from packed elements 1, 2, 4 and 7.
    std::size_t at = start + object + object - 1;  // (i, i + 1)
    for (std::size_t j = object; j < n; ++j) {
        row[j] = data.dissimilarities[at];
        at += j + 1;
    }
}

void print_cluster_members(const std::string& head, std::span<const int> members,
                           std::span<const std::string> labels) {
    const int width = cluster_options().label_width;
    const int page_width = listing_page_width();
    // Each label takes its width plus a blank: head 8, page 80 and labels of 8 give 72 / 9 = 8 per
    // line. The minimum of 1 covers a head that fills the page.
    const int per_line = std::max(1, (page_width - static_cast<int>(head.size())) / (width + 1));
    std::string line = head;
    int on_line = 0;
    for (const int member : members) {
        // Wrapping waits for the next label, so a full last line leaves no empty continuation.
        if (on_line == per_line) {
            core::print_line(line);
            line = core::blanks(static_cast<int>(head.size()));
            on_line = 0;
        }
        line += core::format_text(labels[static_cast<std::size_t>(member - 1)], width) + " ";
        ++on_line;
    }
    core::print_line(line);
}

int listing_page_width() {
    const int width = core::session_settings().PageWidth;
    return width > 0 ? width : kDefaultPageWidth;
}

void keep_lines_together(int lines) {
    if (core::listing_state().LineCount + lines >= core::session_settings().PageLength) core::start_new_page();
}

}  // namespace kalv::scaling
