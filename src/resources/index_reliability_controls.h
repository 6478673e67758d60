// The controls of INDEX_RELIABILITY's dialog 173.
#pragma once

namespace kalv::resources::index_reliability {

inline constexpr int kReliabilityDialog = 173;
inline constexpr int kCorrelationsBox = 1270;
inline constexpr int kCovariancesBox = 1159;
inline constexpr int kReverseField = 1130;
// Has a number of its own, unlike the -1 labels, because its text carries the analysis number.
inline constexpr int kAnalysisCaption = 1267;
// The six kinds follow the order of ReliabilityKindWords, but their numbers do not: Item, kind 2,
// is 1242, below Alpha's 1275.
inline constexpr int kAlphaRadio = 1275;
inline constexpr int kItemRadio = 1242;
inline constexpr int kCompositeRadio = 1276;
inline constexpr int kCriterionRadio = 1262;
inline constexpr int kStepwiseRadio = 1278;
inline constexpr int kScottRadio = 1279;
inline constexpr int kMinimumField = 1282;
inline constexpr int kCriterionField = 1274;
inline constexpr int kNameField = 1131;

}  // namespace kalv::resources::index_reliability
