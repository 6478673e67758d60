// The controls of MCA's dialog 167.
#pragma once

namespace kalv::resources::mca {

// The controls of this dialog run without a gap from 1740 to 1752, so a new one can take 1753.
inline constexpr int kMcaDialog = 167;
inline constexpr int kDependentField = 1740;
inline constexpr int kDeleteMd1Box = 1741;
inline constexpr int kDeleteMd2Box = 1742;
// The first three radios rise in the order of the TEST codes: 1 %MEAN, 2 CUTOFF, 3 %RATIO.
inline constexpr int kMeanRadio = 1743;
inline constexpr int kCutoffRadio = 1744;
inline constexpr int kRatioRadio = 1745;
inline constexpr int kMaxIterationsRadio = 1746;
inline constexpr int kIterationsField = 1747;
inline constexpr int kCriterionField = 1748;
inline constexpr int kMaxCodesField = 1749;
inline constexpr int kTablesBox = 1750;
inline constexpr int kTraceBox = 1751;
inline constexpr int kResidualsBox = 1752;

}  // namespace kalv::resources::mca
