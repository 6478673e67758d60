/*
 * Exports the selected variables of a data set by asking for options in a dialog, laying the
 * variables out as text and passing the unit set to the writer of the chosen format.
 * run_export_command drives the sequence: the dialog fills the shared module data, getdic yields
 * the set, the output file is opened, lay_out fixes the columns, and a writer reads the cases and
 * counts records. The steps up to the writer are skipped once the abort flag is set. The clean-up
 * after them is not, so settings are restored and the file and set released on failure too. The
 * dialog callbacks and the writers communicate through the one object returned by
 * export_module_data.
 */
#include "datamgmt/export/export.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/export_controls.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::export_data;

// The controls only the CSV format uses.
constexpr std::array kCsvControls = {kCommaRadio, kSemicolonRadio, kTabRadio, kQuoteField, kNamesRowBox};

constexpr std::string_view kHelpTopic = "EXPORT";
// Longer variable lists are cut to this many characters before they are parsed.
constexpr std::size_t kMaxListText = 5000;
constexpr int kNumberTextWidth = 16;

// Puts a newly made dialog in its starting state. CSV is the format checked, so the CSV-only
// controls must start enabled; handle_export_dialog keeps the two in step from then on.
void open_dialog(Dialog& dialog) {
    dialog.set_checked(kNoDictionaryRadio, true);
    dialog.set_checked(kDictionaryRadio, false);
    dialog.set_checked(kDictionaryLabelsRadio, false);
    dialog.set_checked(kCsvRadio, true);
    dialog.set_checked(kFixedRadio, false);
    dialog.set_checked(kSasRadio, false);
    dialog.set_text(kQuoteField, "\"");
    for (int control : kCsvControls) dialog.enable(control, true);
    // Only a comma in the session state selects the comma button; any other delimiter there starts
    // with the semicolon, and a tab has to be picked by hand.
    const bool comma = core::session_state().CsvDelimiter == ',';
    dialog.set_checked(kCommaRadio, comma);
    dialog.set_checked(kSemicolonRadio, !comma);
    dialog.set_checked(kTabRadio, false);
    dialog.set_checked(kNamesRowBox, false);
    for (int control : {kCsvRadio, kFixedRadio, kSasRadio}) dialog.on(control, handle_export_dialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    dialog.on(kVariablesField, core::browse_dictionary_variables);
}

// Stores answers as it reads them, so the module data is complete only after a return of true. A
// refused field shows up as false, and the next attempt reads every answer again from the start.
bool take_dialog_answers(Dialog& dialog, ExportModuleData& data) {
    data.Format = dialog.checked(kFixedRadio) ? ExportFormat::Fixed
                  : dialog.checked(kSasRadio) ? ExportFormat::Sas
                                              : ExportFormat::Csv;
    // Read whatever the format is, because the names row of the fixed-format writer is joined with
    // this separator as well.
    if (dialog.checked(kCommaRadio)) data.Separator = ',';
    if (dialog.checked(kSemicolonRadio)) data.Separator = ';';
    if (dialog.checked(kTabRadio)) data.Separator = '\t';
    // A blank quote, or one equal to the separator, would give lines no
    // reader can split again.
    const std::string quote = dialog.text(kQuoteField);
    // An empty field counts as a blank quote. That is refused for CSV but accepted for the other
    // two formats, which write no quoted fields with it.
    const char quote_character = quote.empty() ? ' ' : quote.front();
    if (data.Format == ExportFormat::Csv && (quote_character == ' ' || quote_character == data.Separator))
        return core::refuse_field(dialog, kQuoteField);
    data.QuoteCharacter = quote_character;
    data.NamesRow = dialog.checked(kNamesRowBox);

    bool error = false;
    // Only the first four characters count, and blanks are trimmed after the cut.
    const std::string recode(core::trim(dialog.text(kRecodeField).substr(0, 4)));
    data.RecodeNumber = core::parse_variable_number(recode, error);
    if (error) return core::refuse_field(dialog, kRecodeField);
    data.DictionaryListing = core::listing_level(dialog.checked(kDictionaryRadio), dialog.checked(kDictionaryLabelsRadio));

    const std::string variables(core::trim(dialog.text(kVariablesField).substr(0, kMaxListText)));
    std::vector<int> list;
    const int count = core::parse_variable_list(list, variables, core::session_settings().MaxVariables, error);
    // Counts of 0 and -1 pass here; run_export_command later turns them into a request for all
    // variables.
    if (error || count < -1) return core::refuse_field(dialog, kVariablesField);
    data.VariableList = std::move(list);
    data.VariableCount = count;
    return true;
}

// CSV leaves the switch and shares the final return, so there is a text to return on every path.
std::string_view format_words(ExportFormat format) {
    switch (format) {
        case ExportFormat::Fixed: return "fixed-format file";
        case ExportFormat::Sas: return "SAS DATA step file";
        case ExportFormat::Csv: break;
    }
    return "CSV file";
}

// Numbers become 16-character text, text keeps its width; the record end
// follows from the frozen layout.
void lay_out(int set, ExportModuleData& data) {
    // Order matters: widths and types are changed first, then setdic settles the layout, and only
    // then are the output locations read. Text variables are skipped in the first loop, so their
    // width is untouched.
    core::UnitSetBlock& block = core::unit_set(set);
    for (int i = 1; i <= block.variable_count; ++i)
        if (block.variables.entry(i).output_type != core::kAlphabetic)
            core::updic(set, 0, kNumberTextWidth, -1, core::kCharacterReal, i);
    // 1E20 has no fixed-point form of 16 characters: asterisks would lose it.
    core::write_wide_reals_in_exponent_form(set);
    core::setdic(set);
    if (core::aborted()) return;
    data.RecordEnd = 0;
    int largest_loc = 0;
    // Finds the variable that lies furthest right instead of trusting the last one in the list.
    // With a number at 1 of width 16 and a text at 17 of width 5, RecordEnd is 17 + 5 = 22, one
    // past the last used column. It stays 0 for a set without variables.
    for (int i = 1; i <= block.variable_count; ++i) {
        const core::VariableEntry& entry = block.variables.entry(i);
        if (entry.output_loc >= largest_loc) {
            largest_loc = entry.output_loc;
            data.RecordEnd = entry.output_loc + entry.output_width;
        }
    }
}

// The numbers too wide for their 16 columns in fixed-point form, said in the
// listing and, in batch, on standard error: those written in exponent form,
// those that lost digits even so, and those lost (asterisks), which a reader
// of the file would otherwise meet only as changed or bad values.
void report_wide_numbers(const core::WideRealCounts& counts) {
    // The three counters are independent, so anything from no line to three lines can result; a
    // count of zero adds none.
    const std::string too_wide =
        " occurrences of numbers too wide for " + std::to_string(kNumberTextWidth) + " columns in fixed-point form";
    std::vector<std::string> lines;
    if (counts.exponent_form > 0)
        lines.push_back(std::to_string(counts.exponent_form) + too_wide + ", written in exponent form");
    if (counts.rounded > 0)
        lines.push_back(std::to_string(counts.rounded) + too_wide +
                        ", written in exponent form rounded to the digits that fit");
    if (counts.not_written > 0)
        lines.push_back(std::to_string(counts.not_written) + too_wide +
                        ", not finite and written as asterisks: their values are lost");
    for (const std::string& line : lines) {
        core::print_line("0" + line);
        if (core::session_state().BatchModeFlag) core::report_to_standard_error("EXPORT: " + line);
    }
}

}  // namespace

