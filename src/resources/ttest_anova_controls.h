// The controls of T-TEST's dialog 170 and ANOVA's dialog 171.
#pragma once

namespace kalv::resources::ttest {

inline constexpr int kTtestDialog = 170;
inline constexpr int kAnalysisCaption = 1267;
inline constexpr int kTabularBox = 1441;
inline constexpr int kMeanField = 1442;
// Optional, as its label in dialog 170 says; the two group value fields below start at "1" and "2"
// even while this one is empty.
inline constexpr int kGroupVariableField = 1443;
inline constexpr int kGroup1Field = 1444;
inline constexpr int kGroup2Field = 1445;

}  // namespace kalv::resources::ttest

namespace kalv::resources::anova {

inline constexpr int kAnovaDialog = 171;
inline constexpr int kLargestCodeField = 1447;
inline constexpr int kAnalysisCaption = 1267;
// Takes the dependent variables only; the independent ones go into the common kVariablesField of
// the same dialog.
inline constexpr int kDependentField = 1446;
inline constexpr int kDeleteMd1Box = 1319;
inline constexpr int kDeleteMd2Box = 1320;

}  // namespace kalv::resources::anova
