// impute's binary control file, read and checked as an engine run begins:
// the header's counts, every section, the restriction and bounds programs.
#include "fuzz_target.h"
#include "impute_run.h"

#include "impute/procedure/control_file.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/engine_options.h"

KALV_FUZZ_TARGET(impute_control_file) {
    using namespace impute;
    kalv::fuzz::write_scratch_file("job.ctl", kalv::fuzz::as_text(data, size));
    kalv::fuzz::run_impute({"/batch"}, [](int argc, char** args) {
        runtime::parse_engine_arguments(argc, args);
        procedure::reset_impute_run();
        procedure::ImputeRun& run = procedure::impute_run();
        procedure::read_control_file(runtime::run_file_name("ctl"), run.control);
        procedure::settle_run_parameters(run);
        return 0;
    });
}
