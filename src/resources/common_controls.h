// The controls that many dialogs share: the rows most option dialogs have
// (variables, recode set, weight, REPVAR, repetition groups, dictionary
// listing), the input and output dictionaries of the data-management
// commands, the file-name box and the buttons that
// handle_common_dialog_controls serves. A dialog that gives one of these
// numbers another meaning names that control in its own header.
#pragma once

namespace kalv::resources::common {

inline constexpr int kHelpButton = 1006;
inline constexpr int kFilterField = 1076;             // the Filter and Job Title dialog
inline constexpr int kDataDirectoryLine = 1114;       // file-name boxes, Assign Files, IMPORT
inline constexpr int kVariablesField = 1129;          // VARS=
inline constexpr int kRepetitionField = 1131;         // REPETITION= group definition
inline constexpr int kOutputRadio = 1159;             // output dictionary listed
inline constexpr int kOutputLabelsRadio = 1160;       // ... with value labels
inline constexpr int kDictionaryRadio = 1162;         // PRINT=DI, or the input dictionary listed
inline constexpr int kDictionaryLabelsRadio = 1166;   // PRINT=CODE
inline constexpr int kWeightField = 1187;             // WT=
inline constexpr int kRepvarField = 1188;             // REPVAR=
inline constexpr int kRecodeField = 1217;             // R=
inline constexpr int kCasewiseRadio = 1241;           // DELETE=CASES
inline constexpr int kPairwiseRadio = 1243;
inline constexpr int kFilterButton = 1263;            // Filter/Job Title, raw-data commands
inline constexpr int kJobTitleButton = 1283;          // Job Title, matrix commands
inline constexpr int kFileBrowseButton = 1549;        // file-name boxes
inline constexpr int kFileNameField = 1550;
inline constexpr int kMatrixNumberField = 1559;
inline constexpr int kRepetitionExamplesButton = 1561;
inline constexpr int kDoneButton = 1563;              // ends a dialog shown once per analysis
inline constexpr int kUsePreviousRepetitionButton = 1640;
inline constexpr int kNoDictionaryRadio = 1689;       // no (input) dictionary listed
inline constexpr int kNoOutputRadio = 1690;           // no output dictionary listed
inline constexpr int kUsePreviousFilterButton = 1712;

}  // namespace kalv::resources::common
