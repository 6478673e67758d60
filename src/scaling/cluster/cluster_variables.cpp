// Hierarchical clustering of variables (TYPE=MAX, VECT, ALPH, MIN, CENT,
// MEAN): from n one-variable clusters two clusters merge per step until one
// is left, one line per step, then the cluster diagram.
#include "scaling/cluster/cluster_variables.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/partition_listing.h"

#include <cmath>
#include <vector>

namespace kalv::scaling {
namespace {

constexpr std::string_view kAlphaHeading = "- Cluster\\  Level  Alpha        RBAR       Index       Alpha";
constexpr std::string_view kDistanceHeading = "-  Cluster\\    Level    F         Index        MSE\\";

bool uses_distances(int method) { return method == kCentroidMethod || method == kMeanMethod; }
bool uses_linkage(int method) { return method == kMaximumMethod || method == kMinimumMethod; }

// The clusters of a step. Every cluster keeps the number of its first
// variable; `active` holds them in position order, which merging keeps.
class VariableClusters {
public:
    VariableClusters(std::span<const double> packed, int n, int method)
        : n_(n), method_(method), sums_(cells(n)), sizes_(index(n), 1), traces_(index(n)),
          links_(index(n) + 1, 0), lasts_(index(n) + 1) {
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= i; ++j) {
                const double value = packed[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)];
                sum(i, j) = value;
                sum(j, i) = value;
                total_ += i == j ? value : 2.0 * value;
            }
            traces_[index(i) - 1] = sum(i, i);
            active_.push_back(i);
            lasts_[index(i)] = i;
        }
        // The linkage starts as the input itself.
        if (uses_linkage(method)) linkage_ = sums_;
        // MAX and MIN on dissimilarities: complete and single linkage.
        smallest_sought_ = uses_distances(method) ||
                           (uses_linkage(method) && cluster_options().matrix_elements == kDissimilarities);
    }

    int count() const { return static_cast<int>(active_.size()); }

    // The pair of the step (positions i > j) and its value; false when no
    // pair has a finite value. Among equal values the last pair scanned wins.
    bool best_pair(int& best_i, int& best_j, double& best) const {
        bool found = false;
        for (int pi = 2; pi <= count(); ++pi) {
            for (int pj = 1; pj < pi; ++pj) {
                const double value = criterion(active_[index(pi) - 1], active_[index(pj) - 1]);
                if (!std::isfinite(value)) continue;
                if (found && (smallest_sought_ ? value > best : value < best)) continue;
                found = true;
                best = value;
                best_i = pi;
                best_j = pj;
            }
        }
        return found;
    }

    // Merges the cluster at position pi into the one at pj < pi; returns the
    // new cluster's statistic (its alpha, or its MSE) and the junction.
    double merge(int pi, int pj, int& junction) {
        const int i = active_[index(pi) - 1];
        const int j = active_[index(pj) - 1];
        for (const int t : active_) {
            if (t == i || t == j) continue;
            if (uses_linkage(method_)) {
                // MAX keeps the weaker link, MIN the stronger.
                const bool keep_smaller = (method_ == kMaximumMethod) != smallest_sought_;
                const double a = link(i, t);
                const double b = link(j, t);
                link(j, t) = link(t, j) = keep_smaller ? std::min(a, b) : std::max(a, b);
            }
            sum(j, t) += sum(i, t);
            sum(t, j) = sum(j, t);
        }
        sum(j, j) = sum(i, i) + sum(j, j) + 2.0 * sum(i, j);
        active_.erase(active_.begin() + (pi - 1));
        int& size = sizes_[index(j) - 1];
        size += sizes_[index(i) - 1];
        double& trace = traces_[index(j) - 1];
        trace += traces_[index(i) - 1];

        junction = lasts_[index(j)];
        links_[index(junction)] = i;
        lasts_[index(j)] = lasts_[index(i)];

        const double block = sum(j, j);
        if (uses_distances(method_)) return block / static_cast<double>(2LL * size * size);
        return (block - trace) * size / ((size - 1) * block);
    }

    // The level statistics once `count()` clusters are left: the level alpha
    // and RBAR, or F (and 0).
    void level(double& first, double& second) const {
        first = 0.0;
        second = 0.0;
        const int k = count();
        if (k == 1) return;
        if (uses_distances(method_)) {
            double within = 0.0;
            for (const int g : active_) within += sum(g, g) / sizes_[index(g) - 1];
            first = (n_ - k) * (total_ / n_ - within) / (k * within);
            return;
        }
        double diagonal = 0.0;
        for (const int g : active_) diagonal += sum(g, g);
        first = k * (total_ - diagonal) / (total_ * (k - 1));
        second = first / (k - (k - 1) * first);
    }

    // The variables in their final order, by matrix position.
    std::vector<int> final_order() const {
        std::vector<int> order;
        for (int v = 1; v != 0; v = links_[index(v)]) order.push_back(v);
        return order;
    }

