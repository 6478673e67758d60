// Agglomerative nesting (TYPE=AGGL): the two closest clusters join, step by
// step, with the group average as the dissimilarity between clusters; the
// ordering keeps every cluster a run of neighbours.
#include "scaling/cluster/hierarchy.h"

#include "core/listing/run_status.h"
#include "scaling/cluster/objects.h"

#include <algorithm>
#include <limits>

namespace kalv::scaling {
namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

// The packed matrix seen by rows of the lower triangle: row j holds
// d(j, 1..j-1) together, so the closest partner of each cluster among the
// clusters numbered below it is found by one contiguous scan. An inactive
// cluster's elements hold infinity.
class ClusterDistances {
public:
    explicit ClusterDistances(std::span<double> packed) : packed_(packed) {}

    double& at(int i, int j) {
        const auto high = static_cast<std::size_t>(std::max(i, j));
        const auto low = static_cast<std::size_t>(std::min(i, j));
        return packed_[high * (high - 1) / 2 + low - 1];
    }
    const double* row(int j) const { return packed_.data() + static_cast<std::size_t>(j) * (j - 1) / 2; }

private:
    std::span<double> packed_;
};

// Each cluster j's closest partner l < j, the last (largest l) among equals.
// The pair of a merge is the smallest of these, among equals the one with
// the largest l and then the largest j: the pair that a scan of l ascending,
// then j ascending, taking every pair at most the minimum, ends on.
struct Partner {
    int l = 0;  // 0: none
    double d = kNone;
};

Partner closest_below(const ClusterDistances& distances, int j) {
    Partner partner;
    const double* row = distances.row(j);
    for (int l = 1; l < j; ++l) {
        const double d = row[l - 1];
        if (d == kNone) continue;
        if (partner.l == 0 || d <= partner.d) partner = {l, d};
    }
    return partner;
}

}  // namespace

Hierarchy agglomerate(std::span<double> packed, int n) {
    Hierarchy hierarchy;
    const auto count = static_cast<std::size_t>(n);
    hierarchy.ordering.resize(count);
    for (int i = 0; i < n; ++i) hierarchy.ordering[static_cast<std::size_t>(i)] = i + 1;
    hierarchy.levels.assign(count, 0.0);
    if (n < 2) return hierarchy;

    ClusterDistances distances(packed);
    std::vector<int> sizes(count + 1, 1);
    std::vector<int> position(count + 1);  // the run of cluster c starts at position[c] (0-based)
    for (int c = 1; c <= n; ++c) position[static_cast<std::size_t>(c)] = c - 1;
    std::vector<Partner> partners(count + 1);
    for (int j = 2; j <= n; ++j) partners[static_cast<std::size_t>(j)] = closest_below(distances, j);

    for (int merge = 1; merge < n; ++merge) {
        int la = 0;
        int lb = 0;
        double minimum = kNone;
        for (int j = 2; j <= n; ++j) {
            const Partner& p = partners[static_cast<std::size_t>(j)];
            if (p.l == 0 || sizes[static_cast<std::size_t>(j)] == 0) continue;
            if (la == 0 || p.d < minimum || (p.d == minimum && p.l >= la)) {
                la = p.l;
                lb = j;
                minimum = p.d;
            }
        }
        const auto a = static_cast<std::size_t>(la);
        const auto b = static_cast<std::size_t>(lb);

        // lb's run moves to directly after la's, the runs between them
        // moving towards the end with their levels.
        const int run_end = position[a] + sizes[a];
        const int from = position[b];
        const int length = sizes[b];
        hierarchy.levels[static_cast<std::size_t>(from)] = minimum;
        if (from != run_end) {
            const auto first = static_cast<std::ptrdiff_t>(run_end);
            const auto middle = static_cast<std::ptrdiff_t>(from);
            const auto last = static_cast<std::ptrdiff_t>(from + length);
            std::rotate(hierarchy.ordering.begin() + first, hierarchy.ordering.begin() + middle,
                        hierarchy.ordering.begin() + last);
            std::rotate(hierarchy.levels.begin() + first, hierarchy.levels.begin() + middle,
                        hierarchy.levels.begin() + last);
            for (int c = 1; c <= n; ++c) {
                int& start = position[static_cast<std::size_t>(c)];
                if (sizes[static_cast<std::size_t>(c)] > 0 && start >= run_end && start < from) start += length;
            }
            position[b] = run_end;
        }

        // Group averages to every other active cluster; lb drops out.
        const double size_a = sizes[a];
        const double size_b = sizes[b];
        for (int i = 1; i <= n; ++i) {
            if (i == la || i == lb || sizes[static_cast<std::size_t>(i)] == 0) continue;
            double& d = distances.at(la, i);
            d = (size_a * d + size_b * distances.at(lb, i)) / (size_a + size_b);
        }
        for (int i = 1; i <= n; ++i)
            if (i != lb) distances.at(lb, i) = kNone;
        sizes[a] += sizes[b];
        sizes[b] = 0;
        partners[b] = Partner{};

        // Partners that may have changed: la's own, those that were la or
        // lb, and those above la that may now be closest to la.
        partners[a] = closest_below(distances, la);
        for (int j = la + 1; j <= n; ++j) {
            const auto k = static_cast<std::size_t>(j);
            if (sizes[k] == 0) continue;
            Partner& p = partners[k];
            if (p.l == la || p.l == lb) {
                p = closest_below(distances, j);
            } else {
                const double d = distances.at(la, j);
                if (d < p.d || (d == p.d && la > p.l)) p = {la, d};
            }
        }
    }
    return hierarchy;
}

void print_agglomerative_ordering(const Hierarchy& hierarchy) {
    static constexpr OrderingLayout kLayout = {
        .title = "0FINAL ORDERING OF OBJECTS AND DISSIMILARITIES BETWEEN THEM",
        .first_object_width = 12,
        .upper_indent = " ",
        .upper_blanks = 17,
        .lower_blanks = 17,
        .levels_head = " Dissimilarities",
        .first_level_width = 11,
        .plot_per_block = true,
    };
    print_final_ordering(hierarchy, kLayout);
}

void agglomerative_nesting(ObjectData& data) {
    const Hierarchy hierarchy = agglomerate(data.dissimilarities, data.n);
    print_agglomerative_ordering(hierarchy);
    if (core::aborted()) return;
    print_banner(hierarchy.levels, hierarchy.ordering, data.object_labels, BannerKind::Agglomerative);
}

}  // namespace kalv::scaling
