// FACTOR_ANALYSIS's options: the general statement, then one statement per
// analysis, each turned into a FactorAnalysisSpec; the union of the analyses'
// variables; and for data input the correlation request of that union.
#include "factor/factor_analysis/factor_analysis.h"
#include "factor/factor_analysis/factor_work.h"

#include "core/correlation/correlation_engine.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"
#include "resources/factor_analysis_keywords.h"

#include <algorithm>
#include <string>

namespace kalv::factor {
namespace {

using namespace resources;

// Some slots hold the value itself, such as the print words and the deletion mode, while the
// integers are fetched through the position that their slot holds. The print words occupy
// consecutive slots from kFactorPrintSlot on.
void take_general_values(const core::OptionValues& values, FactorModuleData& data) {
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    data.recode_number = integer(kFactorRecodeSlot);
    data.weight_variable = integer(kFactorWeightSlot);
    data.matrix_number = integer(kFactorMatrixSlot);
    for (int word = 0; word < kPrintWordCount; ++word)
        data.print_flags[static_cast<std::size_t>(word)] = values.slot(kFactorPrintSlot + word) != 0;
    data.deletion_mode = values.slot(kFactorDeleteSlot);
    // A matrix carries no data to weigh or to sum.
    if (data.matrix_number > 0) {
        data.weight_variable = 0;
        data.print_flags[kPrintXp] = false;
        data.print_flags[kPrintMo] = false;
    }
}

// The values of one analysis statement; a refusal's message, or empty.
std::string take_analysis_values(const core::OptionValues& values, FactorAnalysisSpec& spec) {
    // Each keyword owns consecutive slots. For numbers, lists and text the first slot tells where
    // the values are stored, and the one after it how many were given. For a flag the first slot
    // is the value itself.
    const auto first = [&values](int keyword) { return values.first_slot(keyword); };
    const auto integer = [&](int keyword) { return values.integer_at(values.slot(first(keyword))); };
    const auto real = [&](int keyword) { return values.real_at(values.slot(first(keyword))); };
    const auto given = [&](int keyword) { return values.slot(first(keyword) + 1); };
    const auto flag = [&](int keyword) { return values.slot(first(keyword)) != 0; };
    const auto text = [&](int keyword) { return values.text_at(values.slot(first(keyword)), kTitleLength); };

    // ALL gives -1, which no analysis can be sized by.
    const int count = given(kFactorVars);
    if (count <= 0) return "Need to specify VARS keyword";
    spec.analysis_variable_list.clear();
    for (int k = 0; k < count; ++k)
        spec.analysis_variable_list.push_back(values.variable_at(values.slot(first(kFactorVars)) + k));
    // The search for duplicates needs equal numbers side by side, so it works on a sorted copy and
    // the analysis keeps the order the user gave: 5, 3, 5 sorts to 3, 5, 5 and is refused.
    std::vector<int> sorted = spec.analysis_variable_list;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return "Duplicate variable in list.";
    spec.variable_count = count;

    const int estimates = given(kFactorEstimates);
    // Giving no estimates is allowed, but a short list is not. Surplus values are ignored: with 4
    // variables, 3 estimates are refused and of 6 the first four are used.
    if (estimates > 0 && estimates < count) return "Need one ESTI value per variable";
    spec.estimate_count = std::min(estimates, count);
    spec.estimates.clear();
    for (int k = 0; k < spec.estimate_count; ++k)
        spec.estimates.push_back(values.real_at(values.slot(first(kFactorEstimates)) + k));
    // Estimates take precedence over the UNITIES choice: as soon as any are present the start is
    // 2, whatever that keyword says.
    spec.communality_start = spec.estimate_count > 0 ? 2 : values.slot(first(kFactorUnities));

    spec.max_factors = integer(kFactorMaxFactors);
    spec.residual_matrix_count = integer(kFactorResiduals);
    spec.min_percent_variance = real(kFactorMinVariance);
    spec.kaiser_criterion = flag(kFactorKaiser);
    spec.factor_matrix_number = integer(kFactorMatrix);
    spec.factor_matrix_write = flag(kFactorMatrixWrite);
    spec.factor_scores_first = integer(kFactorScores);
    spec.communality_convergence = real(kFactorCommunalityConvergence);
    spec.communality_max_cycles = integer(kFactorCommunalityCycles);
    spec.allow_zero_communality = flag(kFactorZeroCommunalities) ? 1 : 0;
    spec.eigen_max_cycles = integer(kFactorEigenCycles);

    spec.varimax_requested = flag(kFactorVarimax);
    spec.varimax_matrix_number = integer(kFactorVarimaxMatrix);
    spec.varimax_scores_first = integer(kFactorVarimaxScores);
    spec.varimax_matrix_write = flag(kFactorVarimaxWrite);
    // The keyword asks for the raw solution, so the stored flag is its opposite and normalizing is
    // what happens when nothing is said. Oblimin follows the same rule below.
    spec.varimax_normalize = !flag(kFactorVarimaxRaw);
    spec.varimax_no_change_cycles = integer(kFactorVarimaxNoChangeCycles);
    spec.varimax_max_cycles = integer(kFactorVarimaxMaxCycles);
    spec.varimax_min_angle = real(kFactorVarimaxMinAngle);
    spec.varimax_convergence = real(kFactorVarimaxConvergence);
    spec.varimax_title = text(kFactorVarimaxTitle);

    // The oblimin values are stored even when the rotation is not requested, so later code has to
    // test oblimin_requested before acting on them, as finish_options does.
    spec.oblimin_requested = flag(kFactorOblimin);
    spec.oblimin_matrix_number = integer(kFactorObliminMatrix);
    spec.oblimin_scores_first = integer(kFactorObliminScores);
    spec.oblimin_matrix_write = flag(kFactorObliminWrite);
    spec.oblimin_normalize = !flag(kFactorObliminRaw);
    spec.oblimin_no_change_cycles = integer(kFactorObliminNoChangeCycles);
    spec.oblimin_max_cycles = integer(kFactorObliminMaxCycles);
    // GAMMA=0 stays 0; no GAMMA is 0.5.
    spec.oblimin_gamma = given(kFactorObliminGamma) > 0 ? real(kFactorObliminGamma) : 0.5;
    spec.oblimin_min_root = real(kFactorObliminMinRoot);
    spec.oblimin_convergence = real(kFactorObliminConvergence);
    spec.oblimin_tolerance = real(kFactorObliminTolerance);
    spec.oblimin_title = text(kFactorObliminTitle);
    spec.analysis_title = text(kFactorTitle);
    // Comes last because the defaults depend on values set above, among them the variable count
    // and the minimum percentage of variance.
    substitute_analysis_defaults(spec);
    return {};
}

// False when the options ended the command (AbortFlag set, reported).
bool read_options_from_run_file() {
    // Reads the filter and title, then the general statement, then analysis statements until the
    // input ends. A refused analysis statement is reported and read anew, while a cancelled one
    // ends the whole command, even if earlier analyses were accepted.
    FactorModuleData& data = factor_module_data();
    core::read_filter_and_title(1);
    if (core::aborted()) return false;
    core::begin_option_parse(0);
    core::OptionValues values;
    core::parse_option_statement(FactorGeneralKeywordTable, values);
    if (values.Cancelled || core::aborted()) {
        core::set_abort_flag();
        return false;
    }
    // Input that ends here is an error, since the general statement is required. In the loop below
    // the same condition is the normal end of the list.
    if (values.InputEnded) {
        core::report_error("Options statement missing");
        core::report_error("No valid analysis requested");
        core::set_abort_flag();
        return false;
    }
    take_general_values(values, data);

    bool asked_again = false;
    for (;;) {
        // The parse is begun afresh for each new analysis but not after a refusal, when the same
        // statement is merely asked for again. Clearing asked_again straight afterwards limits the
        // exception to one pass.
        if (!asked_again) core::begin_option_parse(core::session_settings().MaxMatrixDimension);
        asked_again = false;
        core::parse_option_statement(FactorAnalysisKeywordTable, values);
        if (values.Cancelled) {
            core::report_error("No valid analysis requested");
            core::set_abort_flag();
            return false;
        }
        if (core::aborted()) return false;
        // Returns true even if no analysis was accepted. That case is left to finish_options,
        // which checks the count for the dialog as well.
        if (values.InputEnded) return true;
        // A new spec for each pass, so nothing from a refused or earlier statement carries over
        // into the next analysis.
        FactorAnalysisSpec spec;
        if (const std::string refusal = take_analysis_values(values, spec); !refusal.empty()) {
            core::report_option_error(refusal);
            asked_again = true;
            continue;
        }
        accept_factor_analysis(spec);
    }
}

// The end of the list: the heading, and for data input the correlations.
void finish_options() {
    // Runs after either way of reading the options. Matrix input needs only the heading, while
    // data input also lists the run conditions and requests one set of correlations that serves
    // all the analyses.
    FactorModuleData& data = factor_module_data();
    if (data.analysis_count == 0) {
        core::report_error("No valid analysis requested");
        core::set_abort_flag();
        return;
    }
    core::print_command_header("");
    if (data.matrix_number != 0) return;
    // The matrix files some analysis writes as text.
    bool factor_file = false;
    bool varimax_file = false;
    bool oblimin_file = false;
    // One analysis that writes a file is enough to set its flag. The varimax and oblimin files
    // count only if their rotation was requested, because their matrix numbers are stored
    // regardless.
    for (const FactorAnalysisSpec& s : data.specs) {
        factor_file = factor_file || (s.factor_matrix_number != 0 && s.factor_matrix_write);
        varimax_file = varimax_file || (s.varimax_requested && s.varimax_matrix_number != 0 &&
                                        s.varimax_matrix_write);
        oblimin_file = oblimin_file || (s.oblimin_requested && s.oblimin_matrix_number != 0 &&
                                        s.oblimin_matrix_write);
    }
    core::print_run_conditions(data.weight_variable, data.recode_number,
                               {{"FMATRIX", factor_file}, {"VARIMAX", varimax_file}, {"OBLIMIN", oblimin_file}});
    // Up to here 0 has meant data input. The number is replaced only after the test above, and
    // from then on the module data and the correlation request share the same one.
    data.matrix_number = 999;
    core::request_correlations({.MatrixNumber = data.matrix_number,
                                .DeletionMode = data.deletion_mode,
                                .VariableCount = data.union_variable_count,
                                .RecodeSet = data.recode_number,
                                .WeightVariable = data.weight_variable,
                                .PrintCrossProducts = data.print_flags[kPrintXp],
                                .ListDictionary = data.print_flags[kPrintDi],
                                .ListCodeLabels = data.print_flags[kPrintCo],
                                .PrintCovariances = data.print_flags[kPrintMo],
                                .PrintMeans = data.print_flags[kPrintU],
                                .PrintPairedStatistics = data.print_flags[kPrintPair]},
                               data.variable_list);
}

}  // namespace

// Zero or a negative value counts as not given, so the keyword tables need not carry these
// defaults. variable_count must be set beforehand, because it becomes the limit on factors when
// none was stated. The shift for oblimin is not filled in here, as it depends on the number of
// factors extracted.
void substitute_analysis_defaults(FactorAnalysisSpec& spec) {
    const auto positive_or = [](double& value, double fallback) {
        if (value <= 0.0) value = fallback;
    };
    if (spec.max_factors <= 0) spec.max_factors = spec.variable_count;
    // The two ways to decide the number of factors exclude each other, and a stated minimum
    // percentage of variance wins over the Kaiser criterion.
    if (spec.min_percent_variance > 0.0) spec.kaiser_criterion = false;
    positive_or(spec.communality_convergence, 0.005);
    positive_or(spec.varimax_min_angle, 0.00116);
    positive_or(spec.varimax_convergence, 0.0000001);
    // Only a negative gamma is replaced, unlike the other values, because 0 is a legitimate
    // choice.
    if (spec.oblimin_gamma < 0.0) spec.oblimin_gamma = 0.5;
    positive_or(spec.oblimin_convergence, 0.05);
    positive_or(spec.oblimin_tolerance, 0.0001);
}

// Adds a finished analysis to the module data, so its defaults should already be in place. The
// variable list is the union over all analyses: 3, 7 followed by 7, 9 leaves 3, 7, 9, a union
// count of 3 and a maximum of 2 variables per analysis.
void accept_factor_analysis(const FactorAnalysisSpec& spec) {
    FactorModuleData& data = factor_module_data();
    for (const int variable : spec.analysis_variable_list)
        core::find_or_insert_sorted_int(data.variable_list, variable, true);
    data.union_variable_count = static_cast<int>(data.variable_list.size());
    data.max_analysis_variables = std::max(data.max_analysis_variables, spec.variable_count);
    ++data.analysis_count;
    data.specs.push_back(spec);
}

// The module data outlives a single command, so the counts and lists are cleared before either
// reader adds to them. Otherwise the analyses of an earlier run would be carried out again.
// finish_options is skipped when the reader returns false.
void read_factor_analysis_options() {
    FactorModuleData& data = factor_module_data();
    data.union_variable_count = 0;
    data.analysis_count = 0;
    data.max_analysis_variables = 0;
    data.scores_set_count = 0;
    data.specs.clear();
    data.variable_list.clear();
    if (core::is_dialog_mode()) {
        if (!read_factor_analysis_dialog()) return;
    } else if (!read_options_from_run_file()) {
        return;
    }
    finish_options();
}

}  // namespace kalv::factor
