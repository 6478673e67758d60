/*
 * Measures how much closer each object lies to its own cluster than to the nearest other one, and
 * draws the result as rows of stars. Worker threads first fill one shared table of sums per object
 * and cluster; a serial pass then turns the sums into widths, sorts them within each cluster and
 * averages them. The printing routine runs that computation itself and walks the sorted objects in
 * order, so the plot relies on each cluster's objects being adjacent.
 */
#include "scaling/cluster/silhouette.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/partition_listing.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {
namespace {

// The frame is 51 characters wide, which leaves 49 columns between its two bars.
constexpr int kMaxStars = 49;
constexpr std::string_view kScale = "0   .1   .2   .3   .4   .5   .6   .7   .8   .9    1";
constexpr std::string_view kFrame = "+----+----+----+----+----+----+----+----+----+----+";

// Equals (b - a) / max(a, b), where a is the average dissimilarity to the own cluster and b to the
// nearest other: a = 2, b = 4 gives 0.5, and a = 4, b = 2 gives -0.5. The first two tests settle
// zero averages before any division, and equal averages give 0.
double silhouette_width(double a, double b) {
    if (a <= 0.0) return b > 0.0 ? 1.0 : 0.0;
    if (b <= 0.0) return -1.0;
    double s = 0.0;
    if (b < a) {
        s = b / a - 1.0;
    } else if (b > a) {
        s = 1.0 - a / b;
    }
    return std::clamp(s, -1.0, 1.0);
}

// A line of the plot: `start` up to the frame's column, then `rest`.
std::string plot_line(std::string start, int frame_column, std::string_view rest) {
    // Pads a short start but also cuts a long one, so the frame stays in its column.
    start.resize(static_cast<std::size_t>(frame_column - 1), ' ');
    return start + std::string(rest);
}

}  // namespace

Silhouettes compute_silhouettes(const ObjectData& data, int k, const std::vector<int>& clusters) {
    const int n = data.n;
    std::vector<int> sizes(static_cast<std::size_t>(k) + 1, 0);
    for (int i = 1; i <= n; ++i) ++sizes[static_cast<std::size_t>(clusters[static_cast<std::size_t>(i - 1)])];

    Silhouettes result;
    result.cluster_widths.assign(static_cast<std::size_t>(k), 0.0);
    // Per object the sums of its dissimilarities to each cluster's objects,
    // each summed over its row in order.
    const auto groups = static_cast<std::size_t>(k) + 1;
    // One row of k + 1 sums per object, with column 0 unused so that cluster numbers index
    // directly.
    std::vector<double> all_sums(static_cast<std::size_t>(n) * groups, 0.0);
    const auto cluster_of = [&](int object) { return static_cast<std::size_t>(clusters[static_cast<std::size_t>(object - 1)]); };
    // Each range writes only the rows of its own objects, so the threads share the table without
    // locks. A pair within one range is added twice, once to each object's row.
    over_object_ranges(n, [&](int first, int last) {
        stream_dissimilarity_rows(
            data, first, last,
            [&](int b, const double* column) {
                double* sums = all_sums.data() + static_cast<std::size_t>(b - 1) * groups;
                for (int j = 0; j < b; ++j) sums[cluster_of(j + 1)] += column[j];
            },
            [&](int b, const double* segment, int from, int to) {
                const std::size_t other = cluster_of(b);
                for (int a = from; a < to; ++a)
                    all_sums[static_cast<std::size_t>(a - 1) * groups + other] += segment[a - from];
            });
    });
    double total = 0.0;
    for (int g = 1; g <= k; ++g) {
        const std::size_t first = result.objects.size();
        for (int i = 1; i <= n; ++i) {
            if (clusters[static_cast<std::size_t>(i - 1)] != g) continue;
            const double* sums = all_sums.data() + static_cast<std::size_t>(i - 1) * groups;
            Silhouette object{i, g, 0, 0.0};
            // Only a smaller average replaces b, so on a tie the lower-numbered cluster stays the
            // neighbour. If no average is below the starting value, the neighbour remains 0.
            double b = data.large();
            for (int other = 1; other <= k; ++other) {
                if (other == g) continue;
                const double average = sums[static_cast<std::size_t>(other)] / sizes[static_cast<std::size_t>(other)];
                if (average < b) {
                    b = average;
                    object.neighbour = other;
                }
            }
            const int size = sizes[static_cast<std::size_t>(g)];
            // The object itself is not counted, hence size - 1; this relies on a zero diagonal,
            // since d(i, i) is in the sum. A single-object cluster would divide by zero and keeps
            // width 0.
            if (size > 1) {
                const double a = sums[static_cast<std::size_t>(g)] / (size - 1);
                object.width = silhouette_width(a, b);
            }
            result.objects.push_back(object);
        }
        const auto members = result.objects.begin() + static_cast<std::ptrdiff_t>(first);
        // Stability leaves objects of equal width in ascending object number.
        std::stable_sort(members, result.objects.end(),
                         [](const Silhouette& x, const Silhouette& y) { return x.width > y.width; });
        double sum = 0.0;
        for (auto it = members; it != result.objects.end(); ++it) sum += it->width;
        // Summing widths rather than cluster averages weights clusters by size: three objects
        // averaging 0.6 and a single one at 0 give 1.8 / 4 = 0.45, not 0.3.
        total += sum;
        const int size = sizes[static_cast<std::size_t>(g)];
        result.cluster_widths[static_cast<std::size_t>(g - 1)] = size > 0 ? sum / size : 0.0;
    }
    result.overall_width = n > 0 ? total / n : 0.0;
    return result;
}

