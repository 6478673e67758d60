// Dialog 187 of TRANSFORM: page 0 takes the options and the first variable
// variable line, each later page one more; DONE ends them. Each answer is
// logged as a run file would hold it.
#include "datamgmt/transform/transform.h"

#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalv::datamgmt {
namespace {

using platform::Dialog;
using namespace core::controls;

// Shows the same dialog page after page and turns the answers into the request, the module block
// and logged statements. read_transform_dialog prepares each page and hands take_page to
// show_options_dialog; take_page calls take_options on page 0, then adds at most one variable line
// to the request. Statements are built in the shared StatementLogLine, so its text has to be
// complete before log_statement is called and replaced or cleared before the next one is built.
// Later pages rely on page 0, which sets the default type they fall back on.
constexpr int kTransformDialog = 187;
constexpr std::string_view kHelpTopic = "TRANSFORM";

constexpr int kOptionVariablesField = 1432;
constexpr int kNoInputRadio = 1689;
constexpr int kNoOutputRadio = 1690;
constexpr int kOutputRadio = 1159;
constexpr int kOutputLabelsRadio = 1160;
constexpr int kSpecificationCaption = 1436;
constexpr int kWidthField = 1033;
constexpr int kDecimalsField = 1220;
constexpr int kDefaultSpecificationType = 1440;
constexpr int kDoneButton = 1563;

// The default output type's radios and the variable line's, with their letters.
constexpr std::array<std::pair<int, char>, 4> kDefaultTypeRadios = {
    {{1276, 'O'}, {1439, 'F'}, {1243, 'I'}, {1429, 'C'}}};
// No entry for O: a line that follows the default has kDefaultSpecificationType checked instead,
// and take_page then finds no match here.
constexpr std::array<std::pair<int, char>, 4> kSpecificationTypeRadios = {
    {{1428, 'C'}, {1242, 'I'}, {1438, 'F'}, {1275, 'A'}}};

// Read on page 0 only.
constexpr std::array kOptionControls = {kOptionVariablesField, kRecodeField,  1276, 1439, 1243, 1429,
                                        kDictionaryRadio,      kDictionaryLabelsRadio, kOutputRadio,
                                        kOutputLabelsRadio,    kFilterButton};

using core::field_text;

enum class PageEnd { Next, Last };

// Page 0's options into the module block; the statement into `logged`.
bool take_options(Dialog& dialog, TransformRequest& request, std::string& logged) {
    // The fields are parsed before the request or the block is touched, so a refused options field
    // leaves both as they were.
    TransformModuleData& data = transform_module_data();
    bool error = false;
    const std::string recode_text = field_text(dialog, kRecodeField);
    const int recode = core::parse_variable_number(recode_text, error);
    if (error) return core::refuse_field(dialog, kRecodeField);
    const std::string variables = field_text(dialog, kOptionVariablesField);
    std::vector<int> list;
    const int count = core::parse_variable_list(list, variables, core::session_settings().MaxVariables, error);
    if (error) return core::refuse_field(dialog, kOptionVariablesField);

    request.VariableCount = count;
    // A negative count stands for all variables and cannot be a size, so the list becomes empty
    // and VariableCount alone carries the meaning.
    list.resize(static_cast<std::size_t>(std::max(count, 0)));
    request.VariableList = list;
    data.RecodeSet = recode;
    // The block outlives the command, so the type is reset before the radios are read.
    data.DefaultType = 'O';
    for (const auto& [radio, letter] : kDefaultTypeRadios)
        if (dialog.checked(radio)) data.DefaultType = letter;
    data.InputListing = core::listing_level(dialog.checked(kDictionaryRadio), dialog.checked(kDictionaryLabelsRadio));
    data.OutputListing = core::listing_level(dialog.checked(kOutputRadio), dialog.checked(kOutputLabelsRadio));

    std::string& line = core::shared_text().StatementLogLine;
    line = "VARS=" + variables;
    const std::array<std::string, 4> words = {"DI", "CODE", "OUTD", "OUTC"};
    // A listing level is one number but a run file has a word for each level: InputListing 2 gives
    // CODE alone, not DI and CODE.
    const std::array<int, 4> flags = {data.InputListing == 1 ? 1 : 0, data.InputListing == 2 ? 1 : 0,
                                      data.OutputListing == 1 ? 1 : 0, data.OutputListing == 2 ? 1 : 0};
    core::log_common_options(0, recode, 0, words, flags, static_cast<int>(words.size()));
    core::append_log_item(line, std::string("TYPE=") + data.DefaultType);
    // The statement is handed back, not logged, because take_page may still refuse a field of the
    // first variable line. The page would then be answered again and the options logged twice.
    logged = line;
    line.clear();
    return true;
}

// One page: false when a field was refused.
bool take_page(Dialog& dialog, bool first, TransformRequest& request, PageEnd& end) {
    std::string options;
    if (first && !take_options(dialog, request, options)) return false;

    // With no type radio of the line checked, the page's default type is stored outright: under a
    // default of F the specification gets F, not O.
    char type = transform_module_data().DefaultType;
    for (const auto& [radio, letter] : kSpecificationTypeRadios)
        if (dialog.checked(radio)) type = letter;
    bool error = false;
    const std::string width_text = field_text(dialog, kWidthField);
    const int width = core::parse_variable_number(width_text, error);
    // Width and decimals are tested separately, each with the other at its "keep" value, so that
    // the refusal points at the field that caused it.
    if (error || !transform_specification_refusal(width, resources::kTransformKeepDecimals).empty())
        return core::refuse_field(dialog, kWidthField);
    const std::string decimals_text = field_text(dialog, kDecimalsField);
    // An empty field must become the "keep" value here, since 0 is itself a valid number of
    // decimals.
    const int decimals =
        decimals_text.empty() ? resources::kTransformKeepDecimals : core::parse_variable_number(decimals_text, error);
    if (error || !transform_specification_refusal(0, decimals).empty()) return core::refuse_field(dialog, kDecimalsField);
    const std::string variables = field_text(dialog, kVariablesField);
    std::vector<int> list;
    const int count = core::parse_variable_list(list, variables, core::session_settings().MaxVariables, error);
    if (error) return core::refuse_field(dialog, kVariablesField);

    std::string& line = core::shared_text().StatementLogLine;
    // All fields of the page have passed by now, so the options can be logged. This comes before
    // the empty-list return below, because the options count even when page 0 names no variables.
    if (first) {
        line = options;
        core::log_statement();
    }
    // Only an empty list ends the pages. ALL gives a negative count, so it writes no line but
    // still leads to another page.
    end = count == 0 ? PageEnd::Last : PageEnd::Next;
    if (count < 1) return true;  // none, or ALL: nothing to write
    list.resize(static_cast<std::size_t>(count));
    add_transform_specification(request, list, width, decimals, type);
    line.clear();
    if (!width_text.empty()) core::append_log_item(line, "WIDTH=" + width_text);
    if (!decimals_text.empty()) core::append_log_item(line, "NDEC=" + decimals_text);
    // An inherited default type is written out too: under a default of I, an untouched type radio
    // logs TYPE=I.
    if (type != 'O') core::append_log_item(line, std::string("TYPE=") + type);
    core::append_log_item(line, "VARS=" + variables);
    core::log_statement();
    return true;
}

// Checks the radio of the type a page starts with.
void check_type(Dialog& dialog, char type) {
    const char default_type = transform_module_data().DefaultType;
    for (const auto& [radio, letter] : kSpecificationTypeRadios) dialog.set_checked(radio, letter == type && type != default_type);
    dialog.set_checked(kDefaultSpecificationType, type == default_type || type == 'O');
}

}  // namespace

