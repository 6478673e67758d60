// The controls of MANOVA's dialogs: 190 the general options and one factor,
// 191 one test.
#pragma once

namespace kalv::resources::manova {

inline constexpr int kFactorDialog = 190;
inline constexpr int kCovariatesField = 1474;
inline constexpr int kDesignField = 1473;
inline constexpr int kReorderField = 1130;
inline constexpr int kWithinBox = 1164;
inline constexpr int kAugmentField = 1472;
inline constexpr int kManovaNoDictionaryRadio = 1614;  // its own number for "No dictionary"
inline constexpr int kBasisBox = 1159;
inline constexpr int kMeansBox = 1167;
inline constexpr int kFactorGroup = 1475;
inline constexpr int kFactorField = 1468;
inline constexpr int kMaximumCodeField = 1253;
inline constexpr int kContrastMatrixField = 1189;
inline constexpr int kNominalRadio = 1304;
inline constexpr int kHelmertRadio = 1242;

inline constexpr int kTestDialog = 191;
inline constexpr int kTestGroup = 1419;
inline constexpr int kNameField = 1472;
inline constexpr int kDegreesField = 1062;

}  // namespace kalv::resources::manova
