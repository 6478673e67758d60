// Data entry and corrections through the spreadsheet program: KALVDATA opens
// the workbook template and converts the CSV the user saved from it; FIXDICT
// and FIXDATA write a dictionary (and its data) as a correction CSV, open it,
// and read the corrected file back. All end in convert_excel_csv.
#pragma once

#include <string>
#include <string_view>

namespace kalv::datamgmt {

// The Command Screen's "Data Entry with Excel" button (also a bare KALVDATA line).
void run_kalvdata_command();

// FIXDICT and FIXDATA, from the Command Screen only.
void run_fixdict_fixdata_command();

// Opens `path` in the spreadsheet program and waits until it ends, printing
// the waiting text once it has started. False, reported with AbortFlag, when
// no spreadsheet program could be started.
bool wait_for_spreadsheet(const std::string& path, std::string_view hint);

}  // namespace kalv::datamgmt
