// The control numbers that command dialogs share: the rows most option
// dialogs have (variables, recode set, weight, REPVAR, repetition groups,
// dictionary listing) and the buttons handle_common_dialog_controls serves.
// A dialog that gives one of these numbers another meaning names its own
// constant instead. Commands bring them in with `using namespace core::controls;`.
#pragma once

namespace kalv::core::controls {

inline constexpr int kHelpButton = 1006;
inline constexpr int kFilterField = 1076;             // the Filter and Job Title dialog
inline constexpr int kVariablesField = 1129;          // VARS=
inline constexpr int kRepetitionField = 1131;         // REPETITION= group definition
inline constexpr int kDictionaryRadio = 1162;         // PRINT=DI
inline constexpr int kDictionaryLabelsRadio = 1166;   // PRINT=CODE
inline constexpr int kWeightField = 1187;             // WT=
inline constexpr int kRepvarField = 1188;             // REPVAR=
inline constexpr int kRecodeField = 1217;             // R=
inline constexpr int kCasewiseRadio = 1241;           // DELETE=CASES
inline constexpr int kPairwiseRadio = 1243;
inline constexpr int kFilterButton = 1263;            // Filter/Job Title, raw-data commands
inline constexpr int kJobTitleButton = 1283;          // Job Title, matrix commands
inline constexpr int kMatrixNumberField = 1559;
inline constexpr int kRepetitionExamplesButton = 1561;
inline constexpr int kUsePreviousRepetitionButton = 1640;
inline constexpr int kUsePreviousFilterButton = 1712;

}  // namespace kalv::core::controls
