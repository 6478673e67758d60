// The controls of QUORVEX's dialog 214.
#pragma once

namespace kalv::resources::quorvex {

inline constexpr int kQuorvexDialog = 214;
inline constexpr int kStratumField = 1291;
inline constexpr int kWeightField = 1292;
inline constexpr int kClusterField = 1293;
inline constexpr int kRootNameField = 1472;
// These two radios form one group in the dialog although their ids lie far apart; 1169, next to
// kDetailsRadio, is a check box.
inline constexpr int kStandardRadio = 1615;
inline constexpr int kDetailsRadio = 1168;
inline constexpr int kContinuousField = 1129;
inline constexpr int kCategoricalField = 1130;
inline constexpr int kCountField = 1132;
inline constexpr int kMixedField = 1133;
inline constexpr int kTransferField = 1131;
inline constexpr int kInteractField = 1140;
inline constexpr int kIterationsField = 1218;
inline constexpr int kSeedField = 1219;
inline constexpr int kMultiplesField = 1220;
inline constexpr int kPerturbBox = 1169;
inline constexpr int kCoefficientsBox = 1616;
inline constexpr int kRestrictField = 1662;
inline constexpr int kBoundsField = 1146;
inline constexpr int kMeansField = 1134;
inline constexpr int kTableField = 1135;
inline constexpr int kByField = 1138;
inline constexpr int kContrastField = 1139;
inline constexpr int kPairsField = 1136;
inline constexpr int kDiffField = 1137;
// The same number as MONANOVA's kDependentField; the namespaces keep the two constants apart.
inline constexpr int kDependentField = 1251;
inline constexpr int kPredictorsField = 1141;
inline constexpr int kCategoricalPredictorsField = 1142;
inline constexpr int kRegressByField = 1143;
// Neither the ids nor the dialog's order give the LINK= code. Logistic is shown fourth with id
// 1649, but LOGI has code 5; Phreg is shown fifth with id 1651, but PHRE has code 4. Each radio
// needs its code assigned by name.
inline constexpr int kLinearRadio = 1242;
inline constexpr int kTobitRadio = 1243;
inline constexpr int kLogRadio = 1650;
inline constexpr int kLogisticRadio = 1649;
inline constexpr int kPhregRadio = 1651;
inline constexpr int kMaxIterationsField = 1221;
inline constexpr int kMinChangeField = 1661;
// Two fields feed one idea: OFFS takes two integers, count then code. The censor variable and its
// code below pair up in the same way for CENS.
inline constexpr int kOffsetCountField = 1144;
inline constexpr int kOffsetCodeField = 1298;
inline constexpr int kCensorField = 1296;
inline constexpr int kCensorCodeField = 1297;
inline constexpr int kNoInterceptBox = 1617;
inline constexpr int kMaxPredField = 1526;
inline constexpr int kMinRsqdField = 1663;
inline constexpr int kEstimatesField = 1669;
inline constexpr int kIdField = 1324;
inline constexpr int kPredoutBox = 1656;
inline constexpr int kRepoutBox = 1658;
inline constexpr int kEstoutBox = 1659;

}  // namespace kalv::resources::quorvex
