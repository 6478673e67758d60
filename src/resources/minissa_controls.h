// The controls of MINISSA's dialog 188.
#pragma once

namespace kalv::resources::minissa {

// Some numbers recur in MATRANS's dialog 182, such as 1131, 1160 and 1270, so a control is
// identified by dialog and number together.
inline constexpr int kMinissaDialog = 188;
inline constexpr int kAddptsMatrixField = 1441;
inline constexpr int kConfigMatrixField = 1238;
// Numbers do not follow the order on the screen: the minimum is 1254, the maximum 1252.
inline constexpr int kMinDimsField = 1254;
inline constexpr int kMaxDimsField = 1252;
inline constexpr int kMaxTiesField = 1253;
inline constexpr int kMissingCodeField = 1451;
inline constexpr int kSimilaritiesRadio = 1350;
inline constexpr int kDissimilaritiesRadio = 1351;
inline constexpr int kEuclideanRadio = 1349;
inline constexpr int kCityBlockRadio = 1348;
inline constexpr int kGuttmanRadio = 1585;
inline constexpr int kKruskalRadio = 1446;
inline constexpr int kGlobalRadio = 1444;
inline constexpr int kLocalRadio = 1445;
// The ties radios go up in steps of two, 1453, 1455, 1457, so the choice has to be found by
// comparing names, not by counting from the first.
inline constexpr int kEqualTiesRadio = 1453;
inline constexpr int kLargeTiesRadio = 1455;
inline constexpr int kSmallTiesRadio = 1457;
inline constexpr int kTieValueField = 1452;
inline constexpr int kInputMatrixBox = 1270;
inline constexpr int kDistanceMatrixBox = 1163;
inline constexpr int kInputConfigBox = 1164;
inline constexpr int kOutputMatrixField = 1131;
inline constexpr int kWriteBox = 1160;
inline constexpr int kTitleField = 1070;

}  // namespace kalv::resources::minissa
