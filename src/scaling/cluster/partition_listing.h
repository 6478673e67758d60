// What partitioning around medoids and fuzzy clustering share: a row of the
// dissimilarities at a time, and the lines that list a cluster's members.
#pragma once

#include "scaling/cluster/objects.h"

#include <span>
#include <string>
#include <vector>

namespace kalv::scaling {

// d(i, 1..n) into row[0..n-1]: the inner loops read one contiguous row per
// object instead of elements scattered over the packed matrix.
void copy_dissimilarity_row(const ObjectData& data, int i, std::vector<double>& row);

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
