// The MINISSA entry: options and run conditions, then the matrices, the
// preparation and the loop over dimensionalities.
#include "scaling/minissa/minissa.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"

#include <new>

namespace kalv::scaling {

void run_minissa_command() {
    try {
        read_minissa_options();
        if (core::aborted()) return;
        core::report_error("MINISSA iteration is not available yet");
        core::set_abort_flag();
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
}

}  // namespace kalv::scaling
