/*
 * Runs one MCA command as a chain of stages: options, data pass, tables, coefficient sweeps,
 * report and residual recodes. A raised abort flag skips the stages that remain. They share two
 * static blocks, and with one predictor the sweeps are left out.
 */
#include "regression/mca/mca.h"

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"

#include <new>

namespace kalv::regression {
namespace {

void release_input_set(McaState& state) {
    core::release_unit_set(state.UnitSet);
}

}  // namespace

McaState& mca_state() {
    static McaState state;
    return state;
}

McaWork& mca_work() {
    static McaWork work;
    return work;
}

void run_mca_command() {
    McaState& state = mca_state();
    try {
        read_mca_options();
        if (!core::aborted()) accumulate_mca_data();
        if (!core::aborted()) build_mca_tables();
        if (!core::aborted() && !state.one_predictor()) iterate_mca_coefficients();
        if (!core::aborted()) print_mca_results();
        if (!core::aborted() && state.Residuals) write_mca_residual_recodes();
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    // An aborted run comes through here too.
    release_input_set(state);
    mca_work() = McaWork{};
}

}  // namespace kalv::regression
