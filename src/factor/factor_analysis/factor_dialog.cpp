// Dialog 192: FACTOR_ANALYSIS's options at the Command Screen, one analysis
// per showing. Each accepted showing is logged as the statements a run file
// would hold, so that a saved run file repeats the dialog's choices.
#include "factor/factor_analysis/factor_work.h"

#include "core/cases/field_values.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/factor_analysis_controls.h"
#include "resources/factor_analysis_keywords.h"

#include <algorithm>
#include <array>

namespace kalv::factor {
namespace {

using platform::Dialog;
using namespace resources::common;
using namespace resources::factor_analysis;

constexpr std::string_view kHelpTopic = "FACTOR_ANALYSIS";

// The P= words' controls, in the order DI, CO, U, XP, MO, COR, VECT, SQL, PAIR
// (DI and CO are the dictionary radios).
constexpr std::array<int, kPrintWordCount> kPrintControls = {
    kDictionaryRadio, kDictionaryLabelsRadio, kMeansBox,           kCrossProductsBox, kMomentsBox,
    kCorrelationsBox, kVectorsBox,            kSquaredLoadingsBox, kPairedBox};

// These controls are usable only while the VARIMAX box is checked. The box itself stays out of the
// group, or disabling the group would leave no way to turn it on again.
constexpr std::array<int, 9> kVarimaxGroup = {kVarimaxMatrixField,   kVarimaxWriteBox,      kVarimaxScoresField,
                                              kVarimaxNormalizeBox,  kVarimaxNoChangeField, kVarimaxCyclesField,
                                              kVarimaxMinAngleField, kVarimaxConvergenceField, kVarimaxTitleField};

// The same arrangement for the OBLIMIN box, which is likewise kept out of its own group.
constexpr std::array<int, 11> kObliminGroup = {
    kObliminMatrixField,   kObliminWriteBox,   kObliminScoresField,     kObliminNormalizeBox,
    kObliminNoChangeField, kObliminCyclesField, kObliminConvergenceField, kObliminGammaField,
    kObliminMinRootField,  kObliminToleranceField, kObliminTitleField};

using core::field_text;

// Reads the fields of one showing into its statement and its analysis;
// false (the field marked) at the first that does not read.
class ShowingReader {
public:
    // Both references are kept for the reader's life, and the line is added to as it stands. The
    // caller clears it first and makes a new reader for each attempt, so a scope left open by a
    // refused field does not carry over.
    ShowingReader(Dialog& dialog, std::string& line) : dialog_(dialog), line_(line) {}

