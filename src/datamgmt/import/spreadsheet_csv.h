// The spreadsheet CSV layout: the data-entry template saved as CSV, and the
// correction files of FIXDICT and FIXDATA. Fields are separated by the CSV
// delimiter and may be quoted; field 1 of each line is its row label:
//
//   line 1      anything (the instructions; a saved template's begins "To Save")
//   VARI...     variable numbers (V optional); the list ends at the first
//               empty or non-numeric field
//   NAME        names          TYPE   type letters (A, C; anything else F)
//   MD1, MD2    missing-data codes     NDEC   decimals for display
//   WIDTH       field widths of A and C variables (24 when missing)
//   LOC         optional: FIXDICT takes each variable's location from it (a
//               blank or unreadable field: the running location); others skip it
//   LABELS      optional: a labels string ("1=Young,2=Old") per variable
//   then        one case per line, one value per variable; a line without a
//               value ends the data
//
// convert_excel_csv turns such a file (EXCELDAT) into a dictionary (DICTOUT)
// and, unless the command is FIXDICT, a data file (DATAOUT), and makes them
// the current DICTIN and DATAIN.
#pragma once

#include "core/text/text_utils.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {

// One variable of the template.
struct SpreadsheetVariable {
    int number = 0;
    std::string name;
    char type = 'F';
    int md1 = 0;
    int md2 = 0;
    int ndec = 0;
    int width = 8;
    int loc = 0;  // in the data record, from 1
};

// True for the first line of a saved template ("To Save", quoted or not).
bool is_spreadsheet_csv(std::string_view first_line);

// Converts EXCELDAT; the dictionary's header declares `header_record_length`
// (0, or the record length of the dictionary FIXDICT and FIXDATA correct).
// AbortFlag on failure, with nothing handed on.
void convert_excel_csv(int header_record_length);

// Fills the data record from one data line split into `fields` (field 1 is
// the row label): numbers as 8-byte reals, A text cut or blank-padded, C text
// right-justified. An empty or missing value (a short line) and an
// unreadable number count in `missing`; numbers then take the MD1 code.
void convert_spreadsheet_row(std::string& line, const std::vector<core::DelimitedField>& fields,
                             const std::vector<SpreadsheetVariable>& variables, std::string& record,
                             long long& missing);

}  // namespace kalv::datamgmt
