#include "regression/regression/regression.h"

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"

#include <new>

namespace kalv::regression {
namespace {

// Frees the input set on every way out, keeping the abort.
void release_input_set() {
    RegressionState& state = regression_state();
    core::release_unit_set(state.InputSet);
}

// Nothing of an earlier run reaches this one but the options' defaults.
void reset_run(RegressionState& state) {
    state.VariableList.clear();
    state.DummyCodes.clear();
    state.Definitions.clear();
    state.GetdicList.clear();
    state.EntryRank.clear();
    state.DistinctCount = 0;
    state.DummyEntryCount = 0;
    state.LargestEntryCount = 0;
    state.LargestCodeCount = 0;
    state.CategoricalCount = 0;
    state.LargestPredictorCount = 0;
    state.StepwiseWorkSize = 0;
    state.DummyDescription = false;
    state.InputSet = 0;
    state.AcceptedCases.clear();
}

void free_work_arrays(RegressionState& state) {
    state.Means = {};
    state.Deviations = {};
    state.RootSumsOfSquares = {};
    state.Names = {};
    state.Correlations = {};
    state.ZeroRootSumsOfSquares = {};
    state.ZeroCorrelations = {};
    state.AcceptedCases = {};
    state.Definitions = {};
}

}  // namespace

RegressionState& regression_state() {
    static RegressionState state;
    return state;
}

double RegressionEquation::at(int i, int j) const {
    return R[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)];
}

double RegressionEquation::inverse_at(int i, int j) const {
    if (Inverse.empty()) return at(i, j);
    return Inverse[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)];
}

double RegressionEquation::beta_of(int local) const {
    // The packed matrix keeps the element of the lower-numbered of the two;
    // in the swept row of the predictor it is the coefficient, in the
    // dependent's unswept row its negative.
    const double element = at(local, y);
    return local < y ? element : -element;
}

void run_regression_command() {
    RegressionState& state = regression_state();
    reset_run(state);
    read_regression_options();
    if (core::aborted()) {
        release_input_set();
        free_work_arrays(state);
        return;
    }

    state.ResidualSetsWritten = 0;
    state.ResidualFileOpen = false;
    state.EndOfData = false;
    state.RepetitionCode = kNoRepetitionCode;
    try {
        do {
            state.SkipAnalysis = false;
            compute_regression_correlations();
            if (!core::aborted() && !state.SkipAnalysis) run_regression_analyses();
        } while (!state.EndOfData && !core::aborted() && state.MatrixNumber == 0 &&
                 state.RepetitionVariable != 0);
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    close_regression_residual_file();
    release_input_set();
    free_work_arrays(state);
}

}  // namespace kalv::regression
