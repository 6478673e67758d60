// IMPORT's delimited text (CSV or tab-separated) and the saved spreadsheet
// template it hands to the CSV converter, then the dictionary and data file
// written read back case by case. Input: one byte of options, then the file.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "datamgmt/import/import.h"

#include <string>

KALV_FUZZ_TARGET(import_text) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    if (size == 0) return;
    const int mode = data[0];
    const std::string path = fuzz::write_scratch_file("import.csv", fuzz::as_text(data + 1, size - 1));
    core::session_state().CurrentCommandName = (mode & 0x80) != 0 ? "FIXDICT" : "IMPORT";
    core::assign_file("DATAIN", path);
    core::assign_file("EXCELDAT", path);
    core::assign_file("DICTOUT", fuzz::scratch_directory() + "import.dic");
    core::assign_file("DATAOUT", fuzz::scratch_directory() + "import.dat");

    datamgmt::ImportModuleData& options = datamgmt::import_module_data();
    options = datamgmt::ImportModuleData{};
    constexpr char kSeparators[] = {',', ';', '\t', ','};
    options.Separator = kSeparators[mode & 3];
    options.NamesRow = (mode & 4) != 0;
    options.DecimalsRow = (mode & 8) != 0;
    options.RealWidth = (mode & 16) != 0 ? 4 : 8;
    options.QuoteCharacter = (mode & 32) != 0 ? '\'' : '"';
    if ((mode & 64) != 0) {
        options.VariableList = {2, 12};  // variable 2 as text of 12 characters
        options.AlphabeticPairCount = 1;
    }
    datamgmt::import_delimited_text();
    if (core::aborted()) return;

    // What IMPORT wrote is read as any dictionary and data file are.
    // (The template's converter hands them on itself; FIXDICT writes no data.)
    if ((mode & 0x80) != 0) return;
    if (!options.SpreadsheetFlag) {
        core::reassign_unit_file("DICTOUT", "DICTIN");
        core::reassign_unit_file("DATAOUT", "DATAIN");
        if (core::aborted()) return;
    }
    fuzz::read_every_case("110010D", 0);
}
