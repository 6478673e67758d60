// The controls of the option dialogs of USTATS (161), CORRELATIONS (162),
// LIFETABLE (172), SCATTERPLOT (183) and ANOVAR (1189).
#pragma once

namespace kalv::resources::ustats {

inline constexpr int kUstatsDialog = 161;
inline constexpr int kGroupVariablesField = 1432;
inline constexpr int kDecimalsField = 1220;
inline constexpr int kZscoresBox = 1705;
inline constexpr int kSumBox = 1323;
inline constexpr int kMeanBox = 1231;
inline constexpr int kStdDevBox = 1322;
inline constexpr int kSkewBox = 1718;
inline constexpr int kKurtosisBox = 1719;
inline constexpr int kCofVarBox = 1721;
inline constexpr int kRangeBox = 1233;

}  // namespace kalv::resources::ustats

namespace kalv::resources::correlations {

inline constexpr int kCorrelationsDialog = 162;
inline constexpr int kRegressionBox = 1164;
inline constexpr int kPartWholeBox = 1169;
inline constexpr int kCovariancesBox = 1159;
inline constexpr int kPairedStatisticsBox = 1168;
inline constexpr int kPairedNBox = 1163;
inline constexpr int kCrossProductsBox = 1167;
inline constexpr int kPartialsBox = 1170;
inline constexpr int kLevelField = 1240;
// 1130 is also kYField of SCATTERPLOT, so the number identifies a control only together with its
// dialog.
inline constexpr int kMatrixField = 1130;
// Its caption, "Write to file", is the same as that of kCwriteBox, so only the number tells them
// apart: 1160 belongs to the correlation matrix, 1161 to the covariance matrix.
inline constexpr int kWriteBox = 1160;
inline constexpr int kCovarianceMatrixField = 1238;
inline constexpr int kCwriteBox = 1161;
// Shares radio group 2 with kCasewiseRadio and is the one that starts set.
inline constexpr int kPairwiseDeletionRadio = 1242;

}  // namespace kalv::resources::correlations

namespace kalv::resources::lifetable {

inline constexpr int kLifetableDialog = 172;
inline constexpr int kDurationVariableField = 1188;
inline constexpr int kDurationCodesField = 1272;
inline constexpr int kTerminationVariableField = 1189;
inline constexpr int kTerminationCodesField = 1132;
// LIFETABLE has its own number here, where USTATS, CORRELATIONS and ANOVAR use the common
// kRepvarField; code that reads this dialog has to ask for 1190.
inline constexpr int kLifetableRepvarField = 1190;
inline constexpr int kDataMatrixBox = 1270;
inline constexpr int kCategoryRatesBox = 1271;

}  // namespace kalv::resources::lifetable

namespace kalv::resources::scatterplot {

inline constexpr int kScatterplotDialog = 183;
// A label with a number of its own, unlike the -1 labels around it, so that code can address it;
// its text starts as "Plot 1".
inline constexpr int kPlotCaption = 1400;
inline constexpr int kLabelField = 1406;
inline constexpr int kXField = 1407;
inline constexpr int kYField = 1130;
// Each Y scale field is numbered one above its X counterpart: minimum 1070 and 1071, maximum 1062
// and 1063, increment 1064 and 1065.
inline constexpr int kXMinimumField = 1070;
inline constexpr int kXMaximumField = 1062;
inline constexpr int kXIncrementField = 1064;
inline constexpr int kYMinimumField = 1071;
inline constexpr int kYMaximumField = 1063;
inline constexpr int kYIncrementField = 1065;

}  // namespace kalv::resources::scatterplot

namespace kalv::resources::anovar {

// Dialog numbers and control numbers are separate: 1189 is also kTerminationVariableField of
// LIFETABLE.
inline constexpr int kAnovarDialog = 1189;
// Stands in radio group 1 where the other dialogs of this header have kDictionaryLabelsRadio.
inline constexpr int kLabelsRadio = 1626;         // "Dictionary with value labels" of this dialog

}  // namespace kalv::resources::anovar
