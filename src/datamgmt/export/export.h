// EXPORT: selected variables of the current data set (DICTIN, DATAIN) as a
// CSV file (CSV FILE), as fixed-format text (DATAOUT), or as fixed-format
// text with a SAS DATA step that reads it (SASRUN). The options come from
// dialog 198 only, also when the command line came from a run file.
#pragma once

#include "core/files/logical_files.h"
#include "platform/dialogs/dialog.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {

enum class ExportFormat { Csv, Fixed, Sas };

// The command's options and counters, kept for the session.
struct ExportModuleData {
    ExportFormat Format = ExportFormat::Csv;
    char Separator = ',';       // ',', ';' or TAB
    char QuoteCharacter = '"';
    bool NamesRow = false;      // "Put names in the first row"
    int RecodeNumber = 0;
    int DictionaryListing = 0;  // 0 none, 1 dictionary, 2 with value labels
    std::vector<int> VariableList;
    int VariableCount = 0;      // all variables when not positive
    long long RecordsWritten = 0;
    int RecordEnd = 0;          // the largest output location plus that variable's width
};

ExportModuleData& export_module_data();

// The EXPORT command entry.
void run_export_command();

// Shows dialog 198 and fills the module data; AbortFlag on cancel.
void read_export_options();

// The callback of the three format buttons of dialog 198.
void handle_export_dialog(platform::Dialog& dialog, int control, platform::DialogEvent event);

// The writers; each reads the cases of unit set `set` (laid out by EXPORT:
// numbers as 16-character text, text at its own width) to the end of the
// data, writes them to the open `output` (DATAOUT or CSV FILE) and counts
// them in RecordsWritten. AbortFlag on failure.
void write_fixed_export(int set, core::LogicalFile& output);
void write_sas_export(int set, core::LogicalFile& output);
void write_csv_export(int set, core::LogicalFile& output);

// Appends one field to a CSV line: a text value whole between quote
// characters, each quote character in it written twice; a number without its
// blanks. Fields after the first are preceded by the separator.
void append_csv_field(std::string& line, bool first, std::string_view value, bool text, char quote,
                      char separator);

// The SAS names of these variable names: up to the first blank or
// apostrophe, at most 8 characters of letters, digits and '_', not beginning
// with a digit, unique without regard to case.
std::vector<std::string> sas_names(const std::vector<std::string>& names);

}  // namespace kalv::datamgmt
