// The controls of TABLES's dialog 175.
#pragma once

namespace kalv::resources::tables {

inline constexpr int kTablesDialog = 175;
inline constexpr int kNewPageBox = 1318;
// 1267 is also the analysis caption in dialogs 170 and 171, so a number identifies a control only
// together with its dialog.
inline constexpr int kAnalysisCaption = 1267;
inline constexpr int kStratumField = 1291;
inline constexpr int kTitleField = 1069;
inline constexpr int kRowPercentBox = 1160;
inline constexpr int kColumnPercentBox = 1163;
inline constexpr int kTotalPercentBox = 1164;
inline constexpr int kRanksBox = 1161;
// Separate from kSuppressGridBox, though both labels speak of the grid: this one reads "Single
// space (no grid)", the other is "Grid" under "Suppress".
inline constexpr int kSingleSpaceBox = 1167;
inline constexpr int kUnweightedBox = 1168;
// ANOVA's dialog 171 declares 1319 and 1320 for its own MD1 and MD2 boxes; a change here does not
// carry over there.
inline constexpr int kDeleteMd1Box = 1319;
inline constexpr int kDeleteMd2Box = 1320;
inline constexpr int kChiSquareBox = 1123;
inline constexpr int kGoodnessOfFitBox = 1322;
inline constexpr int kExpectedField = 1293;
inline constexpr int kFisherBox = 1297;
inline constexpr int kSpearmanBox = 1307;
inline constexpr int kKendallWBox = 1301;
inline constexpr int kFriedmanBox = 1311;
inline constexpr int kKolmogorovSmirnovBox = 1300;
inline constexpr int kMannWhitneyBox = 1303;
inline constexpr int kCochranQBox = 1296;
inline constexpr int kKruskalWallisBox = 1302;
inline constexpr int kOrdinalBox = 1305;
inline constexpr int kSignBox = 1306;
inline constexpr int kWilcoxonBox = 1310;
inline constexpr int kKappaBox = 1299;
inline constexpr int kKappaMatrixField = 1321;
inline constexpr int kGiniBox = 1298;
inline constexpr int kNominalBox = 1304;
inline constexpr int kNtilesField = 1312;
// The four suppress boxes, 1314 to 1317, have a negative sense: a tick asks for the named part to
// be left out.
inline constexpr int kSuppressTableBox = 1314;
inline constexpr int kSuppressGridBox = 1315;
inline constexpr int kSuppressRowCodesBox = 1316;
inline constexpr int kSuppressColumnCodesBox = 1317;
inline constexpr int kCombineBox = 1292;
inline constexpr int kConcatenateBox = 1294;
inline constexpr int kMatrixOutputBox = 1695;

}  // namespace kalv::resources::tables
