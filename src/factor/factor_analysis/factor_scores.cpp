// Regression factor score coefficients of a solution, in standard and raw
// score form, and the recode statements of the SCORES file that compute the
// scores from the raw data.
#include "factor/factor_analysis/factor_work.h"

#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kalv::factor {
namespace {

// The compiled recode format numbers variables in 16 bits.
constexpr int kLargestRecodeVariable = 32767;
constexpr int kVariablesPerMissingStatement = 50;
constexpr std::size_t kLastItemColumn = 73;
constexpr std::size_t kScoresRecordLength = 128;

using core::cancelled;

// "V12", or "R12" for the recode variable -12.
std::string variable_item(int variable) {
    return (variable < 0 ? "R" : "V") + core::format_int(std::abs(variable), 0);
}

// Beyond this size of a term (a constant, a coefficient times its
// variable's mean) nine digits could cost a score more than 1E-6.
constexpr double kLargestNineDigitTerm = 100.0;

// Nine significant digits: the scores of variables in large units stay
// right. A large term, as values sharing their leading digits give (dates,
// data + 1E8), gets the digits that give the value back exactly, so that
// its cancellation against the other terms leaves the score's digits.
std::string recode_number(double value, double term) {
    if (value == 0.0) value = 0.0;  // no "-0"
    char text[40];
    const bool exact = std::fabs(term) > kLargestNineDigitTerm;
    for (int digits = 9;; ++digits) {
        std::snprintf(text, sizeof text, "%.*G", digits, value);
        if (!exact || digits == 17 || std::strtod(text, nullptr) == value) return text;
    }
}

// " IF MDATA(...) THEN REJECT" for up to 50 variables, continued with "-"
// where the next item would begin beyond column 73.
void append_missing_data_statement(std::vector<std::string>& lines, std::span<const int> variables) {
    std::string line = " IF MDATA(";
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const std::string item = variable_item(variables[i]);
        if (i > 0) {
            line += ",";
            if (line.size() + 1 > kLastItemColumn) {
                lines.push_back(line + "-");
                line = std::string(10, ' ');
            }
        }
        line += item;
    }
    lines.push_back(line + ") THEN REJECT");
}

// A failed write drops the file at its close, even when a later print_line
// has cleared AbortFlag.
bool write_failed = false;

void write_scores_line(const std::string& line) {
    core::write_record(factor_module_data().scores_file, line, static_cast<int>(line.size()));
    if (core::aborted()) write_failed = true;
}

// Appends the set to the SCORES file (opened on the first set of the command).
void write_factor_score_recodes(const FactorWork& work, const ColumnMatrix& raw, std::span<const double> constants,
                                int scores_first) {
    FactorModuleData& data = factor_module_data();
    const int k = data.factor_count;
    const int first = std::abs(scores_first);
    std::vector<double> means;
    for (int i = 1; i <= data.spec.variable_count; ++i)
        means.push_back(work.means[static_cast<std::size_t>(work.positions[static_cast<std::size_t>(i - 1)] - 1)]);

    std::string refusal;
    if (static_cast<long long>(first) + k - 1 > kLargestRecodeVariable) {
        refusal = "score variables go up to R32767";
    } else {
        for (int j = 1; j <= k && refusal.empty(); ++j) {
            if (!std::isfinite(constants[static_cast<std::size_t>(j - 1)])) refusal = "coefficients are not finite";
            for (int i = 1; i <= data.spec.variable_count; ++i)
                if (!std::isfinite(raw(i, j))) refusal = "coefficients are not finite";
        }
    }
    if (!refusal.empty()) {
        core::print_line("0Note: no factor scoring statements for this solution: " + refusal);
        return;
    }

    if (!data.scores_file_open) {
        int record_length = static_cast<int>(kScoresRecordLength);
        int recfm = core::kTextRecords;
        // A failed command leaves an earlier SCORES file as it was.
        core::open_logical_file("SCORES", data.scores_file, record_length, recfm,
                                core::kWriteMode | core::kReplaceOnKeepMode);
        if (core::aborted()) return;
        data.scores_file_open = true;
        write_failed = false;
        write_scores_line("RECODE");
        if (core::aborted()) return;
    } else {
        write_scores_line(" END");
        if (core::aborted()) return;
    }
    ++data.scores_set_count;
    const int set = data.recode_number + data.scores_set_count;
    for (const std::string& line : factor_score_set_lines(set, work.analysis_variables, work.factor_labels, raw,
                                                          constants, means, first)) {
        write_scores_line(line);
        if (core::aborted()) return;
    }
    core::print_line("-Factor Scoring Statements assigned RECODE " + core::format_int(set, 0));
}

}  // namespace

