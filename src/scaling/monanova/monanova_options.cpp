// MONANOVA's options: the option statement or dialog 217, the statement the
// dialog logs, the factor check and the run conditions.
#include "scaling/monanova/monanova.h"

#include "core/cases/getdic.h"
#include "core/cases/field_values.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/monanova_keywords.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace kalv::scaling {
namespace {

using platform::Dialog;
using namespace core::controls;
using namespace resources;

constexpr int kMonanovaDialog = 217;
constexpr int kDependentField = 1251;
constexpr int kConvergenceField = 1676;
constexpr int kStressMinimumField = 1677;
constexpr int kMaxCyclesField = 1678;
constexpr int kSecondaryRadio = 1679;
constexpr int kPrimaryRadio = 1680;
constexpr int kMaxRecordsField = 1681;
constexpr int kStandardRadio = 1682;
constexpr std::string_view kHelpTopic = "CONJOINT";
constexpr std::string_view kInvalidFactors = "Invalid factor variables statement";
constexpr std::string_view kMaxRecordsTooSmall = "MAXRECORDS must be at least 1";
constexpr std::string_view kNoDependent = "DEPV must name the dependent variable";

// The factors' variables and level counts from interleaved pairs; false when
// they do not make 1 to 12 factors of 1 to 9 levels.
bool take_factor_pairs(MonanovaOptions& options, const std::vector<int>& pairs) {
    // Pairs run variable, level count, variable, level count: 5, 3, 7, 2 gives two factors, V5
    // with 3 levels and V7 with 2. The halving would drop an odd last entry, so both callers turn
    // away odd sizes first.
    const int count = static_cast<int>(pairs.size()) / 2;
    // The upper limit has to be tested before the loop below writes to factor_levels.
    if (count < 1 || count > kMonanovaMostFactors) return false;
    options.factor_count = count;
    // Entry 0 belongs to the dependent variable and the factors follow from entry 1. Resizing
    // keeps entry 0 as it stands and cuts off entries left from a longer list.
    options.variable_list.resize(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        options.variable_list[static_cast<std::size_t>(i) + 1] = pairs[static_cast<std::size_t>(2 * i)];
        options.factor_levels[static_cast<std::size_t>(i)] = pairs[static_cast<std::size_t>(2 * i + 1)];
    }
    // The levels are checked after copying, so a false return leaves options partly overwritten
    // and the caller must read them again. Only the first count entries are looked at, because
    // later ones may date from an earlier attempt.
    return std::all_of(options.factor_levels.begin(), options.factor_levels.begin() + count,
                       [](int levels) { return levels >= 1 && levels <= kMonanovaMostLevels; });
}

// ---- the option statement of a run file ----

bool read_options_from_run_file(MonanovaOptions& options, bool& dictionary, bool& labels) {
    core::read_filter_and_title(1);
    if (core::aborted()) return false;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::OptionValues values;
    // Each pass parses one statement. A statement that fails a check is reported and the next one
    // is tried; cancelling, the end of input or an abort leaves with false.
    for (;;) {
        core::parse_option_statement(MonanovaKeywordTable, values);
        if (values.Cancelled || values.InputEnded || core::aborted()) return false;
        // For a numeric keyword the slot holds the position of the value, not the value itself,
        // hence the double lookup. The print and regression slots below are used directly.
        const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
        // The slot after a keyword's own counts the values given, so zero there means the keyword
        // was left out and the default applies.
        const auto real = [&values](int slot, double otherwise) {
            return values.slot(slot + 1) > 0 ? values.real_at(values.slot(slot)) : otherwise;
        };
        std::vector<int> pairs;
        const int start = values.slot(kMonanovaFactorSlot);
        for (int i = 0; i < values.slot(kMonanovaFactorSlot + 1); ++i) pairs.push_back(values.variable_at(start + i));
        // Starts the list afresh with the dependent variable alone, so nothing survives from a
        // refused statement. It must come before take_factor_pairs, which adds the factors behind
        // this entry.
        options.variable_list.assign(1, integer(kMonanovaDependentSlot));
        // An odd count is no list of pairs: the parser refuses unequal blocks around ":".
        if (pairs.size() % 2 != 0 || !take_factor_pairs(options, pairs)) {
            core::report_option_error(kInvalidFactors);
            continue;
        }
        options.max_cycles = integer(kMonanovaMaxCyclesSlot);
        dictionary = values.slot(kMonanovaPrintSlot) != 0;
        labels = values.slot(kMonanovaPrintSlot + 1) != 0;
        options.recode_set = integer(kMonanovaRecodeSlot);
        options.regression_type = values.slot(kMonanovaRegressionSlot);
        options.repetition_variable = integer(kMonanovaRepvarSlot);
        options.max_records = integer(kMonanovaMaxRecordsSlot);
        options.stress_test_value = real(kMonanovaConvSlot, 1.001);
        options.minimum_stress = real(kMonanovaMinimumSlot, 0.01);
        if (options.max_records < 1) {
            core::report_option_error(kMaxRecordsTooSmall);
            continue;
        }
        // The dialog refuses a blank dependent variable; so does the statement.
        if (options.variable_list[0] == 0) {
            core::report_option_error(kNoDependent);
            continue;
        }
        return true;
    }
}

// ---- dialog 217 ----

using core::field_text;

// A whole-number field; false (the field marked) when it does not read.
bool read_number(Dialog& dialog, int control, int& value) {
    bool error = false;
    // The value is stored before the error is looked at, so after a refusal the target can't be
    // relied on; read_real, by contrast, leaves its target alone on an error.
    value = core::parse_variable_number(field_text(dialog, control), error);
    return error ? core::refuse_field(dialog, control) : true;
}

// A real field into `value` (unchanged when blank), logged as KEYWORD=text.
bool read_real(Dialog& dialog, int control, std::string_view keyword, double& value) {
    const std::string text = field_text(dialog, control);
    // A blank field logs nothing either. The logged statement then lacks the keyword, and a run
    // file reading it back falls to the same default.
    if (text.empty()) return true;
    bool error = false;
    const double read = core::parse_real_text(text, error);
    if (error) return core::refuse_field(dialog, control);
    value = read;
    // The text is logged as typed rather than reformatted from the number, so no digits are lost.
    core::append_log_item(core::shared_text().StatementLogLine, std::string(keyword) + "=" + text);
    return true;
}

// Reads the fields into options and builds the logged statement along the way, stopping with false
// at the first answer that will not do. A later attempt repeats everything from the top, so
// whatever a refused attempt left in options or in the log line must be reset or overwritten here.
bool take_dialog_answers(Dialog& dialog, MonanovaOptions& options) {
    std::string& line = core::shared_text().StatementLogLine;
    // A refused attempt may have logged some items already; without the clearing they would appear
    // twice.
    line.clear();
    // The defaults are set again on each attempt, since read_real keeps the old value for a blank
    // field. Otherwise a number typed earlier and then erased would still count.
    options.stress_test_value = 1.001;
    options.minimum_stress = 0.01;
    // The recode number is not logged here; read_options_from_dialog hands it to
    // log_common_options later.
    if (!read_number(dialog, kRecodeField, options.recode_set)) return false;
    if (!read_real(dialog, kConvergenceField, "CONV", options.stress_test_value)) return false;
    if (!read_real(dialog, kStressMinimumField, "MIN", options.minimum_stress)) return false;
    if (!read_number(dialog, kMaxRecordsField, options.max_records)) return false;
    if (options.max_records < 1) return core::refuse_field(dialog, kMaxRecordsField);
    core::append_log_item(line, "MAXRECORDS=" + field_text(dialog, kMaxRecordsField));

    const std::string factors = field_text(dialog, kVariablesField);
    std::vector<int> pairs;
    bool error = false;
    const int count = core::parse_variable_list(pairs, factors, kMonanovaFactorEntries, error);
    // Only a negative count is accepted for the factor list, whereas the dependent variable below
    // must give exactly 1. The even size ensures that each variable has its level count.
    if (error || count >= 0 || pairs.size() % 2 != 0) return core::refuse_field(dialog, kVariablesField);
    const std::string dependent = field_text(dialog, kDependentField);
    std::vector<int> entry;
    // The error flag is shared with the factor list, which is sound because a set flag has already
    // led to a return above.
    if (core::parse_variable_list(entry, dependent, 1, error) != 1 || error)
        return core::refuse_field(dialog, kDependentField);
    if (!take_factor_pairs(options, pairs)) {
        // The pairs read, but as factors they will not do: the dialog again.
        core::report_error(kInvalidFactors);
        return false;
    }
    core::append_log_item(line, "VARS=" + factors);
    // Entry 0 exists by now because take_factor_pairs has sized the list to the factor count plus
    // one, so this line can't move above that call.
    options.variable_list[0] = entry[0];
    core::append_log_item(line, "DEPV=" + dependent);

    const std::string repetition = field_text(dialog, kRepvarField);
    if (!read_number(dialog, kRepvarField, options.repetition_variable)) return false;
    if (!repetition.empty()) core::append_log_item(line, "REPVAR=" + repetition);
    // With neither the standard nor the primary button checked, the secondary approach is taken;
    // its own button is not tested.
    if (dialog.checked(kStandardRadio)) {
        options.regression_type = kStandardRegression;
        core::append_log_item(line, "REGR=STANDARD");
    } else if (dialog.checked(kPrimaryRadio)) {
        options.regression_type = kPrimaryApproach;
        core::append_log_item(line, "REGR=PRIMARY");
    } else {
        options.regression_type = kSecondaryApproach;
        core::append_log_item(line, "REGR=SECONDARY");
    }
    if (!read_number(dialog, kMaxCyclesField, options.max_cycles)) return false;
    core::append_log_item(line, "MAXC=" + field_text(dialog, kMaxCyclesField));
    return true;
}

// Runs the dialog with take_dialog_answers as its check, so the fields are read while the box is
// open. The dictionary choices are read only once the answers are accepted, and the statement is
// logged last.
bool read_options_from_dialog(MonanovaOptions& options, bool& dictionary, bool& labels) {
    Dialog dialog(kMonanovaDialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    for (int control : {kVariablesField, kDependentField, kRepvarField})
        dialog.on(control, core::browse_dictionary_variables);
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                   [&options](Dialog& box) { return take_dialog_answers(box, options); }))
        return false;
    dictionary = dialog.checked(kDictionaryRadio);
    labels = dialog.checked(kDictionaryLabelsRadio);
    // Words and flags are matched by position, so an added print option needs an entry in both
    // arrays and a larger count in the call.
    const std::array<std::string, 2> words = {"DI", "CODE"};
    const std::array<int, 2> flags = {dictionary ? 1 : 0, labels ? 1 : 0};
    core::log_common_options(0, options.recode_set, 0, words, flags, 2);
    // The line must be complete before this call: take_dialog_answers has put in MONANOVA's own
    // items and log_common_options the shared ones.
    core::log_statement();
    return true;
}

