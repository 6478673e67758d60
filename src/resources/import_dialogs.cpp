#include "resources/common_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 153: IMPORT. The data directory (1114); the input file (1550) and its
// Browse button; the file type; for delimited text the separator, the quote
// character (1184), the header rows, the width of numbers and the lengths of
// alphabetic variables (1186).
constexpr ControlDefinition kImportControls[] = {
    {-1, Label, "Data directory:", ""},
    {kDataDirectoryLine, Label, "", ""},
    {-1, Label, "Input file", ""},
    {kFileNameField, Edit, "", ""},
    {kFileBrowseButton, Button, "Browse", ""},
    {-1, Label, "File Type", ""},
    {1198, RadioButton, "CSV or txt", "1", 1},
    {1197, RadioButton, "SPSS Portable", "", 1},
    {1724, CheckBox, "Use long names", ""},
    {-1, Label, "Value Separator", ""},
    {1202, RadioButton, "Comma", "1", 2},
    {1203, RadioButton, "Semicolon", "", 2},
    {1591, RadioButton, "Tab", "", 2},
    {-1, Label, "Quote Character", ""},
    {1184, Edit, "", "\""},
    {1544, CheckBox, "Names in first row", ""},
    {1220, CheckBox, "Decimals for display in second row", ""},
    {1167, RadioButton, "Single precision (Retain 7 significant digits, width 4)", "", 3},
    {1247, RadioButton, "Double precision (Retain 15 significant digits, width 8)", "1", 3},
    {-1, Label, "Alphabetic variable lengths (e.g.,V1:4,V5:12,...)", ""},
    {1186, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr DialogDefinition kImportDialogs[] = {
    {153, "Import data file", kImportControls},
};

}  // namespace

std::span<const DialogDefinition> import_dialog_definitions() { return kImportDialogs; }

}  // namespace kalv::resources