private:
    static std::size_t index(int i) { return static_cast<std::size_t>(i); }
    static std::size_t cells(int n) { return index(n) * index(n); }
    double& sum(int i, int j) { return sums_[index(i - 1) * index(n_) + index(j - 1)]; }
    double sum(int i, int j) const { return sums_[index(i - 1) * index(n_) + index(j - 1)]; }
    double& link(int i, int j) { return linkage_[index(i - 1) * index(n_) + index(j - 1)]; }
    double link(int i, int j) const { return linkage_[index(i - 1) * index(n_) + index(j - 1)]; }

    double criterion(int i, int j) const {
        const double ni = sizes_[index(i) - 1];
        const double nj = sizes_[index(j) - 1];
        const double merged = ni + nj;
        const double block = sum(i, i) + sum(j, j) + 2.0 * sum(i, j);
        switch (method_) {
            case kCentralVectorMethod:
                return sum(i, j) / std::sqrt(sum(i, i) * sum(j, j));
            case kAlphaMethod: {
                const double traces = traces_[index(i) - 1] + traces_[index(j) - 1];
                return (block - traces) * merged / (block * (merged - 1.0));
            }
            case kCentroidMethod:
                return sum(i, j) / (ni * nj) - sum(i, i) / (2.0 * ni * ni) - sum(j, j) / (2.0 * nj * nj);
            case kMeanMethod:
                return block / (2.0 * merged * merged);
            default:
                return link(i, j);
        }
    }

    int n_;
    int method_;
    bool smallest_sought_ = false;
    std::vector<double> sums_;     // A: block sums between clusters, n x n by cluster number
    std::vector<double> linkage_;  // B: MAX and MIN only
    std::vector<int> sizes_;
    std::vector<double> traces_;   // the sum of the members' diagonal elements
    std::vector<int> links_;       // the next variable of a cluster's chain, 0 at its end
    std::vector<int> lasts_;       // the last variable of each cluster's chain
    std::vector<int> active_;
    double total_ = 0.0;           // O: every element of the full square matrix
};

std::string step_line(int method, int clusters, double first, double second, double index, double statistic) {
    std::string line = core::format_int(clusters, 5) + " ";
    if (uses_distances(method))
        return line + core::format_fixed(first, 9, 3) + " " + core::format_fixed(index, 11, 5) + " " +
               core::format_fixed(statistic, 11, 5);
    return line + core::format_fixed(first, 9, 5) + " " + core::format_fixed(second, 11, 5) + " " +
           core::format_fixed(index, 11, 5) + " " + core::format_fixed(statistic, 11, 5);
}

// The heading, on a new page when fewer than six lines are left; false when
// the user cancelled there.
bool print_step_heading(int method) {
    keep_lines_together(6);
    if (core::run_status().CancelFlag) return false;
    core::print_line(uses_distances(method) ? kDistanceHeading : kAlphaHeading);
    return true;
}

}  // namespace

void cluster_variables(std::vector<double>& packed, const ClusterInput& input) {
    const int n = input.n;
    const int method = cluster_options().method;
    if (n < 2) {
        core::report_error("At least 2 variables needed for clustering of variables");
        core::set_abort_flag();
        return;
    }
    VariableClusters clusters(packed, n, method);
    std::vector<int> junctions(static_cast<std::size_t>(n) + 1, 0);
    bool heading_due = true;
    while (clusters.count() > 1) {
        int pi = 0;
        int pj = 0;
        double index = 0.0;
        if (!clusters.best_pair(pi, pj, index)) {
            core::report_error("No clusters can be merged with the " + std::string(cluster_method_name(method)));
            core::set_abort_flag();
            return;
        }
        const int before = clusters.count();
        const double statistic = clusters.merge(pi, pj, junctions[static_cast<std::size_t>(before)]);
        double first = 0.0;
        double second = 0.0;
        clusters.level(first, second);

        if (heading_due && !print_step_heading(method)) return;
        core::print_line(step_line(method, clusters.count(), first, second, index, statistic));
        heading_due = core::listing_state().LineCount + 1 >= core::session_settings().PageLength;
    }

    const std::vector<int> positions = clusters.final_order();
    std::vector<int> numbers;
    for (const int position : positions) numbers.push_back(input.row_numbers[static_cast<std::size_t>(position - 1)]);
    print_cluster_diagram(junctions, numbers, positions);
}

}  // namespace kalv::scaling
