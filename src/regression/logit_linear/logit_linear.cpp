#include "regression/logit_linear/logit_linear.h"

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/session_settings.h"

#include <new>

namespace kalv::regression {
namespace {

void release_input_set(LogitLinearState& state) {
    if (state.InputSet != 0) {
        const bool abort = core::aborted();
        core::end_data_pass(state.InputSet, 3);
        if (abort) core::set_abort_flag();
    }
    state.InputSet = 0;
}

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

bool invert_leading_pivots(std::span<double> packed, int n) {
    std::vector<int> flags(static_cast<std::size_t>(n), 1);
    double determinant = 0.0;
    int error = 0;
    core::sweep_packed_matrix(packed, 1, n, n, flags, 1, determinant, error);
    return error == 0;
}

void estimate_logit_linear_model() {}

void run_logit_linear_command() {
    LogitLinearState& state = logit_linear_state();
    begin_run(state);
    try {
        read_logit_linear_options();
        while (!core::aborted()) {
            run_logit_data_pass();
            if (!core::aborted()) estimate_logit_linear_model();
            if (!state.FirstAnalysis || !state.BothModels || core::aborted()) break;
            // The logit model ran first; the linear model reads the data again.
            state.Options.Logit = !state.Options.Logit;
            state.Options.Linear = !state.Options.Linear;
            state.FirstAnalysis = false;
            read_logit_linear_options();
        }
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    release_input_set(state);
    logit_work() = LogitWork{};
}

}  // namespace kalv::regression
