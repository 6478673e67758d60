#include "datamgmt/spreadsheet/spreadsheet_commands.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "platform/spreadsheet.h"

namespace kalv::datamgmt {

bool is_correction_file_start(std::string_view first_line) {
    std::string_view text = core::trim(first_line);
    const char separator = core::session_state().CsvDelimiter;
    while (!text.empty() && (text.back() == separator || text.back() == ',' || text.back() == ';' ||
                             text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text == kCorrectionFileInstruction;
}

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
