// KALVDATA: the workbook template opened in the spreadsheet program, then the
// CSV the user saved from it converted into a dictionary and a data file.
#include "core/dialogs/prompts.h"
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "datamgmt/import/import.h"
#include "datamgmt/import/spreadsheet_csv.h"
#include "datamgmt/spreadsheet/spreadsheet_commands.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"

#include <string>

namespace kalv::datamgmt {
namespace {

constexpr std::string_view kTemplateName = "KALVDATA.XLS";

// The template's path, or empty (cancelled) when the user gives up the search.
std::string find_template() {
    const std::string& program = core::session_state().ProgramDirectory;
    const std::string shipped_folder = program + "data/";
    for (const std::string& candidate : {shipped_folder + std::string(kTemplateName),
                                         core::session_settings().DataDirectory + std::string(kTemplateName),
                                         program + std::string(kTemplateName)}) {
        if (platform::file_exists(candidate)) return platform::resolve_existing_path(candidate);
    }
    std::string folder = shipped_folder;
    for (;;) {
        if (core::ask_file_name("Can't find the Kalvenstat Excel data entry template ",
                                "Enter the location of KALVDATA.XLS:", folder) != platform::kOk)
            return {};
        std::string answer(core::trim(folder));
        if (!platform::is_absolute_path(answer)) answer = core::session_settings().DataDirectory + answer;
        if (!answer.ends_with('/')) answer += '/';
        const std::string candidate = answer + std::string(kTemplateName);
        if (platform::file_exists(candidate)) return platform::resolve_existing_path(candidate);
    }
}

}  // namespace

void run_kalvdata_command() {
    const std::string workbook = find_template();
    if (workbook.empty()) {
        core::set_cancelled();
        return;
    }
    if (!wait_for_spreadsheet(workbook,
                              "(If Excel fails to start you may already have it open and need to close it to proceed.)"))
        return;

    std::string saved = "Copy of KALVDATA.CSV";
    if (core::ask_file_name("", "Enter the name of the .CSV file you saved:", saved) == platform::kCancel) {
        core::set_cancelled();
        return;
    }
    const std::string name(core::trim(saved));
    if (name.empty()) {
        core::set_abort_flag();
        return;
    }
    core::assign_file("EXCELDAT", name);
    core::assign_file("DICTOUT", import_output_name(name, "DIC"));
    core::assign_file("DATAOUT", import_output_name(name, "DAT"));
    if (core::aborted()) return;
    note_outputs_named_after_input();
    convert_excel_csv(0);
}

}  // namespace kalv::datamgmt
