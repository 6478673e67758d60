/*
 * Holds the one run object and the steps that turn a loaded control file into run settings. The
 * parameters come first, because the variable lists are sized by the model variable count and
 * filled by the synthesize flag. The last step needs the valid and missing counts gathered in
 * between, and may then change type words, the synthesize list, the flags and the number of
 * multiples.
 */
#include "impute/procedure/run_state.h"

#include <cfloat>
#include <cstdint>

#include "impute/runtime/engine_options.h"
#include "impute/runtime/interrupts.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

ImputeRun the_run;

}  // namespace

ImputeRun& impute_run() { return the_run; }

// Assigning a fresh object sets the pointers back to null without freeing what they pointed to.
// References from impute_run stay valid, since the object itself stays in place.
void reset_impute_run() { the_run = ImputeRun{}; }

void stop_when_interrupted() {
    if (runtime::poll_for_interrupt()) runtime::abort_with_error("User interrupt");
}

void settle_run_parameters(ImputeRun& run) {
    const std::int32_t* h = run.control.header;
    RunParameters& p = run.parameters;
    p.procedure_flags = h[kProcedureFlagsWord];
    p.model_variable_count = h[kModelVariableCountWord];
    p.variable_count = h[kVariableCountWord];
    p.input_variable_count = h[kInputVariableCountWord];
    p.case_limit = h[kCaseLimitWord];
    p.multiples = h[kMultiplesWord];
    p.implicates = h[kImplicatesWord];
    p.iterations = h[kIterationsWord];
    p.seed = h[kSeedWord];
    p.fit_iteration_limit = h[kFitIterationLimitWord];
    p.print_level = h[kPrintLevelWord];
    // A negative index selects the default of 0.001; zero or more is a position in the control
    // file's constants.
    const int tolerance_index = h[kToleranceIndexWord];
    p.tolerance = tolerance_index >= 0 ? run.control.constants[tolerance_index] : 0.001;

    const runtime::EngineOptions& options = runtime::engine_options();
    run.data_set_path = options.sas ? runtime::run_file_name("dat")
                                    : runtime::build_data_file_path("", run.control.data_set_name, "dat");
}

void prepare_variable_lists(ImputeRun& run) {
    const int models = run.parameters.model_variable_count;
    run.statistics = runtime::getmem_array<VariableStatistics>(models);
    for (int v = 0; v < models; ++v) run.statistics[v] = {0, 0, DBL_MAX, -DBL_MAX, 0.0, 0.0, 0.0};

    // Sized for the case that every model variable is synthesized, so the appends below need no
    // capacity check.
    run.synthesize_list = runtime::getmem_array<std::int16_t>(models);
    run.synthesize_count = 0;
    run.has_mixed_variable = false;
    for (int v = 0; v < models; ++v) {
        const std::uint16_t type_word = run.control.type_words[v];
        if (model_type_of(type_word) == kMixed) run.has_mixed_variable = true;
        if (run.parameters.synthesizes() && (type_word & kSynthesizeBit) != 0) {
            run.synthesize_list[run.synthesize_count++] = static_cast<std::int16_t>(v);
        }
    }
}

void settle_variables_to_impute(ImputeRun& run) {
    RunParameters& p = run.parameters;
    int to_impute = 0;
    for (int v = 0; v < p.model_variable_count; ++v) {
        // Taken by reference, so that a change to transfer is seen by later readers of the control
        // file's type words.
        std::uint16_t& type_word = run.control.type_words[v];
        const VariableStatistics& counts = run.statistics[v];
        if (counts.valid_count == 0) {
            runtime::write_log_line(false, std::string("  Warning: No valid values for ") + run.control.name_of(v));
            if ((type_word & kTransferBit) == 0) {
                runtime::write_log_line(false, "           Type changed to transfer");
                type_word |= kTransferBit;
            }
        }
        // Tested after the type change: a variable that has just become a transfer variable does
        // not count as one to impute.
        if (counts.missing_count > 0 && (type_word & kTransferBit) == 0) ++to_impute;
    }
    // A variable without valid values has nothing to fit a synthesis model on.
    int kept = 0;
    // Compacts the list in place, keeping its order; kept never passes k, so no unread entry is
    // overwritten. With 2, 5, 7 and no valid values for 5, the list becomes 2, 7 and the count 2.
    for (int k = 0; k < run.synthesize_count; ++k) {
        const int v = run.synthesize_list[k];
        if (run.statistics[v].valid_count > 0) run.synthesize_list[kept++] = static_cast<std::int16_t>(v);
    }
    run.synthesize_count = kept;

    if (to_impute == 0) {
        if (!p.synthesizes()) runtime::abort_with_error("No missing data to impute");
        // Synthesis only. Bits 1 and 2 stay: they are the driver's, and say
        // whether the listing is printed and the control file kept.
        p.procedure_flags = kSynthesizeFlag | (p.procedure_flags & kQuietFlags);
        p.multiples = 0;
    } else if (p.multiples == 0) {
        // A synthesis setup with missing data imputes them first.
        p.multiples = 1;
        p.procedure_flags |= kImputeFlag;
    }
}

}  // namespace impute::procedure
