/*
 * Runs the command from options to cleanup and holds the two long-lived objects, state and work
 * arrays, through which its steps share results. Each analysis has its options read, passes over
 * the data, then fits the model; a two-model run repeats this once with the model choice flipped.
 * The comparison page comes last because it needs figures from both fits.
 */
#include "regression/logit_linear/logit_linear.h"

#include "core/cases/case_reader.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <new>

namespace kalv::regression {
namespace {

void release_input_set(LogitLinearState& state) {
    core::release_unit_set(state.InputSet);
}

// The state outlives a command, so flags, counts and comparison lines of the previous run must be
// cleared before the options are read.
void begin_run(LogitLinearState& state) {
    state.FirstAnalysis = true;
    state.BothConverged = true;
    state.ForcedBoundsWarned = false;
    state.LowestLinear = 0.0;
    state.HighestLinear = 1.0;
    state.CountBelow = 0;
    state.CountAbove = 0;
    state.MaxVariables = core::session_settings().MaxVariables;
    state.InputSet = 0;
    state.ComparisonLines.clear();
    state.MatrixWritten = false;
    state.ResidualOpen = false;
    state.ResidualSets = 0;
}

}  // namespace

LogitLinearState& logit_linear_state() {
    static LogitLinearState state;
    return state;
}

LogitWork& logit_work() {
    static LogitWork work;
    return work;
}

// The inverse replaces the matrix in place, so a caller that still needs the original must copy it
// first; the determinant is dropped.
bool invert_leading_pivots(std::span<double> packed, int n) {
    std::vector<int> flags(static_cast<std::size_t>(n), 1);
    double determinant = 0.0;
    int error = 0;
    core::sweep_packed_matrix(packed, 1, n, n, flags, 1, determinant, error);
    return error == 0;
}

void print_logit_linear_comparison() {
    LogitLinearState& state = logit_linear_state();
    core::start_new_page();
    // Starting the page can leave the run cancelled; nothing is printed then.
    if (core::run_status().CancelFlag) return;
    core::print_line("-COMPARISON OF LOGIT AND LINEAR MODELS");
    if (!state.BothConverged) {
        core::print_line(
            "-***** One of the problems did not converge; no comaprison between logit and linear models possible.");
        return;
    }
    for (const std::string& line : state.ComparisonLines) core::print_line(line);
    core::print_line("-            ?                   Logit      Linear    Logit-Linear   %Logit/Linear");
    const double PL = state.LogitAdjustedPower, PN = state.LinearAdjustedPower;
    const double EL = state.LogitExplainedVariance, EN = state.LinearExplainedVariance;
    // Differences are logit minus linear, while the last column is relative to linear: explained
    // variances of 30 and 25 give 5.00% and 20.00%.
    core::print_line(" Explanatory Power Comparison" + core::format_fixed(PL, 9, 4) + core::format_fixed(PN, 12, 4) +
                     core::format_fixed(PL - PN, 13, 4) + core::format_fixed_scaled(PL / PN - 1.0, 15, 2, 2) +
                     "%\\ Model-2 Explained Variance" + core::format_fixed(EL, 10, 2) + "%" +
                     core::format_fixed(EN, 11, 2) + "%" + core::format_fixed(EL - EN, 12, 2) + "%" +
                     core::format_fixed((EL / EN - 1.0) * 100.0, 15, 2) + "%");
}

void run_logit_linear_command() {
    LogitLinearState& state = logit_linear_state();
    begin_run(state);
    try {
        read_logit_linear_options();
        while (!core::aborted()) {
            run_logit_data_pass();
            if (!core::aborted()) estimate_logit_linear_model();
            // Clearing FirstAnalysis below makes this test end the loop after the second analysis.
            if (!state.FirstAnalysis || !state.BothModels || core::aborted()) break;
            // The logit model ran first; the linear model reads the data again.
            state.Options.Logit = !state.Options.Logit;
            state.Options.Linear = !state.Options.Linear;
            state.FirstAnalysis = false;
            read_logit_linear_options();
        }
        if (state.BothModels && !core::aborted()) print_logit_linear_comparison();
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    // Reached after success, an abort or a failed allocation alike. Assigning a fresh LogitWork
    // frees the case records and arrays, while the state stays.
    release_input_set(state);
    close_logit_residual_file();
    logit_work() = LogitWork{};
}

}  // namespace kalv::regression
