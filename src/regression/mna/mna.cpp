/*
 * Runs the analysis as a chain of steps that share one state block and one set of work arrays.
 * Each step builds on what the earlier ones left there, so once the run is aborted the remaining
 * steps are skipped.
 */
#include "regression/mna/mna.h"

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"

#include <new>

namespace kalv::regression {
namespace {

void release_input_set(MnaState& state) {
    core::release_unit_set(state.UnitSet);
}

}  // namespace

MnaState& mna_state() {
    static MnaState state;
    return state;
}

void run_mna_command() {
    MnaState& state = mna_state();
    try {
        read_mna_options();
        if (!core::aborted()) read_mna_cases();
        if (!core::aborted()) list_mna_predictor_codes();
        if (!core::aborted()) build_mna_normal_equations();
        if (!core::aborted()) write_mna_coefficient_tables();
        if (!core::aborted()) report_mna_classification();
        if (!core::aborted() && state.Residuals) write_mna_residual_recodes();
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    // Also reached after an abort or a failed allocation, so neither leaves the set or the arrays
    // behind.
    release_input_set(state);
    mna_work() = MnaWork{};
}

}  // namespace kalv::regression
