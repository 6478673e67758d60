#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;

// One array of controls per dialog, named after what the dialog is for.

// 157: the pause when a screen page of the output window is full.
constexpr ControlDefinition kMoreControls[] = {
    {1005, Label, "Page full", ""},
    {1, Button, "more", ""},
    {2, Button, "cancel", ""},
};

// 121: the filter and job title of a command that reads data; 1078 shows
// the error of the last filter typed. Fields show their captions.
constexpr ControlDefinition kFilterAndTitleControls[] = {
    {1076, Edit, "Filter, e.g., INCLUDE V1=1-5 (? to browse)", ""},
    {1075, Edit, "Job title", ""},
    {1078, Label, "", ""},
    {1712, Button, "Use previous", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "Help", ""},
};

// 122: the job title of a command that reads a matrix.
constexpr ControlDefinition kJobTitleControls[] = {
    {1075, Edit, "Job title", ""},
    {1, Button, "OK", ""},
};

// 123: the replacement prompt for an erroneous statement; 1005 holds the
// error message, 1004 the prompt.
constexpr ControlDefinition kErrorPromptControls[] = {
    {1005, Label, "", ""},
    {1004, Label, "", ""},
    {1081, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "Help", ""},
};

// 131: the replacement prompt without an error message.
constexpr ControlDefinition kOptionsPromptControls[] = {
    {1004, Label, "Enter options", ""},
    {1081, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "Help", ""},
};

