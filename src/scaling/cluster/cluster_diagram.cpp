// The cluster diagram of the clustering of variables: one row per level, from
// n clusters down to one, each cluster an unbroken run of "X". Wide diagrams
// are cut into blocks of places, long ones into pages.
#include "scaling/cluster/cluster_variables.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/positions.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "scaling/cluster/partition_listing.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::scaling {
namespace {

constexpr int kWidestDiagram = 140;
constexpr int kCellWidth = 6;

using core::at;

// The row of `level` over the places first..last. A place whose variable
// closes the left part of a merge at that level or above is "XXXXXX", and
// the run goes on into the first character of the next place.
std::string diagram_row(int level, int first, int last, const std::vector<int>& joined_at) {
    std::string row = core::format_int(level, 8) + core::blanks(7);
    for (int place = first; place <= last; ++place) {
        if (level <= joined_at[at(place)]) {
            row += std::string(kCellWidth, 'X');
        } else {
            const bool run_ends_here = place > 1 && level <= joined_at[at(place - 1)];
            row += (run_ends_here ? "X" : ".") + core::blanks(kCellWidth - 1);
        }
    }
    return row;
}

std::string variable_line(int first, int last, std::span<const int> numbers) {
    std::string line = "  VARIABLE:";
    for (int place = first; place <= last; ++place)
        line += core::format_int(numbers[at(place)], place == first ? 5 : 6);
    return line;
}

// A (continued) title; false when the user cancelled at its new page.
bool open_diagram_page(bool continued) {
    if (continued) {
        core::start_new_page();
        if (core::run_status().CancelFlag) return false;
    }
    core::print_line(continued ? "0 Cluster Diagram - continued" : "0 Cluster Diagram");
    core::print_line("0  Clusters");
    core::print_line("[PLOT]");
    return true;
}

}  // namespace

void print_cluster_diagram(std::span<const int> junctions, std::span<const int> numbers,
                           std::span<const int> positions) {
    const int n = static_cast<int>(positions.size());
    if (n == 0) return;
    std::vector<int> place_of(static_cast<std::size_t>(n) + 1, 0);
    for (int place = 1; place <= n; ++place) place_of[static_cast<std::size_t>(positions[at(place)])] = place;
    // The level below which each place's cell is a full run.
    std::vector<int> joined_at(static_cast<std::size_t>(n), 0);
    for (int k = 2; k <= n; ++k) {
        const int junction = junctions[static_cast<std::size_t>(k)];
        if (junction >= 1 && junction <= n) joined_at[at(place_of[static_cast<std::size_t>(junction)])] = k - 1;
    }

    keep_lines_together(n + 4);
    if (core::run_status().CancelFlag) return;
    const int per_block = std::max(1, (std::min(listing_page_width(), kWidestDiagram) - 16) / kCellWidth);
    // Every page takes at least one row, however short the pages.
    const int rows_per_page = std::max(core::session_settings().PageLength - 6, 0) + 1;
    for (int first = 1, last = std::min(n, per_block);; first = last, last = std::min(n, first + per_block)) {
        if (!open_diagram_page(first > 1)) return;
        for (int top = n;;) {
            const int low = std::max(1, top - rows_per_page + 1);
            for (int level = top; level >= low; --level) core::print_line(diagram_row(level, first, last, joined_at));
            core::print_line(variable_line(first, last, numbers));
            core::print_line("[END]");
            if (low == 1) break;
            if (!open_diagram_page(true)) return;
            top = low - 1;
        }
        if (last == n) break;
    }
}

}  // namespace kalv::scaling
