// The controls of LISTDATA's dialog 165 and LISTDICT's dialog 142.
#pragma once

namespace kalv::resources::listdata {

inline constexpr int kListdataDialog = 165;
// The uniqueness check's box; the listdata:: qualifier tells it from the control kind CheckBox.
inline constexpr int kCheckBox = 1801;
// First, last and increment stand in the order of CASES=first,last,increment.
inline constexpr int kFirstCaseField = 1802;
inline constexpr int kLastCaseField = 1803;
inline constexpr int kIncrementField = 1804;
inline constexpr int kDoubleSpaceBox = 1805;
inline constexpr int kLeadingZerosBox = 1806;
inline constexpr int kRecodeDecimalsField = 1807;

inline constexpr int kListdictDialog = 142;
inline constexpr int kJobTitleField = 1808;
// LISTDICT's variables field is the common kVariablesField, so it has no constant here.
inline constexpr int kLabelsBox = 1166;

}  // namespace kalv::resources::listdata
