// TRANSFORM: copies the selected variables of DICTIN/DATAIN to DICTOUT/DATAOUT
// with new storage types, widths, decimals and locations (a default output
// type and lines for particular variables). The new files become DICTIN and
// DATAIN.
#pragma once

#include "resources/transform_keywords.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {

// One variable named in a variable line, in the order given.
struct TransformSpecification {
    int number = 0;  // negative for a recode variable
    int width = 0;   // 0 keeps it
    int ndec = resources::kTransformKeepDecimals;
    char type = 'O';  // O keeps it
};

// The command's private block, kept for the session.
struct TransformModuleData {
    char DefaultType = 'O';
    int DefaultWidth = 0;  // 4 for I, 8 for F, else 0 (keep)
    int RecodeSet = 0;
    int InputListing = 0;   // 0 none, 1 DI, 2 CODE
    int OutputListing = 0;  // 0 none, 1 OUTD, 2 OUTC
};

TransformModuleData& transform_module_data();

// What the options ask for and, after GETDIC, the set that delivers it.
struct TransformRequest {
    std::vector<int> VariableList;  // ascending by absolute number
    int VariableCount = 0;          // below 1: all variables
    std::vector<TransformSpecification> Specifications;
    int Set = 0;
    std::vector<char> DictionaryTypes;  // per selected entry, as the new dictionary gives it
    int RecordLength = 0;
};

// The command entry.
void run_transform_command();

// Reads the options and variable lines (run file or dialog 187), prints the
// heading and takes DICTIN with GETDIC. AbortFlag on failure or cancel.
void read_transform_options(TransformRequest& request);

// Dialog 187, one page per variable line; AbortFlag on cancel.
void read_transform_dialog(TransformRequest& request);

// Why a variable line's WIDTH= or NDEC= (0 and kTransformKeepDecimals keep)
// cannot be written to a dictionary; empty when both fit its columns.
std::string transform_specification_refusal(int width, int ndec);

// The one variable statement: false when its list is empty or ALL.
bool add_transform_specification(TransformRequest& request, const std::vector<int>& variables, int width, int ndec,
                                 char type);

// Applies the default type and the variable lines to the set's output layout,
// lays the fields end to end and calls SETDIC. AbortFlag on failure.
void apply_transform_specs(TransformRequest& request);

// Writes DICTOUT from the set's dictionary copy; `out_of_order` tells that the
// numbers written do not ascend. AbortFlag on failure.
void write_transform_dictionary(const TransformRequest& request, bool& out_of_order);

}  // namespace kalv::datamgmt
