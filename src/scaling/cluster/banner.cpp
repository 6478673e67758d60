// What agglomerative nesting and divisive analysis print: the final
// ordering, and the banner: the objects down the page in their final order,
// and between neighbours a bar of stars whose length shows the level at
// which they join (agglomerative) or part (divisive).
#include "scaling/cluster/hierarchy.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "scaling/cluster/partition_listing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace kalv::scaling {
namespace {

// Prints a finished hierarchy in two forms, both read from the same pair of arrays: the ordering
// holds 1-based object numbers, and levels[i] belongs to the gap between positions i - 1 and i, so
// levels[0] is not used. print_final_ordering writes the objects and levels across the page in
// blocks. print_banner alternates object lines with bars scaled by the largest level, then adds
// the coefficient that summarises them.
constexpr std::string_view kDivisiveScale =
    "0  1    .92   .84   .76   .68   .60   .52   .44   .36   .28   .20   .12   .04 0";
constexpr std::string_view kAgglomerativeScale =
    " 0    .08   .16   .24   .32   .40   .48   .56   .64   .72   .80   .88   .96 1  ";
constexpr std::string_view kDivisiveFrame =
    " --+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+--+ ";
constexpr std::string_view kAgglomerativeFrame =
    " +-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+-----+--+--+";
constexpr int kLabelWidth = 24;

double largest_level(std::span<const double> levels) {
    double largest = 0.0;
    bool any = false;
    // Starts at 1 because the first object has no neighbour before it. With fewer than two levels
    // the result stays 0.
    for (std::size_t i = 1; i < levels.size(); ++i) {
        largest = any ? std::max(largest, levels[i]) : levels[i];
        any = true;
    }
    return largest;
}

// A line of `width` positions (the carriage control at position 1).
std::string frame_line(int width) { return std::string(static_cast<std::size_t>(width), ' '); }

// Unlike a clipping write, this lets text that runs past the end lengthen the line, so callers
// choose positions that fit.
void put(std::string& line, int position, std::string_view text) {
    line.replace(static_cast<std::size_t>(position - 1), text.size(), text);
}

// Labels stand on the side where the bars are anchored: left for divisive, right for
// agglomerative. There a label of 5 characters starts at 75 and ends at 79, just before the
// closing bar.
std::string object_line(const std::string& label, BannerKind kind) {
    if (kind == BannerKind::Divisive) {
        std::string line = frame_line(79);
        put(line, 2, "|");
        put(line, 3, core::format_text(label, kLabelWidth));
        put(line, 79, "|");
        return line;
    }
    std::string line = frame_line(80);
    put(line, 2, "|");
    const std::string trimmed(core::trim(label));
    put(line, 80 - static_cast<int>(trimmed.size()), trimmed);
    put(line, 80, "|");
    return line;
}

// The bar for a level; with every level 0 each bar is drawn as for 0.
std::string bar_line(double level, double largest, BannerKind kind) {
    const double share = largest > 0.0 ? level / largest : 0.0;
    std::string line = frame_line(80);
    if (kind == BannerKind::Divisive) {
        put(line, 2, "|");
        put(line, 79, "|");
        // Low levels give long bars. A share of 0.5 gives 42.51, cut to 42, so 40 stars fill
        // positions 3 to 42; a share of 1 still leaves 3 stars. The extra 0.01 keeps a product
        // just under a whole number from being cut to the one below.
        const int end = static_cast<int>((1.0 - share) * 75.0 + 5.01);
        if (end > 2) put(line, 3, std::string(static_cast<std::size_t>(end - 2), '*'));
    } else {
        put(line, 2, "|");
        put(line, 80, "|");
        // Here the bar's left end moves and its right end stays at 79. A share of 0.5 gives start
        // 37, so 41 stars fill positions 39 to 79.
        const int start = static_cast<int>(share * 75.0 + 0.01);
        if (start < 78) put(line, start + 2, std::string(static_cast<std::size_t>(78 - start), '*'));
    }
    return line;
}

}  // namespace

