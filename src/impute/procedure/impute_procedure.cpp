/*
 * Drives one run in a fixed sequence: preparation reads the control file and the data, the cycles
 * and synthesis passes follow, and the output is written last. The steps hand nothing to each
 * other directly. They share the one ImputeRun that impute_run() returns, reset at the start, so
 * the order of the calls is what makes each step's input ready.
 */
#include "impute/procedure/impute_procedure.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "impute/procedure/control_file.h"
#include "impute/procedure/imputation_order.h"
#include "impute/procedure/input_data.h"
#include "impute/procedure/output_data.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/listing_file.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

// The loop counters are fields of the shared parameters because the routines called here take no
// arguments. With 2 multiples, 3 iterations and 2 implicates, each multiple runs three cycles and
// then two passes: 6 cycles and 4 passes in all.
void run_cycles_and_passes(ImputeRun& run) {
    RunParameters& p = run.parameters;
    if (p.multiples == 0) {
        p.multiple = -1;
        for (p.implicate = 0; p.implicate < p.implicates; ++p.implicate) run_synthesis_pass();
        return;
    }
    for (p.multiple = 0; p.multiple < p.multiples; ++p.multiple) {
        // Set back for each multiple, since the passes of the previous one leave implicate equal
        // to implicates; -1 stands for the imputation itself.
        p.implicate = -1;
        for (p.iteration = 0; p.iteration < p.iterations; ++p.iteration) run_imputation_cycle();
        for (p.implicate = 0; p.implicate < p.implicates; ++p.implicate) run_synthesis_pass();
    }
}

// The work files go; the current merge file stays for the output.
void close_work_files(ImputeRun& run) {
    // Loops over the addresses of the fields, so that each pointer in the run is cleared as its
    // file is closed.
    for (runtime::biofile** file : {&run.work_file, &run.draw_file, &run.fit_file, &run.spare_merge_file}) {
        runtime::close_block_file(*file, runtime::BlockDelete);
        *file = nullptr;
    }
    runtime::free_memory(run.matrix);
    run.matrix = nullptr;
}

// /SAS mode without /DEBUG: the driver's input files go, the control file
// only when the driver did not ask to keep it.
void remove_sas_inputs(const RunParameters& p) {
    const runtime::EngineOptions& options = runtime::engine_options();
    if (!options.sas || options.test) return;
    // One set bit of kQuietFlags is enough to keep the control file.
    if ((p.procedure_flags & kQuietFlags) == 0) std::remove(runtime::run_file_name("ctl").c_str());
    std::remove(runtime::run_file_name("dat").c_str());
    std::remove(runtime::run_file_name("inp").c_str());
}

}  // namespace

void prepare_imputation_run() {
    reset_impute_run();
    ImputeRun& run = impute_run();
    RunParameters& p = run.parameters;

    runtime::write_log_line(true, "  Begin execution");
    runtime::write_log_line(false, "  Read setup");
    stop_when_interrupted();
    read_control_file(runtime::run_file_name("ctl"), run.control);

    settle_run_parameters(run);
    // Must come after the control file, whose type words it reads, and before the data, which are
    // written at the offsets and record length it sets.
    lay_out_work_record();
    prepare_variable_lists(run);

    read_input_data();

    stop_when_interrupted();
    settle_variables_to_impute(run);
    // Identical multiples give a between-imputation variance of 0.
    if (!p.perturbs() && p.multiples > 1) {
        runtime::write_log_line(false, "  Warning: Seed 0, no random draws: the multiples are identical");
    }
    build_code_tables();
    if (p.multiples > 0) order_imputation_variables();
    mark_unfilled_variables();

    // A mixed target's two parts each take a predictor list.
    run.predictor_capacity = p.variable_count * (run.has_mixed_variable ? 2 : 1);
    run.predictor_list = runtime::getmem_array<std::int16_t>(run.predictor_capacity);

    if (p.prints_listing()) {
        runtime::open_listing_file("Quorvex Iterative Imputation Procedure",
                                   std::string_view(run.control.subtitle, run.control.subtitle_length));
    }

    // The empty name goes with the existing handle: read_input_data closed this file with
    // BlockKeep, and here it is opened again for reading.
    run.work_file = runtime::bopen("", run.work_file, runtime::BlockRead, 0, 0);
    // A null merge file means that nothing has been merged yet; open_merge_file_for_reading then
    // reports the end at once.
    run.merge_file = nullptr;
    run.spare_merge_file = nullptr;
}

int run_impute_procedure(int argc, char** argv) {
    runtime::parse_engine_arguments(argc, argv);
    prepare_imputation_run();
    ImputeRun& run = impute_run();

    run_cycles_and_passes(run);

    stop_when_interrupted();
    close_work_files(run);
    write_output_data();

    remove_sas_inputs(run.parameters);
    runtime::write_log_line(false, "  End execution");
    runtime::shut_down_engine();
    return 0;
}

}  // namespace impute::procedure
