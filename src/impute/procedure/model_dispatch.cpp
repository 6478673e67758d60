/*
 * Takes one target from its predictor list to its new values. impute_variable sets up the model
 * workspace, runs the data pass, reopens the files that pass wrote, calls the dispatcher for the
 * target's type and then correct_data. Dispatchers look at the cross-product sums first and, where
 * a model cannot be fitted, store a constant in the run with a model width of 0. The workspace
 * borrows the run's arrays, so both must describe the same target. set_current_target and the
 * predictor list have to be settled before impute_variable is called.
 */
#include "impute/procedure/model_dispatch.h"

#include <cstring>
#include <string>

#include "impute/models/coefficient_perturbation.h"
#include "impute/models/model_design.h"
#include "impute/models/model_fits.h"
#include "impute/models/model_workspace.h"
#include "impute/procedure/code_tables.h"
#include "impute/procedure/correct_data.h"
#include "impute/procedure/model_data.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/listing_file.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"

namespace impute::procedure {
namespace {

using numerics::packed_index;
using runtime::format_text;

// An absolute limit on the sum of squares: it is scaled neither by the number of cases nor by the
// size of the target's values.
constexpr double kNoVarianceLimit = 1e-8;
constexpr int kDefaultCandidates = 2;

// A warning of the dispatch: logged, and at print level 3 and more printed
// after a blank line.
void warn(const std::string& line) {
    runtime::write_log_line(false, line);
    if (impute_run().parameters.prints_model_details()) runtime::print_listing_line(line, 2);
}

void impute_constant_value(double value) {
    impute_run().constant_value = value;
    // Width 0 leaves the workspace without a fitted model; the value to use is the one kept in the
    // run.
    models::model_workspace().model_width = 0;
}

void impute_constant_code(int code) {
    // Holds a category index, not the code's own number or text.
    impute_run().constant_code = code;
    models::model_workspace().model_width = 0;
}

// No fit case: every case the target applies to is restricted away.
const char* no_fit_case_wording() {
    const ImputeRun& run = impute_run();
    return run.statistics[run.target].missing_count > 0 ? "  Warning: No valid cases, imputing restricted "
                                                        : "  Warning: All valid cases, imputing restricted ";
}

void impute_restricted_value() {
    warn(std::string(no_fit_case_wording()) + "value 0");
    impute_constant_value(0.0);
}

// The restricted code's index is the category count without it.
void impute_restricted_code() {
    const ImputeRun& run = impute_run();
    // prepare_target_model lowered this count by one for a restricted target, so 4 categories give
    // index 3, the last one. It has to be read before impute_variable restores the full count.
    const int code = models::model_workspace().target_categories;
    warn(no_fit_case_wording() + std::string("code ") + code_text(run.target, code, "%-8g"));
    impute_constant_code(code);
}

void impute_single_code(int code) {
    warn("  Warning: No variance, imputing code " + code_text(impute_run().target, code, "%-8g"));
    impute_constant_code(code);
}

bool without_variance(const models::TargetSums& s) { return s.deviation_squares < kNoVarianceLimit; }

void dispatch_continuous() {
    runtime::write_log_line(false, "  Linear regression");
    const models::TargetSums s = models::target_sums();
    // Tested before the variance, since without fit cases there is no mean to impute.
    if (s.n == 0.0) return impute_restricted_value();
    if (without_variance(s)) {
        warn(format_text("  Warning: No variance, imputing constant %g", s.mean));
        return impute_constant_value(s.mean);
    }
    models::fit_linear_regression();
    models::perturb_and_print_coefficients(kContinuous);
}

void dispatch_binary() {
    runtime::write_log_line(false, "  Logistic regression");
    const models::TargetSums s = models::target_sums();
    if (s.n == 0.0) return impute_restricted_code();
    // The sum counts the cases with code 1. With 40 cases, a sum of 0 means all have code 0 and a
    // sum of 40 means all have code 1; a logistic fit needs both codes.
    if (s.sum == 0.0) return impute_single_code(0);
    if (s.sum == s.n) return impute_single_code(1);
    models::fit_logistic_regression();
    models::perturb_and_print_coefficients(kBinary);
}

void dispatch_mixed() {
    runtime::write_log_line(false, "  Mixed regression");
    // n and the sums count only the non-zero fit cases.
    const models::TargetSums s = models::target_sums();
    // n is also 0 when each fit case holds the value 0, because the data pass keeps those out of
    // the cross-products; 0 is the value to impute then too.
    if (s.n == 0.0) return impute_restricted_value();
    if (without_variance(s)) {
        const double value = s.sum == 0.0 ? 0.0 : s.mean;
        warn(format_text("  Warning: No variance, imputing constant %g", value));
        return impute_constant_value(value);
    }
    if (impute_run().zero_seen) {
        models::fit_mixed_regression();
        models::perturb_and_print_mixed_coefficients();
        return;
    }
    // Without a zero the indicator is 1 in all fit cases and a logistic part would have nothing to
    // separate, so the amount alone is fitted.
    warn("  Warning: No 0 values, skipping logistic regression");
    models::fit_linear_regression();
    models::perturb_and_print_coefficients(kContinuous);
    models::record_amount_only_layout();
}

void dispatch_polytomous() {
    runtime::write_log_line(false, "  Polytomous regression");
    const models::ModelWorkspace& ws = models::model_workspace();
    // The first cell of the cross-products holds the number of fit cases.
    const double n = ws.matrix[0];
    if (n == 0.0) return impute_restricted_code();
    // Category k's fit cases stand first in the row of the target's k-th column.
    const int categories = models::target_design_columns();
    // The target's columns come last in the design. With width 9 and 4 target columns they are 5
    // to 8, and a count equal to n in row 7 means that all fit cases have code 2.
    const int first = models::design_width() - categories;
    for (int k = 0; k < categories; ++k) {
        if (ws.matrix[packed_index(first + k, 0)] == n) return impute_single_code(k);
    }
    models::fit_polytomous_regression();
    models::perturb_and_print_coefficients(kPolytomous);
}

void dispatch_count() {
    // The count model takes the number of fit cases straight from the matrix; an empty fit is the
    // one case it replaces by a constant.
    if (models::model_workspace().matrix[0] == 0.0) return impute_restricted_value();
    runtime::write_log_line(false, "  Poisson regression");
    models::fit_poisson_regression();
    models::perturb_and_print_coefficients(kCount);
}

void point_workspace_at_run(ImputeRun& run) {
    models::ModelWorkspace& ws = models::model_workspace();
    // Clears what the previous target left behind, such as its model width and its count of cases
    // without exposure.
    ws = models::ModelWorkspace{};
    ws.type_words = run.control.type_words;
    ws.category_counts = run.category_counts;
    ws.slot_offsets = run.slot_offsets;
    // The callbacks capture nothing and look up the current run when called.
    ws.variable_name = [](int variable) { return std::string(impute_run().control.name_of(variable)); };
    ws.model_variable_count = run.parameters.model_variable_count;
    ws.code_text = [](int variable, int index) {
        models::CodeText text;
        text.character = has_character_codes(variable);
        const CodeValue& code = code_of(variable, index);
        if (text.character) {
            const char* characters = reinterpret_cast<const char*>(code.bytes);
            // A character code may fill all 8 bytes without a terminating zero, so the length
            // search is bounded.
            text.characters.assign(characters, strnlen(characters, sizeof code.bytes));
        } else {
            text.number = code.number();
        }
        return text;
    };
    // Passed by address, so that changes to the seed made through the workspace outlive its reset
    // for the next target.
    ws.seed = &run.parameters.seed;
    ws.print_level = run.parameters.print_level;
    ws.tolerance = run.parameters.tolerance;
    ws.iteration_limit = run.parameters.fit_iteration_limit;
    ws.matrix = run.matrix;
    ws.column_flags = run.column_flags;
    ws.column_map = run.column_map;
    ws.coefficients = run.coefficients;
    ws.origins = run.origins;
    ws.predictors = run.predictor_list;
    ws.predictor_count = run.predictor_count;
}

// Per-model settings of the control file's tables.
void settle_model_settings(const ImputeRun& run, models::ModelWorkspace& ws) {
    const ImputeControlFile& control = run.control;
    const int target = run.target;
    ws.candidate_count = 0;
    if (run.parameters.perturbs()) {
        // A draw count of 0 or less in the control file stands for the default of 2; without
        // perturbation the count stays 0.
        ws.candidate_count = control.draw_count(target) > 0 ? control.draw_count(target) : kDefaultCandidates;
    }
    // Without a limit in the control file all listed predictors may enter.
    ws.predictor_limit = control.predictor_limit(target) > 0 ? control.predictor_limit(target) : run.predictor_count;
    const int gain_index = control.rsquared_index(target);
    // A negative index means that no minimum gain was given, and 0.0 is used.
    ws.minimum_gain = gain_index >= 0 ? control.constants[gain_index] : 0.0;
}

}  // namespace

void set_current_target(int variable) {
    ImputeRun& run = impute_run();
    run.target = variable;
    run.target_type = model_type_of(run.control.type_words[variable]);
    // Only a count target has an offset; any negative result is brought to -1 so that the run has
    // one value for none.
    run.offset_variable = run.target_type == kCount ? run.control.offset_variable(variable) : -1;
    if (run.offset_variable < 0) run.offset_variable = -1;
}

void prepare_target_model() {
    ImputeRun& run = impute_run();
    const ImputeControlFile& control = run.control;
    const int models = run.parameters.model_variable_count;
    // Roles of the previous target must go first, as apply_merge_entries routes merge entries by
    // them.
    for (int v = 0; v < run.parameters.variable_count; ++v) run.roles[v] = kNoRole;
    run.restriction_flag = false;
    run.interaction_flag = false;
    for (int p = 0; p < run.predictor_count; ++p) {
        const int variable = run.predictor_list[p];
        run.roles[variable] = kPredictorRole;
        // Indexes from the model variable count on are interactions; these have no restriction of
        // their own.
        if (variable >= models) {
            run.interaction_flag = true;
        } else if (control.restriction_start(variable) > 0) {
            run.restriction_flag = true;
        }
    }
    // Set after the predictors so that the target and offset roles win if either variable is also
    // in the list.
    run.roles[run.target] = kTargetRole;
    if (run.offset_variable >= 0) run.roles[run.offset_variable] = kOffsetRole;

    // Resets the whole workspace, so the fields below have to be filled after it.
    point_workspace_at_run(run);
    models::ModelWorkspace& ws = models::model_workspace();
    ws.target = run.target;
    ws.target_type = run.target_type;
    ws.target_categories = run.category_counts[run.target];
    if (control.restriction_start(run.target) > 0) {
        run.restriction_flag = true;
        // The restricted code takes no part in the fit.
        if (run.target_type == kBinary || run.target_type == kPolytomous) --ws.target_categories;
    }
    run.bounds_flag = control.bounds_start(run.target) >= 1;
    ws.bounds_program = control.bounds.words;
    ws.bounds_word_count = control.bounds.count;
    ws.bounds_start = run.bounds_flag ? control.bounds_start(run.target) : 0;
    ws.constants = control.constants;
    ws.target_slot = run.slot_offsets[run.target];
    ws.offset_slot = run.offset_variable >= 0 ? run.slot_offsets[run.offset_variable] : -1;
    settle_model_settings(run, ws);

    // The arrays were sized for the largest model; a model that does not
    // fit them must not be accumulated past their end.
    const int width = models::design_width();
    // Checked before update_model_data, which clears and fills the matrix for this width.
    if (width > run.design_capacity || numerics::packed_size(width) > run.triangle_capacity) {
        runtime::abort_with_error("Imputation too big - possibly continuous variable specified as categorical");
    }
}

void impute_variable() {
    ImputeRun& run = impute_run();
    // The data pass depends on the roles, flags and matrix set up here.
    prepare_target_model();
    update_model_data();
    stop_when_interrupted();

    // The data pass closed these files after writing; the same handles are now opened for reading.
    run.draw_file = runtime::bopen("", run.draw_file, runtime::BlockRead, 0, 0);
    if (run.target_type != kContinuous) {
        run.fit_file = runtime::bopen("", run.fit_file, runtime::BlockRead, 0, 0);
        models::model_workspace().fit_cases = run.fit_file;
    }

    switch (run.target_type) {
    case kContinuous: dispatch_continuous(); break;
    case kBinary: dispatch_binary(); break;
    case kMixed: dispatch_mixed(); break;
    case kPolytomous: dispatch_polytomous(); break;
    case kCount: dispatch_count(); break;
    default: break;  // the control file's check admits no other model type
    }

    // Restores the count lowered for the fit, so that the restricted code is included again from
    // here on. The dispatchers need the lowered count, so this cannot move up.
    models::model_workspace().target_categories = run.category_counts[run.target];
    if (run.target_type != kContinuous) runtime::close_block_file(run.fit_file, runtime::BlockKeep);
    correct_data();
    // Read after correct_data, giving one warning for the target with the number of cases in it.
    if (const int cases = models::model_workspace().cases_without_exposure; cases > 0) {
        warn(format_text("  Warning: No positive exposure in %d cases, imputing 0", cases));
    }
}

}  // namespace impute::procedure