// Created at the first call and returned by reference. The options, the run and the writers all
// change this same object, so values from one export are still there when the next begins.
ExportModuleData& export_module_data() {
    static ExportModuleData data;
    return data;
}

// Runs when a format button is used. Merely moving the focus is ignored, as it chooses no format.
// Otherwise the CSV-only controls are enabled exactly when the button is the CSV one.
void handle_export_dialog(Dialog& dialog, int control, DialogEvent event) {
    if (event == DialogEvent::Focused) return;
    for (int csv : kCsvControls) dialog.enable(csv, control == kCsvRadio);
}

void read_export_options() {
    ExportModuleData& data = export_module_data();
    Dialog dialog(kExportDialog);
    open_dialog(dialog);
    core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::ShowAgain,
                              [&data](Dialog& box) { return take_dialog_answers(box, data); });
}

// Runs one export from dialog to closing count line. After the dialog there is no early return:
// later steps test the abort flag instead, so control always reaches the clean-up below.
void run_export_command() {
    ExportModuleData& data = export_module_data();
    // The closing line prints this counter even if no writer ran, so a count from an earlier
    // export must not remain.
    data.RecordsWritten = 0;
    read_export_options();
    if (core::aborted()) return;
    // A request for all variables is passed on as a negative upper bound: with a maximum of 500
    // the count becomes -500.
    if (data.VariableCount < 1) data.VariableCount = -core::session_settings().MaxVariables;

    core::print_command_header("EXPORT DATA");
    core::print_line("0Creating a " + std::string(format_words(data.Format)));
    if (data.Format != ExportFormat::Sas) core::assign_file("SASRUN", "");

    int set = 0;
    core::getdic(set, "IN  ", "110000O", data.DictionaryListing, data.VariableCount, data.VariableList,
                 core::kKeepMissingData, data.RecodeNumber);
    // Keeps that negative bound out of the closing line when the set could not be opened.
    if (core::aborted()) data.VariableCount = 0;
    const bool separators = core::session_settings().ThousandsSeparators;
    core::session_settings().ThousandsSeparators = false;
    core::LogicalFile output;
    if (!core::aborted()) {
        int record_length = core::kMaxRecordLength;
        int recfm = core::kTextRecords;
        // Fixed and SAS data share the DATAOUT file; the SAS writer opens its program file itself.
        core::open_logical_file(data.Format == ExportFormat::Csv ? "CSV FILE" : "DATAOUT", output, record_length,
                                recfm, core::kWriteMode | core::kHeldMode);
    }
    if (!core::aborted()) {
        core::print_run_conditions(0, data.RecodeNumber);
        lay_out(set, data);
    }
    if (!core::aborted()) {
        switch (data.Format) {
            case ExportFormat::Csv: write_csv_export(set, output); break;
            case ExportFormat::Fixed: write_fixed_export(set, output); break;
            case ExportFormat::Sas: write_sas_export(set, output); break;
        }
    }
    core::session_settings().ThousandsSeparators = separators;
    // A unit of 0 means no file was opened. After a failure the partly written file is deleted, so
    // that it cannot pass for a finished export.
    if (output.unit != 0) core::close_logical_file(output, core::aborted() ? "DELETE" : "KEEP");
    // The counts belong to the unit set, so they are fetched before end_data_pass ends its use. A
    // set of 0 means none was obtained and gives empty counts.
    const core::WideRealCounts wide = set != 0 ? core::wide_real_counts(set) : core::WideRealCounts{};
    if (set != 0) core::end_data_pass(set, 3);
    // The count line clears AbortFlag as every printed line does; a failure
    // before it still ends the command abnormally.
    const bool failed = core::aborted();
    core::print_line("0" + std::to_string(data.VariableCount) + " variables and " +
                     std::to_string(data.RecordsWritten) +
                     (data.Format == ExportFormat::Fixed ? " cases written" : " records written"));
    if (!failed) report_wide_numbers(wide);
    if (failed) core::set_abort_flag();
}

}  // namespace kalv::datamgmt