void print_final_ordering(const Hierarchy& hierarchy, const OrderingLayout& layout) {
    keep_lines_together(10);
    if (core::run_status().CancelFlag) return;
    core::print_line(layout.title);
    if (!layout.plot_per_block) core::print_line("[PLOT]");
    const int n = static_cast<int>(hierarchy.ordering.size());
    // At least two objects go in a block, because the next block starts at this one's last object
    // and a block of one would never advance.
    const int per_block = std::max(2, (listing_page_width() - 8) / 12);
    for (int first = 0;;) {
        const int last = std::min(n - 1, first + per_block - 1);
        std::string objects = "0Objects";
        std::string upper = std::string(layout.upper_indent) + core::blanks(layout.upper_blanks);
        std::string lower = core::blanks(layout.lower_blanks);
        std::string levels(layout.levels_head);
        for (int p = first; p <= last; ++p) {
            const auto at = static_cast<std::size_t>(p);
            objects += core::format_int(hierarchy.ordering[at], p == first ? layout.first_object_width : 12);
            if (p == first) continue;
            // Both connector pieces are 12 characters wide, matching the columns of objects and
            // levels, so a change to one width has to be made in all four lines.
            upper += "  \\        /";
            lower += "    \\      /";
            levels += core::format_fixed(hierarchy.levels[at], p == first + 1 ? layout.first_level_width : 12, 3);
        }
        if (layout.plot_per_block) core::print_line("[PLOT]");
        core::print_line(objects);
        // "_" keeps the lines from being split at their "\".
        core::print_line(upper + "_");
        core::print_line(lower + "_");
        core::print_line(levels);
        if (layout.plot_per_block) core::print_line("[END]");
        if (last >= n - 1) break;
        // The last object is repeated at the head of the next block, so the level between it and
        // its successor is still printed. With 10 per block, 25 objects print as positions 0-9,
        // 9-18 and 18-24.
        first = last;
    }
    if (!layout.plot_per_block) core::print_line("[END]");
}

double banner_coefficient(std::span<const double> levels) {
    const std::size_t n = levels.size();
    if (n < 2) return std::numeric_limits<double>::quiet_NaN();
    const double largest = largest_level(levels);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double before = i == 0 ? levels[1] : levels[i];
        const double after = i + 1 == n ? levels[n - 1] : levels[i + 1];
        sum += 1.0 - std::min(before, after) / largest;
    }
    return sum / static_cast<double>(n);
}

void print_banner(std::span<const double> levels, std::span<const int> ordering,
                  std::span<const std::string> labels, BannerKind kind) {
    core::start_new_page();
    if (core::run_status().CancelFlag) return;
    const bool divisive = kind == BannerKind::Divisive;
    const std::string_view scale = divisive ? kDivisiveScale : kAgglomerativeScale;
    const std::string_view frame = divisive ? kDivisiveFrame : kAgglomerativeFrame;
    core::print_line("[PLOT]");
    core::print_line("0DISSIMILARITY BANNER");
    // The scale's first character is the carriage control and is replaced: "0" leaves a blank line
    // above the top scale, a blank prints the bottom one directly under the frame.
    core::print_line("0" + std::string(scale.substr(1)));
    core::print_line(frame);
    const double largest = largest_level(levels);
    for (std::size_t i = 0; i < ordering.size(); ++i) {
        // Labels are looked up by object number, while levels go by position in the ordering.
        core::print_line(object_line(labels[static_cast<std::size_t>(ordering[i] - 1)], kind));
        if (i + 1 < ordering.size()) core::print_line(bar_line(levels[i + 1], largest, kind));
    }
    core::print_line(frame);
    core::print_line(" " + std::string(scale.substr(1)));
    core::print_line("[END]");

    const std::string coefficient = core::format_fixed(banner_coefficient(levels), 4, 2);
    if (divisive) {
        core::print_line("0Actual diameter of this data set: " + core::format_general(largest, 0, 5));
        core::print_line(" Divisive coefficient: " + coefficient);
    } else {
        core::print_line("-Actual highest level " + core::format_general(largest, 0, 7));
        core::print_line("0Agglomerative coefficient " + coefficient);
    }
}

}  // namespace kalv::scaling
