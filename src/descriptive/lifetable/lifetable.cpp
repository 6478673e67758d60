/*
 * Runs the command: it reads the options, then alternates a data pass with a table computation.
 * With a repetition variable, one pass covers a run of consecutive cases with the same code, and
 * the case that ends the run is kept for the next pass. run_lifetable_command allocates the matrix
 * and the code lists once and reuses them for each group. The options and the end-of-data flag
 * live in one static object shared by the options reader, the passes and the loop that drives
 * them.
 */
#include "descriptive/lifetable/lifetable.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "descriptive/lifetable/life_table_computation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kalv::descriptive {
namespace {

constexpr int kLabelLength = 16;
constexpr int kNameLength = 24;
constexpr core::PrintMatrixOptions kDataMatrixOptions = "00010010000010000000000";

// A repetition group ended on a case of the next group, which waits in CaseValues.
bool case_waiting = false;
// Code of the group being tabulated, taken from its first case with an accepted weight.
int group_code = 0;

// Positions count from 1 in the order of VariableList, so 1 is the duration and 2 the termination
// variable.
double value_at(int set, int position) { return core::value_at(core::output_loc(set, position)); }

std::string variable_name(int set, int position) {
    const auto& names = core::unit_set(set).variables.names;
    const auto index = static_cast<std::size_t>(position - 1);
    // A position beyond the list of names gives an empty name instead of a read past the end.
    return core::format_text(index < names.size() ? names[index] : std::string(), kNameLength);
}

std::vector<std::string> code_labels(int set, int variable, const std::vector<int>& codes) {
    int count = static_cast<int>(codes.size());
    std::vector<int> wanted = codes;
    std::vector<std::string> labels;
    core::get_code_labels(set, variable, count, wanted, labels);
    // Labels are later indexed by the position of their code, so there must be one per code
    // however many the lookup delivered.
    labels.resize(codes.size());
    for (std::string& label : labels) label = core::format_text(label, kLabelLength);
    return labels;
}

void read_next_case(LifetableModuleData& data) { data.EndOfData = core::read_next_case(data.InputSet); }

}  // namespace

LifetableModuleData& lifetable_module_data() {
    // Built on the first call and kept until the program ends, so values from one command are
    // still there when the next one starts.
    static LifetableModuleData data;
    return data;
}

