// Dialog 184 of MERGE: the key, both files' variables, the kind of match,
// renumbering, padding and listings; the answers are logged as the option
// statement a run file would hold.
#include "datamgmt/merge/merge.h"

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
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {
namespace {

using platform::Dialog;
using namespace core::controls;

// Turns the answers of one dialog into the MergeModuleData block and into an equivalent logged
// statement. read_merge_dialog binds the variable browsers, then shows the box with take_answers
// as its callback. take_answers parses the four typed fields into locals and leaves through
// refuse_field at the first bad one, so the block changes only once all of them have parsed. The
// statement is then built from the typed texts and the choices just stored.
constexpr int kMergeDialog = 184;
constexpr std::string_view kHelpTopic = "MERGE";

constexpr int kIdField = 1133;
constexpr int kFileOneField = kVariablesField;
constexpr int kFileTwoField = 1130;  // its browser lists DICTIN2
constexpr int kRenumberField = 1138;
constexpr int kIntersectionRadio = 1151;
constexpr int kUnionRadio = 1152;
constexpr int kManyToOneBox = 1154;
constexpr int kMd2Radio = 1156;
constexpr int kNinesRadio = 1157;
constexpr int kOutputRadio = 1159;
constexpr int kOutputLabelsRadio = 1160;
constexpr int kUnmatchedBox = 1158;

using core::field_text;

// A list of `minimum` to `maximum` variables, without ALL, pairs or groups.
bool read_list(const std::string& text, int minimum, int maximum, std::vector<int>& list) {
    // The count is tested as well as the error flag, so a parse without error that yields too few
    // or too many numbers is still refused.
    bool error = false;
    const int count = core::parse_variable_list(list, text, maximum, error);
    if (error || count < minimum || count > maximum) return false;
    list.resize(static_cast<std::size_t>(count));
    // One 0 spoils the whole list: 5, 0, 9 is refused although its count may be in range.
    return std::find(list.begin(), list.end(), 0) == list.end();
}

bool take_answers(Dialog& dialog, MergeModuleData& data) {
    const std::string ids = field_text(dialog, kIdField);
    std::vector<int> id_list;
    if (!read_list(ids, 1, kMergeMaxIds, id_list)) return core::refuse_field(dialog, kIdField);
    const std::string renumber = field_text(dialog, kRenumberField);
    bool error = false;
    const int start = core::parse_variable_number(renumber, error);
    // The number parsed here becomes RenumberStart, where 0 keeps the input numbers.
    if (error) return core::refuse_field(dialog, kRenumberField);
    const int capacity = core::session_settings().MaxVariables;
    const std::string one = field_text(dialog, kFileOneField);
    std::vector<int> one_list;
    if (!read_list(one, 1, capacity, one_list)) return core::refuse_field(dialog, kFileOneField);
    const std::string two = field_text(dialog, kFileTwoField);
    std::vector<int> two_list;
    // Both lists share one capacity. With room for 500 variables and 480 taken from file 1, file 2
    // may add 20; when file 1 takes all 500, the maximum falls below the minimum of 1 and no list
    // passes.
    if (!read_list(two, 1, capacity - static_cast<int>(one_list.size()), two_list))
        return core::refuse_field(dialog, kFileTwoField);

    // From here on nothing is refused, so the block never holds a mix of old and new lists.
    data.IdVariables = id_list;
    data.FileOneVariables = one_list;
    data.FileTwoVariables = two_list;
    data.RenumberStart = start;
    // File 1 matching has no test of its own: it is what remains when neither of the other two
    // radios is checked. MD1 padding below works the same way.
    data.Match = dialog.checked(kIntersectionRadio) ? MergeMatch::Intersection
                 : dialog.checked(kUnionRadio)     ? MergeMatch::Union
                                                   : MergeMatch::FileOne;
    data.Pad = dialog.checked(kMd2Radio) ? MergePad::Md2 : dialog.checked(kNinesRadio) ? MergePad::Nines : MergePad::Md1;
    data.ManyToOne = dialog.checked(kManyToOneBox);
    data.PrintUnmatched = dialog.checked(kUnmatchedBox);
    // The four states are kept in locals because they are used twice: combined into listing levels
    // here and as separate words in the statement.
    const bool input = dialog.checked(kDictionaryRadio);
    const bool input_labels = dialog.checked(kDictionaryLabelsRadio);
    const bool output = dialog.checked(kOutputRadio);
    const bool output_labels = dialog.checked(kOutputLabelsRadio);
    data.InputListing = core::listing_level(input, input_labels);
    data.OutputListing = core::listing_level(output, output_labels);

    // This is a reference to the shared text, so the appends below build the very line that is
    // logged; log_statement takes no argument.
    std::string& line = core::shared_text().StatementLogLine;
    line = "IDVARS=" + ids;
    if (!renumber.empty()) core::append_log_item(line, "RENUMBER=(" + renumber + ")");
    // The order must follow the enum values, which start at 1: Md2 is 2 and picks pads[1]. A new
    // enum value needs its word at the matching place.
    const std::array<std::string_view, 3> pads = {"MD1", "MD2", "NINE"};
    const std::array<std::string_view, 3> matches = {"INTER", "UNION", "F1"};
    core::append_log_item(line, "PAD=" + std::string(pads[static_cast<std::size_t>(data.Pad) - 1]));
    core::append_log_item(line, "MATCH=" + std::string(matches[static_cast<std::size_t>(data.Match) - 1]));
    if (data.ManyToOne) core::append_log_item(line, "DUP");
    const std::array<std::string, 5> words = {"DI", "CODE", "OUTD", "OUTC", "NOMA"};
    // Each flag belongs to the word at the same position in the array above, so the two must
    // change together.
    const std::array<int, 5> flags = {input ? 1 : 0, input_labels ? 1 : 0, output ? 1 : 0, output_labels ? 1 : 0,
                                      data.PrintUnmatched ? 1 : 0};
    core::log_common_options(0, 0, 0, words, flags, static_cast<int>(words.size()));
    core::append_log_item(line, "VARS=" + one);
    core::append_log_item(line, "ADDVARS=" + two);
    core::log_statement();
    return true;
}

}  // namespace

void read_merge_dialog() {
    MergeModuleData& data = merge_module_data();
    Dialog dialog(kMergeDialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    // The three list fields share one browser handler, bound before the dialog is shown.
    for (int control : {kIdField, kFileOneField, kFileTwoField}) dialog.on(control, core::browse_dictionary_variables);
    // The callback holds the module block by reference, so accepted answers land in it directly
    // and need no copying afterwards.
    core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                              [&data](Dialog& box) { return take_answers(box, data); });
}

}  // namespace kalv::datamgmt
