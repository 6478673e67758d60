// The CLUSTER entry: options and matrix, the preparation the method needs,
// and the hand-over to the driver of variables, of monothetic analysis or of
// the other methods of clustering objects.
#include "scaling/cluster/cluster.h"

#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kalv::scaling {

void report_method_not_available(int method) {
    core::report_error("CLUSTER TYPE=" + std::string(cluster_method_word(method)) + " is not available yet");
    core::set_abort_flag();
}

std::vector<double> pack_lower_triangle(std::span<const double> full, int n) {
    const auto order = static_cast<std::size_t>(n);
    std::vector<double> packed;
    packed.reserve(order * (order + 1) / 2);
    for (std::size_t i = 0; i < order; ++i)
        for (std::size_t j = 0; j <= i; ++j) packed.push_back(full[j * order + i]);
    return packed;
}

void prepare_variable_matrix(std::vector<double>& packed, int n) {
    const ClusterOptions& options = cluster_options();
    if (options.square)
        for (double& element : packed) element *= element;
    if (options.absolute)
        for (double& element : packed) element = std::fabs(element);
    if (options.maximize_positive) core::report_reversed_signs(packed, n);
}

std::vector<int> code_binary_measurements(std::span<const double> measurements) {
    std::vector<int> codes;
    codes.reserve(measurements.size());
    for (const double x : measurements) {
        if (x >= -0.001 && x <= 0.001) {
            codes.push_back(0);
        } else if (x > 0.001 && x <= 1.001) {
            codes.push_back(1);
        } else {
            codes.push_back(9);
        }
    }
    return codes;
}

void run_cluster_command() {
    // Every area lives in `input` or in the drivers and goes with them on
    // every way out.
    ClusterInput input;
    try {
        read_cluster_options(input);
        if (core::aborted()) return;
        ClusterOptions& options = cluster_options();
        options.object_count = input.n;
        options.column_count = input.m;
        options.packed_size = input.n * (input.n + 1) / 2;
        options.max_dimension = std::max(input.n, input.m);

        if (options.clusters_variables) {
            prepare_variable_matrix(input.matrix, input.n);
            cluster_variables(input.matrix, input);
        } else if (options.method == kMonotheticMethod) {
            std::vector<int> codes = code_binary_measurements(input.matrix);
            monothetic_cluster(codes, input);
        } else {
            cluster_objects(input);
        }
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
}

}  // namespace kalv::scaling
