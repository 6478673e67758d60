// The controls of DISCRIM's dialog 216.
#pragma once

namespace kalv::resources::discrim {

inline constexpr int kDiscrimDialog = 216;
// From here down the constants follow the order of their rows in kDiscrimControls. The numbers
// themselves do not ascend (1696, 1710, 1698), so a new control needs an id that no other control
// of the dialog uses, common ones included.
inline constexpr int kCompleteRadio = 1696;
inline constexpr int kForwardRadio = 1710;
inline constexpr int kBackwardRadio = 1698;
inline constexpr int kProbabilityRadio = 1069;
inline constexpr int kFLevelRadio = 1697;
inline constexpr int kAinField = 1700;
inline constexpr int kAoutField = 1276;
inline constexpr int kFinField = 1190;
inline constexpr int kFoutField = 1189;
inline constexpr int kTotalBox = 1615;
inline constexpr int kSscpBox = 1617;
inline constexpr int kMeansBox = 1527;
inline constexpr int kLevelField = 1240;
inline constexpr int kScoresBox = 1724;
inline constexpr int kEqualRadio = 1729;
inline constexpr int kProportionalRadio = 1730;

}  // namespace kalv::resources::discrim
