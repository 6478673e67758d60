// What partitioning around medoids and fuzzy clustering share: a row of the
// dissimilarities at a time, the rows of a range of objects read in the
// packed matrix's own order (on the worker threads), and the lines that list
// a cluster's members.
#pragma once

#include "platform/os/workers.h"
#include "scaling/cluster/objects.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace kalv::scaling {

// d(i, 1..n) into row[0..n-1]: the inner loops read one contiguous row per
// object instead of elements scattered over the packed matrix.
void copy_dissimilarity_row(const ObjectData& data, int i, std::vector<double>& row);

// The rows of objects first .. last - 1 (1-based), read as the packed matrix
// lies, column after column, instead of one scattered row at a time. For each
// object i of the range the calls that concern it come in ascending order of
// the other object j, so that sums per object add up as over its row:
//   whole(b, column) for b in the range: column[j - 1] = d(b, j), j = 1 .. b
//   (the diagonal last);
//   part(b, segment, from, to) for every b after the range's first object:
//   segment[a - from] = d(a, b) for the range's objects a < b.
template <typename Whole, typename Part>
void stream_dissimilarity_rows(const ObjectData& data, int first, int last, Whole&& whole, Part&& part) {
    const double* packed = data.dissimilarities.data();
    for (int b = first; b <= data.n; ++b) {
        const double* column = packed + static_cast<std::size_t>(b) * static_cast<std::size_t>(b - 1) / 2;
        if (b < last) whole(b, column);
        const int to = std::min(b, last);
        if (to > first) part(b, column + (first - 1), first, to);
    }
}

// Runs task(first, last) over ranges of the objects 1 .. n on the worker
// threads; each object's results must come from its own range alone.
template <typename Task>
void over_object_ranges(int n, Task&& task) {
    platform::run_over_range(static_cast<std::size_t>(std::max(n, 0)), 64, [&](std::size_t first, std::size_t last) {
        task(static_cast<int>(first) + 1, static_cast<int>(last) + 1);
    });
}

// The cluster's line: `head` (carriage control included) and the members'
// labels, each cut to the label width and followed by a blank, as many as
// the page width leaves; further labels on continuation lines under them.
void print_cluster_members(const std::string& head, std::span<const int> members,
                           std::span<const std::string> labels);

// Starts a new page when fewer than `lines` lines are left on this one.
void keep_lines_together(int lines);

// The page width, 256 before the output window is configured.
int listing_page_width();

}  // namespace kalv::scaling