int silhouette_stars(double width) {
    // Converting an infinite value to int would be undefined.
    if (!std::isfinite(width)) return 0;
    // A width of 0.5 gives int(26.1) - 1 = 25 stars; 1.0 gives 50, which the clamp cuts to 49.
    const int stars = static_cast<int>(std::max(0.0, width) * 50.0 + 1.1) - 1;
    return std::clamp(stars, 0, kMaxStars);
}

std::string_view silhouette_judgement(double width) {
    // The bounds are exclusive: exactly 0.7 is still reasonable, and exactly 0.25 is not
    // substantial.
    if (width > 0.7) return "a strong";
    if (width > 0.5) return "a reasonable";
    if (width > 0.25) return "a weak and possibly artificial";
    return "no substantial";
}

void print_silhouettes(const ObjectData& data, int k, const std::vector<int>& clusters) {
    const Silhouettes silhouettes = compute_silhouettes(data, k, clusters);
    const int width = cluster_options().label_width;
    const int frame = width + 23;  // the column of the left "|"
    const int right = width + 73;  // of the right one

    core::start_new_page();
    if (core::run_status().CancelFlag) return;
    core::print_line("[PLOT]");
    core::print_line("0" + core::blanks(41) + "SILHOUETTES");
    core::print_line(plot_line(" ", frame, kScale));
    core::print_line(plot_line("   CLU  NEIG  S(I)", frame, kFrame));
    std::string gap = plot_line(" ", frame, "|");
    gap.resize(static_cast<std::size_t>(right - 1), ' ');
    gap += '|';
    // Cluster numbers start at 1, so 0 means no row has been drawn yet and suppresses a gap before
    // the first cluster.
    int previous = 0;
    for (const Silhouette& object : silhouettes.objects) {
        if (previous != 0 && object.cluster != previous) core::print_line(gap);
        previous = object.cluster;
        std::string line = core::format_int(object.cluster, 5) + core::format_int(object.neighbour, 6) +
                           core::format_fixed(object.width, 7, 2) + core::blanks(3) +
                           core::format_text(data.object_labels[static_cast<std::size_t>(object.object - 1)], width);
        line = plot_line(line, frame, "|") + std::string(static_cast<std::size_t>(silhouette_stars(object.width)), '*');
        // Bar and stars reach at most column width + 72, so this only pads and never cuts stars.
        line.resize(static_cast<std::size_t>(right - 1), ' ');
        core::print_line(line + "|");
        if (core::run_status().CancelFlag) return;
    }
    core::print_line(plot_line(" ", frame, kFrame));
    std::string scale = plot_line(" ", frame, kScale);
    scale.resize(static_cast<std::size_t>(right), ' ');
    core::print_line(scale + "\\");
    core::print_line("[END]");
    core::print_line(" ");

    for (int g = 1; g <= k; ++g)
        core::print_line(core::blanks(8) + "Cluster " + std::to_string(g) + " has average silhouette width " +
                         core::format_fixed(silhouettes.cluster_widths[static_cast<std::size_t>(g - 1)], 0, 2));
    core::print_line("0For the entire data set the average silhouette width is " +
                     core::format_fixed(silhouettes.overall_width, 0, 2));
    core::print_line(" indicating " + std::string(silhouette_judgement(silhouettes.overall_width)) +
                     " structure was found.");
}

}  // namespace kalv::scaling
