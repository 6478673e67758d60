// IMPORT: a delimited text file (CSV or tab-separated), a saved copy of the
// spreadsheet data-entry template or an SPSS portable file becomes a
// dictionary and a data file, which then are the current DICTIN and DATAIN. The options come from dialog 153
// only, also when the command line came from a run file.
#pragma once

#include "platform/dialogs/dialog.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {

// The command's options and counters, kept for the session; the dialog is
// reset on every opening and every run counts only its own file.
struct ImportModuleData {
    bool DelimitedFile = true;   // "CSV or txt"
    bool PortableFile = false;   // "SPSS Portable"
    bool LongNames = false;      // "Use long names" (portable files)
    char Separator = ',';        // ',', ';' or TAB
    int RealWidth = 8;           // 8 double, 4 single precision
    char QuoteCharacter = '"';
    bool NamesRow = false;       // "Names in first row"
    bool DecimalsRow = false;    // "Decimals for display in second row"
    int AlphabeticPairCount = 0;
    std::vector<int> VariableList;  // the alphabetic pairs: variable, length, ...
    int VariableCount = 0;
    long long RecordCount = 0;
    int RecordLength = 0;
    long long MissingCount = 0;  // empty fields
    long long BadValueCount = 0;  // fields that could not be converted
    bool SpreadsheetFlag = false;  // the file went to the spreadsheet converter
};

ImportModuleData& import_module_data();

// The IMPORT command entry.
void run_import_command();

// Shows dialog 153, fills the module data and assigns the input (EXCELDAT,
// DATAIN) and output (DICTOUT, DATAOUT) files; AbortFlag on cancel or failure.
void read_import_options();

// The callback of the two file-type buttons of dialog 153.
void handle_import_dialog(platform::Dialog& dialog, int control, platform::DialogEvent event);

// The output file of an input file: in the last path component a
// three-character extension is replaced, keeping the old one's case, else
// "." and the extension are appended.
std::string import_output_name(std::string_view input, std::string_view extension);
// After DICTOUT and DATAOUT were given import_output_name's names: an output
// that exists is avoided by moving it or by another input name, since the
// run file names neither unit.
void note_outputs_named_after_input();

// Reports "Output file ... is the input file" and sets AbortFlag when DATAOUT
// or DICTOUT names the file of DATAIN; true then.
bool refuse_output_as_input();

// Reads DATAIN as an SPSS portable file, assigns DICTOUT and DATAOUT to its
// name in the data directory and writes them. AbortFlag on failure.
void import_portable_file();
// The same for the portable file's bytes, read already (DATAIN still names
// the file, for the outputs' names).
void import_portable_bytes(std::string_view bytes);

// Reads DATAIN as delimited text and writes DICTOUT and DATAOUT; a saved
// template goes to convert_excel_csv. AbortFlag on failure.
void import_delimited_text();

}  // namespace kalv::datamgmt
