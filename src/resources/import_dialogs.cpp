#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/import_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 153: IMPORT. The data directory; the input file and its Browse button;
// the file type; for delimited text the separator, the quote character, the
// header rows, the width of numbers and the lengths of alphabetic variables.
constexpr ControlDefinition kImportControls[] = {
    {-1, Label, "Data directory:", ""},
    {kDataDirectoryLine, Label, "", ""},
    {-1, Label, "Input file", ""},
    {kFileNameField, Edit, "", ""},
    {kFileBrowseButton, Button, "Browse", ""},
    {-1, Label, "File Type", ""},
    {import_data::kDelimitedRadio, RadioButton, "CSV or txt", "1", 1},
    {import_data::kPortableRadio, RadioButton, "SPSS Portable", "", 1},
    {import_data::kLongNamesBox, CheckBox, "Use long names", ""},
    {-1, Label, "Value Separator", ""},
    {import_data::kCommaRadio, RadioButton, "Comma", "1", 2},
    {import_data::kSemicolonRadio, RadioButton, "Semicolon", "", 2},
    {import_data::kTabRadio, RadioButton, "Tab", "", 2},
    {-1, Label, "Quote Character", ""},
    {import_data::kQuoteField, Edit, "", "\""},
    {import_data::kNamesRowBox, CheckBox, "Names in first row", ""},
    {import_data::kDecimalsRowBox, CheckBox, "Decimals for display in second row", ""},
    {import_data::kSinglePrecisionRadio, RadioButton, "Single precision (Retain 7 significant digits, width 4)", "", 3},
    {import_data::kDoublePrecisionRadio, RadioButton, "Double precision (Retain 15 significant digits, width 8)", "1", 3},
    {-1, Label, "Alphabetic variable lengths (e.g.,V1:4,V5:12,...)", ""},
    {import_data::kAlphabeticLengthsField, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
};

constexpr DialogDefinition kImportDialogs[] = {
    {import_data::kImportDialog, "Import data file", kImportControls},
};

}  // namespace

std::span<const DialogDefinition> import_dialog_definitions() { return kImportDialogs; }

}  // namespace kalv::resources
