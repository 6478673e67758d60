// The controls of CHANGE_RESPONSE's dialog 218.
#pragma once

namespace kalv::resources::change_response {

inline constexpr int kChangeResponseDialog = 218;
inline constexpr int kTable1Field = 1691;
inline constexpr int kTable2Field = 1692;
inline constexpr int kPatternField = 1693;
inline constexpr int kPrintAllBox = 1694;
// The three labels here have ids of their own, unlike the -1 static texts, so each can be told
// apart.
inline constexpr int kTimesLabel = 1064;
inline constexpr int kTimesField = 1122;
inline constexpr int kProjectionsLabel = 1065;
inline constexpr int kProjectionsField = 1131;
inline constexpr int kDichotomiesLabel = 1530;
// The dichotomy ids do not run in order: 1 is 1699, while 2 to 5 are 1695 to 1698. Adding to the
// first id therefore misses the others.
inline constexpr int kDichotomy1Field = 1699;
inline constexpr int kDichotomy2Field = 1695;
inline constexpr int kDichotomy3Field = 1696;
inline constexpr int kDichotomy4Field = 1697;
inline constexpr int kDichotomy5Field = 1698;

}  // namespace kalv::resources::change_response
