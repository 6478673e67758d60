// MINISSA's additional points: each placed point printed in the frame of the
// input configuration, and after the last one the plots of all points.
#include "scaling/minissa/minissa.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::scaling {

// Expects the placed point in row n of the configuration and its 1-based count in pass_counter,
// which is read here but not advanced. Returning true sends the caller on to prepare the next
// point.
bool report_additional_point(MinissaWork& work) {
    const MinissaOptions& options = minissa_options();
    MinissaState& state = minissa_state();
    const int n = state.n;
    const int m = options.max_dims;
    std::vector<double> point(static_cast<std::size_t>(m));
    // Stride n + 1 leaves room for this row after the n configuration points; adding the column
    // means undoes the centring.
    for (int d = 0; d < m; ++d)
        point[static_cast<std::size_t>(d)] =
            work.configuration[minissa_at(n, d, state.stride)] + work.column_means[static_cast<std::size_t>(d)];
    work.stored_points.push_back(point);

    const int placed = state.pass_counter;  // 1 for the first point
    // Names and numbers list the configuration's points first: with n = 20, the first placed point
    // is at index 20.
    const auto which = static_cast<std::size_t>(n + placed - 1);
    std::vector<int> columns;
    for (int d = 1; d <= m; ++d) columns.push_back(d);
    const bool first = placed == 1;
    core::print_matrix(point, 1, m, 1, std::vector<int>{work.point_numbers.at(which)}, columns, 8, 3,
                       first ? "00000000010010000000001" : "00000000020010000000001",
                       first ? "ADDITIONAL POINTS:" : std::string(18, ' '), std::vector<std::string>{work.names.at(which)},
                       {});
    // A cancelled listing returns the same false as the last point, so the caller's loop ends
    // without plots.
    if (core::run_status().CancelFlag) return false;
    const double c = state.best_coefficient;
    // For c = 0.02 this is sqrt(0.02 x 1.98) = 0.19900; the floor at 0 keeps a negative product
    // out of the root.
    core::print_line("0Stress =" + core::format_fixed(std::sqrt(std::max(0.0, c * (2.0 - c))), 0, 5) + " in " +
                     std::to_string(state.iteration_count) + " iterations");
    state.sort_restart = 1;
    if (placed < state.additional_points) return true;

    // Every point in the frame of the input configuration, then the plots.
    const int total = n + state.additional_points;
    // stored_points already begins with the n input points, so its index is the row here.
    std::vector<double> all(static_cast<std::size_t>(total) * static_cast<std::size_t>(m), 0.0);
    for (int i = 0; i < total; ++i)
        for (int d = 0; d < m; ++d)
            all[minissa_at(i, d, total)] = work.stored_points.at(static_cast<std::size_t>(i))[static_cast<std::size_t>(d)];
    work.stored_points.clear();
    work.additional_rows.clear();
    work.configuration = std::move(all);
    // The stride must change together with the array, whose columns now hold total rows.
    state.stride = total;
    plot_minissa_configuration(work.point_numbers, work.configuration, total, total, m, work.names);
    return false;
}

}  // namespace kalv::scaling
