// Hierarchical clustering of objects (TYPE=AGGL, DIVI): the final ordering
// of the objects, in which every cluster is a run of neighbours, the level
// between each pair of neighbours, and the banner that draws them.
#pragma once

#include "scaling/cluster/objects.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::scaling {

struct Hierarchy {
    std::vector<int> ordering;   // object numbers
    // levels[i]: the level between ordering[i - 1] and ordering[i]; levels[0] unused.
    std::vector<double> levels;
};

enum class BannerKind { Divisive = 1, Agglomerative = 2 };

// The mean over the positions of 1 - m(i) / the largest level, m(i) the
// smaller level beside position i; not a number when every level is 0.
double banner_coefficient(std::span<const double> levels);

// The banner of an ordering: a bar between neighbours whose length shows
// their level, then the largest level and the coefficient.
void print_banner(std::span<const double> levels, std::span<const int> ordering,
                  std::span<const std::string> labels, BannerKind kind);

// How a method prints its final ordering: blocks of (page width - 8) / 12
// objects, each after the first starting with the last of the one before,
// each an objects line, two lines of "\ /" pairs between neighbours and the
// levels between them.
struct OrderingLayout {
    std::string_view title;
    int first_object_width;         // the others take 12
    std::string_view upper_indent;  // carriage control of the first "\ /" line
    int upper_blanks;               // after it
    int lower_blanks;               // before the second line's pairs, carriage control included
    std::string_view levels_head;
    int first_level_width;          // the others take 12
    bool plot_per_block;            // or one plot around all blocks
};
void print_final_ordering(const Hierarchy& hierarchy, const OrderingLayout& layout);

// Group-average agglomeration; the packed dissimilarities are overwritten
// with those between clusters.
Hierarchy agglomerate(std::span<double> packed, int n);
void print_agglomerative_ordering(const Hierarchy& hierarchy);

// Splits by splinter groups until every object stands alone; the sizes of
// the two parts of the first split come back in `first_split`.
Hierarchy divide(const ObjectData& data, std::array<int, 2>& first_split);
void print_divisive_ordering(const Hierarchy& hierarchy);

}  // namespace kalv::scaling
