// Divisive analysis (TYPE=DIVI): clusters split in two by splinter groups
// until every object stands alone. The object farthest on average from the
// others starts the group; the objects closer on average to the group than
// to the rest follow one at a time.
#include "scaling/cluster/hierarchy.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "scaling/cluster/objects.h"

#include <algorithm>
#include <string>

namespace kalv::scaling {
namespace {

struct Part {
    std::size_t first;  // 0-based position
    std::size_t size;
};

// Splits the cluster at ordering[first, first + size) in place, both parts in
// increasing number order, the part with the smaller first object first;
// returns the size of the first part, and the cluster's diameter.
std::size_t split(const ObjectData& data, std::vector<int>& ordering, std::size_t first, std::size_t size,
                  double& diameter) {
    const auto begin = ordering.begin() + static_cast<std::ptrdiff_t>(first);
    std::vector<int> rest(begin, begin + static_cast<std::ptrdiff_t>(size));
    std::vector<int> splinter;
    // Each object's sums of dissimilarities to the rest (itself included)
    // and to the splinter group, kept up to date as objects move.
    std::vector<double> to_rest(size, 0.0);
    std::vector<double> to_splinter(size, 0.0);
    diameter = data.d(rest[0], rest[1]);
    for (std::size_t i = 1; i < size; ++i) {
        for (std::size_t k = 0; k < i; ++k) {
            const double d = data.d(rest[i], rest[k]);
            to_rest[i] += d;
            to_rest[k] += d;
            diameter = std::max(diameter, d);
        }
    }

    auto move = [&](std::size_t at) {
        const int object = rest[at];
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at));
        to_rest.erase(to_rest.begin() + static_cast<std::ptrdiff_t>(at));
        to_splinter.erase(to_splinter.begin() + static_cast<std::ptrdiff_t>(at));
        splinter.insert(std::upper_bound(splinter.begin(), splinter.end(), object), object);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const double d = data.d(rest[i], object);
            to_rest[i] -= d;
            to_splinter[i] += d;
        }
    };

    // The first splinter: the largest sum, the first among equals.
    move(static_cast<std::size_t>(std::max_element(to_rest.begin(), to_rest.end()) - to_rest.begin()));
    while (rest.size() >= 2) {
        std::size_t best = 0;
        double best_value = 0.0;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const double value = to_rest[i] / static_cast<double>(rest.size() - 1) -
                                 to_splinter[i] / static_cast<double>(splinter.size());
            if (i == 0 || value > best_value) {
                best = i;
                best_value = value;
            }
        }
        if (best_value <= 0.0) break;
        move(best);
    }

    const bool splinter_first = rest.front() > splinter.front();
    const std::vector<int>& left = splinter_first ? splinter : rest;
    const std::vector<int>& right = splinter_first ? rest : splinter;
    std::copy(left.begin(), left.end(), begin);
    std::copy(right.begin(), right.end(), begin + static_cast<std::ptrdiff_t>(left.size()));
    return left.size();
}

}  // namespace

Hierarchy divide(const ObjectData& data, std::array<int, 2>& first_split) {
    Hierarchy hierarchy;
    const auto n = static_cast<std::size_t>(data.n);
    hierarchy.ordering.resize(n);
    for (std::size_t i = 0; i < n; ++i) hierarchy.ordering[i] = static_cast<int>(i) + 1;
    hierarchy.levels.assign(n, 0.0);
    first_split = {0, 0};
    if (n < 2) return hierarchy;

    // The order in which clusters are split does not change the result.
    std::vector<Part> pending = {{0, n}};
    while (!pending.empty()) {
        const Part part = pending.back();
        pending.pop_back();
        double diameter = 0.0;
        const std::size_t left = split(data, hierarchy.ordering, part.first, part.size, diameter);
        hierarchy.levels[part.first + left] = diameter;
        if (part.first == 0 && part.size == n)
            first_split = {static_cast<int>(left), static_cast<int>(part.size - left)};
        if (left >= 2) pending.push_back({part.first, left});
        if (part.size - left >= 2) pending.push_back({part.first + left, part.size - left});
    }
    return hierarchy;
}

void print_divisive_ordering(const Hierarchy& hierarchy) {
    static constexpr OrderingLayout kLayout = {
        .title = "0FINAL ORDERING OF OBJECTS AND DIAMETERS OF THE CLUSTERS",
        .first_object_width = 6,
        .upper_indent = "0",
        .upper_blanks = 11,
        .lower_blanks = 11,
        .levels_head = "0Diameters",
        .first_level_width = 12,
        .plot_per_block = false,
    };
    print_final_ordering(hierarchy, kLayout);
}

void divisive_analysis(const ObjectData& data) {
    std::array<int, 2> first_split{};
    const Hierarchy hierarchy = divide(data, first_split);
    if (data.n >= 2)
        core::print_line("0At the first step the " + std::to_string(data.n) + " objects are divided into groups of " +
                         std::to_string(first_split[0]) + " and " + std::to_string(first_split[1]));
    print_divisive_ordering(hierarchy);
    if (core::aborted()) return;
    print_banner(hierarchy.levels, hierarchy.ordering, data.object_labels, BannerKind::Divisive);
}

}  // namespace kalv::scaling