void read_transform_dialog(TransformRequest& request) {
    Dialog dialog(kTransformDialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    for (int control : {kOptionVariablesField, kVariablesField}) dialog.on(control, core::browse_dictionary_variables);
    dialog.set_text(kOptionVariablesField, "ALL");
    dialog.set_checked(kNoInputRadio, true);
    dialog.set_checked(kNoOutputRadio, true);
    dialog.set_checked(kDefaultTypeRadios[0].first, true);

    char previous_type = 'O';
    for (int page = 0;; ++page) {
        const bool first = page == 0;
        dialog.set_text(kSpecificationCaption, "Variable specification " + core::format_int(page + 1, 0) +
                                                   (first ? " (optional)" : ""));
        for (int control : kOptionControls) dialog.enable(control, first);
        // DONE stays disabled on page 0, so the options cannot be skipped with it.
        dialog.enable(kDoneButton, !first);
        // The recode field is cleared on page 0 only; later pages show it disabled with the answer
        // still in it.
        for (int control : {kRecodeField, kWidthField, kDecimalsField, kVariablesField})
            if (first || control != kRecodeField) dialog.set_text(control, "");
        check_type(dialog, previous_type);

        // Fresh for each page, since take_page sets it only once the fields are accepted.
        PageEnd end = PageEnd::Next;
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) { return take_page(box, first, request, end); }, kDoneButton);
        // A cancel leaves without the END line; the other ways out of the loop reach it.
        if (result == core::OptionsDialogResult::Cancelled) return;
        if (result == core::OptionsDialogResult::Done || end == PageEnd::Last) break;
        // The next page proposes the type of the last stored line. A page answered with ALL stores
        // none, so the earlier type is proposed again.
        if (!request.Specifications.empty()) previous_type = request.Specifications.back().type;
    }
    // The saved run file ends the variable lines as a run file must.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

}  // namespace kalv::datamgmt
