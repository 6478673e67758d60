// The QUORVEX command entry.
#include "imputation_bridge/quorvex.h"

#include "core/cases/case_reader.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"

namespace kalv::imputation_bridge {

QuorvexOptions& quorvex_options() {
    static QuorvexOptions options;
    return options;
}

void run_quorvex_command() {
    read_quorvex_options();
    if (core::aborted()) return;
    core::end_data_pass(quorvex_options().input_set, 3);
    core::report_error("QUORVEX run is not available yet");
    core::set_abort_flag();
}

}  // namespace kalv::imputation_bridge
