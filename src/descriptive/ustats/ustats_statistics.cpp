#include "descriptive/ustats/ustats_statistics.h"

#include "core/cases/unit_sets.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/group_definitions.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "descriptive/ustats/ustats.h"
#include "descriptive/ustats/ustats_zscores.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace kalv::descriptive {
namespace {

constexpr int kMinimumStatisticsWidth = 9;
// V/R row identifiers, no column identifier line, single spacing.
constexpr core::PrintMatrixOptions kTableOptions = "000001000100100000000000";
// A mean this small beside the largest value is the values' rounding only.
constexpr double kMeanNoise = 4.0 * std::numeric_limits<double>::epsilon();
// The P(JB) tail: chi-square with 2 degrees of freedom as F(2, 10000) at JB / 2.
constexpr int kJarqueBeraDenominatorDf = 10000;

constexpr std::array<std::string_view, kUstatsResultCount + 1> kColumnLabels = {
    "Weighted N", "N", "Mean", "Standard Deviation", "Skewness", "Kurtosis",
    "Jarque-Bera Test", "P(JB)", "Coefficient of Variation", "Minimum", "Maximum",
};

// Fisher's k-statistic ratios with W in place of the sample size, and the
// standard deviation whose correction uses the unweighted count. All come
// from the central moments, so that they do not move when a constant is
// added to the values.
void finish_variable(UstatsVariableSums& v) {
    const double n = v.count();
    const double w = v.weight_sum();
    const core::ShiftedPowerSums::Central central = v.sums.central_moments();
    const double m2 = central.m2;
    double m3 = central.m3;
    const double m4 = central.m4;

    double mean = 0.0;
    if (v.count() < 1) {
        v.minimum = 0.0;
        v.maximum = 0.0;
    } else if (w > 0.0) {
        mean = v.sum.value() / w;
        // A mean within the rounding of the values' own binary forms is 0
        // (z-scores, residuals): a coefficient of variation over that noise
        // would mean nothing.
        const double largest = std::max(std::abs(v.minimum), std::abs(v.maximum));
        if (std::abs(mean) <= kMeanNoise * largest) mean = 0.0;
        // Each deviation is off by up to the rounding of two binary forms
        // (10000000.1 is not one), which moves the third moment by up to
        // 3 m2 times that: symmetric data far from 0 must show a skewness of
        // 0, as they do near 0.
        if (std::abs(m3) <= 3.0 * m2 * kMeanNoise * largest) m3 = 0.0;
    }

    double k4 = 0.0;
    if (w > 3.0) k4 = w * w * ((w + 1.0) * m4 - 3.0 * (w - 1.0) * m2 * m2) / ((w - 1.0) * (w - 2.0) * (w - 3.0));

    double skewness = 0.0;
    double kurtosis = 0.0;
    if (w > 1.0) {
        const double k2 = w * m2 / (w - 1.0);
        double k3 = 0.0;
        if (w > 2.0) k3 = w * w * m3 / ((w - 1.0) * (w - 2.0));
        if (k2 != 0.0) {
            skewness = k3 / std::sqrt(k2 * k2 * k2);
            kurtosis = k4 / (k2 * k2);
        }
    }

    double deviation = 0.0;
    if (v.count() > 1 && w > 1.0) {
        const double variance = n * m2 / (n - 1.0);
        deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
    }

    v.mean = mean;
    v.deviation = deviation;
    v.skewness = skewness;
    v.kurtosis = kurtosis;
}

// "\Repetition k: label n cases", "\Not in any repetition: n cases",
// "\All: n cases", or one blank without repetition groups.
std::string column_title(int column, int count) {
    const UstatsModuleData& data = ustats_module_data();
    if (data.ColumnCount == 1) return " ";
    std::string title;
    if (column == data.ColumnCount - 1) {
        title = "\\Not in any repetition: " + core::format_int(count, 0) + " cases";
    } else if (column == data.ColumnCount) {
        title = "\\All: " + core::format_int(count, 0) + " cases";
    } else {
        const std::string label =
            core::get_group_label(column, core::group_definition_state().Definition);
        title = "\\Repetition " + core::format_int(column, 0) + ": " +
                std::string(core::trim(label)) + " " + core::format_int(count, 0) + " cases";
    }
    if (count == 1) core::replace_all_substrings(title, "cases", "case");
    return std::string(core::trim_right(title));
}

int column_case_count(int column, int accepted) {
    const UstatsModuleData& data = ustats_module_data();
    if (data.ColumnCount == 1) return accepted;
    return data.RepetitionCaseCounts[static_cast<std::size_t>(column - 1)];
}

// With one repetition group and no case outside it, the all-cases column
// would only repeat the group's table.
bool last_column_printed(int column) {
    const UstatsModuleData& data = ustats_module_data();
    if (column >= data.ColumnCount) return true;
    return data.RepetitionGroupCount == 1 &&
           data.RepetitionCaseCounts[static_cast<std::size_t>(data.ColumnCount - 2)] == 0;
}

}  // namespace

