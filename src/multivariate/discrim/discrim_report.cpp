// DISCRIM's report of a model: the group tables, univariate F, Wilks' lambda
// and the canonical functions; and the analysis of one block.
#include "multivariate/discrim/discrim.h"
#include "multivariate/discrim/discrim_analysis.h"

#include "core/cases/unit_sets.h"
#include "core/listing/column_blocks.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kalv::multivariate {
namespace {

constexpr std::string_view kVariableTableOptions = "00000000010010000000001";
constexpr std::string_view kSscpOptions = "00000100000011000000000";

bool cancelled() { return core::run_status().CancelFlag; }

// The variables of a model: numbers and 24-character names.
struct ModelNames {
    std::vector<int> numbers;
    std::vector<std::string> names;
};

std::vector<int> counting(int n) {
    std::vector<int> numbers(static_cast<std::size_t>(n));
    std::iota(numbers.begin(), numbers.end(), 1);
    return numbers;
}

void print_mahalanobis(const DiscrimStatistics& s) {
    const auto n = static_cast<std::size_t>(s.p);
    std::vector<double> inverse(s.total);
    for (double& value : inverse) value /= s.N - 1.0;
    double determinant = 0.0;
    double log_determinant = 0.0;
    int error = 0;
    core::invert_symmetric_matrix(inverse, s.p, s.p, determinant, log_determinant, error);
    double d2 = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            d2 += (s.mean(static_cast<int>(i), 1) - s.mean(static_cast<int>(i), 0)) * inverse[j * n + i] *
                  (s.mean(static_cast<int>(j), 1) - s.mean(static_cast<int>(j), 0));
    core::print_line("0Mahalanobis distance: " + core::format_fixed(std::sqrt(d2), 0, 2));
}

void print_group_tables(DiscrimModuleData& data, const DiscrimStatistics& s, const ModelNames& model,
                        const DiscrimSums& sums) {
    const int G = s.G;
    if (data.PrintMeans) {
        core::print_matrix(s.means, s.p, G + 1, s.p, model.numbers, counting(G + 1), 9, 3, kVariableTableOptions,
                           "Means", model.names, data.GroupLabels);
        if (cancelled()) return;
        core::print_matrix(s.sds, s.p, G + 1, s.p, model.numbers, counting(G + 1), 9, 3, kVariableTableOptions,
                           "Standard Deviations", model.names, data.GroupLabels);
        if (cancelled()) return;
    }
    data.GroupLabels[static_cast<std::size_t>(G)] = "Total";
    core::print_matrix(sums.W, 1, G + 1, 1, counting(1), counting(G + 1), 9, 0, "00100001110010000000000",
                       "Frequencies", std::vector<std::string>{"    N  "}, data.GroupLabels);
    if (cancelled()) return;
    if (data.PrintTotal) {
        core::print_matrix(s.total, s.p, s.p, s.p, model.numbers, model.numbers, 9, 3, kSscpOptions, "T Matrix",
                           model.names, model.names);
        if (cancelled()) return;
    }
    if (data.PrintSscp) {
        core::print_matrix(s.among, s.p, s.p, s.p, model.numbers, model.numbers, 9, 3, kSscpOptions,
                           "Among Groups SSCP", model.names, model.names);
        if (cancelled()) return;
        core::print_matrix(s.within, s.p, s.p, s.p, model.numbers, model.numbers, 9, 3, kSscpOptions,
                           "Within Groups SSCP", model.names, model.names);
    }
}

void print_univariate_f(const DiscrimStatistics& s, const ModelNames& model) {
    // The mean squares and F grow with the values' scale: their columns
    // widen for the largest; a narrow page takes the table in blocks.
    core::NumberColumn among(14, 2);
    core::NumberColumn within(20, 2);
    core::NumberColumn f(12, 2);
    for (std::size_t i = 0; i < static_cast<std::size_t>(s.p); ++i) {
        among.fit(s.ms_among[i]);
        within.fit(s.ms_within[i]);
        f.fit(s.f[i]);
    }
    std::string heading = "0    ?      Among Mean SQ    Within Mean SQ     F-Ratio      NDF1     NDF2      ETA Squared  "
                          "Probability";
    heading = among.widen(within.widen(f.widen(std::move(heading), 43), 25), 6);
    std::vector<std::string> lines{std::move(heading)};
    for (int k = 0; k < s.p; ++k) {
        const auto i = static_cast<std::size_t>(k);
        std::string line = "  V" + std::to_string(model.numbers[i]);
        line.resize(std::max<std::size_t>(line.size(), 8), ' ');
        line += among.field(s.ms_among[i]) + within.field(s.ms_within[i]) + f.field(s.f[i]) +
                core::format_int(s.G - 1, 10) + core::format_int(s.N - s.G, 10) +
                core::format_fixed(s.eta_squared[i], 14, 4) + core::format_fixed(s.f_probability[i], 14, 2) +
                std::string(3, ' ') + core::format_text(model.names[i], 24);
        if (const std::size_t at = line.find(" V-"); at < 8) line.replace(at, 3, " R");
        lines.push_back(std::move(line));
    }
    core::print_line("0Univariate F-ratios");
    if (cancelled()) return;
    const int widths[] = {among.width(), within.width(), f.width(), 10, 10, 14, 14, 27};
    core::print_in_column_blocks(lines, 8, core::column_ends(8, widths));
}

void print_lambda(const DiscrimStatistics& s) {
    // Rao's F grows with the groups' separation: on a narrow page the line
    // goes on in a second rather than lose its probability at the edge.
    const std::string parts[] = {
        "Wilks' Lambda = " + core::format_fixed(s.lambda, 0, 3),
        "F-Ratio = " + core::format_fixed(s.rao_f, 0, 3),
        "NDF1 = " + core::format_int(s.df1, 0) + " and NDF2 = " + core::format_int(s.df2, 0),
        "Probability = " + core::format_fixed(s.rao_probability, 0, 3),
    };
    // A width not yet known sets no limit.
    const int page = core::session_settings().PageWidth;
    const std::size_t width = page > 0 ? static_cast<std::size_t>(page) : std::string::npos;
    std::string line = "0" + parts[0];
    for (std::size_t k = 1; k < std::size(parts); ++k) {
        if (width != std::string::npos && line.size() + 2 + parts[k].size() > width) {
            core::print_line(line);
            line = " " + parts[k];
        } else {
            line += "  " + parts[k];
        }
    }
    core::print_line(line);
}

void print_functions(const DiscrimModuleData& data, const DiscrimStatistics& s, const DiscrimFunctions& f,
                     const ModelNames& model) {
    const int r = f.r;
    if (r > 1) {
        // Eigenvalues and chi-squares grow without bound as the groups part:
        // their columns widen; a narrow page takes the table in blocks.
        core::NumberColumn eigenvalue(15, 3);
        core::NumberColumn chi_square(12, 3);
        for (std::size_t i = 0; i < static_cast<std::size_t>(r); ++i) {
            eigenvalue.fit(f.eigenvalues[i]);
            chi_square.fit(f.chi_square[i]);
        }
        std::string heading = "0Roots Removed   Canonical R   R Squared   Eigenvalue   Chi-square    DF   Lambda  "
                              "Percent Trace  Probability";
        heading = eigenvalue.widen(chi_square.widen(std::move(heading), 53), 40);
        std::vector<std::string> lines{std::move(heading)};
        for (int k = 0; k < r; ++k) {
            const auto i = static_cast<std::size_t>(k);
            std::string line = core::format_int(k, 10) + core::format_fixed(f.canonical_r[i], 15, 3) +
                               core::format_fixed(f.canonical_r[i] * f.canonical_r[i], 13, 3) +
                               eigenvalue.field(f.eigenvalues[i]) + chi_square.field(f.chi_square[i]) +
                               core::format_int(f.df[i], 8) + core::format_fixed(f.lambda[i], 8, 2) +
                               core::format_fixed(f.percent_trace[i], 12, 2) + core::format_fixed(f.probability[i], 13, 4);
            if (k == 0) line.replace(7, 4, "None");
            lines.push_back(std::move(line));
        }
        core::print_line("0Chi-square tests with successive roots removed (significance of remaining functions)");
        if (cancelled()) return;
        const int widths[] = {15, 13, eigenvalue.width(), chi_square.width(), 8, 8, 12, 13};
        core::print_in_column_blocks(lines, 10, core::column_ends(10, widths));
        if (cancelled()) return;
    }
    std::vector<std::string> labels;
    for (int k = 1; k <= r; ++k) labels.push_back("Function " + std::to_string(k));
    core::print_matrix(f.raw, s.p, r, s.p, model.numbers, counting(r), 8, 4, kVariableTableOptions, "Coefficients",
                       model.names, labels);
    if (cancelled()) return;
    core::print_matrix(f.standardized, s.p, r, s.p, model.numbers, counting(r), 8, 4, kVariableTableOptions,
                       "Standardized coefficients", model.names, labels);
    if (cancelled() || s.p <= 1) return;
    core::print_matrix(f.structure, s.p, r, s.p, model.numbers, counting(r), 10, 3, "00000000020010000000001",
                       "Factor Structure", model.names, {});
    if (cancelled()) return;
    if (*std::min_element(f.communalities.begin(), f.communalities.end()) < 0.99) {
        core::print_matrix(f.communalities, 1, s.p, 1, counting(1), model.numbers, 6, 3, "00000100100010000000000",
                           "Communalities", {}, {});
        if (cancelled()) return;
    }
    core::print_matrix(f.trace_of_r, 1, r, 1, counting(1), counting(r), 10, 3, "00000000120010000000000",
                       "Percentage of Trace of R accounted for by each root", {}, {});
    if (cancelled()) return;
    if (f.centroids_missing) {
        core::print_line("0Insuffcient virtual memory for centroid calculation.");
        return;
    }
    const std::vector<std::string> groups(data.GroupLabels.begin(), data.GroupLabels.begin() + s.G);
    core::print_matrix(f.centroids, s.G, r, s.G, counting(s.G), counting(r), 10, 3, "00000000110010000000000",
                       "Centroids in " + std::to_string(r) + "-dimensional discriminant space", groups, labels);
}

void cancel_analysis(std::string_view message) {
    core::print_line(message);
    core::set_abort_flag();
}

ModelNames model_names(const DiscrimModuleData& data, std::span<const int> positions) {
    ModelNames model;
    const std::vector<std::string>& names = core::unit_set(data.UnitSet).variables.names;
    for (int position : positions) {
        const auto i = static_cast<std::size_t>(position);
        model.numbers.push_back(data.VariableList[i]);
        model.names.push_back(core::format_text(i < names.size() ? names[i] : std::string(), 24));
    }
    return model;
}

}  // namespace

