// The controls of FACTOR_ANALYSIS's dialog 192.
#pragma once

namespace kalv::resources::factor_analysis {

inline constexpr int kFactorDialog = 192;
// The constants keep the order of the rows in kFactorAnalysisControls, not numeric order. The
// general options come first, then the fields of one analysis, then the two rotations.
inline constexpr int kCorrelationsBox = 1160;
inline constexpr int kSquaredLoadingsBox = 1479;
inline constexpr int kVectorsBox = 1497;
inline constexpr int kCrossProductsBox = 1167;
inline constexpr int kMomentsBox = 1476;
inline constexpr int kMeansBox = 1478;
inline constexpr int kPairedBox = 1168;
// Its partner in the same radio group is kCasewiseRadio, which comes from the common controls.
inline constexpr int kPairwiseDeletionRadio = 1242;
// A label with an id of its own, unlike the other labels of the dialog, which have -1: its text
// changes with the analysis number and so it must be found again.
inline constexpr int kAnalysisCaption = 1588;
inline constexpr int kMaxFactorsField = 1132;
inline constexpr int kEigenCyclesField = 1131;
inline constexpr int kKaiserBox = 1482;
inline constexpr int kMinVarianceField = 1133;
inline constexpr int kResidualsField = 1135;
inline constexpr int kMatrixWriteBox = 1492;
inline constexpr int kFactorMatrixField = 1500;
inline constexpr int kScoresField = 1484;
inline constexpr int kTitleField = 1505;
inline constexpr int kUnitiesRadio = 1487;
inline constexpr int kSquaredMultipleRadio = 1485;
inline constexpr int kEstimatesRadio = 1489;
inline constexpr int kEstimatesField = 1496;
inline constexpr int kCommunalityCyclesField = 1136;
inline constexpr int kCommunalityConvergenceField = 1499;
inline constexpr int kZeroCommunalitiesBox = 1486;
inline constexpr int kVarimaxBox = 1501;
inline constexpr int kVarimaxMatrixField = 1488;
inline constexpr int kVarimaxWriteBox = 1161;
inline constexpr int kVarimaxScoresField = 1490;
// The statement has no keyword for normalizing, only the flag RAW, so the ticked box and the
// keyword state the choice from opposite sides. The same holds for kObliminNormalizeBox.
inline constexpr int kVarimaxNormalizeBox = 1491;
inline constexpr int kVarimaxNoChangeField = 1137;
inline constexpr int kVarimaxCyclesField = 1138;
inline constexpr int kVarimaxMinAngleField = 1264;
inline constexpr int kVarimaxConvergenceField = 1265;
inline constexpr int kVarimaxTitleField = 1503;
// The oblimin group repeats the varimax fields except the minimum angle, and adds gamma, the
// minimum root and the eigenvector tolerance.
inline constexpr int kObliminBox = 1502;
inline constexpr int kObliminMatrixField = 1493;
inline constexpr int kObliminWriteBox = 1164;
inline constexpr int kObliminScoresField = 1494;
inline constexpr int kObliminNormalizeBox = 1495;
inline constexpr int kObliminNoChangeField = 1139;
inline constexpr int kObliminCyclesField = 1140;
inline constexpr int kObliminConvergenceField = 1267;
inline constexpr int kObliminGammaField = 1268;
inline constexpr int kObliminMinRootField = 1269;
inline constexpr int kObliminToleranceField = 1270;
inline constexpr int kObliminTitleField = 1504;

}  // namespace kalv::resources::factor_analysis
