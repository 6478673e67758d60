#include "impute/procedure/imputation_order.h"

#include <cstdint>
#include <string>

#include "impute/procedure/model_dispatch.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/listing_file.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/text.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

using runtime::format_text;

bool is_transfer(const ImputeRun& run, int variable) {
    return (run.control.type_words[variable] & kTransferBit) != 0;
}

int missing_count(const ImputeRun& run, int variable) { return run.statistics[variable].missing_count; }

const std::int16_t* components_of(const ImputeRun& run, int interaction) {
    const ImputeControlFile& control = run.control;
    return control.interactions.words + control.interaction_starts[interaction - control.model_variable_count()];
}

// A variable waits for its restrictors, and a count for its offset
// variable, so that the exposure of a case missing both is imputed first.
bool waits_for(const ImputeRun& run, int variable, int other) {
    if (run.control.restricted_by(variable, other)) return true;
    const int type = model_type_of(run.control.type_words[variable]);
    return type == kCount && run.control.offset_variable(variable) == other;
}

void give_position(ImputeRun& run, int variable, int& next) {
    run.order_status[variable] = static_cast<std::int16_t>(next);
    run.order[next++] = static_cast<std::int16_t>(variable);
}

// Interactions still waiting whose components are all ordered (or never
// need to be) take the next positions, in variable order.
void order_ready_interactions(ImputeRun& run, int& next) {
    for (int v = run.parameters.model_variable_count; v < run.parameters.variable_count; ++v) {
        if (run.order_status[v] != kWaiting) continue;
        const std::int16_t* definition = components_of(run, v);
        bool ready = true;
        for (int k = 1; k <= definition[0]; ++k) {
            if (run.order_status[definition[k]] < kNotOrdered) ready = false;
        }
        if (ready) give_position(run, v, next);
    }
}

// The heading of a target: logged, and at print level 3 and more in the
// listing without its two blanks, after a blank line unless a page begins.
void log_target_heading(const std::string& position_line, const std::string& heading) {
    runtime::write_log_line(true, position_line);
    runtime::write_log_line(false, heading);
    if (!impute_run().parameters.prints_model_details()) return;
    const bool new_page = runtime::ensure_listing_lines(6);
    runtime::print_listing_line(heading.substr(2), new_page ? 1 : 2);
}

void add_predictor(ImputeRun& run, int variable) {
    run.predictor_list[run.predictor_count++] = static_cast<std::int16_t>(variable);
}

// A candidate the target may use: not the target, not its offset variable,
// not restricted by it.
bool may_predict(const ImputeRun& run, int candidate) {
    return candidate != run.target && candidate != run.offset_variable &&
           !run.control.restricted_by(candidate, run.target);
}

// An interaction is computed from its components' slots in the case. A
// component that is the target, or that may hold a marker (a missing or
// not-applying value) without being a predictor, whose slot is therefore
// neither brought up to date nor settled, leaves the interaction out.
void drop_interactions_of_unusable_components(ImputeRun& run) {
    const int models = run.parameters.model_variable_count;
    for (int v = 0; v < run.parameters.variable_count; ++v) run.roles[v] = kNoRole;
    for (int p = 0; p < run.predictor_count; ++p) run.roles[run.predictor_list[p]] = kPredictorRole;
    int kept = 0;
    for (int p = 0; p < run.predictor_count; ++p) {
        const int variable = run.predictor_list[p];
        bool usable = true;
        if (variable >= models) {
            const std::int16_t* definition = components_of(run, variable);
            for (int k = 1; k <= definition[0]; ++k) {
                const int component = definition[k];
                const bool may_hold_marker =
                    missing_count(run, component) > 0 || run.control.restriction_start(component) > 0;
                if (component == run.target || (may_hold_marker && run.roles[component] != kPredictorRole)) {
                    usable = false;
                }
            }
        }
        if (usable) run.predictor_list[kept++] = static_cast<std::int16_t>(variable);
    }
    run.predictor_count = kept;
}

}  // namespace

