// MANOVA's driver: the storage of one run, the data pass in repetition
// groups, the cell means and cross products, the weighted basis, the
// orthogonal estimates and the inverse triangular factor of each group.
#include "multivariate/manova/manova.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <string>

namespace kalv::multivariate {
namespace {

// A group holds a few G x G matrices at once: beyond this many cells (2 GiB
// for four of them) the storage is not reserved.
constexpr long long kMaxCells = 1LL << 13;

// Where the pass finds a case's values.
struct CaseLayout {
    std::vector<int> variables;  // variates then covariates
    std::vector<int> factors;
    int repetition = 0;
};

// What the pass of one group leaves: each cell's values are taken about the
// cell's first case, so that the within-cells products keep their digits
// however far the values lie from zero.
struct GroupSums {
    std::vector<double> counts;
    ManovaMatrix origins;   // (p+q) x G, each cell's first case
    ManovaMatrix sums;      // (p+q) x G, sums of deviations from the origins
    ManovaMatrix products;  // products of those deviations over all cells, lower triangle
    int valid = 0;
    int missing = 0;
};

// The 0-based cell of the current case; -1 when a code is out of range.
long long cell_of(const ManovaModuleData& data, const CaseLayout& layout) {
    long long cell = 0;
    for (std::size_t f = 0; f < layout.factors.size(); ++f) {
        const ManovaFactor& factor = data.Factors[f];
        const double value = core::value_at(layout.factors[f]);
        // Tested as a real, so that 1e12 is out of range rather than an overflow.
        if (!(value >= 1.0 && value < factor.Levels + 1.0)) return -1;
        cell += (static_cast<long long>(value) - 1) * factor.Stride;
    }
    return cell;
}

// Adds the current case to the sums; its values are read once into `row`.
void add_case(const ManovaModuleData& data, const CaseLayout& layout, GroupSums& sums, std::vector<double>& row) {
    const long long cell = cell_of(data, layout);
    if (cell < 0) return;
    const auto n = static_cast<int>(layout.variables.size());
    for (int v = 0; v < n; ++v) {
        row[static_cast<std::size_t>(v)] = core::value_at(layout.variables[static_cast<std::size_t>(v)]);
        if (row[static_cast<std::size_t>(v)] == core::MissingValue) {
            ++sums.missing;
            return;
        }
    }
    ++sums.valid;
    const auto c = static_cast<int>(cell);
    double& count = sums.counts[static_cast<std::size_t>(c)];
    if (count == 0.0)
        for (int v = 0; v < n; ++v) sums.origins(v, c) = row[static_cast<std::size_t>(v)];
    count += 1.0;
    for (int v = 0; v < n; ++v) {
        double& d = row[static_cast<std::size_t>(v)];
        d -= sums.origins(v, c);
        sums.sums(v, c) += d;
    }
    for (int k = 0; k < n; ++k) {
        const double dk = row[static_cast<std::size_t>(k)];
        for (int j = k; j < n; ++j) sums.products(j, k) += row[static_cast<std::size_t>(j)] * dk;
    }
}

void reset(GroupSums& sums, int n, int g) {
    sums.counts.assign(static_cast<std::size_t>(g), 0.0);
    if (sums.sums.rows() != n || sums.sums.columns() != g) {
        sums.origins = ManovaMatrix(n, g);
        sums.sums = ManovaMatrix(n, g);
    }
    if (sums.products.rows() != n) sums.products = ManovaMatrix(n, n);
    std::fill(sums.sums.values().begin(), sums.sums.values().end(), 0.0);
    std::fill(sums.products.values().begin(), sums.products.values().end(), 0.0);
    sums.valid = 0;
    sums.missing = 0;
}

// Means, within-cells cross products, the weighted and orthonormalised
// basis, the estimates and the inverse factor.
ManovaGroup estimate_group(const ManovaModuleData& data, const GroupSums& sums) {
    const auto n = sums.sums.rows();
    const auto g = static_cast<int>(data.CellCount);
    ManovaGroup group;
    group.Cases = sums.valid;
    group.CellCounts = sums.counts;
    group.Means = ManovaMatrix(n, g);
    for (int c = 0; c < g; ++c)
        for (int v = 0; v < n; ++v)
            group.Means(v, c) = sums.origins(v, c) + sums.sums(v, c) / sums.counts[static_cast<std::size_t>(c)];
    // Within: each cell's products about its own mean, S - s s' / n.
    group.Within = ManovaMatrix(n, n);
    for (int k = 0; k < n; ++k)
        for (int j = k; j < n; ++j) {
            double between = 0.0;
            for (int c = 0; c < g; ++c) between += sums.sums(j, c) * sums.sums(k, c) / sums.counts[static_cast<std::size_t>(c)];
            const double within = sums.products(j, k) - between;
            group.Within(j, k) = group.Within(k, j) = j == k ? std::max(within, 0.0) : within;
        }
    return group;
}

// The weighting by the root cell counts, the orthonormal rows and the estimates.
void orthogonal_estimates(const ManovaModuleData& data, ManovaGroup& group, ManovaMatrix& basis) {
    const auto n = group.Means.rows();
    const auto g = static_cast<int>(data.CellCount);
    ManovaMatrix weighted(n, g);
    for (int c = 0; c < g; ++c) {
        const double root = std::sqrt(group.CellCounts[static_cast<std::size_t>(c)]);
        for (int i = 0; i < g; ++i) basis(i, c) *= root;
        for (int v = 0; v < n; ++v) weighted(v, c) = group.Means(v, c) * root;
    }
    orthonormalize_basis_rows(basis, g, group.InverseFactor);
    ManovaMatrix estimates(n, g);
    for (int i = 0; i < g; ++i)
        for (int v = 0; v < n; ++v) {
            double sum = 0.0;
            for (int c = 0; c < g; ++c) sum += basis(i, c) * weighted(v, c);
            estimates(v, i) = sum;
        }
    group.Means = std::move(estimates);
    invert_triangular_factor(group.InverseFactor, g);
}

void print_means(const ManovaModuleData& data, const ManovaGroup& group, const std::vector<std::string>& cell_labels) {
    const auto n = group.Means.rows();
    const auto g = static_cast<int>(data.CellCount);
    std::vector<int> rows(data.VariableList.begin(), data.VariableList.begin() + n);
    std::vector<int> columns(static_cast<std::size_t>(g));
    std::iota(columns.begin(), columns.end(), 1);
    const std::vector<std::string>& all = core::unit_set(data.UnitSet).variables.names;
    const std::vector<std::string> names(all.begin(), all.begin() + std::min<long>(n, static_cast<long>(all.size())));
    core::print_matrix(group.Means.values(), n, g, n, rows, columns, 10, 3, "00000110010010000000000",
                       "The means for each cell", names, cell_labels);
    if (core::run_status().CancelFlag) return;
    const std::vector<int> one = {1};
    const std::vector<std::string> count_label = {"Cell N"};
    core::print_matrix(group.CellCounts, 1, g, 1, one, columns, 10, 0, "00000001110000000000000", "", count_label,
                       cell_labels);
}

using core::cancelled;

// Checks the tests' degrees once the first basis exists.
bool degrees_fit(const ManovaModuleData& data) {
    long long total = 0;
    for (const ManovaTest& test : data.Tests) {
        if (test.Degrees < 1) total = data.CellCount + 1;
        total += test.Degrees;
    }
    if (total <= data.CellCount) return true;
    core::report_error("Test degrees of freedom must be at least 1 and add up to at most the number of cells");
    core::set_abort_flag();
    return false;
}

void run_manova_analysis(ManovaModuleData& data) {
    const auto g = static_cast<int>(data.CellCount);
    const int n = data.VariateCount + data.CovariateCount;
    std::vector<ManovaMatrix> bases;
    ManovaMatrix design;
    std::string design_title;
    if (data.DesignMatrixNumber == 0) {
        bases = build_factor_bases(data);
    } else {
        design = read_design_matrix(data, design_title);
    }
    if (core::aborted()) return;
    const std::vector<std::string> cell_labels = manova_cell_labels(data);

    CaseLayout layout;
    const std::vector<int> locs = core::output_locs(data.UnitSet, data.RequestedCount);
    layout.variables.assign(locs.begin(), locs.begin() + n);
    layout.factors.assign(locs.begin() + n, locs.begin() + n + static_cast<long>(data.Factors.size()));
    layout.repetition = core::output_loc(data.UnitSet, data.RepetitionPosition);
    const bool repeated = layout.repetition != 0;

    GroupSums sums;
    std::vector<double> row(static_cast<std::size_t>(n));
    bool checked = false;
    bool end = core::read_next_case(data.UnitSet);
    if (core::aborted()) return;
    for (;;) {
        reset(sums, n, g);
        bool have_value = false;
        int value = 0;
        while (!end) {
            if (repeated) {
                const int code = core::code_at(layout.repetition);
                if (!have_value) {
                    value = code;
                    have_value = true;
                } else if (code != value) {
                    break;  // the case opens the next group
                }
            }
            add_case(data, layout, sums, row);
            end = core::read_next_case(data.UnitSet);
            if (core::aborted()) return;
        }
        core::print_case_counts(data.UnitSet, repeated ? data.RepetitionPosition : 0, value, sums.valid, sums.missing,
                                0.0);
        const auto next_group = [&] {
            if (!repeated || end) {
                core::set_abort_flag();
                return false;
            }
            return true;
        };
        if (repeated && sums.valid == 0) {
            core::print_line("0***** No valid cases.");
            if (end) return;
            continue;
        }
        bool empty_cell = false;
        for (double count : sums.counts) empty_cell = empty_cell || count == 0.0;
        if (empty_cell) {
            core::report_error("Can't have cells with 0 entries");
            if (!next_group()) return;
            continue;
        }
        ManovaGroup group = estimate_group(data, sums);
        if (data.PrintMeans) {
            print_means(data, group, cell_labels);
            if (cancelled()) return;
        }
        ManovaMatrix basis = data.DesignMatrixNumber == 0 ? build_design_basis(data, bases) : design;
        if (!checked) {
            if (!degrees_fit(data)) return;
            checked = true;
        }
        reorder_basis_rows(basis, data.Reorder);
        if (data.PrintBasis) {
            print_design_basis(data, basis, cell_labels, design_title);
            if (cancelled()) return;
        }
        orthogonal_estimates(data, group, basis);
        const bool analysed = report_manova_group(data, group);
        if (core::aborted()) return;
        if (!analysed && !next_group()) return;
        if (end) return;
    }
}

}  // namespace

void run_manova_command() {
    ManovaModuleData& data = manova_module_data();
    data.UnitSet = 0;
    read_manova_options();
    if (!core::aborted()) {
        const long long g = data.CellCount;
        const auto too_many_cells = [g] {
            core::report_error("Insufficient virtual memory for this problem; too many cells(" + std::to_string(g) +
                               ")");
            core::set_abort_flag();
        };
        if (g > kMaxCells) {
            too_many_cells();
        } else {
            try {
                run_manova_analysis(data);
            } catch (const std::bad_alloc&) {
                too_many_cells();
            }
        }
    }
    core::release_unit_set(data.UnitSet);
}

}  // namespace kalv::multivariate
