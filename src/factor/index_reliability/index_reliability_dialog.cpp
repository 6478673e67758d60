// Dialog 173: INDEX_RELIABILITY's options at the Command Screen, one analysis
// per showing until DONE. Only accepted analyses are logged, so that a saved
// run file replays without a refused statement.
#include "factor/index_reliability/index_reliability.h"

#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/index_reliability_controls.h"
#include "resources/index_reliability_keywords.h"

#include <algorithm>
#include <array>

namespace kalv::factor {
namespace {

using platform::Dialog;
using namespace resources::common;
using namespace resources::index_reliability;

// Shows one dialog object again and again, each showing yielding one analysis. The first showing
// also takes the run-wide fields, and on matrix input reads the matrix, before its analysis is
// checked; later showings have those fields disabled. The callback collects and validates while
// the box is open, and only afterwards does the loop log the statement and add the analysis to the
// session's block. Statements pass through the shared log line, which is filled just before each
// log call.
constexpr std::string_view kHelpTopic = "INDEX_RELIABILITY";

// The kinds' radio buttons, ALPHA to SCOTT.
constexpr std::array<int, 6> kKindRadios = {kAlphaRadio,     kItemRadio,     kCompositeRadio,
                                            kCriterionRadio, kStepwiseRadio, kScottRadio};

using core::field_text;

// The run-wide fields of the first showing into the block and `line`; on
// matrix input the matrix is read, so that the analysis can be checked.
bool take_run_wide_fields(Dialog& dialog, std::string& line, ReliabilityMatrix& matrix) {
    // Runs again whenever the first showing is submitted after a refusal, so it sets every
    // run-wide field anew instead of adding to what is there.
    ReliabilityModuleData& data = reliability_module_data();
    bool error = false;
    data.matrix_number = core::parse_variable_number(field_text(dialog, kMatrixNumberField), error);
    if (error) return core::refuse_field(dialog, kMatrixNumberField);
    data.weight_variable = core::parse_variable_number(field_text(dialog, kWeightField), error);
    if (error) return core::refuse_field(dialog, kWeightField);
    data.recode_number = core::parse_variable_number(field_text(dialog, kRecodeField), error);
    if (error) return core::refuse_field(dialog, kRecodeField);
    // Weighting and recoding act on raw cases, which a finished matrix no longer has, so both are
    // dropped before the statement is composed.
    if (data.matrix_number != 0) {
        data.weight_variable = 0;
        data.recode_number = 0;
    }
    data.deletion_mode = dialog.checked(kCasewiseRadio) ? 2 : 1;
    data.print_correlations = dialog.checked(kCorrelationsBox);
    data.print_covariances = dialog.checked(kCovariancesBox);
    const std::string reverse = field_text(dialog, kReverseField);
    // Cleared even when the field is empty, or a list from a refused attempt would go on reversing
    // variables.
    data.reverse_list.clear();
    if (!reverse.empty()) {
        const int count = core::parse_plain_variable_list(data.reverse_list, reverse,
                                                          core::session_settings().MaxMatrixDimension, error);
        if (error || count <= 0) return core::refuse_field(dialog, kReverseField);
        data.reverse_list.resize(static_cast<std::size_t>(count));
    }

    // The shared line serves as a work area: the statement is composed in it, copied to `line` and
    // wiped. Nothing is logged yet, because the analysis in the same showing may still be refused.
    std::string& log_line = core::shared_text().StatementLogLine;
    log_line = data.deletion_mode == 2 ? "DELETE=CASES" : "";
    const std::array<std::string, 2> words = {"COR", "COV"};
    const std::array<int, 2> set = {data.print_correlations ? 1 : 0, data.print_covariances ? 1 : 0};
    core::log_common_options(data.weight_variable, data.recode_number, data.matrix_number, words, set, 2);
    if (!reverse.empty()) core::append_log_item(log_line, "REVERSE=" + reverse);
    line = log_line;
    log_line.clear();
    // A matrix that does not read ends the command (AbortFlag), not the showing.
    if (data.matrix_number != 0) read_reliability_matrix(data.matrix_number, matrix);
    return true;
}

// The analysis of a showing into `analysis` and its statement into `line`;
// false after marking a field or refusing the analysis.
bool take_analysis_fields(Dialog& dialog, const ReliabilityMatrix& matrix, ReliabilityAnalysis& analysis,
                          std::string& line) {
    ReliabilityModuleData& data = reliability_module_data();
    // Radio indexes count from 0 and kinds from 1, so the third button gives kind 3, COMPOSITE.
    // The choice is stored in the block, which makes it the preset of the next showing.
    for (std::size_t k = 0; k < kKindRadios.size(); ++k)
        if (dialog.checked(kKindRadios[k])) data.kind = static_cast<int>(k) + 1;
    // Starts from a blank analysis, since the same object is filled again after a refusal.
    analysis = ReliabilityAnalysis{};
    analysis.kind = data.kind;
    line = std::string(resources::ReliabilityKindWords[static_cast<std::size_t>(data.kind - 1)]);

    const std::string items = field_text(dialog, kVariablesField);
    bool error = false;
    // Only the size of the returned count matters here; its sign is dropped, and 0 is refused like
    // an error.
    const int count = std::abs(core::parse_variable_list(analysis.items, items,
                                                         core::session_settings().MaxMatrixDimension, error));
    if (error || count == 0) return core::refuse_field(dialog, kVariablesField);
    analysis.items.resize(static_cast<std::size_t>(count));
    // Counted before validation, which removes the zeros for every kind but COMPOSITE.
    const int slashes = static_cast<int>(std::count(analysis.items.begin(), analysis.items.end(), 0));
    // The log gets the text as typed, not the parsed list, so a replay parses the same input
    // again.
    core::append_log_item(line, "VARS=" + items);

    const std::string minimum = field_text(dialog, kMinimumField);
    // Validation may still correct this value. The log keeps the typed one, and a replay through
    // the same validation arrives at the same minimum.
    analysis.minimum = core::parse_variable_number(minimum, error);
    if (error) return core::refuse_field(dialog, kMinimumField);
    if (!minimum.empty()) core::append_log_item(line, "MIN=" + minimum);
    const std::string criterion = field_text(dialog, kCriterionField);
    // Read and logged for every kind, though only a CRITERION analysis uses it.
    analysis.criterion = core::parse_variable_number(criterion, error);
    if (error) return core::refuse_field(dialog, kCriterionField);
    if (!criterion.empty()) core::append_log_item(line, "CVAR=" + criterion);
    analysis.name = field_text(dialog, kNameField).substr(0, kReliabilityNameLength);
    if (!analysis.name.empty()) core::append_log_item(line, "NAME='" + analysis.name + "'");

    // On raw data there is no matrix yet, so a null pointer switches off the check that the
    // variables are in it.
    const std::string refusal = validate_reliability_analysis(
        analysis, slashes, data.matrix_number != 0 ? &matrix.variables : nullptr);
    if (refusal.empty()) return true;
    core::report_error(refusal);
    return false;
}

// Handlers are attached in the first showing only, as the same dialog object serves them all. DONE
// stays disabled until one analysis has been accepted, since a command without analyses is ended
// as an abort.
void prepare_showing(Dialog& dialog, int number) {
    const ReliabilityModuleData& data = reliability_module_data();
    dialog.set_checked(kKindRadios[static_cast<std::size_t>(data.kind - 1)], true);
    if (number == 1) {
        for (int control : {kMatrixNumberField, kRecodeField, kWeightField, kCasewiseRadio, kPairwiseRadio})
            dialog.on(control, core::clear_conflicting_input_fields);
        dialog.enable(kDoneButton, false);
        dialog.set_checked(kCovariancesBox, false);
        dialog.set_text(kMatrixNumberField, "");
        dialog.on(kJobTitleButton, core::handle_filter_and_title_control);
        dialog.on(kVariablesField, core::browse_dictionary_variables);
        dialog.on(kReverseField, core::browse_dictionary_variables);
        return;
    }
    dialog.enable(kDoneButton, true);
    dialog.set_text(kAnalysisCaption, "Analysis " + std::to_string(number));
    // These values hold for the whole command and have already been logged, so later showings must
    // not change them.
    for (int control : {kReverseField, kCorrelationsBox, kCovariancesBox, kMatrixNumberField, kJobTitleButton,
                        kCasewiseRadio, kPairwiseRadio, kRecodeField, kWeightField})
        dialog.enable(control, false);
}

}  // namespace

bool read_index_reliability_dialog(ReliabilityMatrix& matrix) {
    Dialog dialog(kReliabilityDialog);
    std::string run_wide_line;
    // The number rises only after an accepted analysis, because a refused one is dealt with inside
    // the callback. It therefore also matches the number the listing will print.
    for (int number = 1;; ++number) {
        prepare_showing(dialog, number);
        ReliabilityAnalysis analysis;
        std::string line;
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) {
                if (number == 1) {
                    if (!take_run_wide_fields(box, run_wide_line, matrix)) return false;
                    // Returning true leaves the callback without checking an analysis against a
                    // matrix that is not there; the abort test after the showing then ends the
                    // command.
                    if (core::aborted()) return true;  // the matrix did not read
                }
                return take_analysis_fields(box, matrix, analysis, line);
            },
            kDoneButton);
        // Tests the flag as well as the result, since a failed matrix read leaves the callback as
        // a success. Analyses accepted earlier are not run, because the command stops at the flag.
        if (result == core::OptionsDialogResult::Cancelled || core::aborted()) {
            core::set_abort_flag();
            return false;
        }
        // Leaves before logging and accepting, so whatever the fields of this last showing hold is
        // dropped.
        if (result == core::OptionsDialogResult::Done) break;
        std::string& log_line = core::shared_text().StatementLogLine;
        // The run-wide statement has to come first in the log, as the run-file reader parses it
        // before any analysis. Logging it here means a cancelled first showing leaves no trace.
        if (number == 1) {
            log_line = run_wide_line;
            core::log_statement();
        }
        log_line = line;
        core::log_statement();
        accept_reliability_analysis(analysis);
    }
    // A saved run file goes on with the commands after this one.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
    return true;
}

}  // namespace kalv::factor