void order_imputation_variables() {
    ImputeRun& run = impute_run();
    const int models = run.parameters.model_variable_count;
    const int variables = run.parameters.variable_count;
    run.order = runtime::getmem_array<std::int16_t>(variables);
    run.order_status = runtime::getmem_array<std::int16_t>(variables);
    for (int v = 0; v < variables; ++v) run.order[v] = -1;
    int next = 0;

    for (int v = 0; v < models; ++v) {
        if (missing_count(run, v) > 0) {
            run.order_status[v] = is_transfer(run, v) ? kExcluded : kWaiting;
        } else if (is_transfer(run, v)) {
            run.order_status[v] = kNotOrdered;
        } else {
            // Restricted by a variable with missing values: ordered after it.
            bool waits = false;
            for (int u = 0; u < models && !waits; ++u) {
                waits = missing_count(run, u) > 0 && run.control.restricted_by(v, u);
            }
            if (waits) {
                run.order_status[v] = kWaiting;
            } else {
                give_position(run, v, next);
            }
        }
    }
    for (int v = models; v < variables; ++v) {
        std::int16_t status = 0;
        const std::int16_t* definition = components_of(run, v);
        for (int k = 1; k <= definition[0]; ++k) {
            const std::int16_t component_status = run.order_status[definition[k]];
            if (component_status == kWaiting) status = kWaiting;
            if (component_status == kExcluded) {
                runtime::write_log_line(false, std::string("  Warning: Permanently missing data for ") +
                                                   run.control.name_of(v));
                runtime::write_log_line(false, "           Dropped from model");
                status = kExcluded;
                break;
            }
        }
        if (status == 0) {
            give_position(run, v, next);
        } else {
            run.order_status[v] = status;
        }
    }
    run.observed_count = next;

    // Per waiting variable, how many waiting variables it waits for; a
    // variable is chosen once none is left.
    auto* blockers = runtime::getmem_array<std::int32_t>(models);
    for (int v = 0; v < models; ++v) {
        blockers[v] = 0;
        if (run.order_status[v] != kWaiting) continue;
        for (int u = 0; u < models; ++u) {
            if (run.order_status[u] == kWaiting && waits_for(run, v, u)) ++blockers[v];
        }
    }
    while (true) {
        int chosen = -1;
        for (int v = 0; v < models; ++v) {
            if (run.order_status[v] != kWaiting || blockers[v] > 0) continue;
            if (chosen < 0 || missing_count(run, v) < missing_count(run, chosen)) chosen = v;
        }
        if (chosen < 0) break;
        give_position(run, chosen, next);
        for (int v = 0; v < models; ++v) {
            if (run.order_status[v] == kWaiting && waits_for(run, v, chosen)) --blockers[v];
        }
        order_ready_interactions(run, next);
    }
    runtime::free_memory(blockers);

    // A restriction cycle, or a restriction by an excluded variable: say so,
    // or the user sees missing values in the imputed data and no reason.
    for (int v = 0; v < models; ++v) {
        if (run.order_status[v] != kWaiting) continue;
        runtime::write_log_line(false, std::string("  Warning: Restrictions cannot be ordered for ") +
                                           run.control.name_of(v));
        runtime::write_log_line(false, "           Not imputed");
    }
}

void mark_unfilled_variables() {
    ImputeRun& run = impute_run();
    const int models = run.parameters.model_variable_count;
    const int variables = run.parameters.variable_count;
    run.never_filled = runtime::getmem_array<bool>(variables);
    for (int v = 0; v < models; ++v) {
        const bool never_ordered = run.order_status != nullptr && run.order_status[v] == kWaiting;
        run.never_filled[v] = missing_count(run, v) > 0 && (is_transfer(run, v) || never_ordered);
    }
    for (int v = models; v < variables; ++v) {
        const std::int16_t* definition = components_of(run, v);
        run.never_filled[v] = false;
        for (int k = 1; k <= definition[0]; ++k) run.never_filled[v] = run.never_filled[v] || run.never_filled[definition[k]];
    }
}

void collect_cycle_predictors(int position) {
    ImputeRun& run = impute_run();
    run.predictor_count = 0;
    // In the first iteration the variables before the target; later every
    // ordered variable, with its latest imputations.
    const int end = run.parameters.iteration == 0 ? position : run.parameters.variable_count;
    for (int q = 0; q < end && run.order[q] >= 0; ++q) {
        if (may_predict(run, run.order[q])) add_predictor(run, run.order[q]);
    }
    drop_interactions_of_unusable_components(run);
}

void collect_synthesis_predictors() {
    ImputeRun& run = impute_run();
    run.predictor_count = 0;
    for (int v = 0; v < run.parameters.variable_count; ++v) {
        if (may_predict(run, v) && !run.never_filled[v]) add_predictor(run, v);
    }
    drop_interactions_of_unusable_components(run);
}

void run_imputation_cycle() {
    stop_when_interrupted();
    ImputeRun& run = impute_run();
    const RunParameters& p = run.parameters;
    for (int position = run.observed_count;; ++position) {
        while (position < p.variable_count && run.order[position] >= p.model_variable_count) ++position;
        if (position >= p.variable_count || run.order[position] < 0) break;
        set_current_target(run.order[position]);
        log_target_heading(format_text("  Mult %d, Iter %d, Imp %d", p.multiple + 1, p.iteration + 1,
                                       position + 1 - run.observed_count),
                           std::string("  Impute ") + run.control.name_of(run.target));
        collect_cycle_predictors(position);
        impute_variable();
    }
}

void run_synthesis_pass() {
    stop_when_interrupted();
    ImputeRun& run = impute_run();
    const RunParameters& p = run.parameters;
    for (int k = 0; k < run.synthesize_count; ++k) {
        set_current_target(run.synthesize_list[k]);
        const std::string prefix = p.multiples <= 1 ? "  " : format_text("  Multiple %d, ", p.multiple + 1);
        log_target_heading(prefix + format_text("Implicate %d, Synthesis %d", p.implicate + 1, k + 1),
                           std::string("  Synthesize ") + run.control.name_of(run.target));
        collect_synthesis_predictors();
        impute_variable();
    }
}

}  // namespace impute::procedure
