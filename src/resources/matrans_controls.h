// The controls of MATRANS's dialog 182.
#pragma once

namespace kalv::resources::matrans {

// Control numbers have meaning only together with the dialog: 1163 is kReverseRadio here but a
// check box in MINISSA's dialog 188.
inline constexpr int kMatransDialog = 182;
inline constexpr int kCasesField = 1393;
inline constexpr int kRowsField = 1394;
inline constexpr int kColumnsField = 1395;
inline constexpr int kInputMatrixBox = 1270;
inline constexpr int kOutputMatrixBox = 1162;
inline constexpr int kRectangularBox = 1367;
inline constexpr int kTitleField = 1069;
inline constexpr int kOutputNumberField = 1131;
inline constexpr int kWriteBox = 1160;
inline constexpr int kNoneRadio = 1260;
inline constexpr int kAbsoluteRadio = 1366;
inline constexpr int kDissimilarity1Radio = 1398;  // D=1-r/2
// The sign of r drops out: 0.5 and -0.5 both give D=0.5.
inline constexpr int kDissimilarity2Radio = 1399;  // D=1-abs(r)
inline constexpr int kDissimilarity3Radio = 1400;  // D=1-s
// Needs s of at most 1 for a real root; s=0.75 gives D=0.5.
inline constexpr int kDissimilarity4Radio = 1401;  // D=sqrt(1-s)
inline constexpr int kReverseRadio = 1163;
inline constexpr int kSquareRadio = 1368;
inline constexpr int kPositiveRadio = 1369;

}  // namespace kalv::resources::matrans
