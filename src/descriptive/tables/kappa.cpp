// Kappa of TABLES: the agreement of two raters who code on one scale, the
// strata one rater and the column codes the other. Cohen's Kappa, or the
// weighted Kappa whose weights are a matrix of MATIN (KMATRIX=), with the
// variances of Fleiss, Cohen and Everitt.
#include "descriptive/tables/table_statistics.h"

#include "core/dictionary/code_labels.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

constexpr std::string_view kProportionsOptions = "00011000000000000000000";
constexpr std::string_view kWeightsOptions = "00010000000000000000000";
constexpr int kKappaWidth = 8;
constexpr int kKappaDecimals = 3;
// 1 - pe at or below this is no divisor: all-ones weights leave 1e-16.
constexpr double kSmallestDivisor = 1.0e-12;
constexpr std::string_view kMemoryMessage = "Insufficient virtual memory to calulate KAPPA; reduce number of tables";

// A K x K matrix stored by columns, 1-based.
class Square {
public:
    explicit Square(int order) : order_(order), values_(static_cast<std::size_t>(order) * order, 0.0) {}
    double& operator()(int a, int b) {
        return values_[static_cast<std::size_t>(b - 1) * order_ + static_cast<std::size_t>(a - 1)];
    }
    double operator()(int a, int b) const { return const_cast<Square&>(*this)(a, b); }
    const std::vector<double>& values() const { return values_; }

private:
    int order_;
    std::vector<double> values_;
};

// Matrix n of MATIN, its rows and columns numbered lo .. hi, as agreement
// weights with 1 on the diagonal; false, with the refusal printed, when a
// code has no row or column or the matrix is no weight matrix. A failed read
// leaves AbortFlag set.
bool read_kappa_weights(int number, int lo, int order, Square& weights) {
    core::MatrixContents matrix;
    core::read_matrix_file("MATIN", number, "02", matrix, false);
    if (core::aborted()) return false;
    const auto position = [](const std::vector<int>& numbers, int code) {
        const auto found = std::find(numbers.begin(), numbers.end(), code);
        return found == numbers.end() ? -1 : static_cast<int>(found - numbers.begin());
    };
    const auto refuse = [number] {
        core::report_error("Bad KAPPA matrix " + core::format_int(number, 0));
        return false;
    };
    std::vector<int> rows;
    std::vector<int> columns;
    for (int a = 0; a < order; ++a) {
        rows.push_back(position(matrix.row_numbers, lo + a));
        columns.push_back(position(matrix.column_numbers, lo + a));
        if (rows.back() < 0 || columns.back() < 0) return refuse();
    }
    for (int a = 1; a <= order; ++a)
        for (int b = 1; b <= order; ++b)
            weights(a, b) = matrix.values[static_cast<std::size_t>(columns[static_cast<std::size_t>(b - 1)]) *
                                              static_cast<std::size_t>(matrix.row_count) +
                                          static_cast<std::size_t>(rows[static_cast<std::size_t>(a - 1)])];

    const double diagonal = weights(1, 1);
    double largest = 0.0;
    for (int a = 1; a <= order; ++a) {
        if (weights(a, a) != diagonal) return refuse();
        for (int b = 1; b <= order; ++b) {
            if (weights(a, b) < 0.0) return refuse();
            largest = std::max(largest, weights(a, b));
        }
    }
    // Agreement weights peak on the diagonal; disagreement weights are 0 there.
    if (!(largest > 0.0) || (diagonal != 0.0 && diagonal != largest)) return refuse();
    for (int a = 1; a <= order; ++a)
        for (int b = 1; b <= order; ++b) {
            weights(a, b) /= largest;
            if (diagonal == 0.0) weights(a, b) = 1.0 - weights(a, b);
        }
    return true;
}

// The codes lo .. hi and the labels the variable gives them, with a blank
// label for the totals when asked.
void code_list(int variable, int lo, int order, bool totals, std::vector<int>& codes,
               std::vector<std::string>& labels) {
    codes.clear();
    for (int a = 0; a < order; ++a) codes.push_back(lo + a);
    int count = order;
    labels.clear();
    core::get_code_labels(tables_state().InputSet, variable, count, codes, labels);
    labels.resize(static_cast<std::size_t>(order), std::string(kTableLabelLength, ' '));
    if (totals) {
        codes.push_back(0);
        labels.push_back(std::string(kTableLabelLength, ' '));
    }
}

