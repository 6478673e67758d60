#include "impute/procedure/impute_procedure.h"

#include "impute/runtime/engine_options.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"

namespace impute::procedure {

// Stands in for the engine run until the control-file reader lands.
int run_impute_procedure(int argc, char** argv) {
    runtime::parse_engine_arguments(argc, argv);
    runtime::write_log_line(true, "  Begin execution");
    runtime::write_log_line(false, "  Read setup");
    runtime::abort_with_error("Engine run not available yet");
}

}  // namespace impute::procedure