void merge_ustats_sums(UstatsVariableSums& total, const UstatsVariableSums& part) {
    if (part.sums.count == 0) return;
    if (total.sums.count == 0) {
        total = part;
        return;
    }
    total.minimum = std::min(total.minimum, part.minimum);
    total.maximum = std::max(total.maximum, part.maximum);
    total.sum.merge(part.sum);
    total.sums.merge(part.sums);
}

void finish_ustats_statistics(std::span<UstatsVariableSums> column) {
    for (UstatsVariableSums& variable : column) finish_variable(variable);
}

std::vector<double> ustats_result_row(const UstatsVariableSums& finished, bool weighted) {
    std::vector<double> row;
    row.reserve(kUstatsResultCount + 1);
    if (weighted) row.push_back(finished.weight_sum());
    const double mean = finished.mean;
    const double deviation = finished.deviation;
    const double skewness = finished.skewness;
    const double kurtosis = finished.kurtosis;
    const double jarque_bera =
        finished.weight_sum() * (skewness * skewness + kurtosis * kurtosis / 4.0) / 6.0;
    row.push_back(finished.count());
    row.push_back(mean);
    row.push_back(deviation);
    row.push_back(skewness);
    row.push_back(kurtosis);
    row.push_back(jarque_bera);
    row.push_back(core::compute_f_tail_probability(2, kJarqueBeraDenominatorDf, jarque_bera / 2.0));
    row.push_back(mean == 0.0 ? 0.0 : deviation / mean);
    row.push_back(finished.minimum);
    row.push_back(finished.maximum);
    return row;
}

void print_ustats_tables(UstatsAccumulators& accumulators, int accepted) {
    UstatsModuleData& data = ustats_module_data();
    const bool weighted = data.WeightVariable != 0;
    const int rows = data.AnalysisCount;
    const int columns = kUstatsResultCount + (weighted ? 1 : 0);

    const std::vector<int> row_numbers(data.VariableList.begin(), data.VariableList.begin() + rows);
    const std::vector<std::string>& names = core::unit_set(data.UnitSet).variables.names;
    std::vector<std::string> row_labels(static_cast<std::size_t>(rows), std::string(24, ' '));
    for (int i = 0; i < rows && i < static_cast<int>(names.size()); ++i)
        row_labels[static_cast<std::size_t>(i)] = names[static_cast<std::size_t>(i)];
    std::vector<std::string> column_labels;
    for (std::size_t j = weighted ? 0 : 1; j < kColumnLabels.size(); ++j)
        column_labels.push_back(core::format_text(kColumnLabels[j], 24));
    const std::array<int, 1> column_numbers = {0};

    std::vector<double> table(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    std::vector<double> means(static_cast<std::size_t>(rows));
    std::vector<double> deviations(static_cast<std::size_t>(rows));
    for (int k = 1; k <= data.ColumnCount; ++k) {
        const int count = column_case_count(k, accepted);
        if (count > 0) {
            const std::string title = column_title(k, count);
            const UstatsColumn& column = accumulators.columns[static_cast<std::size_t>(k - 1)];
            for (int i = 0; i < rows; ++i) {
                const UstatsVariableSums& variable = column[static_cast<std::size_t>(i)];
                const std::vector<double> row = ustats_result_row(variable, weighted);
                for (int j = 0; j < columns; ++j)
                    table[static_cast<std::size_t>(j) * static_cast<std::size_t>(rows) +
                          static_cast<std::size_t>(i)] = row[static_cast<std::size_t>(j)];
                means[static_cast<std::size_t>(i)] = variable.mean;
                deviations[static_cast<std::size_t>(i)] = variable.deviation;
            }
            core::print_matrix(table, rows, columns, rows, row_numbers, column_numbers,
                               kMinimumStatisticsWidth, data.Decimals, kTableOptions, title, row_labels,
                               column_labels);
            if (data.ZscoresRequested && !core::aborted())
                write_zscore_recodes(k, means, deviations, title);
            if (core::aborted() && !core::run_status().CancelFlag) return;
        }
        if (last_column_printed(k) || core::run_status().CancelFlag) break;
    }
}

}  // namespace kalv::descriptive