void tabulate_lifetable_cases(const std::vector<int>& duration_codes,
                              const std::vector<int>& termination_codes,
                              std::vector<double>& matrix,
                              std::vector<std::string>& termination_labels,
                              std::vector<std::string>& duration_labels) {
    LifetableModuleData& data = lifetable_module_data();
    const int set = data.InputSet;
    core::print_line("0Duration Variable is: " + variable_name(set, 1) +
                     "\\0Termination variable is: " + variable_name(set, 2));
    // The termination and duration fields still hold variable numbers here, whereas the weight and
    // repetition fields already hold positions.
    termination_labels = code_labels(set, data.TerminationVariable, termination_codes);
    duration_labels = code_labels(set, data.DurationVariable, duration_codes);

    double md1 = 0.0;
    double md2 = 0.0;
    if (data.WeightVariable != 0) {
        const core::MissingDataCodes& codes =
            core::unit_set(set).variables.codes(data.WeightVariable);
        md1 = codes.md1_real;
        md2 = codes.md2_real;
    }

    const int D = data.DurationCodeCount;
    const int T = data.TerminationCodeCount;
    // The matrix still holds the previous group's counts and rates, and the loop below adds to
    // what it finds.
    std::fill(matrix.begin(), matrix.end(), 0.0);
    std::vector<std::int32_t> sorted_durations(duration_codes.begin(), duration_codes.end());
    int cases = 0;
    int skipped = 0;
    double total_weight = 0.0;
    bool group_started = false;
    // A case held over from the previous group is still the current one; reading here would lose
    // it.
    if (!case_waiting) {
        read_next_case(data);
        if (core::aborted()) return;
    }
    case_waiting = false;
    while (!data.EndOfData) {
        double w = 1.0;
        bool skip = false;
        if (data.WeightVariable != 0) {
            w = value_at(set, data.WeightVariable);
            // Weights that are zero, negative or equal to md1 are left out. A positive md2 sets an
            // upper limit: with md2 = 9, weights of 9 and more are skipped.
            skip = w <= 0.0 || w == md1 || (md2 > 0.0 && w >= md2);
        }
        // The weight is tested before the repetition code, so a skipped case neither starts nor
        // ends a group.
        if (skip) {
            ++skipped;
        } else {
            bool counts = true;
            if (data.RepetitionVariable != 0) {
                const int code = core::truncated_code(value_at(set, data.RepetitionVariable));
                if (!group_started) {
                    group_code = code;
                    group_started = true;
                } else if (code != group_code) {
                    // Leaves the loop without reading on. EndOfData stays false, so
                    // run_lifetable_command starts another pass and this case opens the next
                    // group.
                    case_waiting = true;
                    break;
                }
            }
            // A row number from 1, or 0 for a duration that is not among the codes.
            const int d = core::find_or_insert_sorted_int(
                sorted_durations, core::truncated_code(value_at(set, 1)), false);
            const int termination = core::truncated_code(value_at(set, 2));
            // The column follows the order in which the codes were given, not their size, because
            // the last two places stand for withdrawal.
            const auto t = std::find(termination_codes.begin(), termination_codes.end(), termination);
            counts = d != 0 && t != termination_codes.end();
            // A case with an unlisted duration or termination code enters neither `cases` nor
            // `skipped`.
            if (counts) {
                ++cases;
                const auto column = static_cast<std::size_t>(t - termination_codes.begin());
                matrix[column * static_cast<std::size_t>(D) + static_cast<std::size_t>(d - 1)] += w;
                total_weight += w;
            }
        }
        read_next_case(data);
        if (core::aborted()) return;
    }

    core::print_case_counts(set, data.RepetitionVariable, group_code, cases, skipped, total_weight);
    if (cases == 0) {
        core::print_line("0***** No valid cases.");
        if (data.RepetitionVariable == 0) {
            core::set_abort_flag();
            return;
        }
        // An empty group does not end a repeated run: the flag is cleared and the group's tables
        // are made from a matrix of zeros.
        core::run_status().AbortFlag = false;
    } else if (static_cast<double>(cases) != total_weight) {
        core::print_line("0***** Tables scaled by N/(Sum of weights)");
        // Three cases weighted 2, 2 and 4 sum to 8; the factor 3 / 8 = 0.375 brings the table
        // total back to 3, so the standard errors rest on the number of cases and not on the size
        // of the weights. Without a weight variable both sums agree and this step is passed over.
        const double scale = static_cast<double>(cases) / total_weight;
        for (std::size_t k = 0; k < static_cast<std::size_t>(D) * static_cast<std::size_t>(T); ++k)
            matrix[k] *= scale;
    }

    // The two withdrawal codes get these default labels only when the dictionary lookup left
    // theirs blank.
    if (core::trim(termination_labels[static_cast<std::size_t>(T - 1)]).empty())
        termination_labels[static_cast<std::size_t>(T - 1)] = core::format_text("Continued", kLabelLength);
    if (core::trim(termination_labels[static_cast<std::size_t>(T - 2)]).empty())
        termination_labels[static_cast<std::size_t>(T - 2)] = core::format_text("Lost", kLabelLength);

    if (data.PrintDataMatrix) {
        const std::vector<std::string> no_row_labels;
        // Comes after the scaling, so the listing shows the same counts from which the rates are
        // computed.
        core::print_matrix(std::span<const double>(matrix.data(), static_cast<std::size_t>(D * T)),
                           D, T, D, duration_codes, termination_codes, 13, 2, kDataMatrixOptions,
                           "DATA MATRIX", no_row_labels, termination_labels);
    }
}

void run_lifetable_command() {
    LifetableModuleData& data = lifetable_module_data();
    const auto capacity = static_cast<std::size_t>(core::session_settings().MaxVariables);
    std::vector<int> duration_codes;
    std::vector<int> termination_codes;
    duration_codes.reserve(capacity);
    termination_codes.reserve(capacity);
    read_lifetable_options(duration_codes, termination_codes);
    if (!core::aborted()) {
        std::vector<double> matrix(static_cast<std::size_t>(data.MatrixSize), 0.0);
        std::vector<std::string> termination_labels;
        std::vector<std::string> duration_labels;
        std::vector<double> widths(duration_codes.size(), 0.0);
        // This flag outlives a command. If an earlier one stopped with a case still waiting, the
        // first pass here would skip its opening read.
        case_waiting = false;
        data.EndOfData = false;
        // Without a repetition variable the body runs exactly once.
        do {
            tabulate_lifetable_cases(duration_codes, termination_codes, matrix, termination_labels,
                                     duration_labels);
            if (!core::aborted())
                compute_life_table(duration_codes, matrix, termination_codes, termination_labels,
                                   widths, kLabelLength);
        } while (data.RepetitionVariable != 0 && !data.EndOfData && !core::aborted());
    }
    // The abort state is saved before the data pass is closed and set again afterwards, so it
    // holds whatever the closing does to the flag.
    const bool abort = core::aborted();
    if (data.InputSet != 0) core::end_data_pass(data.InputSet, 3);
    if (abort) core::set_abort_flag();
    data.InputSet = 0;
}

}  // namespace kalv::descriptive
