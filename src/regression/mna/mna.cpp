#include "regression/mna/mna.h"

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"

namespace kalv::regression {
namespace {

void release_input_set(MnaState& state) {
    if (state.UnitSet != 0) {
        const bool abort = core::aborted();
        core::end_data_pass(state.UnitSet, 3);
        if (abort) core::set_abort_flag();
    }
    state.UnitSet = 0;
}

}  // namespace

MnaState& mna_state() {
    static MnaState state;
    return state;
}

void run_mna_command() {
    MnaState& state = mna_state();
    read_mna_options();
    release_input_set(state);
}

}  // namespace kalv::regression
