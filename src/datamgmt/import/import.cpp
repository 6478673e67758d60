/*
 * Runs the import command around the readers: it takes the options from a dialog, assigns the
 * input and output files, calls the delimited or the portable reader and makes the new files the
 * current ones. Options and counters travel through one module data object, whose counters are
 * zeroed before the dialog fills in the options. Failures travel through the session's abort flag,
 * tested after the dialog and again after the reader. The file assignments are noted before the
 * dialog opens and put back if the run aborts.
 */
#include "datamgmt/import/import.h"

#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/prompt_state.h"
#include "core/dialogs/prompts.h"
#include "core/files/file_assignment.h"
#include "core/dictionary/dictionary_records.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "datamgmt/import/text_lines.h"
#include "platform/os/files.h"
#include "resources/common_controls.h"
#include "resources/import_controls.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

namespace kalv::datamgmt {
namespace {

using platform::Dialog;
using platform::DialogEvent;
using namespace resources::common;
using namespace resources::import_data;

// The controls that only delimited text uses.
constexpr std::array kDelimitedControls = {kAlphabeticLengthsField, kCommaRadio, kSemicolonRadio, kTabRadio,
                                           kQuoteField,             kNamesRowBox, kDecimalsRowBox};

constexpr std::string_view kHelpTopic = "IMPORT";
constexpr std::string_view kCsvFilter = ".CSV";
constexpr std::string_view kPortableFilter = ".POR";
// The units IMPORT changes; an abnormal end gives them their files back.
constexpr std::array<std::string_view, 5> kChangedUnits = {"DICTIN", "DATAIN", "EXCELDAT", "DICTOUT",
                                                           "DATAOUT"};

// ---- dialog 153 ----

void open_dialog(Dialog& dialog) {
    core::prompt_state().ChosenFileFilter = core::choose_file_filter(kCsvFilter);
    dialog.set_text(kDataDirectoryLine, core::session_settings().DataDirectory);
    dialog.set_text(kQuoteField, "\"");
    // Any session delimiter other than a comma preselects the semicolon; the tab is left for the
    // user to choose.
    const bool comma = core::session_state().CsvDelimiter == ',';
    dialog.set_checked(kCommaRadio, comma);
    dialog.set_checked(kSemicolonRadio, !comma);
    dialog.set_checked(kTabRadio, false);
    // Has to agree with the file-type button set below: delimited text is the preset, so its
    // controls start enabled.
    for (int control : kDelimitedControls) dialog.enable(control, true);
    for (int control : {kLongNamesBox, kNamesRowBox, kDecimalsRowBox}) dialog.set_checked(control, false);
    dialog.set_checked(kDoublePrecisionRadio, true);
    dialog.set_checked(kSinglePrecisionRadio, false);
    dialog.set_checked(kDelimitedRadio, true);
    dialog.set_checked(kPortableRadio, false);
    dialog.on(kDelimitedRadio, handle_import_dialog);
    dialog.on(kPortableRadio, handle_import_dialog);
    dialog.on(kFileBrowseButton, core::handle_common_dialog_controls);
}

// The (variable, length) pairs of "V1:4,V5:12"; false when the text is no
// list of pairs or a length does not fit a dictionary field.
bool read_alphabetic_pairs(std::string_view text, ImportModuleData& data) {
    // A list of pairs comes back with a negative count of its entries: "V1:4,V5:12" gives 1, 4, 5,
    // 12 and -4, hence two pairs. The lengths sit at the odd indices, which is where the loop
    // below checks them.
    std::vector<int> list;
    bool error = false;
    const int count = core::parse_variable_list(list, text, core::session_settings().MaxVariables, error);
    if (error || count > 0 || count == -1) return false;  // no pairs, or ALL
    for (std::size_t i = 1; i < list.size(); i += 2)
        if (list[i] < 1 || list[i] > core::kMaxDictionaryWidth) return false;
    // Moved over only after the lengths have passed, so a refused text leaves the module data as
    // it was.
    data.VariableList = std::move(list);
    data.AlphabeticPairCount = -count / 2;
    return true;
}

// Stops at the first field it refuses. Answers taken before that stay in data until the next call
// overwrites them.
bool take_dialog_answers(Dialog& dialog, ImportModuleData& data) {
    data.DelimitedFile = dialog.checked(kDelimitedRadio);
    data.PortableFile = dialog.checked(kPortableRadio);
    data.LongNames = dialog.checked(kLongNamesBox);
    const std::string input(core::trim(dialog.text(kFileNameField)));
    if (input.empty() || input == "?") return core::refuse_field(dialog, kFileNameField);
    core::shared_text().FileNameText = input;

    if (dialog.checked(kCommaRadio)) data.Separator = ',';
    if (dialog.checked(kSemicolonRadio)) data.Separator = ';';
    if (dialog.checked(kTabRadio)) data.Separator = '\t';
    data.RealWidth = dialog.checked(kSinglePrecisionRadio) ? 4 : 8;
    const std::string quote = dialog.text(kQuoteField);
    // Only the first character counts; an empty field makes the quote character a blank.
    data.QuoteCharacter = quote.empty() ? ' ' : quote.front();

    // Cleared for either file type: the module data outlives the run, and text widths from an
    // earlier import would otherwise apply to this one.
    data.AlphabeticPairCount = 0;
    data.VariableList.clear();
    if (data.DelimitedFile) {
        data.NamesRow = dialog.checked(kNamesRowBox);
        const std::string lengths(core::trim(dialog.text(kAlphabeticLengthsField)));
        if (!lengths.empty() && !read_alphabetic_pairs(lengths, data))
            return core::refuse_field(dialog, kAlphabeticLengthsField);
        data.DecimalsRow = dialog.checked(kDecimalsRowBox);
    }
    return true;
}

// ---- file assignments ----

// The path a name stands for on disk, for telling two names of one file.
std::string file_identity(const std::string& name) {
    // weakly_canonical accepts a path whose last parts do not exist, as may be so for an output.
    // It resolves links and "..", so two spellings of one file compare equal; if it fails, the
    // name itself is compared.
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(platform::resolve_existing_path(name), error);
    return error ? name : resolved.string();
}

// A name as typed: without the data directory that assign_file puts in front.
std::string typed_name(const std::string& assigned) {
    const std::string& directory = core::session_settings().DataDirectory;
    // With "/data/" as data directory, "/data/a.csv" gives "a.csv", ready to be passed to
    // assign_file again; a name from elsewhere comes back unchanged.
    if (!directory.empty() && assigned.starts_with(directory)) return assigned.substr(directory.size());
    return assigned;
}

void assign_files(const ImportModuleData& data) {
    // DATAIN first: a file that does not exist is asked for again there.
    core::assign_file("DATAIN", core::shared_text().FileNameText);
    if (core::aborted()) return;
    // Takes the name DATAIN ended up with, which differs from the typed one if the file had to be
    // asked for again.
    core::assign_file("EXCELDAT", core::find_assigned_file("DATAIN"));
    // The portable reader assigns DICTOUT and DATAOUT itself.
    if (data.PortableFile) return;

    const std::string chosen = typed_name(core::find_assigned_file("DATAIN"));
    core::assign_file("DATAOUT", import_output_name(chosen, "DAT"));
    core::assign_file("DICTOUT", import_output_name(chosen, "DIC"));
    note_outputs_named_after_input();
    // Comes after both outputs are assigned, because it compares what the units name now. The
    // result can be dropped here, since a clash also sets the abort flag, which run_import_command
    // tests.
    refuse_output_as_input();
}

// files[i] belongs to kChangedUnits[i]; noting and restoring both rely on that order.
struct NotedAssignments {
    std::array<std::string, kChangedUnits.size()> files;
};

NotedAssignments note_assignments() {
    NotedAssignments noted;
    for (std::size_t i = 0; i < kChangedUnits.size(); ++i) noted.files[i] = core::find_assigned_file(kChangedUnits[i]);
    return noted;
}

void restore_assignments(const NotedAssignments& noted) {
    for (std::size_t i = 0; i < kChangedUnits.size(); ++i)
        core::assign_file(kChangedUnits[i], typed_name(noted.files[i]));
}

void print_summary(ImportModuleData& data) {
    core::print_command_files();
    // Without variables the record length is shown as 0 as well, whatever the module data still
    // holds.
    if (data.VariableCount == 0) data.RecordLength = 0;
    core::print_line("0" + std::to_string(data.VariableCount) + " variables and " +
                     std::to_string(data.RecordCount) + " records created; record length is " +
                     std::to_string(data.RecordLength) + "\\0" + std::to_string(data.MissingCount) +
                     " occurrences of missing data\\0" + std::to_string(data.BadValueCount) +
                     " occurrences of bad values");
}

}  // namespace

void note_outputs_named_after_input() {
    const std::string command(core::trim_right(core::session_state().CurrentCommandName));
    const std::string change =
        "move the file away or rename the input file: " + command + " names its outputs after its input file";
    for (std::string_view unit : {"DICTOUT", "DATAOUT"}) core::note_output_naming(unit, change);
}

// A clash arises when the input already has an output's extension: for survey.dat,
// import_output_name gives DATAOUT the name survey.dat too. Resolved paths are compared, so a
// different spelling does not hide it.
bool refuse_output_as_input() {
    const std::string read = file_identity(core::find_assigned_file("DATAIN"));
    for (std::string_view unit : {"DATAOUT", "DICTOUT"}) {
        const std::string output = core::find_assigned_file(unit);
        if (file_identity(output) == read) {
            core::report_error("Output file " + output + " is the input file");
            core::set_abort_flag();
            return true;
        }
    }
    return false;
}

ImportModuleData& import_module_data() {
    // Built on the first call and shared by the dialog, the readers and the summary; whatever a
    // run does not reset is still there in the next one.
    static ImportModuleData data;
    return data;
}

void handle_import_dialog(Dialog& dialog, int control, DialogEvent event) {
    if (event == DialogEvent::Focused) return;
    // Starts from everything disabled and the CSV filter; the branch for the chosen button then
    // changes only what differs.
    for (int delimited : kDelimitedControls) dialog.enable(delimited, false);
    core::prompt_state().ChosenFileFilter = core::choose_file_filter(kCsvFilter);
    if (control == kDelimitedRadio) {
        for (int delimited : kDelimitedControls) dialog.enable(delimited, true);
    } else if (control == kPortableRadio) {
        core::prompt_state().ChosenFileFilter = core::choose_file_filter(kPortableFilter);
    }
}

void read_import_options() {
    ImportModuleData& data = import_module_data();
    Dialog dialog(kImportDialog);
    open_dialog(dialog);
    // If the dialog is not accepted, no unit is assigned here.
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::ShowAgain,
                                   [&data](Dialog& box) { return take_dialog_answers(box, data); }))
        return;
    assign_files(data);
}