// The tables of proportions and weights, then Kappa and its variances.
void print_kappa(const DenseTable& table, int order) {
    const int lo = std::min(row_code(table, 1), table.ColumnCodes.front());
    const int nr = table.RowCount;
    const int nc = table.ColumnCount;
    const double n = table.at(nr + 1, nc + 1);

    // Proportions, each rater's codes at their place on the common scale, with totals.
    Square proportions(order + 1);
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            const long long a = static_cast<long long>(row_code(table, i)) - lo + 1;
            const long long b = static_cast<long long>(table.ColumnCodes[static_cast<std::size_t>(j - 1)]) - lo + 1;
            if (a < 1 || a > order || b < 1 || b > order) continue;  // beyond the range handed over
            proportions(static_cast<int>(a), static_cast<int>(b)) += table.at(i, j) / n;
        }
    for (int a = 1; a <= order; ++a)
        for (int b = 1; b <= order; ++b) {
            proportions(a, order + 1) += proportions(a, b);
            proportions(order + 1, b) += proportions(a, b);
            proportions(order + 1, order + 1) += proportions(a, b);
        }

    Square weights(order);
    const int matrix_number = tables_state().CurrentAnalysis.KappaMatrixNumber;
    if (matrix_number == 0) {
        for (int a = 1; a <= order; ++a) weights(a, a) = 1.0;
    } else if (!read_kappa_weights(matrix_number, lo, order, weights)) {
        return;
    }

    const TablesAnalysisRecord& analysis = tables_state().CurrentAnalysis;
    std::vector<int> row_codes, column_codes;
    std::vector<std::string> row_labels, column_labels;
    code_list(analysis.StratumVariable, lo, order, true, row_codes, row_labels);
    code_list(analysis.ColumnVariable, lo, order, true, column_codes, column_labels);
    core::print_matrix(proportions.values(), order + 1, order + 1, order + 1, row_codes, column_codes, kKappaWidth,
                       kKappaDecimals, kProportionsOptions, "TABLE OF PROPORTIONS", row_labels, column_labels);
    if (core::run_status().CancelFlag) return;
    row_codes.pop_back();
    column_codes.pop_back();
    row_labels.pop_back();
    column_labels.pop_back();
    core::print_matrix(weights.values(), order, order, order, row_codes, column_codes, kKappaWidth, kKappaDecimals,
                       kWeightsOptions, "TABLE OF WEIGHTS", row_labels, column_labels);
    if (core::run_status().CancelFlag) return;

    // The rows' and columns' mean weights, expected and observed agreement.
    const auto p = [&](int a) { return proportions(a, order + 1); };
    const auto q = [&](int b) { return proportions(order + 1, b); };
    std::vector<double> row_weights(static_cast<std::size_t>(order) + 1, 0.0);
    std::vector<double> column_weights(static_cast<std::size_t>(order) + 1, 0.0);
    double expected = 0.0;
    double observed = 0.0;
    for (int a = 1; a <= order; ++a)
        for (int b = 1; b <= order; ++b) {
            row_weights[static_cast<std::size_t>(a)] += q(b) * weights(a, b);
            column_weights[static_cast<std::size_t>(b)] += p(a) * weights(a, b);
            expected += p(a) * q(b) * weights(a, b);
            observed += weights(a, b) * proportions(a, b);
        }
    const double divisor = 1.0 - expected;
    if (divisor <= kSmallestDivisor) {
        core::print_line("-*** Divisor zero, no KAPPA possible");
        return;
    }
    const double kappa = (observed - expected) / divisor;

    double spread = 0.0;       // about Kappa
    double null_spread = 0.0;  // under Kappa = 0
    for (int a = 1; a <= order; ++a)
        for (int b = 1; b <= order; ++b) {
            const double margins =
                row_weights[static_cast<std::size_t>(a)] + column_weights[static_cast<std::size_t>(b)];
            const double term = weights(a, b) * divisor - margins * (1.0 - observed);
            spread += proportions(a, b) * term * term;
            const double null_term = weights(a, b) - margins;
            null_spread += p(a) * q(b) * null_term * null_term;
        }
    const double correction = observed * expected - 2.0 * expected + observed;
    double variance = (spread - correction * correction) / (std::pow(divisor, 4) * n);
    if (!(variance > 0.0)) variance = 0.0;
    double null_variance = (null_spread - expected * expected) / (divisor * divisor * n);
    if (!(null_variance >= 0.0)) null_variance = 0.0;

    if (!make_room(3)) return;
    core::print_line("0KAPPA = " + core::format_fixed(kappa, 0, 2) + "  VARIANCE = " +
                     core::format_fixed(variance, 0, 3) + "\\0FOR H:KW=0, VARIANCE = " +
                     core::format_fixed(null_variance, 0, 3));
}

}  // namespace

long long kappa_code_range(const DenseTable& table) {
    if (table.ColumnCodes.empty()) return 0;
    const long long lo = std::min<long long>(row_code(table, 1), table.ColumnCodes.front());
    const long long hi = std::max<long long>(row_code(table, table.RowCount), table.ColumnCodes.back());
    return hi - lo + 1;
}

void compute_kappa(const DenseTable& table, long long code_range) {
    // The scale is bounded before anything is allocated for it.
    if (code_range > core::session_settings().MaxMatrixDimension || code_range < 1) {
        core::report_error(kMemoryMessage);
        return;
    }
    try {
        print_kappa(table, static_cast<int>(code_range));
    } catch (const std::bad_alloc&) {
        core::report_error(kMemoryMessage);
    }
}

}  // namespace kalv::descriptive