// "V" and the number, a recode variable's "-" shown as "R".
std::string variable_word(int number) {
    // Number 12 becomes V12 and -3 becomes VR3.
    std::string word = "V" + core::format_int(number, 0);
    std::replace(word.begin(), word.end(), '-', 'R');
    return word;
}

void print_run_conditions(const MonanovaOptions& options) {
    core::print_command_header("MONANOVA - CONJOINT ANALYSIS FOR FACTORIAL DESIGNS");
    core::print_run_conditions(0, options.recode_set);
    std::string line = "0Dependent variable: " + variable_word(options.variable_list[0]) + "\\0Factor variables:";
    for (std::size_t i = 1; i < options.variable_list.size(); ++i) line += " " + variable_word(options.variable_list[i]);
    core::print_line(line);
    // The test value gets three decimals because its default, 1.001, would show as 1.00 with two.
    core::print_line("0Max cycles: " + core::format_int(options.max_cycles, 0) +
                     "\\0Stress minimum desired: " + core::format_fixed(options.minimum_stress, 0, 2) +
                     "\\0Stress test value: " + core::format_fixed(options.stress_test_value, 0, 3));
    switch (options.regression_type) {
        case kPrimaryApproach: core::print_line("0Using block regression with primary approach"); break;
        case kSecondaryApproach: core::print_line("0Using block regression with secondary approach"); break;
        default: core::print_line("0Using standard regression"); break;
    }
}

}  // namespace

