// impute's binary control file, read and checked as an engine run begins:
// the header's counts, every section, the restriction and bounds programs.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "impute/procedure/control_file.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/run_guard.h"

#include <string>
#include <vector>

KALV_FUZZ_TARGET(impute_control_file) {
    using namespace impute;
    kalv::fuzz::write_scratch_file("job.ctl", kalv::fuzz::as_text(data, size));
    std::vector<std::string> words = {"impute", kalv::fuzz::scratch_directory() + "job.set", "/batch"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    runtime::run_procedure_guarded(static_cast<int>(words.size()), argv.data(), [](int argc, char** args) {
        runtime::parse_engine_arguments(argc, args);
        procedure::reset_impute_run();
        procedure::ImputeRun& run = procedure::impute_run();
        procedure::read_control_file(runtime::run_file_name("ctl"), run.control);
        procedure::settle_run_parameters(run);
        return 0;
    });
    // The guard turns an exception into a logged "Internal error": for the
    // fuzzer that is a defect like any other.
    const std::string log = kalv::fuzz::read_scratch_file("job.log");
    if (log.find("Internal error") != std::string::npos) kalv::fuzz::fuzz_invariant_failed(log);
}
