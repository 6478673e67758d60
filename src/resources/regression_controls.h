// The controls of REGRESSION's dialog 206.
#pragma once

namespace kalv::resources::regression {

inline constexpr int kRegressionDialog = 206;
inline constexpr int kDescriptionField = 1801;
inline constexpr int kCorrelationsBox = 1802;
inline constexpr int kCoefficientCovariancesBox = 1803;
inline constexpr int kMomentsBox = 1804;
inline constexpr int kMeansBox = 1805;
inline constexpr int kCrossProductsBox = 1806;
inline constexpr int kDurbinWatsonBox = 1807;
// A label with an id of its own instead of -1, because its text changes with the regression's
// number and code must be able to find it.
inline constexpr int kRegressionCaption = 1400;
inline constexpr int kDependentField = 1808;
inline constexpr int kZeroBox = 1809;
inline constexpr int kResidualsBox = 1810;
inline constexpr int kStepwiseBox = 1811;
// Each radio has its own pair of limits: Probability goes with 1814 and 1815, F-Level with 1816
// and 1817, enter before remove.
inline constexpr int kProbabilityRadio = 1812;
inline constexpr int kFLevelRadio = 1813;
inline constexpr int kProbabilityEnterField = 1814;
inline constexpr int kProbabilityRemoveField = 1815;
inline constexpr int kFEnterField = 1816;
inline constexpr int kFRemoveField = 1817;
inline constexpr int kForceField = 1818;

}  // namespace kalv::resources::regression
