// The MINISSA entry: options and run conditions, then the matrices, the
// preparation and the loop over dimensionalities.
#include "scaling/minissa/minissa.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"

#include <new>

namespace kalv::scaling {

void run_minissa_command() {
    // Every work area lives in `work` and goes with it on every way out.
    MinissaWork work;
    try {
        read_minissa_options();
        if (core::aborted()) return;
        minissa_state() = MinissaState{};
        read_minissa_input(work);
        if (core::aborted() || core::run_status().CancelFlag) return;
        MinissaState& state = minissa_state();
        work.data = work.input_buffer;
        state.iteration_cap = state.n > 50 && state.additional_points == 0 ? 50 : 100;
        prepare_minissa_data(work);
        if (core::aborted() || core::run_status().CancelFlag) return;
        core::report_error("MINISSA iteration is not available yet");
        core::set_abort_flag();
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
}

}  // namespace kalv::scaling