// Fills the shared options from either source, prints the conditions and then reads the
// dictionary. Nothing is returned: a caller has to look at the abort flag, and max_levels is set
// only when every step has succeeded.
void read_monanova_options() {
    MonanovaOptions& options = monanova_options();
    options.iteration.weights = {2.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0};
    options.unit_set = 0;
    bool dictionary = false;
    bool labels = false;
    const bool read = core::is_dialog_mode() ? read_options_from_dialog(options, dictionary, labels)
                                             : read_options_from_run_file(options, dictionary, labels);
    if (!read) {
        core::set_abort_flag();
        return;
    }
    options.listing_level = core::listing_level(dictionary, labels);
    // From here on repetition_variable is no longer a variable number but a 1-based position in
    // variable_list. With a dependent variable and three factors the list has 4 entries, the
    // repetition variable becomes the fifth, and 5 is stored; 0 still means there is none.
    if (options.repetition_variable != 0) {
        options.variable_list.push_back(options.repetition_variable);
        options.repetition_variable = static_cast<int>(options.variable_list.size());
    }
    print_run_conditions(options);
    // Taken after the repetition variable has joined the list, so that getdic is asked for it too.
    int count = static_cast<int>(options.variable_list.size());
    core::getdic(options.unit_set, "IN  ", core::kGetdicRealsWithLabels, options.listing_level, count,
                 options.variable_list, core::kReplaceMissingData, options.recode_set);
    if (core::aborted()) {
        options.unit_set = 0;
        return;
    }
    core::setdic(options.unit_set);
    if (core::aborted()) return;
    // The range is never empty, since take_factor_pairs accepts at least one factor, so the result
    // can be dereferenced. Levels of 3, 2 and 4 give 4.
    options.max_levels = *std::max_element(options.factor_levels.begin(),
                                           options.factor_levels.begin() + options.factor_count);
}

}  // namespace kalv::scaling