std::vector<std::string> factor_score_set_lines(int set, std::span<const int> variables,
                                                std::span<const std::string> factor_labels,
                                                const ColumnMatrix& raw, std::span<const double> constants,
                                                std::span<const double> means, int first_score_variable) {
    const int n = raw.rows();
    const auto k = static_cast<int>(constants.size());
    std::vector<std::string> lines;
    lines.push_back(core::format_text(" RECODE=" + core::format_int(set, 0), 12));
    for (int from = 0; from < n; from += kVariablesPerMissingStatement)
        append_missing_data_statement(
            lines, variables.subspan(static_cast<std::size_t>(from),
                                     static_cast<std::size_t>(std::min(kVariablesPerMissingStatement, n - from))));
    for (int j = 1; j <= k; ++j) {
        const std::string score = "R" + core::format_int(first_score_variable + j - 1, 0);
        lines.push_back(core::format_text(" NAME " + score + "'" +
                                              core::format_text(factor_labels[static_cast<std::size_t>(j - 1)],
                                                                kLabelLength) +
                                              "'",
                                          38));
        const double constant = constants[static_cast<std::size_t>(j - 1)];
        lines.push_back(" " + score + "=" + recode_number(constant, constant));
        // One statement per term keeps every line short, whatever the variable count.
        for (int i = 1; i <= n; ++i) {
            const double coefficient = raw(i, j);
            lines.push_back(" " + score + "=" + score + (coefficient < 0.0 ? "-" : "+") +
                            recode_number(std::fabs(coefficient), coefficient * means[static_cast<std::size_t>(i - 1)]) +
                            "*" +
                            variable_item(variables[static_cast<std::size_t>(i - 1)]));
        }
    }
    return lines;
}

void compute_factor_score_coefficients(FactorWork& work, const ColumnMatrix& factors, int scores_first) {
    const FactorModuleData& data = factor_module_data();
    const int n = data.spec.variable_count;
    const int k = data.factor_count;
    const ColumnMatrix& inverse = work.inverse;

    // B = R^-1 F.
    ColumnMatrix standard(n, k);
    for (int j = 1; j <= k; ++j)
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int v = 1; v <= n; ++v) sum += inverse(i, v) * factors(v, j);
            standard(i, j) = sum;
        }
    core::print_matrix(standard.span(), n, k, n, work.analysis_variables, work.column_numbers, 12, 5,
                       "00000101010010000000000", "\\FACTOR SCORE COEFFICIENTS\\   (Standard Score Form)",
                       work.analysis_names, work.factor_labels);
    if (cancelled()) return;

    core::print_line("-            Squared Multiple      Multiple\\  Factor        Correlation       Correlation");
    for (int j = 1; j <= k; ++j) {
        double squared = 0.0;
        for (int i = 1; i <= n; ++i) squared += standard(i, j) * factors(i, j);
        core::print_line("0" + core::format_int(j, 6) + core::format_fixed(squared, 18, 6) +
                         core::format_fixed(squared > 0.0 ? std::sqrt(squared) : 0.0, 18, 6));
        if (cancelled()) return;
    }

    ColumnMatrix raw(n, k);
    std::vector<double> constants(static_cast<std::size_t>(k), 0.0);
    for (int j = 1; j <= k; ++j) {
        double constant = 0.0;
        for (int i = 1; i <= n; ++i) {
            const auto v = static_cast<std::size_t>(work.positions[static_cast<std::size_t>(i - 1)] - 1);
            if (work.standard_deviations[v] == 0.0) {
                core::print_line("0***** Standard Deviation = 0; Can't compute coefficient in raw score form.");
                return;
            }
            raw(i, j) = standard(i, j) / work.standard_deviations[v];
            constant -= raw(i, j) * work.means[v];
        }
        constants[static_cast<std::size_t>(j - 1)] = constant;
    }
    core::print_matrix(raw.span(), n, k, n, work.analysis_variables, work.column_numbers, 12, 5,
                       "00000101010010000000000", "\\FACTOR SCORE COEFFICIENTS\\     (Raw Score Form)",
                       work.analysis_names, work.factor_labels);
    if (cancelled()) return;
    const int row_number = 0;
    const std::vector<std::string> row_label = {core::format_text("Constant Term", kLabelLength)};
    core::print_matrix(constants, 1, k, 1, std::span(&row_number, 1), work.column_numbers, 12, 5,
                       "00000101010010000000000", " ", row_label, work.factor_labels);
    if (cancelled()) return;
    if (scores_first != 0) write_factor_score_recodes(work, raw, constants, scores_first);
}

void close_factor_scores_file() {
    FactorModuleData& data = factor_module_data();
    if (!data.scores_file_open) return;
    const bool failed = core::aborted() || write_failed;
    if (!failed) write_scores_line("END");
    // Anything but KEEP drops the new file and leaves an earlier one untouched.
    core::close_logical_file(data.scores_file, failed || core::aborted() ? "DELETE" : "KEEP");
    data.scores_file_open = false;
}

}  // namespace kalv::factor
