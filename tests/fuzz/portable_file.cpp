// IMPORT's reader of SPSS portable files, then the dictionary and data file
// it wrote read back case by case. Input: one byte of options (bit 0 long
// names, bit 1 single precision), then the file.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "datamgmt/import/import.h"

#include <string>

KALV_FUZZ_TARGET(portable_file) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    if (size == 0) return;
    const int mode = data[0];
    // DATAIN names the file for the outputs' names; the reader takes the bytes.
    const std::string path = fuzz::scratch_directory() + "import.por";
    core::session_state().CurrentCommandName = "IMPORT";
    core::assign_file("DATAIN", path);
    core::assign_file("EXCELDAT", path);

    datamgmt::ImportModuleData& options = datamgmt::import_module_data();
    options = datamgmt::ImportModuleData{};
    options.DelimitedFile = false;
    options.PortableFile = true;
    options.LongNames = (mode & 1) != 0;
    options.RealWidth = (mode & 2) != 0 ? 4 : 8;
    datamgmt::import_portable_bytes(fuzz::as_text(data + 1, size - 1));
    if (core::aborted()) return;

    // What IMPORT wrote is read as any dictionary and data file are.
    core::reassign_unit_file("DICTOUT", "DICTIN");
    core::reassign_unit_file("DATAOUT", "DATAIN");
    if (core::aborted()) return;
    fuzz::read_every_case("110010D", 0);
}
