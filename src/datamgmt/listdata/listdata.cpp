// LISTDATA and LISTDICT: the entry, the option statement, the dictionary
// opening and the column layout.
#include "datamgmt/listdata/listdata.h"

#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "resources/listdata_keywords.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using namespace resources;

// GETDIC: names kept, each variable's stored type and layout.
constexpr std::string_view kGetdicFlags = "110000O";

bool is_listdict() { return core::trim(core::session_state().CurrentCommandName) == "LISTDICT"; }

void read_options_from_run_file(ListdataModuleData& data) {
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::OptionValues values;
    core::parse_option_statement(ListdataKeywordTable, values);
    // A cancelled statement or ended input becomes an abort, so callers need to test one flag.
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        core::set_abort_flag();
        return;
    }
    // The first slot of VARS holds the position of its first value and the slot after it the
    // count; CASES below is read the same way.
    const int vars = values.first_slot(kListdataVarsKeyword);
    data.VariableCount = values.slot(vars + 1);
    data.VariableList.clear();
    for (int i = 0; i < data.VariableCount; ++i) data.VariableList.push_back(values.variable_at(values.slot(vars) + i));

    const auto word = [&values](int w) { return values.slot(values.first_slot(kListdataPrintKeyword) + w) != 0; };
    data.ListDictionary = word(0);
    data.ListLabels = word(1);
    data.DoubleSpaced = word(2);
    data.LeadingZeros = word(3);

    const int cases = values.first_slot(kListdataCasesKeyword);
    const int given = values.slot(cases + 1);
    // Values not given fall back to the first case 1, kListdataDefaultLastCase and step 1. The
    // last case is never below the first: 50,10 becomes 50 to 50. A first case of 0 or less
    // becomes 0, which makes run_listdata_command skip the data.
    const auto item = [&](int i, int fallback) { return i < given ? values.integer_at(values.slot(cases) + i) : fallback; };
    data.FirstCase = std::max(item(0, 1), 0);
    data.LastCase = std::max(item(1, kListdataDefaultLastCase), data.FirstCase);
    data.Increment = std::max(item(2, 1), 1);

    data.RecodeSetNumber = values.integer_at(values.slot(values.first_slot(kListdataRecodeKeyword)));
    data.CheckAlphas = values.slot(values.first_slot(kListdataCheckKeyword)) != 0;
    // Capped above only; a negative value passes through and tells open_dictionary to leave the
    // decimals alone.
    data.RecodeDecimals =
        std::min(values.integer_at(values.slot(values.first_slot(kListdataRdecKeyword))), kListdataMaxRecodeDecimals);
}

// GETDIC for the selection, then the column layout; AbortFlag on failure.
void open_dictionary(ListdataModuleData& data) {
    // Without a selection the count passed to getdic is minus MaxVariables. The count used for the
    // layout is taken from `data` after the call.
    const int everything = -core::session_settings().MaxVariables;
    if (data.VariableCount < 1) data.VariableCount = everything;
    core::getdic(data.UnitSet, "IN  ", kGetdicFlags, data.ListingLevel, data.VariableCount, data.VariableList,
                 core::kKeepMissingData, data.RecodeSetNumber);
    if (core::aborted()) return;

    core::VariableTable& table = core::unit_set(data.UnitSet).variables;
    const int count = data.VariableCount;
    std::vector<std::string> names(table.names.begin(),
                                   table.names.begin() + std::min<std::ptrdiff_t>(count, std::ssize(table.names)));
    data.LabelWidth = std::max(core::find_longest_label_word(names), 4);
    // Applies to entries with a negative number and comes before the column layout, whose widths
    // depend on the decimals.
    if (data.RecodeDecimals >= 0) {
        for (int i = 1; i <= count; ++i)
            if (table.entry(i).number < 0) core::updic(data.UnitSet, 0, 0, data.RecodeDecimals, 'X', i);
        if (core::aborted()) return;
    }
    data.Columns = set_listing_column_widths(table, count, data.LabelWidth, kListdataLargestColumn);
    // CHECK's look at the alphabetic values and each further group of
    // variables read the cases again, from a pipe too.
    core::keep_cases_for_replay(data.UnitSet);
    core::setdic(data.UnitSet);
}

}  // namespace

