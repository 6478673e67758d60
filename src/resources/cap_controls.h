// The controls of CAP's dialog 177.
#pragma once

namespace kalv::resources::cap {

inline constexpr int kCapDialog = 177;
inline constexpr int kCenterBox = 1289;
inline constexpr int kNormalizeBox = 1166;
inline constexpr int kPrincipalAxesBox = 1163;
inline constexpr int kVarimaxBox = 1167;
inline constexpr int kDegreesField = 1327;
// This field and the next name the two dimensions of the plane that is turned by kDegreesField.
inline constexpr int kFirstRotationField = 1328;
inline constexpr int kSecondRotationField = 1329;
inline constexpr int kAddField = 1332;
// Holds the dimension to move; the constant added to it is in kAddField.
inline constexpr int kTranslationField = 1331;
inline constexpr int kDistancesBox = 1162;
inline constexpr int kScalarsBox = 1164;
inline constexpr int kOrderBox = 1168;
inline constexpr int kPrintEachBox = 1326;
inline constexpr int kPlotEachBox = 1160;
inline constexpr int kWriteBox = 1330;
// Dialog 218 uses 1131 for another field, so an id identifies a control only together with its
// dialog.
inline constexpr int kOutputNumberField = 1131;

}  // namespace kalv::resources::cap
