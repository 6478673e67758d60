#include "datamgmt/spreadsheet/spreadsheet_commands.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "platform/os/spreadsheet.h"

namespace kalv::datamgmt {

bool wait_for_spreadsheet(const std::string& path, std::string_view hint) {
    const bool ran = platform::edit_in_spreadsheet_program(path, core::session_state().CsvDelimiter, [&] {
        core::beep();
        core::print_line("0Waiting for Excel to finish...");
        core::print_line(" " + std::string(hint));
    });
    if (ran) return true;
    core::report_error("No spreadsheet program found (install LibreOffice Calc or set KALV_SPREADSHEET)");
    core::set_abort_flag();
    return false;
}

}  // namespace kalv::datamgmt