// One object for the whole process, so values outlive a command; run_listdata_command resets
// UnitSet and the option reader clears VariableList for that reason.
ListdataModuleData& listdata_module_data() {
    static ListdataModuleData data;
    return data;
}

// Returns the printed widths and also rewrites the output types and widths in `table`. It must run
// once per opened dictionary: a character real of width 6 with 2 decimals gets 9 columns, and a
// second call would start from 9 and give 12, within the limits. `label_width` must not exceed
// `largest_width`, or the clamp is undefined.
std::vector<int> set_listing_column_widths(core::VariableTable& table, int count, int label_width,
                                           int largest_width) {
    const bool separators = core::session_settings().ThousandsSeparators;
    std::vector<int> columns;
    for (int i = 1; i <= count; ++i) {
        core::VariableEntry& entry = table.entry(i);
        const int w = entry.output_width;
        const int d = std::max(entry.output_ndec, 0);
        int column = w;
        if (entry.output_type != core::kAlphabetic) {
            switch (entry.output_type) {
                case core::kCharacterInteger:
                    // Adds room for the commas: width 6 without decimals gives 2 + 5 = 7, enough
                    // for 123,456. When no integer digits remain, the decimals alone set the
                    // width.
                    if (separators) column = (w - d + 2) / 3 + (w - d < 1 ? d : w - 1);
                    break;
                // Two bytes give 7 columns and four give 11, enough for -32768 and -2147483648.
                case core::kBinaryInteger: column = 2 * w + 3; break;
                case core::kBinaryReal: column = 10; break;
                default: break;
            }
            // Room for the point and the decimals, plus the d digits: a binary real with 2
            // decimals takes 10 + 3 = 13 columns.
            if (d > 0) column += d + 1;
        }
        column = std::clamp(column, label_width, largest_width);
        columns.push_back(column);
        // Binary reals stay 8-byte values in the case. Other numbers become character reals as
        // wide as their column, and alphabetic values keep their type but take the column's width.
        if (entry.output_type == core::kBinaryReal) {
            entry.output_width = 8;
        } else {
            if (entry.output_type != core::kAlphabetic) entry.output_type = core::kCharacterReal;
            entry.output_width = column;
        }
    }
    return columns;
}

// The options come from the dialog or the run file, and one abort test serves both. The listing
// level must be settled before open_dictionary, which passes it to getdic.
void read_listdata_options() {
    ListdataModuleData& data = listdata_module_data();
    const bool listdict = is_listdict();
    data.LineWidth = std::min(core::session_settings().PageWidth - 1, kListdataLargestColumn);
    if (core::is_dialog_mode()) {
        read_listdata_dialog(listdict);
    } else {
        read_options_from_run_file(data);
    }
    if (core::aborted()) return;

    data.CarriageControl = data.DoubleSpaced ? '0' : ' ';
    data.ListingLevel = core::listing_level(data.ListDictionary, data.ListLabels);
    if (listdict) {
        // First case 0 keeps run_listdata_command from printing data, so LISTDICT ends with the
        // dictionary, listed at least at the level kListRecords.
        data.FirstCase = 0;
        data.LastCase = 0;
        data.ListingLevel = std::max(data.ListingLevel, core::kListRecords);
        core::print_command_header("DICTIONARY LISTING");
    } else {
        core::print_command_header("DATASET LISTING");
    }
    core::print_run_conditions(32767, data.RecodeSetNumber);
    open_dictionary(data);
}

void run_listdata_command() {
    ListdataModuleData& data = listdata_module_data();
    data.UnitSet = 0;
    read_listdata_options();
    if (core::aborted()) return;
    if (data.FirstCase > 0) {
        if (data.CheckAlphas) check_alpha_recode_uniqueness();
        // A reference to the session's own setting, switched off for LeadingZeros while the data
        // are printed. It is put back after an aborted listing too, or later commands would lose
        // their separators.
        bool& separators = core::session_settings().ThousandsSeparators;
        const bool saved = separators;
        if (data.LeadingZeros) separators = false;
        if (!core::aborted()) print_data_listing();
        separators = saved;
    }
    // Remembered across end_data_pass, which runs after a failure as well, and set again so that
    // the command still ends as failed.
    const bool failed = core::aborted();
    core::end_data_pass(data.UnitSet, 3);
    if (failed) core::set_abort_flag();
}

}  // namespace kalv::datamgmt
