// The controls of COMPARE's dialog 181: the problem configuration's fields
// beside the target's.
#pragma once

namespace kalv::resources::compare {

inline constexpr int kCompareDialog = 181;
// Control numbers are unique only within a dialog: 1159 and 1160 (kWriteBox) are also
// common::kOutputRadio and common::kOutputLabelsRadio, so the namespace tells which meaning
// applies.
inline constexpr int kContractBox = 1159;
inline constexpr int kPlotField = 1383;
inline constexpr int kResidualMatrixField = 1372;
inline constexpr int kRotatedMatrixField = 1373;
inline constexpr int kWriteBox = 1160;
inline constexpr int kProblemNameField = 1384;
inline constexpr int kProblemRowsField = 1394;
inline constexpr int kProblemColumnsField = 1395;
inline constexpr int kProblemReflectField = 1378;
inline constexpr int kProblemCenterRadio = 1386;
inline constexpr int kProblemZeroRadio = 1387;
// Only the target's matrix number has a constant here; the problem's field uses the shared
// common::kMatrixNumberField, 1559.
inline constexpr int kTargetMatrixField = 1377;
inline constexpr int kTargetNameField = 1064;
inline constexpr int kTargetRowsField = 1371;
inline constexpr int kTargetColumnsField = 1375;
inline constexpr int kTargetReflectField = 1379;
inline constexpr int kTargetCenterRadio = 1388;
inline constexpr int kTargetZeroRadio = 1389;

}  // namespace kalv::resources::compare
