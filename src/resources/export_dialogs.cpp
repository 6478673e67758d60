/*
 * Describes the EXPORT dialog as constant data and hands it out through one function. A table of
 * control rows feeds a one-row dialog table, and callers get a span over the latter. Nothing here
 * reads or checks what the user enters.
 */
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/export_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 198: EXPORT. The variables, the file type, the CSV separator and quote
// character, the names row, the recode set and the dictionary listing.
constexpr ControlDefinition kExportControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5,R5 or ALL or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "File Type", ""},
    {export_data::kCsvRadio, RadioButton, "CSV", "1", 1},
    {export_data::kFixedRadio, RadioButton, "Fixed", "", 1},
    {export_data::kSasRadio, RadioButton, "SAS", "", 1},
    {-1, Label, "Value Separator", ""},
    {export_data::kCommaRadio, RadioButton, "Comma", "1", 2},
    {export_data::kSemicolonRadio, RadioButton, "Semicolon", "", 2},
    {export_data::kTabRadio, RadioButton, "Tab", "", 2},
    {-1, Label, "Quote Character", ""},
    {export_data::kQuoteField, Edit, "", "\""},
    {export_data::kNamesRowBox, CheckBox, "Put names in the first row", ""},
    {-1, Label, "Use", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Display", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 3},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 3},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 3},
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

// Radio groups 1 to 3 start at CSV, Comma and No dictionary, the rows whose initial value is "1".
// The quote field starts with a single double-quote character, written escaped in the table.
constexpr DialogDefinition kExportDialogs[] = {
    {export_data::kExportDialog, "Export data file", kExportControls},
};

}  // namespace

// The span points at static data, so callers may keep it.
std::span<const DialogDefinition> export_dialog_definitions() { return kExportDialogs; }

}  // namespace kalv::resources