// 162: the options of CORRELATIONS. Captions of fields are labels of their
// own (number -1), as the fields show only their text.
constexpr ControlDefinition kCorrelationsControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5,R5 or ALL or ? to browse", ""},
    {1129, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {1187, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {1188, Edit, "", ""},
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1166, RadioButton, "Dictionary with value labels", "", 1},
    {1164, CheckBox, "Regression coefficients", ""},
    {1169, CheckBox, "Part-Whole correlations", ""},
    {1159, CheckBox, "Covariance matrix", ""},
    {1168, CheckBox, "Paired statistics", ""},
    {1163, CheckBox, "Paired Ns", ""},
    {1167, CheckBox, "Cross-products", ""},
    {1170, CheckBox, "Partial correlations", ""},
    {-1, Label, "Correlations with probability level less than", ""},
    {1240, Edit, "", ""},
    {-1, Label, "Correlation Matrix", ""},
    {-1, Label, "Matrix number", ""},
    {1130, Edit, "", "1"},
    {1160, CheckBox, "Write to file", ""},
    {-1, Label, "Covariance Matrix (optional)", ""},
    {-1, Label, "Matrix number", ""},
    {1238, Edit, "", ""},
    {1161, CheckBox, "Write to file", ""},
    {1241, RadioButton, "Casewise deletion", "", 2},
    {1242, RadioButton, "Pairwise deletion", "1", 2},
    {1263, Button, "Filter/Job Title", ""},
    {1006, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 199: the file-name box with a label (1005) above the message (1006).
constexpr ControlDefinition kLabelledFileNameControls[] = {
    {1005, Label, "", ""},
    {1006, Label, "Enter a new file name or CANCEL", ""},
    {1114, Label, "", ""},
    {1550, Edit, "", ""},
    {1549, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 208: the file-name box without a label.
constexpr ControlDefinition kFileNameControls[] = {
    {1006, Label, "Enter a new file name or CANCEL", ""},
    {1114, Label, "", ""},
    {1550, Edit, "", ""},
    {1549, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 138: shown by Help in the replacement prompt of an option statement.
constexpr ControlDefinition kKeywordErrorControls[] = {
    {1001, Label,
     "One or more keyword errors were detected in your last last control statement.  This may be "
     "because you mispelled a keyword, specified an undefined or inappropriate option, omitted a "
     "required keyword, or committed a syntax error.",
     ""},
    {1002, Label,
     "To  correct these errors, enter new keywords or delete them and press RETURN to ignore the "
     "keywords flagged as errors.  If you CANCEL, control will return to the command prompt screen "
     "and a new Kalvenstat command may be issued.",
     ""},
    {1003, Label,
     "If a syntax error has occurred, you must re-enter ALL keywords which appear on the current "
     "line in the dialog box.",
     ""},
    {1, Button, "OK", ""},
};

// 139: PROBABILITY, a calculator of tail probabilities; 1069 shows the result.
constexpr ControlDefinition kProbabilityControls[] = {
    {-1, Label, "Statistic", ""},
    {1122, RadioButton, "T", "1", 1},
    {1121, RadioButton, "F-test", "", 1},
    {1123, RadioButton, "Chi-square", "", 1},
    {1124, RadioButton, "Normal Z", "", 1},
    {-1, Label, "Value", ""},
    {1063, Edit, "", ""},
    {-1, Label, "Degrees of Freedom", ""},
    {1125, Edit, "", ""},
    {-1, Label, "Degrees of Freedom for denominator of F", ""},
    {1061, Edit, "", ""},
    {-1, Label, "Estimated probability:", ""},
    {1069, Edit, "", ""},
    {1, Button, "QUIT", ""},
};

// 900: the open-file dialog behind every Browse button: the data directory
// (1114), the file type offered (1005) and the path, relative to the data
// directory (1550).
constexpr ControlDefinition kOpenFileControls[] = {
    {1114, Label, "", ""},
    {1005, Label, "", ""},
    {1550, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 209: RECODE statements typed one at a time: the set number (1562), the
// statement label (1075) and the statement (1564); DONE (1563) ends the
// command, "Label" (1567) explains labels.
constexpr ControlDefinition kRecodeStatementControls[] = {
    {1561, Label, "(Each new number after an END statement defines a new set of recode statements)",
     ""},
    {1562, Edit, "Recode Number", ""},
    {1075, Edit, "Label", ""},
    {1564, Edit, "Statement", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1563, Button, "DONE", ""},
    {1006, Button, "Help", ""},
    {1567, Button, "Label", ""},
};

// 210: a recode statement in error: the message (1565), the statement (1564)
// and its label (1075) to correct.
constexpr ControlDefinition kRecodeCorrectionControls[] = {
    {1565, Label, "", ""},
    {1075, Edit, "Label", ""},
    {1564, Edit, "Statement", ""},
    {1, Button, "OK", ""},
    {2, Button, "CANCEL", ""},
    {1006, Button, "Help", ""},
};

// 141: the sort variables of SORTDATA.
constexpr ControlDefinition kSortControls[] = {
    {-1, Label, "ID variables, e.g., V1-V3,V5 or ? to browse (max 20)", ""},
    {1129, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "Help", ""},
};

// 161: the options of USTATS. Labels of fields are static texts (-1).
constexpr ControlDefinition kUstatsControls[] = {
    {-1, Label, "Group variables", ""},
    {1432, Edit, "", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R5 or ALL or ? to browse", ""},
    {1129, Edit, "", "ALL"},
    {-1, Label, "Decimal places", ""},
    {1220, Edit, "", "3"},
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1166, RadioButton, "Dictionary with value labels", "", 1},
    {1705, CheckBox,
     "Z-scores (output RECODE statements to standardize the variables for ungrouped data)", ""},
    {1561, Button, "Repetition statement for ungrouped data (press for examples)", ""},
    {1131, Edit, "", ""},
    {1640, Button, "Use previous", ""},
    {-1, Label, "Repetition variable (ungrouped only)", ""},
    {1188, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {1187, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {-1, Label,
     "Statistics (Note: for ungrouped data all are printed plus Jacques-Bera test for normality)",
     ""},
    {1323, CheckBox, "Sum", ""},
    {1231, CheckBox, "Mean", ""},
    {1322, CheckBox, "StdDev", ""},
    {1718, CheckBox, "Skew", ""},
    {1719, CheckBox, "Kurt", ""},
    {1721, CheckBox, "CofVar", ""},
    {1233, CheckBox, "Range", ""},
    {1263, Button, "Filter/Job Title", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "HELP", ""},
};

// 117: the Command Screen. 1072 lists the commands, 1646 the run files,
// 1057 the print files; the buttons that leave the screen end it with
// their own exit codes.
constexpr ControlDefinition kCommandScreenControls[] = {
    {-1, Label, "Command", ""},
    {1072, Combo, "", ""},
    {-1, Label, "Run file", ""},
    {1646, Combo, "", ""},
    {1558, Button, "Browse", ""},
    {-1, Label, "Datafile directory:", ""},
    {1001, Edit, "", ""},
    {1135, Button, "Save", ""},
    {1045, Button, "Preferences", ""},
    {-1, Label, "Output", ""},
    {1054, RadioButton, "Screen", "1", 1},
    {1056, RadioButton, "File", "", 1},
    {1057, Combo, "", ""},
    {1058, CheckBox, "Append", ""},
    {1127, Button, "View/Print Output", ""},
    {1147, Button, "Data Entry with Excel", ""},
    {1148, Button, "What Statistic to use?", ""},
    {1154, Button, "Kalvenstat Manual", ""},
    {1172, Button, "Import Data", ""},
    {1102, Button, "About Kalvenstat/ Check for Updates", ""},
    {1006, Button, "&HELP", ""},
    {1, Button, "OK", ""},
    {1007, Button, "QUIT", ""},
};

// 213: About.
constexpr ControlDefinition kAboutControls[] = {
    {-1, Label,
     "Kalvenstat 0.1, statistical analysis and data management system for survey and research data.",
     ""},
    {-1, Label, "Written by the Kalvenstat developers.", ""},
    {1, Button, "OK", ""},
    {2, Button, "Support Kalvenstat/Check for Updates", ""},
};

// 115: Preferences. Fields hold integers in the least width; 1135 also
// stores the settings as the settings file.
constexpr ControlDefinition kPreferencesControls[] = {
    {-1, Label, "Datafile directory", ""},
    {1002, Edit, "", ""},
    {-1, Label, "Maximum number of variables", ""},
    {1025, Edit, "", ""},
    {-1, Label, "Maximum number of cases", ""},
    {1028, Edit, "", ""},
    {-1, Label, "Maximum matrix dimension", ""},
    {1031, Edit, "", ""},
    {-1, Label, "Lines per page", ""},
    {1029, Edit, "", ""},
    {-1, Label, "Columns per line", ""},
    {1033, Edit, "", ""},
    {1042, CheckBox, "Print command time", ""},
    {1043, CheckBox, "Overwrite files", ""},
    {1544, CheckBox, "Lower-case variable names", ""},
    {1045, CheckBox, "Page breaks", ""},
    {-1, Label, "Text colour", ""},
    {1027, Combo, "", ""},
    {-1, Label, "Background colour", ""},
    {1001, Combo, "", ""},
    {1135, CheckBox, "Make all settings the default except Overwrite", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1119, Button, "Help", ""},
};

// 136: the Help of Preferences.
constexpr ControlDefinition kPreferencesHelpControls[] = {
    {-1, Label, "Setting Global Parameters and Restrictions.", ""},
    {1, Button, "OK", ""},
};

// 211: the end of a command: its message (1580) and what to save.
constexpr ControlDefinition kTerminationControls[] = {
    {1580, Label, "", ""},
    {1578, CheckBox, "Save Runfile", ""},
    {1581, CheckBox, "Save output", ""},
    {1, Button, "OK", ""},
};

// 200-205: Assign Files with one to six rows, each a unit's label, its file
// field and Browse; 1072 names the command, 1114 shows the data directory.
// Dialog 200 also serves as the View File box.
constexpr ControlDefinition kAssignOneFileControls[] = {
    {1072, Label, "", ""},
    {1114, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignTwoFilesControls[] = {
    {1072, Label, "", ""},
    {1114, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignThreeFilesControls[] = {
    {1072, Label, "", ""},
    {1114, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1064, Label, "", ""},
    {1065, Edit, "", ""},
    {1548, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignFourFilesControls[] = {
    {1072, Label, "", ""},
    {1114, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1064, Label, "", ""},
    {1065, Edit, "", ""},
    {1548, Button, "Browse", ""},
    {1066, Label, "", ""},
    {1067, Edit, "", ""},
    {1551, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignFiveFilesControls[] = {
    {1072, Label, "", ""},
    {1114, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1064, Label, "", ""},
    {1065, Edit, "", ""},
    {1548, Button, "Browse", ""},
    {1066, Label, "", ""},
    {1067, Edit, "", ""},
    {1551, Button, "Browse", ""},
    {1070, Label, "", ""},
    {1069, Edit, "", ""},
    {1552, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

constexpr ControlDefinition kAssignSixFilesControls[] = {
    {1072, Label, "", ""},
    {1114, Label, "", ""},
    {1062, Label, "", ""},
    {1115, Edit, "", ""},
    {1540, Button, "Browse", ""},
    {1063, Label, "", ""},
    {1061, Edit, "", ""},
    {1547, Button, "Browse", ""},
    {1064, Label, "", ""},
    {1065, Edit, "", ""},
    {1548, Button, "Browse", ""},
    {1066, Label, "", ""},
    {1067, Edit, "", ""},
    {1551, Button, "Browse", ""},
    {1070, Label, "", ""},
    {1069, Edit, "", ""},
    {1552, Button, "Browse", ""},
    {1068, Label, "", ""},
    {1071, Edit, "", ""},
    {1553, Button, "Browse", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 178: the variables of a dictionary or matrix to pick for a variable field.
constexpr ControlDefinition kActiveDictionaryControls[] = {
    {1546, Label, "FILE NAME", ""},
    {1552, Label,
     "Select one or more variables by their numbers in the list, then press Add.",
     ""},
    {1544, List, "", ""},
    {1, Button, "Add", ""},
    {2, Button, "Cancel", ""},
};

// 1189: the options of ANOVAR. Labels of fields are static texts (-1).
constexpr ControlDefinition kAnovarControls[] = {
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {1129, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {1187, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {1188, Edit, "", ""},
    {1561, Button, "Repetition statement (press for examples)", ""},
    {1131, Edit, "", ""},
    {1640, Button, "Use previous", ""},
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1626, RadioButton, "Dictionary with value labels", "", 1},
    {1263, Button, "Filter/Job Title", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "HELP", ""},
};

// 172: the options of LIFETABLE. Labels of fields are static texts (-1).
constexpr ControlDefinition kLifetableControls[] = {
    {-1, Label, "Duration variable", ""},
    {1188, Edit, "", ""},
    {-1, Label, "Duration codes", ""},
    {1272, Edit, "", ""},
    {-1, Label, "Termination variable variable", ""},
    {1189, Edit, "", ""},
    {-1, Label, "Termination codes", ""},
    {1132, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {1187, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {1190, Edit, "", ""},
    {1270, CheckBox, "Data matrix", ""},
    {1271, CheckBox, "Termination category rates", ""},
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1166, RadioButton, "Dictionary with value labels", "", 1},
    {1263, Button, "Filter/Job Title", ""},
    {1006, Button, "HELP", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
};

// 183: one plot of SCATTERPLOT per showing. Labels of fields are static
// texts (-1); 1400 is the caption of the plot's group ("Plot n").
constexpr ControlDefinition kScatterplotControls[] = {
    {-1, Label, "Recode number", ""},
    {1217, Edit, "", ""},
    {1689, RadioButton, "No dictionary", "1", 1},
    {1162, RadioButton, "Dictionary", "", 1},
    {1166, RadioButton, "Dictionary with value labels", "", 1},
    {1263, Button, "Filter/Title", ""},
    {1400, Label, "Plot 1", ""},
    {-1, Label, "Plot label", ""},
    {1406, Edit, "", ""},
    {-1, Label, "X variables, e.g., V1,V3 or ? to browse", ""},
    {1407, Edit, "", ""},
    {-1, Label, "Y variables", ""},
    {1130, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {1187, Edit, "", ""},
    {-1, Label, "X scale: minimum", ""},
    {1070, Edit, "", ""},
    {-1, Label, "maximum", ""},
    {1062, Edit, "", ""},
    {-1, Label, "increment", ""},
    {1064, Edit, "", ""},
    {-1, Label, "Y scale: minimum", ""},
    {1071, Edit, "", ""},
    {-1, Label, "maximum", ""},
    {1063, Edit, "", ""},
    {-1, Label, "increment", ""},
    {1065, Edit, "", ""},
    {1, Button, "OK", ""},
    {2, Button, "Cancel", ""},
    {1006, Button, "HELP", ""},
    {1563, Button, "DONE", ""},
};

constexpr DialogDefinition kDialogs[] = {
    {121, "Filter and Job Title", kFilterAndTitleControls},
    {122, "Job Title", kJobTitleControls},
    {123, "ERROR", kErrorPromptControls},
    {131, "", kOptionsPromptControls},
    {138, "Keyword error", kKeywordErrorControls},
    {139, "Probability", kProbabilityControls},
    {141, "Sort Statement", kSortControls},
    {157, "More", kMoreControls},
    {161, "Univariate Statistics", kUstatsControls},
    {162, "Correlations", kCorrelationsControls},
    {172, "Life Table Analysis", kLifetableControls},
    {178, "ACTIVE DICTIONARY", kActiveDictionaryControls},
    {183, "Scatterplot", kScatterplotControls},
    {199, "File", kLabelledFileNameControls},
    {200, "Assign File", kAssignOneFileControls},
    {201, "Assign Files", kAssignTwoFilesControls},
    {202, "Assign Files", kAssignThreeFilesControls},
    {203, "Assign Files", kAssignFourFilesControls},
    {204, "Assign Files", kAssignFiveFilesControls},
    {205, "Assign Files", kAssignSixFilesControls},
    {208, "File", kFileNameControls},
    {209, "Recode statements", kRecodeStatementControls},
    {210, "Recode statement error", kRecodeCorrectionControls},
    {900, "ASSIGN FILES", kOpenFileControls},
    {1189, " Analysis of Variance-Repeated Measures (ANOVAR)", kAnovarControls},
    {115, "Global Parameters and Restrictions", kPreferencesControls},
    {117, "Command Screen", kCommandScreenControls},
    {136, "Setting Global Parameters and Restrictions.", kPreferencesHelpControls},
    {211, "Kalvenstat", kTerminationControls},
    {213, "About Kalvenstat", kAboutControls},
};

}  // namespace

// The sets kept in files of their own.
constexpr std::span<const DialogDefinition> (*kDialogSets[])() = {
    tables_dialog_definitions,
    regression_dialog_definitions,
    import_dialog_definitions,
    export_dialog_definitions,
    ttest_anova_dialog_definitions,
    quorvex_dialog_definitions,
    cluster_dialog_definitions,
    logit_linear_dialog_definitions,
    aggregation_merge_dialog_definitions,
    factor_analysis_dialog_definitions,
    search_dialog_definitions,
    manova_dialog_definitions,
    transform_dictionary_dialog_definitions,
    cancorr_dialog_definitions,
    matrans_dialog_definitions,
    cap_dialog_definitions,
    index_reliability_dialog_definitions,
    item_analysis_dialog_definitions,
    listdata_dialog_definitions,
    wildcode_dialog_definitions,
    concheck_dialog_definitions,
    minissa_dialog_definitions,
    mca_dialog_definitions,
    change_response_dialog_definitions,
    monanova_dialog_definitions,
    compare_dialog_definitions,
    mna_dialog_definitions,
    discrim_dialog_definitions,
};

const DialogDefinition* find_dialog_definition(int number) {
    for (const DialogDefinition& dialog : kDialogs) {
        if (dialog.number == number) return &dialog;
    }
    for (const auto& set : kDialogSets) {
        for (const DialogDefinition& dialog : set()) {
            if (dialog.number == number) return &dialog;
        }
    }
    return nullptr;
}

}  // namespace kalv::resources
