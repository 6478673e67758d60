// The MINISSA entry: options and run conditions, then the matrices, the
// preparation and the loop over dimensionalities.
#include "scaling/minissa/minissa.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"

#include <new>

namespace kalv::scaling {
namespace {

bool stopped() { return core::aborted() || core::run_status().CancelFlag; }

// Iterates and reports each dimensionality in turn, or places each
// additional point, until the run is complete.
void run_dimensionalities(MinissaWork& work) {
    MinissaState& state = minissa_state();
    const bool placing = state.additional_points > 0;
    for (;;) {
        ++state.current_dims;
        state.fresh_distance_sort = true;
        if (state.current_dims == 1) state.inner_steps = 1;
        if (placing) {
            iterate_minissa_configuration(work);
            if (!report_additional_point(work) || stopped()) return;
            prepare_minissa_data(work);
            if (stopped()) return;
            continue;
        }
        MinissaNext next;
        do {
            iterate_minissa_configuration(work);
            next = report_minissa_solution(work);
            if (stopped()) return;
        } while (next.again);
        if (!next.next) return;
    }
}

}  // namespace

void run_minissa_command() {
    // Every work area lives in `work` and goes with it on every way out, and
    // so do the sort's kept areas.
    MinissaWork work;
    struct SortAreasRelease {
        ~SortAreasRelease() { release_minissa_sort_areas(); }
    } release;
    try {
        read_minissa_options();
        if (core::aborted()) return;
        minissa_state() = MinissaState{};
        read_minissa_input(work);
        if (stopped()) return;
        MinissaState& state = minissa_state();
        work.data = work.input_buffer;
        state.iteration_cap = state.n > 50 && state.additional_points == 0 ? 50 : 100;
        prepare_minissa_data(work);
        if (stopped()) return;
        run_dimensionalities(work);
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
}

}  // namespace kalv::scaling