    // An integer edit: `keyword` and the text logged when not blank.
    bool integer(int control, std::string_view keyword, int& value, std::string_view tail = "") {
        // The text is logged as typed, not as the parsed number. With keyword "MAXC=", text "25"
        // and tail "," the item is "MAXC=25,". A blank field adds no item but still goes through
        // the parser, which supplies its value.
        const std::string text = field_text(dialog_, control);
        bool error = false;
        value = core::parse_variable_number(text, error);
        if (error) return core::refuse_field(dialog_, control);
        if (!text.empty()) item(std::string(keyword) + text + std::string(tail));
        return true;
    }
    // Works as integer() does, except that a blank field gives 0.0 without being parsed.
    bool real(int control, std::string_view keyword, double& value, std::string_view tail = "") {
        const std::string text = field_text(dialog_, control);
        value = 0.0;
        if (text.empty()) return true;
        bool error = false;
        value = core::parse_real_text(text, error);
        if (error) return core::refuse_field(dialog_, control);
        item(std::string(keyword) + text + std::string(tail));
        return true;
    }
    // Returns the state of the box and logs the word when the box is on. An unchecked box leaves
    // no trace in the statement.
    bool flag(int control, std::string_view word) {
        const bool on = dialog_.checked(control);
        if (on && !word.empty()) item(word);
        return on;
    }
    // The analysis gets the title formatted to kTitleLength, while the callers log the field's
    // text as typed.
    std::string title(int control) const {
        return core::format_text(field_text(dialog_, control), kTitleLength);
    }
    // Pieces of a scope follow each other without blanks.
    void item(std::string_view text) {
        // Inside a scope the pieces are glued on as they are, so each caller passes the separating
        // comma as the tail or as part of the word.
        if (in_scope_) {
            line_ += text;
        } else {
            core::append_log_item(line_, text);
        }
    }
    // The opening is itself an ordinary item of the statement, and what follows is glued to it.
    // Matrix 5 with RAW and title X gives "VARIMAX=(MATRIX=5,RAW,TITLE='X')".
    void open_scope(std::string_view text) {
        core::append_log_item(line_, text);
        in_scope_ = true;
    }
    // The closing text must bring its own bracket. After it, item() separates the pieces again.
    void close_scope(std::string_view text) {
        line_ += text;
        in_scope_ = false;
    }

private:
    Dialog& dialog_;
    std::string& line_;
    bool in_scope_ = false;
};

// The general part of the first showing: its statement, logged at once.
bool take_general_part(Dialog& dialog) {
    // Values go straight into the module data, so a refusal halfway leaves the earlier ones set.
    // The next attempt reads them all again, because the caller marks this part as done only after
    // it returns true.
    FactorModuleData& data = factor_module_data();
    bool error = false;
    data.matrix_number = core::parse_variable_number(field_text(dialog, kMatrixNumberField), error);
    if (error) return core::refuse_field(dialog, kMatrixNumberField);
    data.weight_variable = core::parse_variable_number(field_text(dialog, kWeightField), error);
    if (error) return core::refuse_field(dialog, kWeightField);
    data.recode_number = core::parse_variable_number(field_text(dialog, kRecodeField), error);
    if (error) return core::refuse_field(dialog, kRecodeField);
    for (int word = 0; word < kPrintWordCount; ++word)
        data.print_flags[static_cast<std::size_t>(word)] = dialog.checked(kPrintControls[static_cast<std::size_t>(word)]);
    // Mode 2 drops a case from the whole analysis and is logged as DELETE=CASES. Mode 1 is the
    // other choice and logs nothing.
    data.deletion_mode = dialog.checked(kCasewiseRadio) ? 2 : 1;

    // The assignment below replaces whatever the shared line still held, so a refused earlier
    // attempt leaves nothing in this statement.
    std::string& line = core::shared_text().StatementLogLine;
    line = data.deletion_mode == 2 ? "DELETE=CASES" : "";
    // Words, flags and kPrintControls share one index. A word added to one of them must take the
    // same place in the others.
    std::array<std::string, kPrintWordCount> words;
    std::array<int, kPrintWordCount> set{};
    for (std::size_t w = 0; w < words.size(); ++w) {
        words[w] = std::string(resources::FactorPrintWords[w]);
        set[w] = data.print_flags[w] ? 1 : 0;
    }
    // Logged before the matrix rule below changes the settings. With matrix 3 and weight variable
    // 7, the statement still carries the 7 although the run uses no weight.
    core::log_common_options(data.weight_variable, data.recode_number, data.matrix_number, words, set,
                             kPrintWordCount);
    core::log_statement();
    // A matrix carries no data to weigh or to sum.
    if (data.matrix_number > 0) {
        // Later showings copy print_flags into their disabled boxes, so XP and MO appear there
        // unchecked once a matrix is read.
        data.weight_variable = 0;
        data.print_flags[kPrintXp] = false;
        data.print_flags[kPrintMo] = false;
    }
    return true;
}

}  // namespace

// Fills the spec and composes the statement but does not log it; the caller does that once the
// showing is accepted. Spec and line both start empty, so a refused showing can be read again from
// the beginning. The general part must already be logged, because clearing the shared line would
// lose it.
bool read_factor_dialog_analysis(Dialog& dialog, FactorAnalysisSpec& spec) {
    spec = FactorAnalysisSpec{};
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    ShowingReader read(dialog, line);

    const std::string variables = field_text(dialog, kVariablesField);
    bool error = false;
    const int count = core::parse_variable_list(spec.analysis_variable_list, variables,
                                                core::session_settings().MaxMatrixDimension, error);
    if (error || count <= 0) return core::refuse_field(dialog, kVariablesField);
    // Cut to the count so that the list's size and variable_count agree.
    spec.analysis_variable_list.resize(static_cast<std::size_t>(count));
    // Sorting a copy keeps the user's order in the spec while bringing duplicates together: 3,5,3
    // becomes 3,3,5 and is refused. A variable entered twice would give two equal rows and so a
    // singular correlation matrix.
    std::vector<int> sorted = spec.analysis_variable_list;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return core::refuse_field(dialog, kVariablesField);
    spec.variable_count = count;
    read.item("VARS=" + variables);

    // The order of these reads is the order of the items in the statement, and the first field
    // that does not read ends the showing's reading.
    if (!read.integer(kFactorMatrixField, "FMATRIX=", spec.factor_matrix_number)) return false;
    spec.factor_matrix_write = read.flag(kMatrixWriteBox, "WRITE");
    if (!read.integer(kEigenCyclesField, "DIAG=MAXC=", spec.eigen_max_cycles)) return false;
    if (!read.integer(kMaxFactorsField, "MAXF=", spec.max_factors)) return false;
    if (!read.integer(kResidualsField, "NRES=", spec.residual_matrix_count)) return false;
    spec.kaiser_criterion = read.flag(kKaiserBox, "KAISER");
    // May be filled in along with KAISER; set_factor_count looks at Kaiser's criterion first and
    // then does not use this percentage.
    if (!read.real(kMinVarianceField, "MINV=", spec.min_percent_variance)) return false;
    if (!read.integer(kScoresField, "SCORES=", spec.factor_scores_first)) return false;

    const bool unities = dialog.checked(kUnitiesRadio);
    // The start is 0 for unities, 1 for squared multiple correlations and 2 for the given
    // estimates. Estimates override the radio below, though the statement keeps the radio's word:
    // "COMM=(SMR,ESTI=(0.5,0.6),".
    spec.communality_start = unities ? 0 : 1;
    read.open_scope(unities ? "COMM=(UNITIES," : "COMM=(SMR,");
    const std::string estimates = field_text(dialog, kEstimatesField);
    if (!estimates.empty()) {
        // With three variables, two estimates are refused. Four are accepted and the fourth is
        // dropped from the spec, while the statement repeats the text with all four.
        const int given = core::parse_number_list(spec.estimates, estimates,
                                                  core::session_settings().MaxMatrixDimension, error);
        // One estimate per variable; any beyond are not used.
        if (error || given < count) return core::refuse_field(dialog, kEstimatesField);
        spec.estimates.resize(static_cast<std::size_t>(count));
        spec.estimate_count = count;
        spec.communality_start = 2;
        read.item("ESTI=(" + estimates + "),");
    }
    if (!read.integer(kCommunalityCyclesField, "MAXC=", spec.communality_max_cycles, ",")) return false;
    if (!read.real(kCommunalityConvergenceField, "CONV=", spec.communality_convergence, ",")) return false;
    // HSQ is the last word of the scope and so carries no comma. When set, update_communalities
    // lets a communality fall below the squared multiple correlation.
    spec.allow_zero_communality = dialog.checked(kZeroCommunalitiesBox) ? 1 : 0;
    read.close_scope(spec.allow_zero_communality != 0 ? "HSQ)" : ")");

    spec.varimax_requested = dialog.checked(kVarimaxBox);
    // Without the box the fields are not read at all, so text left in disabled fields neither
    // reaches the spec nor causes a refusal.
    if (spec.varimax_requested) {
        read.open_scope("VARIMAX=(");
        if (!read.integer(kVarimaxMatrixField, "MATRIX=", spec.varimax_matrix_number, ",")) return false;
        spec.varimax_matrix_write = read.flag(kVarimaxWriteBox, "WRITE,");
        if (!read.integer(kVarimaxScoresField, "SCORES=", spec.varimax_scores_first, ",")) return false;
        spec.varimax_normalize = dialog.checked(kVarimaxNormalizeBox);
        // The statement names the exception: RAW is written when the box is off, and normalizing
        // leaves no word.
        if (!spec.varimax_normalize) read.item("RAW,");
        if (!read.integer(kVarimaxNoChangeField, "NCYCLE=", spec.varimax_no_change_cycles, ",")) return false;
        if (!read.integer(kVarimaxCyclesField, "MAXCYCLE=", spec.varimax_max_cycles, ",")) return false;
        if (!read.real(kVarimaxMinAngleField, "MINANGLE=", spec.varimax_min_angle, ",")) return false;
        if (!read.real(kVarimaxConvergenceField, "CONV=", spec.varimax_convergence, ",")) return false;
        // The title comes last because its item ends in the closing bracket and not in a comma.
        const std::string title = field_text(dialog, kVarimaxTitleField);
        spec.varimax_title = read.title(kVarimaxTitleField);
        read.close_scope(title.empty() ? ")" : "TITLE='" + title + "')");
    }
    spec.oblimin_requested = dialog.checked(kObliminBox);
    // Follows the VARIMAX part step by step, with GAMMA, MINROOT and TOL in addition and without
    // MINANGLE.
    if (spec.oblimin_requested) {
        read.open_scope("OBLIMIN=(");
        if (!read.integer(kObliminMatrixField, "MATRIX=", spec.oblimin_matrix_number, ",")) return false;
        spec.oblimin_matrix_write = read.flag(kObliminWriteBox, "WRITE,");
        if (!read.integer(kObliminScoresField, "SCORES=", spec.oblimin_scores_first, ",")) return false;
        spec.oblimin_normalize = dialog.checked(kObliminNormalizeBox);
        if (!spec.oblimin_normalize) read.item("RAW,");
        if (!read.integer(kObliminNoChangeField, "NCYCLE=", spec.oblimin_no_change_cycles, ",")) return false;
        if (!read.integer(kObliminCyclesField, "MAXCYCLE=", spec.oblimin_max_cycles, ",")) return false;
        if (!read.real(kObliminGammaField, "GAMMA=", spec.oblimin_gamma, ",")) return false;
        if (!read.real(kObliminMinRootField, "MINROOT=", spec.oblimin_min_root, ",")) return false;
        if (!read.real(kObliminConvergenceField, "CONV=", spec.oblimin_convergence, ",")) return false;
        if (!read.real(kObliminToleranceField, "TOL=", spec.oblimin_tolerance, ",")) return false;
        const std::string title = field_text(dialog, kObliminTitleField);
        spec.oblimin_title = read.title(kObliminTitleField);
        read.close_scope(title.empty() ? ")" : "TITLE='" + title + "')");
    }
    const std::string title = field_text(dialog, kTitleField);
    spec.analysis_title = read.title(kTitleField);
    if (!title.empty()) read.item("TITLE='" + title + "'");
    // Defaults are filled in after the statement is composed, so the log holds what was typed and
    // not the values put in for blanks.
    substitute_analysis_defaults(spec);
    return true;
}

namespace {

// Changes only whether the controls can be used; their text and check marks stay as they are.
void enable_group(Dialog& dialog, std::span<const int> group, bool on) {
    for (int control : group) dialog.enable(control, on);
}

// The dialog for analysis `number`: the first showing with the defaults,
// later ones with the first one's general choices shown and disabled.
void prepare_showing(Dialog& dialog, int number) {
    const FactorModuleData& data = factor_module_data();
    // The same dialog object serves all showings, so handlers and starting states are set again
    // for each one.
    for (int control : {kVarimaxBox, kObliminBox}) dialog.on(control, handle_factor_dialog);
    dialog.set_checked(kNoDictionaryRadio, true);
    dialog.set_checked(kCasewiseRadio, true);
    for (int control : {kPairedBox, kVarimaxBox, kObliminBox, kVarimaxWriteBox, kObliminWriteBox})
        dialog.set_checked(control, false);
    dialog.on(kVariablesField, core::browse_dictionary_variables);
    // Matches the VARIMAX and OBLIMIN boxes just cleared; from here on handle_factor_dialog keeps
    // groups and boxes in step.
    enable_group(dialog, kVarimaxGroup, false);
    enable_group(dialog, kObliminGroup, false);
    if (number == 1) {
        // Done ends the command without taking the showing on screen, so it is of no use before
        // one analysis has been accepted.
        dialog.enable(kDoneButton, false);
        dialog.on(kWeightField, core::browse_dictionary_variables);
        dialog.on(kFilterButton, core::handle_common_dialog_controls);
        return;
    }
    dialog.enable(kDoneButton, true);
    dialog.set_text(kAnalysisCaption, "Analysis " + std::to_string(number));
    // If neither DI nor CO was chosen, the no-dictionary radio set above remains the checked one.
    if (data.print_flags[kPrintDi]) dialog.set_checked(kDictionaryRadio, true);
    if (data.print_flags[kPrintCo]) dialog.set_checked(kDictionaryLabelsRadio, true);
    // Starts at U because DI and CO are radios and were handled just before. This also puts back
    // the PAIR box, which was cleared above.
    for (int word = kPrintU; word < kPrintWordCount; ++word)
        dialog.set_checked(kPrintControls[static_cast<std::size_t>(word)], data.print_flags[static_cast<std::size_t>(word)]);
    for (int control : {kNoDictionaryRadio, kDictionaryRadio, kDictionaryLabelsRadio, kCorrelationsBox,
                        kSquaredLoadingsBox, kVectorsBox, kCrossProductsBox, kMomentsBox, kMeansBox, kPairedBox,
                        kMatrixNumberField, kRecodeField, kWeightField})
        dialog.enable(control, false);
}

}  // namespace

// A change of focus alters no box, so it is passed over. Other events bring the group in line with
// its box, whichever way it was switched.
void handle_factor_dialog(Dialog& dialog, int control, platform::DialogEvent event) {
    if (event == platform::DialogEvent::Focused) return;
    if (control == kVarimaxBox) enable_group(dialog, kVarimaxGroup, dialog.checked(kVarimaxBox));
    if (control == kObliminBox) enable_group(dialog, kObliminGroup, dialog.checked(kObliminBox));
}

bool read_factor_analysis_dialog() {
    Dialog dialog(kFactorDialog);
    // The general part can be read and logged while the analysis part of the same showing is
    // refused. Without this mark the corrected showing would log the general statement a second
    // time.
    bool general_logged = false;
    for (int number = 1;; ++number) {
        prepare_showing(dialog, number);
        FactorAnalysisSpec spec;
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) {
                if (number == 1 && !general_logged) {
                    if (!take_general_part(box)) return false;
                    general_logged = true;
                }
                return read_factor_dialog_analysis(box, spec);
            },
            kDoneButton);
        // Cancelling leaves at once, without the closing END statement.
        if (result == core::OptionsDialogResult::Cancelled) return false;
        // Done leaves before the two calls below, so the showing on screen is neither logged nor
        // accepted as an analysis.
        if (result == core::OptionsDialogResult::Done) break;
        // Logs the line that read_factor_dialog_analysis left in StatementLogLine.
        core::log_statement();
        accept_factor_analysis(spec);
    }
    // A saved run file goes on with the commands after this one.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
    return true;
}

}  // namespace kalv::factor