std::string import_output_name(std::string_view input, std::string_view extension) {
    std::string name(core::trim(input));
    const std::size_t slash = name.rfind('/');
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t size = name.size() - component;
    // The size is that of the last path component, so a point in a directory name is not taken for
    // an extension: "v.1/a" becomes "v.1/a.DAT". An extension of another length is kept: "a.json"
    // becomes "a.json.DAT".
    if (size < 4 || name[name.size() - 4] != '.') return name + "." + core::to_upper(extension);
    // The new extension takes the case of the old one, letter by letter.
    for (std::size_t i = 0; i < 3; ++i) {
        char& c = name[name.size() - 3 + i];
        // "survey.csv" with "DAT" gives "survey.dat", and "survey.Csv" gives "survey.Dat". A digit
        // in the old extension counts as upper case, and an extension shorter than three is filled
        // up with blanks.
        const bool lower = std::islower(static_cast<unsigned char>(c)) != 0;
        const auto letter = static_cast<unsigned char>(i < extension.size() ? extension[i] : ' ');
        c = static_cast<char>(lower ? std::tolower(letter) : std::toupper(letter));
    }
    return name;
}

void run_import_command() {
    ImportModuleData& data = import_module_data();
    data.AlphabeticPairCount = 0;
    data.MissingCount = 0;
    data.RecordCount = 0;
    data.BadValueCount = 0;
    data.SpreadsheetFlag = false;
    data.VariableCount = 0;
    data.RecordLength = 0;
    // Has to be done before read_import_options, which reassigns these units.
    const NotedAssignments noted = note_assignments();

    read_import_options();
    if (core::aborted()) {
        // The abort may have come after some of the units were already assigned, for instance when
        // an output turned out to be the input file.
        restore_assignments(noted);
        return;
    }
    core::print_command_header("IMPORT FILES");
    core::print_line(data.PortableFile ? "0Creating a Kalvenstat dataset from an SPSS portable file."
                                       : "0Creating a Kalvenstat dataset from a CSV file.");
    if (data.PortableFile) {
        import_portable_file();
    } else {
        import_delimited_text();
    }
    // SpreadsheetFlag is set when the delimited reader handed the file to the spreadsheet
    // converter; this summary is then left out.
    if (!core::aborted() && !data.SpreadsheetFlag) print_summary(data);
    core::reassign_unit_file("DICTOUT", "DICTIN");
    core::reassign_unit_file("DATAOUT", "DATAIN");
    // Has to come last: the two calls above reassign DICTIN and DATAIN even after an abort, and
    // only then can the noted names be put back.
    if (core::aborted()) restore_assignments(noted);
}

}  // namespace kalv::datamgmt
