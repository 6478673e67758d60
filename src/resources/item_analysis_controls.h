// The controls of ITEM_ANALYSIS's dialog 168.
#pragma once

namespace kalv::resources::item_analysis {

inline constexpr int kItemDialog = 168;
inline constexpr int kVariablesLabel = 1063;
inline constexpr int kIdField = 1265;
inline constexpr int kRepvarLabel = 1207;
inline constexpr int kRespondentBox = 1264;

}  // namespace kalv::resources::item_analysis