std::string discrim_variable_name(const DiscrimModuleData& data, int position) {
    const std::vector<std::string>& names = core::unit_set(data.UnitSet).variables.names;
    const auto i = static_cast<std::size_t>(position);
    return core::format_text(i < names.size() ? names[i] : std::string(), 24);
}

bool report_discrim_model(DiscrimModuleData& data, const DiscrimSums& sums, std::span<const int> positions,
                          DiscrimStepping& stepping, DiscrimStatistics& s) {
    const ModelNames model = model_names(data, positions);
    switch (compute_discrim_statistics(sums, positions, s)) {
        case DiscrimStatus::NoVariance: {
            const auto i = static_cast<std::size_t>(s.no_variance);
            const int number = model.numbers[i];
            cancel_analysis(std::string("-***** ") + (number < 0 ? "R" : "V") + std::to_string(std::abs(number)) + ", " +
                            std::string(core::trim(model.names[i])) + ", has no variance. Analysis cancelled.");
            return false;
        }
        case DiscrimStatus::Singular:
            cancel_analysis("-***** Within groups SSCP matrix is singular. Analysis cancelled.");
            return false;
        case DiscrimStatus::Done: break;
    }
    DiscrimFunctions f;
    if (!compute_discrim_functions(s, f)) {
        cancel_analysis("-***** Within groups SSCP matrix is singular. Analysis cancelled.");
        return false;
    }
    if (s.G == 2) print_mahalanobis(s);
    if (stepping.step == 0) {
        print_group_tables(data, s, model, sums);
        if (cancelled()) return false;
        print_univariate_f(s, model);
        if (cancelled()) return false;
        if (data.Stepwise && data.Backward) {
            stepping.step = 1;
            core::start_new_page();
            core::print_line("0STEP 1\\0ALL VARIABLES");
            stepping.entries.push_back(0);
        } else if (data.Stepwise) {
            return true;  // forward: the empty model has no functions
        }
    }
    print_lambda(s);
    print_functions(data, s, f, model);
    if (data.Stepwise) stepping.lines.push_back({s.rao_f, s.rao_probability, s.lambda, f.canonical_r.front()});
    data.FinalModel.assign(positions.begin(), positions.end());
    data.FirstFunction.assign(f.raw.begin(), f.raw.begin() + s.p);
    data.LastCounts.assign(sums.counts.begin(), sums.counts.end());
    return !cancelled();
}

void analyse_discrim_block(DiscrimModuleData& data, const DiscrimSums& sums) {
    std::vector<int> all(static_cast<std::size_t>(data.VariableCount));
    std::iota(all.begin(), all.end(), 0);
    DiscrimStepping stepping;
    DiscrimStatistics full;
    if (!report_discrim_model(data, sums, all, stepping, full)) return;
    if (data.Stepwise) run_discrim_stepwise(data, sums, full, stepping);
}

}  // namespace kalv::multivariate
